// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QByteArray>

namespace ombra::sim {

// Pages a misbehaving site sends, for the faults of the fault table.

// A well-formed page of about the given size, far larger than any real one.
QByteArray hugePage(qint64 bytes);

// The page with a table of that many more cells, numbered, before the end of its body.
QByteArray withMoreCells(QByteArray page, int cells);

// The page with bytes that are not Shift_JIS in every text that holds a figure (an ASCII digit):
// a lead byte with a byte that cannot trail it before the first digit, and a lone lead byte
// before the tag that ends the text, whose "<" it cannot take as its trail either.
QByteArray withBytesNotShiftJis(const QByteArray& page);

} // namespace ombra::sim
