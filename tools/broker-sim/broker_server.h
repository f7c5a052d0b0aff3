// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "broker_site.h"
#include "fault_table.h"
#include "request_log.h"

#include <QSslConfiguration>
#include <QTcpServer>

namespace ombra::sim {

class HttpConnection;

// The demo and test broker on one loopback port, for "http://" and "https://" alike.
// Paths under /sim/ are its control endpoint, never logged and never faulted:
//   GET /sim/fault?path=PATH&action=ACTION   delay:MS, hang, reset, cut, 500, huge[:BYTES],
//                                            cells[:N], badsjis or none
//   GET /sim/maintenance?on=1                (on=0 ends it)
//   GET /sim/session-timeout?seconds=N       the idle time after which a session ends
//   GET /sim/log                             the request log, one line per request
//   GET /sim/trade?code=C&price=P&shares=N   the next page that shows C trades N shares at P
class BrokerServer final : public QTcpServer {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrokerServer)

public:
    explicit BrokerServer(const SiteOptions& options, QObject* parent = nullptr);

    // Port 0 takes a free one; serverPort() tells which.
    bool listenOnLoopback(quint16 port = 0);

    BrokerSite& site() { return m_site; }
    FaultTable& faults() { return m_faults; }
    RequestLog& log() { return m_log; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void serve(HttpConnection* connection, const HttpRequest& request);
    HttpResponse control(const HttpRequest& request);

    BrokerSite m_site;
    FaultTable m_faults;
    RequestLog m_log;
    QSslConfiguration m_tls;
};

} // namespace ombra::sim
