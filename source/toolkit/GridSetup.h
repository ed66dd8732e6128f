#pragma once
// Standard set-up of every tree-list grid and the program-wide grid popup.
//
// PrepareTreeList gives a grid saved column layouts, header sorting with CompareTreeListNodes and fitted
// column widths; wide grids (10 or more columns) of the document forms keep their designed layout and sort.
// TdxTreeListEx adds "导出Excel", "列显示隐藏", "小数点设置" and "查找材料" to a grid's context menu. Export and
// find-material are supplied by the modules that implement them (SetExportAction, SetFindMaterialAction);
// until then those items are not offered.
#include "platform/grid/TreeList.h"
#include "toolkit/GridDecimal.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QPoint;
class QWidget;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
} // namespace senvara::platform

namespace senvara::toolkit {

// The seventeen document forms whose wide grids keep their designed layout (class names, compared without
// regard to case).
bool IsDocumentFormClass(const QString &className);
// Whether an object counts as a form: a window, a dialog, or a class whose name ends in "Form", "Dlg" or "Dialog".
bool IsFormObject(const QObject *object);
// The form that owns a grid: walking up from the grid (its view when it has one), the first widget that is a
// form (a window, a dialog, or a class whose name ends in "Form"); without one, the outermost parent.
QObject *OwningForm(platform::TdxTreeList *grid);
// Upper-cased class name of the owning form ("" without one).
QString OwningFormClass(platform::TdxTreeList *grid);
// Whether the owning form publishes "EditStatus" with the value esAdd.
bool FormIsAdding(QObject *form);

// Saved layouts and header sorting: fewer than 10 columns, or the form is adding, or not a document form.
bool UsesSavedLayout(platform::TdxTreeList *grid);
// "列显示隐藏" is withheld: 8 or more columns on a document form, TStockMatInfoForm or TProStockMatInfoForm.
bool IsDocumentGrid(platform::TdxTreeList *grid);
// Attaches the grid popup (TdxTreeListEx::Attach).
void AttachGridTools(platform::TdxTreeList *grid);
// The standard set-up; call once the form has built the grid's columns (and after refills). The fit becomes the
// grid's OnFitColumns, so a view fits its columns again after rows are added (they only grow then).
void PrepareTreeList(platform::TdxTreeList *grid, bool useBandCaptions = true);

// Column widths of the set-up, one rule for every grid: each visible column is at least as wide as the byte rule
// (7.6 pixels a byte of its header and longest text; currency 8 pixels a character of its longest value and
// total) and, where fonts exist, wide enough for its header with the sort mark and for its longest values in
// the grid's own fonts (child rows with their indentation, a button column with its button), values capped
// at kMaxFittedColumnWidth so a remark does not push every other column off the screen.
// A grid of more than kFitMeasuredRows top-level rows is measured on that many of them (the first screens and
// rows spread evenly over the rest) and its footer total, so a fit costs the same for 400,000 rows as for 500.
void FitColumnWidths(platform::TdxTreeList *grid, bool useBandCaptions = true);
inline constexpr int kMaxFittedColumnWidth = 360;
inline constexpr int kFitMeasuredRows = 500;
// Room of a cell around its text, the header's sort mark, a button column's button, one tree level.
inline constexpr int kCellPadding = 16;
inline constexpr int kHeaderExtra = 24;
inline constexpr int kButtonWidth = 24;
inline constexpr int kTreeIndent = 20;
// The shared sort comparison (see the grid's OnCompare). Numeric when the column's tag is 1 or its caption
// contains "数量", "单价" or "金额" (values less than 0.001 apart are equal); tag 2: date-times in two-second
// steps; otherwise trimmed texts ignoring ASCII case. Descending columns swap the operands.
void CompareTreeListNodes(platform::TdxTreeList *grid, platform::TdxTreeListNode *node1,
                          platform::TdxTreeListNode *node2, int &compare);
// The same comparison as the key of a value, for the rows of a row store (the grid's OnSortKey; PrepareTreeList
// installs both). Numbers are ordered by value: two less than 0.001 apart, which the comparison of two nodes finds
// equal and leaves in their order, come in their values' order here.
void TreeListSortKey(platform::TdxTreeList *grid, int column, const QVariant &value, platform::TdxSortKey &key);

class TdxTreeListEx : public QObject {
    Q_OBJECT
public:
    // The one instance of the program (created on first use).
    static TdxTreeListEx *Instance();

    using TGridAction = std::function<void(platform::TdxTreeList *grid)>;
    // Installed by the Excel export and the find-material dialog when they exist.
    void SetExportAction(TGridAction action) { m_export = std::move(action); }
    void SetFindMaterialAction(TGridAction action) { m_findMaterial = std::move(action); }
    bool HasExportAction() const { return bool(m_export); }
    bool HasFindMaterialAction() const { return bool(m_findMaterial); }
    // The database operation the program hands over after the login (kept for the find-material action).
    void SetDatabaseOp(void *dbOp) { m_dbOp = dbOp; }
    void *DatabaseOp() const { return m_dbOp; }

    void Attach(platform::TdxTreeList *grid);
    platform::TdxTreeList *CurrentGrid() const { return m_current; }
    platform::TdxTreeList *PreviousGrid() const { return m_previous; }
    // The grid's OnContextPopup: adds the missing standard items to the grid's menu (creating one if needed).
    void BuildPopupMenu(platform::TdxTreeList *sender, const QPoint &pos, bool &handled);
    // The decimal-settings name: upper-cased owning-form class for grids of 8 or more columns whose form is
    // not adding and is not a document form; "" otherwise.
    QString GetDecimalModule(platform::TdxTreeList *grid) const;
    QString DecimalModule() const { return m_decimalModule; }
    // Reads the places of the current decimal-settings name (dialog first when showDialog is 1); a cancelled
    // dialog aborts the current operation silently.
    void ReadDecimalRec(int showDialog, TDecimalRec &rec);
    // Applies the stored places to the grid just attached.
    void ApplyDecimals();

    // Click handlers of the added items: they act on the grid the item carries, and do nothing without one.
    void ExportItemClick(QAction *item);
    void ColumnsItemClick(QAction *item);
    void DecimalItemClick(QAction *item);
    void FindMaterialItemClick(QAction *item);
    // The grid an item carries (nullptr when none or when the grid is gone).
    static platform::TdxTreeList *GridOfItem(QAction *item);

    ~TdxTreeListEx() override;

private:
    TdxTreeListEx();
    QAction *addItem(QMenu *menu, const QString &caption, platform::TdxTreeList *grid,
                     void (TdxTreeListEx::*handler)(QAction *));
    QPointer<platform::TdxTreeList> m_current, m_previous;
    QString m_decimalModule;
    QPointer<QObject> m_createdMenu; // the last menu made for a grid that had none (owned by that grid)
    TGridAction m_export, m_findMaterial;
    void *m_dbOp = nullptr;
};

} // namespace senvara::toolkit
