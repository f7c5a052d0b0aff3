// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "ui/main/page_view_host.h"

namespace ombra {

class NetworkSession;
class PageView;
class WebBrowser;

// The browser control as the page view's host: its document, cookie jar and authorities go to
// the view, and the view's own navigations come back to it.
class BrowserPageHost final : public PageViewHost {
public:
    explicit BrowserPageHost(WebBrowser& browser);

    // The jar and the authorities are the network session's: a view is made only with one.
    bool hasNetwork() const;

    // Tells view, for as long as it lives, of the jar's changes and of the control's own
    // navigations.
    void attach(PageView& view);

    Document currentDocument() const override;
    QList<QNetworkCookie> cookies() const override;
    void engineCookieAdded(const QNetworkCookie& cookie) override;
    void engineCookieRemoved(const QNetworkCookie& cookie) override;
    QSslConfiguration tlsConfiguration() const override;
    void viewNavigationStarted() override;
    void viewDocumentCompleted(const QUrl& address, const QString& html) override;
    void viewNavigationFailed() override;

private:
    NetworkSession& network() const;

    WebBrowser& m_browser;
};

} // namespace ombra
