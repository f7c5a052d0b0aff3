// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "analysis/alarm_records.h"
#include "analysis/alarms.h"
#include "core/profile_file.h"
#include "quote_test_support.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace ombra;
using namespace ombra::test;
using namespace Qt::StringLiterals;

namespace {

constexpr qint32 Code = 7203;

class AlarmsTest : public ::testing::Test {
protected:
    AlarmsTest()
    {
        bench.quote.StockName = u"トヨタ"_s;
        bench.quote.PriceText = u"     1,000"_s;
        bench.quote.VolumeDiffText = u"     －"_s;
    }

    bool check()
    {
        AlarmRecords records(bench.iniPath());
        const bool fired = Check_警報(bench.context, records, Code);
        records.save();
        return fired;
    }

    void saveName()
    {
        AlarmRecords records(bench.iniPath());
        Save_銘柄名(bench.context, records, Code);
        records.save();
    }

    QuoteBench bench;
};

} // namespace

TEST_F(AlarmsTest, CheckEvaluatesAndTurnsOneShotAlarmsOff)
{
    const struct {
        QString record;
        QString price;
        QString volume;
        bool fired;
        QString after;
    } cases[] = {
        // Volume at or above the threshold fires every time; "－" counts as 0.
        {u"1 1 0 0 0 0 0 x"_s, u"     1,000"_s, u"     －"_s, true, u"1 1 0 0 0 0 0 トヨタ"_s},
        {u"1 1 500 0 0 0 0 x"_s, u"1,000"_s, u"    499"_s, false, u"1 1 500 0 0 0 0 トヨタ"_s},
        {u"1 1 500 0 0 0 0 x"_s, u"1,000"_s, u"    500"_s, true, u"1 1 500 0 0 0 0 トヨタ"_s},
        // High and low include equality and switch themselves off.
        {u"1 0 0 1 1000 0 0 x"_s, u"  1,000"_s, u"－"_s, true, u"1 0 0 0 1000 0 0 トヨタ"_s},
        {u"1 0 0 1 1001 0 0 x"_s, u"  1,000"_s, u"－"_s, false, u"1 0 0 1 1001 0 0 トヨタ"_s},
        {u"1 0 0 0 0 1 1000 x"_s, u"  1,000"_s, u"－"_s, true, u"1 0 0 0 0 0 1000 トヨタ"_s},
        {u"1 0 0 0 0 1 999 x"_s, u"  1,000"_s, u"－"_s, false, u"1 0 0 0 0 1 999 トヨタ"_s},
        // Thresholds are rewritten as plain numbers; switches are copied as read.
        {u"1 2 0500 x 1.50 y 7abc 古い 名前"_s, u"1,000"_s, u"0"_s, false,
         u"1 2 500 x 1.5 y 7 トヨタ"_s},
        {u"1 0 -0 0 +5 0 -12 x"_s, u"1,000"_s, u"0"_s, false, u"1 0 0 0 5 0 -12 トヨタ"_s},
        {u"1 0 999999999999999 0 1000000000000000 0 1e3 x"_s, u"1,000"_s, u"0"_s, false,
         u"1 0 999999999999999 0 1E+15 0 1 トヨタ"_s},
        // All alarms off: never fires, never rewritten.
        {u"0 1 0 1 0 1 99999 x"_s, u"1,000"_s, u"100"_s, false, u"0 1 0 1 0 1 99999 x"_s},
        {u"abc 1 0 0 0 0 0 x"_s, u"1,000"_s, u"100"_s, false, u"abc 1 0 0 0 0 0 x"_s},
        // A short record ends the check at the missing field: nothing written, the result is
        // what had been evaluated.
        {u"1 1 0 1"_s, u"1,000"_s, u"0"_s, true, u"1 1 0 1"_s},
        {u"1 0 0 1 0 1"_s, u"1,000"_s, u"0"_s, true, u"1 0 0 1 0 1"_s},
        {u"1"_s, u"1,000"_s, u"0"_s, false, u"1"_s},
    };
    for (const auto& c : cases) {
        bench.setRecord(Code, c.record);
        bench.quote.PriceText = c.price;
        bench.quote.VolumeDiffText = c.volume;
        bench.app.AlarmFlag = false;
        const bool shortRecord = c.record.count(u' ') < 6;
        EXPECT_EQ(check(), c.fired) << c.record.toStdString();
        EXPECT_EQ(bench.app.AlarmFlag, c.fired && !shortRecord) << c.record.toStdString();
        EXPECT_EQ(bench.record(Code), c.after);
    }
}

TEST_F(AlarmsTest, HighAlarmFiresOnce)
{
    bench.setRecord(Code, u"1 0 0 1 1000 0 0 トヨタ"_s);
    EXPECT_TRUE(check());
    EXPECT_FALSE(check());
}

TEST_F(AlarmsTest, NothingIsReadWithoutAQuote)
{
    bench.setRecord(Code, u"1 1 0 1 0 1 99999 x"_s);
    const auto unchanged = [&] {
        return !check() && bench.record(Code) == u"1 1 0 1 0 1 99999 x"_s;
    };
    bench.quote.PriceText = u"         －"_s;
    EXPECT_TRUE(unchanged());
    bench.quote.PriceText = u"1,000"_s;
    bench.quote.StockName.clear();
    EXPECT_TRUE(unchanged());
    EXPECT_FALSE(bench.app.AlarmFlag);
}

TEST_F(AlarmsTest, NoRecordIsCreatedByTheCheck)
{
    EXPECT_FALSE(check());
    EXPECT_FALSE(QFile::exists(bench.iniPath()));
}

TEST_F(AlarmsTest, SaveNameKeepsTheFieldsItHas)
{
    const struct {
        QString record;
        QString after;
    } cases[] = {
        {{}, u"1 0 0 0 0 0 0 トヨタ"_s},
        {u"0 1 0500 1 1000 0 7 旧名"_s, u"0 1 500 1 1000 0 7 トヨタ"_s},
        // Groups with a missing field are left out (the read drops the trailing blank).
        {u"1 1 5 1"_s, u"1 1 5"_s},
        {u"1 1 5 1 9 0"_s, u"1 1 5 1 9"_s},
    };
    for (const auto& c : cases) {
        bench.setRecord(Code, c.record);
        saveName();
        EXPECT_EQ(bench.record(Code), c.after) << c.record.toStdString();
    }
}

TEST_F(AlarmsTest, SaveNameSetsTheToolTipOfTheCodeShown)
{
    bench.window.codeText = u"6758"_s;
    saveName();
    EXPECT_EQ(bench.window.toolTip, QString());
    bench.window.codeText = u"7203"_s;
    saveName();
    EXPECT_EQ(bench.window.toolTip, u"トヨタ"_s);
}

TEST_F(AlarmsTest, NameFromAPageCannotAddLinesToTheSettingsFile)
{
    for (const QString& name : {u"x\r\n[General]\r\nDebug=1"_s, u"x\n[User]\nPass=1"_s,
                                u"x\u2028\u0085\v\f[General]"_s, u"x\0Debug=1"_s}) {
        bench.quote.StockName = name;
        saveName();
        EXPECT_EQ(Read_IniString(bench.iniPath(), u"General"_s, u"Debug"_s), QString());
        EXPECT_EQ(Read_IniString(bench.iniPath(), u"User"_s, u"Pass"_s), QString());
        QFile file(bench.iniPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().count('\n'), 2) << name.toStdString(); // "[Alerm]" and the record
    }
}

TEST_F(AlarmsTest, OverlongRecordComesBackCut)
{
    // The name fills the record past the 255 bytes a read returns; the fields before it stay.
    bench.quote.StockName = QString(300, u'名');
    saveName();
    EXPECT_TRUE(bench.record(Code).startsWith(u"1 0 0 0 0 0 0 名"_s));
    bench.quote.PriceText = u"1,000"_s;
    EXPECT_FALSE(check());

    // Thresholds so long that the read cuts into the fields: the check ends at its trap.
    bench.setRecord(Code, u"1 1 "_s + QString(300, u'9') + u" 1 0 1 0 x"_s);
    EXPECT_FALSE(check());
    EXPECT_TRUE(bench.record(Code).startsWith(u"1 1 999"_s));
}
