// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVarLengthArray>

#include <functional>

namespace ombra {

class Clock;
class Settings;
class WebBrowser;
struct AppState;

// The main window, as the transport sees it.
class TransportWindow {
public:
    // Brings Text1 in front of the browser: the two share one place in the window.
    virtual void bringText1ToFront() = 0;
    // Shows the one line of a wait that ended without a page (time-out, no connection).
    virtual void showWaitStatus(const QString& line) = 0;

protected:
    ~TransportWindow() = default;
};

// Every request to the broker: a GET or a form POST that the browser performs while the caller
// waits. The wait keeps the program alive: it pumps events, so timers, keys and the browser's
// page-complete handling all run inside it, requests started there included.
//
// The transport and the browser belong to the program object and outlive the windows: the main
// window may be unloaded (and deleted) during a wait, which then ends the program.
class Transport final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Transport)

public:
    // endProgram ends the program at once, without any further page handling (the main window's
    // unload handler has saved the settings by then): endProgramNow in the program.
    Transport(WebBrowser& browser, const Settings& settings, AppState& state, const Clock& clock,
              std::function<void()> endProgram);
    ~Transport() override;

    // The main-window reference: set when the window is created, cleared by its unload handler.
    // A wait that finds it empty ends the program.
    void setMainWindow(TransportWindow* window);
    // What every completed document runs, inside the wait (the page check). Until one is set the
    // body of the page is stored in LastPageHtml.
    void setPageCheck(std::function<void()> pageCheck);

    // Returns when the page has completed (LastPageHtml holds its body), the connection has
    // failed (LastPageHtml is connectFailedText()) or the wait has timed out (timeoutText()).
    // The browser is made visible behind Text1.
    void Webbrowser_Get(const QString& address);
    // Posts names[i]=values[i] joined by "&", as code page 932 form data. Returns as the GET;
    // leaves the browser's visibility and Text1 alone.
    void Webbrowser_Post(const QString& address, const QStringList& names,
                         const QStringList& values);

    // "Reset" starts the stopwatch and gives 0; any other mode gives the seconds field (0 to 59)
    // of the time elapsed since the start, measured from midnight before the first start.
    qint32 Stopwatch(QStringView mode);

    static QString timeoutText();
    static QString connectFailedText();

private:
    class Polls;

    void navigate(const QString& address, const QByteArray& postData);
    void データ受信();
    void endWithoutPage(const QString& line);
    void WebBrowser1_DocumentComplete();
    void useBrokerAuthorities();
    // What the waits under way look at (the browser's state, the main window) is about to change.
    void beforeWaitsChange();

    WebBrowser& m_browser;
    const Settings& m_settings;
    AppState& m_state;
    const Clock& m_clock;
    std::function<void()> m_endProgram;
    std::function<void()> m_pageCheck;
    TransportWindow* m_window = nullptr;
    // The waits under way, the innermost last.
    QVarLengthArray<Polls*, 2> m_waits;
    QString m_authoritiesPath;
    QTime m_stopwatchStart{0, 0};
};

// Ends the program at once, as the wait must when the main window was closed during it: output
// is flushed, nothing else runs (the settings were saved by the unload handler).
[[noreturn]] void endProgramNow();

} // namespace ombra
