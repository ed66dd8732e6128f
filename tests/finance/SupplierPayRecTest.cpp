// The per-document paid and unpaid query on both backends: over a seeded set of stock-ins, returns and advances
// paid by saved payments (with discounts), every figure equals an independent sum over the stored lines, payable −
// paid = unpaid, and no document is listed twice; then the filters' exact cases (money states around the
// threshold of 1, kinds, numbers with wildcard characters, periods) and the project scope by whole-name rights.
#include "finance/SupplierPayRec.h"

#include "DB/Engine/InstAdoOp.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "finance/PayRecMan.h"
#include "platform/core/MessagePresenter.h"
#include "stock/in/InLibTable.h"
#include "support/TestEnv.h"

#include <QHash>
#include <QSet>
#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::finance;

namespace {

class SupplierPayRecTest : public ::testing::TestWithParam<testenv::Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(database);
        QString error;
        ASSERT_TRUE(op.ConnectTo(database.connectionString(), &error)) << error.toStdString();
        EnsurePayRecTables(op);
        stockin::TInLibTable inLib(&op);
        inLib.EnsureSchema();
        organisation::TProjectInfoTable projects(&op);
        projects.EnsureSchema();
        Exec("CREATE TABLE tbSuppliers (ID VARCHAR(20) PRIMARY KEY, COMPANYNAME VARCHAR(100))");
        Exec("INSERT INTO tbSuppliers (ID,COMPANYNAME) VALUES ('S1','华东建材有限公司')");
        Exec("INSERT INTO tbSuppliers (ID,COMPANYNAME) VALUES ('S2','江南水泥厂')");
        Exec("INSERT INTO tbProjectInfo (ID,PRONO,NAME,RIGHTS,DISABLE) VALUES ('p1','P1','一号楼','',0)");
        // only 李四 sees P2; a user named 李 is not 李四
        Exec("INSERT INTO tbProjectInfo (ID,PRONO,NAME,RIGHTS,DISABLE) VALUES ('p2','P2','二号楼','李四;',0)");
        man = std::make_unique<TPayRecMan>(nullptr, op);
        man->SetUser(QStringLiteral("李四"), QString());
    }

    void Exec(const char *sql, const QVariantList &params = {})
    {
        ASSERT_TRUE(op.ExecSQL(QString::fromUtf8(sql), params)) << sql;
    }
    void InLib(const char *no, int kind, double total, const char *supplier = "S1", const char *project = "P1",
               const QDate &date = QDate(2026, 5, 10), const QVariant &paid = QVariant())
    {
        Exec("INSERT INTO tbInLib (ID,INLIBNO,INLIBNAME,PRONO,KIND,TOTALMONEY,PAIDMONEY,SUPPLIERSID,INLIBDATE) "
             "VALUES (?,?,?,?,?,?,?,?,?)",
             {QString::fromLatin1(no), QString::fromLatin1(no), QStringLiteral("进场"), QString::fromLatin1(project),
              kind, total, paid.isValid() ? paid : QVariant(QMetaType(QMetaType::Double)),
              QString::fromLatin1(supplier), db::TIntfDbOp::DateTimeParam(QDateTime(date, QTime(8, 0)))});
    }
    static TPayLine Line(const QString &kind, const QString &no, double total, double paid, double discount = 0)
    {
        TPayLine l;
        l.RelationRecKind = kind;
        l.RelationNo = no;
        l.PayTotal = total;
        l.PaidRecv = paid;
        l.Discount = discount;
        return l;
    }
    // A document of the kind saved through the manager; its number.
    QString Save(int kind, QList<TPayLine> lines, double advance = 0, const char *project = "P1",
                 const char *supplier = "S1", const QDate &date = QDate(2026, 5, 12))
    {
        TPayRec *doc = man->NewDocument(kind);
        EXPECT_NE(doc, nullptr) << man->LastError().toStdString();
        if (!doc)
            return {};
        doc->ProNo = QString::fromLatin1(project);
        doc->SupplierID = QString::fromLatin1(supplier);
        doc->TotalAmount = advance;
        doc->PayAmount = advance;
        doc->PayDate = QDateTime(date, QTime(9, 0));
        EXPECT_TRUE(man->SaveDocument(*doc, lines)) << man->LastError().toStdString();
        return doc->PayRecNo;
    }
    QList<TSupplierPayRecRow> Query(const TSupplierPayRecFilter &f = {}) { return QuerySupplierPayRec(*man, f); }
    static QStringList Numbers(const QList<TSupplierPayRecRow> &rows)
    {
        QStringList out;
        for (const auto &r : rows)
            out << r.RecNo;
        out.sort();
        return out;
    }

    platform::TScriptedPresenterScope presenter;
    testenv::TestDatabase database{GetParam()};
    db::TInstAdoOp op;
    std::unique_ptr<TPayRecMan> man;
};

TEST_P(SupplierPayRecTest, EveryFigureIsTheSumOfTheStoredLines)
{
    InLib("RK1", 1, 1000);
    InLib("RK2", 1, 600, "S2", "P2");
    InLib("RK3", 1, 300);
    InLib("TH1", 2, 200);
    const QString adv = Save(prkAdvance, {}, 800);
    // RK1: 500 + 300 paid and 100 discount; TH1: 150 received back; the advance used for 200 of RK2
    Save(prkPayment, {Line(kind_text::StockIn, QStringLiteral("RK1"), 1000, 500),
                      Line(kind_text::Return, QStringLiteral("TH1"), -200, -150)});
    Save(prkPayment,
         {Line(kind_text::StockIn, QStringLiteral("RK1"), 1000, 300, 100),
          Line(kind_text::StockIn, QStringLiteral("RK2"), 600, 400), Line(kind_text::Advance, adv, -800, -200)},
         0, "P2", "S2");

    const QList<TSupplierPayRecRow> rows = Query();
    // the independent sums: every stored line of a stored document, by the number it names
    QHash<QString, double> byLines;
    auto lines = op.OpenQuery(QStringLiteral("SELECT D.RELATIONNO,D.PAIDRECV,D.DISCOUNT FROM tbPayRecDetail D JOIN "
                                             "tbPayRec P ON P.PAYRECNO=D.PAYRECNO"));
    ASSERT_TRUE(lines);
    for (lines->First(); !lines->Eof(); lines->Next())
        byLines[lines->Value(QStringLiteral("RELATIONNO")).toString()] +=
            lines->Value(QStringLiteral("PAIDRECV")).toDouble() + lines->Value(QStringLiteral("DISCOUNT")).toDouble();
    const int documents = op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbInLib")).toInt() +
                          op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbPayRec WHERE KIND=3")).toInt();
    ASSERT_EQ(rows.size(), documents);
    QSet<QString> seen;
    for (const TSupplierPayRecRow &r : rows) {
        SCOPED_TRACE(r.RecNo.toStdString());
        EXPECT_FALSE(seen.contains(r.RecNo)) << "listed twice";
        seen.insert(r.RecNo);
        if (r.RecKind == payrec_doc::StockIn) {
            EXPECT_DOUBLE_EQ(r.Paid, byLines.value(r.RecNo));
            EXPECT_DOUBLE_EQ(r.Unpaid(), r.Total - r.Paid);
        } else if (r.RecKind == payrec_doc::Return) {
            EXPECT_DOUBLE_EQ(r.Paid, -byLines.value(r.RecNo));
            EXPECT_DOUBLE_EQ(r.Unpaid(), r.Total - r.Paid);
        } else {
            ASSERT_EQ(r.RecKind, payrec_doc::Advance);
            EXPECT_DOUBLE_EQ(r.Total, 0);
            EXPECT_DOUBLE_EQ(r.Paid, 800 + byLines.value(r.RecNo));
            EXPECT_DOUBLE_EQ(r.Unpaid(), 0);
        }
    }
    // the expected figures themselves, and they equal what the write-back stored
    QHash<QString, TSupplierPayRecRow> by;
    for (const auto &r : rows)
        by.insert(r.RecNo, r);
    EXPECT_DOUBLE_EQ(by[QStringLiteral("RK1")].Paid, 900);
    EXPECT_DOUBLE_EQ(by[QStringLiteral("RK1")].Unpaid(), 100);
    EXPECT_DOUBLE_EQ(by[QStringLiteral("RK2")].Unpaid(), 200);
    EXPECT_DOUBLE_EQ(by[QStringLiteral("RK3")].Unpaid(), 300);
    EXPECT_DOUBLE_EQ(by[QStringLiteral("TH1")].Paid, 150);
    EXPECT_DOUBLE_EQ(by[adv].Paid, 600);
    EXPECT_EQ(by[QStringLiteral("RK2")].CompanyName, QStringLiteral("江南水泥厂"));
    for (const char *no : {"RK1", "RK2", "TH1"})
        EXPECT_DOUBLE_EQ(
            op.QueryValue(QStringLiteral("SELECT PAIDMONEY FROM tbInLib WHERE INLIBNO=?"), {QString::fromLatin1(no)})
                .toDouble(),
            by[QString::fromLatin1(no)].Paid)
            << no;
    // the column totals are the sums of the rows
    double total = 0, paid = 0, unpaid = 0;
    for (const auto &r : rows) {
        total += r.Total;
        paid += r.Paid;
        unpaid += r.Unpaid();
    }
    EXPECT_DOUBLE_EQ(total - (paid - by[adv].Paid), unpaid);
}

// One filter and the documents it leaves of the fixed set below.
struct FilterCase {
    const char *name;
    TSupplierPayRecFilter filter;
    QStringList expected;
};

TEST_P(SupplierPayRecTest, FiltersByStateKindNumberAndPeriod)
{
    InLib("RK-A", 1, 100);                                    // paid NULL: 100 open
    InLib("RK-B", 1, 100, "S1", "P1", QDate(2026, 5, 10), 0); // paid by a line of 99 below
    InLib("RK_C", 1, 100, "S2", "P1", QDate(2026, 6, 30));    // settled within 1 below
    InLib("TH-A", 2, 50, "S1", "P1", QDate(2026, 4, 1));
    Save(prkPayment, {Line(kind_text::StockIn, QStringLiteral("RK-B"), 100, 99)});
    Save(prkPayment, {Line(kind_text::StockIn, QStringLiteral("RK_C"), 100, 99.5)}, 0, "P1", "S2");
    const QString left = Save(prkAdvance, {}, 500, "P1", "S1", QDate(2026, 5, 20)); // 500 left
    const QString used = Save(prkAdvance, {}, 100, "P1", "S1", QDate(2026, 5, 21)); // used up below
    Save(prkPayment, {Line(kind_text::Advance, used, -100, -100)});

    const FilterCase cases[] = {
        {"Everything", {}, {"RK-A", "RK-B", "RK_C", "TH-A", left, used}},
        // a difference of exactly 1 is neither open nor settled
        {"Unpaid", {{}, payrec_doc::StockIn, {}, false, {}, {}, payrec_state::Unpaid}, {"RK-A"}},
        {"Paid", {{}, payrec_doc::StockIn, {}, false, {}, {}, payrec_state::Paid}, {"RK_C"}},
        {"Unreceived", {{}, payrec_doc::Return, {}, false, {}, {}, payrec_state::Unreceived}, {"TH-A"}},
        {"AdvanceLeft", {{}, payrec_doc::Advance, {}, false, {}, {}, payrec_state::Unpaid}, {left}},
        {"AdvanceUsedUp", {{}, payrec_doc::Advance, {}, false, {}, {}, payrec_state::Paid}, {used}},
        {"Supplier", {QStringLiteral("S2"), {}, {}, false, {}, {}, {}}, {"RK_C"}},
        {"NumberAnywhere", {{}, {}, QStringLiteral("k-"), false, {}, {}, {}}, {"RK-A", "RK-B"}},
        // "_" typed is the character, not any character
        {"UnderscoreIsPlain", {{}, {}, QStringLiteral("_"), false, {}, {}, {}}, {"RK_C"}},
        {"PercentIsPlain", {{}, {}, QStringLiteral("%"), false, {}, {}, {}}, {}},
        // both days included
        {"Period", {{}, {}, {}, true, QDate(2026, 5, 10), QDate(2026, 5, 20), {}}, {"RK-A", "RK-B", left}},
        {"PeriodBackwards", {{}, {}, {}, true, QDate(2026, 6, 1), QDate(2026, 5, 1), {}}, {}},
    };
    for (const FilterCase &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(Numbers(Query(c.filter)), expected);
    }
    // the open stock-in with nothing paid shows its whole total unpaid
    const QList<TSupplierPayRecRow> a = Query({{}, {}, QStringLiteral("RK-A"), false, {}, {}, {}});
    ASSERT_EQ(a.size(), 1);
    EXPECT_DOUBLE_EQ(a[0].Unpaid(), 100);
}

TEST_P(SupplierPayRecTest, ListsOnlyTheProjectsTheUserMaySee)
{
    InLib("RK1", 1, 100, "S1", "P1");
    InLib("RK2", 1, 100, "S1", "P2");
    struct ScopeCase {
        const char *user;
        const char *rights;
        QStringList expected;
    };
    const ScopeCase cases[] = {
        {"李四", "", {"RK1", "RK2"}},
        {"李", "", {"RK1"}}, // a part of a listed name is not the name
        {"王五", ";1695;", {"RK1", "RK2"}},
    };
    for (const ScopeCase &c : cases) {
        SCOPED_TRACE(c.user);
        man->SetUser(QString::fromUtf8(c.user), QString::fromUtf8(c.rights));
        EXPECT_EQ(Numbers(Query()), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SupplierPayRecTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
