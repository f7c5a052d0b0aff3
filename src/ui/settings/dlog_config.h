// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QDialog>

namespace ombra {

// The settings dialog: shown beside the main window and hidden again, never closed while the
// program runs.
class DlogConfig final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DlogConfig)

public:
    DlogConfig();
};

} // namespace ombra
