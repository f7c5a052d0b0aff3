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
    emit cookieChanged(cookie);
    return kept;
}

} // namespace ombra
