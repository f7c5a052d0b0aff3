// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "sim_options.h"

#include "fault_table.h"

#include <QCommandLineParser>

namespace ombra::sim {

namespace {

std::optional<qulonglong> number(const QString& text, qulonglong maximum)
{
    bool numeric = false;
    const qulonglong value = text.toULongLong(&numeric);
    return numeric && value <= maximum ? std::optional(value) : std::nullopt;
}

} // namespace

std::optional<SimOptions> parseSimOptions(const QStringList& arguments, QString* error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The demo and test broker site of Ombra."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Loopback port (default: a free one)."),
                                  QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Seed of the price walk (default 1)."),
                                  QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption user(QStringLiteral("user"),
                                  QStringLiteral("Demo account ID (default demo)."),
                                  QStringLiteral("ID"), QStringLiteral("demo"));
    const QCommandLineOption password(QStringLiteral("password"),
                                      QStringLiteral("Demo account password (default demo)."),
                                      QStringLiteral("PASSWORD"), QStringLiteral("demo"));
    const QCommandLineOption timeout(QStringLiteral("session-timeout"),
                                     QStringLiteral("Idle seconds before a session ends (600)."),
                                     QStringLiteral("SECONDS"), QStringLiteral("600"));
    const QCommandLineOption maintenance(QStringLiteral("maintenance"),
                                         QStringLiteral("Answer every page with the maintenance "
                                                        "notice."));
    const QCommandLineOption fault(
        QStringLiteral("fault"),
        QStringLiteral("Misbehave on a path: delay:MS, hang, reset, cut, 500, huge[:BYTES], "
                       "cells[:N] or badsjis."),
        QStringLiteral("PATH=ACTION"));
    const QCommandLineOption log(QStringLiteral("log"),
                                 QStringLiteral("Append one line per request to FILE."),
                                 QStringLiteral("FILE"));
    parser.addOptions({port, seed, user, password, timeout, maintenance, fault, log});
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        *error = parser.helpText();
        return std::nullopt;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *error =
            QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first());
        return std::nullopt;
    }

    SimOptions options;
    const auto portNumber = number(parser.value(port), 65535);
    const auto seedNumber = number(parser.value(seed), 0xffffffffu);
    const auto timeoutSeconds =
        number(parser.value(timeout), SiteOptions::MaxSessionTimeoutSeconds);
    if (!portNumber || !seedNumber || !timeoutSeconds || *timeoutSeconds == 0) {
        *error = QStringLiteral("--port, --seed and --session-timeout take a number in range");
        return std::nullopt;
    }
    options.port = quint16(*portNumber);
    options.site.seed = quint32(*seedNumber);
    options.site.sessionTimeoutSeconds = int(*timeoutSeconds);
    options.site.user = parser.value(user);
    options.site.password = parser.value(password);
    options.site.maintenance = parser.isSet(maintenance);
    options.faults = parser.values(fault);
    FaultTable check;
    for (const QString& assignment : options.faults) {
        if (!check.setFromAssignment(assignment)) {
            *error = QStringLiteral(
                         "bad --fault %1 (PATH=delay:MS|hang|reset|cut|500|huge|cells|badsjis)")
                         .arg(assignment);
            return std::nullopt;
        }
    }
    options.logFile = parser.value(log);
    return options;
}

} // namespace ombra::sim
