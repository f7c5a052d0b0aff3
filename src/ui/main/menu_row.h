// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QLabel>
#include <QObject>

#include <array>

namespace ombra {

// A menu word: its caption marks the access letter with "&", drawn underlined as a menu shows
// it. The font is the largest up to its design size that keeps the word whole in its place.
// It is fitted when the word is first drawn: measuring loads the font, which would otherwise
// hold back the window's first appearance.
class MenuWord final : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuWord)

public:
    MenuWord(const QString& caption, QRect place, QWidget* parent);

    // Where the word's ink falls inside the label, in its fitted font.
    QRect drawnRect();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fitFont();

    bool m_fitted = false;
};

// The fake menu row: four words, each over its plate. The plates are flat (button face, no
// border) until the mouse is over a word or its plate, which is then highlighted.
class MenuRow final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuRow)

public:
    explicit MenuRow(QWidget& window);

    std::array<QLabel*, 4> words{};
    std::array<QLabel*, 4> plates{};

    // Shows the menus that fit the client width (in twips) beside the right-hand controls:
    // the first one that does not fit is hidden with every one after it.
    void fitToWidth(int clientWidth);
    void showAll();

    void highlight(int index);
    void flatten();
    // Removes the highlight unless the cursor is over the window's own surface, which the
    // menu row belongs to; run every 100 ms while a plate is highlighted.
    void flattenUnlessCursorOnWindow();

signals:
    // A click on word or plate index (0 File, 1 Edit, 2 View, 3 Set).
    void clicked(int index);
    // A plate was highlighted where none was, or the row was flattened.
    void highlightChanged(bool highlighted);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int indexOf(const QObject* label) const;
    void setHighlighted(bool highlighted);

    QWidget& m_window;
    bool m_highlighted = false;
};

} // namespace ombra
