// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
//
// This test program links the program's libraries and no Qt Network, as the program does, and
// talks to the demo broker in a process of its own: what its process maps is the program's.
#include "broker/password_protection.h"
#include "ui/ombra_application.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

using namespace Qt::StringLiterals;
using namespace ombra;

namespace {

// The network stack's libraries that this process has mapped, by name.
std::string networkLibrariesMapped()
{
    QFile maps(u"/proc/self/maps"_s);
    if (!maps.open(QIODevice::ReadOnly))
        return "(no /proc/self/maps)";
    const QString text = QString::fromLatin1(maps.readAll());
    QStringList mapped;
    for (const QString& name : {u"libQt6Network"_s, u"libssl"_s, u"libcrypto"_s,
                                u"libgssapi_krb5"_s, u"libkrb5"_s, u"libproxy"_s}) {
        if (text.contains(u'/' + name))
            mapped << name;
    }
    return mapped.join(u' ').toStdString();
}

// The demo broker as a process of its own on a free loopback port.
class BrokerSimProcess {
public:
    BrokerSimProcess()
    {
        m_process.start(QStringLiteral(OMBRA_BROKER_SIM_EXE), {});
        if (m_process.waitForReadyRead(20'000)) {
            const QString line = QString::fromLatin1(m_process.readLine());
            const auto match = QRegularExpression(u"listening on (\\S+)"_s).match(line);
            m_address = match.captured(1);
        }
    }
    ~BrokerSimProcess()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    BrokerSimProcess(const BrokerSimProcess&) = delete;
    BrokerSimProcess& operator=(const BrokerSimProcess&) = delete;

    // "127.0.0.1:PORT"; empty when it did not start.
    const QString& address() const { return m_address; }

private:
    QProcess m_process;
    QString m_address;
};

} // namespace

TEST(NetworkLoading, NothingOfTheNetworkStackIsMappedBeforeTheFirstRequest)
{
    BrokerSimProcess broker;
    ASSERT_FALSE(broker.address().isEmpty()) << "the demo broker did not start";
    QTemporaryDir dir;
    OmbraApplication app(
        ProgramLocation{dir.filePath(u"no-such/Ombra.ini"_s), dir.path(), u"ombra"_s});
    app.start();
    EXPECT_EQ(networkLibrariesMapped(), "") << "at start-up";

    Settings& settings = app.settings();
    settings.setText(SettingKey::BrokerHost, broker.address());
    settings.setText(SettingKey::BrokerCA, QStringLiteral(OMBRA_BROKER_SIM_CA));
    const QString secret = app.state().ComputerName;
    settings.setText(SettingKey::ID_1, Encrypt_Text(u"demo"_s, secret).text);
    settings.setText(SettingKey::Pass, Encrypt_Text(u"demo"_s, secret).text);
    app.login().Login();
    ASSERT_TRUE(app.state().LoginState) << qPrintable(app.state().LastPageHtml);
    EXPECT_EQ(networkLibrariesMapped(),
              "libQt6Network libssl libcrypto libgssapi_krb5 libkrb5 libproxy")
        << "after a login over https";
}
