// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "ui/main/page_view_browser_host.h"
#include "ui/main/page_view_module.h"

#include <QPointer>
#include <QWidget>

namespace ombra {

class PageView;
class Settings;
class WebBrowser;

// The browser control's place in the main window (the widget named "WebBrowser1"): it follows
// the control's Visible, ZOrder and Move, and shares its place with the text box, which stays
// in front of it unless the control is brought forward or the text box is hidden. Only then is
// a page shown: the page view is created the first time, and from then on shows the control's
// document whenever the area is exposed. A page view that cannot be made is reported to the
// diagnostic hook once, and the area stays empty.
class BrowserArea final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrowserArea)

public:
    // textBox is the sibling that shares the area's place (Text1); the area starts behind it.
    BrowserArea(WebBrowser& browser, const Settings& settings, QWidget* textBox, QWidget* parent);
    ~BrowserArea() override;

    // Where the page view is loaded from; the default module unless told otherwise.
    void setPageViewModule(const PageViewModule& module) { m_module = module; }

    // Visible, with the text box hidden or behind the area.
    bool exposed() const;
    // Empty until a page had to be shown.
    PageView* pageView() const { return m_pageView; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPageIfExposed();

    WebBrowser& m_browser;
    const Settings& m_settings;
    QPointer<QWidget> m_textBox;
    BrowserPageHost m_host;
    PageViewModule m_module;
    PageView* m_pageView = nullptr;
    bool m_pageViewFailed = false;
};

} // namespace ombra
