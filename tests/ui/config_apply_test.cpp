// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "settings_dialog_fixture.h"

#include "core/app_state.h"
#include "core/settings.h"
#include "ui/main/common_dialog.h"
#include "ui/settings/up_down_control.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStringDecoder>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

using namespace ombra;
using enum SettingKey;

namespace {

const QString AlarmFile = u"[Alerm]\r\n7203=1 1 500 1 0 1 0 旧名\r\n1000=1 1 500 1 0 1 0 A\r\n"
                          "9999=1 1 500 1 0 1 0 B\r\n123=1 1 500 1 0 1 0 C\r\n"_qs;

} // namespace

class ConfigApplyTest : public SettingsDialogTest {
protected:
    // The record line as the file holds it, trailing blank included.
    QString alarmLine(const QString& code) const
    {
        QFile file(iniPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QString text = QStringDecoder("windows-31j")(file.readAll());
        for (const QString& line : text.split(u"\r\n"_qs))
            if (line.startsWith(code + u'='))
                return line.mid(code.size() + 1);
        return {};
    }
};

TEST_F(ConfigApplyTest, TheAlarmRecordIsWrittenUnderFourDigitCodesOnly)
{
    start(AlarmFile);
    const struct {
        QString code;
        QString name;
        QString line; // empty: the record stays as it was
    } rows[] = {
        {u"7203"_qs, u"トヨタ 自動車"_qs, u"1 1 1500 0 0 0 0 トヨタ 自動車"_qs},
        {u"1000"_qs, {}, u"1 1 1500 0 0 0 0 "_qs},
        {u"9999"_qs, u"B"_qs, u"1 1 1500 0 0 0 0 B"_qs},
        {u"123"_qs, u"C"_qs, u"1 1 500 1 0 1 0 C"_qs},
    };
    for (const auto& row : rows) {
        open(row.code);
        form1().StockCB->setToolTip(row.name);
        // Price thresholds of 0 with their boxes checked are saved unchecked; the volume
        // alarm keeps its check with any threshold.
        dialog().txtAlerm[0]->setText(u"1,500"_qs);
        dialog().btn適用->click();
        EXPECT_EQ(alarmLine(row.code), row.line) << row.code.toStdString();
        EXPECT_FALSE(dialog().btn適用->isEnabled());
    }
    // A stock without a record: the rows as the user set them, its alarms on as a whole.
    m_app.reset();
    start();
    open(u"8306"_qs);
    form1().StockCB->setToolTip(u"三菱"_qs);
    dialog().UpDown[0]->upButton()->click();
    dialog().txtAlerm[2]->setText(u"700"_qs);
    dialog().ckAlerm[2]->setChecked(true);
    dialog().btn適用->click();
    EXPECT_EQ(alarmLine(u"8306"_qs), u"1 1 1 0 0 1 700 三菱"_qs);

    open(QString());
    dialog().btn適用->click();
    EXPECT_EQ(alarmLine(QString()), QString()) << "no record without a code";
}

TEST_F(ConfigApplyTest, ApplyStoresEveryControlAndTheMainWindowTakesItUp)
{
    start(u"[General]\r\nRefTime=7000\r\nList2=000002\r\nListList=000001メイン 000002監視\r\n"
          "Stock=7203 6758\r\nTitle=無題\r\n"_qs);
    open(u"6758"_qs);
    DlogConfig& d = dialog();
    d.ck自動更新->setChecked(true);
    d.ck手前表示->setChecked(false);
    d.ck検索銘柄並替->setChecked(true);
    d.ck銘柄名非表示->setChecked(true);
    d.cbフォントカラー->setCurrentIndex(0);
    d.cbフォントサイズ->setCurrentIndex(4);
    d.cbEフォントカラー->setCurrentIndex(1);
    d.cbEフォントサイズ->setCurrentIndex(0);
    d.txtConfig[0]->setText(u"メモ帳"_qs);
    d.txtConfig[1]->clear();
    d.cbリスト1->setCurrentIndex(1);
    d.cbリスト2->setCurrentIndex(-1);
    ASSERT_EQ(d.cb更新間隔->currentIndex(), -1) << "7000 is none of the choices";
    form1().showMaximized();
    d.btn適用->click();

    EXPECT_EQ(fileValue("General", "AutoRef"), u"1"_qs);
    EXPECT_EQ(fileValue("General", "WinPos"), u"0"_qs);
    EXPECT_EQ(fileValue("General", "StockSort"), u"1"_qs);
    EXPECT_EQ(fileValue("General", "ListStockName"), u"1"_qs);
    EXPECT_EQ(fileValue("General", "RefTime"), u"7000"_qs) << "no interval chosen: unchanged";
    EXPECT_EQ(fileValue("General", "TF1_Color"), u"14737632"_qs);
    EXPECT_EQ(fileValue("General", "TF1_Size"), u"12"_qs);
    EXPECT_EQ(fileValue("General", "TF2_Color"), u"12632256"_qs);
    EXPECT_EQ(fileValue("General", "TF2_Size"), u"8"_qs);
    EXPECT_EQ(fileValue("General", "Title"), u"メモ帳"_qs);
    EXPECT_EQ(fileValue("General", "Editファイル"), QString());
    EXPECT_EQ(fileValue("General", "List1"), u"000002"_qs);
    EXPECT_EQ(fileValue("General", "List2"), u"000002"_qs) << "no list chosen: unchanged";
    EXPECT_EQ(fileValue("General", "ListList"), u"000001メイン 000002監視"_qs);
    EXPECT_EQ(fileValue("General", "Stock"), u"7203 6758"_qs);
    EXPECT_EQ(fileValue("General", "Position"), form1().positionText()) << "maximised as well";

    EXPECT_TRUE(form1().ck自動更新->isChecked());
    EXPECT_EQ(form1().windowTitle(), u"メモ帳"_qs);
    EXPECT_EQ(form1().Text1->font().pointSize(), 12);

    // A choice of 5 seconds is stored as milliseconds.
    d.cb更新間隔->setCurrentIndex(1);
    d.btn適用->click();
    EXPECT_EQ(settings().number(RefTime), 5000);
    EXPECT_EQ(form1().Timer1.interval(), 5000);
}

TEST_F(ConfigApplyTest, EverySettingAppliedSurvivesARestart)
{
    start(u"[General]\r\nListList=000001メイン 000002監視 000003長期保有\r\n"_qs);
    open();
    DlogConfig& d = dialog();
    d.ck手前表示->setChecked(true);
    d.cb更新間隔->setCurrentIndex(4);
    d.cbEフォントカラー->setCurrentIndex(2);
    d.txtConfig[0]->setText(u"ノート"_qs);
    d.sld不透明度->setValue(120);
    for (int i = 0; i < 3; ++i)
        d.listBoxes()[i]->setCurrentIndex(2 - i);
    d.btn適用->click();
    m_app.reset(); // ended at once: nothing saved but what apply saved

    start();
    open();
    EXPECT_TRUE(dialog().ck手前表示->isChecked());
    EXPECT_EQ(dialog().cb更新間隔->currentIndex(), 4);
    EXPECT_EQ(dialog().cbEフォントカラー->currentIndex(), 2);
    EXPECT_EQ(dialog().txtConfig[0]->text(), u"ノート"_qs);
    EXPECT_EQ(dialog().sld不透明度->value(), 120);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dialog().listBoxes()[i]->currentIndex(), 2 - i);
}

TEST_F(ConfigApplyTest, TheSliderPreviewsOnTheVisibleWindowAndCloseUndoesIt)
{
    start(u"[General]\r\nTransparency=200\r\n"_qs);
    open();
    dialog().sld不透明度->setValue(100);
    EXPECT_EQ(settings().number(Transparency), 100);
    EXPECT_EQ(app().state().AppliedOpacity, 100);
    EXPECT_NEAR(form1().windowOpacity(), 100 / 255.0, 0.01);
    EXPECT_TRUE(dialog().btn適用->isEnabled());
    dialog().btn閉じる->click();
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_EQ(settings().number(Transparency), 200);
    open();
    dialog().sld不透明度->setValue(90);
    dialog().close(); // the window's close box
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_EQ(settings().number(Transparency), 200);

    // With only the mini window showing, the preview goes to it.
    form1().hide();
    app().form2()->show();
    open();
    dialog().sld不透明度->setValue(60);
    EXPECT_NEAR(app().form2()->windowOpacity(), 60 / 255.0, 0.01);
    EXPECT_NEAR(form1().windowOpacity(), 90 / 255.0, 0.01) << "the hidden window keeps its own";

    // Applied, the new value stays, also after a later close.
    dialog().btn適用->click();
    dialog().btn閉じる->click();
    EXPECT_EQ(settings().number(Transparency), 60);
    EXPECT_EQ(fileValue("General", "Transparency"), u"60"_qs);
}

TEST_F(ConfigApplyTest, AClickIntoATextBoxCountsAsAChange)
{
    start();
    open();
    dialog().TabStrip->setCurrentIndex(1);
    ASSERT_FALSE(dialog().btn適用->isEnabled());
    QTest::mouseClick(dialog().txtConfig[0], Qt::LeftButton);
    EXPECT_TRUE(dialog().btn適用->isEnabled());
}

TEST_F(ConfigApplyTest, TheEditorFileIsChosenFromTextFilesInTheProgramsFolder)
{
    start(u"[General]\r\nEditファイル=old.txt\r\n"_qs);
    open();
    dialog().TabStrip->setCurrentIndex(2);
    CommonDialog::setNextFileName({}); // cancelled
    dialog().btnファイル選択->click();
    EXPECT_EQ(dialog().txtConfig[1]->text(), u"old.txt"_qs);
    EXPECT_FALSE(dialog().btn適用->isEnabled());
    const CommonDialog& fileDialog = form1().CommonDialog1;
    EXPECT_EQ(fileDialog.Filter, u"テキストファイル(*.txt)|*.txt"_qs);
    EXPECT_EQ(fileDialog.FilterIndex, 1);
    EXPECT_EQ(fileDialog.InitDir, m_dir.path());

    const QString chosen = m_dir.filePath(u"メモ.txt"_qs);
    CommonDialog::setNextFileName(chosen);
    dialog().btnファイル選択->click();
    EXPECT_EQ(dialog().txtConfig[1]->text(), chosen);
    EXPECT_EQ(dialog().txtConfig[1]->toolTip(), chosen);
    EXPECT_TRUE(dialog().btn適用->isEnabled());
}
