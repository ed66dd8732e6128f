// The company project cost summary and the material costs on both backends, every figure against the same figures
// worked out here from the list of documents stored (never through the program's readers).
// The summary: every amount of every project, own and with its sub-projects, without a period and over a month whose
// edges documents sit on; a count line whose batch two batch-stock rows share counts once; transfers in as the
// ledger books them (one waiting for its receiver counts nothing, a refused one brings the sender's lines back to
// the sender on the day of the refusal) and opening entries as registrations; a disabled project and
// one the user may not see add nothing to their parent, a NULL DISABLE is enabled; a chosen sub-project roots the
// tree.
// The material costs: per project, per category and per material over the visible projects or a picked one, by
// depot, handler and maker; the worked example (cost 50), a transfer that costs nothing, an overage that lowers the
// cost.
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoObject.h"
#include "DB/Engine/IoTable.h"
#include "platform/data/SqlDialect.h"
#include "settlement/CostProjectSum.h"
#include "settlement/MaterialCostsForm.h"
#include "settlement/SettlementTestTables.h"
#include "support/TestEnv.h"

#include <QMap>
#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

using namespace senvara;
using namespace senvara::settlement;
using testenv::Backend;

namespace {

enum class Kind {
    Budget,
    Plan,
    Contract,
    StockIn,
    Return,
    Issue,
    ReturnToStore,
    Loss,
    TransferIn,
    TransferOut,
    Registration,
    Count,
    Batch,
    // transfers in paired with the transfer out listed just before them: still waiting for the receiver, refused
    PendingTransferIn,
    RefusedTransferIn,
    OpeningEntry
};

// One stored document of one line (a batch: one batch-stock row). A count: qty is the book quantity, `other` the
// counted quantity, price the count line's price. A stock-in: `other` is the document's fees (its total is the
// line's value plus them). A return: `other` is the discount rate.
struct Doc {
    Kind kind;
    const char *proNo;
    const char *at;
    double qty, price, other = 0;
    const char *resId = "M1";
    const char *batch = "";
    const char *lib = "K1";   // the line's depot (a count: the count's)
    const char *handler = ""; // HANDLED (a count: WORKERS)
    const char *maker = "";   // OPUSER
};

// 顶 P0 above P1 (above P11), the disabled PD, PN (DISABLE NULL) and PH (李四 only); Q0 another top project.
QList<Doc> Docs()
{
    QList<Doc> docs;
    const char *projects[] = {"P0", "P1", "P11", "PD", "PN", "PH", "Q0"};
    int n = 0;
    for (const char *p : projects) {
        const double k = ++n; // every project's amounts differ
        docs << Doc{Kind::Budget, p, "2026-03-05T09:00:00", 10 * k, 100}
             << Doc{Kind::Plan, p, "2026-02-28T23:59:59", 8 * k, 101}
             << Doc{Kind::Contract, p, "2026-03-01T00:00:00", 7 * k, 102}
             << Doc{Kind::StockIn, p, "2026-03-10T09:00:00", 6 * k, 50, 30 + k}
             << Doc{Kind::StockIn, p, "2026-04-01T00:00:00", 2, 55, 7}
             << Doc{Kind::Return, p, "2026-03-31T23:59:59", k, 50, 0.9}
             << Doc{Kind::Issue, p, "2026-03-11T09:00:00", 4 * k, 50}
             << Doc{Kind::Issue, p, "2026-01-11T09:00:00", 3, 48}
             << Doc{Kind::ReturnToStore, p, "2026-03-12T09:00:00", k, 50}
             << Doc{Kind::Loss, p, "2026-03-13T09:00:00", 0.5 * k, 50}
             << Doc{Kind::TransferIn, p, "2026-03-14T09:00:00", 2 * k, 49}
             << Doc{Kind::TransferOut, p, "2026-03-15T09:00:00", k, 49}
             << Doc{Kind::Registration, p, "2026-03-01T00:00:00", 5, 40 + k}
             // book 7, counted 6 and book 3, counted 5 at 50: 2 x 50 - 1 x 50 = +50 net overage
             << Doc{Kind::Count, p, "2026-03-20T09:00:00", 7, 50, 6, "M1", "B1"}
             << Doc{Kind::Count, p, "2026-03-21T09:00:00", 3, 50, 5, "M2", "B2"}
             // the counted batch B1 stands in two batch-stock rows (two depots): the count line still counts once
             << Doc{Kind::Batch, p, "", 4 * k, 50, 0, "M1", "B1"} << Doc{Kind::Batch, p, "", 3, 52, 0, "M1", "B1"}
             << Doc{Kind::Batch, p, "", 0, 99, 0, "M2", "B2"};
    }
    // a registration that comes to nothing shows nothing; so does a stock that comes to nothing
    docs << Doc{Kind::Registration, "P11", "2026-03-02T09:00:00", -5, 41} << Doc{Kind::Batch, "P11", "", -15, 1};
    // a transfer from Q0 that P0 has not confirmed: out of Q0, nothing in P0; one P1 sent in February that Q0 refused
    // in March: out of P1, back into P1 in March, nothing in Q0; opening entries in P1 (March) and PN (February)
    docs << Doc{Kind::TransferOut, "Q0", "2026-03-16T09:00:00", 9, 47}
         << Doc{Kind::PendingTransferIn, "P0", "2026-03-16T09:00:00", 9, 47}
         << Doc{Kind::TransferOut, "P1", "2026-02-20T09:00:00", 4, 46}
         << Doc{Kind::RefusedTransferIn, "Q0", "2026-03-18T09:00:00", 4, 46}
         << Doc{Kind::OpeningEntry, "P1", "2026-03-03T09:00:00", 3, 44}
         << Doc{Kind::OpeningEntry, "PN", "2026-02-27T09:00:00", 2, 45};
    return docs;
}

QDateTime At(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// ---- the figures worked out from the list ----

struct Expected {
    double figures[TProjectCosts::kFigures] = {};
    bool any[3] = {};
    double &at(TProjectSumColumn c) { return figures[c - pcBudget]; }
    double actual() const
    {
        const auto f = [this](TProjectSumColumn c) { return figures[c - pcBudget]; };
        return f(pcIssue) - f(pcReturnToStore) + f(pcLoss) - f(pcCount);
    }
};

Expected Own(const QString &proNo, const QDate &begin, const QDate &end)
{
    Expected e;
    double registered = 0, stockQty = 0;
    const QList<Doc> docs = Docs();
    for (int i = 0; i < docs.size(); ++i) {
        const Doc &d = docs[i];
        // a refused transfer in brings the lines of the transfer out before it back to their sender
        const Doc &lines = d.kind == Kind::RefusedTransferIn ? docs[i - 1] : d;
        if (QString::fromLatin1(lines.proNo) != proNo)
            continue;
        if (d.kind == Kind::Batch) {
            e.at(pcStock) += d.qty * d.price;
            stockQty += d.qty;
            continue;
        }
        if (begin.isValid() &&
            (At(d.at) < QDateTime(begin, QTime(0, 0)) || At(d.at) >= QDateTime(end.addDays(1), QTime(0, 0))))
            continue;
        const double value = lines.qty * lines.price;
        switch (d.kind) {
        case Kind::Budget: e.at(pcBudget) += value, e.any[0] = true; break;
        case Kind::Plan: e.at(pcPlan) += value, e.any[1] = true; break;
        case Kind::Contract: e.at(pcContract) += value, e.any[2] = true; break;
        case Kind::StockIn: e.at(pcStockIn) += value, e.at(pcStockInFee) += d.other; break;
        case Kind::Return: e.at(pcReturn) += value, e.at(pcReturnDiscount) += value * (1 - d.other); break;
        case Kind::Issue: e.at(pcIssue) += value; break;
        case Kind::ReturnToStore: e.at(pcReturnToStore) += value; break;
        case Kind::Loss: e.at(pcLoss) += value; break;
        case Kind::TransferIn:
        case Kind::RefusedTransferIn: e.at(pcTransferIn) += value; break;
        case Kind::PendingTransferIn: break; // not in stock until the receiver confirms it
        case Kind::TransferOut: e.at(pcTransferOut) += value; break;
        case Kind::Registration:
        case Kind::OpeningEntry: e.at(pcRegistration) += value, registered += d.qty; break;
        case Kind::Count: e.at(pcCount) += (d.other - d.qty) * d.price; break;
        case Kind::Batch: break;
        }
    }
    if (std::abs(registered) < 1e-9)
        e.at(pcRegistration) = 0;
    if (std::abs(stockQty) < 1e-9)
        e.at(pcStock) = 0;
    return e;
}

void AddTo(Expected &sum, const Expected &part)
{
    for (int i = 0; i < TProjectCosts::kFigures; ++i)
        sum.figures[i] += part.figures[i];
    for (int i = 0; i < 3; ++i)
        sum.any[i] = sum.any[i] || part.any[i];
}

// The project tree, the document tables and the materials of both readers' tests; each test stores its documents.
class CostDocsTest : public settlementtest::TTablesTest {
protected:
    CostDocsTest()
        : TTablesTest(settlementtest::tgProjects | settlementtest::tgMaterials | settlementtest::tgPurchase |
                      settlementtest::tgStockDocuments)
    {}
    void Populate() override
    {
        for (const auto &[id, resNo, name, type] :
             {std::tuple{"M1", "GJ-1", "螺纹钢", "钢材"}, std::tuple{"M2", "SN-1", "水泥", "水泥"},
              std::tuple{"M3", "YG-1", "圆钢", "钢材"}})
            Insert(QStringLiteral("tbResource"), {{"ID", QString::fromLatin1(id)},
                                                  {"RESNO", QString::fromLatin1(resNo)},
                                                  {"NAME", QString::fromUtf8(name)},
                                                  {"RESTYPE", QString::fromUtf8(type)}});
        Project("P0", "-1", 0, "", 1);
        Project("P1", "P0", 0, "", 1);
        Project("P11", "P1", 0, "", 1);
        Project("PD", "P0", 1, "", 2);
        Project("PN", "P0", QVariant(), "", 3);
        Project("PH", "P0", 0, "李四;", 4);
        Project("Q0", "-1", 0, "", 2);
    }

    void StoreAll(const QList<Doc> &docs)
    {
        int n = 0;
        for (const Doc &d : docs)
            Store(++n, d);
    }

    void Project(const char *proNo, const char *parent, const QVariant &disable, const char *rights, int seq)
    {
        ASSERT_TRUE(settlementtest::AddProject(op, proNo, parent, disable, rights, seq));
    }

    void Insert(const QString &table, const QList<std::pair<QString, QVariant>> &values)
    {
        QStringList names, marks;
        QVariantList params;
        for (const auto &[name, value] : values) {
            names << name;
            marks << QStringLiteral("?");
            params << value;
        }
        ASSERT_TRUE(op.ExecSQL(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(','), marks.join(',')), params))
            << table.toStdString();
    }

    void Store(int n, const Doc &d)
    {
        const QString proNo = QString::fromLatin1(d.proNo), resId = QString::fromLatin1(d.resId);
        const QString number = QStringLiteral("N%1").arg(n);
        if (d.kind == Kind::Batch) {
            Insert(QStringLiteral("tbBatchStock"), {{"ID", db::NewObjectID()},
                                                    {"PRONO", proNo},
                                                    {"LIBNO", QStringLiteral("K%1").arg(n)},
                                                    {"RESID", resId},
                                                    {"BATCHNO", QString::fromLatin1(d.batch)},
                                                    {"QUANTITY", d.qty},
                                                    {"PRICE", d.price}});
            return;
        }
        struct Tables {
            const char *header, *lines, *key, *date, *kindColumn;
            int kind;
        };
        Tables t{};
        switch (d.kind) {
        case Kind::Budget: t = {"tbBudgetPlan", "tbBudgetPlanDetail", "PLANNO", "OPERATORDATE", nullptr, 0}; break;
        case Kind::Plan: t = {"tbPurchasePlan", "tbPurchasePlanDetail", "PLANNO", "OPERATORDATE", nullptr, 0}; break;
        case Kind::Contract:
            t = {"tbPurchaseContract", "tbPurchaseContractDetail", "CONTRACTNO", "CONTRACTDATE", nullptr, 0};
            break;
        case Kind::StockIn: t = {"tbInLib", "tbInLibDetail", "INLIBNO", "INLIBDATE", "KIND", 1}; break;
        case Kind::Return: t = {"tbInLib", "tbInLibDetail", "INLIBNO", "INLIBDATE", "KIND", 2}; break;
        case Kind::Issue: t = {"tbOutLib", "tbOutLibDetail", "OUTLIBNO", "OUTLIBDATE", "KIND", 1}; break;
        case Kind::ReturnToStore: t = {"tbOutLib", "tbOutLibDetail", "OUTLIBNO", "OUTLIBDATE", "KIND", 2}; break;
        case Kind::Loss: t = {"tbLoss", "tbLossDetail", "RECNO", "LOSSDATE", nullptr, 0}; break;
        case Kind::TransferIn:
        case Kind::PendingTransferIn:
        case Kind::RefusedTransferIn:
            t = {"tbAllocation", "tbAllocationDetail", "ALLOCATIONNO", "ALLOCATIONDATE", "RECKIND", 2};
            break;
        case Kind::TransferOut:
            t = {"tbAllocation", "tbAllocationDetail", "ALLOCATIONNO", "ALLOCATIONDATE", "RECKIND", 1};
            break;
        case Kind::Registration: t = {"tbMatReg", "tbMatRegDetail", "RECNO", "REGDATE", nullptr, 0}; break;
        case Kind::OpeningEntry: t = {"tbInitStock", "tbInitStockDetail", "RECNO", "REGDATE", nullptr, 0}; break;
        case Kind::Count: t = {"tbCheck", "tbCheckDetail", "CHECKNO", "BEGINDATE", nullptr, 0}; break;
        case Kind::Batch: break;
        }
        QList<std::pair<QString, QVariant>> header = {
            {"ID", db::NewObjectID()},
            {"PRONO", proNo},
            {QLatin1String(t.key), number},
            {QLatin1String(t.date), platform::TSqlDialect::DateTimeParam(At(d.at))}};
        if (t.kindColumn)
            header.append({QLatin1String(t.kindColumn), t.kind});
        if (d.kind == Kind::TransferIn)
            header.append({QStringLiteral("RECEIVECONFIRM"), 1});
        // paired with the transfer out stored just before
        if (d.kind == Kind::PendingTransferIn || d.kind == Kind::RefusedTransferIn)
            header.append({{QStringLiteral("RECEIVECONFIRM"), d.kind == Kind::PendingTransferIn ? 0 : 2},
                           {QStringLiteral("RELATIONNO"), QStringLiteral("N%1").arg(n - 1)}});
        if (d.kind == Kind::StockIn || d.kind == Kind::Return)
            header.append({QStringLiteral("TOTALMONEY"), d.qty * d.price + (d.kind == Kind::StockIn ? d.other : 0)});
        if (d.kind == Kind::Count)
            header.append({QStringLiteral("LIBNO"), QString::fromLatin1(d.lib)});
        if (*d.handler)
            header.append({d.kind == Kind::Count ? QStringLiteral("WORKERS") : QStringLiteral("HANDLED"),
                           QString::fromUtf8(d.handler)});
        if (*d.maker)
            header.append({QStringLiteral("OPUSER"), QString::fromUtf8(d.maker)});
        Insert(QLatin1String(t.header), header);
        QList<std::pair<QString, QVariant>> line = {
            {"ID", db::NewObjectID()}, {QLatin1String(t.key), number}, {"RESID", resId}};
        if (d.kind != Kind::Count && d.kind > Kind::Contract)
            line.append({QStringLiteral("LIBNO"), QString::fromLatin1(d.lib)});
        if (d.kind == Kind::Count) {
            line.append({{"STOCKNUM", d.qty},
                         {"INVENTORYNUM", d.other},
                         {"AVGPRICE", d.price},
                         {"BATCHNO", QString::fromLatin1(d.batch)}});
        } else {
            line.append({{"QUANTITY", d.qty}, {"PRICE", d.price}});
            if (d.kind == Kind::Return)
                line.append({QStringLiteral("DISCOUNT"), d.other});
        }
        Insert(QLatin1String(t.lines), line);
    }
};

class CostProjectSumTest : public CostDocsTest {
protected:
    void SetUp() override
    {
        CostDocsTest::SetUp();
        if (!HasFatalFailure() && !IsSkipped())
            StoreAll(Docs());
    }

    // The summary's tree for the criteria, seen by 王五 (no rights: PH is hidden).
    QList<TProjectSumRow> Tree(const TSearchRec &search)
    {
        const QList<TCostProject> projects = CostProjects(&op, search, {QStringLiteral("王五"), QString()});
        TProjectCostQuery query;
        query.ProNos = CostProjectNumbers(projects);
        query.Begin = search.BeginDate;
        query.End = search.EndDate;
        return BuildProjectTree(projects, ReadProjectCosts(&op, query));
    }
};

// Every figure of a row: own and total against the list, the total as own plus the rows below it.
void ExpectRow(const TProjectSumRow &row, const QDate &begin, const QDate &end, Expected &total)
{
    const QString proNo = row.Project.ProNo;
    SCOPED_TRACE(proNo.toStdString());
    const Expected own = Own(proNo, begin, end);
    total = own;
    for (const TProjectSumRow &child : row.Children) {
        Expected sub;
        ExpectRow(child, begin, end, sub);
        AddTo(total, sub);
    }
    for (int c = pcBudget; c <= pcStock; ++c) {
        EXPECT_NEAR(row.Own.Figures[c - pcBudget], own.figures[c - pcBudget], 1e-6) << "own column " << c;
        EXPECT_NEAR(row.Total.Figures[c - pcBudget], total.figures[c - pcBudget], 1e-6) << "total column " << c;
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(row.Total.Any[i], total.any[i]) << "document kind " << i;
    EXPECT_NEAR(row.Total.ActualUse(), total.actual(), 1e-6);
}

QStringList Numbers(const QList<TProjectSumRow> &rows)
{
    QStringList numbers;
    for (const TProjectSumRow &r : rows) {
        numbers << r.Project.ProNo;
        for (const QString &n : Numbers(r.Children))
            numbers << r.Project.ProNo + QLatin1Char('/') + n;
    }
    return numbers;
}

} // namespace

TEST_P(CostProjectSumTest, EveryAmountIsTheProjectsOwnPlusItsPlacedSubProjects)
{
    struct Case {
        const char *title;
        const char *rootId; // "" every visible project
        QDate begin, end;
        QStringList tree;
    };
    const QStringList company = {"P0", "P0/P1", "P0/P1/P11", "P0/PN", "Q0"};
    const Case cases[] = {
        {"every date", "", {}, {}, company},
        // the edges: 02-28 23:59:59 and 04-01 00:00 lie outside, 03-01 00:00 and 03-31 23:59:59 inside
        {"March", "", QDate(2026, 3, 1), QDate(2026, 3, 31), company},
        {"a sub-project roots the tree", "IDP1", {}, {}, {"P1", "P1/P11"}},
        {"a sub-project over March", "IDP1", QDate(2026, 3, 1), QDate(2026, 3, 31), {"P1", "P1/P11"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        TSearchRec search;
        search.ProjectID = QString::fromLatin1(c.rootId);
        search.BeginDate = c.begin;
        search.EndDate = c.end;
        const QList<TProjectSumRow> rows = Tree(search);
        ASSERT_EQ(Numbers(rows), c.tree);
        for (const TProjectSumRow &row : rows) {
            Expected total;
            ExpectRow(row, c.begin, c.end, total);
        }
    }
}

TEST_P(CostProjectSumTest, WorkedFiguresOfOneProject)
{
    // P11 (k = 3) over March: the fee 33, the return 3 x 50 at 90 % gives up 15, the count +50 (each line once
    // although its batch has two stock rows), the registrations come to nothing, the stock to nothing
    TSearchRec search;
    search.ProjectID = QStringLiteral("IDP11");
    search.BeginDate = QDate(2026, 3, 1);
    search.EndDate = QDate(2026, 3, 31);
    const QList<TProjectSumRow> rows = Tree(search);
    ASSERT_EQ(rows.size(), 1);
    const TProjectCosts &c = rows[0].Total;
    EXPECT_DOUBLE_EQ(c.At(pcBudget), 3000);
    EXPECT_FALSE(c.Any[1]); // the plan lies before the month
    EXPECT_DOUBLE_EQ(c.At(pcContract), 21 * 102);
    EXPECT_DOUBLE_EQ(c.At(pcStockIn), 900);
    EXPECT_DOUBLE_EQ(c.At(pcStockInFee), 33);
    EXPECT_DOUBLE_EQ(c.At(pcReturn), 150);
    EXPECT_NEAR(c.At(pcReturnDiscount), 15, 1e-9);
    EXPECT_DOUBLE_EQ(c.At(pcCount), 50);
    EXPECT_DOUBLE_EQ(c.At(pcRegistration), 0);
    EXPECT_DOUBLE_EQ(c.At(pcStock), 0);
    // 600 issued - 150 back + 75 lost - 50 found over
    EXPECT_DOUBLE_EQ(c.ActualUse(), 475);
}

INSTANTIATE_TEST_SUITE_P(Backends, CostProjectSumTest, testenv::AllBackends(), testenv::BackendName);

// ---- the material costs ----

namespace {

// March 2026, on the same tree (王五 sees P0, P1, P11, PN and Q0):
//   P1   螺纹钢 M1: issued 10 at 5, 2 back to the store, 1 lost, counted 6 of a book 7 at 5 (cost 50), 3 transferred
//        out (no cost); 水泥 M2 in depot K2: issued 100 at 1 and lost 100 at 1 (200); 圆钢 M3: only transferred out
//   P11  螺纹钢: counted 5 of a book 3 at 5 (an overage: -10)
//   PH   (hidden) 螺纹钢 issued 1000 at 1;  Q0  水泥 issued 7 in March, 5 on each side of it
QList<Doc> CostDocs()
{
    return {
        {Kind::Issue, "P1", "2026-03-10T09:00:00", 10, 5, 0, "M1", "", "K1", "王五", "张三"},
        {Kind::ReturnToStore, "P1", "2026-03-11T09:00:00", 2, 5, 0, "M1", "", "K1", "赵六", "张三"},
        {Kind::Loss, "P1", "2026-03-12T09:00:00", 1, 5, 0, "M1", "", "K1", "赵六", "李四"},
        {Kind::Count, "P1", "2026-03-13T09:00:00", 7, 5, 6, "M1", "B1", "K1", "王五", "李四"},
        {Kind::TransferOut, "P1", "2026-03-14T09:00:00", 3, 5, 0, "M1", "", "K1", "王五", "张三"},
        {Kind::Issue, "P1", "2026-03-15T09:00:00", 100, 1, 0, "M2", "", "K2", "赵六", "张三"},
        {Kind::Loss, "P1", "2026-03-16T09:00:00", 100, 1, 0, "M2", "", "K2", "赵六", "张三"},
        {Kind::TransferOut, "P1", "2026-03-17T09:00:00", 4, 2, 0, "M3", "", "K1", "赵六", "张三"},
        {Kind::Count, "P11", "2026-03-18T09:00:00", 3, 5, 5, "M1", "B2", "K1", "", "张三"},
        {Kind::Issue, "PH", "2026-03-19T09:00:00", 1000, 1, 0, "M1"},
        {Kind::Issue, "Q0", "2026-02-28T23:59:59", 5, 1, 0, "M2"},
        {Kind::Issue, "Q0", "2026-03-31T23:59:59", 7, 1, 0, "M2"},
        {Kind::Issue, "Q0", "2026-04-01T00:00:00", 5, 1, 0, "M2"},
    };
}

// The figures of a material worked out from the list: 领料, 返料, 调出, 损耗 (quantity, amount), the count's net
// shortage (quantity, amount) and whether a line of it lies in the period.
struct MaterialCost {
    double issue[2] = {}, back[2] = {}, out[2] = {}, loss[2] = {}, shortage[2] = {};
    bool listed = false;
    double qty() const { return issue[0] - back[0] + loss[0] + shortage[0]; }
    double amount() const { return issue[1] - back[1] + loss[1] + shortage[1]; }
};

struct CostCase {
    const char *title;
    const char *project; // picked ("" none)
    const char *lib, *handler, *maker;
};

QHash<QString, MaterialCost> WorkedCosts(const QStringList &projects, const CostCase &c, bool byPeople)
{
    QHash<QString, MaterialCost> costs;
    for (const Doc &d : CostDocs()) {
        const QDateTime t = At(d.at);
        if (!projects.contains(QString::fromLatin1(d.proNo)) || t < QDateTime(QDate(2026, 3, 1), QTime(0, 0)) ||
            t >= QDateTime(QDate(2026, 4, 1), QTime(0, 0)) || (*c.lib && QLatin1String(d.lib) != QLatin1String(c.lib)))
            continue;
        if (byPeople &&
            ((*c.handler && QString::fromUtf8(d.handler) != QString::fromUtf8(c.handler)) ||
             (*c.maker && d.kind != Kind::Count && QString::fromUtf8(d.maker) != QString::fromUtf8(c.maker))))
            continue;
        MaterialCost &m = costs[QString::fromLatin1(d.resId)];
        m.listed = true;
        double *into = nullptr;
        double q = d.qty;
        switch (d.kind) {
        case Kind::Issue: into = m.issue; break;
        case Kind::ReturnToStore: into = m.back; break;
        case Kind::TransferOut: into = m.out; break;
        case Kind::Loss: into = m.loss; break;
        case Kind::Count: into = m.shortage, q = d.qty - d.other; break;
        default: break;
        }
        into[0] += q;
        into[1] += q * d.price;
    }
    return costs;
}

QString TypeOf(const QString &resId)
{
    return resId == QLatin1String("M2") ? QStringLiteral("水泥") : QStringLiteral("钢材");
}

class MaterialCostsTest : public CostDocsTest {
protected:
    void SetUp() override
    {
        CostDocsTest::SetUp();
        if (!HasFatalFailure() && !IsSkipped())
            StoreAll(CostDocs());
    }
};

} // namespace

TEST_P(MaterialCostsTest, EveryViewFollowsTheDocumentsOfTheVisibleProjects)
{
    const CostCase cases[] = {
        {"every visible project", "", "", "", ""},
        {"the picked project alone", "P1", "", "", ""},
        {"one depot (counts by the count's depot)", "", "K2", "", ""},
        // the handler (a count: who counted) and the maker narrow the per-material view only; a count is not
        // narrowed by its maker
        {"a handler", "", "", "王五", ""},
        {"a maker", "", "", "", "张三"},
    };
    for (const CostCase &c : cases) {
        SCOPED_TRACE(c.title);
        TSearchRec search;
        search.ProjectNo = QString::fromLatin1(c.project);
        search.DepotNo = QString::fromLatin1(c.lib);
        search.HandlerName = QString::fromUtf8(c.handler);
        search.MakerName = QString::fromUtf8(c.maker);
        search.BeginDate = QDate(2026, 3, 1);
        search.EndDate = QDate(2026, 3, 31);
        QList<TCostProject> projects = CostProjects(&op, search, {QStringLiteral("王五"), QString()});
        if (*c.project)
            projects = {projects.first()};
        const QStringList proNos = CostProjectNumbers(projects);
        ASSERT_EQ(proNos, *c.project ? QStringList{"P1"} : QStringList({"P0", "P1", "P11", "PN", "Q0"}));

        // per project: every project given, with its own cost
        const QList<TProjectCostRow> perProject = ReadProjectMaterialCosts(&op, projects, search);
        ASSERT_EQ(perProject.size(), proNos.size());
        for (const TProjectCostRow &row : perProject) {
            double expected = 0;
            for (const MaterialCost &m : WorkedCosts({row.ProNo}, c, false))
                expected += m.amount();
            EXPECT_NEAR(row.Total, expected, 1e-9) << row.ProNo.toStdString();
        }
        // per category
        QMap<QString, double> types;
        const QHash<QString, MaterialCost> all = WorkedCosts(proNos, c, false);
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            types[TypeOf(it.key())] += it->amount();
        const QList<TCategoryCostRow> perType = ReadCategoryMaterialCosts(&op, proNos, search);
        ASSERT_EQ(perType.size(), types.size());
        for (const TCategoryCostRow &row : perType)
            EXPECT_NEAR(row.Total, types.value(row.ResType, -1), 1e-9) << row.ResType.toStdString();
        // no project for a viewer of every project: every project's documents, the deleted PD's and the hidden
        // PH's too
        if (!*c.project) {
            QMap<QString, double> everywhere;
            const QHash<QString, MaterialCost> any = WorkedCosts({"P0", "P1", "P11", "PD", "PN", "PH", "Q0"}, c, false);
            for (auto it = any.cbegin(); it != any.cend(); ++it)
                everywhere[TypeOf(it.key())] += it->amount();
            const QList<TCategoryCostRow> every = ReadCategoryMaterialCosts(&op, std::nullopt, search);
            ASSERT_EQ(every.size(), everywhere.size());
            for (const TCategoryCostRow &row : every)
                EXPECT_NEAR(row.Total, everywhere.value(row.ResType, -1), 1e-9) << row.ResType.toStdString();
        }
        // per material
        const QHash<QString, MaterialCost> worked = WorkedCosts(proNos, c, true);
        const QList<TFigureRow> rows = ReadMaterialCosts(&op, proNos, search);
        QStringList listed;
        for (const TFigureRow &row : rows) {
            SCOPED_TRACE(row.ResNo.toStdString());
            listed << row.ResID;
            const MaterialCost m = worked.value(row.ResID);
            const double net[2] = {m.shortage[0], m.shortage[1]};
            const bool shortage = net[0] > 0;
            const QList<double> expected = {m.issue[0],
                                            m.issue[1],
                                            m.back[0],
                                            m.back[1],
                                            m.out[0],
                                            m.out[1],
                                            m.loss[0],
                                            m.loss[1],
                                            shortage ? 0 : -net[0],
                                            shortage ? 0 : -net[1],
                                            shortage ? net[0] : 0,
                                            shortage ? net[1] : 0,
                                            m.qty(),
                                            m.qty() == 0 ? 0 : m.amount() / m.qty(),
                                            m.amount()};
            ASSERT_EQ(row.Figures.size(), expected.size());
            for (int i = 0; i < expected.size(); ++i)
                EXPECT_NEAR(row.Figures[i], expected[i], 1e-9) << "figure " << i;
        }
        QStringList expectedListed;
        for (auto it = worked.cbegin(); it != worked.cend(); ++it)
            if (it->listed)
                expectedListed << it.key();
        std::sort(expectedListed.begin(), expectedListed.end());
        EXPECT_EQ(listed, expectedListed);
    }
}

TEST_P(MaterialCostsTest, TheWorkedExampleCostsFiftyInEveryView)
{
    TSearchRec search;
    search.ProjectNo = QStringLiteral("P1");
    search.MaterialType = QStringLiteral("钢");
    search.BeginDate = QDate(2026, 3, 1);
    search.EndDate = QDate(2026, 3, 31);
    const QList<TCostProject> projects = CostProjects(&op, search, {QStringLiteral("王五"), QString()}).mid(0, 1);
    // 10 x 5 - 2 x 5 + 1 x 5 + 1 x 5; the transfer out costs nothing; 水泥's issue and loss of 100 each add up
    const QList<TProjectCostRow> perProject = ReadProjectMaterialCosts(&op, projects, search);
    ASSERT_EQ(perProject.size(), 1);
    EXPECT_DOUBLE_EQ(perProject[0].Total, 250);
    const QList<TCategoryCostRow> perType = ReadCategoryMaterialCosts(&op, QStringList{"P1"}, search);
    ASSERT_EQ(perType.size(), 1);
    EXPECT_EQ(perType[0].ResType, QStringLiteral("钢材"));
    EXPECT_DOUBLE_EQ(perType[0].Total, 50);
    search.MaterialType.clear();
    const QList<TCategoryCostRow> both = ReadCategoryMaterialCosts(&op, QStringList{"P1"}, search);
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both[0].ResType, QStringLiteral("水泥"));
    EXPECT_DOUBLE_EQ(both[0].Total, 200);
    const QList<TFigureRow> rows = ReadMaterialCosts(&op, QStringList{"P1"}, search);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].ResNo, QStringLiteral("GJ-1"));
    EXPECT_DOUBLE_EQ(rows[0].Figures[mkTotalQty - mkIssueQty], 10);
    EXPECT_DOUBLE_EQ(rows[0].Figures[mkAvgPrice - mkIssueQty], 5);
    EXPECT_DOUBLE_EQ(rows[0].Figures[mkTotalMoney - mkIssueQty], 50);
    EXPECT_DOUBLE_EQ(rows[0].Figures[mkShortQty - mkIssueQty], 1);
    // 圆钢, moved only by a transfer out: listed with nothing consumed
    EXPECT_EQ(rows[2].ResNo, QStringLiteral("YG-1"));
    EXPECT_DOUBLE_EQ(rows[2].Figures[mkOutQty - mkIssueQty], 4);
    EXPECT_DOUBLE_EQ(rows[2].Figures[mkTotalMoney - mkIssueQty], 0);
    // P11's overage lowers its cost and shows under 盘盈 with positive figures
    search.ProjectNo = QStringLiteral("P11");
    const QList<TFigureRow> over = ReadMaterialCosts(&op, QStringList{"P11"}, search);
    ASSERT_EQ(over.size(), 1);
    EXPECT_DOUBLE_EQ(over[0].Figures[mkOverQty - mkIssueQty], 2);
    EXPECT_DOUBLE_EQ(over[0].Figures[mkOverTotal - mkIssueQty], 10);
    EXPECT_DOUBLE_EQ(over[0].Figures[mkTotalMoney - mkIssueQty], -10);
}

INSTANTIATE_TEST_SUITE_P(Backends, MaterialCostsTest, testenv::AllBackends(), testenv::BackendName);
