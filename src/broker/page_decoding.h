// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QByteArray>
#include <QString>

namespace ombra {

// A received page's text and the name of the character set it was decoded with.
struct DecodedPage final {
    QString text;
    QByteArray charset;
};

// Decodes a page by the charset its Content-Type header names, else by its byte-order mark, else
// by its meta tag; in code page 932, the broker's, when none is named or the name is unknown.
// Bytes that are not valid in the character set read as U+FFFD.
DecodedPage decodePage(const QByteArray& body, QByteArrayView contentType);

// Bytes in the named character set (a name of code page 932 included); what is not valid in it
// reads as U+FFFD, and hadInvalid, when given, tells whether there was any.
QString decodeText(QByteArrayView bytes, QByteArrayView charset, bool* hadInvalid = nullptr);

} // namespace ombra
