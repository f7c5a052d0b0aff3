// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "broker_site.h"

#include <QStringList>

#include <optional>

namespace ombra::sim {

struct SimOptions {
    quint16 port = 0;
    SiteOptions site;
    QStringList faults; // PATH=ACTION
    QString logFile;
};

// The command line of broker-sim; an error gives a one-line message instead.
std::optional<SimOptions> parseSimOptions(const QStringList& arguments, QString* error);

} // namespace ombra::sim
