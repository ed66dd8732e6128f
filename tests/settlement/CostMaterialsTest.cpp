// The per-material cost analysis against the test's own sums of the stored lines, on both backends: a project tree
// (a parent, its sub-project, a sub-project with a NULL DISABLE, a disabled one and a project apart), every figure
// of every listed material summed here term by term; the worked figures of one material by hand (returns valued
// at their discount with what it gave up apart, the received figure without returns, the mean batch price, a count
// line whose batch lies in two depots counted once; transfers in and opening stock as the ledger books them: a
// transfer in still waiting for its receiver counts nothing, a refused one brings the sender's lines back to the
// sender on the day of the refusal, an opening entry counts as a registration); which materials are listed, with
// and without a period; the text filters with "%" taken literally; the grid with its bands and footers.
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoObject.h"
#include "DB/Engine/IoTable.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "settlement/CostAnalysisMan.h"
#include "settlement/SettlementTestTables.h"
#include "support/TestEnv.h"

#include <functional>

using namespace senvara;
using namespace senvara::settlement;
using platform::TdxTreeList;
using testenv::Backend;

namespace costmaterialstest {

const QDate kMarch(2026, 3, 10);
const QDate kFebruary(2026, 2, 1);

// One kind of document: header, lines, key and date columns.
struct TDocKind {
    const char *header, *lines, *key, *date;
};
const TDocKind kBudget{"tbBudgetPlan", "tbBudgetPlanDetail", "PLANNO", "OPERATORDATE"};
const TDocKind kRequisition{"tbPurchaseRequisition", "tbPurchaseRequisitionDetail", "RECNO", "EDITDATE"};
const TDocKind kPlan{"tbPurchasePlan", "tbPurchasePlanDetail", "PLANNO", "OPERATORDATE"};
const TDocKind kContract{"tbPurchaseContract", "tbPurchaseContractDetail", "CONTRACTNO", "CONTRACTDATE"};
const TDocKind kInLib{"tbInLib", "tbInLibDetail", "INLIBNO", "INLIBDATE"};
const TDocKind kOutLib{"tbOutLib", "tbOutLibDetail", "OUTLIBNO", "OUTLIBDATE"};
const TDocKind kAllocation{"tbAllocation", "tbAllocationDetail", "ALLOCATIONNO", "ALLOCATIONDATE"};
const TDocKind kLoss{"tbLoss", "tbLossDetail", "RECNO", "LOSSDATE"};
const TDocKind kMatReg{"tbMatReg", "tbMatRegDetail", "RECNO", "REGDATE"};
const TDocKind kOpeningEntry{"tbInitStock", "tbInitStockDetail", "RECNO", "REGDATE"};
const TDocKind kCheck{"tbCheck", "tbCheckDetail", "CHECKNO", "BEGINDATE"};

using TColumns = QList<std::pair<QString, QVariant>>;

class CostMaterialsTest : public settlementtest::TTablesTest {
protected:
    CostMaterialsTest()
        : TTablesTest(settlementtest::tgProjects | settlementtest::tgMaterials | settlementtest::tgPurchase |
                      settlementtest::tgRequisitions | settlementtest::tgStockDocuments)
    {}
    void Populate() override { Seed(); }

    void Project(const QString &proNo, const QString &parent, const QVariant &disable, const QString &rights = {})
    {
        ASSERT_TRUE(op.ExecSQL(
            QStringLiteral("INSERT INTO tbProjectInfo (ID,PRONO,NAME,PARENTID,DISABLE,RIGHTS) VALUES (?,?,?,?,?,?)"),
            QVariantList{QString(QStringLiteral("ID") + proNo), proNo, proNo,
                         parent.isEmpty() ? QStringLiteral("-1") : QString(QStringLiteral("ID") + parent), disable,
                         rights}));
    }
    void Material(const QString &id, const QString &resNo, const QString &name, const QString &resType)
    {
        ASSERT_TRUE(op.ExecSQL(
            QStringLiteral("INSERT INTO tbResource (ID,RESNO,NAME,SPEC,UNT,RESTYPE) VALUES (?,?,?,?,?,?)"),
            QVariantList{id, resNo, name, QString(QStringLiteral("规格") + resNo), QStringLiteral("吨"), resType}));
    }
    // A document of the kind in the project on the day, with header columns and one line (line columns beyond
    // RESID, QUANTITY and PRICE).
    void Doc(const TDocKind &k, const QString &proNo, const QDate &day, const TColumns &header, const QString &resId,
             double qty, double price, const TColumns &line = {})
    {
        const QString no = QStringLiteral("D%1").arg(++m_doc);
        QString names = QStringLiteral("ID,PRONO,%1,%2").arg(QLatin1String(k.key), QLatin1String(k.date));
        QVariantList params{db::NewObjectID(), proNo, no,
                            platform::TSqlDialect::DateTimeParam(QDateTime(day, QTime(10, 0)))};
        for (const auto &[name, value] : header) {
            names += QLatin1Char(',') + name;
            params << value;
        }
        QString marks = QStringLiteral("?");
        for (int i = 1; i < params.size(); ++i)
            marks += QStringLiteral(",?");
        ASSERT_TRUE(op.ExecSQL(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(QLatin1String(k.header), names, marks), params));
        const bool count = QLatin1String(k.lines) == QLatin1String("tbCheckDetail");
        const bool requisition = QLatin1String(k.lines) == QLatin1String("tbPurchaseRequisitionDetail");
        names = QStringLiteral("ID,%1,RESID").arg(QLatin1String(k.key));
        params = {db::NewObjectID(), no, resId};
        if (!count) {
            names += QStringLiteral(",QUANTITY");
            params << qty;
            if (!requisition) {
                names += QStringLiteral(",PRICE");
                params << price;
            }
        }
        for (const auto &[name, value] : line) {
            names += QLatin1Char(',') + name;
            params << value;
        }
        marks = QStringLiteral("?");
        for (int i = 1; i < params.size(); ++i)
            marks += QStringLiteral(",?");
        ASSERT_TRUE(op.ExecSQL(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(QLatin1String(k.lines), names, marks), params));
    }
    // The number of the document stored last.
    QString LastNo() const { return QStringLiteral("D%1").arg(m_doc); }
    void Count(const QString &proNo, const QString &resId, double book, double counted, double avgPrice)
    {
        Doc(kCheck, proNo, kMarch, {{"LIBNO", "K1"}}, resId, 0, 0,
            {{"STOCKNUM", book}, {"INVENTORYNUM", counted}, {"AVGPRICE", avgPrice}, {"BATCHNO", "B1"}});
    }
    void Batch(const QString &proNo, const QString &libNo, const QString &batchNo, const QString &resId, double qty,
               double price)
    {
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO tbBatchStock (ID,PRONO,LIBNO,RESID,BATCHNO,QUANTITY,PRICE) "
                                              "VALUES (?,?,?,?,?,?,?)"),
                               {db::NewObjectID(), proNo, libNo, resId, batchNo, qty, price}));
    }

    // P above S (enabled), N (DISABLE NULL) and D (disabled); X stands apart
    void Seed()
    {
        Project("P", "", 0);
        Project("S", "P", 0);
        Project("N", "P", QVariant());
        Project("D", "P", 1);
        Project("X", "", 0, QStringLiteral("张三;"));
        Material("M1", "01", "钢筋", "钢材");
        Material("M2", "02", "水泥", "水泥制品");
        Material("M3", "03", "扎丝", "辅材");
        Material("M4", "04", "木方", "木材");
        Material("M5", "05", "砂", "地材");
        Material("M0", "06", "石子", "地材");
        Material("M7", "07", "50%_减水剂", "外加剂");
        // M1 through the whole chain in P
        Doc(kBudget, "P", kMarch, {}, "M1", 100, 10);
        Doc(kRequisition, "P", kMarch, {}, "M1", 120, 0);
        Doc(kPlan, "P", kMarch, {}, "M1", 90, 11);
        Doc(kContract, "P", kMarch, {}, "M1", 80, 12);
        Doc(kInLib, "P", kMarch, {{"KIND", 1}}, "M1", 50, 10, {{"DISCOUNT", 1}});
        Doc(kInLib, "P", kMarch, {{"KIND", 2}}, "M1", 5, 10, {{"DISCOUNT", 0.9}});
        Doc(kOutLib, "P", kMarch, {{"KIND", 1}}, "M1", 20, 10);
        Doc(kOutLib, "P", kMarch, {{"KIND", 2}}, "M1", 2, 10);
        Doc(kAllocation, "P", kMarch, {{"RECKIND", 1}, {"RECEIVECONFIRM", 1}}, "M1", 3, 10);
        Doc(kLoss, "P", kMarch, {}, "M1", 1, 10);
        Doc(kMatReg, "P", kMarch, {}, "M1", 10, 9);
        Doc(kOpeningEntry, "P", kMarch, {}, "M1", 4, 9);
        // a transfer from X that P has not confirmed yet: nothing in P
        Doc(kAllocation, "X", kMarch, {{"RECKIND", 1}}, "M1", 7, 10);
        Doc(kAllocation, "P", kMarch, {{"RECKIND", 2}, {"RECEIVECONFIRM", 0}, {"RELATIONNO", LastNo()}}, "M1", 7, 10);
        // a transfer of February from S that X refused in March: out of S when sent, back into S when refused
        Doc(kAllocation, "S", kFebruary, {{"RECKIND", 1}}, "M1", 6, 11);
        Doc(kAllocation, "X", kMarch, {{"RECKIND", 2}, {"RECEIVECONFIRM", 2}, {"RELATIONNO", LastNo()}}, "M1", 6, 11);
        // one count line of batch B1; B1 lies in two depots of P
        Count("P", "M1", 7, 6, 10);
        Batch("P", "K1", "B1", "M1", 20, 10);
        Batch("P", "K2", "B1", "M1", 5, 20);
        Batch("P", "K1", "B2", "M1", 0, 30);
        // the sub-project S adds to M1 and brings M2
        Doc(kBudget, "S", kMarch, {}, "M1", 50, 10);
        Doc(kInLib, "S", kMarch, {{"KIND", 1}}, "M1", 30, 12, {{"DISCOUNT", 1}});
        Doc(kAllocation, "S", kMarch, {{"RECKIND", 2}, {"RECEIVECONFIRM", 1}}, "M2", 4, 5);
        Doc(kBudget, "S", kMarch, {}, "M2", 10, 5);
        Count("S", "M2", 2, 5, 5);
        Batch("S", "K1", "B9", "M2", 2.5, 4.1);
        // N (DISABLE NULL) counts, in February
        Doc(kInLib, "N", kFebruary, {{"KIND", 1}}, "M2", 6, 5, {{"DISCOUNT", 1}});
        // M3 only issued: not listed
        Doc(kOutLib, "P", kMarch, {{"KIND", 1}}, "M3", 4, 2);
        // the disabled D and the project apart X count nothing
        Doc(kInLib, "D", kMarch, {{"KIND", 1}}, "M1", 1000, 1, {{"DISCOUNT", 1}});
        Doc(kBudget, "D", kMarch, {}, "M4", 5, 1);
        Doc(kInLib, "X", kMarch, {{"KIND", 1}}, "M1", 777, 1, {{"DISCOUNT", 1}});
        Doc(kBudget, "X", kMarch, {}, "M5", 5, 1);
        // 石子 budgeted only in February (its identifier the first of all, so its rows come first where rows go by
        // identifier: a column of a result takes its type from the first row, which must not cut the fractions of
        // later rows); M7's name holds "%" and "_"; fractions in a contract and a batch
        Doc(kBudget, "P", kFebruary, {}, "M0", 8, 3);
        Doc(kContract, "P", kMarch, {}, "M7", 2.5, 50);
    }

    // Where a figure's lines come from: the kind's lines under the header condition, in the header's project; or,
    // with `via`, the lines of the document the header joins there (`lines` its alias), in that document's project.
    struct TPart {
        TDocKind kind;
        const char *condition = "";
        const char *via = "";
        const char *lines = "A";
    };

    // The test's own sums: quantity and amount of the part's lines of the material in P, S and N, the days given
    // (none: every day) by the header's date.
    std::pair<double, double> Sum(const TPart &part, const QString &resId,
                                  const QString &qty = QStringLiteral("B.QUANTITY"),
                                  const QString &amount = QStringLiteral("B.QUANTITY*B.PRICE"), const QDate &from = {},
                                  const QDate &to = {})
    {
        const TDocKind &k = part.kind;
        QString sql = QStringLiteral("SELECT SUM(%1),SUM(%2) FROM %3 A %4 JOIN %5 B ON %6.%7=B.%7 WHERE %6.PRONO IN "
                                     "(?,?,?) AND B.RESID=?")
                          .arg(qty, amount, QLatin1String(k.header), QLatin1String(part.via), QLatin1String(k.lines),
                               QLatin1String(part.lines), QLatin1String(k.key));
        QVariantList params{QStringLiteral("P"), QStringLiteral("S"), QStringLiteral("N"), resId};
        if (*part.condition)
            sql += QStringLiteral(" AND ") + QLatin1String(part.condition);
        if (from.isValid()) {
            sql += QStringLiteral(" AND A.%1>=? AND A.%1<?").arg(QLatin1String(k.date));
            params << platform::TSqlDialect::DateTimeParam(QDateTime(from, QTime(0, 0)))
                   << platform::TSqlDialect::DateTimeParam(QDateTime(to.addDays(1), QTime(0, 0)));
        }
        std::unique_ptr<platform::TDataSet> ds = op.OpenQuery(sql, params);
        EXPECT_TRUE(ds);
        if (!ds)
            return {};
        ds->First();
        return {ds->Value(0).toDouble(), ds->Value(1).toDouble()};
    }

    // Every figure of the row against the test's own sums.
    void ExpectFigures(const TCostMaterialRow &row, const QDate &from = {}, const QDate &to = {})
    {
        struct Own {
            TCostMaterialColumn qty, amount;
            QList<TPart> parts;
            const char *qtyExpr, *amountExpr;
        };
        const Own own[] = {
            {cmBudgetQty, cmBudgetTotal, {{kBudget}}, "B.QUANTITY", "B.QUANTITY*B.PRICE"},
            {cmReqQty, cmColumnCount, {{kRequisition}}, "B.QUANTITY", "0"},
            {cmPurQty, cmPurTotal, {{kPlan}}, "B.QUANTITY", "B.QUANTITY*B.PRICE"},
            {cmContractQty, cmContractTotal, {{kContract}}, "B.QUANTITY", "B.QUANTITY*B.PRICE"},
            {cmInLibQty, cmInLibTotal, {{kInLib, "A.KIND=1"}}, "B.QUANTITY", "B.QUANTITY*B.PRICE"},
            // a return at what the supplier takes back: its line value times its discount rate (none: the whole)
            {cmReturnQty,
             cmReturnTotal,
             {{kInLib, "A.KIND=2"}},
             "B.QUANTITY",
             "B.QUANTITY*B.PRICE*COALESCE(B.DISCOUNT,1)"},
            {cmReturnQty, cmReturnZkTotal, {{kInLib, "A.KIND=2"}}, "B.QUANTITY", "B.QUANTITY*B.PRICE*(1-B.DISCOUNT)"},
            {cmOutLibQty, cmOutLibTotal, {{kOutLib, "A.KIND=1"}}, "B.QUANTITY", "B.QUANTITY*B.PRICE"},
            {cmBackQty, cmBackTotal, {{kOutLib, "A.KIND=2"}}, "B.QUANTITY", "B.QUANTITY*B.PRICE"},
            // in once the receiver confirmed it (or nobody sent it); a refused one: the sender's lines, back to the
            // sender on the day of the refusal
            {cmInQty,
             cmInTotal,
             {{kAllocation, "A.RECKIND=2 AND (A.RECEIVECONFIRM=1 OR A.RELATIONNO IS NULL OR A.RELATIONNO='')"},
              {kAllocation, "A.RECKIND=2 AND A.RECEIVECONFIRM=2",
               "JOIN tbAllocation O ON O.ALLOCATIONNO=A.RELATIONNO AND O.RECKIND=1", "O"}},
             "B.QUANTITY",
             "B.QUANTITY*B.PRICE"},
            {cmOutQty, cmOutTotal, {{kAllocation, "A.RECKIND=1"}}, "B.QUANTITY", "B.QUANTITY*B.PRICE"},
            {cmLossQty, cmLossTotal, {{kLoss}}, "B.QUANTITY", "B.QUANTITY*B.PRICE"},
            {cmMatRegQty, cmMatRegTotal, {{kMatReg}, {kOpeningEntry}}, "B.QUANTITY", "B.QUANTITY*B.PRICE"},
            {cmCheckQty,
             cmCheckTotal,
             {{kCheck}},
             "B.INVENTORYNUM-B.STOCKNUM",
             "(B.INVENTORYNUM-B.STOCKNUM)*B.AVGPRICE"},
        };
        for (const Own &o : own) {
            double qty = 0, amount = 0;
            for (const TPart &part : o.parts) {
                const auto [q, a] =
                    Sum(part, row.ResID, QLatin1String(o.qtyExpr), QLatin1String(o.amountExpr), from, to);
                qty += q;
                amount += a;
            }
            EXPECT_NEAR(row[o.qty], qty, 1e-9) << row.ResNo.toStdString() << " column " << o.qty;
            if (o.amount != cmColumnCount) {
                EXPECT_NEAR(row[o.amount], amount, 1e-9) << row.ResNo.toStdString() << " column " << o.amount;
            }
        }
        // the stock as it stands, whatever the period
        const QVariantList scope{QStringLiteral("P"), QStringLiteral("S"), QStringLiteral("N"), row.ResID};
        const QString stock = QStringLiteral("FROM tbBatchStock WHERE PRONO IN (?,?,?) AND RESID=?");
        const double stockQty = database.rawValue(QStringLiteral("SELECT SUM(QUANTITY) ") + stock, scope).toDouble();
        const double stockTotal =
            database.rawValue(QStringLiteral("SELECT SUM(QUANTITY*PRICE) ") + stock, scope).toDouble();
        EXPECT_NEAR(row[cmStockQty], stockQty, 1e-9);
        EXPECT_NEAR(row[cmStockTotal], stockTotal, 1e-9);
        // the average price: the plain mean of the batch rows' prices, empty rows too
        EXPECT_NEAR(row[cmAvgPrice], database.rawValue(QStringLiteral("SELECT AVG(PRICE) ") + stock, scope).toDouble(),
                    1e-9);
    }

    QStringList Numbers(const QList<TCostMaterialRow> &rows)
    {
        QStringList numbers;
        for (const TCostMaterialRow &r : rows)
            numbers << r.ResNo;
        return numbers;
    }

    QList<TCostMaterialRow> Analyse(const TSearchRec &search)
    {
        return ReadCostMaterials(&op, CostProjectNumbers(CostProjects(&op, search, {QStringLiteral("王五"), {}})),
                                 search);
    }

    TSearchRec ProjectP() const
    {
        TSearchRec s;
        s.ProjectID = QStringLiteral("IDP");
        s.ProjectNo = QStringLiteral("P");
        return s;
    }

    int m_doc = 0;
};

TEST_P(CostMaterialsTest, EveryFigureIsTheSumOfTheStoredLinesOfTheProjectTree)
{
    const QList<TCostMaterialRow> rows = Analyse(ProjectP());
    // M3 only issued, M4 only in the disabled D and M5 only in X are not listed; 石子 (February) and M7 are
    ASSERT_EQ(Numbers(rows), (QStringList{"01", "02", "06", "07"}));
    for (const TCostMaterialRow &row : rows)
        ExpectFigures(row);

    // M1 worked by hand: S adds its budget and stock-in, D and X add nothing
    const TCostMaterialRow &m1 = rows[0];
    EXPECT_EQ(m1.Name, QStringLiteral("钢筋"));
    EXPECT_DOUBLE_EQ(m1[cmBudgetQty], 150);
    EXPECT_DOUBLE_EQ(m1[cmInLibQty], 80);
    EXPECT_DOUBLE_EQ(m1[cmInLibTotal], 860);
    // a return is worth what the supplier takes back, 5 @ 10 at 90%; what its discount gave up stands apart
    EXPECT_NEAR(m1[cmReturnTotal], 45, 1e-9);
    EXPECT_NEAR(m1[cmReturnZkTotal], 5, 1e-9);
    // the count line of batch B1 counts once, though B1 lies in two depots
    EXPECT_DOUBLE_EQ(m1[cmCheckQty], -1);
    EXPECT_DOUBLE_EQ(m1[cmCheckTotal], -10);
    // batches 20 @ 10, 5 @ 20 and an empty one at 30: 25 in stock; the average price the mean of the three prices,
    // (10 + 20 + 30) / 3, not the stock's 300 / 25
    EXPECT_DOUBLE_EQ(m1[cmStockQty], 25);
    EXPECT_DOUBLE_EQ(m1[cmAvgPrice], 20);
    // registration 10 @ 9 and the opening entry 4 @ 9; in: only the refused 6 @ 11 back in S (P's unconfirmed 7
    // count nothing); out: 3 @ 10 of P and the 6 @ 11 S sent
    EXPECT_DOUBLE_EQ(m1[cmMatRegQty], 14);
    EXPECT_DOUBLE_EQ(m1[cmMatRegTotal], 126);
    EXPECT_DOUBLE_EQ(m1[cmInQty], 6);
    EXPECT_DOUBLE_EQ(m1[cmInTotal], 66);
    EXPECT_DOUBLE_EQ(m1[cmOutQty], 9);
    EXPECT_DOUBLE_EQ(m1[cmOutTotal], 96);
    // received = registration 14 + stock-in 80 + in 6 - out 9 = 91 of 150 (returns to the supplier do not lower
    // it); 126 + 860 + 66 - 96 = 956 of 1500
    EXPECT_NEAR(m1[cmQtyPercent], 91.0 / 150 * 100, 1e-9);
    EXPECT_NEAR(m1[cmTotalPercent], 956.0 / 1500 * 100, 1e-9);
    // 14 + 80 - 20 - 5 + 2 + 6 - 9 - 1 - 1 - 25
    EXPECT_NEAR(m1[cmQtyDiff], 41, 1e-9);
    EXPECT_NEAR(m1[cmTotalDiff], 126 + 860 - 200 - 45 + 20 + 66 - 96 - 10 - 10 - 300, 1e-9);
    // M2: an overage of 3 at 5; no budget-less percentages
    EXPECT_DOUBLE_EQ(rows[1][cmCheckQty], 3);
    EXPECT_DOUBLE_EQ(rows[1][cmCheckTotal], 15);
    EXPECT_DOUBLE_EQ(rows[3][cmQtyPercent], 0);
}

TEST_P(CostMaterialsTest, APeriodBoundsTheDocumentsButNotTheMaterialsNorTheStock)
{
    TSearchRec march = ProjectP();
    march.BeginDate = QDate(2026, 3, 1);
    march.EndDate = QDate(2026, 3, 10);
    const QList<TCostMaterialRow> rows = Analyse(march);
    ASSERT_EQ(Numbers(rows), (QStringList{"01", "02", "06", "07"}));
    for (const TCostMaterialRow &row : rows)
        ExpectFigures(row, march.BeginDate, march.EndDate);
    // M2's stock-in of February in N is out; 石子's February budget leaves it listed with nothing
    EXPECT_DOUBLE_EQ(rows[1][cmInLibQty], 0);
    EXPECT_DOUBLE_EQ(rows[2][cmBudgetQty], 0);
    // documents of the period's last day count all day long (10:00 of 10 March)
    EXPECT_DOUBLE_EQ(rows[0][cmInLibQty], 80);
    // the transfer S sent in February is out of the period, its refusal in March brings it back in it
    EXPECT_DOUBLE_EQ(rows[0][cmOutQty], 3);
    EXPECT_DOUBLE_EQ(rows[0][cmInQty], 6);
    // a period before everything: figures 0, stock as it stands
    TSearchRec january = ProjectP();
    january.BeginDate = QDate(2026, 1, 1);
    january.EndDate = QDate(2026, 1, 31);
    const QList<TCostMaterialRow> none = Analyse(january);
    ASSERT_EQ(none.size(), 4);
    EXPECT_DOUBLE_EQ(none[0][cmBudgetQty], 0);
    EXPECT_DOUBLE_EQ(none[0][cmStockQty], 25);
}

TEST_P(CostMaterialsTest, TheScopeAndTheFiltersDecideTheRows)
{
    struct Case {
        const char *name;
        std::function<void(TSearchRec &)> set;
        QStringList numbers;
    };
    const Case cases[] = {
        // the sub-project S alone roots the tree
        {"sub-project",
         [](TSearchRec &s) { s.ProjectID = QStringLiteral("IDS"), s.ProjectNo = QStringLiteral("S"); },
         {"01", "02"}},
        // no project: every project 王五 may see (not X, which is 张三's)
        {"every project", [](TSearchRec &) {}, {"01", "02", "06", "07"}},
        {"number", [](TSearchRec &s) { s.MaterialNo = QStringLiteral("0"); }, {"01", "02", "06", "07"}},
        {"name", [](TSearchRec &s) { s.MaterialName = QStringLiteral("泥"); }, {"02"}},
        {"category", [](TSearchRec &s) { s.MaterialType = QStringLiteral("地"); }, {"06"}},
        // "%" and "_" are plain characters
        {"percent", [](TSearchRec &s) { s.MaterialName = QStringLiteral("0%_"); }, {"07"}},
        {"percent alone", [](TSearchRec &s) { s.MaterialName = QStringLiteral("%"); }, {"07"}},
        {"underscore", [](TSearchRec &s) { s.MaterialName = QStringLiteral("钢_"); }, {}},
    };
    for (const Case &c : cases) {
        TSearchRec s = ProjectP();
        if (QLatin1String(c.name) == QLatin1String("every project"))
            s = {};
        c.set(s);
        EXPECT_EQ(Numbers(Analyse(s)), c.numbers) << c.name;
    }
    // 张三 sees X too: its stock-in of M1 and its budget of M5 count
    const QList<TCostMaterialRow> all =
        ReadCostMaterials(&op, CostProjectNumbers(CostProjects(&op, {}, {QStringLiteral("张三"), {}})), {});
    EXPECT_EQ(Numbers(all), (QStringList{"01", "02", "05", "06", "07"}));
    EXPECT_DOUBLE_EQ(all[0][cmInLibQty], 80 + 777);
    // no project at all: no rows, nothing read company-wide
    EXPECT_TRUE(ReadCostMaterials(&op, {}, {}).isEmpty());
}

TEST_P(CostMaterialsTest, TheGridShowsTheRowsUnderTheirBandsWithFooters)
{
    TdxTreeList grid;
    SetUpCostMaterialGrid(&grid);
    ASSERT_EQ(grid.columnCount(), int(cmColumnCount));
    EXPECT_EQ(grid.column(cmReturnZkTotal)->caption(), QStringLiteral("退货折扣差"));
    EXPECT_EQ(grid.column(cmReturnZkTotal)->band()->caption(), QStringLiteral("退货"));
    EXPECT_EQ(grid.column(cmCheckQty)->band()->caption(), QStringLiteral("盘点盈/亏"));
    EXPECT_EQ(grid.column(cmTotalDiff)->band()->caption(), QStringLiteral("材料基本信息"));
    FillCostMaterialGrid(&grid, Analyse(ProjectP()));
    ASSERT_EQ(grid.count(), 4);
    EXPECT_EQ(grid.item(0)->text(cmSeq), QStringLiteral("1"));
    EXPECT_EQ(grid.item(3)->text(cmSeq), QStringLiteral("4"));
    EXPECT_EQ(grid.item(0)->text(cmInLibTotal), QStringLiteral("860.000"));
    // the contrast columns are the form's
    EXPECT_TRUE(grid.item(0)->text(cmCompareQty).isEmpty());
    // footers: the bound hooks sum the top-level rows, "0.000"; a column without a footer shows none
    InstallCostGridHooks(&grid, {cmBudgetQty, cmInLibTotal});
    EXPECT_TRUE(grid.isFooterCellShown(cmBudgetQty));
    EXPECT_FALSE(grid.isFooterCellShown(cmReqQty));
    EXPECT_EQ(grid.footerText(cmBudgetQty), QStringLiteral("168.000"));  // 150 + 10 + 8 + 0
    EXPECT_EQ(grid.footerText(cmInLibTotal), QStringLiteral("890.000")); // 860 + 30
    // read-only, keys dropped
    EXPECT_FALSE(grid.canEdit(grid.item(0), cmName));
    QChar key(QLatin1Char('x'));
    grid.OnKeyPress(&grid, key);
    EXPECT_TRUE(key.isNull());
}

INSTANTIATE_TEST_SUITE_P(Backends, CostMaterialsTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
