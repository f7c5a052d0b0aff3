// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "broker/network_module.h"

#include "broker/network_session.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPluginLoader>

namespace ombra {

std::unique_ptr<NetworkSession> loadNetworkSession()
{
    const QString besideProgram =
        QCoreApplication::applicationDirPath() + u'/' + QStringLiteral(OMBRA_NETWORK_FILE_NAME);
    for (const QString& fileName : {besideProgram, QStringLiteral(OMBRA_NETWORK_BUILD_PATH)}) {
        if (!QFileInfo::exists(fileName))
            continue;
        // The loader keeps the module loaded and its plugin object alive after it goes.
        QPluginLoader loader(fileName);
        auto* plugin = qobject_cast<NetworkPlugin*>(loader.instance());
        return plugin ? plugin->createSession() : nullptr;
    }
    return nullptr;
}

} // namespace ombra
