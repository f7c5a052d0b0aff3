// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QString>

namespace ombra {

class Settings;
struct AppState;

// Where the program lives: the settings file is looked for in the per-user configuration folder
// first, then beside the program.
struct ProgramLocation final {
    QString fixedSettingsPath; // the per-user "Velkor/Ombra/Ombra.ini"
    QString folder;            // the program's folder
    QString fileName;          // the program file's name, e.g. "ombra" or "ombra.exe"

    // The running executable's folder and name, and the per-user configuration folder.
    static ProgramLocation ofExecutable();
    // The same per-user path with another program folder and name (tests, other front ends).
    static ProgramLocation at(const QString& folder, const QString& fileName);
};

// True when the path names an existing file (not a folder); false for anything else.
bool File_Exists(const QString& path);

// Fixes the settings file's path and loads every key into memory, in the table's order. An
// out-of-range number ends the reading at that key. AppliedOpacity follows Transparency.
void Read_IniFile(Settings& settings, AppState& state, const ProgramLocation& location);

// Writes the 20 General keys that are saved back, in the table's order, and the newer keys
// once their value was changed.
void Save_IniFile(const Settings& settings);

} // namespace ombra
