// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "ui/main/page_view.h"

#include <QList>
#include <QNetworkCookie>

class QWebEngineCertificateError;
class QWebEngineNavigationRequest;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace ombra {

class PageViewHost;

// The page view on Qt WebEngine, with an off-the-record profile of its own.
class EnginePageView final : public PageView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EnginePageView)

public:
    EnginePageView(PageViewHost& host, QWidget* parent);
    ~EnginePageView() override;

    void showCurrentDocument() override;
    void jarCookieChanged(const QNetworkCookie& cookie) override;
    void controlNavigationStarted() override;
    void runJavaScript(const QString& script,
                       const std::function<void(const QVariant&)>& done) override;

private:
    enum class Loading { None, Document, UserNavigation };

    void shareCookies();
    void navigationRequested(QWebEngineNavigationRequest& request);
    void loadFinished(bool ok);
    void certificateError(const QWebEngineCertificateError& error);

    PageViewHost& m_host;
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
