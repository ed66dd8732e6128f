#pragma once
// The stored rules of the machinery register, on one database operation (the manager and the tests call them):
// every save and deletion in one transaction of its own, each value bound.
//
// - What the dialogs ask for is asked here too: a new machine's number, a machine's name and source, a record's
//   project and its second mandatory value (each refused with the dialog's own words).
// - A machine's number is unique and never changes once stored (an update leaves NUM as it was); two clerks adding
//   the same number at once are taken one after the other, and the second is refused. A record's machine and
//   position stay as the ledger gave them.
// - A record is stored only while its machine is there: the machine's row is held until the save ends, so a
//   machine deleted at the same moment never leaves a record behind.
// - Deleting a machine deletes it and every record of it in the five record tables, all or nothing. Where older
//   data gave one number to several machines, the records go only with the last machine of the number.
// - An update is written only over the record as the clerk was shown it: one another clerk changed or deleted since
//   it was read is refused and says so.
#include "lease/machinery/JXKinds.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

namespace senvara::db {
class TIntfDbOp;
class TIoObject;
} // namespace senvara::db
namespace senvara::platform {
class TDataSet;
}

namespace senvara::machinery {

class TJXInfo;

// Makes the six tables when they are missing (with their indexes), once per database operation.
void EnsureMachineryTables(db::TIntfDbOp &db);

// The outcome of a save or a deletion: Refusal holds the message of the rule that refused (nothing written),
// Failure what went wrong when the database failed (the save's "新增失败！", "更新失败！" or "保存失败！" with its
// cause; the transaction's rollback has told the user "保存数据失败！" already). Neither is shown here.
struct TJXWrite {
    bool Ok = false;
    QString Refusal;
    QString Failure;
};

// Saves the record of the kind (the machine or one of its records) in one transaction: a new one when opened is
// null, else the changes to opened, the stored record as the clerk was shown it. Texts are stored trimmed. Refused:
// a mandatory value left blank (the dialog's message), a new machine whose number another machine holds
// ("设备编号已存在，请修改！"), a stored machine or record whose row is gone ("该记录已被他人删除，不能保存！") or that
// another clerk changed since opened was read ("该记录已被他人修改，不能保存！"), a record whose machine is gone.
TJXWrite StoreJXRecord(db::TIntfDbOp &db, TJXKind kind, db::TIoObject &record, const db::TIoObject *opened);
// Deletes the machine of that identifier and, unless another machine holds its number, every record of the number,
// in one transaction. A machine already gone counts as deleted.
TJXWrite RemoveMachine(db::TIntfDbOp &db, const QString &machineId, const db::TIoObject *shown = nullptr);
// Deletes one record of the kind (a row already gone counts as deleted).
// shown: the machine or record as the clerk was shown it; the stored row is compared with it on the locked row and
// one another clerk changed since is not deleted (Refusal). nullptr compares nothing.
TJXWrite RemoveJXRecord(db::TIntfDbOp &db, TJXKind kind, const QString &id, const db::TIoObject *shown = nullptr);

// Whether a machine holds the number (compared as stored, after trimming the number asked for).
bool MachineNumberTaken(db::TIntfDbOp &db, const QString &number);
// The number proposed for a new machine: "JXSB" and the server's date ("yyyymmdd").
QString ProposedMachineNumber(db::TIntfDbOp &db);

// The distinct values stored in a text column of the kind's table, sorted, blanks left out (the dialogs'
// look-ups), as a one-column result. Only text columns of the kind's own catalogue are asked: any other name gives
// nullptr. Raises EDatabaseError when the query fails.
std::unique_ptr<platform::TDataSet> StoredJXValues(db::TIntfDbOp &db, TJXKind kind, const QString &column);

// The names of the projects of those numbers that are not deleted, read now (a project renamed or added a moment
// ago shows its name of now). A number without a project, or of a deleted one, is missing from the result.
QHash<QString, QString> ProjectNames(db::TIntfDbOp &db, const QStringList &projectNumbers);

// The usage summary's criteria; blank texts filter nothing. ProNo is the project chosen with the picker.
struct TJXUsageSearch {
    QString ProNo;
    QString Number; // the machine number, whole
    QString Name;   // the machine's name, whole
    QString Source;
    QString State;
};
// One row per use record of an existing machine on a project of the project table, with the machine's columns,
// the project's name (PRONAME), the use's dates and the machine's totals on that project over all its records:
// REPAIRTOTAL, ZJTOTAL, QTFTOTAL (amounts) and FUELTOTAL (the quantity filled). Ordered by machine, then use.
// Raises EDatabaseError when the query fails.
std::unique_ptr<platform::TDataSet> ReadUsageSummary(db::TIntfDbOp &db, const TJXUsageSearch &search);
// The machines counted by name, model, unit and accessories (NAME, SPEC, UNT, PARTS, QTY), those whose name
// contains the text when it is not blank ("%" and "_" match themselves; case ignored). Raises on failure.
std::unique_ptr<platform::TDataSet> ReadQuantitySummary(db::TIntfDbOp &db, const QString &name);

} // namespace senvara::machinery
