// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "analysis/quote_state.h"
#include "broker/clock.h"
#include "broker/login_sequence.h"
#include "broker/transport.h"
#include "broker/web_browser.h"
#include "core/app_state.h"
#include "core/settings.h"
#include "core/settings_file.h"
#include "ui/on_demand.h"

#include <memory>

namespace ombra {

class DlogConfig;
class DlogUser;
class Form1;
class Form2;

// The program: its settings, its shared state and its four windows, from start-up to shutdown.
// The main window is made at start; the mini window and the two dialogs the first time they are
// needed.
class OmbraApplication final {
    Q_DISABLE_COPY_MOVE(OmbraApplication)

public:
    explicit OmbraApplication(ProgramLocation location = ProgramLocation::ofExecutable(),
                              const Clock& clock = Clock::system());
    ~OmbraApplication();

    // The entry routine: creates the main window and shows it, which loads it (settings,
    // set-up, computer name).
    void start();

    // The main window's unload handler: records its place and the code list, saves the
    // settings, stops the timers and unloads every window. The program then ends.
    void Form_Unload();

    Settings& settings() { return m_settings; }
    AppState& state() { return m_state; }
    QuoteState& quote() { return m_quote; }
    WebBrowser& browser() { return m_browser; }
    Transport& transport() { return m_transport; }
    LoginSequence& login() { return m_login; }
    const ProgramLocation& location() const { return m_location; }
    // Empty once the main window has been unloaded. The other windows are made when first
    // asked for.
    Form1* form1() const { return m_form1.get(); }
    Form2* form2();
    DlogConfig* dlogConfig();
    DlogUser* dlogUser();

private:
    void Form_Load();
    // What every completed page runs while the main window is loaded.
    void checkPage();

    ProgramLocation m_location;
    Settings m_settings;
    AppState m_state;
    QuoteState m_quote;
    // The browser and its transport outlive the windows: the main window may be unloaded
    // while a request waits, which then ends the program.
    WebBrowser m_browser;
    Transport m_transport;
    LoginSequence m_login;
    bool m_errorAnswer = false; // the document being completed came with an error status
    std::unique_ptr<Form1> m_form1;
    OnDemand<Form2> m_form2;
    OnDemand<DlogConfig> m_dlogConfig;
    OnDemand<DlogUser> m_dlogUser;
};

} // namespace ombra
