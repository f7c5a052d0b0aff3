// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/windows_fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>
#include <gtest/gtest.h>

using namespace ombra;

// Naming the drawn family directly must draw exactly what Qt's substitution of the Windows
// family draws, here and on a machine with other fonts installed.
TEST(WindowsFonts, TheDrawnFamilyIsTheOneTheSubstitutionDraws)
{
    substituteWindowsFonts();
    for (const QString& family :
         {QStringLiteral("ＭＳ ゴシック"), QStringLiteral("ＭＳ Ｐゴシック"),
          QStringLiteral("MS UI Gothic"), QStringLiteral("ms ui gothic")}) {
        const QString drawn = drawnFamily(family);
        EXPECT_EQ(QFontInfo(QFont(drawn, 10)).family(), QFontInfo(QFont(family, 10)).family())
            << family.toStdString();
        EXPECT_EQ(drawnFamily(family), drawn) << "the same family each time";
    }
}

TEST(WindowsFonts, AnInstalledOrUnknownFamilyIsLeftAsItIs)
{
    const QStringList installed = QFontDatabase::families();
    ASSERT_FALSE(installed.isEmpty());
    const QString first = installed.first().section(QStringLiteral(" ["), 0, 0);
    EXPECT_EQ(drawnFamily(first), first);
    EXPECT_EQ(drawnFamily(QStringLiteral("No Such Family 9")), QStringLiteral("No Such Family 9"));
    EXPECT_EQ(drawnFamily(QString()), QString());
}
