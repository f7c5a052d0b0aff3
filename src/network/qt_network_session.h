// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "broker/network_session.h"

#include <QNetworkAccessManager>
#include <QSslConfiguration>

namespace ombra {

class SessionCookieJar;

// The network stack on Qt Network: one access manager, its in-memory cookie jar and the TLS
// configuration every request is verified with.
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
    QNetworkAccessManager m_network;
    SessionCookieJar* m_cookieJar;
    QSslConfiguration m_tls;
};

} // namespace ombra
