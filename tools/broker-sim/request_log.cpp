// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "request_log.h"

#include <QUrl>

namespace ombra::sim {

namespace {

QString fieldNames(const FormFields& fields)
{
    QStringList names;
    for (const FormField& field : fields)
        names.append(QString::fromLatin1(QUrl::toPercentEncoding(field.name)));
    return names.join(u',');
}

} // namespace

bool RequestLog::writeTo(const QString& path, QString* error)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        *error = file->errorString();
        return false;
    }
    m_file = std::move(file);
    return true;
}

void RequestLog::record(const HttpRequest& request, const QString& status)
{
    const QString line =
        QStringLiteral("%1 %2 %3 query=%4 form=%5 cookie=%6 status=%7")
            .arg(QString::fromLatin1(request.method), request.scheme,
                 QString::fromLatin1(QUrl::toPercentEncoding(request.path, "/")),
                 fieldNames(request.query), fieldNames(request.form()),
                 request.header("cookie").isEmpty() ? QStringLiteral("no") : QStringLiteral("yes"),
                 status);
    m_lines.append(line);
    if (m_file) {
        m_file->write(line.toUtf8() + '\n');
        m_file->flush();
    }
}

} // namespace ombra::sim
