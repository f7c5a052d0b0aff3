// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Reading and writing keys of a private-profile (INI) file in code page 932, with the rules of
// the Windows profile functions the settings file was made with.
namespace ombra {

// A settings file held in memory: values read and set with the rules below, then written back
// at once. Save_IniFile uses it to replace the file once for all its keys.
class ProfileFile final {
public:
    // An unreadable file gives nothing; a missing one an empty profile that save() creates.
    static std::optional<ProfileFile> load(const QString& path);

    QString value(QStringView section, QStringView key) const;
    // The names of the keys in the first section of that name, in the file's order, each once
    // (the first of duplicates is the one value() reads).
    QStringList keys(QStringView section) const;
    void setValue(QStringView section, QStringView key, QStringView value);
    // Replaces the file atomically; false when it cannot be written (it then stays as it was).
    bool save();

    ProfileFile(ProfileFile&&) noexcept;
    ProfileFile& operator=(ProfileFile&&) noexcept;
    ~ProfileFile();

private:
    struct Line;
    class Index;
    struct Lookup final {
        qsizetype section = -1; // line indexes
        qsizetype lastKey = -1; // the section's last key line, or its header
        qsizetype key = -1;
    };

    ProfileFile();
    void index();
    Lookup find(QStringView section, QStringView key) const;

    QString m_path;
    QByteArray m_original;
    QByteArray m_bytes;
    // The lines of m_bytes and where its sections and keys are, made once per change and shared
    // by every profile read from the same bytes.
    std::shared_ptr<const Index> m_index;
};

// The value of a key, cut to 255 bytes of code page 932 without splitting a character,
// without enclosing quotes and leading blanks; empty for a missing file, section or key.
QString Read_IniString(const QString& path, const QString& section, const QString& key);

// Creates the file, the section and the key as needed, or replaces the key's value, keeping
// the rest of the file byte for byte. The file is replaced atomically. Returns true on success
// (also when the value was already there, in which case the file is not touched).
bool Write_IniString(const QString& path, const QString& section, const QString& key,
                     const QString& value);

} // namespace ombra
