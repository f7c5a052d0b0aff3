// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/settings/dlog_config.h"

namespace ombra {

DlogConfig::DlogConfig()
{
    setObjectName(QStringLiteral("DlogConfig"));
}

} // namespace ombra
