#pragma once
// What a grid's view puts on screen, read back from its pixels.
#include "platform/grid/TreeListView.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QTreeView>
#include <cstdlib>

namespace testenv {

// The colour that fills most of the cell as the view draws it now: the row's background, or the selection's
// colour while the row is selected (the text covers less of a cell than its fill). Invalid when the cell is not
// on screen.
inline QColor CellFill(const senvara::platform::TdxTreeListView &view, const senvara::platform::TdxTreeListNode *node,
                       int column)
{
    const QImage image = view.treeView()->viewport()->grab().toImage();
    const QRect cell = view.cellRect(node, column).intersected(image.rect());
    QHash<QRgb, int> counts;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            ++counts[image.pixel(x, y)];
    QColor fill;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            fill = QColor::fromRgb(it.key());
        }
    return fill;
}

// Whether two colours look the same (a style may shade a fill a little).
inline bool LooksLike(const QColor &a, const QColor &b)
{
    return a.isValid() && b.isValid() && std::abs(a.red() - b.red()) <= 24 && std::abs(a.green() - b.green()) <= 24 &&
           std::abs(a.blue() - b.blue()) <= 24;
}

// The colours the view draws its selection in (focused and not).
inline bool IsSelectionColour(const senvara::platform::TdxTreeListView &view, const QColor &colour)
{
    const QPalette palette = view.treeView()->palette();
    return LooksLike(colour, palette.color(QPalette::Active, QPalette::Highlight)) ||
           LooksLike(colour, palette.color(QPalette::Inactive, QPalette::Highlight));
}

// Red as a flagged row or a marked line shows it.
inline bool IsRed(const QColor &colour)
{
    return LooksLike(colour, QColor(Qt::red));
}

} // namespace testenv
