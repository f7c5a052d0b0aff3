// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/pageview/engine_plugin.h"

#include "ui/pageview/engine_page_view.h"

namespace ombra {

PageView* EnginePlugin::create(PageViewHost& host, QWidget* parent)
{
    return new EnginePageView(host, parent);
}

} // namespace ombra
