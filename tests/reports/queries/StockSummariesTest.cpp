// The statements of "入库汇总" and "领料汇总" and the department × category table on both backends, over documents
// stored by hand in a project tree (a sub-project, a disabled sub-project with a child, another project): every
// figure against a sum the test makes itself from the documents it stored, returns (the discount of a bought return),
// owner-supplied and unmarked documents, a refused document (counted: stored documents count whatever their
// approval), the whole days of the range (a document at midnight of the first day in, one at midnight after the last
// day out), typed "%" and a quote taken literally, and the projects of the scope.
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoObject.h"
#include "DB/Engine/IoTable.h"
#include "basedata/materials/ResourceTable.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "reports/queries/ResInLibTotalForm.h"
#include "reports/queries/ResOutLibTotalForm.h"
#include "reports/queries/SumQueryHelpers.h"
#include "stock/in/InLibTable.h"
#include "stock/out/OutLibTable.h"
#include "support/TestEnv.h"

#include <QSet>
#include <cmath>
#include <functional>

using namespace senvara;
using namespace senvara::queries;
using testenv::Backend;

namespace stocksummariestest {

QDateTime At(int day, int h = 9)
{
    return QDateTime(QDate(2026, 5, day), QTime(h, 0));
}

// One stored line with its header's fields.
struct Line {
    QString no, proNo;
    int kind;
    QVariant partyA; // 1 owner-supplied, 0 or NULL bought
    QDateTime date;
    QString resId;
    double qty, price, discount;
    QString person; // supplier (stock-in) or receiver (issue)
    QString dept;   // department (issue)
    QString place;  // place of use of the line (issue)
    int audit = 2;
};

bool OwnerSupplied(const Line &l)
{
    return !l.partyA.isNull() && l.partyA.toInt() == 1;
}

class StockSummariesTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(database);
        QString error;
        ASSERT_TRUE(op.ConnectTo(database.connectionString(), &error)) << error.toStdString();
        const QString none = QStringLiteral("1=0");
        ASSERT_TRUE(db::TIoTable::Create<organisation::TProjectInfoTable>(&op)->Open(none) &&
                    db::TIoTable::Create<materials::TResourceTable>(&op)->Open(none) &&
                    db::TIoTable::Create<stockin::TInLibTable>(&op)->Open(none) &&
                    db::TIoTable::Create<stockin::TInLibDetailTable>(&op)->Open(none) &&
                    db::TIoTable::Create<stockin::TInLibFeeTable>(&op)->Open(none) &&
                    db::TIoTable::Create<out::TOutLibTable>(&op)->Open(none) &&
                    db::TIoTable::Create<out::TOutLibDetailTable>(&op)->Open(none));
        // P0 with P1 below it; P2 below P0 is disabled and P3 hangs below P2; PX stands apart
        for (const auto &[id, no, parent, disable] :
             QList<std::tuple<const char *, const char *, const char *, int>>{{"ID0", "P0", "-1", 0},
                                                                              {"ID1", "P1", "ID0", 0},
                                                                              {"ID2", "P2", "ID0", 1},
                                                                              {"ID3", "P3", "ID2", 0},
                                                                              {"IDX", "PX", "-1", 0}})
            Insert(QStringLiteral("tbProjectInfo"), {{"ID", id},
                                                     {"PRONO", no},
                                                     {"NAME", QString(QStringLiteral("工程") + QLatin1String(no))},
                                                     {"PARENTID", parent},
                                                     {"DISABLE", disable}});
        for (const auto &[id, no, name, type] :
             QList<std::tuple<const char *, const char *, const char *, const char *>>{
                 {"M1", "GJ-01", "螺纹钢", "钢材"}, {"M2", "SN-01", "水泥", "水泥"}, {"M3", "SS-01", "砂%石", "砂石"}})
            Insert(QStringLiteral("tbResource"), {{"ID", id},
                                                  {"RESNO", QString::fromUtf8(no)},
                                                  {"NAME", QString::fromUtf8(name)},
                                                  {"RESTYPE", QString::fromUtf8(type)}});
        const QString supplier = QStringLiteral("华东建材"), quoted = QStringLiteral("A'B建材");
        ins = {
            {"RK1", "P0", 1, 0, At(1, 0), "M1", 10, 2, 1, supplier},     // midnight of the first day
            {"RK2", "P1", 1, 0, At(3), "M1", 10, 3, 1, quoted},          // a sub-project
            {"RK3", "P0", 1, 1, At(4), "M1", 5, 4, 1, supplier},         // owner-supplied
            {"TH1", "P0", 2, 0, At(5), "M1", 4, 5, 0.9, supplier},       // a bought return with a discount
            {"TH2", "P1", 2, 1, At(6), "M1", 2, 4, 0.5, quoted},         // an owner-supplied return: no discount
            {"TH3", "P0", 2, QVariant(), At(7), "M2", 3, 10, 1, quoted}, // unmarked: bought; M2 only returned
            {"RK4", "P0", 1, 0, At(10, 18), "M2", 1, 7, 1, supplier, {}, {}, 3}, // refused, on the last day at 18:00
            {"RK5", "P0", 1, 0, At(11, 0), "M1", 100, 1, 1, supplier},           // midnight after the last day
            {"RK6", "P2", 1, 0, At(3), "M1", 1000, 1, 1, supplier},              // a disabled sub-project
            {"RK7", "P3", 1, 0, At(3), "M1", 1000, 1, 1, supplier},              // below it
            {"RK8", "PX", 1, 0, At(3), "M1", 1000, 1, 1, supplier},              // another project
        };
        for (const Line &l : ins)
            Store("tbInLib", "tbInLibDetail", "INLIBNO", "INLIBDATE", l,
                  {{"SUPPLIERSNAME", l.person}, {"HANDLED", QStringLiteral("李四")}}, {{"DISCOUNT", l.discount}});
        // fees of the stock-in documents
        for (const auto &[no, name, kind, unit, qty, total] :
             QList<std::tuple<const char *, const char *, const char *, QVariant, double, double>>{
                 {"RK1", "运输费", "运费", QStringLiteral("车"), 2, 300},
                 {"RK2", "运输费", "运费", QStringLiteral("车"), 1, 150},
                 {"TH1", "运输费", "运费", QStringLiteral("车"), 1, 50},
                 {"RK3", "装卸费", "其他费用", QVariant(), 0, 80},
                 {"RK8", "运输费", "运费", QStringLiteral("车"), 9, 900}})
            Insert(QStringLiteral("tbInLibFee"), {{"ID", db::NewObjectID()},
                                                  {"INLIBNO", QString::fromUtf8(no)},
                                                  {"FEENAME", QString::fromUtf8(name)},
                                                  {"KIND", QString::fromUtf8(kind)},
                                                  {"UNT", unit},
                                                  {"QUANTITY", qty},
                                                  {"TOTAL", total}});
        const QString team = QStringLiteral("一班"), other = QStringLiteral("二班");
        outs = {
            {"LL1", "P0", 1, 0, At(1, 0), "M1", 10, 2, 1, QStringLiteral("王五"), team, QStringLiteral("一层")},
            {"LL2", "P1", 1, 1, At(2), "M1", 5, 2, 1, QStringLiteral("王五"), team, QStringLiteral("一层")},
            {"FL1", "P0", 2, 0, At(3), "M1", 3, 2, 1, QStringLiteral("王五"), team, QStringLiteral("一层")},
            {"LL3", "P0", 1, QVariant(), At(4), "M2", 4, 10, 1, QStringLiteral("赵六"), other, QString()},
            {"LL4", "P0", 1, 0, At(5), "M3", 2, 8, 1, QStringLiteral("赵六"), other, QStringLiteral("二层")},
            {"FL2", "P1", 2, 1, At(6), "M2", 1, 10, 1, QStringLiteral("赵六"), other, QString()},
            {"LL5", "P0", 1, 0, At(11, 0), "M1", 100, 1, 1, QStringLiteral("王五"), team, QStringLiteral("一层")},
            {"LL6", "P2", 1, 0, At(2), "M1", 1000, 1, 1, QStringLiteral("王五"), team, QStringLiteral("一层")},
            {"LL7", "PX", 1, 0, At(2), "M1", 1000, 1, 1, QStringLiteral("王五"), team, QStringLiteral("一层")},
        };
        for (const Line &l : outs)
            Store("tbOutLib", "tbOutLibDetail", "OUTLIBNO", "OUTLIBDATE", l,
                  {{"MATSTAFF", l.person}, {"DEPARTMENT", l.dept}}, {{"LOCATION", l.place}, {"REMARK", l.no}});
        ASSERT_TRUE(ProjectSubtree(&op, QStringLiteral("P0"), scope));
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

    void Store(const char *header, const char *lines, const char *key, const char *dateColumn, const Line &l,
               QList<std::pair<QString, QVariant>> more, QList<std::pair<QString, QVariant>> lineMore)
    {
        more << std::pair<QString, QVariant>{QStringLiteral("ID"), db::NewObjectID()}
             << std::pair<QString, QVariant>{QLatin1String(key), l.no}
             << std::pair<QString, QVariant>{QStringLiteral("PRONO"), l.proNo}
             << std::pair<QString, QVariant>{QStringLiteral("KIND"), l.kind}
             << std::pair<QString, QVariant>{QStringLiteral("PARTYAMAT"), l.partyA}
             << std::pair<QString, QVariant>{QStringLiteral("AUDITSTATUS"), l.audit}
             << std::pair<QString, QVariant>{QLatin1String(dateColumn), platform::TSqlDialect::DateTimeParam(l.date)};
        Insert(QLatin1String(header), more);
        lineMore << std::pair<QString, QVariant>{QStringLiteral("ID"), db::NewObjectID()}
                 << std::pair<QString, QVariant>{QLatin1String(key), l.no}
                 << std::pair<QString, QVariant>{QStringLiteral("RESID"), l.resId}
                 << std::pair<QString, QVariant>{QStringLiteral("QUANTITY"), l.qty}
                 << std::pair<QString, QVariant>{QStringLiteral("PRICE"), l.price};
        Insert(QLatin1String(lines), lineMore);
    }

    // The rows of a statement, each field by name.
    QList<QVariantMap> Rows(const toolkit::TSqlFilter &sql)
    {
        QList<QVariantMap> rows;
        std::unique_ptr<platform::TDataSet> ds = op.OpenQuery(sql.Sql, sql.Params);
        EXPECT_TRUE(ds) << sql.Sql.toStdString();
        if (!ds)
            return rows;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QVariantMap row;
            for (const QString &name : ds->FieldNames())
                row.insert(name.toUpper(), ds->Value(name));
            rows << row;
        }
        return rows;
    }
    static QVariantMap Of(const QList<QVariantMap> &rows, const QString &field, const QString &value)
    {
        for (const QVariantMap &row : rows)
            if (row.value(field).toString().trimmed() == value)
                return row;
        return {};
    }

    bool InScope(const Line &l) const { return l.proNo == QLatin1String("P0") || l.proNo == QLatin1String("P1"); }
    bool InMay1To10(const Line &l) const
    {
        return l.date >= QDateTime(QDate(2026, 5, 1), QTime(0, 0)) &&
               l.date < QDateTime(QDate(2026, 5, 11), QTime(0, 0));
    }

    testenv::TestDatabase database{GetParam()};
    db::TInstAdoOp op;
    QList<Line> ins, outs;
    purchase::TProjectScope scope;
};

// The stock-in summary per material against the test's own sums of the lines it stored, for a table of conditions.
TEST_P(StockSummariesTest, TheStockInSummaryAddsUpTheStoredLines)
{
    struct Case {
        const char *name;
        TInLibSumInfo info;
        std::function<bool(const Line &)> keep;
    };
    TInLibSumInfo all, may, returns, quoted, percent, steel;
    may.DateTicked = true;
    may.BeginDate = QDate(2026, 5, 1);
    may.EndDate = QDate(2026, 5, 10);
    returns.RecKind = QStringLiteral("退货");
    quoted.SupplierName = QStringLiteral("A'B建材");
    percent.ResName = QStringLiteral("%");
    steel.ResName = QStringLiteral("纹钢");
    const QList<Case> cases = {
        {"no condition", all, [](const Line &) { return true; }},
        {"1 to 10 May", may, [this](const Line &l) { return InMay1To10(l); }},
        {"returns", returns, [](const Line &l) { return l.kind == 2; }},
        {"a quote in the supplier", quoted, [](const Line &l) { return l.person == QStringLiteral("A'B建材"); }},
        {"a typed %", percent, [](const Line &l) { return l.resId == QLatin1String("M3"); }},
        {"a part of the name", steel, [](const Line &l) { return l.resId == QLatin1String("M1"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QVariantMap> rows = Rows(InLibMaterialSql(scope, c.info, op.Dialect()));
        QSet<QString> expected;
        for (const QString &resId : QStringList{"M1", "M2", "M3"}) {
            double qty = 0, total = 0, jgQty = 0, jgTotal = 0, thQty = 0, thTotal = 0, zk = 0, jgThQty = 0,
                   jgThTotal = 0;
            bool any = false;
            for (const Line &l : ins) {
                if (l.resId != resId || !InScope(l) || !c.keep(l))
                    continue;
                any = true;
                const bool owner = OwnerSupplied(l);
                const double amount = l.qty * l.price;
                if (l.kind == 1)
                    (owner ? jgQty : qty) += l.qty, (owner ? jgTotal : total) += amount;
                else if (owner)
                    jgThQty += l.qty, jgThTotal += amount;
                else
                    thQty += l.qty, thTotal += amount * l.discount, zk += amount * (1 - l.discount);
            }
            const QVariantMap row = Of(rows, QStringLiteral("RESID"), resId);
            EXPECT_EQ(!row.isEmpty(), any) << resId.toStdString();
            if (!any)
                continue;
            expected << resId;
            for (const auto &[field, value] : QList<std::pair<const char *, double>>{
                     {"QUANTITY", qty},
                     {"TOTAL", total},
                     {"JGQTY", jgQty},
                     {"JGTOTAL", jgTotal},
                     {"THQTY", thQty},
                     {"THTOTAL", thTotal},
                     {"ZKTOTAL", zk},
                     {"JGTHQTY", jgThQty},
                     {"JGTHTOTAL", jgThTotal},
                     {"PRICE", qty + jgQty != 0 ? (total + jgTotal) / (qty + jgQty) : 0},
                     {"THPRICE", thQty + jgThQty != 0 ? (thTotal + jgThTotal) / (thQty + jgThQty) : 0}})
                EXPECT_NEAR(row.value(QLatin1String(field)).toDouble(), value, 1e-9)
                    << resId.toStdString() << " " << field;
        }
        EXPECT_EQ(rows.size(), expected.size());
    }
    // the figures of the worked case: bought 10 @ 2 and 10 @ 3, owner-supplied 5 @ 4; a bought return 4 @ 5 at 0.9
    const QVariantMap m1 = Of(Rows(InLibMaterialSql(scope, may, op.Dialect())), QStringLiteral("RESID"), "M1");
    EXPECT_DOUBLE_EQ(m1.value("QUANTITY").toDouble() + m1.value("JGQTY").toDouble(), 25);
    EXPECT_DOUBLE_EQ(m1.value("TOTAL").toDouble() + m1.value("JGTOTAL").toDouble(), 70);
    EXPECT_DOUBLE_EQ(m1.value("PRICE").toDouble(), 2.8);
    EXPECT_DOUBLE_EQ(m1.value("THTOTAL").toDouble(), 18);
    EXPECT_NEAR(m1.value("ZKTOTAL").toDouble(), 2, 1e-9);
}

TEST_P(StockSummariesTest, AMaterialsLinesSuppliersAndTheFees)
{
    // every line of the material in the projects, whatever the conditions of the summary
    QStringList numbers;
    for (const QVariantMap &row : Rows(InLibLinesSql(scope, QStringLiteral("M1"))))
        numbers << row.value("INLIBNO").toString();
    EXPECT_EQ(numbers, (QStringList{"RK1", "RK2", "RK3", "TH1", "TH2", "RK5"}));
    // per supplier name, bought and owner-supplied together, returns positive and without discount
    const QList<QVariantMap> suppliers = Rows(InLibSupplierSql(scope, QStringLiteral("M1")));
    ASSERT_EQ(suppliers.size(), 2);
    const QVariantMap east = Of(suppliers, QStringLiteral("SUPPLIERSNAME"), QStringLiteral("华东建材"));
    EXPECT_DOUBLE_EQ(east.value("INLIBQTY1").toDouble(), 115);
    EXPECT_DOUBLE_EQ(east.value("INLIBTOTAL1").toDouble(), 140);
    EXPECT_DOUBLE_EQ(east.value("INLIBQTY2").toDouble(), 4);
    EXPECT_DOUBLE_EQ(east.value("INLIBTOTAL2").toDouble(), 20);

    // fees per name, type and unit over the documents of the projects; a fee without unit is its own group
    TInLibSumInfo all;
    const QList<QVariantMap> fees = Rows(InLibFeeSql(scope, all));
    ASSERT_EQ(fees.size(), 2);
    const QVariantMap freight = Of(fees, QStringLiteral("FEENAME"), QStringLiteral("运输费"));
    EXPECT_DOUBLE_EQ(freight.value("QTYTOTAL").toDouble(), 4);
    EXPECT_DOUBLE_EQ(freight.value("JETOTAL").toDouble(), 500);
    TInLibSumInfo returns;
    returns.RecKind = QStringLiteral("退货");
    EXPECT_DOUBLE_EQ(
        Of(Rows(InLibFeeSql(scope, returns)), "FEENAME", QStringLiteral("运输费")).value("JETOTAL").toDouble(), 50);
    numbers.clear();
    for (const QVariantMap &row :
         Rows(InLibFeeLinesSql(scope, QStringLiteral("装卸费"), QStringLiteral("其他费用"), {})))
        numbers << row.value("INLIBNO").toString();
    EXPECT_EQ(numbers, QStringList{"RK3"});
}

// The issue summary per material (bought and owner-supplied together, 甲供 apart) and per place of use (bought only,
// 甲供 added), against the test's own sums.
TEST_P(StockSummariesTest, TheIssueSummariesAddUpTheStoredLines)
{
    TOutLibSumInfo all, may, returns, remark;
    may.DateTicked = true;
    may.BeginDate = QDate(2026, 5, 1);
    may.EndDate = QDate(2026, 5, 10);
    returns.RecKind = QStringLiteral("返料");
    remark.Remark = QStringLiteral("FL1");
    const QList<std::tuple<const char *, TOutLibSumInfo, std::function<bool(const Line &)>>> cases = {
        {"no condition", all, [](const Line &) { return true; }},
        {"1 to 10 May", may, [this](const Line &l) { return InMay1To10(l); }},
        {"returns", returns, [](const Line &l) { return l.kind == 2; }},
        {"a line's remark", remark, [](const Line &l) { return l.no == QLatin1String("FL1"); }},
    };
    for (const auto &[name, info, keep] : cases) {
        SCOPED_TRACE(name);
        for (const bool site : {false, true}) {
            if (site && (!info.Remark.isEmpty() || !info.RecKind.isEmpty()))
                continue; // the site summary has neither condition
            const QList<QVariantMap> rows =
                Rows(site ? OutLibSiteSql(scope, info, op.Dialect()) : OutLibMaterialSql(scope, info, op.Dialect()));
            QMap<QString, std::array<double, 6>> sums; // key: place + material
            for (const Line &l : outs) {
                if (!InScope(l) || !keep(l))
                    continue;
                const bool owner = OwnerSupplied(l);
                std::array<double, 6> &s = sums[(site ? l.place : QString()) + '|' + l.resId];
                const bool counted = !site || !owner;
                if (l.kind == 1) {
                    s[0] += counted ? l.qty : 0, s[1] += counted ? l.qty * l.price : 0, s[2] += owner ? l.qty : 0;
                } else {
                    s[3] += counted ? l.qty : 0, s[4] += counted ? l.qty * l.price : 0, s[5] += owner ? l.qty : 0;
                }
            }
            EXPECT_EQ(rows.size(), sums.size()) << site;
            for (const QVariantMap &row : rows) {
                const QString key = (site ? row.value("LOCATION").toString().trimmed() : QString()) + '|' +
                                    row.value("RESID").toString().trimmed();
                ASSERT_TRUE(sums.contains(key)) << key.toStdString();
                const std::array<double, 6> &s = sums[key];
                int i = 0;
                for (const char *field : {"QUANTITY", "TOTAL", "JGQTY", "FLQTY", "FLTOTAL", "JGFLQTY"})
                    EXPECT_NEAR(row.value(QLatin1String(field)).toDouble(), s[size_t(i++)], 1e-9)
                        << key.toStdString() << " " << field;
                EXPECT_NEAR(row.value("PRICE").toDouble(), s[0] != 0 ? s[1] / s[0] : 0, 1e-9);
            }
        }
    }
    // the worked case: issued 10 @ 2 bought and 5 @ 2 owner-supplied
    const QVariantMap m1 = Of(Rows(OutLibMaterialSql(scope, may, op.Dialect())), "RESID", QStringLiteral("M1"));
    EXPECT_DOUBLE_EQ(m1.value("QUANTITY").toDouble(), 15);
    EXPECT_DOUBLE_EQ(m1.value("JGQTY").toDouble(), 5);
    EXPECT_DOUBLE_EQ(m1.value("TOTAL").toDouble(), 30);
    EXPECT_DOUBLE_EQ(m1.value("PRICE").toDouble(), 2);
    EXPECT_DOUBLE_EQ(m1.value("FLQTY").toDouble(), 3);

    // the places of use of the projects
    QStringList places;
    for (const QVariantMap &row : Rows(OutLibPlacesSql(scope, false)))
        places << row.value("SITE").toString();
    places.sort();
    EXPECT_EQ(places, (QStringList{"一层", "二层"}));
}

// Departments × categories: net quantities and amounts from one grouped statement, a cell without issues empty, and
// the totals of a category over the departments and of a department over the categories. Departments and
// categories come as they are first met (一班's steel before 二班's cement and sand), not in name order.
TEST_P(StockSummariesTest, TheDepartmentCategoryTableNetsReturnsAndTotals)
{
    const TCategoryPivot pivot = ReadCategoryPivot(&op, scope, {}, {});
    EXPECT_EQ(pivot.Departments, (QStringList{"一班", "二班"}));
    EXPECT_EQ(pivot.Categories, (QStringList{"钢材", "水泥", "砂石"}));
    QMap<std::pair<QString, QString>, std::pair<double, double>> sums;
    const QHash<QString, QString> types = {{"M1", "钢材"}, {"M2", "水泥"}, {"M3", "砂石"}};
    for (const Line &l : outs) {
        if (!InScope(l))
            continue;
        const double sign = l.kind == 1 ? 1 : -1;
        auto &s = sums[{l.dept, types.value(l.resId)}];
        s.first += sign * l.qty;
        s.second += sign * l.qty * l.price;
    }
    for (int d = 0; d < pivot.Departments.size(); ++d)
        for (int c = 0; c < pivot.Categories.size(); ++c) {
            const auto key = std::pair{pivot.Departments[d], pivot.Categories[c]};
            const TPivotCell &cell = pivot.Cells[d][c];
            EXPECT_EQ(cell.Any, sums.contains(key)) << d << c;
            EXPECT_DOUBLE_EQ(cell.Qty, sums.value(key).first);
            EXPECT_DOUBLE_EQ(cell.Total, sums.value(key).second);
        }
    // 一班 issued 10 + 5 + 100 of steel and got 3 back: 112; 二班 took no steel
    EXPECT_DOUBLE_EQ(pivot.Cells[0][0].Qty, 112);
    EXPECT_FALSE(pivot.Cells[1][0].Any);
    EXPECT_DOUBLE_EQ(pivot.CategoryTotal(1).Total, 30); // cement: 40 less 10
    EXPECT_DOUBLE_EQ(pivot.DepartmentTotal(1), 46);     // 二班: 40 - 10 + 16
    EXPECT_DOUBLE_EQ(pivot.DepartmentTotal(0), 124);    // 一班: 20 + 10 - 6 + 100

    // a department and a category given match whole; a typed "%" is a percent sign
    const TCategoryPivot team = ReadCategoryPivot(&op, scope, QStringLiteral("二班"), QStringLiteral("水泥"));
    EXPECT_EQ(team.Departments, QStringList{"二班"});
    EXPECT_EQ(team.Categories, QStringList{"水泥"});
    EXPECT_TRUE(ReadCategoryPivot(&op, scope, QStringLiteral("%"), {}).Departments.isEmpty());
}

// The scope: the project and its enabled sub-projects; a blank, unknown or disabled project gives none.
TEST_P(StockSummariesTest, TheScopeIsTheProjectAndItsEnabledSubProjects)
{
    QStringList projects;
    for (const QVariantMap &row :
         Rows(ScopedStatement(scope, QStringLiteral("SELECT PRONO FROM SCOPE"), {}, QStringLiteral(" ORDER BY 1"))))
        projects << row.value("PRONO").toString();
    EXPECT_EQ(projects, (QStringList{"P0", "P1"}));
    purchase::TProjectScope none;
    for (const char *proNo : {"", "P2", "NOPE", "P0' OR '1'='1"})
        EXPECT_FALSE(ProjectSubtree(&op, QString::fromUtf8(proNo), none)) << proNo;
    EXPECT_TRUE(none.With.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, StockSummariesTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
