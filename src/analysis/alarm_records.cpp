// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "analysis/alarm_records.h"

namespace ombra {

namespace {

QString section()
{
    return QStringLiteral("Alerm");
}

} // namespace

AlarmRecords::AlarmRecords(QString iniPath)
    : m_iniPath(std::move(iniPath))
{}

ProfileFile* AlarmRecords::profile()
{
    if (!m_loaded) {
        m_profile = ProfileFile::load(m_iniPath);
        m_loaded = true;
    }
    return m_profile ? &*m_profile : nullptr;
}

QString AlarmRecords::read(qint32 code)
{
    if (const auto known = m_read.constFind(code); known != m_read.cend())
        return *known;
    ProfileFile* file = profile();
    const QString record = file ? file->value(section(), QString::number(code)) : QString();
    m_read.insert(code, record);
    return record;
}

void AlarmRecords::write(qint32 code, const QString& record)
{
    ProfileFile* file = profile();
    if (!file || read(code) == record)
        return;
    file->setValue(section(), QString::number(code), record);
    m_read.remove(code); // read back with the file's rules, such as its length limit
    m_written = true;
}

std::optional<std::vector<StoredAlarmRecord>> readAllAlarmRecords(const QString& iniPath)
{
    const std::optional<ProfileFile> file = ProfileFile::load(iniPath);
    if (!file)
        return std::nullopt;
    std::vector<StoredAlarmRecord> records;
    for (const QString& key : file->keys(section()))
        records.push_back({key, file->value(section(), key)});
    return records;
}

void AlarmRecords::save()
{
    // The file is replaced atomically, and not at all when every record was already there.
    if (m_written)
        m_profile->save();
}

} // namespace ombra
