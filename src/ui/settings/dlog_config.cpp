// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/settings/dlog_config.h"

#include "core/app_state.h"
#include "core/numbers.h"
#include "core/profile_file.h"
#include "core/settings.h"
#include "core/trace.h"
#include "ui/main/form1.h"
#include "ui/mini/form2.h"
#include "ui/settings/alarm_overview.h"
#include "ui/settings/alarm_rows.h"
#include "ui/settings/config_apply.h"
#include "ui/settings/config_mapping.h"
#include "ui/settings/list_actions.h"
#include "ui/settings/typing_limit.h"
#include "ui/settings/up_down_control.h"
#include "ui/twips.h"
#include "ui/window_services.h"
#include "ui/windows_fonts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>

namespace ombra {

namespace {

using enum SettingKey;

constexpr int AlarmTab = 3;
// The window's outer size; the fixed dialog border takes 90 twips across and 390 down.
constexpr QSize OuterSize(4305, 3645);
// The frames' height: one row more than the three of the old layout, for the refresh choices
// below the opacity slider.
constexpr int FrameHeight = 2055;
constexpr QSize BorderSize(90, 390);

const QString Typeface = QStringLiteral("ＭＳ Ｐゴシック");

template <typename Widget>
Widget* place(QWidget* parent, const QString& name, QRect twipsRect, const QString& text = {})
{
    auto* widget = new Widget(parent);
    widget->setObjectName(name);
    widget->setGeometry(twips::toPixels(twipsRect));
    if constexpr (requires { widget->setText(text); })
        if (!text.isEmpty())
            widget->setText(text);
    return widget;
}

QLabel* label(QWidget* parent, const QString& name, QRect twipsRect, const QString& text,
              Qt::Alignment horizontal = Qt::AlignRight)
{
    auto* label = place<QLabel>(parent, name, twipsRect, text);
    label->setAlignment(horizontal | Qt::AlignTop);
    return label;
}

QPushButton* button(QWidget* parent, const QString& name, QRect twipsRect, const QString& text)
{
    auto* button = place<QPushButton>(parent, name, twipsRect, text);
    button->setAutoDefault(false); // Enter moves on; it never presses a button
    return button;
}

// A drop-down list whose text cannot be typed.
QComboBox* list(QWidget* parent, const QString& name, QRect twipsRect)
{
    auto* box = place<QComboBox>(parent, name, twipsRect);
    // The narrow lists (" 10" in 41 pixels) need the room the style's margins would take.
    box->setStyleSheet(QStringLiteral("QComboBox { padding-left: 2px; padding-right: 0px; }"
                                      "QComboBox::drop-down { width: 14px; }"));
    return box;
}

// A check box as tall as its indicator needs, centred on its place.
QCheckBox* checkBox(QWidget* parent, const QString& name, QRect twipsRect, const QString& text)
{
    auto* box = place<QCheckBox>(parent, name, twipsRect, text);
    const int missing = box->sizeHint().height() - box->height();
    if (missing > 0)
        box->setGeometry(box->geometry().adjusted(0, -missing / 2, 0, missing - missing / 2));
    return box;
}

QLineEdit* textBox(QWidget* parent, const QString& name, QRect twipsRect)
{
    return place<QLineEdit>(parent, name, twipsRect);
}

} // namespace

DlogConfig::DlogConfig(DlogConfigContext context)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint)
    , m_context(std::move(context))
{
    setObjectName(QStringLiteral("DlogConfig"));
    setWindowTitle(QStringLiteral("Config"));
    QFont formFont(drawnFamily(Typeface));
    formFont.setPointSizeF(9.75);
    setFont(formFont);
    // Sized before it is first loaded: the opening windows place it by its width.
    setFixedSize(twips::toPixels(OuterSize - BorderSize));

    TabStrip = place<QTabBar>(this, QStringLiteral("TabStrip"), {120, 120, 3975, 300});
    TabStrip->setDrawBase(false);
    TabStrip->setExpanding(false);
    for (const char16_t* caption : {u"基本", u"拡張", u"ｴﾃﾞｨﾀ", u"ｱﾗｰﾑ", u"ﾘｽﾄ"})
        TabStrip->addTab(QString::fromUtf16(caption));
    // The strip's page, on which the frames and the two buttons lie.
    auto* page = place<QFrame>(this, QStringLiteral("TabPage"), {120, 405, 3975, 2730});
    page->setFrameShape(QFrame::StyledPanel);
    page->lower();

    for (int i = 0; i < 5; ++i) {
        frmTabStrip[i] = place<QFrame>(this, QStringLiteral("frmTabStrip(%1)").arg(i),
                                       {240, 420, 3675, FrameHeight});
        frmTabStrip[i]->setFont(QFont(drawnFamily(Typeface), 9));
        frmTabStrip[i]->setAutoFillBackground(true);
    }
    buildBasicTab(frmTabStrip[0]);
    buildExtendedTab(frmTabStrip[1]);
    buildEditorTab(frmTabStrip[2]);
    buildAlarmTab(frmTabStrip[3]);
    buildListTab(frmTabStrip[4]);

    btn適用 =
        button(this, QStringLiteral("btn適用"), {1440, 2580, 1215, 375}, QStringLiteral("適用"));
    btn閉じる = button(this, QStringLiteral("btn閉じる"), {2700, 2580, 1215, 375},
                       QStringLiteral("閉じる"));

    m_alarmRows = std::make_unique<AlarmRows>(*this);
    m_apply = std::make_unique<ConfigApply>(*this);
    m_listActions = std::make_unique<ListActions>(*this);
    connect(TabStrip, &QTabBar::currentChanged, this, &DlogConfig::TabStrip_Click);

    // Key preview: the dialog sees every key before the control with the focus.
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

DlogConfig::~DlogConfig() = default;

void DlogConfig::buildBasicTab(QFrame* frame)
{
    ck自動更新 = checkBox(frame, QStringLiteral("ck自動更新"), {300, 300, 1155, 195},
                          QStringLiteral("自動更新"));
    ck自動更新->setToolTip(QStringLiteral("自動更新"));
    LabConfig[0] = label(frame, QStringLiteral("LabConfig(0)"), {1500, 300, 795, 195},
                         QStringLiteral("更新間隔"));
    cb更新間隔 = list(frame, QStringLiteral("cb更新間隔"), {2400, 240, 615, 300});
    LabConfig[1] =
        label(frame, QStringLiteral("LabConfig(1)"), {3000, 300, 255, 195}, QStringLiteral("秒"));
    ck手前表示 = checkBox(frame, QStringLiteral("ck手前表示"), {300, 720, 1635, 195},
                          QStringLiteral("常に手前に表示"));
    ck手前表示->setToolTip(QStringLiteral("常に手前に表示"));
    ck検索銘柄並替 = checkBox(frame, QStringLiteral("ck検索銘柄並替"), {300, 1140, 3315, 195},
                              QStringLiteral("検索した銘柄をリストの先頭に移動"));
}

void DlogConfig::buildExtendedTab(QFrame* frame)
{
    LabConfig[2] = label(frame, QStringLiteral("LabConfig(2)"), {120, 300, 795, 195},
                         QStringLiteral("フォント"));
    cbフォントカラー = list(frame, QStringLiteral("cbフォントカラー"), {960, 300, 1095, 300});
    cbフォントサイズ = list(frame, QStringLiteral("cbフォントサイズ"), {2100, 300, 615, 300});
    btn並替 =
        button(frame, QStringLiteral("btn並替"), {2880, 300, 555, 315}, QStringLiteral("並替"));
    LabConfig[3] = label(frame, QStringLiteral("LabConfig(3)"), {120, 720, 795, 195},
                         QStringLiteral("タイトル"));
    txtConfig[0] = textBox(frame, QStringLiteral("txtConfig(0)"), {960, 720, 2475, 275});
    new TypingLimit(*txtConfig[0], 20, TypingLimit::Keys::Any);
    LabConfig[9] = label(frame, QStringLiteral("LabConfig(9)"), {120, 1140, 795, 195},
                         QStringLiteral("不透明度"));
    sld不透明度 = place<QSlider>(frame, QStringLiteral("sld不透明度"), {960, 1080, 2475, 450});
    sld不透明度->setOrientation(Qt::Horizontal);
    sld不透明度->setTickPosition(QSlider::TicksBelow);
    sld不透明度->setRange(15, 255);
    // How auto refresh treats the exchange's hours and a failing broker.
    ck場中のみ更新 = checkBox(frame, QStringLiteral("ck場中のみ更新"), {180, 1620, 1575, 195},
                              QStringLiteral("場中のみ更新"));
    ck場中のみ更新->setToolTip(QStringLiteral("取引時間の外では自動更新を休む"));
    ck失敗時延長 = checkBox(frame, QStringLiteral("ck失敗時延長"), {1740, 1620, 1800, 195},
                            QStringLiteral("失敗時は間隔延長"));
    ck失敗時延長->setToolTip(QStringLiteral("応答なしやエラーが続くと自動更新の間隔を延ばす"));
}

void DlogConfig::buildEditorTab(QFrame* frame)
{
    LabConfig[4] = label(frame, QStringLiteral("LabConfig(4)"), {120, 300, 795, 195},
                         QStringLiteral("フォント"));
    cbEフォントカラー = list(frame, QStringLiteral("cbEフォントカラー"), {960, 300, 1095, 300});
    cbEフォントサイズ = list(frame, QStringLiteral("cbEフォントサイズ"), {2100, 300, 615, 300});
    LabConfig[5] = label(frame, QStringLiteral("LabConfig(5)"), {120, 720, 795, 195},
                         QStringLiteral("ファイル"));
    txtConfig[1] = textBox(frame, QStringLiteral("txtConfig(1)"), {960, 720, 2175, 275});
    btnファイル選択 = button(frame, QStringLiteral("btnファイル選択"), {3130, 720, 315, 255},
                             QStringLiteral("..."));
}

void DlogConfig::buildAlarmTab(QFrame* frame)
{
    ckAlermAll = checkBox(frame, QStringLiteral("ckAlermAll"), {2460, 60, 1155, 195},
                          QStringLiteral("全アラーム"));
    ckAlermAll->setVisible(false); // it only carries the record's first field
    struct Row {
        const char16_t* check;
        QRect checkPlace;
        QRect boxPlace;
        QRect arrowsPlace;
        const char16_t* after;
        QRect afterPlace;
    };
    const Row rows[] = {
        {u"瞬間出来高が",
         {240, 300, 1515, 195},
         {1620, 240, 795, 275},
         {2400, 240, 240, 255},
         u"以上の場合",
         {2700, 300, 970, 255}},
        {u"株価が",
         {240, 720, 915, 195},
         {1080, 660, 855, 275},
         {1920, 660, 240, 255},
         u"以上になった場合",
         {2160, 720, 1500, 255}},
        {u"株価が",
         {240, 1140, 915, 195},
         {1080, 1080, 855, 275},
         {1920, 1080, 240, 255},
         u"以下になった場合",
         {2160, 1140, 1500, 255}},
    };
    for (int i = 0; i < 3; ++i) {
        const Row& row = rows[i];
        ckAlerm[i] = checkBox(frame, QStringLiteral("ckAlerm(%1)").arg(i), row.checkPlace,
                              QString::fromUtf16(row.check));
        txtAlerm[i] = textBox(frame, QStringLiteral("txtAlerm(%1)").arg(i), row.boxPlace);
        txtAlerm[i]->setAlignment(Qt::AlignRight);
        UpDown[i] =
            place<UpDownControl>(frame, QStringLiteral("UpDown(%1)").arg(i), row.arrowsPlace);
        LabAlerm[i] = label(frame, QStringLiteral("LabAlerm(%1)").arg(i), row.afterPlace,
                            QString::fromUtf16(row.after), Qt::AlignLeft);
    }
    // The list of every stock's alarms is where a code can be chosen, so it stays usable while
    // the rows are greyed: it lies over the frame, not in it, and shows with the tab.
    btn一覧 =
        button(this, QStringLiteral("btn一覧"), {3120, 1980, 555, 315}, QStringLiteral("一覧"));
    connect(btn一覧, &QPushButton::clicked, this, [this] { AlarmOverview::showFor(*this); });
}

void DlogConfig::buildListTab(QFrame* frame)
{
    btnリスト取得 = button(frame, QStringLiteral("btnリスト取得"), {1080, 240, 1695, 315},
                           QStringLiteral("リスト取得"));
    const std::array<QRect, 3> labelPlaces{
        {{180, 660, 1035, 255}, {1320, 660, 975, 255}, {2460, 660, 975, 255}}};
    const std::array<QRect, 3> boxPlaces{
        {{180, 840, 1035, 300}, {1320, 840, 1035, 300}, {2460, 840, 1035, 300}}};
    std::array<QComboBox*, 3> boxes{};
    for (int i = 0; i < 3; ++i) {
        LabConfig[6 + i] =
            label(frame, QStringLiteral("LabConfig(%1)").arg(6 + i), labelPlaces[i],
                  QStringLiteral("リスト%1 (F%2)").arg(i + 1).arg(6 + i), Qt::AlignHCenter);
        boxes[i] = list(frame, QStringLiteral("cbリスト%1").arg(i + 1), boxPlaces[i]);
    }
    cbリスト1 = boxes[0];
    cbリスト2 = boxes[1];
    cbリスト3 = boxes[2];
    ck銘柄名非表示 = checkBox(frame, QStringLiteral("ck銘柄名非表示"), {300, 1260, 3075, 195},
                              QStringLiteral("リストに銘柄名を表示しない"));
}

double DlogConfig::currentCode() const
{
    return numbers::plainValue(m_context.form1.StockCB->currentText());
}

void DlogConfig::bringToFront(int frame)
{
    for (int i = 0; i < 5; ++i)
        frmTabStrip[i]->setVisible(i == frame);
    frmTabStrip[frame]->raise();
    btn一覧->setVisible(frame == AlarmTab);
    btn一覧->raise();
}

void DlogConfig::ensureLoaded()
{
    if (m_loaded)
        return;
    m_loaded = true;
    Form_Load();
}

void DlogConfig::Form_Load()
{
    trapped(m_context.settings, u"Form_Load", [&] {
        update();
        Init_Form();
        clearInputs();
        Read_Alerm();
        INI_To_Form();
    });
}

void DlogConfig::Init_Form()
{
    trapped(m_context.settings, u"Init_Form", [&] {
        for (QFrame* frame : frmTabStrip) {
            frame->setGeometry(twips::toPixels(QRect(240, 420, 3725, FrameHeight)));
            frame->setFrameStyle(QFrame::Box | QFrame::Sunken); // a single etched line
            frame->setEnabled(false);
        }
        frmTabStrip[0]->setEnabled(true);
        bringToFront(0);
        fillChoiceLists(*this);
        fillListBoxes(*this, readCatalogue(m_context.settings.text(ListList)));
        sld不透明度->setTickInterval(16);
        sld不透明度->setMaximum(255);
        sld不透明度->setMinimum(15);
        sld不透明度->setValue(m_context.settings.number(Transparency));
    });
}

void DlogConfig::clearInputs()
{
    for (QLineEdit* box : findChildren<QLineEdit*>())
        box->clear();
    for (QCheckBox* box : findChildren<QCheckBox*>())
        box->setChecked(false);
}

void DlogConfig::INI_To_Form()
{
    ensureLoaded();
    Settings& settings = m_context.settings;
    trapped(settings, u"INI_To_Form", [&] {
        OpacityBaseline = settings.number(Transparency);
        m_context.state.AppliedOpacity = settings.number(Transparency);
        sld不透明度->setValue(settings.number(Transparency));
        settingsToControls(settings, *this);
        btn適用->setEnabled(false);
    });
}

void DlogConfig::Read_Alerm()
{
    ensureLoaded();
    const bool changed = btn適用->isEnabled();
    const QString code = m_context.form1.StockCB->currentText();
    if (!code.isEmpty()) {
        const QString record =
            Read_IniString(m_context.settings.iniPath(), QStringLiteral("Alerm"), code);
        if (!record.isEmpty())
            m_alarmRows->showRecord(record);
        else if (hasAlarmRecord(currentCode()))
            // A stock without a record yet has its alarms on, as the record its first quote
            // writes: alarms set for it now must not be saved switched off as a whole.
            ckAlermAll->setChecked(true);
    }
    if (hasAlarmRecord(currentCode())) {
        frmTabStrip[AlarmTab]->setEnabled(true);
    } else {
        frmTabStrip[AlarmTab]->setEnabled(false);
        m_alarmRows->clearRows();
    }
    btn適用->setEnabled(changed);
}

void DlogConfig::TabStrip_Click(int index)
{
    if (index < 0)
        return;
    frmTabStrip[m_selectedTab]->setEnabled(false);
    m_selectedTab = index;
    frmTabStrip[index]->setEnabled(true);
    bringToFront(index);
    if (!hasAlarmRecord(currentCode()))
        frmTabStrip[AlarmTab]->setEnabled(false); // seen, but greyed
}

void DlogConfig::closeEvent(QCloseEvent* event)
{
    // The window's close box cancels as 閉じる does: a previewed opacity is undone.
    event->ignore();
    btn閉じる->click();
}

bool DlogConfig::event(QEvent* event)
{
    if (event->type() == QEvent::Show) {
        ensureLoaded();
        Set_閉じるボタンのみ(*this); // before the window is mapped
    }
    return QDialog::event(event);
}

bool DlogConfig::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    return Form_KeyDown(*static_cast<QKeyEvent*>(event));
}

bool DlogConfig::Form_KeyDown(QKeyEvent& key)
{
    bool consumed = false;
    trapped(m_context.settings, u"Form_KeyDown", [&] {
        const int code = key.key();
        if (code >= Qt::Key_F1 && code <= Qt::Key_F12) {
            DoFunctionKey(code - Qt::Key_F1);
            consumed = true;
        } else if (qobject_cast<QComboBox*>(focusWidget()) &&
                   (code == Qt::Key_Up || code == Qt::Key_Down)) {
            // the list box changes its selection
        } else if (code == Qt::Key_Return || code == Qt::Key_Enter) {
            focusNextChild();
            consumed = true;
        } else if (code == Qt::Key_Escape) {
            consumed = true;
            if (m_context.form1.isVisible())
                m_context.form1.Change_Editer();
            else if (m_context.form2.isVisible())
                m_context.form1.close(); // the program's unload handling: it saves and ends
        }
    });
    return consumed;
}

void DlogConfig::DoFunctionKey(int index)
{
    if (index == 3)
        hide(); // F4 opens and closes the dialog
}

} // namespace ombra
