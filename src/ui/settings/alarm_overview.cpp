// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/settings/alarm_overview.h"

#include "core/numbers.h"
#include "core/settings.h"
#include "ui/main/form1.h"
#include "ui/settings/dlog_config.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <tuple>

namespace ombra {

namespace {

constexpr int FieldCount = 7; // the numbers before the name

// What each number of a record holds, for saying which one is unusable.
constexpr const char16_t* FieldNames[FieldCount] = {
    u"全アラームの入切", u"出来高の入切", u"出来高の値", u"以上の入切",
    u"以上の値",         u"以下の入切",   u"以下の値",
};

bool allDigits(QStringView text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A number as the alarm check reads it whole: a sign, digits and at most one decimal point.
bool isPlainNumber(QStringView text)
{
    if (text.startsWith(u'-') || text.startsWith(u'+'))
        text = text.sliced(1);
    const qsizetype point = text.indexOf(u'.');
    if (point < 0)
        return allDigits(text);
    const QStringView whole = text.first(point);
    const QStringView fraction = text.sliced(point + 1);
    return (whole.isEmpty() || allDigits(whole)) && (fraction.isEmpty() || allDigits(fraction)) &&
           !(whole.isEmpty() && fraction.isEmpty());
}

// The stock code a key stands for: four digits as the code box holds them, otherwise none.
qint32 stockCode(const QString& key)
{
    if (key.size() != 4 || !allDigits(key) || key.startsWith(u'0'))
        return 0;
    return key.toInt();
}

bool isOn(const QString& field)
{
    return numbers::plainValue(field) != 0;
}

// The row of one record, or nothing for a readable record without an alarm switched on.
std::optional<AlarmOverviewRow> overviewRow(const StoredAlarmRecord& record)
{
    AlarmOverviewRow row;
    row.key = record.key;
    row.code = stockCode(record.key);
    if (row.code == 0) {
        row.problem = QStringLiteral("銘柄コードではありません");
        return row;
    }
    if (record.value.isEmpty()) {
        row.problem = QStringLiteral("中身がありません");
        return row;
    }
    const QStringList fields = record.value.split(u' ');
    if (fields.size() < FieldCount) {
        row.problem = QStringLiteral("項目が%1つしかありません").arg(fields.size());
        return row;
    }
    for (int i = 0; i < FieldCount; ++i) {
        if (!isPlainNumber(fields[i])) {
            row.problem =
                QString::fromUtf16(FieldNames[i]) + QStringLiteral("が数値ではありません");
            return row;
        }
    }
    row.name = fields.mid(FieldCount).join(u' ');
    for (int i = 0; i < 3; ++i)
        row.alarms[std::size_t(i)] = {
            isOn(fields[1 + 2 * i]), numbers::format(fields[2 + 2 * i], numbers::Pattern::Grouped)};
    if (std::none_of(row.alarms.begin(), row.alarms.end(),
                     [](const AlarmOverviewRow::Alarm& alarm) { return alarm.on; }))
        return std::nullopt;
    row.allOn = isOn(fields[0]);
    return row;
}

} // namespace

std::vector<AlarmOverviewRow> alarmOverviewRows(const std::vector<StoredAlarmRecord>& records)
{
    std::vector<AlarmOverviewRow> rows;
    for (const StoredAlarmRecord& record : records)
        if (std::optional<AlarmOverviewRow> row = overviewRow(record))
            rows.push_back(std::move(*row));
    // Keys of digits in their numbers' order (the longer the larger, as the file holds codes
    // without leading zeros), then the other keys in the file's order.
    const auto orderOf = [](const AlarmOverviewRow& row) {
        const bool number = allDigits(row.key);
        return std::tuple(!number, number ? row.key.size() : 0, number ? row.key : QString());
    };
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const AlarmOverviewRow& a, const AlarmOverviewRow& b) {
                         return orderOf(a) < orderOf(b);
                     });
    return rows;
}

AlarmOverview& AlarmOverview::showFor(DlogConfig& dialog)
{
    auto* overview = dialog.findChild<AlarmOverview*>(QString(), Qt::FindDirectChildrenOnly);
    if (!overview)
        overview = new AlarmOverview(dialog);
    overview->refresh();
    overview->show();
    overview->raise();
    overview->activateWindow();
    return *overview;
}

AlarmOverview::AlarmOverview(DlogConfig& dialog)
    : QDialog(&dialog, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint)
    , m_dialog(dialog)
{
    setObjectName(QStringLiteral("AlarmOverview"));
    setWindowTitle(QStringLiteral("アラーム一覧"));
    setWindowModality(Qt::WindowModal);
    setFont(dialog.frmTabStrip[0]->font()); // the look of the settings dialog's tabs

    m_table = new QTableWidget(0, 5, this);
    m_table->setObjectName(QStringLiteral("AlarmOverviewTable"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("コード"), QStringLiteral("銘柄名"),
                                        QStringLiteral("出来高"), QStringLiteral("以上"),
                                        QStringLiteral("以下")});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setWordWrap(false);
    m_table->setToolTip(QStringLiteral("ダブルクリックでアラームタブに読み込む"));
    connect(m_table, &QTableWidget::cellActivated, this, [this](int row) { choose(row); });

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("AlarmOverviewStatus"));
    auto* close = new QPushButton(QStringLiteral("閉じる"), this);
    close->setAutoDefault(false); // Enter chooses the row
    connect(close, &QPushButton::clicked, this, &QDialog::hide);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_status, 1);
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_table);
    layout->addLayout(bottom);
    // A window of its own, which hiding its parent would leave on the screen.
    dialog.installEventFilter(this);
}

bool AlarmOverview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_dialog && event->type() == QEvent::Hide)
        hide();
    return false;
}

void AlarmOverview::refresh()
{
    const std::optional<std::vector<StoredAlarmRecord>> records =
        readAllAlarmRecords(m_dialog.context().settings.iniPath());
    m_rows = records ? alarmOverviewRows(*records) : std::vector<AlarmOverviewRow>{};
    m_table->clearSpans();
    m_table->setRowCount(int(m_rows.size()));
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        fillRow(int(i), m_rows[i]);
    if (!records)
        m_status->setText(QStringLiteral("設定ファイルを読めません"));
    else if (m_rows.empty())
        m_status->setText(QStringLiteral("アラームを入れた銘柄はありません"));
    else
        m_status->setText(QStringLiteral("%1件").arg(m_rows.size()));

    // As wide as the columns need, as tall as up to a dozen rows; more rows scroll.
    constexpr int ShownRows = 12;
    m_table->resizeColumnsToContents();
    int width = m_table->frameWidth() * 2;
    if (m_rows.size() > ShownRows)
        width += m_table->verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < m_table->columnCount(); ++column)
        width += m_table->columnWidth(column);
    const int rowHeight = m_table->verticalHeader()->defaultSectionSize();
    const int height = m_table->horizontalHeader()->sizeHint().height() +
                       rowHeight * std::clamp(int(m_rows.size()), 3, ShownRows) +
                       m_table->frameWidth() * 2;
    m_table->setMinimumSize(width, height);
    adjustSize();
    if (!m_rows.empty())
        m_table->selectRow(0);
}

void AlarmOverview::fillRow(int row, const AlarmOverviewRow& entry)
{
    const auto cell = [&](int column, const QString& text, Qt::Alignment alignment) {
        auto* item = new QTableWidgetItem(text);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setTextAlignment(alignment | Qt::AlignVCenter);
        m_table->setItem(row, column, item);
        return item;
    };
    cell(0, entry.key, Qt::AlignRight);
    if (!entry.problem.isEmpty()) {
        // The record is listed as it is, with what is wrong with it across the other columns.
        cell(1, QStringLiteral("読めません: ") + entry.problem, Qt::AlignLeft)
            ->setToolTip(entry.problem);
        m_table->setSpan(row, 1, 1, 4);
        return;
    }
    if (entry.allOn) {
        cell(1, entry.name, Qt::AlignLeft);
    } else {
        cell(1, entry.name + QStringLiteral("（停止中）"), Qt::AlignLeft)
            ->setToolTip(QStringLiteral("この銘柄のアラームは全体が切られていて鳴りません"));
    }
    for (int i = 0; i < 3; ++i) {
        const AlarmOverviewRow::Alarm& alarm = entry.alarms[std::size_t(i)];
        // The switch shown as the tab's check box, but not to be changed here.
        cell(2 + i, alarm.threshold, Qt::AlignRight)
            ->setCheckState(alarm.on ? Qt::Checked : Qt::Unchecked);
    }
}

void AlarmOverview::choose(int row)
{
    if (row < 0 || std::size_t(row) >= m_rows.size() || m_rows[std::size_t(row)].code == 0)
        return;
    const AlarmOverviewRow& entry = m_rows[std::size_t(row)];
    Form1& form1 = m_dialog.context().form1;
    form1.StockCB->setEditText(QString::number(entry.code));
    // The tool tip is the name the alarm tab's apply writes back with the record.
    form1.setStockToolTip(entry.name);
    m_dialog.Read_Alerm();
    hide();
}

} // namespace ombra
