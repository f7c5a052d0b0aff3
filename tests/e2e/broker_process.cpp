// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "broker_process.h"

#include "polling.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace e2e {

BrokerProcess::BrokerProcess(const QStringList& options)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(OMBRA_BROKER_SIM_EXE),
                    QStringList{QStringLiteral("--log"), m_dir.filePath(QStringLiteral("log"))} +
                        options);
    QByteArray out;
    waitUntil(20s, [&] {
        out += m_process.readAllStandardOutput();
        return out.contains('\n') || m_process.state() == QProcess::NotRunning;
    });
    const QByteArray prefix = "broker-sim listening on ";
    if (out.startsWith(prefix))
        m_address = QString::fromLatin1(out.mid(prefix.size()).trimmed());
}

BrokerProcess::~BrokerProcess()
{
    stop();
}

void BrokerProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
}

QStringList BrokerProcess::requests() const
{
    QFile file(m_dir.filePath(QStringLiteral("log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            lines << QString::fromUtf8(line);
    }
    return lines;
}

bool BrokerProcess::control(const QString& pathAndQuery) const
{
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(
        QNetworkRequest(QUrl(QStringLiteral("http://%1/sim/%2").arg(m_address, pathAndQuery))));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    const bool done = reply->isFinished() && reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    return done;
}

} // namespace e2e
