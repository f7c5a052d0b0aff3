// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/ombra_application.h"

#include "analysis/page_check.h"
#include "core/text_services.h"
#include "core/trace.h"
#include "ui/login/dlog_user.h"
#include "ui/main/form1.h"
#include "ui/mini/form2.h"
#include "ui/settings/dlog_config.h"
#include "ui/windows_fonts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>

namespace ombra {

namespace {

// Unloads a window whatever happens: a failure to close one never keeps the others loaded.
template <typename Window> void unload(std::unique_ptr<Window> window)
{
    if (!window)
        return;
    Window* released = window.release();
    try {
        released->hide();
    } catch (...) {
    }
    released->deleteLater();
}

} // namespace

OmbraApplication::OmbraApplication(ProgramLocation location, const Clock& clock)
    : m_location(std::move(location))
    , m_transport(m_browser, m_settings, m_state, clock, endProgramNow)
    , m_login(m_settings, m_state, m_transport, m_browser)
{
    substituteWindowsFonts();
    m_transport.setPageCheck([this] { checkPage(); });
    QObject::connect(&m_browser, &WebBrowser::navigationStarted, &m_browser,
                     [this] { m_errorAnswer = false; });
    QObject::connect(&m_browser, &WebBrowser::NavigateError, &m_browser,
                     [this] { m_errorAnswer = true; });
}

OmbraApplication::~OmbraApplication()
{
    // Windows unloaded during the run are deleted here at the latest.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void OmbraApplication::start()
{
    m_form1 = std::make_unique<Form1>(m_settings, m_state, m_quote, m_browser, m_transport);
    // Every orderly end, from whichever window, runs through the main window's unload handling.
    m_form2.setMaker([this] {
        auto mini = std::make_unique<Form2>(m_settings, m_state);
        mini->setWindows(m_form1.get(), &m_dlogConfig);
        mini->setUnloadHandler([this] { Form_Unload(); });
        m_form1->bringUpToDate(*mini);
        return mini;
    });
    m_dlogConfig.setMaker([this] {
        return std::make_unique<DlogConfig>(DlogConfigContext{
            m_settings, m_state, m_transport, *m_form1, *m_form2.get(), m_location.folder});
    });
    m_dlogUser.setMaker([this] {
        auto login = std::make_unique<DlogUser>(m_settings, m_state, m_login);
        // The login dialog's close box unloads the main window, which ends the program.
        login->setUnloadHandler([this] {
            if (m_form1)
                m_form1->close();
        });
        return login;
    });

    m_form1->setMiniWindow(&m_form2);
    m_form1->setSettingsDialog(&m_dlogConfig);
    m_form1->setLoginDialog(&m_dlogUser);
    m_form1->setUnloadHandler([this] { Form_Unload(); });
    m_transport.setMainWindow(m_form1.get());
    m_login.setWindow(m_form1.get());
    Form_Load();
    m_form1->show();
}

Form2* OmbraApplication::form2()
{
    return m_form2.get();
}

DlogConfig* OmbraApplication::dlogConfig()
{
    return m_dlogConfig.get();
}

DlogUser* OmbraApplication::dlogUser()
{
    return m_dlogUser.get();
}

void OmbraApplication::Form_Load()
{
    m_state.LoginState = true;
    Read_IniFile(m_settings, m_state, m_location);
    m_form1->InitForm();
    m_form1->InitStockCB();
    m_state.ComputerName = Get_ComputerName();
}

void OmbraApplication::checkPage()
{
    if (!m_form1) {
        m_state.LastPageHtml = m_browser.bodyHtml();
        return;
    }
    // An error status of the broker is shown like any page it sends, but does not switch auto
    // refresh off as an unknown page would: the next refresh tries again.
    const bool errorAnswer = std::exchange(m_errorAnswer, false);
    const bool autoRefresh = m_form1->ck自動更新->isChecked();
    QuoteContext context{m_state, m_settings, m_quote, *m_form1, m_location.folder};
    Check_Page(context, m_browser.bodyHtml());
    if (errorAnswer)
        m_form1->setAutoRefresh(autoRefresh);
}

void OmbraApplication::Form_Unload()
{
    if (!m_form1)
        return; // already unloaded
    ErrorState error;
    try {
        // A minimised or maximised window keeps the place it was last restored to.
        if (!(m_form1->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
            m_settings.setText(SettingKey::Position, m_form1->positionText());
        m_settings.setText(SettingKey::Stock, m_form1->stockText());
        Save_IniFile(m_settings);
        m_form1->stopTimers();
    } catch (const OmbraError& e) {
        error = e.state();
    }
    m_transport.setMainWindow(nullptr); // a wait in progress now ends the program
    m_login.setWindow(nullptr);
    unload(std::move(m_form1));
    unload(m_form2.unload());
    unload(m_dlogConfig.unload());
    unload(m_dlogUser.unload());
    Trace_Error(m_settings, error, u"Form_Unload");
    QCoreApplication::quit();
}

} // namespace ombra
