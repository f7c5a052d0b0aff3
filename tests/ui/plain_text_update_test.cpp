// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/plain_text_update.h"
#include "ui/text_look.h"

#include <QImage>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

using namespace ombra;
using namespace Qt::Literals::StringLiterals;

namespace {

// Paints of the box's text area, as the regions they cover.
class PaintLog final : public QObject {
public:
    explicit PaintLog(QWidget& watched) { watched.installEventFilter(this); }
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

QString quote(const QString& price, const QString& time)
{
    return u"トヨタ自動車\r\n12/23 "_s + time + u"\r\n現  "_s + price +
           u"      -5\r\n比    -30\r\n\r\n始2,465  09:00\r\n"_s;
}

} // namespace

TEST(PlainTextUpdate, LeavesTheBoxAsSettingTheWholeTextDoes)
{
    const struct {
        QString before;
        QString after;
    } cases[] = {
        {quote(u"2,445"_s, u"21:02"_s), quote(u"2,450"_s, u"21:03"_s)},
        {quote(u"2,445"_s, u"21:02"_s), quote(u"2,445"_s, u"21:02"_s)},
        {u"a\r\nb\r\nc"_s, u"a\nB\rc"_s},    // every line break the document knows
        {u"a\r\nb"_s, u"a\r\nb\r\nc"_s},     // a line more
        {u"one\r\ntwo\r\n"_s, u"one\r\n"_s}, // a line fewer
        {u"x\r\ny"_s, u"x\u2029y"_s},        // a paragraph separator of its own
        {u""_s, u"ログイン中"_s},
        {u"a\u00a0b\r\nc"_s, u"a b\r\nc"_s}, // no-break space and space differ
        {u"wide line that wraps in the box\r\nb"_s, u"w\r\nb"_s},
        {u"w\r\nb"_s, QString(300, u'9') + u"\r\nb"_s}, // wraps, whatever the width
    };
    for (const auto& [before, after] : cases)
        for (const bool ownLayout : {false, true}) {
            QPlainTextEdit whole;
            QPlainTextEdit replaced;
            if (ownLayout) {
                layOutChangedLinesOnly(whole);
                layOutChangedLinesOnly(replaced);
            }
            for (QPlainTextEdit* box : {&whole, &replaced}) {
                box->resize(120, 200);
                box->setPlainText(before);
                box->moveCursor(QTextCursor::End);
                box->insertPlainText(u"typed"_s); // an undo step and a caret away from the start
            }
            whole.setPlainText(after);
            QSignalSpy changes(&replaced, &QPlainTextEdit::textChanged);
            replacePlainText(replaced, after);

            EXPECT_EQ(replaced.toPlainText(), whole.toPlainText()) << after.toStdString();
            EXPECT_EQ(replaced.document()->blockCount(), whole.document()->blockCount());
            for (int i = 0; i < whole.document()->blockCount(); ++i)
                EXPECT_EQ(replaced.document()->findBlockByNumber(i).text(),
                          whole.document()->findBlockByNumber(i).text());
            EXPECT_EQ(replaced.textCursor().position(), 0);
            EXPECT_FALSE(replaced.textCursor().hasSelection());
            EXPECT_FALSE(replaced.document()->isUndoAvailable());
            EXPECT_TRUE(replaced.document()->isUndoRedoEnabled());
            EXPECT_FALSE(replaced.document()->isModified());
            EXPECT_EQ(replaced.verticalScrollBar()->value(), 0);
            EXPECT_EQ(replaced.verticalScrollBar()->maximum(),
                      whole.verticalScrollBar()->maximum());
            EXPECT_EQ(changes.count(), 1);
        }
}

// Each line's layout as the box shows it: where it lies and how many screen lines it takes.
QList<std::pair<QRectF, int>> lineLayouts(const QPlainTextEdit& box)
{
    QList<std::pair<QRectF, int>> layouts;
    const auto& layout = *box.document()->documentLayout();
    for (QTextBlock block = box.document()->firstBlock(); block.isValid(); block = block.next())
        layouts.append({layout.blockBoundingRect(block), block.lineCount()});
    return layouts;
}

TEST(PlainTextUpdate, OwnLayoutLaysOutEditsAsQtsDoes)
{
    // Edits as typing, pasting and the refreshes make them, in a box narrow enough to wrap.
    const struct {
        const char* what;
        int from;
        int to;
        QString text;
    } edits[] = {
        {"a character typed", 3, 3, u"x"_s},
        {"a line replaced by a longer one", 7, 18, u"12/23 21:03 and more than fits"_s},
        {"a line made shorter again", 7, 37, u"21:04"_s},
        {"a line break typed", 2, 2, u"\n"_s},
        {"a line break deleted", 2, 3, u""_s},
        {"across two lines", 4, 15, u"-"_s},
        {"the last line emptied", 30, 45, u""_s},
        {"lines pasted", 0, 0, u"one\ntwo\n"_s},
    };
    QPlainTextEdit stock;
    QPlainTextEdit own;
    layOutChangedLinesOnly(own);
    for (QPlainTextEdit* box : {&stock, &own}) {
        box->resize(120, 200);
        box->setPlainText(quote(u"2,445"_s, u"21:02"_s));
        box->show(); // laid out to the width shown
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    }
    for (const auto& [what, from, to, text] : edits) {
        for (QPlainTextEdit* box : {&stock, &own}) {
            QTextCursor cursor(box->document());
            const int end = box->document()->characterCount() - 1;
            cursor.setPosition(qMin(from, end));
            cursor.setPosition(qMin(to, end), QTextCursor::KeepAnchor);
            cursor.insertText(text);
        }
        ASSERT_EQ(own.toPlainText(), stock.toPlainText()) << what;
        EXPECT_EQ(lineLayouts(own), lineLayouts(stock)) << what;
        EXPECT_EQ(own.document()->documentLayout()->documentSize(),
                  stock.document()->documentLayout()->documentSize())
            << what;
    }
}

TEST(PlainTextUpdate, ALineReplacedInPlaceLeavesTheOthersLaidOut)
{
    QPlainTextEdit box;
    layOutChangedLinesOnly(box);
    box.resize(300, 200);
    box.setPlainText(quote(u"2,445"_s, u"21:02"_s));
    lineLayouts(box); // every line laid out
    for (const QString& price : {u"2,450"_s, u"2,455,000"_s, u""_s}) {
        replacePlainText(box, quote(price, u"21:03"_s));
        for (QTextBlock block = box.document()->firstBlock(); block.isValid(); block = block.next())
            EXPECT_GT(block.layout()->lineCount(), 0)
                << "line " << block.blockNumber() << " left to be laid out again, price "
                << price.toStdString();
    }
}

TEST(PlainTextUpdate, TellsOfTheNewTextOnceAsSettingItDoes)
{
    QPlainTextEdit box;
    box.setPlainText(quote(u"2,445"_s, u"21:02"_s));
    QSignalSpy changes(&box, &QPlainTextEdit::textChanged);
    replacePlainText(box, quote(u"2,445"_s, u"21:02"_s));
    EXPECT_EQ(changes.count(), 1) << "the same text, told as setPlainText tells it";
    replacePlainText(box, quote(u"2,450"_s, u"21:03"_s));
    EXPECT_EQ(changes.count(), 2) << "two lines changed, told once";
}

TEST(PlainTextUpdate, RepaintsOnlyTheLinesThatChanged)
{
    QPlainTextEdit box;
    box.resize(300, 200);
    box.setPlainText(quote(u"2,445"_s, u"21:02"_s));
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QTest::qWait(20); // the first paint

    PaintLog log(*box.viewport());
    replacePlainText(box, quote(u"2,450"_s, u"21:02"_s)); // the price line, the third
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.painted.isEmpty(); }));
    QCoreApplication::processEvents();

    const QRect caret = box.cursorRect(QTextCursor(box.document()->findBlockByNumber(2)));
    const QRect line(0, caret.top(), box.viewport()->width(), caret.height());
    EXPECT_TRUE(log.painted.subtracted(line.adjusted(-1, -1, 1, 1)).isEmpty())
        << "painted " << log.painted.boundingRect().y() << "+"
        << log.painted.boundingRect().height() << ", the line " << line.y() << "+" << line.height();

    // A line that now wraps moves the lines below it: they are repainted too.
    log.painted = {};
    replacePlainText(box, quote(QString(80, u'9'), u"21:02"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.painted.isEmpty(); }));
    QCoreApplication::processEvents();
    const QRect last = box.cursorRect(QTextCursor(box.document()->lastBlock()));
    EXPECT_TRUE(log.painted.contains(last.center()));
    EXPECT_GT(box.document()->findBlockByNumber(2).lineCount(), 1);
}

// The text area's pixels as the window system shows them.
QImage shownPixels(QPlainTextEdit& box)
{
    const QWidget& area = *box.viewport();
    const QPoint place = area.mapTo(box.window(), QPoint(0, 0));
    return box.screen()
        ->grabWindow(box.window()->winId(), place.x(), place.y(), area.width(), area.height())
        .toImage();
}

TEST(PlainTextUpdate, ALineChangedInPartLooksAsTheWholeBoxDrawnAgain)
{
    const struct {
        const char* what;
        QString before;
        QString after;
    } cases[] = {
        {"a figure changed", quote(u"2,445"_s, u"21:02"_s), quote(u"2,450"_s, u"21:03"_s)},
        {"a shorter figure", quote(u"2,445"_s, u"21:02"_s), quote(u"2,4"_s, u"21:02"_s)},
        {"a longer figure", quote(u"2,445"_s, u"21:02"_s), quote(u"12,445,000"_s, u"21:02"_s)},
        {"a line emptied", quote(u"2,445"_s, u"21:02"_s), quote(u""_s, u"21:02"_s)},
        {"wide digits", quote(u"2,445"_s, u"21:02"_s), quote(u"２,４４５"_s, u"21:02"_s)},
        {"the first character", u"トヨタ自動車\r\nx"_s, u"ホンダ\r\nx"_s},
        {"a tab", u"a\tb\r\nx"_s, u"a\tbc\r\nx"_s},
    };
    // The quote's own font draws every character; the default one takes some from fallback
    // fonts, which can make a line taller and move those below it.
    for (const bool ownFont : {true, false}) {
        for (const auto& [what, before, after] : cases) {
            QPlainTextEdit box;
            layOutChangedLinesOnly(box);
            box.setFont(quoteTextFont(ownFont ? QFont(u"IPAGothic"_s, 10) : box.font()));
            box.setReadOnly(true); // no caret blinking between the two pictures
            box.resize(300, 200);
            box.setPlainText(before);
            box.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
            QTest::qWait(20); // the first paint

            PaintLog log(*box.viewport());
            replacePlainText(box, after);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !log.painted.isEmpty(); })) << what;
            QCoreApplication::processEvents();
            const QImage changed = shownPixels(box);
            if (ownFont) {
                EXPECT_LT(log.painted.boundingRect().width(), box.viewport()->width() / 2)
                    << what << ": the unchanged start and the empty end are left as they are";
            }

            box.viewport()->repaint();
            EXPECT_EQ(changed, shownPixels(box)) << what << (ownFont ? "" : ", default font");
        }
    }
}

TEST(PlainTextUpdate, LeavesTheEndOfALineAloneWhereItStays)
{
    const struct {
        const char* what;
        QString after;
        bool endRepainted;
    } cases[] = {
        {"a figure of the same width", u"現  2,450      -5"_s, false},
        {"a longer figure moves the end", u"現  12,445      -5"_s, true},
        {"a wide figure moves the end", u"現  ２,４４５      -5"_s, true},
    };
    for (const auto& [what, after, endRepainted] : cases) {
        QPlainTextEdit box;
        layOutChangedLinesOnly(box);
        box.setFont(quoteTextFont(QFont(u"IPAGothic"_s, 10)));
        box.setReadOnly(true);
        box.resize(300, 100);
        box.setPlainText(u"x\r\n現  2,445      -5"_s);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        QTest::qWait(20); // the first paint
        const QTextBlock line = box.document()->lastBlock();
        QTextCursor endStart(line);
        endStart.setPosition(line.text().indexOf(u'-'));
        const QRect oldEnd = box.cursorRect(endStart);

        PaintLog log(*box.viewport());
        replacePlainText(box, u"x\r\n"_s + after);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !log.painted.isEmpty(); })) << what;
        QCoreApplication::processEvents();
        EXPECT_EQ(log.painted.boundingRect().right() > oldEnd.right() + 4, endRepainted)
            << what << ": painted to " << log.painted.boundingRect().right() << ", the end at "
            << oldEnd.right();
    }
}

TEST(PlainTextUpdate, ScrollsBackToTheStartAsSettingTheWholeTextDoes)
{
    QStringList rows;
    for (int i = 0; i < 60; ++i)
        rows << u"7203 トヨタ自動車 2,445"_s;
    QPlainTextEdit box;
    box.resize(200, 100);
    box.setPlainText(rows.join(u"\r\n"_s));
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    box.verticalScrollBar()->setValue(box.verticalScrollBar()->maximum());
    ASSERT_GT(box.verticalScrollBar()->value(), 0);
    ASSERT_EQ(box.textCursor().position(), 0) << "scrolled by the bar, the caret left at the start";

    rows[40] = u"7203 トヨタ自動車 2,450"_s;
    replacePlainText(box, rows.join(u"\r\n"_s));
    EXPECT_EQ(box.verticalScrollBar()->value(), 0);
}
