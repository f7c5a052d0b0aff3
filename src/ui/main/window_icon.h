// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

class QWidget;

namespace ombra {

// Gives the window a text editor's icon: a plain text file's, which comes with the program, at
// once, and the desktop's own text editor icon, where its theme has one, once the window has
// been drawn.
void useEditorIcon(QWidget& window);

} // namespace ombra
