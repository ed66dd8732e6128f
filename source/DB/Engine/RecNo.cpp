#include "DB/Engine/RecNo.h"

#include <QHash>
#include <functional>

using namespace senvara::platform;

namespace senvara::db {

std::unique_ptr<TDataSet> TRecNo::ToClientDataSet() const
{
    auto ds = std::make_unique<TDataSet>();
    ds->AddField(QStringLiteral("ID"), TFieldType::String, 16);
    ds->AddField(QStringLiteral("RECNO"), TFieldType::String, 50);
    ds->AddField(QStringLiteral("STATE"), TFieldType::Integer);
    ds->AddField(QStringLiteral("OWNER"), TFieldType::String, 100);
    ds->CreateDataSet();
    ds->AppendRecord({ID, RecNo, State, Owner});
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

namespace {

// Inserts the number's row, owned by owner (empty: for good); false when the number is taken.
bool InsertRecNo(TIntfDbOp &db, const QString &recNo, const QString &owner)
{
    // ON CONFLICT DO NOTHING: a taken number changes no row and raises nothing, so the caller's transaction
    // stays usable on PostgreSQL too.
    const int rows = db.ExecSQLRows(db.Dialect().InsertIgnoreSql(QStringLiteral("TBRECNO"),
                                                                 {QStringLiteral("ID"), QStringLiteral("RECNO"),
                                                                  QStringLiteral("STATE"), QStringLiteral("OWNER")},
                                                                 {QStringLiteral("RECNO")}),
                                    {NewObjectID(), recNo, 0, owner});
    if (rows < 0)
        throw EDatabaseError(QStringLiteral("数据库未连接，不能登记编号：") + recNo);
    return rows > 0;
}

// A pending reservation of a session that has ended: taken over for newOwner (empty: for good). Only one of
// several clients wins it: the row changes only while it still names the ended session.
bool TakeOverRecNo(TIntfDbOp &db, const QString &recNo, const QString &endedOwner, const QString &newOwner)
{
    if (endedOwner.isEmpty() || endedOwner == db.SessionOwner() || db.SessionOwnerAlive(endedOwner))
        return false;
    return db.ExecSQLRows(QStringLiteral("UPDATE TBRECNO SET OWNER=? WHERE RECNO=? AND OWNER=?"),
                          {newOwner, recNo, endedOwner}) > 0;
}

QString ReserveNext(TIntfDbOp &db, const QString &stem, const std::function<QString(int)> &serialText, int maxSerial,
                    const QString &owner)
{
    EnsureRecNoTable(db);
    // Numbers of the stem in use now (with the session of a pending one); serials taken by others in the
    // meantime are found by the insert itself.
    QHash<QString, QString> used;
    if (std::unique_ptr<TDataSet> ds =
            db.OpenQuery(QStringLiteral("SELECT RECNO, OWNER FROM TBRECNO WHERE RECNO LIKE ? ESCAPE '\\'"),
                         {TSqlDialect::LikePattern(stem, false)})) {
        for (ds->First(); !ds->Eof(); ds->Next())
            used.insert(ds->Value(0).toString(), ds->Value(1).toString());
    }
    for (int serial = 1; serial <= maxSerial; ++serial) {
        const QString candidate = stem + serialText(serial);
        const auto it = used.constFind(candidate);
        if (it != used.constEnd()) {
            if (TakeOverRecNo(db, candidate, it.value(), owner))
                return candidate;
            continue;
        }
        if (InsertRecNo(db, candidate, owner))
            return candidate;
    }
    throw EDatabaseError(QStringLiteral("编号已用完：%1（序号最多%2）").arg(stem).arg(maxSerial));
}

// The serial padded with zeros to digits.
std::function<QString(int)> PaddedSerial(int digits)
{
    return [digits](int serial) { return QStringLiteral("%1").arg(serial, digits, 10, QLatin1Char('0')); };
}

// The session that holds the number pending (empty when none does: free, or reserved for good).
QString PendingOwner(TIntfDbOp &db, const QString &recNo)
{
    return db.QueryValue(QStringLiteral("SELECT OWNER FROM TBRECNO WHERE RECNO=?"), {recNo}).toString();
}

} // namespace

bool ReserveRecNo(TIntfDbOp &db, const QString &recNo)
{
    if (recNo.trimmed().isEmpty())
        return false;
    EnsureRecNoTable(db);
    return InsertRecNo(db, recNo, QString());
}

QString ReserveNextRecNo(TIntfDbOp &db, const QString &stem, int digits, int maxSerial)
{
    return ReserveNext(db, stem, PaddedSerial(digits), maxSerial, QString());
}

QString ReserveNextRecNo(TIntfDbOp &db, const QString &stem, const std::function<QString(int)> &serialText,
                         int maxSerial)
{
    return ReserveNext(db, stem, serialText, maxSerial, QString());
}

QString ReservePendingRecNo(TIntfDbOp &db, const QString &stem, int digits, int maxSerial)
{
    return ReserveNext(db, stem, PaddedSerial(digits), maxSerial, db.SessionOwner());
}

bool ConfirmRecNo(TIntfDbOp &db, const QString &recNo)
{
    if (recNo.trimmed().isEmpty())
        return false;
    EnsureRecNoTable(db);
    const QString mine = db.SessionOwner();
    if (db.ExecSQLRows(
            QStringLiteral("UPDATE TBRECNO SET OWNER=NULL WHERE RECNO=? AND (OWNER IS NULL OR OWNER='' OR OWNER=?)"),
            {recNo, mine}) > 0)
        return true;
    if (InsertRecNo(db, recNo, QString()))
        return true;
    // Another session's pending number: the document may have it only when that session has ended.
    return TakeOverRecNo(db, recNo, PendingOwner(db, recNo), QString());
}

bool IsRecNoHeldElsewhere(TIntfDbOp &db, const QString &recNo)
{
    EnsureRecNoTable(db);
    const QString owner = PendingOwner(db, recNo);
    return !owner.isEmpty() && owner != db.SessionOwner() && db.SessionOwnerAlive(owner);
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
