// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

namespace ombra {

class WebBrowser;
struct CommandContext;

// Requests the registered list that DisplayMode chooses (6, 7 or 8: General/List1 to List3);
// a list without a number sends nothing.
void リスト表示(CommandContext& context);

// The broker's own order pages, shown in the browser area in front of the text box, where the
// user fills in and sends the broker's order form himself.
enum class OrderPage {
    Buy,       // the cash buy form for the code in the code box
    Sell,      // the cash sell form for the code in the code box
    OrderList, // the open orders
};

void openOrderPage(CommandContext& context, WebBrowser& browser, OrderPage page);

} // namespace ombra
