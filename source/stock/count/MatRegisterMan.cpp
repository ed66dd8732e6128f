/*
 * Supplies the document core with what opening stock documents need: tables, line grid, checks,
 * batch numbers, sheet import and a price change for a whole batch. One class serves two modules;
 * the module picks the tables, the import and the journal remarks, and its batch rule decides the
 * batch. Stored lines reach the grid through FillLineRow and go back through WriteLineRecord,
 * which leaves the batch to BeforeSaveLines. Grid, column map and import all index cells by
 * TMatRegColumn, so a change to that enum touches them together.
 */
#include "stock/count/MatRegisterMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/materials/ResourceTable.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "shell/DocumentMan.h"
#include "stock/count/BatchPrice.h"
#include "stock/count/CountLines.h"
#include "stock/count/CountRules.h"
#include "stock/count/CountTables.h"
#include "stock/count/MatRegTables.h"

using namespace senvara::db;
using namespace senvara::platform;
using namespace senvara::document;

namespace senvara::count {

// Captions match TMatRegColumn by position alone, so a column inserted into the enum needs its
// caption at the same place here. A surplus caption does not compile, but a missing one does.
void SetupMatRegLineGrid(TdxTreeList &grid)
{
    grid.clearColumns();
    const char *captions[rcColumns] = {"DetailID", "ResID", "序号",   "材料编号", "材料名称", "规格", "单位",
                                       "材料类别", "品牌",  "仓库号", "数量",     "单价",     "金额", "备注"};
    for (int c = 0; c < rcColumns; ++c) {
        const bool money = c == rcQty || c == rcPrice || c == rcTotal;
        TdxTreeListColumn *col =
            grid.addColumn(QString::fromUtf8(captions[c]), money ? TdxColumnKind::Currency : TdxColumnKind::Text);
        if (money) {
            col->setDecimalPlaces(3);
            col->setTag(1);
        }
    }
    grid.column(rcDetailID)->setVisible(false);
    grid.column(rcResID)->setVisible(false);
    grid.column(rcSeq)->setReadOnly(true);
    grid.column(rcTotal)->setReadOnly(true);
    grid.column(rcResCode)->setKind(TdxColumnKind::Button);
    grid.column(rcLibNo)->setKind(TdxColumnKind::Button);
}

const TDocLineColumns &MatRegLineColumns()
{
    // Built on the first call and shared from then on, so the returned reference stays valid.
    static const TDocLineColumns columns = [] {
        TDocLineColumns c;
        c.Seq = rcSeq;
        c.ResID = rcResID;
        c.ResNo = rcResCode;
        c.Name = rcName;
        c.Spec = rcSpec;
        c.Unit = rcUnit;
        c.ResType = rcResType;
        c.Brand = rcBrand;
        c.LibNo = rcLibNo;
        c.Qty = rcQty;
        c.Price = rcPrice;
        c.State = -1;
        c.Amount = rcTotal;
        c.LineID = rcDetailID;
        c.Remark = rcRemark;
        return c;
    }();
    return columns;
}

TMatRegisterMan::TMatRegisterMan(shell::TDocumentMan &workspace, TDocModule module) : TDocModuleMan(workspace, module)
{}

std::unique_ptr<TIoDataTable> TMatRegisterMan::CreateHeaderTable() const
{
    // CreateLineTable makes the same test; the two must agree, or headers of one module would be
    // paired with lines of the other.
    if (Module().module == TDocModule::OpeningEntry)
        return TIoTable::Create<TInitStockTable>(DbOp());
    return TIoTable::Create<TMatRegTable>(DbOp());
}

std::unique_ptr<TIoDataTable> TMatRegisterMan::CreateLineTable() const
{
    if (Module().module == TDocModule::OpeningEntry)
        return TIoTable::Create<TInitStockDetailTable>(DbOp());
    return TIoTable::Create<TMatRegDetailTable>(DbOp());
}

void TMatRegisterMan::FillListRow(TdxTreeListNode *node, TIoObject *header)
{
    auto *r = qobject_cast<TMatReg *>(header);
    if (!r)
        return;
    node->setValue(1, r->RecNo);
    node->setValue(2, r->Handled);
    node->setValue(3, r->RegDate.date().toString(QStringLiteral("yyyy-MM-dd")));
}

void TMatRegisterMan::FillLineRow(TdxTreeListNode *node, TIoObject *line)
{
    auto *d = qobject_cast<TMatRegDetail *>(line);
    if (!d)
        return;
    // Code, name, spec, unit and type come from the material library, not from the stored line.
    // For an ID the library does not know they are not written, and CheckOwnLines later refuses
    // the row.
    if (const materials::TResource *r = Workspace().FindMaterial(d->ResID)) {
        node->setValue(rcResCode, r->ResNo);
        node->setValue(rcName, r->Name);
        node->setValue(rcSpec, r->Spec);
        node->setValue(rcUnit, r->Unt);
        node->setValue(rcResType, r->ResType);
    }
    node->setValue(rcResID, d->ResID);
    node->setValue(rcQty, d->Quantity);
    node->setValue(rcPrice, d->Price);
    node->setValue(rcLibNo, d->LibNo);
    node->setValue(rcBrand, d->Brand);
    node->setValue(rcRemark, d->Remark);
}

void TMatRegisterMan::WriteLineRecord(TdxTreeListNode *node, TIoObject *line)
{
    auto *d = qobject_cast<TMatRegDetail *>(line);
    if (!d)
        return;
    d->ResID = node->text(rcResID).trimmed();
    d->Quantity = node->number(rcQty);
    d->Price = node->number(rcPrice);
    d->SEQ = node->text(rcSeq).toInt();
    d->LibNo = node->text(rcLibNo).trimmed();
    d->Brand = node->text(rcBrand).trimmed();
    d->Remark = node->text(rcRemark).trimmed();
}

void TMatRegisterMan::BeforeSaveLines(TIoObject *header, const QList<TIoObject *> &lines)
{
    // The opening stock entry books on the default batch. A registration has one batch: a new one for a new
    // registration, else the batch its stored lines carry, whichever line comes first in the grid (a new one when
    // none carries a batch of its own). A stored line keeps the batch its stock was booked on; lines without one
    // take the registration's.
    if (Module().batchRule != TDocBatchRule::PerDocument) {
        for (TIoObject *line : lines)
            line->SetValue(QStringLiteral("BATCHNO"), kDefaultBatchNo);
        return;
    }
    const auto ownBatch = [](const TIoObject *line) {
        const QString batch = line->Value(QStringLiteral("BATCHNO")).toString().trimmed();
        return batch == kDefaultBatchNo ? QString() : batch;
    };
    // Take a stored registration with one new line, one stored on the default batch and one stored
    // on X7: the search skips the first two and takes X7, and all three end on X7. Another stored
    // line on X8 would keep X8.
    QString batch;
    if (header->ObjState() != osNew)
        for (const TIoObject *line : lines)
            if (line->ObjState() != osNew && !(batch = ownBatch(line)).isEmpty())
                break;
    // A number is drawn only when the search found none, so saving again does not use up another
    // while a stored line carries one.
    if (batch.isEmpty() && !NewBatchNumber(batch))
        RaiseError(QStringLiteral("批次编号已用完，请明天再试！"));
    for (TIoObject *line : lines)
        if (header->ObjState() == osNew || line->ObjState() == osNew || ownBatch(line).isEmpty())
            line->SetValue(QStringLiteral("BATCHNO"), batch);
}

QString TMatRegisterMan::ChangeRemark(const TDocChange &change) const
{
    if (Module().module != TDocModule::OpeningRegistration)
        return {};
    // The sign is tested before the removal: taking out a line of 5 is remarked as a changed
    // quantity, while taking out one of -5, which raises the stock, gets the deletion remark.
    if (change.QuantityChange() < 0)
        return QStringLiteral("修改数量");
    return change.HasNew ? QString() : QStringLiteral("删除明细");
}

QList<TDocModuleMan::TRequiredHeaderField> TMatRegisterMan::RequiredHeaderFields() const
{
    return {
        {{QStringLiteral("RECNO")}, QStringLiteral("单据编号有误，请取消此单据重新增加！")},
        {{QStringLiteral("PRONO")}, QStringLiteral("请选择工程编号！")},
        {{QStringLiteral("LIBNO")}, QStringLiteral("请选择仓库编号！")},
        {{QStringLiteral("HANDLED")}, QStringLiteral("请输入经办人！")},
        {{QStringLiteral("REGDATE")}, QStringLiteral("请选择登记日期! ")},
    };
}

// Goes from tests on the cells to the library lookup and stops at the first that fails, so the
// user meets one message at a time.
TDocResult TMatRegisterMan::CheckOwnLines(const TDocAnswers &answers)
{
    TdxTreeList *grid = DetailGrid();
    if (!grid)
        return TDocResult::Refuse();
    if (grid->count() == 0)
        return TDocResult::Refuse(QStringLiteral("单据明细中没有材料，不予以保存！"));
    const QString notInLibrary = QStringLiteral("单据明细中被选中的材料不在于材料库，请添加");
    // An imported material the library lacks has the ID -1, two characters long, and is caught
    // here together with an empty ID.
    if (SelectRows(*grid, [](TdxTreeListNode *n) { return n->text(rcResID).trimmed().size() < 10; }))
        return TDocResult::Refuse(notInLibrary);
    if (SelectRows(*grid, [](TdxTreeListNode *n) {
            return n->text(rcResCode).trimmed().isEmpty() || n->text(rcName).trimmed().isEmpty();
        }))
        return TDocResult::Refuse(QStringLiteral("单据明细中材料编号、材料名称不能为空！"));
    if (SelectRows(*grid, [](TdxTreeListNode *n) { return IsZeroQuantity(n->number(rcQty)); }))
        return TDocResult::Refuse(QStringLiteral("单据明细中存在数量为0的材料!"));
    // A zero price is a question, not a refusal: unless AskOnce reports it as settled, its result
    // goes back to the caller and the checks below do not run.
    if (SelectRows(*grid, [](TdxTreeListNode *n) { return IsZeroQuantity(n->number(rcPrice)); }))
        if (const TDocResult r =
                AskOnce(answers, kZeroPriceQuestion, QStringLiteral("单据明细中存在单价为0的材料，是否继续？"));
            !r.IsDone())
            return r;
    if (SelectRows(*grid, [](TdxTreeListNode *n) { return n->text(rcLibNo).trimmed().isEmpty(); }))
        return TDocResult::Refuse(QStringLiteral("单据明细中仓库编号不能为空！"));
    shell::TDocumentMan &ws = Workspace();
    if (SelectRows(*grid, [&ws](TdxTreeListNode *n) { return !ws.FindMaterial(n->text(rcResID).trimmed()); }))
        return TDocResult::Refuse(notInLibrary);
    grid->clearSelection();
    return TDocResult::Ok();
}

TDocResult TMatRegisterMan::AdjustBatchPrice(double price)
{
    TIntfDbOp *db = DbOp();
    TIoObject *header = FocusedHeader();
    TdxTreeListNode *node = DetailGrid() ? DetailGrid()->focusedNode() : nullptr;
    auto *line = node ? qobject_cast<TMatRegDetail *>(node->record()) : nullptr;
    if (!db || !header || !line)
        return TDocResult::Fail(QStringLiteral("修改失败"));
    // Price and stamp are kept because a rollback undoes the database but not the objects in
    // memory; the catch block puts them back.
    const double before = line->Price;
    const QVariant stamp = header->Value(QStringLiteral("LASTDATE"));
    QString refusal;
    try {
        db->BeginTrans();
        // the registration as shown, held until the end: a line another clerk saved since it was read is not
        // written back over theirs
        if (!LockStoredState(header) || !StampUnchanged(header)) {
            // Set before the throw, so the catch block can tell a stale registration, which is
            // refused, from a write that failed.
            refusal = StaleStateMessage();
            RaiseError(refusal);
        }
        StampChange(header);
        line->Price = price;
        line->SetTableBatchFlag(true);
        const bool saved = line->Save();
        line->SetTableBatchFlag(false);
        if (!saved || !header->Save() || db->TransactionFailed())
            RaiseError(QStringLiteral("修改失败"));
        // Carries the price beyond this line, inside the same transaction. The namespace is
        // needed: the unqualified name would find this method instead of the free function.
        count::AdjustBatchPrice(*db, line->ResID, line->BatchNo, price);
        if (!db->CommitTrans())
            RaiseError(QStringLiteral("修改失败"));
    } catch (const std::exception &) {
        // A failed commit may have ended the transaction already, so its state is asked before
        // rolling back.
        if (db->InTransaction())
            db->RollbackTrans();
        line->Price = before;
        header->SetValue(QStringLiteral("LASTDATE"), stamp);
        return refusal.isEmpty() ? TDocResult::Fail(QStringLiteral("修改失败")) : TDocResult::Refuse(refusal);
    }
    // The cells change after the commit, so a failure leaves the old price on show. The amount is
    // recomputed from the quantity: 12 at a price of 2.5 give 30.
    node->setValue(rcPrice, price);
    node->setValue(rcTotal, node->number(rcQty) * price);
    return TDocResult::Ok();
}

void TMatRegisterMan::ImportExcelLines()
{
    if (Module().module != TDocModule::OpeningRegistration) {
        TDocModuleMan::ImportExcelLines();
        return;
    }
    ImportSheetLines({{"材料编号", 50, rcResCode},
                      {"材料名称", 500, rcName},
                      {"材料规格", 50, rcSpec},
                      {"材料单位", 50, rcUnit},
                      {"仓库编号", 50, rcLibNo},
                      {"品牌", 50, rcBrand},
                      {"数量", 50, rcQty, true},
                      {"单价", 50, rcPrice, true}},
                     [](const TSheetText &v) {
                         // The row is filled by position, with the brand before the depot although
                         // the sheet has them the other way round; cells are fetched by their
                         // caption.
                         return TDocImportRow{v("材料编号"), v("材料名称"), v("材料规格"), v("材料单位"), QString(),
                                              v("品牌"),     v("仓库编号"), v("数量"),     v("单价"),     QString()};
                     });
}

QString TMatRegisterMan::ProjectName(const QString &proNo) const
{
    // The table is looked for first, so a database without it gives an empty name and not a failed
    // query.
    TIntfDbOp *db = DbOp();
    if (!db || !db->TableExists(QStringLiteral("tbProjectInfo")))
        return {};
    return db->QueryValue(QStringLiteral("SELECT NAME FROM tbProjectInfo WHERE PRONO=?"), {proNo.trimmed()}).toString();
}

} // namespace senvara::count
