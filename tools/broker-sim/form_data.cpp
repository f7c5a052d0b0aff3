// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "form_data.h"

#include <QByteArray>
#include <QStringDecoder>

namespace ombra::sim {

namespace {

QString decodeComponent(QByteArrayView component)
{
    QByteArray bytes = component.toByteArray();
    bytes.replace('+', ' ');
    return QStringDecoder("windows-31j").decode(QByteArray::fromPercentEncoding(bytes));
}

} // namespace

FormFields parseForm(QByteArrayView encoded)
{
    // Code page 932 never uses '&', '=', '+' or '%' as the second byte of a character, so raw
    // bytes split as safely as percent-encoded ones.
    FormFields fields;
    for (const QByteArrayView pair : encoded.toByteArray().split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype equals = pair.indexOf('=');
        if (equals < 0)
            fields.append({decodeComponent(pair), {}});
        else
            fields.append(
                {decodeComponent(pair.first(equals)), decodeComponent(pair.sliced(equals + 1))});
    }
    return fields;
}

QString formValue(const FormFields& fields, QStringView name)
{
    for (const FormField& field : fields) {
        if (field.name == name)
            return field.value;
    }
    return {};
}

} // namespace ombra::sim
