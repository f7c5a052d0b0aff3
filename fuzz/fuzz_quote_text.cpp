// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
// Any bytes as a broker page, through the body serialization, the page readers and the quote text
// builder, twice as two refreshes, with alarm records in a settings file: nothing crashes, and
// the settings file keeps only its section "Alerm" with one stock code to a line.
#include "analysis/quote_state.h"
#include "analysis/quote_text_builder.h"
#include "analysis/quote_window.h"
#include "broker/page_text.h"
#include "core/app_state.h"
#include "core/settings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <cstdlib>

using namespace ombra;

namespace {

class FuzzWindow final : public QuoteWindow {
public:
    QString text1() const override { return {}; }
    void setText1(const QString&) override {}
    void setSearchEnabled(bool) override {}
    void setLinkEnabled(bool) override {}
    void setAutoRefreshChecked(bool) override {}
    QString stockCodeText() const override { return QStringLiteral("7203"); }
    void setStockToolTip(const QString&) override {}
};

// Records with every alarm on, a short one, one past the read limit, and one with odd fields.
const QByteArray Records = "[Alerm]\r\n"
                           "7203=1 1 0 1 0 1 99999999 x\r\n"
                           "6758=1 1\r\n"
                           "9984=1 1 0 1 " +
                           QByteArray(300, '9') +
                           " 1 0 x\r\n"
                           "1=-1 x 1e9 0x10 -5 1. .5 y z\r\n";

bool isKeptShape(const QByteArray& file)
{
    const QList<QByteArray> lines = file.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
        if (i == 0 ? line != "[Alerm]" : line.startsWith('['))
            return false;
        const qsizetype equals = line.indexOf('=');
        if (i > 0 && !line.isEmpty() && equals <= 0)
            return false;
        for (qsizetype c = 0; i > 0 && c < equals; ++c)
            if (line[c] != '-' && (line[c] < '0' || line[c] > '9'))
                return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static QTemporaryDir dir;
    const QString iniPath = QDir(dir.path()).filePath(QStringLiteral("Ombra.ini"));
    {
        QFile file(iniPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(Records);
    }

    // The first byte picks the view, the list and dump settings and how the rest is decoded.
    const uint8_t flags = data[0];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    constexpr qint16 Modes[] = {StockView, BoardView, ListView1, LoginRun};
    const QString page = (flags & 0x10)
                             ? QString(reinterpret_cast<const QChar*>(bytes.constData()),
                                       bytes.size() / 2) // any UTF-16, broken pairs included
                             : QStringDecoder("windows-31j").decode(bytes);

    Settings settings;
    settings.setIniPath(iniPath);
    settings.setNumber(SettingKey::ListStockName, (flags >> 2) & 1);
    settings.setNumber(SettingKey::OutPutText, (flags >> 3) & 1);
    AppState app;
    app.DisplayMode = Modes[flags & 3];
    app.CurrentCode = 7203;
    QuoteState quote;
    FuzzWindow window;
    QuoteContext context{app, settings, quote, window, dir.path()};

    const QString body = bodyMarkup(page);
    for (int refresh = 0; refresh < 2; ++refresh) {
        app.LastPageHtml = body;
        データ抽出(context);
    }

    QFile file(iniPath);
    if (!file.open(QIODevice::ReadOnly) || !isKeptShape(file.readAll()))
        std::abort();
    return 0;
}
