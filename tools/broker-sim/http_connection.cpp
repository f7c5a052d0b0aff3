// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "http_connection.h"

#include <QTimer>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

namespace ombra::sim {

namespace {

constexpr char TlsHandshakeRecord = 0x16;
constexpr int CutDelayMs = 100;

} // namespace

HttpConnection::HttpConnection(qintptr descriptor, const QSslConfiguration& tls, QObject* parent)
    : QObject(parent)
    , m_socket(new QSslSocket(this))
    , m_tls(tls)
{
    connect(m_socket, &QSslSocket::readyRead, this, &HttpConnection::readIncoming);
    connect(m_socket, &QSslSocket::disconnected, this, &QObject::deleteLater);
    connect(m_socket, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::RemoteHostClosedError)
            m_socket->abort();
    });
    // A client that does not trust the authority gives up in the handshake; drop it quietly.
    connect(m_socket, &QSslSocket::sslErrors, m_socket, &QSslSocket::abort);
    if (!m_socket->setSocketDescriptor(descriptor))
        deleteLater();
}

void HttpConnection::readIncoming()
{
    if (m_scheme.isEmpty()) {
        // Peeking an unencrypted socket leaves the bytes in place for the handshake.
        char first = 0;
        if (m_socket->peek(&first, 1) != 1)
            return;
        if (first == TlsHandshakeRecord) {
            m_scheme = QStringLiteral("https");
            m_socket->setSslConfiguration(m_tls);
            m_socket->startServerEncryption();
            return;
        }
        m_scheme = QStringLiteral("http");
    }
    m_received += m_socket->readAll();
    takeRequests();
}

void HttpConnection::takeRequests()
{
    while (!m_answering && m_keepAlive) {
        HttpRequest request;
        switch (RequestParser::take(m_received, m_scheme, request)) {
        case RequestParser::Result::NeedMore:
            return;
        case RequestParser::Result::Bad:
            m_keepAlive = false;
            respond(HttpResponse::text(400, "Bad Request\n"));
            return;
        case RequestParser::Result::TooLarge:
            m_keepAlive = false;
            respond(HttpResponse::text(413, "Content Too Large\n"));
            return;
        case RequestParser::Result::Ready:
            m_answering = true;
            m_keepAlive = request.keepAlive();
            emit requestReceived(std::move(request));
            break;
        }
    }
}

void HttpConnection::respond(const HttpResponse& response)
{
    m_socket->write(response.serialize(m_keepAlive));
    m_answering = false;
    if (!m_keepAlive) {
        m_socket->disconnectFromHost();
        return;
    }
    takeRequests();
}

void HttpConnection::cut(const HttpResponse& response)
{
    const QByteArray answer = response.serialize(m_keepAlive);
    m_socket->write(answer.first(answer.size() / 2));
    m_socket->flush();
    // The half must have left before the reset, which throws away whatever is still unsent.
    QTimer::singleShot(CutDelayMs, this, &HttpConnection::reset);
}

void HttpConnection::reset()
{
#ifdef Q_OS_UNIX
    // A zero linger time makes the close send RST, as a crashed or cut-off server would.
    const linger immediate{1, 0};
    ::setsockopt(int(m_socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &immediate,
                 sizeof immediate);
#endif
    m_socket->abort();
}

} // namespace ombra::sim
