// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "settings_dialog_fixture.h"

#include "ui/message_box.h"
#include "ui/settings/config_mapping.h"
#include "ui/settings/list_actions.h"

#include <QPushButton>
#include <QTabBar>

using namespace ombra;

TEST(ListsOnPage, OnlyUpperCaseOptionsWithABareNumberAndANameAreLists)
{
    const struct {
        const char16_t* option;
        qint32 number; // 0: not a list
        const char16_t* name;
    } rows[] = {
        {u"<OPTION value=1>A</OPTION>", 1, u"A"},
        {u"<OPTION value=12 selected>長期</OPTION>", 12, u"長期"},
        {u"<OPTION value=999999>B</OPTION>", 999999, u"B"},
        {u"<option value=2>lower</option>", 0, u""},
        {u"<OPTION value=\"3\">quoted</OPTION>", 0, u""},
        {u"<OPTION value=04>zero</OPTION>", 0, u""},
        {u"<OPTION value=5></OPTION>", 0, u""},
        // The catalogue could hold neither: six digits of number, names without blanks.
        {u"<OPTION value=1234567>seven</OPTION>", 0, u""},
        {u"<OPTION value=6>two words</OPTION>", 0, u""},
    };
    for (const auto& row : rows) {
        const QString page =
            u"<SELECT name=list_number>"_qs + QString::fromUtf16(row.option) + u"</SELECT>"_qs;
        const std::vector<ListEntry> lists = ListActions::listsOnPage(page);
        if (row.number == 0) {
            EXPECT_TRUE(lists.empty()) << page.toStdString();
            continue;
        }
        ASSERT_EQ(lists.size(), 1u) << page.toStdString();
        EXPECT_EQ(lists[0].number, row.number);
        EXPECT_EQ(lists[0].name, QString::fromUtf16(row.name));
    }
    const auto lists = ListActions::listsOnPage(
        u"<OPTION value=1>A</OPTION><OPTION value=2>B</OPTION>\n<OPTION value=3>C</OPTION>"_qs);
    EXPECT_EQ(catalogueText(lists), u"000001A 000002B 000003C"_qs);
}

TEST(SortedCodes, CodesSortByTheirCharacters)
{
    const struct {
        QStringList codes, sorted;
    } rows[] = {
        {{u"9984"_qs, u"7203"_qs, u"1301"_qs}, {u"1301"_qs, u"7203"_qs, u"9984"_qs}},
        {{u"999"_qs, u"1000"_qs}, {u"1000"_qs, u"999"_qs}},
        {{u"7203"_qs, u""_qs, u"7203"_qs}, {u""_qs, u"7203"_qs, u"7203"_qs}},
        {{}, {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ListActions::sortedCodes(row.codes), row.sorted);
}

TEST_F(SettingsDialogTest, TheSortAsksFirstAndSortsTheMainWindowsCodes)
{
    start(u"[General]\r\nStock=9984 7203 1301\r\n"_qs);
    open(u"7203"_qs);
    dialog().TabStrip->setCurrentIndex(1);

    MessageBox::setNextAnswer(QMessageBox::No);
    dialog().btn並替->click();
    ASSERT_TRUE(MessageBox::lastQuestion());
    EXPECT_EQ(MessageBox::lastQuestion()->title, u"確認"_qs);
    EXPECT_EQ(MessageBox::lastQuestion()->text,
              u"検索銘柄コードを番号順に並び替えます。実行しますか？"_qs);
    EXPECT_EQ(MessageBox::lastQuestion()->buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(itemTexts(*form1().StockCB), (QStringList{u"9984"_qs, u"7203"_qs, u"1301"_qs}));

    MessageBox::setNextAnswer(QMessageBox::Yes);
    dialog().btn並替->click();
    EXPECT_EQ(itemTexts(*form1().StockCB), (QStringList{u"1301"_qs, u"7203"_qs, u"9984"_qs}));
    EXPECT_EQ(form1().StockCB->currentText(), u"7203"_qs) << "the shown code stays";
    EXPECT_TRUE(dialog().btn並替->isEnabled());

    form1().StockCB->clear();
    MessageBox::setNextAnswer(QMessageBox::Yes);
    dialog().btn並替->click();
    EXPECT_EQ(form1().StockCB->count(), 0);
}
