// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QByteArray>
#include <QStringList>

namespace ombra {

// The body of a form POST: the name=value pairs joined by "&", in code page 932, every name
// and value percent-encoded as application/x-www-form-urlencoded, so that a value holding
// "&", "=", "+", "%" or a blank reaches the broker as it was given. The values are read in
// parallel with the names: a shorter list of values throws OmbraError (subscript out of
// range), a character code page 932 cannot hold throws OmbraError (invalid argument).
QByteArray formBody(const QStringList& names, const QStringList& values);

} // namespace ombra
