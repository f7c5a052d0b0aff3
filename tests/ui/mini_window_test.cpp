// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "broker_server.h"
#include "program_fixture.h"
#include "tls_identity.h"

#include "ui/login/dlog_user.h"
#include "ui/main/form1.h"
#include "ui/mini/form2.h"
#include "ui/settings/dlog_config.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <functional>

using namespace ombra;
using enum SettingKey;

namespace {

class MiniWindowTest : public ProgramFixture {
protected:
    Form1& main() { return *m_app->form1(); }
    Form2& mini() { return *m_app->form2(); }
    // The main window's double-click on its text: the mini window shows in its place.
    void handOver() { QTest::mouseDClick(main().Text1->viewport(), Qt::LeftButton); }
};

} // namespace

TEST_F(MiniWindowTest, ABorderlessWindowWithItsControlsOverTheTextsCorner)
{
    start();
    EXPECT_TRUE(mini().windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(mini().windowFlags().testFlag(Qt::Tool)) << "no taskbar button";
    EXPECT_EQ(mini().geometry(), twips::toPixels(QRect(14625, 10500, 2070, 2070)));
    EXPECT_EQ(mini().Text1->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(mini().Text1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(mini().Text1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(mini().ck手前表示->isChecked());

    handOver();
    mini().moveToTwips(3000, 3000, 3000, 1500);
    EXPECT_EQ(mini().Text1->geometry(), QRect(QPoint(0, 0), mini().size())) << "fills the window";
    const int width = twips::fromPixels(mini().width());
    const struct {
        QWidget* control;
        int left;
    } corner[] = {{mini().ck手前表示, width - 200},
                  {mini().ck自動更新, width - 380},
                  {mini().btnメインウィンドウ表示, width - 560}};
    const QObjectList& stacking = mini().children();
    for (const auto& c : corner) {
        EXPECT_EQ(c.control->pos(), QPoint(twips::toPixels(c.left), twips::toPixels(-10)))
            << c.control->objectName().toStdString();
        EXPECT_GT(stacking.indexOf(c.control), stacking.indexOf(mini().Text1)) << "over the text";
    }
}

TEST_F(MiniWindowTest, BackToTheMainWindowAtTheMiniWindowsPlace)
{
    writeIni("[General]\r\nPosition=1500 1200 6120 4905\r\nWinPos=1\r\n");
    start();
    const struct {
        const char* name;
        qint16 mode;
        QPoint miniAt; // twips
        QPoint mainAt; // twips, the main window's place after the way back
        bool maximised;
    } cases[] = {
        {"stock view", StockView, {4500, 6000}, {4400, 5310}, false},
        {"list view", ListView1, {4500, 6000}, {4400, 5510}, false},
        {"above the screen", StockView, {4500, 600}, {4400, 0}, false},
        {"just at the top", StockView, {4500, 690}, {4400, 0}, false},
        {"maximised", StockView, {4500, 6000}, {}, true},
    };
    for (const bool button : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (button ? ", button" : ", double-click"));
            main().showNormal();
            if (c.maximised)
                main().showMaximized();
            const QPoint mainBefore = main().pos();
            m_app->state().DisplayMode = c.mode;
            handOver();
            ASSERT_TRUE(mini().isVisible());
            m_app->dlogConfig()->show();
            mini().move(twips::toPixels(c.miniAt.x()), twips::toPixels(c.miniAt.y()));

            if (button)
                QTest::mouseClick(mini().btnメインウィンドウ表示, Qt::LeftButton);
            else
                QTest::mouseDClick(mini().Text1->viewport(), Qt::LeftButton);
            EXPECT_FALSE(mini().isVisible());
            EXPECT_TRUE(main().isVisible());
            EXPECT_EQ(main().isMinimized(), !button);
            EXPECT_EQ(m_app->dlogConfig()->isVisible(), button) << "the button leaves the dialog";
            EXPECT_EQ(main().pos(), c.maximised ? mainBefore
                                                : QPoint(twips::toPixels(c.mainAt.x()),
                                                         twips::toPixels(c.mainAt.y())));
            EXPECT_TRUE(main().windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "WinPos 1";
            m_app->dlogConfig()->hide();
        }
    }
}

TEST_F(MiniWindowTest, TheWindowFollowsTheTextDraggedWithTheLeftButton)
{
    start();
    handOver();
    mini().move(300, 200);
    QWidget* text = mini().Text1->viewport();
    QTest::mousePress(text, Qt::RightButton, {}, {20, 20});
    QTest::mouseMove(text, {40, 30});
    QTest::mouseRelease(text, Qt::RightButton, {}, {40, 30});
    EXPECT_EQ(mini().pos(), QPoint(300, 200)) << "only the left button drags";

    QTest::mousePress(text, Qt::LeftButton, {}, {20, 20});
    QTest::mouseMove(text, {50, 35});
    EXPECT_EQ(mini().pos(), QPoint(330, 215));
    QTest::mouseMove(text, {10, 20});
    EXPECT_EQ(mini().pos(), QPoint(320, 215));
    QTest::mouseRelease(text, Qt::LeftButton, {}, {20, 20});
    QTest::mouseMove(text, {60, 60});
    EXPECT_EQ(mini().pos(), QPoint(320, 215)) << "the release ends the drag";
}

TEST_F(MiniWindowTest, TheAutoRefreshBoxMirrorsTheMainWindowsBothWays)
{
    OmbraApplication& app = start();
    for (const bool fromMini : {true, false}) {
        for (const bool on : {true, false}) {
            QCheckBox* from = fromMini ? mini().ck自動更新 : main().ck自動更新;
            QCheckBox* to = fromMini ? main().ck自動更新 : mini().ck自動更新;
            from->setChecked(on);
            EXPECT_EQ(to->isChecked(), on) << fromMini;
            EXPECT_EQ(app.settings().number(AutoRef), on ? 1 : 0);
        }
    }
}

TEST_F(MiniWindowTest, ItsOwnAlwaysOnTopBoxAppliesToItselfAndTheSettingsDialog)
{
    writeIni("[General]\r\nWinPos=1\r\n");
    OmbraApplication& app = start();
    handOver();
    const auto onTop = [](const QWidget* window) {
        return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    };
    EXPECT_TRUE(onTop(&mini()));
    mini().ck手前表示->setChecked(false);
    EXPECT_FALSE(onTop(&mini()));
    EXPECT_FALSE(onTop(app.dlogConfig()));
    EXPECT_TRUE(mini().isVisible());
    EXPECT_TRUE(onTop(&main())) << "the main window keeps its own switch";
    EXPECT_EQ(app.settings().number(WinPos), 1);
    mini().ck手前表示->setChecked(true);
    EXPECT_TRUE(onTop(&mini()));
    EXPECT_TRUE(onTop(app.dlogConfig()));
}

TEST_F(MiniWindowTest, F4PutsTheSettingsDialogBesideTheMiniWindow)
{
    writeIni("[General]\r\nWinPos=1\r\n");
    start();
    handOver();
    mini().moveToTwips(0, 3000, 2070, 2070);
    DlogConfig& dialog = *m_app->dlogConfig();
    dialog.setFixedSize(466, 300); // the dialog keeps the size it is given
    dialog.show();                 // its frame is known once it has been shown
    dialog.hide();
    ASSERT_EQ(dialog.frameGeometry().width(), 470) << "7050 twips wide with its frame";
    ASSERT_EQ(mini().screen()->geometry().width(), 800) << "a screen 12000 twips wide";
    const struct {
        const char* name;
        int miniLeft;
        int dialogLeft;
    } cases[] = {
        {"right of it", 1500, 1500 + 2070},
        {"left of it, 50 twips apart", 9930, 9930 - 7050 - 50},
        {"against the right edge", 4500, 12000 - 7050},
        {"right edge when 150 twips or less remain left", 7200, 12000 - 7050},
    };
    bool autoRefresh = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mini().move(twips::toPixels(c.miniLeft), twips::toPixels(3000));
        mini().ck手前表示->setChecked(false);
        autoRefresh = !autoRefresh;
        mini().ck自動更新->setChecked(autoRefresh);
        QTest::keyClick(mini().Text1, Qt::Key_F4);
        ASSERT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.pos(), QPoint(twips::toPixels(c.dialogLeft), twips::toPixels(3000)));
        EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(dialog.ck自動更新->isChecked(), autoRefresh);
        EXPECT_TRUE(dialog.ck手前表示->isChecked()) << "its own box shows WinPos, not this box";
        QTest::keyClick(mini().Text1, Qt::Key_F4);
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST_F(MiniWindowTest, FunctionKeysWithoutAnActionChangeNothing)
{
    OmbraApplication& app = start();
    handOver();
    for (const Qt::Key key :
         {Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F9, Qt::Key_F10, Qt::Key_F11, Qt::Key_F12}) {
        QTest::keyClick(mini().Text1, key);
        EXPECT_EQ(app.state().DisplayMode, StockView) << key;
        EXPECT_TRUE(mini().isVisible()) << key;
        EXPECT_FALSE(main().isVisible()) << key;
        EXPECT_FALSE(app.dlogConfig()->isVisible()) << key;
    }
}

TEST_F(MiniWindowTest, EscOrClosingTheMiniWindowEndsTheProgramWithTheSettingsSaved)
{
    for (const bool esc : {true, false}) {
        SCOPED_TRACE(esc ? "Esc" : "close");
        writeIni("[General]\r\nStock=1234\r\n");
        OmbraApplication& app = start();
        main().StockCB->addItem(QStringLiteral("5678"));
        handOver();
        mini().ck自動更新->setChecked(true);
        if (esc)
            QTest::keyClick(mini().Text1, Qt::Key_Escape);
        else
            mini().close();
        EXPECT_FALSE(app.form1()) << "the main window was unloaded";
        EXPECT_FALSE(app.form2());
        EXPECT_EQ(general("Stock"), QStringLiteral("1234 5678"));
        EXPECT_EQ(general("AutoRef"), QStringLiteral("1"));
        m_app.reset();
    }
}

TEST_F(MiniWindowTest, TheOtherWindowsEndTheProgramThroughTheMainWindowsUnload)
{
    const struct {
        const char* name;
        std::function<void(OmbraApplication&)> end;
    } ways[] = {
        {"Esc in the settings dialog with only the mini window showing",
         [](OmbraApplication& app) {
             QTest::keyClick(app.form2()->Text1, Qt::Key_F4);
             ASSERT_TRUE(app.dlogConfig()->isVisible());
             QTest::keyClick(app.dlogConfig(), Qt::Key_Escape);
         }},
        {"the login dialog's close box",
         [](OmbraApplication& app) {
             app.dlogUser()->close();
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        writeIni("[General]\r\nStock=1234\r\n");
        OmbraApplication& app = start();
        main().StockCB->addItem(QStringLiteral("5678"));
        handOver();
        way.end(app);
        EXPECT_FALSE(app.form1()) << "the main window was unloaded";
        EXPECT_EQ(general("Stock"), QStringLiteral("1234 5678")) << "and the settings saved";
        m_app.reset();
    }
}

TEST_F(MiniWindowTest, AClickInTheTextStopsTheAlarm)
{
    OmbraApplication& app = start();
    handOver();
    app.state().AlarmFlag = true;
    QTest::mouseClick(mini().Text1->viewport(), Qt::LeftButton);
    EXPECT_FALSE(app.state().AlarmFlag);
}

TEST_F(MiniWindowTest, F5ToF8AskTheMainWindowsRequests)
{
    sim::BrokerServer broker{sim::SiteOptions{}};
    ASSERT_TRUE(broker.listenOnLoopback());
    const QString authority = filePath(QStringLiteral("broker-ca.pem"));
    writeFile(QStringLiteral("broker-ca.pem"), sim::testAuthority().toPem());
    writeIni("[General]\r\nStock=7203\r\nList1=000001\r\nList2=000002\r\nList3=000003\r\n"
             "BrokerHost=127.0.0.1:" +
             QByteArray::number(broker.serverPort()) + "\r\nBrokerCA=" + authority.toUtf8() +
             "\r\n");
    OmbraApplication& app = start();
    main().Timer1.stop();
    main().StockCB->setEditText(QStringLiteral("7203"));
    handOver();
    // The requests the broker saw for one key, by their paths.
    const auto requestsFor = [&](Qt::Key key) {
        const qsizetype before = broker.log().lines().size();
        QTest::keyClick(mini().Text1, key);
        QStringList paths;
        for (const QString& line : broker.log().lines().mid(before))
            paths << line.section(u' ', 2, 2);
        return paths;
    };
    const QString list = QStringLiteral("/bsite/member/portfolio/registeredStockList.do");

    EXPECT_EQ(requestsFor(Qt::Key_F5), QStringList{QStringLiteral("/bsite/price/searchStock.do")});
    EXPECT_EQ(app.state().DisplayMode, StockView);
    for (const auto& [key, mode] :
         {std::pair{Qt::Key_F6, ListView1}, {Qt::Key_F7, ListView2}, {Qt::Key_F8, ListView3}}) {
        EXPECT_EQ(requestsFor(key), QStringList{list}) << mode;
        EXPECT_EQ(app.state().DisplayMode, mode);
        EXPECT_TRUE(mini().Text1->toPlainText().startsWith(u'\n')) << "an empty first line";
    }
    EXPECT_EQ(requestsFor(Qt::Key_F5), QStringList()) << "F5 does not refresh a list";
    EXPECT_TRUE(mini().isVisible());
}
