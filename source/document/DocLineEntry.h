#pragma once
// The line entry of the document core: what a clerk does in the line grid of every document module, in one place.
//
// The manager (TDocModuleMan) owns one TDocLineEntry and binds it to its line grid (BindDetailGrid); the form
// reaches it through the manager's commands (增加行, 删除行, 导入Excel, the picker's and the guide's picks). The
// entry reads the module's row for the behaviours in which the modules differ (TDocLineEntryFlag: the duplicate
// pick refused or asked, the Excel import skipping or adding a repeated key, 金额 typed, 品牌 to every line, the
// 数量 footer) and calls the manager's hooks where a module fills its own cells
// (FillPickedRow, LineEdited, LookupMaterialByCode, ApplySupplierPrice, SplitCopiedColumns, BatchShortageText).
//
// The grid's handlers:
//   editing start   序号 never; 金额 only on a module that takes a typed amount, while 单价 is shown
//   typing          in 材料编号, 材料名称 or 规格 the text (full-width turned half-width) makes the docked browser
//                   list the matching materials ("RESNO", "NAME", "SPEC")
//   edit end        a line whose 材料编号, 材料名称 and 规格 the clerk emptied is removed (once the edit has ended,
//                   like 删除行: a stored line is deleted by the next save); otherwise the manager's LineEdited
//                   (amounts, the batch spread) and 品牌 to every line (modules that ask)
//   Enter           the module's walk (EnterWalk: 材料编号 -> 数量 -> 单价 by default; a hidden cell or one closed to
//                   typing is passed) -> the next line; Enter in 材料编号 looks the typed number up
//   focus           the browser's panes show the focused line's material (supply records, batch stock or the
//                   history of issues), the line identifier is remembered
//   sorting         序号 follows the new order
//   drawing         odd rows light blue, a line whose material is not in the library red, then the module's LineStyle
//   footers         金额 (and 数量 where the module shows it; a module's own amounts: FooterColumns)
#include "document/DocModules.h"

#include <QList>
#include <QMetaObject>
#include <QString>

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
struct TdxCellStyle;
} // namespace senvara::platform
namespace senvara::materials {
struct TResRec;
}

namespace senvara::document {

class TDocModuleMan;
struct TDocImportRow;
struct TDocSheetColumn;

// Cell access of the line grids by column position (-1: the grid has no such column).
double LineCellNumber(platform::TdxTreeListNode *node, int column);
QString LineCellText(platform::TdxTreeListNode *node, int column);
void SetLineCell(platform::TdxTreeListNode *node, int column, const QVariant &value);
// The discount factor of a line: its discount cell, a blank one (or a grid without discounts) counting 1.
double LineDiscount(platform::TdxTreeListNode *node, int discountColumn);
// The decimal places of a grid column (fallback when the grid lacks it).
int LineColumnPlaces(platform::TdxTreeList *grid, int column, int fallback = 2);
// A flagged line (short of stock, or its material not in the library) drawn red, also while it is the current line:
// its selection is drawn red.
void PaintLineRed(platform::TdxCellStyle &style);

class TDocLineEntry {
public:
    explicit TDocLineEntry(TDocModuleMan &man);

    // Installs the line grid's handlers (above).
    void Bind(platform::TdxTreeList *grid);

    // Materials chosen in the docked browser, the material guide, a stock list or an import picker: each fills
    // the focused line when its number or name is blank, else a new line (the module's FillPickedRow gives
    // depot, batch, quantity and price); a material already on a line is refused or asked about as the module
    // says (AcceptsDuplicate).
    void AddPickedMaterials(const QList<materials::TResRec> &materials);
    // Whether a picked material that a line holds already is added again. Refusing modules show
    // "单据中已有此材料!" for every line that holds it, unless the duplicate right is held; the others ask
    // "单据中已有此材料，是否继续增加". Lines that hold it are selected and their material cells written again.
    bool AcceptsDuplicate(const materials::TResRec &material);
    // The Excel import of lines (key: number, name, specification, unit): a repeated key adds its quantity to the
    // line ("加" + the quantity in its remark) or is skipped (ImportSkipsRepeats); unknown materials get the
    // identifier "-1" and the closing message. Returns the number of rows added or merged.
    int MergeImportedRows(const QList<TDocImportRow> &rows);
    // The import dialog "数据导入" over the ten columns, then MergeImportedRows.
    void ImportExcelLines();
    // The import dialog over a module's own columns, then MergeImportedRows (TDocModuleMan::ImportSheetLines).
    void ImportSheetLines(const QList<TDocSheetColumn> &columns,
                          const std::function<TDocImportRow(const std::function<QString(const char *)> &)> &row);
    // The browser's panes for the line's material: supply records (stock-in kinds), the history of issues
    // (returns to store) or the batch stock (the others).
    void ShowMaterialPanes(platform::TdxTreeListNode *node);
    // The panes read again for the focused line (the first line when none is focused) once the lines were read
    // again: after a save they show the stock the save left, after another project was opened that project's;
    // without a line naming a material they are emptied.
    void ShowFocusedLinePanes();

private:
    void Edited(platform::TdxTreeListNode *node, int column);
    // Whether the line's 材料编号, 材料名称 and 规格 are all blank.
    bool MaterialCleared(platform::TdxTreeListNode *node) const;
    // The line removed when it is still in the grid, still without material, and the document still edited.
    void RemoveIfCleared(platform::TdxTreeList *grid, platform::TdxTreeListNode *node);
    void EnterKey(platform::TdxTreeList *grid, QChar &key);
    bool AmountEditable() const;
    // The panes of the module's kind for the material in the document's project (an empty identifier empties them).
    void ShowPanesOf(const QString &resId);

    TDocModuleMan &m_man;
    const TDocModuleRow &m_row;
    // the cell last typed into (its edit end tells a typed value from one the program wrote)
    platform::TdxTreeListNode *m_typedNode = nullptr;
    int m_typedColumn = -1;
    // the footers follow the values they total (shown again, and their columns widened to fit them)
    QMetaObject::Connection m_footersFollow;
};

} // namespace senvara::document
