// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "core/core_dumps.h"
#include "core/termination_signals.h"
#include "ui/main/form1.h"
#include "ui/ombra_application.h"
#include "ui/window_services.h"

#include <QApplication>

namespace {

// Qt's own event dispatcher wakes and polls with less work than glib's for each posted event,
// timer and socket; the program needs nothing of glib's loop. The user's environment may still
// choose glib's.
void dispatchEventsWithQtsOwnLoop()
{
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
}

} // namespace

int main(int argc, char** argv)
{
    ombra::keepMemoryOutOfCoreDumps();
    ombra::paintWithoutSharedImages();
    dispatchEventsWithQtsOwnLoop();
    QApplication qtApp(argc, argv);
    ombra::OmbraApplication ombra;
    // The system asking the program to end closes the main window, like its close box.
    ombra::TerminationSignals termination;
    QObject::connect(&termination, &ombra::TerminationSignals::terminationRequested, [&ombra] {
        if (ombra.form1())
            ombra.form1()->close();
    });
    ombra.start();
    return QApplication::exec();
}
