// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QString>

namespace ombra {

// The Windows font families the windows and the settings name ("ＭＳ ゴシック", "ＭＳ Ｐゴシック",
// "MS UI Gothic"), drawn where they are missing with the Japanese fonts installed instead.

// Tells Qt which installed families stand in for the Windows ones, for any font that names one.
void substituteWindowsFonts();

// The family to draw a font named `family` with: `family` itself where it is installed (a
// machine with the real fonts), else the first of its stand-ins installed, else `family` for Qt
// to match as it can. Naming the installed family spares Qt a fallback search through
// fontconfig for each font of a family that is not there. Needs the application object.
QString drawnFamily(const QString& family);

} // namespace ombra
