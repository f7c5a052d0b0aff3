// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "virtual_desktop.h"

#include "polling.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace e2e {

namespace {

// Asks the process to end and, if it is still running five seconds later, kills it, so a call can
// block for about ten seconds. A process that is not running is left alone, so this may be called
// on one that was not started or was stopped before.
void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

// The order of the steps matters: run() and environment() use m_display, so the server must have
// reported its number before the window manager or a tool starts. A failure is reported through
// m_error, not thrown.
VirtualDesktop::VirtualDesktop()
{
    // Xvfb takes a free display number and writes it to the descriptor given to -displayfd; a
    // machine shared by several runs may set the numbers to try in OMBRA_TEST_DISPLAYS ("81-89").
    const QString range = qEnvironmentVariable("OMBRA_TEST_DISPLAYS");
    // "81-89" gives 81 and 89, so up to nine displays are tried. "81" alone has no second part,
    // which reads as 0, and std::max makes it a single try. An unset variable gives 0 and 0: one
    // pass, in which Xvfb picks the number itself.
    const int first = range.section(u'-', 0, 0).toInt();
    const int last = std::max(first, range.section(u'-', 1, 1).toInt());
    QByteArray number;
    for (int display = first; number.isEmpty() && display <= last; ++display) {
        QStringList arguments{QStringLiteral("-displayfd"),   QStringLiteral("1"),
                              QStringLiteral("-screen"),      QStringLiteral("0"),
                              QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp")};
        if (!range.isEmpty())
            arguments.prepend(u':' + QString::number(display));
        m_server.start(QStringLiteral("Xvfb"), arguments);
        if (!m_server.waitForStarted()) {
            m_error = QStringLiteral("Xvfb does not start (scripts/setup installs it)");
            return;
        }
        // The number may arrive in parts and is complete at its line end; taking it earlier could
        // read "8" for 81. The wait also ends when Xvfb exits, so a refused display does not cost
        // the full 20 seconds.
        waitUntil(20s, [&] {
            number += m_server.readAllStandardOutput();
            return number.contains('\n') || m_server.state() == QProcess::NotRunning;
        });
        if (!number.contains('\n')) {
            m_error = QStringLiteral("Xvfb took no display: ") +
                      QString::fromLocal8Bit(m_server.readAllStandardError());
            // The same QProcess is started again for the next number, which works only once it is
            // no longer running. Clearing the partial output keeps the loop going and keeps stray
            // digits out of the next number.
            stop(m_server);
            number.clear();
        }
    }
    if (number.isEmpty())
        return;
    // An earlier number in the range may have failed and left its message, which no longer counts
    // once a display is taken.
    m_error.clear();
    m_display = u':' + QString::fromLatin1(number.trimmed());

    m_windowManager.setProcessEnvironment(environment());
    m_windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_windowManager.setStandardOutputFile(QProcess::nullDevice());
    m_windowManager.start(QStringLiteral("openbox"), {});
    // A window mapped before the window manager has taken the display stays unmapped.
    const bool managed =
        m_windowManager.waitForStarted() && waitUntil(20s, [&] {
            // A started openbox may not manage the display yet. A window manager announces itself
            // by this property on the root window, and xprop prints a window id once it is there.
            const auto check =
                run(QStringLiteral("xprop"),
                    {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            return check && check->contains(QStringLiteral("window id"));
        });
    if (!managed)
        m_error = QStringLiteral("openbox does not manage the display (scripts/setup installs it)");
    // "xwininfo: Window id: 0x50b (the root window) ..."
    const QString root =
        run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-int")})
            .value_or(QString());
    // With -int the id is decimal, as xdotool prints it, so windows() can compare the two as text:
    // 0x50b arrives here as "1291 (the root window) ..." and is cut to "1291".
    m_root = root.section(QStringLiteral("Window id: "), 1).section(u' ', 0, 0);
}

VirtualDesktop::~VirtualDesktop()
{
    // The window manager goes first, while its display still exists.
    stop(m_windowManager);
    stop(m_server);
}

QProcessEnvironment VirtualDesktop::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // The tools print window names and the clipboard in UTF-8.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // A program that prefers Wayland would otherwise open its windows in the user's session
    // instead of on this display.
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

// Blocks until the tool ends. An empty string means that it succeeded and printed nothing, while
// nullopt means that it did not start, ran out of time, crashed or returned a non-zero code.
std::optional<QString> VirtualDesktop::run(const QString& program, const QStringList& arguments,
                                           std::chrono::milliseconds timeout) const
{
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.start(program, arguments);
    if (!tool.waitForFinished(int(timeout.count()))) {
        tool.kill();
        tool.waitForFinished();
        return std::nullopt;
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// The title is used as a pattern twice, by xdotool as a POSIX expression and by Qt as a
// Perl-compatible one, so it should keep to syntax that means the same in both.
QStringList VirtualDesktop::windows(qint64 pid, const QString& title) const
{
    const auto found =
        run(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
             QString::number(pid), QStringLiteral("--name"), title});
    if (!found)
        return {};
    // xdotool matches a window whose name it cannot convert against the last name it read, so
    // each one is checked again by its UTF-8 name; the root window it may list is no window of
    // the process.
    const QRegularExpression pattern(title);
    QStringList windows;
    for (const QString& window : found->split(u'\n', Qt::SkipEmptyParts)) {
        if (window != m_root && pattern.match(name(window)).hasMatch())
            windows << window;
    }
    return windows;
}

QString VirtualDesktop::name(const QString& window) const
{
    // _NET_WM_NAME = "..."
    const QString line =
        run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("-notype"),
                                      QStringLiteral("_NET_WM_NAME")})
            .value_or(QString())
            .trimmed();
    // In _NET_WM_NAME = "Ombra" the first quote is at 15 and the length is 22, so five characters
    // are taken from 16. A window without the property has no quote in its line and gives an empty
    // name.
    const qsizetype open = line.indexOf(u'"');
    return open < 0 || !line.endsWith(u'"') ? QString()
                                            : line.mid(open + 1, line.size() - open - 2);
}

std::optional<QString> VirtualDesktop::waitForWindow(qint64 pid, const QString& title,
                                                     std::chrono::milliseconds timeout) const
{
    QStringList found;
    // The condition stores its result in found, so the id returned comes from the poll that
    // succeeded, with no second search that might find the window gone.
    if (!waitUntil(timeout, [&] { return !(found = windows(pid, title)).isEmpty(); }))
        return std::nullopt;
    return found.first();
}

// IsViewable means that the window and its ancestors are mapped; it may still be covered by
// others. A window that no longer exists makes xwininfo fail and counts as not shown.
bool VirtualDesktop::isShown(const QString& window) const
{
    const auto info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    return info && info->contains(QStringLiteral("Map State: IsViewable"));
}

QRect VirtualDesktop::geometry(const QString& window) const
{
    const auto shell = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"),
                                                       QStringLiteral("--shell"), window});
    if (!shell)
        return {};
    // Moving an edge with moveLeft and moveTop keeps the size, so the result does not depend on
    // the order of the lines. Other lines, such as WINDOW=, match no branch.
    QRect rect;
    for (const QString& line : shell->split(u'\n')) {
        const int value = line.section(u'=', 1).toInt();
        if (line.startsWith(QStringLiteral("X=")))
            rect.moveLeft(value);
        else if (line.startsWith(QStringLiteral("Y=")))
            rect.moveTop(value);
        else if (line.startsWith(QStringLiteral("WIDTH=")))
            rect.setWidth(value);
        else if (line.startsWith(QStringLiteral("HEIGHT=")))
            rect.setHeight(value);
    }
    return rect;
}

bool VirtualDesktop::activate(const QString& window) const
{
    // Asked only when needed: a frameless tool window is never made the active one this way,
    // but a click gives it the focus.
    const auto active = run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
    if (active && active->trimmed() == window)
        return true;
    // --sync waits for the window to become active. If that does not happen, run() kills the tool
    // after its default ten seconds and the result is false.
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window})
        .has_value();
}

bool VirtualDesktop::keys(const QString& window, const QStringList& keys) const
{
    // The keys go to whichever window has the focus, as xdotool is given no window here; nothing
    // is sent when activation fails.
    return activate(window) &&
           run(QStringLiteral("xdotool"),
               QStringList{QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                           QStringLiteral("--delay"), QStringLiteral("60")} +
                   keys)
               .has_value();
}

bool VirtualDesktop::type(const QString& window, const QString& text) const
{
    // At 40 ms a character, the ten seconds of run() suffice for roughly 250 characters.
    return activate(window) &&
           run(QStringLiteral("xdotool"),
               {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text})
               .has_value();
}

bool VirtualDesktop::click(const QString& window, QPoint point, int count) const
{
    // Clicks apart by more than the double-click time, or two would make one double-click.
    if (m_lastClick.isValid()) {
        waitUntil(1s, [&] { return m_lastClick.elapsed() > 700; });
    }
    // The guard runs after the tool has returned, whether or not it succeeded, so the 700 ms count
    // from the end of the last click. Clicks within one call are 80 ms apart and can form a
    // double-click.
    const auto restart = qScopeGuard([&] { m_lastClick.start(); });
    // No --sync on the move: it waits for motion, which never comes when the pointer is there.
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                QString::number(point.x()), QString::number(point.y()), QStringLiteral("click"),
                QStringLiteral("--repeat"), QString::number(count), QStringLiteral("--delay"),
                QStringLiteral("80"), QStringLiteral("1")})
        .has_value();
}

bool VirtualDesktop::wheel(const QString& window, QPoint point, int steps) const
{
    // Buttons 4 and 5 are the wheel's turns up and down.
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                QString::number(point.x()), QString::number(point.y()), QStringLiteral("click"),
                QStringLiteral("--repeat"), QString::number(std::abs(steps)),
                QStringLiteral("--delay"), QStringLiteral("60"),
                steps < 0 ? QStringLiteral("4") : QStringLiteral("5")})
        .has_value();
}

bool VirtualDesktop::demandsAttention(const QString& window) const
{
    // Attention can be asked for by the window manager's state or by the older urgency hint, and
    // either one counts. False may also mean that xprop failed, for instance because the window is
    // gone.
    const auto state = run(QStringLiteral("xprop"),
                           {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_STATE"),
                            QStringLiteral("WM_HINTS")},
                           2s);
    return state && (state->contains(QStringLiteral("_NET_WM_STATE_DEMANDS_ATTENTION")) ||
                     state->contains(QStringLiteral("urgency hint")));
}

QImage VirtualDesktop::picture(const QString& window) const
{
    // Taken from the screen, as a window's own picture leaves out what a browser draws in it;
    // cut at the window's place on the screen as xwininfo gives it ("Absolute upper-left X:").
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("screen.png"));
    const auto info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    if (!info || !screenshot(file))
        return {};
    const auto field = [&](const QString& name) {
        // From "Width: 800" this takes 800. The search is case-sensitive, so "Width:" does not
        // match "Border width:".
        return info->section(name + u':', 1).section(u'\n', 0, 0).trimmed().toInt();
    };
    const QRect area(field(QStringLiteral("Absolute upper-left X")),
                     field(QStringLiteral("Absolute upper-left Y")), field(QStringLiteral("Width")),
                     field(QStringLiteral("Height")));
    // The image is loaded before the temporary folder and its file are removed on return. A window
    // lying over this one appears in the picture.
    return area.isEmpty() ? QImage() : QImage(file).copy(area);
}

// The stamp is the X time at which the clipboard's owner took it. It is empty when xclip fails,
// for instance when nobody owns the clipboard.
QString VirtualDesktop::clipboardStamp() const
{
    return run(QStringLiteral("xclip"),
               {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                QStringLiteral("-t"), QStringLiteral("TIMESTAMP")},
               2s)
        .value_or(QString());
}

std::optional<QString> VirtualDesktop::copyText(const QString& window, QPoint point) const
{
    // Read before the click and the keys, or a quick copy would already be in it and the wait
    // below would see no change. Stamps are compared instead of text because copying the same text
    // again would look like no copy.
    const QString before = clipboardStamp();
    if (!click(window, point) ||
        !keys(window, {QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c")}))
        return std::nullopt;
    // The copy is done when the clipboard has a new owner's time stamp.
    if (!waitUntil(10s, [&] {
            const QString stamp = clipboardStamp();
            // An empty stamp is a failed read; it would differ from the earlier one and end the
            // wait too soon.
            return !stamp.isEmpty() && stamp != before;
        }))
        return std::nullopt;
    return run(QStringLiteral("xclip"),
               {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")},
               5s);
}

bool VirtualDesktop::screenshot(const QString& file) const
{
    // ImageMagick's import picks the image format from the file name's extension.
    return run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file},
               30s)
        .has_value();
}

} // namespace e2e
