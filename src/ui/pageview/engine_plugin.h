// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "ui/main/page_view.h"

#include <QObject>

namespace ombra {

// The page view module's entry: Qt's plugin loader finds it by the interface's name.
class EnginePlugin final : public QObject, public PageViewPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID OMBRA_PAGE_VIEW_PLUGIN_IID)
    Q_INTERFACES(ombra::PageViewPlugin)
    Q_DISABLE_COPY_MOVE(EnginePlugin)

public:
    EnginePlugin() = default;

    PageView* create(PageViewHost& host, QWidget* parent) override;
};

} // namespace ombra
