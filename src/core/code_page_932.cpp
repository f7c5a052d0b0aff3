// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "core/code_page_932.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace ombra {

namespace {

constexpr char Name[] = "windows-31j";

bool isTrailByte(unsigned char c)
{
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

bool isSingleByte(unsigned char c)
{
    return c < 0x80 || (c >= 0xA1 && c <= 0xDF);
}

// The system's converter swaps a few control characters (0x1A, 0x1C, 0x7F) as an IBM code page
// does; code page 932 leaves every ASCII byte as it is, so these are handled here.
bool isSwappedControl(char16_t c)
{
    return c == 0x1A || c == 0x1C || c == 0x7F;
}

// Converters cost more to set up than most conversions: one of each is kept for the thread.
// Their error flag, once set, stays set, so a conversion is checked by its result instead.
QByteArray encoded(QStringView text)
{
    thread_local QStringEncoder encoder(Name, QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

QString decoded(QByteArrayView bytes)
{
    thread_local QStringDecoder decoder(Name, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

// A character the code page lacks comes out as a substitute that reads back as another.
bool holds(QStringView text, const QByteArray& bytes)
{
    return decoded(bytes) == text;
}

// One character (one or two UTF-16 units) at a time: the slow way, for a text that holds a
// character the code page lacks.
QByteArray encodeEach(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2
                                                                                              : 1;
        const QStringView character = text.sliced(i, length);
        i += length;
        if (character[0].unicode() < 0x80) {
            bytes += char(character[0].unicode());
            continue;
        }
        const QByteArray one = encoded(character);
        bytes += holds(character, one) ? one : QByteArray("?");
    }
    return bytes;
}

} // namespace

QByteArray toCodePage932(QStringView text)
{
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; }))
        return text.toLatin1();
    if (std::none_of(text.begin(), text.end(),
                     [](QChar c) { return isSwappedControl(c.unicode()); })) {
        QByteArray bytes = encoded(text);
        if (holds(text, bytes))
            return bytes;
    }
    return encodeEach(text);
}

QString fromCodePage932(QByteArrayView bytes, bool* hadInvalid)
{
    // The byte at which the next run of well-formed characters ends, or a byte that ends the
    // run because it must be handled here.
    const auto runEnd = [&](qsizetype pos) {
        while (pos < bytes.size()) {
            const auto c = static_cast<unsigned char>(bytes[pos]);
            if (isSingleByte(c) && !isSwappedControl(c)) {
                ++pos;
            } else if (isCodePage932LeadByte(c) && pos + 1 < bytes.size() &&
                       isTrailByte(static_cast<unsigned char>(bytes[pos + 1]))) {
                pos += 2;
            } else {
                break;
            }
        }
        return pos;
    };

    if (hadInvalid)
        *hadInvalid = false;
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte < 0x80 && !isSwappedControl(byte);
        }))
        return QString::fromLatin1(bytes);

    QString text;
    text.reserve(bytes.size());
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        const qsizetype end = runEnd(pos);
        if (end > pos) {
            const QString run = decoded(bytes.sliced(pos, end - pos));
            // A well-formed pair that names no character reads as U+FFFD.
            if (hadInvalid && run.contains(QChar::ReplacementCharacter))
                *hadInvalid = true;
            text += run;
            pos = end;
            continue;
        }
        const auto c = static_cast<unsigned char>(bytes[pos++]);
        if (isSwappedControl(c)) {
            text += QChar(char16_t(c));
        } else {
            text += QChar::ReplacementCharacter;
            if (hadInvalid)
                *hadInvalid = true;
        }
    }
    return text;
}

} // namespace ombra
