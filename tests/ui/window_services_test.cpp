// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "core/app_state.h"
#include "core/settings.h"
#include "ui/window_services.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QWindow>
#include <gtest/gtest.h>

using namespace ombra;

TEST(WindowServices, OpacityIsAppliedUnlessItStaysOpaque)
{
    QWidget window;
    Settings settings;
    AppState state;
    const struct {
        qint32 transparency;
        qint32 appliedBefore;
        qreal opacity; // -1: untouched
        qint32 appliedAfter;
    } cases[] = {
        {255, 255, -1, 255}, // nothing to do
        {200, 200, 200 / 255.0, 200}, {200, 0, 200 / 255.0, 200},
        {255, 200, 1.0, 255}, // the return to opaque is applied once
        {300, 200, -1, 200},  // not a byte: the window stays as it was
        {-1, 200, -1, 200},
    };
    for (const auto& c : cases) {
        window.setWindowOpacity(0.5);
        settings.setNumber(SettingKey::Transparency, c.transparency);
        state.AppliedOpacity = c.appliedBefore;
        Set_不透明度(window, settings, state);
        EXPECT_NEAR(window.windowOpacity(), c.opacity < 0 ? 0.5 : c.opacity, 0.01)
            << c.transparency;
        EXPECT_EQ(state.AppliedOpacity, c.appliedAfter) << c.transparency;
    }
}

TEST(WindowServices, OnlyTheFlagOneKeepsAWindowOnTop)
{
    QWidget window;
    window.show();
    const WId shown = window.winId();
    for (const auto& [flag, onTop] : {std::pair{1, true}, {-1, false}, {1, true}, {0, false}}) {
        Set_手前表示(window, qint16(flag));
        EXPECT_EQ(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop) << flag;
        EXPECT_EQ(window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), onTop);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.winId(), shown) << "the same native window, never hidden";
    }
}

TEST(WindowServices, FlashControlPutsTheLabelsLookBack)
{
    QLabel label(QStringLiteral("&File"));
    label.setFrameShape(QFrame::NoFrame);
    QPalette palette = label.palette();
    palette.setColor(QPalette::Window, Qt::darkCyan);
    label.setPalette(palette);
    label.show();
    Flash_Control(label);
    EXPECT_EQ(label.frameShape(), QFrame::NoFrame);
    EXPECT_EQ(label.palette().color(QPalette::Window), QColor(Qt::darkCyan));
}
