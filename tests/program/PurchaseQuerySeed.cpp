/*
 * Fills the purchase and stock tables with a small fixed set of documents and works out, by plain
 * arithmetic over the stored rows, the totals that queries on them can be checked against.
 * SeedPurchaseQueries first opens the tables, adds a sub-project, then writes each document
 * through Seeder::Doc, which inserts the header and after it the lines. IndependentSum reads whole
 * tables back and does its joining, filtering and signing in C++, so it shares no SQL condition
 * with a query under test. TablesOf ties a kind of sum to its tables, and the seed must have run
 * before sums are taken. The two halves share the column names and codes such as KIND and RECKIND,
 * so a change to one needs the other checked.
 */
#include "PurchaseQuerySeed.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoObject.h"
#include "DB/Engine/IoTable.h"
#include "platform/data/DataSet.h"
#include "purchase/BudgetPlanTables.h"
#include "purchase/PurchaseContractTables.h"
#include "purchase/PurchasePlanTables.h"
#include "purchase/PurchaseRequisitionTables.h"
#include "stock/in/InLibTable.h"
#include "stock/out/OutLibTable.h"
#include "stock/transfer/AllocationTable.h"

#include <QDateTime>
#include <QHash>
#include <gtest/gtest.h>
#include <memory>

using senvara::purchase::TSum;
using senvara::purchase::TSumKind;

namespace testenv {

namespace {

using Seed = TestProgram::Seed;

// One document line to insert. Columns named in extra are added to that line's INSERT alone; a
// line without them leaves those columns out of the statement.
struct Line {
    QString resNo; // a seeded material's number, or the removed material's identifier
    double qty;
    double price;
    QList<std::pair<QString, QVariant>> extra = {};
};

// Takes ISO text with optional milliseconds. The fraction matters for "2026-03-31T23:59:59.500": a
// period that ends at 23:59:59 would lose that document, though it belongs to March.
QVariant At(const char *text)
{
    return senvara::db::TIntfDbOp::DateTimeParam(QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs));
}

// Builds the INSERT statements and turns each failure into a test failure plus a false result, so
// callers need only chain the results. It keeps a reference to the program, which must outlive it.
class Seeder {
public:
    explicit Seeder(TestProgram &app) : m_app(app) {}

    // Table and column names are pasted into the SQL text and only values are bound, so the names
    // must be literals from this code. The number is written to the header and to each line, and
    // that is what IndependentSum joins on. The first failed statement ends the call, and rows
    // inserted before it are not taken back here.
    bool Doc(const QString &header, const QString &lines, const QString &numberColumn, const QString &number,
             const QString &proNo, const QList<std::pair<QString, QVariant>> &columns, const QList<Line> &rows)
    {
        QString names = QStringLiteral("ID,PRONO,") + numberColumn;
        QString marks = QStringLiteral("?,?,?");
        QVariantList params{senvara::db::NewObjectID(), proNo, number};
        for (const auto &[name, value] : columns) {
            names += QLatin1Char(',') + name;
            marks += QStringLiteral(",?");
            params << value;
        }
        if (!Exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(header, names, marks), params))
            return false;
        // a requisition line has no price
        const bool priced = lines != QLatin1String("tbPurchaseRequisitionDetail");
        int seq = 0;
        for (const Line &l : rows) {
            // The removed material has no library entry to look up, so its identifier is stored as
            // it stands; other numbers are turned into the library's identifier.
            const QString resId = l.resNo == PurchaseQuerySeed::RemovedResId ? l.resNo : m_app.MaterialId(l.resNo);
            QString lineNames = QStringLiteral("ID,%1,RESID,QUANTITY,SEQ").arg(numberColumn);
            // The order must follow lineNames exactly, since values are bound by position. SEQ
            // starts at 1 because seq is raised before use.
            QVariantList p{senvara::db::NewObjectID(), number, resId, l.qty, ++seq};
            if (priced) {
                lineNames += QStringLiteral(",PRICE");
                p << l.price;
            }
            for (const auto &[name, value] : l.extra) {
                lineNames += QLatin1Char(',') + name;
                p << value;
            }
            // One mark per bound value, counted from p after the optional columns are in. A priced
            // line without extras has 6 values, so the loop adds 5 marks to the first.
            QString lineMarks = QStringLiteral("?");
            for (int i = 1; i < p.size(); ++i)
                lineMarks += QStringLiteral(",?");
            if (!Exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(lines, lineNames, lineMarks), p))
                return false;
        }
        return true;
    }

    // ExecSQL can fail by returning false or by throwing, and both end as a reported failure and
    // false. ADD_FAILURE does not stop the test, so the caller must look at the result.
    bool Exec(const QString &sql, const QVariantList &params)
    {
        try {
            if (m_app.Db().ExecSQL(sql, params))
                return true;
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
            return false;
        }
        ADD_FAILURE() << "statement failed: " << sql.toStdString();
        return false;
    }

private:
    TestProgram &m_app;
};

// How the documents of a kind are stored.
struct KindTables {
    const char *header, *lines, *number;
};

// Several kinds read the same tables and are told apart later by IndependentSum: the three budget
// kinds by ADDFLAG or the tender columns, the two transfer kinds by RECKIND. The column names must
// be upper case, as AllRows makes its keys so.
KindTables TablesOf(TSumKind kind)
{
    switch (kind) {
    case TSumKind::Budget:
    case TSumKind::BudgetAdded:
    case TSumKind::Tender: return {"tbBudgetPlan", "tbBudgetPlanDetail", "PLANNO"};
    case TSumKind::Requisition: return {"tbPurchaseRequisition", "tbPurchaseRequisitionDetail", "RECNO"};
    case TSumKind::PurchasePlan: return {"tbPurchasePlan", "tbPurchasePlanDetail", "PLANNO"};
    case TSumKind::Contract: return {"tbPurchaseContract", "tbPurchaseContractDetail", "CONTRACTNO"};
    case TSumKind::Received: return {"tbInLib", "tbInLibDetail", "INLIBNO"};
    case TSumKind::TransferIn:
    case TSumKind::TransferOut: return {"tbAllocation", "tbAllocationDetail", "ALLOCATIONNO"};
    // Issued leaves the switch for the return below, which also gives the function a result after
    // the last case.
    case TSumKind::Issued: break;
    }
    return {"tbOutLib", "tbOutLibDetail", "OUTLIBNO"};
}

// Every row of the table, each as column name (upper-cased) -> value.
QList<QHash<QString, QVariant>> AllRows(TestProgram &app, const QString &table)
{
    QList<QHash<QString, QVariant>> rows;
    std::unique_ptr<senvara::platform::TDataSet> ds = app.Db().OpenQuery(QStringLiteral("SELECT * FROM ") + table);
    if (!ds)
        return rows;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        QHash<QString, QVariant> row;
        const QStringList names = ds->FieldNames();
        // Upper-casing lets the lookups use one spelling whatever case the database reports its
        // column names in.
        for (int i = 0; i < names.size(); ++i)
            row.insert(names.at(i).toUpper(), ds->Value(i));
        rows.append(row);
    }
    return rows;
}

// A null and a column the row does not have both give the fallback. It is 0 for quantities and
// prices, but a missing discount needs 1, or the line's amount would vanish.
double Number(const QHash<QString, QVariant> &row, const char *column, double otherwise = 0)
{
    const QVariant v = row.value(QString::fromLatin1(column));
    return v.isNull() || !v.isValid() ? otherwise : v.toDouble();
}

// Trimmed so that a value padded with blanks still equals the plain one it is compared with.
QString Text(const QHash<QString, QVariant> &row, const char *column)
{
    return row.value(QString::fromLatin1(column)).toString().trimmed();
}

} // namespace

bool SeedPurchaseQueries(TestProgram &app)
{
    // the tables of modules not opened yet come into being as their modules would create them
    using senvara::db::TIoTable;
    namespace p = senvara::purchase;
    senvara::db::TIntfDbOp *db = &app.Db();
    // A condition no row meets: opening is wanted for its effect on the table, not for data. The
    // chain below stops at the first table that will not open.
    const QString none = QStringLiteral("1=0");
    if (!(TIoTable::Create<p::TBudgetPlanTable>(db)->Open(none) &&
          TIoTable::Create<p::TBudgetPlanDetailTable>(db)->Open(none) &&
          TIoTable::Create<p::TPurchaseRequisitionTable>(db)->Open(none) &&
          TIoTable::Create<p::TPurchaseRequisitionDetailTable>(db)->Open(none) &&
          TIoTable::Create<p::TPurChasePlanTable>(db)->Open(none) &&
          TIoTable::Create<p::TPurchasePlanDetailTable>(db)->Open(none) &&
          TIoTable::Create<p::TPurchaseContractTable>(db)->Open(none) &&
          TIoTable::Create<p::TPurchaseContractDetailTable>(db)->Open(none) &&
          TIoTable::Create<senvara::stockin::TInLibTable>(db)->Open(none) &&
          TIoTable::Create<senvara::stockin::TInLibDetailTable>(db)->Open(none) &&
          TIoTable::Create<senvara::out::TOutLibTable>(db)->Open(none) &&
          TIoTable::Create<senvara::out::TOutLibDetailTable>(db)->Open(none) &&
          TIoTable::Create<senvara::transfer::TAllocationTable>(db)->Open(none) &&
          TIoTable::Create<senvara::transfer::TAllocationDetailTable>(db)->Open(none))) {
        ADD_FAILURE() << "the document tables could not be opened";
        return false;
    }
    Seeder s(app);
    const QString top = Seed::ProNo, sub = PurchaseQuerySeed::SubProNo, other = Seed::OtherProNo;
    const QString gone = PurchaseQuerySeed::RemovedResId;
    // The sub-project points to its parent by the parent's ID, not its project number, so the top
    // project must already be stored.
    const QString parentId =
        app.Value(QStringLiteral("SELECT ID FROM tbProjectInfo WHERE PRONO=?"), {top}).toString().trimmed();
    if (parentId.isEmpty()) {
        ADD_FAILURE() << "the seeded project is missing";
        return false;
    }
    // From here on each step runs only while ok holds, so after one failed insert the rest are
    // skipped and the reported failure is the first cause.
    bool ok = s.Exec(QStringLiteral("INSERT INTO tbProjectInfo (ID,PRONO,NAME,PARENTID) VALUES (?,?,?,?)"),
                     {senvara::db::NewObjectID(), sub, PurchaseQuerySeed::SubProName, parentId});
    // The tender figures differ from the line's own quantity and price, so a sum that reads the
    // wrong pair shows. For rebar the tender is 110 × 3900 = 429000 against a budget line of 100 ×
    // 4000 = 400000.
    const auto tender = [](double qty, double price) {
        return QList<std::pair<QString, QVariant>>{{QStringLiteral("TENDERQTY"), qty},
                                                   {QStringLiteral("TENDERPRICE"), price}};
    };
    const auto budget = [&](const QString &no, const QString &proNo, const char *date, int addFlag,
                            const QList<Line> &lines) {
        return s.Doc(QStringLiteral("tbBudgetPlan"), QStringLiteral("tbBudgetPlanDetail"), QStringLiteral("PLANNO"), no,
                     proNo,
                     {{QStringLiteral("PLANNAME"), QString(no + QStringLiteral("预算"))},
                      {QStringLiteral("OPERATORDATE"), At(date)},
                      {QStringLiteral("LASTDATE"), At(date)},
                      {QStringLiteral("HANDLED"), Seed::Employee},
                      {QStringLiteral("ADDFLAG"), addFlag}},
                     lines);
    };
    ok =
        ok &&
        budget(QStringLiteral("YS-01"), top, "2026-03-01T10:00:00.000", 0,
               {{Seed::Rebar, 100, 4000, tender(110, 3900)}, {Seed::Cement, 200, 450, tender(180, 460)}, {gone, 5, 1}});
    // With ADDFLAG 1, this plan alone makes up the added budget: rebar 20 × 4100 = 82000, while
    // the whole rebar budget is 100 + 20 = 120. The round bar line of quantity 0 gives a sum of 0
    // that still has Any set, unlike a material with no line.
    ok = ok && budget(QStringLiteral("YS-02"), top, "2026-03-31T23:59:59.500", 1,
                      {{Seed::Rebar, 20, 4100}, {Seed::RoundBar, 0, 3900}});
    ok = ok && budget(QStringLiteral("YS-03"), sub, "2026-04-02T09:00:00.000", 0, {{Seed::Cement, 50, 440}});
    // A plan of a project outside the default scope. Its 999 is far above the other rebar
    // quantities, so a sum that lets in the wrong project is plain to see; SQ-09, CG-09 and RK-09
    // serve the same way.
    ok = ok && budget(QStringLiteral("YS-09"), other, "2026-03-02T09:00:00.000", 0, {{Seed::Rebar, 999, 1}});

    // The lines carry a price of 0 only to fill the structure; Doc leaves the PRICE column out for
    // this table.
    const auto requisition = [&](const QString &no, const QString &proNo, const QList<Line> &lines) {
        return s.Doc(QStringLiteral("tbPurchaseRequisition"), QStringLiteral("tbPurchaseRequisitionDetail"),
                     QStringLiteral("RECNO"), no, proNo,
                     {{QStringLiteral("RECNAME"), QString(no + QStringLiteral("申请"))},
                      {QStringLiteral("EDITDATE"), At("2026-03-03T09:00:00.000")},
                      {QStringLiteral("LASTDATE"), At("2026-03-03T09:00:00.000")}},
                     lines);
    };
    ok = ok && requisition(QStringLiteral("SQ-01"), top, {{Seed::Rebar, 120, 0}, {Seed::Cement, 100, 0}});
    ok = ok && requisition(QStringLiteral("SQ-02"), sub, {{Seed::Cement, 30, 0}});
    ok = ok && requisition(QStringLiteral("SQ-09"), other, {{Seed::Rebar, 999, 0}});

    const auto plan = [&](const QString &no, const QString &proNo, const char *date, const QList<Line> &lines) {
        // The header's AMOUNT is kept equal to the sum of its lines. For CG-01 that is 15 × 4000 +
        // 150 × 450 + 1 × 1 = 127501.
        double amount = 0;
        for (const Line &l : lines)
            amount += l.qty * l.price;
        return s.Doc(QStringLiteral("tbPurchasePlan"), QStringLiteral("tbPurchasePlanDetail"), QStringLiteral("PLANNO"),
                     no, proNo,
                     {{QStringLiteral("PLANNAME"), QString(no + QStringLiteral("采购"))},
                      {QStringLiteral("OPERATORDATE"), At(date)},
                      {QStringLiteral("LASTDATE"), At(date)},
                      {QStringLiteral("HANDLED"), Seed::Employee},
                      {QStringLiteral("AMOUNT"), amount}},
                     lines);
    };
    ok = ok && plan(QStringLiteral("CG-01"), top, "2026-03-05T08:00:00.000",
                    {{Seed::Rebar, 15, 4000}, {Seed::Cement, 150, 450}, {gone, 1, 1}});
    ok = ok && plan(QStringLiteral("CG-02"), sub, "2026-03-31T23:59:59.500", {{Seed::Cement, 40, 445}});
    ok = ok && plan(QStringLiteral("CG-09"), other, "2026-03-05T08:00:00.000", {{Seed::Rebar, 999, 1}});

    // Contracts are all entered under the top project. An empty supplier name gets an empty
    // identifier without a lookup, as in HT-02.
    const auto contract = [&](const QString &no, const QString &supplier, const char *date, const QList<Line> &lines) {
        return s.Doc(QStringLiteral("tbPurchaseContract"), QStringLiteral("tbPurchaseContractDetail"),
                     QStringLiteral("CONTRACTNO"), no, top,
                     {{QStringLiteral("CONTRACTNAME"), QString(no + QStringLiteral("合同"))},
                      {QStringLiteral("CONTRACTORGNO"), QString(QStringLiteral("ZH-") + no)},
                      {QStringLiteral("CONTENT"), QString(QStringLiteral("供货条款 ") + no)},
                      {QStringLiteral("SUPPLIERNAME"), supplier},
                      {QStringLiteral("SUPPLIERID"), supplier.isEmpty() ? QString() : app.SupplierId(supplier)},
                      {QStringLiteral("CONTRACTDATE"), At(date)},
                      {QStringLiteral("LASTDATE"), At(date)}},
                     lines);
    };
    ok = ok && contract(QStringLiteral("HT-01"), Seed::Supplier, "2026-03-10T14:00:00.000",
                        {{Seed::Rebar, 14, 3950}, {gone, 1, 1}});
    ok = ok && contract(QStringLiteral("HT-02"), QString(), "2026-03-31T23:59:59.500", {{Seed::Cement, 100, 450}});

    // Kind 1 adds to what was received and kind 2 takes away from it, though the quantities of
    // both are stored as positive numbers.
    const auto stockIn = [&](const QString &no, const QString &proNo, int kind, const QString &supplier,
                             const QList<Line> &lines) {
        return s.Doc(QStringLiteral("tbInLib"), QStringLiteral("tbInLibDetail"), QStringLiteral("INLIBNO"), no, proNo,
                     {{QStringLiteral("KIND"), kind},
                      {QStringLiteral("SUPPLIERSNAME"), supplier},
                      {QStringLiteral("SUPPLIERSID"), app.SupplierId(supplier)},
                      {QStringLiteral("LIBNO"), Seed::Depot},
                      {QStringLiteral("INLIBDATE"), At("2026-03-20T10:00:00.000")},
                      {QStringLiteral("LASTDATE"), At("2026-03-20T10:00:00.000")}},
                     lines);
    };
    const QList<std::pair<QString, QVariant>> discount{{QStringLiteral("DISCOUNT"), 0.95}};
    ok = ok && stockIn(QStringLiteral("RK-01"), top, 1, Seed::Supplier,
                       {{Seed::Rebar, 12, 3980, discount}, {Seed::Cement, 100, 450}});
    ok = ok && stockIn(QStringLiteral("TH-01"), top, 2, Seed::Supplier, {{Seed::Rebar, 2, 3900}});
    ok = ok && stockIn(QStringLiteral("RK-02"), sub, 1, Seed::OtherSupplier, {{Seed::Cement, 60, 440}});
    // A return in the top project of a material this supplier delivered only to the sub-project.
    // Over both projects the supplier's cement is 60 - 20 = 40; over the top project alone it is
    // -20, so a negative sum is valid.
    ok = ok && stockIn(QStringLiteral("TH-02"), top, 2, Seed::OtherSupplier, {{Seed::Cement, 20, 450}});
    ok = ok && stockIn(QStringLiteral("RK-09"), other, 1, Seed::Supplier, {{Seed::Rebar, 1000, 1}});

    // The document stays under the top project in either direction; RECKIND decides which side the
    // other project takes, 2 for a transfer in and 1 for a transfer out.
    const auto transfer = [&](const QString &no, int recKind, int confirm, const QList<Line> &lines) {
        return s.Doc(QStringLiteral("tbAllocation"), QStringLiteral("tbAllocationDetail"),
                     QStringLiteral("ALLOCATIONNO"), no, top,
                     {{QStringLiteral("RECKIND"), recKind},
                      {QStringLiteral("RECEIVECONFIRM"), confirm},
                      {QStringLiteral("INPROJECTNO"), recKind == 2 ? top : other},
                      {QStringLiteral("OUTPROJECTNO"), recKind == 2 ? other : top},
                      {QStringLiteral("ALLOCATIONDATE"), At("2026-03-22T10:00:00.000")}},
                     lines);
    };
    // Only RECEIVECONFIRM 1 counts. DR-02 with 0 and DC-02 with 2 are there to be left out, so
    // rebar comes to 30 in and 10 out, and cement to none.
    ok = ok && transfer(QStringLiteral("DR-01"), 2, 1, {{Seed::Rebar, 30, 4000}});
    ok = ok && transfer(QStringLiteral("DR-02"), 2, 0, {{Seed::Rebar, 7, 4000}});
    ok = ok && transfer(QStringLiteral("DC-01"), 1, 1, {{Seed::Rebar, 10, 4000}});
    ok = ok && transfer(QStringLiteral("DC-02"), 1, 2, {{Seed::Cement, 5, 450}});

    const auto issue = [&](const QString &no, const QString &proNo, int kind, const QList<Line> &lines) {
        return s.Doc(QStringLiteral("tbOutLib"), QStringLiteral("tbOutLibDetail"), QStringLiteral("OUTLIBNO"), no,
                     proNo,
                     {{QStringLiteral("KIND"), kind},
                      {QStringLiteral("LIBNO"), Seed::Depot},
                      {QStringLiteral("OUTLIBDATE"), At("2026-03-25T10:00:00.000")}},
                     lines);
    };
    // Kind 2 is subtracted here as for stock-in, so the cement issued is 250 - 4 = 246, worth 246
    // × 450 = 110700.
    ok = ok && issue(QStringLiteral("CK-01"), top, 1, {{Seed::Cement, 250, 450}});
    ok = ok && issue(QStringLiteral("FL-01"), top, 2, {{Seed::Cement, 4, 450}});
    ok = ok && issue(QStringLiteral("CK-02"), sub, 1, {{Seed::Rebar, 3, 4000}});
    return ok;
}

// Starts from the lines, finds each one's header by document number and drops the line when the
// header fails the scope. BudgetPlanNo is looked at only for the budget kinds and SupplierName
// only for Received; the other kinds ignore them.
TSum IndependentSum(TestProgram &app, TSumKind kind, const QString &resId, const IndependentScope &scope)
{
    // No project named means the top project with its sub-project. The other project counts only
    // when the scope names it.
    const QStringList proNos =
        scope.ProNos.isEmpty() ? QStringList{Seed::ProNo, PurchaseQuerySeed::SubProNo} : scope.ProNos;
    const KindTables t = TablesOf(kind);
    const QString number = QString::fromLatin1(t.number);
    // Keyed by document number, so numbers must be unique within a header table: a second header
    // with the same number would replace the first and its lines would be judged by the wrong one.
    QHash<QString, QHash<QString, QVariant>> headers;
    for (const auto &h : AllRows(app, QString::fromLatin1(t.header)))
        headers.insert(h.value(number).toString().trimmed(), h);
    TSum sum;
    for (const auto &line : AllRows(app, QString::fromLatin1(t.lines))) {
        // Both sides are trimmed and upper-cased, so neither padding nor letter case in an
        // identifier can hide a line.
        if (Text(line, "RESID").toUpper() != resId.trimmed().toUpper())
            continue;
        const auto h = headers.constFind(line.value(number).toString().trimmed());
        if (h == headers.cend() || !proNos.contains(Text(*h, "PRONO")))
            continue;
        double sign = 1, qty = Number(line, "QUANTITY"), price = Number(line, "PRICE");
        switch (kind) {
        case TSumKind::Budget:
        case TSumKind::BudgetAdded:
        case TSumKind::Tender:
            // Inside this switch, continue moves on to the next line of the table, while break
            // goes on to the adding below.
            if (!scope.BudgetPlanNo.isEmpty() && Text(*h, "PLANNO") != scope.BudgetPlanNo)
                continue;
            if (kind == TSumKind::BudgetAdded && Number(*h, "ADDFLAG") != 1)
                continue;
            if (kind == TSumKind::Tender) {
                qty = Number(line, "TENDERQTY");
                price = Number(line, "TENDERPRICE");
            }
            break;
        case TSumKind::Requisition: price = 0; break;
        case TSumKind::PurchasePlan:
        case TSumKind::Contract: break;
        case TSumKind::Received:
            if (!scope.SupplierName.isEmpty() && Text(*h, "SUPPLIERSNAME") != scope.SupplierName)
                continue;
            // The discount is a factor on the price: 12 × 3980 × 0.95 = 45372 for the rebar of
            // RK-01. A null discount leaves the price whole.
            price *= Number(line, "DISCOUNT", 1);
            [[fallthrough]];
        case TSumKind::Issued: {
            // Received falls in here as well, so both kinds share one rule: 1 adds, 2 subtracts,
            // and any other KIND is left out.
            const int k = int(Number(*h, "KIND"));
            if (k != 1 && k != 2)
                continue;
            sign = k == 1 ? 1 : -1;
            break;
        }
        case TSumKind::TransferIn:
        case TSumKind::TransferOut:
            if (int(Number(*h, "RECKIND")) != (kind == TSumKind::TransferIn ? 2 : 1) ||
                int(Number(*h, "RECEIVECONFIRM")) != 1)
                continue;
            break;
        }
        // The sign goes into quantity and amount alike, and nothing is rounded. Any is set by each
        // line that got this far, even one of quantity 0, so it tells a zero total from no
        // matching line.
        sum.Qty += sign * qty;
        sum.Amount += sign * qty * price;
        sum.Any = true;
    }
    return sum;
}

} // namespace testenv
