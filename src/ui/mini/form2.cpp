// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/mini/form2.h"

#include "core/app_state.h"
#include "core/settings.h"
#include "core/trace.h"
#include "ui/main/form1.h"
#include "ui/plain_text_update.h"
#include "ui/settings/dlog_config.h"
#include "ui/text_look.h"
#include "ui/twips.h"
#include "ui/window_services.h"
#include "ui/windows_fonts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

namespace ombra {

namespace {

template <typename Widget>
Widget* place(QWidget* parent, const QString& name, QRect twipsRect, const QString& toolTip)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(name);
    widget->setGeometry(twips::toPixels(twipsRect));
    widget->setToolTip(toolTip);
    return widget;
}

bool isListView(qint16 mode)
{
    return mode == ListView1 || mode == ListView2 || mode == ListView3;
}

// Minimised once, a native window keeps "start minimised" among its hints to the window
// manager, which then maps it so whenever it is shown again. Leaving the minimised state afresh
// clears that. The widget itself never sees the state, which would hide the settings dialog.
void clearStartMinimised(QWidget& window)
{
    if (QWindow* native = window.windowHandle()) {
        native->setWindowStates(Qt::WindowMinimized);
        native->setWindowStates(Qt::WindowNoState);
    }
}

// Lets the window system put a window on the screen, for at most a second; user input waits.
void waitUntilExposed(QWidget& window)
{
    QElapsedTimer waited;
    waited.start();
    while (window.windowHandle() && !window.windowHandle()->isExposed() && waited.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
}

} // namespace

Form2::Form2(Settings& settings, AppState& state)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool) // a tool window has no taskbar button
    , m_settings(settings)
    , m_state(state)
{
    setObjectName(QStringLiteral("Form2"));
    QFont formFont(drawnFamily(QStringLiteral("MS UI Gothic")), 9);
    formFont.setBold(true);
    setFont(formFont);

    Text1 = place<QPlainTextEdit>(this, QStringLiteral("Text1"), {60, 60, 1935, 1935}, {});
    layOutChangedLinesOnly(*Text1);
    Text1->setFrameShape(QFrame::NoFrame);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text1->setReadOnly(true);
    QFont textFont(drawnFamily(QStringLiteral("MS UI Gothic")));
    textFont.setPointSizeF(9.75);
    TextLook{quoteTextFont(textFont), QColor(0xE0, 0xE0, 0xE0)}.applyTo(*Text1);
    Text1->setPlainText(QStringLiteral("about:blank\r\n"));

    // The three controls lie over the text's top-right corner, in front of it.
    btnメインウィンドウ表示 =
        place<QPushButton>(this, QStringLiteral("btnメインウィンドウ表示"), {1440, 60, 180, 180},
                           QStringLiteral("メインウィンドウ表示"));
    ck自動更新 = place<QCheckBox>(this, QStringLiteral("ck自動更新"), {1600, 60, 195, 195},
                                  QStringLiteral("自動更新"));
    ck手前表示 = place<QCheckBox>(this, QStringLiteral("ck手前表示"), {1800, 60, 195, 195},
                                  QStringLiteral("常に手前に表示"));
    ck手前表示->setChecked(true);
    // Only the tick box shows, drawn whole in the 13 pixels of its place.
    for (QCheckBox* box : {ck自動更新, ck手前表示})
        box->setStyleSheet(QStringLiteral("QCheckBox { spacing: 0px; }"
                                          "QCheckBox::indicator { width: %1px; height: %1px; }")
                               .arg(box->height()));
    setWindowFlag(Qt::WindowStaysOnTopHint, true); // as its ticked box says, before it is shown

    moveToTwips(14625, 10500, 2070, 2070);

    // The window sees the keys before its controls; dragging and clicks come from the text.
    for (QWidget* watched : std::initializer_list<QWidget*>{this, Text1, ck自動更新, ck手前表示,
                                                            btnメインウィンドウ表示})
        watched->installEventFilter(this);
    Text1->viewport()->installEventFilter(this);

    connect(btnメインウィンドウ表示, &QPushButton::clicked, this,
            &Form2::btnメインウィンドウ表示_Click);
    connect(ck自動更新, &QCheckBox::toggled, this, &Form2::ck自動更新_Click);
    connect(ck手前表示, &QCheckBox::toggled, this, &Form2::ck手前表示_Click);
}

void Form2::setWindows(Form1* main, OnDemand<DlogConfig>* settingsDialog)
{
    m_main = main;
    m_settingsDialog = settingsDialog;
}

void Form2::applyQuoteLook(const TextLook& look)
{
    look.applyTo(*Text1);
}

void Form2::moveToTwips(int left, int top, int width, int height)
{
    move(twips::toPixels(left), twips::toPixels(top));
    resize(qMax(1, twips::toPixels(width)), qMax(1, twips::toPixels(height)));
}

void Form2::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
}

void Form2::closeEvent(QCloseEvent* event)
{
    event->accept();
    Form_Unload();
}

void Form2::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

bool Form2::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress)
        return Form_KeyDown(static_cast<QKeyEvent*>(event)->key());
    if (watched != Text1->viewport())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        Text1_MouseDown(*static_cast<QMouseEvent*>(event));
        return false;
    case QEvent::MouseMove:
        if (!m_dragging)
            return false;
        Text1_MouseMove(*static_cast<QMouseEvent*>(event));
        return true; // the window moves; the text is not selected
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        Text1_Click();
        return false;
    case QEvent::MouseButtonDblClick:
        Text1_DblClick();
        return true;
    default:
        return false;
    }
}

void Form2::Form_Activate()
{
    update();
    m_state.AppliedOpacity = 0; // the opacity is applied to this window afresh
    Set_不透明度(*this, m_settings, m_state);
    if (isVisible())
        Set_手前表示(*this, ck手前表示->isChecked() ? 1 : 0);
    Text1->setFocus();
}

void Form2::Form_Resize()
{
    const int width = twips::fromPixels(this->width());
    if (width == 0)
        return;
    // Slightly above the top edge, sizes kept.
    ck手前表示->move(twips::toPixels(width - 200), twips::toPixels(-10));
    ck自動更新->move(twips::toPixels(width - 380), twips::toPixels(-10));
    btnメインウィンドウ表示->move(twips::toPixels(width - 560), twips::toPixels(-10));
    Text1->setGeometry(0, 0, this->width(), height());
}

void Form2::Form_Unload()
{
    trapped(m_settings, u"Form_Unload", [&] {
        // Unloading the main window ends the program; while it is already ending this does nothing.
        if (m_unloadHandler)
            m_unloadHandler();
    });
}

bool Form2::Form_KeyDown(int keyCode)
{
    bool swallowed = false;
    trapped(m_settings, u"Form_KeyDown", [&] {
        if (keyCode >= Qt::Key_F1 && keyCode <= Qt::Key_F12) {
            DoFunctionKey(keyCode - Qt::Key_F1);
            swallowed = true;
        } else if (keyCode == Qt::Key_Escape) {
            Form_Unload();
            swallowed = true;
        }
    });
    return swallowed;
}

void Form2::DoFunctionKey(int index)
{
    // No editor-view refusals here: the mini window never shows the editor view. Requests are
    // the main window's.
    switch (index) {
    case 3:
        toggleSettingsDialog();
        break;
    case 4: // refresh now
        if (!m_main)
            break;
        if (m_state.DisplayMode == StockView)
            m_main->btnMain_Click();
        else if (m_state.DisplayMode == BoardView)
            m_main->btnLink_Click();
        break;
    case 5:
    case 6:
    case 7: // registered lists 1 to 3
        if (!m_main)
            break;
        m_state.DisplayMode = qint16(ListView1 + index - 5);
        m_main->リスト表示();
        break;
    default:
        break; // F1 to F3 and F9 to F12 do nothing; order pages are the main window's
    }
}

void Form2::toggleSettingsDialog()
{
    DlogConfig* dialog = m_settingsDialog ? m_settingsDialog->get() : nullptr;
    if (!dialog)
        return;
    if (dialog->isVisible()) {
        dialog->hide();
        return;
    }
    // Beside the mini window: right of it if there is room, else left of it with a gap of 50
    // twips when more than 150 twips remain there, else against the screen's right edge.
    const int screenWidth = twips::fromPixels(screen()->geometry().width());
    const int dialogWidth = twips::fromPixels(dialog->frameGeometry().width());
    const int left = twips::fromPixels(x());
    const int top = twips::fromPixels(y());
    const int width = twips::fromPixels(this->width());
    int dialogLeft = screenWidth - dialogWidth;
    if (screenWidth - dialogWidth > left + width)
        dialogLeft = left + width;
    else if (left - 150 > dialogWidth)
        dialogLeft = left - dialogWidth - 50;
    dialog->move(twips::toPixels(dialogLeft), twips::toPixels(top));
    // The current settings and the code's alarms; the dialog's own always-on-top box is left.
    dialog->INI_To_Form();
    dialog->Read_Alerm();
    dialog->ck自動更新->setChecked(ck自動更新->isChecked());
    Set_手前表示(*dialog, ck手前表示->isChecked() ? 1 : 0);
    dialog->show();
}

void Form2::Text1_MouseDown(const QMouseEvent& event)
{
    if (event.button() != Qt::LeftButton)
        return;
    const QPointF inText = event.position();
    m_dragX = qRound(inText.x() * twips::PerPixel);
    m_dragY = qRound(inText.y() * twips::PerPixel);
    m_dragging = true;
}

void Form2::Text1_MouseMove(const QMouseEvent& event)
{
    // The pointer's place inside the text box as it is now: the window follows it, so the
    // pointer comes back to the spot where the button went down.
    const QPointF inText = Text1->viewport()->mapFromGlobal(event.globalPosition());
    const int dx = qRound(inText.x() * twips::PerPixel) - m_dragX;
    const int dy = qRound(inText.y() * twips::PerPixel) - m_dragY;
    move(x() + twips::toPixels(dx), y() + twips::toPixels(dy));
}

void Form2::Text1_Click()
{
    m_state.AlarmFlag = false; // a click stops the alarm flashing at once
}

void Form2::Text1_DblClick()
{
    if (!m_main)
        return;
    hide();
    if (DlogConfig* dialog = madeSettingsDialog())
        dialog->hide();
    moveMainWindowHere();
    Set_手前表示(*m_main, qint16(m_settings.number(SettingKey::WinPos)));
    // Only its taskbar button shows. It is minimised once the window manager has it on the
    // screen: asked earlier, an X11 window manager may show it in full all the same.
    clearStartMinimised(*m_main);
    m_main->show();
    waitUntilExposed(*m_main);
    m_main->showMinimized();
}

void Form2::btnメインウィンドウ表示_Click()
{
    if (!m_main)
        return;
    hide();
    moveMainWindowHere();
    clearStartMinimised(*m_main);
    m_main->showNormal();
    m_main->activateWindow(); // shown, it is the active window, as the mini window was
}

void Form2::moveMainWindowHere()
{
    // The main window's text area comes where this window was; a maximised window stays.
    if (m_main->isMaximized())
        return;
    const int left = twips::fromPixels(x()) - 100;
    const int top = twips::fromPixels(y()) - (isListView(m_state.DisplayMode) ? 490 : 690);
    m_main->move(twips::toPixels(left), twips::toPixels(top > 0 ? top : 0));
}

void Form2::ck自動更新_Click()
{
    const bool on = ck自動更新->isChecked();
    m_settings.setNumber(SettingKey::AutoRef, on ? 1 : 0);
    if (m_main)
        m_main->ck自動更新->setChecked(on); // its own handling finds this box already set
}

void Form2::ck手前表示_Click()
{
    // Its own switch, for itself and the settings dialog; the main window keeps its own.
    const qint16 value = ck手前表示->isChecked() ? 1 : 0;
    Set_手前表示(*this, value);
    // A dialog made later gets the box's value when this window opens it.
    if (DlogConfig* dialog = madeSettingsDialog())
        Set_手前表示(*dialog, value);
}

} // namespace ombra
