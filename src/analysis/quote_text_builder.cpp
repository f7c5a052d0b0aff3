// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "analysis/quote_text_builder.h"

#include "analysis/alarm_records.h"
#include "analysis/alarms.h"
#include "analysis/decimal_text.h"
#include "analysis/page_reader.h"
#include "analysis/quote_state.h"
#include "analysis/quote_window.h"
#include "analysis/substring.h"
#include "core/app_state.h"
#include "core/code_page_932.h"
#include "core/file_replace.h"
#include "core/numbers.h"
#include "core/settings.h"
#include "core/text_services.h"
#include "core/trace.h"

#include <QDir>
#include <QStringBuilder>

#include <algorithm>
#include <limits>
#include <optional>

namespace ombra {

using namespace Qt::StringLiterals;

namespace {

const QString CrLf = u"\r\n"_s;
const QString NoChange = u"－"_s;

// Where the broker's pages keep their figures.
namespace cell {
constexpr qsizetype Name = 27;
constexpr qsizetype Market = 23; // the market mark after a five-character heading
constexpr qsizetype PriceAndTime = 35;
constexpr qsizetype Change = 42;
constexpr qsizetype BoardVolume = 47;
constexpr qsizetype StockVolume = 50;
constexpr qsizetype Open = 55;
constexpr qsizetype High = 60;
constexpr qsizetype Low = 65;
constexpr qsizetype BoardHeading = 61;
constexpr qsizetype QuoteHeading = 88;
// A list's rows, from the "リスト合計" cell and from a row's first cell.
constexpr qsizetype FirstRow = 16;
constexpr qsizetype RowName = 1;
constexpr qsizetype RowPrice = 7;
constexpr qsizetype RowChange = 15;
constexpr qsizetype RowWithoutName = 19;
constexpr qsizetype NextRow = 21;
} // namespace cell

// The figure the previous run showed. One too large for the 32-bit store counts as none, so a
// page with an absurd figure cannot stop every later refresh before its readers run.
qint32 previousFigure(const QString& shown)
{
    const double figure = numbers::figureValue(shown);
    const bool fits = figure >= std::numeric_limits<qint32>::min() &&
                      figure <= std::numeric_limits<qint32>::max();
    return fits ? numbers::toInt32(figure) : 0;
}

// The grouped form a number comes back in: "-1,234", "56".
bool isGroupedNumber(QStringView text)
{
    if (text.startsWith(u'-'))
        text = text.sliced(1);
    qsizetype digits = 0; // of the group being read
    bool first = true;
    for (const QChar c : text) {
        if (c == u',') {
            if (first ? digits < 1 || digits > 3 : digits != 3)
                return false;
            first = false;
            digits = 0;
        } else if (c >= u'0' && c <= u'9') {
            ++digits;
        } else {
            return false;
        }
    }
    return first ? digits >= 1 && digits <= 3 : digits == 3;
}

// A whole number of up to fifteen digits (exact as a double) with or without separators and a
// sign, as a list writes its figures, or a zero: the number formatting would give back its digits
// and the minus, so they are taken as they stand. The digits without the sign, or nothing.
std::optional<QStringView> writtenWholeDigits(QStringView text)
{
    if (text.startsWith(u'-') || text.startsWith(u'+'))
        text = text.sliced(1);
    if (text == u"0")
        return text;
    if (text.isEmpty() || text.front() < u'1' || text.front() > u'9')
        return std::nullopt;
    qsizetype digits = 0;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if (c != u',')
            return std::nullopt;
    }
    return digits <= 15 ? std::optional(text) : std::nullopt;
}

// Puts the text in the target, in the room the target already has: a list's figures are read
// one row after another into the same fields.
void setText(QString& target, QStringView text)
{
    target.resize(0);
    target.append(text);
}

// A figure as a whole number without separators, into target; a text that is not a number stays
// as it is.
void setWholeNumber(QString& target, QStringView text)
{
    if (const std::optional<QStringView> digits = writtenWholeDigits(text)) {
        const bool negative = text.startsWith(u'-') && *digits != u"0";
        target.resize(negative + digits->size());
        QChar* out = target.begin();
        if (negative)
            *out++ = u'-';
        target.truncate(std::remove_copy(digits->begin(), digits->end(), out, u',') -
                        target.begin());
        return;
    }
    QString grouped = numbers::format(text, numbers::Pattern::Grouped);
    target = isGroupedNumber(grouped) ? grouped.remove(u',') : grouped;
}

PageKind pageKind(const PageCells& cells, qint32 listTotalIndex)
{
    if (cells[cell::QuoteHeading] == u"気配")
        return PageKind::Stock;
    if (cells[cell::BoardHeading] == u"買気配株数")
        return PageKind::Board;
    return cells[listTotalIndex] == u"リスト合計" ? PageKind::List : PageKind::Unrecognised;
}

// The figures' column is as wide as the widest of them, with room for its separators.
qsizetype columnWidth(const QuoteState& quote)
{
    const qsizetype widest =
        std::max({quote.PriceText.size(), quote.ChangeText.size(), quote.VolumeText.size()});
    if (widest >= 7 && widest <= 9)
        return widest + 2;
    if (widest >= 4 && widest <= 6)
        return widest + 1;
    return widest;
}

// Replaces a text that stock names seldom hold: the search that finds nothing leaves the name
// as it is.
void replaceIn(QString& text, QStringView before, QStringView after)
{
    if (text.contains(before))
        text.replace(before.toString(), after.toString());
}

// "1,234(10:15)" reads as the price, two blanks and the time: every "(" becomes two blanks and
// every ")" goes, in one pass.
QString withTimesApart(QStringView text)
{
    QString apart(2 * text.size(), Qt::Uninitialized);
    QChar* out = apart.data();
    for (const QChar c : text) {
        if (c == u'(') {
            *out++ = u' ';
            *out++ = u' ';
        } else if (c != u')') {
            *out++ = c;
        }
    }
    apart.truncate(out - apart.constData());
    return apart;
}

// A stock's quote page or its board: name, time, price, change and volume with what changed
// since the previous refresh, then open, high and low, or the board.
QString singleStockText(QuoteContext& context, const PageCells& cells, PageKind kind,
                        const QString& board)
{
    QuoteState& quote = context.quote;
    const QStringView priceAndTime = cells[cell::PriceAndTime];
    const qsizetype bracket = substring::position(priceAndTime, u"(");
    // "(MM/DDhh:mm" once the reader has taken out the blank between date and time.
    const QStringView time = substring::from(priceAndTime, bracket);
    const QStringView date = substring::mid(time, 2, 5);
    const QStringView clock = substring::mid(time, 7, 5);

    const QStringView market = substring::from(cells[cell::Market], 6);
    QString& name = quote.StockName;
    name.clear();
    name.reserve(cells[cell::Name].size() + market.size());
    name.append(cells[cell::Name]).append(market);
    replaceIn(name, u"*  ", u"　");
    replaceIn(name, u"JASDAQ", u"ＪＱ");
    replaceIn(name, u"ヘラクレス", u"ＨＣ");

    quote.PriceText = substring::left(priceAndTime, bracket - 2).toString();
    quote.PriceText.remove(u',').remove(u'C').remove(u'*');
    quote.ChangeText = cells[cell::Change].toString();
    quote.VolumeText =
        cells[kind == PageKind::Stock ? cell::StockVolume : cell::BoardVolume].toString();
    quote.VolumeText.remove(u',').remove(u'株');

    // Only a trade since the previous refresh of the same stock gives changes.
    const double volume = numbers::plainValue(quote.VolumeText);
    if (quote.StockName == quote.PrevStockName && quote.PrevVolume != 0 &&
        volume - quote.PrevVolume > 0) {
        quote.PriceDiffText = decimalText(numbers::plainValue(quote.PriceText) - quote.PrevPrice);
        quote.VolumeDiffText = decimalText(volume - quote.PrevVolume);
    } else {
        quote.PriceDiffText = NoChange;
        quote.VolumeDiffText = NoChange;
    }

    // The number fields, the changes seven columns wide.
    const qsizetype width = columnWidth(quote);
    formatNumberField(quote.PriceText, width, false);
    formatNumberField(quote.ChangeText, width, true);
    formatNumberField(quote.VolumeText, width, false);
    formatNumberField(quote.PriceDiffText, 7, true);
    quote.PriceDiffText.prepend(u' ');
    formatNumberField(quote.VolumeDiffText, 7, false);
    quote.VolumeDiffText.prepend(u' ');

    QString text = name % CrLf % date % u' ' % clock % CrLf % u'現' % quote.PriceText %
                   quote.PriceDiffText % CrLf % u'比' % quote.ChangeText % CrLf % u'出' %
                   quote.VolumeText % quote.VolumeDiffText % CrLf % CrLf;
    if (kind == PageKind::Board)
        return text += board;
    text += u'始' % cells[cell::Open] % CrLf % u'高' % cells[cell::High] % CrLf % u'安' %
            cells[cell::Low];
    return withTimesApart(text);
}

// A registered list: one line per stock with its code, a short name, price, change and the
// alarm mark. The list's figures are read one row after another into the quote's fields.
QString listText(QuoteContext& context, AlarmRecords& records, const PageCells& cells)
{
    // The columns of a line: the short name, the price and the change.
    constexpr qsizetype NameColumns = 3;
    constexpr qsizetype PriceColumns = 10;
    constexpr qsizetype ChangeColumns = 9;
    QuoteState& quote = context.quote;
    const bool withNames = context.settings.number(SettingKey::ListStockName) == 0;
    QString text;
    QString name; // a row's short name
    for (qsizetype row = quote.ListTotalIndex + cell::FirstRow; row < PageCells::Size;
         row += cell::NextRow) {
        if (cells[row].isEmpty())
            break;
        if (cells[row + cell::RowName].isEmpty())
            row += cell::RowWithoutName;
        setText(quote.StockName, cells[row + cell::RowName]);
        setWholeNumber(quote.PriceText, cells[row + cell::RowPrice]);
        setWholeNumber(quote.ChangeText, cells[row + cell::RowChange]);
        quote.VolumeDiffText = QStringLiteral("0");

        if (!text.isEmpty())
            text += CrLf;
        text += substring::left(cells[row], 4);
        if (withNames) {
            setText(name, substring::left(quote.StockName, 3));
            padTextField(name, NameColumns);
            text += u' ';
            text += name;
        }
        formatNumberField(quote.PriceText, PriceColumns, false);
        text += quote.PriceText;
        formatNumberField(quote.ChangeText, ChangeColumns, true);
        text += quote.ChangeText;
        const qint32 code = numbers::toInt32(numbers::plainValue(cells[row]));
        if (Check_警報(context, records, code))
            text += u'★';
    }
    return text.isEmpty() ? QStringLiteral("表示するデータがありません。") : text;
}

// The page's cells, replacing the file, in code page 932.
void writeCellDump(const QString& folder, const QString& dump)
{
    if (!replaceFile(QDir(folder).filePath(QStringLiteral("受信データ.txt")),
                     toCodePage932(dump + CrLf)))
        throw OmbraError(75, QStringLiteral("Path/File access error"));
}

} // namespace

QuoteRun データ抽出(QuoteContext& context)
{
    QuoteRun run;
    AppState& app = context.app;
    if (app.BusyFlag || app.ListFetchFlag)
        return run;

    QuoteState& quote = context.quote;
    AlarmRecords records(context.settings.iniPath());
    PageCells cells;
    run.error = trapped(context.settings, u"データ抽出", [&] {
        quote.ListTotalIndex = 0;
        quote.PrevStockName = quote.StockName;
        quote.PrevPrice = previousFigure(quote.PriceText);
        quote.PrevVolume = previousFigure(quote.VolumeText);

        Get_KehaiURL(context);
        Get_KehaiHTML(context, run.BoardText);
        Get_MainHTML(context, run.CellDump, cells);

        run.kind = pageKind(cells, quote.ListTotalIndex);
        QString text;
        switch (run.kind) {
        case PageKind::Stock:
        case PageKind::Board:
            text = singleStockText(context, cells, run.kind, run.BoardText);
            break;
        case PageKind::List:
            text = listText(context, records, cells);
            break;
        case PageKind::Unrecognised:
            context.window.setAutoRefreshChecked(false);
            break;
        case PageKind::NotAnalysed:
            break;
        }

        text.remove(u'株');
        if (!text.isEmpty())
            app.QuoteText = text;
        if (app.DisplayMode == StockView || app.DisplayMode == BoardView) {
            // Only the stock's own page speaks for it: after any other (an error page, no data,
            // the login form) the name and figures are still the last stock's, and would give
            // this code that stock's name and fire its alarms at that stock's price.
            if (run.kind == PageKind::Stock || run.kind == PageKind::Board) {
                Check_警報(context, records, app.CurrentCode);
                Save_銘柄名(context, records, app.CurrentCode);
            }
            if (app.AlarmFlag)
                app.QuoteText = u'★' + text;
        }
        if (context.settings.number(SettingKey::OutPutText) == 1)
            writeCellDump(context.programFolder, run.CellDump);
    });
    // What the alarms and the name cache changed stays, also when the run ended at its trap.
    records.save();
    return run;
}

} // namespace ombra
