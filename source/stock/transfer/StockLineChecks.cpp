/*
 * Holds the line handling the stock documents share: building the line grid, moving values between
 * a grid row and a line record, describing search fields, and checking batch balances. All but the
 * search helper work through a TDocLineColumns map, so one code serves grids with different
 * layouts. The same map must be used to build, fill, write and check a grid, or values land in the
 * wrong cells.
 */
#include "stock/transfer/StockLineChecks.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoObject.h"
#include "basedata/materials/ResourceTable.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "shell/DocumentMan.h"
#include "stock/out/SplitLines.h"
#include "toolkit/GridRows.h"

#include <QSet>
#include <functional>

using namespace senvara::platform;
using namespace senvara::toolkit;

namespace senvara::transfer {

namespace {

// Reads a cell as a number: " 12.5 " gives 12.5, while blank or unreadable text gives 0 instead of
// an error.
double Quantity(TdxTreeListNode *n, int column)
{
    bool ok = false;
    const double q = n->text(column).trimmed().toDouble(&ok);
    return ok ? q : 0;
}

} // namespace

// Finds the document's lines whose batch balance, summed for the project, material and batch, is
// below -0.001. The balance is taken as it stands, without subtracting the line's quantity, so the
// movements must be posted before the call. A sum of -0.0005 passes as rounding, -0.5 fails, and a
// batch with no stock rows counts as 0 and passes.
void CheckBatchStockAfterPosting(db::TIntfDbOp &db, const document::TDocModuleRow &row, const QString &docNo,
                                 const QString &proNo, TdxTreeList *grid, const document::TDocLineColumns &c)
{
    // table and column names are the module row's constants
    auto ds = db.OpenQuery(QStringLiteral("SELECT A.ID FROM ") + row.LineTable() + QStringLiteral(" A WHERE A.") +
                               row.DocNoColumn() +
                               QStringLiteral("=? AND (SELECT COALESCE(SUM(S.QUANTITY),0) FROM TBBATCHSTOCK S WHERE "
                                              "S.PRONO=? AND S.RESID=A.RESID AND S.BATCHNO=A.BATCHNO) < -0.001"),
                           {docNo, proNo});
    // A query that gives no result must not be taken for one that found no shortage.
    if (!ds)
        RaiseError(QStringLiteral("批次库存检查失败！"));
    QSet<QString> shortIds;
    for (ds->First(); !ds->Eof(); ds->Next())
        shortIds.insert(ds->FieldByName(QStringLiteral("ID")).AsString());
    if (grid) {
        // The old selection goes first and each row gets 1 or 0, so marks from an earlier check do
        // not linger. Without a grid the check still stops the caller.
        grid->clearSelection();
        for (int i = 0; i < grid->count(); ++i) {
            TdxTreeListNode *n = grid->item(i);
            const bool isShort = shortIds.contains(n->text(c.LineID));
            n->setValue(c.State, isShort ? QStringLiteral("1") : QStringLiteral("0"));
            n->setSelected(isShort);
        }
    }
    // Comes after the marking because the message refers to the selected rows.
    if (!shortIds.isEmpty()) {
        HintBox(QStringLiteral("明细中,被选中的材料对应的批次库存数量不足,请修改!"));
        Abort();
    }
}

// Shows a line record in its grid row. The sequence cell is the row's position plus one, not the
// stored SEQ.
void FillStockLineRow(shell::TDocumentMan &workspace, TdxTreeListNode *node, db::TIoObject *line,
                      const document::TDocLineColumns &c)
{
    if (!node || !line)
        return;
    // Skips columns the grid lacks, which the map gives as a negative position.
    auto set = [node](int column, const QVariant &value) {
        if (column >= 0)
            node->setValue(column, value);
    };
    const QString resId = line->Value(QStringLiteral("RESID")).toString();
    // The amount cell is worked out from these two and not read from the record: 3 at 2.5 shows
    // 7.5.
    const double qty = line->Value(QStringLiteral("QUANTITY")).toDouble();
    const double price = line->Value(QStringLiteral("PRICE")).toDouble();
    set(c.ResID, resId);
    set(c.Seq, node->index() + 1);
    // For an unknown material the descriptive cells are left as they were, while id, quantity and
    // price are still shown.
    if (materials::TResource *m = workspace.FindMaterial(resId)) {
        set(c.ResNo, m->ResNo);
        set(c.Name, m->Name);
        set(c.Spec, m->Spec);
        set(c.Unit, m->Unt);
        set(c.ResType, m->ResType);
    }
    set(c.Qty, qty);
    set(c.Price, price);
    set(c.Amount, qty * price);
    set(c.LineID, line->ID);
    set(c.Brand, line->Value(QStringLiteral("BRAND")));
    set(c.LibNo, line->Value(QStringLiteral("LIBNO")));
    set(c.BatchNo, line->Value(QStringLiteral("BATCHNO")));
    set(c.Remark, line->Value(QStringLiteral("REMARK")));
    node->setRecord(line);
}

// The reverse of FillStockLineRow, limited to what the line stores: the amount and the material's
// name, spec and unit are not written.
void WriteStockLineRecord(TdxTreeListNode *node, db::TIoObject *line, const document::TDocLineColumns &c)
{
    if (!node || !line)
        return;
    line->SetValue(QStringLiteral("RESID"), node->text(c.ResID).trimmed());
    line->SetValue(QStringLiteral("QUANTITY"), Quantity(node, c.Qty));
    line->SetValue(QStringLiteral("PRICE"), Quantity(node, c.Price));
    line->SetValue(QStringLiteral("BRAND"), node->text(c.Brand));
    // Goes through the number reader and is cut to an integer, so a blank cell gives 0.
    line->SetValue(QStringLiteral("SEQ"), int(Quantity(node, c.Seq)));
    line->SetValue(QStringLiteral("LIBNO"), node->text(c.LibNo).trimmed());
    // A grid without a batch column leaves the record's batch number unchanged.
    if (c.BatchNo >= 0)
        line->SetValue(QStringLiteral("BATCHNO"), node->text(c.BatchNo).trimmed());
    line->SetValue(QStringLiteral("REMARK"), node->text(c.Remark));
}

QList<toolkit::TSearchField> TextSearchFields(std::initializer_list<std::pair<const char *, const char *>> fields)
{
    QList<toolkit::TSearchField> out;
    for (const auto &[caption, column] : fields) {
        toolkit::TSearchField s;
        // Captions hold Chinese text and are decoded as UTF-8; column names are plain Latin
        // letters.
        s.Caption = QString::fromUtf8(caption);
        s.FieldName = QString::fromLatin1(column);
        s.IsText = true;
        out << s;
    }
    return out;
}

// Adds columns by position from 0 to count - 1, looking each one up in the map, so the order of
// the caption list does not matter. In the loss grid position 10 matches Qty and becomes the
// currency column 数量.
void BuildStockLineGrid(TdxTreeList *grid, const document::TDocLineColumns &c, int count,
                        const std::function<void()> &onMaterialButton, const std::function<void()> &onDepotButton)
{
    const QList<std::pair<int, const char *>> captions = {
        {c.Seq, "序号"},    {c.ResNo, "材料编号"},   {c.Name, "材料名称"},  {c.Spec, "规格"},
        {c.Unit, "单位"},   {c.ResType, "材料类别"}, {c.Brand, "品牌"},     {c.LibNo, "仓库号"},
        {c.Qty, "数量"},    {c.Price, "单价"},       {c.Amount, "金额"},    {c.Remark, "备注"},
        {c.ResID, "RESID"}, {c.LineID, "DetailID"},  {c.BatchNo, "批次号"}, {c.State, "State"}};
    for (int i = 0; i < count; ++i) {
        QString caption;
        for (const auto &[column, text] : captions)
            if (column == i)
                caption = QString::fromUtf8(text);
        const bool button = i == c.ResNo || i == c.LibNo;
        const bool number = i == c.Qty || i == c.Price || i == c.Amount;
        TdxTreeListColumn *col = grid->addColumn(caption, button   ? TdxColumnKind::Button
                                                          : number ? TdxColumnKind::Currency
                                                                   : TdxColumnKind::Text);
        col->setReadOnly(i == c.Seq); // 金额: the line entry's edit gate decides
        // Hidden but needed: the material id is written back to the record, and the batch check
        // reads the line id and sets the state.
        col->setVisible(i != c.ResID && i != c.LineID && i != c.State);
        // The callback is copied into the handler, so the caller may pass a temporary lambda that
        // is gone by the time of the click.
        if (i == c.ResNo)
            col->OnButtonClick = [onMaterialButton](TdxTreeList *, TdxTreeListNode *, int) { onMaterialButton(); };
        if (i == c.LibNo)
            col->OnButtonClick = [onDepotButton](TdxTreeList *, TdxTreeListNode *, int) { onDepotButton(); };
    }
}

} // namespace senvara::transfer
