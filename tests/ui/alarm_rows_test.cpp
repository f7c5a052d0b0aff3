// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "settings_dialog_fixture.h"

#include "ui/settings/alarm_rows.h"
#include "ui/settings/up_down_control.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

using namespace ombra;

TEST(AlarmSteps, AStepUpAndAStepDownReturnToTheStartBelowAHundredMillion)
{
    const struct {
        double value, up, down;
    } rows[] = {
        {0, 1, 0},
        {1, 2, 0},
        {999, 1'000, 998},
        {1'000, 1'010, 999},
        {9'999, 10'009, 9'989},
        {9'995, 10'005, 9'985},
        {10'005, 10'105, 9'995},
        {10'009, 10'109, 9'999},
        {100'000, 101'000, 99'900},
        {99'999'999, 100'099'999, 99'899'999},
        {100'000'000, 100'000'000, 99'900'000},
        {100'099'999, 100'099'999, 100'099'999},
        {9'999'999'999, 9'999'999'999, 9'999'999'999}, // beyond 32 bits: unchanged, no failure
    };
    for (const auto& row : rows) {
        EXPECT_EQ(alarmStepUp(row.value), row.up) << row.value;
        EXPECT_EQ(alarmStepDown(row.value), row.down) << row.value;
    }
    // Around every band's edges, as far as a step up stays at or below 100,000,000.
    for (double edge = 1'000; edge <= 100'000'000; edge *= 10)
        for (double value = edge - edge / 100; value <= edge + edge / 100; ++value)
            if (value < 100'000'000 && alarmStepUp(value) <= 100'000'000) {
                ASSERT_EQ(alarmStepDown(alarmStepUp(value)), value) << qint64(value);
            }
}

class AlarmRowsTest : public SettingsDialogTest {
protected:
    void SetUp() override
    {
        start();
        open(QStringLiteral("7203"));
        dialog().TabStrip->setCurrentIndex(3);
        QApplication::setActiveWindow(&dialog());
    }
    QLineEdit& box(int row) { return *dialog().txtAlerm[row]; }
    QCheckBox& check(int row) { return *dialog().ckAlerm[row]; }

    // A click on the row's tick box, at its indicator.
    void tick(int row)
    {
        QTest::mouseClick(&check(row), Qt::LeftButton, {}, QPoint(6, check(row).height() / 2));
    }
    // Digits typed into the row's number box, given the focus as a click gives it.
    void type(int row, const QString& digits)
    {
        box(row).setFocus(Qt::MouseFocusReason);
        QApplication::processEvents(); // the text selected on focus
        QTest::keyClicks(&box(row), digits);
    }
};

TEST_F(AlarmRowsTest, OnlyDigitsAreTypedAndTheVolumeBoxTakesNine)
{
    box(0).setFocus();
    QTest::keyClicks(&box(0), QStringLiteral("1a-,.2"));
    EXPECT_EQ(box(0).text(), QStringLiteral("12"));
    QTest::keyClick(&box(0), Qt::Key_Backspace);
    EXPECT_EQ(box(0).text(), QStringLiteral("1"));
    QTest::keyClicks(&box(0), QStringLiteral("234567890"));
    EXPECT_EQ(box(0).text(), QStringLiteral("123456789"));
    EXPECT_TRUE(dialog().btn適用->isEnabled());

    // Leaving the box groups the number; the price box takes ten digits.
    box(1).setFocus();
    EXPECT_EQ(box(0).text(), QStringLiteral("123,456,789"));
    QTest::keyClicks(&box(1), QStringLiteral("99999999999"));
    EXPECT_EQ(box(1).text(), QStringLiteral("9999999999"));
    QTest::keyClick(&box(1), Qt::Key_Up);
    EXPECT_EQ(box(1).text(), QStringLiteral("9,999,999,999")) << "too large to step";
    EXPECT_TRUE(check(1).isChecked());
}

TEST_F(AlarmRowsTest, TheArrowsStepTheNumberAndTheCheckBoxFollowsIt)
{
    box(0).setFocus();
    QTest::keyClick(&box(0), Qt::Key_Up);
    EXPECT_EQ(box(0).text(), QStringLiteral("1"));
    EXPECT_TRUE(check(0).isChecked());
    QTest::keyClick(&box(0), Qt::Key_Down);
    EXPECT_EQ(box(0).text(), QStringLiteral("0"));
    EXPECT_FALSE(check(0).isChecked());
    QTest::keyClick(&box(0), Qt::Key_Down);
    EXPECT_EQ(box(0).text(), QStringLiteral("0"));

    // A typed digit shows in the check box at the next key going down.
    box(0).clear();
    QTest::keyClick(&box(0), Qt::Key_5);
    EXPECT_FALSE(check(0).isChecked());
    QTest::keyClick(&box(0), Qt::Key_Backspace);
    EXPECT_TRUE(check(0).isChecked());

    // The up-down arrows: the program may show more than the ten characters a user types.
    box(1).setText(QStringLiteral("99,999,999"));
    dialog().UpDown[1]->upButton()->click();
    EXPECT_EQ(box(1).text(), QStringLiteral("100,099,999"));
    dialog().UpDown[1]->upButton()->click();
    EXPECT_EQ(box(1).text(), QStringLiteral("100,099,999"));
    dialog().UpDown[1]->downButton()->click();
    EXPECT_EQ(box(1).text(), QStringLiteral("100,099,999")) << "above 100,000,000 nothing steps";
    box(1).setText(QStringLiteral("99,999,999"));
    dialog().UpDown[1]->downButton()->click();
    EXPECT_EQ(box(1).text(), QStringLiteral("99,899,999"));
    EXPECT_TRUE(check(1).isChecked());
}

TEST_F(AlarmRowsTest, AHeldArrowCountsEveryRepeatAsAClick)
{
    QToolButton& up = *dialog().UpDown[2]->upButton();
    up.setAutoRepeatDelay(10);
    up.setAutoRepeatInterval(10);
    QTest::mousePress(&up, Qt::LeftButton);
    QTest::qWait(300);
    QTest::mouseRelease(&up, Qt::LeftButton);
    EXPECT_GT(box(2).text().toInt(), 1) << box(2).text().toStdString();
}

TEST_F(AlarmRowsTest, AnAlarmTickedBeforeOrAfterTypingItsThresholdIsSavedOn)
{
    const struct {
        int row;
        const char* threshold;
        bool tickFirst;
    } cases[] = {
        {0, "5", true},    {1, "5", true},  {2, "5", true},  {1, "3000", true},
        {2, "3000", true}, {0, "5", false}, {1, "5", false}, {2, "5", false},
    };
    for (const auto& c : cases) {
        const QString threshold = QString::fromLatin1(c.threshold);
        SCOPED_TRACE(testing::Message() << "row " << c.row << ", " << c.threshold
                                        << (c.tickFirst ? ", ticked first" : ", typed first"));
        dialog().alarmRows().clearRows();
        if (c.tickFirst)
            tick(c.row);
        type(c.row, threshold);
        if (!c.tickFirst)
            tick(c.row);
        EXPECT_TRUE(check(c.row).isChecked());
        dialog().btn適用->click();
        const QStringList record = fileValue("Alerm", "7203").split(u' ');
        ASSERT_GE(record.size(), 7) << record.join(u' ').toStdString();
        EXPECT_EQ(record[1 + 2 * c.row], QStringLiteral("1")) << record.join(u' ').toStdString();
        EXPECT_EQ(record[2 + 2 * c.row], threshold);
    }
}
