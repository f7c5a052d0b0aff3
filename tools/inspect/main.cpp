// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers

// ombra-inspect: runs saved broker pages through the program's own page text and quote analysis,
// one after another as successive refreshes, and prints what the program makes of each: the
// numbered cells, the board link, the board form's hidden values, the board, the page kind, the
// alarm flag and the shown text. It is how to find the new cell numbers after the broker changed
// its pages.

#include "analysis/quote_state.h"
#include "analysis/quote_text_builder.h"
#include "analysis/quote_window.h"
#include "analysis/regexp.h"
#include "broker/page_decoding.h"
#include "broker/page_text.h"
#include "core/app_state.h"
#include "core/numbers.h"
#include "core/profile_file.h"
#include "core/settings.h"
#include "core/settings_file.h"
#include "fixtures/page_template.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTextStream>

#include <limits>
#include <optional>

using namespace ombra;
using namespace Qt::StringLiterals;

namespace {

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

// The main window's code box and buttons, as far as analysis touches them.
class InspectWindow final : public QuoteWindow {
public:
    QString text1() const override { return {}; }
    void setText1(const QString&) override {}
    void setSearchEnabled(bool) override {}
    void setLinkEnabled(bool) override {}
    void setAutoRefreshChecked(bool) override {}
    QString stockCodeText() const override { return m_code; }
    void setStockToolTip(const QString&) override {}

    void setStockCode(qint32 code) { m_code = QString::number(code); }

private:
    QString m_code;
};

struct Options final {
    qint16 mode = StockView;
    std::optional<qint32> code;
    QString settingsPath;
    QByteArray charset = "windows-31j";
    bool body = false;
    bool json = false;
    QStringList pages;
};

std::optional<qint32> integerOption(const QCommandLineParser& parser, const QString& name,
                                    qint32 low, qint32 high)
{
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < low || value > high) {
        err() << "ombra-inspect: --" << name << " needs a whole number from " << low << " to "
              << high << Qt::endl;
        return std::nullopt;
    }
    return value;
}

std::optional<Options> parseOptions(const QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Shows what Ombra makes of saved broker pages, taken as successive refreshes."_s);
    parser.addHelpOption();
    parser.addOptions({
        {u"mode"_s, u"DisplayMode while the pages load: 0 stock, 1 board, 6-8 list (default 0)."_s,
         u"N"_s},
        {u"code"_s, u"CurrentCode, the searched stock (default: the code in each page)."_s, u"N"_s},
        {u"settings"_s,
         u"Settings file whose Alerm records and ListStockName apply; it is updated as the "
         "program updates it (default: a temporary copy of the per-user settings file)."_s,
         u"FILE"_s},
        {u"charset"_s, u"Character set of the saved pages (default windows-31j)."_s, u"NAME"_s},
        {u"body"_s, u"Also print each page's serialized body."_s},
        {u"json"_s, u"Print one JSON object per page."_s},
    });
    parser.addPositionalArgument(u"PAGE"_s, u"Saved pages, as the broker sent them."_s,
                                 u"PAGE..."_s);
    parser.process(app);

    Options options;
    if (parser.isSet(u"mode"_s)) {
        const auto mode = integerOption(parser, u"mode"_s, -32768, 32767);
        if (!mode)
            return std::nullopt;
        options.mode = static_cast<qint16>(*mode);
    }
    if (parser.isSet(u"code"_s)) {
        options.code = integerOption(parser, u"code"_s, std::numeric_limits<qint32>::min(),
                                     std::numeric_limits<qint32>::max());
        if (!options.code)
            return std::nullopt;
    }
    options.settingsPath = parser.value(u"settings"_s);
    if (parser.isSet(u"charset"_s))
        options.charset = parser.value(u"charset"_s).toLatin1();
    if (!QStringDecoder(options.charset.constData()).isValid()) {
        err() << "ombra-inspect: unknown character set " << options.charset << Qt::endl;
        return std::nullopt;
    }
    options.body = parser.isSet(u"body"_s);
    options.json = parser.isSet(u"json"_s);
    options.pages = parser.positionalArguments();
    if (options.pages.isEmpty()) {
        err() << "ombra-inspect: no page given (see --help)" << Qt::endl;
        return std::nullopt;
    }
    return options;
}

// The settings file the run reads and updates: the one given, or a temporary copy of the user's,
// so that nothing of the user's changes.
class SettingsFile final {
public:
    explicit SettingsFile(const QString& given)
    {
        if (!given.isEmpty()) {
            m_path = given;
            return;
        }
        m_path = m_scratch.filePath(u"Ombra.ini"_s);
        const QString users = ProgramLocation::ofExecutable().fixedSettingsPath;
        if (File_Exists(users))
            QFile::copy(users, m_path);
    }

    bool isUsable() const { return m_scratch.isValid(); }
    const QString& path() const { return m_path; }
    const QTemporaryDir& scratch() const { return m_scratch; }

private:
    QTemporaryDir m_scratch;
    QString m_path;
};

// The stock code of the page's board form, when it has one.
std::optional<qint32> pageCode(const QString& body)
{
    RegExp engine;
    engine.setPattern(QString::fromUtf16(patterns::HiddenInput));
    engine.setGlobal(true);
    const RegExpMatches inputs = engine.Execute(body);
    for (qsizetype i = 0; i < inputs.Count(); ++i) {
        const QStringView input = inputs.Item(i).view();
        const qsizetype value = input.indexOf(u"value=");
        if (!input.contains(u"name=ipm_product_code") || value < 0)
            continue;
        const double code = numbers::plainValue(input.sliced(value + 6));
        if (code >= 1 && code <= std::numeric_limits<qint32>::max())
            return static_cast<qint32>(code);
    }
    return std::nullopt;
}

QString kindName(PageKind kind)
{
    switch (kind) {
    case PageKind::NotAnalysed:
        return u"not analysed"_s;
    case PageKind::Stock:
        return u"stock"_s;
    case PageKind::Board:
        return u"board"_s;
    case PageKind::List:
        return u"list"_s;
    case PageKind::Unrecognised:
        return u"unrecognised"_s;
    }
    return {};
}

// The cells as the dump file lists them: "035<TAB>text" lines.
QJsonObject cellObject(const QString& dump)
{
    QJsonObject cells;
    for (const QStringView line : QStringView(dump).split(u"\r\n", Qt::SkipEmptyParts)) {
        const qsizetype tab = line.indexOf(u'\t');
        cells.insert(line.first(tab).toString(), line.sliced(tab + 1).toString());
    }
    return cells;
}

struct PageReport final {
    QString page;
    QString body;
    QuoteRun run;
    const QuoteState& quote;
    const AppState& app;
};

void printJson(const PageReport& report, bool withBody)
{
    QJsonObject object{
        {u"page"_s, report.page},
        {u"kind"_s, kindName(report.run.kind)},
        {u"cells"_s, cellObject(report.run.CellDump)},
        {u"KehaiURL"_s, report.quote.KehaiURL},
        {u"KehaiAtime"_s, report.quote.KehaiAtime},
        {u"KehaiProductCode"_s, report.quote.KehaiProductCode},
        {u"KehaiMarket"_s, report.quote.KehaiMarket},
        {u"BoardText"_s, report.run.BoardText},
        {u"AlarmFlag"_s, report.app.AlarmFlag},
        {u"QuoteText"_s, report.app.QuoteText},
    };
    if (report.run.error.isError())
        object.insert(u"error"_s, report.run.error.number);
    if (withBody)
        object.insert(u"body"_s, report.body);
    out() << QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) << '\n';
}

// The page's own line breaks are CR LF; a terminal wants LF.
QString lines(const QString& text)
{
    return QString(text).replace(u"\r\n"_s, u"\n"_s);
}

void printText(const PageReport& report, bool withBody)
{
    QTextStream& o = out();
    o << "== " << report.page << '\n';
    if (withBody)
        o << "-- body\n" << report.body << '\n';
    o << "-- cells\n" << lines(report.run.CellDump);
    o << "-- KehaiURL: " << report.quote.KehaiURL << '\n';
    o << "-- KehaiAtime: " << report.quote.KehaiAtime << '\n';
    o << "-- KehaiProductCode: " << report.quote.KehaiProductCode << '\n';
    o << "-- KehaiMarket: " << report.quote.KehaiMarket << '\n';
    o << "-- BoardText\n" << lines(report.run.BoardText) << '\n';
    o << "-- page kind: " << kindName(report.run.kind) << '\n';
    if (report.run.error.isError())
        o << "-- analysis ended early: error " << report.run.error.number << ' '
          << report.run.error.description << '\n';
    o << "-- AlarmFlag: " << (report.app.AlarmFlag ? "true" : "false") << '\n';
    o << "-- QuoteText\n" << lines(report.app.QuoteText) << "\n\n";
}

std::optional<qint16> listStockName(const QString& iniPath)
{
    try {
        return numbers::toInt16(
            numbers::plainValue(Read_IniString(iniPath, u"General"_s, u"ListStockName"_s)));
    } catch (const OmbraError&) {
        err() << "ombra-inspect: ListStockName in " << iniPath << " is out of range" << Qt::endl;
        return std::nullopt;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"ombra-inspect"_s);
    const std::optional<Options> options = parseOptions(app);
    if (!options)
        return 2;

    const SettingsFile settingsFile(options->settingsPath);
    const std::optional<qint16> withoutNames = listStockName(settingsFile.path());
    if (!settingsFile.isUsable() || !withoutNames)
        return 2;
    Settings settings;
    settings.setIniPath(settingsFile.path());
    settings.setNumber(SettingKey::ListStockName, *withoutNames);
    settings.setNumber(SettingKey::Debug, 1); // the readers' trapped errors go to the log

    AppState state;
    state.DisplayMode = options->mode;
    QuoteState quote;
    InspectWindow window;
    QuoteContext context{state, settings, quote, window, settingsFile.scratch().path()};

    int status = 0;
    for (const QString& path : options->pages) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            err() << "ombra-inspect: cannot read " << path << Qt::endl;
            status = 1;
            continue;
        }
        bool invalid = false;
        // The test pages are templates: their {{name:sample}} figures read as the samples. A page
        // saved from the broker has none.
        const QString html =
            fixtures::fillPage(decodeText(file.readAll(), options->charset, &invalid));
        if (invalid)
            err() << "ombra-inspect: " << path << " is not all " << options->charset
                  << "; what is not valid in it was read as U+FFFD" << Qt::endl;

        PageReport report{QFileInfo(path).fileName(), bodyMarkup(html), {}, quote, state};
        state.LastPageHtml = report.body;
        if (const std::optional<qint32> code =
                options->code ? options->code : pageCode(report.body))
            state.CurrentCode = *code;
        window.setStockCode(state.CurrentCode);
        // The window's alarm signal has cleared the flag by the next refresh.
        state.AlarmFlag = false;
        report.run = データ抽出(context);

        if (options->json)
            printJson(report, options->body);
        else
            printText(report, options->body);
    }
    out().flush();
    return status;
}
