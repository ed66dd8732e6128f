// The document category query on both backends: every kind lists its own documents of the project only (the bought
// and the owner-supplied ones apart, a document stored without the mark counted as bought), in the order entered,
// and the lines of a document add up to the sums the stored lines give; the conditions bind their values ("%",
// "_" and a quote typed are matched as they stand), a supplier is matched by the one picked or by the name typed,
// the direct in-out project box compares whole, and the date range covers whole days.
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoObject.h"
#include "DB/Engine/IoTable.h"
#include "basedata/materials/ResourceTable.h"
#include "basedata/organisation/CompanyTables.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "purchase/BudgetPlanTables.h"
#include "purchase/PurchasePlanTables.h"
#include "purchase/PurchaseRequisitionTables.h"
#include "reports/queries/InvoiceTypeMan.h"
#include "stock/direct/DirectInOutTable.h"
#include "stock/in/InLibTable.h"
#include "stock/out/OutLibTable.h"
#include "stock/transfer/AllocationTable.h"
#include "stock/transfer/LossTable.h"
#include "support/MasterData.h"
#include "support/TestEnv.h"

using namespace senvara;
using namespace senvara::queries;
using testenv::Backend;

namespace {

using Values = QList<std::pair<QString, QVariant>>;

QDateTime At(int month, int day, int h = 9, int m = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(h, m));
}

// How the documents of a kind are stored: the fields that make a header one of the kind's, and those of a
// header of the same table that the kind must not list.
struct KindCase {
    const char *kind;
    bool partyA;
    const char *dateColumn;
    Values own;
    Values other; // empty: the table holds no other kind
};

const QList<KindCase> &KindCases()
{
    static const QList<KindCase> cases = {
        {"材料预算单", false, "OPERATORDATE", {}, {}},
        {"材料申请单", false, "EDITDATE", {}, {}},
        {"材料采购单", false, "OPERATORDATE", {}, {}},
        // bought: no mark at all counts as bought
        {"材料入库单", false, "OPERATDATE", {{"KIND", 1}, {"PARTYAMAT", QVariant()}}, {{"KIND", 1}, {"PARTYAMAT", 1}}},
        {"材料退货单", false, "OPERATDATE", {{"KIND", 2}, {"PARTYAMAT", 0}}, {{"KIND", 1}, {"PARTYAMAT", 0}}},
        {"领料出库单", false, "OPERATDATE", {{"KIND", 1}, {"PARTYAMAT", 0}}, {{"KIND", 2}, {"PARTYAMAT", 0}}},
        {"返料归库单", false, "OPERATDATE", {{"KIND", 2}, {"PARTYAMAT", QVariant()}}, {{"KIND", 2}, {"PARTYAMAT", 1}}},
        {"材料调拨出库单", false, "OPERATDATE", {{"RECKIND", 1}}, {{"RECKIND", 2}}},
        {"材料调拨入库单", false, "OPERATDATE", {{"RECKIND", 2}}, {{"RECKIND", 1}}},
        {"直进直出单", false, "EDITDATE", {}, {}},
        {"材料损耗单", false, "OPERATDATE", {}, {}},
        {"甲供材入库", true, "OPERATDATE", {{"KIND", 1}, {"PARTYAMAT", 1}}, {{"KIND", 1}, {"PARTYAMAT", QVariant()}}},
        {"甲供材退货", true, "OPERATDATE", {{"KIND", 2}, {"PARTYAMAT", 1}}, {{"KIND", 2}, {"PARTYAMAT", 0}}},
        {"甲供材出库", true, "OPERATDATE", {{"KIND", 1}, {"PARTYAMAT", 1}}, {{"KIND", 1}, {"PARTYAMAT", 0}}},
        {"甲供材返料归库", true, "OPERATDATE", {{"KIND", 2}, {"PARTYAMAT", 1}}, {{"KIND", 1}, {"PARTYAMAT", 1}}},
    };
    return cases;
}

class InvoiceTypeSearchTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(database);
        QString error;
        ASSERT_TRUE(op.ConnectTo(database.connectionString(), &error)) << error.toStdString();
        ASSERT_TRUE(Make<materials::TResourceTable>() && Make<organisation::TSuppliersTable>() &&
                    Make<purchase::TBudgetPlanTable>() && Make<purchase::TBudgetPlanDetailTable>() &&
                    Make<purchase::TPurchaseRequisitionTable>() && Make<purchase::TPurchaseRequisitionDetailTable>() &&
                    Make<purchase::TPurChasePlanTable>() && Make<purchase::TPurchasePlanDetailTable>() &&
                    Make<stockin::TInLibTable>() && Make<stockin::TInLibDetailTable>() && Make<out::TOutLibTable>() &&
                    Make<out::TOutLibDetailTable>() && Make<transfer::TAllocationTable>() &&
                    Make<transfer::TAllocationDetailTable>() && Make<transfer::TLossTable>() &&
                    Make<transfer::TLossDetailTable>() && Make<direct::TDirectInOutTable>() &&
                    Make<direct::TDirectInOutDetailTable>());
        Insert("tbResource", {{"ID", "M1"}, {"RESNO", "GJ-01"}, {"NAME", QStringLiteral("螺纹钢")}});
        Insert("tbSuppliers", {{"ID", "S1"}, {"COMPANYNAME", QStringLiteral("宝钢")}});
    }

    template <class T>
    bool Make()
    {
        return db::TIoTable::Create<T>(&op)->Open(QStringLiteral("1=0"));
    }

    void Insert(const char *table, const Values &values)
    {
        ASSERT_TRUE(testenv::InsertRow(op, QString::fromLatin1(table), values)) << table;
    }

    // A document of the kind's tables with its lines (quantity, price); discount 0.9 on every line.
    void Doc(const TInvoiceKind &kind, const QString &no, const char *proNo, const char *dateColumn,
             const QDateTime &date, Values header, const QList<std::pair<double, double>> &lines)
    {
        header.prepend({QString::fromLatin1(dateColumn), platform::TSqlDialect::DateTimeParam(date)});
        header.prepend({QStringLiteral("PRONO"), QString::fromLatin1(proNo)});
        header.prepend({QString::fromLatin1(kind.key), no});
        header.prepend({QStringLiteral("ID"), db::NewObjectID()});
        Insert(kind.header, header);
        int seq = 0;
        for (const auto &[qty, price] : lines) {
            Values line{{"ID", db::NewObjectID()}, {kind.key, no}, {"RESID", "M1"}, {"QUANTITY", qty}, {"SEQ", ++seq}};
            if (QLatin1String(kind.lineTable) != QLatin1String("tbPurchaseRequisitionDetail"))
                line.append({"PRICE", price});
            if (QLatin1String(kind.lineTable) == QLatin1String("tbInLibDetail"))
                line.append({"DISCOUNT", 0.9});
            Insert(kind.lineTable, line);
        }
    }

    QStringList Numbers(const TInvoiceKind &kind, const TInvoiceFilter &filter = {}, const char *proNo = "P0")
    {
        QStringList numbers;
        auto rows = QueryInvoiceList(op, QString::fromLatin1(proNo), kind, filter);
        const int column = kind.numberColumn - 1; // the grid's 序号 is not a column of the result
        for (rows->First(); !rows->Eof(); rows->Next())
            numbers << rows->Fields(column).AsString().trimmed();
        return numbers;
    }

    testenv::TestDatabase database{GetParam()};
    db::TInstAdoOp op;
};

const TInvoiceKind &Kind(const KindCase &c)
{
    const TInvoiceKind *kind = FindInvoiceKind(c.partyA, QString::fromUtf8(c.kind));
    if (!kind)
        throw std::runtime_error(c.kind);
    return *kind;
}

// The figure a kind's lines add up to: the amount column (金额, 计划金额, 合价), a requisition's quantity.
int SumColumn(const TInvoiceKind &kind)
{
    int quantity = -1;
    for (int c = 0; c < kind.lineColumns.size(); ++c) {
        const QString caption = QString::fromUtf8(kind.lineColumns[c].caption);
        if (caption.endsWith(QStringLiteral("金额")) || caption == QStringLiteral("合价"))
            return 5 + c;
        if (caption == QStringLiteral("数量"))
            quantity = 5 + c;
    }
    return quantity;
}

TEST_P(InvoiceTypeSearchTest, EveryKindListsItsOwnDocumentsAndTheirLinesAddUp)
{
    for (const KindCase &c : KindCases()) {
        SCOPED_TRACE(c.kind);
        const TInvoiceKind &kind = Kind(c);
        // each kind over its tables alone (several kinds share a table)
        for (const char *table : {kind.header, kind.lineTable})
            ASSERT_TRUE(op.ExecSQL(QStringLiteral("DELETE FROM ") + QLatin1String(table)));
        const QString pfx = QString::fromUtf8(c.kind).left(2) + QString::number(int(&c - KindCases().constData()));
        Doc(kind, pfx + "-1", "P0", c.dateColumn, At(3, 1), c.own, {{2, 10}, {3, 5.5}});
        Doc(kind, pfx + "-2", "P0", c.dateColumn, At(3, 2), c.own, {{1, 7}});
        Doc(kind, pfx + "-X", "PX", c.dateColumn, At(3, 1), c.own, {{100, 100}}); // another project
        if (!c.other.isEmpty())
            Doc(kind, pfx + "-O", "P0", c.dateColumn, At(3, 1), c.other, {{50, 50}}); // another kind of the table
        EXPECT_EQ(Numbers(kind), (QStringList{pfx + "-1", pfx + "-2"}));
        EXPECT_EQ(Numbers(kind, {}, "PX"), (QStringList{pfx + "-X"}));

        // the lines of one document against the stored lines' own sum
        const bool discounted = QString::fromUtf8(c.kind).contains(QStringLiteral("退货"));
        const bool priced = QLatin1String(kind.lineTable) != QLatin1String("tbPurchaseRequisitionDetail");
        const QString figure = !priced      ? QStringLiteral("QUANTITY")
                               : discounted ? QStringLiteral("QUANTITY*PRICE*DISCOUNT")
                                            : QStringLiteral("QUANTITY*PRICE");
        const double stored = op.OpenQuery(QStringLiteral("SELECT SUM(%1) FROM %2 WHERE %3=?")
                                               .arg(figure, QLatin1String(kind.lineTable), QLatin1String(kind.key)),
                                           QVariantList{QString(pfx + "-1")})
                                  ->Fields(0)
                                  .AsFloat();
        auto lines = QueryInvoiceLines(op, QStringLiteral("P0"), kind, pfx + "-1");
        double sum = 0;
        int count = 0;
        for (lines->First(); !lines->Eof(); lines->Next(), ++count) {
            EXPECT_EQ(lines->Fields(0).AsString().trimmed(), QStringLiteral("GJ-01"));
            sum += lines->Fields(SumColumn(kind)).AsFloat();
        }
        EXPECT_EQ(count, 2);
        EXPECT_NEAR(sum, stored, 1e-9);
        EXPECT_NEAR(sum, !priced ? 5.0 : discounted ? 36.5 * 0.9 : 36.5, 1e-9);
        // a document of another project shows no lines here
        EXPECT_FALSE(QueryInvoiceLines(op, QStringLiteral("P0"), kind, pfx + "-X")->RecordCount() > 0);
    }
}

// Typed texts match as they stand; the supplier picked or typed; the project box of a direct in-out compares whole;
// the dates cover whole days.
TEST_P(InvoiceTypeSearchTest, ConditionsBindTheirValuesAndDaysAreWhole)
{
    const TInvoiceKind &inLib = *FindInvoiceKind(false, QStringLiteral("材料入库单"));
    const Values bought{{"KIND", 1}, {"PARTYAMAT", 0}};
    Values named = bought;
    named << std::pair<QString, QVariant>{"INLIBNAME", QStringLiteral("100%_钢 O'Neil")}
          << std::pair<QString, QVariant>{"SUPPLIERSID", "S1"}
          << std::pair<QString, QVariant>{"SUPPLIERSNAME", QStringLiteral("宝钢")};
    Doc(inLib, "RK-A", "P0", "OPERATDATE", At(3, 31, 23, 59), named, {{1, 1}});
    Values plain = bought;
    plain << std::pair<QString, QVariant>{"INLIBNAME", QStringLiteral("1000 钢")}
          << std::pair<QString, QVariant>{"SUPPLIERSID", "S2"}
          << std::pair<QString, QVariant>{"SUPPLIERSNAME", QStringLiteral("宝钢二厂")};
    Doc(inLib, "RK-B", "P0", "OPERATDATE", At(4, 1, 0, 0), plain, {{1, 1}});

    struct Case {
        const char *what;
        int condition; // index in the kind's conditions
        const char *text;
        const char *supplierId;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"a typed % and _ are plain characters", 2, "0%_", "", {"RK-A"}},
        {"an underscore alone matches no other character", 2, "0_", "", {}},
        {"a quote is part of the text", 2, "O'Neil", "", {"RK-A"}},
        {"an injection attempt finds nothing", 2, "x' OR '1'='1", "", {}},
        {"a typed supplier by its name", 3, "宝钢", "", {"RK-A", "RK-B"}},
        {"a typed supplier, part of the name", 3, "二厂", "", {"RK-B"}},
        {"a picked supplier by its identifier", 3, "宝钢", "S1", {"RK-A"}},
        {"the number", 1, "RK-B", "", {"RK-B"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TInvoiceFilter filter;
        for (int i = 0; i < inLib.conditions.size(); ++i)
            filter.Texts << (i == c.condition ? QString::fromUtf8(c.text) : QString());
        filter.SupplierID = QString::fromLatin1(c.supplierId);
        EXPECT_EQ(Numbers(inLib, filter), c.expected);
    }
    // whole days: the last minute of the last day is in, midnight after it is not
    TInvoiceFilter days;
    days.Dated = true;
    days.From = QDate(2026, 3, 31);
    days.To = QDate(2026, 3, 31);
    EXPECT_EQ(Numbers(inLib, days), QStringList{"RK-A"});
    days.From = days.To = QDate(2026, 4, 1);
    EXPECT_EQ(Numbers(inLib, days), QStringList{"RK-B"});
    // nothing written by a search
    EXPECT_EQ(op.OpenQuery(QStringLiteral("SELECT COUNT(*) FROM tbInLib"))->Fields(0).AsInteger(), 2);

    // a direct in-out's project box compares the whole number; its supplier is the stored supplier's name
    const TInvoiceKind &directKind = *FindInvoiceKind(false, QStringLiteral("直进直出单"));
    Doc(directKind, "ZJ-1", "P0", "EDITDATE", At(3, 1), {{"SUPPLIERID", "S1"}}, {{1, 1}});
    Doc(directKind, "ZJ-2", "P0", "EDITDATE", At(3, 1), {{"SUPPLIERID", "GONE"}}, {{1, 1}});
    TInvoiceFilter project;
    project.Texts = QStringList{QStringLiteral("P")};
    EXPECT_TRUE(Numbers(directKind, project).isEmpty());
    project.Texts = QStringList{QStringLiteral("P0")};
    EXPECT_EQ(Numbers(directKind, project), (QStringList{"ZJ-1", "ZJ-2"}));
    auto rows = QueryInvoiceList(op, QStringLiteral("P0"), directKind, {});
    int supplier = -1;
    for (int c = 0; c < directKind.listColumns.size(); ++c)
        if (QString::fromUtf8(directKind.listColumns[c].caption) == QStringLiteral("供应商"))
            supplier = c + 1;
    QStringList suppliers;
    for (rows->First(); !rows->Eof(); rows->Next())
        suppliers << rows->Fields(supplier).AsString().trimmed();
    EXPECT_EQ(suppliers, (QStringList{QStringLiteral("宝钢"), QString()}));
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, InvoiceTypeSearchTest, testenv::AllBackends(), testenv::BackendName);
