// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QObject>

namespace ombra {

class DlogConfig;

// The writing side of the settings dialog: apply, close, the opacity preview, the editor file
// choice, and the change mark (the apply button enabled) that every control's change sets.
class ConfigApply final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConfigApply)

public:
    explicit ConfigApply(DlogConfig& dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void trackChanges();
    void markChange();
    void btn適用_Click();
    void btn閉じる_Click();
    void sld不透明度_Change(int value);
    void btnファイル選択_Click();

    DlogConfig& m_dialog;
    bool m_applying = false;
};

} // namespace ombra
