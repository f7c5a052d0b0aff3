// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "broker_server.h"

#include "faulty_pages.h"
#include "http_connection.h"
#include "tls_identity.h"

#include <QTimer>

namespace ombra::sim {

namespace {

const QString ControlArea = QStringLiteral("/sim/");

} // namespace

BrokerServer::BrokerServer(const SiteOptions& options, QObject* parent)
    : QTcpServer(parent)
    , m_site(options)
    , m_tls(serverTlsConfiguration())
{}

bool BrokerServer::listenOnLoopback(quint16 port)
{
    return listen(QHostAddress::LocalHost, port);
}

void BrokerServer::incomingConnection(qintptr descriptor)
{
    auto* connection = new HttpConnection(descriptor, m_tls, this);
    connect(connection, &HttpConnection::requestReceived, this,
            [this, connection](const HttpRequest& request) { serve(connection, request); });
}

void BrokerServer::serve(HttpConnection* connection, const HttpRequest& request)
{
    if (request.path.startsWith(ControlArea)) {
        connection->respond(control(request));
        return;
    }
    const Fault fault = m_faults.forPath(request.path);
    switch (fault.kind) {
    case Fault::Kind::Hang:
        m_log.record(request, QStringLiteral("hang"));
        return;
    case Fault::Kind::Reset:
        m_log.record(request, QStringLiteral("reset"));
        connection->reset();
        return;
    case Fault::Kind::Cut:
        m_log.record(request, QStringLiteral("cut"));
        connection->cut(m_site.handle(request));
        return;
    case Fault::Kind::ServerError:
        m_log.record(request, QStringLiteral("500"));
        connection->respond(HttpResponse::page(
            500, "<html><body><h1>500 Internal Server Error</h1></body></html>\n"));
        return;
    case Fault::Kind::Huge:
        m_log.record(request, QStringLiteral("200"));
        connection->respond(HttpResponse::page(200, hugePage(fault.hugeBytes)));
        return;
    case Fault::Kind::Delay:
    case Fault::Kind::Cells:
    case Fault::Kind::BadShiftJis:
    case Fault::Kind::None:
        break;
    }
    HttpResponse response = m_site.handle(request);
    m_log.record(request, QString::number(response.status));
    if (fault.kind == Fault::Kind::Cells)
        response.body = withMoreCells(std::move(response.body), fault.cells);
    else if (fault.kind == Fault::Kind::BadShiftJis)
        response.body = withBytesNotShiftJis(response.body);
    if (fault.kind == Fault::Kind::Delay)
        QTimer::singleShot(fault.delayMs, connection,
                           [connection, response] { connection->respond(response); });
    else
        connection->respond(response);
}

HttpResponse BrokerServer::control(const HttpRequest& request)
{
    const QString command = request.path.sliced(ControlArea.size());
    if (command == u"log")
        return HttpResponse::text(200, m_log.lines().join(u'\n').toUtf8() + '\n');
    if (command == u"maintenance") {
        m_site.setMaintenance(formValue(request.query, u"on") == u"1");
        return HttpResponse::text(200, "ok\n");
    }
    if (command == u"session-timeout") {
        bool numeric = false;
        const int seconds = formValue(request.query, u"seconds").toInt(&numeric);
        if (!numeric || seconds < 1 || seconds > SiteOptions::MaxSessionTimeoutSeconds)
            return HttpResponse::text(400, "usage: /sim/session-timeout?seconds=N\n");
        m_site.setSessionTimeout(seconds);
        return HttpResponse::text(200, "ok\n");
    }
    if (command == u"trade") {
        bool numbers[2] = {};
        const qint64 price = formValue(request.query, u"price").toLongLong(&numbers[0]);
        const qint64 shares = formValue(request.query, u"shares").toLongLong(&numbers[1]);
        if (!numbers[0] || !numbers[1] ||
            !m_site.market().setNextTrade(formValue(request.query, u"code"), price, shares))
            return HttpResponse::text(400, "usage: /sim/trade?code=CODE&price=YEN&shares=N\n");
        return HttpResponse::text(200, "ok\n");
    }
    if (command == u"fault") {
        const QString path = formValue(request.query, u"path");
        const auto fault = Fault::parse(formValue(request.query, u"action"));
        if (!path.startsWith(u'/') || !fault)
            return HttpResponse::text(400, "usage: /sim/fault?path=PATH&action=ACTION\n");
        m_faults.set(path, *fault);
        return HttpResponse::text(200, "ok\n");
    }
    return HttpResponse::text(404, "Not Found\n");
}

} // namespace ombra::sim
