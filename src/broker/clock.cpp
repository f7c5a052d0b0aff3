// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "broker/clock.h"

#include <QDeadlineTimer>

namespace ombra {

namespace {

class SystemClock final : public Clock {
public:
    qint64 steadyMsecs() const override { return QDeadlineTimer::current().deadline(); }
    QTime timeOfDay() const override { return QTime::currentTime(); }
};

} // namespace

const Clock& Clock::system()
{
    static const SystemClock clock;
    return clock;
}

} // namespace ombra
