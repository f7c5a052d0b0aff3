// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "broker/network_session.h"

#include <QHash>
#include <QSslConfiguration>

#include <memory>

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
    QByteArray requestBytes(const NetworkRequest& request) const;
    HttpConnection* connectionTo(const QUrl& url);
    void keepCookies(const QUrl& url, const HttpAnswerParser& answer);
    void keepIdle(HttpConnection* connection);
    void closeIdleConnections();

    std::unique_ptr<SessionCookieJar> m_cookieJar;
    QSslConfiguration m_tls;
    // By scheme, host and port: each waits there for its site's next request.
    QHash<QString, HttpConnection*> m_idle;
    QByteArray m_acceptLanguage;
};

} // namespace ombra
