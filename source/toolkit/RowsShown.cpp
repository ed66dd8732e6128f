/*
 * Adds up the heights of header, rows, scroll bar, frame and footer to set a view's minimum
 * height.
 */
#include "toolkit/RowsShown.h"

#include "platform/grid/TreeListView.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeView>

namespace senvara::toolkit {

void KeepRowsShown(platform::TdxTreeListView *view, int rows)
{
    QTreeView *tree = view->treeView();
    // An empty list has no row to measure, so the font's height stands in.
    const int shown = tree->model() && tree->model()->rowCount() > 0 ? tree->sizeHintForRow(0) : -1;
    const int row = shown > 0 ? shown : tree->fontMetrics().height() + 2;
    int height = tree->header()->sizeHint().height() + rows * row + tree->horizontalScrollBar()->sizeHint().height() +
                 2 * tree->frameWidth();
    // isHidden() also counts a footer whose window is not on screen yet.
    if (view->footer() && !view->footer()->isHidden())
        height += view->footer()->sizeHint().height();
    view->setMinimumHeight(height);
}

} // namespace senvara::toolkit
