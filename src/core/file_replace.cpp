// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "core/file_replace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <mutex>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <unistd.h>
#endif

namespace ombra {

namespace {

const QString WritingMark = QStringLiteral(".writing-");

// One write at a time in this process: the temporary name is the process's own.
std::mutex writeMutex;

bool processRuns(qint64 pid)
{
    if (pid <= 0)
        return false;
#ifdef Q_OS_WIN
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
#else
    // A process of another user answers "not permitted": it runs.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
}

// Over the target, which stays in place until then: readers see the old file or the new one.
bool renameOver(const QString& from, const QString& to)
{
#ifdef Q_OS_WIN
    return MoveFileExW(reinterpret_cast<const wchar_t*>(from.utf16()),
                       reinterpret_cast<const wchar_t*>(to.utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
#else
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

bool syncToDisk(QFile& file)
{
    if (!file.flush())
        return false;
#ifdef Q_OS_WIN
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

// With the write mutex held: a leftover carrying this process's own number is stale too.
void removeLeftoversLocked(const QString& path)
{
    const QFileInfo target(path);
    const QString prefix = target.fileName() + WritingMark;
    const qint64 ownPid = QCoreApplication::applicationPid();
    const QDir folder = target.absoluteDir();
    const QStringList candidates = folder.entryList({prefix + u'*'}, QDir::Files | QDir::Hidden);
    for (const QString& name : candidates) {
        if (!name.startsWith(prefix))
            continue; // the file's name held a wildcard character
        bool numeric = false;
        const qint64 pid = QStringView(name).sliced(prefix.size()).toLongLong(&numeric);
        if (!numeric || (pid != ownPid && processRuns(pid)))
            continue;
        QFile::remove(folder.filePath(name));
    }
}

} // namespace

bool replaceFile(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    const QString target = info.isSymLink() ? info.symLinkTarget() : path;
    const QFileInfo targetInfo(target);
    // A read-only settings file stays as it is, also for a user whom the system would let
    // replace it anyway.
    if (targetInfo.exists() &&
        (!targetInfo.isWritable() || !targetInfo.permissions().testFlag(QFile::WriteOwner)))
        return false;

    const std::lock_guard lock(writeMutex);
    removeLeftoversLocked(target);
    const QString temporary =
        target + WritingMark + QString::number(QCoreApplication::applicationPid());
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = (!targetInfo.exists() || file.setPermissions(targetInfo.permissions())) &&
                         file.write(bytes) == bytes.size() && syncToDisk(file);
    file.close();
    if (!written || !renameOver(temporary, target)) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

void removeLeftoverWrites(const QString& path)
{
    const std::lock_guard lock(writeMutex);
    const QFileInfo info(path);
    removeLeftoversLocked(info.isSymLink() ? info.symLinkTarget() : path);
}

} // namespace ombra
