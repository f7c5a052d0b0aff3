// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "program_on_desktop.h"

#include <QDir>

#include <iostream>

namespace e2e {

namespace {

constexpr int TwipsPerPixel = 15;

QPoint pixels(int twipsX, int twipsY)
{
    return {twipsX / TwipsPerPixel, twipsY / TwipsPerPixel};
}

} // namespace

void ProgramOnDesktop::SetUp()
{
    ASSERT_TRUE(desktop.error().isEmpty()) << desktop.error().toStdString();
    ASSERT_TRUE(broker.isListening());
    writeSettings();
}

void ProgramOnDesktop::TearDown()
{
    if (!HasFailure() || !desktop.error().isEmpty())
        return;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString picture = QDir::current().filePath(
        QStringLiteral("%1.%2.png")
            .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name())));
    if (desktop.screenshot(picture))
        std::cerr << "the screen at the end: " << picture.toStdString() << "\n";
}

void ProgramOnDesktop::writeSettings(const QString& moreLines)
{
    program.writeSettings(
        QStringLiteral("[General]\r\nBrokerHost=%1\r\nBrokerCA=%2\r\n%3")
            .arg(broker.address(), QStringLiteral(OMBRA_BROKER_SIM_CA), moreLines));
}

QString ProgramOnDesktop::startProgram()
{
    main.clear();
    if (program.start())
        main =
            desktop.waitForWindow(program.pid(), QStringLiteral("^無題$"), 60s).value_or(QString());
    return main;
}

bool ProgramOnDesktop::closeWithCloseBox()
{
    // A key the window manager took before the window had the focus is pressed again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (desktop.isShown(main) && !desktop.keys(main, {QStringLiteral("alt+F4")}))
            continue;
        if (program.waitForExit(attempt < 2 ? 10s : 30s))
            return program.exitedCleanly();
    }
    return false;
}

QPoint ProgramOnDesktop::fromRight(int twipsFromRight, int twipsFromTop) const
{
    const QRect area = desktop.geometry(main);
    return {area.width() - twipsFromRight / TwipsPerPixel, twipsFromTop / TwipsPerPixel};
}

QPoint ProgramOnDesktop::textPoint() const
{
    const QRect area = desktop.geometry(main);
    return {area.width() / 2, (area.height() + 300 / TwipsPerPixel) / 2};
}

QString ProgramOnDesktop::mainText()
{
    return desktop.copyText(main, textPoint()).value_or(QString());
}

bool ProgramOnDesktop::logIn()
{
    return submitLogin() && waitForText(30s, [](const QString& text) {
               return text == QStringLiteral("ログイン完了");
           });
}

bool ProgramOnDesktop::submitLogin()
{
    if (!desktop.keys(main, {QStringLiteral("F1")}))
        return false;
    const auto dialog = desktop.waitForWindow(program.pid(), QStringLiteral("^Login$"), 20s);
    if (!dialog)
        return false;
    // The ID box, the password box, then the login button.
    const bool typed = desktop.click(*dialog, pixels(1020 + 900, 120 + 150)) &&
                       desktop.keys(*dialog, {QStringLiteral("ctrl+a")}) &&
                       desktop.type(*dialog, QStringLiteral("demo")) &&
                       desktop.click(*dialog, pixels(1020 + 900, 480 + 150)) &&
                       desktop.keys(*dialog, {QStringLiteral("ctrl+a")}) &&
                       desktop.type(*dialog, QStringLiteral("demo")) &&
                       desktop.click(*dialog, pixels(180 + 600, 1200 + 180));
    return typed;
}

bool ProgramOnDesktop::searchCode(const QString& code)
{
    // Backspace empties the code box whatever it held.
    return desktop.click(main, fromRight(1900 - 300, 150)) &&
           desktop.keys(main, {QStringLiteral("BackSpace")}) && desktop.type(main, code) &&
           desktop.click(main, fromRight(1200 - 187, 157));
}

bool ProgramOnDesktop::clickBoardButton()
{
    return desktop.click(main, fromRight(840 - 187, 157));
}

bool ProgramOnDesktop::clickAutoRefresh()
{
    return desktop.click(main, fromRight(400 - 97, 60 + 97));
}

bool ProgramOnDesktop::pressKeys(const QStringList& keys)
{
    return desktop.keys(main, keys);
}

} // namespace e2e
