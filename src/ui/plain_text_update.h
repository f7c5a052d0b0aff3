// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

class QPlainTextEdit;
class QString;

namespace ombra {

// Gives the box this text as QPlainTextEdit::setPlainText does (the caret at the start, nothing
// selected, scrolled to the top, no undo history, not modified), but when the text has as many
// lines as before only the lines that differ are replaced: a refreshed quote changes a few
// lines, and the box lays out those alone and repaints them; one set up by
// layOutChangedLinesOnly repaints each from its first changed character to the end of its
// longer text. textChanged comes once, after the change, also when the text is
// the same. A short text's lines keep their shaped glyphs, so a paint draws them without
// shaping them again.
void replacePlainText(QPlainTextEdit& box, const QString& text);

// Gives the box a new, empty document whose layout, when text changes inside one line, lays out
// that line alone. Qt's own layout takes the change to reach as many characters past its start
// as were removed and added, so a line replaced in place takes the lines below it along, and
// the next paint lays those out and shapes their text again. Called before the box is given its
// font and text.
void layOutChangedLinesOnly(QPlainTextEdit& box);

} // namespace ombra
