// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/main/form1.h"

#include "broker/web_browser.h"
#include "core/app_state.h"
#include "core/settings.h"
#include "core/trace.h"
#include "ui/main/browser_area.h"
#include "ui/main/editor_disguise.h"
#include "ui/mini/form2.h"
#include "ui/text_look.h"
#include "ui/twips.h"
#include "ui/window_services.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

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

} // namespace

Form1::Form1(Settings& settings, AppState& state, WebBrowser& browser)
    : m_settings(settings)
    , m_state(state)
    , m_browser(browser)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    resize(twips::toPixels(QSize(4830, 2310)));

    const std::array<QRect, 4> wordPlaces{
        {{60, 60, 375, 195}, {480, 60, 345, 195}, {900, 60, 420, 195}, {1380, 60, 315, 195}}};
    const std::array<QRect, 4> platePlaces{
        {{15, 15, 435, 270}, {420, 15, 435, 270}, {840, 15, 495, 270}, {1320, 15, 420, 270}}};
    const std::array<QString, 4> words{QStringLiteral("&File"), QStringLiteral("&Edit"),
                                       QStringLiteral("&View"), QStringLiteral("&Set")};
    for (int i = 0; i < 4; ++i) {
        LabBack[i] = place<QLabel>(this, QStringLiteral("LabBack(%1)").arg(i), platePlaces[i]);
        LabBack[i]->setFrameShape(QFrame::Box);
        LabBTN[i] = place<QLabel>(this, QStringLiteral("LabBTN(%1)").arg(i), wordPlaces[i]);
        LabBTN[i]->setText(words[i]);
    }

    StockCB = place<QComboBox>(this, QStringLiteral("StockCB"), {2820, 0, 735, 300});
    StockCB->setEditable(true);
    StockCB->setInsertPolicy(QComboBox::NoInsert);
    StockCB->setToolTip(QStringLiteral("コードを入力してください。"));

    btnMain = place<QPushButton>(this, QStringLiteral("btnMain"), {3540, 0, 375, 315});
    btnMain->setText(QStringLiteral("\\"));
    btnMain->setToolTip(QStringLiteral("詳細"));
    btnLink = place<QPushButton>(this, QStringLiteral("btnLink"), {3900, 0, 375, 315});
    btnLink->setText(QStringLiteral("$"));
    btnLink->setToolTip(QStringLiteral("気配"));
    btnLink->setEnabled(false);
    for (QPushButton* button : {btnMain, btnLink})
        button->setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 9));

    ck自動更新 = place<QCheckBox>(this, QStringLiteral("ck自動更新"), {4320, 60, 195, 195});
    ck自動更新->setToolTip(QStringLiteral("自動更新"));
    ck手前表示 = place<QCheckBox>(this, QStringLiteral("ck手前表示"), {4560, 60, 195, 195});
    ck手前表示->setToolTip(QStringLiteral("常に手前に表示"));

    Text1 = place<QPlainTextEdit>(this, QStringLiteral("Text1"), {2040, 300, 1995, 1995});
    Text1->setPlainText(QStringLiteral("about:blank\r\n"));
    m_browser.Move(0, 300, 1995, 1995);
    WebBrowser1 = new BrowserArea(m_browser, m_settings, Text1, this);
    m_editor = new EditorDisguise(*this, m_settings, m_state, m_browser);
    connect(ck自動更新, &QCheckBox::toggled, this, &Form1::ck自動更新_Click);
    connect(ck手前表示, &QCheckBox::toggled, this, &Form1::ck手前表示_Click);

    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer2.setObjectName(QStringLiteral("Timer2"));
    Timer2.setInterval(1200);
    Timer3.setObjectName(QStringLiteral("Timer3"));
    Timer3.setInterval(100);
}

Form1::~Form1() = default;

void Form1::InitForm()
{
    trapped(m_settings, u"InitForm", [&] {
        const QString position = m_settings.text(Position);
        if (position.isEmpty()) {
            moveToTwips(3000, 3000, 6000, 5000);
        } else {
            const QStringList parts = position.split(u' ');
            if (positionPart(parts, 0) != twips::fromPixels(x()))
                moveToTwips(positionPart(parts, 0), positionPart(parts, 1), positionPart(parts, 2),
                            positionPart(parts, 3));
        }
        defaultNumber(m_settings, Transparency, 255);
        fillStockList();

        defaultText(m_settings, TF1_Font, QStringLiteral("ＭＳ ゴシック"));
        defaultText(m_settings, TF1_Color, QStringLiteral("12632256"));
        defaultNumber(m_settings, TF1_Size, 10);
        defaultText(m_settings, TF2_Font, QStringLiteral("ＭＳ Ｐゴシック"));
        defaultText(m_settings, TF2_Color, QStringLiteral("0"));
        defaultNumber(m_settings, TF2_Size, 10);

        const bool editor = m_state.DisplayMode == EditorView;
        const QFont font(m_settings.text(editor ? TF2_Font : TF1_Font),
                         m_settings.number(editor ? TF2_Size : TF1_Size));
        const QColor colour =
            twips::colourFromNumber(m_settings.text(editor ? TF2_Color : TF1_Color));
        Text1->setFont(font);
        QPalette palette = Text1->palette();
        palette.setColor(QPalette::Text, colour);
        Text1->setPalette(palette);
        if (!editor && m_mini)
            m_mini->applyQuoteLook({font, colour});

        defaultNumber(m_settings, RefTime, 10000);
        Timer1.setInterval(m_settings.number(RefTime));

        ck自動更新->setChecked(m_settings.number(AutoRef) == 1);
        ck手前表示->setChecked(m_settings.number(WinPos) == 1);

        defaultText(m_settings, Title, QStringLiteral("無題"));
        setWindowTitle(m_settings.text(Title));

        if (!m_browser.Visible())
            m_browser.Navigate(QStringLiteral("about:blank"));

        for (QLabel* plate : LabBack) {
            plate->setFrameShape(QFrame::NoFrame);
            plate->setBackgroundRole(QPalette::Button);
        }
    });
}

void Form1::InitStockCB()
{
    trapped(m_settings, u"InitStockCB", [&] {
        // The open list shows every entry at once.
        StockCB->setMaxVisibleItems(qMax(1, StockCB->count()));
        StockCB->lineEdit()->setMaxLength(4);
    });
}

QString Form1::positionText() const
{
    // Left and top of the outer window; the client size plus the frame the window is restored with.
    return QStringLiteral("%1 %2 %3 %4")
        .arg(twips::fromPixels(x()))
        .arg(twips::fromPixels(y()))
        .arg(twips::fromPixels(width()) + 120)
        .arg(twips::fromPixels(height()) + 405);
}

QString Form1::stockText() const
{
    QStringList codes;
    for (int i = 0; i < StockCB->count(); ++i)
        codes << StockCB->itemText(i);
    return codes.join(u' ');
}

void Form1::stopTimers()
{
    Timer1.stop();
    Timer2.stop();
    Timer3.stop();
}

void Form1::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
}

void Form1::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (m_unloadHandler)
        std::exchange(m_unloadHandler, {})();
}

void Form1::bringText1ToFront()
{
    Text1->raise();
}

void Form1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void Form1::Form_Resize()
{
    m_state.AlarmFlag = false; // a resize stops the alarm flashing
    if (isMinimized())
        return;
    trapped(m_settings, u"Form_Resize", [&] {
        const int width = twips::fromPixels(this->width());
        const int height = twips::fromPixels(this->height());
        if (width == 0 || height == 0)
            return;
        // The text box and the browser share the area below the menu row; the browser stays
        // behind the text box unless something brings it forward.
        Text1->setGeometry(twips::toPixels(QRect(0, 300, width, height - 300)));
        m_browser.Move(0, 300, width, height - 300);
        m_browser.setVisible(m_state.DisplayMode != EditorView);
    });
}

void Form1::Change_Editer()
{
    m_editor->Change_Editer();
}

void Form1::ck自動更新_Click()
{
    const bool on = ck自動更新->isChecked();
    m_settings.setNumber(AutoRef, on ? 1 : 0);
    if (m_mini)
        m_mini->ck自動更新->setChecked(on); // its own handling finds this box already set
}

void Form1::ck手前表示_Click()
{
    const qint16 value = ck手前表示->isChecked() ? 1 : 0;
    m_settings.setNumber(WinPos, value);
    Set_手前表示(*this, value);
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

void Form1::fillStockList()
{
    int selected = StockCB->currentIndex();
    if (selected < 0 && !StockCB->currentText().isEmpty()) {
        for (int i = 0; i < StockCB->count(); ++i)
            if (StockCB->itemText(i) == StockCB->currentText())
                selected = i;
    }
    StockCB->clear();
    for (const QString& code : m_settings.text(Stock).split(u' ', Qt::SkipEmptyParts))
        StockCB->addItem(code);
    StockCB->setCurrentIndex(selected < StockCB->count() ? selected : -1);
}

} // namespace ombra
