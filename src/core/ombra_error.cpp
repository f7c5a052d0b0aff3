// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "core/ombra_error.h"

namespace ombra {

OmbraError::OmbraError(int number, QString description)
    : m_state{number, std::move(description)}
{}

OmbraError OmbraError::overflow()
{
    return {Overflow, QStringLiteral("Overflow")};
}

OmbraError OmbraError::subscriptOutOfRange()
{
    return {SubscriptOutOfRange, QStringLiteral("Subscript out of range")};
}

OmbraError OmbraError::invalidProcedureCall()
{
    return {InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument")};
}

OmbraError OmbraError::typeMismatch()
{
    return {TypeMismatch, QStringLiteral("Type mismatch")};
}

} // namespace ombra
