// The category cost analysis on both backends: a category tree (a material filed under a node with sub-nodes, two
// nodes of one name in different branches, a node whose parent is not in the tree, two nodes that are each
// other's parent) and every kind of document in the projects covered, in a project outside them and on the edges
// of the period, with transfers in still waiting for their receiver and refused ones. Every amount expected comes from
// the test's own statements, which roll a material up to its nodes through a recursive query of the category tree,
// never through the program's readers.
#include "settlement/CostCategories.h"

#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoObject.h"
#include "DB/Engine/IoTable.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "settlement/SettlementTestTables.h"
#include "support/TestEnv.h"

#include <cmath>

using namespace senvara;
using namespace senvara::settlement;
using testenv::Backend;

namespace {

QString L(const char *text)
{
    return QString::fromLatin1(text);
}

// The category tree: ID, parent, name. 钢材 > 钢筋 > 螺纹钢类, 钢材 > 型钢, 钢材 > 其他; 水泥 > 其他; 周转材料 hangs on
// a node the tree does not hold; 甲 and 乙 are each other's parent.
struct TNodeSeed {
    const char *id, *parent, *name;
};
const TNodeSeed kNodes[] = {
    {"N1", "-1", "钢材"},  {"N11", "N1", "钢筋"}, {"N111", "N11", "螺纹钢类"}, {"N12", "N1", "型钢"},
    {"N13", "N1", "其他"}, {"N2", "-1", "水泥"},  {"N21", "N2", "其他"},       {"N3", "GONE", "周转材料"},
    {"L1", "L2", "甲"},    {"L2", "L1", "乙"},
};

// The materials and their nodes ("" none; "N9" a node that does not exist).
struct TMaterialSeed {
    const char *id, *node;
};
const TMaterialSeed kMaterials[] = {
    {"M1", "N111"}, {"M2", "N11"}, {"M3", "N12"}, {"M4", "N13"}, {"M5", "N2"},
    {"M6", "N21"},  {"M7", "N3"},  {"M8", "L1"},  {"M9", ""},    {"M10", "N9"},
};

const QStringList kCovered{QStringLiteral("P0"), QStringLiteral("P1")};

// Every kind of document: header, lines, number and date columns, the header's kind column and value, what the
// test's own statement sums per line.
struct TDocKind {
    const char *header, *lines, *number, *date, *kindColumn;
    int kind;
};
const TDocKind kBudget{"tbBudgetPlan", "tbBudgetPlanDetail", "PLANNO", "OPERATORDATE", nullptr, 0};
const TDocKind kPlan{"tbPurchasePlan", "tbPurchasePlanDetail", "PLANNO", "OPERATORDATE", nullptr, 0};
const TDocKind kContract{"tbPurchaseContract", "tbPurchaseContractDetail", "CONTRACTNO", "CONTRACTDATE", nullptr, 0};
const TDocKind kRegistration{"tbMatReg", "tbMatRegDetail", "RECNO", "REGDATE", nullptr, 0};
const TDocKind kOpeningEntry{"tbInitStock", "tbInitStockDetail", "RECNO", "REGDATE", nullptr, 0};
const TDocKind kStockIn{"tbInLib", "tbInLibDetail", "INLIBNO", "INLIBDATE", "KIND", 1};
const TDocKind kReturn{"tbInLib", "tbInLibDetail", "INLIBNO", "INLIBDATE", "KIND", 2};
const TDocKind kIssue{"tbOutLib", "tbOutLibDetail", "OUTLIBNO", "OUTLIBDATE", "KIND", 1};
const TDocKind kBack{"tbOutLib", "tbOutLibDetail", "OUTLIBNO", "OUTLIBDATE", "KIND", 2};
const TDocKind kLoss{"tbLoss", "tbLossDetail", "RECNO", "LOSSDATE", nullptr, 0};
const TDocKind kTransferIn{"tbAllocation", "tbAllocationDetail", "ALLOCATIONNO", "ALLOCATIONDATE", "RECKIND", 2};
const TDocKind kTransferOut{"tbAllocation", "tbAllocationDetail", "ALLOCATIONNO", "ALLOCATIONDATE", "RECKIND", 1};
const TDocKind kCount{"tbCheck", "tbCheckDetail", "CHECKNO", "BEGINDATE", nullptr, 0};

// What the test sums for each amount of the grid: the kinds of document and the line's value.
struct TExpectedAmount {
    TCategoryAmount amount;
    QList<const TDocKind *> kinds;
    const char *value;
};
const QList<TExpectedAmount> kExpected = {
    {caBudget, {&kBudget}, "B.QUANTITY*B.PRICE"},
    {caPlan, {&kPlan}, "B.QUANTITY*B.PRICE"},
    {caContract, {&kContract}, "B.QUANTITY*B.PRICE"},
    {caRegistration, {&kRegistration, &kOpeningEntry}, "B.QUANTITY*B.PRICE"},
    {caStockIn, {&kStockIn}, "B.QUANTITY*B.PRICE"},
    {caIssue, {&kIssue}, "B.QUANTITY*B.PRICE"},
    {caReturn, {&kReturn}, "B.QUANTITY*B.PRICE"},
    {caReturnDiscount, {&kReturn}, "B.QUANTITY*B.PRICE*(1-COALESCE(B.DISCOUNT,1))"},
    {caReturnToStore, {&kBack}, "B.QUANTITY*B.PRICE"},
    {caLoss, {&kLoss}, "B.QUANTITY*B.PRICE"},
    {caTransferIn, {&kTransferIn}, "B.QUANTITY*B.PRICE"},
    {caTransferOut, {&kTransferOut}, "B.QUANTITY*B.PRICE"},
    {caCount, {&kCount}, "(B.INVENTORYNUM-B.STOCKNUM)*B.AVGPRICE"},
};

class CostCategoriesTest : public settlementtest::TTablesTest {
protected:
    CostCategoriesTest()
        : TTablesTest(settlementtest::tgProjects | settlementtest::tgCategories | settlementtest::tgMaterials |
                      settlementtest::tgPurchase | settlementtest::tgStockDocuments)
    {}
    void Populate() override
    {
        int seq = 0;
        for (const TNodeSeed &n : kNodes)
            Exec("INSERT INTO tbResIndex (ID,PARENTID,NODEID,NODENAME,SEQ) VALUES (?,?,?,?,?)",
                 {L(n.id), L(n.parent), L(n.id), QString::fromUtf8(n.name), seq++});
        for (const TMaterialSeed &m : kMaterials)
            Exec("INSERT INTO tbResource (ID,RESNO,NAME,RESINDEXID,RESTYPE) VALUES (?,?,?,?,?)",
                 {L(m.id), QString(QStringLiteral("NO-") + L(m.id)), L(m.id), L(m.node), L(m.node)});
        // a material removed from the library (blank number) has documents too
        Exec("INSERT INTO tbResource (ID,RESNO,NAME,RESINDEXID) VALUES (?,?,?,?)",
             {L("M11"), QString(), L("M11"), L("N111")});
        SeedDocuments();
    }

    void Exec(const char *sql, const QVariantList &params)
    {
        ASSERT_TRUE(op.ExecSQL(QString::fromUtf8(sql), params)) << sql;
    }

    // One document of one line.
    void Doc(const TDocKind &k, const QString &proNo, const QDateTime &at, const QString &resId, double qty,
             double price, double discount = 1, double counted = 0)
    {
        const QString no = QStringLiteral("D%1").arg(++m_doc);
        QString names = QStringLiteral("ID,PRONO,%1,%2").arg(QLatin1String(k.number), QLatin1String(k.date));
        QString marks = QStringLiteral("?,?,?,?");
        QVariantList params{db::NewObjectID(), proNo, no, platform::TSqlDialect::DateTimeParam(at)};
        if (k.kindColumn) {
            names += QLatin1Char(',') + QLatin1String(k.kindColumn);
            marks += QStringLiteral(",?");
            params << k.kind;
        }
        if (&k == &kTransferIn) {
            // received, with no paired transfer out: in stock as it stands
            names += QStringLiteral(",RECEIVECONFIRM");
            marks += QStringLiteral(",?");
            params << 1;
        }
        ASSERT_TRUE(op.ExecSQL(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(QLatin1String(k.header), names, marks), params));
        if (&k == &kCount) {
            ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO tbCheckDetail (ID,CHECKNO,RESID,STOCKNUM,INVENTORYNUM,"
                                                  "AVGPRICE,BATCHNO) VALUES (?,?,?,?,?,?,?)"),
                                   {db::NewObjectID(), no, resId, qty, counted, price, QStringLiteral("PC1")}));
            return;
        }
        QString lineNames = QStringLiteral("ID,%1,RESID,QUANTITY,PRICE").arg(QLatin1String(k.number));
        QVariantList lineParams{db::NewObjectID(), no, resId, qty, price};
        if (&k == &kReturn || &k == &kStockIn) {
            lineNames += QStringLiteral(",DISCOUNT");
            lineParams << discount;
        }
        QString lineMarks = QStringLiteral("?,?,?,?,?");
        if (lineParams.size() == 6)
            lineMarks += QStringLiteral(",?");
        ASSERT_TRUE(op.ExecSQL(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(QLatin1String(k.lines), lineNames, lineMarks),
            lineParams));
    }

    // A transfer out of `from` on `sent` and its transfer in to `to` on `received`, RECEIVECONFIRM `confirm`.
    void PairedTransfer(const QString &from, const QDateTime &sent, const QString &to, const QDateTime &received,
                        int confirm, const QString &resId, double qty, double price)
    {
        Doc(kTransferOut, from, sent, resId, qty, price);
        const QString outNo = QStringLiteral("D%1").arg(m_doc);
        const QString no = QStringLiteral("D%1").arg(++m_doc);
        Exec("INSERT INTO tbAllocation (ID,PRONO,ALLOCATIONNO,ALLOCATIONDATE,RECKIND,RECEIVECONFIRM,RELATIONNO) "
             "VALUES (?,?,?,?,?,?,?)",
             {db::NewObjectID(), to, no, platform::TSqlDialect::DateTimeParam(received), 2, confirm, outNo});
        Exec("INSERT INTO tbAllocationDetail (ID,ALLOCATIONNO,RESID,QUANTITY,PRICE) VALUES (?,?,?,?,?)",
             {db::NewObjectID(), no, resId, qty, price});
    }

    // Projects: P0 with P1 below it (covered), P2 below P0 (disabled, not covered), P3 another project. Every
    // material gets a document of every kind in P0 and P1 in the middle of March, on the first day at 00:00, on the
    // last day at 23:59:59, on the day after at 00:00 and in February, and one in P2 and P3 each; a transfer from
    // P3 that P0 has not confirmed and one sent by P1 in February that P3 refused in March; batch stock rows,
    // several of them sharing the counted batch.
    void SeedDocuments()
    {
        Exec("INSERT INTO tbProjectInfo (ID,PRONO,NAME,PARENTID,DISABLE) VALUES (?,?,?,?,?)",
             {L("I0"), L("P0"), L("P0"), L("-1"), 0});
        Exec("INSERT INTO tbProjectInfo (ID,PRONO,NAME,PARENTID) VALUES (?,?,?,?)",
             {L("I1"), L("P1"), L("P1"), L("I0")});
        Exec("INSERT INTO tbProjectInfo (ID,PRONO,NAME,PARENTID,DISABLE) VALUES (?,?,?,?,?)",
             {L("I2"), L("P2"), L("P2"), L("I0"), 1});
        Exec("INSERT INTO tbProjectInfo (ID,PRONO,NAME,PARENTID,DISABLE) VALUES (?,?,?,?,?)",
             {L("I3"), L("P3"), L("P3"), L("-1"), 0});
        const QList<const TDocKind *> kinds = {&kBudget,     &kPlan,        &kContract, &kRegistration, &kOpeningEntry,
                                               &kStockIn,    &kReturn,      &kIssue,    &kBack,         &kLoss,
                                               &kTransferIn, &kTransferOut, &kCount};
        const QList<QDateTime> dates = {
            QDateTime(QDate(2026, 3, 15), QTime(10, 0)), QDateTime(QDate(2026, 3, 1), QTime(0, 0)),
            QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59, 500)), QDateTime(QDate(2026, 4, 1), QTime(0, 0)),
            QDateTime(QDate(2026, 2, 10), QTime(9, 0))};
        int n = 0;
        QStringList ids;
        for (const TMaterialSeed &m : kMaterials)
            ids << QString::fromLatin1(m.id);
        ids << QStringLiteral("M11");
        for (const QString &id : ids) {
            for (const TDocKind *k : kinds) {
                for (int d = 0; d < dates.size(); ++d) {
                    ++n;
                    const QString pro = (n % 3 == 0) ? QStringLiteral("P1") : QStringLiteral("P0");
                    const double qty = 1 + n % 7, price = 10 + n % 11, discount = (n % 2) ? 0.9 : 1;
                    Doc(*k, pro, dates[d], id, qty, price, discount, qty + (n % 5) - 2);
                }
                Doc(*k, QStringLiteral("P2"), dates[0], id, 1000, 1000, 0.5, 3);
                Doc(*k, QStringLiteral("P3"), dates[0], id, 1000, 1000, 0.5, 3);
            }
            PairedTransfer(L("P3"), dates[0], L("P0"), dates[0], 0, id, 70, 3 + n % 5);
            PairedTransfer(L("P1"), dates[4], L("P3"), dates[0], 2, id, 60, 4 + n % 7);
            for (const auto &[pro, lib] :
                 {std::pair{"P0", "K1"}, {"P1", "K1"}, {"P1", "K2"}, {"P2", "K1"}, {"P3", "K1"}})
                Exec("INSERT INTO tbBatchStock (ID,PRONO,LIBNO,RESID,BATCHNO,QUANTITY,PRICE) VALUES (?,?,?,?,?,?,?)",
                     {db::NewObjectID(), L(pro), L(lib), id, L("PC1"), 2 + (++n % 4), 7 + n % 3});
        }
    }

    // The test's own figures per node: with `own` only the node's own materials, otherwise those of every node
    // below it too (the recursive query of the tree; UNION ends the loop of 甲 and 乙).
    QHash<QString, TCategoryAmounts> Expected(const QDate &begin, const QDate &end, bool own, const QString &name = {})
    {
        QHash<QString, TCategoryAmounts> result;
        const QString anc =
            own ? QStringLiteral("WITH ANC(NODE,ANC) AS (SELECT ID,ID FROM tbResIndex) ")
                : QStringLiteral("WITH RECURSIVE ANC(NODE,ANC) AS (SELECT ID,ID FROM tbResIndex UNION SELECT X.NODE,"
                                 "I.PARENTID FROM ANC X JOIN tbResIndex I ON I.ID=X.ANC) ");
        const auto add = [&](TCategoryAmount amount, const QString &from, const QString &value, QString where,
                             QVariantList params) {
            QString sql =
                anc + QStringLiteral("SELECT X.ANC,SUM(%1) FROM %2 JOIN tbResource R ON R.ID=B.RESID AND "
                                     "R.RESNO<>'' JOIN tbResIndex OWNNODE ON OWNNODE.ID=R.RESINDEXID JOIN ANC "
                                     "X ON X.NODE=R.RESINDEXID WHERE %3")
                          .arg(value, from, where);
            if (!name.isEmpty()) {
                sql += QStringLiteral(" AND OWNNODE.NODENAME=?");
                params << name;
            }
            sql += QStringLiteral(" GROUP BY X.ANC");
            std::unique_ptr<platform::TDataSet> ds = op.OpenQuery(sql, params);
            EXPECT_TRUE(ds) << sql.toStdString();
            if (!ds)
                return;
            for (ds->First(); !ds->Eof(); ds->Next())
                result[ds->Value(0).toString().trimmed()][amount] += ds->Value(1).toDouble();
        };
        for (const TExpectedAmount &e : kExpected)
            for (const TDocKind *k : e.kinds) {
                QString where = QStringLiteral("A.PRONO IN (?,?)");
                QVariantList params{kCovered[0], kCovered[1]};
                if (k->kindColumn) {
                    where += QStringLiteral(" AND A.%1=?").arg(QLatin1String(k->kindColumn));
                    params << k->kind;
                }
                // a transfer in stands in stock once its receiver confirmed it, or when nobody sent it
                if (k == &kTransferIn)
                    where += QStringLiteral(" AND (A.RECEIVECONFIRM=1 OR A.RELATIONNO IS NULL OR A.RELATIONNO='')");
                if (begin.isValid()) {
                    where += QStringLiteral(" AND A.%1>=? AND A.%1<?").arg(QLatin1String(k->date));
                    params << platform::TSqlDialect::DateTimeParam(begin.startOfDay())
                           << platform::TSqlDialect::DateTimeParam(end.addDays(1).startOfDay());
                }
                add(e.amount,
                    QStringLiteral("%1 A JOIN %2 B ON A.%3=B.%3")
                        .arg(QLatin1String(k->header), QLatin1String(k->lines), QLatin1String(k->number)),
                    QLatin1String(e.value), where, params);
            }
        {
            // a refused transfer in: the sender's lines come back to the sender on the day of the refusal
            QString where = QStringLiteral("O.PRONO IN (?,?) AND A.RECKIND=2 AND A.RECEIVECONFIRM=2");
            QVariantList params{kCovered[0], kCovered[1]};
            if (begin.isValid()) {
                where += QStringLiteral(" AND A.ALLOCATIONDATE>=? AND A.ALLOCATIONDATE<?");
                params << platform::TSqlDialect::DateTimeParam(begin.startOfDay())
                       << platform::TSqlDialect::DateTimeParam(end.addDays(1).startOfDay());
            }
            add(caTransferIn,
                QStringLiteral("tbAllocation A JOIN tbAllocation O ON O.ALLOCATIONNO=A.RELATIONNO AND O.RECKIND=1 "
                               "JOIN tbAllocationDetail B ON B.ALLOCATIONNO=O.ALLOCATIONNO"),
                QStringLiteral("B.QUANTITY*B.PRICE"), where, params);
        }
        // the stock as it stands, never bounded by the period
        add(caStock, QStringLiteral("tbBatchStock B"), QStringLiteral("B.QUANTITY*B.PRICE"),
            QStringLiteral("B.PRONO IN (?,?) AND B.QUANTITY<>0"), {kCovered[0], kCovered[1]});
        return result;
    }

    // Runs the analysis and compares every row's amounts with the test's own figures; the captions listed.
    QStringList CheckRows(const QDate &begin, const QDate &end, int level, const QString &name = {})
    {
        TCategoryQuery q;
        q.ProNos = kCovered;
        q.Begin = begin;
        q.End = end;
        q.Level = level;
        q.NodeName = name;
        const QList<TCategoryRow> rows = ReadCategoryRows(&op, q);
        const QHash<QString, TCategoryAmounts> rolled = Expected(begin, end, false, name);
        const QHash<QString, TCategoryAmounts> own = Expected(begin, end, true, name);
        QStringList captions;
        for (const TCategoryRow &r : rows) {
            captions << r.Caption();
            const TCategoryAmounts expected = (r.Own ? own : rolled).value(r.NodeID);
            for (int a = 0; a < caAmountCount; ++a)
                EXPECT_NEAR(r.Amounts[size_t(a)], expected[size_t(a)], 1e-6)
                    << r.Caption().toStdString() << " amount " << a << " level " << level;
        }
        return captions;
    }

    int m_doc = 0;
};

QString U(const char *text)
{
    return QString::fromUtf8(text);
}

TEST_P(CostCategoriesTest, EveryNodeHoldsItsMaterialsAndThoseOfEveryNodeBelowIt)
{
    // (level, period, node name filter, the rows listed); the amounts of every row are checked against the test's
    // own statements whatever the case
    struct Case {
        int level;
        bool period;
        const char *name;
        QStringList captions;
    };
    const QList<Case> cases = {
        // no level: the leaves, and the own row of 钢筋 (M2 filed directly under it) before its sub-node; 周转材料
        // hangs on a node the tree does not hold and stands on top; 甲 and 乙 loop and no top node reaches them
        {-1,
         false,
         "",
         {U("钢筋（本级）"), U("螺纹钢类"), U("型钢"), U("其他"), U("水泥（本级）"), U("其他"), U("周转材料")}},
        {-1,
         true,
         "",
         {U("钢筋（本级）"), U("螺纹钢类"), U("型钢"), U("其他"), U("水泥（本级）"), U("其他"), U("周转材料")}},
        {1, false, "", {U("钢材"), U("水泥"), U("周转材料")}},
        {1, true, "", {U("钢材"), U("水泥"), U("周转材料")}},
        {2, true, "", {U("钢筋"), U("型钢"), U("其他"), U("其他")}},
        // deeper than a branch: that branch lists nothing
        {3, true, "", {U("螺纹钢类")}},
        {5, false, "", {}},
        // a node's name: only the materials filed under a node of exactly that name, rolled up all the same
        {1, true, "其他", {U("钢材"), U("水泥")}},
        {-1, false, "其他", {U("其他"), U("其他")}},
        {2, false, "钢筋", {U("钢筋")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " period " << c.period << " name " << c.name);
        const QDate begin = c.period ? QDate(2026, 3, 1) : QDate(), end = c.period ? QDate(2026, 3, 31) : QDate();
        EXPECT_EQ(CheckRows(begin, end, c.level, U(c.name)), c.captions);
    }
}

TEST_P(CostCategoriesTest, ParentIsOwnPlusDescendantsAndTheFormulasHold)
{
    TCategoryQuery q;
    q.ProNos = kCovered;
    q.Begin = QDate(2026, 3, 1);
    q.End = QDate(2026, 3, 31);
    const QList<TCategoryRow> leaves = ReadCategoryRows(&op, q);
    q.Level = 1;
    const QList<TCategoryRow> tops = ReadCategoryRows(&op, q);
    ASSERT_FALSE(tops.isEmpty());
    // 钢材 is the sum of the rows listed below it (钢筋's own row, 螺纹钢类, 型钢, 其他): nothing lost, nothing twice
    TCategoryAmounts sum{};
    for (const TCategoryRow &r : leaves)
        if (r.NodeID.startsWith(QLatin1String("N1")))
            for (int a = 0; a < caAmountCount; ++a)
                sum[size_t(a)] += r.Amounts[size_t(a)];
    for (int a = 0; a < caAmountCount; ++a)
        EXPECT_NEAR(tops[0].Amounts[size_t(a)], sum[size_t(a)], 1e-6) << a;
    // every amount of 钢材 is there to be seen
    for (int a = 0; a < caAmountCount; ++a)
        EXPECT_NE(tops[0].Amounts[size_t(a)], 0) << a;

    // 实际使用 and 对账值 of a worked node
    TCategoryAmounts a{};
    a[caRegistration] = 100;
    a[caStockIn] = 500;
    a[caIssue] = 300;
    a[caReturn] = 50;
    a[caReturnDiscount] = 5;
    a[caReturnToStore] = 20;
    a[caLoss] = 10;
    a[caTransferIn] = 40;
    a[caTransferOut] = 30;
    a[caCount] = -8;
    a[caStock] = 200;
    EXPECT_DOUBLE_EQ(ActualUse(a), 300 - 20 + 10 + 8);
    EXPECT_DOUBLE_EQ(Reconciliation(a), 100 + 500 - 300 - 50 + 20 - 10 + 40 - 30 - 8 - 200);
}

TEST_P(CostCategoriesTest, NoProjectsReadNothing)
{
    TCategoryQuery q;
    EXPECT_TRUE(ReadCategoryRows(&op, q).isEmpty());
    q.ProNos = QStringList{QStringLiteral("  ")};
    EXPECT_TRUE(ReadCategoryRows(&op, q).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, CostCategoriesTest, testenv::AllBackends(), testenv::BackendName);

// The roll-up by itself, on trees no statement is needed for.
TEST(CostCategoryRollUp, LoopsEndAndLevelsListTheirDepth)
{
    const QList<TCategoryNode> tree = {
        {"A", "-1", "A"}, {"B", "A", "B"}, {"C", "B", "C"}, {"D", "C", "D"}, {"E", "D", "E"},
        {"F", "E", "F"},  {"X", "Y", "X"}, {"Y", "X", "Y"}, {"S", "S", "S"},
    };
    TCategoryAmounts one{};
    one[caStockIn] = 1;
    TCategoryAmounts ten{};
    ten[caStockIn] = 10;
    const QHash<QString, TCategoryAmounts> own = {{"F", one}, {"B", ten}, {"X", one}, {"S", one}};
    // depth 1..5 each list one node with the amounts of all below it; F lies at depth 6
    const double expected[] = {11, 11, 1, 1, 1};
    for (int level = 1; level <= 5; ++level) {
        const QList<TCategoryRow> rows = RollUpCategories(tree, own, level);
        ASSERT_EQ(rows.size(), 1) << level;
        EXPECT_EQ(rows[0].Depth, level);
        EXPECT_DOUBLE_EQ(rows[0].Amounts[caStockIn], expected[level - 1]) << level;
    }
    // leaves: F, and B's own row before it
    const QList<TCategoryRow> leaves = RollUpCategories(tree, own, -1);
    ASSERT_EQ(leaves.size(), 2);
    EXPECT_EQ(leaves[0].Caption(), QStringLiteral("B（本级）"));
    EXPECT_DOUBLE_EQ(leaves[0].Amounts[caStockIn], 10);
    EXPECT_EQ(leaves[1].NodeID, QStringLiteral("F"));
    EXPECT_EQ(leaves[1].Depth, 6);
}

} // namespace
