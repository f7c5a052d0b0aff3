// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QDialog>

namespace ombra {

// The login dialog, opened from the File menu.
class DlogUser final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DlogUser)

public:
    DlogUser();
};

} // namespace ombra
