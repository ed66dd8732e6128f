#include "flow/FlowTables.h"

#include "flow/AuditTables.h"

#include <QDate>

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

void EnsureFlowSchema(TIntfDbOp &db)
{
    TIoTable::Create<TReceiptAuditInfoTable>(&db)->EnsureSchema();
    TIoTable::Create<TReceiptAuditRuleTable>(&db)->EnsureSchema();
    TIoTable::Create<TMessageHintTable>(&db)->EnsureSchema();
    TIoTable::Create<TMessageRuleTable>(&db)->EnsureSchema();
    TIoTable::Create<TSMSMsgContentTable>(&db)->EnsureSchema();
}

} // namespace senvara::flow
