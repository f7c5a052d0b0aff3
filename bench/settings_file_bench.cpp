// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers

// The settings file on a refresh: loading it and looking up the alarm records of a page.

#include "core/profile_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace ombra;

namespace {

// A settings file as a user with the given number of alarm records has it, last written the
// given number of seconds ago.
QString settingsWithRecords(const QTemporaryDir& dir, int records, int age = 60)
{
    QByteArray bytes = "[General]\r\nPosition=3000 3000 6000 4995\r\nTransparency=255\r\n"
                       "RefTime=10000\r\nTitle=\x96\xb3\x91\xe8\r\n[Alerm]\r\n";
    for (int i = 0; i < records; ++i)
        bytes += QByteArray::number(1000 + i) + "=1 0 0 0 0 1200 2500 \x83\x67\x83\x88\x83\x5e\r\n";
    const QString path = QDir(dir.path()).filePath(QStringLiteral("ombra.ini"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.flush();
    file.setFileTime(QDateTime::currentDateTime().addSecs(-age), QFileDevice::FileModificationTime);
    return path;
}

// A refresh: the file has not changed since it was last read.
void BM_ProfileLoad(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = settingsWithRecords(dir, int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ProfileFile::load(path));
}
BENCHMARK(BM_ProfileLoad)->Arg(1)->Arg(50);

// A file written so recently (here: with a time ahead of the clock) that it is read every time.
void BM_ProfileLoadFromDisk(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = settingsWithRecords(dir, int(state.range(0)), -3600);
    for (auto _ : state)
        benchmark::DoNotOptimize(ProfileFile::load(path));
}
BENCHMARK(BM_ProfileLoadFromDisk)->Arg(1)->Arg(50);

void BM_ProfileLookupEveryRecord(benchmark::State& state)
{
    QTemporaryDir dir;
    const int records = int(state.range(0));
    const std::optional<ProfileFile> profile = ProfileFile::load(settingsWithRecords(dir, records));
    const QString section = QStringLiteral("Alerm");
    for (auto _ : state)
        for (int i = 0; i < records; ++i)
            benchmark::DoNotOptimize(profile->value(section, QString::number(1000 + i)));
}
BENCHMARK(BM_ProfileLookupEveryRecord)->Arg(1)->Arg(50);

} // namespace

BENCHMARK_MAIN();
