// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "broker/form_body.h"

#include "core/code_page_932.h"
#include "core/ombra_error.h"

namespace ombra {

namespace {

// Every byte but the unreserved characters is escaped, so the broker reads back exactly the
// code page 932 bytes of the text.
QByteArray encoded(const QString& text)
{
    const std::optional<QByteArray> bytes = toCodePage932Exactly(text);
    if (!bytes)
        throw OmbraError::invalidProcedureCall();
    return bytes->toPercentEncoding();
}

} // namespace

QByteArray formBody(const QStringList& names, const QStringList& values)
{
    if (values.size() < names.size())
        throw OmbraError::subscriptOutOfRange();
    QByteArray body;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (!body.isEmpty())
            body += '&';
        body += encoded(names[i]) + '=' + encoded(values[i]);
    }
    return body;
}

} // namespace ombra
