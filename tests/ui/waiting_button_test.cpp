// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/main/waiting_button.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

using namespace ombra;

namespace {

// How often a widget is painted.
class PaintCount final : public QObject {
public:
    explicit PaintCount(QWidget& watched) { watched.installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

class WaitingButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_button.setText(QStringLiteral("$"));
        // The focus is elsewhere, as in the window, where the code box holds it: a button that
        // loses the focus is drawn again for that.
        m_button.setFocusPolicy(Qt::NoFocus);
        m_button.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_button));
        QTest::qWait(50); // the first paints
    }
    WaitingButton m_button;
};

} // namespace

TEST_F(WaitingButtonTest, AShortWaitDisablesTheButtonAtOnceAndDrawsNothing)
{
    PaintCount count(m_button);
    m_button.setEnabled(false);
    EXPECT_FALSE(m_button.isEnabled());
    EXPECT_FALSE(m_button.lookIsGreyed());
    QCoreApplication::processEvents();
    m_button.setEnabled(true);
    QTest::qWait(WaitingButton::GreyAfterMsecs + 50);
    EXPECT_EQ(count.paints, 0);
    EXPECT_FALSE(m_button.lookIsGreyed());
}

TEST_F(WaitingButtonTest, ALongWaitGreysTheButtonUntilItIsEnabled)
{
    int clicks = 0;
    QObject::connect(&m_button, &QPushButton::clicked, [&] { ++clicks; });
    const QImage enabledLook = m_button.grab().toImage();
    m_button.setEnabled(false);
    EXPECT_EQ(m_button.grab().toImage(), enabledLook) << "drawn as it was while the wait is short";
    QTest::mouseClick(&m_button, Qt::LeftButton);
    EXPECT_EQ(clicks, 0) << "disabled before it looks so";

    PaintCount count(m_button);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_button.lookIsGreyed(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return count.paints == 1; }));
    EXPECT_NE(m_button.grab().toImage(), enabledLook);

    m_button.setEnabled(true);
    EXPECT_FALSE(m_button.lookIsGreyed());
    EXPECT_EQ(m_button.grab().toImage(), enabledLook);
    QTest::mouseClick(&m_button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST_F(WaitingButtonTest, AHiddenButtonTakesItsLookAtOnce)
{
    m_button.hide();
    m_button.setEnabled(false);
    EXPECT_TRUE(m_button.lookIsGreyed()) << "shown greyed from its first paint";
    m_button.setEnabled(true);
    EXPECT_FALSE(m_button.lookIsGreyed());
}
