// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
// Any bytes as a page, read as UTF-8 and as UTF-16 (lone surrogates and all): the body markup
// always comes out well formed, every element closed and nested, text escaped and collapsed.
#include "broker/page_text.h"

#include "../tests/broker/page_text_reference.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    QString utf16(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(utf16.data(), data, size / 2 * sizeof(char16_t));

    for (const QString& html : {QString::fromUtf8(bytes), utf16}) {
        const QString body = ombra::bodyMarkup(html);
        QString problem;
        if (!ombra::page_text_check::isWellFormedMarkup(body, &problem)) {
            std::fprintf(stderr, "ill-formed body markup: %s\n", qUtf8Printable(problem));
            std::abort();
        }
    }
    return 0;
}
