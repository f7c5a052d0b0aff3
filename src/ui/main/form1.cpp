// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/main/form1.h"

#include "analysis/quote_state.h"
#include "broker/web_browser.h"
#include "core/app_state.h"
#include "core/settings.h"
#include "core/trace.h"
#include "ui/login/dlog_user.h"
#include "ui/main/browser_area.h"
#include "ui/main/editor_disguise.h"
#include "ui/main/keys_and_timers.h"
#include "ui/main/list_and_order_pages.h"
#include "ui/main/menu_row.h"
#include "ui/main/stock_code_box.h"
#include "ui/main/waiting_button.h"
#include "ui/main/window_icon.h"
#include "ui/message_box.h"
#include "ui/mini/form2.h"
#include "ui/plain_text_update.h"
#include "ui/settings/dlog_config.h"
#include "ui/text_look.h"
#include "ui/twips.h"
#include "ui/window_services.h"
#include "ui/windows_fonts.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

namespace ombra {

namespace {

using enum SettingKey;

template <typename Widget> Widget* place(QWidget* parent, const QString& name, QRect twipsRect)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(name);
    widget->setGeometry(twips::toPixels(twipsRect));
    return widget;
}

// A text setting left empty by a missing file gets its start-up default, which is then saved.
void defaultText(Settings& settings, SettingKey key, const QString& value)
{
    if (settings.text(key).isEmpty())
        settings.setText(key, value);
}

void defaultNumber(Settings& settings, SettingKey key, qint32 value)
{
    if (settings.number(key) == 0)
        settings.setNumber(key, value);
}

int positionPart(const QStringList& parts, int index)
{
    if (index >= parts.size())
        throw OmbraError::subscriptOutOfRange();
    bool ok = false;
    const int value = parts[index].toInt(&ok);
    if (!ok)
        throw OmbraError::typeMismatch();
    return value;
}

// A place on no screen at all (a monitor removed since it was saved) would lose the window.
bool onSomeScreen(QRect twipsRect)
{
    const QRect pixels = twips::toPixels(twipsRect);
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(), [&](const QScreen* screen) {
        return screen->geometry().intersects(pixels);
    });
}

int twipsOf(int pixels)
{
    return twips::fromPixels(pixels);
}

} // namespace

Form1::Form1(Settings& settings, AppState& state, QuoteState& quote, WebBrowser& browser,
             Transport& transport)
    : m_settings(settings)
    , m_state(state)
    , m_quote(quote)
    , m_browser(browser)
    , m_transport(transport)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    useEditorIcon(*this);
    resize(twips::toPixels(QSize(4830, 2310)));
    setMouseTracking(true);

    m_menus = new MenuRow(*this);
    LabBTN = m_menus->words;
    LabBack = m_menus->plates;
    connect(m_menus, &MenuRow::clicked, this, &Form1::LabBTN_Click);

    StockCB = place<QComboBox>(this, QStringLiteral("StockCB"), {2820, 0, 735, 300});
    StockCB->setToolTip(QStringLiteral("コードを入力してください。"));
    // The old platform's drop-down button was narrower: four digits fit the design width.
    StockCB->setStyleSheet(
        QStringLiteral("QComboBox { padding-left: 1px; } QComboBox::drop-down { width: 12px; }"));
    m_codeBox = new StockCodeBox(*StockCB, m_settings);

    btnMain = place<WaitingButton>(this, QStringLiteral("btnMain"), {3540, 0, 375, 315});
    btnMain->setText(QStringLiteral("\\"));
    btnMain->setToolTip(QStringLiteral("詳細"));
    btnLink = place<WaitingButton>(this, QStringLiteral("btnLink"), {3900, 0, 375, 315});
    btnLink->setText(QStringLiteral("$"));
    btnLink->setToolTip(QStringLiteral("気配"));
    btnLink->setEnabled(false);
    QFont buttonFont(drawnFamily(QStringLiteral("ＭＳ Ｐゴシック")));
    buttonFont.setPointSizeF(9.75);
    // The buttons show the window's own arrow pointer: a pointer of their own would be set on
    // the window anew each time a request disables and enables them.
    for (QPushButton* button : {btnMain, btnLink})
        button->setFont(buttonFont);
    connect(btnMain, &QPushButton::clicked, this, &Form1::btnMain_Click);
    connect(btnLink, &QPushButton::clicked, this, &Form1::btnLink_Click);

    ck自動更新 = place<QCheckBox>(this, QStringLiteral("ck自動更新"), {4320, 60, 195, 195});
    ck自動更新->setToolTip(QStringLiteral("自動更新"));
    ck手前表示 = place<QCheckBox>(this, QStringLiteral("ck手前表示"), {4560, 60, 195, 195});
    ck手前表示->setToolTip(QStringLiteral("常に手前に表示"));
    // Only the tick box shows, whole, in the design's 13 pixels.
    for (QCheckBox* box : {ck自動更新, ck手前表示})
        box->setStyleSheet(QStringLiteral(
            "QCheckBox { spacing: 0px; } QCheckBox::indicator { width: 11px; height: 11px; }"));
    connect(ck自動更新, &QCheckBox::toggled, this, &Form1::ck自動更新_Click);
    connect(ck手前表示, &QCheckBox::toggled, this, &Form1::ck手前表示_Click);

    Text1 = place<QPlainTextEdit>(this, QStringLiteral("Text1"), {2040, 300, 1995, 1995});
    layOutChangedLinesOnly(*Text1);
    Text1->setPlainText(QStringLiteral("about:blank\r\n"));
    QFont textFont(drawnFamily(QStringLiteral("ＭＳ ゴシック")));
    textFont.setPointSizeF(8.25);
    Text1->setFont(quoteTextFont(textFont));
    QPalette textPalette = Text1->palette();
    textPalette.setColor(QPalette::Text, textPalette.color(QPalette::Disabled, QPalette::Text));
    Text1->setPalette(textPalette);
    Text1->viewport()->setMouseTracking(true);
    Text1->viewport()->installEventFilter(this);
    m_browser.Move(0, 300, 1995, 1995);
    WebBrowser1 = new BrowserArea(m_browser, m_settings, Text1, this);
    m_editor = new EditorDisguise(*this, m_settings, m_state, m_browser);

    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(10000); // until set-up reads RefTime, also when set-up stops early
    Timer2.setObjectName(QStringLiteral("Timer2"));
    Timer2.setInterval(1200);
    Timer3.setObjectName(QStringLiteral("Timer3"));
    Timer3.setInterval(100);
    m_keys = new KeysAndTimers(*this);
    connect(&Timer3, &QTimer::timeout, m_menus, &MenuRow::flattenUnlessCursorOnWindow);
    // The tick that takes the highlight away runs only while there is one: an idle program
    // wakes for nothing.
    connect(m_menus, &MenuRow::highlightChanged, this, [this](bool highlighted) {
        if (highlighted)
            Timer3.start();
        else
            Timer3.stop();
    });
    Timer1.start(); // Timer2 starts with an alarm
}

Form1::~Form1() = default;

Form2* Form1::miniWindow()
{
    return m_mini ? m_mini->get() : nullptr;
}

DlogConfig* Form1::settingsDialog()
{
    return m_settingsDialog ? m_settingsDialog->get() : nullptr;
}

void Form1::setSettingsDialog(OnDemand<DlogConfig>* dialog)
{
    m_settingsDialog = dialog;
    // The dialog's alarm page follows the code in the box; every opening reads it afresh.
    m_codeBox->setCodeFollower([this] {
        if (DlogConfig* made = madeSettingsDialog())
            made->Read_Alerm();
    });
}

void Form1::bringUpToDate(Form2& mini)
{
    if (m_miniLook)
        mini.applyQuoteLook(*m_miniLook);
    mini.ck自動更新->setChecked(ck自動更新->isChecked());
    m_editor->handTextOver(mini);
}

void Form1::InitForm()
{
    trapped(m_settings, u"InitForm", [&] {
        const QString position = m_settings.text(Position);
        if (position.isEmpty()) {
            moveToTwips(3000, 3000, 6000, 5000);
        } else {
            const QStringList parts = position.split(u' ');
            if (positionPart(parts, 0) != twipsOf(x())) {
                const QRect saved(positionPart(parts, 0), positionPart(parts, 1),
                                  positionPart(parts, 2), positionPart(parts, 3));
                if (onSomeScreen(saved))
                    moveToTwips(saved.x(), saved.y(), saved.width(), saved.height());
                else
                    moveToTwips(3000, 3000, 6000, 5000);
            }
        }
        defaultNumber(m_settings, Transparency, 255);
        m_codeBox->fillFromStock();

        defaultText(m_settings, TF1_Font, QStringLiteral("ＭＳ ゴシック"));
        defaultText(m_settings, TF1_Color, QStringLiteral("12632256"));
        defaultNumber(m_settings, TF1_Size, 10);
        defaultText(m_settings, TF2_Font, QStringLiteral("ＭＳ Ｐゴシック"));
        defaultText(m_settings, TF2_Color, QStringLiteral("0"));
        defaultNumber(m_settings, TF2_Size, 10);

        const bool editor = m_state.DisplayMode == EditorView;
        QFont font(drawnFamily(m_settings.text(editor ? TF2_Font : TF1_Font)),
                   m_settings.number(editor ? TF2_Size : TF1_Size));
        if (!editor)
            font = quoteTextFont(font);
        const QColor colour =
            twips::colourFromNumber(m_settings.text(editor ? TF2_Color : TF1_Color));
        Text1->setFont(font);
        QPalette palette = Text1->palette();
        palette.setColor(QPalette::Text, colour);
        Text1->setPalette(palette);
        if (!editor) {
            m_miniLook = TextLook{font, colour};
            if (Form2* mini = madeMiniWindow())
                mini->applyQuoteLook(*m_miniLook);
        }

        defaultNumber(m_settings, RefTime, 10000);
        Timer1.setInterval(m_settings.number(RefTime));

        // A changed value runs the box's click handling, so auto refresh and topmost follow.
        ck自動更新->setChecked(m_settings.number(AutoRef) == 1);
        ck手前表示->setChecked(m_settings.number(WinPos) == 1);

        defaultText(m_settings, Title, QStringLiteral("無題"));
        setWindowTitle(m_settings.text(Title));

        if (!m_browser.Visible())
            m_browser.Navigate(QStringLiteral("about:blank"));

        m_menus->flatten();
    });
}

void Form1::InitStockCB()
{
    trapped(m_settings, u"InitStockCB", [&] { m_codeBox->fitList(); });
}

void Form1::Form_Resize()
{
    m_state.AlarmFlag = false; // a resize stops the alarm flashing
    if (isMinimized()) {
        if (DlogConfig* dialog = madeSettingsDialog())
            dialog->hide();
        return;
    }
    const int width = twipsOf(this->width());
    const int height = twipsOf(this->height());
    if (width == 0 || height == 0)
        return;
    trapped(m_settings, u"Form_Resize", [&] {
        // The text box and the browser share the area below the menu row; the browser stays
        // behind the text box unless something brings it forward.
        Text1->setGeometry(twips::toPixels(QRect(0, 300, width, height - 300)));
        m_browser.Move(0, 300, width, height - 300);
        const bool editor = m_state.DisplayMode == EditorView;
        m_browser.setVisible(!editor);
        m_menus->showAll();
        // The editor shows all four menus whatever the width; its right-hand controls are hidden.
        if (editor)
            return;
        m_menus->fitToWidth(width);
        if (width > 1800) {
            const auto moveTo = [](QWidget* control, int left, int top) {
                control->move(twips::toPixels(left), twips::toPixels(top));
            };
            moveTo(StockCB, width - 1900, 0);
            moveTo(btnMain, width - 1200, 0);
            moveTo(btnLink, width - 840, 0);
            moveTo(ck自動更新, width - 400, 60);
            moveTo(ck手前表示, width - 200, 60);
        }
    });
}

void Form1::btnMain_Click()
{
    CommandContext context = commandContext();
    ombra::btnMain_Click(context);
}

void Form1::btnLink_Click()
{
    CommandContext context = commandContext();
    ombra::btnLink_Click(context);
}

void Form1::リスト表示()
{
    CommandContext context = commandContext();
    ombra::リスト表示(context);
}

void Form1::openOrderPage(OrderPage page)
{
    CommandContext context = commandContext();
    ombra::openOrderPage(context, m_browser, page);
}

void Form1::Change_Editer()
{
    m_editor->Change_Editer();
}

void Form1::LabBTN_Click(int index)
{
    if (index != 1 && m_state.DisplayMode == EditorView) {
        // In the editor view only Edit works.
        Show_CriticalError(
            this, QStringLiteral("A Critical Error occurred. Do you quit the application?"));
        return;
    }
    ErrorState error;
    try {
        LabBack[index]->raise();
        LabBTN[index]->raise();
        if (index != 1)
            Flash_Control(*LabBack[index]);
        switch (index) {
        case 0:
            // Back to the quote view first, then the login unless one is running.
            m_browser.setVisible(false);
            m_state.DisplayMode = EditorView;
            Change_Editer();
            if (m_state.BusyFlag)
                return;
            if (DlogUser* login = m_loginDialog ? m_loginDialog->get() : nullptr)
                login->showModal(this);
            break;
        case 1:
            Change_Editer();
            break;
        case 2:
            // The page behind shows while the text box is hidden.
            if (Text1->isVisible()) {
                Text1->hide();
                Text1->setPlainText(m_state.QuoteText);
            } else {
                Text1->show();
                Text1->raise();
            }
            break;
        case 3:
            toggleSettingsDialog();
            break;
        default:
            break;
        }
    } catch (const OmbraError& e) {
        error = e.state();
    }
    Trace_Error(m_settings, error, u"LabBTN_Click");
}

void Form1::toggleSettingsDialog()
{
    DlogConfig* dialog = settingsDialog();
    if (!dialog)
        return;
    if (dialog->isVisible()) {
        dialog->hide();
        return;
    }
    // Beside the main window: right of it when the dialog fits there, else left of it, else
    // against the screen's right edge.
    const QRect screen = this->screen()->geometry();
    const int screenWidth = twipsOf(screen.x() + screen.width());
    const int dialogWidth = twipsOf(dialog->frameGeometry().width());
    const QRect outer = frameGeometry();
    const int left = twipsOf(outer.x());
    const int top = twipsOf(outer.y());
    const int width = twipsOf(outer.width());
    int dialogLeft = screenWidth - dialogWidth;
    if (screenWidth - dialogWidth > left + width)
        dialogLeft = left + width;
    else if (left > dialogWidth)
        dialogLeft = left - dialogWidth;
    dialog->move(twips::toPixels(dialogLeft), twips::toPixels(top));
    // The current settings and the alarms of the code in the box, with this window's switches.
    dialog->INI_To_Form();
    dialog->Read_Alerm();
    dialog->ck手前表示->setChecked(ck手前表示->isChecked());
    dialog->ck自動更新->setChecked(ck自動更新->isChecked());
    Set_手前表示(*dialog, ck手前表示->isChecked() ? 1 : 0);
    dialog->show();
}

void Form1::ck自動更新_Click()
{
    const bool on = ck自動更新->isChecked();
    m_settings.setNumber(AutoRef, on ? 1 : 0);
    if (Form2* mini = madeMiniWindow())
        mini->ck自動更新->setChecked(on); // its own handling finds this box already set
}

void Form1::ck手前表示_Click()
{
    const qint16 value = ck手前表示->isChecked() ? 1 : 0;
    m_settings.setNumber(WinPos, value);
    Set_手前表示(*this, value);
}

QString Form1::positionText() const
{
    // Left and top of the outer window; the client size plus the frame the window is restored with.
    return QStringLiteral("%1 %2 %3 %4")
        .arg(twipsOf(x()))
        .arg(twipsOf(y()))
        .arg(twipsOf(width()) + 120)
        .arg(twipsOf(height()) + 405);
}

QString Form1::stockText() const
{
    return codeEntries().join(u' ');
}

void Form1::stopTimers()
{
    Timer1.stop();
    Timer2.stop();
    Timer3.stop();
}

void Form1::bringText1ToFront()
{
    Text1->raise();
}

void Form1::showWaitStatus(const QString& line)
{
    setText1(line);
}

bool Form1::searchEnabled() const
{
    return btnMain->isEnabled();
}

void Form1::setSearchEnabled(bool enabled)
{
    btnMain->setEnabled(enabled);
}

bool Form1::boardEnabled() const
{
    return btnLink->isEnabled();
}

void Form1::setBoardEnabled(bool enabled)
{
    btnLink->setEnabled(enabled);
}

QString Form1::codeText() const
{
    return StockCB->currentText();
}

QStringList Form1::codeEntries() const
{
    QStringList codes;
    for (int i = 0; i < StockCB->count(); ++i)
        codes << StockCB->itemText(i);
    return codes;
}

void Form1::setCodeEntries(const QStringList& entries)
{
    StockCB->clear();
    StockCB->addItems(entries);
}

void Form1::selectCodeEntry(int index)
{
    // Each search of the code shown selects it again; the box is left as it is then.
    if (StockCB->currentIndex() != index || StockCB->currentText() != StockCB->itemText(index))
        StockCB->setCurrentIndex(index);
}

void Form1::codeEntriesChanged()
{
    InitStockCB();
}

void Form1::showStatus(const QString& text)
{
    replacePlainText(*Text1, text);
}

void Form1::setAutoRefresh(bool on)
{
    ck自動更新->setChecked(on);
}

QString Form1::text1() const
{
    return Text1->toPlainText();
}

void Form1::setText1(const QString& text)
{
    replacePlainText(*Text1, text);
    // An alarm is raised only while a page is read, which always ends by showing a text.
    if (m_state.AlarmFlag)
        m_keys->alarmRaised();
}

void Form1::setLinkEnabled(bool enabled)
{
    setBoardEnabled(enabled);
}

void Form1::setAutoRefreshChecked(bool checked)
{
    setAutoRefresh(checked);
}

QString Form1::stockCodeText() const
{
    return codeText();
}

void Form1::setStockToolTip(const QString& name)
{
    if (StockCB->toolTip() != name) // each refresh of the stock names it again
        StockCB->setToolTip(name);
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched == windowHandle()) {
        // Every key for the window or its controls; from the page shown in the browser area only
        // the window's own keys, so the user's typing, Enter included, stays with the page while
        // Esc still hides it at once.
        const auto& key = *static_cast<QKeyEvent*>(event);
        QWidget* focus = QApplication::focusWidget();
        if (!focus || focus->window() != this)
            focus = this;
        if (!WebBrowser1->isAncestorOf(focus) || KeysAndTimers::isWindowKey(key))
            return m_keys->Form_KeyDown(key, focus);
    } else if (event->type() == QEvent::MouseMove && watched == Text1->viewport()) {
        m_menus->flatten();
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
    else if (event->type() == QEvent::WindowStateChange && isMinimized())
        Form_Resize();
}

void Form1::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (m_unloadHandler)
        std::exchange(m_unloadHandler, {})();
}

void Form1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    watchWindowKeys();
}

bool Form1::event(QEvent* event)
{
    // The first page shown in the browser area gives the window a new native window for the
    // browser's drawing; its keys are watched there from then on.
    if (event->type() == QEvent::WinIdChange && windowHandle())
        watchWindowKeys();
    return QWidget::event(event);
}

void Form1::watchWindowKeys()
{
    // The window sees every key before the control with the focus does.
    windowHandle()->removeEventFilter(this);
    windowHandle()->installEventFilter(this);
}

void Form1::mouseMoveEvent(QMouseEvent* event)
{
    m_menus->flatten();
    QWidget::mouseMoveEvent(event);
}

void Form1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void Form1::Form_Activate()
{
    update();
    Set_不透明度(*this, m_settings, m_state);
    if (isVisible())
        Set_手前表示(*this, ck手前表示->isChecked() ? 1 : 0);
}

void Form1::moveToTwips(int left, int top, int width, int height)
{
    // The settings hold the outer size; the frame is 120 twips wide and 405 high in all.
    move(twips::toPixels(left), twips::toPixels(top));
    resize(qMax(1, twips::toPixels(width - 120)), qMax(1, twips::toPixels(height - 405)));
}

CommandContext Form1::commandContext()
{
    return {m_state, m_settings, m_quote, m_transport, *this};
}

} // namespace ombra
