// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ombra {

class LoginSequence;
class Settings;
struct AppState;

// The login dialog: the broker user ID and password, kept protected in memory and, when asked,
// in the settings file. Its button hides it and runs the login; "閉じる" and Escape only hide
// it; its close box ends the program.
class DlogUser final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DlogUser)

public:
    DlogUser(Settings& settings, AppState& state, LoginSequence& login);

    // Shows the dialog modally, centred on the owner, and returns at once.
    void showModal(QWidget* owner);
    // The close box: the program's end through the main window's unload handling.
    void setUnloadHandler(std::function<void()> handler) { m_unloadHandler = std::move(handler); }

    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Text3 = nullptr;
    QLineEdit* Text2 = nullptr;
    QCheckBox* ck保存 = nullptr;
    QPushButton* btnLogin = nullptr;
    QPushButton* CancelButton = nullptr;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Activate();
    void Form_KeyDown(QKeyEvent* event);
    void btnLogin_Click();
    void CancelButton_Click();

    Settings& m_settings;
    AppState& m_state;
    LoginSequence& m_login;
    std::function<void()> m_unloadHandler;
};

} // namespace ombra
