// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/main/waiting_button.h"

#include <QAccessible>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimerEvent>

namespace ombra {

WaitingButton::WaitingButton(QWidget* parent)
    : QPushButton(parent)
{}

void WaitingButton::changeEvent(QEvent* event)
{
    // A button held down is let go and drawn at once, as any button.
    if (event->type() != QEvent::EnabledChange || isDown()) {
        if (event->type() == QEvent::EnabledChange)
            drawAs(isEnabled());
        QPushButton::changeEvent(event);
        return;
    }
    // What the base class does for the change, but the repaint; a screen reader that starts
    // later reads the state afresh, so none is told while none listens.
#if QT_CONFIG(accessibility)
    if (QAccessible::isActive()) {
        QAccessible::State disabled;
        disabled.disabled = true;
        QAccessibleStateChangeEvent change(this, disabled);
        QAccessible::updateAccessibility(&change);
    }
#endif
    if (isEnabled() || !isVisible())
        drawAs(isEnabled());
    else if (m_drawnEnabled && !m_greyDelay.isActive())
        m_greyDelay.start(GreyAfterMsecs, this);
}

void WaitingButton::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_greyDelay.timerId()) {
        QPushButton::timerEvent(event);
        return;
    }
    drawAs(isEnabled());
}

void WaitingButton::drawAs(bool enabled)
{
    m_greyDelay.stop();
    if (enabled == m_drawnEnabled)
        return;
    m_drawnEnabled = enabled;
    update();
}

void WaitingButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    if (m_drawnEnabled && !isEnabled()) {
        // Still drawn as it was before it was disabled.
        option.state |= QStyle::State_Enabled;
        option.palette.setCurrentColorGroup(isActiveWindow() ? QPalette::Active
                                                             : QPalette::Inactive);
    }
    painter.drawControl(QStyle::CE_PushButton, option);
}

} // namespace ombra
