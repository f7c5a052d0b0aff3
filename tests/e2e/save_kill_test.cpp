// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
//
// The program killed outright while it saves its settings: afterwards the file is always the
// old one or the complete new one, and the next run leaves nothing else beside it.
#include "polling.h"
#include "program_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/inotify.h>
#include <unistd.h>

namespace e2e {
namespace {

// The program reads the settings in its per-user configuration folder and ends, saving them,
// when the system asks it to (SIGTERM), as when its main window is closed.
class SavingProgram {
public:
    SavingProgram()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("config/Velkor/Ombra"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           m_dir.filePath(QStringLiteral("config")));
        m_process.setProcessEnvironment(environment);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
    }
    ~SavingProgram() { end(); }

    QString folder() const { return m_dir.filePath(QStringLiteral("config/Velkor/Ombra")); }
    QString settingsPath() const { return folder() + QStringLiteral("/Ombra.ini"); }

    // Starts the program and waits until it has taken over SIGTERM: from then on the signal
    // ends it through its orderly shutdown, which saves the settings.
    bool start()
    {
        m_process.start(QStringLiteral(OMBRA_EXECUTABLE), {});
        if (!m_process.waitForStarted(10000))
            return false;
        const QString status = QStringLiteral("/proc/%1/status").arg(m_process.processId());
        return waitUntil(30s, [&] {
            QFile file(status);
            if (!file.open(QIODevice::ReadOnly))
                return false;
            for (const QByteArray& line : file.readAll().split('\n')) {
                if (line.startsWith("SigCgt:"))
                    return ((line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) &
                            1) != 0;
            }
            return false;
        });
    }
    pid_t pid() const { return pid_t(m_process.processId()); }
    void end()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid(), SIGKILL);
            m_process.waitForFinished(10000);
        }
    }
    bool waitForExit() { return m_process.waitForFinished(30000); }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
};

// Watches the settings folder for the first new name in it: the moment a save begins to land.
class FolderWatch {
public:
    explicit FolderWatch(const QString& folder)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                              IN_CREATE | IN_MOVED_TO | IN_MODIFY);
    }
    ~FolderWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;
    bool changed()
    {
        alignas(inotify_event) char buffer[4096];
        return m_fd >= 0 && ::read(m_fd, buffer, sizeof buffer) > 0;
    }

private:
    int m_fd;
};

QByteArray oldSettings(int round)
{
    return QStringLiteral("[General]\r\nBrokerHost=127.0.0.1:9\r\nTitle=round %1\r\n")
        .arg(round)
        .toUtf8();
}

TEST(SaveKill, TwoHundredKillsDuringSavesLeaveTheOldOrTheWholeNewFileAndNothingBesideIt)
{
    SavingProgram program;
    QFile settings(program.settingsPath());

    // How long an orderly end takes here, to spread the kills over it.
    std::vector<qint64> ends;
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write(oldSettings(round));
        settings.close();
        ASSERT_TRUE(program.start());
        QElapsedTimer clock;
        clock.start();
        ::kill(program.pid(), SIGTERM);
        ASSERT_TRUE(program.waitForExit());
        ends.push_back(clock.nsecsElapsed() / 1000);
    }
    std::sort(ends.begin(), ends.end());
    const qint64 spreadMicroseconds = ends[1] * 3 / 2;

    // Old files kept and new files complete, for the kills spread over the end and for those at
    // the save.
    int oldFiles[2] = {};
    QSet<qint64> killed;
    QSet<QString> strays;
    int newFiles[2] = {};
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        const QByteArray before = oldSettings(round);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write(before);
        settings.close();
        FolderWatch watch(program.folder());
        ASSERT_TRUE(program.start());
        ::kill(program.pid(), SIGTERM);
        if (round % 2 == 0) {
            // Anywhere in the orderly end, before, during or after the save.
            QThread::usleep(QRandomGenerator::global()->bounded(spreadMicroseconds));
        } else {
            // Right as the save reaches the folder, up to half a millisecond later.
            waitUntil(10s, [&] { return watch.changed(); });
            QThread::usleep(QRandomGenerator::global()->bounded(500));
        }
        killed.insert(program.pid());
        program.end();

        // A kill during the write leaves the half-written new file under its temporary name,
        // which names the killed process; the next run of the program removes it.
        for (const QString& name :
             QDir(program.folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            if (name == QStringLiteral("Ombra.ini"))
                continue;
            EXPECT_TRUE(killed.contains(name.section(u'-', -1).toLongLong())) << name.toStdString();
            strays.insert(name);
        }
        ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
        const QByteArray after = settings.readAll();
        settings.close();
        if (after == before) {
            ++oldFiles[round % 2];
            continue;
        }
        ++newFiles[round % 2];
        const SettingsMap saved = parseSettings(after);
        EXPECT_EQ(saved.size(), 21) << "20 saved keys and the broker's\n" << after.constData();
        EXPECT_EQ(saved.value(QStringLiteral("General/Title")),
                  QStringLiteral("round %1").arg(round));
        EXPECT_EQ(saved.value(QStringLiteral("General/ListStockName")), QStringLiteral("0"));
        EXPECT_TRUE(after.endsWith("\r\n"));
    }
    // One orderly run clears whatever the kills left beside the file.
    ASSERT_TRUE(program.start());
    ::kill(program.pid(), SIGTERM);
    ASSERT_TRUE(program.waitForExit());
    EXPECT_EQ(QDir(program.folder())
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                  .join(u' ')
                  .toStdString(),
              "Ombra.ini");

    // The kills fell on both sides of the save.
    EXPECT_GT(oldFiles[0] + oldFiles[1], 0);
    EXPECT_GT(newFiles[0] + newFiles[1], 0);
    std::cout << "kills spread over the end: old file kept " << oldFiles[0] << ", new file "
              << newFiles[0] << "; kills at the save: old " << oldFiles[1] << ", new "
              << newFiles[1] << "; half-written files left for the next run: " << strays.size()
              << "\n";
}

} // namespace
} // namespace e2e
