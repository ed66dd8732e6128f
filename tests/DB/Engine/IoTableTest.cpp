// Table objects on both backends: schema, cache, saves, deletes, identifier lists and pages.
#include "DB/Engine/EngineTestSupport.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

using namespace senvara::platform;
using namespace senvara::db;

using testenv::Backend;

namespace {
// Runs table objects against a real database on each record-layer backend, from creating the
// schema to saving, deleting, listing and paging. The fixture supplies the connection op and the
// presenter that collects messages; RawValue queries the database directly, which shows what was
// stored apart from what a record object holds. Records belong to their table, so tests that
// delete rows watch them through QPointer. A second table object on the same connection plays a
// reader or another client with records of its own. The closing test works without a connection
// and checks table definitions alone.
class TNoNameTable : public TAdoDataTable {
public:
    using TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("  "); }
    const QMetaObject *RecordClass() const override { return &TTestRec::staticMetaObject; }
};

// Saves a record and returns it; the table still owns it, so the pointer is good only until the
// row is deleted through that table or the table goes. OpDate is 08:00 plus qty whole minutes: qty
// 2 gives 08:02. A failed save marks the test as failed, but the record is returned all the same.
TTestRec *AddRec(TTestTable &t, const QString &name, double qty)
{
    auto *r = t.NewRecordAs<TTestRec>();
    r->Name = name;
    r->Qty = qty;
    r->OpDate = QDateTime(QDate(2024, 5, 6), QTime(8, 0)).addSecs(int(qty) * 60);
    EXPECT_TRUE(r->Save()) << name.toStdString();
    return r;
}
} // namespace

using TableTest = EngineTest;

TEST_P(TableTest, OpenCreatesTheSchemaAndSaveRoundTrips)
{
    TTestTable t(op.get());
    ASSERT_TRUE(t.Open());
    EXPECT_FALSE(t.Open()); // an open table is not reopened
    // An open table without rows has no current record, so callers must check for null.
    EXPECT_EQ(t.CurrentRecord(), nullptr);
    const QStringList cols = op->TableColumns(QStringLiteral("TBTESTREC"));
    // DZFLAG is created as well, though it is neither among the record's listed properties nor
    // counted by FieldCount, which gives 8 for this table.
    for (const char *c : {"ID", "NAME", "QTY", "CNT", "FLAG", "OPDATE", "MEMO", "PIC", "DZFLAG"})
        EXPECT_TRUE(cols.contains(QLatin1String(c))) << c;
    // The unique index on NAME matters to the other tests too: each saved record needs a name of
    // its own, and a repeated one is how a failing save is provoked.
    EXPECT_TRUE(op->TableIndexes(QStringLiteral("TBTESTREC")).contains(QStringLiteral("UQ_TBTESTREC_NAME")));

    auto *r = t.NewRecordAs<TTestRec>();
    const QString id = r->ID;
    r->Name = QStringLiteral("螺纹钢");
    r->Qty = 12.5;
    r->Cnt = 3;
    r->Flag = true;
    r->OpDate = QDateTime(QDate(2024, 5, 6), QTime(9, 5, 7, 250));
    r->Memo = QStringLiteral("备注");
    r->Pic = QByteArray("\x89PNG\x00\x01", 6);
    r->SetReconciled(true);
    ASSERT_TRUE(r->Save());
    EXPECT_EQ(RawValue(QStringLiteral("SELECT NAME FROM TBTESTREC WHERE ID=?"), {id}).toString(),
              QStringLiteral("螺纹钢"));
    // Saving the same object again must update its row; a second insert would make the count 2.
    r->Qty = 20;
    ASSERT_TRUE(r->Save());
    EXPECT_EQ(RawValue(QStringLiteral("SELECT COUNT(*) FROM TBTESTREC")).toInt(), 1);
    EXPECT_DOUBLE_EQ(RawValue(QStringLiteral("SELECT QTY FROM TBTESTREC WHERE ID=?"), {id}).toDouble(), 20.0);

    // A second table object reads every kind back.
    TTestTable t2(op.get(), QStringLiteral("NAME=?"), {QStringLiteral("螺纹钢")});
    ASSERT_TRUE(t2.Open());
    auto *back = qobject_cast<TTestRec *>(t2.CurrentRecord());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ID, id);
    EXPECT_DOUBLE_EQ(back->Qty, 20.0);
    EXPECT_EQ(back->Cnt, 3);
    EXPECT_TRUE(back->Flag);
    // The 250 milliseconds must survive storage on both backends.
    EXPECT_EQ(back->OpDate, QDateTime(QDate(2024, 5, 6), QTime(9, 5, 7, 250)));
    EXPECT_EQ(back->Memo, QStringLiteral("备注"));
    EXPECT_EQ(back->Pic, QByteArray("\x89PNG\x00\x01", 6));
    EXPECT_TRUE(back->IsReconciled());
    EXPECT_EQ(t2.CurrentRecord(), back);        // one object per row
    EXPECT_EQ(t2.FindByID(id.toLower()), back); // cache keys ignore case
}

TEST_P(TableTest, MissingColumnsAreAddedToAnExistingTable)
{
    // An older table with only two columns and one row. Open has to add the others without losing
    // that row, and the save further down shows that an added column can be written.
    op->ExecSQL(QStringLiteral("CREATE TABLE TBTESTREC (ID VARCHAR(16), NAME VARCHAR(50))"), true);
    op->ExecSQL(QStringLiteral("INSERT INTO TBTESTREC (ID, NAME) VALUES (?,?)"),
                {QStringLiteral("OLD1"), QStringLiteral("旧")});
    TTestTable t(op.get());
    ASSERT_TRUE(t.Open());
    auto *old = qobject_cast<TTestRec *>(t.FindByID(QStringLiteral("OLD1")));
    ASSERT_TRUE(old);
    EXPECT_EQ(old->Name, QStringLiteral("旧"));
    EXPECT_EQ(old->Qty, 0.0); // a Null column reads as the field's empty value
    old->Qty = 4;
    EXPECT_TRUE(old->Save());
    EXPECT_DOUBLE_EQ(RawValue(QStringLiteral("SELECT QTY FROM TBTESTREC WHERE ID='OLD1'")).toDouble(), 4.0);
    EXPECT_TRUE(op->TableColumns(QStringLiteral("TBTESTREC")).contains(QStringLiteral("DZFLAG")));
}

TEST_P(TableTest, FindByIDLeavesTheCursorAndDeleteFreesTheRecord)
{
    TTestTable t(op.get());
    ASSERT_TRUE(t.Open());
    const QString a = AddRec(t, QStringLiteral("A"), 1)->ID;
    const QString b = AddRec(t, QStringLiteral("B"), 2)->ID;
    // The text serves as the condition of the query, so an ordering without a filter needs a
    // condition that is always true in front of it.
    TTestTable t2(op.get(), QStringLiteral("1=1 ORDER BY QTY"));
    ASSERT_TRUE(t2.Open());
    ASSERT_EQ(t2.RecordCount(), 2);
    EXPECT_EQ(t2.RecNo(), 1);
    EXPECT_EQ(t2.FindByID(QStringLiteral("NOPE")), nullptr);
    // QPointer becomes null when the object is destroyed. A plain pointer would be left dangling
    // by the Delete below, which is also why the identifiers were copied into strings.
    QPointer<TIoObject> rb = t2.FindByID(b);
    ASSERT_TRUE(rb);
    EXPECT_EQ(t2.RecNo(), 1); // back where it was
    EXPECT_EQ(t2.CurrentRecord()->ID, a);
    // Returns the record of the following row without moving: the position is still 1 afterwards.
    EXPECT_EQ(t2.NextRecord(), rb.data());
    EXPECT_EQ(t2.RecNo(), 1);
    ASSERT_TRUE(rb->Delete());
    EXPECT_TRUE(rb.isNull()); // freed by its table
    EXPECT_EQ(t2.FindByID(b), nullptr);
    EXPECT_FALSE(RawValue(QStringLiteral("SELECT ID FROM TBTESTREC WHERE ID=?"), {b}).isValid());
    // A row that no longer exists counts as a failed delete, not as one already done.
    EXPECT_FALSE(t2.DeleteByID(b));
}

TEST_P(TableTest, FailedSaveFailsTheCallersTransaction)
{
    TTestTable t(op.get());
    ASSERT_TRUE(t.Open());
    AddRec(t, QStringLiteral("DUP"), 1);
    // The transaction belongs to the caller, so a save that fails inside it cannot settle the
    // matter alone; it leaves the transaction marked as failed.
    op->BeginTrans();
    t.SetBatchFlag(true);
    auto *ok = t.NewRecordAs<TTestRec>();
    ok->Name = QStringLiteral("fresh");
    EXPECT_TRUE(ok->Save());
    auto *dup = t.NewRecordAs<TTestRec>();
    dup->Name = QStringLiteral("DUP"); // breaks the unique index
    EXPECT_FALSE(dup->Save());
    EXPECT_TRUE(presenter->HasText(QStringLiteral("新增失败！")));
    t.SetBatchFlag(false);
    // The commit is refused because of the duplicate, and "fresh" is lost with it although its own
    // Save returned true. Inside a transaction a successful Save is final only once the commit
    // succeeds.
    EXPECT_THROW(op->CommitTrans(), EDatabaseError);
    EXPECT_FALSE(RawValue(QStringLiteral("SELECT ID FROM TBTESTREC WHERE NAME='fresh'")).isValid());
}

// A record whose row another client deleted since it was read is not saved: the UPDATE finds no row, the save fails
// (and with it the caller's transaction) instead of counting as done, and no row comes back. A record read again
// takes what the row holds now; one whose row is gone stays as it was.
TEST_P(TableTest, ASaveOfARowDeletedMeanwhileFailsAndReadingAgainTakesTheStoredRow)
{
    TTestTable t(op.get());
    ASSERT_TRUE(t.Open());
    TTestRec *kept = AddRec(t, QStringLiteral("kept"), 1);
    TTestRec *gone = AddRec(t, QStringLiteral("gone"), 2);

    // Shares the connection but has records of its own, so t knows nothing of the changes made
    // here: it still holds the deleted record, and the kept one with quantity 1.
    TTestTable other(op.get());
    ASSERT_TRUE(other.Open());
    ASSERT_TRUE(other.DeleteByID(gone->ID));
    auto *otherKept = qobject_cast<TTestRec *>(other.FindByID(kept->ID));
    ASSERT_TRUE(otherKept);
    otherKept->Qty = 7;
    ASSERT_TRUE(otherKept->Save());

    gone->Qty = 5;
    // The failed save does not free the object, so its ID can still be read for the check below.
    EXPECT_FALSE(gone->Save());
    EXPECT_TRUE(presenter->HasText(QStringLiteral("更新失败！")));
    EXPECT_EQ(RawValue(QStringLiteral("SELECT COUNT(*) FROM TBTESTREC WHERE ID=?"), {gone->ID}).toInt(), 0);
    op->BeginTrans();
    // This save succeeds inside the transaction, but the failure of the next one undoes it: the
    // row keeps the 7 written through the other table, while the object in memory holds 3.
    kept->Qty = 3;
    EXPECT_TRUE(kept->Save());
    EXPECT_FALSE(gone->Save());
    EXPECT_THROW(op->CommitTrans(), EDatabaseError);
    EXPECT_DOUBLE_EQ(RawValue(QStringLiteral("SELECT QTY FROM TBTESTREC WHERE ID=?"), {kept->ID}).toDouble(), 7);

    kept->Qty = 99;
    // Overwrites the unsaved 99 with the stored 7 in the same object, so pointers held elsewhere
    // stay good; local edits are lost.
    EXPECT_TRUE(t.ReadAgain(kept));
    EXPECT_DOUBLE_EQ(kept->Qty, 7);
    EXPECT_EQ(t.FindByID(kept->ID), kept);
    EXPECT_FALSE(t.ReadAgain(gone));
    EXPECT_DOUBLE_EQ(gone->Qty, 5);
}

TEST_P(TableTest, DeleteWhereFreesTheRowsRecordsAndReportsFailure)
{
    TTestTable t(op.get());
    ASSERT_TRUE(t.Open());
    QPointer<TIoObject> r1 = AddRec(t, QStringLiteral("W1"), 1);
    QPointer<TIoObject> r2 = AddRec(t, QStringLiteral("W2"), 2);
    QPointer<TIoObject> r3 = AddRec(t, QStringLiteral("W3"), 3);
    // A blank condition is refused and does not mean every row; clearing the table has its own
    // call, DeleteAll.
    EXPECT_FALSE(t.DeleteWhere(QStringLiteral("  ")));
    EXPECT_EQ(RawValue(QStringLiteral("SELECT COUNT(*) FROM TBTESTREC")).toInt(), 3);
    // Quantities 1 and 2 are below 2.5 and 3 is not. The records of the two deleted rows are freed
    // although the caller never named them.
    ASSERT_TRUE(t.DeleteWhere(QStringLiteral("QTY < ?"), {2.5}));
    EXPECT_TRUE(r1.isNull());
    EXPECT_TRUE(r2.isNull());
    EXPECT_FALSE(r3.isNull());
    EXPECT_EQ(t.RecordCount(), 3); // the open dataset keeps its rows until it is read again
    EXPECT_EQ(RawValue(QStringLiteral("SELECT COUNT(*) FROM TBTESTREC")).toInt(), 1);
    // An SQL error is reported as false, not thrown, so the result has to be checked.
    EXPECT_FALSE(t.DeleteWhere(QStringLiteral("NO_SUCH_COLUMN = ?"), {1}));
}

TEST_P(TableTest, DeleteAllExceptRefusesAnEmptyIdentifier)
{
    TTestTable t(op.get());
    ASSERT_TRUE(t.Open());
    QPointer<TIoObject> keep = AddRec(t, QStringLiteral("K"), 1);
    QPointer<TIoObject> drop = AddRec(t, QStringLiteral("D"), 2);
    // No row has an empty identifier, so letting it through would keep nothing and delete both
    // rows.
    EXPECT_FALSE(t.DeleteAllExcept(QString()));
    EXPECT_EQ(RawValue(QStringLiteral("SELECT COUNT(*) FROM TBTESTREC")).toInt(), 2);
    ASSERT_TRUE(t.DeleteAllExcept(keep->ID));
    EXPECT_FALSE(keep.isNull());
    EXPECT_TRUE(drop.isNull());
    EXPECT_EQ(RawValue(QStringLiteral("SELECT COUNT(*) FROM TBTESTREC")).toInt(), 1);
    // The record that was kept is still the same object, not one read anew.
    EXPECT_EQ(t.FindByID(keep->ID), keep.data());
    ASSERT_TRUE(t.DeleteAll());
    EXPECT_TRUE(keep.isNull());
    EXPECT_EQ(RawValue(QStringLiteral("SELECT COUNT(*) FROM TBTESTREC")).toInt(), 0);
}

TEST_P(TableTest, IdentifierListsAndPages)
{
    TTestTable t(op.get());
    ASSERT_TRUE(t.Open());
    QStringList made;
    for (int i = 1; i <= 5; ++i)
        made << AddRec(t, QStringLiteral("G%1").arg(i), i)->ID;
    QStringList ids;
    // Here an empty condition does mean every row, unlike in DeleteWhere.
    EXPECT_TRUE(t.GetIDs(QString(), ids));
    EXPECT_EQ(ids.size(), 5);
    // False also stands for "nothing found", and the list is emptied, so the five identifiers of
    // the previous call do not linger.
    EXPECT_FALSE(t.GetIDs(QStringLiteral("QTY > ?"), ids, {100}));
    EXPECT_TRUE(ids.isEmpty());
    TIoObjectArray recs;
    ASSERT_TRUE(t.GetRecords(QStringLiteral("QTY >= ? ORDER BY QTY DESC"), recs, {4}));
    ASSERT_EQ(recs.size(), 2);
    // The made list is in order of quantity from index 0, so quantity 5, first in descending
    // order, is made[4].
    EXPECT_EQ(recs[0]->ID, made[4]);

    TTestTable paged(op.get());
    int pages = 0;
    TIoObjectArray loaded;
    // Has to be set before PageOpen, which already reports its first page through it.
    paged.OnPageLoaded = [&](const TIoObjectArray &r) { loaded = r; };
    // Five rows at two a page make three pages. Page 2 holds the rows with quantities 3 and 4, so
    // its first record is made[2].
    ASSERT_TRUE(paged.PageOpen(QStringLiteral("1=1 ORDER BY QTY"), 2, recs, pages, 2));
    EXPECT_EQ(pages, 3);
    ASSERT_EQ(recs.size(), 2);
    EXPECT_EQ(recs[0]->ID, made[2]);
    EXPECT_EQ(loaded, recs);
    loaded.clear();
    // Pages count from 1, and 0 and 4 lie outside 1 to 3. Both calls are ignored: nothing is
    // reported and the current page stays 2.
    paged.GotoPage(0);
    paged.GotoPage(4);
    EXPECT_TRUE(loaded.isEmpty());
    EXPECT_EQ(paged.CurrentPage(), 2);
}

// Every row of a list read into a record of its own, each value as the row holds it (the empty value for NULL, any
// integer other than 0 a true flag), the identifier as the row spells it while the cache finds it in any case; a
// record read again takes the row's new values; records made for new rows, before and after, have new identifiers.
TEST_P(TableTest, EveryRowReadsIntoARecordOfItsOwnWithTheRowsValues)
{
    TTestTable t(op.get());
    ASSERT_TRUE(t.Open());
    const QString before = t.NewRecord()->ID;
    const QString insert =
        QStringLiteral("INSERT INTO TBTESTREC (ID,NAME,QTY,CNT,FLAG,OPDATE,MEMO,DZFLAG) VALUES (?,?,?,?,?,?,?,?)");
    // An invalid QVariant is bound as NULL, which lets row UP2 leave each column but its ID
    // without a value.
    const QVariant null;
    ASSERT_TRUE(op->ExecSQL(insert, {QStringLiteral("low1"), QStringLiteral("角钢"), 2.5, 7, 2,
                                     QStringLiteral("2024-02-29 23:59:58.125"), QStringLiteral("备"), 1}));
    ASSERT_TRUE(op->ExecSQL(insert, {QStringLiteral("UP2"), null, null, null, null, null, null, null}));
    ASSERT_TRUE(op->ExecSQL(insert, {QStringLiteral("UP3"), QString(), -0.25, -3, 0,
                                     QStringLiteral("2024-01-01 00:00:00.000"), QString(), 0}));
    struct TRow {
        const char *id, *name;
        double qty;
        int cnt;
        bool flag;
        QDateTime opDate;
        const char *memo;
        bool reconciled;
    };
    // The order does not matter, since each record is matched by its ID. That comparison respects
    // case, so "low1" is found only if the record keeps the row's spelling.
    const TRow rows[] = {
        {"UP2", "", 0, 0, false, QDateTime(), "", false},
        {"UP3", "", -0.25, -3, false, QDateTime(QDate(2024, 1, 1), QTime(0, 0)), "", false},
        {"low1", "角钢", 2.5, 7, true, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 125)), "备", true},
    };
    TTestTable read(op.get());
    ASSERT_TRUE(read.Open());
    ASSERT_EQ(read.RecordCount(), 3);
    // Collects the object addresses: three rows must give three different records, which a single
    // object refilled for each row would not.
    QSet<TIoObject *> seen;
    for (read.First(); !read.Eof(); read.Next()) {
        auto *r = qobject_cast<TTestRec *>(read.CurrentRecord());
        ASSERT_TRUE(r);
        const TRow *row =
            std::find_if(std::begin(rows), std::end(rows), [r](const TRow &w) { return r->ID == QLatin1String(w.id); });
        ASSERT_NE(row, std::end(rows)) << r->ID.toStdString();
        const TRow &want = *row;
        SCOPED_TRACE(want.id);
        EXPECT_EQ(r->ID, QString::fromLatin1(want.id));
        EXPECT_EQ(r->Name, QString::fromUtf8(want.name));
        EXPECT_DOUBLE_EQ(r->Qty, want.qty);
        EXPECT_EQ(r->Cnt, want.cnt);
        EXPECT_EQ(r->Flag, want.flag);
        EXPECT_EQ(r->OpDate, want.opDate);
        EXPECT_EQ(r->Memo, QString::fromUtf8(want.memo));
        EXPECT_EQ(r->IsReconciled(), want.reconciled);
        EXPECT_EQ(read.FindByID(QString::fromLatin1(want.id).toUpper()), r);
        EXPECT_EQ(read.FindByID(QString::fromLatin1(want.id).toLower()), r);
        seen.insert(r);
    }
    EXPECT_EQ(seen.size(), 3);

    // Written past the table object, so the cached record is out of date until it is read again.
    ASSERT_TRUE(op->ExecSQL(QStringLiteral("UPDATE TBTESTREC SET NAME=?, CNT=?, FLAG=?, OPDATE=? WHERE ID=?"),
                            {QStringLiteral("扁钢"), 11, null, null, QStringLiteral("low1")}));
    auto *low = qobject_cast<TTestRec *>(read.FindByID(QStringLiteral("LOW1")));
    ASSERT_TRUE(low);
    // The two NULLs must clear what the record held: Flag goes from true to false and OpDate
    // becomes invalid. QTY was not updated and stays 2.5.
    ASSERT_TRUE(read.ReadAgain(low));
    EXPECT_EQ(low->ID, QStringLiteral("low1"));
    EXPECT_EQ(low->Name, QStringLiteral("扁钢"));
    EXPECT_EQ(low->Cnt, 11);
    EXPECT_FALSE(low->Flag);
    EXPECT_FALSE(low->OpDate.isValid());
    EXPECT_DOUBLE_EQ(low->Qty, 2.5);

    const QString after = read.NewRecord()->ID;
    const QRegularExpression newId(QStringLiteral("^[0-9A-F]{16}$"));
    EXPECT_TRUE(newId.match(before).hasMatch()) << before.toStdString();
    EXPECT_TRUE(newId.match(after).hasMatch()) << after.toStdString();
    EXPECT_NE(before, after);
}

TEST_P(TableTest, RecordsOfAnotherClassAreRefused)
{
    TTestTable t(op.get());
    ASSERT_TRUE(t.Open());
    // Not of the class the table names as its record class. Both calls turn it down with false and
    // do not throw.
    TOtherRec stranger;
    EXPECT_FALSE(t.SaveRecord(&stranger));
    EXPECT_FALSE(t.ReloadRecord(&stranger));
}

INSTANTIATE_TEST_SUITE_P(Backends, TableTest, testenv::RecordLayerBackends(), testenv::BackendName);

TEST(TableDefinition, TableWithoutNameIsRejected)
{
    try {
        // Create checks the definition at once. The name consists of two spaces, so a blank name
        // counts as none, although the record class does supply fields.
        TIoTable::Create<TNoNameTable>(nullptr);
        FAIL() << "no exception";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("no tablename or no Fields!"));
    }
    // The plain constructor accepts the same table; the check then comes with NewRecord.
    TNoNameTable t(nullptr);
    EXPECT_THROW(t.NewRecord(), EDatabaseError);
    TTestTable ok(nullptr);
    EXPECT_EQ(ok.FieldCount(), 8);
    EXPECT_EQ(ok.FieldType(QStringLiteral("opdate")), int(ckDateTime));
    EXPECT_EQ(ok.FieldSize(QStringLiteral("NAME")), 50);
    // Tells an unknown column from one that has no size, for which the catalogue holds 0.
    EXPECT_EQ(ok.FieldSize(QStringLiteral("nope")), -1);
    EXPECT_TRUE(ok.IsKeyField(QStringLiteral("id")));
    TIoFieldInfoArray f;
    EXPECT_TRUE(TIoTable::AddField(f, QStringLiteral("Abc"), ckInteger));
    // Names that differ only in case are the same column: the first entry stays and false reports
    // the second.
    EXPECT_FALSE(TIoTable::AddField(f, QStringLiteral("ABC"), ckInteger));
}
