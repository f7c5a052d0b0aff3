// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/settings/alarm_rows.h"

#include "core/numbers.h"
#include "ui/settings/dlog_config.h"
#include "ui/settings/typing_limit.h"
#include "ui/settings/up_down_control.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace ombra {

namespace {

constexpr int TypedLengths[] = {9, 10, 10};
constexpr double Unstepped = 100'000'000;

QString grouped(double value)
{
    return numbers::format(value, numbers::Pattern::Grouped);
}

// The number the leading digits of a text make, up to the first comma or other non-digit.
double leadingDigits(QStringView text)
{
    double value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// A check box's value as the record holds it: 0 unchecked, 1 checked, 2 greyed.
constexpr Qt::CheckState CheckStates[] = {Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked};

// A record's flag field as a check box shows it; anything but 0, 1 and 2 is unusable.
std::optional<Qt::CheckState> checkState(const QStringList& fields, int index)
{
    if (index >= fields.size())
        return std::nullopt;
    bool ok = false;
    const int value = fields[index].toInt(&ok);
    if (!ok || value < 0 || value > 2)
        return std::nullopt;
    return CheckStates[value];
}

QString checkValue(const QCheckBox& box)
{
    const auto state = std::find(std::begin(CheckStates), std::end(CheckStates), box.checkState());
    return QString::number(state - std::begin(CheckStates));
}

QString wholeNumber(const QLineEdit& box)
{
    return QString::number(numbers::figureValue(box.text()), 'f', 0);
}

} // namespace

double alarmStepUp(double value)
{
    if (value >= Unstepped)
        return value;
    double step = 1;
    for (double band = 1'000; value >= band; band *= 10)
        step *= 10;
    return value + step;
}

double alarmStepDown(double value)
{
    if (value <= 0 || value > Unstepped)
        return value;
    double step = 1;
    for (double band = 1'000; value > band; band *= 10)
        step *= 10;
    // Just past a band's top the smaller step of the band below undoes the step up that
    // crossed it: 10,009 goes back to 9,999, not to 9,909.
    if (step > 1 && alarmStepUp(value - step / 10) == value)
        return value - step / 10;
    return value - step;
}

AlarmRows::AlarmRows(DlogConfig& dialog)
    : m_dialog(dialog)
{
    for (int row = 0; row < 3; ++row) {
        QLineEdit* box = dialog.txtAlerm[row];
        new TypingLimit(*box, TypedLengths[row], TypingLimit::Keys::Digits);
        box->installEventFilter(this);
        connect(box, &QLineEdit::textEdited, this, [this, row] { txtAlerm_Edited(row); });
        connect(dialog.UpDown[row], &UpDownControl::upClicked, this,
                [this, row] { step(row, alarmStepUp); });
        connect(dialog.UpDown[row], &UpDownControl::downClicked, this,
                [this, row] { step(row, alarmStepDown); });
    }
}

void AlarmRows::showRecord(const QString& record)
{
    const QStringList fields = record.split(u' ');
    if (const auto state = checkState(fields, 0))
        m_dialog.ckAlermAll->setCheckState(*state);
    for (int row = 0; row < 3; ++row) {
        if (const auto state = checkState(fields, 1 + 2 * row))
            m_dialog.ckAlerm[row]->setCheckState(*state);
        if (2 + 2 * row < fields.size())
            m_dialog.txtAlerm[row]->setText(
                numbers::format(fields[2 + 2 * row], numbers::Pattern::Grouped));
    }
}

QString AlarmRows::recordToSave(const QString& stockName)
{
    // A price alarm without a threshold is off; the volume alarm keeps its state.
    for (int row = 1; row < 3; ++row)
        if (leadingDigits(m_dialog.txtAlerm[row]->text()) == 0)
            m_dialog.ckAlerm[row]->setChecked(false);
    QStringList fields{checkValue(*m_dialog.ckAlermAll)};
    for (int row = 0; row < 3; ++row)
        fields << checkValue(*m_dialog.ckAlerm[row]) << wholeNumber(*m_dialog.txtAlerm[row]);
    return fields.join(u' ') + u' ' + stockName;
}

void AlarmRows::clearRows()
{
    for (int row = 0; row < 3; ++row) {
        m_dialog.ckAlerm[row]->setChecked(false);
        m_dialog.txtAlerm[row]->clear();
    }
}

bool AlarmRows::eventFilter(QObject* watched, QEvent* event)
{
    const auto row = std::find(m_dialog.txtAlerm.begin(), m_dialog.txtAlerm.end(), watched) -
                     m_dialog.txtAlerm.begin();
    if (row == 3)
        return false;
    QLineEdit* box = m_dialog.txtAlerm[std::size_t(row)];
    switch (event->type()) {
    case QEvent::FocusIn:
        // After the click that gave the focus, which would place the cursor.
        QTimer::singleShot(0, box, [box] { box->setSelection(0, 20); });
        break;
    case QEvent::FocusOut:
        box->setText(numbers::format(box->text(), numbers::Pattern::Grouped));
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        txtAlerm_KeyDown(int(row), key);
        return key == Qt::Key_Up || key == Qt::Key_Down;
    }
    default:
        break;
    }
    return false;
}

void AlarmRows::step(int row, double (*stepper)(double))
{
    const double value = stepper(numbers::figureValue(m_dialog.txtAlerm[row]->text()));
    m_dialog.txtAlerm[row]->setText(grouped(value));
    m_dialog.ckAlerm[row]->setChecked(value != 0);
}

void AlarmRows::txtAlerm_KeyDown(int row, int key)
{
    if (key == Qt::Key_Up)
        step(row, alarmStepUp);
    else if (key == Qt::Key_Down)
        step(row, alarmStepDown);
    // Before the key's own character arrives: a typed digit shows at the next key.
    m_tickedAtKeyDown[row] = m_dialog.ckAlerm[row]->isChecked();
    m_dialog.ckAlerm[row]->setChecked(leadingDigits(m_dialog.txtAlerm[row]->text()) != 0);
}

void AlarmRows::txtAlerm_Edited(int row)
{
    // One key behind, the box would untick at the first digit typed into an empty number box
    // an alarm the user has just ticked, and apply would save it off: a key that leaves a number
    // other than 0 keeps the tick it found.
    if (m_tickedAtKeyDown[row] && leadingDigits(m_dialog.txtAlerm[row]->text()) != 0)
        m_dialog.ckAlerm[row]->setChecked(true);
}

} // namespace ombra
