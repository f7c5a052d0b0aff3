// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "core/profile_file.h"
#include "ui/main/form1.h"
#include "ui/mini/form2.h"
#include "ui/ombra_application.h"
#include "ui/settings/dlog_config.h"

#include <QComboBox>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

// A combo box's entries, in order.
inline QStringList itemTexts(const QComboBox& box)
{
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts << box.itemText(i);
    return texts;
}

// The whole program started on a settings file of the test's own, and its settings dialog opened
// the way the main window opens it.
class SettingsDialogTest : public ::testing::Test {
protected:
    void start(const QString& ini = {})
    {
        if (!ini.isEmpty()) {
            QFile file(iniPath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QStringEncoder("windows-31j")(ini));
        }
        m_app.emplace(ombra::ProgramLocation{m_dir.filePath(QStringLiteral("none/Ombra.ini")),
                                             m_dir.path(), QStringLiteral("ombra")});
        m_app->start();
    }

    // The code in the main window's box, then the dialog opened as F4 opens it.
    void open(const QString& code = {})
    {
        form1().StockCB->setEditText(code);
        dialog().INI_To_Form();
        dialog().Read_Alerm();
        dialog().show();
    }

    QString iniPath() const { return m_dir.filePath(QStringLiteral("ombra.ini")); }
    QString fileValue(const char* section, const char* key) const
    {
        return ombra::Read_IniString(iniPath(), QString::fromUtf8(section), QString::fromUtf8(key));
    }

    ombra::OmbraApplication& app() { return *m_app; }
    ombra::DlogConfig& dialog() { return *m_app->dlogConfig(); }
    ombra::Form1& form1() { return *m_app->form1(); }
    ombra::Settings& settings() { return m_app->settings(); }

    QTemporaryDir m_dir;
    std::optional<ombra::OmbraApplication> m_app;
};
