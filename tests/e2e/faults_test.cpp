// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
//
// A hostile network, met through the windows: after each fault the program still answers the
// next search and its close box still saves every setting.
#include "program_on_desktop.h"

#include <QFile>

namespace e2e {
namespace {

const QString Toyota = QStringLiteral("トヨタ自動車");
const QString Sony = QStringLiteral("ソニーグループ");

// Logged in and showing a stock, as a fault finds the user.
class Faults : public ProgramOnDesktop {
protected:
    void loggedInWithAStock()
    {
        ASSERT_FALSE(startProgram().isEmpty());
        ASSERT_TRUE(logIn());
        ASSERT_TRUE(searchCode(QStringLiteral("7203")));
        ASSERT_TRUE(waitForTextContaining(Toyota, 20s));
    }

    // The next search shows its stock, and the close box saves both codes.
    void stillAnswersAndKeepsEverything()
    {
        ASSERT_TRUE(searchCode(QStringLiteral("6758")));
        QString text;
        EXPECT_TRUE(waitForTextContaining(Sony, 30s, &text)) << text.toStdString();
        ASSERT_TRUE(closeWithCloseBox());
        const QStringList codes =
            program.settings().value(QStringLiteral("General/Stock")).split(u' ');
        EXPECT_TRUE(codes.contains(QStringLiteral("7203")) &&
                    codes.contains(QStringLiteral("6758")))
            << codes.join(u' ').toStdString();
    }
};

struct BrokerFault {
    const char* name;
    const char* action;
    const char16_t* status;         // the one line shown, if the fault brings no page
    const char16_t* part = nullptr; // what the text shows of a page that is still read
};

// Names the case in test listings, instead of its bytes.
void PrintTo(const BrokerFault& fault, std::ostream* out)
{
    *out << fault.name;
}

class BrokerFaults : public Faults, public ::testing::WithParamInterface<BrokerFault> {};

// The search page misbehaves once; the search after it is answered.
TEST_P(BrokerFaults, TheProgramAnswersTheNextSearch)
{
    ASSERT_NO_FATAL_FAILURE(loggedInWithAStock());
    const qsizetype before = broker.requests().size();
    ASSERT_TRUE(broker.control(QStringLiteral("fault?path=/bsite/price/searchStock.do&action=") +
                               QString::fromLatin1(GetParam().action)));
    ASSERT_TRUE(searchCode(QStringLiteral("9984")));
    // The wait gives up after 15 seconds at the most.
    ASSERT_TRUE(waitUntil(20s, [&] { return broker.requests().size() > before; }));
    QString shown;
    waitUntil(20s, [&] { return !(shown = mainText()).contains(Toyota); });
    std::cout << GetParam().name << ": the text box shows \"" << shown.toStdString() << "\"\n";
    if (GetParam().status) {
        EXPECT_EQ(shown, QString::fromUtf16(GetParam().status));
    }
    if (GetParam().part) {
        EXPECT_TRUE(shown.contains(QString::fromUtf16(GetParam().part)));
    }
    ASSERT_TRUE(
        broker.control(QStringLiteral("fault?path=/bsite/price/searchStock.do&action=none")));
    stillAnswersAndKeepsEverything();
    // Nor does the code the fault met take the stock shown before as its name.
    EXPECT_FALSE(program.settings().value(QStringLiteral("Alerm/9984")).contains(Toyota));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BrokerFaults,
    ::testing::Values(BrokerFault{"Hang", "hang", u"タイムアウトしました。"},
                      BrokerFault{"ResetMidPage", "reset", u"接続できませんでした。"},
                      BrokerFault{"ServerError", "500", nullptr},
                      BrokerFault{"TenMegabytePage", "huge:10485760", u"接続できませんでした。"},
                      BrokerFault{"FiveThousandCells", "cells:5000", nullptr,
                                  u"ソフトバンクグループ"},
                      BrokerFault{"BytesNotShiftJis", "badsjis", nullptr, u"ソフトバンクグループ"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Faults, TheBrokerNotRunning)
{
    broker.stop();
    ASSERT_FALSE(startProgram().isEmpty());
    ASSERT_TRUE(searchCode(QStringLiteral("7203")));
    // Still answering: F4 opens the settings dialog and closes it again.
    ASSERT_TRUE(pressKeys({QStringLiteral("F4")}));
    const auto dialog = desktop.waitForWindow(program.pid(), QStringLiteral("^Config$"), 20s);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(pressKeys({QStringLiteral("F4")}));
    EXPECT_TRUE(waitUntil(10s, [&] { return !desktop.isShown(*dialog); }));
    ASSERT_TRUE(closeWithCloseBox());
    EXPECT_EQ(program.settings().value(QStringLiteral("General/Stock")), QStringLiteral("7203"));
}

// A certificate the program does not trust: the password never leaves it.
TEST_F(Faults, AnUntrustedCertificateGetsNothing)
{
    const QString stranger = program.folder() + QStringLiteral("/stranger.pem");
    QFile::copy(QStringLiteral(":/nothing"), stranger); // no authority at all in the file
    program.writeSettings(QStringLiteral("[General]\r\nBrokerHost=%1\r\nBrokerCA=%2\r\n")
                              .arg(broker.address(), stranger));
    ASSERT_FALSE(startProgram().isEmpty());
    ASSERT_TRUE(submitLogin());
    QString text;
    EXPECT_TRUE(waitForText(
        30s, [](const QString& shown) { return shown == QStringLiteral("接続できませんでした。"); },
        &text))
        << text.toStdString();
    for (const QString& request : broker.requests())
        EXPECT_FALSE(request.contains(QStringLiteral("https"))) << request.toStdString();
    ASSERT_TRUE(closeWithCloseBox());
}

class SessionExpiry : public Faults {};

// The session ends while auto refresh runs: the program says so in one line and stops
// refreshing; a new login brings the quotes back.
TEST_F(SessionExpiry, InTheMiddleOfAutoRefresh)
{
    writeSettings(QStringLiteral("RefTime=12000\r\n"));
    ASSERT_NO_FATAL_FAILURE(loggedInWithAStock());
    // From now on a session ends after 8 idle seconds, fewer than the refresh interval: auto
    // refresh meets it ended however slowly the login and the first search went before.
    ASSERT_TRUE(broker.control(QStringLiteral("session-timeout?seconds=8")));
    ASSERT_TRUE(clickAutoRefresh());
    QString text;
    // The first tick may still find the session alive; the one after it cannot.
    ASSERT_TRUE(waitForText(
        45s,
        [](const QString& shown) { return shown == QStringLiteral("ログインされていません。"); },
        &text))
        << text.toStdString();
    const qsizetype requests = broker.requests().size();
    // No refresh comes over more than one interval: watched, since an absence has no signal.
    waitUntil(13s, [] { return false; });
    EXPECT_EQ(broker.requests().size(), requests) << "auto refresh went on";
    ASSERT_TRUE(broker.control(QStringLiteral("session-timeout?seconds=600")));
    ASSERT_TRUE(logIn());
    stillAnswersAndKeepsEverything();
    EXPECT_EQ(program.settings().value(QStringLiteral("General/AutoRef")), QStringLiteral("0"));
}

} // namespace
} // namespace e2e
