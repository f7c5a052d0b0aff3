// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QObject>

#include <functional>

class QComboBox;

namespace ombra {

class Settings;

// The stock code box's own behaviour (StockCB): the codes used before, completion from them
// while a code is typed, digits only, Backspace and Delete as list editing keys, and the
// stock's name from its alarm record as the tool tip.
class StockCodeBox final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StockCodeBox)

public:
    StockCodeBox(QComboBox& box, const Settings& settings);

    // Run whenever the code may have changed: the settings dialog's alarm page follows it.
    void setCodeFollower(std::function<void()> follower) { m_follower = std::move(follower); }

    // Refills the list from General/Stock, keeping the selected entry.
    void fillFromStock();
    // Fits the open list to every entry and limits the text to four characters.
    void fitList();
    void SetStockToolTip();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StockCB_Change();
    void StockCB_Click();
    // True when the key is used up here.
    bool StockCB_KeyDown(int key);
    void codeMayHaveChanged();

    QComboBox& m_box;
    const Settings& m_settings;
    std::function<void()> m_follower;
    bool m_completing = false;
};

} // namespace ombra
