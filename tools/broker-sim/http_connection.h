// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "http_message.h"

#include <QObject>
#include <QSslConfiguration>
#include <QSslSocket>

namespace ombra::sim {

// One accepted connection. Its first byte tells the scheme: a TLS handshake record (0x16) starts
// TLS on the same socket, anything else is plain HTTP/1.1. Requests are answered one at a time.
class HttpConnection final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpConnection)

public:
    HttpConnection(qintptr descriptor, const QSslConfiguration& tls, QObject* parent);

    void respond(const HttpResponse& response);
    // Ends the connection with a TCP reset instead of an orderly close.
    void reset();
    // Sends the first half of the answer, then resets the connection.
    void cut(const HttpResponse& response);

signals:
    void requestReceived(ombra::sim::HttpRequest request);

private:
    void readIncoming();
    void takeRequests();

    QSslSocket* m_socket;
    QSslConfiguration m_tls;
    QString m_scheme;
    QByteArray m_received;
    bool m_answering = false;
    bool m_keepAlive = true;
};

} // namespace ombra::sim
