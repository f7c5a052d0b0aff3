// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "core/profile_file.h"

#include "core/code_page_932.h"
#include "core/file_replace.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// The settings file is read and written the way the Windows profile functions did it, on the
// raw code page 932 bytes: a line, ended by CR LF, LF or a lone CR, is "[section]" (up to its
// first "]"), "key=value", a comment starting with ";", or anything else (ignored). Names match
// without regard to case, blanks (space, TAB, VT) around names and values do not count, a value
// in matching quotes loses them, and the first of duplicate sections or keys wins. A write changes
// only the line of its key (or adds one), so everything else in the file, odd bytes and line
// endings included, stays as it was.

namespace ombra {

namespace {

constexpr qsizetype ValueBufferBytes = 255; // a 256-byte buffer with its terminating zero

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v';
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

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\v';
}

QStringView trimmedBlanks(QStringView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

// A line break, or a NUL, inside a name or value would split the line and could make a value
// that came from outside (a stock name from a page) into keys or sections of its own.
QString lineSafeText(QStringView text)
{
    QString safe = text.toString();
    safe.replace(u'\r', u' ').replace(u'\n', u' ').remove(QChar(0));
    return safe;
}

QByteArray lineSafe(QStringView text)
{
    return toCodePage932(lineSafeText(text));
}

// A section or key name as it is written and as it is looked up: line-safe, without the blanks
// around it that the reader strips from the names in the file.
QByteArray nameInFile(QStringView name)
{
    return toCodePage932(trimmedBlanks(lineSafeText(name)));
}

// A section or key name to look up, in the file's encoding: a short ASCII name, the usual one,
// without an allocation.
class EncodedName final {
public:
    explicit EncodedName(QStringView name)
    {
        const QStringView trimmedName = trimmedBlanks(name);
        if (trimmedName.size() <= qsizetype(sizeof(m_ascii)) &&
            std::all_of(trimmedName.begin(), trimmedName.end(),
                        [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x80; })) {
            for (qsizetype i = 0; i < trimmedName.size(); ++i)
                m_ascii[i] = char(trimmedName[i].unicode());
            m_view = QByteArrayView(m_ascii, trimmedName.size());
        } else {
            m_encoded = nameInFile(name);
            m_view = m_encoded;
        }
    }
    EncodedName(const EncodedName&) = delete;
    EncodedName& operator=(const EncodedName&) = delete;

    QByteArrayView view() const { return m_view; }

private:
    char m_ascii[32];
    QByteArray m_encoded;
    QByteArrayView m_view;
};

// The first 255 bytes of a value, never ending on the first half of a double-byte character.
QByteArrayView cutToBuffer(QByteArrayView value)
{
    if (value.size() <= ValueBufferBytes)
        return value;
    qsizetype end = 0;
    while (end < ValueBufferBytes) {
        const qsizetype step =
            isCodePage932LeadByte(static_cast<unsigned char>(value[end])) ? 2 : 1;
        if (end + step > ValueBufferBytes)
            break;
        end += step;
    }
    return value.first(end);
}

char foldedAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Names match without regard to the case of ASCII letters; a double-byte character matches only
// itself, since its second byte may look like a letter.
bool sameName(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && foldedAscii(a[i]) != foldedAscii(b[i]))
            return false;
        // A lead byte is no letter, so it was the same in both: its second byte must be too.
        if (isCodePage932LeadByte(static_cast<unsigned char>(a[i])) && ++i < a.size() &&
            a[i] != b[i])
            return false;
    }
    return true;
}

// A name as sameName() compares it, for looking names up in a set.
QByteArray foldedName(QByteArrayView name)
{
    QByteArray folded(name.data(), name.size());
    for (qsizetype i = 0; i < folded.size(); ++i) {
        if (isCodePage932LeadByte(static_cast<unsigned char>(folded[i])))
            ++i; // the second byte stays as it is
        else
            folded[i] = foldedAscii(folded[i]);
    }
    return folded;
}

QByteArrayView withoutQuotes(QByteArrayView value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.sliced(1, value.size() - 2);
    return value;
}

// One state of a file on disk. Any write changes it: an atomic replace makes a new file, a write
// in place changes the size or the times, which are kept to the nanosecond.
struct FileStamp final {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modified = 0; // nanoseconds since the epoch
    qint64 changed = 0;

    bool operator==(const FileStamp&) const = default;
};

#ifdef Q_OS_UNIX
qint64 nanoseconds(const timespec& time)
{
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

FileStamp stampOf(const struct stat& info)
{
#ifdef Q_OS_DARWIN
    const timespec& modified = info.st_mtimespec;
    const timespec& changed = info.st_ctimespec;
#else
    const timespec& modified = info.st_mtim;
    const timespec& changed = info.st_ctim;
#endif
    return {quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size), nanoseconds(modified),
            nanoseconds(changed)};
}

// The path as QFile::encodeName() gives it.
std::optional<FileStamp> stampOf(const QByteArray& encodedPath)
{
    struct stat info {};
    if (stat(encodedPath.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return stampOf(info);
}

std::optional<FileStamp> stampOf(const QFile& open)
{
    struct stat info {};
    if (fstat(open.handle(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return stampOf(info);
}

// A file kept open to learn whether it has changed, which costs less than finding it by its path
// again: a rename or a removal gives it a new change time, and one replaced or removed has no
// name left.
class WatchedFile final {
public:
    // The path as QFile::encodeName() gives it.
    explicit WatchedFile(const QByteArray& encodedPath)
        : m_descriptor(::open(encodedPath.constData(), O_RDONLY | O_CLOEXEC))
    {}
    ~WatchedFile()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    WatchedFile(const WatchedFile&) = delete;
    WatchedFile& operator=(const WatchedFile&) = delete;

    // Its stamp now; none once it has no name.
    std::optional<FileStamp> stamp() const
    {
        struct stat info {};
        if (m_descriptor < 0 || fstat(m_descriptor, &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_nlink == 0)
            return std::nullopt;
        return stampOf(info);
    }

private:
    int m_descriptor;
};
#else
// Elsewhere the file is read every time.
std::optional<FileStamp> stampOf(const QByteArray&)
{
    return std::nullopt;
}

std::optional<FileStamp> stampOf(const QFile&)
{
    return std::nullopt;
}

class WatchedFile final {
public:
    explicit WatchedFile(const QByteArray&) {}
    std::optional<FileStamp> stamp() const { return std::nullopt; }
};
#endif

// File systems keep times to a few milliseconds (FAT to two seconds), so a change that follows
// another that closely may leave the file's times as they were. A time is trusted only once it
// lies further back than that: a later change then always shows in it.
bool hasSettled(qint64 time)
{
    constexpr qint64 Settle = 2'000'000'000; // nanoseconds
    const qint64 now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    return now - time > Settle;
}

struct FileRead final {
    QByteArray bytes;
    std::optional<FileStamp> stamp; // of the bytes read; none for a missing file
};

// A missing file reads as an empty one; one that exists but cannot be read gives nothing.
std::optional<FileRead> readAll(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        // The stamp of the file opened, taken before reading: a write while we read changes
        // the file's stamp, so what we read is never kept under the stamp of a later state.
        FileRead read{{}, stampOf(file)};
        read.bytes = file.readAll();
        return read;
    }
    if (!file.exists())
        return FileRead{};
    return std::nullopt;
}

} // namespace

// One line of the file, as offsets into its bytes.
struct ProfileFile::Line final {
    enum Kind : quint8 { Other, Section, Key };
    Kind kind = Other;
    bool hasBreak = false;
    qsizetype begin = 0;      // first byte of the line
    qsizetype contentEnd = 0; // before its line break
    qsizetype next = 0;       // first byte of the next line
    qsizetype nameBegin = 0;  // the section's or key's name, trimmed
    qsizetype nameEnd = 0;
    qsizetype valueBegin = 0; // a key's value, trimmed, quotes still on
    qsizetype valueEnd = 0;
    qsizetype section = -1; // a key's section header, -1 before the first header
    qsizetype lastKey = -1; // a header's last key line, or the header itself
};

// The lines of a file and where its names are. Only the first section of a name is read, and in
// it the first key of a name, so those alone are found by name: the sections from a short list,
// the keys from a hash table of their lines, so that a lookup costs the same in a file of a
// thousand stocks as in one of ten.
class ProfileFile::Index final {
public:
    explicit Index(QByteArrayView file);

    const std::vector<Line>& lines() const { return m_lines; }
    // The header line of the first section of that name, or -1.
    qsizetype section(QByteArrayView file, QByteArrayView name) const;
    // The line of the first key of that name in the section at that header line, or -1.
    qsizetype key(QByteArrayView file, qsizetype section, QByteArrayView name) const;
    // The value of the key at that line as value() gives it. The file is read on every refresh
    // and seldom changes, so each value is decoded once, when it is first asked for.
    QString value(QByteArrayView file, qsizetype line) const;

private:
    void readLines(QByteArrayView file);
    void placeKeys(QByteArrayView file);

    QByteArrayView nameOf(QByteArrayView file, qsizetype line) const
    {
        const Line& l = m_lines[std::size_t(line)];
        return file.sliced(l.nameBegin, l.nameEnd - l.nameBegin);
    }

    std::vector<Line> m_lines;
    std::vector<qsizetype> m_sections; // header lines, the first of each name
    std::vector<qsizetype> m_keySlots; // key lines by nameHash(), -1 where free; 2^n of them
    mutable std::mutex m_valuesMutex;  // profiles read from the same bytes share the index
    mutable std::vector<std::optional<QString>> m_values; // by line, once decoded
};

namespace {

// A hash of a section's key name as sameName() compares names, so that names that match hash
// alike (FNV-1a over the folded bytes).
std::size_t nameHash(qsizetype section, QByteArrayView name)
{
    constexpr quint64 Prime = 1099511628211ULL;
    quint64 hash = 14695981039346656037ULL ^ quint64(section);
    for (qsizetype i = 0; i < name.size(); ++i) {
        hash = (hash ^ static_cast<unsigned char>(foldedAscii(name[i]))) * Prime;
        if (isCodePage932LeadByte(static_cast<unsigned char>(name[i])) && ++i < name.size())
            hash = (hash ^ static_cast<unsigned char>(name[i])) * Prime;
    }
    return std::size_t(hash ^ (hash >> 29));
}

} // namespace

ProfileFile::Index::Index(QByteArrayView file)
{
    readLines(file);
    placeKeys(file);
    m_values.resize(m_lines.size());
}

void ProfileFile::Index::readLines(QByteArrayView file)
{
    qsizetype pos = 0;
    qsizetype header = -1;
    while (pos < file.size()) {
        Line line;
        line.begin = pos;
        // CR LF, LF and a lone CR all end a line.
        qsizetype lineEnd = pos;
        while (lineEnd < file.size() && file[lineEnd] != '\n' && file[lineEnd] != '\r')
            ++lineEnd;
        line.contentEnd = lineEnd;
        line.hasBreak = lineEnd < file.size();
        line.next = lineEnd;
        if (line.hasBreak)
            line.next += file.sliced(lineEnd).startsWith("\r\n") ? 2 : 1;

        const QByteArrayView content = trimmed(file.sliced(pos, line.contentEnd - pos));
        const qsizetype offset = content.data() - file.data();
        const auto here = qsizetype(m_lines.size());
        if (content.startsWith('[')) {
            // The header ends at its first "]": anything after it is ignored.
            const qsizetype close = content.indexOf(']');
            const QByteArrayView name =
                trimmed(close > 0 ? content.sliced(1, close - 1) : content.sliced(1));
            line.kind = Line::Section;
            line.nameBegin = name.data() - file.data();
            line.nameEnd = line.nameBegin + name.size();
            line.lastKey = here;
            header = here;
        } else if (const qsizetype equals = content.indexOf('=');
                   equals >= 0 && !content.startsWith(';')) {
            const QByteArrayView name = trimmed(content.first(equals));
            const QByteArrayView value = trimmed(content.sliced(equals + 1));
            line.kind = Line::Key;
            line.nameBegin = name.isEmpty() ? offset : name.data() - file.data();
            line.nameEnd = line.nameBegin + name.size();
            line.valueBegin = value.isEmpty() ? line.contentEnd : value.data() - file.data();
            line.valueEnd = line.valueBegin + value.size();
            line.section = header;
            if (header >= 0)
                m_lines[std::size_t(header)].lastKey = here;
        }
        m_lines.push_back(line);
        pos = line.next;
    }
}

void ProfileFile::Index::placeKeys(QByteArrayView file)
{
    std::vector<qsizetype> keys; // of the sections that are read
    bool read = false;           // whether the section being passed is one
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const auto line = qsizetype(i);
        if (m_lines[i].kind == Line::Section) {
            read = section(file, nameOf(file, line)) < 0;
            if (read)
                m_sections.push_back(line);
        } else if (m_lines[i].kind == Line::Key && read) {
            keys.push_back(line);
        }
    }
    std::size_t slotCount = 16;
    while (slotCount < 2 * keys.size())
        slotCount *= 2;
    m_keySlots.assign(slotCount, -1);
    for (const qsizetype line : keys) {
        const qsizetype header = m_lines[std::size_t(line)].section;
        const QByteArrayView name = nameOf(file, line);
        if (key(file, header, name) >= 0)
            continue; // the first key of the name is the one
        std::size_t slot = nameHash(header, name) & (slotCount - 1);
        while (m_keySlots[slot] >= 0)
            slot = (slot + 1) & (slotCount - 1);
        m_keySlots[slot] = line;
    }
}

qsizetype ProfileFile::Index::section(QByteArrayView file, QByteArrayView name) const
{
    for (const qsizetype header : m_sections)
        if (sameName(nameOf(file, header), name))
            return header;
    return -1;
}

qsizetype ProfileFile::Index::key(QByteArrayView file, qsizetype section, QByteArrayView name) const
{
    const std::size_t mask = m_keySlots.size() - 1;
    for (std::size_t slot = nameHash(section, name) & mask; m_keySlots[slot] >= 0;
         slot = (slot + 1) & mask) {
        const qsizetype line = m_keySlots[slot];
        if (m_lines[std::size_t(line)].section == section && sameName(nameOf(file, line), name))
            return line;
    }
    return -1;
}

QString ProfileFile::Index::value(QByteArrayView file, qsizetype line) const
{
    const std::lock_guard lock(m_valuesMutex);
    std::optional<QString>& known = m_values[std::size_t(line)];
    if (known)
        return *known;
    const Line& key = m_lines[std::size_t(line)];
    QByteArrayView value =
        withoutQuotes(file.sliced(key.valueBegin, key.valueEnd - key.valueBegin));
    if (const qsizetype zero = value.indexOf('\0'); zero >= 0)
        value = value.first(zero); // the buffer's text ends at its first zero
    QString text = fromCodePage932(cutToBuffer(value));
    qsizetype blanks = 0;
    while (blanks < text.size() && text[blanks] == u' ')
        ++blanks;
    known = text.mid(blanks);
    return *known;
}

void ProfileFile::index()
{
    m_index = std::make_shared<const Index>(m_bytes);
}

ProfileFile::Lookup ProfileFile::find(QStringView section, QStringView key) const
{
    Lookup found;
    found.section = m_index->section(m_bytes, EncodedName(section).view());
    if (found.section < 0)
        return found;
    found.lastKey = m_index->lines()[std::size_t(found.section)].lastKey;
    found.key = m_index->key(m_bytes, found.section, EncodedName(key).view());
    return found;
}

std::optional<ProfileFile> ProfileFile::load(const QString& path)
{
    // Every refresh reads the settings file, which seldom changes: the last file read is kept,
    // with its lines, for as long as the disk shows it unchanged.
    struct Kept final {
        QString path;
        QByteArray encodedPath; // for the file system, made once
        std::unique_ptr<const WatchedFile> file;
        FileStamp stamp;
        QByteArray bytes;
        std::shared_ptr<const Index> index;
    };
    static std::mutex mutex;
    static std::optional<Kept> kept;

    ProfileFile profile;
    profile.m_path = path;
    {
        const std::lock_guard lock(mutex);
        // Once its change time has settled, the open file tells whether the path still names
        // it unchanged; until then the path is looked up again.
        const auto unchanged = [&] {
            return hasSettled(kept->stamp.changed) ? kept->file->stamp() == kept->stamp
                                                   : stampOf(kept->encodedPath) == kept->stamp;
        };
        if (kept && kept->path == path && unchanged()) {
            profile.m_original = kept->bytes;
            profile.m_bytes = kept->bytes;
            profile.m_index = kept->index;
            return profile;
        }
    }

    std::optional<FileRead> read = readAll(path);
    if (!read)
        return std::nullopt;
    profile.m_original = read->bytes;
    profile.m_bytes = std::move(read->bytes);
    profile.index();
    if (read->stamp && hasSettled(read->stamp->modified)) {
        // Opened again, so kept only when it is still the file that was read.
        QByteArray encodedPath = QFile::encodeName(path);
        auto file = std::make_unique<const WatchedFile>(encodedPath);
        const std::lock_guard lock(mutex);
        if (file->stamp() == read->stamp)
            kept = Kept{path,         std::move(encodedPath), std::move(file),
                        *read->stamp, profile.m_bytes,        profile.m_index};
    }
    return profile;
}

ProfileFile::ProfileFile() = default;
ProfileFile::ProfileFile(ProfileFile&&) noexcept = default;
ProfileFile& ProfileFile::operator=(ProfileFile&&) noexcept = default;
ProfileFile::~ProfileFile() = default;

QString ProfileFile::value(QStringView section, QStringView key) const
{
    const Lookup found = find(section, key);
    return found.key < 0 ? QString() : m_index->value(m_bytes, found.key);
}

QStringList ProfileFile::keys(QStringView section) const
{
    const Lookup found = find(section, {});
    QStringList names;
    if (found.section < 0)
        return names;
    QSet<QByteArray> seen;
    const QByteArrayView file = m_bytes;
    const std::vector<Line>& lines = m_index->lines();
    for (auto line = lines.begin() + found.section + 1;
         line != lines.end() && line->kind != Line::Section; ++line) {
        if (line->kind != Line::Key)
            continue;
        const QByteArrayView name = file.sliced(line->nameBegin, line->nameEnd - line->nameBegin);
        if (const QByteArray folded = foldedName(name); !seen.contains(folded)) {
            seen.insert(folded);
            names << fromCodePage932(name);
        }
    }
    return names;
}

void ProfileFile::setValue(QStringView section, QStringView key, QStringView value)
{
    const std::vector<Line>& lines = m_index->lines();
    const Lookup found = find(section, key);
    if (found.key >= 0) {
        // The key keeps its spelling; the rest of its line is the new value.
        const Line& line = lines[std::size_t(found.key)];
        QByteArray replaced =
            m_bytes.mid(line.nameBegin, line.nameEnd - line.nameBegin) + '=' + lineSafe(value);
        if (line.hasBreak &&
            QByteArrayView(m_bytes).sliced(line.begin, line.contentEnd - line.begin) == replaced)
            return; // the line already reads so
        if (!line.hasBreak)
            replaced += "\r\n";
        m_bytes.replace(line.begin, line.contentEnd - line.begin, replaced);
    } else if (found.section >= 0) {
        // After the section's last key, so comments below it stay below.
        const Line& last = lines[std::size_t(found.lastKey)];
        QByteArray insert = nameInFile(key) + '=' + lineSafe(value) + "\r\n";
        if (!last.hasBreak)
            insert.prepend("\r\n");
        m_bytes.insert(last.next, insert);
    } else {
        if (!lines.empty() && !lines.back().hasBreak)
            m_bytes.append("\r\n");
        m_bytes.append('[' + nameInFile(section) + "]\r\n" + nameInFile(key) + '=' +
                       lineSafe(value) + "\r\n");
    }
    index();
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
