// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/settings/config_apply.h"

#include "core/profile_file.h"
#include "core/settings.h"
#include "core/settings_file.h"
#include "core/trace.h"
#include "ui/main/form1.h"
#include "ui/mini/form2.h"
#include "ui/settings/alarm_rows.h"
#include "ui/settings/config_mapping.h"
#include "ui/settings/dlog_config.h"
#include "ui/window_services.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSlider>
#include <QTimer>

namespace ombra {

using enum SettingKey;

ConfigApply::ConfigApply(DlogConfig& dialog)
    : m_dialog(dialog)
{
    connect(dialog.btn適用, &QPushButton::clicked, this, &ConfigApply::btn適用_Click);
    connect(dialog.btn閉じる, &QPushButton::clicked, this, &ConfigApply::btn閉じる_Click);
    connect(dialog.sld不透明度, &QSlider::valueChanged, this, &ConfigApply::sld不透明度_Change);
    connect(dialog.btnファイル選択, &QPushButton::clicked, this,
            &ConfigApply::btnファイル選択_Click);
    trackChanges();
}

void ConfigApply::trackChanges()
{
    // Changes made by the program count as the user's: loading ends by clearing the mark.
    for (QCheckBox* box : {m_dialog.ck自動更新, m_dialog.ck手前表示, m_dialog.ck検索銘柄並替,
                           m_dialog.ck場中のみ更新, m_dialog.ck失敗時延長, m_dialog.ck銘柄名非表示,
                           m_dialog.ckAlerm[0], m_dialog.ckAlerm[1], m_dialog.ckAlerm[2]})
        connect(box, &QCheckBox::stateChanged, this, &ConfigApply::markChange);
    for (QComboBox* box :
         {m_dialog.cb更新間隔, m_dialog.cbフォントカラー, m_dialog.cbフォントサイズ,
          m_dialog.cbEフォントカラー, m_dialog.cbEフォントサイズ, m_dialog.cbリスト1,
          m_dialog.cbリスト2, m_dialog.cbリスト3})
        connect(box, &QComboBox::currentIndexChanged, this, &ConfigApply::markChange);
    for (QLineEdit* box : m_dialog.txtAlerm)
        connect(box, &QLineEdit::textChanged, this, &ConfigApply::markChange);
    for (QLineEdit* box : m_dialog.txtConfig) {
        connect(box, &QLineEdit::textChanged, this, &ConfigApply::markChange);
        box->installEventFilter(this);
    }
}

bool ConfigApply::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        markChange(); // a mere click into the title or file box counts
    } else if (event->type() == QEvent::FocusIn) {
        // After the click that gave the focus, which would place the cursor.
        QTimer::singleShot(0, box, [box] { box->setSelection(0, 100); });
    }
    return false;
}

void ConfigApply::markChange()
{
    if (!m_applying)
        m_dialog.btn適用->setEnabled(true);
}

void ConfigApply::btn適用_Click()
{
    const DlogConfigContext& context = m_dialog.context();
    Settings& settings = context.settings;
    Form1& form1 = context.form1;
    // What apply itself adjusts (a price alarm without a threshold switched off) is applied too.
    const QScopedValueRollback applying(m_applying, true);
    trapped(settings, u"btn適用_Click", [&] {
        m_dialog.btn適用->setEnabled(false);
        if (DlogConfig::hasAlarmRecord(m_dialog.currentCode())) {
            const QString record = m_dialog.alarmRows().recordToSave(form1.StockCB->toolTip());
            Write_IniString(settings.iniPath(), QStringLiteral("Alerm"),
                            form1.StockCB->currentText(), record);
        }
        // The main window's own click handling follows its boxes.
        form1.ck自動更新->setChecked(m_dialog.ck自動更新->isChecked());
        form1.ck手前表示->setChecked(m_dialog.ck手前表示->isChecked());
        controlsToSettings(m_dialog, settings);
        // Also when maximised: InitForm moves the window whenever the stored left differs.
        settings.setText(Position, form1.positionText());
        m_dialog.OpacityBaseline = settings.number(Transparency);
        settings.setText(Stock, form1.stockText());
        Save_IniFile(settings);
        form1.InitForm();
    });
}

void ConfigApply::btn閉じる_Click()
{
    m_dialog.context().settings.setNumber(Transparency, m_dialog.OpacityBaseline);
    m_dialog.hide();
}

void ConfigApply::sld不透明度_Change(int value)
{
    const DlogConfigContext& context = m_dialog.context();
    markChange();
    // A setting outside the slider's range is shown at the nearest end but kept until the
    // slider is moved.
    const qint32 setting = context.settings.number(Transparency);
    if (value !=
        std::clamp(setting, m_dialog.sld不透明度->minimum(), m_dialog.sld不透明度->maximum()))
        context.settings.setNumber(Transparency, value);
    if (context.form1.isVisible())
        Set_不透明度(context.form1, context.settings, context.state);
    else if (context.form2.isVisible())
        Set_不透明度(context.form2, context.settings, context.state);
}

void ConfigApply::btnファイル選択_Click()
{
    const DlogConfigContext& context = m_dialog.context();
    trapped(context.settings, u"btnファイル選択_Click", [&] {
        CommonDialog& fileDialog = context.form1.CommonDialog1;
        fileDialog.Filter = QStringLiteral("テキストファイル(*.txt)|*.txt");
        fileDialog.FilterIndex = 1;
        fileDialog.InitDir = context.programFolder;
        fileDialog.ShowOpen(&m_dialog);
        if (fileDialog.FileName.isEmpty())
            return;
        m_dialog.txtConfig[1]->setText(fileDialog.FileName);
        m_dialog.txtConfig[1]->setToolTip(fileDialog.FileName);
    });
}

} // namespace ombra
