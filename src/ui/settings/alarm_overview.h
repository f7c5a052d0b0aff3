// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "analysis/alarm_records.h"

#include <QDialog>
#include <QString>

#include <array>
#include <vector>

class QLabel;
class QTableWidget;

namespace ombra {

class DlogConfig;

// One line of the alarm overview: a record with at least one alarm on, or one that cannot be
// read.
struct AlarmOverviewRow final {
    struct Alarm final {
        bool on = false;
        QString threshold; // grouped as the alarm tab shows it
    };

    QString key;     // as the file holds it
    qint32 code = 0; // the stock the record belongs to; 0 when the key is no stock code
    QString name;    // the cached stock name: everything after the seventh blank
    std::array<Alarm, 3> alarms{}; // volume at or above, price at or above, price at or below
    bool allOn = false; // the record's switch of all its alarms: off, none of them is checked
    QString problem;    // why the record cannot be read; empty when it can
};

// The records with at least one of their three alarms switched on, and every record that cannot
// be read, in code order (keys that are no number last, in the file's order).
std::vector<AlarmOverviewRow> alarmOverviewRows(const std::vector<StoredAlarmRecord>& records);

// A small list over the settings dialog of every stock with an alarm switched on, read afresh
// from the settings file at each opening. Activating a row (a double click, Enter) puts its
// code into the main window's code box and its record into the alarm tab. It goes with the
// settings dialog when that is hidden, as when the main window turns into the editor.
class AlarmOverview final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlarmOverview)

public:
    static AlarmOverview& showFor(DlogConfig& dialog);

    const std::vector<AlarmOverviewRow>& rows() const { return m_rows; }
    QTableWidget& table() const { return *m_table; }
    QLabel& status() const { return *m_status; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit AlarmOverview(DlogConfig& dialog);
    void refresh();
    void fillRow(int row, const AlarmOverviewRow& entry);
    void choose(int row);

    DlogConfig& m_dialog;
    QTableWidget* m_table = nullptr;
    QLabel* m_status = nullptr;
    std::vector<AlarmOverviewRow> m_rows;
};

} // namespace ombra
