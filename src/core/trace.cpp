// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "core/trace.h"

#include "core/settings.h"

namespace ombra {

Q_LOGGING_CATEGORY(lcTrace, "ombra.trace")

void Trace_Error(const Settings& settings, const ErrorState& error, QStringView procedure)
{
    if (settings.number(SettingKey::Debug) != 1 || !error.isError())
        return;
    // Only the number, the fixed description and the procedure's name: never a value.
    qCWarning(lcTrace).noquote() << procedure << "error" << error.number << error.description;
}

} // namespace ombra
