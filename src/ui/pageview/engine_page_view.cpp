// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/pageview/engine_page_view.h"

#include "ui/main/page_view_host.h"

#include <QPointer>
#include <QSslSocket>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEngineCookieStore>
#include <QWebEngineNavigationRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace ombra {

using namespace Qt::Literals::StringLiterals;

namespace {

// The engine reads its environment when the first profile starts it.
void prepareEngine()
{
#ifdef Q_OS_UNIX
    // The engine will not start as root with its sandbox on; only then is it turned off.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
}

// The engine takes a cookie with its origin. A cookie without a leading dot in its domain is
// the jar's host-only cookie, and stays one in the engine.
void setEngineCookie(QWebEngineCookieStore& store, QNetworkCookie cookie)
{
    QString host = cookie.domain();
    if (host.startsWith(u'.'))
        host.remove(0, 1);
    else
        cookie.setDomain({});
    QUrl origin;
    origin.setScheme(cookie.isSecure() ? QStringLiteral("https") : QStringLiteral("http"));
    origin.setHost(host);
    store.setCookie(cookie, origin);
}

void forget(QList<QNetworkCookie>& cookies, const QNetworkCookie& cookie)
{
    cookies.removeIf([&](const QNetworkCookie& held) { return held.hasSameIdentifier(cookie); });
}

// The engine knows the system's authorities only. A certificate it cannot place is accepted
// when a connection of our own, verified like the loader's (the system's authorities and
// BrokerCA's), reaches the same host and is shown the same certificate; refused otherwise.
class CertificateProbe final : public QObject {
public:
    CertificateProbe(const QWebEngineCertificateError& error, const QSslConfiguration& tls,
                     QObject* parent)
        : QObject(parent)
        , m_error(error)
        , m_socket(new QSslSocket(this))
    {
        m_error.defer();
        const QUrl url = m_error.url();
        m_socket->setSslConfiguration(tls);
        m_socket->setPeerVerifyName(url.host());
        connect(m_socket, &QSslSocket::encrypted, this, [this] {
            decide(m_socket->peerCertificate() == m_error.certificateChain().constFirst());
        });
        connect(m_socket, &QSslSocket::errorOccurred, this, [this] { decide(false); });
        auto* limit = new QTimer(this);
        limit->setSingleShot(true);
        connect(limit, &QTimer::timeout, this, [this] { decide(false); });
        limit->start(15'000);
        m_socket->connectToHostEncrypted(url.host(), quint16(url.port(443)));
    }

private:
    void decide(bool trusted)
    {
        if (m_decided)
            return;
        m_decided = true;
        if (trusted)
            m_error.acceptCertificate();
        else
            m_error.rejectCertificate();
        m_socket->abort();
        deleteLater();
    }

    QWebEngineCertificateError m_error;
    QSslSocket* m_socket;
    bool m_decided = false;
};

} // namespace

EnginePageView::EnginePageView(PageViewHost& host, QWidget* parent)
    : PageView(parent)
    , m_host(host)
{
    prepareEngine();
    // Off the record: nothing of the broker's pages or cookies is kept on disk.
    m_profile = new QWebEngineProfile(this);
    m_page = new QWebEnginePage(m_profile, this);
    // The broker is asked for its pages only, not for icons of them.
    m_page->settings()->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    m_view = new QWebEngineView(this);
    m_view->setPage(m_page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->addWidget(m_view);

    shareCookies();
    connect(m_page, &QWebEnginePage::navigationRequested, this,
            &EnginePageView::navigationRequested);
    connect(m_page, &QWebEnginePage::loadFinished, this, &EnginePageView::loadFinished);
    connect(m_page, &QWebEnginePage::certificateError, this, &EnginePageView::certificateError);
}

EnginePageView::~EnginePageView()
{
    // The profile, a child deleted after this object's members, still reports cookies as it
    // goes: they must no longer reach the cookie list.
    m_profile->cookieStore()->disconnect(this);
    // The page goes before its profile.
    delete m_view;
    delete m_page;
}

void EnginePageView::showCurrentDocument()
{
    const PageViewHost::Document document = m_host.currentDocument();
    if (document.serial == m_shownSerial)
        return;
    m_shownSerial = document.serial;
    if (document.loadedByView)
        return;
    // The page's own bytes and charset, so that its forms are sent in the broker's code page.
    QString type = QStringLiteral("text/html");
    if (!document.charset.isEmpty())
        type += u";charset="_s + QString::fromLatin1(document.charset);
    m_page->setContent(document.bytes, type, document.address);
}

void EnginePageView::jarCookieChanged(const QNetworkCookie& cookie)
{
    if (m_engineCookies.contains(cookie))
        return;
    forget(m_engineCookies, cookie);
    m_engineCookies.append(cookie);
    setEngineCookie(*m_profile->cookieStore(), cookie);
}

void EnginePageView::controlNavigationStarted()
{
    ++m_navigation;
    if (m_loading == Loading::UserNavigation) {
        m_loading = Loading::None;
        m_page->triggerAction(QWebEnginePage::Stop);
    }
}

void EnginePageView::runJavaScript(const QString& script,
                                   const std::function<void(const QVariant&)>& done)
{
    m_page->runJavaScript(script, done);
}

void EnginePageView::shareCookies()
{
    for (const QNetworkCookie& cookie : m_host.cookies())
        jarCookieChanged(cookie);
    QWebEngineCookieStore* store = m_profile->cookieStore();
    connect(store, &QWebEngineCookieStore::cookieAdded, this, [this](const QNetworkCookie& cookie) {
        forget(m_engineCookies, cookie);
        m_engineCookies.append(cookie);
        m_host.engineCookieAdded(cookie);
    });
    connect(store, &QWebEngineCookieStore::cookieRemoved, this,
            [this](const QNetworkCookie& cookie) {
                forget(m_engineCookies, cookie);
                m_host.engineCookieRemoved(cookie);
            });
}

void EnginePageView::navigationRequested(QWebEngineNavigationRequest& request)
{
    if (!request.isMainFrame())
        return;
    ++m_navigation;
    if (request.navigationType() == QWebEngineNavigationRequest::TypedNavigation &&
        request.url().scheme() == u"data") {
        m_loading = Loading::Document; // showCurrentDocument's content
        return;
    }
    m_loading = Loading::UserNavigation;
    m_host.viewNavigationStarted();
}

void EnginePageView::loadFinished(bool ok)
{
    if (std::exchange(m_loading, Loading::None) != Loading::UserNavigation)
        return;
    if (!ok) {
        m_host.viewNavigationFailed();
        return;
    }
    // The markup comes later; a navigation begun meanwhile makes it stale.
    const QUrl address = m_page->url();
    m_page->toHtml(
        [view = QPointer(this), address, navigation = m_navigation](const QString& html) {
            if (view && view->m_navigation == navigation)
                view->m_host.viewDocumentCompleted(address, html);
        });
}

void EnginePageView::certificateError(const QWebEngineCertificateError& error)
{
    if (error.type() != QWebEngineCertificateError::CertificateAuthorityInvalid ||
        error.certificateChain().isEmpty())
        return; // refused
    new CertificateProbe(error, m_host.tlsConfiguration(), this);
}

} // namespace ombra
