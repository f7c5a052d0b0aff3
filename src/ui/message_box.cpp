// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/message_box.h"

#include "broker/transport.h"

namespace ombra {

namespace {

std::optional<QMessageBox::StandardButton> nextAnswer;
std::optional<MessageBox::Question> lastAsked;

} // namespace

QMessageBox::StandardButton MessageBox::show(QWidget* parent, const Question& question)
{
    lastAsked = question;
    if (nextAnswer)
        return *std::exchange(nextAnswer, std::nullopt);
    QMessageBox box(question.icon, question.title, question.text, question.buttons, parent);
    if (question.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(question.defaultButton);
    // Qt would give Esc and the close box the Abort button; they close the box instead.
    if (question.buttons.testFlag(QMessageBox::Abort))
        box.setEscapeButton(question.defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void MessageBox::setNextAnswer(QMessageBox::StandardButton answer)
{
    nextAnswer = answer;
}

const std::optional<MessageBox::Question>& MessageBox::lastQuestion()
{
    return lastAsked;
}

void Show_CriticalError(QWidget* parent, const QString& text)
{
    const MessageBox::Question question{
        QStringLiteral("Critical Error"), text, QMessageBox::Critical,
        QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Retry};
    if (MessageBox::show(parent, question) == QMessageBox::Abort)
        endProgramNow();
}

} // namespace ombra
