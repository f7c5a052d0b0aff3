// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QDateTime>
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
    bool deleteCookie(const QNetworkCookie& cookie) override;

    // Counts the changes to the jar's cookies: while it stands, so does what an address is sent,
    // up to the first expiry.
    quint64 changes() const { return m_changes; }
    // When the first of the cookies expires; invalid when none has an expiry.
    QDateTime firstExpiry() const;

signals:
    void cookieChanged(const QNetworkCookie& cookie);

private:
    quint64 m_changes = 0;
};

} // namespace ombra
