// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "analysis/alarms.h"

#include "analysis/alarm_records.h"
#include "analysis/decimal_text.h"
#include "analysis/quote_state.h"
#include "analysis/quote_window.h"
#include "core/app_state.h"
#include "core/numbers.h"
#include "core/trace.h"

#include <QStringList>

namespace ombra {

using namespace Qt::StringLiterals;

namespace {

constexpr QChar Space = u' ';

// A record's fields; reading one that is not there is an error, as a short record is.
class RecordFields final {
public:
    explicit RecordFields(const QString& record)
        : m_fields(record.split(Space))
    {}

    qsizetype size() const { return m_fields.size(); }

    QString& operator[](qsizetype index)
    {
        if (index >= m_fields.size())
            throw OmbraError::subscriptOutOfRange();
        return m_fields[index];
    }

    double value(qsizetype index) { return numbers::plainValue((*this)[index]); }
    // A threshold as the record keeps it: its plain value, in shortest decimal form.
    QString threshold(qsizetype index) { return decimalText(value(index)); }

private:
    QStringList m_fields;
};

} // namespace

bool Check_警報(QuoteContext& context, AlarmRecords& records, qint32 code)
{
    const QuoteState& quote = context.quote;
    if (quote.StockName.isEmpty() || code == 0 || quote.PriceText.contains(u'－'))
        return false;

    bool fired = false;
    trapped(context.settings, u"Check_警報", [&] {
        const QString record = records.read(code);
        if (record.isEmpty())
            return;
        RecordFields fields(record);
        if (fields.value(0) == 0)
            return; // all of the stock's alarms are off: the record stays as it is

        const double volume = numbers::figureValue(quote.VolumeDiffText);
        const double price = numbers::figureValue(quote.PriceText);
        // Each switch and its threshold are read together, so a short record fails at the
        // first missing field whatever the switches say.
        const double volumeSwitch = fields.value(1);
        if (const double threshold = fields.value(2); volumeSwitch != 0 && threshold <= volume)
            fired = true;
        const double highSwitch = fields.value(3);
        if (const double threshold = fields.value(4); highSwitch != 0 && threshold <= price) {
            fired = true;
            fields[3] = QStringLiteral("0");
        }
        const double lowSwitch = fields.value(5);
        if (const double threshold = fields.value(6); lowSwitch != 0 && threshold >= price) {
            fired = true;
            fields[5] = QStringLiteral("0");
        }

        records.write(code, fields[0] + Space + fields[1] + Space + fields.threshold(2) + Space +
                                fields[3] + Space + fields.threshold(4) + Space + fields[5] +
                                Space + fields.threshold(6) + Space + quote.StockName);
        if (fired)
            context.app.AlarmFlag = true;
    });
    return fired;
}

void Save_銘柄名(QuoteContext& context, AlarmRecords& records, qint32 code)
{
    const QString& name = context.quote.StockName;
    if (name.isEmpty())
        return;

    trapped(context.settings, u"Save_銘柄名", [&] {
        const QString record = records.read(code);
        QString value;
        if (record.isEmpty()) {
            value = QStringLiteral("1 0 0 0 0 0 0 ") + name;
        } else {
            // Rebuilt in four groups; a group with a missing field is left out.
            RecordFields fields(record);
            value = fields[0] + Space;
            if (fields.size() > 2)
                value += fields[1] + Space + fields.threshold(2) + Space;
            if (fields.size() > 4)
                value += fields[3] + Space + fields.threshold(4) + Space;
            if (fields.size() > 6)
                value += fields[5] + Space + fields.threshold(6) + Space + name;
        }
        records.write(code, value);

        if (context.window.stockCodeText() == QString::number(code))
            context.window.setStockToolTip(name);
    });
}

} // namespace ombra
