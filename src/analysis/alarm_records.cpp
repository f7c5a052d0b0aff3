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
    ProfileFile* file = profile();
    return file ? file->value(section(), QString::number(code)) : QString();
}

void AlarmRecords::write(qint32 code, const QString& record)
{
    if (ProfileFile* file = profile()) {
        file->setValue(section(), QString::number(code), record);
        m_written = true;
    }
}

void AlarmRecords::save()
{
    // The file is replaced atomically, and not at all when every record was already there.
    if (m_written)
        m_profile->save();
}

} // namespace ombra
