// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "core/code_page_932.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ombra {

namespace {

constexpr char Name[] = "windows-31j";
// The shortest text worth building the table of every character for (a page is longer).
constexpr qsizetype TableWorthyLength = 1024;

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
// character the code page lacks. Each such character is written as "?", and lost tells so.
QByteArray encodeEach(QStringView text, bool& lost)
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
        if (holds(character, one)) {
            bytes += one;
        } else {
            bytes += '?';
            lost = true;
        }
    }
    return bytes;
}

QByteArray encode(QStringView text, bool& lost)
{
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; }))
        return text.toLatin1();
    if (std::none_of(text.begin(), text.end(),
                     [](QChar c) { return isSwappedControl(c.unicode()); })) {
        QByteArray bytes = encoded(text);
        if (holds(text, bytes))
            return bytes;
    }
    return encodeEach(text, lost);
}

// Every character of the code page (ASCII, the half-width katakana, the double-byte
// characters) as the system's converter reads it, so that a page is read without a converter
// call. Built once, from one conversion of them all, each followed by a letter that shows it
// was read as one unit; a converter that reads any otherwise leaves no table.
class CharacterTable final {
public:
    static const CharacterTable* get()
    {
        static const std::unique_ptr<const CharacterTable> table = build();
        return table.get();
    }

    char16_t single(unsigned char c) const { return m_single[c]; }
    char16_t pair(unsigned char lead, unsigned char trail) const
    {
        return m_pairs[leadIndex(lead) * 256 + trail];
    }

private:
    static constexpr int LeadBytes = (0x9F - 0x81 + 1) + (0xFC - 0xE0 + 1);

    static int leadIndex(unsigned char lead)
    {
        return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 31;
    }

    static std::unique_ptr<const CharacterTable> build()
    {
        auto table = std::make_unique<CharacterTable>();
        QByteArray all;
        std::vector<char16_t*> places;
        const auto add = [&](std::initializer_list<unsigned char> character, char16_t* place) {
            for (const unsigned char c : character)
                all += char(c);
            all += 'A';
            places.push_back(place);
        };
        // Every ASCII byte reads as itself, as the code page has it (the converter agrees but
        // for the controls it swaps): a run of them is copied, not looked up.
        for (int c = 0; c < 0x80; ++c)
            table->m_single[c] = char16_t(c);
        for (int c = 0xA1; c <= 0xDF; ++c)
            add({static_cast<unsigned char>(c)}, &table->m_single[c]);
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (!isCodePage932LeadByte(static_cast<unsigned char>(lead)))
                continue;
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                if (isTrailByte(static_cast<unsigned char>(trail)))
                    add({static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)},
                        &table->m_pairs[leadIndex(static_cast<unsigned char>(lead)) * 256 + trail]);
            }
        }
        const QString text = decoded(all);
        if (text.size() != qsizetype(places.size()) * 2)
            return nullptr;
        for (size_t i = 0; i < places.size(); ++i) {
            if (text[qsizetype(i) * 2 + 1] != u'A')
                return nullptr;
            *places[i] = text[qsizetype(i) * 2].unicode();
        }
        return table;
    }

    std::array<char16_t, 256> m_single{};
    std::array<char16_t, LeadBytes * 256> m_pairs{};
};

// Widens the eight bytes at in to the eight units at out and gives how many of them, from the
// first, are ASCII: the units past those are written over by what comes next.
int widenAscii(const char* in, char16_t* out)
{
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
    return std::countr_zero(unsigned(_mm_movemask_epi8(bytes)) | 0x100U);
#else
    int ascii = 8;
    for (int i = 7; i >= 0; --i) {
        out[i] = static_cast<unsigned char>(in[i]);
        if (static_cast<unsigned char>(in[i]) >= 0x80)
            ascii = i;
    }
    return ascii;
#endif
}

// Each byte gives at most one unit: the text is written straight into its place. The markup
// between the Japanese texts is ASCII, widened up to eight bytes at a time.
QString decodedWith(const CharacterTable& table, QByteArrayView bytes, bool* hadInvalid)
{
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    char16_t* const start = out;
    bool invalid = false;
    const qsizetype size = bytes.size();
    for (qsizetype pos = 0; pos < size;) {
        if (size - pos >= 8) {
            const int ascii = widenAscii(bytes.data() + pos, out);
            out += ascii;
            pos += ascii;
            if (ascii > 0)
                continue;
        }
        const auto c = static_cast<unsigned char>(bytes[pos]);
        char16_t unit = QChar::ReplacementCharacter;
        if (isSingleByte(c)) {
            unit = table.single(c);
            ++pos;
        } else if (isCodePage932LeadByte(c) && pos + 1 < size &&
                   isTrailByte(static_cast<unsigned char>(bytes[pos + 1]))) {
            unit = table.pair(c, static_cast<unsigned char>(bytes[pos + 1]));
            pos += 2;
        } else {
            ++pos;
        }
        invalid = invalid || unit == QChar::ReplacementCharacter;
        *out++ = unit;
    }
    text.truncate(out - start);
    if (hadInvalid)
        *hadInvalid = invalid;
    return text;
}

} // namespace

QByteArray toCodePage932(QStringView text)
{
    bool lost = false;
    return encode(text, lost);
}

std::optional<QByteArray> toCodePage932Exactly(QStringView text)
{
    bool lost = false;
    QByteArray bytes = encode(text, lost);
    if (lost)
        return std::nullopt;
    return bytes;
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

    // Building the table costs as much as converting some 16 KB: a short text, such as each
    // value read from the settings file at start-up, goes through the converter instead.
    if (bytes.size() >= TableWorthyLength) {
        if (const CharacterTable* table = CharacterTable::get())
            return decodedWith(*table, bytes, hadInvalid);
    }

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
