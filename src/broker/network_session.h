// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtPlugin>

#include <functional>
#include <memory>

class QNetworkCookie;
class QSslConfiguration;

namespace ombra {

// One request on its way. Deleting it gives it up: nothing more is reported of it.
class NetworkReply {
public:
    virtual ~NetworkReply() = default;

    // What has arrived since the last call.
    virtual QByteArray readAll() = 0;
    // A QNetworkReply::NetworkError value.
    virtual int error() const = 0;
    // The HTTP status; invalid when no answer came.
    virtual QVariant statusCode() const = 0;
    // Where a redirect leads, relative to url(); empty when the answer is none.
    virtual QUrl redirectTarget() const = 0;
    // The Content-Length the answer announced; invalid when it announced none.
    virtual QVariant announcedLength() const = 0;
    virtual QByteArray contentType() const = 0;
    virtual QUrl url() const = 0;
};

// What is sent: the body (empty for none) goes out once only, never again on its own.
struct NetworkRequest {
    QUrl url;
    QByteArray method;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

// The program's network stack: Qt Network, its TLS backend and the one in-memory cookie jar.
// They live in a module of their own, loaded with the first request, so that a program that
// has asked for no page yet maps no TLS, Kerberos or proxy library. The program's side knows
// the stack only through this interface; the Qt Network types in it are used by reference only.
class NetworkSession {
public:
    virtual ~NetworkSession() = default;

    // The authorities trusted besides the system's, read from a PEM file (none for an empty
    // path); false when the file cannot be read or holds no certificate. A certificate that
    // none of them vouches for is refused and nothing is sent over its connection.
    virtual bool trustAuthoritiesIn(const QString& pemPath) = 0;
    virtual QSslConfiguration tlsConfiguration() const = 0;

    // Sends the request; readyRead and finished report on it until the reply is deleted.
    // Redirects are not followed here.
    virtual std::unique_ptr<NetworkReply> send(const NetworkRequest& request,
                                               std::function<void()> readyRead,
                                               std::function<void()> finished) = 0;

    // The cookie jar, shared with the page view.
    virtual QList<QNetworkCookie> cookies() const = 0;
    // Keeps the cookie (or drops it, when it has expired); a cookie the jar already holds
    // unchanged is no change.
    virtual void insertCookie(const QNetworkCookie& cookie) = 0;
    virtual void deleteCookie(const QNetworkCookie& cookie) = 0;
    // changed runs on every change of the jar for as long as context lives.
    virtual void onCookieChanged(QObject* context,
                                 std::function<void(const QNetworkCookie&)> changed) = 0;
};

// The network module's one object: it makes the session.
class NetworkPlugin {
public:
    virtual ~NetworkPlugin() = default;

    virtual std::unique_ptr<NetworkSession> createSession() = 0;
};

} // namespace ombra

// Changes whenever the interfaces do, so that a module built against others is refused.
#define OMBRA_NETWORK_PLUGIN_IID "org.ombra.NetworkPlugin/1"
Q_DECLARE_INTERFACE(ombra::NetworkPlugin, OMBRA_NETWORK_PLUGIN_IID)
