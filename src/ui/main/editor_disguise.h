// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QObject>
#include <QString>

class QByteArray;

namespace ombra {

class Form1;
class Form2;
class Settings;
class WebBrowser;
struct AppState;

// The text an editor file shows: its bytes read as UTF-8 when they are valid UTF-8 and as code
// page 932 otherwise, every line (ended by CR or CR LF; a lone LF ends none) followed by CR LF.
QString editorFileText(const QByteArray& bytes);

// The main window's editor disguise and its text box's own events: Esc turns the quote monitor
// into a plain editor showing the user's text file and back; a double-click hands the quote
// text over to the mini window; every change of the text is copied into the mini window.
class EditorDisguise final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditorDisguise)

public:
    EditorDisguise(Form1& main, Settings& settings, AppState& state, WebBrowser& browser);

    // Enters the editor view from any quote view, or leaves it for the stock view.
    void Change_Editer();
    // Gives the mini window the text box's text as its last change handed it over; a mini
    // window made before any change keeps its own.
    void handTextOver(Form2& mini) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void enterEditor();
    void leaveEditor();
    void Read_Editファイル();
    void Text1_Click();
    void Text1_DblClick();
    void Text1_Change();

    Form1& m_main;
    Settings& m_settings;
    AppState& m_state;
    WebBrowser& m_browser;
    QObject* m_text1Viewport;
    // The quote text while the editor view shows the file.
    QString m_savedQuoteText;
    // Whether the text box has changed since the start, and whether the last change came in a
    // list view: the text box still holds the text of its last change.
    bool m_changed = false;
    bool m_changedInListView = false;
};

} // namespace ombra
