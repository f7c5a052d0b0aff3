// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/main/page_view_module.h"

#include "ui/main/page_view.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPluginLoader>

#if QT_CONFIG(opengl)
#include <QOpenGLContext>

// Qt's own setter of the shared context, which QGuiApplication uses at start-up when asked to
// (exported by Qt GUI; its declaration is in Qt's private headers).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
#endif

namespace ombra {

namespace {

// The engine draws with the application's shared OpenGL context, and crashes as it starts
// without one. A program that links the engine has Qt make that context at start-up, which
// maps the OpenGL driver (tens of megabytes on a desktop) also when only quotes are monitored;
// this one makes it just before the engine is loaded.
void provideSharedOpenGLContext()
{
#if QT_CONFIG(opengl)
    if (QOpenGLContext::globalShareContext())
        return;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->create(); // without OpenGL the engine draws in software
    qt_gl_set_global_share_context(context);
    QObject::connect(context, &QObject::destroyed, [] { qt_gl_set_global_share_context(nullptr); });
#endif
}

} // namespace

PageViewModule::PageViewModule()
    : m_fileNames{QCoreApplication::applicationDirPath() + u'/' +
                      QStringLiteral(OMBRA_PAGEVIEW_FILE_NAME),
                  QStringLiteral(OMBRA_PAGEVIEW_BUILD_PATH)}
{}

PageViewModule::PageViewModule(const QString& fileName)
    : m_fileNames{fileName}
{}

PageView* PageViewModule::create(PageViewHost& host, QWidget* parent) const
{
    for (const QString& fileName : m_fileNames) {
        if (!QFileInfo::exists(fileName))
            continue;
        provideSharedOpenGLContext();
        // The loader keeps the module loaded and its plugin object alive after it goes.
        QPluginLoader loader(fileName);
        auto* plugin = qobject_cast<PageViewPlugin*>(loader.instance());
        return plugin ? plugin->create(host, parent) : nullptr;
    }
    return nullptr;
}

} // namespace ombra
