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

constexpr int MaxRedirects = 10;
// Real pages are under 100 KB; anything on the way could send gigabytes.
constexpr qint64 PageLimitBytes = 8 * 1024 * 1024;
// What the network layer holds for us between two reads.
constexpr qint64 ReadBufferBytes = 1024 * 1024;

const ErrorState PageTooLarge{int(QNetworkReply::UnknownContentError),
                              QStringLiteral("Page too large")};
const ErrorState RedirectRefused{int(QNetworkReply::InsecureRedirectError),
                                 QStringLiteral("Redirect to another site refused")};

// A request body that can be read once only. The network layer sends a request again on its own
// when the connection closes before the answer, which for a form would give the broker a second
// login or order; with a body it cannot rewind, it reports the failure instead.
class OneShotBody final : public QIODevice {
public:
    explicit OneShotBody(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 size() const override { return m_bytes.size(); }
    qint64 bytesAvailable() const override
    {
        return m_bytes.size() - m_read + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 count = qMin(maxSize, m_bytes.size() - m_read);
        std::copy_n(m_bytes.constData() + m_read, count, data);
        m_read += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_read = 0;
};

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
bool broughtPage(const QNetworkReply& reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() &&
           (reply.error() == QNetworkReply::NoError ||
            (reply.error() > QNetworkReply::UnknownProxyError &&
             reply.error() != QNetworkReply::ContentReSendError));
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
    // Redirects are followed here, each one checked: a form, password included, must not follow
    // one to another site, and its body is sent from a fresh one-shot device.
    m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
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

    m_request = QNetworkRequest(url);
    m_request.setSslConfiguration(m_tls);
    applyHeaders(m_request, headers, !postData.isEmpty());
    m_request.setHeader(QNetworkRequest::ContentLengthHeader, postData.size());
    // The body goes straight from the one-shot device, never from a copy that could be re-read.
    m_request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    m_postData = postData;
    m_resent = false;
    m_redirects = 0;
    send();
}

void WebBrowser::send()
{
    auto* body = new OneShotBody(m_postData);
    QNetworkReply* reply =
        m_network.sendCustomRequest(m_request, m_postData.isEmpty() ? "GET" : "POST", body);
    body->setParent(reply);
    reply->setReadBufferSize(ReadBufferBytes);
    m_reply = reply;
    m_received.clear();
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { take(reply); });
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
    m_received = {};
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

bool WebBrowser::take(QNetworkReply* reply)
{
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    m_received += reply->readAll();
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
    if (!redirectStaysOnSite(m_request.url(), target)) {
        fail(RedirectRefused);
        return;
    }
    if (++m_redirects > MaxRedirects) {
        fail(navigationError(QNetworkReply::TooManyRedirectsError));
        return;
    }
    m_request.setUrl(target);
    // 307 and 308 repeat the request as it was; the others fetch the new address.
    if (status != 307 && status != 308 && !m_postData.isEmpty()) {
        m_postData.clear();
        m_request.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
        m_request.setHeader(QNetworkRequest::ContentLengthHeader, 0);
    }
    send();
}

void WebBrowser::finished(QNetworkReply* reply)
{
    reply->deleteLater();
    if (reply != m_reply)
        return;
    m_reply = nullptr;
    const QNetworkReply::NetworkError error = reply->error();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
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
    if (error == QNetworkReply::ContentReSendError && m_postData.isEmpty() && !m_resent) {
        m_resent = true;
        send();
        return;
    }
    if (!broughtPage(*reply)) {
        m_received = {};
        fail(navigationError(reply->error()));
        return;
    }
    if (!take(reply))
        return;
    if (reply->error() != QNetworkReply::NoError)
        emit NavigateError(navigationError(reply->error()));
    const QByteArray bytes = std::exchange(m_received, {});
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
