// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "broker/transport.h"

#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace ombra {

class BrowserArea;
class DlogConfig;
class EditorDisguise;
class Form2;
class Settings;
class WebBrowser;
struct AppState;

// The main window, dressed as an untitled plain-text editor: four menu words along the top,
// the stock code box and its buttons at the right, and one large text area.
class Form1 final : public QWidget, public TransportWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Form1)

public:
    Form1(Settings& settings, AppState& state, WebBrowser& browser);
    ~Form1() override;

    // Applies the settings to the window, putting start-up defaults in place of missing ones.
    void InitForm();
    // Fits the code box's drop-down to its list and limits its text to four characters.
    void InitStockCB();

    // The window's place and client size in twips, as the settings file holds them.
    QString positionText() const;
    // The code box's entries joined by single blanks.
    QString stockText() const;
    void stopTimers();

    // The text box and the browser share one place; a GET keeps the text box in front.
    void bringText1ToFront() override;

    // Called when the window is being closed: the program's unload handling.
    void setUnloadHandler(std::function<void()> handler) { m_unloadHandler = std::move(handler); }
    void setMiniWindow(Form2* mini) { m_mini = mini; }
    Form2* miniWindow() const { return m_mini; }
    void setSettingsDialog(DlogConfig* dialog) { m_settingsDialog = dialog; }
    DlogConfig* settingsDialog() const { return m_settingsDialog; }

    // Enters the editor view from any quote view, or leaves it for the stock view.
    void Change_Editer();
    // Lays the window out for its client size and mode.
    void Form_Resize();
    // The two check boxes' handling, run on every change of their values.
    void ck自動更新_Click();
    void ck手前表示_Click();

    std::array<QLabel*, 4> LabBTN{};
    std::array<QLabel*, 4> LabBack{};
    QComboBox* StockCB = nullptr;
    QPushButton* btnMain = nullptr;
    QPushButton* btnLink = nullptr;
    QCheckBox* ck自動更新 = nullptr;
    QCheckBox* ck手前表示 = nullptr;
    QPlainTextEdit* Text1 = nullptr;
    BrowserArea* WebBrowser1 = nullptr;
    QTimer Timer1;
    QTimer Timer2;
    QTimer Timer3;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Form_Activate();
    void moveToTwips(int left, int top, int width, int height);
    void fillStockList();

    Settings& m_settings;
    AppState& m_state;
    WebBrowser& m_browser;
    Form2* m_mini = nullptr;
    DlogConfig* m_settingsDialog = nullptr;
    EditorDisguise* m_editor = nullptr;
    std::function<void()> m_unloadHandler;
};

} // namespace ombra
