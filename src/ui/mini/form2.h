// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace ombra {

// The borderless mini window that shows nothing but the quote text.
class Form2 final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Form2)

public:
    Form2();

    // The quote text's font and colour, the same as the main window's.
    void applyQuoteLook(const QFont& font, const QColor& colour);

    QPlainTextEdit* Text1 = nullptr;
};

} // namespace ombra
