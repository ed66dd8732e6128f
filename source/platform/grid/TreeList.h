#pragma once
// The tree-list grid of the program: a node model that lives without any widget.
//
// Managers fill and read a TdxTreeList headless (nodes, values per column, record links); forms show it with a
// TdxTreeListView (TreeListView.h), which attaches to the grid and keeps focus, selection, expansion, editing and
// sorting in step with it. Every state the business code may ask for (focused node and column, selection, sort
// states, footer sums) lives here, so the same code runs with or without a view.
//
// Nodes and columns belong to the grid. A node pointer stays valid until the node (or one of its ancestors) is
// deleted or the grid is cleared.
//
// A long read-only list keeps its rows in a row store instead (beginRows, RowStore.h): typed columns, no node per
// row, cells made only when painted, the rows streamed in while the first screen is already shown. The grid shows
// them flat in its view order (sorted, filtered) and answers every question about them as it answers for nodes:
// a node asked for (item(), the focused row, a selection) stands for its row, reads and writes its cells and stays
// valid as a node does. Work over many rows goes through the row functions (rowValue, rowText ...), which serve
// both kinds of grid without making nodes. What needs a tree (a child row, a move, a drop) turns the rows into
// nodes first.
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QModelIndex>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

class QAbstractItemModel;
class QMenu;

namespace senvara::platform {

class TdxTreeList;
class TdxTreeListView;
class TdxTreeListNode;
class TdxTreeListItemModel;
class TdxRowStore;
struct TdxStoreRows;

// Editor kind of a column. Currency columns hold numbers shown with their display format and decimal places.
enum class TdxColumnKind { Text, Button, Combo, Date, Check, Spin, Currency };

// Sort state of a column: csNone, csUp (ascending), csDown (descending).
enum class TdxSortState { csNone, csUp, csDown };

// Grid options (the platform names: aoAutoSort in Options, the others in OptionsEx).
enum TdxTreeListOption : unsigned {
    aoAutoSort = 0x01,                    // a header click sorts
    aoMultiSort = 0x02,                   // kept for callers; sorting uses the first sorted column
    aoAnsiSort = 0x04,                    // kept for callers
    aoHotTrack = 0x08,                    // the row under the mouse is highlighted
    aoAutoCopySelectedToClipboard = 0x10, // Ctrl+C copies the selected rows
    aoEditing = 0x20,                     // cells can be edited in place (per column: ReadOnly)
    aoMultiSelect = 0x40,                 // several rows can be selected
    aoRowSelect = 0x80,                   // the whole row shows as selected
};

// Where TdxTreeListNode::moveTo places a node relative to the target.
enum class TdxNodeAttachMode {
    Add,           // last sibling of the target (last top-level node without target)
    AddFirst,      // first sibling of the target
    AddChild,      // last child of the target (last top-level node without target)
    AddChildFirst, // first child of the target
    Insert,        // in front of the target
};

// Drag mode: Manual lets only code start drags; Automatic lets the mouse drag rows.
enum class TdxDragMode { Manual, Automatic };

// What a cell paint hook may change before the cell is drawn.
struct TdxCellStyle {
    QColor background; // invalid: the view's base colour
    QColor textColor;  // invalid: the palette's text colour
    QColor highlight;  // the row's colour while it is selected; invalid: the palette's selection colour
    QFont font;
    QString text; // preset with the cell's display text
    QIcon icon;   // drawn before the text when set
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool selected = false; // the row is selected (read-only for the hook)
    bool focused = false;  // the cell is the focused cell (read-only for the hook)
};

// The sort key of a cell of a store's row: a number, or bytes compared as unsigned characters (a key that is the
// start of another comes first). Numbers come before bytes.
struct TdxSortKey {
    bool isNumber = false;
    double number = 0;
    QByteArray bytes;
};

// Colour of the odd rows of every list: RGB(213, 230, 250).
inline QColor OddRowColor()
{
    return QColor(213, 230, 250);
}
// Colour of flagged rows (rows that need the user's attention).
inline QColor FlaggedRowColor()
{
    return QColor(Qt::red);
}

// A header row above the column captions; columns refer to bands by position.
class TdxTreeListBand {
public:
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    // A fixed band stays at the left edge while the grid scrolls sideways.
    bool isFixed() const { return m_fixed; }
    void setFixed(bool fixed);
    int index() const { return m_index; }
    TdxTreeList *grid() const { return m_grid; }

private:
    friend class TdxTreeList;
    TdxTreeListBand(TdxTreeList *grid, int index, const QString &caption)
        : m_grid(grid), m_index(index), m_caption(caption)
    {}
    TdxTreeList *m_grid;
    int m_index;
    QString m_caption;
    bool m_visible = true;
    bool m_fixed = false;
};

class TdxTreeListColumn {
public:
    TdxTreeList *grid() const { return m_grid; }
    // Position in the grid's column list; the node values are addressed by this position.
    int index() const { return m_index; }

    QString name() const { return m_name; } // component name, e.g. "tlColMatInfoCode"
    void setName(const QString &name) { m_name = name; }
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    int bandIndex() const { return m_band; }
    void setBandIndex(int band);
    TdxTreeListBand *band() const; // nullptr when the grid has no such band
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    int width() const { return m_width; }
    void setWidth(int width);
    bool isVisible() const { return m_visible; }
    // A withheld column stays hidden whatever asks to show it (a saved layout, the column dialog, form code);
    // prints and exports leave it out. The rights scheme withholds the columns a user's rights hide.
    void setVisible(bool visible);
    bool isWithheld() const { return m_withheld; }
    // Shown in a view: the column and its band visible. A column not shown is never focused or edited.
    bool isShown() const;
    void setWithheld(bool withheld);
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment a);

    TdxColumnKind kind() const { return m_kind; }
    void setKind(TdxColumnKind kind);
    bool isCurrency() const { return m_kind == TdxColumnKind::Currency; }
    // Stored decimal places of a currency column (the grid's editor accepts decimalPlaces() - 1 decimals).
    int decimalPlaces() const { return m_decimalPlaces; }
    void setDecimalPlaces(int places);
    // Display format of numbers ("0.000", "#,##0.00", ...; see TdxTreeList::formatFloat). Empty: general.
    QString displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format);

    // Combo columns: the choices; with listOnly the editor accepts nothing else.
    QStringList items() const { return m_items; }
    void setItems(const QStringList &items) { m_items = items; }
    bool listOnly() const { return m_listOnly; }
    void setListOnly(bool listOnly) { m_listOnly = listOnly; }
    // Spin columns: range and step; decimals 0 gives whole numbers.
    double spinMin = -1e12, spinMax = 1e12, spinStep = 1;
    int spinDecimals = 0;
    // Date columns: display and editor format.
    QString dateFormat = QStringLiteral("yyyy-MM-dd");
    // Text typed into the cell's editor (text, button and combo columns): at most this many characters (the width
    // of the table column it is stored in); 0: no limit.
    int maxLength = 0;

    TdxSortState sortState() const { return m_sort; }
    void setSortState(TdxSortState state) { m_sort = state; }

    // Footer: the running sum of the top-level rows (kept up to date on every change, never rescanned).
    bool hasSummary() const { return m_summary; }
    void setSummary(bool on);
    double summaryValue() const;

    // Display text of a value in this column (currency: display format; date: dateFormat; check: empty).
    QString displayText(const QVariant &value) const;

    // Hooks of the column's editor: the button of a Button column; the check box of a Check column.
    std::function<void(TdxTreeList *grid, TdxTreeListNode *node, int column)> OnButtonClick;
    std::function<void(TdxTreeList *grid, TdxTreeListNode *node, int column)> OnToggleClick;

private:
    friend class TdxTreeList;
    friend class TdxTreeListNode;
    friend class TdxTreeListView;
    TdxTreeListColumn(TdxTreeList *grid, int index) : m_grid(grid), m_index(index) {}
    TdxTreeList *m_grid;
    int m_index;
    QString m_name, m_caption;
    int m_band = 0;
    int m_tag = 0;
    int m_width = 80;
    bool m_visible = true;
    bool m_withheld = false;
    bool m_readOnly = false;
    bool m_listOnly = false;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    TdxColumnKind m_kind = TdxColumnKind::Text;
    int m_decimalPlaces = 3;
    QString m_displayFormat;
    QStringList m_items;
    TdxSortState m_sort = TdxSortState::csNone;
    bool m_summary = false;
    long double m_sum = 0;
};

class TdxTreeListNode {
public:
    TdxTreeList *grid() const { return m_grid; }
    TdxTreeListNode *parent() const { return m_parent; } // nullptr for a top-level node
    int index() const { return m_index; }                // position among its siblings
    int level() const;                                   // 0 for a top-level node
    // Absolute position among the visible rows is the view's business; this is the tree position only.

    int count() const { return int(m_children.size()); }
    bool hasChildren() const { return !m_children.empty(); }
    TdxTreeListNode *item(int i) const { return (i >= 0 && i < count()) ? m_children[size_t(i)] : nullptr; }
    TdxTreeListNode *firstChild() const { return item(0); }
    TdxTreeListNode *lastChild() const { return item(count() - 1); }
    TdxTreeListNode *nextSibling() const;
    TdxTreeListNode *prevSibling() const;
    // Depth-first order over the whole tree: the next node after this one (children first), nullptr at the end.
    TdxTreeListNode *getNext() const;
    // True when ancestor is this node's parent, grandparent, ... (never the node itself).
    bool hasAsParent(const TdxTreeListNode *ancestor) const;

    // Cell values (by column position). A value of a column the node never received is invalid.
    QVariant value(int column) const;
    void setValue(int column, const QVariant &value);
    void setValue(int column, QVariant &&value);
    // Display text (through the column's format); text of a missing column is empty.
    QString text(int column) const;
    void setText(int column, const QString &text) { setValue(column, text); }
    // The cell read as a number: doubles, integers and numeric texts (trimmed); def otherwise.
    double number(int column, double def = 0) const;
    // All values at once (missing ones invalid), in column order.
    QVector<QVariant> values() const;
    void setValues(const QVector<QVariant> &values);

    // The record link: any value (QObject*, a pointer through QVariant::fromValue, an identifier).
    QVariant data() const { return m_data; }
    void setData(const QVariant &data) { m_data = data; }
    QObject *record() const { return m_data.value<QObject *>(); }
    void setRecord(QObject *record) { m_data = QVariant::fromValue(record); }
    template <class T>
    T *recordAs() const
    {
        return qobject_cast<T *>(record());
    }
    // Two pointer-sized words the program may use freely (the grid never touches them).
    void *userData(int word) const { return (word == 0 || word == 1) ? m_user[word] : nullptr; }
    void setUserData(int word, void *p)
    {
        if (word == 0 || word == 1)
            m_user[word] = p;
    }

    // New nodes.
    TdxTreeListNode *addChild();             // last child
    TdxTreeListNode *addChildFirst();        // first child
    TdxTreeListNode *insertChild(int index); // child at index (clamped)
    // Moves the node (with its subtree). Moving into its own subtree is refused (returns false).
    bool moveTo(TdxTreeListNode *target, TdxNodeAttachMode mode);
    // Deletes the node and its subtree; the pointer is dangling afterwards.
    void remove();
    void deleteChildren();

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    void expand(bool recurse = false);
    void collapse(bool recurse = false);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isFocused() const;
    void setFocused(bool focused);
    // A flagged row is painted red (disabled or used materials, rows to correct).
    bool isFlagged() const { return m_flagged; }
    void setFlagged(bool flagged);

private:
    friend class TdxTreeList;
    friend class TdxTreeListItemModel;
    friend class TdxTreeListView;
    explicit TdxTreeListNode(TdxTreeList *grid) : m_grid(grid) {}
    ~TdxTreeListNode();
    TdxTreeList *m_grid;
    TdxTreeListNode *m_parent = nullptr;
    int m_index = 0;
    qint32 m_record = -1; // the row of the grid's store this node stands for; -1: a node of its own
    std::vector<TdxTreeListNode *> m_children; // owned
    // The cells live in the node itself up to 16 columns (one allocation per row for most grids).
    QVarLengthArray<QVariant, 16> m_values;
    QVariant m_data;
    void *m_user[2] = {nullptr, nullptr};
    bool m_expanded = false;
    bool m_selected = false;
    bool m_flagged = false;
};

class TdxTreeList : public QObject {
    Q_OBJECT
public:
    explicit TdxTreeList(QObject *parent = nullptr);
    ~TdxTreeList() override;

    // ---- columns and bands
    TdxTreeListColumn *addColumn(const QString &caption, TdxColumnKind kind = TdxColumnKind::Text,
                                 const QString &name = {});
    int columnCount() const { return int(m_columns.size()); }
    TdxTreeListColumn *column(int i) const;
    TdxTreeListColumn *columnByName(const QString &name) const;       // ignores case
    TdxTreeListColumn *columnByCaption(const QString &caption) const; // exact caption, trimmed
    int visibleColumnCount() const;
    // Removes every column (and every node: values are addressed by column position).
    void clearColumns();

    // Every grid starts with one band without caption (index 0); the first addBand names it, later ones append.
    TdxTreeListBand *addBand(const QString &caption = {});
    int bandCount() const { return int(m_bands.size()); }
    TdxTreeListBand *band(int i) const;
    bool showBands() const { return m_showBands; }
    void setShowBands(bool show);
    bool showHeader() const { return m_showHeader; }
    void setShowHeader(bool show);

    // ---- nodes
    int count() const; // top-level rows
    TdxTreeListNode *item(int i) const;
    TdxTreeListNode *topNode() const { return item(0); }
    TdxTreeListNode *lastNode() const { return item(count() - 1); }
    TdxTreeListNode *add();                                 // new last top-level node
    TdxTreeListNode *addFirst();                            // new first top-level node
    TdxTreeListNode *insert(int index);                     // new top-level node at index (clamped)
    TdxTreeListNode *insertBefore(TdxTreeListNode *before); // new sibling in front of before (add() when null)
    void deleteNode(TdxTreeListNode *node);
    // Deletes the nodes given (in any order, duplicates and nested ones allowed) in one go.
    void deleteNodes(const QList<TdxTreeListNode *> &nodes);
    void clearNodes();
    // Every node, depth first (children after their parent).
    int totalCount() const;
    void forEachNode(const std::function<void(TdxTreeListNode *)> &fn) const;
    void fullExpand();
    void fullCollapse();

    // ---- the row store of a long read-only list
    // Empties the grid (rows and any store) and gives it an empty store of its columns for the rows read from now
    // on; they are shown once rowsAppended says so. clearNodes() goes back to nodes.
    TdxRowStore *beginRows();
    TdxRowStore *rowStore() const;
    bool hasRowStore() const { return m_rows != nullptr; }
    // The rows appended to the store since the last call become rows of the grid (sorted and filtered as the grid
    // is, counted in its footer sums). While a view shows the grid and rows stream in, the view hears of them a few
    // times a second, not once per call.
    void rowsAppended();
    // Cells of rows already shown were written again in the store: the footer sums are taken again and the view
    // repaints.
    void rowsRewritten();
    // The column shows each row's position + 1, wherever sorting puts it (nothing is stored for it); -1: none.
    void setRowNumberColumn(int column);
    int rowNumberColumn() const { return m_rowNumberColumn; }
    // Which store rows are shown (nullptr: all). The rows' order is kept; a focused or selected row the filter
    // hides is no longer focused or selected.
    using TRowFilter = std::function<bool(const TdxRowStore &store, qsizetype record)>;
    void setRowFilter(TRowFilter filter);
    bool hasRowFilter() const;

    // ---- top-level rows without nodes (both kinds of grid): row i is item(i)
    QVariant rowValue(int row, int column) const;
    QString rowText(int row, int column) const; // the display text, as TdxTreeListNode::text
    // The cell read as a number as TdxTreeListNode::number reads it; false (out untouched) when it is none.
    bool rowNumber(int row, int column, double &out) const;
    bool isRowFlagged(int row) const;
    bool isRowSelected(int row) const;
    QVariant rowData(int row) const;
    // The store row behind row i (-1 for a node of its own or past the end).
    qsizetype rowRecord(int row) const;
    // What a fill gives a store's row besides its cells: the red mark, the record link (TdxTreeListNode::data).
    void setRecordFlagged(qsizetype record, bool flagged);
    void setRecordData(qsizetype record, const QVariant &data);
    // Whether any top-level row has child rows.
    bool hasChildRows() const;

    // ---- rows still coming (a stream into the store)
    // A source of rows that is still reading: the grid keeps it until the stream ends and stops it on stopRows(),
    // on clearNodes(), on another beginRows() and when the grid goes.
    class TRowFeed {
    public:
        virtual ~TRowFeed();
        // Stop reading; what was appended stays. The feed then ends the stream (endRows) as usual.
        virtual void stop() = 0;
    };
    void streamRows(std::unique_ptr<TRowFeed> feed);
    // The stream has ended (every row read, or stopped, or failed): the last rows are shown, a sort asked for
    // meanwhile is done, and the feed is let go of once control returns to the event loop.
    void endRows(bool stopped = false);
    bool isStreaming() const { return bool(m_feed); }
    // The user's "停止": the feed stops reading.
    void stopRows();
    // Whether the last stream was stopped before its last row.
    bool rowsStopped() const { return m_rowsStopped; }
    // The rows read so far (shown or about to be).
    qsizetype rowsRead() const;
    // What the store's rows take on the heap, in bytes: the store, the grid's order of them, what it keeps per row.
    size_t rowsMemoryBytes() const;

    // ---- updates: structural changes between beginUpdate and endUpdate reach a view once, at the end.
    void beginUpdate();
    void endUpdate();
    bool isUpdating() const { return m_updateLock > 0; }
    // Tells an attached view to repaint (values changed through routines that did not notify).
    void refresh();

    // ---- options
    unsigned options() const { return m_options; }
    void setOptions(unsigned options);
    bool hasOption(TdxTreeListOption o) const { return (m_options & o) != 0; }
    void setOption(TdxTreeListOption o, bool on);
    TdxDragMode dragMode() const { return m_dragMode; }
    void setDragMode(TdxDragMode mode) { m_dragMode = mode; }
    bool showFooter() const { return m_showFooter; }
    void setShowFooter(bool show);
    // Show a strong selection also while the grid has no keyboard focus.
    bool showSelectionAlways() const { return m_showSelectionAlways; }
    void setShowSelectionAlways(bool on);

    // ---- focus and selection
    TdxTreeListNode *focusedNode() const { return m_focused; }
    // Fires OnChangeNode when it changes. Without aoMultiSelect the focused node also becomes the one selected.
    void setFocusedNode(TdxTreeListNode *node);
    int focusedColumn() const { return m_focusedColumn; }
    // A column not shown (TdxTreeListColumn::isShown) is never focused: the call leaves the focus where it is, and
    // a focused column that is hidden hands the focus to the nearest shown column.
    void setFocusedColumn(int column);
    QList<TdxTreeListNode *> selectedNodes() const; // in tree order
    int selectedCount() const { return m_selectedCount; }
    void clearSelection();
    void selectAll();
    // Makes the view show the node (expands its ancestors and scrolls).
    void makeNodeVisible(TdxTreeListNode *node);

    // ---- sorting
    // Sorts every level by the first column (in column order) whose sort state is not csNone; with none, nothing.
    void sort();
    // Sets the column's state (every other column to csNone) and sorts; fires OnColumnSorted.
    void sortByColumn(int column, TdxSortState state);
    // What a click on the column header does: with aoAutoSort, a column that is not ascending becomes
    // ascending, an ascending one descending.
    void headerClicked(int column);
    // The comparison sort() uses for two nodes: OnCompare when installed (0 keeps the present order), otherwise
    // the grid's own: numbers by value, other values by their text.
    int compareNodes(TdxTreeListNode *a, TdxTreeListNode *b);
    int sortedColumn() const; // first column not csNone, -1 when none
    // Changes at the start of every sort() (comparison hooks may cache per-sort keys under it).
    quint64 sortGeneration() const { return m_sortGeneration; }
    // True while sort() runs (values cannot change under a comparison then).
    bool isSorting() const { return m_sorting; }
    // Changes whenever a value, a row or the order of rows changes, to a number no grid has had before: what is
    // worked out from the rows (a footer total) may be kept for as long as it stays the same.
    quint64 contentGeneration() const { return m_contentGeneration; }

    // ---- footer
    bool isFooterCellShown(int column);
    QString footerText(int column);

    // ---- editing (the view calls these; code may call them to emulate the user)
    // Whether the cell may be edited now: grid and column options (a column not shown never), then OnEditing.
    bool canEdit(TdxTreeListNode *node, int column);
    // Stores value as the user's edit: the value is set, then OnEdited fires.
    void commitEdit(TdxTreeListNode *node, int column, const QVariant &value);
    // Stores value as the user's edit and leaves OnEdited for runPendingEdits. The view stores its editors'
    // values this way, so no hook (a message box, a move of the focus, rows rebuilt) runs while the editor is
    // still being closed; it runs the hooks once the editor is gone.
    void storeEdit(TdxTreeListNode *node, int column, const QVariant &value);
    // Fires OnEdited for every stored edit not announced yet, in the order they were stored; edits of rows
    // deleted meanwhile are dropped.
    void runPendingEdits();
    bool hasPendingEdits() const { return !m_pendingEdits.empty(); }
    // Forwarded by the editors while the user types.
    void editorTextChanged(TdxTreeListNode *node, int column, const QString &text);
    bool isEditing() const { return m_editing; }
    // The view tells the grid when an editor opens or closes.
    void setEditing(bool editing) { m_editing = editing; }
    // Closes an open in-place editor, storing its value (no-op without a view or an editor).
    void postEditor();

    // ---- context menu
    QMenu *popupMenu() const;
    void setPopupMenu(QMenu *menu); // not owned; forgotten when the menu is destroyed
    // What the view does on a context-menu request: OnContextPopup, then (unless handled) the popup menu.
    // Returns the menu to show (nullptr: none).
    QMenu *contextPopup(const QPoint &pos);

    // ---- the view
    TdxTreeListView *view() const { return m_view; }
    // The Qt model that views show (one per grid).
    QAbstractItemModel *itemModel() const;
    // The node behind an index of itemModel() (nullptr for an invalid index), and back.
    TdxTreeListNode *nodeFromIndex(const QModelIndex &index) const;
    QModelIndex indexOf(const TdxTreeListNode *node, int column = 0) const;

    // ---- number formats (Delphi-style format strings: "0", "#", ",", ".", literal text, "pos;neg;zero")
    // Halves round away from zero on the value's shortest decimal form, so 1.005 shows as "1.01".
    static QString formatFloat(const QString &format, double value);

    // ---- hooks (one handler each, installed by forms and managers)
    std::function<void(TdxTreeList *, TdxTreeListNode *a, TdxTreeListNode *b, int &compare)> OnCompare;
    // The same comparison for the rows of a store, as a key per value (taken once per value, or once per distinct
    // text): whoever installs OnCompare installs it too, so that both kinds of grid sort alike. A store grid with an
    // OnCompare but no OnSortKey compares its rows as nodes; with neither it sorts as the grid's own comparison.
    std::function<void(TdxTreeList *, int column, const QVariant &value, TdxSortKey &key)> OnSortKey;
    std::function<void(TdxTreeList *)> OnColumnSorted;
    std::function<void(TdxTreeList *, TdxTreeListNode *node, int column, bool &allow)> OnEditing;
    std::function<void(TdxTreeList *, TdxTreeListNode *node, int column, const QString &text)> OnEditChange;
    std::function<void(TdxTreeList *, TdxTreeListNode *node, int column)> OnEdited;
    std::function<void(TdxTreeList *, TdxTreeListNode *oldNode, TdxTreeListNode *newNode)> OnChangeNode;
    std::function<void(TdxTreeList *, int oldColumn, int newColumn)> OnChangeColumn;
    std::function<void(TdxTreeList *)> OnClick;
    std::function<void(TdxTreeList *)> OnDblClick;
    // key: the typed character; set it to QChar() to swallow the key.
    std::function<void(TdxTreeList *, QChar &key)> OnKeyPress;
    // key: a Qt::Key; set it to 0 to swallow the key.
    std::function<void(TdxTreeList *, int &key, Qt::KeyboardModifiers modifiers)> OnKeyDown;
    std::function<void(TdxTreeList *, TdxTreeListNode *node, int column, TdxCellStyle &style)> OnCustomDrawCell;
    std::function<void(TdxTreeList *, int column, bool &exist)> OnIsExistFooterCell;
    std::function<void(TdxTreeList *, int column, QString &text)> OnGetFooterCellText;
    // How the columns are fitted to their contents (the standard grid set-up installs its fit). A view runs it
    // on the next turn of the event loop after rows were added, keeping every column at least as wide as it was.
    std::function<void(TdxTreeList *)> OnFitColumns;
    // Drag and drop: source is the grid the rows come from (possibly this one); target nullptr is empty space.
    std::function<void(TdxTreeList *, TdxTreeListNode *node, bool &allow)> OnStartDrag;
    std::function<void(TdxTreeList *, TdxTreeList *source, TdxTreeListNode *target, bool &accept)> OnDragOver;
    std::function<void(TdxTreeList *, TdxTreeList *source, TdxTreeListNode *target)> OnDragDrop;
    std::function<void(TdxTreeList *, const QPoint &pos, bool &handled)> OnContextPopup;

    // What a drop does (the view calls it): OnDragOver decides (default: accept drops of this grid's own rows
    // that do not land in their own subtree); OnDragDrop acts, or without it the dragged rows become the last
    // children of the target (top-level rows when dropped on empty space). Returns whether the drop was taken.
    bool dropNodes(TdxTreeList *source, const QList<TdxTreeListNode *> &dragged, TdxTreeListNode *target);
    bool canDrop(TdxTreeList *source, const QList<TdxTreeListNode *> &dragged, TdxTreeListNode *target);
    // The rows being dragged from this grid (set by the view while a drag runs).
    QList<TdxTreeListNode *> dragNodes() const { return m_dragNodes; }
    void setDragNodes(const QList<TdxTreeListNode *> &nodes) { m_dragNodes = nodes; }

Q_SIGNALS:
    // Something the view shows but the model cannot signal cheaply changed (columns, bands, options).
    void layoutChanged();
    // A stream of rows started or ended, or rows of it were read.
    void streamChanged();
    void focusChanged();
    void selectionChanged();
    void expansionChanged(TdxTreeListNode *node);
    void footerChanged();
    void makeVisibleRequested(TdxTreeListNode *node);
    void postEditorRequested();

private:
    friend class TdxTreeListNode;
    friend class TdxTreeListColumn;
    friend class TdxTreeListBand;
    friend class TdxTreeListItemModel;
    friend class TdxTreeListView;

    TdxTreeListNode *insertNode(TdxTreeListNode *parent, int index);
    void detachNode(TdxTreeListNode *node);
    void forgetSubtree(TdxTreeListNode *node); // focus/selection/sums of a subtree about to go
    void focusOffHiddenColumn();
    void valueChanged(TdxTreeListNode *node, int column, const QVariant &oldValue);
    void contentChanged();
    void sortLevel(std::vector<TdxTreeListNode *> &nodes, int column, bool descending);
    void columnsChanged();
    std::vector<TdxTreeListNode *> &siblingsOf(TdxTreeListNode *parent);
    void recomputeSummary(TdxTreeListColumn *col);
    // the row store
    TdxTreeListNode *storeNode(int viewRow) const;
    TdxTreeListNode *proxyOf(qint32 record, int viewRow) const;
    TdxTreeListNode *storeNodeOfRecord(qint32 record) const; // nullptr when the row is not shown
    QVariant storeValue(qint32 record, int column) const;
    void setStoreValue(TdxTreeListNode *proxy, int column, const QVariant &value);
    void publishRows();
    void storeOrderChanged();
    void leaveStore();
    void dropStore();
    uint8_t &rowFlags(qint32 record);
    uint8_t rowFlagsOf(qint32 record) const;
    bool rowMarked(int row, uint8_t mark) const;
    void setRowSelected(TdxTreeListNode *proxy, bool selected);
    void clearSelectionMarks();
    void sortStore(int column, bool descending);

    std::vector<std::unique_ptr<TdxTreeListColumn>> m_columns;
    std::vector<std::unique_ptr<TdxTreeListBand>> m_bands;
    std::vector<TdxTreeListNode *> m_roots; // owned
    TdxTreeListItemModel *m_model = nullptr;
    TdxTreeListView *m_view = nullptr;
    QPointer<QObject> m_popupMenu; // a QMenu
    TdxTreeListNode *m_focused = nullptr;
    int m_focusedColumn = 0;
    int m_selectedCount = 0;
    int m_updateLock = 0;
    unsigned m_options = aoAutoSort | aoEditing;
    TdxDragMode m_dragMode = TdxDragMode::Manual;
    bool m_showBands = false;
    bool m_showHeader = true;
    bool m_showFooter = false;
    bool m_showSelectionAlways = false;
    bool m_editing = false;
    bool m_firstBandTaken = false;
    quint64 m_sortGeneration = 0;
    quint64 m_contentGeneration = 0;
    bool m_sorting = false;
    QList<TdxTreeListNode *> m_dragNodes;
    struct PendingEdit {
        TdxTreeListNode *node;
        int column;
    };
    std::vector<PendingEdit> m_pendingEdits;
    std::unique_ptr<TdxStoreRows> m_rows; // the row store and its view order; null: the grid holds nodes
    int m_rowNumberColumn = -1;
    std::unique_ptr<TRowFeed> m_feed;
    bool m_rowsStopped = false;
    bool m_sortPending = false;
};

// Waits, the event loop running, until the grid's rows stop streaming. False when the grid went away meanwhile.
bool WaitForRows(TdxTreeList *grid);

} // namespace senvara::platform
