// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "analysis/quote_commands.h"
#include "analysis/quote_window.h"
#include "broker/transport.h"
#include "ui/main/common_dialog.h"
#include "ui/on_demand.h"
#include "ui/text_look.h"

#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace ombra {

class BrowserArea;
class DlogConfig;
class DlogUser;
class EditorDisguise;
class Form2;
class KeysAndTimers;
class MenuRow;
class Settings;
class StockCodeBox;
class WebBrowser;
enum class OrderPage;
struct AppState;
struct QuoteState;

// The main window, dressed as an untitled plain-text editor: four menu words along the top,
// the stock code box and its buttons at the right, and one large text area with the browser
// area behind it.
class Form1 final : public QWidget,
                    public TransportWindow,
                    public CommandWindow,
                    public QuoteWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Form1)

public:
    Form1(Settings& settings, AppState& state, QuoteState& quote, WebBrowser& browser,
          Transport& transport);
    ~Form1() override;

    // The other windows it opens or feeds, made when first needed. The made...() ones are
    // empty while a window has not been made: what only follows this window's state leaves it
    // alone, and bringUpToDate() gives a new mini window what it has followed.
    void setMiniWindow(OnDemand<Form2>* mini) { m_mini = mini; }
    Form2* miniWindow();
    Form2* madeMiniWindow() const { return m_mini ? m_mini->made() : nullptr; }
    void bringUpToDate(Form2& mini);
    void setSettingsDialog(OnDemand<DlogConfig>* dialog);
    DlogConfig* settingsDialog();
    DlogConfig* madeSettingsDialog() const
    {
        return m_settingsDialog ? m_settingsDialog->made() : nullptr;
    }
    void setLoginDialog(OnDemand<DlogUser>* dialog) { m_loginDialog = dialog; }
    // Called when the window is being closed: the program's unload handling.
    void setUnloadHandler(std::function<void()> handler) { m_unloadHandler = std::move(handler); }

    // Applies the settings to the window, putting start-up defaults in place of missing ones.
    void InitForm();
    // Fits the code box's drop-down to its list and limits its text to four characters.
    void InitStockCB();
    void Form_Resize();

    // The requests: the stock search, the board, the registered list DisplayMode chooses, an
    // order page.
    void btnMain_Click();
    void btnLink_Click();
    void リスト表示();
    void openOrderPage(OrderPage page);

    // Switches between the quote view and the editor view.
    void Change_Editer();

    // The menus: 0 File, 1 Edit, 2 View, 3 Set.
    void LabBTN_Click(int index);
    void LabBack_Click(int index) { LabBTN_Click(index); }

    // Run on every change of the boxes' values, by a click or by the program.
    void ck自動更新_Click();
    void ck手前表示_Click();

    // The window's place and client size in twips, as the settings file holds them.
    QString positionText() const;
    // The code box's entries joined by single blanks.
    QString stockText() const;
    void stopTimers();

    Settings& settings() { return m_settings; }
    AppState& state() { return m_state; }
    WebBrowser& browser() { return m_browser; }
    KeysAndTimers& keys() { return *m_keys; }

    // TransportWindow: a GET keeps the text box in front of the browser; a wait without a page
    // shows its line.
    void bringText1ToFront() override;
    void showWaitStatus(const QString& line) override;

    // CommandWindow
    bool searchEnabled() const override;
    void setSearchEnabled(bool enabled) override;
    bool boardEnabled() const override;
    void setBoardEnabled(bool enabled) override;
    QString codeText() const override;
    QStringList codeEntries() const override;
    void setCodeEntries(const QStringList& entries) override;
    void selectCodeEntry(int index) override;
    void codeEntriesChanged() override;
    void showStatus(const QString& text) override;
    void setAutoRefresh(bool on) override;

    // QuoteWindow: what the page check and the login show, and what the builder changes.
    QString text1() const override;
    void setText1(const QString& text) override;
    void setLinkEnabled(bool enabled) override;
    void setAutoRefreshChecked(bool checked) override;
    QString stockCodeText() const override;
    void setStockToolTip(const QString& name) override;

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
    CommonDialog CommonDialog1;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Form_Activate();
    void watchWindowKeys();
    void moveToTwips(int left, int top, int width, int height);
    void toggleSettingsDialog();
    CommandContext commandContext();

    Settings& m_settings;
    AppState& m_state;
    QuoteState& m_quote;
    WebBrowser& m_browser;
    Transport& m_transport;
    MenuRow* m_menus = nullptr;
    StockCodeBox* m_codeBox = nullptr;
    KeysAndTimers* m_keys = nullptr;
    EditorDisguise* m_editor = nullptr;
    OnDemand<Form2>* m_mini = nullptr;
    // The quote look set-up last gave the mini window.
    std::optional<TextLook> m_miniLook;
    OnDemand<DlogConfig>* m_settingsDialog = nullptr;
    OnDemand<DlogUser>* m_loginDialog = nullptr;
    std::function<void()> m_unloadHandler;
};

} // namespace ombra
