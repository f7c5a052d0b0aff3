// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QDialog>
#include <QString>

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabBar;

namespace ombra {

class AlarmRows;
class ConfigApply;
class Form1;
class Form2;
class ListActions;
class Settings;
class Transport;
class UpDownControl;
struct AppState;

// What the settings dialog works on besides its own controls.
struct DlogConfigContext final {
    Settings& settings;
    AppState& state;
    Transport& transport;
    Form1& form1;
    Form2& form2;
    QString programFolder; // where the file choice starts
};

// The settings dialog: five tabs over stacked frames, shown beside the main or the mini window
// and hidden again, never closed while the program runs. It loads the first time anything
// touches it; every opening refreshes it with INI_To_Form and Read_Alerm.
class DlogConfig final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DlogConfig)

public:
    explicit DlogConfig(DlogConfigContext context);
    ~DlogConfig() override;

    // Copies the in-memory settings into the controls and clears the change mark.
    void INI_To_Form();
    // Loads the alarm record of the main window's code into the alarm tab and enables that tab
    // only for codes 1000 to 9999. Leaves the change mark as it was.
    void Read_Alerm();

    const DlogConfigContext& context() const { return m_context; }
    // The main window's code as a number: its leading digits, 0 without any.
    double currentCode() const;
    static bool hasAlarmRecord(double code) { return code >= 1000 && code <= 9999; }
    AlarmRows& alarmRows() const { return *m_alarmRows; }
    // Brings a frame to the front: the only one seen.
    void bringToFront(int frame);

    QTabBar* TabStrip = nullptr;
    std::array<QFrame*, 5> frmTabStrip{};
    QPushButton* btn適用 = nullptr;
    QPushButton* btn閉じる = nullptr;
    std::array<QLabel*, 10> LabConfig{};

    // 基本
    QCheckBox* ck自動更新 = nullptr;
    QComboBox* cb更新間隔 = nullptr;
    QCheckBox* ck手前表示 = nullptr;
    QCheckBox* ck検索銘柄並替 = nullptr;
    // 拡張
    QComboBox* cbフォントカラー = nullptr;
    QComboBox* cbフォントサイズ = nullptr;
    QPushButton* btn並替 = nullptr;
    std::array<QLineEdit*, 2> txtConfig{};
    QSlider* sld不透明度 = nullptr;
    QCheckBox* ck場中のみ更新 = nullptr; // MarketHours
    QCheckBox* ck失敗時延長 = nullptr;   // BackOff
    // ｴﾃﾞｨﾀ
    QComboBox* cbEフォントカラー = nullptr;
    QComboBox* cbEフォントサイズ = nullptr;
    QPushButton* btnファイル選択 = nullptr;
    // ｱﾗｰﾑ
    QCheckBox* ckAlermAll = nullptr;
    std::array<QCheckBox*, 3> ckAlerm{};
    std::array<QLineEdit*, 3> txtAlerm{};
    std::array<UpDownControl*, 3> UpDown{};
    std::array<QLabel*, 3> LabAlerm{};
    QPushButton* btn一覧 = nullptr; // the overview of every stock's alarms
    // ﾘｽﾄ
    QPushButton* btnリスト取得 = nullptr;
    QComboBox* cbリスト1 = nullptr;
    QComboBox* cbリスト2 = nullptr;
    QComboBox* cbリスト3 = nullptr;
    QCheckBox* ck銘柄名非表示 = nullptr;

    std::array<QComboBox*, 3> listBoxes() const { return {cbリスト1, cbリスト2, cbリスト3}; }

    // The opacity in force when the values were last loaded or applied; close puts it back.
    qint32 OpacityBaseline = 0;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildBasicTab(QFrame* frame);
    void buildExtendedTab(QFrame* frame);
    void buildEditorTab(QFrame* frame);
    void buildAlarmTab(QFrame* frame);
    void buildListTab(QFrame* frame);

    void ensureLoaded();
    void Form_Load();
    void Init_Form();
    void clearInputs();
    void TabStrip_Click(int index);
    bool Form_KeyDown(QKeyEvent& key);
    void DoFunctionKey(int index);

    DlogConfigContext m_context;
    bool m_loaded = false;
    int m_selectedTab = 0;
    std::unique_ptr<AlarmRows> m_alarmRows;
    std::unique_ptr<ConfigApply> m_apply;
    std::unique_ptr<ListActions> m_listActions;
};

} // namespace ombra
