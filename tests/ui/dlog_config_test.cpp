// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "settings_dialog_fixture.h"

#include "core/app_state.h"
#include "core/settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTest>

using namespace ombra;
using enum SettingKey;

namespace {

QList<int> itemValues(const QComboBox& box)
{
    QList<int> values;
    for (int i = 0; i < box.count(); ++i)
        values << box.itemData(i).toInt();
    return values;
}

} // namespace

TEST_F(SettingsDialogTest, EveryControlSitsInsideItsFrameWithItsCaption)
{
    start();
    open();
    // Control, frame, caption.
    const struct {
        const char16_t* name;
        int frame;
        const char16_t* caption;
    } controls[] = {
        {u"ck自動更新", 0, u"自動更新"},
        {u"LabConfig(0)", 0, u"更新間隔"},
        {u"cb更新間隔", 0, u""},
        {u"LabConfig(1)", 0, u"秒"},
        {u"ck手前表示", 0, u"常に手前に表示"},
        {u"ck検索銘柄並替", 0, u"検索した銘柄をリストの先頭に移動"},
        {u"LabConfig(2)", 1, u"フォント"},
        {u"cbフォントカラー", 1, u""},
        {u"cbフォントサイズ", 1, u""},
        {u"btn並替", 1, u"並替"},
        {u"LabConfig(3)", 1, u"タイトル"},
        {u"txtConfig(0)", 1, u""},
        {u"LabConfig(9)", 1, u"不透明度"},
        {u"sld不透明度", 1, u""},
        {u"ck場中のみ更新", 1, u"場中のみ更新"},
        {u"ck失敗時延長", 1, u"失敗時は間隔延長"},
        {u"LabConfig(4)", 2, u"フォント"},
        {u"cbEフォントカラー", 2, u""},
        {u"cbEフォントサイズ", 2, u""},
        {u"LabConfig(5)", 2, u"ファイル"},
        {u"txtConfig(1)", 2, u""},
        {u"btnファイル選択", 2, u"..."},
        {u"ckAlerm(0)", 3, u"瞬間出来高が"},
        {u"txtAlerm(0)", 3, u""},
        {u"UpDown(0)", 3, u""},
        {u"LabAlerm(0)", 3, u"以上の場合"},
        {u"ckAlerm(1)", 3, u"株価が"},
        {u"LabAlerm(1)", 3, u"以上になった場合"},
        {u"ckAlerm(2)", 3, u"株価が"},
        {u"LabAlerm(2)", 3, u"以下になった場合"},
        {u"btnリスト取得", 4, u"リスト取得"},
        {u"LabConfig(6)", 4, u"リスト1 (F6)"},
        {u"LabConfig(7)", 4, u"リスト2 (F7)"},
        {u"LabConfig(8)", 4, u"リスト3 (F8)"},
        {u"cbリスト1", 4, u""},
        {u"cbリスト2", 4, u""},
        {u"cbリスト3", 4, u""},
        {u"ck銘柄名非表示", 4, u"リストに銘柄名を表示しない"},
    };
    for (const auto& control : controls) {
        const QString name = QString::fromUtf16(control.name);
        auto* widget = dialog().findChild<QWidget*>(name);
        ASSERT_TRUE(widget) << name.toStdString();
        QWidget* frame = dialog().frmTabStrip[control.frame];
        EXPECT_EQ(widget->parentWidget(), frame) << name.toStdString();
        EXPECT_TRUE(frame->rect().contains(widget->geometry())) << name.toStdString();
        QString caption;
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            caption = button->text();
        else if (auto* label = qobject_cast<QLabel*>(widget))
            caption = label->text();
        EXPECT_EQ(caption, QString::fromUtf16(control.caption)) << name.toStdString();
    }
    EXPECT_FALSE(dialog().ckAlermAll->isVisibleTo(&dialog()));
    EXPECT_EQ(dialog().windowTitle(), QStringLiteral("Config"));
    EXPECT_EQ(dialog().btn適用->text(), QStringLiteral("適用"));
    EXPECT_EQ(dialog().btn閉じる->text(), QStringLiteral("閉じる"));
    for (QWidget* widget :
         {static_cast<QWidget*>(dialog().TabStrip), static_cast<QWidget*>(dialog().frmTabStrip[0]),
          static_cast<QWidget*>(dialog().btn適用), static_cast<QWidget*>(dialog().btn閉じる)})
        EXPECT_TRUE(dialog().rect().contains(widget->geometry()));

    const QStringList tabs{u"基本"_qs, u"拡張"_qs, u"ｴﾃﾞｨﾀ"_qs, u"ｱﾗｰﾑ"_qs, u"ﾘｽﾄ"_qs};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(dialog().TabStrip->tabText(i), tabs[i]);
    EXPECT_EQ(itemTexts(*dialog().cb更新間隔),
              (QStringList{u"  1"_qs, u"  5"_qs, u" 10"_qs, u" 30"_qs, u" 60"_qs}));
    for (QComboBox* box : {dialog().cbフォントカラー, dialog().cbEフォントカラー})
        EXPECT_EQ(itemTexts(*box), (QStringList{u"淡い灰色"_qs, u"濃い灰色"_qs, u"黒"_qs}));
    for (QComboBox* box : {dialog().cbフォントサイズ, dialog().cbEフォントサイズ})
        EXPECT_EQ(itemTexts(*box),
                  (QStringList{u"  8"_qs, u"  9"_qs, u" 10"_qs, u" 11"_qs, u" 12"_qs}));
    EXPECT_EQ(dialog().sld不透明度->minimum(), 15);
    EXPECT_EQ(dialog().sld不透明度->maximum(), 255);
    EXPECT_EQ(dialog().sld不透明度->tickInterval(), 16);
}

TEST_F(SettingsDialogTest, OpeningCopiesTheSettingsAndShowsNoPendingChange)
{
    start(u"[General]\r\nAutoRef=1\r\nWinPos=0\r\nRefTime=30000\r\nTF1_Color=0\r\nTF1_Size=12\r\n"
          "TF2_Color=255\r\nTF2_Size=7\r\nTitle=メモ帳\r\nEditファイル=/home/u/memo.txt\r\n"
          "ListStockName=1\r\nStockSort=0\r\nTransparency=200\r\n"_qs);
    open();
    const DlogConfig& d = dialog();
    EXPECT_TRUE(d.ck自動更新->isChecked());
    EXPECT_FALSE(d.ck手前表示->isChecked());
    EXPECT_EQ(d.cb更新間隔->currentIndex(), 3);
    EXPECT_EQ(d.cbフォントカラー->currentIndex(), 2);
    EXPECT_EQ(d.cbフォントサイズ->currentIndex(), 4);
    EXPECT_EQ(d.cbEフォントカラー->currentIndex(), -1) << "255 is none of the colours";
    EXPECT_EQ(d.cbEフォントサイズ->currentIndex(), -1);
    EXPECT_EQ(d.txtConfig[0]->text(), u"メモ帳"_qs);
    EXPECT_EQ(d.txtConfig[1]->text(), u"/home/u/memo.txt"_qs);
    EXPECT_EQ(d.txtConfig[1]->toolTip(), u"/home/u/memo.txt"_qs);
    EXPECT_TRUE(d.ck銘柄名非表示->isChecked());
    EXPECT_FALSE(d.ck検索銘柄並替->isChecked());
    EXPECT_EQ(d.sld不透明度->value(), 200);
    EXPECT_EQ(d.OpacityBaseline, 200);
    EXPECT_FALSE(d.btn適用->isEnabled()) << "loading changed many controls, yet nothing is pending";

    // Only the first tab is enabled and in front.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(d.frmTabStrip[i]->isVisibleTo(&dialog()), i == 0);
        EXPECT_EQ(d.frmTabStrip[i]->isEnabled(), i == 0);
    }

    settings().setNumber(RefTime, 7000); // none of the choices
    dialog().INI_To_Form();
    EXPECT_EQ(d.cb更新間隔->currentIndex(), -1);
}

TEST_F(SettingsDialogTest, TheCatalogueFillsTheThreeListBoxesAndTheChoicesSelectEntries)
{
    // "12" is shorter than six characters and skipped; the others keep their order.
    start(u"[General]\r\nListList=000001メイン 12 000002監視 000010長期保有\r\n"
          "List1=000002\r\nList2=\r\nList3=000010\r\n"_qs);
    open();
    for (QComboBox* box : dialog().listBoxes()) {
        EXPECT_EQ(itemTexts(*box), (QStringList{u"メイン"_qs, u"監視"_qs, u"長期保有"_qs}));
        EXPECT_EQ(itemValues(*box), (QList<int>{1, 2, 10}));
    }
    EXPECT_EQ(dialog().cbリスト1->currentIndex(), 1);
    EXPECT_EQ(dialog().cbリスト2->currentIndex(), -1) << "an empty choice selects nothing";
    EXPECT_EQ(dialog().cbリスト3->currentIndex(), 2);

    // A choice that matches no entry keeps the selection the box had.
    settings().setText(List1, u"000000"_qs);
    settings().setText(List3, {});
    dialog().INI_To_Form();
    EXPECT_EQ(dialog().cbリスト1->currentIndex(), 1);
    EXPECT_EQ(dialog().cbリスト3->currentIndex(), 2);
}

TEST_F(SettingsDialogTest, AnEmptyCatalogueLeavesTheListBoxesEmpty)
{
    start(u"[General]\r\nList1=000001\r\n"_qs);
    open();
    for (QComboBox* box : dialog().listBoxes()) {
        EXPECT_EQ(box->count(), 0);
        EXPECT_EQ(box->currentIndex(), -1);
    }
}

TEST_F(SettingsDialogTest, AnOpacityOutsideTheSliderShowsItsNearestEndAndStaysAsItWas)
{
    for (const auto& [transparency, shown] : {std::pair{300, 255}, std::pair{5, 15}}) {
        start(u"[General]\r\nTransparency=%1\r\n"_qs.arg(transparency));
        open();
        EXPECT_EQ(dialog().sld不透明度->value(), shown);
        EXPECT_EQ(settings().number(Transparency), transparency);
        dialog().btn閉じる->click();
        EXPECT_EQ(settings().number(Transparency), transparency);
        form1().close();
        EXPECT_EQ(fileValue("General", "Transparency"), QString::number(transparency));
        m_app.reset();
    }
}

TEST_F(SettingsDialogTest, TheAlarmTabIsEnabledOnlyForFourDigitCodes)
{
    start(u"[Alerm]\r\n1000=1 1 500 0 0 1 250 A\r\n9999=1 1 500 0 0 1 250 B\r\n"
          "123=1 1 500 0 0 1 250 C\r\n0999=1 1 500 0 0 1 250 D\r\n"_qs);
    for (const auto& [code, enabled] :
         {std::pair{u"1000"_qs, true}, std::pair{u"9999"_qs, true}, std::pair{u"123"_qs, false},
          std::pair{u"0999"_qs, false}, std::pair{QString(), false}}) {
        open(code);
        EXPECT_EQ(dialog().frmTabStrip[3]->isEnabled(), enabled) << code.toStdString();
        EXPECT_EQ(dialog().txtAlerm[0]->text(), enabled ? u"500"_qs : QString());
        EXPECT_EQ(dialog().ckAlerm[0]->isChecked(), enabled);
        EXPECT_EQ(dialog().ckAlerm[2]->isChecked(), enabled);
    }
}

TEST_F(SettingsDialogTest, AnAlarmRecordFillsTheRowsItHasFieldsFor)
{
    start(u"[Alerm]\r\n7203=1 1 1500000 0 0 1 250 トヨタ自動車\r\n6758=0 0 abc\r\n"_qs);
    open(u"7203"_qs);
    const DlogConfig& d = dialog();
    EXPECT_EQ(d.ckAlermAll->checkState(), Qt::Checked);
    EXPECT_EQ(d.ckAlerm[0]->checkState(), Qt::Checked);
    EXPECT_EQ(d.txtAlerm[0]->text(), u"1,500,000"_qs);
    EXPECT_FALSE(d.ckAlerm[1]->isChecked());
    EXPECT_EQ(d.txtAlerm[1]->text(), u"0"_qs);
    EXPECT_TRUE(d.ckAlerm[2]->isChecked());
    EXPECT_EQ(d.txtAlerm[2]->text(), u"250"_qs);

    // Fields 0 to 2 only: the other rows keep what they showed; a text is shown as it is.
    form1().StockCB->setEditText(u"6758"_qs);
    dialog().Read_Alerm();
    EXPECT_FALSE(d.ckAlermAll->isChecked());
    EXPECT_FALSE(d.ckAlerm[0]->isChecked());
    EXPECT_EQ(d.txtAlerm[0]->text(), u"abc"_qs);
    EXPECT_TRUE(d.ckAlerm[2]->isChecked());
    EXPECT_EQ(d.txtAlerm[2]->text(), u"250"_qs);

    EXPECT_FALSE(d.btn適用->isEnabled()) << "the mark is left as it was, though values changed";

    // Without a record the rows stay; a pending change stays pending.
    d.ck手前表示->click();
    form1().StockCB->setEditText(u"8306"_qs);
    dialog().Read_Alerm();
    EXPECT_EQ(d.txtAlerm[2]->text(), u"250"_qs);
    EXPECT_TRUE(d.btn適用->isEnabled());
}

TEST_F(SettingsDialogTest, OneFrameIsInFrontAndTheAlarmTabIsGreyedForOtherCodes)
{
    start();
    open(u"123"_qs);
    for (int tab : {1, 3, 4, 0}) {
        dialog().TabStrip->setCurrentIndex(tab);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(dialog().frmTabStrip[i]->isVisibleTo(&dialog()), i == tab);
            EXPECT_EQ(dialog().frmTabStrip[i]->isEnabled(), i == tab && tab != 3) << tab;
        }
    }
    form1().StockCB->setEditText(u"7203"_qs);
    dialog().TabStrip->setCurrentIndex(3);
    EXPECT_TRUE(dialog().frmTabStrip[3]->isEnabled());
}

TEST_F(SettingsDialogTest, KeysMoveOnHideAndLeaveListBoxesTheirArrows)
{
    start(u"[General]\r\nRefTime=5000\r\n"_qs);
    open();
    QApplication::setActiveWindow(&dialog());
    dialog().ck自動更新->setFocus();
    QTest::keyClick(dialog().ck自動更新, Qt::Key_Return);
    EXPECT_TRUE(dialog().cb更新間隔->hasFocus()) << "Enter moves to the next control";
    QTest::keyClick(dialog().cb更新間隔, Qt::Key_Down);
    EXPECT_EQ(dialog().cb更新間隔->currentIndex(), 2);
    EXPECT_TRUE(dialog().btn適用->isEnabled());

    dialog().TabStrip->setCurrentIndex(1);
    dialog().txtConfig[0]->setFocus();
    QTest::keyClick(dialog().txtConfig[0], Qt::Key_Enter);
    EXPECT_TRUE(dialog().sld不透明度->hasFocus());

    QTest::keyClick(dialog().sld不透明度, Qt::Key_F5);
    EXPECT_TRUE(dialog().isVisible());
    QTest::keyClick(dialog().sld不透明度, Qt::Key_F4);
    EXPECT_FALSE(dialog().isVisible());
}

TEST_F(SettingsDialogTest, EscapeSwitchesTheMainWindowToItsEditorView)
{
    start();
    open();
    QTest::keyClick(dialog().btn閉じる, Qt::Key_Escape);
    EXPECT_EQ(app().state().DisplayMode, EditorView);
    EXPECT_TRUE(app().form1());
}

TEST_F(SettingsDialogTest, EscapeWithOnlyTheMiniWindowShowingEndsTheProgram)
{
    start(u"[General]\r\nTitle=メモ\r\n"_qs);
    open();
    form1().hide();
    app().form2()->show();
    QTest::keyClick(dialog().btn閉じる, Qt::Key_Escape);
    EXPECT_FALSE(app().form1()) << "the main window was unloaded";
    EXPECT_EQ(fileValue("General", "Title"), u"メモ"_qs) << "and the settings saved";
}
