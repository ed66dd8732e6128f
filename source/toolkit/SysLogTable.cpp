/*
 * Declares the catalogue of the operation-log table and brings an existing PostgreSQL table up to
 * its widths. The fields come from the base class plus an extra host column, and both the width
 * lookup for writers and the schema upgrade rest on that one declaration, so a changed size
 * reaches both.
 */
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
    // the writer's host, written by the log manager's own statement; the record does not carry it
    AddField(f, QStringLiteral("IP"), ckString, kSysLogIpSize);
}

int SysLogColumnSize(const QString &column)
{
    // Built once, on the first call, from a table without an owner; only its field list is used.
    static const TIoFieldInfoArray catalogue = [] {
        const TSysLogTable table(nullptr);
        return table.Fields();
    }();
    for (const TIoFieldInfo &f : catalogue)
        if (f.Name.compare(column, Qt::CaseInsensitive) == 0)
            return f.Size;
    return -1;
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
    // PostgreSQL folds unquoted names to lower case, so both sides are compared in upper case.
    std::unique_ptr<TDataSet> cols =
        db->OpenQuery(QStringLiteral("SELECT UPPER(column_name) AS NAME, character_maximum_length AS LEN "
                                     "FROM information_schema.columns "
                                     "WHERE table_schema = current_schema() AND UPPER(table_name) = ?"),
                      {kSysLogTable});
    if (!cols)
        return;
    QHash<QString, int> wanted;
    for (const QString &name : {QStringLiteral("DOCNO"), QStringLiteral("OPCONTENT"), QStringLiteral("IP")})
        wanted.insert(name, FieldSize(name));
    for (cols->First(); !cols->Eof(); cols->Next()) {
        const QString name = cols->FieldByName(QStringLiteral("NAME")).AsString();
        const TField len = cols->FieldByName(QStringLiteral("LEN"));
        // Columns are only widened: an IP column of 50 becomes VARCHAR(100), while one of 200, or
        // one without a length limit (LEN is null), stays as it is.
        if (!wanted.contains(name) || len.IsNull() || len.AsInteger() >= wanted.value(name))
            continue;
        // names from the table above, never from outside
        db->ExecSQL(
            QStringLiteral("ALTER TABLE TBSYSLOG ALTER COLUMN %1 TYPE VARCHAR(%2)").arg(name).arg(wanted.value(name)));
    }
}

} // namespace senvara::toolkit
