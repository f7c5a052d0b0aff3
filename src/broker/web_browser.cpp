// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "broker/web_browser.h"

#include "broker/page_decoding.h"
#include "broker/page_text.h"
#include "broker/session_cookie_jar.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace ombra {

namespace {

const QUrl BlankPage(QStringLiteral("about:blank"));

// Fixed texts: a diagnostic never holds an address.
QString describe(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Connection refused");
    case QNetworkReply::RemoteHostClosedError:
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
bool broughtPage(const QNetworkReply& reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() &&
           (reply.error() == QNetworkReply::NoError ||
            reply.error() > QNetworkReply::UnknownProxyError);
}

void applyHeaders(QNetworkRequest& request, const QString& headers, bool withBody)
{
    for (const QString& line : headers.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(u':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.first(colon).trimmed().toLatin1();
        // A GET has no body for a Content-Type to describe.
        if (!withBody && name.compare("Content-Type", Qt::CaseInsensitive) == 0)
            continue;
        request.setRawHeader(name, line.sliced(colon + 1).trimmed().toLatin1());
    }
}

} // namespace

WebBrowser::WebBrowser(QObject* parent)
    : QObject(parent)
    , m_cookieJar(new SessionCookieJar(&m_network))
    , m_tls(QSslConfiguration::defaultConfiguration())
{
    m_network.setCookieJar(m_cookieJar);
    m_network.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

WebBrowser::~WebBrowser()
{
    abandonNavigation();
}

void WebBrowser::setExtraAuthorities(const QList<QSslCertificate>& authorities)
{
    m_tls = QSslConfiguration::defaultConfiguration();
    if (!authorities.isEmpty())
        m_tls.setCaCertificates(QSslConfiguration::systemCaCertificates() + authorities);
}

void WebBrowser::Navigate(const QString& address, int /*flags*/, const QString& /*targetFrame*/,
                          const QByteArray& postData, const QString& headers)
{
    abandonNavigation();
    emit navigationStarted();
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

    QNetworkRequest request(url);
    request.setSslConfiguration(m_tls);
    applyHeaders(request, headers, !postData.isEmpty());
    QNetworkReply* reply =
        postData.isEmpty() ? m_network.get(request) : m_network.post(request, postData);
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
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
    if (!m_reply)
        return;
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void WebBrowser::fail(const ErrorState& error)
{
    m_failed = true;
    emit NavigateError(error);
}

void WebBrowser::finished(QNetworkReply* reply)
{
    reply->deleteLater();
    if (reply != m_reply)
        return;
    m_reply = nullptr;
    if (!broughtPage(*reply)) {
        fail(navigationError(reply->error()));
        return;
    }
    if (reply->error() != QNetworkReply::NoError)
        emit NavigateError(navigationError(reply->error()));
    const QByteArray bytes = reply->readAll();
    DecodedPage page = decodePage(bytes, reply->rawHeader("Content-Type"));
    setDocument(
        {reply->url(), bytes, std::move(page.charset), std::move(page.text), Source::Loader});
    announceDocument();
}

void WebBrowser::setDocument(Document document)
{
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
