// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
// Decrypt_Text on arbitrary text: a saved value can be anything a settings file holds.
#include "broker/password_protection.h"

#include <QByteArray>
#include <QString>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the reading of the rest: UTF-16 text (any character, lone
    // surrogates too), or message bytes given their Base64 form so the fuzzer reaches the
    // message's layout and its authentication.
    const auto* rest = reinterpret_cast<const char*>(data + 1);
    const auto restSize = qsizetype(size - 1);
    const QString text = data[0] & 1 ? QString::fromLatin1(QByteArray(rest, restSize).toBase64())
                                     : QString(reinterpret_cast<const QChar*>(rest), restSize / 2);
    // Nothing but a message sealed with this secret opens: anything else is read as a
    // legacy value.
    if (ombra::Decrypt_Text(text, QStringLiteral("FUZZ-HOST")) != ombra::Shift_Text(u"RESET", text))
        std::abort();
    return 0;
}
