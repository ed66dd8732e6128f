/*
 * Turns edits of a small test document into stock movements. A save compares the stored lines with
 * the new ones, rewrites the document and posts the differences; a delete posts the stored lines
 * with their sign reversed. Both do their writing and posting in one transaction, so document and
 * stock change together or not at all. The movement kinds registered by the constructor supply the
 * direction of these postings and a query that reads the same movements back from the document
 * tables. The kinds and the application directory are shared by the whole process, so environments
 * should not overlap.
 */
#include "LedgerFixture.h"

#include "DB/Engine/IoObject.h"
#include "DB/Engine/Transaction.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "ledger/LedgerTables.h"
#include "ledger/StockPosting.h"

#include <QMap>

using namespace senvara;
using namespace senvara::ledger;

namespace ledgertest {

namespace {

// Gives one row per document line, with header values repeated. The inner join leaves out a
// document without lines. RECKIND and REMARK have no column in the test tables and are filled with
// empty text to complete the row.
QString Reader(int kind)
{
    return QStringLiteral("SELECT H.PRONO AS PRONO,D.LIBNO AS LIBNO,D.RESID AS RESID,D.BATCHNO AS BATCHNO,"
                          "D.QUANTITY AS QUANTITY,D.PRICE AS PRICE,H.DOCDATE AS OPDATE,H.RECNO AS RECNO,"
                          "'' AS RECKIND,H.OPUSER AS OPUSER,'' AS REMARK FROM tbTestDoc H JOIN tbTestDocDetail D "
                          "ON D.RECNO=H.RECNO WHERE H.KIND=%1")
        .arg(kind);
}

// A kind of 1 gives the receipt, any other number the issue. The reader captures kind by value
// because it is called after this function has returned.
TMovementKind TestKind(int kind)
{
    TMovementKind k;
    k.Name = kind == 1 ? kReceipt : kIssue;
    k.Order = kind == 1 ? kind_order::StockIn : kind_order::Issue;
    k.Tables = {QStringLiteral("tbTestDoc"), QStringLiteral("tbTestDocDetail")};
    k.Direction = kind == 1 ? TStockDirection::Add : TStockDirection::Subtract;
    k.Reader = [kind](const platform::TSqlDialect &) { return Reader(kind); };
    return k;
}

// A stored line taken out whole (a deleted line, or every line of a deleted document).
TMatInfoRec Removed(const TestLine &l)
{
    TMatInfoRec c;
    c.ResID = l.resId;
    c.Price = l.price;
    // The sign is relative to the document, not to the stock: removing a line of 10 gives -10 for
    // both kinds. Under Add that lowers the stock by 10, under Subtract it raises it by 10.
    c.QtyChange = -l.qty;
    c.OldLibNo = c.NewLibNo = l.libNo;
    c.BatchNo = l.batchNo;
    return c;
}

} // namespace

void RegisterTestKinds()
{
    RegisterMovementKind(TestKind(1));
    RegisterMovementKind(TestKind(2));
}

void UnregisterTestKinds()
{
    UnregisterMovementKind(kReceipt);
    UnregisterMovementKind(kIssue);
}

void CreateTestDocTables(db::TIntfDbOp &db)
{
    // The name of a date and time column type differs between databases, so the dialect supplies
    // it.
    const QString dateType = db.Dialect().ColumnType(platform::ckDateTime, 0);
    db.ExecSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS tbTestDoc (RECNO VARCHAR(50) PRIMARY KEY, PRONO "
                              "VARCHAR(50), KIND INTEGER, DOCDATE ") +
                   dateType + QStringLiteral(", OPUSER VARCHAR(20))"),
               true);
    db.ExecSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS tbTestDocDetail (ID VARCHAR(16) PRIMARY KEY, RECNO "
                              "VARCHAR(50), RESID VARCHAR(16), LIBNO VARCHAR(50), BATCHNO VARCHAR(50), QUANTITY "
                              "DOUBLE PRECISION, PRICE DOUBLE PRECISION)"),
               true);
}

// When the connection fails, the constructor stops before making tables or kinds and ready() stays
// false, so a test has to check ready() before it uses the environment.
LedgerEnv::LedgerEnv(testenv::Backend backend) : db(backend)
{
    platform::SetAppDir(app.path());
    if (db.ok())
        connected = op.ConnectTo(db.connectionString(), &error);
    if (!connected)
        return;
    EnsureLedgerSchema(op);
    db::TIoTable::Create<organisation::TProjectInfoTable>(&op)->EnsureSchema();
    CreateTestDocTables(op);
    RegisterTestKinds();
}

// The body runs before the members are destroyed, so the application directory is reset while the
// temporary one still exists. The connection op is declared after db and therefore goes first.
LedgerEnv::~LedgerEnv()
{
    UnregisterTestKinds();
    platform::SetAppDir(QString());
}

void LedgerEnv::Project(const QString &proNo, const QString &libNo)
{
    op.ExecSQL(QStringLiteral("INSERT INTO tbProjectInfo (ID,PRONO,NAME,LIBNO,DISABLE) VALUES (?,?,?,?,0)"),
               {db::NewObjectID(), proNo, QString(QStringLiteral("工程") + proNo), libNo});
}

// The values are read by position, so the SELECT list must keep the order of the TestLine fields.
// An unknown document gives an empty list, which makes Save treat all its lines as new.
QList<TestLine> LedgerEnv::StoredLines(const QString &recNo)
{
    QList<TestLine> lines;
    auto ds = op.OpenQuery(QStringLiteral("SELECT ID,RESID,LIBNO,BATCHNO,QUANTITY,PRICE FROM tbTestDocDetail "
                                          "WHERE RECNO=? ORDER BY ID"),
                           {recNo});
    for (ds->First(); !ds->Eof(); ds->Next())
        lines << TestLine{ds->Value(0).toString(), ds->Value(1).toString(), ds->Value(2).toString(),
                          ds->Value(3).toString(), ds->Value(4).toDouble(), ds->Value(5).toDouble()};
    return lines;
}

bool LedgerEnv::Save(TestDoc &doc)
{
    const TMovementKind kind = *FindMovementKind(doc.kind == 1 ? kReceipt : kIssue);
    // The old lines are read before the transaction replaces them, and keyed by identifier so that
    // each new line can find its former state.
    QMap<QString, TestLine> stored;
    for (const TestLine &l : StoredLines(doc.recNo))
        stored.insert(l.id, l);
    // The identifiers are written back into the caller's document, so a later save matches these
    // lines instead of taking them for new ones.
    for (TestLine &l : doc.lines)
        if (l.id.isEmpty())
            l.id = db::NewObjectID();
    return db::RunInTransaction(op, [&] {
        TMatInfoRecArray changes;
        for (const TestLine &l : std::as_const(doc.lines)) {
            // take() also removes the match, so what is left in stored after the loop are the
            // deleted lines. A new line gets a default TestLine with quantity 0 and an empty id.
            const TestLine old = stored.take(l.id);
            TMatInfoRec c;
            c.ResID = l.resId;
            c.Price = l.price;
            c.NewQty = l.qty;
            // A line changed from 10 to 7 gives -3, a new line of 7 gives +7.
            c.QtyChange = l.qty - old.qty;
            // A line moved to another depot with its quantity unchanged has a QtyChange of 0, and
            // the move shows only in the differing depots. A new line uses its own depot as the
            // old one, so it does not look moved. The batch below works the same way.
            c.OldLibNo = old.id.isEmpty() ? l.libNo : old.libNo;
            c.NewLibNo = l.libNo;
            c.OldBatchNo = old.id.isEmpty() ? l.batchNo : old.batchNo;
            c.BatchNo = l.batchNo;
            changes << c;
        }
        for (const TestLine &old : std::as_const(stored)) {
            TMatInfoRec c = Removed(old);
            c.Remark = QStringLiteral("明细删除");
            changes << c;
        }
        // New and changed documents take the same path: the old rows are deleted and everything is
        // inserted again. The differences have been worked out by now, so this does not affect
        // them.
        op.ExecSQL(QStringLiteral("DELETE FROM tbTestDocDetail WHERE RECNO=?"), {doc.recNo});
        op.ExecSQL(QStringLiteral("DELETE FROM tbTestDoc WHERE RECNO=?"), {doc.recNo});
        op.ExecSQL(QStringLiteral("INSERT INTO tbTestDoc (RECNO,PRONO,KIND,DOCDATE,OPUSER) VALUES (?,?,?,?,?)"),
                   {doc.recNo, doc.proNo, doc.kind, db::TIntfDbOp::DateTimeParam(doc.date), QStringLiteral("测试员")});
        for (const TestLine &l : std::as_const(doc.lines))
            op.ExecSQL(QStringLiteral("INSERT INTO tbTestDocDetail (ID,RECNO,RESID,LIBNO,BATCHNO,QUANTITY,PRICE) "
                                      "VALUES (?,?,?,?,?,?,?)"),
                       {l.id, doc.recNo, l.resId, l.libNo, l.batchNo, l.qty, l.price});
        TResRunAccountInfo base;
        base.ProNo = doc.proNo;
        base.RecNo = doc.recNo;
        base.RecKind = kind.Name;
        base.OpDate = doc.date;
        base.OpUser = QStringLiteral("测试员");
        // as a document's save ends: its movements take its date
        return PostLineChanges(op, kind, base, changes) && SetRunAccountDate(op, doc.recNo, doc.date.date());
    });
}

bool LedgerEnv::Delete(const QString &recNo)
{
    // No header row gives an invalid value, and the method returns false without opening a
    // transaction.
    const QVariant kindValue = op.QueryValue(QStringLiteral("SELECT KIND FROM tbTestDoc WHERE RECNO=?"), {recNo});
    if (!kindValue.isValid())
        return false;
    const TMovementKind kind = *FindMovementKind(kindValue.toInt() == 1 ? kReceipt : kIssue);
    const QString proNo =
        op.QueryValue(QStringLiteral("SELECT PRONO FROM tbTestDoc WHERE RECNO=?"), {recNo}).toString();
    // Kind, project and lines are fetched before the rows are deleted, as the reversal is built
    // from them.
    const QList<TestLine> lines = StoredLines(recNo);
    return db::RunInTransaction(op, [&] {
        TMatInfoRecArray changes;
        for (const TestLine &l : lines)
            changes << Removed(l);
        op.ExecSQL(QStringLiteral("DELETE FROM tbTestDocDetail WHERE RECNO=?"), {recNo});
        op.ExecSQL(QStringLiteral("DELETE FROM tbTestDoc WHERE RECNO=?"), {recNo});
        TResRunAccountInfo base;
        base.ProNo = proNo;
        base.RecNo = recNo;
        base.RecKind = kind.Name;
        base.Remark = QStringLiteral("删除");
        return PostLineChanges(op, kind, base, changes);
    });
}

// A sum over no rows is NULL and comes back as 0, so a missing row and a stored 0 look alike here;
// Count tells them apart. Table and condition go into the SQL as text, values belong in params.
double LedgerEnv::Qty(const QString &table, const QString &where, const QVariantList &params)
{
    return op
        .QueryValue(QStringLiteral("SELECT SUM(QUANTITY) FROM ") + table + QStringLiteral(" WHERE ") + where, params)
        .toDouble();
}

int LedgerEnv::Count(const QString &table, const QString &where, const QVariantList &params)
{
    return op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + where, params)
        .toInt();
}

} // namespace ledgertest
