// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/ombra_application.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    ombra::OmbraApplication ombra;
    ombra.start();
    return QApplication::exec();
}
