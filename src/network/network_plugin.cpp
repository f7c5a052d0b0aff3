// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "network/network_plugin.h"

#include "network/qt_network_session.h"

namespace ombra {

std::unique_ptr<NetworkSession> QtNetworkPlugin::createSession()
{
    return std::make_unique<QtNetworkSession>();
}

} // namespace ombra
