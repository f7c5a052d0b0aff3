// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "broker/login_sequence.h"

#include "broker/broker_address.h"
#include "broker/login_texts.h"
#include "broker/password_protection.h"
#include "broker/status_window.h"
#include "broker/transport.h"
#include "broker/web_browser.h"
#include "core/app_state.h"
#include "core/profile_file.h"
#include "core/settings.h"
#include "core/trace.h"

namespace ombra {

using namespace Qt::StringLiterals;
using namespace login;

namespace {

const QString TopPath = u"/bsite/visitor/top.do"_s;
const QString LoginPath = u"/bsite/visitor/loginUserCheck.do"_s;
// What the protection gives back for a value it refuses to hand out.
const QString RefusedValue = u"#Error"_s;

// The lines a request leaves in LastPageHtml when no page came: the site was not asked, or
// did not answer. They say nothing about the password.
bool isNetworkLine(const QString& page)
{
    return page == Transport::timeoutText() || page == Transport::connectFailedText() ||
           page == brokerHostMissingText();
}

void forgetSavedPassword(const Settings& settings)
{
    Write_IniString(settings.iniPath(), u"User"_s, u"Pass"_s, QString());
}

} // namespace

LoginSequence::LoginSequence(Settings& settings, AppState& state, Transport& transport,
                             WebBrowser& browser)
    : m_settings(settings)
    , m_state(state)
    , m_transport(transport)
    , m_browser(browser)
{}

void LoginSequence::Login()
{
    trapped(m_settings, u"Login", [&] {
        m_state.LoginState = false;
        m_state.BusyFlag = true;
        m_state.DisplayMode = LoginRun;
        show(LoggingIn);
        ++m_loginCount;
        if (!brokerHostSet(m_settings)) {
            m_state.LastPageHtml = brokerHostMissingText();
            return;
        }

        // A top page that came within about a second is followed by the login form at once;
        // a slow one only after the browser is shown, and only when it did not land already.
        m_transport.Stopwatch(u"Reset");
        m_transport.Webbrowser_Get(brokerAddress(m_settings, TopPath, BrokerScheme::Plain));
        bool posted = false;
        if (m_transport.Stopwatch(u"Lap") <= 1) {
            postLoginForm();
            posted = true;
            show(SendingLogin);
        }
        m_browser.setVisible(true);

        const bool refused = plain(SettingKey::ID_2) == RefusedValue ||
                             plain(SettingKey::Pass) == RefusedValue ||
                             plain(SettingKey::ID_1) == RefusedValue;
        if (refused) {
            m_settings.setText(SettingKey::ID_1, QString());
            forgetSavedPassword(m_settings);
            m_state.LoginState = false;
            return;
        }
        // A form that went out and got no answer may still have reached the broker, which would
        // count a second one as another login attempt: it is not sent again.
        const bool unanswered = posted && isNetworkLine(m_state.LastPageHtml);
        if (!m_state.LastPageHtml.contains(LandingMarker) && !unanswered)
            postLoginForm();
        if (m_state.LastPageHtml.contains(LandingMarker))
            m_state.LoginState = true;
    });
    m_state.BusyFlag = false;
    m_state.DisplayMode = StockView;
}

void LoginSequence::showFinalStatus()
{
    const QString& page = m_state.LastPageHtml;
    if (m_state.LoginState) {
        show(LoginComplete);
    } else if (page.contains(LandingMarker)) {
        m_state.LoginState = true;
        show(LoginComplete);
    } else if (page.contains(MaintenanceMarker)) {
        show(Maintenance);
    } else if (isNetworkLine(page)) {
        // The site never judged the password: a network fault is not a wrong password.
        show(page);
    } else {
        show(AuthenticationFailed);
        forgetSavedPassword(m_settings);
    }
}

void LoginSequence::postLoginForm()
{
    // The password goes to the https address only.
    m_transport.Webbrowser_Post(brokerAddress(m_settings, LoginPath, BrokerScheme::Secure),
                                {u"username"_s, u"password"_s},
                                {plain(SettingKey::ID_1), plain(SettingKey::Pass)});
}

QString LoginSequence::plain(SettingKey key) const
{
    return Decrypt_Text(m_settings.text(key), m_state.ComputerName, &m_settings);
}

void LoginSequence::show(const QString& status)
{
    if (m_window)
        m_window->setText1(status);
}

} // namespace ombra
