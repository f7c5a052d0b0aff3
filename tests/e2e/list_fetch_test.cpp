// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/settings_dialog_fixture.h"

#include "broker/broker_address.h"
#include "broker/transport.h"
#include "broker_server.h"
#include "core/app_state.h"
#include "core/settings.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

using namespace ombra;
using enum SettingKey;

// The program against the demo broker on a free loopback port, with a catalogue from an
// earlier fetch and list 1 chosen for F7.
class ListFetchTest : public SettingsDialogTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_broker.listenOnLoopback());
        start(u"[General]\r\nBrokerHost=127.0.0.1:%1\r\nBrokerCA=%2\r\n"
              "ListList=000009古い 000008リスト\r\nList2=000001\r\n"_qs.arg(m_broker.serverPort())
                  .arg(QStringLiteral(OMBRA_BROKER_SIM_CA)));
        app().transport().setPageCheck([this] {
            m_fetchFlagSeen = app().state().ListFetchFlag;
            app().state().LastPageHtml = app().browser().bodyHtml();
        });
        open();
        dialog().TabStrip->setCurrentIndex(4);
    }

    void logIn()
    {
        app().transport().Webbrowser_Post(
            brokerAddress(settings(), u"/bsite/visitor/loginUserCheck.do"),
            {u"username"_qs, u"password"_qs}, {u"demo"_qs, u"demo"_qs});
    }
    QString text1() { return form1().Text1->toPlainText(); }
    void expectListsAsBefore()
    {
        EXPECT_EQ(settings().text(ListList), u"000009古い 000008リスト"_qs);
        for (QComboBox* box : dialog().listBoxes())
            EXPECT_EQ(itemTexts(*box), (QStringList{u"古い"_qs, u"リスト"_qs}));
    }

    sim::BrokerServer m_broker{sim::SiteOptions{}};
    bool m_fetchFlagSeen = false;
};

TEST_F(ListFetchTest, TheListsComeInPageOrderAndTheChoicesAreRestored)
{
    logIn();
    dialog().btnリスト取得->click();
    EXPECT_EQ(text1(), u"リスト取得完了"_qs);
    EXPECT_TRUE(m_fetchFlagSeen) << "the list page is not taken for a quote";
    EXPECT_FALSE(app().state().ListFetchFlag);
    EXPECT_EQ(settings().text(ListList), u"000001メイン 000002監視 000003長期保有"_qs);
    for (QComboBox* box : dialog().listBoxes())
        EXPECT_EQ(itemTexts(*box), (QStringList{u"メイン"_qs, u"監視"_qs, u"長期保有"_qs}));
    EXPECT_EQ(dialog().cbリスト1->currentIndex(), -1);
    EXPECT_EQ(dialog().cbリスト2->currentIndex(), 0) << "List2 holds 000001";
    EXPECT_EQ(dialog().cbリスト2->currentData().toInt(), 1);
    EXPECT_TRUE(dialog().btn適用->isEnabled());
    EXPECT_TRUE(dialog().btnリスト取得->isEnabled());
    EXPECT_EQ(settings().text(List2), u"000001"_qs) << "the choices change only on apply";

    dialog().cbリスト3->setCurrentIndex(2);
    dialog().btn適用->click();
    EXPECT_EQ(fileValue("General", "ListList"), u"000001メイン 000002監視 000003長期保有"_qs);
    EXPECT_EQ(fileValue("General", "List3"), u"000003"_qs);
}

TEST_F(ListFetchTest, AnExpiredSessionAsksForALoginAndKeepsTheLists)
{
    dialog().btnリスト取得->click();
    EXPECT_EQ(text1(), u"ログインされていません。"_qs);
    expectListsAsBefore();
    EXPECT_TRUE(dialog().btnリスト取得->isEnabled());
    EXPECT_FALSE(app().state().ListFetchFlag);
}

TEST_F(ListFetchTest, NothingIsAskedWhileLoggedOut)
{
    app().state().LoginState = false;
    dialog().btnリスト取得->click();
    EXPECT_EQ(text1(), u"ログインされていません。"_qs);
    EXPECT_TRUE(m_broker.log().lines().isEmpty());
    expectListsAsBefore();
}

TEST_F(ListFetchTest, AListLabelShowsTheAppliedListWhileNoRequestIsUnderway)
{
    logIn();
    QLabel& label = *dialog().LabConfig[7];
    form1().btnMain->setEnabled(false);
    QTest::mouseClick(&label, Qt::LeftButton);
    EXPECT_NE(app().state().DisplayMode, ListView2);
    const qsizetype requests = m_broker.log().lines().size();

    form1().btnMain->setEnabled(true);
    dialog().cbリスト2->setCurrentIndex(0); // list 9, not applied: List2 still names list 1
    QTest::mouseClick(&label, Qt::LeftButton);
    EXPECT_EQ(app().state().DisplayMode, ListView2);
    ASSERT_EQ(m_broker.log().lines().size(), requests + 1);
    EXPECT_TRUE(m_broker.log().lines().last().startsWith(
        u"POST https /bsite/member/portfolio/registeredStockList.do"_qs));
    EXPECT_TRUE(app().state().LastPageHtml.contains(u"■メイン"_qs)) << "list 1, as applied";
}

TEST_F(ListFetchTest, AFetchWithoutAStoredChoiceLeavesNothingToApply)
{
    logIn();
    settings().setText(List2, {});
    dialog().btnリスト取得->click();
    EXPECT_EQ(dialog().cbリスト2->count(), 3);
    EXPECT_FALSE(dialog().btn適用->isEnabled()) << "a new catalogue alone chooses nothing";
}

TEST_F(ListFetchTest, AutoRefreshWaitsWhileTheListsAreFetched)
{
    logIn();
    form1().StockCB->setEditText(u"7203"_qs);
    form1().ck自動更新->setChecked(true);
    form1().Timer1.start(20);
    m_broker.faults().setFromAssignment(
        u"/bsite/member/portfolio/registeredStockList.do=delay:400"_qs);
    dialog().btnリスト取得->click();
    EXPECT_EQ(settings().text(ListList), u"000001メイン 000002監視 000003長期保有"_qs)
        << "no quote page was taken for the list page";
    EXPECT_TRUE(form1().btnMain->isEnabled());
    for (const QString& line : m_broker.log().lines())
        EXPECT_FALSE(line.contains(u"searchStock.do"_qs)) << line.toStdString();
}
