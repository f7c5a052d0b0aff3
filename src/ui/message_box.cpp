// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/message_box.h"

#include "broker/transport.h"

namespace ombra {

QMessageBox::StandardButton MessageBox::ask(QWidget* parent, QMessageBox::Icon icon,
                                            const QString& caption, const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton)
{
    if (s_nextAnswer)
        return *std::exchange(s_nextAnswer, std::nullopt);
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    // Qt would give Esc and the close box the Abort button; they close the box instead.
    if (buttons.testFlag(QMessageBox::Abort))
        box.setEscapeButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void Show_CriticalError(QWidget* parent, const QString& text)
{
    const auto answer = MessageBox::ask(
        parent, QMessageBox::Critical, QStringLiteral("Critical Error"), text,
        QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Retry);
    if (answer == QMessageBox::Abort)
        endProgramNow();
}

} // namespace ombra
