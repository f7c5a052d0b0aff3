// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "core/profile_file.h"
#include "profile_test_util.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iterator>
#include <thread>

using namespace ombra;
using namespace ombra::test;

namespace {

const QDateTime LongAgo = QDateTime::currentDateTime().addSecs(-3600);

void setModified(const QString& path, const QDateTime& time)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

QString value(const QString& path)
{
    return Read_IniString(path, QStringLiteral("Alerm"), QStringLiteral("7203"));
}

} // namespace

// A settings file that has stood unchanged for a while is kept in memory between reads; every
// kind of change by another program must still show at the next read.
TEST(ProfileFileCacheTest, AnotherProgramsWriteShowsAtTheNextRead)
{
    const auto replaceWith = [](const QString& path, const QByteArray& bytes,
                                const QString& oldName) {
        const QString other = path + QStringLiteral(".new");
        writeBytes(other, bytes);
        setModified(other, LongAgo);
        if (oldName.isEmpty())
            QFile::remove(path);
        else
            QFile::rename(path, oldName);
        QFile::rename(other, path);
    };
    const struct {
        const char* what;
        std::function<void(const QString&)> write;
        const char16_t* expected;
    } cases[] = {
        {"written in place, same size",
         [](const QString& path) { writeBytes(path, "[Alerm]\r\n7203=2\r\n"); }, u"2"},
        {"written in place, same size, its time put back",
         [](const QString& path) {
             writeBytes(path, "[Alerm]\r\n7203=3\r\n");
             setModified(path, LongAgo);
         },
         u"3"},
        {"replaced by a new file of the same size and time",
         [&](const QString& path) { replaceWith(path, "[Alerm]\r\n7203=4\r\n", {}); }, u"4"},
        {"moved away for a new file of the same size and time",
         [&](const QString& path) {
             replaceWith(path, "[Alerm]\r\n7203=6\r\n", path + QStringLiteral(".bak"));
         },
         u"6"},
        {"grown", [](const QString& path) { writeBytes(path, "[Alerm]\r\n7203=1234\r\n"); },
         u"1234"},
        {"removed", [](const QString& path) { QFile::remove(path); }, u""},
    };
    // Each change is made right after the file is kept, while its change time is still fresh,
    // and once more after that time has settled.
    QTemporaryDir dir;
    const auto pathOf = [&](std::size_t i, int round) {
        return dir.filePath(QStringLiteral("Ombra%1-%2.ini").arg(i).arg(round));
    };
    for (int round = 0; round < 2; ++round)
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            writeBytes(pathOf(i, round), "[Alerm]\r\n7203=1\r\n");
            setModified(pathOf(i, round), LongAgo);
        }
    for (int round = 0; round < 2; ++round) {
        if (round == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(2100));
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const QString path = pathOf(i, round);
            ASSERT_EQ(value(path), QStringLiteral("1")) << cases[i].what;
            ASSERT_EQ(value(path), QStringLiteral("1")) << cases[i].what;

            cases[i].write(path);
            EXPECT_EQ(value(path), QString::fromUtf16(cases[i].expected))
                << cases[i].what << " in round " << round;
        }
    }
}

// Our own atomic write replaces the file, so the next read sees it too.
TEST(ProfileFileCacheTest, OwnWritesShowAtTheNextRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Ombra.ini"));
    writeBytes(path, "[Alerm]\r\n7203=1\r\n");
    setModified(path, LongAgo);
    ASSERT_EQ(value(path), QStringLiteral("1"));
    ASSERT_TRUE(Write_IniString(path, QStringLiteral("Alerm"), QStringLiteral("7203"),
                                QStringLiteral("5")));
    EXPECT_EQ(value(path), QStringLiteral("5"));
}
