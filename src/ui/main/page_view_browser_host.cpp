// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/main/page_view_browser_host.h"

#include "broker/web_browser.h"
#include "ui/main/page_view.h"

#include <QNetworkReply>

namespace ombra {

BrowserPageHost::BrowserPageHost(WebBrowser& browser)
    : m_browser(browser)
{}

bool BrowserPageHost::hasNetwork() const
{
    return m_browser.network();
}

NetworkSession& BrowserPageHost::network() const
{
    return *m_browser.network();
}

void BrowserPageHost::attach(PageView& view)
{
    network().onCookieChanged(
        &view, [&view](const QNetworkCookie& cookie) { view.jarCookieChanged(cookie); });
    QObject::connect(&m_browser, &WebBrowser::navigationStarted, &view,
                     [&view] { view.controlNavigationStarted(); });
}

PageViewHost::Document BrowserPageHost::currentDocument() const
{
    return {m_browser.LocationURL(), m_browser.documentBytes(), m_browser.documentCharset(),
            m_browser.documentSerial(), m_browser.documentSource() == WebBrowser::Source::PageView};
}

QList<QNetworkCookie> BrowserPageHost::cookies() const
{
    return network().cookies();
}

void BrowserPageHost::engineCookieAdded(const QNetworkCookie& cookie)
{
    network().insertCookie(cookie);
}

void BrowserPageHost::engineCookieRemoved(const QNetworkCookie& cookie)
{
    network().deleteCookie(cookie);
}

QSslConfiguration BrowserPageHost::tlsConfiguration() const
{
    return network().tlsConfiguration();
}

void BrowserPageHost::viewNavigationStarted()
{
    m_browser.viewNavigationStarted();
}

void BrowserPageHost::viewDocumentCompleted(const QUrl& address, const QString& html)
{
    m_browser.viewDocumentCompleted(address, html);
}

void BrowserPageHost::viewNavigationFailed()
{
    m_browser.viewNavigationFailed({int(QNetworkReply::UnknownNetworkError),
                                    QStringLiteral("Page view: the page did not load")});
}

} // namespace ombra
