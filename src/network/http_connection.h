// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "broker/network_session.h"
#include "network/http_answer_parser.h"

#include <QSslSocket>

#include <functional>

namespace ombra {

class HttpConnection;

// One request's answer as it arrives on its connection.
class HttpReply final : public NetworkReply {
    Q_DISABLE_COPY_MOVE(HttpReply)

public:
    HttpReply(QUrl url, std::function<void()> readyRead, std::function<void()> finished);
    // Gives up the answer still arriving, and with it the connection.
    ~HttpReply() override;

    QByteArray readAll() override { return std::exchange(m_body, {}); }
    int error() const override { return m_error; }
    QVariant statusCode() const override;
    QUrl redirectTarget() const override;
    QVariant announcedLength() const override;
    QByteArray contentType() const override;
    QUrl url() const override { return m_url; }

private:
    friend class HttpConnection;

    // Each runs the caller's callback, which may delete the reply.
    void announceData();
    void finish(int error);

    QUrl m_url;
    std::function<void()> m_readyRead;
    std::function<void()> m_finished;
    HttpConnection* m_connection = nullptr;
    HttpAnswerParser m_answer;
    QByteArray m_body;
    int m_error = 0;
};

// One kept-alive connection to one site, over TLS for https, carrying one request at a time.
// Nothing is ever sent on it twice: a request whose connection closes before the answer is
// reported, and the caller decides whether to ask again.
class HttpConnection final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpConnection)

public:
    // headRead sees each answer's head before its body is reported. release takes the
    // connection back once an answer has left it ready for the next request; a connection that
    // cannot carry one more deletes itself.
    HttpConnection(const QUrl& site, const QSslConfiguration& tls,
                   std::function<void(const QUrl&, const HttpAnswerParser&)> headRead,
                   std::function<void(HttpConnection*)> release);
    ~HttpConnection() override;

    // Sends the request once the connection is up (and its certificate verified).
    void send(QByteArray request, HttpReply* reply);
    // The reply is gone: the connection is closed, as what arrives now belongs to no one.
    void abandon();
    bool isOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    // The scheme, host and port it goes to, as siteOf gives them for an address.
    const QString& site() const { return m_site; }
    static QString siteOf(const QUrl& url);

signals:
    // It is closed and goes: it carries no more requests.
    void closed();

private:
    void writeRequest();
    void readAnswer();
    void socketFailed(QAbstractSocket::SocketError error);
    void complete();
    void fail(int error);
    void close();

    QSslSocket m_socket;
    QString m_site;
    QString m_host;
    quint16 m_port;
    bool m_secure;
    std::function<void(const QUrl&, const HttpAnswerParser&)> m_headRead;
    std::function<void(HttpConnection*)> m_release;
    QByteArray m_request;
    HttpReply* m_reply = nullptr;
    // Whether an earlier answer came on it, and whether this one has started to.
    bool m_reused = false;
    bool m_answerStarted = false;
    bool m_headSeen = false;
};

} // namespace ombra
