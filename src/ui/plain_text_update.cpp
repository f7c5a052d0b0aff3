// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "ui/plain_text_update.h"

#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>

#include <optional>

namespace ombra {

namespace {

// The text's lines as the document's blocks hold them: it breaks a block at "\r\n", "\r" and
// "\n". Empty when the text holds a mark the document breaks at too (the paragraph separator,
// a frame's start or end), which only the whole set-up handles.
std::optional<QStringList> blockTexts(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QChar::ParagraphSeparator || c == QChar(0xfdd0) || c == QChar(0xfdd1))
            return std::nullopt;
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.sliced(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    lines.append(text.sliced(start));
    return lines;
}

// Where a line lies in the box's text area: the box tells only itself and its subclasses.
struct LinePlaces final : QPlainTextEdit {
    static QRectF onScreen(const QPlainTextEdit& box, const QTextBlock& block)
    {
        const auto geometry = &LinePlaces::blockBoundingGeometry;
        const auto offset = &LinePlaces::contentOffset;
        return (box.*geometry)(block).translated((box.*offset)());
    }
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

// Repaints the lines replaced, given with the screen lines each took before: all of the box
// when one of them now wraps differently, which moves those below it.
void repaintLines(QPlainTextEdit& box, const QList<std::pair<int, int>>& replaced)
{
    QRegion lineArea;
    for (const auto& [number, lineCount] : replaced) {
        const QTextBlock block = box.document()->findBlockByNumber(number);
        const QRectF area = LinePlaces::onScreen(box, block); // laid out anew
        if (block.lineCount() != lineCount) {
            box.viewport()->update();
            return;
        }
        lineArea += QRect(0, qFloor(area.top()), box.viewport()->width(),
                          qCeil(area.bottom()) - qFloor(area.top()));
    }
    box.viewport()->update(lineArea);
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
    const std::optional<QStringList> lines = blockTexts(text);
    if (!lines || lines->size() != document.blockCount()) {
        box.setPlainText(text);
        keepShapedLines(document);
        return;
    }
    // The lines replaced, with the screen lines each took before.
    QList<std::pair<int, int>> replaced;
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
            const QString& line = (*lines)[number];
            if (block.text() == line)
                continue;
            replaced.append({number, block.lineCount()});
            // Positions, not moves, inside an edit of its own: the line is laid out once, as the
            // edit ends, not at each step of the change.
            QTextCursor cursor(block);
            cursor.beginEditBlock();
            cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
            cursor.insertText(line);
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
        // line is not repainted for it.
        const QTextCursor caret = box.textCursor();
        if (caret.position() != 0 || caret.hasSelection())
            box.setTextCursor(QTextCursor(&document));
        else
            box.ensureCursorVisible();
    }
    keepShapedLines(document);
    repaintLines(box, replaced);
    // As after any new text, also when it is the one shown: the mini window's copy follows the
    // view it came from.
    emit box.textChanged();
}

} // namespace ombra
