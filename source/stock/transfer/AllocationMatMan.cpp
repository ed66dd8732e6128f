/*
 * Keeps both sides of a stock transfer in one table: a row with RECKIND 1 sends, a row with
 * RECKIND 2 receives, and RELATIONNO on either side names the other. Saving an out-document writes
 * its in-document anew with a pending receipt. The receiver then accepts or refuses, and an
 * accepted receipt can be taken back, which reverses its postings. An in-document without an
 * out-document is entered and booked on its own. Edits, approvals and deletions on one side depend
 * on the state of the other, which is checked first for the user and again inside the transaction,
 * where the partner row is held.
 */
#include "stock/transfer/AllocationMatMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/RowLock.h"
#include "basedata/materials/MaterialTypes.h"
#include "basedata/materials/ResourceTable.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "document/DocStockGuard.h"
#include "ledger/LedgerTables.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "shell/DocumentMan.h"
#include "stock/transfer/StockLineChecks.h"
#include "stock/transfer/TransferPair.h"
#include "stock/transfer/TransferRules.h"
#include "toolkit/DocRoutines.h"

#include <QSet>

using namespace senvara::db;
using namespace senvara::document;
using namespace senvara::platform;
using namespace senvara::toolkit;
using senvara::document::TBatchStockSnapshot;

namespace senvara::transfer {

namespace {

// Null for a null record as well as for one of another class, so callers test the result and not
// the argument.
TAllocation *AsAllocation(TIoObject *record)
{
    return qobject_cast<TAllocation *>(record);
}

// Runs work in a transaction of db; a failure rolls back and its text is shown. True when committed.
bool InTransaction(TIntfDbOp &db, const std::function<void()> &work)
{
    try {
        db.BeginTrans();
        work();
        // A statement can fail without raising, so the flag is tested before the commit is tried.
        // The error is raised inside the try to share the rollback and the message below.
        if (db.TransactionFailed() || !db.CommitTrans())
            RaiseError(QStringLiteral("保存数据失败！"));
        return true;
    } catch (const std::exception &e) {
        // No transaction is open when the start itself failed or the commit already ended it, so
        // the rollback is conditional.
        if (db.InTransaction())
            db.RollbackTrans();
        HintBox(QString::fromUtf8(e.what()));
        return false;
    }
}

// Turns a false result into an error, so that a failed statement leaves the surrounding
// transaction instead of letting the next step run on half-written data.
void Exec(TIntfDbOp &db, const QString &sql, const QVariantList &params)
{
    if (!db.ExecSQL(sql, params))
        RaiseError(QStringLiteral("保存数据失败！"));
}

} // namespace

// The direction chooses the module for the core and is later stored as a number in RECKIND. The
// SQL in this class tests 1 for out and 2 for in, so the enum values must stay equal to the stored
// ones.
TAllocationMatMan::TAllocationMatMan(shell::TDocumentMan &workspace, TTransferDirection direction)
    : TDocModuleMan(workspace, direction == TTransferDirection::Out ? TDocModule::TransferOut : TDocModule::TransferIn),
      m_direction(direction)
{}

std::unique_ptr<TIoDataTable> TAllocationMatMan::CreateHeaderTable() const
{
    return TIoTable::Create<TAllocationTable>(DbOp());
}

std::unique_ptr<TIoDataTable> TAllocationMatMan::CreateLineTable() const
{
    return TIoTable::Create<TAllocationDetailTable>(DbOp());
}

const TDocLineColumns &AllocationLineColumns()
{
    // Built once at the first call and then shared by reference, so both directions read and write
    // their lines through the same column map.
    static const TDocLineColumns columns = [] {
        TDocLineColumns c;
        c.Seq = alcSeq;
        c.ResID = alcResID;
        c.ResNo = alcResNo;
        c.Name = alcName;
        c.Spec = alcSpec;
        c.Unit = alcUnit;
        c.ResType = alcResType;
        c.Brand = alcBrand;
        c.LibNo = alcLibNo;
        c.Qty = alcQty;
        c.Price = alcPrice;
        c.State = alcState;
        c.Amount = alcAmount;
        c.LineID = alcLineID;
        c.Remark = alcRemark;
        // The one role without a column in the transfer grid; -1 is no column index.
        c.Discount = -1;
        c.BatchNo = alcBatchNo;
        return c;
    }();
    return columns;
}

const TDocLineColumns &TAllocationMatMan::LineColumns() const
{
    return AllocationLineColumns();
}

QList<TSearchField> TAllocationMatMan::SearchFields() const
{
    return TextSearchFields({{"调拨单号", "ALLOCATIONNO"},
                             {"经办人", "OPUSER"},
                             {"调拨日期", "ALLOCATIONDATE"},
                             {"发货仓库", "OUTLIBNO"},
                             {"收货仓库", "INLIBNO"},
                             {"发货工程", "OUTPROJECTNO"},
                             {"收货工程", "INPROJECTNO"}});
}

TAllocation *TAllocationMatMan::FocusedAllocation() const
{
    return AsAllocation(FocusedHeader());
}

// Answers from a cache that is filled with all enabled projects at the first miss. A number that
// is still unknown after the read gives an empty name, and it causes a new read each time it is
// asked for. CheckSaveRules relies on the empty name to refuse a receiving project.
QString TAllocationMatMan::ProjectName(const QString &proNo)
{
    const QString key = proNo.trimmed();
    if (key.isEmpty())
        return {};
    auto it = m_projectNames.constFind(key);
    if (it != m_projectNames.constEnd())
        return it.value();
    if (TIntfDbOp *db = DbOp()) {
        auto ds = db->OpenQuery(QStringLiteral("SELECT PRONO, NAME FROM TBPROJECTINFO WHERE COALESCE(DISABLE,0)<>1"));
        if (ds) {
            // Cleared only once the query has succeeded, so a failed read leaves the names already
            // known in place.
            m_projectNames.clear();
            for (ds->First(); !ds->Eof(); ds->Next())
                m_projectNames.insert(ds->FieldByName(QStringLiteral("PRONO")).AsString().trimmed(),
                                      ds->FieldByName(QStringLiteral("NAME")).AsString());
        }
    }
    return m_projectNames.value(key);
}

// The project's RECNO, which GenerateInDocument puts at the front of a new in-document number. It
// is empty without a database, without a project number or when no row matches; the number is then
// built without this part.
QString TAllocationMatMan::ProjectNumberPrefix(const QString &proNo)
{
    TIntfDbOp *db = DbOp();
    if (!db || proNo.trimmed().isEmpty())
        return {};
    return db->QueryValue(QStringLiteral("SELECT RECNO FROM TBPROJECTINFO WHERE PRONO=?"), {proNo.trimmed()})
        .toString()
        .trimmed();
}

// Finds the partner from the receiving side, for an out-document whose own RELATIONNO is empty.
// When several in-documents name it, the lowest number wins; BeginListRows takes MIN for the same
// reason, so the list and the checks agree.
QString TAllocationMatMan::FindInDocumentNumber(const QString &outNo)
{
    TIntfDbOp *db = DbOp();
    if (!db || outNo.trimmed().isEmpty())
        return {};
    return db
        ->QueryValue(QStringLiteral("SELECT ALLOCATIONNO FROM tbAllocation WHERE RELATIONNO=? AND RECKIND=2 "
                                    "ORDER BY ALLOCATIONNO"),
                     {outNo.trimmed()})
        .toString();
}

// Looks for the out-document whose RELATIONNO names this in-document. An empty number in the
// result means that there is none, and callers then treat the in-document as standing on its own.
TAllocationMatMan::TOutSide TAllocationMatMan::FindOutSide(const QString &inNo)
{
    TOutSide out;
    TIntfDbOp *db = DbOp();
    if (!db || inNo.trimmed().isEmpty())
        return out;
    auto ds = db->OpenQuery(QStringLiteral("SELECT ID, ALLOCATIONNO, PRONO, ALLOCATIONDATE, AUDITSTATUS FROM "
                                           "tbAllocation WHERE RELATIONNO=? AND RECKIND=1 ORDER BY ALLOCATIONNO"),
                            {inNo.trimmed()});
    // A failed read must not look like an empty result: CheckAlter would take a paired in-document
    // for a standalone one and let it be edited.
    if (!ds)
        RaiseError(QStringLiteral("读取调出单失败！"));
    if (!ds->IsEmpty()) {
        out.id = ds->FieldByName(QStringLiteral("ID")).AsString();
        out.no = ds->FieldByName(QStringLiteral("ALLOCATIONNO")).AsString();
        out.proNo = ds->FieldByName(QStringLiteral("PRONO")).AsString();
        out.date = ds->FieldByName(QStringLiteral("ALLOCATIONDATE")).AsDateTime();
        out.auditStatus = ds->FieldByName(QStringLiteral("AUDITSTATUS")).AsInteger();
    }
    return out;
}

// ---- list and lines ------------------------------------------------------------------------------------------

void TAllocationMatMan::FillListRow(TdxTreeListNode *node, TIoObject *record)
{
    auto *h = AsAllocation(record);
    if (!node || !h)
        return;
    node->setValue(allState, AuditStatusName(h->AuditStatus));
    node->setValue(allNo, h->AllocationNo);
    node->setValue(allName, h->RecName);
    QString counterpart;
    // A transfer between depots shows the other side's depot number, one between projects the
    // other side's project name. An out row shows the receiver and an in row the sender.
    if (h->Kind == int(TTransferKind::DepotToDepot))
        counterpart = QStringLiteral("仓库号:") + (h->IsOut() ? h->InLibNo : h->OutLibNo);
    else
        counterpart = ProjectName(h->IsOut() ? h->InProjectNo : h->OutProjectNo);
    node->setValue(allCounterpart, counterpart);
    QString pair = h->RelationNo;
    // The document's own RELATIONNO comes first. Only an out row searches further: in the map of
    // BeginListRows if it was read, where a missing entry simply means no partner, otherwise with
    // a query for this row.
    if (pair.trimmed().isEmpty() && h->IsOut())
        pair =
            m_listInNumbers ? m_listInNumbers->value(h->AllocationNo.trimmed()) : FindInDocumentNumber(h->AllocationNo);
    node->setValue(allPairNo, pair);
    node->setValue(allConfirmed, h->Received() ? QStringLiteral("True") : QStringLiteral("False"));
    node->setValue(allTime, h->LastDate.isValid() ? h->LastDate.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    node->setValue(allOrgNo, h->OrgRecNo);
    node->setRecord(h);
}

// Reads the partner numbers of the whole list in one query, so that FillListRow needs none per
// row. Call it before the rows are filled and EndListRows after them. The filter must be the one
// the list is loaded with, since its text goes into the inner select and its parameters are the
// only ones of the statement.
void TAllocationMatMan::BeginListRows(const TSqlFilter &where)
{
    // Dropped before anything can fail: without a map FillListRow falls back to its own query,
    // while a map left from an earlier list would give wrong blanks.
    m_listInNumbers.reset();
    TIntfDbOp *db = DbOp();
    if (!db)
        return;
    // The first in-document (by number) naming each listed document, as FindInDocumentNumber finds it.
    auto ds = db->OpenQuery(QStringLiteral("SELECT RELATIONNO, MIN(ALLOCATIONNO) AS INNO FROM tbAllocation WHERE "
                                           "RECKIND=2 AND ALLOCATIONNO IS NOT NULL AND RELATIONNO IN (SELECT "
                                           "TRIM(ALLOCATIONNO) FROM tbAllocation WHERE") +
                                where.Sql + QStringLiteral(") GROUP BY RELATIONNO"),
                            where.Params);
    if (!ds)
        return; // each row asks on its own
    QHash<QString, QString> numbers;
    const int cOut = ds->FindField(QStringLiteral("RELATIONNO")), cIn = ds->FindField(QStringLiteral("INNO"));
    // The keys need no trimming, as the query matched RELATIONNO against trimmed numbers and
    // FillListRow looks them up trimmed.
    for (ds->First(); !ds->Eof(); ds->Next())
        numbers.insert(ds->Fields(cOut).AsString(), ds->Fields(cIn).AsString());
    m_listInNumbers = std::move(numbers);
}

// The map holds for one filling of the list only. A row refreshed later has to ask the database
// again, since a save may have given its document a partner meanwhile.
void TAllocationMatMan::EndListRows()
{
    m_listInNumbers.reset();
}

void TAllocationMatMan::FillLineRow(TdxTreeListNode *node, TIoObject *line)
{
    FillStockLineRow(Workspace(), node, line, LineColumns());
}

void TAllocationMatMan::WriteLineRecord(TdxTreeListNode *node, TIoObject *line)
{
    WriteStockLineRecord(node, line, LineColumns());
}

void TAllocationMatMan::FillPickedRow(TdxTreeListNode *node, const materials::TResRec &material)
{
    TDocModuleMan::FillPickedRow(node, material);
    if (!node)
        return;
    // the receiver's line names the depot it was picked in too (the sender's takes its batch's, in the core)
    if (!material.LibNo.trimmed().isEmpty())
        node->setValue(alcLibNo, material.LibNo.trimmed());
}

// ---- saving --------------------------------------------------------------------------------------------------

void TAllocationMatMan::PrepareNewHeader(TIoObject *record)
{
    // The core prepares the record first, so the transfer's own values set below are the ones that
    // remain.
    TDocModuleMan::PrepareNewHeader(record);
    if (auto *h = AsAllocation(record)) {
        h->RecKind = int(m_direction);
        h->SetReceiptState(TReceiptState::Pending);
        h->Kind = int(TTransferKind::ProjectToProject);
    }
}

// Tells whether a document may be edited. The core's rules come first; after them an out-document
// depends on the receiver's answer, a paired in-document is refused here and changes only through
// its out-document, and a standalone one is refused once received. BeforeSaveLines repeats the
// out-document's test under a lock.
TDocResult TAllocationMatMan::CheckAlter(TIoObject *record)
{
    TAllocation *h = AsAllocation(record);
    if (!h)
        return TDocResult::Refuse();
    if (const TDocResult r = TDocModuleMan::CheckAlter(record); !r.IsDone())
        return r;
    TIntfDbOp &db = *DbOp();
    if (IsOutManager()) {
        const QString inNo = h->RelationNo.trimmed().isEmpty() ? FindInDocumentNumber(h->AllocationNo) : h->RelationNo;
        if (inNo.trimmed().isEmpty())
            return TDocResult::Ok();
        // If the named in-document no longer exists the value is invalid and reads as 0, which is
        // pending. The edit is then allowed, and the save creates the in-document again.
        const QVariant state = db.QueryValue(
            QStringLiteral("SELECT COALESCE(RECEIVECONFIRM,0) FROM tbAllocation WHERE ALLOCATIONNO=?"), {inNo});
        if (state.toInt() == int(TReceiptState::Received))
            return TDocResult::Refuse(QStringLiteral("对应的调入单已接收，如需修改本单据，请先删除调入单！"));
        if (state.toInt() == int(TReceiptState::Refused) || h->Refused())
            return TDocResult::Refuse(QStringLiteral("调入方已拒绝接收，本单据不能再修改！"));
    } else if (!FindOutSide(h->AllocationNo).no.isEmpty()) {
        return TDocResult::Refuse(QStringLiteral("不允许单独修改调入单，请回调出单修改！"));
    } else if (h->Received()) {
        // This refusal carries an id, so that the caller can tell it from the others and offer to
        // take the receipt back.
        TDocResult r = TDocResult::Refuse(ReceivedAlterQuestion());
        r.id = kReceivedAlter;
        return r;
    }
    return TDocResult::Ok();
}

TDocResult TAllocationMatMan::AlterGuard()
{
    TIoObject *h = FocusedHeader();
    return h ? CheckAlter(h) : TDocResult::Refuse();
}

QList<TDocModuleMan::TRequiredHeaderField> TAllocationMatMan::RequiredHeaderFields() const
{
    // These fields only have to be filled. The receiving project of an out-document also has to be
    // a known one, so it is tested in CheckSaveRules instead.
    QList<TRequiredHeaderField> fields = {
        {{QStringLiteral("ALLOCATIONNO")}, QStringLiteral("单据编号有误，请取消此单据重新增加！")},
        {{QStringLiteral("HANDLED")}, QStringLiteral("请选择经办人！")},
        {{QStringLiteral("ALLOCATIONDATE")}, QStringLiteral("请选择调拨时间! ")},
    };
    // the sending side is the out-document's own
    if (IsOutManager())
        fields << TRequiredHeaderField{{QStringLiteral("OUTPROJECTNO")}, QStringLiteral("请选择调出工程！")}
               << TRequiredHeaderField{{QStringLiteral("OUTLIBNO")}, QStringLiteral("请选择调出工程对应的仓库！")};
    return fields;
}

TDocResult TAllocationMatMan::CheckSaveRules(TIoObject *record, const TDocAnswers &)
{
    auto *h = AsAllocation(record);
    if (!h || !IsOutManager())
        return TDocResult::Ok();
    // A number that ProjectName cannot resolve is treated like an empty one, so a document cannot
    // be sent to a project without a known name.
    if (h->InProjectNo.trimmed().isEmpty() || ProjectName(h->InProjectNo).isEmpty())
        return TDocResult::Refuse(QStringLiteral("请选择调入工程！"));
    if (h->InLibNo.trimmed().isEmpty())
        return TDocResult::Refuse(QStringLiteral("请选择调入工程对应的仓库！"));
    return TDocResult::Ok();
}

void TAllocationMatMan::CompleteHeader(TIoObject *record, const QList<TIoObject *> &)
{
    auto *h = AsAllocation(record);
    if (!h)
        return;
    // Direction and kind are set at every save and not only for new records, so an older transfer
    // between depots becomes one between projects when it is saved here again.
    h->RecKind = int(m_direction);
    // Every document saved here is a transfer between projects; the out-side is the document's own project.
    h->Kind = int(TTransferKind::ProjectToProject);
    // The document's project is copied to its own side only; the project of the other side stays
    // as entered.
    if (IsOutManager())
        h->OutProjectNo = h->ProNo;
    else
        h->InProjectNo = h->ProNo;
}

// Runs before the lines are stored. For an out-document it locks the partner and checks its state;
// for an in-document it settles the batch number. Stopping here keeps the pair as it was.
void TAllocationMatMan::BeforeSaveLines(TIoObject *record, const QList<TIoObject *> &lines)
{
    auto *h = AsAllocation(record);
    TIntfDbOp &db = *DbOp();
    if (!h)
        return;
    if (IsOutManager()) {
        // Hold the in-document while the pair is rewritten: a receiver answering at this moment waits for this
        // transaction and then finds the pair changed.
        const QString inNo = h->RelationNo.trimmed();
        if (!inNo.isEmpty()) {
            db.ExecSQL(QStringLiteral("UPDATE tbAllocation SET RECEIVECONFIRM=COALESCE(RECEIVECONFIRM,0) WHERE "
                                      "ALLOCATIONNO=? AND RECKIND=2"),
                       {inNo});
            // Read only after the update above has locked the row. The answer CheckAlter saw may
            // be outdated by now, and without the lock the receiver could still answer between
            // this read and the rewriting of the pair.
            const int state =
                db.QueryValue(
                      QStringLiteral("SELECT COALESCE(RECEIVECONFIRM,0) FROM tbAllocation WHERE ALLOCATIONNO=?"),
                      {inNo})
                    .toInt();
            if (state == int(TReceiptState::Received))
                StopCommand(TDocResult::Refuse(QStringLiteral("对应的调入单已接收，如需修改本单据，请先删除调入单！")));
            if (state == int(TReceiptState::Refused))
                StopCommand(TDocResult::Refuse(QStringLiteral("调入方已拒绝接收，本单据不能再修改！")));
        }
        // An out-document's lines keep the batches they already have; the numbering below is for
        // in-documents only.
        return;
    }
    // An in-document entered on its own: one batch for the whole document, given at its first save.
    QString batch = h->BatchNo.trimmed();
    // The default batch counts as no batch. An empty number or the default gets a new one, which
    // is kept in the header, so the next save finds it there and uses it again.
    if (batch.isEmpty() || batch == ledger::kDefaultBatchNo) {
        if (!NewBatchNumber(batch))
            RaiseError(QStringLiteral("批次号生成失败！"));
        h->BatchNo = batch;
    }
    // The batch goes into the records to be saved and also into the grid, so that the screen shows
    // what is stored. A batch typed into a single line is replaced by that of the document.
    for (TIoObject *line : lines)
        line->SetValue(QStringLiteral("BATCHNO"), batch);
    if (TdxTreeList *grid = DetailGrid())
        for (int i = 0; i < grid->count(); ++i)
            grid->item(i)->setValue(alcBatchNo, batch);
}

void TAllocationMatMan::SaveExtras(TIoObject *record)
{
    auto *h = AsAllocation(record);
    if (!h)
        return;
    // The in-document is copied from the stored lines, so this step has to follow the saving of
    // the out-document's lines.
    if (IsOutManager())
        GenerateInDocument(*h);
    // a standalone in-document stands booked: the core posts its changes like a stock-in's (PostsStock)
}

// Tells the core whether a stored document counts in stock. Out-documents follow the general rule;
// in-documents follow InDocumentBooked, which CheckDelete asks too, so deletion and posting agree
// on what is booked.
bool TAllocationMatMan::PostsStock(const TIoObject *record) const
{
    if (IsOutManager())
        return TDocModuleMan::PostsStock(record);
    const auto *h = qobject_cast<const TAllocation *>(record);
    return h && InDocumentBooked(*h);
}

// Writes the in-document as a copy of the saved out-document. An existing one is deleted and
// written again under its old number, otherwise a new number is reserved. The caller must have a
// transaction open and the out-document's lines stored, since any failure here is raised to undo
// the whole save.
void TAllocationMatMan::GenerateInDocument(TAllocation &out)
{
    TIntfDbOp &db = *DbOp();
    QString inNo = out.RelationNo.trimmed();
    // RELATIONNO may name a document that has been deleted. Such a number is dropped, and the
    // search goes on from the receiving side before a new number is made.
    if (!inNo.isEmpty() &&
        !db.QueryValue(QStringLiteral("SELECT 1 FROM tbAllocation WHERE ALLOCATIONNO=? AND RECKIND=2"), {inNo})
             .isValid())
        inNo.clear();
    if (inNo.isEmpty())
        inNo = FindInDocumentNumber(out.AllocationNo);
    if (!inNo.isEmpty()) {
        Exec(db, QStringLiteral("DELETE FROM tbAllocationDetail WHERE ALLOCATIONNO=?"), {inNo});
        Exec(db, QStringLiteral("DELETE FROM tbAllocation WHERE ALLOCATIONNO=? AND RECKIND=2"), {inNo});
    } else {
        // the receiving project's prefix, the kind prefix, "IN", the server date and a reserved serial
        inNo = ProjectNumberPrefix(out.InProjectNo) + Workspace().GetNumberPrefix(Module().prefixKind) +
               QStringLiteral("IN") + GetServerDateTime(&db, false).toString(QStringLiteral("yyyyMMdd")) +
               QStringLiteral("001");
        if (!Workspace().ReserveNumber(inNo))
            RaiseError(QStringLiteral("调入单编号生成失败！"));
    }

    // A condition that is never true opens the table without rows; it serves for inserting only.
    auto headers = TIoTable::Create<TAllocationTable>(&db, QStringLiteral("1=0"));
    headers->Open();
    auto *in = headers->NewRecordAs<TAllocation>();
    // The copy comes first and the lines after it replace what belongs to the receiver. Values
    // left out below, such as the depots and the transfer date, stay those of the out-document.
    in->Assign(out);
    in->RelationNo = out.AllocationNo;
    in->RecKind = int(TTransferDirection::In);
    in->SetReceiptState(TReceiptState::Pending);
    in->BatchNo.clear();
    in->ProNo = out.InProjectNo;
    in->AllocationNo = inNo;
    in->OrgRecNo = inNo;
    // Approval and reconciliation belong to each document by itself; a copied status would make
    // the new in-document look approved.
    in->AuditStatus = 0;
    in->SetReconciled(false);
    if (!in->Save() || db.TransactionFailed())
        RaiseError(QStringLiteral("调入单保存失败！"));

    auto outLines = TIoTable::Create<TAllocationDetailTable>(&db, QStringLiteral("ALLOCATIONNO=? ORDER BY SEQ"),
                                                             QVariantList{out.AllocationNo});
    // Read back from the database and not from the grid, so the copy has exactly the lines that
    // were stored, in their order.
    outLines->Open();
    auto inLines = TIoTable::Create<TAllocationDetailTable>(&db, QStringLiteral("1=0"));
    inLines->Open();
    for (TIoObject *r = outLines->FirstRecord(true); r; r = outLines->NextRecord(true)) {
        auto *src = qobject_cast<TAllocationDetail *>(r);
        auto *dst = inLines->NewRecordAs<TAllocationDetail>();
        dst->Assign(*src);
        dst->AllocationNo = inNo;
        // The goods arrive in the receiver's depot, and the sender's batch is not carried over.
        dst->LibNo = out.InLibNo;
        dst->BatchNo.clear();
        if (!dst->Save() || db.TransactionFailed())
            RaiseError(QStringLiteral("调入单明细保存失败！"));
    }
    // The out-document's header is already stored at this point, so the partner's number is
    // written to its row directly. The record in memory is brought into line afterwards, otherwise
    // a later check would use the old number.
    Exec(db, QStringLiteral("UPDATE tbAllocation SET RELATIONNO=?, RECEIVECONFIRM=0 WHERE ID=?"), {inNo, out.ID});
    out.RelationNo = inNo;
    out.SetReceiptState(TReceiptState::Pending);
}

// ---- the receiver's answer -----------------------------------------------------------------------------------

void TAllocationMatMan::PostLines(const TDocModuleRow &row, const TDocPostingTarget &target,
                                  const QList<TDocLineState> &lines, bool reverse)
{
    // Books the lines or, with reverse, takes them back. Without lines it returns before the stock
    // update is opened, so beginning and end stay paired.
    if (lines.isEmpty())
        return;
    Workspace().BeginStockUpdate();
    // The destructor closes the stock update even when a posting raises, which a plain call after
    // the loop would not do.
    struct EndStock {
        shell::TDocumentMan &ws;
        ~EndStock() { ws.EndStockUpdate(); }
    } endStock{Workspace()};
    for (const TDocLineState &s : lines) {
        TDocChange c;
        // A line with only an old state is a change from its quantity to nothing, one with only a
        // new state a change from nothing to its quantity. A line of 5 thus plans 5 out of the
        // books or 5 into them.
        if (reverse) {
            c.HasOld = true;
            c.Old = s;
        } else {
            c.HasNew = true;
            c.New = s;
        }
        PostMovements(Workspace(), *DbOp(), row, target, PlanMovements(c));
    }
}

// Asks the receiver to accept or refuse the focused in-document and has AnswerReceipt carry it
// out. True means that an answer was stored, so a stored refusal also returns true.
bool TAllocationMatMan::ConfirmReceipt()
{
    TAllocation *in = FocusedAllocation();
    if (IsOutManager() || !in) {
        HintBox(QStringLiteral("请在单据列表中选中对应单据！"));
        return false;
    }
    TIntfDbOp &db = *DbOp();
    // Only an in-document with a sender can be answered. One entered on its own has no
    // out-document and stops here.
    const TOutSide out = FindOutSide(in->AllocationNo);
    if (out.no.isEmpty()) {
        HintBox(QStringLiteral("调入单不存在，无法确认！"));
        return false;
    }
    if (in->Received())
        return false;
    if (in->Refused()) {
        HintBox(QStringLiteral("调入单已拒绝接收，不能再确认！"));
        return false;
    }
    // AskReceive replaces the standard dialog when it is set. Closing without an answer leaves the
    // document pending.
    const TReceiveAnswer answer = AskReceive ? AskReceive() : AskReceiveMaterials();
    if (answer == TReceiveAnswer::None)
        return false;
    const bool accept = answer == TReceiveAnswer::Accept;
    QString error;
    const TAnswerResult result = AnswerReceipt(db, in->ID, accept, UserName(), &error);
    // Reloaded whatever the result was: after a failure, or an answer by somebody else, the
    // records in memory may differ from the stored ones.
    HeaderTable()->Reopen();
    LineTable()->Reopen();
    HeaderTable()->ReloadRecord(in);
    // The number is copied because the reload below reads the list again, and the record may not
    // outlive that.
    const QString inNo = in->AllocationNo;
    if (result == TAnswerResult::AlreadyAnswered)
        HintBox(QStringLiteral("调入单已被他人确认或拒绝接收，请刷新后查看！"));
    else if (result == TAnswerResult::Failed)
        HintBox(error);
    else
        WriteLog(accept ? QStringLiteral("调拨入库：确认接收") : QStringLiteral("调拨入库：拒绝接收"), inNo);
    ReloadKeepingFocus(inNo);
    return result == TAnswerResult::Done;
}

// Finds the document again by its number, as nodes from before the reload cannot be kept. If it is
// no longer listed, the focus stays where loading left it.
void TAllocationMatMan::ReloadKeepingFocus(const QString &docNo)
{
    LoadDocuments();
    // the list was read again: the document keeps the focus
    if (TdxTreeList *list = DocumentGrid())
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text(allNo) == docNo)
                list->setFocusedNode(list->item(i));
}

bool TAllocationMatMan::ClearConfirmation()
{
    TAllocation *in = FocusedAllocation();
    if (IsOutManager() || !in || !in->Received())
        return false;
    // ClearReceipt receives the answers given so far and returns either a result or one more
    // question. It can therefore be run again from its start, and nothing is kept from a run that
    // did not finish.
    const bool ok = RunAsking([this](const TDocAnswers &answers) { return ClearReceipt(answers); });
    HeaderTable()->Reopen();
    LineTable()->Reopen();
    HeaderTable()->ReloadRecord(in);
    const QString inNo = in->AllocationNo;
    ReloadKeepingFocus(inNo);
    if (ok)
        HintBox(QStringLiteral("完成！"));
    return ok;
}

// Sets a received in-document back to pending and takes its postings out of stock. Approved
// documents are refused, and the use of the received batches is asked about before the transaction
// starts.
TDocResult TAllocationMatMan::ClearReceipt(const TDocAnswers &answers)
{
    TAllocation *in = FocusedAllocation();
    if (IsOutManager() || !in)
        return TDocResult::Refuse();
    if (in->AuditStatus == 2)
        return TDocResult::Refuse(QStringLiteral("请先反审核当前单据！"));
    TIntfDbOp &db = *DbOp();
    // the batches in use later: the question of the receipt is the question of the batches it empties
    if (BatchesUsedLater(in->ProNo, ReadStoredLines(db, Module(), in->AllocationNo)))
        if (const TDocResult r =
                AskOnce(answers, question::kNegativeBatches, QStringLiteral("调入单中的材料已在使用中,是否取消确认？"));
            !r.IsDone())
            return r;
    const TOutSide out = FindOutSide(in->AllocationNo);
    QString error;
    // The order matters: the conditional update first proves the stored state and holds the row,
    // then stock is noted, reversed and compared. A refusal or a question at the end stops the
    // command, so the flag and the postings are undone together.
    const TDocResult r = RunDocTransaction(
        db,
        [&] {
            // only a stored receipt that is still received and not approved is taken back
            if (db.ExecSQLRows(QStringLiteral("UPDATE tbAllocation SET RECEIVECONFIRM=0, LASTDATE=? WHERE ID=? AND "
                                              "RECEIVECONFIRM=1 AND COALESCE(AUDITSTATUS,0)<>2"),
                               {TIntfDbOp::DateTimeParam(GetServerDateTime(&db, true)), in->ID}) != 1)
                StopCommand(TDocResult::Refuse(QStringLiteral("调入单已被修改，请刷新后查看！")));
            // Has to be read before the reversal, as the check below compares against it. If 10
            // were received and 4 used, the batch stands at 6 here and at -4 after the reversal.
            const TBatchStockSnapshot before = TBatchStockSnapshot::Read(db, in->ProNo, QuantityPlaces());
            // a document without its out-document's number stands booked whether received or not
            if (!in->RelationNo.trimmed().isEmpty())
                PostLines(Module(), {in->ProNo, in->AllocationNo, in->AllocationDate, QStringLiteral("取消确认")},
                          ReadStoredLines(db, Module(), in->AllocationNo), true);
            // The out-document carries the same receipt flag, so it returns to pending with its
            // partner.
            if (!out.id.isEmpty())
                Exec(db, QStringLiteral("UPDATE tbAllocation SET RECEIVECONFIRM=0 WHERE ID=?"), {out.id});
            if (const TDocResult r =
                    CheckBatchesTakenBelowZero(before, in->ProNo, answers, false, QStringLiteral("取消确认"));
                !r.IsDone())
                StopCommand(r);
        },
        &error);
    // Only a failure takes its text from error. Refusals and questions are passed on unchanged, so
    // that RunAsking can still put the question.
    return r.kind == TDocResult::Kind::Failed ? TDocResult::Fail(error) : r;
}

// True as soon as one of the batches appears in a stored document of the project that is of one of
// the kinds listed below. Document dates are not compared. Lines without a batch are skipped.
bool TAllocationMatMan::BatchesUsedLater(const QString &proNo, const QList<TDocLineState> &lines)
{
    TIntfDbOp &db = *DbOp();
    QSet<QString> seen;
    for (const TDocLineState &s : lines) {
        // The separator keeps different pairs apart: material 1 with batch 23 and material 12 with
        // batch 3 would otherwise both give 123. Repeated pairs are queried once.
        const QString key = s.ResID + QLatin1Char('\x1f') + s.BatchNo;
        if (s.BatchNo.trimmed().isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        // Each entry gives the header table, the line table, their join and an extra condition.
        // Transfers need the extra one, because in-documents share the table and would find the
        // very receipt being checked.
        struct {
            const char *header, *lines, *join, *extra;
        } const kinds[] = {{"tbOutLib", "tbOutLibDetail", "A.OUTLIBNO=B.OUTLIBNO", ""},
                           {"tbAllocation", "tbAllocationDetail", "A.ALLOCATIONNO=B.ALLOCATIONNO", " AND A.RECKIND=1"},
                           {"tbLoss", "tbLossDetail", "A.RECNO=B.RECNO", ""},
                           {"tbCheck", "tbCheckDetail", "A.CHECKNO=B.CHECKNO", ""}};
        for (const auto &k : kinds) {
            // A kind whose tables do not exist cannot have used the batch and is passed over. A
            // query that fails is raised instead, as silence would read as unused.
            if (!db.TableExists(QString::fromLatin1(k.header)) || !db.TableExists(QString::fromLatin1(k.lines)))
                continue;
            auto ds = db.OpenQuery(
                QStringLiteral("SELECT 1 FROM ") + QString::fromLatin1(k.header) + QStringLiteral(" A, ") +
                    QString::fromLatin1(k.lines) + QStringLiteral(" B WHERE ") + QString::fromLatin1(k.join) +
                    QString::fromLatin1(k.extra) + QStringLiteral(" AND A.PRONO=? AND B.RESID=? AND B.BATCHNO=?"),
                {proNo, s.ResID, s.BatchNo});
            if (!ds)
                RaiseError(QStringLiteral("查询批次使用情况失败！"));
            if (!ds->IsEmpty())
                return true;
        }
    }
    return false;
}

// ---- approval and deletion -----------------------------------------------------------------------------------

void TAllocationMatMan::CheckBeforeAudit(TIoObject *record)
{
    auto *h = AsAllocation(record);
    if (!h)
        Abort();
    TIntfDbOp &db = *DbOp();
    // Approval goes from the sender to the receiver: the out-document must be approved and the
    // receipt accepted. StateCondition holds the same two conditions as SQL, since either can
    // change after this check.
    if (!IsOutManager()) {
        if (!db.QueryValue(QStringLiteral("SELECT 1 FROM tbAllocation WHERE RELATIONNO=? AND RECKIND=1 AND "
                                          "AUDITSTATUS=2"),
                           {h->AllocationNo})
                 .isValid()) {
            HintBox(QStringLiteral("请先审核通过对应的调出单！"));
            Abort();
        }
        if (!h->Received()) {
            HintBox(QStringLiteral("没有确认接收，不能审核！"));
            Abort();
        }
        return;
    }
    // The save already took the lines out: a batch the document leaves below zero is short.
    CheckBatchStockAfterPosting(db, Module(), h->AllocationNo, h->ProNo, DetailGrid(), LineColumns());
}

void TAllocationMatMan::CheckBeforeUnaudit(TIoObject *record)
{
    auto *h = AsAllocation(record);
    if (!h || !IsOutManager())
        return;
    // Approvals are taken back in the opposite order, receiver first. Any status other than 0
    // blocks, so an in-document still on its way through approval counts as well.
    auto ds = DbOp()->OpenQuery(
        QStringLiteral("SELECT 1 FROM tbAllocation WHERE RELATIONNO=? AND RECKIND=2 AND COALESCE(AUDITSTATUS,0)<>0"),
        {h->AllocationNo});
    if (!ds)
        Abort();
    if (!ds->IsEmpty()) {
        HintBox(QStringLiteral("请先反审核对应的调入单！"));
        Abort();
    }
}

// Decides whether a document may be deleted and, for an out-document, whether its in-document goes
// too. That choice is left in m_deleteIn for BeforeDeleteLines.
TDocResult TAllocationMatMan::CheckDelete(TIoObject *record, const TDocAnswers &answers)
{
    // Reset on each run, so that a choice from an earlier attempt cannot reach this deletion.
    m_deleteIn = false;
    auto *h = AsAllocation(record);
    if (!h)
        return TDocResult::Refuse();
    if (h->AuditStatus != 0)
        return TDocResult::Refuse(QStringLiteral("单据参与审核不能删除！"));
    TIntfDbOp &db = *DbOp();
    if (IsOutManager()) {
        const QString inNo =
            h->RelationNo.trimmed().isEmpty() ? FindInDocumentNumber(h->AllocationNo) : h->RelationNo.trimmed();
        const QVariant state = inNo.isEmpty() ? QVariant()
                                              : db.QueryValue(QStringLiteral("SELECT COALESCE(RECEIVECONFIRM,0) FROM "
                                                                             "tbAllocation WHERE ALLOCATIONNO=? AND "
                                                                             "RECKIND=2"),
                                                              {inNo});
        // Without a partner number, or with one whose document is gone, there is nothing on the
        // receiving side to protect.
        if (!state.isValid())
            return TDocResult::Ok();
        if (TReceiptState(state.toInt()) == TReceiptState::Received)
            return TDocResult::Refuse(QStringLiteral("调入单已确认，单据不允许删除！"));
        if (TReceiptState(state.toInt()) == TReceiptState::Pending) {
            const QString question = QStringLiteral("delete-pending-in");
            if (!answers.Answered(question))
                return TDocResult::Ask(question, QStringLiteral("调入单没有确认，是否删除?"));
            // A no does not refuse the deletion: the out-document still goes and only the pending
            // in-document is kept.
            m_deleteIn = answers.Yes(question);
        }
        // A refused in-document also arrives here without a question; BeforeDeleteLines removes it
        // with the out-document.
        return TDocResult::Ok();
    }
    if (!FindOutSide(h->AllocationNo).no.isEmpty() && h->Refused())
        return TDocResult::Refuse(QStringLiteral("已拒绝接收的调入单随调出单一起删除！"));
    // the core takes a booked document's lines back (PostsStock of the stored row); later use of its batches is
    // the question of the batches the deletion empties
    if (InDocumentBooked(*h) && BatchesUsedLater(h->ProNo, ReadStoredLines(db, Module(), h->AllocationNo)))
        return AskOnce(answers, question::kNegativeBatches, QStringLiteral("调入单中的材料已在使用中,是否删除？"));
    return TDocResult::Ok();
}

// Extra SQL condition for the row whose status changes, written against tbAllocation itself. It
// repeats the earlier checks at the moment of the change; an empty filter means that no further
// condition applies.
TSqlFilter TAllocationMatMan::StateCondition(int status, const TIoObject *header) const
{
    // The other document of the pair in the state it must have. On the server its row is read as committed and
    // held until the transaction ends: approving the in-document and taking back the out-document's approval wait
    // for each other, and the second one sees what the first one wrote.
    const QString lock = DbOp() ? RowLockClause(*DbOp(), TRowLock::Exclusive) : QString();
    // Builds the test for a partner of the given kind and status: pairIs(1, "=2") asks for an
    // approved out-document naming this row.
    const auto pairIs = [&lock](int otherKind, const char *state) -> QString {
        const QString other = QStringLiteral("O.RECKIND=%1 AND O.RELATIONNO=tbAllocation.ALLOCATIONNO").arg(otherKind);
        // With a lock, the partner is picked by its number alone in an inner select and its status
        // is tested outside. The closing WHERE 1=1 lets the same AND follow both forms.
        const QString held = lock.isEmpty() ? QString(QStringLiteral("tbAllocation O WHERE ") + other)
                                            : QString(QStringLiteral("(SELECT AUDITSTATUS FROM tbAllocation O WHERE ") +
                                                      other + lock + QStringLiteral(") O WHERE 1=1"));
        return QStringLiteral("EXISTS (SELECT 1 FROM ") + held + QStringLiteral(" AND COALESCE(O.AUDITSTATUS,0)") +
               QString::fromLatin1(state) + QLatin1Char(')');
    };
    if (!IsOutManager() && status == 2)
        return {QStringLiteral("COALESCE(RECEIVECONFIRM,0)=1 AND ") + pairIs(1, "=2"), {}};
    // The receipt state must still be the one in the loaded header, so an answer given meanwhile
    // makes the condition fail. The header may not be null for this status.
    if (!IsOutManager() && status == -1)
        return {QStringLiteral("COALESCE(RECEIVECONFIRM,0)=?"), {header->Value(QStringLiteral("RECEIVECONFIRM"))}};
    if (IsOutManager() && status == 0)
        return {QStringLiteral("NOT ") + pairIs(2, "<>0"), {}};
    return {};
}

void TAllocationMatMan::BeforeDeleteLines(const TIoObject *record)
{
    // Taken over and cleared at once, so that leaving early by return or error cannot hand the
    // choice to the next deletion.
    const bool deleteIn = m_deleteIn;
    m_deleteIn = false;
    auto *out = qobject_cast<const TAllocation *>(record);
    if (!IsOutManager() || !out)
        return;
    TIntfDbOp &db = *DbOp();
    // The in-document as stored now, held until the deletion ends: a receiver answering at this moment waits
    // and then finds no pair.
    auto ins = TIoTable::Create<TAllocationTable>(&db);
    if (!ins->Open(QStringLiteral("RELATIONNO=? AND RECKIND=2"), {out->AllocationNo}))
        RaiseError(QStringLiteral("读取调入单失败！"));
    auto *in = qobject_cast<TAllocation *>(ins->FirstRecord());
    if (!in)
        return;
    // Changes nothing but locks the row, and only if the receipt state is still the one just read.
    // Any count other than 1 means that someone answered or deleted the document in between.
    if (db.ExecSQLRows(QStringLiteral("UPDATE tbAllocation SET ID=ID WHERE ID=? AND COALESCE(RECEIVECONFIRM,0)=?"),
                       {in->ID, in->ReceiveConfirm}) != 1)
        StopCommand(TDocResult::Refuse(QStringLiteral("调入单已被修改，请刷新后查看！")));
    switch (TReceiptState(in->ReceiveConfirm)) {
    // StopCommand is relied on not to return: going on into the next case would reverse postings
    // of a refusal that never took place.
    case TReceiptState::Received: StopCommand(TDocResult::Refuse(QStringLiteral("调入单已确认，单据不允许删除！")));
    case TReceiptState::Refused:
        // the closed pair goes together, and the return of the refusal with it (the out-lines are still stored)
        PostLines(DocModuleRow(TDocModule::TransferIn), {out->ProNo, in->AllocationNo, {}, QStringLiteral("删除")},
                  ReadStoredLines(db, Module(), out->AllocationNo), true);
        break;
    default:
        // A pending in-document stays unless its deletion was agreed to in CheckDelete.
        if (!deleteIn)
            return;
        break;
    }
    Exec(db, QStringLiteral("DELETE FROM tbAllocationDetail WHERE ALLOCATIONNO=?"), {in->AllocationNo});
    Exec(db, QStringLiteral("DELETE FROM tbAllocation WHERE ID=?"), {in->ID});
    Workspace().DeleteAuditInfo(in->AllocationNo);
}

void TAllocationMatMan::DeleteExtras(const QString &docNo)
{
    // the out-document that named a deleted in-document is unpaired
    if (!IsOutManager())
        Exec(*DbOp(),
             QStringLiteral("UPDATE tbAllocation SET RELATIONNO='', RECEIVECONFIRM=0 WHERE RELATIONNO=? AND "
                            "RECKIND=1"),
             {docNo});
}

// ---- maintenance ---------------------------------------------------------------------------------------------

bool TAllocationMatMan::RebuildInDocuments()
{
    // documents of every project are rewritten: a maintenance command, for the holders of its right only
    if (!IsDebugLogOn() || !HoldsRight(RebuildRight())) {
        HintBox(QStringLiteral("没有同步生成调入单的权限！"));
        return false;
    }
    TIntfDbOp &db = *DbOp();
    int made = 0;
    // Cleaning up and creating share one transaction, so a failure on any document leaves all
    // pairs as they were.
    const bool ok = InTransaction(db, [&] {
        // pending in-documents that no out-document names any more
        Exec(db,
             QStringLiteral("DELETE FROM tbAllocationDetail WHERE ALLOCATIONNO IN (SELECT A.ALLOCATIONNO FROM "
                            "tbAllocation A WHERE A.RECKIND=2 AND COALESCE(A.RELATIONNO,'')<>'' AND "
                            "COALESCE(A.RECEIVECONFIRM,0)=0 AND NOT EXISTS (SELECT 1 FROM tbAllocation O WHERE "
                            "O.RECKIND=1 AND O.RELATIONNO=A.ALLOCATIONNO))"),
             {});
        // The headers go second, because the statement above finds the lines through them.
        // Received in-documents and those without a RELATIONNO are spared by both statements.
        Exec(db,
             QStringLiteral("DELETE FROM tbAllocation WHERE RECKIND=2 AND COALESCE(RELATIONNO,'')<>'' AND "
                            "COALESCE(RECEIVECONFIRM,0)=0 AND NOT EXISTS (SELECT 1 FROM tbAllocation O WHERE "
                            "O.RECKIND=1 AND O.RELATIONNO=tbAllocation.ALLOCATIONNO)"),
             {});
        // out-documents whose in-document is missing get it again
        auto outs = TIoTable::Create<TAllocationTable>(
            &db,
            QStringLiteral("RECKIND=1 AND KIND=2 AND NOT EXISTS (SELECT 1 FROM tbAllocation I WHERE I.RECKIND=2 AND "
                           "I.ALLOCATIONNO=tbAllocation.RELATIONNO) ORDER BY ALLOCATIONNO"));
        outs->Open();
        for (TIoObject *r = outs->FirstRecord(true); r; r = outs->NextRecord(true)) {
            auto *o = AsAllocation(r);
            // A refused transfer is closed and gets no new in-document; without a receiving
            // project there is nobody to create one for.
            if (!o || o->Refused() || o->InProjectNo.trimmed().isEmpty())
                continue;
            // The stored number names an in-document that does not exist. Once cleared,
            // GenerateInDocument searches from the receiving side or reserves a new number.
            o->RelationNo.clear();
            GenerateInDocument(*o);
            ++made;
        }
    });
    if (ok) {
        // Logged only after the commit, so the log does not report a run that was rolled back.
        WriteLog(QStringLiteral("同步生成调入单"));
        HintBox(QStringLiteral("完成！"));
    }
    return ok;
}

QString TAllocationMatMan::BatchShortageText() const
{
    return QStringLiteral("材料库存总数量不足！");
}

} // namespace senvara::transfer
