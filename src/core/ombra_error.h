// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QString>

#include <exception>

namespace ombra {

// The program's current error state, as a procedure hands it to the diagnostic hook.
// Descriptions are fixed texts: they never carry a value that was being worked on.
struct ErrorState final {
    int number = 0;
    QString description;

    bool isError() const { return number != 0; }
};

// The numbers of the failures the helpers mirror.
enum ErrorNumber : int {
    InvalidProcedureCall = 5,
    Overflow = 6,
    SubscriptOutOfRange = 9,
    TypeMismatch = 13,
};

// Thrown by helpers that mirror a failing conversion or access; caught only at a
// procedure's boundary, which passes it on to Trace_Error.
class OmbraError final : public std::exception {
public:
    OmbraError(int number, QString description);

    const ErrorState& state() const noexcept { return m_state; }
    const char* what() const noexcept override { return "OmbraError"; }

    static OmbraError overflow();
    static OmbraError subscriptOutOfRange();
    static OmbraError invalidProcedureCall();
    static OmbraError typeMismatch();

private:
    ErrorState m_state;
};

} // namespace ombra
