// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "http_message.h"
#include "tls_identity.h"

#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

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

// An https server with the demo broker's certificate that sends every request to one address.
class RedirectServer final : public QSslServer {
public:
    explicit RedirectServer(QByteArray location)
        : m_location(std::move(location))
    {
        setSslConfiguration(ombra::sim::serverTlsConfiguration());
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    socket->write("HTTP/1.1 302 Found\r\nLocation: " + m_location +
                                  "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
        });
    }

    QString address(const QString& path) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }

private:
    QByteArray m_location;
};
