#include "lease/machinery/JXStore.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoTable.h"
#include "DB/Engine/RowLock.h"
#include "DB/Engine/StoredCopy.h"
#include "DB/Engine/Transaction.h"
#include "lease/machinery/JXTables.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "toolkit/DocRoutines.h"

#include <QSet>

using namespace senvara::db;
using senvara::platform::TDataSet;
using senvara::platform::TFieldType;

namespace senvara::machinery {

namespace {

std::unique_ptr<TDataSet> Query(TIntfDbOp &db, const QString &sql, const QVariantList &params,
                                const TFieldTypeHints &hints = {})
{
    std::unique_ptr<TDataSet> ds = db.OpenQuery(sql, params, hints);
    if (!ds)
        throw EDatabaseError(QStringLiteral("数据库未连接"), sql);
    return ds;
}

// The columns a stored row keeps whatever its copy holds: the machine's number, position and registration day, a
// record's machine and position.
bool KeptOnUpdate(TJXKind kind, const QString &column)
{
    static const QSet<QString> machine = {QStringLiteral("NUM"), QStringLiteral("SEQ"), QStringLiteral("REGDATE")};
    static const QSet<QString> record = {QStringLiteral("JXNO"), QStringLiteral("SEQ")};
    return (kind == TJXKind::Machine ? machine : record).contains(column.toUpper());
}

// The record's value of a catalogue column, bound as the column keeps it.
QVariant ColumnValue(const TIoObject &record, const TIoFieldInfo &field)
{
    const QVariant v = record.Value(field.Name);
    switch (field.FieldType) {
    case platform::ckInteger: return v.toInt();
    case platform::ckFloat: return v.toDouble();
    case platform::ckDateTime:
    case platform::ckDate: return TIntfDbOp::DateTimeParam(v.toDateTime());
    default: return v.typeId() == QMetaType::QString ? v : QVariant(v.toString());
    }
}

// Every text of the record without its surrounding blanks, but for the machine number a record names and a stored
// machine's own number: they are the number as stored, blanks and all (a machine of older data may carry them), and
// a trimmed copy would name no machine: its records could not be saved or found again.
void TrimTexts(TJXKind kind, TIoObject &record, bool isNew)
{
    for (const QString &name : record.PropNames()) {
        const QVariant v = record.Value(name);
        if (v.typeId() != QMetaType::QString || name == QLatin1String("ID"))
            continue;
        if (kind == TJXKind::Machine ? !isNew && name.compare(QLatin1String("Num"), Qt::CaseInsensitive) == 0
                                     : name.compare(QLatin1String("JXNo"), Qt::CaseInsensitive) == 0)
            continue;
        record.SetValue(name, v.toString().trimmed());
    }
}

// The message of the first mandatory value the record lacks (the dialog's own words), empty when none is missing.
// A stored machine's number is not asked for: it is never written again.
QString MissingValue(TJXKind kind, const TIoObject &record, bool isNew)
{
    for (const TJXField &field : JXKindRow(kind).fields) {
        if (!field.required || !field.column || (field.kind == TJXFieldKind::Key && !isNew))
            continue;
        if (record.Value(QLatin1String(field.column)).toString().trimmed().isEmpty())
            return QString::fromUtf8(field.required);
    }
    return {};
}

// Writes the record: an INSERT for a new one, an UPDATE by ID for a stored one; false when an update found no
// row (it was deleted meanwhile). Raises EDatabaseError when the statement fails or cannot run.
bool WriteRecord(TIntfDbOp &db, const TAdoDataTable &table, TJXKind kind, const TIoObject &record, bool isNew)
{
    QStringList columns;
    QVariantList values;
    for (const TIoFieldInfo &f : table.Fields()) {
        if (f.Name == QLatin1String("ID") || (!isNew && KeptOnUpdate(kind, f.Name)))
            continue;
        columns << f.Name;
        values << ColumnValue(record, f);
    }
    int rows = -1;
    if (isNew) {
        QStringList marks(columns.size() + 1, QStringLiteral("?"));
        rows = db.ExecSQLRows(QStringLiteral("INSERT INTO ") + table.GetTableName() + QStringLiteral(" (ID, ") +
                                  columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                                  marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                              QVariantList{record.ID} + values);
    } else {
        values << record.ID;
        rows = db.ExecSQLRows(QStringLiteral("UPDATE ") + table.GetTableName() + QStringLiteral(" SET ") +
                                  columns.join(QStringLiteral("=?, ")) + QStringLiteral("=? WHERE ID=?"),
                              values);
    }
    if (rows < 0)
        throw EDatabaseError(QStringLiteral("数据库未连接"));
    return rows > 0;
}

bool MachineThere(TIntfDbOp &db, const QString &number, TRowLock lock)
{
    return !Query(db, QStringLiteral("SELECT ID FROM tbJXInfo WHERE NUM=?") + RowLockClause(db, lock), {number})->Eof();
}

// The key class of the machine numbers among the server's advisory locks.
constexpr int kMachineNumberLock = 0x4A584E4F;

// Holds the number until the transaction ends: on the server, a second clerk adding a machine of the same number
// waits here and then finds the first one's machine. (The file engine runs one writing transaction at a time.)
void HoldMachineNumber(TIntfDbOp &db, const QString &number)
{
    if (db.InTransaction() && db.Dialect().IsPostgreSQL())
        Query(db, QStringLiteral("SELECT pg_advisory_xact_lock(?, hashtext(?))"), {kMachineNumberLock, number});
}

} // namespace

void EnsureMachineryTables(TIntfDbOp &db)
{
    for (TJXKind kind : {TJXKind::Machine, TJXKind::Use, TJXKind::Repair, TJXKind::ZJ, TJXKind::QTF, TJXKind::Fuel})
        NewJXTable(kind, &db)->EnsureSchema();
}

TJXWrite StoreJXRecord(TIntfDbOp &db, TJXKind kind, TIoObject &record, const TIoObject *opened)
{
    const bool isNew = opened == nullptr;
    TJXWrite result;
    EnsureMachineryTables(db);
    const std::unique_ptr<TAdoDataTable> table = NewJXTable(kind, &db);
    if (!table->IsOwnRecordClass(&record)) {
        result.Failure = QStringLiteral("保存失败！");
        return result;
    }
    TrimTexts(kind, record, isNew);
    result.Refusal = MissingValue(kind, record, isNew);
    if (!result.Refusal.isEmpty())
        return result;
    // a changed record is the one opened
    record.ID = opened ? opened->ID : record.ID.trimmed().isEmpty() ? NewObjectID() : record.ID;
    const bool ran = RunInTransaction(db, [&] {
        if (kind == TJXKind::Machine) {
            const QString number = record.Value(QStringLiteral("Num")).toString();
            if (isNew) {
                HoldMachineNumber(db, number);
                if (MachineThere(db, number, TRowLock::KeyShare)) {
                    result.Refusal = QStringLiteral("设备编号已存在，请修改！");
                    return true;
                }
            }
        } else if (!MachineThere(db, record.Value(QStringLiteral("JXNo")).toString(), TRowLock::KeyShare)) {
            // the machine is held until the record is stored: a deletion of it waits, and then takes the record too
            result.Refusal = QStringLiteral("该机械设备已被删除，不能保存！");
            return true;
        }
        // the stored record is still the one the clerk was shown (held until the save ends): another clerk's change
        // since is not written over
        if (!isNew) {
            const TStoredCopy stored = CompareWithStored(*table, *opened);
            if (stored != TStoredCopy::Same) {
                result.Refusal = stored == TStoredCopy::Gone ? QStringLiteral("该记录已被他人删除，不能保存！")
                                                             : QStringLiteral("该记录已被他人修改，不能保存！");
                return true;
            }
        }
        bool written = false;
        try {
            written = WriteRecord(db, *table, kind, record, isNew);
        } catch (const EDatabaseError &e) {
            result.Failure =
                (isNew ? QStringLiteral("新增失败！") : QStringLiteral("更新失败！")) + QLatin1Char('\n') + e.message();
            throw;
        }
        if (!written)
            result.Refusal = QStringLiteral("该记录已被他人删除，不能保存！");
        return true;
    });
    result.Ok = ran && result.Refusal.isEmpty();
    if (!ran && result.Failure.isEmpty())
        result.Failure = QStringLiteral("保存失败！");
    return result;
}

namespace {

// Whether the stored row (locked here) still is the copy the clerk was shown; a refusal in result when it was
// changed since. A row gone counts as deleted.
bool DeletesShownCopy(TIntfDbOp &db, TJXKind kind, const TIoObject *shown, TJXWrite &result)
{
    if (!shown)
        return true;
    const std::unique_ptr<TAdoDataTable> table = NewJXTable(kind, &db);
    if (CompareWithStored(*table, *shown) != TStoredCopy::Changed)
        return true;
    result.Refusal = QStringLiteral("该记录已被他人修改，不能删除！");
    return false;
}

} // namespace

TJXWrite RemoveMachine(TIntfDbOp &db, const QString &machineId, const TIoObject *shown)
{
    TJXWrite result;
    EnsureMachineryTables(db);
    result.Ok = RunInTransaction(db, [&] {
        const std::unique_ptr<TDataSet> machine =
            Query(db, QStringLiteral("SELECT NUM FROM tbJXInfo WHERE ID=?") + RowLockClause(db, TRowLock::Exclusive),
                  {machineId});
        if (machine->Eof())
            return true; // deleted by another clerk, with its records
        if (!DeletesShownCopy(db, TJXKind::Machine, shown, result))
            return true;
        const QString number = machine->Value(0).toString();
        // Every machine of the number is held before a record goes: a record being stored for it is either in
        // before the deletion (and goes with it) or refused after it. The records go before the machine.
        const std::unique_ptr<TDataSet> holders =
            Query(db, QStringLiteral("SELECT ID FROM tbJXInfo WHERE NUM=?") + RowLockClause(db, TRowLock::Exclusive),
                  {number});
        bool others = false;
        for (holders->First(); !holders->Eof(); holders->Next())
            others = others || holders->Value(0).toString().trimmed() != machineId.trimmed();
        QList<TSqlStatement> statements;
        if (!others)
            for (TJXKind kind : JXRecordKinds())
                statements << TSqlStatement{QStringLiteral("DELETE FROM ") +
                                                QString::fromLatin1(JXKindRow(kind).table) +
                                                QStringLiteral(" WHERE JXNO=?"),
                                            {number}};
        statements << TSqlStatement{QStringLiteral("DELETE FROM tbJXInfo WHERE ID=?"), {machineId}};
        return db.ExecBatchSQL(statements);
    });
    result.Ok = result.Ok && result.Refusal.isEmpty();
    return result;
}

TJXWrite RemoveJXRecord(TIntfDbOp &db, TJXKind kind, const QString &id, const TIoObject *shown)
{
    TJXWrite result;
    EnsureMachineryTables(db);
    result.Ok = RunInTransaction(db, [&] {
        if (!DeletesShownCopy(db, kind, shown, result))
            return true;
        return db.ExecSQLRows(QStringLiteral("DELETE FROM ") + QString::fromLatin1(JXKindRow(kind).table) +
                                  QStringLiteral(" WHERE ID=?"),
                              {id}) >= 0;
    });
    result.Ok = result.Ok && result.Refusal.isEmpty();
    return result;
}

bool MachineNumberTaken(TIntfDbOp &db, const QString &number)
{
    EnsureMachineryTables(db);
    return MachineThere(db, number.trimmed(), TRowLock::KeyShare);
}

QString ProposedMachineNumber(TIntfDbOp &db)
{
    return QStringLiteral("JXSB") + toolkit::GetServerDateStamp(&db);
}

std::unique_ptr<TDataSet> StoredJXValues(TIntfDbOp &db, TJXKind kind, const QString &column)
{
    EnsureMachineryTables(db);
    const std::unique_ptr<TAdoDataTable> table = NewJXTable(kind, &db);
    // only a text column of the table's own catalogue: the name goes into the statement
    const TIoFieldInfo field = table->FindFieldInfo(column);
    if (field.Name.isEmpty() || field.Name == QLatin1String("ID") || field.FieldType != platform::ckString)
        return nullptr;
    return Query(db,
                 QStringLiteral("SELECT DISTINCT ") + field.Name + QStringLiteral(" FROM ") + table->GetTableName() +
                     QStringLiteral(" WHERE ") + field.Name + QStringLiteral(" IS NOT NULL AND ") + field.Name +
                     QStringLiteral("<>'' ORDER BY ") + field.Name,
                 {});
}

QHash<QString, QString> ProjectNames(TIntfDbOp &db, const QStringList &projectNumbers)
{
    QHash<QString, QString> names;
    QStringList numbers;
    for (const QString &n : projectNumbers)
        if (!n.isEmpty() && !numbers.contains(n))
            numbers << n;
    // a few hundred numbers a statement
    constexpr int kChunk = 200;
    for (int from = 0; from < numbers.size(); from += kChunk) {
        const QStringList chunk = numbers.mid(from, kChunk);
        QVariantList params;
        for (const QString &n : chunk)
            params << n;
        const QStringList marks(chunk.size(), QStringLiteral("?"));
        // a project whose flag is not set is a project like any other; one marked deleted names nothing
        std::unique_ptr<TDataSet> ds =
            Query(db,
                  QStringLiteral("SELECT PRONO, NAME FROM tbProjectInfo WHERE COALESCE(DISABLE,0)<>1 AND PRONO IN (") +
                      marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                  params);
        for (ds->First(); !ds->Eof(); ds->Next())
            names.insert(ds->Value(0).toString(), ds->Value(1).toString().trimmed());
    }
    return names;
}

std::unique_ptr<TDataSet> ReadUsageSummary(TIntfDbOp &db, const TJXUsageSearch &search)
{
    EnsureMachineryTables(db);
    QString sql = QStringLiteral(
        "SELECT A.NUM, A.NAME, A.SPEC, A.UNT, A.PARTS, A.BUYDATE, A.BUYER, A.TOTAL, A.SUPPLIER, A.FACTORY, "
        "A.FACTORYDATE, A.SOURCE, A.USESTATE, B.PRONO, B.BEGINDATE, B.ENDDATE, C.NAME AS PRONAME, "
        "R.REPAIRTOTAL, Z.ZJTOTAL, Q.QTFTOTAL, F.FUELTOTAL "
        "FROM tbJXInfo A JOIN tbJXUse B ON A.NUM=B.JXNO JOIN tbProjectInfo C ON B.PRONO=C.PRONO "
        "LEFT JOIN (SELECT JXNO, PRONO, SUM(TOTAL) AS REPAIRTOTAL FROM tbJXRepair GROUP BY JXNO, PRONO) R "
        "ON A.NUM=R.JXNO AND B.PRONO=R.PRONO "
        "LEFT JOIN (SELECT JXNO, PRONO, SUM(TOTAL) AS ZJTOTAL FROM tbJXZJ GROUP BY JXNO, PRONO) Z "
        "ON A.NUM=Z.JXNO AND B.PRONO=Z.PRONO "
        "LEFT JOIN (SELECT JXNO, PRONO, SUM(TOTAL) AS QTFTOTAL FROM tbJXQTF GROUP BY JXNO, PRONO) Q "
        "ON A.NUM=Q.JXNO AND B.PRONO=Q.PRONO "
        "LEFT JOIN (SELECT JXNO, PRONO, SUM(QTY) AS FUELTOTAL FROM tbJXFuel GROUP BY JXNO, PRONO) F "
        "ON A.NUM=F.JXNO AND B.PRONO=F.PRONO WHERE 1=1");
    QVariantList params;
    const QList<QPair<const char *, QString>> conditions = {{"B.PRONO", search.ProNo},
                                                            {"A.NUM", search.Number},
                                                            {"A.NAME", search.Name},
                                                            {"A.SOURCE", search.Source},
                                                            {"A.USESTATE", search.State}};
    for (const auto &[column, value] : conditions) {
        if (value.trimmed().isEmpty())
            continue;
        sql += QStringLiteral(" AND ") + QLatin1String(column) + QStringLiteral("=?");
        params << value.trimmed();
    }
    sql += QStringLiteral(" ORDER BY A.SEQ, A.NUM, B.SEQ, B.BEGINDATE, B.ID");
    const TFieldTypeHints hints = {
        {QStringLiteral("BUYDATE"), TFieldType::DateTime},   {QStringLiteral("FACTORYDATE"), TFieldType::DateTime},
        {QStringLiteral("BEGINDATE"), TFieldType::DateTime}, {QStringLiteral("ENDDATE"), TFieldType::DateTime},
        {QStringLiteral("TOTAL"), TFieldType::Float},        {QStringLiteral("REPAIRTOTAL"), TFieldType::Float},
        {QStringLiteral("ZJTOTAL"), TFieldType::Float},      {QStringLiteral("QTFTOTAL"), TFieldType::Float},
        {QStringLiteral("FUELTOTAL"), TFieldType::Float},
    };
    return Query(db, sql, params, hints);
}

std::unique_ptr<TDataSet> ReadQuantitySummary(TIntfDbOp &db, const QString &name)
{
    EnsureMachineryTables(db);
    QString sql = QStringLiteral("SELECT NAME, SPEC, UNT, PARTS, COUNT(*) AS QTY FROM tbJXInfo");
    QVariantList params;
    if (!name.trimmed().isEmpty()) {
        sql += QStringLiteral(" WHERE ") + db.Dialect().ILikeExpr(QStringLiteral("NAME"));
        params << platform::TSqlDialect::LikePattern(name.trimmed());
    }
    sql += QStringLiteral(" GROUP BY NAME, SPEC, UNT, PARTS ORDER BY NAME, SPEC, UNT, PARTS");
    return Query(db, sql, params, {{QStringLiteral("QTY"), TFieldType::Integer}});
}

} // namespace senvara::machinery
