// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <memory>

namespace ombra {

class NetworkSession;

// Loads the network module (the one beside the program; when there is none, the one the build
// made) and makes its session: Qt Network, the TLS backend and the libraries they bring are
// mapped from here on. Empty when the module cannot be loaded.
std::unique_ptr<NetworkSession> loadNetworkSession();

} // namespace ombra
