// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QTime>

namespace ombra {

// The time the transport measures with: a steady count for deadlines and the wall clock's time
// of day for the stopwatch. Tests hand in a clock they can move.
class Clock {
public:
    virtual ~Clock() = default;

    // Milliseconds from an arbitrary start; never goes back.
    virtual qint64 steadyMsecs() const = 0;
    // The local time of day.
    virtual QTime timeOfDay() const = 0;

    // The machine's clocks.
    static const Clock& system();
};

} // namespace ombra
