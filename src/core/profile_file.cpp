// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "core/profile_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <optional>

// The settings file is read and written the way the Windows profile functions did it, on the
// raw code page 932 bytes: a line is "[section]", "key=value", a comment starting with ";", or
// anything else (ignored). Names match without regard to case, blanks around names and values do
// not count, a value in matching quotes loses them, and the first of duplicate sections or keys
// wins. A write changes only the line of its key (or adds one), so everything else in the file,
// odd bytes and line endings included, stays as it was.

namespace ombra {

namespace {

constexpr qsizetype ValueBufferBytes = 255; // a 256-byte buffer with its terminating zero

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView trimmed(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

QString fromCodePage(QByteArrayView bytes)
{
    QStringDecoder decoder("windows-31j");
    return decoder(bytes);
}

QByteArray toCodePage(const QString& text)
{
    QStringEncoder encoder("windows-31j");
    return encoder(text);
}

bool isLeadByte(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// The first 255 bytes of a value, never ending on the first half of a double-byte character.
QByteArrayView cutToBuffer(QByteArrayView value)
{
    if (value.size() <= ValueBufferBytes)
        return value;
    qsizetype end = 0;
    while (end < ValueBufferBytes) {
        const qsizetype step = isLeadByte(static_cast<unsigned char>(value[end])) ? 2 : 1;
        if (end + step > ValueBufferBytes)
            break;
        end += step;
    }
    return value.first(end);
}

bool sameName(QByteArrayView a, const QString& b)
{
    return fromCodePage(a).compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// One pass over the file's lines, finding a section and a key in it.
struct Lookup final {
    bool sectionFound = false;
    qsizetype sectionEnd = -1;   // just past the section's header line, or its last key line
    qsizetype keyLineBegin = -1; // the key's line, when found
    qsizetype keyLineEnd = -1;   // end of its content, before the line break
    QByteArrayView keyName;      // as written in the file
    QByteArrayView value;        // trimmed, quotes still on
    bool sectionEndHasBreak = true;
};

Lookup find(QByteArrayView file, const QString& section, const QString& key)
{
    Lookup found;
    bool inSection = false;
    qsizetype pos = 0;
    while (pos < file.size()) {
        qsizetype lineEnd = file.indexOf('\n', pos);
        const bool hasBreak = lineEnd >= 0;
        const qsizetype next = hasBreak ? lineEnd + 1 : file.size();
        if (!hasBreak)
            lineEnd = file.size();
        qsizetype contentEnd = lineEnd;
        if (contentEnd > pos && file[contentEnd - 1] == '\r')
            --contentEnd;
        const QByteArrayView line = trimmed(file.sliced(pos, contentEnd - pos));

        if (line.startsWith('[')) {
            if (inSection)
                return found; // the first section of that name is the one
            const qsizetype close = line.lastIndexOf(']');
            const QByteArrayView name = close > 0 ? line.sliced(1, close - 1) : line.sliced(1);
            inSection = sameName(trimmed(name), section);
            if (inSection) {
                found.sectionFound = true;
                found.sectionEnd = next;
                found.sectionEndHasBreak = hasBreak;
            }
        } else if (inSection && !line.startsWith(';')) {
            const qsizetype equals = line.indexOf('=');
            if (equals >= 0) {
                found.sectionEnd = next;
                found.sectionEndHasBreak = hasBreak;
                const QByteArrayView name = trimmed(line.first(equals));
                if (sameName(name, key)) {
                    found.keyLineBegin = pos;
                    found.keyLineEnd = contentEnd;
                    found.keyName = name;
                    found.value = trimmed(line.sliced(equals + 1));
                    return found;
                }
            }
        }
        pos = next;
    }
    return found;
}

QByteArrayView withoutQuotes(QByteArrayView value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.sliced(1, value.size() - 2);
    return value;
}

std::optional<QByteArray> readAll(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return QByteArray();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// A line break, or a NUL, inside a name or value would split the line and could make a value
// that came from outside (a stock name from a page) into keys or sections of its own.
QByteArray lineSafe(const QString& text)
{
    QString safe = text;
    safe.replace(u'\r', u' ').replace(u'\n', u' ').remove(QChar(0));
    return toCodePage(safe);
}

bool replaceFile(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    // A read-only settings file stays as it is, also for a user whom the system would let
    // replace it anyway.
    if (info.exists() && (!info.isWritable() || !info.permissions().testFlag(QFile::WriteOwner)))
        return false;
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

std::optional<ProfileFile> ProfileFile::load(const QString& path)
{
    std::optional<QByteArray> bytes = readAll(path);
    if (!bytes)
        return std::nullopt;
    ProfileFile profile;
    profile.m_path = path;
    profile.m_original = *bytes;
    profile.m_bytes = std::move(*bytes);
    return profile;
}

QString ProfileFile::value(const QString& section, const QString& key) const
{
    const Lookup found = find(m_bytes, section, key);
    if (found.keyLineBegin < 0)
        return {};
    QByteArrayView value = withoutQuotes(found.value);
    if (const qsizetype zero = value.indexOf('\0'); zero >= 0)
        value = value.first(zero); // the buffer's text ends at its first zero
    QString text = fromCodePage(cutToBuffer(value));
    qsizetype blanks = 0;
    while (blanks < text.size() && text[blanks] == u' ')
        ++blanks;
    return text.mid(blanks);
}

void ProfileFile::setValue(const QString& section, const QString& key, const QString& value)
{
    const Lookup found = find(m_bytes, section, key);
    const QByteArray line = lineSafe(key.trimmed()) + '=' + lineSafe(value);
    if (found.keyLineBegin >= 0) {
        m_bytes.replace(found.keyLineBegin, found.keyLineEnd - found.keyLineBegin,
                        found.keyName.toByteArray() + '=' + lineSafe(value));
    } else if (found.sectionFound) {
        QByteArray insert = line + "\r\n";
        if (!found.sectionEndHasBreak)
            insert.prepend("\r\n");
        m_bytes.insert(found.sectionEnd, insert);
    } else {
        if (!m_bytes.isEmpty() && !m_bytes.endsWith('\n'))
            m_bytes.append("\r\n");
        m_bytes.append('[' + lineSafe(section.trimmed()) + "]\r\n" + line + "\r\n");
    }
}

bool ProfileFile::save()
{
    if (m_bytes == m_original && QFileInfo::exists(m_path))
        return true; // every value is already there: the file is not touched
    if (!replaceFile(m_path, m_bytes))
        return false;
    m_original = m_bytes;
    return true;
}

QString Read_IniString(const QString& path, const QString& section, const QString& key)
{
    const std::optional<ProfileFile> profile = ProfileFile::load(path);
    return profile ? profile->value(section, key) : QString();
}

bool Write_IniString(const QString& path, const QString& section, const QString& key,
                     const QString& value)
{
    std::optional<ProfileFile> profile = ProfileFile::load(path);
    if (!profile)
        return false;
    profile->setValue(section, key, value);
    return profile->save();
}

} // namespace ombra
