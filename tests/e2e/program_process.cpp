// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "program_process.h"

#include "polling.h"
#include "virtual_desktop.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace e2e {

SettingsMap parseSettings(const QByteArray& bytes)
{
    SettingsMap settings;
    QString section;
    QStringDecoder decoder("windows-31j");
    const QString text = decoder(bytes);
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        if (line.startsWith(u'[') && line.endsWith(u']'))
            section = line.mid(1, line.size() - 2);
        else if (line.contains(u'='))
            settings.insert(section + u'/' + line.section(u'=', 0, 0), line.section(u'=', 1));
    }
    return settings;
}

ProgramProcess::ProgramProcess(const VirtualDesktop& desktop)
{
    QDir(m_dir.path()).mkpath(QStringLiteral("config/Velkor/Ombra"));
    QProcessEnvironment environment = desktop.environment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    // A sanitized program: the browser engine's own objects are freed with a size of another
    // type inside the engine's library when a page view goes, which is none of the program's.
    const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       (sanitizer.isEmpty() ? QString() : sanitizer + u':') +
                           QStringLiteral("new_delete_type_mismatch=0"));
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

ProgramProcess::~ProgramProcess()
{
    kill();
}

bool ProgramProcess::runOwnCopy()
{
    const QString copy = m_dir.filePath(QStringLiteral("ombra"));
    if (!QFile::copy(QStringLiteral(OMBRA_EXECUTABLE), copy))
        return false;
    m_program = copy;
    m_ownCopy = true;
    return true;
}

QString ProgramProcess::settingsPath() const
{
    if (m_ownCopy)
        return m_dir.filePath(QStringLiteral("ombra.ini"));
    return m_dir.filePath(QStringLiteral("config/Velkor/Ombra/Ombra.ini"));
}

void ProgramProcess::writeSettings(const QString& text) const
{
    QFile file(settingsPath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QStringEncoder encoder("windows-31j");
        file.write(encoder(text));
    }
}

QByteArray ProgramProcess::settingsBytes() const
{
    QFile file(settingsPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool ProgramProcess::start()
{
    m_process.start(m_program, {});
    return m_process.waitForStarted(10000);
}

bool ProgramProcess::waitForExit(std::chrono::milliseconds timeout)
{
    const bool ended = waitUntil(timeout, [&] {
        m_output += QString::fromLocal8Bit(m_process.readAll());
        return m_process.state() == QProcess::NotRunning;
    });
    m_output += QString::fromLocal8Bit(m_process.readAll());
    return ended;
}

bool ProgramProcess::exitedCleanly() const
{
    return m_process.state() == QProcess::NotRunning &&
           m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

void ProgramProcess::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
}

} // namespace e2e
