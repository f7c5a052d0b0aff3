// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>

namespace ombra::sim {

// The demo broker's own test authority, which the program trusts through its BrokerCA setting,
// and the server side of TLS signed by it (localhost and 127.0.0.1).
QSslCertificate testAuthority();
QSslConfiguration serverTlsConfiguration();

} // namespace ombra::sim
