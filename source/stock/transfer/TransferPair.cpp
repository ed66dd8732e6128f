/*
 * Carries out the receiver's answer to a transfer pair as one transaction. AnswerReceipt claims
 * the in-document, reads both documents, posts the lines through PostLines, dates the account
 * rows, gives the out-document the same state and commits. The helpers report failure by throwing,
 * so a broken step ends in the single catch block, which rolls back and hands the message to the
 * caller.
 */
#include "stock/transfer/TransferPair.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/data/DataSet.h"
#include "shell/DocumentMan.h"
#include "ledger/LedgerTables.h"
#include "ledger/MovementKinds.h"
#include "ledger/StockPosting.h"
#include "ledger/StockRecalc.h"
#include "stock/transfer/AllocationTable.h"
#include "stock/transfer/TransferRules.h"
#include "toolkit/DocRoutines.h"

#include <stdexcept>

using namespace senvara::db;
using namespace senvara::ledger;

namespace senvara::transfer {

namespace {

struct TFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The text travels as UTF-8 inside the exception and is read back with fromUtf8 in AnswerReceipt,
// so the Chinese messages arrive intact.
[[noreturn]] void Fail(const QString &text)
{
    throw TFailure(text.toStdString());
}

void Exec(TIntfDbOp &db, const QString &sql, const QVariantList &params)
{
    if (!db.ExecSQL(sql, params))
        Fail(QStringLiteral("保存数据失败！"));
}

// Posts the lines of a document as movements of the in-kind at the project.
void PostLines(TIntfDbOp &db, const QString &lineNo, const QString &proNo, const QString &recNo, const QDateTime &date,
               const QString &batch, const QString &opUser, const QString &remark)
{
    // lineNo selects the document whose lines are read, while recNo is the number the movements
    // are filed under. They differ on a refusal: out-document lines, in-document number.
    auto lines = db.OpenQuery(QStringLiteral("SELECT RESID, LIBNO, BATCHNO, QUANTITY, PRICE FROM tbAllocationDetail "
                                             "WHERE ALLOCATIONNO=? ORDER BY SEQ"),
                              {lineNo});
    if (!lines)
        Fail(QStringLiteral("读取调拨明细失败！"));
    // A document without lines posts nothing and is not treated as an error.
    for (lines->First(); !lines->Eof(); lines->Next()) {
        TMovement m;
        m.ProNo = proNo;
        m.LibNo = lines->Value(1).toString();
        m.ResID = lines->Value(0).toString();
        // A null batch means that each line keeps its own BATCHNO. The test is isNull, not
        // isEmpty, so an empty but non-null string would replace the batch of every line.
        m.BatchNo = batch.isNull() ? lines->Value(2).toString() : batch;
        m.Quantity = lines->Value(3).toDouble();
        m.Price = lines->Value(4).toDouble();
        m.OpDate = date;
        m.RecNo = recNo;
        m.OpUser = opUser;
        m.Remark = remark;
        if (!PostMovement(db, TransferInKind(), m))
            Fail(QStringLiteral("库存过账失败！"));
    }
}

} // namespace

TAnswerResult AnswerReceipt(TIntfDbOp &db, const QString &inId, bool accept, const QString &opUser, QString *error)
{
    const TReceiptState to = accept ? TReceiptState::Received : TReceiptState::Refused;
    try {
        db.BeginTrans();
        // Read once, so that both documents of the pair get the same LASTDATE.
        const QDateTime now = toolkit::GetServerDateTime(&db, true);
        // the claim: on the server a second client waits here for the first one's commit, then finds no row
        const int claimed = db.ExecSQLRows(QStringLiteral("UPDATE tbAllocation SET RECEIVECONFIRM=?, LASTDATE=? "
                                                          "WHERE ID=? AND RECKIND=2 AND COALESCE(RECEIVECONFIRM,0)=0"),
                                           {int(to), TIntfDbOp::DateTimeParam(now), inId});
        // A negative count means the statement failed; zero means it ran but matched no pending
        // in-document. Only the first is an error with a message.
        if (claimed < 0)
            Fail(QStringLiteral("保存数据失败！"));
        if (claimed == 0) {
            RollbackQuietly(db);
            return TAnswerResult::AlreadyAnswered;
        }
        auto in = db.OpenQuery(QStringLiteral("SELECT ALLOCATIONNO, PRONO, ALLOCATIONDATE, BATCHNO, RELATIONNO FROM "
                                              "tbAllocation WHERE ID=?"),
                               {inId});
        if (!in || in->IsEmpty())
            Fail(QStringLiteral("调入单不存在，无法确认！"));
        const QString inNo = in->Value(0).toString();
        const QString inProNo = in->Value(1).toString();
        const QDateTime date = in->FieldByName(QStringLiteral("ALLOCATIONDATE")).AsDateTime();
        QString batch = in->Value(3).toString().trimmed();
        const QString outNo = in->Value(4).toString().trimmed();
        // The link must hold from both sides: the out-document carries the number the in-document
        // names and names the in-document in return. Otherwise the answer fails and the claim is
        // rolled back with it.
        auto out = db.OpenQuery(QStringLiteral("SELECT ID, PRONO FROM tbAllocation WHERE ALLOCATIONNO=? AND RECKIND=1 "
                                               "AND RELATIONNO=?"),
                                {outNo, inNo});
        if (!out || out->IsEmpty())
            Fail(QStringLiteral("调入单不存在，无法确认！"));
        const QString outId = out->Value(0).toString();
        const QString outProNo = out->Value(1).toString();
        // Example: project P sent 5 to project Q. Accepting adds 5 at Q under the in-document's
        // batch; refusing adds 5 at P, which cancels the 5 the out-document took there. Both are
        // filed under the in-document's number.
        if (accept) {
            // Blank and default batch numbers both count as having none. A batch already entered
            // on the document is kept.
            if (batch.isEmpty() || batch == ledger::kDefaultBatchNo) {
                batch = toolkit::GetServerDateStamp(&db) + QStringLiteral("001");
                QString reason;
                if (!shell::ReserveDocumentNumber(db, batch, &reason))
                    Fail(reason.isEmpty() ? QStringLiteral("批次号生成失败！") : reason);
            }
            Exec(db, QStringLiteral("UPDATE tbAllocation SET BATCHNO=? WHERE ID=?"), {batch, inId});
            // The stored lines must carry the batch that is posted below, because the
            // recalculation reads BATCHNO from the lines and would otherwise rebuild the stock
            // under another batch.
            Exec(db, QStringLiteral("UPDATE tbAllocationDetail SET BATCHNO=? WHERE ALLOCATIONNO=?"), {batch, inNo});
            PostLines(db, inNo, inProNo, inNo, date, batch, opUser, QString());
        } else {
            // the quantities go back exactly where the out-lines took them
            PostLines(db, outNo, outProNo, inNo, date, QString(), opUser, QStringLiteral("拒绝接收"));
        }
        // Both branches above posted under inNo, so this one call covers either answer.
        if (!ledger::SetRunAccountDate(db, inNo, date.date()))
            Fail(QStringLiteral("库存过账失败！"));
        // The claim set the state of the in-document only; this brings the out-document level with
        // it before the commit.
        Exec(db, QStringLiteral("UPDATE tbAllocation SET RECEIVECONFIRM=?, LASTDATE=? WHERE ID=?"),
             {int(to), TIntfDbOp::DateTimeParam(now), outId});
        if (db.TransactionFailed() || !db.CommitTrans())
            Fail(QStringLiteral("保存数据失败！"));
        return TAnswerResult::Done;
    } catch (const std::exception &e) {
        // BeginTrans is itself inside the try, so an exception can arrive here with no transaction
        // open.
        if (db.InTransaction())
            RollbackQuietly(db);
        if (error)
            *error = QString::fromUtf8(e.what());
        return TAnswerResult::Failed;
    }
}

} // namespace senvara::transfer
