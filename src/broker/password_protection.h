// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QString>
#include <QStringView>

namespace ombra {

class Settings;

// A saved ID or password as the settings file holds it, and whether it is really protected
// (false: the legacy shifted form, which a password is never saved in).
struct ProtectedText {
    QString text;
    bool isProtected = false;
};

// The three take the settings whose General/Debug decides whether a failure's number and
// description go to the diagnostic output (none: nothing is written). Neither a plain text,
// the secret nor a protected text is ever written there.

// The plain text sealed with a key derived from the secret (the computer name): one line of
// Base64. Falls back to the legacy shifted form, marked as not protected, if sealing fails.
ProtectedText Encrypt_Text(const QString& plain, const QString& secret,
                           const Settings* settings = nullptr);

// The plain text of a text Encrypt_Text sealed with the same secret; any other text (another
// secret, damaged, foreign, the old program's own messages, empty) is read as a legacy value.
QString Decrypt_Text(const QString& text, const QString& secret,
                     const Settings* settings = nullptr);

// The legacy form: mode "SET" moves every character's code page 932 code down by 10,
// "RESET" moves it back up (the mode in any case); another mode, or a character without a
// code or a code without a character, gives the empty text.
QString Shift_Text(QStringView mode, const QString& text, const Settings* settings = nullptr);

} // namespace ombra
