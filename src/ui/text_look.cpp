// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/text_look.h"

#include "ui/twips.h"
#include "ui/windows_fonts.h"

#include <QPlainTextEdit>

namespace ombra {

TextLook TextLook::fromSettings(const Settings& settings, SettingKey font, SettingKey colour,
                                SettingKey size)
{
    QFont face(drawnFamily(settings.text(font)));
    if (const qint32 points = settings.number(size); points > 0)
        face.setPointSize(points);
    return {face, twips::colourFromNumber(settings.text(colour))};
}

TextLook TextLook::of(const QPlainTextEdit& box)
{
    return {box.font(), box.palette().color(QPalette::Text)};
}

QFont quoteTextFont(QFont font)
{
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

void TextLook::applyTo(QPlainTextEdit& box) const
{
    // The whole look is the box's own: nothing of its window's font (the mini window's is bold).
    QFont own = font;
    own.setBold(font.bold());
    own.setItalic(font.italic());
    box.setFont(own);
    QPalette palette = box.palette();
    palette.setColor(QPalette::Text, colour);
    box.setPalette(palette);
}

} // namespace ombra
