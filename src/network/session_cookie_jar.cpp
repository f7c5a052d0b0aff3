// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "network/session_cookie_jar.h"

namespace ombra {

bool SessionCookieJar::insertCookie(const QNetworkCookie& cookie)
{
    // The page view hands back every cookie it was given; an unchanged one must not travel on.
    if (allCookies().contains(cookie))
        return true;
    const bool kept = QNetworkCookieJar::insertCookie(cookie);
    ++m_changes;
    emit cookieChanged(cookie);
    return kept;
}

bool SessionCookieJar::deleteCookie(const QNetworkCookie& cookie)
{
    const bool deleted = QNetworkCookieJar::deleteCookie(cookie);
    if (deleted)
        ++m_changes;
    return deleted;
}

QDateTime SessionCookieJar::firstExpiry() const
{
    QDateTime first;
    for (const QNetworkCookie& cookie : allCookies()) {
        if (!cookie.isSessionCookie() && (!first.isValid() || cookie.expirationDate() < first))
            first = cookie.expirationDate();
    }
    return first;
}

} // namespace ombra
