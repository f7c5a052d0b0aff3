// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/main/common_dialog.h"

#include <QFileDialog>

#include <utility>

namespace ombra {

namespace {

// "テキストファイル(*.txt)|*.txt" becomes Qt's "テキストファイル(*.txt) (*.txt)".
QStringList qtFilters(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(u';', u' ') +
                       u')';
    return filters;
}

} // namespace

void CommonDialog::ShowOpen(QWidget* parent)
{
    if (s_nextFileName) {
        FileName = *std::exchange(s_nextFileName, std::nullopt);
        return;
    }
    QFileDialog dialog(parent, {}, InitDir);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QStringList filters = qtFilters(Filter);
    dialog.setNameFilters(filters);
    if (FilterIndex >= 1 && FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[FilterIndex - 1]);
    FileName = dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

} // namespace ombra
