// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/login/dlog_user.h"

#include "broker/login_sequence.h"
#include "broker/password_protection.h"
#include "core/app_state.h"
#include "core/profile_file.h"
#include "core/settings.h"
#include "core/trace.h"
#include "ui/twips.h"
#include "ui/window_services.h"
#include "ui/windows_fonts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>

namespace ombra {

using namespace Qt::StringLiterals;

namespace {

constexpr int TextLength = 20;

QFont dialogFont(qreal points)
{
    QFont font(drawnFamily(u"ＭＳ Ｐゴシック"_s));
    font.setPointSizeF(points);
    return font;
}

template <typename Widget>
Widget* place(QWidget* parent, const QString& name, QRect twipsRect, qreal points = 9.75)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(name);
    widget->setGeometry(twips::toPixels(twipsRect));
    if (points > 0)
        widget->setFont(dialogFont(points));
    return widget;
}

QLineEdit* textBox(QWidget* parent, const QString& name, QRect twipsRect, int maxLength,
                   const QString& toolTip, qreal points = 9.75)
{
    auto* box = place<QLineEdit>(parent, name, twipsRect, points);
    box->setMaxLength(maxLength);
    box->setToolTip(toolTip);
    return box;
}

} // namespace

DlogUser::DlogUser(Settings& settings, AppState& state, LoginSequence& login)
    : m_settings(settings)
    , m_state(state)
    , m_login(login)
{
    setObjectName(u"DlogUser"_s);
    setWindowTitle(u"Login"_s);
    // A fixed dialog frame with only the close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(twips::toPixels(QSize(2880, 1710)));

    // Created in tab order.
    Label1 = place<QLabel>(this, u"Label1"_s, {120, 180, 855, 255});
    Label1->setText(u"ユーザー"_s);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignTop);
    Text1 = textBox(this, u"Text1"_s, {1020, 120, 1755, 315}, TextLength, u"ID"_s);
    Label2 = place<QLabel>(this, u"Label2"_s, {60, 480, 915, 255});
    Label2->setText(u"パスワード"_s);
    Label2->setAlignment(Qt::AlignRight | Qt::AlignTop);
    Text3 = textBox(this, u"Text3"_s, {1020, 480, 1755, 315}, TextLength, u"Pass"_s);
    Text3->setEchoMode(QLineEdit::Password);
    Text3->setStyleSheet(u"lineedit-password-character: 42"_s); // "*"
    // The second ID is kept and shown to nobody; it is never sent.
    Text2 = textBox(this, u"Text2"_s, {180, 840, 675, 315}, 6, u"ID2"_s, 0);
    Text2->setVisible(false);
    ck保存 = place<QCheckBox>(this, u"ck保存"_s, {1260, 900, 1515, 195}, 8.25);
    ck保存->setText(u"パスワードを保存"_s);
    btnLogin = place<QPushButton>(this, u"btnLogin"_s, {180, 1200, 1215, 375});
    btnLogin->setText(u"ログイン"_s);
    CancelButton = place<QPushButton>(this, u"CancelButton"_s, {1500, 1200, 1215, 375});
    CancelButton->setText(u"閉じる"_s);

    // The dialog sees every key first, and each text box selects its text on focus.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    connect(btnLogin, &QPushButton::clicked, this, &DlogUser::btnLogin_Click);
    connect(CancelButton, &QPushButton::clicked, this, &DlogUser::CancelButton_Click);
}

void DlogUser::showModal(QWidget* owner)
{
    setWindowModality(Qt::ApplicationModal);
    if (owner) {
        // Owned by the main window: kept above it and out of the taskbar.
        winId();
        if (owner->windowHandle())
            windowHandle()->setTransientParent(owner->windowHandle());
        QRect frame = frameGeometry();
        frame.moveCenter(owner->frameGeometry().center());
        move(frame.topLeft());
    }
    show();
    raise();
    activateWindow();
}

void DlogUser::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // A platform may report the activation late, when the dialog is already hidden again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible())
        Form_Activate();
}

void DlogUser::closeEvent(QCloseEvent* event)
{
    // Only the close box closes the dialog; everything else hides it. The main window's unload
    // handler saves the settings and ends the program.
    event->accept();
    trapped(m_settings, u"Form_Unload", [&] {
        if (m_unloadHandler)
            std::exchange(m_unloadHandler, {})();
    });
}

void DlogUser::showEvent(QShowEvent* event)
{
    Set_閉じるボタンのみ(*this); // before the window is mapped
    QDialog::showEvent(event);
}

bool DlogUser::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
            key->key() == Qt::Key_Escape) {
            Form_KeyDown(key);
            return true;
        }
    } else if (event->type() == QEvent::FocusIn) {
        for (QLineEdit* box : {Text1, Text2, Text3})
            if (watched == box)
                box->setSelection(0, TextLength);
    }
    return QDialog::eventFilter(watched, event);
}

void DlogUser::Form_Activate()
{
    trapped(m_settings, u"Form_Activate", [&] {
        update();
        Set_手前表示(*this, qint16(m_settings.number(SettingKey::WinPos)));
        const QString& secret = m_state.ComputerName;
        const auto fill = [&](QLineEdit* box, SettingKey key) {
            const QString value = m_settings.text(key);
            if (!value.isEmpty())
                box->setText(Decrypt_Text(value, secret, &m_settings));
        };
        fill(Text1, SettingKey::ID_1);
        fill(Text2, SettingKey::ID_2);
        fill(Text3, SettingKey::Pass);
        if (Read_IniString(m_settings.iniPath(), u"User"_s, u"PassSave"_s) == u"1")
            ck保存->setChecked(true);
        if (Text1->text().isEmpty())
            Text1->setFocus();
        else if (Text3->text().isEmpty())
            Text3->setFocus();
        else
            btnLogin->setFocus();
    });
}

void DlogUser::Form_KeyDown(QKeyEvent* event)
{
    trapped(m_settings, u"Form_KeyDown", [&] {
        if (event->key() == Qt::Key_Escape) {
            CancelButton_Click();
        } else if (QWidget* focused = focusWidget()) {
            // Enter moves on to the next control, as Tab does.
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QCoreApplication::sendEvent(focused, &tab);
        }
    });
}

void DlogUser::btnLogin_Click()
{
    trapped(m_settings, u"btnLogin_Click", [&] {
        if (Text1->text().isEmpty()) {
            Text1->setFocus();
            return;
        }
        if (Text3->text().isEmpty()) {
            Text3->setFocus();
            return;
        }
        btnLogin->setEnabled(false);
        const QString& secret = m_state.ComputerName;
        const QString& ini = m_settings.iniPath();
        const ProtectedText id = Encrypt_Text(Text1->text(), secret, &m_settings);
        const ProtectedText password = Encrypt_Text(Text3->text(), secret, &m_settings);
        m_settings.setText(SettingKey::ID_1, id.text);
        m_settings.setText(SettingKey::Pass, password.text);
        // Neither the ID nor the password reaches the file unless it is protected.
        Write_IniString(ini, u"User"_s, u"ID_1"_s, id.isProtected ? id.text : QString());
        if (ck保存->isChecked()) {
            Write_IniString(ini, u"User"_s, u"Pass"_s,
                            password.isProtected ? password.text : QString());
            Write_IniString(ini, u"User"_s, u"PassSave"_s, u"1"_s);
        } else {
            // Not saved, but this run logs in with it, now and later.
            Text3->clear();
            Write_IniString(ini, u"User"_s, u"Pass"_s, QString());
            Write_IniString(ini, u"User"_s, u"PassSave"_s, u"0"_s);
        }
        btnLogin->setEnabled(true);
        hide();
        m_login.Login();
        m_login.showFinalStatus();
    });
}

void DlogUser::CancelButton_Click()
{
    hide();
}

} // namespace ombra
