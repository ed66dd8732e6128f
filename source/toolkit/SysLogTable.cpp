#include "toolkit/SysLogTable.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/data/DataSet.h"

#include <QHash>

using namespace senvara::platform;
using namespace senvara::db;

namespace senvara::toolkit {

void TSysLogTable::DefineFields(TIoFieldInfoArray &f) const
{
    TAdoDataTable::DefineFields(f);
    AddField(f, QStringLiteral("DOCNO"), ckString, kSysLogDocNoSize);
    AddField(f, QStringLiteral("OPCONTENT"), ckString, kSysLogContentSize);
    AddField(f, QStringLiteral("OPUSER"), ckString, kSysLogUserSize);
    AddField(f, QStringLiteral("OPTYPE"), ckString, kSysLogOpTypeSize);
    AddField(f, QStringLiteral("OPDATE"), ckDateTime);
    AddField(f, QStringLiteral("IP"), ckString, kSysLogIpSize);
}

void TSysLogTable::DefineIndexes(TIoIndexInfoArray &ix) const
{
    ix << TIoIndexInfo{QStringLiteral("IX_TBSYSLOG_OPDATE"), {QStringLiteral("OPDATE")}, false};
}

void TSysLogTable::UpgradeSchema()
{
    TIntfDbOp *db = GetDbOp();
    if (!db || !db->Dialect().IsPostgreSQL())
        return;
    std::unique_ptr<TDataSet> cols =
        db->OpenQuery(QStringLiteral("SELECT UPPER(column_name) AS NAME, character_maximum_length AS LEN "
                                     "FROM information_schema.columns "
                                     "WHERE table_schema = current_schema() AND UPPER(table_name) = ?"),
                      {kSysLogTable});
    if (!cols)
        return;
    const QHash<QString, int> wanted = {{QStringLiteral("DOCNO"), kSysLogDocNoSize},
                                        {QStringLiteral("OPCONTENT"), kSysLogContentSize},
                                        {QStringLiteral("IP"), kSysLogIpSize}};
    for (cols->First(); !cols->Eof(); cols->Next()) {
        const QString name = cols->FieldByName(QStringLiteral("NAME")).AsString();
        const TField len = cols->FieldByName(QStringLiteral("LEN"));
        if (!wanted.contains(name) || len.IsNull() || len.AsInteger() >= wanted.value(name))
            continue;
        // names from the table above, never from outside
        db->ExecSQL(
            QStringLiteral("ALTER TABLE TBSYSLOG ALTER COLUMN %1 TYPE VARCHAR(%2)").arg(name).arg(wanted.value(name)));
    }
}

} // namespace senvara::toolkit
