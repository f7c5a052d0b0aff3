// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringView>

namespace ombra {

class Settings;

// The site's top page is asked for over plain http; every other page, and so every form that
// carries the password, goes over https.
enum class BrokerScheme { Plain, Secure };

// The broker address of a path ("/bsite/visitor/top.do"): the scheme, BrokerHost (a host or
// host:port) and the path. Empty when BrokerHost is not set: nothing is then sent.
QString brokerAddress(const Settings& settings, QStringView path,
                      BrokerScheme scheme = BrokerScheme::Secure);

bool brokerHostSet(const Settings& settings);

// The status line a request shows instead when BrokerHost is not set.
QString brokerHostMissingText();

// The authorities a PEM file holds (BrokerCA: the demo broker's own). Empty for an empty path;
// for a file that cannot be read or holds no certificate, empty and ok set to false.
QList<QSslCertificate> readAuthorities(const QString& pemPath, bool* ok = nullptr);

} // namespace ombra
