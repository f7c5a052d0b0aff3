// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "network/qt_network_session.h"

#include "network/http_connection.h"
#include "network/session_cookie_jar.h"

#include <QLocale>
#include <QSet>
#include <QSslCertificate>

namespace ombra {

namespace {

// The system's list holds most authorities twice (from its bundle and from their own files):
// each is kept once, which halves what the configuration holds and what every secure
// connection's store is built from.
QList<QSslCertificate> withoutRepeats(const QList<QSslCertificate>& certificates)
{
    QList<QSslCertificate> kept;
    QSet<QSslCertificate> seen;
    for (const QSslCertificate& certificate : certificates) {
        if (!seen.contains(certificate)) {
            seen.insert(certificate);
            kept.append(certificate);
        }
    }
    return kept;
}

// The languages asked for, from the system's locale, as Qt Network has always sent them.
QByteArray acceptLanguage()
{
    const QString locale = QLocale::system().name().replace(u'_', u'-');
    if (locale == u"C")
        return "en,*";
    if (locale.startsWith(u"en-"))
        return locale.toLatin1() + ",*";
    return locale.toLatin1() + ",en,*";
}

// The request's target and Host header: the address encoded, so no character of it can end
// the line early.
QByteArray target(const QUrl& url)
{
    QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    if (path.isEmpty())
        path = "/";
    if (url.hasQuery())
        path += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    return path;
}

QByteArray hostHeader(const QUrl& url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    const int defaultPort = url.scheme() == u"https" ? 443 : 80;
    const int port = url.port(defaultPort);
    return port == defaultPort ? host : host + ':' + QByteArray::number(port);
}

} // namespace

QtNetworkSession::QtNetworkSession()
    : m_cookieJar(std::make_unique<SessionCookieJar>())
    , m_tls(QSslConfiguration::defaultConfiguration())
    , m_acceptLanguage(acceptLanguage())
{}

QtNetworkSession::~QtNetworkSession()
{
    // Gone at once: at the program's end no event loop is left to delete them later.
    qDeleteAll(std::exchange(m_idle, {}));
}

bool QtNetworkSession::trustAuthoritiesIn(const QString& pemPath)
{
    // A connection verified with the authorities before carries nothing more.
    closeIdleConnections();
    m_tls = QSslConfiguration::defaultConfiguration();
    if (pemPath.isEmpty())
        return true;
    const QList<QSslCertificate> authorities =
        QSslCertificate::fromPath(pemPath, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    if (authorities.isEmpty())
        return false;
    m_tls.setCaCertificates(
        withoutRepeats(QSslConfiguration::systemCaCertificates() + authorities));
    return true;
}

std::unique_ptr<NetworkReply> QtNetworkSession::send(const NetworkRequest& request,
                                                     std::function<void()> readyRead,
                                                     std::function<void()> finished)
{
    auto reply =
        std::make_unique<HttpReply>(request.url, std::move(readyRead), std::move(finished));
    connectionTo(request.url)->send(requestBytes(request), reply.get());
    return reply;
}

QByteArray QtNetworkSession::requestBytes(const NetworkRequest& request)
{
    const KeptHead* kept = m_keptHead ? &*m_keptHead : nullptr;
    const bool keptHolds =
        kept && kept->request.url == request.url && kept->request.method == request.method &&
        kept->request.headers == request.headers && kept->bodySize == request.body.size() &&
        kept->cookieChanges == m_cookieJar->changes() &&
        (!kept->cookiesExpire.isValid() || QDateTime::currentDateTimeUtc() < kept->cookiesExpire);
    if (!keptHolds) {
        m_keptHead = KeptHead{{request.url, request.method, request.headers, {}},
                              request.body.size(),
                              m_cookieJar->changes(),
                              m_cookieJar->firstExpiry(),
                              head(request)};
    }
    return m_keptHead->bytes + request.body;
}

QByteArray QtNetworkSession::head(const NetworkRequest& request) const
{
    // Written in one buffer, sized for a head of the broker's requests.
    QByteArray bytes;
    bytes.reserve(512);
    bytes += request.method;
    bytes += ' ';
    bytes += target(request.url);
    bytes += " HTTP/1.1\r\nHost: ";
    bytes += hostHeader(request.url);
    bytes += "\r\n";
    for (const auto& [name, value] : request.headers) {
        bytes += name;
        bytes += ": ";
        bytes += value;
        bytes += "\r\n";
    }
    if (!request.body.isEmpty() || request.method == "POST") {
        bytes += "Content-Length: ";
        bytes += QByteArray::number(request.body.size());
        bytes += "\r\n";
    }
    const QList<QNetworkCookie> cookies = m_cookieJar->cookiesForUrl(request.url);
    if (!cookies.isEmpty()) {
        bytes += "Cookie: ";
        for (qsizetype i = 0; i < cookies.size(); ++i) {
            if (i > 0)
                bytes += "; ";
            bytes += cookies[i].toRawForm(QNetworkCookie::NameAndValueOnly);
        }
        bytes += "\r\n";
    }
    bytes += "Accept-Language: ";
    bytes += m_acceptLanguage;
    bytes += "\r\nUser-Agent: Mozilla/5.0\r\nConnection: Keep-Alive\r\n\r\n";
    return bytes;
}

HttpConnection* QtNetworkSession::connectionTo(const QUrl& url)
{
    if (HttpConnection* idle = m_idle.take(HttpConnection::siteOf(url))) {
        if (idle->isOpen())
            return idle;
        idle->abandon();
    }
    auto* connection = new HttpConnection(
        url, m_tls,
        [this](const QUrl& from, const HttpAnswerParser& answer) { keepCookies(from, answer); },
        [this](HttpConnection* done) { keepIdle(done); });
    QObject::connect(connection, &HttpConnection::closed, connection, [this, connection] {
        if (m_idle.value(connection->site()) == connection)
            m_idle.remove(connection->site());
    });
    return connection;
}

void QtNetworkSession::keepIdle(HttpConnection* connection)
{
    // One connection a site: a second one that finishes goes.
    if (m_idle.contains(connection->site())) {
        connection->abandon();
        return;
    }
    m_idle.insert(connection->site(), connection);
}

void QtNetworkSession::keepCookies(const QUrl& url, const HttpAnswerParser& answer)
{
    QList<QNetworkCookie> cookies;
    for (const auto& [name, value] : answer.headers()) {
        if (name.compare("Set-Cookie", Qt::CaseInsensitive) == 0)
            cookies += QNetworkCookie::parseCookies(value);
    }
    if (!cookies.isEmpty())
        m_cookieJar->setCookiesFromUrl(cookies, url);
}

// Each goes once control is back in the event loop: the one just given back may still be
// handling the answer that led here.
void QtNetworkSession::closeIdleConnections()
{
    for (HttpConnection* connection : std::exchange(m_idle, {}))
        connection->abandon();
}

QList<QNetworkCookie> QtNetworkSession::cookies() const
{
    return m_cookieJar->cookies();
}

void QtNetworkSession::insertCookie(const QNetworkCookie& cookie)
{
    m_cookieJar->insertCookie(cookie);
}

void QtNetworkSession::deleteCookie(const QNetworkCookie& cookie)
{
    m_cookieJar->deleteCookie(cookie);
}

void QtNetworkSession::onCookieChanged(QObject* context,
                                       std::function<void(const QNetworkCookie&)> changed)
{
    QObject::connect(m_cookieJar.get(), &SessionCookieJar::cookieChanged, context,
                     std::move(changed));
}

} // namespace ombra
