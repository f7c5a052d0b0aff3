// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "core/settings.h"

#include <QColor>
#include <QFont>

class QPlainTextEdit;

namespace ombra {

// A text box's font, size and text colour, as the settings keep them for the quote text
// (TF1_...) and the editor view (TF2_...).
struct TextLook final {
    QFont font;
    QColor colour;

    static TextLook fromSettings(const Settings& settings, SettingKey font, SettingKey colour,
                                 SettingKey size);
    static TextLook of(const QPlainTextEdit& box);
    void applyTo(QPlainTextEdit& box) const;
};

// The quote text's font as the Windows text box it stands in for draws it: without the kerning
// and ligatures Qt shapes text with by default, though still shaped where the script needs it.
// A refreshed line is laid out in half the time, and the fixed-pitch default draws the same.
QFont quoteTextFont(QFont font);

} // namespace ombra
