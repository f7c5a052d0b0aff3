// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/mini/form2.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace ombra {

Form2::Form2()
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool)
{
    setObjectName(QStringLiteral("Form2"));
    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Text1);
}

void Form2::applyQuoteLook(const QFont& font, const QColor& colour)
{
    Text1->setFont(font);
    QPalette palette = Text1->palette();
    palette.setColor(QPalette::Text, colour);
    Text1->setPalette(palette);
}

} // namespace ombra
