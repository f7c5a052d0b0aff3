// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QBasicTimer>
#include <QPushButton>

namespace ombra {

// A push button that is disabled at once but drawn greyed only when it stays disabled for a
// while. A request disables the search and board buttons until its page has come, which most
// often is a moment later: greying them and drawing them again for that moment costs two
// repaints of the window's corner a refresh and shows only a flicker. From the moment it is
// disabled the button takes no click or key and reads as disabled; only its look waits.
class WaitingButton final : public QPushButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WaitingButton)

public:
    // Longer than a page that answers at once keeps a request waiting: the transport looks for
    // its page every 100 ms and takes a page it has seen one look later.
    static constexpr int GreyAfterMsecs = 300;

    explicit WaitingButton(QWidget* parent = nullptr);

    // Whether the button is drawn greyed now.
    bool lookIsGreyed() const { return !m_drawnEnabled; }

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void drawAs(bool enabled);

    QBasicTimer m_greyDelay;
    bool m_drawnEnabled = true;
};

} // namespace ombra
