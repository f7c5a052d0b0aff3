// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/settings/config_mapping.h"

#include "core/numbers.h"
#include "core/settings.h"
#include "ui/settings/dlog_config.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

#include <span>

namespace ombra {

namespace {

using enum SettingKey;

// An item of a fixed choice list and the setting's value it stands for, as the file holds it.
struct Choice final {
    const char16_t* item;
    const char16_t* value;
};

constexpr Choice RefreshIntervals[] = {
    {u"  1", u"1000"},  {u"  5", u"5000"},  {u" 10", u"10000"},
    {u" 30", u"30000"}, {u" 60", u"60000"},
};
constexpr Choice Colours[] = {
    {u"淡い灰色", u"14737632"}, // E0E0E0
    {u"濃い灰色", u"12632256"}, // C0C0C0
    {u"黒", u"0"},
};
constexpr Choice Sizes[] = {
    {u"  8", u"8"}, {u"  9", u"9"}, {u" 10", u"10"}, {u" 11", u"11"}, {u" 12", u"12"},
};

template <typename Control> using ControlOf = Control* (*)(const DlogConfig&);

struct CheckBinding final {
    SettingKey key;
    ControlOf<QCheckBox> box;
};

struct ChoiceBinding final {
    SettingKey key;
    ControlOf<QComboBox> box;
    std::span<const Choice> choices;
};

struct ListBinding final {
    SettingKey key;
    int box; // index into listBoxes()
};

const CheckBinding Checks[] = {
    {AutoRef,
     [](const DlogConfig& d) {
         return d.ck自動更新;
     }},
    {WinPos,
     [](const DlogConfig& d) {
         return d.ck手前表示;
     }},
    {ListStockName,
     [](const DlogConfig& d) {
         return d.ck銘柄名非表示;
     }},
    {StockSort,
     [](const DlogConfig& d) {
         return d.ck検索銘柄並替;
     }},
    {MarketHours,
     [](const DlogConfig& d) {
         return d.ck場中のみ更新;
     }},
    {BackOff,
     [](const DlogConfig& d) {
         return d.ck失敗時延長;
     }},
};

const ChoiceBinding Choices[] = {
    {RefTime, [](const DlogConfig& d) { return d.cb更新間隔; }, RefreshIntervals},
    {TF1_Color, [](const DlogConfig& d) { return d.cbフォントカラー; }, Colours},
    {TF1_Size, [](const DlogConfig& d) { return d.cbフォントサイズ; }, Sizes},
    {TF2_Color, [](const DlogConfig& d) { return d.cbEフォントカラー; }, Colours},
    {TF2_Size, [](const DlogConfig& d) { return d.cbEフォントサイズ; }, Sizes},
};

constexpr ListBinding Lists[] = {{List1, 0}, {List2, 1}, {List3, 2}};

int choiceIndex(std::span<const Choice> choices, const QString& value)
{
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (value == QStringView(choices[i].value))
            return static_cast<int>(i);
    return -1;
}

void setFromFileText(Settings& settings, SettingKey key, const QString& value)
{
    if (settingSpec(key).type == SettingType::Text)
        settings.setText(key, value);
    else
        settings.setNumber(key, value.toInt());
}

void selectList(QComboBox& box, const QString& setting)
{
    // Every entry with the number is selected in turn, so the last one stays selected.
    const double number = numbers::plainValue(setting);
    for (int i = 0; i < box.count(); ++i)
        if (box.itemData(i).toInt() == number)
            box.setCurrentIndex(i);
}

} // namespace

void fillChoiceLists(DlogConfig& dialog)
{
    for (const ChoiceBinding& binding : Choices) {
        QComboBox* box = binding.box(dialog);
        for (const Choice& choice : binding.choices)
            box->addItem(QString::fromUtf16(choice.item));
        box->setCurrentIndex(-1); // filling a list chooses nothing
    }
}

void settingsToControls(const Settings& settings, DlogConfig& dialog)
{
    for (const CheckBinding& binding : Checks)
        binding.box(dialog)->setChecked(settings.number(binding.key) == 1);
    for (const ChoiceBinding& binding : Choices)
        binding.box(dialog)->setCurrentIndex(
            choiceIndex(binding.choices, settings.fileText(binding.key)));
    dialog.txtConfig[0]->setText(settings.text(Title));
    dialog.txtConfig[1]->setText(settings.text(EditFile));
    dialog.txtConfig[1]->setToolTip(settings.text(EditFile));
    selectLists(settings, dialog);
}

void controlsToSettings(const DlogConfig& dialog, Settings& settings)
{
    for (const CheckBinding& binding : Checks)
        settings.setNumber(binding.key, binding.box(dialog)->isChecked() ? 1 : 0);
    for (const ChoiceBinding& binding : Choices) {
        const int index = binding.box(dialog)->currentIndex();
        if (index >= 0)
            setFromFileText(settings, binding.key,
                            QString::fromUtf16(binding.choices[std::size_t(index)].value));
    }
    settings.setText(Title, dialog.txtConfig[0]->text());
    settings.setText(EditFile, dialog.txtConfig[1]->text());
    for (const ListBinding& binding : Lists) {
        const QComboBox& box = *dialog.listBoxes()[std::size_t(binding.box)];
        if (box.currentIndex() >= 0)
            settings.setText(binding.key, numbers::format(box.currentData().toInt(),
                                                          numbers::Pattern::SixDigits));
    }
}

std::vector<ListEntry> readCatalogue(const QString& catalogue)
{
    std::vector<ListEntry> entries;
    if (catalogue.isEmpty())
        return entries;
    for (const QString& entry : catalogue.split(u' ')) {
        if (entry.size() < 6)
            continue;
        entries.push_back(
            {numbers::toInt32(numbers::plainValue(QStringView(entry).left(6))), entry.mid(6)});
    }
    return entries;
}

QString catalogueText(const std::vector<ListEntry>& entries)
{
    QStringList texts;
    for (const ListEntry& entry : entries)
        texts << numbers::format(entry.number, numbers::Pattern::SixDigits) + entry.name;
    return texts.join(u' ');
}

void fillListBoxes(DlogConfig& dialog, const std::vector<ListEntry>& entries)
{
    for (QComboBox* box : dialog.listBoxes()) {
        {
            // Filling a list chooses nothing, so it is no change of choice either.
            const QSignalBlocker quiet(box);
            for (const ListEntry& entry : entries)
                box->addItem(entry.name, entry.number);
            box->setCurrentIndex(-1);
        }
        // The open list shows whole names, also where they are wider than the box.
        QAbstractItemView& view = *box->view();
        view.setMinimumWidth(view.sizeHintForColumn(0) + 2 * view.frameWidth() + 4);
    }
}

void selectLists(const Settings& settings, DlogConfig& dialog)
{
    for (const ListBinding& binding : Lists)
        selectList(*dialog.listBoxes()[std::size_t(binding.box)], settings.text(binding.key));
}

} // namespace ombra
