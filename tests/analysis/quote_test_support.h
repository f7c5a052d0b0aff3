// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "analysis/quote_state.h"
#include "analysis/quote_window.h"
#include "core/app_state.h"
#include "core/profile_file.h"
#include "core/settings.h"

#include <QDir>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace ombra::test {

using namespace Qt::StringLiterals;

// The main window's controls as analysis sees them.
class FakeQuoteWindow final : public QuoteWindow {
public:
    QString text1() const override { return text; }
    void setText1(const QString& value) override { text = value; }
    void setSearchEnabled(bool enabled) override { searchEnabled = enabled; }
    void setLinkEnabled(bool enabled) override { linkEnabled = enabled; }
    void setAutoRefreshChecked(bool checked) override { autoRefreshChecked = checked; }
    QString stockCodeText() const override { return codeText; }
    void setStockToolTip(const QString& name) override { toolTip = name; }

    QString text;
    std::optional<bool> searchEnabled;
    std::optional<bool> linkEnabled;
    std::optional<bool> autoRefreshChecked;
    QString codeText;
    QString toolTip;
};

// A page in the browser's serialization whose text cells are the given ones, by match index;
// the cells in between hold a blank, so they are numbered but empty.
inline QString cellPage(const QMap<int, QString>& cells, int count = 100)
{
    QString page;
    for (int i = 0; i < count; ++i) {
        const QString text = cells.value(i);
        page += u"<TD>"_s + (text.isEmpty() ? QStringLiteral(" ") : text);
    }
    return page + u"<BR>"_s;
}

// One analysis context over its own state, a fake window and a settings file in a temporary
// folder, with the program's folder apart from it.
class QuoteBench {
    QTemporaryDir m_dir; // first: the members below are made in it

public:
    QuoteBench()
    {
        QDir(m_dir.path()).mkdir(QStringLiteral("settings"));
        QDir(m_dir.path()).mkdir(QStringLiteral("program"));
        settings.setIniPath(m_dir.filePath(QStringLiteral("settings/Ombra.ini")));
    }

    QString iniPath() const { return settings.iniPath(); }
    QString programFolder() const { return m_dir.filePath(QStringLiteral("program")); }

    QString record(qint32 code) const
    {
        return Read_IniString(iniPath(), QStringLiteral("Alerm"), QString::number(code));
    }
    void setRecord(qint32 code, const QString& value) const
    {
        Write_IniString(iniPath(), QStringLiteral("Alerm"), QString::number(code), value);
    }

    AppState app;
    Settings settings;
    QuoteState quote;
    FakeQuoteWindow window;
    QuoteContext context{app, settings, quote, window, programFolder()};
};

} // namespace ombra::test
