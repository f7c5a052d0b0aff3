// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/settings/typing_limit.h"

#include "core/text_services.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace ombra {

TypingLimit::TypingLimit(QLineEdit& box, int maxLength, Keys keys)
    : QObject(&box)
    , m_box(box)
    , m_maxLength(maxLength)
    , m_keys(keys)
{
    box.installEventFilter(this);
}

bool TypingLimit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_box || event->type() != QEvent::KeyPress)
        return false;
    const QString typed = static_cast<QKeyEvent*>(event)->text();
    // Keys without a character (arrows, Delete) and control characters (Backspace, Ctrl+C)
    // are editing, not typing.
    if (typed.isEmpty() || typed.front() < u' ' || typed.front() == u'\x7f')
        return false;
    if (m_keys == Keys::Digits && Filter_NumKey(typed.front().unicode()) == 0)
        return true;
    return m_box.text().size() - m_box.selectedText().size() + typed.size() > m_maxLength;
}

} // namespace ombra
