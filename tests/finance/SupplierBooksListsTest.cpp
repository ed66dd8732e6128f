// The supplier ledger's lower lists on both backends, over one seeded set of stock-ins, returns, payments with
// discounts, an advance, an opening balance and an invoice: which documents each request lists (the focused
// row's project or the summary's scope, always within the user's projects; the paid filter around the threshold
// of 1; the jumps; the date boxes), the documents' money columns for stock-ins and returns against the stored
// payment lines, the material lines and their grouping (returns netted, brand, document and remark empty), and
// the payment, payment-line, opening-balance and invoice lists.
#include "finance/SupplierBooksLists.h"

#include "DB/Engine/InstAdoOp.h"
#include "basedata/materials/ResourceTable.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "finance/InvoiceTables.h"
#include "finance/PayRecMan.h"
#include "finance/SupplierBooksReg.h"
#include "platform/core/MessagePresenter.h"
#include "stock/in/InLibTable.h"
#include "support/TestEnv.h"

#include <QHash>
#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::finance;

namespace {

const QDate kMay(2026, 5, 10);

class SupplierBooksListsTest : public ::testing::TestWithParam<testenv::Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(database);
        QString error;
        ASSERT_TRUE(op.ConnectTo(database.connectionString(), &error)) << error.toStdString();
        EnsurePayRecTables(op);
        stockin::TInLibTable(&op).EnsureSchema();
        stockin::TInLibDetailTable(&op).EnsureSchema();
        organisation::TProjectInfoTable(&op).EnsureSchema();
        materials::TResourceTable(&op).EnsureSchema();
        TSupplierBooksRegTable(&op).EnsureSchema();
        TPayInvoiceTable(&op).EnsureSchema();
        Exec("CREATE TABLE tbSuppliers (ID VARCHAR(20) PRIMARY KEY, COMPANYNAME VARCHAR(100))");
        Exec("INSERT INTO tbSuppliers (ID,COMPANYNAME) VALUES ('S1','华东建材有限公司')");
        Exec("INSERT INTO tbSuppliers (ID,COMPANYNAME) VALUES ('S2','江南水泥厂')");
        Exec("INSERT INTO tbProjectInfo (ID,PRONO,NAME,RIGHTS,DISABLE) VALUES ('p1','P1','一号楼','',0)");
        Exec("INSERT INTO tbProjectInfo (ID,PRONO,NAME,RIGHTS,DISABLE) VALUES ('p2','P2','二号楼','张三;',0)");
        // the user does not see P3, whatever a scope names
        Exec("INSERT INTO tbProjectInfo (ID,PRONO,NAME,RIGHTS,DISABLE) VALUES ('p3','P3','三号楼','李四;',0)");
        Exec("INSERT INTO tbResource (ID,RESNO,NAME,SPEC,UNT,RESTYPE,PRICE) VALUES ('m1','GJ-001','钢筋','HRB400',"
             "'吨','钢材',95)");
        Exec("INSERT INTO tbResource (ID,RESNO,NAME,SPEC,UNT,RESTYPE,PRICE) VALUES ('m2','SN-001','水泥','P.O42.5',"
             "'吨','水泥',40)");
        man = std::make_unique<TPayRecMan>(nullptr, op);
        man->SetUser(QStringLiteral("张三"), QStringLiteral("150;"));

        // RK1 1000 paid 800 + 100 discount; RK2 100 paid 99.5 (settled within 1); RK3 300 nothing paid (no paid
        // amount at all); RK6 400 paid 200; TH1 a return of 200 with 150 received; RK4 in a project the user does
        // not see; RK5 of the other supplier
        InLib("RK1", 1, 1000, "S1", "P1", kMay);
        InLib("RK2", 1, 100, "S1", "P2", kMay);
        InLib("RK3", 1, 300, "S1", "P1", QDate(2026, 6, 1));
        InLib("RK6", 1, 400, "S1", "P1", QDate(2026, 6, 30), QTime(23, 30));
        InLib("TH1", 2, 200, "S1", "P1", kMay);
        InLib("RK4", 1, 50, "S1", "P3", kMay);
        InLib("RK5", 1, 70, "S2", "P1", kMay);
        Exec("UPDATE tbInLib SET PAIDMONEY=NULL WHERE INLIBNO='RK3'");
        Line("RK1", "m1", 10, 100, "沙钢", "一批");
        Line("TH1", "m1", 2, 100, "沙钢", "退回");
        Line("RK3", "m2", 3, 100, "海螺", "");
        Line("RK5", "m2", 1, 70, "海螺", "");
        pay1 = Save(prkPayment,
                    {PayLine(kind_text::StockIn, "RK1", 1000, 500), PayLine(kind_text::Return, "TH1", -200, -150)});
        pay2 = Save(prkPayment,
                    {PayLine(kind_text::StockIn, "RK1", 1000, 300, 100), PayLine(kind_text::StockIn, "RK6", 400, 200)},
                    0, QDate(2026, 6, 2));
        Save(prkPayment, {PayLine(kind_text::StockIn, "RK2", 100, 99.5)}, 0, kMay, "P2");
        advance = Save(prkAdvance, {}, 800, kMay);
        Exec("INSERT INTO tbSupplierBooksReg (ID,RECNO,SUPPLIERID,SUPPLIERNAME,PRONO,TOTAL,PAYABLE,HANDLED,"
             "INVOICEKIND) VALUES ('r1','GYSQCZ-1','S1','华东建材','P1',500,120,'王五','普票')");
        Exec("INSERT INTO tbSupplierBooksReg (ID,RECNO,SUPPLIERID,SUPPLIERNAME,PRONO,TOTAL,PAYABLE) VALUES "
             "('r2','GYSQCZ-2','S1','华东建材','P3',900,0)");
        Exec("INSERT INTO tbPayInvoice (ID,CODE,NUM,KIND,AMOUNT,TAX,TAXRATE,SUPPLIERID,PRONO) VALUES "
             "('i1','044001','00012345','专票',1130,130,13,'S1','P1')");
    }

    void Exec(const char *sql, const QVariantList &params = {})
    {
        ASSERT_TRUE(op.ExecSQL(QString::fromUtf8(sql), params)) << sql;
    }
    void InLib(const char *no, int kind, double total, const char *supplier, const char *project, const QDate &date,
               const QTime &time = QTime(8, 0))
    {
        Exec("INSERT INTO tbInLib (ID,INLIBNO,INLIBNAME,ORIGINALNO,PRONO,KIND,TOTALMONEY,PAIDMONEY,SUPPLIERSID,"
             "INLIBDATE,HANDLED,INVOICEKIND,DZFLAG) VALUES (?,?,?,?,?,?,?,0,?,?,?,?,0)",
             {QString::fromLatin1(no).toLower(), QString::fromLatin1(no), QStringLiteral("进场"),
              QString(QStringLiteral("YS-") + QString::fromLatin1(no)), QString::fromLatin1(project), kind, total,
              QString::fromLatin1(supplier), db::TIntfDbOp::DateTimeParam(QDateTime(date, time)),
              QStringLiteral("王五"), QStringLiteral("无")});
    }
    void Line(const char *no, const char *resId, double quantity, double price, const char *brand, const char *remark)
    {
        Exec("INSERT INTO tbInLibDetail (ID,INLIBNO,RESID,PRICE,QUANTITY,BRAND,REMARK,SEQ) VALUES (?,?,?,?,?,?,?,1)",
             {QString(QString::fromLatin1(no) + QStringLiteral("-1")), QString::fromLatin1(no),
              QString::fromLatin1(resId), price, quantity, QString::fromUtf8(brand), QString::fromUtf8(remark)});
    }
    static TPayLine PayLine(const QString &kind, const char *no, double total, double paid, double discount = 0)
    {
        TPayLine l;
        l.RelationRecKind = kind;
        l.RelationNo = QString::fromLatin1(no);
        l.PayTotal = total;
        l.PaidRecv = paid;
        l.Discount = discount;
        return l;
    }
    QString Save(int kind, QList<TPayLine> lines, double advanceTotal = 0, const QDate &date = kMay,
                 const char *project = "P1")
    {
        TPayRec *doc = man->NewDocument(kind);
        EXPECT_NE(doc, nullptr) << man->LastError().toStdString();
        if (!doc)
            return {};
        doc->ProNo = QString::fromLatin1(project);
        doc->SupplierID = QStringLiteral("S1");
        doc->TotalAmount = advanceTotal;
        doc->PayAmount = advanceTotal;
        doc->PayDate = QDateTime(date, QTime(9, 0));
        doc->Handled = QStringLiteral("王五");
        EXPECT_TRUE(man->SaveDocument(*doc, lines)) << man->LastError().toStdString();
        return doc->PayRecNo;
    }

    // The request of the focused row (supplier S1 unless said) with the summary's scope.
    static TBooksListRequest Row(const char *proNo, QStringList scope = {"P1", "P2"}, const char *supplier = "S1")
    {
        TBooksListRequest r;
        r.Query.Scope = scope;
        r.Key = TSupplierBooksKey{QString::fromLatin1(supplier), QString::fromLatin1(proNo)};
        return r;
    }
    template <class R>
    static QStringList Numbers(const QList<R> &rows, QString R::*field)
    {
        QStringList out;
        for (const R &r : rows)
            out << r.*field;
        out.sort();
        return out;
    }

    testenv::TestDatabase database{GetParam()};
    platform::TScriptedPresenterScope presenter;
    db::TInstAdoOp op;
    std::unique_ptr<TPayRecMan> man;
    QString pay1, pay2, advance;
};

TEST_P(SupplierBooksListsTest, TheDocumentListOfEachRequest)
{
    TBooksListRequest dated = Row("P1");
    dated.Query.Dated = true;
    dated.Query.Begin = QDateTime(QDate(2026, 6, 1), QTime(0, 0));
    dated.Query.End = QDateTime(QDate(2026, 6, 30), QTime(23, 59, 59));
    const auto with = [](TBooksListRequest r, const std::function<void(TBooksListRequest &)> &change) {
        change(r);
        return r;
    };
    const struct {
        const char *name;
        TBooksListRequest request;
        QStringList expected;
    } cases[] = {
        {"FocusedProject", Row("P1"), {"RK1", "RK3", "RK6", "TH1"}},
        // a row without project: the summary's scope, and never a project the user does not see
        {"Scope", Row(""), {"RK1", "RK2", "RK3", "RK6", "TH1"}},
        {"ScopeNamingAHiddenProject", Row("", {"P1", "P2", "P3"}), {"RK1", "RK2", "RK3", "RK6", "TH1"}},
        {"FocusedHiddenProject", Row("P3", {"P3"}), {}},
        {"NoProjectVisible", Row("", {}), {}},
        {"NoFocusedRow", with(Row("P1"), [](auto &r) { r.Key.reset(); }), {}},
        {"OtherSupplier", Row("P1", {"P1"}, "S2"), {"RK5"}},
        // the paid filter allows 1 either way: 99.5 of 100 is settled, a NULL paid amount is unpaid
        {"PaidOpen",
         with(Row(""), [](auto &r) { r.Mode = 2, r.PaidState = books_paid::PaidOpen; }),
         {"RK1", "RK6", "TH1"}},
        {"Unpaid", with(Row(""), [](auto &r) { r.Mode = 2, r.PaidState = books_paid::Unpaid; }), {"RK3"}},
        {"Settled", with(Row(""), [](auto &r) { r.Mode = 2, r.PaidState = books_paid::Settled; }), {"RK2"}},
        {"AnyPaidState", with(Row("P2"), [](auto &r) { r.Mode = 2; }), {"RK2"}},
        // a jump names one document, of any supplier, within the user's projects
        {"Jump", with(Row("P1"), [](auto &r) { r.Mode = 1, r.JumpNo = QStringLiteral(" RK5 "); }), {"RK5"}},
        {"JumpToHiddenProject", with(Row("P1"), [](auto &r) { r.Mode = 1, r.JumpNo = QStringLiteral("RK4"); }), {}},
        {"JumpWithoutNumber", with(Row("P1"), [](auto &r) { r.Mode = 1; }), {}},
        // the dates of the summary only with the list's box, both days whole
        {"DatedWithoutBox", dated, {"RK1", "RK3", "RK6", "TH1"}},
        {"DatedWithBox", with(dated, [](auto &r) { r.DateBox = true; }), {"RK3", "RK6"}},
        {"BoxWithoutDatedSummary", with(Row("P1"), [](auto &r) { r.DateBox = true; }), {"RK1", "RK3", "RK6", "TH1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Numbers(LoadBooksDocuments(*man, c.request), &TBooksDocumentRow::DocNo).join(u',').toStdString(),
                  c.expected.join(u',').toStdString());
    }
    // a user who sees every project
    man->SetUser(QStringLiteral("王五"), QStringLiteral(";1695;"));
    EXPECT_EQ(Numbers(LoadBooksDocuments(*man, Row("P3", {"P3"})), &TBooksDocumentRow::DocNo), QStringList{"RK4"});
}

TEST_P(SupplierBooksListsTest, TheDocumentsMoneyColumnsFollowTheStoredPaymentLines)
{
    QHash<QString, TBooksDocumentRow> by;
    for (const TBooksDocumentRow &r : LoadBooksDocuments(*man, Row("")))
        by.insert(r.DocNo, r);
    ASSERT_EQ(by.size(), 5);
    // the discounts granted on each document by the stored lines, summed independently
    QHash<QString, double> discounts;
    auto lines = op.OpenQuery(QStringLiteral("SELECT RELATIONNO,DISCOUNT FROM tbPayRecDetail"));
    ASSERT_TRUE(lines);
    for (lines->First(); !lines->Eof(); lines->Next())
        discounts[lines->Value(QStringLiteral("RELATIONNO")).toString()] +=
            lines->Value(QStringLiteral("DISCOUNT")).toDouble();
    const struct {
        const char *no;
        const char *kind;
        double amount, paid, unpaid, discount;
    } expected[] = {
        {"RK1", "入库单", 1000, 800, 100, 100}, // paid 800 in cash, 100 granted, 100 open
        {"RK2", "入库单", 100, 99.5, 0.5, 0},   {"RK3", "入库单", 300, 0, 300, 0}, {"RK6", "入库单", 400, 200, 200, 0},
        {"TH1", "退货单", -200, -150, -50, 0}, // a return counts against the supplier
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(e.no);
        const TBooksDocumentRow &r = by[QString::fromLatin1(e.no)];
        EXPECT_EQ(r.Kind, QString::fromUtf8(e.kind));
        EXPECT_DOUBLE_EQ(r.Amount(), e.amount);
        EXPECT_DOUBLE_EQ(r.Paid(), e.paid);
        EXPECT_DOUBLE_EQ(r.Unpaid(), e.unpaid);
        EXPECT_DOUBLE_EQ(r.Discount, e.discount);
        EXPECT_DOUBLE_EQ(r.Discount, discounts.value(r.DocNo));
        EXPECT_DOUBLE_EQ(r.PaidMoney, op.QueryValue(QStringLiteral("SELECT COALESCE(PAIDMONEY,0) FROM tbInLib WHERE "
                                                                   "INLIBNO=?"),
                                                    {r.DocNo})
                                          .toDouble());
    }
    const TBooksDocumentRow &rk1 = by[QStringLiteral("RK1")];
    EXPECT_EQ(rk1.ProName, QStringLiteral("一号楼"));
    EXPECT_EQ(rk1.OriginalNo, QStringLiteral("YS-RK1"));
    EXPECT_EQ(rk1.Handled, QStringLiteral("王五"));
    EXPECT_EQ(rk1.InvoiceKind, QStringLiteral("无"));
    EXPECT_EQ(rk1.Date.date(), kMay);
    EXPECT_FALSE(rk1.Reconciled);
    // a discount on a return shows as received, the sign of the stored discount aside
    TBooksDocumentRow ret;
    ret.Kind = books_doc::Return;
    ret.TotalMoney = 200;
    ret.PaidMoney = 150;
    ret.Discount = -20;
    EXPECT_DOUBLE_EQ(ret.Paid(), -130);
}

TEST_P(SupplierBooksListsTest, MaterialLinesAndTheirGrouping)
{
    const QList<TBooksMaterialRow> lines = LoadBooksMaterials(*man, Row("P1"));
    EXPECT_EQ(Numbers(lines, &TBooksMaterialRow::DocNo), (QStringList{"RK1", "RK3", "TH1"}));
    for (const TBooksMaterialRow &r : lines) {
        SCOPED_TRACE(r.DocNo.toStdString());
        EXPECT_DOUBLE_EQ(r.Total, r.Price * r.Quantity); // quantities as stored, a return's too
        EXPECT_EQ(r.DocKind, r.DocNo.startsWith(QLatin1String("TH")) ? books_doc::Return : books_doc::StockIn);
    }
    TBooksListRequest jump = Row("P1");
    jump.Mode = 1;
    jump.JumpNo = QStringLiteral("RK1");
    const QList<TBooksMaterialRow> one = LoadBooksMaterials(*man, jump);
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].ResNo, QStringLiteral("GJ-001"));
    EXPECT_EQ(one[0].Brand, QStringLiteral("沙钢"));
    EXPECT_EQ(one[0].Remark, QStringLiteral("一批"));
    EXPECT_DOUBLE_EQ(one[0].Quantity, 10);

    // grouped by material: the return nets against the stock-in, the price is the material's own, the line's
    // brand, document and remark are gone; the other supplier's cement stays out
    TBooksListRequest grouped = Row("");
    grouped.Mode = 2;
    const QList<TBooksMaterialRow> sums = LoadBooksMaterials(*man, grouped);
    ASSERT_EQ(sums.size(), 2);
    EXPECT_EQ(sums[0].ResNo, QStringLiteral("GJ-001"));
    EXPECT_DOUBLE_EQ(sums[0].Quantity, 8);
    EXPECT_DOUBLE_EQ(sums[0].Total, 800);
    EXPECT_DOUBLE_EQ(sums[0].Price, 95);
    EXPECT_EQ(sums[1].ResNo, QStringLiteral("SN-001"));
    EXPECT_DOUBLE_EQ(sums[1].Quantity, 3);
    EXPECT_DOUBLE_EQ(sums[1].Total, 300);
    for (const TBooksMaterialRow &r : sums) {
        EXPECT_TRUE(r.Brand.isEmpty());
        EXPECT_TRUE(r.DocNo.isEmpty());
        EXPECT_TRUE(r.Remark.isEmpty());
    }
    // quantities that cancel out give no price
    Line("RK6", "m2", 3, 100, "海螺", "");
    InLib("TH2", 2, 600, "S1", "P1", kMay);
    Line("TH2", "m2", 6, 100, "", "");
    const QList<TBooksMaterialRow> netted = LoadBooksMaterials(*man, grouped);
    ASSERT_EQ(netted.size(), 2);
    EXPECT_DOUBLE_EQ(netted[1].Quantity, 0);
    EXPECT_DOUBLE_EQ(netted[1].Total, 0);
    EXPECT_DOUBLE_EQ(netted[1].Price, 0);
}

TEST_P(SupplierBooksListsTest, PaymentsTheirLinesOpeningBalancesAndInvoices)
{
    const QList<TBooksPaymentRow> payments = LoadBooksPayments(*man, Row("P1"));
    ASSERT_EQ(payments.size(), 3); // two payments and the advance of P1; P2's payment is another project
    QHash<QString, TBooksPaymentRow> by;
    for (const TBooksPaymentRow &r : payments)
        by.insert(r.PayRecNo, r);
    const TBooksPaymentRow &second = by[pay2];
    EXPECT_EQ(second.Kind, QStringLiteral("付款单"));
    EXPECT_DOUBLE_EQ(second.PaidNow, 500);
    EXPECT_DOUBLE_EQ(second.Discount, 100);
    // what its lines leave open, summed independently
    EXPECT_DOUBLE_EQ(second.Unpaid, op.QueryValue(QStringLiteral("SELECT SUM(PAYUNPAID) FROM tbPayRecDetail WHERE "
                                                                 "PAYRECNO=?"),
                                                  {pay2})
                                        .toDouble());
    EXPECT_DOUBLE_EQ(second.PaidBefore(), second.Due - second.PaidNow - second.Unpaid - second.Discount);
    const TBooksPaymentRow &adv = by[advance];
    EXPECT_EQ(adv.Kind, QStringLiteral("预付款"));
    EXPECT_DOUBLE_EQ(adv.Advance, 800);
    EXPECT_DOUBLE_EQ(adv.AdvanceLeft(), 800);
    EXPECT_DOUBLE_EQ(adv.AdvanceUsed(), 0);
    EXPECT_DOUBLE_EQ(adv.PaidNow, 0);
    EXPECT_FALSE(by[pay1].IsAdvance());
    TBooksListRequest june = Row("P1");
    june.Query.Dated = june.DateBox = true;
    june.Query.Begin = QDateTime(QDate(2026, 6, 1), QTime(0, 0));
    june.Query.End = QDateTime(QDate(2026, 6, 30), QTime(23, 59, 59));
    EXPECT_EQ(Numbers(LoadBooksPayments(*man, june), &TBooksPaymentRow::PayRecNo), QStringList{pay2});

    // the lines: of the row, of one payment, of the payments that paid one document
    EXPECT_EQ(LoadBooksPaymentLines(*man, Row("P1")).size(), 4);
    TBooksListRequest onePayment = Row("P1");
    onePayment.Mode = 1;
    onePayment.JumpNo = pay1;
    EXPECT_EQ(Numbers(LoadBooksPaymentLines(*man, onePayment), &TBooksPaymentLineRow::RelationNo),
              (QStringList{"RK1", "TH1"}));
    TBooksListRequest paidBy = Row("P1");
    paidBy.Mode = 2;
    paidBy.JumpNo = QStringLiteral("RK1");
    const QList<TBooksPaymentLineRow> rk1 = LoadBooksPaymentLines(*man, paidBy);
    EXPECT_EQ(Numbers(rk1, &TBooksPaymentLineRow::PayRecNo), (QStringList{pay1, pay2}));
    for (const TBooksPaymentLineRow &l : rk1) {
        SCOPED_TRACE(l.PayRecNo.toStdString());
        EXPECT_DOUBLE_EQ(l.PayTotal, 1000);
        // paid before this line: the first payment nothing, the second the first's 500
        EXPECT_DOUBLE_EQ(l.PaidBefore(), l.PayRecNo == pay1 ? 0 : 500);
    }

    const QList<TBooksOpeningRow> openings = LoadBooksOpenings(*man, Row(""));
    ASSERT_EQ(openings.size(), 1); // the balance of P3 is not the user's
    EXPECT_EQ(openings[0].RecNo, QStringLiteral("GYSQCZ-1"));
    EXPECT_EQ(openings[0].ProName, QStringLiteral("一号楼"));
    EXPECT_DOUBLE_EQ(openings[0].Unpaid(), 380);
    EXPECT_EQ(openings[0].InvoiceKind, QStringLiteral("普票"));
    EXPECT_TRUE(LoadBooksOpenings(*man, Row("P2")).isEmpty());

    const QList<TBooksInvoiceRow> invoices = LoadBooksInvoices(*man, Row("P1"));
    ASSERT_EQ(invoices.size(), 1);
    EXPECT_EQ(invoices[0].Num, QStringLiteral("00012345"));
    EXPECT_EQ(invoices[0].CompanyName, QStringLiteral("华东建材有限公司"));
    EXPECT_DOUBLE_EQ(invoices[0].Tax, 130);
    EXPECT_TRUE(LoadBooksInvoices(*man, Row("P1", {"P1"}, "S2")).isEmpty());
    // the pages of the focused row only: a jump lists none of them
    TBooksListRequest jump = Row("P1");
    jump.Mode = 1;
    jump.JumpNo = pay1;
    EXPECT_TRUE(LoadBooksPayments(*man, jump).isEmpty());
    EXPECT_TRUE(LoadBooksInvoices(*man, jump).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, SupplierBooksListsTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
