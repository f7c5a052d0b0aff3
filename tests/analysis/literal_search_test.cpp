// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "analysis/literal_search.h"

#include <QRandomGenerator>
#include <QString>
#include <gtest/gtest.h>

using namespace ombra;
using namespace Qt::StringLiterals;

// The search finds what QString::indexOf finds, from any place, for texts whose probe is a
// character beyond ASCII, an "&", or an ASCII one before a closing ">", on texts long enough for
// the blocks it reads at once and short ones.
TEST(LiteralSearchTest, FindsWhatIndexOfFinds)
{
    const QString needles[] = {u"<a>"_s, u"a&b"_s, u"株<"_s,        u"ab"_s,
                               u"<"_s,   u"a>>"_s, u"<a b=\"x\">"_s};
    const QString alphabet = u"<>&ab =\"x株"_s;
    QRandomGenerator random(20261224);
    for (int round = 0; round < 3000; ++round) {
        QString text;
        for (int i = random.bounded(200); i > 0; --i)
            text += random.bounded(3) == 0 ? alphabet[random.bounded(alphabet.size())] : u'b';
        const qsizetype from = text.isEmpty() ? 0 : random.bounded(int(text.size()));
        for (const QString& needle : needles) {
            const LiteralSearch search(needle);
            ASSERT_EQ(search.indexIn(text, from), text.indexOf(needle, from))
                << needle.toStdString() << " from " << from << " in " << text.toStdString();
        }
    }
}

// The set tells which of its texts a text holds as QString::contains does, for texts that share
// their first character, one that is another's start, and matches cut off by the text's end.
TEST(LiteralSetTest, FindsWhatContainsFinds)
{
    const QString needles[] = {u"株価"_s, u"株<a"_s, u"<a>"_s, u"b&b"_s, u"a"_s};
    const LiteralSet<5> set({needles[0], needles[1], needles[2], needles[3], needles[4]});
    const QString alphabet = u"<>&a株価"_s;
    QRandomGenerator random(20261225);
    for (int round = 0; round < 3000; ++round) {
        QString text;
        for (int i = random.bounded(120); i > 0; --i)
            text += random.bounded(4) == 0 ? alphabet[random.bounded(alphabet.size())] : u'b';
        unsigned expected = 0;
        for (unsigned i = 0; i < 5; ++i)
            expected |= unsigned(text.contains(needles[i])) << i;
        ASSERT_EQ(set.foundIn(text), expected) << text.toStdString();
    }
}
