// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "core/refresh_back_off.h"

#include <QDateTime>
#include <QObject>

#include <functional>

class QKeyEvent;

namespace ombra {

class Form1;

// The main window's keyboard and its two background timers: the function keys run the menus,
// the refresh, the three lists and the three order pages; Esc switches the editor disguise;
// Enter moves the focus outside the text box. Timer1 repeats the current request while auto
// refresh is on; Timer2 flashes an alarm three times, and runs only while one flashes.
class KeysAndTimers final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeysAndTimers)

public:
    explicit KeysAndTimers(Form1& window);

    // Every key meant for the window or one of its controls comes here first, with the control
    // that has the focus. True when the key is used up.
    bool Form_KeyDown(const QKeyEvent& key, QWidget* focus);
    // The keys the window acts on itself: F1 to F12, Alt+F, Alt+S and Esc.
    static bool isWindowKey(const QKeyEvent& key);
    // Index 0 to 11 for F1 to F12.
    void DoFunctionKey(int index);

    void Timer1_Timer();
    void Timer2_Timer();
    // Called when a page has raised AppState::AlarmFlag: the flashes begin one tick later.
    void alarmRaised();

    // The clock the market-hours rest reads (UTC); tests hand in one they can move.
    void setClock(std::function<QDateTime()> utcNow) { m_utcNow = std::move(utcNow); }

private:
    void refresh();
    void refreshBackingOff();

    Form1& m_window;
    RefreshBackOff m_backOff;
    std::function<QDateTime()> m_utcNow = &QDateTime::currentDateTimeUtc;
    qint32 m_flashCount = 0; // the flashes left of the current alarm
};

} // namespace ombra
