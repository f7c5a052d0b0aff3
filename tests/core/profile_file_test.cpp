// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "core/profile_file.h"
#include "profile_test_util.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ombra;
using namespace ombra::test;

namespace {

ino_t inodeOf(const QString& path)
{
    struct stat info {};
    stat(QFile::encodeName(path).constData(), &info);
    return info.st_ino;
}

class ProfileFileTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("Ombra.ini")); }
    void write(const QByteArray& bytes) const { writeBytes(path(), bytes); }
    QString read(const char16_t* section, const char16_t* key) const
    {
        return Read_IniString(path(), QString::fromUtf16(section), QString::fromUtf16(key));
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ProfileFileTest, ReadsWithTheProfileRules)
{
    write(cp932(QStringLiteral("orphan=before any section\r\n"
                               "; comment=not a key\r\n"
                               "[General]\r\n"
                               "  RefTime  =  5000  \r\n"
                               "Title=\"  quoted with blanks\"\r\n"
                               "Single='single'\r\n"
                               "Mixed=\"not matching'\r\n"
                               "no equals sign here\r\n"
                               ";Debug=1\r\n"
                               "Dup=first\r\n"
                               "dup=second\r\n"
                               "Editファイル=C:\\メモ.txt\r\n"
                               "Empty=\r\n"
                               "[ general ]\r\n"
                               "Second=from the duplicate section\r\n"
                               "[Alerm]\r\n"
                               "1234=1 0 0 0 0 0 0 トヨタ\r\n")));
    const struct {
        const char16_t* section;
        const char16_t* key;
        const char16_t* value;
    } cases[] = {
        {u"General", u"RefTime", u"5000"},
        {u"GENERAL", u"reftime", u"5000"},
        {u"General", u"Title", u"quoted with blanks"},
        {u"General", u"Single", u"single"},
        {u"General", u"Mixed", u"\"not matching'"},
        {u"General", u"Debug", u""},
        {u"General", u"no equals sign here", u""},
        {u"General", u"Dup", u"first"},
        {u"General", u"Editファイル", u"C:\\メモ.txt"},
        {u"General", u"Empty", u""},
        {u"General", u"Second", u""},
        {u"General", u"orphan", u""},
        {u"Alerm", u"1234", u"1 0 0 0 0 0 0 トヨタ"},
        {u"Missing", u"Key", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read(c.section, c.key), QString::fromUtf16(c.value))
            << QString::fromUtf16(c.key).toStdString();
    EXPECT_EQ(Read_IniString(m_dir.filePath(QStringLiteral("none.ini")), QStringLiteral("General"),
                             QStringLiteral("RefTime")),
              QString());
}

TEST_F(ProfileFileTest, CutsLongValuesTo255BytesWithoutSplittingACharacter)
{
    // 254 single bytes then a double-byte character: it would need bytes 255 and 256.
    write(cp932(QStringLiteral("[General]\r\nA=") + QString(254, u'x') +
                QStringLiteral("株式\r\nB=") + QString(300, u'y') + QStringLiteral("\r\nC=") +
                QString(200, u'株') + QStringLiteral("\r\n")));
    EXPECT_EQ(read(u"General", u"A"), QString(254, u'x'));
    EXPECT_EQ(read(u"General", u"B"), QString(255, u'y'));
    EXPECT_EQ(read(u"General", u"C"), QString(127, u'株'));
}

TEST_F(ProfileFileTest, ReadsOddFilesAsTheSystemDid)
{
    QByteArray bytes = "[General]\nLF=only\nNul=ab";
    bytes += '\0';
    bytes += "cd\nBad=\x81\x20ok\nLong=" + QByteArray(3 * 1024 * 1024, 'z') + "\nLast=no break";
    write(bytes);
    EXPECT_EQ(read(u"General", u"LF"), QStringLiteral("only"));
    EXPECT_EQ(read(u"General", u"Nul"), QStringLiteral("ab"));
    EXPECT_EQ(read(u"General", u"Long").size(), 255);
    EXPECT_EQ(read(u"General", u"Last"), QStringLiteral("no break"));
    EXPECT_TRUE(read(u"General", u"Bad").endsWith(QStringLiteral("ok")));

    // A write elsewhere keeps every odd byte of the file.
    ASSERT_TRUE(Write_IniString(path(), QStringLiteral("General"), QStringLiteral("LF"),
                                QStringLiteral("changed")));
    QByteArray expected = bytes;
    expected.replace("LF=only", "LF=changed");
    EXPECT_EQ(readBytes(path()), expected);
}

TEST_F(ProfileFileTest, ReadsEveryLineEndBlankAndHeaderForm)
{
    const struct {
        const char* file;
        const char16_t* section;
        const char16_t* key;
        const char16_t* value;
    } cases[] = {
        {"[General]\rA=1\rB=2\r", u"General", u"B", u"2"},      // lone CR
        {"[General]\rA=1\r\nB=2\nC=3", u"General", u"C", u"3"}, // all three mixed
        {"[General]\r\n\v Key\t\v=\v value \v\r\n", u"General", u"Key", u"value"},
        {"[sec]whoops]\r\nK=1\r\n", u"sec", u"K", u"1"},
        {"[sec]whoops]\r\nK=1\r\n", u"sec]whoops", u"K", u""},
        {"[General] ;note\r\nK=1\r\n", u"General", u"K", u"1"},
        {"[Alerm]\r\na b=1\r\n", u"Alerm", u"a\nb", u"1"},
    };
    for (const auto& c : cases) {
        write(c.file);
        EXPECT_EQ(read(c.section, c.key), QString::fromUtf16(c.value)) << c.file;
    }
}

TEST_F(ProfileFileTest, WritingTheSameValueTwiceGivesOneLineEndedByCrLf)
{
    const struct {
        const char* before;
        const char16_t* section;
        const char16_t* key;
        const char* after;
    } cases[] = {
        {"[General]\rA=1\rB=2\r", u"General", u"A", "[General]\rA=v\rB=2\r"},
        {"[General]\rA=1\r", u"General", u"C", "[General]\rA=1\rC=v\r\n"},
        {"[General]\rA=1", u"New", u"C", "[General]\rA=1\r\n[New]\r\nC=v\r\n"},
        {"[General]\r\nA=1", u"General", u"A", "[General]\r\nA=v\r\n"},
        {"[General]\r\n\vA\v=\v1\r\n", u"General", u"A", "[General]\r\nA=v\r\n"},
        {"[sec]whoops]\r\nK=1\r\n", u"sec", u"K", "[sec]whoops]\r\nK=v\r\n"},
        {"", u"Alerm", u"a\nb", "[Alerm]\r\na b=v\r\n"},
        {"", u"a\r\nb", u" \t\vK\v ", "[a  b]\r\nK=v\r\n"},
    };
    for (const auto& c : cases) {
        write(c.before);
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(Write_IniString(path(), QString::fromUtf16(c.section),
                                        QString::fromUtf16(c.key), QStringLiteral("v")));
        EXPECT_EQ(readBytes(path()), QByteArray(c.after)) << c.before;
        EXPECT_EQ(read(c.section, c.key), QStringLiteral("v")) << c.before;
    }
}

TEST_F(ProfileFileTest, WritesCreateReplaceAndInsertKeepingTheRest)
{
    const QString general = QStringLiteral("General");
    ASSERT_TRUE(
        Write_IniString(path(), general, QStringLiteral("RefTime"), QStringLiteral("10000")));
    EXPECT_EQ(readBytes(path()), QByteArray("[General]\r\nRefTime=10000\r\n"));

    write("; top comment\r\n[General]\r\n  reftime = 1\r\nTitle=x\r\n; trailing comment\r\n\r\n"
          "[User]\r\nPass=p\r\n");
    ASSERT_TRUE(
        Write_IniString(path(), general, QStringLiteral("RefTime"), QStringLiteral("5000")));
    ASSERT_TRUE(Write_IniString(path(), general, QStringLiteral("Title"), QStringLiteral("無題")));
    ASSERT_TRUE(
        Write_IniString(path(), general, QStringLiteral("Stock"), QStringLiteral("1234 5678")));
    ASSERT_TRUE(Write_IniString(path(), QStringLiteral("Alerm"), QStringLiteral("7203"),
                                QStringLiteral("1 0")));
    EXPECT_EQ(readBytes(path()),
              cp932(QStringLiteral("; top comment\r\n[General]\r\nreftime=5000\r\nTitle=無題\r\n"
                                   "Stock=1234 5678\r\n; trailing comment\r\n\r\n"
                                   "[User]\r\nPass=p\r\n[Alerm]\r\n7203=1 0\r\n")));

    write("[General]\r\nA=1");
    ASSERT_TRUE(Write_IniString(path(), general, QStringLiteral("B"), QStringLiteral("2")));
    ASSERT_TRUE(
        Write_IniString(path(), QStringLiteral("New"), QStringLiteral("C"), QStringLiteral("3")));
    EXPECT_EQ(readBytes(path()), QByteArray("[General]\r\nA=1\r\nB=2\r\n[New]\r\nC=3\r\n"));
}

TEST_F(ProfileFileTest, ValuesCannotBreakTheLineTheyAreWrittenOn)
{
    ASSERT_TRUE(Write_IniString(path(), QStringLiteral("Alerm"), QStringLiteral("1234"),
                                QStringLiteral("1 2 name\r\n[User]\r\nPass=stolen")));
    EXPECT_EQ(read(u"User", u"Pass"), QString());
    EXPECT_EQ(read(u"Alerm", u"1234"), QStringLiteral("1 2 name  [User]  Pass=stolen"));
}

TEST_F(ProfileFileTest, ACharacterTheCodePageLacksIsWrittenAsAQuestionMark)
{
    ASSERT_TRUE(Write_IniString(path(), QStringLiteral("Alerm"), QStringLiteral("7203"),
                                QStringLiteral("1 0 0 0 0 0 0 𠮷野家😀")));
    EXPECT_EQ(readBytes(path()), cp932(QStringLiteral("[Alerm]\r\n7203=1 0 0 0 0 0 0 ?野家?\r\n")));
    EXPECT_EQ(read(u"Alerm", u"7203"), QStringLiteral("1 0 0 0 0 0 0 ?野家?"));
}

TEST_F(ProfileFileTest, UnchangedValuesAndUnwritableFilesLeaveTheDiskAlone)
{
    write("[General]\r\nA=1\r\n");
    const QDateTime before = QFileInfo(path()).lastModified();
    const auto inode = inodeOf(path());
    ASSERT_TRUE(Write_IniString(path(), QStringLiteral("General"), QStringLiteral("a"),
                                QStringLiteral("1")));
    EXPECT_EQ(inodeOf(path()), inode) << "an unchanged value must not replace the file";
    EXPECT_EQ(QFileInfo(path()).lastModified(), before);

    QFile::setPermissions(path(), QFile::ReadOwner);
    EXPECT_FALSE(Write_IniString(path(), QStringLiteral("General"), QStringLiteral("A"),
                                 QStringLiteral("2")));
    EXPECT_EQ(readBytes(path()), QByteArray("[General]\r\nA=1\r\n"));
}

TEST_F(ProfileFileTest, AMissingFolderIsNotCreated)
{
    const QString inMissing = m_dir.filePath(QStringLiteral("missing/Ombra.ini"));
    EXPECT_FALSE(Write_IniString(inMissing, QStringLiteral("General"), QStringLiteral("A"),
                                 QStringLiteral("1")));
    EXPECT_FALSE(QFileInfo::exists(inMissing));
}

TEST_F(ProfileFileTest, ListsASectionsKeysOnceEachInTheFilesOrder)
{
    // "ア" and "ャ" differ only in a second byte that reads as "A" or "a".
    write(cp932(QStringLiteral("[Alerm]\r\n"
                               "5678=a\r\n"
                               "; 9999=comment\r\n"
                               " 1234 =b\r\n"
                               "Key=c\r\n"
                               "KEY=duplicate\r\n"
                               "ア=d\r\n"
                               "ャ=e\r\n"
                               "no equals sign\r\n"
                               "[General]\r\n"
                               "RefTime=1000\r\n"
                               "[alerm]\r\n"
                               "4321=from the duplicate section\r\n")));
    const std::optional<ProfileFile> profile = ProfileFile::load(path());
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->keys(QStringLiteral("ALERM")),
              QStringList({QStringLiteral("5678"), QStringLiteral("1234"), QStringLiteral("Key"),
                           QStringLiteral("ア"), QStringLiteral("ャ")}));
    EXPECT_TRUE(profile->keys(QStringLiteral("User")).isEmpty());
}
