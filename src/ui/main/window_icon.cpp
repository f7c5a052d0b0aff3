// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/main/window_icon.h"

#include <QEvent>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace ombra {

namespace {

// Its images are read as the PNG they are: left to guess their format, the reader would first
// load every image format plugin there is to ask each of them.
QIcon textFileIcon()
{
    QIcon textFile;
    for (const char* size : {"16", "32", "48"}) {
        QImageReader png(QStringLiteral(":/icons/editor-%1.png").arg(QLatin1StringView(size)),
                         "png");
        png.setAutoDetectImageFormat(false);
        textFile.addPixmap(QPixmap::fromImage(png.read()));
    }
    return textFile;
}

// Runs a call once, after the window's first paint.
class AfterFirstPaint final : public QObject {
public:
    AfterFirstPaint(QWidget& window, std::function<void()> call)
        : QObject(&window)
        , m_call(std::move(call))
    {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                m_call();
                deleteLater();
            });
        }
        return false;
    }

private:
    std::function<void()> m_call;
};

} // namespace

// Looking through the theme's index takes longer than making and showing the window (7 ms for
// the hicolor theme's 3,800 lines), so it waits until the window has been drawn: looked up any
// earlier, even from the event loop's first round, the search holds back the window's first
// appearance on the screen.
void useEditorIcon(QWidget& window)
{
    window.setWindowIcon(textFileIcon());
    new AfterFirstPaint(window, [&window] {
        const QIcon editor = QIcon::fromTheme(QStringLiteral("accessories-text-editor"));
        if (!editor.isNull() && !editor.availableSizes().isEmpty())
            window.setWindowIcon(editor);
    });
}

} // namespace ombra
