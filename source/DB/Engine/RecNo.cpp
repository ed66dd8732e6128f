#include "DB/Engine/RecNo.h"

#include <QSet>

using namespace senvara::platform;

namespace senvara::db {

std::unique_ptr<TDataSet> TRecNo::ToClientDataSet() const
{
    auto ds = std::make_unique<TDataSet>();
    ds->AddField(QStringLiteral("ID"), TFieldType::String, 16);
    ds->AddField(QStringLiteral("RECNO"), TFieldType::String, 50);
    ds->AddField(QStringLiteral("STATE"), TFieldType::Integer);
    ds->CreateDataSet();
    ds->AppendRecord({ID, RecNo, State});
    return ds;
}

void TRecNoTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    // A number is reserved at most once: the unique index is what separates two clients.
    indexes << TIoIndexInfo{QStringLiteral("PK_TBRECNO"), {QStringLiteral("RECNO")}, true};
}

void EnsureRecNoTable(TIntfDbOp &db)
{
    TRecNoTable table(&db);
    table.EnsureSchema();
}

bool ReserveRecNo(TIntfDbOp &db, const QString &recNo)
{
    if (recNo.trimmed().isEmpty())
        return false;
    EnsureRecNoTable(db);
    // ON CONFLICT DO NOTHING: a taken number changes no row and raises nothing, so the caller's transaction
    // stays usable on PostgreSQL too.
    const int rows = db.ExecSQLRows(
        db.Dialect().InsertIgnoreSql(QStringLiteral("TBRECNO"),
                                     {QStringLiteral("ID"), QStringLiteral("RECNO"), QStringLiteral("STATE")},
                                     {QStringLiteral("RECNO")}),
        {NewObjectID(), recNo, 0});
    if (rows < 0)
        throw EDatabaseError(QStringLiteral("数据库未连接，不能登记编号：") + recNo);
    return rows > 0;
}

QString ReserveNextRecNo(TIntfDbOp &db, const QString &stem, int digits, int maxSerial)
{
    EnsureRecNoTable(db);
    // Numbers of the stem in use now; serials taken by others in the meantime are found by the insert itself.
    QSet<QString> used;
    if (std::unique_ptr<TDataSet> ds =
            db.OpenQuery(QStringLiteral("SELECT RECNO FROM TBRECNO WHERE RECNO LIKE ? ESCAPE '\\'"),
                         {TSqlDialect::LikePattern(stem, false)})) {
        for (ds->First(); !ds->Eof(); ds->Next())
            used.insert(ds->Value(0).toString());
    }
    for (int serial = 1; serial <= maxSerial; ++serial) {
        const QString candidate = stem + QStringLiteral("%1").arg(serial, digits, 10, QLatin1Char('0'));
        if (used.contains(candidate))
            continue;
        if (ReserveRecNo(db, candidate))
            return candidate;
    }
    throw EDatabaseError(QStringLiteral("编号已用完：%1（序号最多%2）").arg(stem).arg(maxSerial));
}

bool IsRecNoReserved(TIntfDbOp &db, const QString &recNo)
{
    EnsureRecNoTable(db);
    return db.QueryValue(QStringLiteral("SELECT 1 FROM TBRECNO WHERE RECNO=?"), {recNo}).isValid();
}

bool FreeRecNo(TIntfDbOp &db, const QString &recNo)
{
    EnsureRecNoTable(db);
    return db.ExecSQL(QStringLiteral("DELETE FROM TBRECNO WHERE RECNO=?"), QVariantList{recNo});
}

bool ClearRecNos(TIntfDbOp &db)
{
    EnsureRecNoTable(db);
    return db.ExecSQL(QStringLiteral("DELETE FROM TBRECNO"), QVariantList{});
}

} // namespace senvara::db
