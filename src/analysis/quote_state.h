// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QString>
#include <QtGlobal>

namespace ombra {

struct AppState;
class QuoteWindow;
class Settings;

// What quote analysis keeps from one page to the next: the board link and the board's hidden
// form values, and the figures of the last stock shown, from which the next refresh of the same
// stock works out what changed. Owned next to AppState, for the whole run.
struct QuoteState final {
    QString KehaiURL; // path and query of the last board link seen
    QString KehaiAtime;
    QString KehaiProductCode;
    QString KehaiMarket;

    QString StockName;
    QString PrevStockName;
    QString PriceText;
    qint32 PrevPrice = 0;
    QString ChangeText;
    QString VolumeText;
    qint32 PrevVolume = 0;
    QString PriceDiffText;
    QString VolumeDiffText;
    qint32 ListTotalIndex = 0;
};

// Everything a page analysis reads and writes.
struct QuoteContext final {
    AppState& app;
    const Settings& settings;
    QuoteState& quote;
    QuoteWindow& window;
    QString programFolder; // where the dump file goes
};

} // namespace ombra
