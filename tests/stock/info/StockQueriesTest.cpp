// The stock information queries against the ledger on a seeded site, on both database engines: the depot list
// and the project tree under the browse lists, stock lines with their batch prices, journals and their filters,
// distribution, brand and supplier splits.
#include "StockInfoFixture.h"
#include "platform/grid/TreeList.h"

#include <QHash>
#include <cmath>

using namespace senvara::platform;
using namespace senvara::stockinfo;
using namespace stockinfotest;
using testenv::Backend;

namespace {

struct TLine {
    double quantity = 0, price = 0, amount = 0;
    bool priced = false;
};

// Stock lines by "material number" or "material number@depot name".
QHash<QString, TLine> Lines(const TdxTreeList &grid, bool byDepot = false)
{
    QHash<QString, TLine> lines;
    for (int i = 0; i < grid.count(); ++i) {
        const TdxTreeListNode *n = grid.item(i);
        QString key = n->text(scResNo);
        if (byDepot)
            key += QLatin1Char('@') + n->text(scDepotName);
        EXPECT_FALSE(lines.contains(key)) << key.toStdString();
        lines.insert(key,
                     {n->number(scQuantity), n->number(scPrice), n->number(scAmount), n->value(scPrice).isValid()});
    }
    return lines;
}

// Sum of the journal's quantities per material number.
QHash<QString, double> JournalSums(const TdxTreeList &grid)
{
    QHash<QString, double> sums;
    for (int i = 0; i < grid.count(); ++i)
        sums[grid.item(i)->text(jcResNo)] += grid.item(i)->number(jcQuantity);
    return sums;
}

class StockQueriesTest : public StockInfoFixture {
protected:
    void SetUp() override
    {
        StockInfoFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        SetupDepotListGrid(depotList);
        SetupProjectTreeGrid(tree);
        SetupStockGrid(stock, true);
        SetupJournalGrid(journal);
        SetupDistributionGrid(distribution);
        man->SetDepotListGrid(&depotList);
        man->SetProjectTree(&tree);
        man->SetMaterialGrid(&stock);
        man->SetJournalGrid(&journal);
        man->SetDistributionGrid(&distribution);
        SeedSite();
    }
    void TearDown() override
    {
        if (man) {
            man->SetDepotListGrid(nullptr);
            man->SetProjectTree(nullptr);
            man->SetMaterialGrid(nullptr);
            man->SetJournalGrid(nullptr);
            man->SetDistributionGrid(nullptr);
        }
    }
    void Check(const QString &libNo, bool on)
    {
        TdxTreeListNode *row = FindRow(depotList, lcNumber, libNo);
        ASSERT_NE(row, nullptr) << libNo.toStdString();
        row->setValue(lcCheck, on);
    }
    // The stored depot stock of a material in a depot, and the sum of the project stock rows there.
    double DepotStock(const QString &libNo, const QString &resId)
    {
        return db
            .rawValue(QStringLiteral("SELECT SUM(QUANTITY) FROM TBSTOCK WHERE LIBNO=? AND RESID=?"), {libNo, resId})
            .toDouble();
    }
    double ProjectStockInDepot(const QString &libNo, const QString &resId)
    {
        return db
            .rawValue(QStringLiteral("SELECT SUM(QUANTITY) FROM TBPROSTOCK WHERE LIBNO=? AND RESID=?"), {libNo, resId})
            .toDouble();
    }

    TdxTreeList depotList, tree, stock, journal, distribution;
};

TEST_P(StockQueriesTest, DepotListAndStockListsAgreeWithTheLedger)
{
    // The depot list: the browse lists are matched as whole entries ("李张三;" does not list 张三).
    ASSERT_TRUE(man->FillDepotList());
    EXPECT_EQ(Column(depotList, lcName), (QStringList{AllDepotsCaption(), CheckedDepotsCaption(),
                                                      QStringLiteral("一号库"), QStringLiteral("三号库")}));
    builder.User()->Permission = QStringLiteral("3701-10;3701-1;");
    ASSERT_TRUE(man->FillDepotList());
    EXPECT_EQ(depotList.item(0)->text(lcName), CheckedDepotsCaption());

    // One depot: each line priced from the depot's batches (6 left at 5 and 10 at 7); 0.000004 is zero at five
    // places, 0.00001 is not.
    ASSERT_TRUE(man->QueryDepotStock(QStringLiteral("0001")));
    QHash<QString, TLine> lines = Lines(stock);
    EXPECT_EQ(lines.keys().size(), 2);
    EXPECT_DOUBLE_EQ(lines.value("GJ-01").quantity, 16);
    EXPECT_NEAR(lines.value("GJ-01").price, 100.0 / 16, 1e-9);
    EXPECT_NEAR(lines.value("GJ-01").amount, 100, 1e-9);
    EXPECT_NEAR(lines.value("SN-02").price, 3, 1e-9);
    EXPECT_EQ(stock.item(0)->text(scNo), QStringLiteral("1"));
    ASSERT_TRUE(man->QueryDepotStock(QStringLiteral("0003")));
    lines = Lines(stock);
    EXPECT_TRUE(lines.contains("ZX-03"));
    EXPECT_NEAR(lines.value("GJ-01").price, 6, 1e-9);

    // A blank depot: every depot of the list, one line per depot and material, each priced from its own depot;
    // and every listed depot total equals the sum of the project stock rows there.
    ASSERT_TRUE(man->QueryDepotStock(QString()));
    lines = Lines(stock, true);
    EXPECT_EQ(lines.keys().size(), 4);
    EXPECT_FALSE(lines.contains(QStringLiteral("SN-02@二号库"))); // not browsable
    EXPECT_NEAR(lines.value(QStringLiteral("GJ-01@三号库")).price, 6, 1e-9);
    for (int i = 0; i < stock.count(); ++i) {
        const TdxTreeListNode *n = stock.item(i);
        const QString libNo =
            n->text(scDepotName) == QStringLiteral("一号库") ? QStringLiteral("0001") : QStringLiteral("0003");
        EXPECT_NEAR(n->number(scQuantity), ProjectStockInDepot(libNo, n->text(scResId)), 1e-9);
        EXPECT_NEAR(n->number(scQuantity), DepotStock(libNo, n->text(scResId)), 1e-9);
    }

    // All depots: summed per material, priced from every batch.
    ASSERT_TRUE(man->QueryAllDepotStock());
    lines = Lines(stock);
    EXPECT_DOUBLE_EQ(lines.value("GJ-01").quantity, 18);
    EXPECT_NEAR(lines.value("GJ-01").price, 112.0 / 18, 1e-9);
    EXPECT_DOUBLE_EQ(lines.value("SN-02").quantity, 11);
    EXPECT_NEAR(lines.value("SN-02").amount, 38, 1e-9);

    // Checked depots: none checked empties the list; two give one average price over both depots' batches.
    ASSERT_TRUE(man->FillDepotList());
    EXPECT_FALSE(man->QueryCheckedDepotStock());
    EXPECT_EQ(stock.count(), 0);
    Check(QStringLiteral("0001"), true);
    Check(QStringLiteral("0003"), true);
    ASSERT_TRUE(man->QueryCheckedDepotStock());
    lines = Lines(stock);
    EXPECT_DOUBLE_EQ(lines.value("GJ-01").quantity, 18);
    EXPECT_NEAR(lines.value("GJ-01").price, 112.0 / 18, 1e-9);
    EXPECT_NEAR(lines.value("GJ-01").amount, 112, 1e-9);
    EXPECT_DOUBLE_EQ(lines.value("SN-02").quantity, 6);

    // The material filter: number and name anywhere, the chosen categories; a typed "%" is a plain character.
    ASSERT_TRUE(man->QueryCheckedDepotStock({QString(), QStringLiteral("钢"), {}}));
    EXPECT_EQ(Column(stock, scResNo), QStringList{QStringLiteral("GJ-01")});
    ASSERT_TRUE(man->QueryCheckedDepotStock({QString(), QString(), {QStringLiteral("C2")}}));
    EXPECT_EQ(Column(stock, scResNo), QStringList{QStringLiteral("SN-02")});
    ASSERT_TRUE(man->QueryCheckedDepotStock({QStringLiteral("%"), QString(), {}}));
    EXPECT_EQ(stock.count(), 0);

    // Where the material lies: every depot row, zero ones included.
    ASSERT_TRUE(man->ShowDepotDistribution(m1));
    EXPECT_EQ(Column(distribution, dcLibNo), (QStringList{QStringLiteral("0001"), QStringLiteral("0003")}));
}

TEST_P(StockQueriesTest, ProjectTreeFollowsTheBrowseListsAndSelectsProjectsAndDepots)
{
    ASSERT_TRUE(man->FillProjectTree());
    // P2 lists another user only; P3 does too but keeps its open sub-project; depot rows follow the sub-projects.
    QStringList rows;
    tree.forEachNode([&rows](TdxTreeListNode *n) {
        rows << QString(n->level(), QLatin1Char('-')) +
                    (n->text(lcNumber).isEmpty() ? n->text(lcName) : n->text(lcNumber));
    });
    EXPECT_EQ(rows, (QStringList{CheckedProjectsCaption(), "P1", "-P1-1", "--0001", "-0001", "-0003", "P3", "-P3-1"}));

    // A project with sub-projects covers them all; its depot row only that depot.
    tree.setFocusedNode(FindRow(tree, lcNumber, QStringLiteral("P1"))); // the row change lists its stock
    QHash<QString, TLine> lines = Lines(stock);
    EXPECT_DOUBLE_EQ(lines.value("GJ-01").quantity, 18);
    EXPECT_DOUBLE_EQ(lines.value("SN-02").quantity, 6);
    EXPECT_NEAR(lines.value("GJ-01").price, 112.0 / 18, 1e-9);
    ASSERT_TRUE(man->QueryProjectJournal());
    const QHash<QString, double> sums = JournalSums(journal);
    EXPECT_NEAR(sums.value("GJ-01"), 18, 1e-9);
    EXPECT_NEAR(sums.value("SN-02"), 6, 1e-9);
    ASSERT_TRUE(man->ShowProjectDistribution(m1));
    EXPECT_EQ(Column(distribution, dcLibNo), (QStringList{QStringLiteral("0001"), QStringLiteral("0003")}));

    TdxTreeListNode *p1Row = FindRow(tree, lcNumber, QStringLiteral("P1"));
    TdxTreeListNode *depotRow = nullptr;
    for (int i = 0; i < p1Row->count(); ++i)
        if (p1Row->item(i)->text(lcNumber) == QStringLiteral("0003"))
            depotRow = p1Row->item(i);
    ASSERT_NE(depotRow, nullptr);
    tree.setFocusedNode(depotRow);
    const TProjectSelection s = man->FocusedProjectSelection();
    EXPECT_EQ(s.ProNos, QStringList{QStringLiteral("P1")});
    EXPECT_EQ(s.LibNo, QStringLiteral("0003"));
    lines = Lines(stock);
    EXPECT_EQ(lines.keys().size(), 2);
    EXPECT_NEAR(lines.value("GJ-01").price, 6, 1e-9);
    ASSERT_TRUE(man->QueryProjectJournal());
    EXPECT_EQ(Column(journal, jcRecNo), (QStringList{QStringLiteral("DB001"), QStringLiteral("RK006")}));

    // The captioned row: nothing checked lists nothing; a check on a sub-project is ignored; a checked project
    // covers its sub-projects.
    tree.setFocusedNode(tree.item(0));
    EXPECT_EQ(stock.count(), 0);
    FindRow(tree, lcNumber, QStringLiteral("P1-1"))->setValue(lcCheck, true);
    EXPECT_FALSE(man->QueryCheckedProjectStock());
    EXPECT_FALSE(man->QueryCheckedProjectJournal());
    EXPECT_EQ(journal.count(), 0);
    p1Row->setValue(lcCheck, true);
    ASSERT_TRUE(man->QueryCheckedProjectStock());
    EXPECT_DOUBLE_EQ(Lines(stock).value("SN-02").quantity, 6);
    ASSERT_TRUE(man->QueryCheckedProjectJournal());
    EXPECT_EQ(journal.count(), 7);
}

TEST_P(StockQueriesTest, JournalFiltersByKindDatesProjectAndText)
{
    auto recNos = [this](const TJournalFilter &f) {
        EXPECT_TRUE(man->QueryAllDepotJournal(f));
        return Column(journal, jcRecNo);
    };
    // Every movement, by date; sums per material equal the depot stock.
    EXPECT_EQ(recNos({}).size(), 8);
    const QHash<QString, double> sums = JournalSums(journal);
    EXPECT_NEAR(sums.value("GJ-01"), 18, 1e-9);
    EXPECT_NEAR(sums.value("SN-02"), 11, 1e-9);
    EXPECT_EQ(journal.item(0)->text(jcDate), QStringLiteral("2026-03-01"));
    EXPECT_EQ(journal.item(0)->text(jcOpUser), QStringLiteral("张三"));
    EXPECT_NEAR(journal.item(1)->number(jcAmount), 70, 1e-9); // the second stock-in: 10 at 7
    TJournalFilter f;
    f.Kind = QStringLiteral("领料");
    EXPECT_EQ(recNos(f), QStringList{QStringLiteral("LL001")});
    f = {};
    f.Begin = QDate(2026, 3, 5);
    f.End = QDate(2026, 3, 6); // up to the end of that day
    EXPECT_EQ(recNos(f), (QStringList{QStringLiteral("RK002"), QStringLiteral("RK003")}));
    f = {};
    f.ProNo = QStringLiteral("P1"); // exactly that project, not P1-1
    EXPECT_EQ(recNos(f).size(), 6);
    f = {};
    f.RecNo = QStringLiteral("rk00");
    f.ResName = QStringLiteral("水");
    EXPECT_EQ(recNos(f), (QStringList{QStringLiteral("RK003"), QStringLiteral("RK004")}));
    f = {};
    f.OpUser = QStringLiteral("_");
    EXPECT_TRUE(recNos(f).isEmpty());

    // One depot, the checked ones (none checked: the journal keeps its rows).
    ASSERT_TRUE(man->QueryDepotJournal(QStringLiteral("0003")));
    EXPECT_EQ(journal.count(), 2);
    ASSERT_TRUE(man->FillDepotList());
    EXPECT_FALSE(man->QueryCheckedDepotJournal());
    EXPECT_EQ(journal.count(), 2);
}

TEST_P(StockQueriesTest, SupplierAndBrandSplitsNameTheSourceOfEachBatch)
{
    Post("P1", "0001", m2, 3, 2.5, "材料期初登记", "10000000000", QDate(2026, 2, 1), "CLCQDJ001");
    TdxTreeList suppliers, brands;
    SetupSupplierGrid(suppliers);
    SetupBrandGrid(brands);
    ASSERT_TRUE(man->FillSupplierSplit(suppliers, QStringLiteral("0001"), m2));
    ASSERT_EQ(suppliers.count(), 2);
    EXPECT_EQ(suppliers.item(0)->text(spSupplier), QStringLiteral("期初登记"));
    EXPECT_DOUBLE_EQ(suppliers.item(0)->number(spQuantity), 3);
    ASSERT_TRUE(man->FillSupplierSplit(suppliers, QString(), m2));
    EXPECT_EQ(suppliers.count(), 3);
    // Without lines that carry a brand there is no brand row.
    EXPECT_TRUE(man->FillBrandSplit(brands, m2));
    EXPECT_EQ(brands.count(), 0);
    // The opening-stock line names the brand of the default batch; two identical batches show once.
    ASSERT_TRUE(Db()->ExecSQL(QStringLiteral("CREATE TABLE TBMATREGDETAIL (ID VARCHAR(16), RECNO VARCHAR(50), RESID "
                                             "VARCHAR(16), BATCHNO VARCHAR(50), BRAND VARCHAR(100))")));
    ASSERT_TRUE(Db()->ExecSQL(
        QStringLiteral("INSERT INTO TBMATREGDETAIL VALUES ('A','CLCQDJ001',?,'10000000000','海螺')"), {m2}));
    Post("P1", "0003", m2, 3, 2.5, "材料期初登记", "10000000000", QDate(2026, 2, 1), "CLCQDJ001");
    ASSERT_TRUE(man->FillBrandSplit(brands, m2, {QStringLiteral("P1")}));
    ASSERT_EQ(brands.count(), 2);
    EXPECT_EQ(brands.item(0)->text(bcBrand), QStringLiteral("海螺"));
    EXPECT_EQ(brands.item(1)->text(bcLibNo), QStringLiteral("0003"));
    EXPECT_NEAR(brands.item(0)->number(bcAmount), 7.5, 1e-9);
    EXPECT_EQ(brands.item(0)->text(bcProName), QStringLiteral("一号楼"));
    ASSERT_TRUE(man->FillBrandSplit(brands, m2, {QStringLiteral("P2")}));
    EXPECT_EQ(brands.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, StockQueriesTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
