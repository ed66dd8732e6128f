#include "lease/machinery/JXStore.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoTable.h"
#include "DB/Engine/RowLock.h"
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

// Every text of the record without its surrounding blanks.
void TrimTexts(TIoObject &record)
{
    for (const QString &name : record.PropNames()) {
        const QVariant v = record.Value(name);
        if (v.typeId() == QMetaType::QString && name != QLatin1String("ID"))
            record.SetValue(name, v.toString().trimmed());
    }
}

// Writes the record: an INSERT for a new one, an UPDATE by ID for a stored one; false when an update found no
// row (it was deleted meanwhile).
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
    if (isNew) {
        QStringList marks(columns.size() + 1, QStringLiteral("?"));
        return db.ExecSQL(QStringLiteral("INSERT INTO ") + table.GetTableName() + QStringLiteral(" (ID, ") +
                              columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                              marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                          QVariantList{record.ID} + values);
    }
    values << record.ID;
    return db.ExecSQLRows(QStringLiteral("UPDATE ") + table.GetTableName() + QStringLiteral(" SET ") +
                              columns.join(QStringLiteral("=?, ")) + QStringLiteral("=? WHERE ID=?"),
                          values) > 0;
}

bool MachineThere(TIntfDbOp &db, const QString &number, TRowLock lock)
{
    return !Query(db, QStringLiteral("SELECT ID FROM tbJXInfo WHERE NUM=?") + RowLockClause(db, lock), {number})->Eof();
}

} // namespace

void EnsureMachineryTables(TIntfDbOp &db)
{
    for (TJXKind kind : {TJXKind::Machine, TJXKind::Use, TJXKind::Repair, TJXKind::ZJ, TJXKind::QTF, TJXKind::Fuel})
        NewJXTable(kind, &db)->EnsureSchema();
}

TJXWrite StoreJXRecord(TIntfDbOp &db, TJXKind kind, TIoObject &record, bool isNew)
{
    TJXWrite result;
    EnsureMachineryTables(db);
    const std::unique_ptr<TAdoDataTable> table = NewJXTable(kind, &db);
    if (!table->IsOwnRecordClass(&record))
        return result;
    TrimTexts(record);
    if (record.ID.trimmed().isEmpty())
        record.ID = NewObjectID();
    const bool ran = RunInTransaction(db, [&] {
        if (kind == TJXKind::Machine) {
            const QString number = record.Value(QStringLiteral("Num")).toString();
            if (isNew && MachineThere(db, number, TRowLock::KeyShare)) {
                result.Refusal = QStringLiteral("设备编号已存在，请修改！");
                return true;
            }
        } else if (!MachineThere(db, record.Value(QStringLiteral("JXNo")).toString(), TRowLock::KeyShare)) {
            // the machine is held until the record is stored: a deletion of it waits, and then takes the record too
            result.Refusal = QStringLiteral("该机械设备已被删除，不能保存！");
            return true;
        }
        if (!WriteRecord(db, *table, kind, record, isNew)) {
            result.Refusal = QStringLiteral("该记录已被他人删除，不能保存！");
            return true;
        }
        return true;
    });
    result.Ok = ran && result.Refusal.isEmpty();
    return result;
}

TJXWrite RemoveMachine(TIntfDbOp &db, const QString &number)
{
    TJXWrite result;
    EnsureMachineryTables(db);
    result.Ok = RunInTransaction(db, [&] {
        // held first: a record being stored for it is either in before the deletion or refused after it
        MachineThere(db, number, TRowLock::Exclusive);
        QList<TSqlStatement> statements{{QStringLiteral("DELETE FROM tbJXInfo WHERE NUM=?"), {number}}};
        for (TJXKind kind : JXRecordKinds())
            statements << TSqlStatement{QStringLiteral("DELETE FROM ") + QString::fromLatin1(JXKindRow(kind).table) +
                                            QStringLiteral(" WHERE JXNO=?"),
                                        {number}};
        return db.ExecBatchSQL(statements);
    });
    return result;
}

TJXWrite RemoveJXRecord(TIntfDbOp &db, TJXKind kind, const QString &id)
{
    TJXWrite result;
    EnsureMachineryTables(db);
    result.Ok = RunInTransaction(db, [&] {
        return db.ExecSQLRows(QStringLiteral("DELETE FROM ") + QString::fromLatin1(JXKindRow(kind).table) +
                                  QStringLiteral(" WHERE ID=?"),
                              {id}) >= 0;
    });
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
