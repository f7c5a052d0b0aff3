// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace ombra::sim {

// What the broker does wrong on a path, for tests of the program's failure handling.
struct Fault {
    enum class Kind { None, Delay, Hang, Reset, Cut, ServerError, Huge, Cells, BadShiftJis };

    static constexpr qint64 DefaultHugeBytes = 32 * 1024 * 1024;
    static constexpr int DefaultCells = 5000;
    static constexpr int MaxCells = 1000000;

    Kind kind = Kind::None;
    int delayMs = 0;
    qint64 hugeBytes = DefaultHugeBytes;
    int cells = DefaultCells;

    // "none", "delay:MS", "hang", "reset", "cut", "500", "huge", "huge:BYTES", "cells",
    // "cells:N" or "badsjis".
    static std::optional<Fault> parse(QStringView action);
    QString describe() const;
};

class FaultTable final {
public:
    void set(const QString& path, const Fault& fault);
    // "PATH=ACTION", as given on the command line.
    bool setFromAssignment(QStringView assignment);
    Fault forPath(const QString& path) const;

private:
    QHash<QString, Fault> m_faults;
};

} // namespace ombra::sim
