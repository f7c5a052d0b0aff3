// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QObject>
#include <QString>

#include <array>

namespace ombra {

class DlogConfig;

// The arrows' steps: a thousandth of the value's power of ten, at least 1, so that a step up and
// a step down return to the start value below 100,000,000. Above it a value stays as it is.
double alarmStepUp(double value);
double alarmStepDown(double value);

// The alarm tab's three rows of check box, number box and arrows: digits only, the number
// grouped when the box is left, the arrows stepping it, the check box following it.
class AlarmRows final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlarmRows)

public:
    explicit AlarmRows(DlogConfig& dialog);

    // Shows fields 0 to 6 of an alarm record; a missing or unusable field leaves its control.
    void showRecord(const QString& record);
    // Unchecks a price alarm whose threshold is 0 and gives the record of what the tab shows,
    // the stock's name last.
    QString recordToSave(const QString& stockName);
    void clearRows();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void step(int row, double (*stepper)(double));
    void txtAlerm_KeyDown(int row, int key);
    void txtAlerm_Edited(int row);

    DlogConfig& m_dialog;
    // Whether each row's check box was ticked when the last key went down in its number box.
    std::array<bool, 3> m_tickedAtKeyDown{};
};

} // namespace ombra
