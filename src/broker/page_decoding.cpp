// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "broker/page_decoding.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace ombra {

namespace {

constexpr QByteArrayView CodePage932 = "windows-31j";

// The names pages give Shift_JIS by: all of them decode as code page 932, which is what the
// broker's pages (and the old Japanese browsers) mean by them.
bool namesCodePage932(QByteArrayView name)
{
    static constexpr std::array<QByteArrayView, 11> aliases{
        "shift_jis",   "shift-jis", "sjis",  "x-sjis",     "ms_kanji", "csshiftjis",
        "windows-31j", "cp932",     "ms932", "x-ms-cp932", "ibm-943"};
    const QByteArray lower = name.toByteArray().toLower();
    return std::find(aliases.begin(), aliases.end(), QByteArrayView(lower)) != aliases.end();
}

QByteArray unquoted(QByteArrayView value)
{
    QByteArray text = value.trimmed().toByteArray();
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
        text.back() == text.front())
        text = text.mid(1, text.size() - 2).trimmed();
    return text;
}

QByteArray headerCharset(QByteArrayView contentType)
{
    for (const QByteArray& parameter : contentType.toByteArray().split(';')) {
        const qsizetype equals = parameter.indexOf('=');
        if (equals > 0 &&
            parameter.first(equals).trimmed().compare("charset", Qt::CaseInsensitive) == 0)
            return unquoted(parameter.sliced(equals + 1));
    }
    return {};
}

// The charset a meta tag names near the start of the page, as <meta charset=...> or as the
// http-equiv Content-Type's parameter.
QByteArray metaCharset(const QByteArray& body)
{
    static const QRegularExpression meta(
        QStringLiteral(R"(<meta\b[^>]*?charset\s*=\s*["']?\s*([-\w.:]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const QString head = QString::fromLatin1(body.first(qMin<qsizetype>(body.size(), 4096)));
    const QRegularExpressionMatch match = meta.match(head);
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

} // namespace

DecodedPage decodePage(const QByteArray& body, QByteArrayView contentType)
{
    QByteArray name = headerCharset(contentType);
    if (name.isEmpty()) {
        if (const auto bom = QStringConverter::encodingForData(body))
            name = QStringConverter::nameForEncoding(*bom);
    }
    if (name.isEmpty())
        name = metaCharset(body);
    if (name.isEmpty() || namesCodePage932(name))
        name = CodePage932.toByteArray();

    QStringDecoder decoder(name.constData());
    if (!decoder.isValid()) {
        name = CodePage932.toByteArray();
        decoder = QStringDecoder(name.constData());
    }
    return {decoder.decode(body), name};
}

} // namespace ombra
