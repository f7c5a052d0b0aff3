// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "http_message.h"
#include "market.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

namespace ombra::sim {

struct SiteOptions {
    static constexpr int MaxSessionTimeoutSeconds = 24 * 3600;

    QString user = QStringLiteral("demo");
    QString password = QStringLiteral("demo");
    int sessionTimeoutSeconds = 600;
    bool maintenance = false;
    quint32 seed = 1;
};

// The broker's mobile site: login, quote and board pages, registered lists and their catalogue,
// cash orders. Pages come from the fixture templates with the market's live figures.
class BrokerSite final {
public:
    using Clock = std::function<QDateTime()>;

    static constexpr QByteArrayView SessionCookie = "BSESSION";

    explicit BrokerSite(const SiteOptions& options);

    HttpResponse handle(const HttpRequest& request);

    void setMaintenance(bool on) { m_options.maintenance = on; }
    // Live sessions too are measured by it from their last request.
    void setSessionTimeout(int seconds) { m_options.sessionTimeoutSeconds = seconds; }
    Market& market() { return m_market; }
    // The time the pages show and the sessions age by; the wall clock unless a test sets one.
    void setClock(Clock clock) { m_clock = std::move(clock); }

private:
    struct Order {
        int number = 0;
        QString code;
        QString side;
        QString quantity;
        QString price;
        QString period;
    };

    HttpResponse page(const QString& name, const HttpRequest& request, Figures figures = {},
                      int status = 200);
    bool hasLiveSession(const HttpRequest& request);
    HttpResponse logIn(const HttpRequest& request);
    HttpResponse logOut(const HttpRequest& request);
    HttpResponse stockPage(const HttpRequest& request, const FormFields& fields);
    HttpResponse boardPage(const HttpRequest& request, const FormFields& fields);
    HttpResponse listPage(const HttpRequest& request);
    HttpResponse orderEntry(const HttpRequest& request, const QString& side, const QString& code,
                            const QString& message);
    HttpResponse placeOrder(const HttpRequest& request, const QString& side);
    HttpResponse orderList(const HttpRequest& request);
    QString pageTemplate(const QString& name);

    SiteOptions m_options;
    Market m_market;
    Clock m_clock = [] {
        return QDateTime::currentDateTime();
    };
    QHash<QByteArray, qint64> m_sessions; // token → last request, ms since the epoch
    QHash<QString, QString> m_templates;
    QList<Order> m_orders;
};

} // namespace ombra::sim
