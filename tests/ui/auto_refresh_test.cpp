// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "broker_server.h"
#include "main_window_fixture.h"
#include "tls_identity.h"
#include "ui/main/keys_and_timers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace ombra;

namespace {

// The program against the demo broker with auto refresh of one stock on, Timer1 ticked by
// the test at the Japan times it sets.
class AutoRefreshTest : public MainWindowFixture {
protected:
    void startWith(const QByteArray& general)
    {
        ASSERT_TRUE(m_broker.listenOnLoopback());
        const QString authority = m_dir.filePath(QStringLiteral("broker-ca.pem"));
        QFile pem(authority);
        ASSERT_TRUE(pem.open(QIODevice::WriteOnly));
        pem.write(sim::testAuthority().toPem());
        pem.close();
        writeIni("[General]\r\nAutoRef=1\r\nStock=7203\r\nBrokerHost=127.0.0.1:" +
                 QByteArray::number(m_broker.serverPort()) + "\r\nBrokerCA=" + authority.toUtf8() +
                 "\r\n" + general);
        start();
        form().keys().setClock([this] { return m_now; });
        form().StockCB->setEditText(QStringLiteral("7203"));
        ASSERT_TRUE(form().ck自動更新->isChecked());
    }
    // Ticks Timer1 at a Japan time, and tells how many requests reached the broker.
    qsizetype tickAt(QDate day, QTime japanTime)
    {
        m_now = QDateTime(day, japanTime, Qt::OffsetFromUTC, 9 * 3600).toUTC();
        const qsizetype before = m_broker.log().lines().size();
        form().keys().Timer1_Timer();
        return m_broker.log().lines().size() - before;
    }

    sim::BrokerServer m_broker{sim::SiteOptions{}};
    QDateTime m_now;
};

} // namespace

TEST_F(AutoRefreshTest, RestsOutsideTheSessionsWhenMarketHoursIsOn)
{
    startWith("MarketHours=1\r\n");
    const QDate tuesday(2026, 1, 6);
    // The lunch break: an hour of ticks sends nothing, and the box stays ticked.
    for (QTime time(11, 30); time < QTime(12, 30); time = time.addSecs(60))
        EXPECT_EQ(tickAt(tuesday, time), 0) << time.toString().toStdString();
    EXPECT_TRUE(form().ck自動更新->isChecked());
    EXPECT_EQ(tickAt(QDate(2026, 1, 12), QTime(10, 0)), 0); // 成人の日
    EXPECT_GE(tickAt(tuesday, QTime(12, 30)), 1);
    // F5 fetches at once, whatever the hour.
    m_now = QDateTime(tuesday, QTime(15, 0), Qt::UTC); // midnight in Japan
    const qsizetype before = m_broker.log().lines().size();
    form().keys().DoFunctionKey(4);
    EXPECT_GE(m_broker.log().lines().size() - before, 1);
}

TEST_F(AutoRefreshTest, RefreshesWhateverTheHourByDefault)
{
    startWith("");
    EXPECT_EQ(settings().number(SettingKey::MarketHours), 0);
    EXPECT_GE(tickAt(QDate(2026, 1, 6), QTime(12, 0)), 1);
}

TEST_F(AutoRefreshTest, BacksOffFromAFailingBrokerAndComesBackOnAGoodPage)
{
    startWith("RefTime=10000\r\n");
    const QString search = QStringLiteral("/bsite/price/searchStock.do");
    const QDate tuesday(2026, 1, 6);
    m_broker.faults().set(search, *sim::Fault::parse(u"500"));
    const int intervals[] = {10000, 10000, 20000, 40000, 60000, 60000};
    for (const int interval : intervals) {
        EXPECT_GE(tickAt(tuesday, QTime(10, 0)), 1);
        EXPECT_EQ(form().Timer1.interval(), interval);
    }
    EXPECT_EQ(form().Text1->toPlainText(), QStringLiteral("応答なし: 再試行 60 秒後"));
    // A manual request goes out at once.
    const qsizetype before = m_broker.log().lines().size();
    form().keys().DoFunctionKey(4);
    EXPECT_GE(m_broker.log().lines().size() - before, 1);

    m_broker.faults().set(search, sim::Fault{});
    EXPECT_GE(tickAt(tuesday, QTime(10, 1)), 1);
    EXPECT_EQ(form().Timer1.interval(), 10000);
}

TEST_F(AutoRefreshTest, KeepsTheSetIntervalWithBackOffOff)
{
    startWith("RefTime=10000\r\nBackOff=0\r\n");
    m_broker.faults().set(QStringLiteral("/bsite/price/searchStock.do"),
                          *sim::Fault::parse(u"500"));
    for (int i = 0; i < 5; ++i)
        EXPECT_GE(tickAt(QDate(2026, 1, 6), QTime(10, 0)), 1);
    EXPECT_EQ(form().Timer1.interval(), 10000);
}
