// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QMessageBox>

#include <optional>

namespace ombra {

// The program's modal message boxes. A test tells the next box its answer: that box is then
// not shown, and the call returns the answer at once.
class MessageBox final {
public:
    MessageBox() = delete;

    static QMessageBox::StandardButton ask(QWidget* parent, QMessageBox::Icon icon,
                                           const QString& caption, const QString& text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton);

    static void setNextAnswer(QMessageBox::StandardButton answer) { s_nextAnswer = answer; }

private:
    static inline std::optional<QMessageBox::StandardButton> s_nextAnswer;
};

// The editor view's fake error box: caption "Critical Error", Abort, Retry and Ignore with the
// stop icon and Retry as default. Abort ends the program at once, without the shutdown steps
// (nothing is saved); Retry and Ignore only close the box.
void Show_CriticalError(QWidget* parent, const QString& text);

} // namespace ombra
