// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace ombra {

class PageView;
class PageViewHost;

// Where the page view comes from: Qt WebEngine is in a plugin module of its own, which is
// loaded (and the engine mapped) only the first time a view is made.
class PageViewModule final {
public:
    // The module beside the program; when there is none, the one the build made.
    PageViewModule();
    // The module at fileName only.
    explicit PageViewModule(const QString& fileName);

    // A view in parent working for host, or nullptr when the module cannot be loaded.
    PageView* create(PageViewHost& host, QWidget* parent) const;

private:
    QStringList m_fileNames;
};

} // namespace ombra
