// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QString>
#include <QStringView>

namespace ombra {

// The inner markup of a page's body as the old embedded browser engine wrote it (tag names in
// capitals, simple attribute values unquoted, "&nbsp;" and "&amp;" escapes, white space between
// elements dropped): the text the page readers match their patterns against. `html` is the
// decoded page as the server sent it; any text is accepted.
QString bodyMarkup(QStringView html);

} // namespace ombra
