// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "broker/form_body.h"
#include "core/ombra_error.h"

#include <gtest/gtest.h>

using namespace ombra;
using namespace Qt::Literals::StringLiterals;

TEST(FormBody, JoinsPercentEncodedCodePage932Pairs)
{
    const struct {
        QStringList names;
        QStringList values;
        QByteArray body;
    } cases[] = {
        {{u"a"_s, u"b"_s}, {u"1"_s, u"2"_s}, "a=1&b=2"},
        // 更新 is 8D 58 90 56 in code page 932; 0x58 and 0x56 are the letters X and V.
        {{QString(), u"atime"_s}, {u"更新"_s, u"9"_s}, "=%8DX%90V&atime=9"},
        {{u"list_number"_s, u"1"_s, u"fix_btn"_s},
         {u"1"_s, QString(), u"ﾘｽﾄの表示"_s},
         "list_number=1&1=&fix_btn=%D8%BD%C4%82%CC%95%5C%8E%A6"},
        // A password with the characters the form syntax uses arrives as typed.
        {{u"username"_s, u"password"_s},
         {u"user 1"_s, u"p&w=1+2%~._-"_s},
         "username=user%201&password=p%26w%3D1%2B2%25~._-"},
        {{}, {}, ""},
        // Extra values are not sent.
        {{u"a"_s}, {u"1"_s, u"2"_s}, "a=1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formBody(c.names, c.values), c.body) << c.body.constData();
}

TEST(FormBody, RefusesWhatItCannotSendFaithfully)
{
    try {
        formBody({u"a"_s, u"b"_s}, {u"1"_s});
        ADD_FAILURE() << "a missing value was not refused";
    } catch (const OmbraError& e) {
        EXPECT_EQ(e.state().number, SubscriptOutOfRange);
    }
    // Code page 932 has no emoji: sending "?" instead would be another password.
    EXPECT_THROW(formBody({u"password"_s}, {QString::fromUtf8("pass\xF0\x9F\x98\x80")}),
                 OmbraError);
}
