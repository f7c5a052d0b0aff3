// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
// Any bytes as an HTML 5 page: where gumbo reads it without a parse error, the normalizer's body
// markup is gumbo's tree written by the same rules.
#include "broker/page_text.h"

#include "../tests/broker/page_text_reference.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The doctype keeps gumbo from calling the page an error before it starts.
    const QString html =
        u"<!DOCTYPE html>"_s + QString::fromUtf8(QByteArrayView(data, qsizetype(size)));
    const QByteArray utf8 = html.toUtf8();
    const ombra::page_text_check::GumboBody reference =
        ombra::page_text_check::gumboBodyMarkup(utf8);
    if (!ombra::page_text_check::gumboIsReference(utf8, reference))
        return 0;
    const QString body = ombra::bodyMarkup(html);
    if (body != reference.markup) {
        std::fprintf(stderr, "page:   %s\nours:   %s\ngumbo:  %s\n", utf8.constData(),
                     qUtf8Printable(body), qUtf8Printable(reference.markup));
        std::abort();
    }
    return 0;
}
