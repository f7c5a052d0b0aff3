// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/plain_text_update.h"

#include <QHash>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <optional>

namespace ombra {

namespace {

// The text's lines as the document's blocks hold them: it breaks a block at "\r\n", "\r" and
// "\n". Empty when the text holds a mark the document breaks at too (the paragraph separator,
// a frame's start or end), which only the whole set-up handles.
std::optional<QList<QStringView>> blockTexts(const QString& text)
{
    const QStringView all(text);
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QChar::ParagraphSeparator || c == QChar(0xfdd0) || c == QChar(0xfdd1))
            return std::nullopt;
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(all.sliced(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    lines.append(all.sliced(start));
    return lines;
}

// Where a line lies in the box's text area: the box tells only itself and its subclasses.
struct LinePlaces final : QPlainTextEdit {
    static QRectF onScreen(const QPlainTextEdit& box, const QTextBlock& block)
    {
        return (box.*&LinePlaces::blockBoundingGeometry)(block).translated(offset(box));
    }
    static QPointF offset(const QPlainTextEdit& box) { return (box.*&LinePlaces::contentOffset)(); }
};

// A short text's lines keep their shaped glyphs from one paint to the next; by default the
// layout throws them away once it knows the lines' breaks, and every paint shapes each line it
// draws anew.
constexpr int ShapedLinesKeptUpTo = 200;

void keepShapedLines(QTextDocument& document)
{
    if (document.blockCount() > ShapedLinesKeptUpTo)
        return;
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next())
        block.layout()->setCacheEnabled(true);
}

bool hasRightToLeft(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        switch (c.direction()) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
            return true;
        default:
            return false;
        }
    });
}

// Text set to the left keeps its unchanged start in place whatever follows it.
bool leftAligned(const QTextLayout& layout)
{
    const Qt::Alignment alignment =
        QStyle::visualAlignment(Qt::LeftToRight, layout.textOption().alignment());
    return (alignment & (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify)) ==
           Qt::AlignLeft;
}

// How far the glyphs of characters reach past their places in the box's font, looked up once
// for each character: each look-up in the font searches its font engines.
class GlyphReach final {
public:
    // -1 when that is not known for one of them.
    qreal of(const QFont& font, QStringView text)
    {
        if (font != m_font) {
            m_font = font;
            m_metrics = QFontMetricsF(font);
            m_reach.clear();
        }
        qreal reach = 0;
        for (const QChar c : text) {
            if (c.isSurrogate())
                return -1;
            auto known = m_reach.constFind(c.unicode());
            if (known == m_reach.cend())
                known = m_reach.insert(
                    c.unicode(),
                    qMax(qMax(-m_metrics.leftBearing(c), -m_metrics.rightBearing(c)), 0.));
            reach = qMax(reach, *known);
        }
        return reach;
    }

private:
    QFont m_font;
    QFontMetricsF m_metrics{m_font};
    QHash<char16_t, qreal> m_reach;
};

// The end of a line's glyphs, trailing blanks left out.
qreal textRight(const QTextLine& line)
{
    return line.x() + line.naturalTextWidth();
}

// A line about to be replaced: which screen lines it took and how high they were, and, when it
// is one left-to-right line, from where its text changes, where its old text ended, where its
// unchanged end began and how far past their places its changed glyphs reached.
struct ReplacedLine final {
    int number;
    int lineCount;
    qreal height;         // a glyph from a fallback font can make the line taller
    int changedFrom = -1; // the first character that may look otherwise, -1 for the whole line
    int keptEnd = 0;      // how many characters at the end look as before, from their place
    qreal oldRight = 0;
    qreal oldKeptLeft = 0;
    qreal oldReach = 0;

    ReplacedLine(const QPlainTextEdit& box, GlyphReach* reach, const QTextBlock& block,
                 QStringView line)
        : number(block.blockNumber())
        , lineCount(block.lineCount())
        , height(laidOut(box, block).boundingRect().height())
    {
        const QString old = block.text();
        const QTextLayout& layout = *block.layout();
        if (!reach || layout.lineCount() != 1 || !leftAligned(layout) || hasRightToLeft(old) ||
            hasRightToLeft(line))
            return;
        const auto mismatch = std::mismatch(old.begin(), old.end(), line.begin(), line.end());
        const int differsFrom = int(mismatch.first - old.begin());
        // The character before the first that differs may join or kern with it.
        const int from = layout.previousCursorPosition(differsFrom);
        oldReach = reach->of(box.document()->defaultFont(), QStringView(old).sliced(from));
        if (oldReach < 0)
            return;
        changedFrom = from;
        const QTextLine shown = layout.lineAt(0);
        oldRight = textRight(shown);
        // A figure changed inside a line leaves the text after it where it was, when the
        // changed characters take the room they took; the character after the last that
        // differs may join or kern with it too.
        const auto sameEnd = std::mismatch(old.rbegin(), old.rend() - differsFrom, line.rbegin(),
                                           line.rend() - differsFrom);
        const int keptFrom = layout.nextCursorPosition(int(old.rend() - sameEnd.first));
        keptEnd = int(old.size()) - keptFrom;
        if (keptEnd > 0)
            oldKeptLeft = shown.cursorToX(keptFrom);
    }

    static const QTextLayout& laidOut(const QPlainTextEdit& box, const QTextBlock& block)
    {
        if (block.layout()->lineCount() == 0)
            LinePlaces::onScreen(box, block);
        return *block.layout();
    }
};

// The part of the text area to repaint for a replaced line, laid out anew where it lies now:
// from where its text changes to where its unchanged end begins, when that end stays in its
// place, else to the end of the longer of its old and new text, with room for glyphs that reach
// past their places, or the full width for a line that is not one left-to-right line.
QRect changedArea(const QPlainTextEdit& box, GlyphReach* reach, const QTextBlock& block,
                  QRectF where, const ReplacedLine& line)
{
    const int top = qFloor(where.top());
    const int height = qCeil(where.bottom()) - top;
    const QString text = block.text();
    const QTextLayout& layout = *block.layout();
    const qreal newReach =
        line.changedFrom < 0 || layout.lineCount() != 1 || hasRightToLeft(text)
            ? -1
            : reach->of(box.document()->defaultFont(), QStringView(text).sliced(line.changedFrom));
    if (newReach < 0)
        return QRect(0, top, box.viewport()->width(), height);
    const QTextLine shown = layout.lineAt(0);
    const qreal x = LinePlaces::offset(box).x();
    const qreal margin = qMax(newReach, line.oldReach) + 1; // a pixel more for antialiasing
    const qreal left = x + shown.cursorToX(line.changedFrom) - margin;
    const bool endKeptInPlace =
        line.keptEnd > 0 && shown.cursorToX(int(text.size()) - line.keptEnd) == line.oldKeptLeft;
    const qreal changedRight =
        endKeptInPlace ? line.oldKeptLeft : qMax(line.oldRight, textRight(shown));
    const qreal right = x + changedRight + margin;
    return QRect(QPoint(qFloor(left), top), QPoint(qCeil(right), top + height - 1));
}

// Repaints the lines replaced: all of the box when one of them now wraps differently or has
// another height, which moves those below it.
void repaintLines(QPlainTextEdit& box, GlyphReach* reach, const QList<ReplacedLine>& replaced)
{
    QRegion changed;
    for (const ReplacedLine& line : replaced) {
        const QTextBlock block = box.document()->findBlockByNumber(line.number);
        const QRectF where = LinePlaces::onScreen(box, block); // laid out anew
        if (block.lineCount() != line.lineCount ||
            block.layout()->boundingRect().height() != line.height) {
            box.viewport()->update();
            return;
        }
        changed += changedArea(box, reach, block, where, line);
    }
    box.viewport()->update(changed);
}

// Text removed and added inside one line changes that line alone: the base class is told the
// change as the added text, which it then lays out at once as it does a key typed.
class ChangedLineLayout final : public QPlainTextDocumentLayout {
public:
    explicit ChangedLineLayout(QTextDocument* document)
        : QPlainTextDocumentLayout(document)
        , m_blockCount(document->blockCount())
    {}

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override
    {
        const QTextDocument& document = *this->document();
        const int blockCount = document.blockCount();
        // As many lines as before and the added text in one line: no line break was added, so
        // none was removed either.
        const int added = qMax(charsAdded, 1);
        const bool inOneLine = blockCount == m_blockCount &&
                               document.findBlock(from) == document.findBlock(from + added - 1);
        m_blockCount = blockCount;
        if (inOneLine)
            QPlainTextDocumentLayout::documentChanged(from, 0, added);
        else
            QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
    }

public:
    // Kept with the document, for the font its lines are drawn in.
    GlyphReach glyphReach;

private:
    int m_blockCount;
};

} // namespace

void layOutChangedLinesOnly(QPlainTextEdit& box)
{
    auto* document = new QTextDocument(&box);
    document->setDocumentLayout(new ChangedLineLayout(document));
    document->setDefaultFont(box.font());
    box.setDocument(document);
}

void replacePlainText(QPlainTextEdit& box, const QString& text)
{
    QTextDocument& document = *box.document();
    const std::optional<QList<QStringView>> lines = blockTexts(text);
    if (!lines || lines->size() != document.blockCount()) {
        box.setPlainText(text);
        keepShapedLines(document);
        return;
    }
    // Only a box whose lines are laid out alone has its glyphs' reach at hand.
    auto* ownLayout = dynamic_cast<ChangedLineLayout*>(document.documentLayout());
    GlyphReach* reach = ownLayout ? &ownLayout->glyphReach : nullptr;
    QList<ReplacedLine> replaced;
    {
        // The box tells of the change once, below; the layout would repaint the whole box after
        // any change, where the lines changed are enough.
        const QSignalBlocker quietBox(box);
        QAbstractTextDocumentLayout& layout = *document.documentLayout();
        QSignalBlocker quietLayout(layout);
        const QSizeF size = layout.documentSize();
        const bool undo = document.isUndoRedoEnabled();
        document.setUndoRedoEnabled(false); // which also forgets the history, as a new text does
        for (int number = 0; number < lines->size(); ++number) {
            const QTextBlock block = document.findBlockByNumber(number);
            const QStringView line = (*lines)[number];
            if (block.text() == line)
                continue;
            replaced.append(ReplacedLine(box, reach, block, line));
            // Positions, not moves, inside an edit of its own: the line is laid out once, as the
            // edit ends, not at each step of the change.
            QTextCursor cursor(block);
            cursor.beginEditBlock();
            cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
            cursor.insertText(line.toString());
            cursor.endEditBlock();
        }
        // A line that wraps otherwise now changes the text's height, which the scroll bars
        // follow.
        quietLayout.unblock();
        if (layout.documentSize() != size)
            emit layout.documentSizeChanged(layout.documentSize());
        document.setUndoRedoEnabled(undo);
        document.setModified(false);
        // The caret goes to the start, and the start into view; where the caret already is, its
        // line is not repainted for it, nor the box scrolled where it shows the start.
        const QTextCursor caret = box.textCursor();
        if (caret.position() != 0 || caret.hasSelection())
            box.setTextCursor(QTextCursor(&document));
        else if (box.verticalScrollBar()->value() != 0 || box.horizontalScrollBar()->value() != 0)
            box.ensureCursorVisible();
    }
    keepShapedLines(document);
    repaintLines(box, reach, replaced);
    // As after any new text, also when it is the one shown: the mini window's copy follows the
    // view it came from.
    emit box.textChanged();
}

} // namespace ombra
