// The supplier ledger's three summaries on both backends. Over a seeded set of suppliers, projects (one with a
// sub-project, one a user may not see, one whose RIGHTS names a longer user name, a disabled one, a group project
// everybody sees whose only sub-project one user alone sees), stock-ins, returns, payments
// with discounts, receipts, advances partly used, opening balances (one under another stored name), and invoices
// of both kinds: every sum of every tab equals an independent sum over the stored rows, for each way of cutting
// the rows (per project, one leaf project, grouped) with and without a period and for users who see different
// projects (a user who sees every project included: the summaries cover the projects the lists cover); no supplier
// or supplier-and-project is listed twice and the footers count each opening balance once; the figures worked out
// of the sums are those a clerk counts by hand.
#include "DB/Engine/InstAdoOp.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "finance/InvoiceTables.h"
#include "finance/PayRecMan.h"
#include "finance/PayRecTables.h"
#include "finance/SupplierBooksMan.h"
#include "finance/SupplierBooksReg.h"
#include "platform/core/MessagePresenter.h"
#include "platform/data/DataSet.h"
#include "stock/in/InLibTable.h"
#include "support/TestEnv.h"

#include <QHash>
#include <QSet>
#include <cmath>
#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::finance;

namespace {

// A stored row of any source, as the test reads it back.
struct Stored {
    QString supplier, project, invoiceKind;
    int kind = 0;
    QDate date;
    double a = 0, b = 0, c = 0; // the amounts of the table (see Load)
};

// The sums of one expected row.
struct Sums {
    double inLib = 0, inLibPaid = 0, ret = 0, retPaid = 0, advance = 0, advanceLeft = 0, discount = 0, payments = 0;
    double opening = 0, openingPaid = 0;
    double inLibP = 0, inLibZ = 0, retP = 0, retZ = 0, advanceP = 0, advanceZ = 0, openingP = 0, openingZ = 0;
    double invoicedP = 0, invoicedZ = 0, invoicedTax = 0;
};

struct Case {
    const char *name;
    const char *user;
    const char *rights;
    QString supplier;
    QString proNo;
    bool perProject;
    bool dated;
    TLedgerCase cut;
    QStringList scope;   // the scope the query must work out
    QStringList visible; // what the user sees
};

const QDate kBegin(2026, 5, 1);
const QDate kEnd(2026, 5, 31);

class SupplierBooksSummaryTest : public ::testing::TestWithParam<testenv::Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(database);
        QString error;
        ASSERT_TRUE(op.ConnectTo(database.connectionString(), &error)) << error.toStdString();
        EnsurePayRecTables(op);
        EnsureInvoiceTable(op);
        TSupplierBooksRegTable(&op).EnsureSchema();
        stockin::TInLibTable(&op).EnsureSchema();
        organisation::TProjectInfoTable(&op).EnsureSchema();
        Exec("CREATE TABLE tbSuppliers (ID VARCHAR(20) PRIMARY KEY, COMPANYNAME VARCHAR(100))");
        Exec("INSERT INTO tbSuppliers (ID,COMPANYNAME) VALUES ('S1','华东建材有限公司')");
        Exec("INSERT INTO tbSuppliers (ID,COMPANYNAME) VALUES ('S2','江南水泥厂')");
        Exec("INSERT INTO tbSuppliers (ID,COMPANYNAME) VALUES ('S3','北方钢材')");
        Exec("INSERT INTO tbSuppliers (ID,COMPANYNAME) VALUES ('S4','南方木业')");
        // P1 with its sub-project P1A; P2 for 张三丰 only (not for 张三); P3 for 张三 (not for 张)
        Exec("INSERT INTO tbProjectInfo (ID,PRONO,NAME,PARENTID,RIGHTS,DISABLE,SEQ) VALUES "
             "('p1','P1','一号楼','-1','',0,1)");
        Exec("INSERT INTO tbProjectInfo (ID,PRONO,NAME,PARENTID,RIGHTS,DISABLE,SEQ) VALUES "
             "('p1a','P1A','一号楼地下室','p1','',0,2)");
        Exec("INSERT INTO tbProjectInfo (ID,PRONO,NAME,PARENTID,RIGHTS,DISABLE,SEQ) VALUES "
             "('p2','P2','二号楼','-1','张三丰;',0,3)");
        Exec("INSERT INTO tbProjectInfo (ID,PRONO,NAME,PARENTID,RIGHTS,DISABLE,SEQ) VALUES "
             "('p3','P3','三号楼','-1','张三;',0,4)");
        // P4 disabled; P5 for everybody, its only sub-project P5A for 张三丰 only
        Exec("INSERT INTO tbProjectInfo (ID,PRONO,NAME,PARENTID,RIGHTS,DISABLE,SEQ) VALUES "
             "('p4','P4','四号楼','-1','',1,5)");
        Exec("INSERT INTO tbProjectInfo (ID,PRONO,NAME,PARENTID,RIGHTS,DISABLE,SEQ) VALUES "
             "('p5','P5','五号楼','-1','',0,6)");
        Exec("INSERT INTO tbProjectInfo (ID,PRONO,NAME,PARENTID,RIGHTS,DISABLE,SEQ) VALUES "
             "('p5a','P5A','五号楼裙楼','p5','张三丰;',0,7)");

        InLib("RK1", "P1", 1, 1000, 600, "S1", QDate(2026, 5, 10), "专票");
        InLib("RK2", "P1A", 1, 500, QVariant(), "S1", QDate(2026, 6, 15), "普票");
        InLib("RK3", "P3", 1, 300, 300, "S1", QDate(2026, 5, 20), "无");
        InLib("RK4", "P2", 1, 700, 100, "S1", QDate(2026, 5, 10), "专票");
        InLib("RK5", "P1", 1, 400, 0, "S2", QDate(2026, 7, 1), "普票");
        InLib("RK6", "P1", 1, 900, 0, "S9", QDate(2026, 5, 3), "普票");  // no such supplier
        InLib("RK7", "P4", 1, 650, 0, "S4", QDate(2026, 5, 5), "专票");  // a disabled project: nobody's
        InLib("RK8", "P5", 1, 420, 20, "S4", QDate(2026, 5, 6), "普票"); // the group project itself
        InLib("TH1", "P1", 2, 200, 50, "S1", QDate(2026, 5, 15), "专票");
        InLib("TH2", "P3", 2, 80, 80, "S2", QDate(2026, 6, 2), "");
        // payments (1), receipts (2), advances (3): what is left, the total, the discount
        Pay("ZF1", "P1", 1, "S1", 550, 550, 50, QDate(2026, 5, 12), "专票");
        Pay("ZF2", "P3", 1, "S1", 300, 300, 0, QDate(2026, 5, 25), "");
        Pay("ZF3", "P1", 1, "S2", 100, 100, 10, QDate(2026, 7, 2), "普票");
        Pay("SK1", "P1", 2, "S1", -50, -50, 0, QDate(2026, 5, 16), "");
        Pay("SK2", "P3", 2, "S3", 0, 0, 30, QDate(2026, 6, 5), ""); // S3's only movement: a discount
        Pay("YFK1", "P1", 3, "S1", 200, 800, 0, QDate(2026, 5, 1), "专票");
        Pay("YFK2", "P1A", 3, "S2", 500, 500, 0, QDate(2026, 6, 10), "普票");
        Pay("YFK3", "P2", 3, "S2", 300, 300, 0, QDate(2026, 5, 1), "普票");
        // opening balances: S1's second one under an older stored name
        Opening("QC1", "S1", "华东建材有限公司", "P1", 1000, 400, "专票");
        Opening("QC2", "S1", "华东建材(旧名)", "P3", 250, 0, "普票");
        Opening("QC3", "S3", "北方钢材", "P1", 90, 0, "");
        Opening("QC4", "S2", "江南水泥厂", "P2", 600, 0, "专票");
        Opening("QC5", "S4", "南方木业", "P5", 70, 0, "普票");
        Invoice("FP1", "S1", "P1", "专票", 1130, 130);
        Invoice("FP2", "S1", "P3", "普票", 300, QVariant());
        Invoice("FP3", "S2", "P1A", "专票", 226, 26);
        Invoice("FP4", "S1", "P2", "专票", 999, 99);
        man = std::make_unique<TPayRecMan>(nullptr, op);
    }

    void Exec(const char *sql, const QVariantList &params = {})
    {
        ASSERT_TRUE(op.ExecSQL(QString::fromUtf8(sql), params)) << sql;
    }
    static QVariant Day(const QDate &d) { return db::TIntfDbOp::DateTimeParam(QDateTime(d, QTime(10, 30))); }
    void InLib(const char *no, const char *project, int kind, double total, const QVariant &paid, const char *supplier,
               const QDate &date, const char *invoiceKind)
    {
        Exec("INSERT INTO tbInLib (ID,INLIBNO,PRONO,KIND,TOTALMONEY,PAIDMONEY,SUPPLIERSID,INLIBDATE,INVOICEKIND) "
             "VALUES (?,?,?,?,?,?,?,?,?)",
             {QString::fromUtf8(no), QString::fromUtf8(no), QString::fromUtf8(project), kind, total,
              paid.isValid() ? paid : QVariant(QMetaType(QMetaType::Double)), QString::fromUtf8(supplier), Day(date),
              QString::fromUtf8(invoiceKind)});
    }
    void Pay(const char *no, const char *project, int kind, const char *supplier, double left, double total,
             double discount, const QDate &date, const char *invoiceKind)
    {
        Exec("INSERT INTO tbPayRec (ID,PAYRECNO,PRONO,KIND,SUPPLIERID,PAYAMOUNT,TOTALAMOUNT,DISCOUNTTOTAL,PAYDATE,"
             "INVOICEKIND) VALUES (?,?,?,?,?,?,?,?,?,?)",
             {QString::fromUtf8(no), QString::fromUtf8(no), QString::fromUtf8(project), kind,
              QString::fromUtf8(supplier), left, total, discount, Day(date), QString::fromUtf8(invoiceKind)});
    }
    void Opening(const char *no, const char *supplier, const char *name, const char *project, double total, double paid,
                 const char *invoiceKind)
    {
        Exec("INSERT INTO tbSupplierBooksReg (ID,RECNO,SUPPLIERID,SUPPLIERNAME,PRONO,TOTAL,PAYABLE,INVOICEKIND) "
             "VALUES (?,?,?,?,?,?,?,?)",
             {QString::fromUtf8(no), QString::fromUtf8(no), QString::fromUtf8(supplier), QString::fromUtf8(name),
              QString::fromUtf8(project), total, paid, QString::fromUtf8(invoiceKind)});
    }
    void Invoice(const char *no, const char *supplier, const char *project, const char *kind, double amount,
                 const QVariant &tax)
    {
        Exec("INSERT INTO tbPayInvoice (ID,NUM,SUPPLIERID,PRONO,KIND,AMOUNT,TAX) VALUES (?,?,?,?,?,?,?)",
             {QString::fromUtf8(no), QString::fromUtf8(no), QString::fromUtf8(supplier), QString::fromUtf8(project),
              QString::fromUtf8(kind), amount, tax.isValid() ? tax : QVariant(QMetaType(QMetaType::Double))});
    }

    // Every row of a table as stored: a, b, c are the table's amounts in the order of the columns given.
    QList<Stored> Load(const QString &sql)
    {
        QList<Stored> out;
        auto ds = op.OpenQuery(sql);
        EXPECT_TRUE(ds) << sql.toStdString();
        if (!ds)
            return out;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            Stored s;
            s.supplier = ds->Value(0).toString().trimmed();
            s.project = ds->Value(1).toString().trimmed();
            s.kind = ds->Value(2).toInt();
            s.date = platform::TSqlDialect::DateTimeFromValue(ds->Value(3)).date();
            s.a = ds->Value(4).toDouble();
            s.b = ds->Value(5).toDouble();
            s.c = ds->Value(6).toDouble();
            s.invoiceKind = ds->Value(7).toString().trimmed();
            out << s;
        }
        return out;
    }

    QList<TSupplierLedgerRow> Query(TLedgerTab tab, const TSupplierBooksQuery &q)
    {
        QList<TSupplierLedgerRow> rows;
        EXPECT_TRUE(QueryLedger(*man, tab, q, rows));
        return rows;
    }
    TSupplierBooksQuery Filter(const QString &supplier, const QString &proNo, bool perProject, bool dated)
    {
        return SupplierBooksQuery(*man, supplier, proNo, dated, kBegin, kEnd, perProject);
    }

    testenv::TestDatabase database{GetParam()};
    platform::TScriptedPresenterScope presenter;
    db::TInstAdoOp op;
    std::unique_ptr<TPayRecMan> man;
};

QString Key(const QString &supplier, const QString &project)
{
    return supplier + QLatin1Char('|') + project;
}

TEST_P(SupplierBooksSummaryTest, EverySumIsAnIndependentSumOfTheStoredRows)
{
    // P5 stays though its sub-project is hidden; P4 is disabled, for everybody
    const QStringList mine{QStringLiteral("P1"), QStringLiteral("P1A"), QStringLiteral("P3"), QStringLiteral("P5")};
    const QStringList everyone{QStringLiteral("P1"), QStringLiteral("P1A"), QStringLiteral("P5")};
    const QStringList all{QStringLiteral("P1"), QStringLiteral("P1A"), QStringLiteral("P2"),
                          QStringLiteral("P3"), QStringLiteral("P5"),  QStringLiteral("P5A")};
    const QStringList subtree{QStringLiteral("P1A"), QStringLiteral("P1")};
    const Case cases[] = {
        {"Grouped", "张三", "150;", {}, {}, false, false, TLedgerCase::Grouped, mine, mine},
        {"GroupedDated", "张三", "150;", {}, {}, false, true, TLedgerCase::Grouped, mine, mine},
        {"Subtree", "张三", "150;", {}, QStringLiteral("P1"), false, false, TLedgerCase::Grouped, subtree, mine},
        {"SubtreeDated", "张三", "150;", {}, QStringLiteral("P1"), false, true, TLedgerCase::Grouped, subtree, mine},
        {"Leaf",
         "张三",
         "150;",
         {},
         QStringLiteral("P1A"),
         false,
         false,
         TLedgerCase::SingleProject,
         {QStringLiteral("P1A")},
         mine},
        {"LeafDated",
         "张三",
         "150;",
         {},
         QStringLiteral("P3"),
         false,
         true,
         TLedgerCase::SingleProject,
         {QStringLiteral("P3")},
         mine},
        {"PerProject", "张三", "150;", {}, {}, true, false, TLedgerCase::PerProject, mine, mine},
        {"PerProjectDated", "张三", "150;", {}, {}, true, true, TLedgerCase::PerProject, mine, mine},
        {"PerProjectOfSubtree",
         "张三",
         "150;",
         {},
         QStringLiteral("P1"),
         true,
         false,
         TLedgerCase::PerProject,
         subtree,
         mine},
        {"Supplier", "张三", "150;", QStringLiteral("S1"), {}, false, false, TLedgerCase::Grouped, mine, mine},
        {"SupplierInLeaf",
         "张三",
         "150;",
         QStringLiteral("S2"),
         QStringLiteral("P1A"),
         false,
         true,
         TLedgerCase::SingleProject,
         {QStringLiteral("P1A")},
         mine},
        // a project the user may not see, picked: every project the user sees instead
        {"HiddenPicked", "张三", "150;", {}, QStringLiteral("P2"), false, false, TLedgerCase::Grouped, mine, mine},
        // whole names: 张 sees neither 张三's nor 张三丰's projects; "1695" sees every enabled project, and the
        // summaries keep to them as the lists do
        {"ShorterName", "张", "150;", {}, {}, true, false, TLedgerCase::PerProject, everyone, everyone},
        {"SeesAll", "王五", "150;1695;", {}, {}, false, false, TLedgerCase::Grouped, all, all},
        {"SeesAllPerProjectDated", "王五", "150;1695;", {}, {}, true, true, TLedgerCase::PerProject, all, all},
        {"SeesAllLeafOfHidden",
         "王五",
         "1695;",
         {},
         QStringLiteral("P2"),
         false,
         false,
         TLedgerCase::SingleProject,
         {QStringLiteral("P2")},
         all},
    };

    const QList<Stored> inLib =
        Load(QStringLiteral("SELECT SUPPLIERSID,PRONO,KIND,INLIBDATE,TOTALMONEY,PAIDMONEY,0,INVOICEKIND FROM tbInLib"));
    const QList<Stored> payRec = Load(QStringLiteral(
        "SELECT SUPPLIERID,PRONO,KIND,PAYDATE,PAYAMOUNT,TOTALAMOUNT,DISCOUNTTOTAL,INVOICEKIND FROM tbPayRec"));
    const QList<Stored> opening =
        Load(QStringLiteral("SELECT SUPPLIERID,PRONO,0,NULL,TOTAL,PAYABLE,0,INVOICEKIND FROM tbSupplierBooksReg"));
    const QList<Stored> invoices =
        Load(QStringLiteral("SELECT SUPPLIERID,PRONO,0,NULL,AMOUNT,COALESCE(TAX,0),0,KIND FROM tbPayInvoice"));
    QSet<QString> suppliers;
    for (const Stored &s : Load(QStringLiteral("SELECT ID,'',0,NULL,0,0,0,'' FROM tbSuppliers")))
        suppliers << s.supplier;
    const QString ordinary = QStringLiteral("普票"), special = QStringLiteral("专票");

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        man->SetUser(QString::fromUtf8(c.user), QString::fromUtf8(c.rights));
        const TSupplierBooksQuery q = Filter(c.supplier, c.proNo, c.perProject, c.dated);
        EXPECT_EQ(q.Scope, c.scope);
        EXPECT_EQ(LedgerCase(q), c.cut);
        const bool keyed = c.cut != TLedgerCase::Grouped;
        for (TLedgerTab tab : {TLedgerTab::One, TLedgerTab::Two, TLedgerTab::Invoice}) {
            SCOPED_TRACE(int(tab));
            const bool two = tab == TLedgerTab::Two;
            // the rows a source admits: a known supplier, the picked one, the projects, the period
            const auto admits = [&](const Stored &s, bool dated, bool everyProject) {
                if (!suppliers.contains(s.supplier) || (!c.supplier.isEmpty() && s.supplier != c.supplier))
                    return false;
                if (!c.proNo.isEmpty() && !everyProject ? !c.scope.contains(s.project) : !c.visible.contains(s.project))
                    return false;
                return !(c.dated && dated) || (s.date >= kBegin && s.date <= kEnd);
            };
            QHash<QString, Sums> expected;
            QSet<QString> keys;
            const auto key = [&](const Stored &s) { return Key(s.supplier, keyed ? s.project : QString()); };
            for (const Stored &s : inLib) {
                if (!admits(s, !two, false))
                    continue;
                keys << key(s);
                Sums &e = expected[key(s)];
                if (s.kind == 1) {
                    e.inLib += s.a;
                    e.inLibPaid += s.b;
                    e.inLibP += s.invoiceKind == ordinary ? s.a : 0;
                    e.inLibZ += s.invoiceKind == special ? s.a : 0;
                } else {
                    e.ret += s.a;
                    e.retPaid += s.b;
                    e.retP += s.invoiceKind == ordinary ? s.a : 0;
                    e.retZ += s.invoiceKind == special ? s.a : 0;
                }
            }
            for (const Stored &s : payRec) {
                if (!admits(s, true, false) || (two && s.kind == 2))
                    continue;
                keys << key(s);
                Sums &e = expected[key(s)];
                if (s.kind == 3) {
                    e.advanceLeft += s.a;
                    e.advance += s.b;
                    e.advanceP += s.invoiceKind == ordinary ? s.b : 0;
                    e.advanceZ += s.invoiceKind == special ? s.b : 0;
                }
                if (!two || s.kind == 1)
                    e.discount += s.c;
                if (two && s.kind == 1)
                    e.payments += s.a;
            }
            // opening balances and invoices add to the rows but make none; 对账二's grouped rows take the
            // opening balances of every project the user sees, its rows per project those of their project
            const bool everyProject = two && !keyed;
            QHash<QString, Sums> everyProjectOpening;
            for (const Stored &s : opening) {
                if (!admits(s, false, everyProject))
                    continue;
                Sums &e = everyProject ? everyProjectOpening[s.supplier] : expected[key(s)];
                e.opening += s.a;
                e.openingPaid += s.b;
                e.openingP += s.invoiceKind == ordinary ? s.a : 0;
                e.openingZ += s.invoiceKind == special ? s.a : 0;
            }
            for (const Stored &s : invoices) {
                if (!admits(s, false, false))
                    continue;
                Sums &e = expected[key(s)];
                e.invoicedP += s.invoiceKind == ordinary ? s.a : 0;
                e.invoicedZ += s.invoiceKind == special ? s.a : 0;
                e.invoicedTax += s.invoiceKind == special ? s.b : 0;
            }
            QSet<QString> shown;
            for (const QString &k : std::as_const(keys)) {
                const Sums &e = expected[k];
                if (std::abs(e.advance + e.advanceLeft + e.inLib + e.ret + (two ? e.payments : e.inLibPaid) +
                             e.retPaid + e.discount) >= kLedgerSkipBelow)
                    shown << k;
            }

            const QList<TSupplierLedgerRow> rows = Query(tab, q);
            QSet<QString> listed;
            for (const TSupplierLedgerRow &r : rows) {
                const QString k = Key(r.SupplierID, r.ProNo);
                SCOPED_TRACE(k.toStdString());
                EXPECT_FALSE(listed.contains(k)) << "listed twice";
                listed << k;
                ASSERT_TRUE(expected.contains(k));
                Sums e = expected.value(k);
                if (everyProject) {
                    e.opening = everyProjectOpening.value(r.SupplierID).opening;
                    e.openingPaid = everyProjectOpening.value(r.SupplierID).openingPaid;
                }
                EXPECT_DOUBLE_EQ(r.InLibTotal, e.inLib);
                EXPECT_DOUBLE_EQ(r.InLibPaid, e.inLibPaid);
                EXPECT_DOUBLE_EQ(r.ReturnTotal, e.ret);
                EXPECT_DOUBLE_EQ(r.ReturnPaid, e.retPaid);
                EXPECT_DOUBLE_EQ(r.AdvanceTotal, e.advance);
                EXPECT_DOUBLE_EQ(r.AdvanceLeft, e.advanceLeft);
                EXPECT_DOUBLE_EQ(r.Discount, e.discount);
                EXPECT_DOUBLE_EQ(r.Payments, e.payments);
                EXPECT_DOUBLE_EQ(r.OpeningTotal, e.opening);
                EXPECT_DOUBLE_EQ(r.OpeningPaid, e.openingPaid);
                if (tab == TLedgerTab::Invoice) {
                    EXPECT_DOUBLE_EQ(r.InLibP, e.inLibP);
                    EXPECT_DOUBLE_EQ(r.InLibZ, e.inLibZ);
                    EXPECT_DOUBLE_EQ(r.ReturnP, e.retP);
                    EXPECT_DOUBLE_EQ(r.ReturnZ, e.retZ);
                    EXPECT_DOUBLE_EQ(r.AdvanceP, e.advanceP);
                    EXPECT_DOUBLE_EQ(r.AdvanceZ, e.advanceZ);
                    EXPECT_DOUBLE_EQ(r.OpeningP, e.openingP);
                    EXPECT_DOUBLE_EQ(r.OpeningZ, e.openingZ);
                    EXPECT_DOUBLE_EQ(r.InvoicedP, e.invoicedP);
                    EXPECT_DOUBLE_EQ(r.InvoicedZ, e.invoicedZ);
                    EXPECT_DOUBLE_EQ(r.InvoicedZTax, e.invoicedTax);
                }
            }
            EXPECT_EQ(listed, shown);
            // the footer counts each opening balance once: the stored ones the shown rows admit
            double footer = 0, stored = 0;
            for (const TSupplierLedgerRow &r : rows)
                footer += r.OpeningTotal;
            for (const Stored &s : opening)
                if (admits(s, false, everyProject) && shown.contains(key(s)))
                    stored += s.a;
            EXPECT_DOUBLE_EQ(footer, stored);
        }
    }
}

TEST_P(SupplierBooksSummaryTest, TheFiguresAreThoseCountedByHand)
{
    man->SetUser(QStringLiteral("张三"), QStringLiteral("150;"));
    QHash<QString, TSupplierLedgerRow> by;
    for (const TSupplierLedgerRow &r : Query(TLedgerTab::One, Filter({}, {}, false, false)))
        by.insert(r.SupplierID, r);
    // one row per supplier, named as the supplier table names it; S3 through its receipt's discount alone, S4
    // through its stock-in on the group project whose sub-project 张三 does not see
    ASSERT_EQ(QStringList(by.keys()).size(), 4);
    EXPECT_DOUBLE_EQ(by[QStringLiteral("S4")].InLibTotal, 420);
    EXPECT_EQ(by[QStringLiteral("S1")].SupplierName, QStringLiteral("华东建材有限公司"));
    // S1: opening 1250 (400 paid), stock-ins 1800 (900 paid), a return of 200 (50 back), 50 discount, 200 of the
    // advance of 800 left
    const TSupplierLedgerRow &s1 = by[QStringLiteral("S1")];
    EXPECT_DOUBLE_EQ(s1.Supplied(), 2850);
    EXPECT_DOUBLE_EQ(s1.Paid(), 1200);
    EXPECT_DOUBLE_EQ(s1.Unpaid().value_or(-1), 1400);
    const TSupplierLedgerRow &s2 = by[QStringLiteral("S2")];
    EXPECT_DOUBLE_EQ(s2.Supplied(), 320);
    EXPECT_DOUBLE_EQ(s2.Paid(), -90);
    EXPECT_DOUBLE_EQ(s2.Unpaid().value_or(-1), -100);
    const TSupplierLedgerRow &s3 = by[QStringLiteral("S3")];
    EXPECT_TRUE(s3.NullInLib);
    EXPECT_DOUBLE_EQ(s3.Discount, 30);
    EXPECT_DOUBLE_EQ(s3.Unpaid().value_or(-1), 90);

    // 对账二: stock-ins whatever the period, payments as paid, opening balances of every project the user sees
    by.clear();
    for (const TSupplierLedgerRow &r : Query(TLedgerTab::Two, Filter({}, {}, false, true)))
        by.insert(r.SupplierID, r);
    const TSupplierLedgerRow &two = by[QStringLiteral("S1")];
    EXPECT_DOUBLE_EQ(two.InLibTotal, 1800);
    EXPECT_DOUBLE_EQ(two.Paid(), 850); // ZF1 550 + ZF2 300, both in May
    EXPECT_DOUBLE_EQ(two.Unpaid().value_or(-1), 900);
    EXPECT_DOUBLE_EQ(two.OpeningTotal, 1250);
    EXPECT_FALSE(by.contains(QStringLiteral("S3"))) << "a receipt's discount is not a payment's";

    // 进项发票对账 of the subtree of P1: special supplies 1000 (opening) + 1000 − 200, invoiced 1130
    by.clear();
    for (const TSupplierLedgerRow &r : Query(TLedgerTab::Invoice, Filter({}, QStringLiteral("P1"), false, false)))
        by.insert(r.SupplierID, r);
    const TSupplierLedgerRow &tax = by[QStringLiteral("S1")];
    EXPECT_DOUBLE_EQ(tax.SuppliedZ(), 1800);
    EXPECT_DOUBLE_EQ(tax.SuppliedP(), 500);
    EXPECT_DOUBLE_EQ(tax.SuppliedNone(), 0);
    EXPECT_DOUBLE_EQ(tax.SpecialGap(), 670);
    EXPECT_DOUBLE_EQ(tax.AdvanceNone(), 0);
    EXPECT_DOUBLE_EQ(tax.InvoicedZTax, 130);
    EXPECT_DOUBLE_EQ(by[QStringLiteral("S2")].SpecialGap(), -226);

    // per project: S1's rows of P1, P1A and P3 add up to its grouped figures (its opening balances lie in P1 and
    // P3, where it has stock-ins too)
    double supplied = 0, paid = 0;
    for (const TSupplierLedgerRow &r : Query(TLedgerTab::One, Filter(QStringLiteral("S1"), {}, true, false))) {
        EXPECT_EQ(r.ProName.isEmpty(), r.ProNo.isEmpty());
        supplied += r.Supplied();
        paid += r.Paid();
    }
    EXPECT_DOUBLE_EQ(supplied, 2850);
    EXPECT_DOUBLE_EQ(paid, 1200);
}

TEST_P(SupplierBooksSummaryTest, ValuesAreBoundAndAPeriodMustHold)
{
    man->SetUser(QStringLiteral("张三"), QStringLiteral("150;"));
    // an id with quotes and wildcards is a value like any other: nothing matches it, nothing fails
    EXPECT_TRUE(Query(TLedgerTab::One, Filter(QStringLiteral("S1' OR '1'='1"), {}, false, false)).isEmpty());
    EXPECT_TRUE(Query(TLedgerTab::Invoice, Filter(QStringLiteral("S%"), QStringLiteral("P_"), true, false)).isEmpty());
    // the end before the beginning lists nothing
    TSupplierBooksQuery q = Filter({}, {}, false, true);
    q.End = q.Begin.addDays(-1);
    EXPECT_TRUE(Query(TLedgerTab::One, q).isEmpty());
    // one day: only what happened on it (the whole day, to its last moment)
    q = SupplierBooksQuery(*man, {}, {}, true, QDate(2026, 5, 12), QDate(2026, 5, 12), false);
    const QList<TSupplierLedgerRow> day = Query(TLedgerTab::One, q);
    ASSERT_EQ(day.size(), 1);
    EXPECT_DOUBLE_EQ(day.first().Discount, 50);
    EXPECT_TRUE(day.first().NullInLib);
}

INSTANTIATE_TEST_SUITE_P(Backends, SupplierBooksSummaryTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
