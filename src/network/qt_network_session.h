// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "broker/network_session.h"

#include <QDateTime>
#include <QHash>
#include <QSslConfiguration>

#include <memory>
#include <optional>

namespace ombra {

class HttpAnswerParser;
class HttpConnection;
class SessionCookieJar;

// The network stack on Qt Network's sockets, on the program's own thread: HTTP/1.1 with one
// kept-alive connection per site, the in-memory cookie jar and the TLS configuration every
// connection is verified with.
class QtNetworkSession final : public NetworkSession {
    Q_DISABLE_COPY_MOVE(QtNetworkSession)

public:
    QtNetworkSession();
    ~QtNetworkSession() override;

    bool trustAuthoritiesIn(const QString& pemPath) override;
    QSslConfiguration tlsConfiguration() const override { return m_tls; }

    std::unique_ptr<NetworkReply> send(const NetworkRequest& request,
                                       std::function<void()> readyRead,
                                       std::function<void()> finished) override;

    QList<QNetworkCookie> cookies() const override;
    void insertCookie(const QNetworkCookie& cookie) override;
    void deleteCookie(const QNetworkCookie& cookie) override;
    void onCookieChanged(QObject* context,
                         std::function<void(const QNetworkCookie&)> changed) override;

private:
    QByteArray requestBytes(const NetworkRequest& request);
    QByteArray head(const NetworkRequest& request) const;
    HttpConnection* connectionTo(const QUrl& url);
    void keepCookies(const QUrl& url, const HttpAnswerParser& answer);
    void keepIdle(HttpConnection* connection);
    void closeIdleConnections();

    std::unique_ptr<SessionCookieJar> m_cookieJar;
    QSslConfiguration m_tls;
    // By scheme, host and port: each waits there for its site's next request.
    QHash<QString, HttpConnection*> m_idle;
    QByteArray m_acceptLanguage;
    // The last request's head, for the next one with the same address, method, headers and
    // length while the jar holds the same cookies: a refresh sends the same head each time.
    struct KeptHead {
        NetworkRequest request; // without its body
        qsizetype bodySize = 0;
        quint64 cookieChanges = 0;
        QDateTime cookiesExpire;
        QByteArray bytes;
    };
    std::optional<KeptHead> m_keptHead;
};

} // namespace ombra
