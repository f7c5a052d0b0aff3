// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <chrono>

namespace e2e {

using namespace std::chrono_literals;

// Asks done() every 20 ms until it holds or the time is up; the test's own events run meanwhile.
// Every wait of the window tests is one of these, bounded, never a fixed sleep.
template <typename Condition> bool waitUntil(std::chrono::milliseconds timeout, Condition done)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (done())
            return true;
        if (clock.elapsed() >= timeout.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(20);
    }
}

} // namespace e2e
