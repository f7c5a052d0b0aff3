// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "core/profile_file.h"
#include "profile_test_util.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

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
// kind of write by another program must still show at the next read.
TEST(ProfileFileCacheTest, AnotherProgramsWriteShowsAtTheNextRead)
{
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
         [](const QString& path) {
             const QString other = path + QStringLiteral(".new");
             writeBytes(other, "[Alerm]\r\n7203=4\r\n");
             setModified(other, LongAgo);
             QFile::remove(path);
             QFile::rename(other, path);
         },
         u"4"},
        {"grown", [](const QString& path) { writeBytes(path, "[Alerm]\r\n7203=1234\r\n"); },
         u"1234"},
        {"removed", [](const QString& path) { QFile::remove(path); }, u""},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Ombra.ini"));
        writeBytes(path, "[Alerm]\r\n7203=1\r\n");
        setModified(path, LongAgo);
        ASSERT_EQ(value(path), QStringLiteral("1")) << c.what;
        ASSERT_EQ(value(path), QStringLiteral("1")) << c.what;

        c.write(path);
        EXPECT_EQ(value(path), QString::fromUtf16(c.expected)) << c.what;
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
