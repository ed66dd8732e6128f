// Where a payment's lines come from, on both backends: the supplier's open documents of a project, the documents the
// pickers hand over, and the duplicate and placement rules of the editor's rows.
#include "finance/PayLineSources.h"

#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoObject.h"
#include "finance/PayRecTables.h"
#include "stock/in/InLibTable.h"
#include "support/TestEnv.h"

#include <QObject>
#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::finance;
using testenv::Backend;

namespace {

// Fills a test database with stock documents, advances, opening balances and payment lines, and
// checks which lines TPayLineSources makes of them. The fixture connects and prepares the tables,
// its helpers insert rows by plain SQL, and Load reads them back for one project and supplier.
// Records from the pickers are built in memory and converted one at a time, with the paid part
// still read from the database. The last test needs no database: it works on a plain list of rows
// and on objects that carry named properties.
const QString kProject = QStringLiteral("XM-01");
const QString kSupplier = QStringLiteral("S001");

class PayLineSourcesTest : public ::testing::TestWithParam<Backend> {
protected:
    // The order matters: the tables can be prepared only once the connection is open, and the
    // helpers insert into them without creating them. OpeningBalances() is the exception and makes
    // its own table.
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(database);
        ASSERT_TRUE(db.ConnectTo(database.connectionString()));
        stockin::TInLibTable inLib(&db);
        // The condition 1=0 matches no row, so this open reads no documents.
        ASSERT_TRUE(inLib.Open(QStringLiteral("1=0")));
        EnsurePayRecTables(db);
    }

    // The total is stored positive for a return too; the loader gives it its sign. paidMoney is
    // the document's own paid figure and is independent of the lines Paid() adds, so a test can
    // let the two differ. dz is 1 for a reconciled document.
    void StockDoc(const QString &no, int kind, double total, double paidMoney, int dz = 0,
                  const QString &supplier = kSupplier)
    {
        // A failed ASSERT leaves just this helper, not the test that called it; the test goes on
        // and is still reported as failed.
        ASSERT_TRUE(
            db.ExecSQL(QStringLiteral("INSERT INTO tbInLib (ID, PRONO, INLIBNO, SUPPLIERSID, TOTALMONEY, "
                                      "PAIDMONEY, KIND, DZFLAG, ORIGINALNO, REMARK) VALUES (?,?,?,?,?,?,?,?,?,?)"),
                       QVariantList{db::NewObjectID(), kProject, no, supplier, total, paidMoney, kind, dz, QString(),
                                    QString(QStringLiteral("备注") + no)}));
    }
    // A stored payment of another document with one line paying no.
    void Paid(const QString &no, const QString &kindText, double paid, double discount = 0, int headerKind = 1)
    {
        // Header and detail are joined by this number, so each call needs a new one: ZF001, ZF002
        // and so on.
        const QString payNo = QStringLiteral("ZF%1").arg(++m_payments, 3, 10, QLatin1Char('0'));
        ASSERT_TRUE(db.ExecSQL(QStringLiteral("INSERT INTO tbPayRec (ID, PAYRECNO, PRONO, KIND, SUPPLIERID, AUDIT) "
                                              "VALUES (?,?,?,?,?,0)"),
                               QVariantList{db::NewObjectID(), payNo, kProject, headerKind, kSupplier}));
        ASSERT_TRUE(db.ExecSQL(QStringLiteral("INSERT INTO tbPayRecDetail (ID, PAYRECNO, RELATIONNO, RELATIONRECKIND, "
                                              "PAIDRECV, DISCOUNT) VALUES (?,?,?,?,?,?)"),
                               QVariantList{db::NewObjectID(), payNo, no, kindText, paid, discount}));
    }
    // An advance is a payment header of kind 3 without a detail line. Its amount is stored
    // positive and offered as a negative line, and the part used up is recorded by Paid() with a
    // negative amount.
    void Advance(const QString &no, double total)
    {
        ASSERT_TRUE(db.ExecSQL(QStringLiteral("INSERT INTO tbPayRec (ID, PAYRECNO, PRONO, KIND, SUPPLIERID, "
                                              "TOTALAMOUNT, PAYAMOUNT, AUDIT) VALUES (?,?,?,3,?,?,?,0)"),
                               QVariantList{db::NewObjectID(), no, kProject, kSupplier, total, total}));
    }
    // Must run before OpeningBalance(). It is kept out of SetUp, so the tests that do not call it
    // also show that loading works while this table does not exist.
    void OpeningBalances()
    {
        ASSERT_TRUE(db.ExecSQL(QStringLiteral("CREATE TABLE tbSupplierBooksReg (ID VARCHAR(16), RECNO VARCHAR(50), "
                                              "PRONO VARCHAR(50), SUPPLIERID VARCHAR(20), TOTAL DOUBLE PRECISION, "
                                              "PAYABLE DOUBLE PRECISION, REMARK VARCHAR(200))"),
                               true));
    }
    // PAYABLE is stored as 0, so whatever counts as paid on an opening balance has to come from
    // the payment lines.
    void OpeningBalance(const QString &no, double total)
    {
        ASSERT_TRUE(db.ExecSQL(QStringLiteral("INSERT INTO tbSupplierBooksReg (ID, RECNO, PRONO, SUPPLIERID, TOTAL, "
                                              "PAYABLE, REMARK) VALUES (?,?,?,?,?,0,'')"),
                               QVariantList{db::NewObjectID(), no, kProject, kSupplier, total}));
    }
    TPayLines Load(TEditorKind editor = TEditorKind::Payment, const QString &rights = QString())
    {
        return TPayLineSources::LoadBusinessDocuments(db, kProject, kSupplier, editor, rights);
    }

    // Declared before db on purpose of lifetime: members are destroyed in reverse order, so the
    // connection goes away before the database object it uses.
    testenv::TestDatabase database{GetParam()};
    db::TInstAdoOp db;
    // Starts at 0 in each test, because GoogleTest builds a new fixture object for every one.
    int m_payments = 0;
};

// Keeps the order of the lines, so comparing this list checks which documents are offered and also
// their sequence.
QStringList SourceNumbers(const TPayLines &lines)
{
    QStringList out;
    for (const auto &l : lines)
        out << l.RelationNo;
    return out;
}

// A document as the stock-in picker hands it: a record with the properties the payment reads.
std::unique_ptr<stockin::TInLib> PickedDoc(const QString &no, int kind, double total, bool reconciled)
{
    auto doc = std::make_unique<stockin::TInLib>();
    doc->InLibNo = no;
    doc->Kind = kind;
    doc->TotalMoney = total;
    doc->Remark = QStringLiteral("picked");
    doc->SetReconciled(reconciled);
    return doc;
}

} // namespace

// The documents are inserted in another order than the one expected, so the sequence comes from
// the loader and not from the inserts.
TEST_P(PayLineSourcesTest, OpenDocumentsComeOpeningBalancesReturnsStockInsWithWhatIsLeft)
{
    OpeningBalances();
    StockDoc(QStringLiteral("RK-1"), 1, 1000, 400);
    // The same 400 are in the document's PAIDMONEY and in this line, 350 + 50. They must count
    // once: 600 stay open, not 200.
    Paid(QStringLiteral("RK-1"), kind_text::StockIn, 350, 50); // 400 paid, the discount included
    StockDoc(QStringLiteral("TH-1"), 2, 200, 0);
    OpeningBalance(QStringLiteral("QC-1"), 300);
    Paid(QStringLiteral("QC-1"), kind_text::Opening, 300);                  // nothing left: not offered
    StockDoc(QStringLiteral("RK-9"), 1, 500, 0, 0, QStringLiteral("S999")); // another supplier

    const TPayLines lines = Load();
    ASSERT_EQ(SourceNumbers(lines), (QStringList{"TH-1", "RK-1"}));
    EXPECT_EQ(lines[0].RecKind, kind_text::Return);
    // Stored as 200 and turned negative, since a return lowers what the supplier is owed.
    EXPECT_DOUBLE_EQ(lines[0].PayTotal, -200);
    EXPECT_DOUBLE_EQ(lines[0].Payable, 0);
    EXPECT_DOUBLE_EQ(lines[0].Unpaid, -200);
    EXPECT_DOUBLE_EQ(lines[0].OrgUnpaid, -200);
    EXPECT_EQ(lines[1].RecKind, kind_text::StockIn);
    EXPECT_DOUBLE_EQ(lines[1].PayTotal, 1000);
    EXPECT_DOUBLE_EQ(lines[1].Payable, 400);
    EXPECT_DOUBLE_EQ(lines[1].Unpaid, 600);
    // The loaded remark has a comma in front; a picked document's remark is taken over as it is.
    EXPECT_EQ(lines[1].Remark, QStringLiteral(",备注RK-1"));
    EXPECT_FALSE(lines[1].The.has_value());

    // An opening balance with something left is offered first; a receipt is offered the returns alone.
    OpeningBalance(QStringLiteral("QC-2"), 80);
    EXPECT_EQ(SourceNumbers(Load()), (QStringList{"QC-2", "TH-1", "RK-1"}));
    // From the same data a receipt gets the opening balance and the return, but not the stock-in
    // RK-1.
    EXPECT_EQ(SourceNumbers(Load(TEditorKind::Receipt)), (QStringList{"QC-2", "TH-1"}));
}

// Either source can settle a stock document: RK-1 has no payment line and is settled by PAIDMONEY,
// while RK-2 has PAIDMONEY 0 and is settled by its line. The limit for advances is wider than the
// 0.01 of stock documents: 0.5 left is no longer offered, 1 left is.
TEST_P(PayLineSourcesTest, SettledDocumentsAndSpentAdvancesAreNotOffered)
{
    StockDoc(QStringLiteral("RK-1"), 1, 1000, 999.995); // settled within 0.01, whatever its lines say
    StockDoc(QStringLiteral("RK-2"), 1, 1000, 0);
    Paid(QStringLiteral("RK-2"), kind_text::StockIn, 900, 100); // the discount settles it
    Advance(QStringLiteral("YFK-1"), 100);
    Paid(QStringLiteral("YFK-1"), kind_text::Advance, -99.5); // 0.5 left
    Advance(QStringLiteral("YFK-2"), 100);
    Paid(QStringLiteral("YFK-2"), kind_text::Advance, -99); // 1 left

    const TPayLines lines = Load();
    ASSERT_EQ(SourceNumbers(lines), (QStringList{"YFK-2"}));
    EXPECT_EQ(lines[0].RecKind, kind_text::Advance);
    EXPECT_DOUBLE_EQ(lines[0].PayTotal, -100);
    EXPECT_DOUBLE_EQ(lines[0].Unpaid, -1);
    EXPECT_DOUBLE_EQ(lines[0].Remaining(), -1);
    // Amount and discount are added, 900 + 100. A number without any payment line gives 0, not an
    // error.
    EXPECT_DOUBLE_EQ(TPayLineSources::PaidOnDocument(db, QStringLiteral("RK-2")), 1000);
    EXPECT_DOUBLE_EQ(TPayLineSources::PaidOnDocument(db, QStringLiteral("none")), 0);
}

TEST_P(PayLineSourcesTest, UnderReconciliationOnlyReconciledStockDocumentsArePaid)
{
    StockDoc(QStringLiteral("RK-1"), 1, 100, 0, 1);
    StockDoc(QStringLiteral("RK-2"), 1, 100, 0, 0);
    EXPECT_EQ(SourceNumbers(Load(TEditorKind::Payment, QStringLiteral("CW-03;"))), (QStringList{"RK-1"}));
    // The code must match as a whole: "CW-031;" contains "CW-03" but does not switch the rule on,
    // so both documents are offered.
    EXPECT_EQ(SourceNumbers(Load(TEditorKind::Payment, QStringLiteral("CW-031;"))), (QStringList{"RK-1", "RK-2"}));

    TPayLineValues line;
    auto open = PickedDoc(QStringLiteral("RK-2"), 1, 100, false);
    // The picker's path applies the same rule as the loader, but answers with a message instead of
    // leaving the document out. Without the right in the list, the same document is accepted.
    auto r = TPayLineSources::FromStockIn(db, open.get(), TEditorKind::Payment, QStringLiteral("CW-03;"), line);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Message, TPayLineSources::NotReconciled());
    EXPECT_TRUE(TPayLineSources::FromStockIn(db, open.get(), TEditorKind::Payment, QString(), line).Ok);
    auto done = PickedDoc(QStringLiteral("RK-1"), 1, 100, true);
    EXPECT_TRUE(TPayLineSources::FromStockIn(db, done.get(), TEditorKind::Payment, QStringLiteral("CW-03;"), line).Ok);
}

// No stock document is inserted here, so the paid part can come only from the payment lines: 300 +
// 20 makes 320 on RK-1 and leaves 680.
TEST_P(PayLineSourcesTest, PickedStockDocumentsCarryWhatTheLinesPaid)
{
    Paid(QStringLiteral("RK-1"), kind_text::StockIn, 300, 20);
    Paid(QStringLiteral("TH-1"), kind_text::Return, -50);
    struct Case {
        QString no;
        int kind;
        TEditorKind editor;
        double total, paid, unpaid;
        QString kindText;
    };
    // The sign of a return depends on the editor. A payment shows -200 with -50 paid and -150
    // left, a receipt turns all three round to 200, 50 and 150.
    const Case cases[] = {
        {"RK-1", 1, TEditorKind::Payment, 1000, 320, 680, kind_text::StockIn},
        {"TH-1", 2, TEditorKind::Payment, -200, -50, -150, kind_text::Return},
        {"TH-1", 2, TEditorKind::Receipt, 200, 50, 150, kind_text::Return},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.no.toStdString() + (c.editor == TEditorKind::Receipt ? " receipt" : " payment"));
        // The picked record carries a positive total, as a stored one does, so the sign of c.total
        // is taken off before it is handed over.
        auto doc = PickedDoc(c.no, c.kind, std::abs(c.total), false);
        TPayLineValues line;
        ASSERT_TRUE(TPayLineSources::FromStockIn(db, doc.get(), c.editor, QString(), line).Ok);
        EXPECT_EQ(line.RelationNo, c.no);
        EXPECT_EQ(line.RecKind, c.kindText);
        EXPECT_DOUBLE_EQ(line.PayTotal, c.total);
        EXPECT_DOUBLE_EQ(line.Payable, c.paid);
        EXPECT_DOUBLE_EQ(line.Unpaid, c.unpaid);
        EXPECT_DOUBLE_EQ(line.OrgUnpaid, c.unpaid);
        EXPECT_EQ(line.Remark, QStringLiteral("picked"));
    }
}

// Runs each database test once per backend; the row tests below stay outside because they use no
// connection.
INSTANTIATE_TEST_SUITE_P(Backends, PayLineSourcesTest, testenv::AllBackends(), testenv::BackendName);

// Place() uses the focused row only if it is empty and otherwise appends; it returns the index
// where the line went. With -1 no row is focused.
TEST(PayLineRows, PickedLinesFillTheEmptyFocusedRowAndDuplicatesAreRefused)
{
    TPayLines rows;
    TPayLineValues first;
    first.RelationNo = QStringLiteral("rk-1");
    first.RecKind = kind_text::StockIn;
    EXPECT_EQ(TPayLineSources::Place(rows, -1, first), 0);
    rows << TPayLineValues{}; // "增加行": an empty row, focused
    TPayLineValues second;
    second.RelationNo = QStringLiteral("RK-2");
    EXPECT_EQ(TPayLineSources::Place(rows, 1, second), 1);
    EXPECT_EQ(rows.size(), 2);
    // The filled row gets its number from its position, index 1 plus 1.
    EXPECT_EQ(rows[1].Seq, 2);
    // RK-2 is now in the list twice: Place() does not look for duplicates, so a caller has to ask
    // FindDuplicate() first.
    EXPECT_EQ(TPayLineSources::Place(rows, 0, second), 2); // the focused row has a document: appended

    TPayLineValues again;
    again.RelationNo = QStringLiteral("RK-1");
    // Letter case is ignored, so RK-1 finds rk-1. The result is the index of the row found, or -1
    // if there is none.
    EXPECT_EQ(TPayLineSources::FindDuplicate(rows, again), 0);
    EXPECT_EQ(TPayLineSources::DuplicateText(rows[0], false), QStringLiteral("单据编号:rk-1,已存在!"));

    // Labour items are keyed by their ID, not by their name.
    QObject item;
    item.setProperty("ID", QStringLiteral("L1"));
    item.setProperty("ItemName", QStringLiteral("砌墙"));
    item.setProperty("ActualTotal", 800.0);
    // On a labour item PayTotal is the part already paid, 800 - 300 = 500 left, whereas PayTotal
    // on a line is the full amount.
    item.setProperty("PayTotal", 300.0);
    const TPayLineValues labour = TPayLineSources::FromLabourItem(&item);
    EXPECT_EQ(labour.RecKind, kind_text::Labour);
    EXPECT_DOUBLE_EQ(labour.Unpaid, 500);
    EXPECT_EQ(TPayLineSources::FindDuplicate(rows, labour), -1);
    rows << labour;
    TPayLineValues sameName = labour;
    sameName.LaborCostsID = QStringLiteral("L2");
    EXPECT_EQ(TPayLineSources::FindDuplicate(rows, sameName), -1);
    // The labour line was added behind rk-1 and the two rows of RK-2, which makes its index 3.
    EXPECT_EQ(TPayLineSources::FindDuplicate(rows, labour), 3);
    EXPECT_EQ(TPayLineSources::DuplicateText(rows[3], true), QStringLiteral("人工劳务费:砌墙,已存在!"));

    QObject fee;
    fee.setProperty("RecNo", QStringLiteral("QTF-1"));
    fee.setProperty("Total", 100.0);
    fee.setProperty("Payable", 100.0);
    EXPECT_TRUE(TPayLineSources::NothingLeft(TPayLineSources::FromOtherFee(&fee)));
    // A line holds the values from the moment it was made, so the fee has to be converted again
    // after this change: 100 - 40 leaves 60.
    fee.setProperty("Payable", 40.0);
    const auto feeLine = TPayLineSources::FromOtherFee(&fee);
    EXPECT_FALSE(TPayLineSources::NothingLeft(feeLine));
    EXPECT_EQ(feeLine.RecKind, kind_text::OtherFee);
    EXPECT_DOUBLE_EQ(feeLine.OrgUnpaid, 60);
}
