// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
//
// The disguise in the real program on a virtual desktop: the editor view of a text file, the
// mini window, and the ways the program ends from them, checked through the windows and the
// settings file.
#include "polling.h"
#include "program_process.h"
#include "virtual_desktop.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace e2e {
namespace {

const QString MainTitle = QStringLiteral("^無題$");

class DisguiseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(desktop.error().isEmpty()) << desktop.error().toStdString();
        memo = QDir(program.folder()).filePath(QStringLiteral("memo.txt"));
        QFile file(memo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("買い物メモ\r\n・牛乳\r\n・卵 10個").toUtf8());
        program.writeSettings(QStringLiteral("[General]\r\nAutoRef=1\r\nWinPos=1\r\n"
                                             "Stock=1234 5678\r\nEditファイル=%1\r\n")
                                  .arg(memo));
    }

    QString startProgram()
    {
        if (!program.start())
            return {};
        return desktop.waitForWindow(program.pid(), MainTitle, 60s).value_or(QString());
    }

    // What a window's text shows, read through the clipboard. Each reading clicks a little
    // further right: a pointer that need not move would keep xdotool waiting for it to.
    QString textOf(const QString& window)
    {
        const QRect area = desktop.geometry(window);
        const QPoint point(area.width() / 3 + 4 * m_readings++, area.height() / 2);
        return desktop.copyText(window, point).value_or(QString());
    }

    // The program's shown windows, with a title that matches when one is given. (Every
    // condition of the search must hold: xdotool's default takes windows that meet any one.)
    QStringList shownWindows(const QString& title = {})
    {
        QStringList search{QStringLiteral("search"), QStringLiteral("--all"),
                           QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                           QString::number(program.pid())};
        if (!title.isEmpty())
            search << QStringLiteral("--name") << title;
        return desktop.run(QStringLiteral("xdotool"), search)
            .value_or(QString())
            .split(u'\n', Qt::SkipEmptyParts);
    }

    // The program's other shown window, once the main window is hidden.
    QString miniWindow(const QString& main)
    {
        QString found;
        waitUntil(20s, [&] {
            for (const QString& window : shownWindows())
                if (window != main)
                    found = window;
            return !found.isEmpty() && !desktop.isShown(main);
        });
        return found;
    }

    VirtualDesktop desktop;
    ProgramProcess program{desktop};
    QString memo;
    int m_readings = 0;
};

TEST_F(DisguiseTest, EscShowsTheFileAndBackAndTheMiniWindowsEscEndsWithTheSettingsSaved)
{
    const QString main = startProgram();
    ASSERT_FALSE(main.isEmpty()) << program.output().toStdString();
    ASSERT_EQ(textOf(main), QStringLiteral("about:blank\n"));

    ASSERT_TRUE(desktop.keys(main, {QStringLiteral("Escape")}));
    EXPECT_EQ(textOf(main), QStringLiteral("買い物メモ\n・牛乳\n・卵 10個\n"));
    ASSERT_TRUE(desktop.keys(main, {QStringLiteral("ctrl+End"), QStringLiteral("Escape")}));
    EXPECT_EQ(textOf(main), QStringLiteral("about:blank\n"));

    const QRect area = desktop.geometry(main);
    ASSERT_TRUE(desktop.click(main, {area.width() / 2, area.height() / 3}, 2));
    const QString mini = miniWindow(main);
    ASSERT_FALSE(mini.isEmpty()) << "no mini window took the main window's place";
    EXPECT_EQ(textOf(mini), QStringLiteral("about:blank\n"));

    ASSERT_TRUE(desktop.keys(mini, {QStringLiteral("Escape")}));
    ASSERT_TRUE(program.waitForExit(30s)) << "Esc in the mini window ends the program";
    EXPECT_TRUE(program.exitedCleanly());
    const SettingsMap saved = program.settings();
    EXPECT_EQ(saved.value(QStringLiteral("General/AutoRef")), QStringLiteral("0"))
        << "the editor view turned auto refresh off";
    EXPECT_EQ(saved.value(QStringLiteral("General/WinPos")), QStringLiteral("0"));
    EXPECT_EQ(saved.value(QStringLiteral("General/Stock")), QStringLiteral("1234 5678"));
    EXPECT_EQ(saved.value(QStringLiteral("General/Editファイル")), memo);
}

TEST_F(DisguiseTest, AbortInTheEditorViewsErrorBoxEndsWithoutSaving)
{
    const QByteArray before = program.settingsBytes();
    const QString main = startProgram();
    ASSERT_FALSE(main.isEmpty()) << program.output().toStdString();
    ASSERT_TRUE(desktop.keys(main, {QStringLiteral("Escape"), QStringLiteral("F3")}));
    QString box;
    waitUntil(20s, [&] {
        box = shownWindows(QStringLiteral("^Critical Error$")).value(0);
        return !box.isEmpty();
    });
    ASSERT_FALSE(box.isEmpty()) << "no error box for View in the editor view";

    // Retry is the default; the focus goes back one button to Abort.
    ASSERT_TRUE(desktop.keys(box, {QStringLiteral("shift+Tab"), QStringLiteral("space")}));
    ASSERT_TRUE(program.waitForExit(30s)) << "Abort ends the program at once";
    EXPECT_EQ(program.settingsBytes(), before) << "nothing saved";
}

} // namespace
} // namespace e2e
