// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "broker/clock.h"

// A clock the test moves: it jumps by a fixed step every time the steady count is read, so a
// 15-second wait ends after a few real polls.
class TestClock final : public ombra::Clock {
public:
    qint64 steadyMsecs() const override { return m_msecs += m_stepMsecs; }
    // The last reading, without moving the clock.
    qint64 lastReading() const { return m_msecs; }
    QTime timeOfDay() const override { return m_timeOfDay; }

    void setStep(qint64 msecs) { m_stepMsecs = msecs; }
    void setTimeOfDay(QTime time) { m_timeOfDay = time; }

private:
    mutable qint64 m_msecs = 1'000'000;
    qint64 m_stepMsecs = 0;
    QTime m_timeOfDay{12, 0};
};
