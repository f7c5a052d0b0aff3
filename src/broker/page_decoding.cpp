// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "broker/page_decoding.h"

#include "core/code_page_932.h"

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

QString decodeText(QByteArrayView bytes, QByteArrayView charset, bool* hadInvalid)
{
    if (namesCodePage932(charset))
        return fromCodePage932(bytes, hadInvalid);
    QStringDecoder decoder(charset.toByteArray().constData(), QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    const bool invalid = decoder.hasError();
    // Some of the system's converters read a byte they cannot place as U+001A (SUB); a page
    // without that control byte got every one of them that way.
    if (invalid && !bytes.contains('\x1A'))
        text.replace(QChar(0x1A), QChar::ReplacementCharacter);
    if (hadInvalid)
        *hadInvalid = invalid;
    return text;
}

DecodedPage decodePage(const QByteArray& body, QByteArrayView contentType)
{
    QByteArray name = headerCharset(contentType);
    if (name.isEmpty()) {
        if (const auto bom = QStringConverter::encodingForData(body))
            name = QStringConverter::nameForEncoding(*bom);
    }
    if (name.isEmpty())
        name = metaCharset(body);
    if (name.isEmpty() || namesCodePage932(name) || !QStringDecoder(name.constData()).isValid())
        name = CodePage932.toByteArray();
    return {decodeText(body, name), name};
}

} // namespace ombra
