/*
 * Saves a document header after replacing its finance values with the stored ones, so figures
 * loaded earlier cannot overwrite what was committed meanwhile.
 */
#include "document/DocHeaderTable.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/Transaction.h"
#include "platform/data/DataSet.h"

namespace senvara::document {

bool TDocHeaderTable::SaveRecord(db::TIoObject *record)
{
    if (!record || !m_dbOp || record->ID.isEmpty())
        return db::TAdoDataTable::SaveRecord(record);
    // table and column names are the program's own; only the row's ID is a value
    const QString table = GetTableName();
    const QStringList columns = FinanceColumns();
    const auto save = [&] {
        // Setting ID to itself changes no data but locks the row; a count of 0 means no stored
        // header, and the record keeps its own values.
        if (m_dbOp->ExecSQLRows(QStringLiteral("UPDATE %1 SET ID=ID WHERE ID=?").arg(table), {record->ID}) > 0) {
            QStringList read = columns;
            read << QStringLiteral("DZFLAG");
            auto ds = m_dbOp->OpenQuery(
                QStringLiteral("SELECT %1 FROM %2 WHERE ID=?").arg(read.join(QStringLiteral(", ")), table),
                {record->ID});
            // Without the stored figures the save stops, or the record's older ones would be
            // written back.
            if (!ds)
                return false;
            if (ds->RecordCount() > 0) {
                for (const QString &c : columns)
                    record->SetValue(c, ds->Value(c).toDouble());
                record->DZFlagValue = ds->Value(QStringLiteral("DZFLAG")).toInt();
            }
        }
        return db::TAdoDataTable::SaveRecord(record);
    };
    return m_dbOp->InTransaction() ? save() : db::RunInTransaction(*m_dbOp, save);
}

} // namespace senvara::document
