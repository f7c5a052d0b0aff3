// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "core/profile_file.h"

#include <QString>

#include <optional>
#include <vector>

namespace ombra {

// The settings file's section "Alerm", one record per stock code, while one page is analysed:
// the file is read when a record is first asked for, records change in memory, and save() writes
// the file back once, only when a record actually changed. A refresh rewrites most records as
// they were, so a record that reads back the same is not written at all.
class AlarmRecords final {
public:
    explicit AlarmRecords(QString iniPath);

    // Empty for a stock without a record (or an unreadable file).
    QString read(qint32 code);
    void write(qint32 code, const QString& record);
    void save();

private:
    ProfileFile* profile();

    QString m_iniPath;
    std::optional<ProfileFile> m_profile;
    struct ReadRecord final {
        qint32 code;
        QString record;
    };
    // Records as read, until written: a page asks for a few, or for one per row of a list, so
    // a short search through them costs less than a hash table made for each page.
    std::vector<ReadRecord> m_read;
    bool m_loaded = false;
    bool m_written = false;
};

// A record of the section as the file holds it: its key, normally a stock code, and its value.
struct StoredAlarmRecord final {
    QString key;
    QString value;
};

// Every record of the section "Alerm" in the file's order, read with the rules of single
// records; nothing when the file cannot be read.
std::optional<std::vector<StoredAlarmRecord>> readAllAlarmRecords(const QString& iniPath);

} // namespace ombra
