// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "ui/on_demand.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace ombra {

class DlogConfig;
class Form1;
class Settings;
struct AppState;
struct TextLook;

// The borderless mini window that takes the main window's place and shows nothing but the
// quote text, with three tiny controls over its top-right corner. It is dragged by its text;
// closing it in any way ends the program.
class Form2 final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Form2)

public:
    Form2(Settings& settings, AppState& state);

    // The settings dialog is made when this window first opens it.
    void setWindows(Form1* main, OnDemand<DlogConfig>* settingsDialog);
    // The main window's unload handling, which ends the program with the settings saved.
    void setUnloadHandler(std::function<void()> handler) { m_unloadHandler = std::move(handler); }

    // The quote text's font and colour, the same as the main window's.
    void applyQuoteLook(const TextLook& look);
    void moveToTwips(int left, int top, int width, int height);

    QCheckBox* ck自動更新 = nullptr;
    QCheckBox* ck手前表示 = nullptr;
    QPushButton* btnメインウィンドウ表示 = nullptr;
    QPlainTextEdit* Text1 = nullptr;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Form_Activate();
    void Form_Resize();
    void Form_Unload();
    bool Form_KeyDown(int keyCode);
    void DoFunctionKey(int index);
    void toggleSettingsDialog();
    void Text1_MouseDown(const QMouseEvent& event);
    void Text1_MouseMove(const QMouseEvent& event);
    void Text1_Click();
    void Text1_DblClick();
    void btnメインウィンドウ表示_Click();
    void ck自動更新_Click();
    void ck手前表示_Click();
    void moveMainWindowHere();
    DlogConfig* madeSettingsDialog() const
    {
        return m_settingsDialog ? m_settingsDialog->made() : nullptr;
    }

    Settings& m_settings;
    AppState& m_state;
    QPointer<Form1> m_main;
    OnDemand<DlogConfig>* m_settingsDialog = nullptr;
    std::function<void()> m_unloadHandler;
    bool m_dragging = false;
    // Where the left button went down inside the text box, in twips.
    int m_dragX = 0;
    int m_dragY = 0;
};

} // namespace ombra
