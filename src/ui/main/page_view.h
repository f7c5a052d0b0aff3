// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QList>
#include <QNetworkCookie>
#include <QWidget>

class QWebEngineCertificateError;
class QWebEngineNavigationRequest;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace ombra {

class WebBrowser;

// The browser area's page display: a web engine view of the browser's current document, in
// which the user works directly (order forms, links). It shares the browser's cookies both
// ways, and every page it loads becomes the browser's document and goes through the same
// page-complete handling. It is created only when a page must be shown, so that quote
// monitoring never starts the engine.
class PageView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageView)

public:
    explicit PageView(WebBrowser& browser, QWidget* parent = nullptr);
    ~PageView() override;

    // Shows the browser's current document as it was received (not fetched again), unless the
    // view shows it already.
    void showCurrentDocument();

    QWebEnginePage* page() const { return m_page; }

private:
    enum class Loading { None, Document, UserNavigation };

    void shareCookies();
    void sendToEngine(const QNetworkCookie& cookie);
    void navigationRequested(QWebEngineNavigationRequest& request);
    void loadFinished(bool ok);
    void certificateError(const QWebEngineCertificateError& error);

    WebBrowser& m_browser;
    QWebEngineProfile* m_profile = nullptr;
    QWebEnginePage* m_page = nullptr;
    QWebEngineView* m_view = nullptr;
    quint64 m_shownSerial = 0;
    Loading m_loading = Loading::None;
    quint64 m_navigation = 0;
    // The cookies the engine's store holds, as it reported them: what is already there is not
    // sent again, so the two jars never echo a cookie back and forth.
    QList<QNetworkCookie> m_engineCookies;
};

} // namespace ombra
