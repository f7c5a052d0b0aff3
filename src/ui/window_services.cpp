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

#ifdef OMBRA_HAVE_XCB
#include <QGuiApplication>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#endif

namespace ombra {

void paintWithoutSharedImages()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
}

#ifdef OMBRA_HAVE_XCB
namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, FreeReply>;

xcb_atom_t internAtom(xcb_connection_t* connection, std::string_view name)
{
    const ReplyPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.data()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A window's property of the type, empty when it has none.
QByteArray windowProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                          xcb_atom_t type)
{
    const ReplyPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, type, 0, 64), nullptr));
    if (!reply || reply->type != type)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

// The window manager of the window's screen names itself on the window its root points to.
bool managedByOpenbox(xcb_connection_t* connection, xcb_window_t window)
{
    const ReplyPointer<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    if (!tree)
        return false;
    const QByteArray check =
        windowProperty(connection, tree->root, internAtom(connection, "_NET_SUPPORTING_WM_CHECK"),
                       XCB_ATOM_WINDOW);
    xcb_window_t manager = XCB_WINDOW_NONE;
    if (check.size() != sizeof manager)
        return false;
    std::memcpy(&manager, check.constData(), sizeof manager);
    return windowProperty(connection, manager, internAtom(connection, "_NET_WM_NAME"),
                          internAtom(connection, "UTF8_STRING")) == "Openbox";
}

} // namespace
#endif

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

void Set_閉じるボタンのみ(QWidget& dialog)
{
#ifdef OMBRA_HAVE_XCB
    // The offscreen platform answers for X11 too, without a connection of its own.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    QWindow* native = dialog.windowHandle();
    if (QGuiApplication::platformName() != u"xcb" || !x11 || !x11->connection() || !native)
        return;
    xcb_connection_t* connection = x11->connection();
    const auto window = xcb_window_t(dialog.winId());
    if (!managedByOpenbox(connection, window))
        return; // the Motif hints that Qt writes from the flags are obeyed
    // The toolbar's type ahead of the dialog's: a window manager takes the first it knows. Qt's
    // X11 plugin puts the types named in this property of the window (8, its toolbar) ahead of
    // those of the flags whenever it writes them again, as for a change of the always-on-top flag.
    native->setProperty("_q_xcb_wm_window_type", 0x8);
    const xcb_atom_t types[] = {internAtom(connection, "_NET_WM_WINDOW_TYPE_TOOLBAR"),
                                internAtom(connection, "_NET_WM_WINDOW_TYPE_DIALOG"),
                                internAtom(connection, "_NET_WM_WINDOW_TYPE_NORMAL")};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window,
                        internAtom(connection, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32,
                        uint32_t(std::size(types)), types);
    xcb_flush(connection);
    // Nor does openbox give the focus to a toolbar it maps, as it does to a dialog: the dialog
    // asks for it, once it is mapped.
    if (!dialog.testAttribute(Qt::WA_ShowWithoutActivating))
        dialog.activateWindow();
#else
    Q_UNUSED(dialog);
#endif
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
