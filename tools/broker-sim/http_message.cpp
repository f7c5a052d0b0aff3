// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "http_message.h"

namespace ombra::sim {

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Content Too Large";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

QByteArray HttpRequest::header(QByteArrayView lowerCaseName) const
{
    for (const auto& [name, value] : headers) {
        if (name == lowerCaseName)
            return value;
    }
    return {};
}

FormFields HttpRequest::form() const
{
    if (!header("content-type").toLower().startsWith("application/x-www-form-urlencoded"))
        return {};
    return parseForm(body);
}

bool HttpRequest::keepAlive() const
{
    return !header("connection").toLower().contains("close");
}

QByteArray HttpRequest::cookie(QByteArrayView name) const
{
    for (const auto& [headerName, value] : headers) {
        if (headerName != "cookie")
            continue;
        for (const QByteArray& pair : value.split(';')) {
            const QByteArray trimmed = pair.trimmed();
            const qsizetype equals = trimmed.indexOf('=');
            if (equals > 0 && trimmed.first(equals) == name)
                return trimmed.sliced(equals + 1);
        }
    }
    return {};
}

HttpResponse HttpResponse::page(int status, QByteArray body)
{
    return {status, {{"Content-Type", "text/html; charset=Shift_JIS"}}, std::move(body)};
}

HttpResponse HttpResponse::text(int status, QByteArray body)
{
    return {status, {{"Content-Type", "text/plain; charset=utf-8"}}, std::move(body)};
}

QByteArray HttpResponse::serialize(bool keepAlive) const
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto& [name, value] : headers)
        out += name + ": " + value + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Cache-Control: no-cache\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    return out + body;
}

RequestParser::Result RequestParser::take(QByteArray& received, const QString& scheme,
                                          HttpRequest& request)
{
    const qsizetype headerEnd = received.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return received.size() > MaxHeaderBytes ? Result::TooLarge : Result::NeedMore;
    if (headerEnd > MaxHeaderBytes)
        return Result::TooLarge;

    const QList<QByteArray> lines = received.first(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1."))
        return Result::Bad;

    HttpRequest parsed;
    parsed.method = requestLine[0];
    parsed.scheme = scheme;
    const QByteArray& target = requestLine[1];
    const qsizetype question = target.indexOf('?');
    parsed.path = QString::fromLatin1(
        QByteArray::fromPercentEncoding(question < 0 ? target : target.first(question)));
    if (question >= 0)
        parsed.query = parseForm(QByteArrayView(target).sliced(question + 1));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return Result::Bad;
        parsed.headers.append(
            {line.first(colon).trimmed().toLower(), line.sliced(colon + 1).trimmed()});
    }

    bool numeric = true;
    const QByteArray lengthHeader = parsed.header("content-length");
    const qlonglong length = lengthHeader.isEmpty() ? 0 : lengthHeader.toLongLong(&numeric);
    if (!numeric || length < 0 || !parsed.header("transfer-encoding").isEmpty())
        return Result::Bad;
    if (length > MaxBodyBytes)
        return Result::TooLarge;
    const qsizetype bodyStart = headerEnd + 4;
    if (received.size() - bodyStart < length)
        return Result::NeedMore;

    parsed.body = received.sliced(bodyStart, length);
    received.remove(0, bodyStart + length);
    request = std::move(parsed);
    return Result::Ready;
}

} // namespace ombra::sim
