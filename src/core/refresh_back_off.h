// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QString>

namespace ombra {

// Auto refresh's polite back-off from a failing broker: from the third failed refresh in a
// row, every failure doubles the interval, up to a minute (a longer set interval stays as
// set); the next good page restores the set interval.
class RefreshBackOff final {
public:
    void refreshFailed() { ++m_failures; }
    void refreshSucceeded() { m_failures = 0; }

    bool isBackingOff() const { return m_failures >= FailuresBeforeBackOff; }
    // The wait before the next auto refresh, in milliseconds.
    int interval(int setInterval) const;
    // The status line while backing off, e.g. "応答なし: 再試行 40 秒後".
    QString statusText(int setInterval) const;

private:
    static constexpr int FailuresBeforeBackOff = 3;
    static constexpr int LongestInterval = 60000;

    int m_failures = 0;
};

} // namespace ombra
