// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/windows_fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QSet>
#include <QStringList>

namespace ombra {

namespace {

struct StandIns final {
    QString windowsFamily;
    QStringList installedFamilies;
};

const QList<StandIns>& standIns()
{
    static const QList<StandIns> table{
        {QStringLiteral("ＭＳ ゴシック"),
         {QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP")}},
        {QStringLiteral("ＭＳ Ｐゴシック"),
         {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")}},
        {QStringLiteral("MS UI Gothic"),
         {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")}},
    };
    return table;
}

// The installed families, folded to lower case as font matching compares them; one with fonts
// from several foundries is listed as "Family [Foundry]".
const QSet<QString>& installedFamilies()
{
    static const QSet<QString> installed = [] {
        QSet<QString> families;
        for (const QString& listed : QFontDatabase::families())
            families.insert(listed.section(QStringLiteral(" ["), 0, 0).toLower());
        return families;
    }();
    return installed;
}

QString resolve(const QString& family)
{
    const QSet<QString>& installed = installedFamilies();
    if (installed.contains(family.toLower()))
        return family;
    for (const StandIns& entry : standIns()) {
        if (entry.windowsFamily.compare(family, Qt::CaseInsensitive) != 0)
            continue;
        for (const QString& standIn : entry.installedFamilies) {
            if (installed.contains(standIn.toLower()))
                return standIn;
        }
    }
    return family;
}

} // namespace

void substituteWindowsFonts()
{
    for (const StandIns& entry : standIns())
        QFont::insertSubstitutions(entry.windowsFamily, entry.installedFamilies);
}

QString drawnFamily(const QString& family)
{
    static QHash<QString, QString> resolved;
    auto found = resolved.constFind(family);
    if (found == resolved.constEnd())
        found = resolved.insert(family, resolve(family));
    return *found;
}

} // namespace ombra
