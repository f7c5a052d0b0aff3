// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "core/app_state.h"
#include "core/profile_file.h"
#include "core/settings.h"
#include "core/settings_file.h"
#include "profile_test_util.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace ombra;
using namespace ombra::test;
using enum SettingKey;

namespace {

class SettingsFileTest : public ::testing::Test {
protected:
    SettingsFileTest()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("config/Velkor/Ombra"));
        QDir(m_dir.path()).mkpath(QStringLiteral("program"));
    }

    ProgramLocation location() const
    {
        return {fixedPath(), m_dir.filePath(QStringLiteral("program")), QStringLiteral("ombra")};
    }
    QString fixedPath() const
    {
        return m_dir.filePath(QStringLiteral("config/Velkor/Ombra/Ombra.ini"));
    }
    QString besideProgram() const { return m_dir.filePath(QStringLiteral("program/Ombra.ini")); }
    QString namedAfterProgram() const
    {
        return m_dir.filePath(QStringLiteral("program/ombra.ini"));
    }

    void readFrom(const QByteArray& general)
    {
        writeBytes(namedAfterProgram(), "[General]\r\n" + general);
        Read_IniFile(m_settings, m_state, location());
    }

    QTemporaryDir m_dir;
    Settings m_settings;
    AppState m_state;
};

} // namespace

TEST_F(SettingsFileTest, LocationRuleTakesTheFirstPlaceThatHasAFile)
{
    Read_IniFile(m_settings, m_state, location());
    EXPECT_EQ(m_settings.iniPath(), namedAfterProgram()) << "no file anywhere";

    writeBytes(namedAfterProgram(), "[General]\r\nTitle=named\r\n");
    writeBytes(besideProgram(), "[General]\r\nTitle=beside\r\n");
    Read_IniFile(m_settings, m_state, location());
    EXPECT_EQ(m_settings.iniPath(), besideProgram());
    EXPECT_EQ(m_settings.text(Title), QStringLiteral("beside"));

    writeBytes(fixedPath(), "[General]\r\nTitle=fixed\r\n");
    Read_IniFile(m_settings, m_state, location());
    EXPECT_EQ(m_settings.iniPath(), fixedPath());
    EXPECT_EQ(m_settings.text(Title), QStringLiteral("fixed"));

    const ProgramLocation windowsName{fixedPath() + QStringLiteral(".none"), location().folder,
                                      QStringLiteral("Ombra.exe")};
    QFile::remove(besideProgram());
    Read_IniFile(m_settings, m_state, windowsName);
    EXPECT_EQ(m_settings.iniPath(), m_dir.filePath(QStringLiteral("program/Ombra.ini")));
}

TEST_F(SettingsFileTest, ReadsEveryKeyWithItsType)
{
    writeBytes(
        namedAfterProgram(),
        cp932(QStringLiteral(
            "[General]\r\nDebug=1\r\nOutPutText=1\r\nPosition=1 2 3 4\r\nTransparency=200\r\n"
            "Stock=1234 5678\r\nStockSort=1\r\nTF1_Font=ＭＳ ゴシック\r\nTF1_Color=14737632\r\n"
            "TF1_Size=12\r\nTF2_Font=ＭＳ Ｐゴシック\r\nTF2_Color=0\r\nTF2_Size=9\r\nAutoRef=1\r\n"
            "WinPos=1\r\nRefTime=5000\r\nTitle=メモ帳\r\nEditファイル=/home/u/memo.txt\r\n"
            "ListList=000001リスト1\r\nList1=000001\r\nList2=000002\r\nList3=\r\n"
            "ListStockName=1\r\nBrokerHost=127.0.0.1:8443\r\nBrokerCA=/etc/ca.pem\r\n"
            "[User]\r\nID_1=id1\r\nID_2=id2\r\nPass=secret\r\nPassSave=1\r\n")));
    Read_IniFile(m_settings, m_state, location());
    const struct {
        SettingKey key;
        const char16_t* text;
    } texts[] = {{Position, u"1 2 3 4"},
                 {Stock, u"1234 5678"},
                 {TF1_Font, u"ＭＳ ゴシック"},
                 {TF1_Color, u"14737632"},
                 {TF2_Font, u"ＭＳ Ｐゴシック"},
                 {TF2_Color, u"0"},
                 {Title, u"メモ帳"},
                 {EditFile, u"/home/u/memo.txt"},
                 {ListList, u"000001リスト1"},
                 {List1, u"000001"},
                 {List2, u"000002"},
                 {List3, u""},
                 {ID_1, u"id1"},
                 {ID_2, u"id2"},
                 {Pass, u"secret"},
                 {BrokerHost, u"127.0.0.1:8443"},
                 {BrokerCA, u"/etc/ca.pem"}};
    for (const auto& t : texts)
        EXPECT_EQ(m_settings.text(t.key), QString::fromUtf16(t.text)) << int(t.key);
    const struct {
        SettingKey key;
        qint32 number;
    } numbers[] = {{Debug, 1},      {OutPutText, 1},   {Transparency, 200}, {StockSort, 1},
                   {TF1_Size, 12},  {TF2_Size, 9},     {AutoRef, 1},        {WinPos, 1},
                   {RefTime, 5000}, {ListStockName, 1}};
    for (const auto& n : numbers)
        EXPECT_EQ(m_settings.number(n.key), n.number) << int(n.key);
    EXPECT_EQ(m_state.AppliedOpacity, 200);
}

TEST_F(SettingsFileTest, NumbersAreTheLeadingDecimalRoundedHalfToEven)
{
    const struct {
        const char* text;
        qint32 value;
    } cases[] = {{"200", 200},   {"letters", 0}, {"200.5", 200},
                 {"201.5", 202}, {"12px", 12},   {"", 0}};
    for (const auto& c : cases) {
        readFrom(QByteArray("Transparency=") + c.text + "\r\n");
        EXPECT_EQ(m_settings.number(Transparency), c.value) << c.text;
        EXPECT_EQ(m_state.AppliedOpacity, c.value) << c.text;
    }
}

TEST_F(SettingsFileTest, AnOutOfRangeNumberStopsTheReadingAtItsKey)
{
    readFrom("Debug=40000\r\nPosition=1 2 3 4\r\nTransparency=200\r\nTitle=t\r\n");
    EXPECT_EQ(m_settings.number(Debug), 0);
    EXPECT_EQ(m_settings.text(Position), QString());
    EXPECT_EQ(m_settings.number(Transparency), 0);
    EXPECT_EQ(m_settings.text(Title), QString());

    Settings fresh;
    AppState state;
    writeBytes(namedAfterProgram(),
               "[General]\r\nPosition=1 2 3 4\r\nTransparency=200\r\nStockSort=32768\r\n"
               "Title=t\r\n");
    Read_IniFile(fresh, state, location());
    EXPECT_EQ(fresh.text(Position), QStringLiteral("1 2 3 4"))
        << "keys before it keep their values";
    EXPECT_EQ(fresh.number(Transparency), 200);
    EXPECT_EQ(fresh.number(StockSort), 0);
    EXPECT_EQ(fresh.text(Title), QString());
}

TEST_F(SettingsFileTest, SaveWritesTheTwentyGeneralKeysAndNothingElse)
{
    Read_IniFile(m_settings, m_state, location());
    m_settings.setNumber(AutoRef, 1);
    m_settings.setText(Title, QStringLiteral("無題"));
    m_settings.setNumber(Debug, 1);
    m_settings.setText(Pass, QStringLiteral("never written"));
    m_settings.setText(BrokerHost, QStringLiteral("never written"));
    Save_IniFile(m_settings);
    EXPECT_EQ(
        readBytes(namedAfterProgram()),
        cp932(QStringLiteral("[General]\r\nPosition=\r\nTransparency=0\r\nStock=\r\nStockSort=0\r\n"
                             "TF1_Font=\r\nTF1_Color=\r\nTF1_Size=0\r\nTF2_Font=\r\nTF2_Color=\r\n"
                             "TF2_Size=0\r\nAutoRef=1\r\nWinPos=0\r\nRefTime=0\r\nTitle=無題\r\n"
                             "Editファイル=\r\nListList=\r\nList1=\r\nList2=\r\nList3=\r\n"
                             "ListStockName=0\r\n")));
}

TEST_F(SettingsFileTest, AValueWithLeadingBlanksInsideQuotesComesBackWithoutThem)
{
    Read_IniFile(m_settings, m_state, location());
    m_settings.setText(Title, QStringLiteral("\"   quoted\""));
    Save_IniFile(m_settings);
    Settings again;
    Read_IniFile(again, m_state, location());
    EXPECT_EQ(again.text(Title), QStringLiteral("quoted"));
}

TEST_F(SettingsFileTest, KillingTheProgramWhileItSavesNeverLeavesACutFileOrALeftover)
{
    Read_IniFile(m_settings, m_state, location());
    Save_IniFile(m_settings);
    const QDir folder(location().folder);
    std::mt19937 random(20261222);
    for (int round = 0; round < 200; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Settings settings = m_settings;
            for (int i = 0;; ++i) {
                settings.setText(Title, QString(200, QChar(u'あ' + i % 50)));
                settings.setNumber(RefTime, i);
                Save_IniFile(settings);
            }
        }
        usleep(std::uniform_int_distribution<useconds_t>(300, 3000)(random));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);

        const std::optional<ProfileFile> profile = ProfileFile::load(namedAfterProgram());
        ASSERT_TRUE(profile);
        const QString title = profile->value(QStringLiteral("General"), QStringLiteral("Title"));
        EXPECT_TRUE(title.isEmpty() || title == QString(title.size(), title[0])) << round;
        EXPECT_EQ(profile->value(QStringLiteral("General"), QStringLiteral("ListStockName")),
                  QStringLiteral("0"))
            << "the last key is there after round " << round;
        // At most the leftover of the copy just killed: the next save removes it.
        EXPECT_LE(folder.entryList(QDir::Files).size(), 2) << round;
    }
    Read_IniFile(m_settings, m_state, location());
    EXPECT_EQ(folder.entryList(QDir::Files), QStringList{QStringLiteral("ombra.ini")});
}

TEST_F(SettingsFileTest, ALeftoverGoesOnlyOnceItsWriterHasEnded)
{
    writeBytes(namedAfterProgram(), "[General]\r\nTitle=kept\r\n");
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    waitpid(ended, nullptr, 0);
    const pid_t writing = fork();
    if (writing == 0) {
        pause();
        _exit(0);
    }
    const auto leftover = [&](pid_t pid) {
        return namedAfterProgram() + QStringLiteral(".writing-%1").arg(pid);
    };
    const QString notOurs = namedAfterProgram() + QStringLiteral(".writing-copy");
    for (const QString& name : {leftover(ended), leftover(writing), notOurs})
        writeBytes(name, "[General]\r\nTitle=cut");

    EXPECT_TRUE(Write_IniString(namedAfterProgram(), QStringLiteral("General"),
                                QStringLiteral("Title"), QStringLiteral("new")));
    EXPECT_FALSE(QFileInfo::exists(leftover(ended)));
    EXPECT_TRUE(QFileInfo::exists(leftover(writing))) << "another copy is writing it now";

    kill(writing, SIGKILL);
    waitpid(writing, nullptr, 0);
    Read_IniFile(m_settings, m_state, location());
    EXPECT_FALSE(QFileInfo::exists(leftover(writing)));
    EXPECT_TRUE(QFileInfo::exists(notOurs));
    EXPECT_EQ(m_settings.text(Title), QStringLiteral("new"));
}
