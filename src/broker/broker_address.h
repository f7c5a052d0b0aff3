// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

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

} // namespace ombra
