// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace ombra {

// The main window's file-open dialog (CommonDialog1): a filter of "name|pattern" pairs, the
// filter shown first, the folder it opens in, and the chosen file's full path afterwards. A test
// tells it the next file name, and the dialog is then not shown.
class CommonDialog final {
public:
    QString Filter;
    int FilterIndex = 1;
    QString InitDir;
    QString FileName;

    // Shows the Open dialog; FileName is empty when the user cancels.
    void ShowOpen(QWidget* parent);

    static void setNextFileName(const QString& fileName) { s_nextFileName = fileName; }

private:
    static inline std::optional<QString> s_nextFileName;
};

} // namespace ombra
