// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QObject>
#include <QStringList>

#include <vector>

namespace ombra {

class DlogConfig;
struct ListEntry;

// The list tab's fetch of the user's registered lists from the broker's list page into the
// three list boxes and the catalogue General/ListList, its labels that show a chosen list at
// once, and the code list's sort.
class ListActions final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListActions)

public:
    explicit ListActions(DlogConfig& dialog);

    // The registered lists a list page offers, in page order.
    static std::vector<ListEntry> listsOnPage(const QString& html);
    // The codes in ascending order of their texts, compared character code by character code;
    // equal codes keep their order.
    static QStringList sortedCodes(QStringList codes);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void btnリスト取得_Click();
    void LabConfig_Click(int index);
    void btn並替_Click();

    DlogConfig& m_dialog;
};

} // namespace ombra
