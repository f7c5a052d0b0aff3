// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QString>
#include <QStringList>

namespace ombra {

class Settings;
class Transport;
struct AppState;
struct QuoteState;

// The main window's controls that the quote requests work with. The main window implements it.
class CommandWindow {
public:
    // The search button btnMain and the board button btnLink.
    virtual bool searchEnabled() const = 0;
    virtual void setSearchEnabled(bool enabled) = 0;
    virtual bool boardEnabled() const = 0;
    virtual void setBoardEnabled(bool enabled) = 0;

    // The code box StockCB: its text, its entries in order, and the entry selected.
    virtual QString codeText() const = 0;
    virtual QStringList codeEntries() const = 0;
    virtual void setCodeEntries(const QStringList& entries) = 0;
    virtual void selectCodeEntry(int index) = 0;
    // Fits the code box after its list changed (InitStockCB).
    virtual void codeEntriesChanged() = 0;

    // A status line in the text box Text1.
    virtual void showStatus(const QString& text) = 0;
    // The auto-refresh box ck自動更新.
    virtual void setAutoRefresh(bool on) = 0;

protected:
    ~CommandWindow() = default;
};

// What a request needs: the shared state, the settings, the transport and the window.
struct CommandContext final {
    AppState& app;
    const Settings& settings;
    QuoteState& quote;
    Transport& transport;
    CommandWindow& window;
};

// The search: the quote page of the code in the code box, which is remembered in its list.
void btnMain_Click(CommandContext& context);
// The board: opens the current stock's bid/ask board from the stock view, refreshes it in the
// board view.
void btnLink_Click(CommandContext& context);

// False, with the reason shown in the text box, when no broker site is set.
bool brokerHostReady(CommandContext& context);

// The status line of a request made before the login.
QString notLoggedInText();

} // namespace ombra
