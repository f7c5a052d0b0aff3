// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QObject>

class QLineEdit;

namespace ombra {

// Limits what may be typed into a text box: at most a number of characters, and optionally only
// the characters the numeric key filter lets through. Text set by the program is not limited,
// so a longer value read from the settings is shown and kept whole.
class TypingLimit final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TypingLimit)

public:
    enum class Keys { Any, Digits };

    TypingLimit(QLineEdit& box, int maxLength, Keys keys);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit& m_box;
    int m_maxLength;
    Keys m_keys;
};

} // namespace ombra
