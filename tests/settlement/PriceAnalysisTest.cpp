// The unit price analysis's reader on both backends, against stock-in lines stored by hand: the prices of a material
// (quantity-weighted average with returns taken off, highest and lowest over the bought lines, one row per distinct
// price with its days and its first brand), the projects counted (subtree, disabled, browse lists, a looping tree),
// the material, supplier and period criteria, and both splits.
#include "settlement/PriceAnalysis.h"

#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoObject.h"
#include "DB/Engine/IoTable.h"
#include "platform/data/SqlDialect.h"
#include "settlement/SettlementTestTables.h"
#include "support/TestEnv.h"

#include <QDateTime>
#include <QSet>
#include <algorithm>

using namespace senvara;
using namespace senvara::settlement;
using testenv::Backend;

namespace priceanalysistest {

struct Line {
    QString resId;
    double qty, price;
    QString brand;
};

class PriceAnalysisTest : public settlementtest::TTablesTest {
protected:
    PriceAnalysisTest()
        : TTablesTest(settlementtest::tgProjects | settlementtest::tgCategories | settlementtest::tgMaterials |
                      settlementtest::tgSuppliers | settlementtest::tgStockIn)
    {}
    void Populate() override
    {
        // P0 above P1 above P2; P3 apart
        Project(QStringLiteral("ID0"), QStringLiteral("P0"), QStringLiteral("-1"));
        Project(QStringLiteral("ID1"), QStringLiteral("P1"), QStringLiteral("ID0"));
        Project(QStringLiteral("ID2"), QStringLiteral("P2"), QStringLiteral("ID1"));
        Project(QStringLiteral("ID3"), QStringLiteral("P3"), QStringLiteral("-1"));
        Exec(QStringLiteral("INSERT INTO tbSuppliers (ID,COMPANYNAME) VALUES ('S1','华东建材'),('S2','江南水泥')"));
        // categories: C1 above C2; C3 apart
        Category(QStringLiteral("C1"), QStringLiteral("-1"));
        Category(QStringLiteral("C2"), QStringLiteral("C1"));
        Category(QStringLiteral("C3"), QStringLiteral("-1"));
        Material(QStringLiteral("M1"), QStringLiteral("GJ-001"), QStringLiteral("螺纹钢"), QStringLiteral("C2"));
        Material(QStringLiteral("M2"), QStringLiteral("SN-001"), QStringLiteral("水泥"), QStringLiteral("C3"));
        Material(QStringLiteral("M3"), QStringLiteral("GJ_9"), QStringLiteral("钢%线"), QStringLiteral("C1"));
    }

    void Exec(const QString &sql, const QVariantList &params = {})
    {
        ASSERT_TRUE(op.ExecSQL(sql, params)) << sql.toStdString();
    }
    void Project(const QString &id, const QString &proNo, const QString &parent, const QVariant &disable = 0,
                 const QString &rights = {})
    {
        Exec(QStringLiteral("INSERT INTO tbProjectInfo (ID,PRONO,NAME,PARENTID,DISABLE,RIGHTS) VALUES (?,?,?,?,?,?)"),
             {id, proNo, QString(proNo + QStringLiteral("工程")), parent, disable, rights});
    }
    void Category(const QString &id, const QString &parent)
    {
        Exec(QStringLiteral("INSERT INTO tbResIndex (ID,PARENTID,NODENAME) VALUES (?,?,?)"), {id, parent, id});
    }
    void Material(const QString &id, const QString &resNo, const QString &name, const QString &category)
    {
        Exec(
            QStringLiteral("INSERT INTO tbResource (ID,RESNO,NAME,SPEC,UNT,RESTYPE,RESINDEXID) VALUES (?,?,?,?,?,?,?)"),
            {id, resNo, name, QStringLiteral("规格"), QStringLiteral("吨"), category, category});
    }
    // A stock-in (kind 1) or return to the supplier (kind 2) with its lines.
    void StockIn(const QString &proNo, int kind, const QString &supplierId, const QString &when,
                 const QList<Line> &lines, int partyA = 0)
    {
        const QString no = QStringLiteral("RK%1").arg(++m_doc, 3, 10, QLatin1Char('0'));
        Exec(QStringLiteral("INSERT INTO tbInLib (ID,INLIBNO,PRONO,KIND,SUPPLIERSID,INLIBDATE,PARTYAMAT) "
                            "VALUES (?,?,?,?,?,?,?)"),
             {db::NewObjectID(), no, proNo, kind, supplierId,
              platform::TSqlDialect::DateTimeParam(QDateTime::fromString(when, Qt::ISODateWithMs)), partyA});
        int seq = 0;
        for (const Line &l : lines)
            Exec(QStringLiteral("INSERT INTO tbInLibDetail (ID,INLIBNO,RESID,QUANTITY,PRICE,BRAND,SEQ) "
                                "VALUES (?,?,?,?,?,?,?)"),
                 {db::NewObjectID(), no, l.resId, l.qty, l.price, l.brand, ++seq});
    }

    QList<TPriceRow> Read(TPriceSearchRec search)
    {
        if (search.Viewer.UserName.isEmpty())
            search.Viewer.UserName = QStringLiteral("张三");
        return ReadPriceAnalysis(&op, search);
    }
    static QList<TPriceRow> Of(const QList<TPriceRow> &rows, const QString &resNo)
    {
        QList<TPriceRow> out;
        std::copy_if(rows.begin(), rows.end(), std::back_inserter(out),
                     [&](const TPriceRow &r) { return r.ResNo == resNo; });
        return out;
    }
    static QList<double> Prices(const QList<TPriceRow> &rows)
    {
        QList<double> prices;
        for (const TPriceRow &r : rows)
            prices << r.Price;
        std::sort(prices.begin(), prices.end());
        return prices;
    }
    static QStringList Materials(const QList<TPriceRow> &rows)
    {
        QStringList out;
        for (const TPriceRow &r : rows)
            if (!out.contains(r.ResNo))
                out << r.ResNo;
        return out;
    }

    int m_doc = 0;
};

// Bought at 10 on two days and at 12 on one, a return and a line of quantity 0 beside them: two rows of one
// number, the average weighted by quantity with the return taken off, the return's and the empty line's prices in
// no row and in neither the highest nor the lowest price; an owner-supplied stock-in counts like a bought one.
TEST_P(PriceAnalysisTest, OneRowPerPriceWithItsDaysAndTheWeightedAverage)
{
    StockIn(QStringLiteral("P1"), 1, QStringLiteral("S1"), QStringLiteral("2026-03-01T09:00:00.000"),
            {{QStringLiteral("M1"), 10, 10, QStringLiteral("甲")}, {QStringLiteral("M2"), 3, 450, {}}});
    StockIn(QStringLiteral("P1"), 1, QStringLiteral("S1"), QStringLiteral("2026-03-05T09:00:00.000"),
            {{QStringLiteral("M1"), 5, 10, QStringLiteral("乙")}});
    StockIn(QStringLiteral("P2"), 1, QStringLiteral("S2"), QStringLiteral("2026-03-07T09:00:00.000"),
            {{QStringLiteral("M1"), 20, 12, QStringLiteral("丙")}}, 1);
    StockIn(QStringLiteral("P1"), 2, QStringLiteral("S1"), QStringLiteral("2026-03-08T09:00:00.000"),
            {{QStringLiteral("M1"), 4, 13, {}}});
    StockIn(QStringLiteral("P1"), 1, QStringLiteral("S1"), QStringLiteral("2026-03-09T09:00:00.000"),
            {{QStringLiteral("M1"), 0, 99, {}}});
    // a day with two stock-ins at 10: that day once
    StockIn(QStringLiteral("P1"), 1, QStringLiteral("S1"), QStringLiteral("2026-03-05T16:00:00.000"),
            {{QStringLiteral("M1"), 1, 10, QStringLiteral("丁")}});

    TPriceSearchRec s;
    s.ProNo = QStringLiteral("P0");
    const QList<TPriceRow> rows = Read(s);
    ASSERT_EQ(Materials(rows), (QStringList{QStringLiteral("GJ-001"), QStringLiteral("SN-001")}));
    const QList<TPriceRow> m1 = Of(rows, QStringLiteral("GJ-001"));
    ASSERT_EQ(m1.size(), 2);
    const double amount = 10 * 10 + 5 * 10 + 20 * 12 + 1 * 10 - 4 * 13;
    const double qty = 10 + 5 + 20 + 1 - 4;
    for (const TPriceRow &r : m1) {
        EXPECT_EQ(r.Seq, 1);
        EXPECT_NEAR(r.AvgPrice, amount / qty, 1e-9);
        EXPECT_DOUBLE_EQ(r.MaxPrice, 12);
        EXPECT_DOUBLE_EQ(r.MinPrice, 10);
        EXPECT_EQ(r.Name, QStringLiteral("螺纹钢"));
        EXPECT_TRUE(r.ProName.isEmpty());
        EXPECT_TRUE(r.Supplier.isEmpty());
    }
    EXPECT_DOUBLE_EQ(m1[0].Price, 10);
    EXPECT_EQ(m1[0].Dates, (QStringList{QStringLiteral("2026-03-01"), QStringLiteral("2026-03-05")}));
    EXPECT_EQ(m1[0].Brand, QStringLiteral("甲"));
    EXPECT_DOUBLE_EQ(m1[1].Price, 12);
    EXPECT_EQ(m1[1].Dates, QStringList{QStringLiteral("2026-03-07")});
    EXPECT_EQ(m1[1].Brand, QStringLiteral("丙"));
    const QList<TPriceRow> m2 = Of(rows, QStringLiteral("SN-001"));
    ASSERT_EQ(m2.size(), 1);
    EXPECT_EQ(m2[0].Seq, 2);
    EXPECT_DOUBLE_EQ(m2[0].AvgPrice, 450);
}

// One price on one day with two brands: one row, the brand of the line taken in first. A material only returned has
// no row.
TEST_P(PriceAnalysisTest, TheFirstBrandOfAPriceAndNoRowForReturnsOnly)
{
    StockIn(QStringLiteral("P1"), 1, QStringLiteral("S1"), QStringLiteral("2026-03-01T15:00:00.000"),
            {{QStringLiteral("M1"), 1, 10, QStringLiteral("晚到")}});
    StockIn(QStringLiteral("P1"), 1, QStringLiteral("S1"), QStringLiteral("2026-03-01T08:00:00.000"),
            {{QStringLiteral("M1"), 1, 10, QStringLiteral("早到")}});
    StockIn(QStringLiteral("P1"), 2, QStringLiteral("S1"), QStringLiteral("2026-03-02T08:00:00.000"),
            {{QStringLiteral("M2"), 1, 450, {}}});
    const QList<TPriceRow> rows = Read({});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].ResNo, QStringLiteral("GJ-001"));
    EXPECT_EQ(rows[0].Brand, QStringLiteral("早到"));
    EXPECT_EQ(rows[0].Dates, QStringList{QStringLiteral("2026-03-01")});
}

// Which projects count: one line of SN-001 per project, its price the project's mark.
TEST_P(PriceAnalysisTest, OnlyProjectsOfTheScopeThatTheUserMaySee)
{
    Project(QStringLiteral("ID4"), QStringLiteral("PD"), QStringLiteral("ID0"), 1);          // disabled
    Project(QStringLiteral("ID5"), QStringLiteral("PN"), QStringLiteral("ID0"), QVariant()); // DISABLE NULL
    Project(QStringLiteral("ID6"), QStringLiteral("PR"), QStringLiteral("-1"), 0, QStringLiteral("李四;"));
    Project(QStringLiteral("ID7"), QStringLiteral("PW"), QStringLiteral("-1"), 0, QStringLiteral("李四;张三;"));
    Project(QStringLiteral("ID8"), QStringLiteral("PX"), QStringLiteral("-1"), 0, QStringLiteral("张三丰;"));
    Project(QStringLiteral("ID9"), QStringLiteral("PB"), QStringLiteral("-1"), 0, QStringLiteral("李四; 张三 ;"));
    // a sub-project open to everyone below one only 李四 may see
    Project(QStringLiteral("ID10"), QStringLiteral("PH"), QStringLiteral("-1"), 0, QStringLiteral("李四;"));
    Project(QStringLiteral("ID11"), QStringLiteral("PC"), QStringLiteral("ID10"));
    const QList<std::pair<QString, double>> marks = {
        {QStringLiteral("P0"), 1}, {QStringLiteral("P1"), 2},  {QStringLiteral("P2"), 3},  {QStringLiteral("P3"), 4},
        {QStringLiteral("PD"), 5}, {QStringLiteral("PN"), 6},  {QStringLiteral("PR"), 7},  {QStringLiteral("PW"), 8},
        {QStringLiteral("PX"), 9}, {QStringLiteral("PB"), 10}, {QStringLiteral("PH"), 11}, {QStringLiteral("PC"), 12}};
    for (const auto &[proNo, mark] : marks)
        StockIn(proNo, 1, QStringLiteral("S1"), QStringLiteral("2026-03-01T09:00:00.000"),
                {{QStringLiteral("M2"), 1, mark, {}}});
    const struct {
        const char *proNo, *user, *rights;
        QList<double> counted;
    } cases[] = {
        {"P0", "张三", "", {1, 2, 3, 6}}, // the subtree, the disabled project left out, NULL counted as enabled
        {"P1", "张三", "", {2, 3}},       // only below the chosen project
        // every project the user may see: not PR, not "张三丰", PB's " 张三 " with its blanks, not PH but PC below it,
        // open to everyone (the one rule of every module's lists)
        {"", "张三", "", {1, 2, 3, 4, 6, 8, 10, 12}},
        {"", "李四", "", {1, 2, 3, 4, 6, 7, 8, 10, 11, 12}},
        {"PR", "张三", "", {}},           // a project the user may not see, chosen all the same
        {"", "张%", "", {1, 2, 3, 4, 6, 12}}, // a name's "%" is no wildcard: only the projects open to everyone
        // the right "1695" sees every project whatever its browse list, without a chosen project a deleted one's
        // stock-ins too; a longer code holding it does not
        {"", "王五", "1695;", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"PH", "王五", "1695;", {11, 12}},
        {"", "王五", "16951;", {1, 2, 3, 4, 6, 12}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.proNo) + " / " + c.user + " / " + c.rights);
        TPriceSearchRec s;
        s.ProNo = QString::fromUtf8(c.proNo);
        s.Viewer = {QString::fromUtf8(c.user), QString::fromUtf8(c.rights)};
        EXPECT_EQ(Prices(Read(s)), c.counted);
    }
}

// A project tree that loops (P0 below P2 below P1 below P0) still ends, each project counted once.
TEST_P(PriceAnalysisTest, ALoopingProjectTreeEnds)
{
    Exec(QStringLiteral("UPDATE tbProjectInfo SET PARENTID='ID2' WHERE ID='ID0'"));
    for (const auto &[proNo, mark] : QList<std::pair<QString, double>>{{QStringLiteral("P0"), 1},
                                                                       {QStringLiteral("P1"), 2},
                                                                       {QStringLiteral("P2"), 3},
                                                                       {QStringLiteral("P3"), 4}})
        StockIn(proNo, 1, QStringLiteral("S1"), QStringLiteral("2026-03-01T09:00:00.000"),
                {{QStringLiteral("M2"), 1, mark, {}}});
    TPriceSearchRec s;
    s.ProNo = QStringLiteral("P1");
    EXPECT_EQ(Prices(Read(s)), (QList<double>{1, 2, 3}));
}

// The material, category, supplier and period criteria.
TEST_P(PriceAnalysisTest, TheCriteriaNarrowTheLines)
{
    // a category loop C4 <-> C5 with a material in C5
    Category(QStringLiteral("C4"), QStringLiteral("C5"));
    Category(QStringLiteral("C5"), QStringLiteral("C4"));
    Material(QStringLiteral("M5"), QStringLiteral("LP-001"), QStringLiteral("环形料"), QStringLiteral("C5"));
    StockIn(QStringLiteral("P1"), 1, QStringLiteral("S1"), QStringLiteral("2026-03-01T00:00:00.000"),
            {{QStringLiteral("M1"), 1, 11, {}},
             {QStringLiteral("M2"), 1, 21, {}},
             {QStringLiteral("M3"), 1, 31, {}},
             {QStringLiteral("M5"), 1, 51, {}}});
    StockIn(QStringLiteral("P1"), 1, QStringLiteral("S2"), QStringLiteral("2026-03-31T23:59:59.500"),
            {{QStringLiteral("M1"), 1, 12, {}}, {QStringLiteral("M2"), 1, 22, {}}});
    StockIn(QStringLiteral("P1"), 1, QStringLiteral("S2"), QStringLiteral("2026-04-01T00:00:00.000"),
            {{QStringLiteral("M1"), 1, 13, {}}});
    const auto day = [](const char *text) { return QDate::fromString(QString::fromLatin1(text), Qt::ISODate); };
    const struct {
        const char *name;
        TPriceSearchRec search;
        QList<double> prices;
    } cases[] = {
        {"category with a sub-category", {.CategoryId = QStringLiteral("C1")}, {11, 12, 13, 31}},
        {"category without sub-categories", {.CategoryId = QStringLiteral("C2")}, {11, 12, 13}},
        {"a looping category tree", {.CategoryId = QStringLiteral("C4")}, {51}},
        {"name, '%' literal", {.ResName = QStringLiteral("%")}, {31}},
        {"number, '_' literal, case ignored", {.ResNo = QStringLiteral("j_")}, {31}},
        {"number part", {.ResNo = QStringLiteral("sn-")}, {21, 22}},
        {"supplier", {.SupplierId = QStringLiteral("S2")}, {12, 13, 22}},
        {"period to the end of its last day",
         {.Dates = true, .Begin = day("2026-03-01"), .End = day("2026-03-31")},
         {11, 12, 21, 22, 31, 51}},
        {"period without the last second of the day before",
         {.Dates = true, .Begin = day("2026-04-01"), .End = day("2026-04-30")},
         {13}},
        {"dates not ticked",
         {.Dates = false, .Begin = day("2026-04-01"), .End = day("2026-04-01")},
         {11, 12, 13, 21, 22, 31, 51}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Prices(Read(c.search)), c.prices);
    }
}

// Split by supplier: the prices per supplier (two suppliers at one price are two rows); a line whose supplier the
// register does not have lists no price but counts in the average, and a material bought only so has no row.
// Split by project: each project its own rows, number, name and figures.
TEST_P(PriceAnalysisTest, SplitBySupplierAndByProject)
{
    StockIn(QStringLiteral("P1"), 1, QStringLiteral("S1"), QStringLiteral("2026-03-01T09:00:00.000"),
            {{QStringLiteral("M1"), 10, 10, {}}});
    StockIn(QStringLiteral("P2"), 1, QStringLiteral("S2"), QStringLiteral("2026-03-02T09:00:00.000"),
            {{QStringLiteral("M1"), 30, 10, {}}, {QStringLiteral("M1"), 10, 14, {}}});
    StockIn(QStringLiteral("P1"), 1, QStringLiteral("GONE"), QStringLiteral("2026-03-03T09:00:00.000"),
            {{QStringLiteral("M1"), 10, 20, {}}, {QStringLiteral("M2"), 1, 450, {}}});

    TPriceSearchRec bySupplier;
    bySupplier.BySupplier = true;
    const QList<TPriceRow> rows = Read(bySupplier);
    ASSERT_EQ(Materials(rows), QStringList{QStringLiteral("GJ-001")});
    ASSERT_EQ(rows.size(), 3);
    // by supplier name, then price
    EXPECT_EQ(rows[0].Supplier, QStringLiteral("华东建材"));
    EXPECT_DOUBLE_EQ(rows[0].Price, 10);
    EXPECT_EQ(rows[1].Supplier, QStringLiteral("江南水泥"));
    EXPECT_DOUBLE_EQ(rows[1].Price, 10);
    EXPECT_EQ(rows[2].Supplier, QStringLiteral("江南水泥"));
    EXPECT_DOUBLE_EQ(rows[2].Price, 14);
    for (const TPriceRow &r : rows) {
        EXPECT_NEAR(r.AvgPrice, (100.0 + 300 + 140 + 200) / 60, 1e-9);
        EXPECT_DOUBLE_EQ(r.MaxPrice, 20);
    }

    TPriceSearchRec byProject;
    byProject.ByProject = true;
    const QList<TPriceRow> projects = Of(Read(byProject), QStringLiteral("GJ-001"));
    ASSERT_EQ(projects.size(), 4);
    EXPECT_EQ(projects[0].ProName, QStringLiteral("P1工程"));
    EXPECT_EQ(projects[0].Seq, 1);
    EXPECT_EQ(Prices(projects.mid(0, 2)), (QList<double>{10, 20}));
    EXPECT_NEAR(projects[0].AvgPrice, 15, 1e-9);
    EXPECT_EQ(projects[2].ProName, QStringLiteral("P2工程"));
    EXPECT_EQ(projects[2].Seq, 2);
    EXPECT_EQ(Prices(projects.mid(2, 2)), (QList<double>{10, 14}));
    EXPECT_NEAR(projects[2].AvgPrice, 11, 1e-9);
    EXPECT_DOUBLE_EQ(projects[3].MinPrice, 10);
}

INSTANTIATE_TEST_SUITE_P(Backends, PriceAnalysisTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
