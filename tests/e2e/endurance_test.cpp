// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
//
// Endurance: the real program refreshing a stock over and over against the demo broker, with its
// refresh interval at one millisecond. Its resident memory may not grow by 5 MB and it may not
// hold more files or sockets at the end than once it had warmed up. Each refresh waits for its
// page in steps of 100 ms, so a test run does 200 refreshes; OMBRA_ENDURANCE_REFRESHES asks for
// more (CI's plain pass and bench/endurance run ten thousand).
#include "program_on_desktop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace e2e {
namespace {

// The program under test is built as this test is.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool programIsSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool programIsSanitized = true;
#else
constexpr bool programIsSanitized = false;
#endif
#else
constexpr bool programIsSanitized = false;
#endif

struct Usage {
    qint64 residentKib = 0;
    int files = 0;
    int sockets = 0;
    double cpuSeconds = 0;
};

Usage usageOf(qint64 pid)
{
    Usage usage;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                usage.residentKib = line.mid(6).trimmed().split(' ').first().toLongLong();
        }
    }
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& name :
         descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        ++usage.files;
        if (QFileInfo(descriptors.filePath(name))
                .symLinkTarget()
                .contains(QStringLiteral("socket:")))
            ++usage.sockets;
    }
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> fields = stat.readAll().split(')').last().trimmed().split(' ');
        usage.cpuSeconds = double(fields[11].toLongLong() + fields[12].toLongLong()) /
                           double(sysconf(_SC_CLK_TCK));
    }
    return usage;
}

using Endurance = ProgramOnDesktop;

TEST_F(Endurance, RefreshesLeakNeitherMemoryNorFilesNorSockets)
{
    const int wanted = qEnvironmentVariableIntValue("OMBRA_ENDURANCE_REFRESHES");
    const int cycles = wanted > 0 ? wanted : 200;
    writeSettings(QStringLiteral("RefTime=1\r\n"));
    ASSERT_FALSE(startProgram().isEmpty());
    ASSERT_TRUE(logIn());
    ASSERT_TRUE(searchCode(QStringLiteral("7203")));
    ASSERT_TRUE(waitForTextContaining(QStringLiteral("トヨタ自動車"), 20s));

    const QString search = QStringLiteral("searchStock.do");
    const auto searches = [&] {
        return broker.requests().filter(search).size();
    };
    ASSERT_TRUE(clickAutoRefresh());
    ASSERT_TRUE(waitUntil(120s, [&] { return searches() >= 50; }));
    const qsizetype warmedAt = searches();
    const Usage warm = usageOf(program.pid());
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(
        waitUntil(std::chrono::seconds(cycles), [&] { return searches() >= warmedAt + cycles; }))
        << "refreshes: " << searches() - warmedAt;
    const qsizetype refreshes = searches() - warmedAt;
    const Usage done = usageOf(program.pid());
    ASSERT_TRUE(clickAutoRefresh());

    // AddressSanitizer holds freed memory back in its quarantine, so a sanitized program grows
    // by design; its leaks are that build's own checks.
    if (!programIsSanitized) {
        EXPECT_LT(done.residentKib - warm.residentKib, 5 * 1024)
            << "resident " << warm.residentKib << " KiB, then " << done.residentKib << " KiB";
    }
    EXPECT_LE(done.files, warm.files);
    EXPECT_LE(done.sockets, warm.sockets);
    std::cout << refreshes << " refreshes: resident " << warm.residentKib
              << " KiB after warming up, " << done.residentKib << " KiB at the end; " << done.files
              << " files, " << done.sockets << " of them sockets; CPU per refresh "
              << (done.cpuSeconds - warm.cpuSeconds) * 1000 / double(refreshes) << " ms, "
              << double(clock.elapsed()) / double(refreshes) << " ms apart\n";
    ASSERT_TRUE(closeWithCloseBox());
}

} // namespace
} // namespace e2e
