// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

namespace ombra::sim {

struct FormField {
    QString name;
    QString value;
};
using FormFields = QList<FormField>;

// Reads an application/x-www-form-urlencoded text whose bytes are code page 932, percent-encoded
// or not: the broker's pages and the program both send Japanese text that way.
FormFields parseForm(QByteArrayView encoded);

// The value of the first field of that name; empty when there is none.
QString formValue(const FormFields& fields, QStringView name);

} // namespace ombra::sim
