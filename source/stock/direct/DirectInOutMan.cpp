/*
 * Supplies the document core with what is particular to direct in-out documents: tables, grid
 * columns, row filling, save rules and audit steps. CompleteHeader derives the pair's two numbers
 * from the document number, and SaveExtras writes the pair under a fresh batch number. Payments
 * and kind rules then reach the stock-in by its derived number, while audit and deletion reach the
 * pair by the document number. Both maintenance tools collect document numbers and hand them to
 * RunTool, which rebuilds pairs through the same WritePair as a save.
 */
#include "stock/direct/DirectInOutMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/RowLock.h"
#include "document/DocKindRules.h"
#include "document/DocLineEntry.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "shell/DocumentMan.h"
#include "shell/PaidAmounts.h"
#include "stock/direct/DirectInOutTable.h"
#include "stock/direct/DirectPair.h"
#include "stock/transfer/StockLineChecks.h"
#include "toolkit/DocRoutines.h"

using namespace senvara::db;
using namespace senvara::document;
using namespace senvara::platform;
using namespace senvara::toolkit;

namespace senvara::direct {

const TDocLineColumns &DirectLineColumns()
{
    // Built once, on the first call, and shared by reference afterwards. dlcLocation has no member
    // here, so the methods below that read, fill and write lines each handle it themselves.
    static const TDocLineColumns columns = [] {
        TDocLineColumns c;
        c.Seq = dlcSeq;
        c.ResID = dlcResID;
        c.ResNo = dlcResNo;
        c.Name = dlcName;
        c.Spec = dlcSpec;
        c.Unit = dlcUnit;
        c.ResType = dlcResType;
        c.Brand = dlcBrand;
        c.LibNo = dlcLibNo;
        c.Qty = dlcQty;
        c.Price = dlcPrice;
        c.Amount = dlcAmount;
        c.LineID = dlcLineID;
        c.Remark = dlcRemark;
        c.State = dlcState;
        // The line grid has no discount or batch column, so both positions are -1 rather than an
        // index; the batch number is generated when the pair is written.
        c.Discount = -1;
        c.BatchNo = -1;
        return c;
    }();
    return columns;
}

TDirectInOutMan::TDirectInOutMan(shell::TDocumentMan &workspace) : TDocModuleMan(workspace, TDocModule::DirectInOut) {}

std::unique_ptr<TIoDataTable> TDirectInOutMan::CreateHeaderTable() const
{
    return TIoTable::Create<TDirectInOutTable>(DbOp());
}

std::unique_ptr<TIoDataTable> TDirectInOutMan::CreateLineTable() const
{
    return TIoTable::Create<TDirectInOutDetailTable>(DbOp());
}

QList<QPair<int, QString>> TDirectInOutMan::LineTextFields() const
{
    // Appends to the core's list instead of replacing it, so the core's own text fields stay in
    // force.
    return document::TDocModuleMan::LineTextFields() << QPair<int, QString>{dlcLocation, QStringLiteral("LOCATION")};
}

const TDocLineColumns &TDirectInOutMan::LineColumns() const
{
    return DirectLineColumns();
}

QList<TSearchField> TDirectInOutMan::SearchFields() const
{
    return transfer::TextSearchFields({{"单据编号", "INOUTNO"},
                                       {"单据名称", "RECNAME"},
                                       {"供应商", "SUPPLIERNAME"},
                                       {"领料人", "MATSTAFF"},
                                       {"领料部门", "DEPARTMENT"},
                                       {"入库日期", "INLIBDATE"},
                                       {"原始单号", "ORGRECNO"}});
}

// Column positions 0 to 4 are fixed here and must agree with the order in which the form builds
// its list columns. An unset stock-in date shows as an empty cell.
void TDirectInOutMan::FillListRow(TdxTreeListNode *node, TIoObject *record)
{
    auto *h = qobject_cast<TDirectInOut *>(record);
    if (!node || !h)
        return;
    node->setValue(0, AuditStatusName(h->AuditStatus));
    node->setValue(1, h->InOutNo);
    node->setValue(2, h->RecName);
    node->setValue(3, h->InLibDate.isValid() ? h->InLibDate.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    node->setValue(4, h->OrgRecNo);
    node->setRecord(h);
}

void TDirectInOutMan::FillLineRow(TdxTreeListNode *node, TIoObject *line)
{
    transfer::FillStockLineRow(Workspace(), node, line, LineColumns());
    // Runs after the shared filler, which works from LineColumns() and so is never told about the
    // location column. WriteLineRecord mirrors this; a change to one needs the same change in the
    // other.
    if (node && line)
        node->setValue(dlcLocation, line->Value(QStringLiteral("LOCATION")));
}

void TDirectInOutMan::WriteLineRecord(TdxTreeListNode *node, TIoObject *line)
{
    transfer::WriteStockLineRecord(node, line, LineColumns());
    if (node && line)
        line->SetValue(QStringLiteral("LOCATION"), node->text(dlcLocation));
}

void TDirectInOutMan::CompleteHeader(TIoObject *record, const QList<TIoObject *> &)
{
    auto *h = qobject_cast<TDirectInOut *>(record);
    if (!h)
        return;
    // the pair's numbers follow the document's; the form never lets them be typed
    h->InLibNo = h->InOutNo + QStringLiteral("_IN");
    // A document numbered A7 gets A7_IN and A7_OUT. Both columns are declared 50 wide, so a number
    // of up to 46 characters leaves room for the longer suffix.
    h->OutLibNo = h->InOutNo + QStringLiteral("_OUT");
    h->EditDate = GetServerDateTime(DbOp(), false);
}

void TDirectInOutMan::SaveExtras(TIoObject *record)
{
    auto *h = qobject_cast<TDirectInOut *>(record);
    if (!h)
        return;
    // The batch number is obtained first, so a failure to get one raises before the pair is
    // touched.
    QString batch;
    if (!NewBatchNumber(batch))
        RaiseError(QStringLiteral("批次号生成失败！"));
    WritePair(*DbOp(), h->InOutNo, batch, UserName());
}

document::TDocLineRules TDirectInOutMan::LineRules() const
{
    // Starts from the core's rules and replaces just two messages; everything else in them is
    // kept.
    document::TDocLineRules rules = TDocModuleMan::LineRules();
    rules.blankDepot = QStringLiteral("单据明细中仓库号不允许为空！");
    rules.blankMaterial = QStringLiteral("单据明细中材料编号、材料名称不能为空！");
    return rules;
}

// Each entry ties one or more columns to the message for them. The supplier entry names two
// columns under one message, since the name and the id belong together.
QList<TDocModuleMan::TRequiredHeaderField> TDirectInOutMan::RequiredHeaderFields() const
{
    return {{{QStringLiteral("INOUTNO")}, QStringLiteral("单据编号有误，请取消此单据重新增加！")},
            {{QStringLiteral("HANDLED")}, QStringLiteral("请选经办人! ")},
            {{QStringLiteral("INLIBDATE")}, QStringLiteral("请选择入库日期! ")},
            {{QStringLiteral("SUPPLIERNAME"), QStringLiteral("SUPPLIERID")}, QStringLiteral("请选择供应商！")},
            {{QStringLiteral("OUTLIBDATE")}, QStringLiteral("请选择领料日期! ")},
            {{QStringLiteral("MATSTAFF")}, QStringLiteral("请选择领料人！")}};
}

TDocResult TDirectInOutMan::CheckSaveRules(TIoObject *, const TDocAnswers &answers)
{
    // The key zeroprice identifies this question among the answers passed in, so it must stay the
    // same wherever that answer is supplied.
    return CheckZeroPrices(QString(), QStringLiteral("zeroprice"), answers);
}

QString TDirectInOutMan::KindRuleNumber(const TIoObject *record) const
{
    auto *h = qobject_cast<const TDirectInOut *>(record);
    // A record of another type falls back to its own document number.
    return h ? h->InLibNo : DocNoOf(record);
}

void TDirectInOutMan::LineStyle(TdxTreeListNode *node, TdxCellStyle &style)
{
    PaintDocKindMark(Module().module, LineCellText(node, dlcState).trimmed(), style);
}

QStringList TDirectInOutMan::PaidNumbers(const TIoObject *record) const
{
    // payments pay the stock-in the document generated
    auto *h = qobject_cast<const TDirectInOut *>(record);
    return h ? QStringList{h->InLibNo} : QStringList();
}

QStringList TDirectInOutMan::PaidKinds(const TIoObject *) const
{
    return {shell::paid_kind::StockIn};
}

void TDirectInOutMan::LockPaidDocuments(const TIoObject *record)
{
    // the stock-in row a payment of it locks: a payment waits for the save, or the save sees it
    auto *h = qobject_cast<const TDirectInOut *>(record);
    // A blank stock-in number skips the lock. A null result means the query failed and raises; a
    // query that merely finds no row passes, as when the stock-in has not been written yet.
    if (h && !h->InLibNo.trimmed().isEmpty() &&
        !DbOp()->OpenQuery(QStringLiteral("SELECT ID FROM tbInLib WHERE INLIBNO=?") +
                               RowLockClause(*DbOp(), TRowLock::Exclusive),
                           {h->InLibNo.trimmed()}))
        RaiseError(QStringLiteral("读取直进单失败！"));
}

void TDirectInOutMan::DeleteExtras(const QString &docNo)
{
    RemovePair(*DbOp(), docNo, UserName());
}

// Both halves must exist, because AuditStatusSaved goes on to set the status on the pair. The
// stock-in is tested first, so if both are missing only its message appears.
void TDirectInOutMan::CheckBeforeAudit(TIoObject *record)
{
    auto *h = qobject_cast<TDirectInOut *>(record);
    if (!h)
        Abort();
    const TPairPresence pair = FindPair(*DbOp(), h->InOutNo);
    if (!pair.stockIn) {
        HintBox(QStringLiteral("没有找到对应的入库单！"));
        Abort();
    }
    if (!pair.issue) {
        HintBox(QStringLiteral("没有找到对应的出库单！"));
        Abort();
    }
}

bool TDirectInOutMan::AuditStatusSaved(TIoObject *record)
{
    auto *h = qobject_cast<TDirectInOut *>(record);
    // Reports false for a foreign record or when the pair could not take the status, so the result
    // must not be ignored.
    return h && SetPairAuditStatus(*DbOp(), h->InOutNo, h->AuditStatus);
}

bool TDirectInOutMan::RunTool(const QString &right, const QString &log, const QString &done, const QStringList &numbers,
                              const QStringList &orphans)
{
    // Both conditions are needed: the debug log switched on and the tool's right held. The
    // question comes only after they pass.
    if (!IsDebugLogOn() || !HoldsRight(right)) {
        HintBox(QStringLiteral("没有此功能的权限！"));
        return false;
    }
    if (AskBox(QStringLiteral("请慎重操作，是否继续？")) != mrYes)
        return false;
    TIntfDbOp &db = *DbOp();
    // Logged before BeginTrans, so the entry stands outside the transaction that may be rolled
    // back below.
    WriteLog(log);
    try {
        db.BeginTrans();
        for (const QString &no : orphans)
            RemovePair(db, no, UserName());
        for (const QString &no : numbers) {
            // A new batch number is drawn for each document, so three documents use three batches.
            // One failure raises and undoes the whole run, including the orphans already removed.
            QString batch;
            if (!NewBatchNumber(batch))
                RaiseError(QStringLiteral("批次号生成失败！"));
            WritePair(db, no, batch, UserName());
        }
        // The failure flag is read first, so a transaction already marked as failed is not
        // committed but goes to the rollback below.
        if (db.TransactionFailed() || !db.CommitTrans())
            RaiseError(QStringLiteral("保存数据失败！"));
    } catch (const std::exception &e) {
        // The check is needed because an exception can arrive with no transaction open, for
        // instance from BeginTrans itself.
        if (db.InTransaction())
            db.RollbackTrans();
        HintBox(QString::fromUtf8(e.what()));
        return false;
    }
    HintBox(done);
    return true;
}

namespace {
// Collects the first column of every row. No rows gives an empty list, while a failed query
// raises, so an error cannot pass for nothing to do. The callers run this before entering RunTool,
// so its exception is not caught there.
QStringList Numbers(TIntfDbOp &db, const QString &sql, const QVariantList &params)
{
    QStringList numbers;
    auto ds = db.OpenQuery(sql, params);
    if (!ds)
        RaiseError(QStringLiteral("读取直进直出单失败！"));
    for (ds->First(); !ds->Eof(); ds->Next())
        numbers << ds->Value(0).toString();
    return numbers;
}
} // namespace

bool TDirectInOutMan::RewriteBatches()
{
    return RunTool(QStringLiteral("ZJZC-01"), QStringLiteral("重写批次!"), QStringLiteral("重写完成!"),
                   Numbers(*DbOp(), QStringLiteral("SELECT INOUTNO FROM tbDirectInOut WHERE PRONO=? ORDER BY INOUTNO"),
                           {ProjectNo()}));
}

// UNION drops duplicates, so a lost document that left both a stock-in and an issue is listed
// once, and one that left only either half is still found. Null and empty links are filtered out
// by COALESCE.
bool TDirectInOutMan::ResyncPairs()
{
    TIntfDbOp &db = *DbOp();
    // pairs whose document is gone are removed with their journal rows (found only by their link)
    const QStringList orphans = Numbers(
        db,
        QStringLiteral("SELECT DISTINCT DIRECTINOUTNO FROM tbInLib WHERE KIND=1 AND COALESCE(DIRECTINOUTNO,'')<>'' "
                       "AND DIRECTINOUTNO NOT IN (SELECT INOUTNO FROM tbDirectInOut) UNION SELECT DISTINCT "
                       "DIRECTINOUTNO FROM tbOutLib WHERE KIND=1 AND COALESCE(DIRECTINOUTNO,'')<>'' AND DIRECTINOUTNO "
                       "NOT IN (SELECT INOUTNO FROM tbDirectInOut)"),
        {});
    // No project filter here, unlike RewriteBatches: documents of every project are rebuilt.
    const QStringList numbers = Numbers(db, QStringLiteral("SELECT INOUTNO FROM tbDirectInOut ORDER BY INOUTNO"), {});
    return RunTool(QStringLiteral("ZJZC-02"), QStringLiteral("重新同步数据!"), QStringLiteral("同步完成"), numbers,
                   orphans);
}

} // namespace senvara::direct
