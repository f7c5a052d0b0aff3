// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "core/ombra_error.h"

#include <QLoggingCategory>
#include <QStringView>

namespace ombra {

class Settings;

Q_DECLARE_LOGGING_CATEGORY(lcTrace)

// The diagnostic hook every procedure passes through at its end. It writes to the Qt log
// (category "ombra.trace") only when General/Debug is 1 and the error number is not 0,
// shows nothing, never throws and never changes the error state.
void Trace_Error(const Settings& settings, const ErrorState& error, QStringView procedure);

// Runs a procedure body under its own error trap: an OmbraError thrown by the body ends it
// there, what it had done stays, and the hook is called once with the procedure's name,
// after a normal run as after a trapped error. Returns the error state it reported.
template <typename Body>
ErrorState trapped(const Settings& settings, QStringView procedure, Body&& body)
{
    ErrorState error;
    try {
        body();
    } catch (const OmbraError& e) {
        error = e.state();
    }
    Trace_Error(settings, error, procedure);
    return error;
}

} // namespace ombra
