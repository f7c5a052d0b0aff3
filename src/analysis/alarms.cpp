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

#include <QVarLengthArray>

namespace ombra {

using namespace Qt::StringLiterals;

namespace {

constexpr QChar Space = u' ';

// A record as it is put together: on the stack, as most come out as they were.
using RecordText = QVarLengthArray<QChar, 128>;

template <typename Text> void appendView(Text& text, QStringView part)
{
    text.append(part.data(), part.size());
}

// Appends a threshold as the record keeps it, its plain value in shortest decimal form, and a
// space.
template <typename Text> void appendThreshold(Text& text, double threshold)
{
    appendDecimalText(text, threshold);
    text.append(Space);
}

// A record's fields, as views into it; reading one that is not there is an error, as a short
// record is.
class RecordFields final {
public:
    explicit RecordFields(const QString& record)
        : m_record(record)
    {
        // Read character by character: a record is short, and a search call for each field costs
        // more on a list page's fifty records.
        const QStringView text(m_record);
        qsizetype start = 0;
        for (qsizetype at = 0; at < text.size(); ++at)
            if (text[at] == Space) {
                m_fields.append(text.sliced(start, at - start));
                start = at + 1;
            }
        m_fields.append(text.sliced(start));
    }

    qsizetype size() const { return m_fields.size(); }

    QStringView operator[](qsizetype index) const
    {
        if (index >= m_fields.size())
            throw OmbraError::subscriptOutOfRange();
        return m_fields[index];
    }

    // A switch, already read, turned off after its alarm fired.
    void switchOff(qsizetype index) { m_fields[index] = u"0"; }

    double value(qsizetype index) const { return numbers::plainValue((*this)[index]); }

    // Appends the field and a space.
    template <typename Text> void append(Text& text, qsizetype index) const
    {
        appendView(text, (*this)[index]);
        text.append(Space);
    }

    template <typename Text> void appendThreshold(Text& text, qsizetype index) const
    {
        ombra::appendThreshold(text, value(index));
    }

private:
    QString m_record;
    QVarLengthArray<QStringView, 8> m_fields;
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
        const double volumeThreshold = fields.value(2);
        if (volumeSwitch != 0 && volumeThreshold <= volume)
            fired = true;
        const double highSwitch = fields.value(3);
        const double highThreshold = fields.value(4);
        if (highSwitch != 0 && highThreshold <= price) {
            fired = true;
            fields.switchOff(3);
        }
        const double lowSwitch = fields.value(5);
        const double lowThreshold = fields.value(6);
        if (lowSwitch != 0 && lowThreshold >= price) {
            fired = true;
            fields.switchOff(5);
        }

        RecordText written;
        fields.append(written, 0);
        fields.append(written, 1);
        appendThreshold(written, volumeThreshold);
        fields.append(written, 3);
        appendThreshold(written, highThreshold);
        fields.append(written, 5);
        appendThreshold(written, lowThreshold);
        appendView(written, quote.StockName);
        if (const QStringView rebuilt(written.constData(), written.size()); rebuilt != record)
            records.write(code, rebuilt.toString());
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
        if (record.isEmpty()) {
            records.write(code, QStringLiteral("1 0 0 0 0 0 0 ") + name);
        } else {
            // Rebuilt in four groups; a group with a missing field is left out.
            const RecordFields fields(record);
            RecordText value;
            fields.append(value, 0);
            if (fields.size() > 2) {
                fields.append(value, 1);
                fields.appendThreshold(value, 2);
            }
            if (fields.size() > 4) {
                fields.append(value, 3);
                fields.appendThreshold(value, 4);
            }
            if (fields.size() > 6) {
                fields.append(value, 5);
                fields.appendThreshold(value, 6);
                appendView(value, name);
            }
            // Mostly the record as it was: then nothing is written.
            if (const QStringView rebuilt(value.constData(), value.size()); rebuilt != record)
                records.write(code, rebuilt.toString());
        }

        if (context.window.stockCodeText() == QString::number(code))
            context.window.setStockToolTip(name);
    });
}

} // namespace ombra
