// The lease documents through their managers, on both backends: what each save, alteration and deletion posts to
// depot, batch and project stock (the ledger check after every step), the rules of their lines (rents, batches, what
// a return may give back, what a lease document must keep for its returns), the other fees, and un-approval followed
// by deletion taking the stock back exactly once.
#include "DB/Engine/IntfDbOp.h"
#include "LeaseFixture.h"
#include "basedata/materials/MaterialTypes.h"
#include "lease/LeasePicker.h"
#include "lease/LeaseTables.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "reports/RptResDetailReceipt.h"
#include "reports/summary/RptCustody.h"
#include "reports/summary/RptStockFlow.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::lease;
using namespace leasetest;
using Seed = testenv::TestProgram::Seed;

namespace {

class LeaseDocuments : public LeaseFixture {
protected:
    int JournalRows(const QString &docNo)
    {
        return app().Value(QStringLiteral("SELECT COUNT(*) FROM tbStockRunAccount WHERE RECNO=?"), {docNo}).toInt();
    }
    QString Text(const TDocResult &r) { return r.text; }
    // The line's state cell ("1": marked red by a check).
    QString State(TDocModule module, int row) { return Lines(module).item(row)->text(LeaseLineColumns().State); }
    double Number(const QString &sql, const QVariantList &params = {}) { return app().Value(sql, params).toDouble(); }
    // A document's stored lines, each "depot|batch|quantity", in their order.
    QStringList StoredLines(const QString &docNo)
    {
        QStringList rows;
        for (const QVariantList &r :
             app().Rows(QStringLiteral("SELECT LIBNO, BATCHNO, QUANTITY FROM tbLeaseDetail WHERE RECNO=? ORDER BY SEQ"),
                        {docNo}))
            rows << r[0].toString() + QLatin1Char('|') + r[1].toString() + QLatin1Char('|') + r[2].toString();
        return rows;
    }
};

// A lease-in brings its lines into a batch of its own at their unit value, counts their days and amounts, posts only
// what changes (nothing for a save without changes, the difference of a quantity, a line moved to another depot
// taken out there and brought in here, a removed line taken back), and its deletion takes everything back.
TEST_P(LeaseDocuments, LeaseInBringsItsLinesIntoABatchOfItsOwn)
{
    const QString no = New(TDocModule::LeaseIn,
                           {{Seed::Rebar, Seed::Depot, "", 5, 2.5, 4000}, {Seed::Cement, Seed::Depot, "", 10, 1, 450}});
    ASSERT_FALSE(no.isEmpty());
    EXPECT_TRUE(no.startsWith(Seed::ProPrefix + QStringLiteral("ZR"))) << no.toStdString();
    const QString batch = BatchOf(no);
    ASSERT_FALSE(batch.isEmpty());
    EXPECT_EQ(app()
                  .Value(QStringLiteral("SELECT COUNT(*) FROM tbLeaseDetail WHERE RECNO=? AND BATCHNO=? AND RECKIND=1"),
                         {no, batch})
                  .toInt(),
              2);
    // 1 to 10 December, both days counted: 10 days; 10 x 5 x 2.5 + 10 x 10 x 1
    EXPECT_DOUBLE_EQ(Number(QStringLiteral("SELECT TOTALMONEY FROM tbLease WHERE RECNO=?"), {no}), 225);
    EXPECT_DOUBLE_EQ(Number(QStringLiteral("SELECT DAYS FROM tbLeaseDetail WHERE RECNO=? AND RESID=?"),
                            {no, MaterialId(Seed::Rebar)}),
                     10);
    EXPECT_EQ(app()
                  .Value(QStringLiteral("SELECT LEASEKIND FROM tbLeaseDetail WHERE RECNO=? AND RESID=?"),
                         {no, MaterialId(Seed::Rebar)})
                  .toString(),
              QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, batch), 5);
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Cement, batch), 10);
    EXPECT_DOUBLE_EQ(ProjectStock(Seed::Depot, Seed::Rebar), 5);
    EXPECT_EQ(app().Rows(QStringLiteral("SELECT RECKIND, PRICE FROM tbStockRunAccount WHERE RECNO=? AND RESID=?"),
                         {no, MaterialId(Seed::Rebar)}),
              (QList<QVariantList>{{QStringLiteral("材料租入单"), 4000.0}}));
    ASSERT_TRUE(app().LedgerConsistent());

    const int rows = JournalRows(no);
    ASSERT_TRUE(Alter(TDocModule::LeaseIn, no, [](platform::TdxTreeList &, const TLeaseLineColumns &) {}).IsDone());
    EXPECT_EQ(JournalRows(no), rows);

    ASSERT_TRUE(Alter(TDocModule::LeaseIn, no, [](platform::TdxTreeList &g, const TLeaseLineColumns &c) {
                    g.item(0)->setValue(c.Qty, 8);
                    g.item(1)->setValue(c.LibNo, Seed::OtherDepot);
                }).IsDone());
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, batch), 8);
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Cement, batch), 0);
    EXPECT_DOUBLE_EQ(Batch(Seed::OtherDepot, Seed::Cement, batch), 10);
    ASSERT_TRUE(app().LedgerConsistent());

    ASSERT_TRUE(Alter(TDocModule::LeaseIn, no, [this](platform::TdxTreeList &g, const TLeaseLineColumns &) {
                    Lease(TDocModule::LeaseIn)->RemoveLines({g.item(1)});
                }).IsDone());
    EXPECT_DOUBLE_EQ(Batch(Seed::OtherDepot, Seed::Cement, batch), 0);
    EXPECT_DOUBLE_EQ(Number(QStringLiteral("SELECT TOTALMONEY FROM tbLease WHERE RECNO=?"), {no}), 200);
    ASSERT_TRUE(app().LedgerConsistent());

    ASSERT_TRUE(Delete(TDocModule::LeaseIn, no).IsDone());
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, batch), 0);
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM tbLease WHERE RECNO=?"), {no}).toInt(), 0);
    EXPECT_TRUE(app().LedgerConsistent());
}

// The lines' rules of every lease document: a rent; the days of dates in either order.
TEST_P(LeaseDocuments, LinesNeedARentAndThePeriodItsOrder)
{
    TDocResult r;
    EXPECT_TRUE(New(TDocModule::LeaseIn,
                    {{Seed::Rebar, Seed::Depot, "", 5, 2.5, 4000}, {Seed::Cement, Seed::Depot, "", 5, 0, 450}}, {}, &r)
                    .isEmpty());
    EXPECT_EQ(r.text, QStringLiteral("请输入日租金或月租金！"));
    EXPECT_TRUE(Lines(TDocModule::LeaseIn).item(1)->isSelected());
    EXPECT_FALSE(Lines(TDocModule::LeaseIn).item(0)->isSelected());
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM tbLease")).toInt(), 0);
    // dates in either order: the days between them, both counted
    m_leaseDate = QDate(2026, 12, 10);
    m_backDate = QDate(2026, 12, 1);
    const QString no = New(TDocModule::LeaseIn, {{Seed::Rebar, Seed::Depot, "", 5, 2.5, 4000}}, {}, &r);
    ASSERT_FALSE(no.isEmpty()) << r.text.toStdString();
    EXPECT_DOUBLE_EQ(Number(QStringLiteral("SELECT DAYS FROM tbLeaseDetail WHERE RECNO=?"), {no}), 10);
    EXPECT_DOUBLE_EQ(Number(QStringLiteral("SELECT TOTALMONEY FROM tbLease WHERE RECNO=?"), {no}), 125);
}

// The header's number, handler and party are the manager's to demand, in the words the form uses; nothing is
// stored without them.
TEST_P(LeaseDocuments, TheHeaderNeedsItsNumberHandlerAndParty)
{
    Receive({Seed::Rebar, Seed::Depot, "B1", 10, 4000});
    struct Case {
        TDocModule module;
        const char *field;
        const char *text;
    };
    const Case cases[] = {{TDocModule::LeaseIn, "RecNo", "请输入租入单号"},
                          {TDocModule::LeaseIn, "Handled", "请输入经 办 人"},
                          {TDocModule::LeaseIn, "SuppliersName", "请输入租赁单位"},
                          {TDocModule::LeaseInReturn, "RecNo", "请输入归还单号"},
                          {TDocModule::LeaseInReturn, "SuppliersName", "请输入租赁单位"},
                          {TDocModule::LeaseOut, "RecNo", "请输入租出单号"},
                          {TDocModule::LeaseOut, "Handled", "请输入经 办 人"},
                          {TDocModule::LeaseOut, "SuppliersName", "请输入往来单位"},
                          {TDocModule::LeaseOutReturn, "RecNo", "请输入租出单号"},
                          {TDocModule::LeaseOutReturn, "SuppliersName", "请输入往来单位"}};
    for (const Case &k : cases) {
        TLeaseMan *man = Lease(k.module);
        const auto exchange = man->OnExchange;
        man->OnExchange = [&](int direction, db::TIoObject *record) {
            const bool ok = exchange(direction, record);
            if (direction != 1)
                record->setProperty(k.field, QString());
            return ok;
        };
        TDocResult r;
        // a return's line names a lease document (its lines' own rule comes before the header's)
        const bool back = k.module == TDocModule::LeaseInReturn || k.module == TDocModule::LeaseOutReturn;
        EXPECT_TRUE(New(k.module,
                        {{Seed::Rebar, Seed::Depot, "B1", 1, 2, 4000, 0, back ? QStringLiteral("ZR1") : QString()}}, {},
                        &r)
                        .isEmpty())
            << k.text;
        EXPECT_EQ(r.text, QString::fromUtf8(k.text));
        man->OnExchange = exchange;
    }
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM tbLease")).toInt(), 0);
}

// A lease-in return's lines come from lease-ins of its own lease date, at the save as on the import.
TEST_P(LeaseDocuments, ALeaseInReturnHoldsLinesOfOneLeaseDate)
{
    const QString first = New(TDocModule::LeaseIn, {{Seed::Rebar, Seed::Depot, "", 5, 2, 4000}});
    m_leaseDate = QDate(2026, 12, 3);
    const QString later = New(TDocModule::LeaseIn, {{Seed::Cement, Seed::Depot, "", 5, 1, 450}});
    ASSERT_FALSE(first.isEmpty() || later.isEmpty());
    m_leaseDate = QDate(2026, 12, 1);
    TDocResult r;
    EXPECT_TRUE(New(TDocModule::LeaseInReturn,
                    {{Seed::Rebar, Seed::Depot, BatchOf(first), 2, 2, 4000, 0, first},
                     {Seed::Cement, Seed::Depot, BatchOf(later), 2, 1, 450, 0, later}},
                    {}, &r)
                    .isEmpty());
    EXPECT_EQ(r.text, QStringLiteral("此材料的租入时间与其他材料不同，不允许加入！"));
    EXPECT_EQ(State(TDocModule::LeaseInReturn, 1), QStringLiteral("1"));
    EXPECT_NE(State(TDocModule::LeaseInReturn, 0), QStringLiteral("1"));
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM tbLease WHERE RECKIND=3")).toInt(), 0);
    m_leaseDate = QDate(2026, 12, 3);
    ASSERT_FALSE(
        New(TDocModule::LeaseInReturn, {{Seed::Cement, Seed::Depot, BatchOf(later), 2, 1, 450, 0, later}}, {}, &r)
            .isEmpty())
        << r.text.toStdString();
    EXPECT_TRUE(app().LedgerConsistent());
}

// A lease-in return is its lease-in's lessor's: by the identifier where the lease-in carries one (another spelling of
// it is the lessor all the same; another identifier, or none, is another lessor), by the name where it carries none.
// A return of another lessor is refused with its lines marked, and nothing is stored.
TEST_P(LeaseDocuments, ALeaseInReturnIsItsLeaseInsLessors)
{
    const QString id = m_supplierId, otherId = app().SupplierId(Seed::OtherSupplier);
    const QString named = New(TDocModule::LeaseIn, {{Seed::Rebar, Seed::Depot, "", 5, 2, 4000}});
    const QString unnamed = New(TDocModule::LeaseIn, {{Seed::Cement, Seed::Depot, "", 5, 1, 450}});
    ASSERT_FALSE(named.isEmpty() || unnamed.isEmpty());
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE tbLease SET SUPPLIERSID='' WHERE RECNO=?"), {unnamed}));
    TLeaseMan *man = Lease(TDocModule::LeaseInReturn);
    const auto exchange = man->OnExchange;
    struct Case {
        const char *what;
        QString source, resNo, lessorId, lessorName;
        bool saved;
    };
    const Case cases[] = {
        {"another identifier under the name", named, Seed::Rebar, otherId, Seed::Supplier, false},
        {"no identifier under the name", named, Seed::Rebar, QString(), Seed::Supplier, false},
        {"the identifier under another spelling", named, Seed::Rebar, id, QStringLiteral("华东建材（旧名）"), true},
        {"another name, the lease-in without identifier", unnamed, Seed::Cement, otherId, Seed::OtherSupplier, false},
        {"the name, the lease-in without identifier", unnamed, Seed::Cement, id, Seed::Supplier, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        man->OnExchange = [&](int direction, db::TIoObject *record) {
            const bool ok = exchange(direction, record);
            if (direction != 1) {
                record->setProperty("SuppliersID", k.lessorId);
                record->setProperty("SuppliersName", k.lessorName);
            }
            return ok;
        };
        const int before = app().Value(QStringLiteral("SELECT COUNT(*) FROM tbLease WHERE RECKIND=3")).toInt();
        TDocResult r;
        const double daily = k.resNo == Seed::Rebar ? 2 : 1, value = k.resNo == Seed::Rebar ? 4000 : 450;
        const QString no = New(TDocModule::LeaseInReturn,
                               {{k.resNo, Seed::Depot, BatchOf(k.source), 1, daily, value, 0, k.source}}, {}, &r);
        man->OnExchange = exchange;
        EXPECT_EQ(!no.isEmpty(), k.saved) << r.text.toStdString();
        EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM tbLease WHERE RECKIND=3")).toInt(),
                  before + (k.saved ? 1 : 0));
        if (!k.saved) {
            EXPECT_EQ(r.text, QStringLiteral("此材料的租入单租赁单位与本单不同，不允许加入！"));
            EXPECT_EQ(State(TDocModule::LeaseInReturn, 0), QStringLiteral("1"));
        }
    }
    EXPECT_TRUE(app().LedgerConsistent());
}

// A lease-out takes its lines out of the batches they name: a line without a batch, or with more than its batch
// holds, refuses the save with the lines marked; an alteration needs only what it adds to what the line took before.
TEST_P(LeaseDocuments, LeaseOutTakesFromTheBatchesItsLinesName)
{
    Receive({Seed::Rebar, Seed::Depot, "B1", 10, 4000});
    TDocResult r;
    EXPECT_TRUE(New(TDocModule::LeaseOut, {{Seed::Rebar, Seed::Depot, "", 5, 3, 4000}}, {}, &r).isEmpty());
    EXPECT_EQ(r.text, QStringLiteral("选中的材料没有批次编号"));
    EXPECT_TRUE(New(TDocModule::LeaseOut, {{Seed::Rebar, Seed::Depot, "B1", 20, 3, 4000}}, {}, &r).isEmpty());
    EXPECT_EQ(r.text, QStringLiteral("选中的材料对应批次库存不足"));
    EXPECT_EQ(State(TDocModule::LeaseOut, 0), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, QStringLiteral("B1")), 10);

    const QString no = New(TDocModule::LeaseOut, {{Seed::Rebar, Seed::Depot, "B1", 5, 3, 4000}});
    ASSERT_FALSE(no.isEmpty()) << r.text.toStdString();
    EXPECT_TRUE(no.startsWith(Seed::ProPrefix + QStringLiteral("ZC")));
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, QStringLiteral("B1")), 5);
    EXPECT_DOUBLE_EQ(ProjectStock(Seed::Depot, Seed::Rebar), 5);
    EXPECT_EQ(app().Rows(QStringLiteral("SELECT RECKIND, QUANTITY, PRICE FROM tbStockRunAccount WHERE RECNO=?"), {no}),
              (QList<QVariantList>{{QStringLiteral("材料租出单"), 5.0, 4000.0}})); // in the kind's direction
    ASSERT_TRUE(app().LedgerConsistent());

    // 5 to 8 takes 3 of the 5 left; 8 to 11 would take 3 of the 2 left
    ASSERT_TRUE(Alter(TDocModule::LeaseOut, no, [](platform::TdxTreeList &g, const TLeaseLineColumns &c) {
                    g.item(0)->setValue(c.Qty, 8);
                }).IsDone());
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, QStringLiteral("B1")), 2);
    r = Alter(TDocModule::LeaseOut, no,
              [](platform::TdxTreeList &g, const TLeaseLineColumns &c) { g.item(0)->setValue(c.Qty, 11); });
    EXPECT_EQ(r.text, QStringLiteral("选中的材料对应批次库存不足"));
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, QStringLiteral("B1")), 2);
    ASSERT_TRUE(app().LedgerConsistent());

    ASSERT_TRUE(Delete(TDocModule::LeaseOut, no).IsDone());
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, QStringLiteral("B1")), 10);
    EXPECT_TRUE(app().LedgerConsistent());
}

// What a lease-in return may give back: its lines come from a lease-in of the project and give back, returned and
// compensated together, no more than the lease-in leased less what its other returns gave back; the compensated
// quantity leaves stock with the returned one, from the lease-in's batch. The lease-in keeps what its returns gave
// back: it cannot be lowered below it nor deleted.
TEST_P(LeaseDocuments, LeaseInReturnGivesBackNoMoreThanWasLeased)
{
    const QString in = New(TDocModule::LeaseIn, {{Seed::Rebar, Seed::Depot, "", 10, 2, 4000}});
    ASSERT_FALSE(in.isEmpty());
    const QString batch = BatchOf(in);
    m_leaseDate = QDate(2026, 12, 1);
    m_backDate = QDate(2026, 12, 6);
    const auto back = [&](double qty, double compensated) {
        return LeaseLine{Seed::Rebar, Seed::Depot, batch, qty, 2, 4000, compensated, in};
    };
    TDocResult r;
    EXPECT_TRUE(New(TDocModule::LeaseInReturn, {back(8, 3)}, {}, &r).isEmpty());
    EXPECT_EQ(r.text, QStringLiteral("归还数量+赔偿数量 超出租入数量！"));
    EXPECT_EQ(State(TDocModule::LeaseInReturn, 0), QStringLiteral("1"));
    // a line that names no lease document
    EXPECT_TRUE(New(TDocModule::LeaseInReturn, {{Seed::Rebar, Seed::Depot, batch, 1, 2, 4000}}, {}, &r).isEmpty());
    EXPECT_EQ(r.text, QStringLiteral("归还的材料须来自租赁单据，请通过“导入租入单”添加！"));

    const QString first = New(TDocModule::LeaseInReturn, {back(7, 2)}, {}, &r);
    ASSERT_FALSE(first.isEmpty()) << r.text.toStdString();
    EXPECT_TRUE(first.startsWith(Seed::ProPrefix + QStringLiteral("ZRGH")));
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, batch), 1);
    // 1 to 6 December: 6 days; 6 x 7 x 2 of rent and 2 x 4000 of compensation
    EXPECT_DOUBLE_EQ(Number(QStringLiteral("SELECT TOTALMONEY FROM tbLease WHERE RECNO=?"), {first}), 8084);
    ASSERT_TRUE(app().LedgerConsistent());
    // 7 + 2 of 10 given back: a second return of 2 is too much, of 1 (all of it compensated) goes
    EXPECT_TRUE(New(TDocModule::LeaseInReturn, {back(2, 0)}, {}, &r).isEmpty());
    EXPECT_EQ(r.text, QStringLiteral("归还数量+赔偿数量 超出租入数量！"));
    const QString second = New(TDocModule::LeaseInReturn, {back(0, 1)}, {}, &r);
    ASSERT_FALSE(second.isEmpty()) << r.text.toStdString();
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, batch), 0);
    ASSERT_TRUE(app().LedgerConsistent());

    // the first return's compensation 2 -> 1 posts +1, back to 2 posts -1
    ASSERT_TRUE(Alter(TDocModule::LeaseInReturn, first, [](platform::TdxTreeList &g, const TLeaseLineColumns &c) {
                    g.item(0)->setValue(c.CompensationQty, 1);
                }).IsDone());
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, batch), 1);
    ASSERT_TRUE(Alter(TDocModule::LeaseInReturn, first, [](platform::TdxTreeList &g, const TLeaseLineColumns &c) {
                    g.item(0)->setValue(c.CompensationQty, 2);
                }).IsDone());
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, batch), 0);

    // the lease-in keeps what was given back
    r = Alter(TDocModule::LeaseIn, in,
              [](platform::TdxTreeList &g, const TLeaseLineColumns &c) { g.item(0)->setValue(c.Qty, 9); });
    EXPECT_EQ(r.text, QStringLiteral("租赁数量不能少于已归还数量！"));
    r = Delete(TDocModule::LeaseIn, in);
    EXPECT_EQ(r.text, QStringLiteral("此单已有归还单，不允许删除！"));
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM tbLease WHERE RECNO=?"), {in}).toInt(), 1);
    ASSERT_TRUE(app().LedgerConsistent());

    // once its returns are gone the lease-in goes too
    ASSERT_TRUE(Delete(TDocModule::LeaseInReturn, second).IsDone());
    ASSERT_TRUE(Delete(TDocModule::LeaseInReturn, first).IsDone());
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, batch), 10);
    ASSERT_TRUE(Delete(TDocModule::LeaseIn, in).IsDone());
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, batch), 0);
    EXPECT_TRUE(app().LedgerConsistent());
}

// A lease-in's returns were dated from its lease date: while they exist the lease date stays (refused in the manager,
// the return still saved as it is and charged from that date), its other fields change; once they are gone it moves.
TEST_P(LeaseDocuments, ALeaseInKeepsItsLeaseDateWhileItHasReturns)
{
    const QString in = New(TDocModule::LeaseIn, {{Seed::Rebar, Seed::Depot, "", 10, 2, 4000}});
    ASSERT_FALSE(in.isEmpty());
    m_backDate = QDate(2026, 12, 6);
    TDocResult r;
    const QString back =
        New(TDocModule::LeaseInReturn, {{Seed::Rebar, Seed::Depot, BatchOf(in), 4, 2, 4000, 0, in}}, {}, &r);
    ASSERT_FALSE(back.isEmpty()) << r.text.toStdString();
    const auto leaseDate = [&](const QString &recNo) {
        return app().Value(QStringLiteral("SELECT LEASEDATE FROM tbLease WHERE RECNO=?"), {recNo}).toDateTime().date();
    };
    const auto unchanged = [](platform::TdxTreeList &, const TLeaseLineColumns &) {};
    m_backDate = QDate(2026, 12, 31);
    for (const QDate &moved : {QDate(2026, 12, 3), QDate(2026, 11, 20)}) {
        SCOPED_TRACE(moved.toString(Qt::ISODate).toStdString());
        m_leaseDate = moved;
        r = Alter(TDocModule::LeaseIn, in, unchanged);
        EXPECT_EQ(r.text, QStringLiteral("此单已有归还单，不允许修改租入日期！"));
        EXPECT_EQ(leaseDate(in), QDate(2026, 12, 1));
    }
    // the return is saved again as it stands; the lease-in's return date changes
    m_leaseDate = QDate(2026, 12, 1);
    m_backDate = QDate(2026, 12, 6);
    EXPECT_TRUE(Alter(TDocModule::LeaseInReturn, back, [](platform::TdxTreeList &g, const TLeaseLineColumns &c) {
                    g.item(0)->setValue(c.Qty, 3);
                }).IsDone());
    m_backDate = QDate(2026, 12, 31);
    EXPECT_TRUE(Alter(TDocModule::LeaseIn, in, unchanged).IsDone());
    // the return gone, the lease date moves
    ASSERT_TRUE(Delete(TDocModule::LeaseInReturn, back).IsDone());
    m_leaseDate = QDate(2026, 12, 3);
    EXPECT_TRUE(Alter(TDocModule::LeaseIn, in, unchanged).IsDone());
    EXPECT_EQ(leaseDate(in), QDate(2026, 12, 3));
    EXPECT_TRUE(app().LedgerConsistent());
}

// Each lease document's lines altered from a copy read before another clerk saved the document (its stored change
// stamp moved on): the save is refused ("单据已被他人修改，请刷新后查看！"), the stored lines and the stock stay, and
// the document shown again is altered.
TEST_P(LeaseDocuments, ACopyReadBeforeAnotherClerksSaveIsNotSaved)
{
    Receive({Seed::Rebar, Seed::Depot, "B1", 10, 4000});
    const QString in = New(TDocModule::LeaseIn, {{Seed::Rebar, Seed::Depot, "", 6, 2, 4000}});
    ASSERT_FALSE(in.isEmpty());
    const QString out = New(TDocModule::LeaseOut, {{Seed::Rebar, Seed::Depot, "B1", 6, 3, 4000}});
    ASSERT_FALSE(out.isEmpty());
    const QString inBack = New(TDocModule::LeaseInReturn, {{Seed::Rebar, Seed::Depot, BatchOf(in), 2, 2, 4000, 0, in}});
    ASSERT_FALSE(inBack.isEmpty());
    const QString outBack = New(TDocModule::LeaseOutReturn, {{Seed::Rebar, Seed::Depot, "B1", 2, 3, 4000, 0, out}});
    ASSERT_FALSE(outBack.isEmpty());
    const auto batches = [&] {
        QStringList rows;
        for (const QVariantList &r : app().Rows(
                 QStringLiteral("SELECT LIBNO, RESID, BATCHNO, QUANTITY FROM tbBatchStock ORDER BY LIBNO, RESID, "
                                "BATCHNO")))
            rows << r[0].toString() + QLatin1Char('|') + r[1].toString() + QLatin1Char('|') + r[2].toString() +
                        QLatin1Char('|') + r[3].toString();
        return rows;
    };
    // the returns first: a lease document is never lowered below what its returns gave back
    const QPair<TDocModule, QString> documents[] = {{TDocModule::LeaseInReturn, inBack},
                                                    {TDocModule::LeaseOutReturn, outBack},
                                                    {TDocModule::LeaseIn, in},
                                                    {TDocModule::LeaseOut, out}};
    for (const auto &[module, no] : documents) {
        SCOPED_TRACE(document::DocModuleRow(module).key);
        ASSERT_TRUE(Show(module, no));
        // another clerk's save of the document is stored meanwhile: its change stamp is no longer the copy's
        ASSERT_EQ(app().Db().ExecSQLRows(QStringLiteral("UPDATE tbLease SET LASTDATE=? WHERE RECNO=?"),
                                         {QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5)), no}),
                  1);
        const QStringList stored = StoredLines(no);
        const QStringList stock = batches();
        TLeaseMan *man = Lease(module);
        man->SetEditStatus(shell::esAlter);
        Lines(module).item(0)->setValue(LeaseLineColumns().Qty, 1);
        const TDocResult r = man->Save(shell::esAlter);
        man->SetEditStatus(shell::esNone);
        EXPECT_EQ(r.text, QStringLiteral("单据已被他人修改，请刷新后查看！"));
        EXPECT_EQ(StoredLines(no), stored);
        EXPECT_EQ(batches(), stock);
        // the list read again: the document as stored is altered
        man->OpenDocumentTable();
        EXPECT_TRUE(Alter(module, no, [](platform::TdxTreeList &g, const TLeaseLineColumns &c) {
                        g.item(0)->setValue(c.Qty, 1);
                    }).IsDone());
        ASSERT_EQ(StoredLines(no).size(), 1);
        EXPECT_TRUE(StoredLines(no).first().endsWith(QStringLiteral("|1"))) << StoredLines(no).first().toStdString();
    }
    EXPECT_TRUE(app().LedgerConsistent());
}

// A lease return's line moved to another depot: a lease-out return's line gives back into the batch of the depot it
// names now instead of the first one's, when the lease-out rented from there too; to a depot its lease document did
// not lease from, a return of either kind is refused as more than was leased, and nothing moves.
TEST_P(LeaseDocuments, AReturnLineMovedToAnotherDepotGivesBackWhereItWasLeased)
{
    Receive({Seed::Rebar, Seed::Depot, "B1", 10, 4000});
    Receive({Seed::Rebar, Seed::OtherDepot, "B1", 10, 4000});
    const auto toOtherDepot = [](platform::TdxTreeList &g, const TLeaseLineColumns &c) {
        g.item(0)->setValue(c.LibNo, Seed::OtherDepot);
    };
    const QString out = New(TDocModule::LeaseOut, {{Seed::Rebar, Seed::Depot, "B1", 3, 3, 4000},
                                                   {Seed::Rebar, Seed::OtherDepot, "B1", 3, 3, 4000}});
    ASSERT_FALSE(out.isEmpty());
    const QString back = New(TDocModule::LeaseOutReturn, {{Seed::Rebar, Seed::Depot, "B1", 2, 3, 4000, 0, out}});
    ASSERT_FALSE(back.isEmpty());
    // by hand: each depot 10 less 3 rented out, the first one's 2 given back
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, QStringLiteral("B1")), 9);
    EXPECT_DOUBLE_EQ(Batch(Seed::OtherDepot, Seed::Rebar, QStringLiteral("B1")), 7);
    const TDocResult moved = Alter(TDocModule::LeaseOutReturn, back, toOtherDepot);
    ASSERT_TRUE(moved.IsDone()) << moved.text.toStdString();
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, QStringLiteral("B1")), 7);
    EXPECT_DOUBLE_EQ(Batch(Seed::OtherDepot, Seed::Rebar, QStringLiteral("B1")), 9);
    EXPECT_EQ(StoredLines(back), QStringList{Seed::OtherDepot + QStringLiteral("|B1|2")});
    ASSERT_TRUE(app().LedgerConsistent());

    // lease documents of the first depot only
    const QString in = New(TDocModule::LeaseIn, {{Seed::Rebar, Seed::Depot, "", 6, 2, 4000}});
    ASSERT_FALSE(in.isEmpty());
    const QString inBack = New(TDocModule::LeaseInReturn, {{Seed::Rebar, Seed::Depot, BatchOf(in), 2, 2, 4000, 0, in}});
    const QString single = New(TDocModule::LeaseOut, {{Seed::Rebar, Seed::Depot, "B1", 1, 3, 4000}});
    ASSERT_FALSE(single.isEmpty());
    const QString singleBack =
        New(TDocModule::LeaseOutReturn, {{Seed::Rebar, Seed::Depot, "B1", 1, 3, 4000, 0, single}});
    struct Case {
        TDocModule module;
        QString no;
        const char *refusal;
    };
    const Case cases[] = {{TDocModule::LeaseInReturn, inBack, "归还数量+赔偿数量 超出租入数量！"},
                          {TDocModule::LeaseOutReturn, singleBack, "归还数量超出租出数量！"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(document::DocModuleRow(c.module).key);
        ASSERT_FALSE(c.no.isEmpty());
        const QStringList stored = StoredLines(c.no);
        const double first = Batch(Seed::Depot, Seed::Rebar, BatchOf(in)) + Batch(Seed::Depot, Seed::Rebar, "B1");
        const double second = Batch(Seed::OtherDepot, Seed::Rebar, "B1");
        EXPECT_EQ(Alter(c.module, c.no, toOtherDepot).text, QString::fromUtf8(c.refusal));
        EXPECT_EQ(StoredLines(c.no), stored);
        EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, BatchOf(in)) + Batch(Seed::Depot, Seed::Rebar, "B1"), first);
        EXPECT_DOUBLE_EQ(Batch(Seed::OtherDepot, Seed::Rebar, "B1"), second);
    }
    EXPECT_TRUE(app().LedgerConsistent());
}

// A lease-out return gives back into the batch its line was rented from, no more than the lease-out still has out.
TEST_P(LeaseDocuments, LeaseOutReturnGoesBackIntoItsBatch)
{
    Receive({Seed::Rebar, Seed::Depot, "B1", 10, 4000});
    const QString out = New(TDocModule::LeaseOut, {{Seed::Rebar, Seed::Depot, "B1", 6, 3, 4000}});
    ASSERT_FALSE(out.isEmpty());
    const auto back = [&](double qty) { return LeaseLine{Seed::Rebar, Seed::Depot, "B1", qty, 3, 4000, 0, out}; };
    const QString first = New(TDocModule::LeaseOutReturn, {back(4)});
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(first.startsWith(Seed::ProPrefix + QStringLiteral("ZCGH")));
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, QStringLiteral("B1")), 8);
    EXPECT_EQ(
        app().Rows(QStringLiteral("SELECT RECKIND, QUANTITY, PRICE FROM tbStockRunAccount WHERE RECNO=?"), {first}),
        (QList<QVariantList>{{QStringLiteral("材料租出归还单"), 4.0, 4000.0}}));
    TDocResult r;
    EXPECT_TRUE(New(TDocModule::LeaseOutReturn, {back(3)}, {}, &r).isEmpty());
    EXPECT_EQ(r.text, QStringLiteral("归还数量超出租出数量！"));
    ASSERT_FALSE(New(TDocModule::LeaseOutReturn, {back(2)}).isEmpty());
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, QStringLiteral("B1")), 10);
    r = Alter(TDocModule::LeaseOut, out,
              [](platform::TdxTreeList &g, const TLeaseLineColumns &c) { g.item(0)->setValue(c.Qty, 5); });
    EXPECT_EQ(r.text, QStringLiteral("租赁数量不能少于已归还数量！"));
    ASSERT_TRUE(Delete(TDocModule::LeaseOutReturn, first).IsDone());
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, QStringLiteral("B1")), 6);
    EXPECT_TRUE(app().LedgerConsistent());
}

// What a lease-out return gives back is held per line of the lease-out (material, batch and depot): 5 rented out of
// B1 and 5 out of B2 take no return of 10 into B1, nor of 6; a line of the lease-out cannot be lowered below what
// was given back into it; the picker shows what is still out of each line.
TEST_P(LeaseDocuments, LeaseOutReturnGivesBackIntoEachBatchNoMoreThanItTook)
{
    Receive({Seed::Rebar, Seed::Depot, "B1", 10, 4000});
    Receive({Seed::Rebar, Seed::Depot, "B2", 10, 4000});
    const QString out = New(TDocModule::LeaseOut, {{Seed::Rebar, Seed::Depot, "B1", 5, 3, 4000},
                                                   {Seed::Rebar, Seed::Depot, "B2", 5, 3, 4000}});
    ASSERT_FALSE(out.isEmpty());
    const auto back = [&](const char *batch, double qty) {
        return LeaseLine{Seed::Rebar, Seed::Depot, batch, qty, 3, 4000, 0, out};
    };
    TDocResult r;
    for (double qty : {10.0, 6.0}) {
        EXPECT_TRUE(New(TDocModule::LeaseOutReturn, {back("B1", qty)}, {}, &r).isEmpty()) << qty;
        EXPECT_EQ(r.text, QStringLiteral("归还数量超出租出数量！"));
    }
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, QStringLiteral("B1")), 5);
    const QString first = New(TDocModule::LeaseOutReturn, {back("B1", 2), back("B2", 5)}, {}, &r);
    ASSERT_FALSE(first.isEmpty()) << r.text.toStdString();
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, QStringLiteral("B1")), 7);
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, QStringLiteral("B2")), 10);
    EXPECT_TRUE(New(TDocModule::LeaseOutReturn, {back("B2", 1)}, {}, &r).isEmpty());
    EXPECT_EQ(r.text, QStringLiteral("归还数量超出租出数量！"));
    // the lease-out keeps B1's 2 given back even though its total still covers what came back
    r = Alter(TDocModule::LeaseOut, out, [](platform::TdxTreeList &g, const TLeaseLineColumns &c) {
        g.item(0)->setValue(c.Qty, 1);
        g.item(1)->setValue(c.Qty, 9);
    });
    EXPECT_EQ(r.text, QStringLiteral("租赁数量不能少于已归还数量！"));
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, QStringLiteral("B1")), 7);
    // the picker shows what each line still has out: 3 of B1, none of B2
    TLeaseListForm picker(app().Db(), Seed::ProNo, [](QObject *, const materials::TResRecArray &) {});
    picker.LoadDocuments(TLeaseListForm::pgLeaseOut, QString());
    platform::TdxTreeList *docs = picker.DocumentList(TLeaseListForm::pgLeaseOut);
    ASSERT_EQ(docs->count(), 1);
    docs->setFocusedNode(docs->item(0));
    platform::TdxTreeList *lines = picker.LineGrid(TLeaseListForm::pgLeaseOut);
    ASSERT_EQ(lines->count(), 2);
    const int left = testenv::TestProgram::Column(lines, QStringLiteral("未归还数量"));
    EXPECT_DOUBLE_EQ(lines->item(0)->number(left), 3);
    EXPECT_DOUBLE_EQ(lines->item(1)->number(left), 0);
    EXPECT_TRUE(app().LedgerConsistent());
}

// The browser's picks on a lease line: a supplier's quote changes no line's unit value (赔偿单价) on any lease
// document; a batch picked for a lease-in return's line gives it its batch and depot and keeps the unit value of its
// lease-in, while a lease-out's line takes the batch's price as its stock value.
TEST_P(LeaseDocuments, BrowserPicksKeepTheLeaseLinesUnitValue)
{
    Receive({Seed::Rebar, Seed::Depot, "B1", 10, 3900});
    const TLeaseLineColumns &c = LeaseLineColumns();
    const QString rebar = MaterialId(Seed::Rebar);
    materials::TSupplierRec quote;
    quote.Price = 1234;
    for (TDocModule module :
         {TDocModule::LeaseIn, TDocModule::LeaseInReturn, TDocModule::LeaseOut, TDocModule::LeaseOutReturn}) {
        TLeaseMan *man = Lease(module);
        Lines(module).clearNodes();
        man->SetEditStatus(shell::esAdd);
        platform::TdxTreeListNode *row = man->AddLine();
        FillLeaseRow(module, row, {Seed::Rebar, Seed::Depot, "", 2, 3, 4000});
        Lines(module).setFocusedNode(row);
        man->ApplySupplierPrice(quote);
        EXPECT_DOUBLE_EQ(row->number(c.Price), 4000) << static_cast<int>(module);
        if (module != TDocModule::LeaseInReturn && module != TDocModule::LeaseOut)
            continue;
        ASSERT_TRUE(man->ApplyPickedBatch(rebar, 3900, QStringLiteral("B1"), Seed::OtherDepot));
        EXPECT_EQ(row->text(c.BatchNo).trimmed(), QStringLiteral("B1"));
        EXPECT_EQ(row->text(c.LibNo).trimmed(), Seed::OtherDepot);
        EXPECT_DOUBLE_EQ(row->number(c.Price), module == TDocModule::LeaseInReturn ? 4000 : 3900);
        man->SetEditStatus(shell::esNone);
    }
}

// A lease document's PAIDMONEY is its deposit: deleting a lease-in or a lease-out that holds one asks nothing about a
// payment (the form asks "确定删除？" alone).
TEST_P(LeaseDocuments, ADepositIsNoPaymentToAskAbout)
{
    Receive({Seed::Rebar, Seed::Depot, "B1", 10, 4000});
    const QString in = New(TDocModule::LeaseIn, {{Seed::Cement, Seed::Depot, "", 5, 1, 450}});
    const QString out = New(TDocModule::LeaseOut, {{Seed::Rebar, Seed::Depot, "B1", 4, 3, 4000}});
    ASSERT_FALSE(in.isEmpty() || out.isEmpty());
    for (const auto &[module, no] : {std::pair{TDocModule::LeaseIn, in}, std::pair{TDocModule::LeaseOut, out}}) {
        ASSERT_EQ(app().Db().ExecSQLRows(QStringLiteral("UPDATE tbLease SET PAIDMONEY=500 WHERE RECNO=?"), {no}), 1);
        Lease(module)->OpenDocumentTable();
        const TDocResult r = Delete(module, no);
        EXPECT_TRUE(r.IsDone()) << r.text.toStdString();
        EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM tbLease WHERE RECNO=?"), {no}).toInt(), 0);
    }
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, QStringLiteral("B1")), 10);
    EXPECT_TRUE(app().LedgerConsistent());
}

// Approval and un-audit move no stock: a lease document approved, taken back and deleted takes its stock back once.
TEST_P(LeaseDocuments, UnauditThenDeleteTakesTheStockBackOnce)
{
    Receive({Seed::Rebar, Seed::Depot, "B1", 10, 4000});
    const QString in = New(TDocModule::LeaseIn, {{Seed::Cement, Seed::Depot, "", 5, 1, 450}});
    const QString out = New(TDocModule::LeaseOut, {{Seed::Rebar, Seed::Depot, "B1", 4, 3, 4000}});
    ASSERT_FALSE(in.isEmpty() || out.isEmpty());
    for (const auto &[module, no] : {std::pair{TDocModule::LeaseIn, in}, std::pair{TDocModule::LeaseOut, out}}) {
        ASSERT_TRUE(SetApproved(module, no));
        ASSERT_TRUE(Unaudit(module, no));
        EXPECT_EQ(app().Value(QStringLiteral("SELECT AUDITSTATUS FROM tbLease WHERE RECNO=?"), {no}).toInt(), 0);
        ASSERT_TRUE(app().LedgerConsistent());
        ASSERT_TRUE(Delete(module, no).IsDone());
    }
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, QStringLiteral("B1")), 10);
    EXPECT_DOUBLE_EQ(ProjectStock(Seed::Depot, Seed::Cement), 0);
    EXPECT_TRUE(app().LedgerConsistent());
}

// The other fees of a lease-in: saved with the document, changed and removed with its saves, refused when another
// client changed them since they were shown, deleted with the document.
TEST_P(LeaseDocuments, OtherFeesGoWithTheDocument)
{
    const QString in = New(TDocModule::LeaseIn, {{Seed::Rebar, Seed::Depot, "", 5, 2, 4000}});
    ASSERT_FALSE(in.isEmpty());
    const auto fees = [&] {
        return app().Rows(
            QStringLiteral("SELECT SEQ, FEENAME, KIND, TOTAL FROM tbLeaseFeeDetail WHERE RECNO=? ORDER BY "
                           "SEQ"),
            {in});
    };
    ASSERT_TRUE(Alter(TDocModule::LeaseIn, in, [this](platform::TdxTreeList &, const TLeaseLineColumns &) {
                    TLeaseFeeLines &f = Fees(TDocModule::LeaseIn);
                    for (const auto &[name, kind, total] :
                         {std::tuple{"运输费", "运费", 300.0}, {"", "杂费", 5.0}, {"吊装费", "装卸费", 120.5}}) {
                        f.AddRow();
                        f.Grid()
                            ->item(f.Grid()->count() - 1)
                            ->setValues({QVariant(), f.Grid()->count(), QString::fromUtf8(name),
                                         QString::fromUtf8(kind), total});
                    }
                }).IsDone());
    // the row without a name is not stored
    EXPECT_EQ(fees(), (QList<QVariantList>{{1, QStringLiteral("运输费"), QStringLiteral("运费"), 300.0},
                                           {2, QStringLiteral("吊装费"), QStringLiteral("装卸费"), 120.5}}));
    ASSERT_TRUE(Alter(TDocModule::LeaseIn, in, [this](platform::TdxTreeList &, const TLeaseLineColumns &) {
                    TLeaseFeeLines &f = Fees(TDocModule::LeaseIn);
                    f.Grid()->setFocusedNode(f.Grid()->item(0));
                    f.DeleteRows();
                }).IsDone());
    EXPECT_EQ(fees(), (QList<QVariantList>{{1, QStringLiteral("吊装费"), QStringLiteral("装卸费"), 120.5}}));
    // another clerk adds a fee while this one edits: this save is refused, nothing of it stored
    const TDocResult stale = Alter(TDocModule::LeaseIn, in, [&](platform::TdxTreeList &, const TLeaseLineColumns &) {
        app().Db().ExecSQL(QStringLiteral("INSERT INTO tbLeaseFeeDetail (ID, SEQ, RECNO, FEENAME, KIND, TOTAL) VALUES "
                                          "('FEE0000000000099', 2, ?, '过路费', '过路费', 40)"),
                           {in});
        Fees(TDocModule::LeaseIn).Grid()->item(0)->setValue(fcTotal, 1);
    });
    EXPECT_EQ(stale.text, QStringLiteral("单据已被他人修改，请刷新后查看！"));
    EXPECT_EQ(fees().size(), 2);
    EXPECT_DOUBLE_EQ(fees().first().at(3).toDouble(), 120.5);
    ASSERT_TRUE(Delete(TDocModule::LeaseIn, in).IsDone());
    EXPECT_TRUE(fees().isEmpty());
}

// The stock reports know the lease documents: 收发存表 counts lease-ins and lease-out returns as other receipts and
// lease-outs and lease-in returns (with what they compensate) as other issues, each at the lines' unit value, so its
// figures add up to the stock the ledger holds; 保管账 lists each of them on the material's card by its date.
TEST_P(LeaseDocuments, TheStockReportsCountTheLeaseDocuments)
{
    const QString in = New(TDocModule::LeaseIn, {{Seed::Rebar, Seed::Depot, "", 10, 2, 4000}});
    ASSERT_FALSE(in.isEmpty());
    const QString batch = BatchOf(in);
    m_leaseDate = QDate(2026, 12, 3);
    const QString out = New(TDocModule::LeaseOut, {{Seed::Rebar, Seed::Depot, batch, 4, 3, 4000}});
    ASSERT_FALSE(out.isEmpty());
    m_backDate = QDate(2026, 12, 6);
    ASSERT_FALSE(New(TDocModule::LeaseOutReturn, {{Seed::Rebar, Seed::Depot, batch, 1, 3, 4000, 0, out}}).isEmpty());
    m_leaseDate = QDate(2026, 12, 1);
    m_backDate = QDate(2026, 12, 8);
    ASSERT_FALSE(New(TDocModule::LeaseInReturn, {{Seed::Rebar, Seed::Depot, batch, 3, 2, 4000, 1, in}}).isEmpty());
    const double stock = ProjectStock(Seed::Depot, Seed::Rebar);
    ASSERT_DOUBLE_EQ(stock, 3);

    rptsum::TRptSearchInfo info;
    info.ProNo = Seed::ProNo;
    info.ProName = Seed::ProName;
    info.ProID = app().Value(QStringLiteral("SELECT ID FROM tbProjectInfo WHERE PRONO=?"), {Seed::ProNo}).toString();
    info.SetDates(QDate(2026, 12, 5), QDate(2026, 12, 31));
    info.DateChecked = true;

    platform::TDataSet flow;
    rptsum::TRptSFCReceipt flowReport({&flow});
    flowReport.DbOp = &app().Db();
    ASSERT_TRUE(flowReport.CheckConditions(info));
    ASSERT_TRUE(flowReport.FillData());
    ASSERT_TRUE(flow.Locate(QStringLiteral("编号"), Seed::Rebar));
    const auto figure = [&](const char *field) { return flow.Value(QString::fromUtf8(field)).toDouble(); };
    // before the 5th: the lease-in and the lease-out; from it: the returns
    EXPECT_DOUBLE_EQ(figure("ZSQ其他收入数量"), 10);
    EXPECT_DOUBLE_EQ(figure("ZSQ其他收入金额"), 40000);
    EXPECT_DOUBLE_EQ(figure("ZSQ其他发出数量"), 4);
    EXPECT_DOUBLE_EQ(figure("BQ其他收入数量"), 1);
    EXPECT_DOUBLE_EQ(figure("BQ其他发出数量"), 4);
    EXPECT_DOUBLE_EQ(figure("BQ其他发出金额"), 16000);
    double net = 0;
    for (const QString &kind : rptsum::StockFlowKinds()) {
        const int sign = kind == QStringLiteral("其他收入") ? 1 : kind == QStringLiteral("其他发出") ? -1 : 0;
        for (const char *window : {"ZSQ", "BQ"})
            net += sign * flow.Value(QLatin1String(window) + kind + QStringLiteral("数量")).toDouble();
    }
    EXPECT_DOUBLE_EQ(net, stock);

    platform::TDataSet materials, cards;
    rptsum::TRptBGZReceipt custody({&materials, &cards});
    custody.DbOp = &app().Db();
    info.DateChecked = false;
    ASSERT_TRUE(custody.CheckConditions(info));
    ASSERT_TRUE(custody.FillData());
    // a report's rows, the fields of each joined by blanks
    const auto rows = [](platform::TDataSet &set, std::initializer_list<const char *> fields) {
        QStringList texts;
        for (set.First(); !set.Eof(); set.Next()) {
            QStringList row;
            for (const char *field : fields)
                row << set.Value(QString::fromUtf8(field)).toString();
            texts << row.join(QLatin1Char(' '));
        }
        return texts;
    };
    // each by its date: 10 in, 4 out, 1 back in, 3 returned with 1 paid for
    EXPECT_EQ(rows(cards, {"日期", "类型", "入库数量", "出库数量", "结存数量"}),
              (QStringList{QStringLiteral("2026-12-01 其他收入 10  10"), QStringLiteral("2026-12-03 其他发出  4 6"),
                           QStringLiteral("2026-12-06 其他收入 1  7"), QStringLiteral("2026-12-08 其他发出  4 3"),
                           QStringLiteral("月计  11 8 3"), QStringLiteral("累计  11 8 3")}));

    // 材料明细账: every lease document under 其他收入 or 其他发出, the last balance the project stock
    platform::TDataSet master, detail;
    reports::TRptResDetailReceipt ledgerReport({&master, &detail});
    ledgerReport.DbOp = &app().Db();
    ledgerReport.Condition = QStringLiteral("PRONO='%1'").arg(Seed::ProNo);
    ASSERT_TRUE(ledgerReport.FillData());
    EXPECT_EQ(
        rows(detail, {"日期", "摘要", "其他收入", "其他发出", "结存数量"}),
        (QStringList{QStringLiteral("2026-12-01 材料租入单 10 0 10"), QStringLiteral("2026-12-03 材料租出单 0 4 6"),
                     QStringLiteral("2026-12-06 材料租出归还单 1 0 7"),
                     QStringLiteral("2026-12-08 材料租入归还单 0 4 3")}));
}

INSTANTIATE_TEST_SUITE_P(Backends, LeaseDocuments, testenv::AllBackends(), testenv::BackendName);

} // namespace
