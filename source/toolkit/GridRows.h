#pragma once
// Routines on the top-level rows of tree-list grids: numbering, filling, sums, the focused row as text, checks
// before saving, grouping and merging lines of the same material.
#include <QString>
#include <QVariant>

class QAction;
class QMetaObject;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
} // namespace senvara::platform

namespace senvara::toolkit {

// 1, 2, 3 ... into the column, then the grid is refreshed. Nothing for a missing grid or column -1.
void NumberRows(int column, platform::TdxTreeList *grid);
// Each row's position + 1 into the column.
void NumberRowsByIndex(platform::TdxTreeList *grid, int column);
// Row count + 1, at least three digits ("001"); "" for a missing grid.
QString NextRowNumber(platform::TdxTreeList *grid);
// Text into the column of every row; nothing for a missing grid or a column outside the grid.
void FillColumn(platform::TdxTreeList *grid, int column, const QString &text);
// Whether a row's trimmed cell equals value.
bool ColumnContainsValue(platform::TdxTreeList *grid, int column, const QString &value);
// The sum of the column as displayed: each cell formatted with the column's display format (currency columns;
// "0.000" otherwise) and read back. The sum is kept until the grid's rows change.
double SumColumn(platform::TdxTreeList *grid, int column);
// A cell's number as a format shows it (what SumColumn adds up); plain formats are rounded without building the
// text. False when the shown text is no number.
class TShownNumber {
public:
    explicit TShownNumber(const QString &format);
    bool Value(const QVariant &value, double &shown) const;

private:
    QString m_format;
    int m_decimals;
    double m_scale = 0;
};
// SumColumn formatted "#,###.##".
QString SumColumnText(platform::TdxTreeList *grid, int column);
// caption=text of every visible captioned column of the focused row, joined by "\"; "" without one.
QString GetFocusedRowText(platform::TdxTreeList *grid);
// Selects every row whose cell is blank; false when any was.
bool CheckColumnFilled(platform::TdxTreeList *grid, int column);
// Selects every row whose material number is shorter than 10 characters; when any: the message
// "单据明细中被选中的材料不在于材料库，请添加" and a silent abort.
void CheckMaterialCodes(platform::TdxTreeList *grid, int column);
// Moves rows of the same key (KeyColumn + ExtraColumn when not -1) together and renumbers; true when any moved.
bool GroupDuplicateRows(platform::TdxTreeList *grid, int numberColumn, int keyColumn, int extraColumn);
// Adds the quantity and amount of later rows of the same key into the first one (price = amount / quantity
// "0.000" when the quantity is above 0) and deletes them; true when any merged.
bool MergeDuplicateRows(platform::TdxTreeList *grid, int keyColumn, int quantityColumn, int amountColumn,
                        int priceColumn);
// While the lines are shown merged (the item reads "还原"): the message and a silent abort.
void CheckUndoPending(QAction *item);
// Whether the widget under the mouse, or one of its parents, is of the class (or derived from it).
bool IsMouseOverClass(const QMetaObject &controlClass);
// Ancestor is node's parent, grandparent, ... (never node itself); false when either is missing.
bool IsAncestorNode(platform::TdxTreeListNode *ancestor, platform::TdxTreeListNode *node);

// The texts of the merge button of the document forms.
inline QString MergeSameMaterialsCaption()
{
    return QStringLiteral("合并相同材料");
}
inline QString RestoreMergedCaption()
{
    return QStringLiteral("还原");
}

} // namespace senvara::toolkit
