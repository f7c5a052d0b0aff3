// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QMessageBox>
#include <QString>

#include <optional>

namespace ombra {

// The program's modal message boxes. A test tells the next box its answer; the box is then not
// shown, and what it would have asked is kept for the test to read.
class MessageBox final {
public:
    struct Question final {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    };

    static QMessageBox::StandardButton show(QWidget* parent, const Question& question);

    static void setNextAnswer(QMessageBox::StandardButton answer);
    // The last box asked through the seam, shown or answered.
    static const std::optional<Question>& lastQuestion();
};

// The editor view's fake error box: caption "Critical Error", Abort, Retry and Ignore with the
// stop icon and Retry as default. Abort ends the program at once, without the shutdown steps
// (nothing is saved); Retry and Ignore only close the box.
void Show_CriticalError(QWidget* parent, const QString& text);

} // namespace ombra
