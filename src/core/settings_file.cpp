// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "core/settings_file.h"

#include "core/app_state.h"
#include "core/file_replace.h"
#include "core/numbers.h"
#include "core/profile_file.h"
#include "core/settings.h"
#include "core/trace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace ombra {

namespace {

QString perUserSettingsPath()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(QStringLiteral("Velkor/Ombra/Ombra.ini"));
}

QString locateSettingsFile(const ProgramLocation& location)
{
    if (File_Exists(location.fixedSettingsPath))
        return location.fixedSettingsPath;
    const QDir folder(location.folder);
    const QString besideProgram = folder.filePath(QStringLiteral("Ombra.ini"));
    if (File_Exists(besideProgram))
        return besideProgram;
    // Used whether it exists or not: the first write creates it.
    return folder.filePath(QFileInfo(location.fileName).completeBaseName() +
                           QStringLiteral(".ini"));
}

void readKey(Settings& settings, const ProfileFile& profile, const SettingSpec& entry)
{
    const QString text =
        profile.value(QString::fromUtf16(entry.section), QString::fromUtf16(entry.name));
    if (entry.onlyWhenSet && text.isEmpty())
        return;
    switch (entry.type) {
    case SettingType::Text:
        settings.setText(entry.key, text);
        break;
    case SettingType::Int16:
        settings.setNumber(entry.key, numbers::toInt16(numbers::plainValue(text)));
        break;
    case SettingType::Int32:
        settings.setNumber(entry.key, numbers::toInt32(numbers::plainValue(text)));
        break;
    }
}

} // namespace

ProgramLocation ProgramLocation::ofExecutable()
{
    return at(QCoreApplication::applicationDirPath(),
              QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

ProgramLocation ProgramLocation::at(const QString& folder, const QString& fileName)
{
    return {perUserSettingsPath(), folder, fileName};
}

bool File_Exists(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

void Read_IniFile(Settings& settings, AppState& state, const ProgramLocation& location)
{
    settings.setIniPath(locateSettingsFile(location));
    // What a save killed mid-way left beside the file goes at start.
    removeLeftoverWrites(settings.iniPath());
    trapped(settings, u"Read_IniFile", [&] {
        const std::optional<ProfileFile> profile = ProfileFile::load(settings.iniPath());
        if (!profile)
            return; // an unreadable file reads as a missing one
        for (const SettingSpec& entry : settingTable()) {
            readKey(settings, *profile, entry);
            if (entry.key == SettingKey::Transparency)
                state.AppliedOpacity = settings.number(SettingKey::Transparency);
        }
    });
}

void Save_IniFile(const Settings& settings)
{
    trapped(settings, u"Save_IniFile", [&] {
        // All keys go into the file in one atomic replacement: a crash while saving leaves the
        // old file or the new one, never a file with only some of the keys.
        std::optional<ProfileFile> profile = ProfileFile::load(settings.iniPath());
        if (!profile)
            return;
        for (const SettingSpec& entry : settingTable()) {
            if (entry.saved && (!entry.onlyWhenSet || settings.isSet(entry.key)))
                profile->setValue(QString::fromUtf16(entry.section), QString::fromUtf16(entry.name),
                                  settings.fileText(entry.key));
        }
        profile->save();
    });
}

} // namespace ombra
