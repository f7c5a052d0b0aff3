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

} // namespace ombra
