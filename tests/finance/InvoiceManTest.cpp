// The invoice manager on both backends: its table made by the program, the refusals (code, rights) and what a
// refused or failed change leaves, the filter and the pick search by initial letters or number, the project names,
// and what the payment documents that carry an invoice's number paid with it.
#include "finance/InvoiceMan.h"

#include "DB/Engine/InstAdoOp.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "finance/PayRecMan.h"
#include "platform/core/MessagePresenter.h"
#include "stock/in/InLibTable.h"
#include "support/FailingWrites.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::finance;

namespace {

// Right codes, each closed by a semicolon. The tests take one away at a time: without 391 a new
// invoice is refused, without 392 an alteration, without 393 a deletion.
const QString kAllRights = QStringLiteral("390;391;392;393;");

// The tests count whole tables, so they need a database that holds no invoices from another test.
// The backend comes in as the test parameter, and no expectation differs between backends.
class InvoiceManTest : public ::testing::TestWithParam<testenv::Backend> {
protected:
    void SetUp() override
    {
        // This has to come before the connection is opened, because the connection string is taken
        // from the same database object.
        SENVARA_REQUIRE_DB(database);
        QString error;
        // A fatal failure in SetUp keeps googletest from running the test body, so no test goes on
        // with a missing connection or manager.
        ASSERT_TRUE(op.ConnectTo(database.connectionString(), &error)) << error.toStdString();
        organisation::TProjectInfoTable projects(&op);
        projects.EnsureSchema();
        Exec("INSERT INTO tbProjectInfo (ID,PRONO,NAME,RIGHTS,DISABLE) VALUES ('p1','P1','一号楼','',0)");
        Exec("INSERT INTO tbProjectInfo (ID,PRONO,NAME,RIGHTS,DISABLE) VALUES ('p2','P2','二号楼','',1)");
        // SetUp creates only the project table. Nothing here creates tbPayInvoice, so the tests
        // depend on the manager for it.
        man = std::make_unique<TInvoiceMan>(nullptr, op);
        man->SetUser(QStringLiteral("张三"), kAllRights);
    }

    // The SQL is read as UTF-8 because the project and supplier names in it are Chinese. A failed
    // ASSERT leaves only this helper: called from a test body, the failure is recorded but the
    // statements after the call still run.
    void Exec(const char *sql, const QVariantList &params = {})
    {
        ASSERT_TRUE(op.ExecSQL(QString::fromUtf8(sql), params)) << sql;
    }
    int Count(const QString &sql, const QVariantList &params = {}) { return op.QueryValue(sql, params).toInt(); }

    // An invoice with the code and number from the supplier, stored through the manager.
    TPayInvoice *Add(const QString &code, const QString &num, const QString &supplier, double amount = 100,
                     const QDate &date = QDate(2026, 3, 1))
    {
        // The draft dies at the end of this helper, so the returned pointer is another object, one
        // the tests keep using and never free. It is nullptr when the save was refused or failed.
        std::unique_ptr<TPayInvoice> v = man->NewInvoice();
        v->Code = code;
        v->Num = num;
        v->SupplierName = supplier;
        v->Amount = amount;
        // A time that is not midnight lets a test notice when only the day of the invoice date
        // survives storing.
        v->InvoiceDate = QDateTime(date, QTime(9, 30));
        v->Kind = invoice_kind::Special;
        // The nullptr means there is no stored invoice to alter, so this is always an addition.
        // Altering passes the stored invoice here instead.
        return man->SaveInvoice(*v, nullptr);
    }

    // Keeps the order of the list, so comparing the result checks both which invoices were found
    // and how they are sorted.
    static QStringList Numbers(const QList<TPayInvoice *> &list)
    {
        QStringList out;
        for (const TPayInvoice *r : list)
            out << r->Num;
        return out;
    }

    // Members are destroyed in reverse order: the manager goes first, then the connection it was
    // given, then the database. Moving man above op would leave the manager with a dead connection
    // while it is being destroyed.
    platform::TScriptedPresenterScope presenter;
    testenv::TestDatabase database{GetParam()};
    db::TInstAdoOp op;
    std::unique_ptr<TInvoiceMan> man;
};

TEST_P(InvoiceManTest, StoresAltersAndDeletesInvoicesInTheirOwnTable)
{
    // The blanks around the code and the number are deliberate; the row read back must hold "3200"
    // and "FP-001".
    TPayInvoice *a = Add(QStringLiteral(" 3200 "), QStringLiteral("FP-001 "), QStringLiteral("华东建材有限公司"), 1130);
    ASSERT_NE(a, nullptr) << man->LastError().toStdString();
    // texts trimmed, every column written
    const auto row =
        op.OpenQuery(QStringLiteral("SELECT CODE,NUM,AMOUNT,KIND,INVOICEDATE FROM tbPayInvoice WHERE ID=?"), {a->ID});
    // The row is read with its own query, so the checks below speak for the table and not for the
    // object the manager returned.
    ASSERT_TRUE(row && !row->IsEmpty());
    row->First();
    EXPECT_EQ(row->Value(QStringLiteral("CODE")).toString(), QStringLiteral("3200"));
    EXPECT_EQ(row->Value(QStringLiteral("NUM")).toString(), QStringLiteral("FP-001"));
    EXPECT_DOUBLE_EQ(row->Value(QStringLiteral("AMOUNT")).toDouble(), 1130);
    EXPECT_EQ(row->Value(QStringLiteral("KIND")).toString(), invoice_kind::Special);

    // altering keeps the stored date when it is not touched
    std::unique_ptr<TPayInvoice> v = man->NewInvoice();
    // The alteration is made on a copy. The stored invoice is passed beside it, so a refused save
    // can leave that object as it was.
    v->Assign(*a);
    v->Amount = 1200;
    // The same pointer must come back, so a caller may keep holding the invoice after altering it.
    // The row count of 1 below shows that the row was updated and no second one inserted.
    ASSERT_EQ(man->SaveInvoice(*v, a), a);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbPayInvoice")), 1);
    const auto again = op.OpenQuery(QStringLiteral("SELECT AMOUNT,INVOICEDATE FROM tbPayInvoice WHERE ID=?"), {a->ID});
    again->First();
    EXPECT_DOUBLE_EQ(again->Value(QStringLiteral("AMOUNT")).toDouble(), 1200);
    // The driver's value is converted first, so one expected date and time serves both backends.
    EXPECT_EQ(platform::TSqlDialect::DateTimeFromValue(again->Value(QStringLiteral("INVOICEDATE"))),
              QDateTime(QDate(2026, 3, 1), QTime(9, 30)));

    // a payment that carries the number keeps it after the invoice is deleted
    EnsurePayRecTables(op);
    // The payment is tied to the invoice by the text in INVOICENO alone, which is why it can
    // outlive the invoice.
    Exec("INSERT INTO tbPayRec (ID,PAYRECNO,KIND,INVOICENO) VALUES ('h1','ZF1',1,'FP-001')");
    // The pointer is not used again after this call, as the invoice has left both the table and
    // the manager's list.
    ASSERT_TRUE(man->DeleteInvoice(a));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbPayInvoice")), 0);
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT INVOICENO FROM tbPayRec WHERE ID='h1'")).toString(),
              QStringLiteral("FP-001"));
    EXPECT_TRUE(man->List().isEmpty());
}

// One refused change: what the user lacks or left out, and the message.
struct RefusalCase {
    // Also used as the number of the invoice stored for the case, so it must be unique and plain
    // ASCII.
    const char *name;
    // Takes effect only after the case's invoice has been stored with full rights.
    const char *rights;
    bool alter; // alter a stored invoice (else add a new one)
    const char *code;
    // Holds UTF-8 bytes and is read with fromUtf8, unlike the other texts of a case, which are
    // ASCII and read as Latin-1.
    const char *message;
};

// A row breaks one condition only, so the message shows which check refused: the first has all
// rights but a code of two blanks, the others have a good code and lack one right. The number of
// rows is also the number of invoices left at the end of the test.
const RefusalCase kRefusals[] = {
    {"NoCode", "390;391;392;393;", false, "  ", "请输入发票代码！"},
    {"AddWithoutRight", "390;392;393;", false, "3200", "没有此功能的权限！"},
    {"AlterWithoutRight", "390;391;393;", true, "3200", "没有此功能的权限！"},
    // a right whose code only ends like the right does not count
    {"AlterWithLookalike", "390;391;1392;393;", true, "3200", "没有此功能的权限！"},
};

TEST_P(InvoiceManTest, RefusesChangesWithoutCodeOrRightAndKeepsTheStoredInvoice)
{
    for (const RefusalCase &c : kRefusals) {
        SCOPED_TRACE(c.name);
        // The case before left reduced rights behind; without this reset the Add below could be
        // refused and the case would fail before reaching its check.
        man->SetUser(QStringLiteral("张三"), kAllRights);
        TPayInvoice *stored =
            Add(QStringLiteral("1100"), QString::fromLatin1(c.name), QStringLiteral("江南水泥厂"), 50);
        ASSERT_NE(stored, nullptr);
        man->SetUser(QStringLiteral("张三"), QString::fromLatin1(c.rights));
        std::unique_ptr<TPayInvoice> v = man->NewInvoice();
        // The draft starts as a copy of the stored invoice and differs in code and amount, so a
        // refused change that was written all the same would show 999 where 50 is expected.
        v->Assign(*stored);
        v->Code = QString::fromLatin1(c.code);
        v->Amount = 999;
        // Counted after the case's own invoice is stored, so it is 1 in the first case and 4 in
        // the last. A refused addition must not raise it.
        const int before = Count(QStringLiteral("SELECT COUNT(*) FROM tbPayInvoice"));
        EXPECT_EQ(man->SaveInvoice(*v, c.alter ? stored : nullptr), nullptr);
        EXPECT_EQ(man->LastError(), QString::fromUtf8(c.message));
        // The refusal has to reach the user as a message as well as LastError.
        EXPECT_TRUE(presenter->Texts().contains(QString::fromUtf8(c.message)));
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbPayInvoice")), before);
        EXPECT_DOUBLE_EQ(
            op.QueryValue(QStringLiteral("SELECT AMOUNT FROM tbPayInvoice WHERE ID=?"), {stored->ID}).toDouble(), 50);
    }
    // deleting needs "393"
    man->SetUser(QStringLiteral("张三"), QStringLiteral("390;391;392;"));
    // value(0) gives nullptr for an empty list, where an index would be out of range; the ASSERT
    // below relies on that.
    TPayInvoice *any = man->List().value(0);
    ASSERT_NE(any, nullptr);
    EXPECT_FALSE(man->DeleteInvoice(any));
    EXPECT_EQ(man->LastError(), invoice_text::NoRight);
    // One invoice per case remains: four additions were accepted, while the refused changes and
    // the refused deletion altered nothing.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbPayInvoice")), int(std::size(kRefusals)));
}

TEST_P(InvoiceManTest, AFailedWriteIsToldAndLeavesNothingBehind)
{
    // Code and number are both unlike those of the invoice added next, so each of the two refusals
    // set up below hits just the write it is meant for.
    TPayInvoice *stored = Add(QStringLiteral("KEEPCODE"), QStringLiteral("FP-KEEP"), QStringLiteral("江南水泥厂"), 50);
    ASSERT_NE(stored, nullptr);
    // Makes the database itself turn down the write. Rights and code are in order here, so the
    // failure comes after the manager's own checks.
    testenv::RefuseWrites(op, QStringLiteral("tbPayInvoice"), QStringLiteral("NUM"), QStringLiteral("FP-BAD"));
    EXPECT_EQ(Add(QStringLiteral("1100"), QStringLiteral("FP-BAD"), QStringLiteral("江南水泥厂")), nullptr);
    EXPECT_FALSE(man->LastError().isEmpty());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbPayInvoice")), 1);
    // The manager's list is compared as well as the table: an invoice put into the list before its
    // write succeeded would appear here.
    EXPECT_EQ(Numbers(man->List()), QStringList{QStringLiteral("FP-KEEP")});

    testenv::RefuseWrites(op, QStringLiteral("tbPayInvoice"), QStringLiteral("CODE"), QStringLiteral("KEEPCODE"),
                          testenv::RefusedWrite::Delete);
    // The opposite order matters here: an invoice taken out of the list before the row is deleted
    // would be missing from it after the failure.
    EXPECT_FALSE(man->DeleteInvoice(stored));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbPayInvoice")), 1);
    EXPECT_EQ(Numbers(man->List()), QStringList{QStringLiteral("FP-KEEP")});
}

TEST_P(InvoiceManTest, FiltersAndSearchesByInitialsOrNumber)
{
    // The dates rise with the order of adding, so newest first is the reverse of it. The
    // lower-case "fp-100" is there for the search by "FP", and two invoices share a code and
    // supplier so that one filter can find more than one.
    ASSERT_NE(
        Add(QStringLiteral("A1"), QStringLiteral("fp-100"), QStringLiteral("华东建材有限公司"), 10, QDate(2026, 1, 5)),
        nullptr);
    ASSERT_NE(Add(QStringLiteral("A2"), QStringLiteral("NO-200"), QStringLiteral("江南水泥厂"), 20, QDate(2026, 2, 5)),
              nullptr);
    ASSERT_NE(
        Add(QStringLiteral("A1"), QStringLiteral("NO-300"), QStringLiteral("华东建材有限公司"), 30, QDate(2026, 3, 5)),
        nullptr);
    // the newest first; each filter field must equal the stored text
    EXPECT_EQ(Numbers(man->List()), (QStringList{"NO-300", "NO-200", "fp-100"}));
    // The values stand for code, number and supplier in that order, and an empty one does not
    // narrow the list.
    EXPECT_EQ(Numbers(man->List({QStringLiteral("A1"), {}, {}, {}})), (QStringList{"NO-300", "fp-100"}));
    EXPECT_EQ(Numbers(man->List({{}, {}, QStringLiteral("江南水泥厂"), {}})), QStringList{"NO-200"});
    // "NO-2" is only the start of "NO-200", so the filter finds nothing, while the search below
    // finds that invoice by the same letters.
    EXPECT_EQ(Numbers(man->List({{}, QStringLiteral("NO-2"), {}, {}})), QStringList{});

    struct SearchCase {
        const char *typed;
        QStringList expected;
    };
    // The order checks that a search starts from the whole list again: "jn" must find NO-200
    // although "hd" just before left it out.
    const SearchCase cases[] = {
        {"", {"NO-300", "NO-200", "fp-100"}},
        {"hd", {"NO-300", "fp-100"}}, // the initials of 华东建材 in lower case
        {"jn", {"NO-200"}},           // 江南水泥厂
        {"FP", {"fp-100"}},           // the number, without regard to case
        {"no-2", {"NO-200"}},
        {"%", {}}, // no wildcards: a plain text
    };
    for (const SearchCase &c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(Numbers(man->Search(QString::fromUtf8(c.typed))), c.expected);
    }
    // The last text typed is kept even when it found nothing.
    EXPECT_EQ(man->SearchText(), QStringLiteral("%"));
}

TEST_P(InvoiceManTest, ProjectNamesOfEnabledProjectsOnly)
{
    EXPECT_EQ(man->ProjectName(QStringLiteral("P1")), QStringLiteral("一号楼"));
    EXPECT_EQ(man->ProjectName(QStringLiteral("P2")), QString()); // disabled
    // Asked before P9 exists on purpose. The miss must not be remembered, or the last check of
    // this test would still get an empty name.
    EXPECT_EQ(man->ProjectName(QStringLiteral("P9")), QString());
    // a project added later is found by reading the list again
    Exec("INSERT INTO tbProjectInfo (ID,PRONO,NAME,RIGHTS,DISABLE) VALUES ('p9','P9','九号楼','',0)");
    EXPECT_EQ(man->ProjectName(QStringLiteral("P9")), QStringLiteral("九号楼"));
}

TEST_P(InvoiceManTest, ListsWhatThePaymentsWithTheNumberPaid)
{
    EnsurePayRecTables(op);
    stockin::TInLibTable inLib(&op);
    inLib.EnsureSchema();
    // PAIDMONEY is 900 because the two payments entered below pay 600 and 300 on RK1.
    Exec("INSERT INTO tbInLib (ID,INLIBNO,INLIBNAME,PRONO,KIND,TOTALMONEY,PAIDMONEY,SUPPLIERSNAME) VALUES "
         "('i1','RK1','钢筋进场','P1',1,1000,900,'华东建材有限公司')");
    Exec("INSERT INTO tbInLib (ID,INLIBNO,INLIBNAME,PRONO,KIND,TOTALMONEY,PAIDMONEY) VALUES "
         "('i2','RK2','水泥进场','P1',1,500,0)");
    Exec("INSERT INTO tbPayRec (ID,PAYRECNO,KIND,INVOICENO) VALUES ('h1','ZF1',1,'FP-9')");
    Exec("INSERT INTO tbPayRec (ID,PAYRECNO,KIND,INVOICENO) VALUES ('h2','ZF2',1,'FP-9')");
    // A payment with another number, paying RK2. A query that forgot the number would return a
    // third line.
    Exec("INSERT INTO tbPayRec (ID,PAYRECNO,KIND,INVOICENO) VALUES ('h3','ZF3',1,'FP-OTHER')");
    // The unpaid amounts follow the order of payment: 1000 - 600 = 400 here, then 400 - 300 = 100
    // on the line of ZF2.
    Exec("INSERT INTO tbPayRecDetail (ID,PAYRECNO,RELATIONNO,RELATIONRECKIND,PAYTOTAL,PAIDRECV,PAYUNPAID) VALUES "
         "('d1','ZF1','RK1','入库单',1000,600,400)");
    Exec("INSERT INTO tbPayRecDetail (ID,PAYRECNO,RELATIONNO,RELATIONRECKIND,PAYTOTAL,PAIDRECV,PAYUNPAID) VALUES "
         "('d2','ZF2','RK1','入库单',1000,300,100)");
    Exec("INSERT INTO tbPayRecDetail (ID,PAYRECNO,RELATIONNO,RELATIONRECKIND,PAYTOTAL,PAIDRECV,PAYUNPAID) VALUES "
         "('d3','ZF3','RK2','入库单',500,100,400)");
    const QList<TInvoicePayLine> lines = man->PaymentLines(QStringLiteral("FP-9"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].RelationNo, QStringLiteral("RK1"));
    EXPECT_DOUBLE_EQ(lines[0].Paid, 600);
    EXPECT_DOUBLE_EQ(lines[0].Unpaid, 400);
    // ThisAmount is what the line itself pays. On the first line it equals Paid, since nothing was
    // paid before.
    EXPECT_DOUBLE_EQ(lines[0].ThisAmount, 600);
    // Paid runs up to and including the line: 1000 - 100 = 900, not the 300 that the second line
    // pays itself.
    EXPECT_DOUBLE_EQ(lines[1].Paid, 900);
    EXPECT_EQ(lines[1].RelationRecKind, QStringLiteral("入库单"));
    // the stock-in paid by both lines is listed twice, with its stored paid amount
    const QList<TInvoiceStockIn> docs = man->StockIns(QStringLiteral("FP-9"));
    ASSERT_EQ(docs.size(), 2);
    EXPECT_EQ(docs[0].InLibNo, QStringLiteral("RK1"));
    EXPECT_EQ(docs[0].InLibName, QStringLiteral("钢筋进场"));
    EXPECT_DOUBLE_EQ(docs[0].PaidMoney, 900);
    // Taken from the stock-in and not from a payment line: 1000 - 900 = 100, although the first
    // line still says 400.
    EXPECT_DOUBLE_EQ(docs[0].Unpaid, 100);
    EXPECT_TRUE(man->PaymentLines(QStringLiteral("FP-NONE")).isEmpty());
    // A number of blanks only gives an empty list.
    EXPECT_TRUE(man->StockIns(QStringLiteral(" ")).isEmpty());
}

// Runs the whole suite once for each backend, with the backend's name in the test name.
INSTANTIATE_TEST_SUITE_P(Backends, InvoiceManTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
