// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "broker/broker_address.h"

#include "core/settings.h"

namespace ombra {

QString brokerAddress(const Settings& settings, QStringView path, BrokerScheme scheme)
{
    if (!brokerHostSet(settings))
        return {};
    QString address =
        scheme == BrokerScheme::Plain ? QStringLiteral("http://") : QStringLiteral("https://");
    address += settings.text(SettingKey::BrokerHost).trimmed();
    address += path;
    return address;
}

bool brokerHostSet(const Settings& settings)
{
    return !settings.text(SettingKey::BrokerHost).trimmed().isEmpty();
}

QString brokerHostMissingText()
{
    return QStringLiteral("接続先が設定されていません。");
}

} // namespace ombra
