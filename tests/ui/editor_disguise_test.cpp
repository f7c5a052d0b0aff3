// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "program_fixture.h"

#include "ui/main/editor_disguise.h"
#include "ui/main/form1.h"
#include "ui/message_box.h"
#include "ui/mini/form2.h"
#include "ui/settings/dlog_config.h"
#include "ui/windows_fonts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringEncoder>
#include <QTest>
#include <QTimer>

using namespace ombra;
using enum SettingKey;
using namespace Qt::StringLiterals;

namespace {

QStringList traced;

void captureTrace(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (QByteArrayView(context.category) == "ombra.trace")
        traced << message;
}

QByteArray codePage932(const QString& text)
{
    QStringEncoder encoder("windows-31j");
    return encoder(text);
}

class EditorDisguiseTest : public ProgramFixture {
protected:
    Form1& main() { return *m_app->form1(); }
    std::vector<QWidget*> quoteControls()
    {
        return {main().StockCB, main().btnMain, main().btnLink, main().ck自動更新,
                main().ck手前表示};
    }
};

} // namespace

TEST(EditorFileText, EveryLineEndsWithCrLf)
{
    const struct {
        QByteArray bytes;
        QString shown;
    } cases[] = {
        {"", u""_s},
        {"one\r\ntwo\r\n", u"one\r\ntwo\r\n"_s},
        {"one\rtwo\r", u"one\r\ntwo\r\n"_s},
        {"no final break", u"no final break\r\n"_s},
        {"lone\nLF", u"lone\nLF\r\n"_s},
        {"\r\n\r\n", u"\r\n\r\n"_s},
        {"a\r\r\nb", u"a\r\n\r\nb\r\n"_s},
        {"\xEF\xBB\xBFwith BOM\r\n", u"with BOM\r\n"_s},
        {QStringLiteral("日本語のメモ\r\n半角ｶﾅ").toUtf8(),
         QStringLiteral("日本語のメモ\r\n半角ｶﾅ\r\n")},
        {codePage932(QStringLiteral("日本語のメモ\r\n半角ｶﾅ")),
         QStringLiteral("日本語のメモ\r\n半角ｶﾅ\r\n")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(editorFileText(c.bytes), c.shown) << c.bytes.toStdString();
}

TEST_F(EditorDisguiseTest, EscTwiceBringsTheQuoteTextBackWithBothSwitchesOff)
{
    writeIni("[General]\r\nAutoRef=1\r\nWinPos=1\r\n");
    writeFile(QStringLiteral("memo.txt"), QStringLiteral("買い物\r\n牛乳\r\n").toUtf8());
    OmbraApplication& app = start();
    app.settings().setText(EditFile, filePath(QStringLiteral("memo.txt")));
    const QString quote = QStringLiteral("7203 トヨタ\r\n 2,345 +12\r\n出来高 1,234,500\r\n");
    main().Text1->setPlainText(quote);
    const QString shownQuote = main().Text1->toPlainText();
    ASSERT_TRUE(main().ck自動更新->isChecked());
    ASSERT_TRUE(app.form2()->ck自動更新->isChecked());
    ASSERT_TRUE(main().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    app.dlogConfig()->show();

    main().Change_Editer();
    EXPECT_EQ(app.state().DisplayMode, EditorView);
    EXPECT_EQ(main().Text1->toPlainText(), QStringLiteral("買い物\n牛乳\n"));
    EXPECT_EQ(main().Text1->font().family(), drawnFamily(QStringLiteral("ＭＳ Ｐゴシック")));
    EXPECT_EQ(main().Text1->palette().color(QPalette::Text), QColor(Qt::black));
    for (QWidget* control : quoteControls())
        EXPECT_FALSE(control->isVisible()) << control->objectName().toStdString();
    EXPECT_FALSE(app.dlogConfig()->isVisible());
    EXPECT_FALSE(app.browser().Visible());
    EXPECT_FALSE(main().ck自動更新->isChecked());
    EXPECT_FALSE(app.form2()->ck自動更新->isChecked()) << "the mini window's box follows";
    EXPECT_FALSE(main().ck手前表示->isChecked());
    EXPECT_FALSE(main().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(app.settings().number(AutoRef), 0);
    EXPECT_EQ(app.settings().number(WinPos), 0);
    EXPECT_EQ(app.form2()->Text1->toPlainText(), main().Text1->toPlainText())
        << "the mini window gets every change";

    main().btnMain->setEnabled(false);
    main().Change_Editer();
    EXPECT_EQ(app.state().DisplayMode, StockView);
    EXPECT_EQ(main().Text1->toPlainText(), shownQuote);
    EXPECT_EQ(main().Text1->font().family(), drawnFamily(QStringLiteral("ＭＳ ゴシック")));
    EXPECT_EQ(main().Text1->font().styleStrategy(), QFont::PreferNoShaping)
        << "the quote text drawn as the Windows text box draws it, again";
    EXPECT_EQ(main().Text1->palette().color(QPalette::Text), QColor(0xC0, 0xC0, 0xC0));
    for (QWidget* control : quoteControls())
        EXPECT_TRUE(control->isVisible()) << control->objectName().toStdString();
    EXPECT_TRUE(main().btnMain->isEnabled());
    EXPECT_FALSE(main().btnLink->isEnabled()) << "the board button keeps its state";
    EXPECT_FALSE(main().ck自動更新->isChecked());
    EXPECT_FALSE(main().ck手前表示->isChecked());
    EXPECT_TRUE(app.browser().Visible());

    main().close();
    EXPECT_EQ(general("AutoRef"), QStringLiteral("0"));
    EXPECT_EQ(general("WinPos"), QStringLiteral("0"));
}

TEST_F(EditorDisguiseTest, AFileThatCannotBeReadGivesAnEmptyPageInTheEditorLook)
{
    QDir(m_dir.path()).mkdir(QStringLiteral("folder"));
    const QtMessageHandler previous = qInstallMessageHandler(captureTrace);
    const struct {
        QString file;
        bool traced;
    } cases[] = {{QString(), false},
                 {filePath(QStringLiteral("missing.txt")), true},
                 {filePath(QStringLiteral("folder")), true}};
    OmbraApplication& app = start();
    app.settings().setNumber(Debug, 1);
    for (const auto& c : cases) {
        traced.clear();
        app.settings().setText(EditFile, c.file);
        main().Text1->setPlainText(QStringLiteral("quote"));
        main().Change_Editer();
        EXPECT_EQ(app.state().DisplayMode, EditorView) << c.file.toStdString();
        EXPECT_EQ(main().Text1->toPlainText(), QString());
        EXPECT_EQ(main().Text1->font().family(), drawnFamily(QStringLiteral("ＭＳ Ｐゴシック")));
        EXPECT_EQ(traced.filter(QStringLiteral("Read_Editファイル")).size(), c.traced ? 1 : 0)
            << c.file.toStdString();
        main().Change_Editer();
        EXPECT_EQ(main().Text1->toPlainText(), QStringLiteral("quote"));
    }
    qInstallMessageHandler(previous);
}

TEST_F(EditorDisguiseTest, EveryQuoteViewComesBackAsTheStockView)
{
    OmbraApplication& app = start();
    for (const qint16 mode : {StockView, BoardView, ListView1, ListView3}) {
        app.state().DisplayMode = mode;
        main().Text1->setPlainText(QStringLiteral("shown in mode %1").arg(mode));
        main().Change_Editer();
        main().Change_Editer();
        EXPECT_EQ(app.state().DisplayMode, StockView) << mode;
        EXPECT_EQ(main().Text1->toPlainText(), QStringLiteral("shown in mode %1").arg(mode));
    }
}

TEST_F(EditorDisguiseTest, ATextBoxHiddenByTheViewMenuStaysHidden)
{
    writeFile(QStringLiteral("memo.txt"), "memo");
    OmbraApplication& app = start();
    app.settings().setText(EditFile, filePath(QStringLiteral("memo.txt")));
    main().Text1->hide();
    main().Change_Editer();
    EXPECT_FALSE(main().Text1->isVisible());
    EXPECT_EQ(main().Text1->toPlainText(), QStringLiteral("memo\n"));
    main().Change_Editer();
    EXPECT_FALSE(main().Text1->isVisible());
}

TEST_F(EditorDisguiseTest, TheMiniWindowGetsEveryChangeWithAnEmptyFirstLineInListViews)
{
    OmbraApplication& app = start();
    const struct {
        qint16 mode;
        QString mini;
    } cases[] = {{StockView, u"a\nb"_s},   {BoardView, u"a\nb"_s},   {ListView1, u"\na\nb"_s},
                 {ListView2, u"\na\nb"_s}, {ListView3, u"\na\nb"_s}, {EditorView, u"a\nb"_s}};
    for (const auto& c : cases) {
        app.state().DisplayMode = c.mode;
        main().Text1->setPlainText(QStringLiteral("a\r\nb"));
        EXPECT_FALSE(app.form2()->isVisible());
        EXPECT_EQ(app.form2()->Text1->toPlainText(), c.mini) << c.mode;
    }
}

TEST_F(EditorDisguiseTest, ADoubleClickHandsTheTextToTheMiniWindowOverItsPlace)
{
    writeIni("[General]\r\nPosition=1500 1200 6120 4905\r\nTF1_Size=12\r\nTF1_Color=14737632\r\n");
    OmbraApplication& app = start();
    ASSERT_EQ(twipsGeometry(main()), QRect(1500, 1200, 6000, 4500));
    const struct {
        qint16 mode;
        QRect mini;
    } cases[] = {{StockView, {1600, 1890, 5650, 4150}},
                 {BoardView, {1600, 1890, 5650, 4150}},
                 {ListView2, {1600, 1690, 5650, 4300}}};
    for (const auto& c : cases) {
        app.form2()->hide();
        main().show();
        app.state().DisplayMode = c.mode;
        QTest::mouseDClick(main().Text1->viewport(), Qt::LeftButton);
        EXPECT_FALSE(main().isVisible()) << c.mode;
        EXPECT_TRUE(app.form2()->isVisible()) << c.mode;
        EXPECT_EQ(app.form2()->geometry(), twips::toPixels(c.mini)) << c.mode;
        EXPECT_EQ(app.form2()->Text1->font().pointSize(), 12);
        EXPECT_EQ(app.form2()->Text1->palette().color(QPalette::Text), QColor(0xE0, 0xE0, 0xE0));
    }
}

TEST_F(EditorDisguiseTest, AClickInTheTextStopsTheAlarm)
{
    OmbraApplication& app = start();
    app.state().AlarmFlag = true;
    QTest::mouseClick(main().Text1->viewport(), Qt::LeftButton);
    EXPECT_FALSE(app.state().AlarmFlag);
}

TEST_F(EditorDisguiseTest, RetryAndIgnoreOnlyCloseTheFakeErrorBox)
{
    OmbraApplication& app = start();
    main().Change_Editer();
    const QString text = QStringLiteral("Critical Error occurred. Do you quit the application?");
    for (const auto answer : {QMessageBox::Retry, QMessageBox::Ignore}) {
        MessageBox::setNextAnswer(answer);
        Show_CriticalError(&main(), text);
        EXPECT_EQ(app.state().DisplayMode, EditorView);
        EXPECT_TRUE(app.form1());
    }
    const auto& asked = MessageBox::lastQuestion();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->title, QStringLiteral("Critical Error"));
    EXPECT_EQ(asked->text, text);
    EXPECT_EQ(asked->icon, QMessageBox::Critical);
    EXPECT_EQ(asked->buttons, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
    EXPECT_EQ(asked->defaultButton, QMessageBox::Retry);
}

TEST(CriticalErrorBox, EscClosesItWithoutEndingTheProgram)
{
    QTimer::singleShot(0, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            QTest::keyClick(box, Qt::Key_Escape);
    });
    const MessageBox::Question question{
        QStringLiteral("Critical Error"), QStringLiteral("?"), QMessageBox::Critical,
        QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Retry};
    EXPECT_EQ(MessageBox::show(nullptr, question), QMessageBox::Retry);
}
