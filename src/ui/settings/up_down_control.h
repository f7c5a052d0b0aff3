// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QWidget>

class QToolButton;

namespace ombra {

// An up-down control without a buddy: two arrow buttons, one above the other, that only report
// their clicks. Held down, an arrow repeats, and every repeat is one more click.
class UpDownControl final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpDownControl)

public:
    explicit UpDownControl(QWidget* parent = nullptr);

    QToolButton* upButton() const { return m_up; }
    QToolButton* downButton() const { return m_down; }

signals:
    void upClicked();
    void downClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* m_up;
    QToolButton* m_down;
};

} // namespace ombra
