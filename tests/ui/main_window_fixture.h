// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "core/profile_file.h"
#include "ui/main/form1.h"
#include "ui/ombra_application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// The program started on a settings file of the test's own, beside a program folder of its own.
class MainWindowFixture : public ::testing::Test {
protected:
    ombra::ProgramLocation location() const
    {
        return {m_dir.filePath(QStringLiteral("no-such/Ombra.ini")), m_dir.path(),
                QStringLiteral("ombra")};
    }
    QString iniPath() const { return m_dir.filePath(QStringLiteral("ombra.ini")); }
    void writeIni(const QByteArray& bytes) const
    {
        QFile file(iniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void start()
    {
        m_app = std::make_unique<ombra::OmbraApplication>(location());
        m_app->start();
        form().Timer1.stop(); // the tests tick it themselves
        form().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form()));
    }
    // A key as the user types it: the window sees it first, then the control with the focus.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QTest::keyClick(form().windowHandle(), key, modifiers);
    }
    ombra::Form1& form() const { return *m_app->form1(); }
    ombra::AppState& state() const { return m_app->state(); }
    ombra::Settings& settings() const { return m_app->settings(); }

    // Answers the next modal message box with the button, and returns its text once it was shown.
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

    QTemporaryDir m_dir;
    std::unique_ptr<ombra::OmbraApplication> m_app;
};
