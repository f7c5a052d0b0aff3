// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "broker/page_decoding.h"

#include <gtest/gtest.h>

using namespace ombra;
using namespace Qt::Literals::StringLiterals;

namespace {

// 株価 in code page 932, and in UTF-8.
const QByteArray Sjis = QByteArray::fromHex("8a9489bf");
const QByteArray Utf8 = QByteArray("\xE6\xA0\xAA\xE4\xBE\xA1");

QByteArray page(const QByteArray& head, const QByteArray& text)
{
    return "<html><head>" + head + "</head><body>" + text + "</body></html>";
}

} // namespace

TEST(PageDecoding, TakesTheCharsetFromHeaderThenByteOrderMarkThenMetaTag)
{
    const QByteArray metaSjis =
        R"(<meta http-equiv="Content-Type" content="text/html; charset=Shift_JIS">)";
    const struct {
        QByteArray contentType;
        QByteArray body;
        QByteArray charset;
    } cases[] = {
        {"text/html; charset=Shift_JIS", page({}, Sjis), "windows-31j"},
        {"text/html;charset=\"utf-8\"", page({}, Utf8), "utf-8"},
        {"text/html; charset=UTF-8", page(metaSjis, Utf8), "UTF-8"}, // the header wins
        {"text/html", page(metaSjis, Sjis), "windows-31j"},
        {"text/html", page("<META CHARSET='utf-8'>", Utf8), "utf-8"},
        {"", "\xEF\xBB\xBF" + page(metaSjis, Utf8), "UTF-8"}, // the mark wins over the meta tag
        {"text/html; charset=x-no-such-set", page({}, Sjis), "windows-31j"},
        {"text/html", page({}, Sjis), "windows-31j"}, // the broker's code page by default
        {"text/html; charset=cp932", page({}, Sjis), "windows-31j"},
    };
    for (const auto& c : cases) {
        const DecodedPage decoded = decodePage(c.body, c.contentType);
        EXPECT_EQ(decoded.charset.toLower(), c.charset.toLower()) << c.contentType.constData();
        EXPECT_TRUE(decoded.text.contains(u"<body>株価</body>"))
            << c.contentType.constData() << " " << qPrintable(decoded.text);
        EXPECT_FALSE(decoded.text.startsWith(QChar(0xFEFF)));
    }
}

TEST(PageDecoding, DecodesTheCodePage932Extensions)
{
    // ① (NEC row 13), 髙 (IBM extension) and ～ (fullwidth tilde) exist only in code page 932.
    const DecodedPage decoded =
        decodePage(QByteArray::fromHex("8740fbfc8160"), "text/html; charset=Shift_JIS");
    EXPECT_EQ(decoded.text, u"①髙～"_s);
}

TEST(PageDecoding, BytesNotValidInTheCharsetReadAsReplacementCharacters)
{
    const QString r(QChar::ReplacementCharacter);
    EXPECT_EQ(decodePage(QByteArray::fromHex("8a94ff8540"), "text/html; charset=Shift_JIS").text,
              u"株"_s + r + r);
    EXPECT_EQ(decodePage("a\xFF" + Utf8, "text/html; charset=UTF-8").text, u"a"_s + r + u"株価"_s);
    bool invalid = false;
    EXPECT_EQ(decodeText(QByteArray::fromHex("41a1a0"), "Shift_JIS", &invalid), u"A｡"_s + r);
    EXPECT_TRUE(invalid);
}
