// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QNetworkCookie>
#include <QNetworkCookieJar>

namespace ombra {

// The program's one cookie jar, in memory only: the broker's login cookies held for every later
// request, shared by the page loader and the page view.
class SessionCookieJar final : public QNetworkCookieJar {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionCookieJar)

public:
    using QNetworkCookieJar::QNetworkCookieJar;

    QList<QNetworkCookie> cookies() const { return allCookies(); }

    // Keeps the cookie (or drops it, when it has expired) and announces the change; a cookie
    // the jar already holds unchanged is no change.
    bool insertCookie(const QNetworkCookie& cookie) override;

signals:
    void cookieChanged(const QNetworkCookie& cookie);
};

} // namespace ombra
