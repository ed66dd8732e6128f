/*
 * Supplies the storage groundwork of the flow: index definitions, defaults of a new short message,
 * creation of the five tables and the transaction wrapper for callers' writes. The wrapper turns
 * every ending of a write into a plain result and keeps a refusal apart from a database failure.
 */
#include "flow/FlowTables.h"

#include "flow/AuditTables.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"

#include <QDate>
#include <QScopeGuard>

namespace senvara::flow {

using namespace senvara::db;

void TMessageHintTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    indexes << TIoIndexInfo{QStringLiteral("IX_TBMESSAGEHINT_RECNO"), {QStringLiteral("RECNO")}, false};
    indexes << TIoIndexInfo{QStringLiteral("IX_TBMESSAGEHINT_NEXT"), {QStringLiteral("NEXTAPPROVER")}, false};
}

TSMSMsgContent::TSMSMsgContent(TIoTable *owner) : TIoObject(owner)
{
    ReqDate = QDate::currentDate().startOfDay();
    SendDate = ReqDate;
}

bool WriteInTransaction(TIntfDbOp &db, const std::function<bool()> &write, bool *failed)
{
    bool dbFailed = false;
    // Runs on every way out, so the caller's flag is set after a return as well as after a caught
    // exception.
    auto report = qScopeGuard([&] {
        if (failed)
            *failed = dbFailed;
    });
    try {
        db.BeginTrans();
        if (write()) {
            dbFailed = !db.CommitTrans();
            // A failed commit may already have ended the transaction, hence the check before
            // rolling back.
            if (dbFailed && db.InTransaction())
                db.RollbackTrans();
            return !dbFailed;
        }
        db.RollbackTrans();
    } catch (const platform::EAbort &) {
        // The silent abort counts as a refusal: dbFailed stays false and no message appears.
        if (db.InTransaction())
            db.RollbackTrans();
    } catch (const std::exception &e) {
        dbFailed = true;
        if (db.InTransaction())
            db.RollbackTrans();
        else
            platform::ErrorBox(QString::fromUtf8(e.what()));
    }
    return false;
}

void EnsureFlowSchema(TIntfDbOp &db)
{
    TIoTable::Create<TReceiptAuditInfoTable>(&db)->EnsureSchema();
    TIoTable::Create<TReceiptAuditRuleTable>(&db)->EnsureSchema();
    TIoTable::Create<TMessageHintTable>(&db)->EnsureSchema();
    TIoTable::Create<TMessageRuleTable>(&db)->EnsureSchema();
    TIoTable::Create<TSMSMsgContentTable>(&db)->EnsureSchema();
}

} // namespace senvara::flow
