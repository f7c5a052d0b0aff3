// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "broker/broker_address.h"
#include "broker/password_protection.h"
#include "broker/test_clock.h"
#include "broker_server.h"
#include "core/profile_file.h"
#include "tls_identity.h"
#include "ui/login/dlog_user.h"
#include "ui/main/form1.h"
#include "ui/ombra_application.h"
#include "ui/windows_fonts.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace ombra;
using namespace Qt::StringLiterals;

namespace {

const QString LoginPost = u"POST https /bsite/visitor/loginUserCheck.do"_s;
const QString Demo = u"demo"_s;

// Everything the program writes to the log while it lives.
class DiagnosticCapture final {
public:
    DiagnosticCapture()
        : m_previous(qInstallMessageHandler(keep))
    {
        lines().clear();
    }
    ~DiagnosticCapture() { qInstallMessageHandler(m_previous); }
    static QStringList& lines()
    {
        static QStringList kept;
        return kept;
    }

private:
    static void keep(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        lines() << message;
    }
    QtMessageHandler m_previous;
};

// The demo broker on a free loopback port and the whole program against it, its settings file
// beside it in a folder of its own. The dialog is driven with key and mouse events.
class LoginTest : public ::testing::Test {
protected:
    explicit LoginTest(sim::SiteOptions options = {})
        : m_server(options)
    {}

    void SetUp() override
    {
        ASSERT_TRUE(m_server.listenOnLoopback());
        QFile authority(m_dir.filePath(u"broker-ca.pem"_s));
        ASSERT_TRUE(authority.open(QIODevice::WriteOnly));
        authority.write(sim::testAuthority().toPem());
        authority.close();
        setBrokerHost(u"127.0.0.1:%1"_s.arg(m_server.serverPort()));
        writeGeneral(u"BrokerCA"_s, authority.fileName());
    }
    void TearDown() override
    {
        if (m_app && m_app->form1())
            m_app->form1()->close();
    }

    QString iniPath() const { return m_dir.filePath(u"ombra.ini"_s); }
    QString user(const QString& key) const { return Read_IniString(iniPath(), u"User"_s, key); }
    void writeUser(const QString& key, const QString& value) const
    {
        ASSERT_TRUE(Write_IniString(iniPath(), u"User"_s, key, value));
    }
    void writeGeneral(const QString& key, const QString& value) const
    {
        ASSERT_TRUE(Write_IniString(iniPath(), u"General"_s, key, value));
    }
    void setBrokerHost(const QString& host) const { writeGeneral(u"BrokerHost"_s, host); }

    void start(const Clock& clock = Clock::system())
    {
        if (m_app && m_app->form1())
            m_app->form1()->close();
        m_app = std::make_unique<OmbraApplication>(
            ProgramLocation{m_dir.filePath(u"no-such/Ombra.ini"_s), m_dir.path(), u"ombra"_s},
            clock);
        m_app->start();
        m_statuses.clear();
        m_runStates.clear();
        QObject::connect(form1().Text1, &QPlainTextEdit::textChanged, form1().Text1, [this] {
            const QString text = form1().Text1->toPlainText();
            if (m_statuses.isEmpty() || m_statuses.last() != text) {
                m_statuses << text;
                // BusyFlag, DisplayMode and LoginState as each status is shown.
                m_runStates << u"%1%2%3"_s.arg(state().BusyFlag ? u"busy "_s : QString())
                                   .arg(state().DisplayMode)
                                   .arg(state().LoginState ? u" in"_s : QString());
            }
        });
    }
    Form1& form1() { return *m_app->form1(); }
    DlogUser& dialog() { return *m_app->dlogUser(); }
    AppState& state() { return m_app->state(); }

    void openDialog()
    {
        // The main window has the focus back once the dialog is hidden, as a window manager
        // gives it; the offscreen platform leaves it with the hidden dialog, and reports
        // activations with the next events.
        form1().activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([this] { return form1().isActiveWindow(); }));
        form1().LabBTN_Click(0);
        ASSERT_TRUE(QTest::qWaitFor([this] { return dialog().isActiveWindow(); }));
    }
    void type(QLineEdit* box, const QString& text)
    {
        box->clear();
        QTest::keyClicks(box, text);
    }
    // Opens the dialog, types the ID and password, sets the save box and clicks the button.
    void logIn(const QString& id, const QString& password, bool save = true)
    {
        openDialog();
        m_statuses.clear(); // leaving the editor view shows the quote text again
        m_runStates.clear();
        type(dialog().Text1, id);
        type(dialog().Text3, password);
        dialog().ck保存->setChecked(save);
        QTest::mouseClick(dialog().btnLogin, Qt::LeftButton);
    }

    QString statuses() const { return m_statuses.join(u" > "); }
    qsizetype posts() { return m_server.log().lines().filter(LoginPost).size(); }
    // The settings file, the dump file and the broker's log: where the ID and password must not
    // be readable.
    void expectNoCredentialsWritten(const QString& secret)
    {
        QStringList texts = m_server.log().lines();
        for (const QString& name : {u"ombra.ini"_s, u"受信データ.txt"_s}) {
            QFile file(m_dir.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                texts << QString::fromLatin1(file.readAll());
        }
        for (const QString& text : texts)
            EXPECT_FALSE(text.contains(secret)) << qPrintable(text);
    }

    QTemporaryDir m_dir;
    sim::BrokerServer m_server;
    std::unique_ptr<OmbraApplication> m_app;
    QStringList m_statuses;
    QStringList m_runStates;
};

class SecretLoginTest : public LoginTest {
protected:
    SecretLoginTest()
        : LoginTest({.user = u"trader7"_s, .password = u"s3cretPw"_s})
    {}
};

} // namespace

TEST_F(SecretLoginTest, AFastTopPageLogsInWithOnePostAndTheNextStartIsReady)
{
    writeGeneral(u"OutPutText"_s, u"1"_s);
    writeGeneral(u"Debug"_s, u"1"_s);
    DiagnosticCapture diagnostics;
    // A clock that stands still: the top page always comes "within a second", however slow
    // the machine running the test.
    TestClock still;
    start(still);
    form1().btnMain->setEnabled(false);
    logIn(u"trader7"_s, u"s3cretPw"_s);

    EXPECT_FALSE(dialog().isVisible());
    // The page check moves the status on the login form and the landing page; the sequence's
    // own "・・・" after its post is replaced by the button's final status.
    EXPECT_EQ(statuses(),
              u"ログイン中 > ログイン中・・・ > ログイン完了 > ログイン中・・・ > ログイン完了"_s);
    EXPECT_EQ(m_runStates.join(u", "), u"busy 2, busy 2, busy 2, busy 2, 0 in"_s);
    EXPECT_TRUE(form1().btnMain->isEnabled());
    EXPECT_TRUE(state().LoginState);
    EXPECT_FALSE(state().BusyFlag);
    EXPECT_EQ(state().DisplayMode, StockView);
    EXPECT_EQ(posts(), 1);
    EXPECT_TRUE(m_server.log().lines().value(0).startsWith(u"GET http /bsite/visitor/top.do"_s));
    EXPECT_EQ(user(u"PassSave"_s), u"1"_s);
    EXPECT_EQ(Decrypt_Text(user(u"ID_1"_s), state().ComputerName), u"trader7"_s);
    EXPECT_EQ(Decrypt_Text(user(u"Pass"_s), state().ComputerName), u"s3cretPw"_s);

    // A stock page the transport loads now is shown as its quote text.
    state().CurrentCode = 7203;
    m_app->transport().Webbrowser_Post(
        brokerAddress(m_app->settings(), u"/bsite/price/searchStock.do"),
        {u"id"_s, u"ipm_product_code"_s}, {u"検索"_s, u"7203"_s});
    EXPECT_TRUE(state().QuoteText.startsWith(u"トヨタ自動車"_s)) << qPrintable(state().QuoteText);
    EXPECT_EQ(form1().Text1->toPlainText(), QString(state().QuoteText).replace(u"\r\n"_s, u"\n"_s));
    EXPECT_TRUE(QFile::exists(m_dir.filePath(u"受信データ.txt"_s)));

    start();
    openDialog();
    EXPECT_EQ(dialog().Text1->text(), u"trader7"_s);
    EXPECT_EQ(dialog().Text3->text(), u"s3cretPw"_s);
    EXPECT_TRUE(dialog().ck保存->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), dialog().btnLogin);
    for (const QString& secret : {u"trader7"_s, u"s3cretPw"_s}) {
        expectNoCredentialsWritten(secret);
        for (const QString& line : diagnostics.lines())
            EXPECT_FALSE(line.contains(secret)) << qPrintable(line);
    }
}

TEST_F(LoginTest, ASlowTopPagePostsOnceAfterShowingTheBrowser)
{
    m_server.faults().set(u"/bsite/visitor/top.do"_s,
                          {.kind = sim::Fault::Kind::Delay, .delayMs = 2000});
    start();
    logIn(Demo, Demo);
    EXPECT_EQ(posts(), 1);
    EXPECT_TRUE(m_app->browser().Visible());
    EXPECT_TRUE(state().LoginState);
    EXPECT_EQ(statuses(), u"ログイン中 > ログイン中・・・ > ログイン完了"_s);
}

TEST_F(LoginTest, AWrongPasswordIsForgottenInTheFileButNotInMemory)
{
    start();
    logIn(Demo, u"wrong"_s);
    EXPECT_EQ(posts(), 2) << "the landing page did not come after the first post";
    EXPECT_EQ(
        statuses(),
        u"ログイン中 > ログイン中・・・ > ログイン失敗 > ログイン中・・・ > ログイン失敗 > 認証失敗"_s);
    EXPECT_FALSE(state().LoginState);
    EXPECT_FALSE(state().BusyFlag);
    EXPECT_EQ(state().DisplayMode, StockView);
    EXPECT_EQ(user(u"Pass"_s), QString());
    EXPECT_EQ(user(u"PassSave"_s), u"1"_s);
    EXPECT_FALSE(user(u"ID_1"_s).isEmpty());

    openDialog();
    EXPECT_EQ(dialog().Text3->text(), u"wrong"_s) << "filled from memory";
}

TEST_F(LoginTest, NoAnswerKeepsTheSavedPassword)
{
    // A broker that never answers, one that is not there at all, and none set.
    QTcpServer vacant;
    ASSERT_TRUE(vacant.listen(QHostAddress::LocalHost));
    const QString vacantHost = u"127.0.0.1:%1"_s.arg(vacant.serverPort());
    vacant.close();
    TestClock clock;
    clock.setStep(2'000);
    writeGeneral(u"Debug"_s, u"1"_s);
    DiagnosticCapture diagnostics;
    const struct {
        const char* broker;
        std::function<void()> arrange;
        QString status;
    } cases[] = {
        {"hanging",
         [this] {
             for (const QString& path :
                  {u"/bsite/visitor/top.do"_s, u"/bsite/visitor/loginUserCheck.do"_s})
                 m_server.faults().set(path, {.kind = sim::Fault::Kind::Hang});
         },
         Transport::timeoutText()},
        {"down", [&] { setBrokerHost(vacantHost); }, Transport::connectFailedText()},
        {"not set", [&] { setBrokerHost({}); }, brokerHostMissingText()},
    };
    for (const auto& c : cases) {
        c.arrange();
        writeUser(u"PassSave"_s, u"1"_s);
        start(clock);
        logIn(Demo, Demo);
        EXPECT_EQ(form1().Text1->toPlainText(), c.status) << c.broker;
        EXPECT_FALSE(state().LoginState) << c.broker;
        EXPECT_FALSE(state().BusyFlag) << c.broker;
        EXPECT_EQ(Decrypt_Text(user(u"Pass"_s), state().ComputerName), Demo) << c.broker;
    }
    // The failures are reported, and never with what was sent.
    EXPECT_FALSE(diagnostics.lines().filter(u"WebBrowser1_NavigateError"_s).isEmpty());
    for (const QString& line : diagnostics.lines())
        EXPECT_FALSE(line.contains(Demo)) << qPrintable(line);
}

TEST_F(LoginTest, ALoginFormCutOffOnTheWayIsSentOnce)
{
    for (const auto fault : {sim::Fault::Kind::Reset, sim::Fault::Kind::Cut}) {
        m_server.faults().set(u"/bsite/visitor/loginUserCheck.do"_s, {.kind = fault});
        const qsizetype before = posts();
        start();
        logIn(Demo, Demo);
        EXPECT_EQ(posts() - before, 1) << int(fault);
        EXPECT_EQ(form1().Text1->toPlainText(), Transport::connectFailedText()) << int(fault);
        EXPECT_FALSE(state().LoginState);
    }
}

TEST_F(LoginTest, MaintenanceKeepsTheSavedPassword)
{
    m_server.site().setMaintenance(true);
    start();
    logIn(Demo, Demo);
    EXPECT_EQ(form1().Text1->toPlainText(), u"メンテナンス中の為、表示できません。"_s);
    EXPECT_FALSE(state().LoginState);
    EXPECT_EQ(Decrypt_Text(user(u"Pass"_s), state().ComputerName), Demo);
}

TEST_F(LoginTest, ALaterSessionTimeOutSaysSoAndLeavesTheLoginState)
{
    start();
    logIn(Demo, Demo);
    ASSERT_TRUE(state().LoginState);
    const QDateTime later = QDateTime::currentDateTime().addSecs(3600);
    m_server.site().setClock([later] { return later; });
    m_app->transport().Webbrowser_Post(
        brokerAddress(m_app->settings(), u"/bsite/price/searchStock.do"),
        {u"id"_s, u"ipm_product_code"_s}, {u"検索"_s, u"7203"_s});
    EXPECT_EQ(form1().Text1->toPlainText(), u"ログインされていません。"_s);
    EXPECT_TRUE(state().LoginState);
}

TEST_F(LoginTest, StoredValuesTheProtectionRefusesEndTheRun)
{
    start();
    // A second ID whose legacy reading is the protection's refusal.
    m_app->settings().setText(SettingKey::ID_2, Shift_Text(u"SET", u"#Error"_s));
    logIn(Demo, u"wrong"_s);
    EXPECT_EQ(posts(), 1) << "nothing more is sent";
    EXPECT_EQ(m_app->settings().text(SettingKey::ID_1), QString());
    EXPECT_EQ(user(u"Pass"_s), QString());
    EXPECT_FALSE(state().LoginState);
    EXPECT_FALSE(state().BusyFlag);
    EXPECT_EQ(form1().Text1->toPlainText(), u"認証失敗"_s);
}

TEST_F(LoginTest, APasswordNotToBeSavedLogsInAndStaysInMemory)
{
    start();
    logIn(Demo, Demo, false);
    EXPECT_TRUE(state().LoginState);
    EXPECT_EQ(dialog().Text3->text(), QString());
    EXPECT_EQ(user(u"Pass"_s), QString());
    EXPECT_EQ(user(u"PassSave"_s), u"0"_s);
    EXPECT_EQ(Decrypt_Text(user(u"ID_1"_s), state().ComputerName), Demo);

    openDialog();
    EXPECT_EQ(dialog().Text3->text(), Demo);
    EXPECT_FALSE(dialog().ck保存->isChecked());
}

TEST_F(LoginTest, AnEmptyIdOrPasswordTakesTheFocusAndSendsNothing)
{
    start();
    for (const auto& [id, password] : {std::pair{QString(), Demo}, std::pair{Demo, QString()}}) {
        logIn(id, password);
        EXPECT_TRUE(dialog().isVisible());
        EXPECT_EQ(QApplication::focusWidget(), id.isEmpty() ? dialog().Text1 : dialog().Text3);
    }
    EXPECT_TRUE(m_server.log().lines().isEmpty());
    EXPECT_FALSE(QFile::exists(iniPath()) && !user(u"ID_1"_s).isEmpty());
    EXPECT_EQ(user(u"PassSave"_s), QString());
}

TEST_F(LoginTest, TheDialogIsLaidOutAsTheLoginBoxWas)
{
    start();
    DlogUser& d = dialog();
    EXPECT_EQ(d.windowTitle(), u"Login"_s);
    EXPECT_EQ(d.size(), QSize(192, 114)) << "2880 x 1710 twips";
    EXPECT_FALSE(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(d.minimumSize(), d.maximumSize());
    const struct {
        QWidget* control;
        QRect pixels;
        QString text;
        QString toolTip;
        qreal points; // 0: the default font
    } controls[] = {
        {d.Label1, {8, 12, 57, 17}, u"ユーザー"_s, {}, 9.75},
        {d.Text1, {68, 8, 117, 21}, {}, u"ID"_s, 9.75},
        {d.Label2, {4, 32, 61, 17}, u"パスワード"_s, {}, 9.75},
        {d.Text3, {68, 32, 117, 21}, {}, u"Pass"_s, 9.75},
        {d.Text2, {12, 56, 45, 21}, {}, u"ID2"_s, 0},
        {d.ck保存, {84, 60, 101, 13}, u"パスワードを保存"_s, {}, 8.25},
        {d.btnLogin, {12, 80, 81, 25}, u"ログイン"_s, {}, 9.75},
        {d.CancelButton, {100, 80, 81, 25}, u"閉じる"_s, {}, 9.75},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.control->objectName().toStdString());
        EXPECT_EQ(c.control->geometry(), c.pixels);
        EXPECT_EQ(c.control->toolTip(), c.toolTip);
        QString text;
        if (auto* label = qobject_cast<QLabel*>(c.control)) {
            text = label->text();
            EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        } else if (auto* button = qobject_cast<QAbstractButton*>(c.control)) {
            text = button->text();
        }
        EXPECT_EQ(text, c.text);
        if (c.points > 0) {
            EXPECT_EQ(c.control->font().family(), drawnFamily(u"ＭＳ Ｐゴシック"_s));
            EXPECT_EQ(c.control->font().pointSizeF(), c.points);
        } else {
            EXPECT_EQ(c.control->font(), QApplication::font(c.control));
        }
    }
    EXPECT_EQ(d.Text1->maxLength(), 20);
    EXPECT_EQ(d.Text3->maxLength(), 20);
    EXPECT_EQ(d.Text2->maxLength(), 6);
    EXPECT_EQ(d.Text3->echoMode(), QLineEdit::Password);
    EXPECT_EQ(d.Text3->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, d.Text3),
              u'*');
    EXPECT_TRUE(d.Text2->isHidden());
}

TEST_F(LoginTest, KeysOfTheDialog)
{
    start();
    openDialog();
    DlogUser& d = dialog();
    // Enter moves on as Tab does, and never clicks the login button.
    QTest::keyClicks(d.Text1, Demo);
    QTest::keyClick(d.Text1, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), d.Text3);
    QTest::keyClick(d.Text3, Qt::Key_Enter);
    EXPECT_EQ(QApplication::focusWidget(), d.ck保存);
    EXPECT_TRUE(d.isVisible());
    // A text box selects its whole text when it gets the focus.
    d.Text1->setFocus();
    EXPECT_EQ(d.Text1->selectedText(), Demo);

    QTest::keyClick(d.Text1, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    openDialog();
    EXPECT_EQ(d.Text1->text(), Demo) << "hiding keeps the contents";
    QTest::mouseClick(d.CancelButton, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(m_server.log().lines().isEmpty());
}

TEST_F(LoginTest, TheCloseBoxEndsTheProgramWithTheSettingsSaved)
{
    start();
    openDialog();
    dialog().close();
    EXPECT_FALSE(m_app->form1());
    EXPECT_FALSE(m_app->dlogUser());
    EXPECT_EQ(Read_IniString(iniPath(), u"General"_s, u"Title"_s), u"無題"_s);
}

TEST_F(LoginTest, TheFileLabelAndItsKeysOpenTheDialogModallyUnlessALoginRuns)
{
    start();
    const std::function<void()> openers[] = {
        [this] { QTest::keyClick(form1().windowHandle(), Qt::Key_F1); },
        [this] { QTest::keyClick(form1().windowHandle(), Qt::Key_F, Qt::AltModifier); },
        [this] { QTest::mouseClick(form1().LabBTN[0], Qt::LeftButton); },
        [this] { QTest::mouseClick(form1().LabBack[0], Qt::LeftButton, {}, QPoint(2, 2)); },
    };
    for (const auto& open : openers) {
        SCOPED_TRACE(&open - openers);
        for (const bool busy : {true, false}) {
            state().BusyFlag = busy;
            form1().activateWindow();
            ASSERT_TRUE(QTest::qWaitFor([this] { return form1().isActiveWindow(); }));
            open();
            EXPECT_EQ(dialog().isVisible(), !busy);
            if (!busy) {
                EXPECT_TRUE(dialog().isModal());
                EXPECT_EQ(dialog().windowHandle()->transientParent(), form1().windowHandle());
                dialog().hide();
            }
        }
    }
}
