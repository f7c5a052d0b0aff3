// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/settings/up_down_control.h"

#include <QToolButton>

namespace ombra {

namespace {

QToolButton* arrowButton(QWidget* parent, Qt::ArrowType arrow)
{
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

UpDownControl::UpDownControl(QWidget* parent)
    : QWidget(parent)
    , m_up(arrowButton(this, Qt::UpArrow))
    , m_down(arrowButton(this, Qt::DownArrow))
{
    connect(m_up, &QToolButton::clicked, this, &UpDownControl::upClicked);
    connect(m_down, &QToolButton::clicked, this, &UpDownControl::downClicked);
}

void UpDownControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int upper = height() / 2;
    m_up->setGeometry(0, 0, width(), upper);
    m_down->setGeometry(0, upper, width(), height() - upper);
}

} // namespace ombra
