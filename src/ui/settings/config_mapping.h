// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QString>

#include <vector>

class QComboBox;

namespace ombra {

class DlogConfig;
class Settings;

// How the settings dialog's controls mirror the in-memory settings, in both directions.

// Fills the fixed choice lists: refresh intervals, text colours and text sizes.
void fillChoiceLists(DlogConfig& dialog);

// The settings into the controls: check boxes, choices, title, editor file and list choices.
void settingsToControls(const Settings& settings, DlogConfig& dialog);
// The controls back into the settings; a choice or list box without a selection leaves its
// setting as it was.
void controlsToSettings(const DlogConfig& dialog, Settings& settings);

// One registered list of the catalogue General/ListList.
struct ListEntry final {
    qint32 number = 0;
    QString name;
};

// The catalogue's entries: six digits of list number, then the name, entries joined by single
// blanks. An entry shorter than six characters (only a hand-edited file holds one) is skipped.
std::vector<ListEntry> readCatalogue(const QString& catalogue);
QString catalogueText(const std::vector<ListEntry>& entries);

// The three list boxes hold the same entries: name shown, list number as the item's value.
void fillListBoxes(DlogConfig& dialog, const std::vector<ListEntry>& entries);
// Selects, in each list box, the entry whose list number is that of General/List1 to List3;
// a box without such an entry keeps its selection.
void selectLists(const Settings& settings, DlogConfig& dialog);

} // namespace ombra
