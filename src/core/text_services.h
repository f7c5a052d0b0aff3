// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QString>
#include <QStringView>

namespace ombra {

// The key filter of the numeric entry boxes: Backspace, Tab and the digits pass, anything
// else gives 0 (the key is discarded).
char16_t Filter_NumKey(char16_t key);

// The quote text's column formatter. mode "Str" pads with ideographic spaces on the right;
// mode "Num" groups thousands, shows zero and non-numbers as "－", puts "+" before positive
// values when sign is true (-1) and pads with blanks on the left. The result is also left in
// value. Any other mode returns the value unchanged.
QString Format_Field(QStringView mode, QStringView width, QString& value, qint16 sign);

// Format_Field's two modes with the width already read as a number of columns, for the builder's
// fixed columns: "Str" and "Num" (with the "+" when withSign). They format value in place.
void padTextField(QString& value, qsizetype columns);
void formatNumberField(QString& value, qsizetype columns, bool withSign);

// The local computer's name: computerNameOf the host name.
QString Get_ComputerName();
// The computer name a host name gives: all of it up to a first zero character, however long
// (the old 15-character limit is gone); an empty name stays empty.
QString computerNameOf(QStringView hostName);

} // namespace ombra
