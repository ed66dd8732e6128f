// Document prints by kind and the material ledger, on both backends, over fixture document tables.
#include "ReportsTestSupport.h"
#include "reports/RptDocumentReceipt.h"
#include "ledger/MovementKinds.h"

using namespace reportstest;

namespace {

// Stores fixture documents, prints them with form.PrintDocument(kind, condition), and checks the
// template file, tables, cells and texts of the report that comes out. Helper methods write
// headers and lines straight into the document tables with SQL, and the prints read them back at
// call time, so rows can be added between two prints. A PreviewCatcher collects the shown reports
// and is therefore created before the first print of a test. The ledger test also registers
// movement kinds for as long as it runs. Day supplies the dates for all these rows.
QVariant Day(int d)
{
    // d is a day of January 2024 at midnight, so Day(5) prints as 2024-01-05. Values outside 1 to
    // 31 give an invalid QDate.
    return TIntfDbOp::DateTimeParam(QDateTime(QDate(2024, 1, d), QTime(0, 0)));
}

// The helpers use the document number as the header's ID too, so each document in a test takes a
// number of its own. Headers and lines are inserted separately, which lets a test store a line
// whose header or material does not exist.
class DocumentPrintTest : public ReportsDbTest {
protected:
    void SetUp() override
    {
        ReportsDbTest::SetUp();
        // A fatal failure or skip in the base SetUp only leaves that function, so it has to be
        // checked here before any table is created.
        if (HasFatalFailure() || IsSkipped())
            return;
        CreateDocumentTables();
        // M1 and M2 are the RESID values that document lines refer to. The prints show the code
        // and name stored here, for example GJ-012 and 螺纹钢 for a line with M1.
        AddMaterial(QStringLiteral("M1"), QStringLiteral("GJ-012"), QStringLiteral("螺纹钢"), QStringLiteral("Φ12"),
                    QStringLiteral("吨"), QStringLiteral("钢材"));
        AddMaterial(QStringLiteral("M2"), QStringLiteral("SN-425"), QStringLiteral("水泥"), QStringLiteral("P.O 42.5"),
                    QStringLiteral("吨"), QStringLiteral("水泥"));
    }
    // In these tests kind 1 is a stock-in and kind 2 a return, both kept in TBINLIB. A partyA of
    // -1 stores NULL, which is distinct from 0 (bought) and 1 (owner-supplied). The name is "入库 "
    // plus the number for returns as well, so TH001 is expected to print as "入库 TH001". LIBNO is
    // left unset.
    void InLib(const QString &no, int kind, int partyA, int day, const QString &supplier = QStringLiteral("华东建材"),
               const QString &project = QStringLiteral("P1"))
    {
        Exec(QStringLiteral(
                 "INSERT INTO TBINLIB (ID, PRONO, INLIBNO, ORIGINALNO, INLIBNAME, INLIBDATE, SUPPLIERSNAME, OPUSER, "
                 "HANDLED, REMARK, KIND, PARTYAMAT) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
             {no, project, no, QString(QStringLiteral("G-") + no), QString(QStringLiteral("入库 ") + no), Day(day),
              supplier, QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("备注 a b"), kind,
              partyA == -1 ? QVariant() : QVariant(partyA)});
    }
    // The ID joins number, seq and material, so two lines with the same material and figures still
    // need different seq values. DISCOUNT is not written; a test that needs one updates it
    // afterwards.
    void InLine(const QString &no, const QString &res, double qty, double price, int seq)
    {
        Exec(QStringLiteral(
                 "INSERT INTO TBINLIBDETAIL (ID, INLIBNO, RESID, QUANTITY, PRICE, BRAND, SEQ) VALUES (?,?,?,?,?,?,?)"),
             {QString(no + QString::number(seq) + res), no, res, qty, price, QStringLiteral("沙钢"), seq});
    }
    // Writes a header and its single line in one call, with SEQ fixed at 1. Kind 1 is an issue and
    // kind 2 a return to store; quantities are positive for both, and the direction comes from the
    // kind.
    void OutLib(const QString &no, int day, const QString &res, double qty, double price, int kind = 1)
    {
        Exec(QStringLiteral("INSERT INTO TBOUTLIB (ID, PRONO, OUTLIBNO, RECNAME, OUTLIBDATE, KIND, PARTYAMAT) VALUES "
                            "(?,?,?,?,?,?,0)"),
             {no, QStringLiteral("P1"), no, QString(QStringLiteral("领料 ") + no), Day(day), kind});
        Exec(QStringLiteral(
                 "INSERT INTO TBOUTLIBDETAIL (ID, OUTLIBNO, RESID, QUANTITY, PRICE, SEQ) VALUES (?,?,?,?,?,1)"),
             {QString(no + res), no, res, qty, price});
    }
    // The kind goes into RECKIND, where the ledger's reader takes 1 as a transfer out. The name is
    // the same for every transfer, so the ledger's summary shows just 调拨.
    void Transfer(const QString &no, int kind, int day, const QString &res, double qty, double price)
    {
        Exec(QStringLiteral("INSERT INTO TBALLOCATION (ID, PRONO, ALLOCATIONNO, RECNAME, ALLOCATIONDATE, RECKIND) "
                            "VALUES (?,?,?,?,?,?)"),
             {no, QStringLiteral("P1"), no, QStringLiteral("调拨"), Day(day), kind});
        Exec(QStringLiteral(
                 "INSERT INTO TBALLOCATIONDETAIL (ID, ALLOCATIONNO, RESID, QUANTITY, PRICE, SEQ) VALUES (?,?,?,?,?,1)"),
             {QString(no + res), no, res, qty, price});
    }
    // The ID is the material plus the first two characters of recType. Both types used here start
    // with 材料, so M1 gets M1材料 and a second row for the same material would get the same ID: call
    // this once per material.
    void Stock(const QString &res, const QString &recType = QStringLiteral("材料入库"))
    {
        Exec(QStringLiteral("INSERT INTO TBBATCHSTOCK (ID, PRONO, RESID, LIBNO, BATCHNO, QUANTITY, PRICE, RECTYPE) "
                            "VALUES (?,?,?,?,?,?,?,?)"),
             {QString(res + recType.left(2)), QStringLiteral("P1"), res, QStringLiteral("L1"),
              QStringLiteral("20240101001"), 1.0, 1.0, recType});
    }
    // Returns one column's values in row order. A table the report lacks gives an empty list, so
    // the caller's comparison fails with a readable message instead of dereferencing null.
    QStringList Column(const ShownReport &r, const QString &table, const QString &field)
    {
        QStringList out;
        const TReportTable *t = r.Table(table);
        if (!t)
            return out;
        for (int i = 0; i < t->RowCount(); ++i)
            out << r.Cell(table, i, field);
        return out;
    }
};

TEST_P(DocumentPrintTest, StockInBecomesOneMasterRowAndNumberedLinesOnItsTemplate)
{
    // The line amounts are 2.5 × 4 = 10, 10 × 480 = 4800 and 1 × 3 = 3. Their sum, 4813, is the
    // total expected in capitals below.
    InLib(QStringLiteral("RK001"), 1, 0, 5);
    InLine(QStringLiteral("RK001"), QStringLiteral("M1"), 2.5, 4, 1);
    InLine(QStringLiteral("RK001"), QStringLiteral("M2"), 10, 480, 2);
    // No material has this RESID. The line must still be listed, with empty name and code, and its
    // 3 must count in the total; a print that dropped unmatched materials would list two lines and
    // total 4810.
    InLine(QStringLiteral("RK001"), QStringLiteral("GONE"), 1, 3, 3);
    // A line of another document, which must not appear under RK001.
    InLine(QStringLiteral("RK002"), QStringLiteral("M1"), 99, 1, 1);
    PreviewCatcher catcher;
    EXPECT_TRUE(form.PrintDocument(1, QStringLiteral("INLIBNO='RK001'")));
    ASSERT_EQ(catcher.Shown().size(), 1);
    const ShownReport &r = catcher.Last();
    EXPECT_EQ(r.templateFile, app.Report(QStringLiteral("入库表.xml")));
    EXPECT_EQ(r.tables.size(), 2u);
    ASSERT_EQ(r.Table(QStringLiteral("入库表"))->RowCount(), 1);
    EXPECT_EQ(r.Cell(QStringLiteral("入库表"), 0, QStringLiteral("入库单号")), QStringLiteral("RK001"));
    EXPECT_EQ(r.Cell(QStringLiteral("入库表"), 0, QStringLiteral("供应商")), QStringLiteral("华东建材"));
    EXPECT_EQ(r.Cell(QStringLiteral("入库表"), 0, QStringLiteral("入库日期")), QStringLiteral("2024-01-05"));
    EXPECT_EQ(r.Cell(QStringLiteral("入库表"), 0, QStringLiteral("备注")), QStringLiteral("备注 a b"));
    EXPECT_EQ(Column(r, QStringLiteral("入库明细表"), QStringLiteral("序号")), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(Column(r, QStringLiteral("入库明细表"), QStringLiteral("名称")), (QStringList{"螺纹钢", "水泥", ""}));
    EXPECT_EQ(Column(r, QStringLiteral("入库明细表"), QStringLiteral("编号")), (QStringList{"GJ-012", "SN-425", ""}));
    EXPECT_EQ(Column(r, QStringLiteral("入库明细表"), QStringLiteral("金额")), (QStringList{"10", "4800", "3"}));
    EXPECT_TRUE(r.texts.contains(QStringLiteral("合计金额（大写）：肆仟捌佰壹拾叁元整")));

    // A second print of the same document gives the same tables: the targets are rebuilt.
    EXPECT_TRUE(form.PrintDocument(1, QStringLiteral("INLIBNO='RK001'")));
    EXPECT_EQ(catcher.Last().Table(QStringLiteral("入库明细表"))->RowCount(), 3);
    EXPECT_EQ(catcher.Last().texts, r.texts);
}

TEST_P(DocumentPrintTest, KindsReadTheirOwnDocuments)
{
    // The number passed to PrintDocument is not the KIND column. Print 1 shows TBINLIB rows of
    // KIND 1 and print 3 those of KIND 2, while prints 2 and 4 show TBOUTLIB rows of KIND 1 and 2.
    InLib(QStringLiteral("RK001"), 1, 0, 5);
    InLine(QStringLiteral("RK001"), QStringLiteral("M1"), 2, 4, 1);
    InLib(QStringLiteral("TH001"), 2, 0, 6);
    InLine(QStringLiteral("TH001"), QStringLiteral("M2"), 1, 480, 1);
    OutLib(QStringLiteral("CK001"), 7, QStringLiteral("M1"), 3, 4);
    Exec(QStringLiteral(
             "INSERT INTO TBDIRECTINOUT (ID, PRONO, INOUTNO, RECNAME, EDITDATE, INLIBNO, OUTLIBNO, SUPPLIERNAME) "
             "VALUES ('D1','P1','ZJ001','直进直出',?, 'ZJ001_IN', 'ZJ001_OUT', '华东建材')"),
         {Day(8)});
    Exec(QStringLiteral("INSERT INTO TBDIRECTINOUTDETAIL (ID, INOUTNO, RESID, QUANTITY, PRICE, SEQ) VALUES "
                        "('DD1','ZJ001','M2',2,5,1)"));
    PreviewCatcher catcher;

    // The return print takes only returns: a stock-in number finds no header, its lines are still listed.
    EXPECT_TRUE(form.PrintDocument(3, QStringLiteral("INLIBNO='RK001'")));
    EXPECT_EQ(catcher.Last().Table(QStringLiteral("退货表"))->RowCount(), 0);
    EXPECT_EQ(catcher.Last().Table(QStringLiteral("退货明细表"))->RowCount(), 1);
    EXPECT_TRUE(form.PrintDocument(3, QStringLiteral("INLIBNO='TH001'")));
    EXPECT_EQ(catcher.Last().Cell(QStringLiteral("退货表"), 0, QStringLiteral("退货单号")), QStringLiteral("TH001"));

    // 1.5 × 480 gives the 720 expected as line amount and as total in capitals.
    OutLib(QStringLiteral("FL001"), 8, QStringLiteral("M2"), 1.5, 480, 2);
    EXPECT_TRUE(form.PrintDocument(4, QStringLiteral("OUTLIBNO='FL001'")));
    EXPECT_EQ(catcher.Last().templateFile, app.Report(QStringLiteral("返料表.xml")));
    EXPECT_EQ(catcher.Last().Cell(QStringLiteral("返料表"), 0, QStringLiteral("返料日期")),
              QStringLiteral("2024-01-08"));
    EXPECT_EQ(catcher.Last().Cell(QStringLiteral("返料明细表"), 0, QStringLiteral("返库数量")), QStringLiteral("1.5"));
    EXPECT_EQ(catcher.Last().Cell(QStringLiteral("返料明细表"), 0, QStringLiteral("金额")), QStringLiteral("720"));
    EXPECT_TRUE(catcher.Last().texts.contains(QStringLiteral("合计金额（大写）：柒佰贰拾元整")));

    EXPECT_TRUE(form.PrintDocument(2, QStringLiteral("OUTLIBNO='CK001'")));
    EXPECT_EQ(catcher.Last().templateFile, app.Report(QStringLiteral("领料出库表.xml")));
    EXPECT_EQ(catcher.Last().Cell(QStringLiteral("领料出库明细表"), 0, QStringLiteral("材料名称")),
              QStringLiteral("螺纹钢"));
    // 3 × 4 from the line of CK001.
    EXPECT_EQ(catcher.Last().Cell(QStringLiteral("领料出库明细表"), 0, QStringLiteral("金额")), QStringLiteral("12"));

    // Direct in-out: the number in the master and every line, so a template can relate them; it prints on the
    // template of the form's A4 print.
    EXPECT_TRUE(form.PrintDocument(7, QStringLiteral("INOUTNO='ZJ001'")));
    EXPECT_EQ(catcher.Last().templateFile, app.Report(QStringLiteral("直进直出表.xml")));
    EXPECT_EQ(catcher.Last().Cell(QStringLiteral("直进直出单"), 0, QStringLiteral("RECNO")), QStringLiteral("ZJ001"));
    EXPECT_EQ(catcher.Last().Cell(QStringLiteral("直进直出明细"), 0, QStringLiteral("RECNO")), QStringLiteral("ZJ001"));
    EXPECT_TRUE(catcher.Last().texts.contains(QStringLiteral("单号：ZJ001")));
    EXPECT_TRUE(catcher.Last().texts.contains(QStringLiteral("供应商：华东建材")));
}

// A stored document prints on the template of its form's print, so it sends the names that print sends: the
// document's maker, project, depot and that depot's keeper (not the project depot's), its total, the user who
// prints; a return's lines are worth their
// discounted amount.
TEST_P(DocumentPrintTest, StoredDocumentsSendTheNamesOfTheirFormsPrint)
{
    const TSqlDialect &d = op.Dialect();
    // Column types come from the dialect because the same test creates its tables on each backend.
    const QString s = d.ColumnType(ckString, 50);
    Exec(QStringLiteral("CREATE TABLE tbProjectInfo (PRONO %1, NAME %1, LIBNO %1, DISABLE %2)")
             .arg(s, d.ColumnType(ckInteger, 0)));
    Exec(QStringLiteral("CREATE TABLE tbLibInfo (LIBNO %1, NAME %1, WORKERS %1)").arg(s));
    Exec(QStringLiteral("INSERT INTO tbProjectInfo VALUES ('P1','滨江花园一期','L1',0)"));
    Exec(QStringLiteral("INSERT INTO tbLibInfo VALUES ('L1','一号仓库','王保管'),('L2','二号仓库','赵保管')"));
    InLib(QStringLiteral("TH001"), 2, 0, 6);
    // The project's depot is L1, the document's becomes L2. A print that looked up the depot
    // through the project would show 一号仓库 and 王保管 instead of 二号仓库 and 赵保管.
    Exec(QStringLiteral("UPDATE TBINLIB SET LIBNO='L2' WHERE INLIBNO='TH001'"));
    InLine(QStringLiteral("TH001"), QStringLiteral("M1"), 2, 100, 1);
    InLine(QStringLiteral("TH001"), QStringLiteral("M2"), 1, 50, 2);
    // Only M1 gets a discount: 2 × 100 × 0.9 = 180. M2 keeps its unset DISCOUNT and must count in
    // full, 1 × 50 = 50, which makes the 230.00 expected in the header.
    Exec(QStringLiteral("UPDATE TBINLIBDETAIL SET DISCOUNT=0.9 WHERE RESID='M1'"));
    PreviewCatcher catcher;
    EXPECT_TRUE(form.PrintDocument(3, QStringLiteral("INLIBNO='TH001'")));
    const ShownReport &r = catcher.Last();
    EXPECT_EQ(r.templateFile, app.Report(QStringLiteral("退货表.xml")));
    // 制单员 is the OPUSER stored with the document (张三), whereas 操作员 is the user who prints (张会计)
    // and appears nowhere in the stored rows.
    const struct {
        const char *field, *value;
    } master[] = {{"退货单号", "TH001"},        {"制单员", "张三"},     {"工程编号", "P1"},
                  {"工程名称", "滨江花园一期"}, {"仓库号", "L2"},       {"仓库名", "二号仓库"},
                  {"仓库负责人", "赵保管"},     {"材料金额", "230.00"}, {"单据名称", "入库 TH001"},
                  {"操作员", "张会计"}};
    for (const auto &m : master)
        EXPECT_EQ(r.Cell(QStringLiteral("退货表"), 0, QString::fromUtf8(m.field)), QString::fromUtf8(m.value))
            << m.field;
    EXPECT_EQ(Column(r, QStringLiteral("退货明细表"), QStringLiteral("金额")), (QStringList{"180", "50"}));
    EXPECT_EQ(Column(r, QStringLiteral("退货明细表"), QStringLiteral("材料编号")), (QStringList{"GJ-012", "SN-425"}));
    EXPECT_TRUE(r.texts.contains(QStringLiteral("合计金额（大写）：贰佰叁拾元整")));
    EXPECT_TRUE(r.texts.contains(QStringLiteral("工程名称：滨江花园一期")));
    EXPECT_TRUE(r.texts.contains(QStringLiteral("仓库：二号仓库")));
}

TEST_P(DocumentPrintTest, ConditionsAreBoundNeverSpliced)
{
    InLib(QStringLiteral("RK'9"), 1, 0, 5);
    InLine(QStringLiteral("RK'9"), QStringLiteral("M1"), 1, 1, 1);
    // A second stock-in, so that a condition matching more than it should has another row to find.
    InLib(QStringLiteral("RK002"), 1, 0, 5);
    PreviewCatcher catcher;
    // The doubled quote is SQL's way to write one quote inside a literal, so this must find the
    // number RK'9.
    EXPECT_TRUE(form.PrintDocument(1, QStringLiteral("INLIBNO='RK''9'")));
    EXPECT_EQ(catcher.Last().Cell(QStringLiteral("入库表"), 0, QStringLiteral("入库单号")), QStringLiteral("RK'9"));
    // The same condition as placeholder and value. Here the quote is not doubled, since the value
    // is never part of the SQL text.
    EXPECT_TRUE(
        form.PrintDocument(1, senvara::toolkit::TSqlFilter{QStringLiteral("INLIBNO=?"), {QStringLiteral("RK'9")}}));
    EXPECT_EQ(catcher.Last().Table(QStringLiteral("入库明细表"))->RowCount(), 1);

    // An added OR, a second statement, a comparison without a column and an empty condition: each
    // must be refused with the message and without a print.
    for (const char *bad : {"INLIBNO='x' OR 1=1", "INLIBNO='x'; DELETE FROM TBINLIB", "1=1", ""}) {
        // Cleared on each round, so the message found belongs to this condition and not to the one
        // before.
        msgs->Clear();
        EXPECT_FALSE(form.PrintDocument(1, QString::fromUtf8(bad))) << bad;
        EXPECT_TRUE(msgs->HasText(QStringLiteral("打印条件无效"))) << bad;
    }
    // RK'9 and RK002 are both still stored, so the DELETE in the second condition was not run.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM TBINLIB")), QStringList{"2"});
    msgs->Clear();
    // The condition is valid here and only the print kind is unknown. That is refused by the
    // return value alone, without a message.
    EXPECT_FALSE(form.PrintDocument(9, QStringLiteral("INLIBNO='RK002'")));
    EXPECT_FALSE(form.PrintDocument(-1, QStringLiteral("INLIBNO='RK002'")));
    EXPECT_TRUE(msgs->Messages().isEmpty());
    // Only the two valid prints at the start opened a preview.
    EXPECT_EQ(catcher.Shown().size(), 2);
}

TEST_P(DocumentPrintTest, ADatabaseErrorIsShownAndNoPreviewOpens)
{
    PreviewCatcher catcher;
    EXPECT_FALSE(form.PrintDocument(5, QStringLiteral("PLANNO='YS1'"))); // no budget tables in this database
    EXPECT_EQ(catcher.Shown().size(), 0);
    // Unlike an unknown print kind, which is refused in silence, a failed query tells the user,
    // and does so once.
    EXPECT_EQ(msgs->OfKind(TMessageKind::Error).size(), 1);
}

// The ledger's movement kinds over the fixture tables, registered for one test (as the stock modules register
// theirs): stock-in, owner-supplied stock-in, issue, return to store, transfer out, a count of signed
// differences; a kind that changes depot stock only and a kind whose table this database lacks.
class LedgerKinds {
public:
    // Registers eight kinds in the order of the Add calls. The object has to be created before the
    // ledger is printed and stay alive until the print is done, because its destructor removes the
    // kinds again.
    LedgerKinds()
    {
        // Builds the SELECT for a header table (%1) joined to its detail table (%2) on the number
        // column (%3), with the date column (%4) and the filter (%5). Every reader in this class
        // yields the same eleven columns under the same names; keep them aligned when one is
        // changed. The arguments are replaced in a single arg call, so text inside one of them is
        // not taken for a placeholder.
        const auto lines = [](const QString &header, const QString &detail, const QString &no, const QString &date,
                              const QString &where) {
            return QStringLiteral("SELECT A.PRONO AS PRONO, B.LIBNO AS LIBNO, B.RESID AS RESID, '' AS BATCHNO, "
                                  "B.QUANTITY AS QUANTITY, B.PRICE AS PRICE, A.%4 AS OPDATE, A.%3 AS RECNO, '' AS "
                                  "RECKIND, '' AS OPUSER, '' AS REMARK FROM %1 A JOIN %2 B ON A.%3=B.%3 WHERE %5")
                .arg(header, detail, no, date, where);
        };
        // COALESCE makes an unset PARTYAMAT count as bought. With a plain PARTYAMAT=0 the
        // comparison with NULL would not be true, and RK2 would be missing from the ledger.
        const QString in = lines(QStringLiteral("TBINLIB"), QStringLiteral("TBINLIBDETAIL"), QStringLiteral("INLIBNO"),
                                 QStringLiteral("INLIBDATE"), QStringLiteral("A.KIND=1 AND COALESCE(A.PARTYAMAT,0)=0"));
        // This filter and the one above exclude each other, so no receipt is read by both kinds.
        const QString partyA =
            lines(QStringLiteral("TBINLIB"), QStringLiteral("TBINLIBDETAIL"), QStringLiteral("INLIBNO"),
                  QStringLiteral("INLIBDATE"), QStringLiteral("A.KIND=1 AND A.PARTYAMAT=1"));
        const auto out = [&](int kind) {
            return lines(QStringLiteral("TBOUTLIB"), QStringLiteral("TBOUTLIBDETAIL"), QStringLiteral("OUTLIBNO"),
                         QStringLiteral("OUTLIBDATE"), QStringLiteral("A.KIND=%1").arg(kind));
        };
        // Written out instead of built by lines() because the depot is returned empty here, where
        // lines() would read it from the detail row.
        const QString transferOut = QStringLiteral(
            "SELECT A.PRONO AS PRONO, '' AS LIBNO, B.RESID AS RESID, '' AS BATCHNO, B.QUANTITY AS QUANTITY, B.PRICE AS "
            "PRICE, A.ALLOCATIONDATE AS OPDATE, A.ALLOCATIONNO AS RECNO, '' AS RECKIND, '' AS OPUSER, '' AS REMARK "
            "FROM TBALLOCATION A JOIN TBALLOCATIONDETAIL B ON A.ALLOCATIONNO=B.ALLOCATIONNO WHERE A.RECKIND=1");
        // One table holds everything, without a header that could give a document name. The
        // RECKIND text 盘点 is therefore what the ledger shows as the summary.
        const QString count = QStringLiteral(
            "SELECT PRONO, '' AS LIBNO, RESID, '' AS BATCHNO, QUANTITY, PRICE, OPDATE, RECNO, '盘点' AS RECKIND, '' AS "
            "OPUSER, '' AS REMARK FROM TBCOUNTTEST");
        using senvara::ledger::TPostingSides;
        using senvara::shell::TStockDirection;
        Add(QStringLiteral("入库"), {"TBINLIB", "TBINLIBDETAIL"}, TStockDirection::Add, in);
        Add(QStringLiteral("甲供入库"), {"TBINLIB", "TBINLIBDETAIL"}, TStockDirection::Add, partyA);
        // Issue quantities are stored positive; the direction is what makes them lower the
        // balance.
        Add(QStringLiteral("领料"), {"TBOUTLIB", "TBOUTLIBDETAIL"}, TStockDirection::Subtract, out(1));
        Add(QStringLiteral("返料"), {"TBOUTLIB", "TBOUTLIBDETAIL"}, TStockDirection::Add, out(2));
        Add(QStringLiteral("调拨出库"), {"TBALLOCATION", "TBALLOCATIONDETAIL"}, TStockDirection::Subtract, transferOut);
        // Registered as an addition although its quantities carry a sign: -1.5 added lowers the
        // balance by 1.5 and must be shown as 1.5 given out, not as a negative receipt.
        Add(QStringLiteral("测试盘点"), {"TBCOUNTTEST"}, TStockDirection::Add, count);
        // Reads the very rows that 入库 reads. If the project's ledger took this kind too, each
        // bought receipt would count twice and the first balance would be 20 instead of 10.
        Add(QStringLiteral("仅仓库"), {"TBINLIB", "TBINLIBDETAIL"}, TStockDirection::Add, in, TPostingSides::DepotOnly);
        // The reader itself would work, since it selects from TBINLIB; only the table list tells
        // that this kind cannot be read here. If it were not left out, the bought receipts would
        // be counted again.
        Add(QStringLiteral("无表"), {"TBNOSUCHTABLE"}, TStockDirection::Add, in);
    }
    // The registry outlives the test, so kinds left in it would show up in later tests and in the
    // run on the next backend.
    ~LedgerKinds()
    {
        for (const QString &name : m_names)
            senvara::ledger::UnregisterMovementKind(name);
    }

private:
    // Fills in one kind, registers it and remembers its name for the destructor. Sides defaults to
    // depot and project, which is what lets a kind reach the project's ledger.
    void Add(const QString &name, const QStringList &tables, senvara::shell::TStockDirection direction,
             const QString &reader,
             senvara::ledger::TPostingSides sides = senvara::ledger::TPostingSides::DepotAndProject)
    {
        senvara::ledger::TMovementKind k;
        k.Name = name;
        // Taken before the name is appended, so the kinds get 10, 20 and so on up to 80.
        k.Order = 10 * (m_names.size() + 1);
        k.Tables = tables;
        k.Direction = direction;
        k.Sides = sides;
        // The text is captured by value because the reader is called long after this parameter is
        // gone. The dialect is ignored: the same SQL serves both backends.
        k.Reader = [reader](const TSqlDialect &) { return reader; };
        senvara::ledger::RegisterMovementKind(k);
        m_names << name;
    }
    // Serves both as the list to unregister and as the counter behind Order.
    QStringList m_names;
};

// The material ledger: every kind's movements of the project in date order, receipts first on a day, with
// running balances; a kind without a column of its own counts under 其他收入 / 其他发出.
TEST_P(DocumentPrintTest, MaterialLedgerRunsItsBalancesOverEveryKind)
{
    // Must come before the print and last to the end of the test.
    LedgerKinds kinds;
    const TSqlDialect &d = op.Dialect();
    Exec(QStringLiteral("CREATE TABLE TBCOUNTTEST (PRONO %1, RESID %1, QUANTITY %2, PRICE %2, OPDATE %3, RECNO %1)")
             .arg(d.ColumnType(ckString, 50), d.ColumnType(ckFloat, 0), d.ColumnType(ckDateTime, 0)));
    InLib(QStringLiteral("RK1"), 1, 0, 1);
    InLine(QStringLiteral("RK1"), QStringLiteral("M1"), 10, 2, 1);
    InLib(QStringLiteral("RK2"), 1, -1, 2); // PARTYAMAT not set: a bought receipt
    InLine(QStringLiteral("RK2"), QStringLiteral("M1"), 5, 3, 1);
    OutLib(QStringLiteral("CK1"), 2, QStringLiteral("M1"), 4, 2); // same day as RK2: after it
    InLib(QStringLiteral("JG1"), 1, 1, 3);
    InLine(QStringLiteral("JG1"), QStringLiteral("M1"), 1, 1, 1);
    // The reader selects neither SEQ nor ID, so this row equals the one before in every column.
    // Merging the kinds with a UNION that drops duplicates would lose it and leave the balance at
    // 12 instead of 13.
    InLine(QStringLiteral("JG1"), QStringLiteral("M1"), 1, 1, 2); // an identical line counts too
    Transfer(QStringLiteral("DB1"), 1, 4, QStringLiteral("M1"), 2, 2);
    OutLib(QStringLiteral("FL1"), 5, QStringLiteral("M1"), 1, 2, 2); // a return to store
    // A count that found 1.5 too little, at price 2: quantity falls by 1.5 and amount by 3.
    Exec(QStringLiteral("INSERT INTO TBCOUNTTEST VALUES ('P1','M1',-1.5,2,?,'PD1')"), {Day(6)});
    InLib(QStringLiteral("RK3"), 1, 0, 9, QStringLiteral("x"), QStringLiteral("P2")); // another project
    InLine(QStringLiteral("RK3"), QStringLiteral("M1"), 100, 1, 1);
    // A material is listed when it has both a stock row and a movement in the project. Of the
    // three materials only M1 meets both, so the ledger holds a single one.
    Stock(QStringLiteral("M1"));
    Stock(QStringLiteral("M2"), QStringLiteral("材料期初登记")); // only an opening registration: not listed
    AddMaterial(QStringLiteral("M3"), QStringLiteral("ZZ"), QStringLiteral("无流水"), {}, {}, {});
    Stock(QStringLiteral("M3")); // stock but no movement: not listed
    PrintToFiles printer;
    // Prints from inside the preview, so the test also covers what happens on paper output and not
    // just the tables shown.
    PreviewCatcher catcher([](TReportPreviewForm &preview) { preview.Print(false); });
    EXPECT_TRUE(form.PrintDocument(8, QStringLiteral("PRONO='P1'"))) << msgs->Texts().join('|').toStdString();
    ASSERT_EQ(catcher.Shown().size(), 1);
    const ShownReport &r = catcher.Last();
    EXPECT_EQ(r.templateFile, app.Report(QStringLiteral("材料明细账.xml")));
    EXPECT_EQ(Column(r, QStringLiteral("材料表"), QStringLiteral("名称")), QStringList{"螺纹钢"});
    EXPECT_EQ(Column(r, QStringLiteral("材料表"), QStringLiteral("编号")), QStringList{"GJ-012"});
    EXPECT_EQ(Column(r, QStringLiteral("材料表"), QStringLiteral("序号")), QStringList{"1"});
    // The balances follow from the rows above. RK1 gives 10 and 20; RK2 adds 5 × 3 for 15 and 35;
    // CK1 takes 4 × 2 for 11 and 27; the two JG1 lines add 1 × 1 each for 13 and 29; DB1 takes 2 ×
    // 2 for 11 and 25; FL1 adds 1 × 2 for 12 and 27; PD1 takes 1.5 × 2 for 10.5 and 24.
    const struct {
        const char *field;
        const char *values; // the detail rows' values joined by "|"
    } columns[] = {
        {"单号", "RK1|RK2|CK1|JG1|JG1|DB1|FL1|PD1"},
        // the document's name; the kind's text where the document has none (the count)
        {"摘要", "入库 RK1|入库 RK2|领料 CK1|入库 JG1|入库 JG1|调拨|领料 FL1|盘点"},
        {"结存数量", "10|15|11|12|13|11|12|10.5"},
        {"结存金额", "20|35|27|28|29|25|27|24"},
        {"甲供入库", "0|0|0|1|1|0|0|0"},
        {"出库", "0|0|4|0|0|0|0|0"},
        {"调出", "0|0|0|0|0|2|0|0"},
        {"其他收入", "0|0|0|0|0|0|1|0"},
        {"其他发出", "0|0|0|0|0|0|0|1.5"},
    };
    // Each column is compared as one joined string, so a failure shows all eight rows at once
    // along with the column's name.
    for (const auto &c : columns)
        EXPECT_EQ(Column(r, QStringLiteral("明细表"), QString::fromUtf8(c.field)).join(QLatin1Char('|')).toStdString(),
                  c.values)
            << c.field;
    EXPECT_EQ(Column(r, QStringLiteral("明细表"), QStringLiteral("日期")).front(), QStringLiteral("2024-01-01"));
    // The ledger names no document number: its prints are not logged.
    EXPECT_EQ(printer.Files().size(), 1);
    EXPECT_TRUE(LogRows().isEmpty());
}

// Runs each test of the suite once for each backend, with the backend's name as part of the test's
// name.
INSTANTIATE_TEST_SUITE_P(Backends, DocumentPrintTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
