// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "broker/form_body.h"

#include "core/ombra_error.h"

#include <QStringEncoder>

namespace ombra {

namespace {

// Every byte but the unreserved characters is escaped, so the broker reads back exactly the
// code page 932 bytes of the text.
QByteArray encoded(QStringEncoder& encoder, const QString& text)
{
    const QByteArray bytes = encoder(text);
    if (encoder.hasError())
        throw OmbraError::invalidProcedureCall();
    return bytes.toPercentEncoding();
}

} // namespace

QByteArray formBody(const QStringList& names, const QStringList& values)
{
    if (values.size() < names.size())
        throw OmbraError::subscriptOutOfRange();
    QStringEncoder encoder("windows-31j");
    QByteArray body;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (!body.isEmpty())
            body += '&';
        body += encoded(encoder, names[i]) + '=' + encoded(encoder, values[i]);
    }
    return body;
}

} // namespace ombra
