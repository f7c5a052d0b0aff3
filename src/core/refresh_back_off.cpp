// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "core/refresh_back_off.h"

#include <algorithm>

namespace ombra {

int RefreshBackOff::interval(int setInterval) const
{
    if (!isBackingOff() || setInterval >= LongestInterval)
        return setInterval;
    qint64 wait = setInterval;
    for (int i = FailuresBeforeBackOff - 1; i < m_failures && wait < LongestInterval; ++i)
        wait *= 2;
    return int(std::min<qint64>(wait, LongestInterval));
}

QString RefreshBackOff::statusText(int setInterval) const
{
    const int seconds = (interval(setInterval) + 999) / 1000;
    return QStringLiteral("応答なし: 再試行 %1 秒後").arg(seconds);
}

} // namespace ombra
