// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/main/browser_area.h"

#include "broker/web_browser.h"
#include "core/trace.h"
#include "ui/main/page_view.h"
#include "ui/twips.h"

#include <QEvent>
#include <QVBoxLayout>

namespace ombra {

namespace {

// The number of the old platform's failure to load a library.
constexpr int ErrorInLoadingLibrary = 48;

} // namespace

BrowserArea::BrowserArea(WebBrowser& browser, const Settings& settings, QWidget* textBox,
                         QWidget* parent)
    : QWidget(parent)
    , m_browser(browser)
    , m_settings(settings)
    , m_textBox(textBox)
    , m_host(browser)
{
    setObjectName(QStringLiteral("WebBrowser1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    setGeometry(twips::toPixels(m_browser.placement()));
    if (m_textBox) {
        stackUnder(m_textBox);
        m_textBox->installEventFilter(this);
    }
    setVisible(m_browser.Visible());

    connect(&m_browser, &WebBrowser::visibleChanged, this, [this](bool visible) {
        setVisible(visible);
        showPageIfExposed();
    });
    connect(&m_browser, &WebBrowser::broughtToFront, this, [this] {
        raise();
        showPageIfExposed();
    });
    connect(&m_browser, &WebBrowser::placementChanged, this,
            [this](const QRect& twipsRect) { setGeometry(twips::toPixels(twipsRect)); });
    connect(&m_browser, &WebBrowser::DocumentComplete, this, &BrowserArea::showPageIfExposed);
    showPageIfExposed();
}

BrowserArea::~BrowserArea()
{
    // The view goes before the host it works for.
    delete m_pageView;
}

bool BrowserArea::exposed() const
{
    if (isHidden())
        return false;
    if (!m_textBox || m_textBox->isHidden() || m_textBox->parent() != parent())
        return true;
    // Siblings are kept in stacking order: the later one is in front.
    const QObjectList& siblings = parent()->children();
    return siblings.indexOf(this) > siblings.indexOf(m_textBox.data());
}

bool BrowserArea::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::ZOrderChange:
        showPageIfExposed();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void BrowserArea::showPageIfExposed()
{
    if (!exposed() || m_pageViewFailed)
        return;
    if (!m_pageView) {
        m_pageView = m_host.hasNetwork() ? m_module.create(m_host, this) : nullptr;
        if (!m_pageView) {
            m_pageViewFailed = true;
            Trace_Error(
                m_settings,
                {ErrorInLoadingLibrary, QStringLiteral("The page view could not be loaded")},
                u"WebBrowser1_Show");
            return;
        }
        m_host.attach(*m_pageView);
        layout()->addWidget(m_pageView);
    }
    m_pageView->showCurrentDocument();
}

} // namespace ombra
