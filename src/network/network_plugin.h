// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "broker/network_session.h"

#include <QObject>

namespace ombra {

// The network module's entry: Qt's plugin loader finds it by the interface's name.
class QtNetworkPlugin final : public QObject, public NetworkPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID OMBRA_NETWORK_PLUGIN_IID)
    Q_INTERFACES(ombra::NetworkPlugin)
    Q_DISABLE_COPY_MOVE(QtNetworkPlugin)

public:
    QtNetworkPlugin() = default;

    std::unique_ptr<NetworkSession> createSession() override;
};

} // namespace ombra
