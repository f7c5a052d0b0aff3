// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "broker/transport.h"

#include "broker/broker_address.h"
#include "broker/clock.h"
#include "broker/form_body.h"
#include "broker/web_browser.h"
#include "core/app_state.h"
#include "core/settings.h"
#include "core/trace.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace ombra {

namespace {

// The header of every navigation; a GET carries no body, so only a POST sends it.
const QString FormHeader = QStringLiteral("Content-Type: application/x-www-form-urlencoded\r\n");

constexpr qint64 WaitLimitMsecs = 15'000;
constexpr int PollMsecs = 100;
// A poll end is skipped only with more than this left before the deadline, so that the time-out
// cannot fall between the skipped end and the one after it.
constexpr qint64 DeadlineMarginMsecs = 1'000;
constexpr int SecondsPerDay = 24 * 60 * 60;

// How a wait ends; None while it goes on.
enum class WaitEnd { None, Page, ConnectFailed, TimedOut, WindowGone };

} // namespace

// The polls of one wait: the program goes on (timers, input, the browser's events) for 100 ms
// each, instead of sleeping through them. One loop and one timer serve all of a wait's polls.
// Leaving the loop wakes the thread once more, so while this loop is the innermost one a poll
// that ends goes straight on to the next inside it; under a loop opened during a poll (another
// wait, a dialog) it is left, and the wait goes on once control is back in it.
class Transport::Polls final {
public:
    // afterPoll looks at the wait after each poll, and may end it. endIsKnown tells, once a page
    // has completed during a poll, whether the end of that poll can only find the page complete
    // and go on.
    Polls(std::function<WaitEnd()> afterPoll, std::function<bool()> endIsKnown)
        : m_afterPoll(std::move(afterPoll))
        , m_endIsKnown(std::move(endIsKnown))
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_loop, [this] { pollEnded(); });
    }

    WaitEnd run()
    {
        m_ownLevel = QThread::currentThread()->loopLevel() + 1;
        do {
            m_timer.start(PollMsecs);
            m_loop.exec();
        } while (m_end == WaitEnd::None && goesOn());
        return m_end;
    }

    // A page completed during the poll under way. When the end of the poll can only find it
    // complete and go on, the thread sleeps through that end and the poll runs on to the end
    // after it: the skipped end is looked at there, or as soon as anything it looks at is about
    // to change (beforeChange). A refresh then wakes the thread once less.
    void pageCompleted()
    {
        if (m_skipping || !m_timer.isActive() || !m_endIsKnown())
            return;
        const int left = m_timer.remainingTime();
        m_skippedEnd = QDeadlineTimer(left, Qt::PreciseTimer);
        m_skipping = true;
        m_timer.start(left + PollMsecs);
    }

    // What the polls look at is about to change: a skipped end that has passed is looked at now,
    // with what it would have found; one still ahead wakes the thread after all.
    void beforeChange()
    {
        if (!m_skipping)
            return;
        if (!m_skippedEnd.hasExpired()) {
            m_skipping = false;
            m_timer.start(int(m_skippedEnd.remainingTime()));
        } else if (!lookAtSkippedEnd()) {
            m_timer.stop();
            m_loop.quit();
        }
    }

private:
    void pollEnded()
    {
        const bool goingOn = lookAtSkippedEnd();
        if (goingOn && QThread::currentThread()->loopLevel() == m_ownLevel && goesOn()) {
            m_timer.start(PollMsecs);
            return;
        }
        m_loop.quit();
    }

    // True when the wait goes on after a skipped end, or when no end was skipped.
    bool lookAtSkippedEnd() { return !std::exchange(m_skipping, false) || goesOn(); }

    bool goesOn()
    {
        m_end = m_afterPoll();
        return m_end == WaitEnd::None;
    }

    std::function<WaitEnd()> m_afterPoll;
    std::function<bool()> m_endIsKnown;
    QEventLoop m_loop;
    QTimer m_timer;
    QDeadlineTimer m_skippedEnd;
    bool m_skipping = false;
    int m_ownLevel = 0;
    WaitEnd m_end = WaitEnd::None;
};

Transport::Transport(WebBrowser& browser, const Settings& settings, AppState& state,
                     const Clock& clock, std::function<void()> endProgram)
    : m_browser(browser)
    , m_settings(settings)
    , m_state(state)
    , m_clock(clock)
    , m_endProgram(std::move(endProgram))
{
    setPageCheck({});
    // NavigateComplete2 needs no handling: the page check runs when the document completes.
    connect(&m_browser, &WebBrowser::DocumentComplete, this,
            &Transport::WebBrowser1_DocumentComplete);
    connect(&m_browser, &WebBrowser::NavigateError, this, [this](const ErrorState& error) {
        Trace_Error(m_settings, error, u"WebBrowser1_NavigateError");
    });
    connect(&m_browser, &WebBrowser::readyStateAboutToChange, this, &Transport::beforeWaitsChange);
}

Transport::~Transport() = default;

void Transport::setMainWindow(TransportWindow* window)
{
    if (!window)
        beforeWaitsChange();
    m_window = window;
}

void Transport::beforeWaitsChange()
{
    for (Polls* polls : std::as_const(m_waits))
        polls->beforeChange();
}

void Transport::setPageCheck(std::function<void()> pageCheck)
{
    if (!pageCheck)
        pageCheck = [this] {
            m_state.LastPageHtml = m_browser.bodyHtml();
        };
    m_pageCheck = std::move(pageCheck);
}

void Transport::Webbrowser_Get(const QString& address)
{
    trapped(m_settings, u"Webbrowser_Get", [&] {
        navigate(address, {});
        m_browser.setVisible(true);
        if (m_window)
            m_window->bringText1ToFront();
        データ受信();
    });
}

void Transport::Webbrowser_Post(const QString& address, const QStringList& names,
                                const QStringList& values)
{
    trapped(m_settings, u"Webbrowser_Post", [&] {
        const QByteArray body = formBody(names, values);
        navigate(address, body);
        データ受信();
    });
}

qint32 Transport::Stopwatch(QStringView mode)
{
    // The time of day in whole seconds, as the old clock had it.
    const QTime now = m_clock.timeOfDay();
    const QTime second(now.hour(), now.minute(), now.second());
    if (mode == u"Reset") {
        m_stopwatchStart = second;
        return 0;
    }
    const int elapsed = m_stopwatchStart.secsTo(second);
    return (elapsed % SecondsPerDay + SecondsPerDay) % 60;
}

QString Transport::timeoutText()
{
    return QStringLiteral("タイムアウトしました。");
}

QString Transport::connectFailedText()
{
    return QStringLiteral("接続できませんでした。");
}

void Transport::navigate(const QString& address, const QByteArray& postData)
{
    // No address: BrokerHost is not set. Nothing is sent.
    if (address.isEmpty())
        throw OmbraError::invalidProcedureCall();
    useBrokerAuthorities();
    m_browser.Navigate(address, 0, {}, postData, FormHeader);
}

void Transport::データ受信()
{
    trapped(m_settings, u"データ受信", [&] {
        const qint64 deadline = m_clock.steadyMsecs() + WaitLimitMsecs;
        // The completion is used one poll after it is seen, so that the page-complete handling
        // has run by the time the body is read.
        bool complete = false;
        const auto beforePoll = [&] {
            complete = m_browser.ReadyState() == WebBrowser::ReadyStateComplete;
            // A failed connection brings no page, ever: the wait ends at once.
            if (m_browser.navigationFailed())
                return WaitEnd::ConnectFailed;
            if (deadline < m_clock.steadyMsecs())
                return WaitEnd::TimedOut;
            return WaitEnd::None;
        };
        WaitEnd end = beforePoll();
        if (end == WaitEnd::None) {
            Polls polls(
                [&] {
                    // The main window was closed during the poll; its unload handler has saved
                    // the settings. Nothing of the page is handled any more.
                    if (!m_window)
                        return WaitEnd::WindowGone;
                    return complete ? WaitEnd::Page : beforePoll();
                },
                [&] {
                    // The skipped end and the one after it fall well before the deadline.
                    return !complete && m_window && !m_browser.navigationFailed() &&
                           m_browser.ReadyState() == WebBrowser::ReadyStateComplete &&
                           m_clock.steadyMsecs() + DeadlineMarginMsecs < deadline;
                });
            m_waits.append(&polls);
            const auto unlisted = qScopeGuard([&] { m_waits.removeOne(&polls); });
            end = polls.run();
        }
        switch (end) {
        case WaitEnd::Page:
            m_state.LastPageHtml = m_browser.bodyHtml();
            return;
        case WaitEnd::ConnectFailed:
            endWithoutPage(connectFailedText());
            return;
        case WaitEnd::TimedOut:
            endWithoutPage(timeoutText());
            return;
        case WaitEnd::WindowGone:
            m_endProgram();
            return;
        case WaitEnd::None: // the polls end with one of the others
            return;
        }
    });
}

// No page check runs for a wait that brought no page: the user is told in one line, rather than
// left looking at the last quote as if it were current. The editor view never shows it.
void Transport::endWithoutPage(const QString& line)
{
    m_state.LastPageHtml = line;
    if (m_window && m_state.DisplayMode != EditorView)
        m_window->showWaitStatus(line);
}

void Transport::WebBrowser1_DocumentComplete()
{
    trapped(m_settings, u"WebBrowser1_DocumentComplete", [&] { m_pageCheck(); });
    for (Polls* polls : std::as_const(m_waits))
        polls->pageCompleted();
}

void Transport::useBrokerAuthorities()
{
    const QString path = m_settings.text(SettingKey::BrokerCA);
    if (path == m_authoritiesPath)
        return;
    m_authoritiesPath = path;
    if (!m_browser.trustAuthoritiesIn(path))
        Trace_Error(m_settings, {53, QStringLiteral("No certificate in the BrokerCA file")},
                    u"Read_BrokerCA");
}

void endProgramNow()
{
    std::fflush(nullptr);
    std::_Exit(0);
}

} // namespace ombra
