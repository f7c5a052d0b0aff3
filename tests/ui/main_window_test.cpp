// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "broker/broker_address.h"
#include "main_window_fixture.h"
#include "ui/login/dlog_user.h"
#include "ui/main/keys_and_timers.h"
#include "ui/main/menu_row.h"
#include "ui/settings/dlog_config.h"
#include "ui/twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStringEncoder>
#include <QTest>

using namespace ombra;
using namespace Qt::Literals::StringLiterals;

namespace {

// Which of the four menus show, as "FEVS" with '-' for a hidden one.
QString shownMenus(const Form1& form)
{
    QString shown;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(form.LabBTN[i]->isVisible(), form.LabBack[i]->isVisible()) << i;
        shown += form.LabBTN[i]->isVisible() ? u"FEVS"_s[i] : u'-';
    }
    return shown;
}

bool highlighted(const QLabel& plate)
{
    return plate.frameShape() == QFrame::Box && plate.backgroundRole() == QPalette::Light;
}

bool flat(const QLabel& plate)
{
    return plate.frameShape() == QFrame::NoFrame && plate.backgroundRole() == QPalette::Button;
}

class MainWindowTest : public MainWindowFixture {};

void hover(QWidget& label)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), label.mapToGlobal(QPointF(2, 2)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&label, &move);
}

} // namespace

TEST_F(MainWindowTest, MenuWordsShowTheirAccessLetterAndFitTheirPlaces)
{
    startMainWindow();
    const QStringList captions{u"&File"_s, u"&Edit"_s, u"&View"_s, u"&Set"_s};
    for (int i = 0; i < 4; ++i) {
        auto* word = qobject_cast<MenuWord*>(form().LabBTN[i]);
        ASSERT_TRUE(word) << i;
        EXPECT_EQ(word->text(), captions[i]);
        // Drawn with the access letter underlined, the "&" never shows, and nothing is cut.
        const QRect drawn = word->drawnRect();
        EXPECT_TRUE(word->rect().contains(drawn))
            << i << " drawn " << drawn.width() << "x" << drawn.height();
        EXPECT_GT(drawn.width(), word->width() / 2) << "not shrunk to nothing";
        EXPECT_LE(word->fontMetrics().height(), word->height()) << i;
        EXPECT_TRUE(flat(*form().LabBack[i])) << "set-up leaves the row flat";
    }
}

TEST_F(MainWindowTest, MenusHideFromTheRightAsTheWindowNarrowsAndComeBackAsItWidens)
{
    startMainWindow();
    // Client widths in pixels (15 twips each) on both sides of every threshold.
    const struct {
        int pixels;
        const char16_t* shown;
    } widths[] = {{236, u"FEVS"}, {235, u"FEV-"}, {209, u"FEV-"}, {208, u"FE--"}, {177, u"FE--"},
                  {176, u"F---"}, {150, u"F---"}, {149, u"----"}, {100, u"----"}};
    for (const auto& w : widths) {
        form().resize(w.pixels, 300);
        EXPECT_EQ(shownMenus(form()), QString::fromUtf16(w.shown)) << "narrowing to " << w.pixels;
    }
    for (auto it = std::rbegin(widths); it != std::rend(widths); ++it) {
        form().resize(it->pixels, 300);
        EXPECT_EQ(shownMenus(form()), QString::fromUtf16(it->shown))
            << "widening to " << it->pixels;
    }
}

TEST_F(MainWindowTest, RightHandControlsFollowTheWidthDownTo1800Twips)
{
    startMainWindow();
    form().resize(400, 300);
    const int w = 400 * twips::PerPixel;
    EXPECT_EQ(form().StockCB->pos(), twips::toPixels(QRect(w - 1900, 0, 1, 1)).topLeft());
    EXPECT_EQ(form().btnMain->pos(), twips::toPixels(QRect(w - 1200, 0, 1, 1)).topLeft());
    EXPECT_EQ(form().btnLink->pos(), twips::toPixels(QRect(w - 840, 0, 1, 1)).topLeft());
    EXPECT_EQ(form().ck自動更新->pos(), twips::toPixels(QRect(w - 400, 60, 1, 1)).topLeft());
    EXPECT_EQ(form().ck手前表示->pos(), twips::toPixels(QRect(w - 200, 60, 1, 1)).topLeft());
    EXPECT_EQ(form().Text1->geometry(), QRect(0, 20, 400, 280));

    const QPoint codeBox = form().StockCB->pos();
    form().resize(120, 300); // 1800 twips
    EXPECT_EQ(form().StockCB->pos(), codeBox);
    EXPECT_EQ(form().Text1->width(), 120);

    state().AlarmFlag = true;
    form().resize(121, 300);
    EXPECT_FALSE(state().AlarmFlag) << "a resize stops the alarm";
}

TEST_F(MainWindowTest, TheHoverHighlightGoesWhenTheCursorLeavesTheMenuRow)
{
    startMainWindow();
    form().resize(400, 300);
    EXPECT_FALSE(form().Timer3.isActive()) << "no tick while nothing is highlighted";
    hover(*form().LabBTN[1]);
    EXPECT_TRUE(highlighted(*form().LabBack[1]));
    EXPECT_TRUE(flat(*form().LabBack[0]));
    EXPECT_TRUE(form().Timer3.isActive());
    EXPECT_EQ(form().Timer3.interval(), 100);

    // Over the word itself the window's surface is under the cursor: the highlight stays.
    QCursor::setPos(form().LabBTN[1]->mapToGlobal(QPoint(3, 3)));
    QMetaObject::invokeMethod(&form().Timer3, "timeout");
    EXPECT_TRUE(highlighted(*form().LabBack[1]));

    QCursor::setPos(form().Text1->mapToGlobal(QPoint(50, 50)));
    QMetaObject::invokeMethod(&form().Timer3, "timeout");
    EXPECT_TRUE(flat(*form().LabBack[1])) << "over a child control";

    hover(*form().LabBack[2]);
    EXPECT_TRUE(highlighted(*form().LabBack[2]));
    QCursor::setPos(form().mapToGlobal(QPoint(-50, -50)));
    QMetaObject::invokeMethod(&form().Timer3, "timeout");
    EXPECT_TRUE(flat(*form().LabBack[2])) << "outside the window";
    EXPECT_FALSE(form().Timer3.isActive());
}

TEST_F(MainWindowTest, ASavedPlaceOnNoScreenOpensAtTheStartUpPlace)
{
    writeIni("[General]\r\nPosition=-90000 -90000 6000 5000\r\n");
    startMainWindow();
    EXPECT_EQ(form().pos(), QPoint(200, 200));
    EXPECT_EQ(form().size(), twips::toPixels(QSize(6000 - 120, 5000 - 405)));
}

TEST_F(MainWindowTest, SetUpRunsTheCheckBoxesHandlingWhenTheirValuesChange)
{
    writeIni("[General]\r\nAutoRef=1\r\nWinPos=1\r\n");
    startMainWindow();
    EXPECT_TRUE(form().ck自動更新->isChecked());
    EXPECT_TRUE(form().windowFlags() & Qt::WindowStaysOnTopHint) << "always on top followed";

    settings().setNumber(SettingKey::WinPos, 0);
    form().InitForm();
    EXPECT_FALSE(form().windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(settings().number(SettingKey::AutoRef), 1);
}

TEST_F(MainWindowTest, EveryKeyButEditAnswersWithTheFakeErrorInTheEditorView)
{
    startMainWindow();
    press(Qt::Key_Escape);
    ASSERT_EQ(state().DisplayMode, EditorView);
    EXPECT_FALSE(form().StockCB->isVisible());

    for (int index : {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}) {
        QString shown;
        answerNextBox(QMessageBox::Retry, &shown);
        press(Qt::Key(Qt::Key_F1 + index));
        EXPECT_EQ(shown, u"Critical Error occurred. Do you quit the application?"_s) << index;
        EXPECT_EQ(state().DisplayMode, EditorView);
    }
    for (int menu : {0, 2, 3}) {
        QString shown;
        answerNextBox(QMessageBox::Ignore, &shown);
        QTest::mouseClick(form().LabBack[menu], Qt::LeftButton);
        EXPECT_EQ(shown, u"A Critical Error occurred. Do you quit the application?"_s) << menu;
    }
    press(Qt::Key_F2);
    EXPECT_EQ(state().DisplayMode, StockView);
    EXPECT_TRUE(form().StockCB->isVisible());
    press(Qt::Key_Escape);
    EXPECT_EQ(state().DisplayMode, EditorView);
    QTest::mouseClick(form().LabBTN[1], Qt::LeftButton);
    EXPECT_EQ(state().DisplayMode, StockView);
}

TEST_F(MainWindowTest, AbortInTheFakeErrorEndsTheProgramWithoutSaving)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            startMainWindow();
            press(Qt::Key_Escape);
            QString shown;
            answerNextBox(QMessageBox::Abort, &shown);
            press(Qt::Key_F5);
            std::fprintf(stderr, "still running\n");
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(QFile::exists(iniPath())) << "nothing saved";
}

TEST_F(MainWindowTest, EnterOutsideTheTextBoxMovesTheFocusInsteadOfSearching)
{
    writeIni("[General]\r\nStock=7203\r\n");
    startMainWindow();
    form().StockCB->setFocus();
    form().StockCB->setEditText(u"7203"_s);
    const QString before = form().Text1->toPlainText();
    press(Qt::Key_Return);
    EXPECT_FALSE(form().StockCB->hasFocus());
    EXPECT_EQ(form().Text1->toPlainText(), before);
    EXPECT_TRUE(form().btnMain->isEnabled());

    form().Text1->setFocus();
    form().Text1->setPlainText(u"a"_s);
    form().Text1->moveCursor(QTextCursor::End);
    press(Qt::Key_Return);
    EXPECT_TRUE(form().Text1->hasFocus());
    EXPECT_EQ(form().Text1->toPlainText(), u"a\n"_s) << "Enter breaks lines in the text box";
}

TEST_F(MainWindowTest, TheCodeBoxCompletesFromItsListWhileACodeIsTyped)
{
    writeIni("[General]\r\nStock=1234 1299 5678\r\n");
    startMainWindow();
    QComboBox& box = *form().StockCB;
    QLineEdit& edit = *box.lineEdit();
    box.setFocus();
    const struct {
        Qt::Key key;
        const char16_t* text;
        const char16_t* selected;
    } steps[] = {
        {Qt::Key_1, u"1234", u"234"}, {Qt::Key_2, u"1234", u"34"},
        {Qt::Key_9, u"1299", u"9"},   {Qt::Key_Backspace, u"", u""}, // the whole text at once
        {Qt::Key_5, u"5678", u"678"}, {Qt::Key_A, u"5678", u"678"},  // letters are dropped
        {Qt::Key_6, u"5678", u"78"},  {Qt::Key_3, u"563", u""},      // no entry begins so
        {Qt::Key_Space, u"563", u""}, {Qt::Key_0, u"5630", u""},
        {Qt::Key_1, u"5630", u""}, // four characters at most
    };
    for (const auto& step : steps) {
        press(step.key);
        EXPECT_EQ(edit.text(), QString::fromUtf16(step.text)) << int(step.key);
        EXPECT_EQ(edit.selectedText(), QString::fromUtf16(step.selected)) << int(step.key);
    }
    EXPECT_EQ(form().stockText(), u"1234 1299 5678"_s);
}

TEST_F(MainWindowTest, DeleteRemovesTheSelectedCodeForGood)
{
    writeIni("[General]\r\nStock=1234 1299 5678\r\n");
    startMainWindow();
    QComboBox& box = *form().StockCB;
    box.setFocus();
    press(Qt::Key_Delete);
    EXPECT_EQ(box.count(), 3) << "nothing selected";
    box.setCurrentIndex(1);
    press(Qt::Key_Delete);
    EXPECT_EQ(form().stockText(), u"1234 5678"_s);
    form().close();
    EXPECT_EQ(Read_IniString(iniPath(), u"General"_s, u"Stock"_s), u"1234 5678"_s);
}

TEST_F(MainWindowTest, TheCodeBoxToolTipIsTheCodesCachedName)
{
    writeIni(QStringEncoder("windows-31j")(u"[General]\r\nStock=7203 9984 6758\r\n"
                                           u"[Alerm]\r\n7203=1 0 0 0 0 0 0 トヨタ 自動車\r\n"
                                           u"6758=1 0 0\r\n8306=1 0 0 0 0 0 0 三菱\r\n"_s));
    startMainWindow();
    QComboBox& box = *form().StockCB;
    box.setFocus();
    const struct {
        const char16_t* code;
        const char16_t* tip;
    } cases[] = {
        {u"7203", u"トヨタ"}, // up to the name's first blank
        {u"9984", u""},       // no record
        {u"6758", u""},       // a record cut short
    };
    for (const auto& c : cases) {
        box.setToolTip(u"before"_s);
        box.setEditText(QString::fromUtf16(c.code));
        // The tip follows the code as it was before the key.
        press(Qt::Key_Right);
        EXPECT_EQ(box.toolTip(), QString::fromUtf16(c.tip))
            << qPrintable(QString::fromUtf16(c.code));
    }
    box.setToolTip(u"before"_s);
    box.setEditText(u"999"_s);
    press(Qt::Key_Right);
    EXPECT_EQ(box.toolTip(), u"before"_s) << "not a code: left as it was";

    // Once the typed digit has taken effect the tip, and the settings dialog's alarms, follow
    // the code the box now shows.
    press(Qt::Key_Backspace);
    type(u"8306"_s);
    EXPECT_EQ(box.toolTip(), u"三菱"_s);
}

TEST_F(MainWindowTest, TheOpenListShowsEveryCode)
{
    writeIni("[General]\r\nStock=1 2 3 4 5 6 7 8 9 10 11 12 13 14\r\n");
    startMainWindow();
    EXPECT_EQ(form().StockCB->maxVisibleItems(), 14);
    QLineEdit& edit = *form().StockCB->lineEdit();
    EXPECT_EQ(edit.maxLength(), 4);

    // Every search fits the list again; the code's caret and selection stay as they were.
    edit.setText(u"7203"_s);
    edit.setSelection(1, 2);
    form().InitStockCB();
    EXPECT_EQ(edit.selectedText(), u"20"_s);
}

TEST_F(MainWindowTest, SetOpensTheSettingsDialogBesideTheWindowAndClosesItAgain)
{
    writeIni("[General]\r\nAutoRef=1\r\nWinPos=0\r\n");
    startMainWindow();
    DlogConfig& dialog = *m_app->dlogConfig();
    const QRect screen = form().screen()->geometry();
    form().move(100, 100);
    QTest::mouseClick(form().LabBTN[3], Qt::LeftButton);
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.frameGeometry().topLeft(),
              QPoint(form().frameGeometry().right() + 1, form().frameGeometry().top()))
        << "right of the window";
    EXPECT_TRUE(dialog.ck自動更新->isChecked());
    EXPECT_FALSE(dialog.ck手前表示->isChecked());
    QTest::mouseClick(form().LabBack[3], Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());

    // No room on the right: left of the window, else against the screen's right edge.
    const int dialogWidth = dialog.frameGeometry().width();
    form().move(screen.right() - form().frameGeometry().width() + 1, 100);
    press(Qt::Key_F4);
    EXPECT_EQ(dialog.frameGeometry().right(), form().frameGeometry().left() - 1);
    press(Qt::Key_F4);
    form().move(dialogWidth / 2, 100);
    form().resize(screen.width() - dialogWidth / 2, form().height());
    press(Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(dialog.frameGeometry().right(), screen.right());

    form().showMinimized();
    EXPECT_FALSE(dialog.isVisible()) << "minimising hides it";
}

TEST_F(MainWindowTest, WithoutABrokerSiteTheRequestKeysSayWhyNothingHappens)
{
    writeIni("[General]\r\nList1=000001\r\n");
    startMainWindow();
    form().StockCB->setEditText(u"7203"_s);
    for (Qt::Key key : {Qt::Key_F5, Qt::Key_F6, Qt::Key_F9, Qt::Key_F11}) {
        form().Text1->clear();
        press(key);
        EXPECT_EQ(form().Text1->toPlainText(), brokerHostMissingText()) << int(key);
        EXPECT_TRUE(form().btnMain->isEnabled());
    }
}

TEST_F(MainWindowTest, TheMenuKeysOfTheQuoteView)
{
    startMainWindow();
    state().QuoteText = u"トヨタ自動車"_s;
    press(Qt::Key_F3);
    EXPECT_FALSE(form().Text1->isVisible()) << "the page behind shows";
    EXPECT_EQ(form().Text1->toPlainText(), u"トヨタ自動車"_s);
    press(Qt::Key_F3);
    EXPECT_TRUE(form().Text1->isVisible());

    press(Qt::Key_F12);
    EXPECT_EQ(state().DisplayMode, StockView);
    press(Qt::Key_F2);
    EXPECT_EQ(state().DisplayMode, EditorView);
    press(Qt::Key_F2);
    EXPECT_EQ(state().DisplayMode, StockView);

    press(Qt::Key_F, Qt::AltModifier);
    DlogUser& login = *m_app->dlogUser();
    EXPECT_TRUE(login.isVisible());
    login.hide();
    state().BusyFlag = true; // a login is running: File only returns to the quote view
    press(Qt::Key_F1);
    EXPECT_FALSE(login.isVisible());
}
