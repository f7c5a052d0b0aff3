// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/main/stock_code_box.h"

#include "core/numbers.h"
#include "core/profile_file.h"
#include "core/settings.h"
#include "core/text_services.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace ombra {

StockCodeBox::StockCodeBox(QComboBox& box, const Settings& settings)
    : QObject(&box)
    , m_box(box)
    , m_settings(settings)
{
    m_box.setEditable(true);
    m_box.setInsertPolicy(QComboBox::NoInsert);
    m_box.setCompleter(nullptr); // the box completes on its own terms
    m_box.setCursor(Qt::ArrowCursor);
    m_box.installEventFilter(this);
    connect(m_box.lineEdit(), &QLineEdit::textChanged, this, &StockCodeBox::StockCB_Change);
    connect(&m_box, &QComboBox::activated, this, &StockCodeBox::StockCB_Click);
    // The key handlers see the code as it was before the key; once a typed key has taken
    // effect the tool tip and the settings dialog's alarms follow the code now shown, so an
    // apply never files one code's thresholds under another.
    connect(m_box.lineEdit(), &QLineEdit::textEdited, this, &StockCodeBox::codeMayHaveChanged);
}

void StockCodeBox::fillFromStock()
{
    int selected = m_box.currentIndex();
    if (selected < 0 && !m_box.currentText().isEmpty()) {
        for (int i = 0; i < m_box.count(); ++i)
            if (m_box.itemText(i) == m_box.currentText())
                selected = i;
    }
    const QString text = m_box.currentText();
    m_box.clear();
    m_box.addItems(m_settings.text(SettingKey::Stock).split(u' ', Qt::SkipEmptyParts));
    if (selected >= 0 && selected < m_box.count())
        m_box.setCurrentIndex(selected);
    else
        m_box.setEditText(text);
}

void StockCodeBox::fitList()
{
    m_box.setMaxVisibleItems(qMax(1, m_box.count()));
    // Setting the limit sets the text afresh, which puts the caret at its end, drops the
    // selection and repaints the box: done once, not on every search.
    QLineEdit& edit = *m_box.lineEdit();
    if (edit.maxLength() != 4)
        edit.setMaxLength(4);
}

void StockCodeBox::SetStockToolTip()
{
    const double code = numbers::plainValue(m_box.currentText());
    if (code < 1000 || code > 9999)
        return;
    const QString record =
        Read_IniString(m_settings.iniPath(), QStringLiteral("Alerm"), m_box.currentText());
    // The name is the eighth field; a record cut short has none.
    const QStringList fields = record.split(u' ');
    m_box.setToolTip(fields.size() > 7 ? fields[7] : QString());
}

void StockCodeBox::StockCB_Change()
{
    if (m_completing)
        return;
    QLineEdit& edit = *m_box.lineEdit();
    const int caret = edit.cursorPosition();
    const QString typed = edit.text().left(caret);
    const int found = typed.isEmpty() ? -1 : m_box.findText(typed, Qt::MatchStartsWith);
    m_completing = true;
    if (found < 0) {
        m_box.setCurrentIndex(-1);
        edit.setText(typed);
    } else {
        m_box.setCurrentIndex(found);
        edit.setText(m_box.itemText(found));
    }
    // The completed tail is selected, so the next digit typed replaces it.
    edit.setSelection(caret, edit.text().size() - caret);
    m_completing = false;
}

void StockCodeBox::StockCB_Click()
{
    codeMayHaveChanged();
}

bool StockCodeBox::StockCB_KeyDown(int key)
{
    codeMayHaveChanged();
    if (key == Qt::Key_Backspace) {
        m_box.setCurrentIndex(-1);
        m_box.lineEdit()->clear();
        m_box.setToolTip(QString());
        return true;
    }
    if (key == Qt::Key_Delete && m_box.currentIndex() >= 0) {
        // The entry leaves the list; the text stays as typed.
        const QString text = m_box.currentText();
        m_completing = true;
        m_box.removeItem(m_box.currentIndex());
        m_box.setCurrentIndex(-1);
        m_box.setEditText(text);
        m_completing = false;
        m_box.setToolTip(QString());
    }
    return false;
}

void StockCodeBox::codeMayHaveChanged()
{
    SetStockToolTip();
    if (m_follower)
        m_follower();
}

bool StockCodeBox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (StockCB_KeyDown(key->key()))
        return true;
    // Only digits get into the box; keys without a character (arrows, Delete) act as usual.
    const QString text = key->text();
    if (text.size() == 1 && text[0].isPrint() && Filter_NumKey(text[0].unicode()) == 0)
        return true;
    return false;
}

} // namespace ombra
