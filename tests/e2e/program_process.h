// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <chrono>

namespace e2e {

class VirtualDesktop;

// Settings file contents, "Section/Key" to value, decoded from code page 932.
using SettingsMap = QMap<QString, QString>;
SettingsMap parseSettings(const QByteArray& bytes);

// The real program as a child process on a virtual desktop, with a settings folder of its own
// (the per-user configuration folder, where it looks first).
class ProgramProcess final {
public:
    explicit ProgramProcess(const VirtualDesktop& desktop);
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    // From now on the program runs as a copy in its own folder: with no settings file in the
    // configuration folder it keeps them beside itself, in a file it creates on its first exit.
    bool runOwnCopy();
    QString settingsPath() const;
    QString folder() const { return m_dir.path(); }
    // Writes the settings file the program will read, "[General]" lines in code page 932.
    void writeSettings(const QString& text) const;
    QByteArray settingsBytes() const;
    SettingsMap settings() const { return parseSettings(settingsBytes()); }

    bool start();
    qint64 pid() const { return m_process.processId(); }
    // Waits for the program to end of itself; false when it is still running at the time-out.
    bool waitForExit(std::chrono::milliseconds timeout);
    bool exitedCleanly() const;
    void kill();
    QString output() const { return m_output; }

private:
    QTemporaryDir m_dir;
    QString m_program = QStringLiteral(OMBRA_EXECUTABLE);
    bool m_ownCopy = false;
    QProcess m_process;
    QString m_output;
};

} // namespace e2e
