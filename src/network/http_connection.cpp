// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "network/http_connection.h"

#include <QNetworkReply>

using namespace Qt::Literals::StringLiterals;

namespace ombra {

namespace {

// The error an HTTP status stands for, as Qt Network reports it: the broker's own error pages
// stay pages, told apart from a connection that brought none.
int statusError(int status)
{
    switch (status) {
    case 400:
    case 418:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 407:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        if (status > 500)
            return QNetworkReply::UnknownServerError;
        return status >= 400 ? QNetworkReply::UnknownContentError : QNetworkReply::NoError;
    }
}

int socketError(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QNetworkReply::SslHandshakeFailedError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

// The callbacks may delete their reply, and with it the function running: each runs from a copy.
void run(const std::function<void()>& callback)
{
    const std::function<void()> copy = callback;
    copy();
}

} // namespace

HttpReply::HttpReply(QUrl url, std::function<void()> readyRead, std::function<void()> finished)
    : m_url(std::move(url))
    , m_readyRead(std::move(readyRead))
    , m_finished(std::move(finished))
{}

HttpReply::~HttpReply()
{
    if (m_connection)
        m_connection->abandon();
}

QVariant HttpReply::statusCode() const
{
    return m_answer.headRead() ? QVariant(m_answer.status()) : QVariant();
}

QUrl HttpReply::redirectTarget() const
{
    if (!m_answer.headRead() || m_answer.status() < 300 || m_answer.status() >= 400)
        return {};
    return QUrl::fromEncoded(m_answer.header("Location"));
}

QVariant HttpReply::announcedLength() const
{
    const qint64 length = m_answer.announcedLength();
    return length < 0 ? QVariant() : QVariant(length);
}

QByteArray HttpReply::contentType() const
{
    return m_answer.header("Content-Type");
}

void HttpReply::announceData()
{
    run(m_readyRead);
}

void HttpReply::finish(int error)
{
    m_connection = nullptr;
    m_error = error;
    run(m_finished);
}

QString HttpConnection::siteOf(const QUrl& url)
{
    const bool secure = url.scheme() == u"https";
    return url.scheme() + u"://"_s + url.host() + u':' +
           QString::number(url.port(secure ? 443 : 80));
}

HttpConnection::HttpConnection(const QUrl& site, const QSslConfiguration& tls,
                               std::function<void(const QUrl&, const HttpAnswerParser&)> headRead,
                               std::function<void(HttpConnection*)> release)
    : m_site(siteOf(site))
    , m_host(site.host())
    , m_port(quint16(site.port(site.scheme() == u"https" ? 443 : 80)))
    , m_secure(site.scheme() == u"https")
    , m_headRead(std::move(headRead))
    , m_release(std::move(release))
{
    m_socket.setSslConfiguration(tls);
    connect(&m_socket, m_secure ? &QSslSocket::encrypted : &QSslSocket::connected, this,
            &HttpConnection::writeRequest);
    connect(&m_socket, &QSslSocket::readyRead, this, &HttpConnection::readAnswer);
    connect(&m_socket, &QSslSocket::errorOccurred, this, &HttpConnection::socketFailed);
    connect(&m_socket, &QSslSocket::disconnected, this,
            [this] { socketFailed(QAbstractSocket::RemoteHostClosedError); });
}

HttpConnection::~HttpConnection()
{
    // The socket's own closing must not reach a connection half gone.
    m_socket.disconnect(this);
    if (m_reply)
        m_reply->m_connection = nullptr;
}

void HttpConnection::send(QByteArray request, HttpReply* reply)
{
    m_request = std::move(request);
    m_reply = reply;
    m_reply->m_connection = this;
    m_answerStarted = false;
    m_headSeen = false;
    if (isOpen()) {
        m_reused = true;
        writeRequest();
    } else if (m_secure) {
        m_socket.connectToHostEncrypted(m_host, m_port);
    } else {
        m_socket.connectToHost(m_host, m_port);
    }
}

void HttpConnection::abandon()
{
    m_reply = nullptr;
    close();
}

void HttpConnection::writeRequest()
{
    // The body goes out with its request, once; the copy here is dropped with it. It goes at
    // once rather than on the next turn of the event loop, which would wake it once more.
    m_socket.write(std::exchange(m_request, {}));
    m_socket.flush();
}

void HttpConnection::readAnswer()
{
    const QByteArray bytes = m_socket.readAll();
    if (!m_reply) {
        // Nothing was asked: the connection is out of step with the site.
        close();
        return;
    }
    m_answerStarted = true;
    const HttpAnswerParser::Progress progress = m_reply->m_answer.take(bytes, m_reply->m_body);
    if (!m_headSeen && m_reply->m_answer.headRead()) {
        m_headSeen = true;
        m_headRead(m_reply->m_url, m_reply->m_answer);
    }
    switch (progress) {
    case HttpAnswerParser::Progress::Head:
        return;
    case HttpAnswerParser::Progress::Body:
        if (!m_reply->m_body.isEmpty())
            m_reply->announceData();
        return;
    case HttpAnswerParser::Progress::Done:
        complete();
        return;
    case HttpAnswerParser::Progress::Bad:
        fail(QNetworkReply::ProtocolFailure);
        return;
    }
}

void HttpConnection::socketFailed(QAbstractSocket::SocketError error)
{
    if (!m_reply) {
        close();
        return;
    }
    // What arrived with the close is part of the answer.
    if (m_socket.bytesAvailable() > 0) {
        readAnswer();
        if (!m_reply)
            return;
    }
    if (error == QAbstractSocket::RemoteHostClosedError && m_reply->m_answer.endsWithClose()) {
        complete();
        return;
    }
    // A kept-alive connection the site closed as the request went out: nothing was answered, and
    // the caller may ask again on a new one.
    if (error == QAbstractSocket::RemoteHostClosedError && m_reused && !m_answerStarted) {
        fail(QNetworkReply::ContentReSendError);
        return;
    }
    fail(socketError(error));
}

void HttpConnection::complete()
{
    HttpReply* reply = std::exchange(m_reply, nullptr);
    // Given back first, so that a request the answer leads to can go out on it.
    if (reply->m_answer.keepsConnection() && isOpen())
        m_release(this);
    else
        close();
    reply->finish(statusError(reply->m_answer.status()));
}

void HttpConnection::fail(int error)
{
    HttpReply* reply = std::exchange(m_reply, nullptr);
    close();
    reply->finish(error);
}

void HttpConnection::close()
{
    if (m_reply)
        return;
    m_socket.disconnect(this);
    m_socket.abort();
    emit closed();
    deleteLater();
}

} // namespace ombra
