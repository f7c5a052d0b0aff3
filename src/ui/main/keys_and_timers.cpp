// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/main/keys_and_timers.h"

#include "broker/transport.h"
#include "broker/web_browser.h"
#include "core/app_state.h"
#include "core/market_hours.h"
#include "core/ombra_error.h"
#include "core/settings.h"
#include "core/trace.h"
#include "ui/main/form1.h"
#include "ui/main/list_and_order_pages.h"
#include "ui/message_box.h"
#include "ui/mini/form2.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>

namespace ombra {

namespace {

// The function keys F1 to F12.
constexpr int FunctionKeyCount = 12;

// The alarm blink of the mini window's text: grey, white, grey, white, 50 ms each.
void blink(QPlainTextEdit& text)
{
    const QPalette original = text.palette();
    const QColor grey = original.color(QPalette::Disabled, QPalette::Text);
    for (const QColor& colour : {grey, QColor(Qt::white), grey, QColor(Qt::white)}) {
        QPalette palette = original;
        palette.setColor(QPalette::Base, colour);
        text.setPalette(palette);
        text.viewport()->repaint();
        QThread::msleep(50);
    }
    text.setPalette(original);
}

} // namespace

KeysAndTimers::KeysAndTimers(Form1& window)
    : QObject(&window)
    , m_window(window)
{
    connect(&m_window.Timer1, &QTimer::timeout, this, &KeysAndTimers::Timer1_Timer);
    connect(&m_window.Timer2, &QTimer::timeout, this, &KeysAndTimers::Timer2_Timer);
}

bool KeysAndTimers::isWindowKey(const QKeyEvent& key)
{
    const int code = key.key();
    const bool alt = key.modifiers() & Qt::AltModifier;
    return (code >= Qt::Key_F1 && code < Qt::Key_F1 + FunctionKeyCount) ||
           ((code == Qt::Key_F || code == Qt::Key_S) && alt) || code == Qt::Key_Escape;
}

bool KeysAndTimers::Form_KeyDown(const QKeyEvent& key, QWidget* focus)
{
    // In the text box Enter breaks lines, and the key handling reports nothing.
    const bool inTextBox = focus == m_window.Text1;
    bool usedUp = false;
    ErrorState error;
    try {
        const int code = key.key();
        const bool alt = key.modifiers() & Qt::AltModifier;
        if (code >= Qt::Key_F1 && code < Qt::Key_F1 + FunctionKeyCount) {
            DoFunctionKey(code - Qt::Key_F1);
            usedUp = true;
        } else if (code == Qt::Key_F && alt) {
            m_window.LabBTN_Click(0);
        } else if (code == Qt::Key_S && alt) {
            m_window.LabBTN_Click(3);
        } else if (code == Qt::Key_Escape) {
            m_window.LabBTN_Click(1);
        } else if ((code == Qt::Key_Return || code == Qt::Key_Enter) && !inTextBox) {
            // Enter never presses a button: a Tab keystroke moves the focus on.
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QCoreApplication::sendEvent(focus, &tab);
            usedUp = true;
        }
    } catch (const OmbraError& e) {
        error = e.state();
    }
    if (!inTextBox)
        Trace_Error(m_window.settings(), error, u"Form_KeyDown");
    return usedUp;
}

void KeysAndTimers::DoFunctionKey(int index)
{
    AppState& state = m_window.state();
    if (state.DisplayMode == EditorView && index != 1) {
        Show_CriticalError(&m_window,
                           QStringLiteral("Critical Error occurred. Do you quit the application?"));
        return;
    }
    switch (index) {
    case 0:
    case 1:
    case 2:
    case 3:
        m_window.LabBTN_Click(index);
        break;
    case 4:
        if (state.DisplayMode == StockView)
            m_window.btnMain_Click();
        else if (state.DisplayMode == BoardView)
            m_window.btnLink_Click();
        break;
    case 5:
    case 6:
    case 7:
        state.DisplayMode = qint16(ListView1 + index - 5);
        m_window.リスト表示();
        break;
    case 8:
        m_window.openOrderPage(OrderPage::Buy);
        break;
    case 9:
        m_window.openOrderPage(OrderPage::Sell);
        break;
    case 10:
        m_window.openOrderPage(OrderPage::OrderList);
        break;
    default:
        break;
    }
}

void KeysAndTimers::Timer1_Timer()
{
    // A mouse button held on one of the program's controls (a scroll bar being dragged) is left
    // alone; a request still waiting keeps btnMain disabled.
    const bool mouseHeld =
        QGuiApplication::mouseButtons() != Qt::NoButton || QWidget::mouseGrabber();
    if ((m_window.isVisible() && mouseHeld) || !m_window.ck自動更新->isChecked() ||
        !m_window.btnMain->isEnabled())
        return;
    // Outside the exchange's sessions auto refresh rests, when the user asked for it; the box
    // stays ticked and the first tick inside a session refreshes.
    if (m_window.settings().number(SettingKey::MarketHours) == 1 && !isMarketOpen(m_utcNow()))
        return;
    if (m_window.settings().number(SettingKey::BackOff) == 1)
        refreshBackingOff();
    else
        refresh();
}

// A request that times out, cannot connect or gets an HTTP error status counts as failed; a
// tick that sends nothing counts for nothing. The interval follows the outcome.
void KeysAndTimers::refreshBackingOff()
{
    bool requested = false;
    bool failed = false;
    WebBrowser& browser = m_window.browser();
    const QMetaObject::Connection started =
        connect(&browser, &WebBrowser::navigationStarted, this, [&] { requested = true; });
    const QMetaObject::Connection error =
        connect(&browser, &WebBrowser::NavigateError, this, [&] { failed = true; });
    refresh();
    disconnect(started);
    disconnect(error);
    if (!requested)
        return;
    const QString& page = m_window.state().LastPageHtml;
    if (failed || page == Transport::timeoutText() || page == Transport::connectFailedText())
        m_backOff.refreshFailed();
    else
        m_backOff.refreshSucceeded();
    const qint32 setInterval = m_window.settings().number(SettingKey::RefTime);
    m_window.Timer1.setInterval(m_backOff.interval(setInterval));
    if (m_backOff.isBackingOff())
        m_window.Text1->setPlainText(m_backOff.statusText(setInterval));
}

// The current view's request again, as F5 would make it.
void KeysAndTimers::refresh()
{
    switch (m_window.state().DisplayMode) {
    case StockView:
        m_window.btnMain_Click();
        break;
    case BoardView:
        m_window.btnLink_Click();
        break;
    case ListView1:
    case ListView2:
    case ListView3:
        m_window.リスト表示();
        break;
    default:
        break;
    }
}

void KeysAndTimers::alarmRaised()
{
    if (!m_window.Timer2.isActive())
        m_window.Timer2.start();
}

void KeysAndTimers::Timer2_Timer()
{
    AppState& state = m_window.state();
    // A program without an alarm to flash wakes for nothing: the tick stops with the alarm.
    if (!state.AlarmFlag) {
        m_window.Timer2.stop();
        return;
    }
    if (m_flashCount == 0)
        m_flashCount = 3;
    Form2* mini = m_window.madeMiniWindow();
    if (mini && mini->isVisible())
        blink(*mini->Text1);
    else
        QApplication::alert(&m_window, 500);
    if (--m_flashCount == 0) {
        state.AlarmFlag = false;
        m_window.Timer2.stop();
    }
}

} // namespace ombra
