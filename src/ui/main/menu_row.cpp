// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/main/menu_row.h"

#include "ui/twips.h"
#include "ui/windows_fonts.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

namespace ombra {

namespace {

constexpr int DrawFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;
// The form's font, 9 points at the 96 dots per inch the twips are counted in.
constexpr int DesignPixelSize = 12;

QFont designFont()
{
    QFont font(drawnFamily(QStringLiteral("ＭＳ Ｐゴシック")));
    font.setPixelSize(DesignPixelSize);
    return font;
}

QFont fittingFont(const QString& caption, QSize place)
{
    QFont font = designFont();
    for (int pixels = DesignPixelSize; pixels > 6; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        const QRect ink = metrics.boundingRect(QRect({}, place), DrawFlags, caption);
        if (ink.width() <= place.width() && metrics.height() <= place.height())
            break;
    }
    return font;
}

} // namespace

MenuWord::MenuWord(const QString& caption, QRect place, QWidget* parent)
    : QLabel(caption, parent)
{
    setGeometry(twips::toPixels(place));
    // Most words fit at the design size: fitting them then changes nothing, nor draws again.
    setFont(designFont());
}

QRect MenuWord::drawnRect()
{
    fitFont();
    return fontMetrics().boundingRect(rect(), DrawFlags, text());
}

void MenuWord::fitFont()
{
    if (!std::exchange(m_fitted, true))
        setFont(fittingFont(text(), size()));
}

void MenuWord::paintEvent(QPaintEvent*)
{
    fitFont();
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), DrawFlags, text());
}

MenuRow::MenuRow(QWidget& window)
    : QObject(&window)
    , m_window(window)
{
    const std::array<QRect, 4> wordPlaces{
        {{60, 60, 375, 195}, {480, 60, 345, 195}, {900, 60, 420, 195}, {1380, 60, 315, 195}}};
    const std::array<QRect, 4> platePlaces{
        {{15, 15, 435, 270}, {420, 15, 435, 270}, {840, 15, 495, 270}, {1320, 15, 420, 270}}};
    const std::array<QString, 4> captions{QStringLiteral("&File"), QStringLiteral("&Edit"),
                                          QStringLiteral("&View"), QStringLiteral("&Set")};
    // Plates first, so that each word lies above its plate.
    for (int i = 0; i < 4; ++i) {
        QLabel* plate = new QLabel(&window);
        plate->setObjectName(QStringLiteral("LabBack(%1)").arg(i));
        plate->setGeometry(twips::toPixels(platePlaces[i]));
        plate->setAutoFillBackground(true);
        plate->setBackgroundRole(QPalette::Window);
        plate->setFrameShape(QFrame::Box);
        plates[i] = plate;
    }
    for (int i = 0; i < 4; ++i) {
        words[i] = new MenuWord(captions[i], wordPlaces[i], &window);
        words[i]->setObjectName(QStringLiteral("LabBTN(%1)").arg(i));
    }
    for (int i = 0; i < 4; ++i) {
        for (QLabel* label : {words[i], plates[i]}) {
            label->setMouseTracking(true);
            label->installEventFilter(this);
        }
    }
}

void MenuRow::fitToWidth(int clientWidth)
{
    bool fits = true;
    for (int i = 0; i < 4; ++i) {
        const QRect plate = plates[i]->geometry();
        fits = fits && twips::fromPixels(plate.x() + plate.width()) + 1800 <= clientWidth;
        words[i]->setVisible(fits);
        plates[i]->setVisible(fits);
    }
}

void MenuRow::showAll()
{
    for (int i = 0; i < 4; ++i) {
        words[i]->show();
        plates[i]->show();
    }
}

void MenuRow::highlight(int index)
{
    setHighlighted(true);
    for (int i = 0; i < 4; ++i) {
        const bool lit = i == index;
        plates[i]->setBackgroundRole(lit ? QPalette::Light : QPalette::Button);
        plates[i]->setFrameShape(lit ? QFrame::Box : QFrame::NoFrame);
    }
    plates[index]->raise();
    words[index]->raise();
}

void MenuRow::flatten()
{
    setHighlighted(false);
    for (QLabel* plate : plates) {
        plate->setBackgroundRole(QPalette::Button);
        plate->setFrameShape(QFrame::NoFrame);
    }
}

void MenuRow::flattenUnlessCursorOnWindow()
{
    // A tick that comes after the row was flattened has nothing to reset.
    if (!m_highlighted)
        return;
    const QWidget* under = QApplication::widgetAt(QCursor::pos());
    if (under != &m_window && indexOf(under) < 0)
        flatten();
}

bool MenuRow::eventFilter(QObject* watched, QEvent* event)
{
    const int index = indexOf(watched);
    if (index >= 0) {
        if (event->type() == QEvent::MouseMove) {
            // The row's own surface: the window's free surface beneath sees nothing.
            highlight(index);
            return true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // A click: the button went up over the label it went down on.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const auto* label = static_cast<QWidget*>(watched);
            if (mouse->button() == Qt::LeftButton &&
                label->rect().contains(mouse->position().toPoint()))
                emit clicked(index);
        }
    }
    return QObject::eventFilter(watched, event);
}

void MenuRow::setHighlighted(bool highlighted)
{
    if (std::exchange(m_highlighted, highlighted) != highlighted)
        emit highlightChanged(highlighted);
}

int MenuRow::indexOf(const QObject* label) const
{
    for (int i = 0; i < 4; ++i)
        if (label && (label == words[i] || label == plates[i]))
            return i;
    return -1;
}

} // namespace ombra
