// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "broker/broker_address.h"
#include "broker/transport.h"
#include "broker/web_browser.h"
#include "broker_server.h"
#include "core/app_state.h"
#include "core/settings.h"
#include "test_clock.h"
#include "tls_identity.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The main window's part in a request: how often Text1 was brought in front.
class RecordingWindow final : public ombra::TransportWindow {
public:
    void bringText1ToFront() override { ++text1ToFront; }
    void showWaitStatus(const QString& line) override { statuses << line; }
    int text1ToFront = 0;
    QStringList statuses;
};

// The demo broker on a free loopback port, and a browser and transport set up against it as the
// program sets them up: BrokerHost its address, BrokerCA its authority. The test clock jumps
// one poll for every reading, about the pace of the real one.
class BrokerFixture : public ::testing::Test {
protected:
    explicit BrokerFixture(ombra::sim::SiteOptions options = {})
        : m_server(options)
    {}

    void SetUp() override
    {
        ASSERT_TRUE(m_server.listenOnLoopback());
        QFile authority(m_dir.filePath(QStringLiteral("broker-ca.pem")));
        ASSERT_TRUE(authority.open(QIODevice::WriteOnly));
        authority.write(ombra::sim::testAuthority().toPem());
        authority.close();
        m_settings.setText(ombra::SettingKey::BrokerHost,
                           QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()));
        m_settings.setText(ombra::SettingKey::BrokerCA, authority.fileName());
        m_clock.setStep(100);
        m_transport.setMainWindow(&m_window);
        m_transport.setPageCheck([this] {
            m_checkedPages.append(m_browser.bodyHtml());
            m_state.LastPageHtml = m_checkedPages.last();
        });
    }

    QString secure(const QString& path) const { return ombra::brokerAddress(m_settings, path); }
    QString plain(const QString& path) const
    {
        return ombra::brokerAddress(m_settings, path, ombra::BrokerScheme::Plain);
    }
    void logIn()
    {
        m_transport.Webbrowser_Post(secure(QStringLiteral("/bsite/visitor/loginUserCheck.do")),
                                    {QStringLiteral("username"), QStringLiteral("password")},
                                    {QStringLiteral("demo"), QStringLiteral("demo")});
    }
    const QStringList& log() { return m_server.log().lines(); }
    ombra::sim::BrokerServer m_server;
    QTemporaryDir m_dir;
    ombra::Settings m_settings;
    ombra::AppState m_state;
    TestClock m_clock;
    RecordingWindow m_window;
    int m_programEnds = 0;
    QStringList m_checkedPages;
    ombra::WebBrowser m_browser;
    ombra::Transport m_transport{m_browser, m_settings, m_state, m_clock, [this] {
                                     ++m_programEnds;
                                 }};
};
