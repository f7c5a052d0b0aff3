// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "form_data.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace ombra::sim {

struct HttpRequest {
    QByteArray method;
    QString scheme; // "http" or "https", as the connection was made
    QString path;   // without the query
    FormFields query;
    QList<QPair<QByteArray, QByteArray>> headers; // names in lower case
    QByteArray body;

    QByteArray header(QByteArrayView lowerCaseName) const;
    // The urlencoded body fields; none for another content type.
    FormFields form() const;
    bool keepAlive() const;
    // The value of one cookie of the request; empty when it has none.
    QByteArray cookie(QByteArrayView name) const;
};

struct HttpResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    static HttpResponse page(int status, QByteArray body);
    static HttpResponse text(int status, QByteArray body);
    QByteArray serialize(bool keepAlive) const;
};

// Cuts one request off the front of the bytes received so far.
class RequestParser final {
public:
    enum class Result { NeedMore, Ready, Bad, TooLarge };

    static constexpr qsizetype MaxHeaderBytes = 64 * 1024;
    static constexpr qsizetype MaxBodyBytes = 1024 * 1024;

    static Result take(QByteArray& received, const QString& scheme, HttpRequest& request);
};

} // namespace ombra::sim
