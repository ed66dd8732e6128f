#pragma once
// The widget that shows a TdxTreeList: a tree view with a band row above the column captions, a footer row
// below the rows, in-place editors per column kind (text, button, combo, date, check, spin, currency), row
// colours and cell paint hooks, drag and drop of rows onto nodes, and the grid's context menu.
//
// A view creates its grid as its child (so the grid's owning form is the view's form) unless it is given one.
// Business code keeps working on grid(); the view follows every change.
#include "platform/grid/TreeList.h"

#include <QWidget>

class QTreeView;
class QHeaderView;
class QLabel;
class QPushButton;

namespace senvara::platform {

class TdxTreeViewImpl;
class TdxFooterBar;

class TdxTreeListView : public QWidget {
    Q_OBJECT
public:
    explicit TdxTreeListView(QWidget *parent = nullptr);
    // Shows an existing grid (not owned unless it is already a child of this view).
    explicit TdxTreeListView(TdxTreeList *grid, QWidget *parent = nullptr);
    ~TdxTreeListView() override;

    TdxTreeList *grid() const { return m_grid; }
    // The inner Qt view and its header (tests and special forms reach them; normal code should not need to).
    QTreeView *treeView() const;
    QHeaderView *header() const;
    QWidget *footer() const;
    // While rows stream into the grid: the bar under the rows with the count read so far and "停止".
    QWidget *streamBar() const;
    QPushButton *stopButton() const;
    QString streamText() const;

    // Geometry for tests and pop-ups: the cell's rectangle in the tree view's viewport (empty when not shown),
    // the header section of a column in header() coordinates, the node at a viewport point.
    QRect cellRect(const TdxTreeListNode *node, int column) const;
    QRect headerRect(int column) const;
    TdxTreeListNode *nodeAt(const QPoint &viewportPos) const;

    // Opens the in-place editor on a cell (focuses it first); false when the cell may not be edited.
    bool editCell(TdxTreeListNode *node, int column);
    // The open editor widget, nullptr when none.
    QWidget *activeEditor() const;
    // Stores and closes the open editor.
    void postEditor();
    void cancelEditor();

    // Height of the band row (0 when bands are not shown).
    int bandRowHeight() const;

private:
    void init();
    void syncColumns();
    void syncFocus();
    void syncSelection();
    void syncExpansion();
    void takeSelectionFromView();
    void takeCurrentFromView();
    // Column widths follow the contents: after rows were added the grid's fit runs (columns only grow), and a
    // footer cell whose text does not fit widens its column. Both wait for the next turn of the event loop, so
    // a fill of many rows is measured once.
    void scheduleFit(bool rowsAdded);
    void runFit();
    void fitFooterCells();
    void showStream();

    friend class TdxTreeViewImpl;
    friend class TdxFooterBar;
    TdxTreeList *m_grid = nullptr;
    TdxTreeViewImpl *m_tree = nullptr;
    TdxFooterBar *m_footer = nullptr;
    QWidget *m_streamBar = nullptr;
    QLabel *m_streamText = nullptr;
    QPushButton *m_streamStop = nullptr;
    bool m_syncing = false;
    bool m_fitQueued = false;
    bool m_rowsAdded = false;
};

} // namespace senvara::platform
