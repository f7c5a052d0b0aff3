// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/settings/list_actions.h"

#include "analysis/regexp.h"
#include "broker/broker_address.h"
#include "broker/transport.h"
#include "core/app_state.h"
#include "core/numbers.h"
#include "core/settings.h"
#include "core/trace.h"
#include "ui/main/form1.h"
#include "ui/message_box.h"
#include "ui/settings/config_mapping.h"
#include "ui/settings/dlog_config.h"
#include "ui/window_services.h"

#include <algorithm>

#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace ombra {

namespace {

constexpr int FirstListLabel = 6;

// The list page's option line: the list name between the tag and its end.
QString optionName(QStringView match)
{
    const QStringView inner = match.mid(1, match.size() - 2);
    const QStringView text = inner.mid(inner.indexOf(u'>') + 1);
    return text.left(text.indexOf(u'<')).toString();
}

// The digits after "<OPTION value=": the list number, other attributes after it left aside.
QStringView optionNumber(QStringView match)
{
    const QStringView value = match.mid(14, match.indexOf(u'>') - 14);
    qsizetype digits = 0;
    while (digits < value.size() && value[digits] >= u'0' && value[digits] <= u'9')
        ++digits;
    return value.left(digits);
}

} // namespace

ListActions::ListActions(DlogConfig& dialog)
    : m_dialog(dialog)
{
    connect(dialog.btnリスト取得, &QPushButton::clicked, this, &ListActions::btnリスト取得_Click);
    connect(dialog.btn並替, &QPushButton::clicked, this, &ListActions::btn並替_Click);
    for (int index = FirstListLabel; index < FirstListLabel + 3; ++index)
        dialog.LabConfig[std::size_t(index)]->installEventFilter(this);
}

bool ListActions::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    auto* label = static_cast<QLabel*>(watched);
    // A click: released over the label it was pressed on.
    if (label->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
        LabConfig_Click(int(std::find(m_dialog.LabConfig.begin(), m_dialog.LabConfig.end(), label) -
                            m_dialog.LabConfig.begin()));
    return false;
}

void ListActions::btnリスト取得_Click()
{
    const DlogConfigContext& context = m_dialog.context();
    Settings& settings = context.settings;
    AppState& state = context.state;
    QPlainTextEdit& text1 = *context.form1.Text1;
    if (!state.LoginState) {
        text1.setPlainText(QStringLiteral("ログインされていません。"));
        return;
    }
    if (!brokerHostSet(settings)) {
        text1.setPlainText(brokerHostMissingText());
        return;
    }
    m_dialog.btnリスト取得->setEnabled(false);
    // No other request while the list page is awaited: an auto refresh or a search started
    // inside the wait would end it on its own page, and the lists would be read from that.
    QPushButton& btnMain = *context.form1.btnMain;
    const bool mainEnabled = btnMain.isEnabled();
    btnMain.setEnabled(false);
    trapped(settings, u"ListGetBtn_Click", [&] {
        state.ListFetchFlag = true;
        text1.setPlainText(QStringLiteral("リスト取得中・・・"));
        context.transport.Webbrowser_Get(
            brokerAddress(settings, u"/bsite/member/portfolio/registeredStockList.do"));
        state.ListFetchFlag = false;
        if (state.LastPageHtml.contains(QStringLiteral("セッションタイムアウト"))) {
            text1.setPlainText(QStringLiteral("ログインされていません。"));
            return;
        }
        text1.setPlainText(QStringLiteral("リスト取得完了"));

        settings.setText(SettingKey::ListList, {});
        for (QComboBox* box : m_dialog.listBoxes()) {
            const QSignalBlocker quiet(box); // emptied, nothing is chosen anew
            box->clear();
        }
        const std::vector<ListEntry> entries = listsOnPage(state.LastPageHtml);
        fillListBoxes(m_dialog, entries);
        settings.setText(SettingKey::ListList, catalogueText(entries));
        selectLists(settings, m_dialog);
    });
    state.ListFetchFlag = false;
    btnMain.setEnabled(mainEnabled);
    m_dialog.btnリスト取得->setEnabled(true);
}

void ListActions::LabConfig_Click(int index)
{
    // Like F6 to F8, and only while no exchange with the broker is in progress. The list shown
    // is the last one applied, not an unapplied choice.
    const DlogConfigContext& context = m_dialog.context();
    if (index < FirstListLabel || index >= FirstListLabel + 3 ||
        !context.form1.btnMain->isEnabled())
        return;
    context.state.DisplayMode = static_cast<qint16>(index);
    Flash_Control(*m_dialog.LabConfig[std::size_t(index)]);
    context.form1.リスト表示();
}

void ListActions::btn並替_Click()
{
    const MessageBox::Question question{
        QStringLiteral("確認"),
        QStringLiteral("検索銘柄コードを番号順に並び替えます。実行しますか？"),
        QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes};
    if (MessageBox::show(&m_dialog, question) != QMessageBox::Yes)
        return;
    m_dialog.btn並替->setEnabled(false);
    QComboBox& codeBox = *m_dialog.context().form1.StockCB;
    QStringList items;
    for (int i = 0; i < codeBox.count(); ++i)
        items << codeBox.itemText(i);
    // An entry holding a blank becomes two, as the code list's file form reads it back.
    const QString joined = items.join(u' ');
    items = joined.isEmpty() ? QStringList() : joined.split(u' ');
    const QString shown = codeBox.currentText();
    codeBox.clear();
    codeBox.addItems(sortedCodes(items));
    codeBox.setEditText(shown);
    m_dialog.btn並替->setEnabled(true);
}

std::vector<ListEntry> ListActions::listsOnPage(const QString& html)
{
    RegExp regExp;
    regExp.setPattern(QString::fromUtf16(patterns::ListOption));
    regExp.setGlobal(true);
    const RegExpMatches matches = regExp.Execute(html);
    std::vector<ListEntry> entries;
    for (qsizetype k = 0; k < matches.Count(); ++k) {
        const RegExpMatch match = matches.Item(k);
        const QString name = optionName(match.view());
        const QStringView number = optionNumber(match.view());
        // The catalogue holds six digits of number and names without blanks: a list it cannot
        // hold is left out rather than stored so that it reads back as another.
        if (number.size() > 6 || name.contains(u' '))
            continue;
        entries.push_back({numbers::toInt32(numbers::plainValue(number)), name});
    }
    return entries;
}

QStringList ListActions::sortedCodes(QStringList codes)
{
    // Bubble sort: stable, and the lists are a few dozen codes.
    for (qsizetype pass = 0; pass + 1 < codes.size(); ++pass)
        for (qsizetype j = 0; j + 1 < codes.size() - pass; ++j)
            if (QStringView(codes[j]).compare(codes[j + 1], Qt::CaseSensitive) > 0)
                codes.swapItemsAt(j, j + 1);
    return codes;
}

} // namespace ombra
