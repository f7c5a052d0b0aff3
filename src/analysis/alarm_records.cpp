// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "analysis/alarm_records.h"

#include <algorithm>
#include <iterator>

namespace ombra {

namespace {

constexpr QStringView Section = u"Alerm";

// A stock code as its record's key ("7203"), without a text of its own: a list page looks up
// fifty of them.
class CodeKey final {
public:
    explicit CodeKey(qint32 code)
    {
        qint64 rest = code < 0 ? -qint64(code) : qint64(code);
        char16_t* const end = std::end(m_units);
        char16_t* first = end;
        do {
            *--first = char16_t(u'0' + rest % 10);
            rest /= 10;
        } while (rest > 0);
        if (code < 0)
            *--first = u'-';
        m_key = QStringView(first, end);
    }
    CodeKey(const CodeKey&) = delete;
    CodeKey& operator=(const CodeKey&) = delete;

    QStringView view() const { return m_key; }

private:
    char16_t m_units[12];
    QStringView m_key;
};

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
    const auto known = std::find_if(m_read.cbegin(), m_read.cend(),
                                    [code](const ReadRecord& read) { return read.code == code; });
    if (known != m_read.cend())
        return known->record;
    ProfileFile* file = profile();
    const QString record = file ? file->value(Section, CodeKey(code).view()) : QString();
    m_read.push_back({code, record});
    return record;
}

void AlarmRecords::write(qint32 code, const QString& record)
{
    ProfileFile* file = profile();
    if (!file || read(code) == record)
        return;
    file->setValue(Section, CodeKey(code).view(), record);
    // Read back with the file's rules, such as its length limit.
    std::erase_if(m_read, [code](const ReadRecord& read) { return read.code == code; });
    m_written = true;
}

std::optional<std::vector<StoredAlarmRecord>> readAllAlarmRecords(const QString& iniPath)
{
    const std::optional<ProfileFile> file = ProfileFile::load(iniPath);
    if (!file)
        return std::nullopt;
    std::vector<StoredAlarmRecord> records;
    for (const QString& key : file->keys(Section))
        records.push_back({key, file->value(Section, key)});
    return records;
}

void AlarmRecords::save()
{
    // The file is replaced atomically, and not at all when every record was already there.
    if (m_written)
        m_profile->save();
}

} // namespace ombra
