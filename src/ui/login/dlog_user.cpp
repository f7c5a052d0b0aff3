// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/login/dlog_user.h"

namespace ombra {

DlogUser::DlogUser()
{
    setObjectName(QStringLiteral("DlogUser"));
}

} // namespace ombra
