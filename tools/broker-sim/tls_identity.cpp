// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "tls_identity.h"

#include <QFile>
#include <QSslKey>

namespace ombra::sim {

namespace {

QByteArray resource(const QString& name)
{
    QFile file(QStringLiteral(":/broker-sim/certs/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QSslCertificate testAuthority()
{
    return QSslCertificate(resource(QStringLiteral("ca.pem")), QSsl::Pem);
}

QSslConfiguration serverTlsConfiguration()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(
        {QSslCertificate(resource(QStringLiteral("server.pem")), QSsl::Pem), testAuthority()});
    configuration.setPrivateKey(
        QSslKey(resource(QStringLiteral("server-key.pem")), QSsl::Ec, QSsl::Pem));
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone); // clients bring no certificate
    return configuration;
}

} // namespace ombra::sim
