// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
// Any bytes as a settings file: reading every key and writing some back never crashes, and a
// write never loses anything outside the line of its key.
#include "core/app_state.h"
#include "core/profile_file.h"
#include "core/settings.h"
#include "core/settings_file.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

using namespace ombra;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True when after is before with one run of bytes inserted somewhere.
bool isOneInsertion(const QByteArray& before, const QByteArray& after)
{
    if (after.size() < before.size())
        return false;
    qsizetype prefix = 0;
    while (prefix < before.size() && before[prefix] == after[prefix])
        ++prefix;
    return after.endsWith(QByteArrayView(before).sliced(prefix));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("ombra.ini"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }

    Settings settings;
    AppState state;
    Read_IniFile(settings, state, {QString(), dir.path(), QStringLiteral("ombra")});
    if (settings.iniPath() != path)
        std::abort();

    // A key the file does not have yet: the write only inserts, and the value reads back.
    if (!bytes.toLower().contains("fuzzkey")) {
        Write_IniString(path, QStringLiteral("General"), QStringLiteral("FuzzKey"),
                        QStringLiteral("値\r\n[x]"));
        if (!isOneInsertion(bytes, readAll(path)))
            std::abort();
        if (Read_IniString(path, QStringLiteral("general"), QStringLiteral("fuzzkey")) !=
            QStringLiteral("値  [x]"))
            std::abort();
    }

    Save_IniFile(settings);
    return 0;
}
