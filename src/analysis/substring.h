// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "core/ombra_error.h"

#include <QStringView>

// The substrings the page layouts are cut with, counted the way the old program counted them:
// positions from 1, a part past the end is shorter or empty, and a position before the start or
// a negative length is an error (the page does not have the expected shape).
namespace ombra::substring {

// length characters from the 1-based position.
inline QStringView mid(QStringView text, qsizetype position, qsizetype length)
{
    if (position < 1 || length < 0)
        throw OmbraError::invalidProcedureCall();
    if (position > text.size())
        return {};
    return text.sliced(position - 1, qMin(length, text.size() - position + 1));
}

// Everything from the 1-based position.
inline QStringView from(QStringView text, qsizetype position)
{
    return mid(text, position, text.size());
}

// The first length characters.
inline QStringView left(QStringView text, qsizetype length)
{
    return mid(text, 1, length);
}

// The 1-based position of the first needle, 0 when there is none.
inline qsizetype position(QStringView text, QStringView needle)
{
    return text.indexOf(needle) + 1;
}

} // namespace ombra::substring
