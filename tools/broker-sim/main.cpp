// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "broker_server.h"
#include "sim_options.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    QString error;
    const auto options = ombra::sim::parseSimOptions(app.arguments(), &error);
    if (!options) {
        err << "broker-sim: " << error << Qt::endl;
        return 2;
    }
    ombra::sim::BrokerServer server(options->site);
    for (const QString& assignment : options->faults)
        server.faults().setFromAssignment(assignment);
    if (!options->logFile.isEmpty() && !server.log().writeTo(options->logFile, &error)) {
        err << "broker-sim: cannot write " << options->logFile << ": " << error << Qt::endl;
        return 1;
    }
    if (!server.listenOnLoopback(options->port)) {
        err << "broker-sim: cannot listen: " << server.errorString() << Qt::endl;
        return 1;
    }
    out << "broker-sim listening on 127.0.0.1:" << server.serverPort() << Qt::endl;
    return app.exec();
}
