#pragma once
// The print log tbRptLog: who printed which document and when. One row per printed document, written once
// the printer has accepted the job, whatever way it was printed ("打印", "设置打印", "套打", direct print).
#include "DB/Engine/IoObject.h"
#include "DB/Engine/IoTable.h"

#include <QDateTime>

namespace senvara::platform {
struct TReportTable;
}

namespace senvara::reports {

class TRptLog : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, UserName, ckString, 50)  // login name of the user who printed
    SENVARA_COLUMN(QString, DataName, ckString, 50)  // the printed dataset as the template knows it
    SENVARA_COLUMN(QString, RecNo, ckString, 100)    // the printed document's number
    SENVARA_COLUMN(QDateTime, PrintDate, ckDateTime) // the server's date of the print
public:
    Q_INVOKABLE explicit TRptLog(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
};

inline const QString kRptLogTable = QStringLiteral("tbRptLog");

class TRptLogTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return kRptLogTable; }
    const QMetaObject *RecordClass() const override { return &TRptLog::staticMetaObject; }
};

// Writes one row per row of table that has a value in keyField: the user's login name, the table's name as
// the template sees it, the value of keyField and the server's date. Nothing is written (and the result is
// true) without a database operation or when the table has no such field. False with the reason when the
// database refused the rows (none is then written).
bool WriteRptLog(db::TIntfDbOp *db, const QString &userName, const platform::TReportTable &table,
                 const QString &keyField, QString *error = nullptr);

} // namespace senvara::reports
