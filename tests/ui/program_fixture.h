// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "core/profile_file.h"
#include "core/settings_file.h"
#include "ui/ombra_application.h"
#include "ui/twips.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

// The whole program in the test's process, with its settings file in a folder of its own.
class ProgramFixture : public ::testing::Test {
protected:
    ombra::ProgramLocation location() const
    {
        return {m_dir.filePath(QStringLiteral("no-such/Ombra.ini")), m_dir.path(),
                QStringLiteral("ombra")};
    }
    QString iniPath() const { return m_dir.filePath(QStringLiteral("ombra.ini")); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    QString general(const char* key) const
    {
        return ombra::Read_IniString(iniPath(), QStringLiteral("General"),
                                     QString::fromLatin1(key));
    }
    void writeFile(const QString& name, const QByteArray& bytes) const
    {
        QFile file(filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void writeIni(const QByteArray& bytes) const { writeFile(QStringLiteral("ombra.ini"), bytes); }

    ombra::OmbraApplication& start()
    {
        m_app = std::make_unique<ombra::OmbraApplication>(location());
        m_app->start();
        return *m_app;
    }

    static QRect twipsGeometry(const QWidget& window)
    {
        using namespace ombra::twips;
        return {fromPixels(window.x()), fromPixels(window.y()), fromPixels(window.width()),
                fromPixels(window.height())};
    }

    QTemporaryDir m_dir;
    std::unique_ptr<ombra::OmbraApplication> m_app;
};
