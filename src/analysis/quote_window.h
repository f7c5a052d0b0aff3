// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "broker/status_window.h"

#include <QString>

namespace ombra {

// The main window's controls that quote analysis touches. The main window implements it;
// analysis never sees a widget.
class QuoteWindow : public StatusWindow {
public:
    virtual ~QuoteWindow() = default;

    // The search button btnMain.
    virtual void setSearchEnabled(bool enabled) = 0;
    // The board button btnLink.
    virtual void setLinkEnabled(bool enabled) = 0;
    // The auto-refresh check box ck自動更新.
    virtual void setAutoRefreshChecked(bool checked) = 0;
    // The code box StockCB: its text, and its tool tip, which shows the stock's name.
    virtual QString stockCodeText() const = 0;
    virtual void setStockToolTip(const QString& name) = 0;
};

} // namespace ombra
