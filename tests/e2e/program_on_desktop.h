// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "broker_process.h"
#include "polling.h"
#include "program_process.h"
#include "virtual_desktop.h"

#include <gtest/gtest.h>

namespace e2e {

// The real program on a virtual desktop of its own against its own demo broker, with the few
// moves a user makes, each in keys and clicks on the windows' controls (placed in twips, 15 to a
// pixel, as the windows lay them out).
class ProgramOnDesktop : public ::testing::Test {
protected:
    void SetUp() override;
    // A failed test leaves a picture of the screen in the working folder.
    void TearDown() override;

    // The settings file the program starts with: the broker keys and these lines.
    void writeSettings(const QString& moreLines = {});
    // Starts the program and waits for its main window; empty when none showed.
    QString startProgram();
    // Closes the main window with the window manager's close command, as its close box does.
    bool closeWithCloseBox();

    // A point of the main window's client area, from its right edge in twips as the code box,
    // the buttons and the check boxes are placed, and from its top.
    QPoint fromRight(int twipsFromRight, int twipsFromTop) const;
    QPoint textPoint() const;
    // What the main window's text area shows, read through the clipboard.
    QString mainText();
    // Waits until the main text satisfies the condition; the last text read, for messages.
    template <typename Condition>
    bool waitForText(std::chrono::milliseconds timeout, Condition condition,
                     QString* last = nullptr)
    {
        QString text;
        const bool met = waitUntil(timeout, [&] { return condition(text = mainText()); });
        if (last)
            *last = text;
        return met;
    }
    bool waitForTextContaining(const QString& part, std::chrono::milliseconds timeout,
                               QString* last = nullptr)
    {
        return waitForText(
            timeout, [&](const QString& text) { return text.contains(part); }, last);
    }

    // F1, the demo account in the login dialog, its login button: true when the main window
    // says the login is complete.
    bool logIn();
    // The same without waiting for the outcome.
    bool submitLogin();
    // Types a code into the code box and presses the search button.
    bool searchCode(const QString& code);
    bool clickBoardButton();
    bool clickAutoRefresh();
    bool pressKeys(const QStringList& keys);

    VirtualDesktop desktop;
    BrokerProcess broker;
    ProgramProcess program{desktop};
    QString main;
};

} // namespace e2e
