// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "http_message.h"
#include "tls_identity.h"

#include <QHash>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

// Small servers on a free loopback port for what the demo broker does not do.

// Keeps every request, parsed as the broker parses them, and answers each with a short page.
class CaptureServer final : public QTcpServer {
public:
    CaptureServer()
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        });
    }

    QString address(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }

    QList<ombra::sim::HttpRequest> requests;

private:
    void read(QTcpSocket* socket)
    {
        m_received += socket->readAll();
        ombra::sim::HttpRequest request;
        if (ombra::sim::RequestParser::take(m_received, QStringLiteral("http"), request) !=
            ombra::sim::RequestParser::Result::Ready)
            return;
        requests.append(request);
        socket->write(ombra::sim::HttpResponse::page(200, "<html><body>captured</body></html>")
                          .serialize(false));
        socket->disconnectFromHost();
    }

    QByteArray m_received;
};

// An https server with the demo broker's certificate that redirects every request to one
// address, but for "/arrived", which it answers with a page. It keeps every request.
class RedirectServer final : public QSslServer {
public:
    explicit RedirectServer(QByteArray location = {}, int status = 302)
        : m_location(std::move(location))
        , m_status(status)
    {
        setSslConfiguration(ombra::sim::serverTlsConfiguration());
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        });
    }

    QString address(const QString& path) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }

    void setLocation(QByteArray location) { m_location = std::move(location); }

    QList<ombra::sim::HttpRequest> requests;

private:
    void read(QTcpSocket* socket)
    {
        m_received += socket->readAll();
        ombra::sim::HttpRequest request;
        if (ombra::sim::RequestParser::take(m_received, QStringLiteral("https"), request) !=
            ombra::sim::RequestParser::Result::Ready)
            return;
        requests.append(request);
        if (request.path == u"/arrived")
            socket->write(ombra::sim::HttpResponse::page(200, "<html><body>arrived</body></html>")
                              .serialize(false));
        else
            socket->write("HTTP/1.1 " + QByteArray::number(m_status) + " Moved\r\nLocation: " +
                          m_location + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
    }

    QByteArray m_location;
    int m_status;
    QByteArray m_received;
};

// Answers every request with a page of a given size sent without a Content-Length, the end of
// the page being the end of the connection.
class StreamServer final : public QTcpServer {
public:
    explicit StreamServer(qint64 bytes)
        : m_bytes(bytes)
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        });
    }

    QString address(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }

private:
    void answer(QTcpSocket* socket)
    {
        if (!socket->readAll().contains("\r\n\r\n"))
            return;
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n");
        // One piece at a time, as the socket takes them.
        auto sent = std::make_shared<qint64>(0);
        const auto more = [this, socket, sent] {
            if (socket->bytesToWrite() > 0)
                return;
            if (*sent >= m_bytes) {
                socket->disconnectFromHost();
                return;
            }
            const qint64 piece = qMin<qint64>(64 * 1024, m_bytes - *sent);
            socket->write(QByteArray(piece, 'x'));
            *sent += piece;
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
    }

    qint64 m_bytes;
};

// Answers every request on a kept-alive connection with its page in chunks, the first with a
// cookie; it counts the connections it was given. closeAfterAnswer makes it close each
// connection a moment after its answer, as a site does with an idle one.
class ChunkedServer final : public QTcpServer {
public:
    explicit ChunkedServer(bool closeAfterAnswer = false)
        : m_closeAfterAnswer(closeAfterAnswer)
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                ++connections;
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
    }

    QString address(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }

    int connections = 0;
    QList<ombra::sim::HttpRequest> requests;

private:
    void read(QTcpSocket* socket)
    {
        QByteArray& received = m_received[socket];
        received += socket->readAll();
        ombra::sim::HttpRequest request;
        while (ombra::sim::RequestParser::take(received, QStringLiteral("http"), request) ==
               ombra::sim::RequestParser::Result::Ready) {
            requests.append(request);
            const QByteArray cookie = requests.size() == 1 ? "Set-Cookie: visit=1\r\n" : "";
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n" + cookie +
                          "Transfer-Encoding: chunked\r\n\r\n"
                          "d\r\n<html><body>p\r\n"
                          "4\r\nage \r\n1\r\n" +
                          QByteArray::number(requests.size() % 10) +
                          "\r\n0e\r\n</body></html>\r\n0\r\n\r\n");
            if (m_closeAfterAnswer)
                socket->disconnectFromHost();
        }
    }

    bool m_closeAfterAnswer;
    QHash<QTcpSocket*, QByteArray> m_received;
};
