// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QString>

namespace ombra {

// The main window's text box Text1 as the broker code sees it: it shows the quote text, and in
// its place the one-line status of the login and of a page that is not a quote.
class StatusWindow {
public:
    virtual QString text1() const = 0;
    virtual void setText1(const QString& text) = 0;

protected:
    ~StatusWindow() = default;
};

} // namespace ombra
