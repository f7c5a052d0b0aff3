// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace e2e {

// An X display of the test's own: Xvfb on a free display number with the openbox window
// manager, and the platform's input tools (xdotool, xclip) aimed at it. Windows are worked only
// as a user would: keys and clicks through the X server, text read back through the clipboard.
class VirtualDesktop final {
public:
    VirtualDesktop();
    ~VirtualDesktop();
    VirtualDesktop(const VirtualDesktop&) = delete;
    VirtualDesktop& operator=(const VirtualDesktop&) = delete;

    // Empty when the display and its window manager are up; else what went wrong.
    const QString& error() const { return m_error; }
    QString display() const { return m_display; }
    // The environment for a program to show its windows here.
    QProcessEnvironment environment() const;

    // Runs a tool on this display; its standard output, or nothing when it failed.
    std::optional<QString> run(const QString& program, const QStringList& arguments,
                               std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    // The shown windows of a process whose title matches the regular expression.
    QStringList windows(qint64 pid, const QString& title) const;
    // Waits for one such window to show and to keep its place.
    std::optional<QString> waitForWindow(qint64 pid, const QString& title,
                                         std::chrono::milliseconds timeout) const;
    bool isShown(const QString& window) const;
    // The window's title.
    QString name(const QString& window) const;
    // The inner area of a window on the screen.
    QRect geometry(const QString& window) const;

    // Makes the window the active one, unless it is already.
    bool activate(const QString& window) const;
    // Makes the window the active one and sends it keys in xdotool's names ("F1", "alt+F4").
    bool keys(const QString& window, const QStringList& keys) const;
    // Types text into the active control of the window.
    bool type(const QString& window, const QString& text) const;
    // Clicks with the left button at a point inside the window, once or several times; the
    // window manager gives the window the focus.
    bool click(const QString& window, QPoint point, int count = 1) const;
    // Turns the mouse wheel over a point of the window: steps down, or up when negative.
    bool wheel(const QString& window, QPoint point, int steps) const;
    // Whether the window asks for the user's attention, as an alarm's flash makes it.
    bool demandsAttention(const QString& window) const;
    // What the window shows; a null image when it cannot be taken.
    QImage picture(const QString& window) const;
    // Selects all of the text in the control at the point, copies it and reads the clipboard.
    std::optional<QString> copyText(const QString& window, QPoint point) const;
    // Saves a picture of the whole screen.
    bool screenshot(const QString& file) const;

private:
    QString clipboardStamp() const;

    mutable QElapsedTimer m_lastClick;
    QProcess m_server;
    QProcess m_windowManager;
    QString m_display;
    QString m_root;
    QString m_error;
};

} // namespace e2e
