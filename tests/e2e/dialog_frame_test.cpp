// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
//
// The dialogs' frames as the window manager makes them: a title and a close box, no minimise or
// maximise button, and the keyboard in the dialog that has just opened.
#include "program_on_desktop.h"

#include <gtest/gtest.h>

namespace e2e {
namespace {

using namespace std::chrono_literals;
using DialogFrame = ProgramOnDesktop;

// What the window manager offers for the window, as it announces it.
QString allowedActions(const VirtualDesktop& desktop, const QString& window)
{
    return desktop
        .run(QStringLiteral("xprop"),
             {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_ALLOWED_ACTIONS")})
        .value_or(QString());
}

// The window with the keyboard, as xdotool names windows.
QString activeWindow(const VirtualDesktop& desktop)
{
    const QString active = desktop
                               .run(QStringLiteral("xprop"),
                                    {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")})
                               .value_or(QString());
    return QString::number(
        active.section(QStringLiteral("# 0x"), 1).trimmed().toULongLong(nullptr, 16));
}

void expectCloseBoxOnly(const VirtualDesktop& desktop, const QString& window)
{
    const QString actions = allowedActions(desktop, window);
    EXPECT_TRUE(actions.contains(QStringLiteral("_NET_WM_ACTION_CLOSE"))) << actions.toStdString();
    EXPECT_FALSE(actions.contains(QStringLiteral("_NET_WM_ACTION_MINIMIZE")))
        << actions.toStdString();
    EXPECT_FALSE(actions.contains(QStringLiteral("_NET_WM_ACTION_MAXIMIZE")))
        << actions.toStdString();
    EXPECT_TRUE(waitUntil(5s, [&] { return activeWindow(desktop) == window; }))
        << "the keyboard stays in " << activeWindow(desktop).toStdString();
}

TEST_F(DialogFrame, TheLoginAndSettingsDialogsHaveOnlyTheCloseBoxAndTheKeyboard)
{
    ASSERT_FALSE(startProgram().isEmpty());

    ASSERT_TRUE(pressKeys({QStringLiteral("F1")}));
    const auto login = desktop.waitForWindow(program.pid(), QStringLiteral("^Login$"), 20s);
    ASSERT_TRUE(login);
    {
        SCOPED_TRACE("Login");
        expectCloseBoxOnly(desktop, *login);
    }
    ASSERT_TRUE(desktop.keys(*login, {QStringLiteral("Escape")}));
    ASSERT_TRUE(waitUntil(10s, [&] { return !desktop.isShown(*login); }));

    // Shown again after it was hidden: the window manager takes the window up afresh.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening == 0 ? "Config" : "Config opened again");
        ASSERT_TRUE(pressKeys({QStringLiteral("F4")}));
        const auto settings = desktop.waitForWindow(program.pid(), QStringLiteral("^Config$"), 20s);
        ASSERT_TRUE(settings);
        expectCloseBoxOnly(desktop, *settings);
        ASSERT_TRUE(desktop.keys(*settings, {QStringLiteral("F4")}));
        ASSERT_TRUE(waitUntil(10s, [&] { return !desktop.isShown(*settings); }));
    }
    ASSERT_TRUE(closeWithCloseBox()) << program.output().toStdString();
}

} // namespace
} // namespace e2e
