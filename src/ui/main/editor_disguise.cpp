// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/main/editor_disguise.h"

#include "broker/web_browser.h"
#include "core/app_state.h"
#include "core/settings.h"
#include "core/trace.h"
#include "ui/main/form1.h"
#include "ui/mini/form2.h"
#include "ui/plain_text_update.h"
#include "ui/settings/dlog_config.h"
#include "ui/text_look.h"
#include "ui/twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>

namespace ombra {

namespace {

using enum SettingKey;

bool isListView(qint16 mode)
{
    return mode == ListView1 || mode == ListView2 || mode == ListView3;
}

QString decodeEditorFile(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder codePage932("windows-31j");
    return codePage932(bytes);
}

} // namespace

QString editorFileText(const QByteArray& bytes)
{
    const QString file = decodeEditorFile(bytes);
    QString text;
    text.reserve(file.size() + file.size() / 16 + 2);
    qsizetype lineStart = 0;
    while (lineStart < file.size()) {
        qsizetype lineEnd = file.indexOf(u'\r', lineStart);
        if (lineEnd < 0)
            lineEnd = file.size();
        text.append(QStringView(file).sliced(lineStart, lineEnd - lineStart));
        text.append(u"\r\n");
        lineStart = lineEnd + 1;
        if (lineEnd < file.size() && lineStart < file.size() && file[lineStart] == u'\n')
            ++lineStart; // CR LF is one line end
    }
    return text;
}

EditorDisguise::EditorDisguise(Form1& main, Settings& settings, AppState& state,
                               WebBrowser& browser)
    : QObject(&main)
    , m_main(main)
    , m_settings(settings)
    , m_state(state)
    , m_browser(browser)
    , m_text1Viewport(main.Text1->viewport())
{
    // Clicks reach the text box's viewport; its changes are the text box's own.
    m_text1Viewport->installEventFilter(this);
    connect(m_main.Text1, &QPlainTextEdit::textChanged, this, &EditorDisguise::Text1_Change);
}

void EditorDisguise::Change_Editer()
{
    trapped(m_settings, u"Change_Editer", [&] {
        if (m_state.DisplayMode == EditorView)
            leaveEditor();
        else
            enterEditor();
    });
}

void EditorDisguise::enterEditor()
{
    m_state.DisplayMode = EditorView;
    if (DlogConfig* dialog = m_main.madeSettingsDialog())
        dialog->hide();
    m_browser.setVisible(false);
    for (QWidget* control :
         {static_cast<QWidget*>(m_main.StockCB), static_cast<QWidget*>(m_main.btnMain),
          static_cast<QWidget*>(m_main.btnLink), static_cast<QWidget*>(m_main.ck自動更新),
          static_cast<QWidget*>(m_main.ck手前表示)})
        control->hide();
    // Both boxes' own handling follows (auto refresh and always-on-top off, both saved as 0);
    // the window leaves the topmost band even when its box was already clear.
    m_main.ck自動更新->setChecked(false);
    m_main.ck手前表示->setChecked(false);
    m_main.ck手前表示_Click();
    Read_Editファイル();
    m_main.Form_Resize();
}

void EditorDisguise::leaveEditor()
{
    // Back to the stock view whatever was shown before; both boxes stay clear.
    m_state.DisplayMode = StockView;
    m_main.StockCB->show();
    m_main.btnMain->show();
    m_main.btnMain->setEnabled(true);
    m_main.btnLink->show();
    m_main.ck手前表示->show();
    m_main.ck自動更新->show();
    m_main.Text1->clear();
    TextLook quote = TextLook::fromSettings(m_settings, TF1_Font, TF1_Color, TF1_Size);
    quote.font = quoteTextFont(quote.font);
    quote.applyTo(*m_main.Text1);
    m_main.Text1->setPlainText(m_savedQuoteText);
    m_main.Form_Resize();
}

void EditorDisguise::Read_Editファイル()
{
    trapped(m_settings, u"Read_Editファイル", [&] {
        QPlainTextEdit& text1 = *m_main.Text1;
        m_savedQuoteText = text1.toPlainText();
        text1.clear();
        TextLook::fromSettings(m_settings, TF2_Font, TF2_Color, TF2_Size).applyTo(text1);
        const QString path = m_settings.text(EditFile);
        if (path.isEmpty())
            return; // an empty page
        QFile file(path);
        if (!file.exists())
            throw OmbraError(53, QStringLiteral("File not found"));
        if (!file.open(QIODevice::ReadOnly))
            throw OmbraError(75, QStringLiteral("Path/File access error"));
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw OmbraError(75, QStringLiteral("Path/File access error"));
        text1.clear();
        text1.setPlainText(editorFileText(bytes));
    });
}

bool EditorDisguise::eventFilter(QObject* watched, QEvent* event)
{
    // Compared with the pointer kept here: the viewport's last events come while the main window
    // is being destroyed, when its members must no longer be read.
    if (watched == m_text1Viewport) {
        if (event->type() == QEvent::MouseButtonRelease)
            Text1_Click();
        else if (event->type() == QEvent::MouseButtonDblClick)
            Text1_DblClick();
    }
    return QObject::eventFilter(watched, event);
}

void EditorDisguise::Text1_Click()
{
    m_state.AlarmFlag = false; // a click stops the alarm flashing at once
}

void EditorDisguise::Text1_DblClick()
{
    Form2* mini = m_main.miniWindow();
    if (!mini)
        return;
    // The mini window opens over the spot where the text was; in the list views a little
    // higher and taller, for the empty line its text starts with.
    const bool list = isListView(m_state.DisplayMode);
    const int left = twips::fromPixels(m_main.x()) + 100;
    const int top = twips::fromPixels(m_main.y()) + (list ? 490 : 690);
    const int width = twips::fromPixels(m_main.width()) - 350;
    const int height = twips::fromPixels(m_main.height()) - (list ? 200 : 350);
    m_main.hide();
    mini->moveToTwips(left, top, width, height);
    TextLook::of(*m_main.Text1).applyTo(*mini->Text1);
    mini->show();
}

void EditorDisguise::Text1_Change()
{
    m_changed = true;
    m_changedInListView = isListView(m_state.DisplayMode);
    if (Form2* mini = m_main.madeMiniWindow())
        handTextOver(*mini);
}

void EditorDisguise::handTextOver(Form2& mini) const
{
    if (!m_changed)
        return;
    const QString text = m_main.Text1->toPlainText();
    replacePlainText(*mini.Text1, m_changedInListView ? QStringLiteral("\r\n") + text : text);
}

} // namespace ombra
