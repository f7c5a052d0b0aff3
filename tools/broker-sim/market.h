// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

namespace ombra::sim {

using Figures = QHash<QString, QString>;

// The demo market: a few dozen Tokyo stocks whose prices take a seeded random walk, one step each
// time a page shows them, so the same seed and the same requests give the same figures.
class Market final {
public:
    explicit Market(quint32 seed);

    QStringList codes() const;
    bool contains(QStringView code) const;
    QString name(QStringView code) const;
    int unit(QStringView code) const;

    // One step of trading for the stock, then its figures for the quote and board pages.
    Figures quote(QStringView code, const QDateTime& now);
    // As quote, plus the board's ten rows; market orders appear now and then.
    Figures board(QStringView code, const QDateTime& now, bool* marketOrders);
    // One step for each stock of the list, then its figures keyed "CODE.figure", and the totals.
    Figures list(const QStringList& codes, const QDateTime& now);

    // The stock's next step trades `shares` at `price` instead of a random one; false for a
    // code the market does not list or figures it cannot take.
    bool setNextTrade(QStringView code, qint64 price, qint64 shares);

    static QString grouped(qint64 value);

private:
    struct Stock {
        QString code;
        QString name;
        QString sector;
        int unit = 100;
        qint64 previousClose = 0;
        qint64 price = 0;
        qint64 open = 0;
        qint64 high = 0;
        qint64 low = 0;
        QString highTime;
        QString lowTime;
        qint64 volume = 0;
        double turnover = 0;  // yen
        qint64 nextPrice = 0; // with nextShares, the next step's trade when set
        qint64 nextShares = 0;
    };

    Stock* find(QStringView code);
    const Stock* find(QStringView code) const;
    void trade(Stock& stock, const QDateTime& now);
    static qint64 tickSize(qint64 price);
    static Figures figures(const Stock& stock, const QDateTime& now);

    QList<Stock> m_stocks;
    QRandomGenerator m_random;
};

} // namespace ombra::sim
