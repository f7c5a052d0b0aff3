// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "faulty_pages.h"

#include <algorithm>

namespace ombra::sim {

namespace {

constexpr int CellsPerRow = 10;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

QByteArray hugePage(qint64 bytes)
{
    static const QByteArray row = "<div>0123456789 0123456789 0123456789 0123456789</div>\n";
    QByteArray page = "<html><head><title>huge</title></head><body>\n";
    page.reserve(bytes + row.size() + 32);
    while (page.size() < bytes)
        page += row;
    return page + "</body></html>\n";
}

QByteArray withMoreCells(QByteArray page, int cells)
{
    QByteArray table = "<table>\n";
    for (int cell = 1; cell <= cells; ++cell) {
        if (cell % CellsPerRow == 1)
            table += "<tr>";
        table += "<td>" + QByteArray::number(cell) + "</td>";
        if (cell % CellsPerRow == 0 || cell == cells)
            table += "</tr>\n";
    }
    table += "</table>\n";
    const qsizetype end = page.lastIndexOf("</body>");
    return page.insert(end < 0 ? page.size() : end, table);
}

QByteArray withBytesNotShiftJis(const QByteArray& page)
{
    // '<', '>' and the digits are below every trail byte, so they are found byte by byte without
    // reading the double-byte characters around them.
    static const QByteArray beforeFigure = "\x81\xFD"; // 0xFD trails nothing
    static const char beforeTag = '\x9F';
    QByteArray garbled;
    garbled.reserve(page.size() + page.size() / 8);
    qsizetype pos = 0;
    while (pos < page.size()) {
        const qsizetype textStart = page.indexOf('>', pos);
        if (textStart < 0)
            break;
        qsizetype textEnd = page.indexOf('<', textStart + 1);
        if (textEnd < 0)
            textEnd = page.size();
        garbled += page.sliced(pos, textStart + 1 - pos);
        const QByteArrayView text =
            QByteArrayView(page).sliced(textStart + 1, textEnd - textStart - 1);
        const auto digit = std::find_if(text.begin(), text.end(), isDigit);
        if (digit == text.end()) {
            garbled.append(text);
        } else {
            const qsizetype first = digit - text.begin();
            garbled.append(text.first(first)).append(beforeFigure);
            garbled.append(text.sliced(first)).append(beforeTag);
        }
        pos = textEnd;
    }
    garbled += page.sliced(pos);
    return garbled;
}

} // namespace ombra::sim
