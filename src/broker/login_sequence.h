// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QString>
#include <QtGlobal>

namespace ombra {

class Settings;
enum class SettingKey : int;
class StatusWindow;
class Transport;
class WebBrowser;
struct AppState;

// The login run: the site's top page, then the login form posted once or twice with the saved
// ID and password, while the page check reports the progress in Text1. The site keeps the
// login in the browser's cookies. BusyFlag holds off the searches, the builder and the login
// dialog for the whole run.
class LoginSequence final {
    Q_DISABLE_COPY_MOVE(LoginSequence)

public:
    LoginSequence(Settings& settings, AppState& state, Transport& transport, WebBrowser& browser);

    // The main window's text box; cleared when the window is unloaded.
    void setWindow(StatusWindow* window) { m_window = window; }

    // One run with the ID_1 and Pass in memory.
    void Login();
    // The status the login button shows once the run is over. A password the site refused is
    // forgotten in the settings file (kept in memory); one that never reached it is kept.
    void showFinalStatus();

    qint32 loginCount() const { return m_loginCount; }

private:
    void postLoginForm();
    // The ID or password of the setting, as it was typed.
    QString plain(SettingKey key) const;
    void show(const QString& status);

    Settings& m_settings;
    AppState& m_state;
    Transport& m_transport;
    WebBrowser& m_browser;
    StatusWindow* m_window = nullptr;
    // Runs since start-up; a run never starts a second one of its own.
    qint32 m_loginCount = 0;
};

} // namespace ombra
