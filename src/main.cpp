// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "core/core_dumps.h"
#include "core/termination_signals.h"
#include "ui/main/form1.h"
#include "ui/ombra_application.h"
#include "ui/window_services.h"

#include <QApplication>

int main(int argc, char** argv)
{
    ombra::keepMemoryOutOfCoreDumps();
    ombra::paintWithoutSharedImages();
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
