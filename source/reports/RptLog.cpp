/*
 * Builds one insert per table row that has a document number and sends them to the database as a
 * single batch. The log table's schema is ensured before the batch runs, and an exception from
 * either step ends as a false result with its message.
 */
#include "reports/RptLog.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/report/ReportExpression.h"
#include "platform/report/ReportLayout.h"

using namespace senvara::platform;
using namespace senvara::db;

namespace senvara::reports {

bool WriteRptLog(TIntfDbOp *db, const QString &userName, const TReportTable &table, const QString &keyField,
                 QString *error)
{
    const int key = table.FieldIndex(keyField);
    if (!db || key < 0)
        return true;
    QList<TSqlStatement> rows;
    const QDate today = QDate::fromString(db->GetServerDateText(), QStringLiteral("yyyy-MM-dd"));
    // Every row of a call shares this value: the server's day at midnight, or this computer's day
    // if the server's text does not parse.
    const QVariant printDate =
        TIntfDbOp::DateTimeParam(QDateTime(today.isValid() ? today : QDate::currentDate(), QTime(0, 0)));
    for (int r = 0; r < table.RowCount(); ++r) {
        const QString number = ReportValueText(table.Value(r, key)).trimmed();
        if (number.isEmpty())
            continue;
        // The cuts at 50 and 100 characters match the column sizes TRptLog declares.
        rows.push_back({QStringLiteral("INSERT INTO tbRptLog(ID,USERNAME,DATANAME,RECNO,PRINTDATE) VALUES(?,?,?,?,?)"),
                        {NewObjectID(), userName.left(50), table.name.left(50), number.left(100), printDate}});
    }
    if (rows.isEmpty())
        return true;
    try {
        auto logTable = TIoTable::Create<TRptLogTable>(db);
        logTable->EnsureSchema();
        if (db->ExecBatchSQL(rows))
            return true;
        // A refusal without an exception carries no message, so a fixed text stands in.
        if (error)
            *error = QStringLiteral("数据库没有接受打印记录");
    } catch (const EDatabaseError &e) {
        if (error)
            *error = e.message();
    }
    return false;
}

} // namespace senvara::reports
