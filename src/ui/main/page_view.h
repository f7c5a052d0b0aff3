// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QNetworkCookie>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <QtPlugin>

#include <functional>

namespace ombra {

class PageViewHost;

// The browser area's page display: a web engine view of the browser control's current
// document, in which the user works directly (order forms, links). It shares the control's
// cookies both ways, and every page it loads becomes the control's document and goes through
// the same page-complete handling. The engine lives in a module of its own, loaded the first
// time a page must be shown, so that quote monitoring never maps it; the program knows the
// view only through this interface.
class PageView : public QWidget {
public:
    // Shows the host's current document as it was received (not fetched again), unless the
    // view shows it already.
    virtual void showCurrentDocument() = 0;
    // The program's jar took or dropped a cookie: the engine's store follows.
    virtual void jarCookieChanged(const QNetworkCookie& cookie) = 0;
    // The browser control began a navigation of its own: one the user began in the view is
    // given up.
    virtual void controlNavigationStarted() = 0;
    // Runs a script in the page shown; done receives its result.
    virtual void runJavaScript(const QString& script,
                               const std::function<void(const QVariant&)>& done) = 0;

protected:
    using QWidget::QWidget;
};

// The page view module's one object: it makes the views.
class PageViewPlugin {
public:
    virtual ~PageViewPlugin() = default;

    // A view in parent working for host, which outlives it.
    virtual PageView* create(PageViewHost& host, QWidget* parent) = 0;
};

} // namespace ombra

// Changes whenever the two interfaces do, so that a module built against others is refused.
#define OMBRA_PAGE_VIEW_PLUGIN_IID "org.ombra.PageViewPlugin/1"
Q_DECLARE_INTERFACE(ombra::PageViewPlugin, OMBRA_PAGE_VIEW_PLUGIN_IID)
