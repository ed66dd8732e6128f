// The document line search on both backends, over documents of every kind stored by hand in a project tree (a
// sub-project, a disabled one, another project): the kinds in their order with the texts their rows show, the
// project and its subtree, the conditions a kind cannot meet, the supplier picked or typed (also one whose
// identifier names no supplier), typed "%" and "_" taken literally, exact and fuzzy texts, the half-open days, a
// quote in a value, and kinds whose tables the database does not have yet. Over the same documents: the tracking
// window's variant of the search (the open project, a supplier by name) and the material flow of a tracked document
// (every stage of its materials in its project, against the stored rows).
#include "reports/queries/MatFlowSum.h"
#include "reports/queries/RecDetailSearch.h"

#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoObject.h"
#include "DB/Engine/IoTable.h"
#include "basedata/materials/ResourceTable.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "lease/LeaseTables.h"
#include "purchase/BudgetPlanTables.h"
#include "purchase/PurchaseContractTables.h"
#include "purchase/PurchasePlanTables.h"
#include "purchase/PurchaseRequisitionTables.h"
#include "sales/SaleTables.h"
#include "shell/ShellNumbers.h"
#include "stock/count/CountTables.h"
#include "stock/count/MatRegTables.h"
#include "stock/direct/DirectInOutTable.h"
#include "stock/in/InLibTable.h"
#include "ledger/LedgerTables.h"
#include "stock/out/OutLibTable.h"
#include "stock/transfer/AllocationTable.h"
#include "stock/transfer/LossTable.h"
#include "support/MasterData.h"
#include "support/TestEnv.h"

#include <QMap>
#include <QSet>
#include <functional>

using namespace senvara;
using namespace senvara::queries;
using testenv::Backend;

namespace recdetailsearchtest {

QDateTime At(int month, int day, int h = 9, int m = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(h, m));
}

// One stored line as the search shows it: 单据类型 and number.
using Shown = std::pair<QString, QString>;

class RecDetailSearchTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(database);
        QString error;
        ASSERT_TRUE(op.ConnectTo(database.connectionString(), &error)) << error.toStdString();
        ASSERT_TRUE(MakeTables());
        Store();
    }

    template <class T>
    bool Make()
    {
        return db::TIoTable::Create<T>(&op)->Open(QStringLiteral("1=0"));
    }
    virtual bool MakeTables()
    {
        return Make<organisation::TProjectInfoTable>() && Make<materials::TResourceTable>() &&
               Make<purchase::TBudgetPlanTable>() && Make<purchase::TBudgetPlanDetailTable>() &&
               Make<purchase::TPurchaseRequisitionTable>() && Make<purchase::TPurchaseRequisitionDetailTable>() &&
               Make<purchase::TPurChasePlanTable>() && Make<purchase::TPurchasePlanDetailTable>() &&
               Make<purchase::TPurchaseContractTable>() && Make<purchase::TPurchaseContractDetailTable>() &&
               Make<stockin::TInLibTable>() && Make<stockin::TInLibDetailTable>() && Make<out::TOutLibTable>() &&
               Make<out::TOutLibDetailTable>() && Make<transfer::TAllocationTable>() &&
               Make<transfer::TAllocationDetailTable>() && Make<transfer::TLossTable>() &&
               Make<transfer::TLossDetailTable>() && Make<direct::TDirectInOutTable>() &&
               Make<direct::TDirectInOutDetailTable>() && Make<count::TCheckTable>() &&
               Make<count::TCheckDetailTable>() && Make<count::TMatRegTable>() && Make<count::TMatRegDetailTable>();
    }

    void Insert(const QString &table, const QList<std::pair<QString, QVariant>> &values)
    {
        ASSERT_TRUE(testenv::InsertRow(op, table, values)) << table.toStdString();
    }

    // A document: header (number column, number, project, date column, date, more), one line (material, qty,
    // price, more).
    void Doc(const char *header, const char *lines, const char *key, const char *no, const char *proNo,
             const char *dateColumn, const QDateTime &date, QList<std::pair<QString, QVariant>> more, const char *resId,
             double qty, double price, QList<std::pair<QString, QVariant>> lineMore = {}, bool priced = true)
    {
        const QString number = QString::fromUtf8(no);
        more.prepend({QString::fromLatin1(dateColumn), platform::TSqlDialect::DateTimeParam(date)});
        more.prepend({QStringLiteral("PRONO"), QString::fromUtf8(proNo)});
        more.prepend({QString::fromLatin1(key), number});
        more.prepend({QStringLiteral("ID"), db::NewObjectID()});
        Insert(QString::fromLatin1(header), more);
        lineMore.prepend({QStringLiteral("QUANTITY"), qty});
        if (priced)
            lineMore.prepend({QStringLiteral("PRICE"), price});
        lineMore.prepend({QStringLiteral("RESID"), QString::fromLatin1(resId)});
        lineMore.prepend({QString::fromLatin1(key), number});
        lineMore.prepend({QStringLiteral("ID"), db::NewObjectID()});
        Insert(QString::fromLatin1(lines), lineMore);
    }

    virtual void Store()
    {
        for (const auto &[id, no, parent, disable] : QList<std::tuple<const char *, const char *, const char *, int>>{
                 {"ID0", "P0", "-1", 0}, {"ID1", "P1", "ID0", 0}, {"ID2", "P2", "ID0", 1}, {"IDX", "PX", "-1", 0}})
            Insert(QStringLiteral("tbProjectInfo"),
                   {{"ID", id},
                    {"PRONO", no},
                    {"NAME", QString(QString::fromUtf8("工程") + QString::fromUtf8(no))},
                    {"PARENTID", parent},
                    {"DISABLE", disable}});
        for (const auto &[id, no, name, type] :
             QList<std::tuple<const char *, const char *, const char *, const char *>>{
                 {"M1", "GJ-01", "螺纹钢", "钢材"},
                 {"M2", "SN_1%", "水泥", "水泥"},
                 {"M3", "SNX1A", "O'Neil 砂", "砂石"}})
            Insert(QStringLiteral("tbResource"), {{"ID", id},
                                                  {"RESNO", QString::fromUtf8(no)},
                                                  {"NAME", QString::fromUtf8(name)},
                                                  {"RESTYPE", QString::fromUtf8(type)}});
        const auto in = [this](const char *no, const char *proNo, int kind, const QVariant &partyA, const QDateTime &d,
                               const char *supplierId, const char *supplier, const char *resId, double qty,
                               double discount = 1) {
            Doc("tbInLib", "tbInLibDetail", "INLIBNO", no, proNo, "INLIBDATE", d,
                {{"KIND", kind},
                 {"PARTYAMAT", partyA},
                 {"SUPPLIERSID", supplierId},
                 {"SUPPLIERSNAME", QString::fromUtf8(supplier)}},
                resId, qty, 100, {{"LIBNO", "K1"}, {"DISCOUNT", discount}});
        };
        const auto out = [this](const char *no, const char *proNo, int kind, int partyA, const char *resId) {
            Doc("tbOutLib", "tbOutLibDetail", "OUTLIBNO", no, proNo, "OUTLIBDATE", At(3, 12),
                {{"KIND", kind},
                 {"PARTYAMAT", partyA},
                 {"MATSTAFF", QStringLiteral("张三")},
                 {"DEPARTMENT", QStringLiteral("一队")},
                 {"SITE", QStringLiteral("一层")}},
                resId, 4, 100, {{"LIBNO", "K2"}, {"LOCATION", QStringLiteral("柱")}});
        };
        Doc("tbBudgetPlan", "tbBudgetPlanDetail", "PLANNO", "YS1", "P0", "OPERATORDATE", At(3, 1), {}, "M1", 10, 100);
        Doc("tbPurchaseRequisition", "tbPurchaseRequisitionDetail", "RECNO", "SQ1", "P0", "EDITDATE", At(3, 1), {},
            "M1", 5, 0, {}, false);
        Doc("tbPurChasePlan", "tbPurchasePlanDetail", "PLANNO", "CG1", "P0", "OPERATORDATE", At(3, 1), {}, "M1", 8, 90,
            {{"SUPPLIER", QStringLiteral("宝钢")}});
        Doc("tbPurchaseContract", "tbPurchaseContractDetail", "CONTRACTNO", "HT1", "P0", "EDITDATE", At(3, 2),
            {{"SUPPLIERID", "S1"}, {"SUPPLIERNAME", QStringLiteral("宝钢")}}, "M1", 6, 95);
        in("RK1", "P0", 1, 0, At(3, 10), "S1", "宝钢", "M1", 20);
        // bought without the flag, from a supplier that is no longer stored, late on the last day
        in("RK2", "P1", 1, QVariant(), At(3, 31, 23, 30), "GONE", "旧供应商", "M2", 3);
        in("JG1", "P0", 1, 1, At(3, 10), "S1", "宝钢", "M1", 7);
        in("TH1", "P0", 2, 0, At(4, 1, 0, 0), "S1", "宝钢", "M1", 2, 0.9);
        in("JT1", "P0", 2, 1, At(3, 10), "S1", "宝钢", "M3", 1);
        out("LL1", "P0", 1, 0, "M1");
        out("FL1", "P0", 2, 0, "M1");
        out("JL1", "P0", 1, 1, "M1");
        out("JF1", "P0", 2, 1, "M1");
        Doc("tbAllocation", "tbAllocationDetail", "ALLOCATIONNO", "DC1", "P0", "ALLOCATIONDATE", At(3, 5),
            {{"RECKIND", 1}}, "M1", 1, 100, {{"LIBNO", "K1"}});
        Doc("tbAllocation", "tbAllocationDetail", "ALLOCATIONNO", "DR1", "P1", "ALLOCATIONDATE", At(3, 5),
            {{"RECKIND", 2}}, "M1", 1, 100, {{"LIBNO", "K3"}});
        Doc("tbDirectInOut", "tbDirectInOutDetail", "INOUTNO", "ZJ1", "P0", "INLIBDATE", At(3, 6),
            {{"SUPPLIERID", "S1"}, {"SUPPLIERNAME", QStringLiteral("宝钢")}, {"MATSTAFF", QStringLiteral("张三")}},
            "M1", 2, 100, {{"LIBNO", "K1"}});
        Doc("tbLoss", "tbLossDetail", "RECNO", "SH1", "P0", "LOSSDATE", At(3, 7), {}, "M1", 1, 100, {{"LIBNO", "K1"}});
        Doc("tbCheck", "tbCheckDetail", "CHECKNO", "PD1", "P0", "BEGINDATE", At(3, 8), {{"LIBNO", "K1"}}, "M1", 0, 0,
            {{"STOCKNUM", 10.0}, {"INVENTORYNUM", 9.0}, {"AVGPRICE", 50.0}}, false);
        Doc("tbMatReg", "tbMatRegDetail", "RECNO", "QC1", "P0", "REGDATE", At(3, 9), {}, "M1", 3, 100,
            {{"LIBNO", "K1"}});
        // never in P0's scope: the disabled sub-project's and the other project's
        in("RK8", "P2", 1, 0, At(3, 10), "S1", "宝钢", "M1", 1);
        in("RK9", "PX", 1, 0, At(3, 10), "S1", "宝钢", "M1", 1);
    }

    // The lines found, in the order handed on.
    QList<Shown> Find(const TSearchInfo &info, bool fuzzy = false)
    {
        QList<Shown> found;
        TSearchOptions options;
        options.Fuzzy = fuzzy;
        SearchKinds(&op, info, options, [&found](const TDetailKind &kind, platform::TDataSet &rows) {
            for (rows.First(); !rows.Eof(); rows.Next())
                found.append({QString::fromUtf8(kind.recType), rows.Fields(dcRecNo).AsString().trimmed()});
            return true;
        });
        return found;
    }
    static QStringList Numbers(const QList<Shown> &shown)
    {
        QStringList numbers;
        for (const Shown &s : shown)
            numbers << s.second;
        numbers.sort();
        return numbers;
    }
    static TSearchInfo Scope(const char *proNo = "P0")
    {
        TSearchInfo info;
        info.ProNo = {QString::fromUtf8(proNo)};
        info.SubProjects = true;
        return info;
    }

    testenv::TestDatabase database{GetParam()};
    db::TInstAdoOp op;
};

TEST_P(RecDetailSearchTest, EveryKindInItsOrderForTheProjectAndItsEnabledSubProjects)
{
    const QList<Shown> found = Find(Scope());
    const QList<Shown> expected = {
        {"预算计划", "YS1"},   {"采购申请", "SQ1"},   {"采购计划", "CG1"},     {"采购合同", "HT1"},
        {"材料入库", "RK1"},   {"材料入库", "RK2"},   {"材料退货", "TH1"},     {"领料出库", "LL1"},
        {"返料归库", "FL1"},   {"材料调出", "DC1"},   {"材料调入", "DR1"},     {"直进直出", "ZJ1"},
        {"损耗单", "SH1"},     {"甲供材入库", "JG1"}, {"甲供材退货", "JT1"},   {"甲供材出库", "JL1"},
        {"甲供材返料", "JF1"}, {"盘点单", "PD1"},     {"材料期初登记", "QC1"},
    };
    // the kinds one after another in their order (within a kind the database's order)
    QStringList kinds, numbers;
    for (const Shown &e : expected) {
        if (kinds.isEmpty() || kinds.last() != e.first)
            kinds << e.first;
        numbers << e.second;
    }
    QStringList shownKinds;
    for (const Shown &f : found)
        if (shownKinds.isEmpty() || shownKinds.last() != f.first)
            shownKinds << f.first;
    EXPECT_EQ(shownKinds, kinds);
    numbers.sort();
    EXPECT_EQ(Numbers(found), numbers);

    // the sub-project alone; a list of projects taken as it is (no subtree); another project
    EXPECT_EQ(Numbers(Find(Scope("P1"))), (QStringList{"DR1", "RK2"}));
    TSearchInfo list;
    list.ProNo = {QStringLiteral("P2"), QStringLiteral("PX")};
    EXPECT_EQ(Numbers(Find(list)), (QStringList{"RK8", "RK9"}));
    // one kind, several kinds, a name that is no kind
    TSearchInfo some = Scope();
    some.RecType = {QStringLiteral("材料损耗")};
    EXPECT_EQ(Find(some), (QList<Shown>{{"损耗单", "SH1"}}));
    some.RecType = {QStringLiteral("甲供材入库"), QStringLiteral("材料入库")};
    EXPECT_EQ(Numbers(Find(some)), (QStringList{"JG1", "RK1", "RK2"}));
    some.RecType = {QStringLiteral("入库")};
    EXPECT_TRUE(Find(some).isEmpty());
}

// The lease group documents are kinds of the search in their order, each line with its quantity, depot, batch and
// the day its document was entered; a receiver or a supplier leaves them out, a site does not.
TEST_P(RecDetailSearchTest, LeaseGroupDocumentsAreKindsOfTheSearch)
{
    lease::EnsureLeaseTables(op);
    Insert(QStringLiteral("tbProjectInfo"), {{"ID", "IDL"}, {"PRONO", "PL"}, {"PARENTID", "-1"}});
    const auto doc = [this](const char *header, const char *lines, const char *no, const QDateTime &entered,
                            QList<std::pair<QString, QVariant>> more, double qty, const char *batch) {
        more.append({QStringLiteral("HANDLED"), QStringLiteral("李四")});
        QList<std::pair<QString, QVariant>> line{{"LIBNO", "K4"}};
        if (*batch)
            line.append({QStringLiteral("BATCHNO"), QString::fromLatin1(batch)});
        Doc(header, lines, "RECNO", no, "PL", "OPERATDATE", entered, more, "M1", qty, 0, line, false);
    };
    doc("tbLeaseStop", "tbLeaseStopDetail", "BT1", At(5, 1), {}, 2, "");
    doc("tbDepreciation", "tbDepreciationDetail", "ZD1", At(5, 2), {}, 3, "B9");
    doc("tbMatBorrow", "tbMatBorrowDetail", "JY1", At(5, 3), {{"KIND", 1}}, 4, "B1");
    doc("tbMatBorrow", "tbMatBorrowDetail", "GH1", At(5, 4), {{"KIND", 2}}, 1, "B1");
    QStringList rows;
    TSearchOptions options;
    SearchKinds(&op, Scope("PL"), options, [&rows](const TDetailKind &kind, platform::TDataSet &ds) {
        for (ds.First(); !ds.Eof(); ds.Next())
            rows << QStringList{QString::fromUtf8(kind.recType),
                                ds.Fields(dcRecNo).AsString().trimmed(),
                                QString::number(ds.Fields(dcQuantity).AsFloat()),
                                ds.Fields(dcLibNo).AsString().trimmed(),
                                ds.Fields(dcBatchNo).AsString().trimmed(),
                                ds.Fields(dcEditDate).AsDateTime().date().toString(Qt::ISODate),
                                ds.Fields(dcHandled).AsString().trimmed(),
                                ds.Fields(dcResNo).AsString().trimmed()}
                        .join(QLatin1Char('|'));
        return true;
    });
    EXPECT_EQ(rows, (QStringList{QStringLiteral("材料租赁报停|BT1|2|K4||2026-05-01|李四|GJ-01"),
                                 QStringLiteral("材料折旧单|ZD1|3|K4|B9|2026-05-02|李四|GJ-01"),
                                 QStringLiteral("工具借用单|JY1|4|K4|B1|2026-05-03|李四|GJ-01"),
                                 QStringLiteral("工具归还单|GH1|1|K4|B1|2026-05-04|李四|GJ-01")}));
    TSearchInfo one = Scope("PL");
    one.RecType = {QStringLiteral("工具归还单")};
    EXPECT_EQ(Find(one), (QList<Shown>{{"工具归还单", "GH1"}}));
    struct Case {
        const char *name;
        std::function<void(TSearchInfo &)> set;
        QStringList numbers;
    };
    const QList<Case> cases = {
        {"depot", [](TSearchInfo &i) { i.LibNo = QStringLiteral("K4"); }, {"BT1", "GH1", "JY1", "ZD1"}},
        {"receiver", [](TSearchInfo &i) { i.MatStaff = QStringLiteral("张三"); }, {}},
        {"supplier", [](TSearchInfo &i) { i.SupplierName = QStringLiteral("宝钢"); }, {}},
        {"site", [](TSearchInfo &i) { i.Site = QStringLiteral("一层"); }, {"BT1", "GH1", "JY1", "ZD1"}},
        {"handler", [](TSearchInfo &i) { i.Handled = QStringLiteral("王五"); }, {}},
        {"days",
         [](TSearchInfo &i) {
             i.DateChecked = true;
             i.BeginDate = QDate(2026, 5, 2);
             i.EndDate = QDate(2026, 5, 3);
         },
         {"JY1", "ZD1"}},
    };
    for (const Case &c : cases) {
        TSearchInfo info = Scope("PL");
        c.set(info);
        EXPECT_EQ(Numbers(Find(info)), c.numbers) << c.name;
    }
}

// A condition that a kind has no place for leaves the kind without rows; one it ignores does not narrow it.
TEST_P(RecDetailSearchTest, ConditionsAKindCannotMeetLeaveItOut)
{
    struct Case {
        const char *name;
        std::function<void(TSearchInfo &)> set;
        QStringList numbers;
    };
    const QList<Case> cases = {
        {"depot K1",
         [](TSearchInfo &i) { i.LibNo = QStringLiteral("K1"); },
         {"DC1", "JG1", "JT1", "PD1", "QC1", "RK1", "RK2", "SH1", "TH1", "ZJ1"}},
        {"receiver", [](TSearchInfo &i) { i.MatStaff = QStringLiteral("张三"); }, {"FL1", "JF1", "JL1", "LL1", "ZJ1"}},
        {"department", [](TSearchInfo &i) { i.Department = QStringLiteral("一队"); }, {"FL1", "JF1", "JL1", "LL1"}},
        // an issue's site is the place of use of its line; a return's the document's
        {"site", [](TSearchInfo &i) { i.Site = QStringLiteral("一层"); }, {"FL1", "JF1", "JL1"}},
        {"place of use", [](TSearchInfo &i) { i.Site = QStringLiteral("柱"); }, {"LL1"}},
        // a count has no name, so a name leaves it out; a registration has none either but ignores it
        {"document name", [](TSearchInfo &i) { i.RecName = QStringLiteral("无此名称"); }, {"QC1"}},
        // neither has a source number: both ignore it
        {"source number", [](TSearchInfo &i) { i.OrgRecNo = QStringLiteral("无"); }, {"PD1", "QC1"}},
    };
    for (const Case &c : cases) {
        TSearchInfo info = Scope();
        c.set(info);
        EXPECT_EQ(Numbers(Find(info)), c.numbers) << c.name;
    }
}

TEST_P(RecDetailSearchTest, APickedSupplierByIdentifierATypedOneByName)
{
    TSearchInfo picked = Scope();
    picked.SupplierName = QStringLiteral("宝钢");
    picked.SupplierID = QStringLiteral("S1");
    // the plan matches its lines' supplier name; the others the identifier
    EXPECT_EQ(Numbers(Find(picked)), (QStringList{"CG1", "HT1", "JG1", "JT1", "RK1", "TH1", "ZJ1"}));
    // the picked name edited afterwards: the identifier still counts where one is stored
    picked.SupplierName = QStringLiteral("宝钢集团");
    EXPECT_EQ(Numbers(Find(picked)), (QStringList{"HT1", "JG1", "JT1", "RK1", "TH1", "ZJ1"}));

    // typed, fuzzy: by name everywhere, also the stock-in whose supplier is no longer stored
    TSearchInfo typed = Scope();
    typed.SupplierName = QStringLiteral("旧供");
    EXPECT_EQ(Numbers(Find(typed, true)), QStringList{"RK2"});
    typed.SupplierName = QStringLiteral("宝");
    EXPECT_EQ(Numbers(Find(typed, true)), (QStringList{"CG1", "HT1", "JG1", "JT1", "RK1", "TH1", "ZJ1"}));
    EXPECT_TRUE(Find(typed, false).isEmpty());
}

TEST_P(RecDetailSearchTest, TextsMatchAsTypedExactlyOrBySubstring)
{
    struct Case {
        const char *name;
        std::function<void(TSearchInfo &)> set;
        bool fuzzy;
        QStringList numbers;
    };
    const QList<Case> cases = {
        // "%" and "_" are the material number's own characters, no wildcards
        {"percent and underscore", [](TSearchInfo &i) { i.ResNo = QStringLiteral("SN_1%"); }, true, {"RK2"}},
        {"underscore is no wildcard", [](TSearchInfo &i) { i.ResNo = QStringLiteral("SN_1"); }, true, {"RK2"}},
        {"a quote in the value", [](TSearchInfo &i) { i.ResName = QStringLiteral("O'Neil"); }, true, {"JT1"}},
        {"exact number", [](TSearchInfo &i) { i.RecNo = QStringLiteral("RK1"); }, false, {"RK1"}},
        {"exact part finds nothing", [](TSearchInfo &i) { i.RecNo = QStringLiteral("RK"); }, false, {}},
        {"substring", [](TSearchInfo &i) { i.RecNo = QStringLiteral("RK"); }, true, {"RK1", "RK2"}},
        {"material number, case ignored",
         [](TSearchInfo &i) { i.ResNo = QStringLiteral("gj-"); },
         true,
         {"CG1", "DC1", "DR1", "FL1", "HT1", "JF1", "JG1", "JL1", "LL1", "PD1", "QC1", "RK1", "SH1", "SQ1", "TH1",
          "YS1", "ZJ1"}},
        {"the material itself", [](TSearchInfo &i) { i.ResID = QStringLiteral("M2"); }, false, {"RK2"}},
    };
    for (const Case &c : cases) {
        TSearchInfo info = Scope();
        c.set(info);
        EXPECT_EQ(Numbers(Find(info, c.fuzzy)), c.numbers) << c.name;
    }
    // the value is bound, never part of the statement
    TSearchInfo info;
    info.ResName = QStringLiteral("x' OR '1'='1");
    const toolkit::TSqlFilter sql = BuildKindSql(DetailKinds()[0], info, {}, op.Dialect());
    EXPECT_FALSE(sql.Sql.contains(QStringLiteral("OR '1'")));
    EXPECT_TRUE(sql.Params.contains(platform::TSqlDialect::LikePattern(info.ResName, true)));
}

TEST_P(RecDetailSearchTest, DaysAreWholeAndHalfOpen)
{
    struct Case {
        QDate begin, end;
        QStringList numbers;
    };
    const QList<Case> cases = {
        // 03-31 23:30 is in; 04-01 00:00 is not
        {QDate(2026, 3, 31), QDate(2026, 3, 31), {"RK2"}},
        {QDate(2026, 4, 1), QDate(2026, 4, 1), {"TH1"}},
        {QDate(2026, 3, 10), QDate(2026, 3, 10), {"JG1", "JT1", "RK1"}},
        // a first day after the last: nothing
        {QDate(2026, 3, 11), QDate(2026, 3, 10), {}},
    };
    for (const Case &c : cases) {
        TSearchInfo info = Scope();
        info.RecType = {QStringLiteral("材料入库"), QStringLiteral("材料退货"), QStringLiteral("甲供材入库"),
                        QStringLiteral("甲供材退货")};
        info.DateChecked = true;
        info.BeginDate = c.begin;
        info.EndDate = c.end;
        EXPECT_EQ(Numbers(Find(info)), c.numbers) << c.begin.toString(Qt::ISODate).toStdString();
        info.DateChecked = false; // the dates count only while ticked
        EXPECT_EQ(Numbers(Find(info)).size(), 5);
    }
}

TEST_P(RecDetailSearchTest, OnlyAProjectTheDatesOrATextLimitASearch)
{
    TSearchInfo info;
    EXPECT_FALSE(HasCondition(info));
    info.RecType = {QStringLiteral("材料入库")};
    info.BeginDate = QDate(2026, 1, 1);
    info.EndDate = QDate(2026, 1, 31);
    EXPECT_FALSE(HasCondition(info));
    info.DateChecked = true;
    EXPECT_TRUE(HasCondition(info));
    info = {};
    info.ProNo = {QStringLiteral(" ")};
    EXPECT_FALSE(HasCondition(info));
    info.Remark = QStringLiteral("x");
    EXPECT_TRUE(HasCondition(info));
    // every kind with tables names a column for each of its result columns
    for (const TDetailKind &kind : DetailKinds()) {
        if (kind.header) {
            for (const char *column : kind.columns)
                EXPECT_NE(column, nullptr) << kind.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, RecDetailSearchTest, testenv::AllBackends(), testenv::BackendName);

// A database that has only the stock-in tables: the other kinds are skipped without an error.
class RecDetailSearchMissingTablesTest : public RecDetailSearchTest {
protected:
    bool MakeTables() override
    {
        return Make<organisation::TProjectInfoTable>() && Make<materials::TResourceTable>() &&
               Make<stockin::TInLibTable>() && Make<stockin::TInLibDetailTable>();
    }
    void Store() override
    {
        Insert(QStringLiteral("tbProjectInfo"), {{"ID", "ID0"}, {"PRONO", "P0"}, {"PARENTID", "-1"}});
        Doc("tbInLib", "tbInLibDetail", "INLIBNO", "RK1", "P0", "INLIBDATE", At(3, 10), {{"KIND", 1}}, "M1", 1, 1);
    }
};

TEST_P(RecDetailSearchMissingTablesTest, KindsWithoutTablesAreSkipped)
{
    TSearchInfo info = Scope();
    EXPECT_EQ(Find(info), (QList<Shown>{{"材料入库", "RK1"}}));
}

INSTANTIATE_TEST_SUITE_P(Backends, RecDetailSearchMissingTablesTest, testenv::AllBackends(), testenv::BackendName);

// ---- the tracking window: its search and the material flow ----

class MatFlowTest : public RecDetailSearchTest {
protected:
    void Store() override
    {
        RecDetailSearchTest::Store();
        ASSERT_TRUE(Make<ledger::TBatchStockTable>());
        // P0's sale and sales return of M1 (a return valued at its discount), and a sale of another project
        ASSERT_TRUE(Make<sales::TSaleTable>() && Make<sales::TSaleDetailTable>());
        Doc("tbSale", "tbSaleDetail", "RECNO", "XS1", "P0", "SALEDATE", At(3, 11),
            {{"KIND", 1}, {"BUYERNAME", QStringLiteral("城建集团")}}, "M1", 3, 120);
        Doc("tbSale", "tbSaleDetail", "RECNO", "XT1", "P0", "SALEDATE", At(3, 12), {{"KIND", 2}}, "M1", 1, 120,
            {{"DISCOUNT", 0.5}});
        Doc("tbSale", "tbSaleDetail", "RECNO", "XS9", "PX", "SALEDATE", At(3, 11), {{"KIND", 1}}, "M1", 5, 120);
        // M1's batches in P0 (and one of another project); M2's in P1 sum to nothing at five decimals
        for (const auto &[proNo, resId, qty, price] : QList<std::tuple<const char *, const char *, double, double>>{
                 {"P0", "M1", 10, 100}, {"P0", "M1", 4, 50}, {"PX", "M1", 99, 1}, {"P1", "M2", 0.000004, 10}})
            Insert(QStringLiteral("tbBatchStock"), {{"ID", db::NewObjectID()},
                                                    {"PRONO", proNo},
                                                    {"RESID", resId},
                                                    {"BATCHNO", db::NewObjectID()},
                                                    {"QUANTITY", qty},
                                                    {"PRICE", price}});
    }

    // The numbers of P0's lines the search finds, in the order handed on.
    QStringList Found(TSearchInfo info, const TSearchOptions &options)
    {
        info.ProNo = {QStringLiteral("P0")};
        QStringList numbers;
        SearchKinds(&op, info, options, [&numbers](const TDetailKind &, platform::TDataSet &rows) {
            for (rows.First(); !rows.Eof(); rows.Next())
                numbers << rows.Fields(dcRecNo).AsString().trimmed();
            return true;
        });
        return numbers;
    }

    // The flow's rows: material identifier -> figures (empty when the statement lists nothing).
    QMap<QString, QList<double>> Flow(const QString &kind, const QString &recNo, const QStringList &materials = {})
    {
        QMap<QString, QList<double>> flow;
        const toolkit::TSqlFilter sql = BuildFlowSql(op, QStringLiteral("P0"), kind, recNo, materials);
        if (sql.IsEmpty())
            return flow;
        std::unique_ptr<platform::TDataSet> rows = op.OpenQuery(sql.Sql, sql.Params);
        EXPECT_NE(rows, nullptr) << sql.Sql.toStdString();
        for (rows->First(); rows && !rows->Eof(); rows->Next()) {
            QList<double> &f = flow[rows->Fields(0).AsString().trimmed()];
            for (int i = 0; i < ffFigureCount; ++i)
                f << rows->Fields(kFlowMaterialColumns + i).AsFloat();
        }
        return flow;
    }
};

// Every stage of M1 in P0 against the lines stored above: the other projects' documents (the sub-projects, PX)
// count nowhere, a return is valued at its discount and the rest shows as 退货折扣差, a count below book is a loss at
// the line's average price, the batch stock is P0's only; P0's sale counts, its sales return at half price.
TEST_P(MatFlowTest, EveryStageSumsTheProjectsStoredLines)
{
    const QMap<QString, QList<double>> flow = Flow(QStringLiteral("入库单"), QStringLiteral("RK1"));
    ASSERT_EQ(flow.keys(), QStringList{QStringLiteral("M1")});
    const QList<double> &f = flow.value(QStringLiteral("M1"));
    const QList<std::pair<TFlowFigure, double>> expected = {
        {ffBudgetQty, 10},    {ffBudgetTotal, 1000}, {ffReqQty, 5},        {ffPurQty, 8},
        {ffPurTotal, 720},    {ffContractQty, 6},    {ffContractTotal, 570}, {ffMatRegQty, 3},
        {ffMatRegTotal, 300}, {ffInLibQty, 27},      {ffInLibTotal, 2700}, {ffReturnQty, 2},
        {ffReturnTotal, 180}, {ffReturnZkTotal, 20}, {ffOutLibQty, 8},     {ffOutLibTotal, 800},
        {ffBackQty, 8},       {ffBackTotal, 800},    {ffInQty, 0},         {ffInTotal, 0},
        {ffOutQty, 1},        {ffOutTotal, 100},     {ffLossQty, 1},       {ffLossTotal, 100},
        {ffCheckQty, -1},     {ffCheckTotal, -50},   {ffStockQty, 14},     {ffStockTotal, 1200},
        {ffSaleQty, 3},       {ffSaleTotal, 360},    {ffSaleReturnQty, 1}, {ffSaleReturnTotal, 60}};
    ASSERT_EQ(expected.size(), ffFigureCount);
    for (const auto &[figure, value] : expected)
        EXPECT_NEAR(f.value(figure), value, 1e-9) << "figure " << int(figure);
}

// The materials listed: those of the stored document named, or those of a document being entered that the project's
// documents hold; an unknown kind, a document of another project and an empty grid list nothing.
TEST_P(MatFlowTest, TheMaterialsOfTheTrackedDocument)
{
    const QStringList m1{QStringLiteral("M1")};
    EXPECT_EQ(Flow(QStringLiteral("预算单"), QStringLiteral("YS1")).keys(), m1);
    EXPECT_EQ(Flow(QStringLiteral("采购合同"), QStringLiteral("HT1")).keys(), m1);
    // the owner-supplied return JT1 of M3 is a stock-in document of P0
    EXPECT_EQ(Flow(QStringLiteral("入库单"), QStringLiteral("JT1")).keys(), QStringList{QStringLiteral("M3")});
    // a number of another project, an unknown kind, a kind the table names but of a number nobody stored
    EXPECT_TRUE(Flow(QStringLiteral("入库单"), QStringLiteral("RK9")).isEmpty());
    EXPECT_TRUE(BuildFlowSql(op, QStringLiteral("P0"), QStringLiteral("未知单"), QStringLiteral("X1"), {}).IsEmpty());
    // a stored sale lists its materials; a sale of another project nothing
    EXPECT_EQ(Flow(QStringLiteral("销售单"), QStringLiteral("XS1")).keys(), m1);
    EXPECT_TRUE(Flow(QStringLiteral("销售单"), QStringLiteral("XS9")).isEmpty());
    EXPECT_TRUE(Flow(QStringLiteral("预算单"), QStringLiteral("NONE")).isEmpty());
    // a document being entered: M2 only in P1's stock-in, MZ nowhere; a quote in an identifier is a value
    EXPECT_EQ(Flow(QStringLiteral("入库单"), QString(),
                   {QStringLiteral("M1"), QStringLiteral("M3"), QStringLiteral("M2"), QStringLiteral("MZ"),
                    QStringLiteral("M1' OR '1'='1")})
                  .keys(),
              (QStringList{QStringLiteral("M1"), QStringLiteral("M3")}));
    EXPECT_TRUE(BuildFlowSql(op, QStringLiteral("P0"), QStringLiteral("入库单"), QString(), {}).IsEmpty());
    // P1's stock-in of M2, whose batches sum to 0.000004: no stock shown
    const toolkit::TSqlFilter p1 =
        BuildFlowSql(op, QStringLiteral("P1"), QStringLiteral("入库单"), QStringLiteral("RK2"), {});
    ASSERT_FALSE(p1.IsEmpty());
    std::unique_ptr<platform::TDataSet> rows = op.OpenQuery(p1.Sql, p1.Params);
    ASSERT_NE(rows, nullptr);
    rows->First();
    ASSERT_FALSE(rows->Eof());
    EXPECT_EQ(rows->Fields(0).AsString().trimmed(), QStringLiteral("M2"));
    EXPECT_EQ(rows->Fields(kFlowMaterialColumns + ffStockQty).AsFloat(), 0.0);
    EXPECT_EQ(rows->Fields(kFlowMaterialColumns + ffInLibQty).AsFloat(), 3.0);
}

// The tracking window's search over the purchase chain of P0: each linked document of M1, by the quick kinds, a
// supplier typed as part of its name, and nothing of the other projects.
TEST_P(MatFlowTest, TheTrackingSearchFindsEachDocumentOfTheChain)
{
    TSearchOptions options;
    options.Fuzzy = true;
    options.EntryDates = true;
    options.SupplierByName = true;
    const auto find = [&](const TSearchInfo &info) { return Found(info, options); };
    struct Case {
        const char *kind;
        QStringList numbers;
    };
    const QList<Case> chain = {{"预算计划", {"YS1"}}, {"采购申请", {"SQ1"}}, {"采购计划", {"CG1"}},
                               {"采购合同", {"HT1"}}, {"材料入库", {"RK1"}}, {"领料出库", {"LL1"}}};
    for (const Case &c : chain) {
        TSearchInfo info;
        info.RecType = {QString::fromUtf8(c.kind)};
        info.ResNo = QStringLiteral("GJ");
        EXPECT_EQ(find(info), c.numbers) << c.kind;
    }
    // a typed part of the supplier's name, on the stored name (the direct in-out included)
    TSearchInfo supplier;
    supplier.SupplierName = QStringLiteral("宝");
    supplier.RecType = {QStringLiteral("材料入库"), QStringLiteral("材料退货"), QStringLiteral("直进直出")};
    EXPECT_EQ(find(supplier), (QStringList{"RK1", "TH1", "ZJ1"}));
    // "%" typed is a character, not every name
    supplier.SupplierName = QStringLiteral("%");
    EXPECT_TRUE(find(supplier).isEmpty());
}

// The sales among the kinds: a sale and a sales return of P0 each under its own kind, the buyer matched as a typed
// part of its name, a picked supplier naming none.
TEST_P(MatFlowTest, SalesAndSalesReturnsAreKindsOfTheSearch)
{
    TSearchOptions options;
    options.Fuzzy = true;
    struct Case {
        const char *kind;
        const char *buyer;
        const char *supplierId;
        QStringList numbers;
    };
    const QList<Case> cases = {{"材料销售", "", "", {"XS1"}},      {"销售退货", "", "", {"XT1"}},
                               {"材料销售", "城建", "", {"XS1"}},  {"材料销售", "市政", "", {}},
                               {"材料销售", "宝钢", "S1", {}}};
    for (const Case &c : cases) {
        TSearchInfo info;
        info.RecType = {QString::fromUtf8(c.kind)};
        info.SupplierName = QString::fromUtf8(c.buyer);
        info.SupplierID = QString::fromUtf8(c.supplierId);
        EXPECT_EQ(Found(info, options), c.numbers) << c.kind << " " << c.buyer << " " << c.supplierId;
    }
    const TDetailKind *sale = FindDetailKind(QStringLiteral("材料销售"));
    ASSERT_NE(sale, nullptr);
    EXPECT_EQ(sale->openKind, int(shell::TDocumentKind::MatSale));
}

// The tracking window's 时间过滤: bought stock-ins, returns, issues and returned issues by their document dates; the
// transfers, losses, owner-supplied documents and opening registrations by the date they were entered, which the
// 日期 column then shows.
TEST_P(MatFlowTest, TheTrackingDateFilterBoundsEachKindByItsEntryDate)
{
    const QDateTime entered = At(5, 15, 10);
    for (const char *table : {"tbInLib", "tbOutLib", "tbAllocation", "tbLoss", "tbMatReg"})
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("UPDATE %1 SET OPERATDATE=?").arg(QLatin1String(table)),
                               {platform::TSqlDialect::DateTimeParam(entered)}))
            << table;
    TSearchOptions options;
    options.EntryDates = true;
    options.SupplierByName = true;
    options.HeaderSite = true;
    struct Case {
        QDate from, to;
        QStringList numbers; // sorted
    };
    const QList<Case> cases = {
        // March: the documents by their own dates; the entered ones are May's
        {QDate(2026, 3, 1), QDate(2026, 3, 31), {"CG1", "FL1", "HT1", "LL1", "PD1", "RK1", "SQ1", "YS1", "ZJ1"}},
        // May: only those entered then
        {QDate(2026, 5, 15), QDate(2026, 5, 15), {"DC1", "JF1", "JG1", "JL1", "JT1", "QC1", "SH1"}},
        // April 1st: the return dated at midnight
        {QDate(2026, 4, 1), QDate(2026, 4, 1), {"TH1"}},
    };
    for (const Case &c : cases) {
        TSearchInfo info;
        info.ProNo = {QStringLiteral("P0")};
        info.DateChecked = true;
        info.BeginDate = c.from;
        info.EndDate = c.to;
        QStringList numbers;
        QMap<QString, QDate> shown;
        SearchKinds(&op, info, options, [&](const TDetailKind &, platform::TDataSet &rows) {
            for (rows.First(); !rows.Eof(); rows.Next()) {
                const QString no = rows.Fields(dcRecNo).AsString().trimmed();
                numbers << no;
                shown[no] = rows.Fields(dcEditDate).AsDateTime().date();
            }
            return true;
        });
        numbers.sort();
        EXPECT_EQ(numbers, c.numbers) << c.from.toString(Qt::ISODate).toStdString();
        // the date shown is the one bounded
        for (auto it = shown.cbegin(); it != shown.cend(); ++it)
            EXPECT_TRUE(it.value() >= c.from && it.value() <= c.to) << it.key().toStdString();
    }
}

// The tracking window's 施工部位: an issue matches on its header's site (not its lines' place of use), a requisition
// has no site and lists nothing; the detail search keeps the place of use for issues.
TEST_P(MatFlowTest, TheTrackingSiteIsTheIssuesHeaderSite)
{
    const auto find = [&](const QString &site, bool tracking) {
        TSearchOptions options;
        options.HeaderSite = tracking;
        TSearchInfo info;
        info.Site = site;
        info.RecType = {QStringLiteral("采购申请"), QStringLiteral("领料出库")};
        return Found(info, options);
    };
    struct Case {
        const char *site;
        bool tracking;
        QStringList numbers;
    };
    const QList<Case> cases = {
        {"一层", true, {"LL1"}},
        {"柱", true, {}},
        {"一层", false, {}},
        {"柱", false, {"LL1"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(find(QString::fromUtf8(c.site), c.tracking), c.numbers) << c.site << ' ' << c.tracking;
}

// What the calling document holds of each material, from a small grid: the quantity and amount columns found by
// caption (a bid column skipped, a later quantity column replacing an earlier one), the same material's rows
// summed, the price shown only for a quantity above 0.
TEST(CurrentDocumentFigures, SumTheCallingGridByMaterial)
{
    struct Row {
        const char *resId;
        double bid, qty, inLib, amount;
    };
    struct Case {
        const char *what;
        QStringList captions; // after the material's identifier
        QList<Row> rows;
        int qty, amount; // the columns found (-1 none)
        double sumQty, sumAmount;
        const char *price;
    };
    const QList<Case> cases = {
        {"the same material twice",
         {"数量", "单价", "金额"},
         {{"M1", 0, 2, 0, 20}, {"M1", 0, 3, 0, 36}},
         1,
         3,
         5,
         56,
         "11.200"},
        {"a bid column, then 已入库数量 after 数量",
         {"投标数量", "数量", "已入库数量", "金额"},
         {{"M1", 99, 7, 2, 20}, {"M1", 99, 7, 3, 36}},
         3,
         4,
         5,
         56,
         "11.200"},
        {"a negative quantity", {"数量", "金额"}, {{"M1", 0, 2, 0, 20}, {"M1", 0, -5, 0, -10}}, 1, 2, -3, 10, ""},
        {"no quantity column", {"金额"}, {{"M1", 0, 0, 0, 20}}, -1, 1, 0, 20, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        platform::TdxTreeList grid;
        grid.addColumn(QStringLiteral("ResID"));
        for (const QString &caption : c.captions)
            grid.addColumn(caption, platform::TdxColumnKind::Spin);
        for (const Row &r : c.rows) {
            platform::TdxTreeListNode *node = grid.add();
            node->setText(0, QString::fromLatin1(r.resId));
            for (int i = 0; i < c.captions.size(); ++i) {
                const QString &caption = c.captions[i];
                const double value = caption.startsWith(QStringLiteral("投标"))     ? r.bid
                                     : caption.startsWith(QStringLiteral("已入库")) ? r.inLib
                                     : caption == QStringLiteral("数量")            ? r.qty
                                     : caption == QStringLiteral("金额")            ? r.amount
                                                                                    : 0.0;
                node->setValue(i + 1, value);
            }
        }
        const TCurrentColumns found = FindCurrentColumns(&grid);
        EXPECT_EQ(found.Qty, c.qty);
        EXPECT_EQ(found.Amount, c.amount);
        const QHash<QString, TCurrentFigures> sums = SumCurrentMaterials(&grid, 0);
        ASSERT_EQ(sums.size(), 1);
        const TCurrentFigures f = sums.value(QStringLiteral("M1"));
        EXPECT_DOUBLE_EQ(f.Qty, c.sumQty);
        EXPECT_DOUBLE_EQ(f.Amount, c.sumAmount);
        EXPECT_EQ(f.HasQty, c.qty >= 0);
        EXPECT_EQ(CurrentPriceText(f), QString::fromLatin1(c.price));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, MatFlowTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
