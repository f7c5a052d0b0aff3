// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "settings_dialog_fixture.h"

#include "ui/settings/alarm_overview.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace ombra;

namespace {

// Records with alarms on and off, cut short, with unusable fields and keys that are no code.
const QString Records = QStringLiteral("[General]\r\n"
                                       "RefTime=10000\r\n"
                                       "[Alerm]\r\n"
                                       "7203=1 0 0 1 2500 0 0 トヨタ自動車\r\n"
                                       "9984=1 0 0 0 3000 0 0 ソフトバンクグループ\r\n"
                                       "6758=1 1 5000 0 0 1 12000 ソニー グループ\r\n"
                                       "abc=1 1 1 1 1 1 1 x\r\n"
                                       "1301=0 0 0 1 100 0 0 極洋\r\n"
                                       "8306=1 1 100\r\n"
                                       "4063=1 x 0 0 0 0 0 信越化学工業\r\n"
                                       "6861=\r\n"
                                       "12345=1 1 1 0 0 0 0 x\r\n"
                                       "1000=1 0 0 0 0 2 500 \r\n"
                                       "7974=1 0 0 0 0 0 0 任天堂\r\n");

class AlarmOverviewTest : public SettingsDialogTest {
protected:
    AlarmOverview& openOverview()
    {
        dialog().TabStrip->setCurrentIndex(3);
        dialog().btn一覧->click();
        auto* overview = dialog().findChild<AlarmOverview*>();
        EXPECT_TRUE(overview && overview->isVisible());
        return *overview;
    }

    static QString cell(const AlarmOverview& overview, int row, int column)
    {
        const QTableWidgetItem* item = overview.table().item(row, column);
        return item ? item->text() : QString();
    }
};

} // namespace

TEST_F(AlarmOverviewTest, ListsRecordsWithAnAlarmOnAndEveryUnreadableOneInCodeOrder)
{
    start(Records);
    open();
    AlarmOverview& overview = openOverview();
    // Key, name or problem, then the three alarms: switch and threshold ("" for none).
    const struct {
        const char16_t* key;
        const char16_t* nameOrProblem;
        const char16_t* alarms[3];
    } expected[] = {
        {u"1000", u"", {u"0", u"0", u"+500"}},
        {u"1301", u"極洋（停止中）", {u"0", u"+100", u"0"}},
        {u"4063", u"読めません: 出来高の入切が数値ではありません", {}},
        {u"6758", u"ソニー グループ", {u"+5,000", u"0", u"+12,000"}},
        {u"6861", u"読めません: 中身がありません", {}},
        {u"7203", u"トヨタ自動車", {u"0", u"+2,500", u"0"}},
        {u"8306", u"読めません: 項目が3つしかありません", {}},
        {u"12345", u"読めません: 銘柄コードではありません", {}},
        {u"abc", u"読めません: 銘柄コードではありません", {}},
    };
    const QTableWidget& table = overview.table();
    ASSERT_EQ(table.rowCount(), int(std::size(expected)));
    for (int row = 0; row < table.rowCount(); ++row) {
        const auto& want = expected[row];
        const std::string where = QString::fromUtf16(want.key).toStdString();
        EXPECT_EQ(cell(overview, row, 0), QString::fromUtf16(want.key)) << where;
        EXPECT_EQ(cell(overview, row, 1), QString::fromUtf16(want.nameOrProblem)) << where;
        const bool problem = !want.alarms[0];
        EXPECT_EQ(table.columnSpan(row, 1), problem ? 4 : 1) << where;
        for (int i = 0; i < 3 && !problem; ++i) {
            const QTableWidgetItem* item = table.item(row, 2 + i);
            ASSERT_TRUE(item) << where;
            const QString alarm = QString::fromUtf16(want.alarms[i]);
            const bool on = alarm.startsWith(u'+');
            EXPECT_EQ(item->text(), on ? alarm.mid(1) : alarm) << where << " alarm " << i;
            EXPECT_EQ(item->checkState(), on ? Qt::Checked : Qt::Unchecked) << where;
            EXPECT_FALSE(item->flags() & Qt::ItemIsUserCheckable) << where;
        }
    }
    EXPECT_EQ(overview.status().text(), QStringLiteral("9件"));
}

TEST_F(AlarmOverviewTest, ActivatingARowLoadsItsCodeIntoTheCodeBoxAndTheAlarmTab)
{
    start(Records);
    open(); // without a code: the rows are greyed, the list is not
    EXPECT_FALSE(dialog().frmTabStrip[3]->isEnabled());
    AlarmOverview& overview = openOverview();
    EXPECT_TRUE(dialog().btn一覧->isEnabled());
    EXPECT_TRUE(dialog().frmTabStrip[3]->geometry().contains(dialog().btn一覧->geometry()));

    const auto rowOf = [&](const QString& key) {
        return overview.table().findItems(key, Qt::MatchExactly).value(0)->row();
    };
    // A record that cannot be read and belongs to no stock leaves everything as it was.
    QTableWidget& table = overview.table();
    const auto doubleClick = [&](int row) {
        const QRect cell = table.visualRect(table.model()->index(row, 0));
        // The press and release of the first click, then the second one.
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, cell.center());
    };
    doubleClick(rowOf(QStringLiteral("abc")));
    EXPECT_TRUE(overview.isVisible());
    EXPECT_TRUE(form1().StockCB->currentText().isEmpty());

    doubleClick(rowOf(QStringLiteral("6758")));
    EXPECT_FALSE(overview.isVisible());
    EXPECT_EQ(form1().StockCB->currentText(), QStringLiteral("6758"));
    EXPECT_EQ(form1().StockCB->toolTip(), QStringLiteral("ソニー グループ"));
    EXPECT_TRUE(dialog().frmTabStrip[3]->isEnabled());
    EXPECT_TRUE(dialog().ckAlerm[0]->isChecked());
    EXPECT_EQ(dialog().txtAlerm[0]->text(), QStringLiteral("5,000"));
    EXPECT_FALSE(dialog().ckAlerm[1]->isChecked());
    EXPECT_TRUE(dialog().ckAlerm[2]->isChecked());
    EXPECT_EQ(dialog().txtAlerm[2]->text(), QStringLiteral("12,000"));
    EXPECT_FALSE(dialog().btn適用->isEnabled()); // loading is no change of the user's

    // Enter on the chosen row does the same; a change since the last opening shows.
    ASSERT_TRUE(Write_IniString(iniPath(), QStringLiteral("Alerm"), QStringLiteral("7203"),
                                QStringLiteral("1 0 0 1 2600 1 2000 トヨタ自動車")));
    openOverview();
    table.selectRow(rowOf(QStringLiteral("7203")));
    table.setFocus();
    QTest::keyClick(&table, Qt::Key_Return);
    EXPECT_EQ(form1().StockCB->currentText(), QStringLiteral("7203"));
    EXPECT_EQ(dialog().txtAlerm[1]->text(), QStringLiteral("2,600"));
    EXPECT_EQ(dialog().txtAlerm[2]->text(), QStringLiteral("2,000"));
}

TEST_F(AlarmOverviewTest, SaysSoWhenNothingIsOnOrTheFileCannotBeRead)
{
    start(QStringLiteral("[Alerm]\r\n7974=1 0 0 0 0 0 0 任天堂\r\n"));
    open();
    EXPECT_EQ(openOverview().table().rowCount(), 0);
    EXPECT_EQ(openOverview().status().text(), QStringLiteral("アラームを入れた銘柄はありません"));

    ASSERT_TRUE(QFile::remove(iniPath()));
    ASSERT_TRUE(QDir().mkdir(iniPath()));
    EXPECT_EQ(openOverview().status().text(), QStringLiteral("設定ファイルを読めません"));
    EXPECT_EQ(openOverview().table().rowCount(), 0);
    ASSERT_TRUE(QDir().rmdir(iniPath()));
}

TEST_F(AlarmOverviewTest, GoesWithTheSettingsDialogIntoTheEditorView)
{
    start(Records);
    open();
    AlarmOverview& overview = openOverview();
    form1().Change_Editer();
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_FALSE(overview.isVisible());
}
