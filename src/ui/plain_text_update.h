// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

class QPlainTextEdit;
class QString;

namespace ombra {

// Gives the box this text as QPlainTextEdit::setPlainText does (the caret at the start, nothing
// selected, scrolled to the top, no undo history, not modified), but when the text has as many
// lines as before only the lines that differ are replaced: a refreshed quote changes a few
// lines, and the box lays out and repaints those alone. textChanged comes once, after the
// change, also when the text is the same. A short text's lines keep their shaped glyphs, so a
// paint draws them without shaping them again.
void replacePlainText(QPlainTextEdit& box, const QString& text);

} // namespace ombra
