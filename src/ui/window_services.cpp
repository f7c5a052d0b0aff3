// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/window_services.h"

#include "core/app_state.h"
#include "core/settings.h"
#include "core/trace.h"

#include <QApplication>
#include <QLabel>
#include <QThread>
#include <QWindow>

namespace ombra {

void Set_不透明度(QWidget& window, const Settings& settings, AppState& state)
{
    const qint32 wanted = settings.number(SettingKey::Transparency);
    if (state.AppliedOpacity == wanted && wanted == 255)
        return;
    trapped(settings, u"Set_不透明度", [&] {
        if (wanted < 0 || wanted > 255)
            throw OmbraError::overflow(); // not a byte: the window stays as it was
        window.setWindowOpacity(wanted / 255.0);
        state.AppliedOpacity = wanted;
    });
}

void Set_手前表示(QWidget& window, qint16 flag)
{
    const bool onTop = flag == 1;
    if (window.windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop) {
        Qt::WindowFlags flags = window.windowFlags();
        flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
        if (QWindow* native = window.windowHandle()) {
            // A window the system knows changes band in place: setting the widget's flags
            // would hide it and make a new native window, a flicker that gives the disguise away.
            window.overrideWindowFlags(flags);
            native->setFlags(flags);
        } else {
            window.setWindowFlags(flags); // takes effect when it is first shown
        }
    }
    // The system activates the window too, but never one that a modal dialog keeps disabled:
    // the main window's activation would otherwise take it from its login dialog and back.
    // Nor does it bring a minimised window back.
    const QWidget* modal = QApplication::activeModalWidget();
    if (window.isVisible() && !window.isMinimized() && (!modal || modal == &window)) {
        window.raise();
        window.activateWindow();
    }
}

void Flash_Control(QLabel& label)
{
    const QFrame::Shape shape = label.frameShape();
    const QPalette palette = label.palette();
    const bool filled = label.autoFillBackground();

    // The system's grey-text colour, then white.
    const QColor grey = palette.color(QPalette::Disabled, QPalette::WindowText);
    label.setFrameShape(QFrame::Box);
    label.setAutoFillBackground(true);
    for (int step = 0; step < 4; ++step) {
        QPalette blink = palette;
        blink.setColor(QPalette::Window, step % 2 == 0 ? grey : QColor(Qt::white));
        label.setPalette(blink);
        label.repaint();
        QThread::msleep(40);
    }
    label.setFrameShape(shape);
    label.setPalette(palette);
    label.setAutoFillBackground(filled);
}

} // namespace ombra
