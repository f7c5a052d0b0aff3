// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "program_fixture.h"
#include "ui/main/form1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

// The program with its main window active, worked with keys and clicks as a user works it.
class MainWindowFixture : public ProgramFixture {
protected:
    void startMainWindow()
    {
        start();
        form().Timer1.stop(); // the tests tick it themselves
        form().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form()));
    }
    ombra::Form1& form() const { return *m_app->form1(); }
    ombra::AppState& state() const { return m_app->state(); }
    ombra::Settings& settings() const { return m_app->settings(); }

    // A key as the user types it: the window sees it first, then the control with the focus.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QTest::keyClick(form().windowHandle(), key, modifiers);
    }
    void type(const QString& code) const
    {
        form().StockCB->setFocus();
        for (QChar digit : code)
            press(Qt::Key(digit.unicode()));
    }

    // Answers the next modal message box with the button, once it shows, and gives its text.
    static void answerNextBox(QMessageBox::StandardButton button, QString* shownText)
    {
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, poll, [=] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            *shownText = box->text();
            box->button(button)->click();
            poll->deleteLater();
        });
        poll->start(5);
    }
};
