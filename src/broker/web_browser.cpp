// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "broker/web_browser.h"

#include "broker/network_module.h"
#include "broker/page_decoding.h"
#include "broker/page_text.h"

// For the error numbers and their names only: Qt Network itself is the network module's.
#include <QNetworkReply>

namespace ombra {

namespace {

const QUrl BlankPage(QStringLiteral("about:blank"));

constexpr int MaxRedirects = 10;
// Real pages are under 100 KB; anything on the way could send gigabytes.
constexpr qint64 PageLimitBytes = 8 * 1024 * 1024;
// The number of the old platform's failure to load a library.
constexpr int ErrorInLoadingLibrary = 48;

const ErrorState PageTooLarge{int(QNetworkReply::UnknownContentError),
                              QStringLiteral("Page too large")};
const ErrorState RedirectRefused{int(QNetworkReply::InsecureRedirectError),
                                 QStringLiteral("Redirect to another site refused")};
const ErrorState NetworkMissing{ErrorInLoadingLibrary,
                                QStringLiteral("The network module could not be loaded")};

} // namespace

bool redirectStaysOnSite(const QUrl& from, const QUrl& to)
{
    const auto explicitPort = [](const QUrl& url) {
        const int port = url.port(-1);
        const bool isDefault =
            (url.scheme() == u"http" && port == 80) || (url.scheme() == u"https" && port == 443);
        return isDefault ? -1 : port;
    };
    const bool schemeAllowed =
        to.scheme() == from.scheme() || (from.scheme() == u"http" && to.scheme() == u"https");
    return schemeAllowed && to.host().compare(from.host(), Qt::CaseInsensitive) == 0 &&
           explicitPort(to) == explicitPort(from);
}

namespace {

// Fixed texts: a diagnostic never holds an address.
QString describe(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Connection refused");
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ContentReSendError:
        return QStringLiteral("Connection closed by the server");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Host not found");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("Connection timed out");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("Secure connection failed: certificate not trusted");
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("Redirect from https to http refused");
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("Too many redirects");
    case QNetworkReply::ProtocolUnknownError:
        return QStringLiteral("Address not supported");
    default:
        return error > QNetworkReply::UnknownProxyError ? QStringLiteral("HTTP error status")
                                                        : QStringLiteral("Network error");
    }
}

ErrorState navigationError(QNetworkReply::NetworkError error)
{
    return {int(error), describe(error)};
}

// The broker's own error pages (a 500 with its maintenance notice) are pages like any other; a
// connection that failed, was refused its certificate or was redirected to plain http brings
// none.
bool broughtPage(const NetworkReply& reply)
{
    return reply.statusCode().isValid() && (reply.error() == QNetworkReply::NoError ||
                                            (reply.error() > QNetworkReply::UnknownProxyError &&
                                             reply.error() != QNetworkReply::ContentReSendError));
}

bool isContentType(const QByteArray& name)
{
    return name.compare("Content-Type", Qt::CaseInsensitive) == 0;
}

void applyHeaders(NetworkRequest& request, const QString& headers)
{
    for (const QString& line : headers.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(u':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.first(colon).trimmed().toLatin1();
        // A GET has no body for a Content-Type to describe.
        if (request.body.isEmpty() && isContentType(name))
            continue;
        request.headers.append({name, line.sliced(colon + 1).trimmed().toLatin1()});
    }
}

} // namespace

WebBrowser::WebBrowser(QObject* parent)
    : QObject(parent)
{}

WebBrowser::~WebBrowser()
{
    abandonNavigation();
}

bool WebBrowser::trustAuthoritiesIn(const QString& pemPath)
{
    // Without a network nothing is sent, and the navigation reports that.
    return !network() || m_network->trustAuthoritiesIn(pemPath);
}

NetworkSession* WebBrowser::network()
{
    if (!std::exchange(m_networkLoaded, true))
        m_network = loadNetworkSession();
    return m_network.get();
}

void WebBrowser::Navigate(const QString& address, int /*flags*/, const QString& /*targetFrame*/,
                          const QByteArray& postData, const QString& headers)
{
    abandonNavigation();
    emit navigationStarted();
    emit readyStateAboutToChange();
    m_readyState = ReadyStateLoading;
    m_failed = false;

    const QUrl url(address);
    if (url == BlankPage) {
        setDocument({BlankPage, {}, {}, {}, Source::Loader});
        // It completes at once; its events reach the handlers through the event loop, as any
        // page's do.
        QMetaObject::invokeMethod(
            this,
            [this, serial = m_document.serial] {
                if (serial == m_document.serial)
                    announceDocument();
            },
            Qt::QueuedConnection);
        return;
    }
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https")) {
        fail(navigationError(QNetworkReply::ProtocolUnknownError));
        return;
    }

    if (!network()) {
        fail(NetworkMissing);
        return;
    }

    m_request = {url, {}, {}, postData};
    applyHeaders(m_request, headers);
    m_resent = false;
    m_redirects = 0;
    send();
}

void WebBrowser::send()
{
    m_request.method = m_request.body.isEmpty() ? "GET" : "POST";
    m_received.clear();
    m_reply = m_network->send(
        m_request, [this] { take(*m_reply); }, [this] { finished(); });
}

void WebBrowser::Navigate(const QString& address)
{
    Navigate(address, 0, {}, {}, {});
}

QString WebBrowser::bodyHtml() const
{
    if (!m_body)
        m_body = bodyMarkup(m_document.html);
    return *m_body;
}

void WebBrowser::viewNavigationStarted()
{
    abandonNavigation();
    emit readyStateAboutToChange();
    m_readyState = ReadyStateLoading;
    m_failed = false;
}

void WebBrowser::viewDocumentCompleted(const QUrl& address, const QString& html)
{
    setDocument({address, html.toUtf8(), QByteArrayLiteral("UTF-8"), html, Source::PageView});
    announceDocument();
}

void WebBrowser::viewNavigationFailed(const ErrorState& error)
{
    fail(error);
}

void WebBrowser::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    emit visibleChanged(visible);
}

void WebBrowser::ZOrder()
{
    emit broughtToFront();
}

void WebBrowser::Move(int left, int top, int width, int height)
{
    const QRect placement(left, top, width, height);
    if (placement == m_placement)
        return;
    m_placement = placement;
    emit placementChanged(placement);
}

void WebBrowser::abandonNavigation()
{
    m_received = {};
    m_reply.reset();
}

void WebBrowser::fail(const ErrorState& error)
{
    emit readyStateAboutToChange();
    m_failed = true;
    emit NavigateError(error);
}

bool WebBrowser::take(NetworkReply& reply)
{
    const QVariant announced = reply.announcedLength();
    m_received += reply.readAll();
    if (m_received.size() <= PageLimitBytes &&
        !(announced.isValid() && announced.toLongLong() > PageLimitBytes))
        return true;
    // Stopped here: what arrived goes with the transfer.
    abandonNavigation();
    fail(PageTooLarge);
    return false;
}

void WebBrowser::follow(const QUrl& target, int status)
{
    if (!redirectStaysOnSite(m_request.url, target)) {
        fail(RedirectRefused);
        return;
    }
    if (++m_redirects > MaxRedirects) {
        fail(navigationError(QNetworkReply::TooManyRedirectsError));
        return;
    }
    m_request.url = target;
    // 307 and 308 repeat the request as it was; the others fetch the new address.
    if (status != 307 && status != 308 && !m_request.body.isEmpty()) {
        m_request.body.clear();
        m_request.headers.removeIf([](const auto& header) { return isContentType(header.first); });
    }
    send();
}

void WebBrowser::finished()
{
    // Deleted on the way out, after a redirect or a second try has sent the next one.
    const std::unique_ptr<NetworkReply> reply = std::move(m_reply);
    const int error = reply->error();
    const int status = reply->statusCode().toInt();
    const QUrl target = reply->redirectTarget();
    // A 307 or 308 also reports that the network layer could not rewind the body for it: the
    // redirect is followed here, with a body of its own.
    if ((error == QNetworkReply::NoError || error == QNetworkReply::ContentReSendError) &&
        status >= 300 && status < 400 && target.isValid()) {
        m_received = {};
        follow(reply->url().resolved(target), status);
        return;
    }
    // The server closed the connection before answering: a GET asks once more, a form is never
    // sent twice.
    if (error == QNetworkReply::ContentReSendError && m_request.body.isEmpty() && !m_resent) {
        m_resent = true;
        send();
        return;
    }
    if (!broughtPage(*reply)) {
        m_received = {};
        fail(navigationError(QNetworkReply::NetworkError(error)));
        return;
    }
    if (!take(*reply))
        return;
    if (error != QNetworkReply::NoError)
        emit NavigateError(navigationError(QNetworkReply::NetworkError(error)));
    const QByteArray bytes = std::exchange(m_received, {});
    DecodedPage page = decodePage(bytes, reply->contentType());
    setDocument(
        {reply->url(), bytes, std::move(page.charset), std::move(page.text), Source::Loader});
    announceDocument();
}

void WebBrowser::setDocument(Document document)
{
    emit readyStateAboutToChange();
    document.serial = ++m_lastSerial;
    m_document = std::move(document);
    m_body.reset();
    m_readyState = ReadyStateComplete;
}

void WebBrowser::announceDocument()
{
    const QUrl address = m_document.address;
    emit NavigateComplete2(address);
    emit DocumentComplete(address);
}

} // namespace ombra
