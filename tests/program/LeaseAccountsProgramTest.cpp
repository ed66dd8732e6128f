// The rent bills and the lease settlement reached from the main window (应用管理 -> 周转材料 -> 租费单 and
// 租赁结算信息) and driven as a user drives them, on both backends: a new bill numbered, filled by "查询" from the
// lease-ins of the period (the day bounds, the lessor, the days by calculation kind), refused and saved; the numbers
// of the day; lines removed from a stored bill deleted at its save and never at another bill's; and the settlement
// of a period with its fee voucher asked of finance.
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoObject.h"
#include "DB/Engine/RecNo.h"
#include "finance/ProofRecForm.h"
#include "lease/BorrowBackBooksForm.h"
#include "lease/LeaseRent.h"
#include "lease/LeaseSettlement.h"
#include "lease/LeaseSettlementForm.h"
#include "lease/LeaseSettlementMan.h"
#include "lease/LeaseTables.h"
#include "lease/RentalSingleForm.h"
#include "platform/core/ClassName.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/MessagePresenter.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "shell/DocumentMan.h"
#include "shell/MainCommands.h"
#include "shell/WorkspaceModule.h"
#include "support/DatabaseDay.h"
#include "support/GridPaint.h"
#include "support/ProgramFixture.h"
#include "support/ProgramFixtureExtras.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/SmallDialogs.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <functional>

namespace testenv {
namespace {

using namespace senvara;
using senvara::lease::TRentalSingleForm;
using Seed = TestProgram::Seed;

class LeaseAccountsProgram : public ProgramFixture {
protected:
    void Exec(const QString &sql, const QVariantList &params)
    {
        ASSERT_TRUE(app().Db().ExecSQL(sql, params)) << sql.toStdString();
    }
    // A stored lease-in of one line.
    void LeaseIn(const QString &recNo, const QDateTime &leaseDate, int calcKind, double qty, double daily,
                 const QString &lessor = Seed::Supplier, const QString &proNo = Seed::ProNo)
    {
        Exec(QStringLiteral("INSERT INTO tbLease (ID,RECNO,RECKIND,PRONO,SUPPLIERSID,SUPPLIERSNAME,LEASEDATE,BACKDATE,"
                            "CALCKIND) VALUES (?,?,1,?,?,?,?,?,?)"),
             {QString(recNo + QStringLiteral("H")), recNo, proNo, app().SupplierId(lessor), lessor, leaseDate,
              leaseDate.addDays(60), calcKind});
        Exec(QStringLiteral("INSERT INTO tbLeaseDetail (ID,SEQ,RECNO,RESID,QUANTITY,DAILYRENT,MONTHLYRENT) VALUES "
                            "(?,1,?,?,?,?,0)"),
             {QString(recNo + QStringLiteral("L")), recNo, app().MaterialId(Seed::Rebar), qty, daily});
    }
    // A lease document with its dates, deposit and expected cost (kind: 1 lease-in, 3 lease-in return).
    void Document(const QString &recNo, int kind, const QDate &lease, const QDate &back, double deposit = 0,
                  double expected = 0, const QString &lessor = Seed::Supplier)
    {
        Exec(QStringLiteral("INSERT INTO tbLease (ID,RECNO,RECKIND,PRONO,SUPPLIERSID,SUPPLIERSNAME,LEASEDATE,BACKDATE,"
                            "CALCKIND,PAIDMONEY,TOTALMONEY,HANDLED) VALUES (?,?,?,?,?,?,?,?,0,?,?,?)"),
             {QString(recNo + QStringLiteral("H")), recNo, kind, Seed::ProNo,
              lessor.isEmpty() ? QString() : app().SupplierId(lessor), lessor, lease.startOfDay(), back.startOfDay(),
              deposit, expected, Seed::Employee});
    }
    // A line of rebar: quantity, daily rent, the days its document charged; a return's source, repairs and
    // compensations.
    void Line(const QString &recNo, double qty, double daily, double days, const QString &source = {},
              double repairQty = 0, double repair = 0, double compQty = 0, double compensation = 0)
    {
        Exec(
            QStringLiteral("INSERT INTO tbLeaseDetail (ID,SEQ,RECNO,RESID,QUANTITY,DAILYRENT,MONTHLYRENT,DAYS,SOURCENO,"
                           "REPAIRQTY,REPAIR,COMPENSATIONQTY,COMPENSATION) VALUES (?,1,?,?,?,?,0,?,?,?,?,?,?)"),
            {QString(recNo + QStringLiteral("L")), recNo, app().MaterialId(Seed::Rebar), qty, daily, days, source,
             repairQty, repair, compQty, compensation});
    }
    void Fee(const QString &recNo, double total)
    {
        Exec(QStringLiteral("INSERT INTO tbLeaseFeeDetail (ID,SEQ,RECNO,FEENAME,KIND,TOTAL) VALUES (?,1,?,?,?,?)"),
             {QString(recNo + QStringLiteral("F")), recNo, QStringLiteral("运费"), QStringLiteral("运费"), total});
    }
    // The worked March of the lessor: 10 units at 2 a day leased on March 1 until April 30, 4 of them given back
    // with 1 compensated by a return of March 1 to 20 (repair 5, compensation 30), 2 units stopped March 5 to 10,
    // fees of 50 and 20 and a deposit of 1000; another lessor's lease-in beside it.
    void SeedMarch()
    {
        Document(QStringLiteral("ZR-1"), 1, QDate(2024, 3, 1), QDate(2024, 4, 30), 1000, 1220);
        Line(QStringLiteral("ZR-1"), 10, 2, 61);
        Document(QStringLiteral("ZG-1"), 3, QDate(2024, 3, 1), QDate(2024, 3, 20));
        Line(QStringLiteral("ZG-1"), 4, 2, 20, QStringLiteral("ZR-1"), 1, 5, 1, 30);
        Fee(QStringLiteral("ZR-1"), 50);
        Fee(QStringLiteral("ZG-1"), 20);
        Exec(QStringLiteral("INSERT INTO tbLeaseStopDetail (ID,SEQ,RECNO,RESID,QUANTITY,BEGINDATE,ENDDATE,LEASENO) "
                            "VALUES ('TZ-1L',1,'TZ-1',?,2,?,?,'ZR-1')"),
             {app().MaterialId(Seed::Rebar), QDate(2024, 3, 5).startOfDay(), QDate(2024, 3, 10).startOfDay()});
        Document(QStringLiteral("ZR-2"), 1, QDate(2024, 3, 11), QDate(2024, 3, 20), 0, 99, Seed::OtherSupplier);
        Line(QStringLiteral("ZR-2"), 3, 1, 10);
    }
    // Clicks the page's tab as the user does.
    static void ShowPage(QTabWidget *pages, const QString &caption)
    {
        for (int i = 0; i < pages->count(); ++i)
            if (pages->tabText(i) == caption) {
                QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(i).center());
                TestProgram::ProcessEvents();
            }
        ASSERT_EQ(pages->tabText(pages->currentIndex()), caption);
    }
    static double Sum(platform::TdxTreeList *grid, const QString &caption, const QString &kindCaption = {},
                      const QString &kind = {})
    {
        double sum = 0;
        for (int i = 0; i < grid->count(); ++i)
            if (kind.isEmpty() || TestProgram::Cell(grid, i, kindCaption) == kind)
                sum += TestProgram::Cell(grid, i, caption).toDouble();
        return sum;
    }
    static int RowOf(platform::TdxTreeList *grid, const QString &caption, const QString &text)
    {
        for (int i = 0; i < grid->count(); ++i)
            if (TestProgram::Cell(grid, i, caption) == text)
                return i;
        return -1;
    }
    TRentalSingleForm *Open()
    {
        EXPECT_EQ(app().MainCommand(QStringLiteral("租费单")), CommandState::Enabled);
        return app().OpenTab<TRentalSingleForm>(QStringLiteral("材料租费单"));
    }
    // 新增单据 with the lessor picked (or none) and the period set, then 查询.
    void StartBill(TRentalSingleForm *f, const QString &lessor, const QDate &from, const QDate &to)
    {
        ASSERT_TRUE(app().Click(f, QStringLiteral("新增单据")));
        if (!lessor.isEmpty()) {
            app().AnswerPicker(lessor);
            TestProgram::Press(f->btnSupplier);
        }
        TestProgram::PickDate(f->dtpBeginDate, from);
        TestProgram::PickDate(f->dtpEndDate, to);
        ASSERT_TRUE(app().Click(f, QStringLiteral("查询")));
    }
    // 保存单据; true when the program said "保存成功！".
    bool Save(TRentalSingleForm *f, int answer = -1)
    {
        app().Messages().Clear();
        if (answer >= 0)
            app().Messages().QueueButton(answer);
        app().Click(f, QStringLiteral("保存单据"));
        return app().Messages().HasText(QStringLiteral("保存成功！"));
    }
    int StoredLines(const QString &recNo)
    {
        return app().Value(QStringLiteral("SELECT COUNT(*) FROM tbRentalSingleDetail WHERE RECNO=?"), {recNo}).toInt();
    }
    static int Row(TRentalSingleForm *f, const QString &leaseNo)
    {
        for (int i = 0; i < f->LineGrid()->count(); ++i)
            if (f->LineGrid()->item(i)->text(TRentalSingleForm::lcLeaseNo) == leaseNo)
                return i;
        return -1;
    }
};

// "查询" fills a bill from the lease settlement of its period: the days of each calculation kind in the period (a
// lease running on past the period's end counts its last day in it), a lease still running from before the period,
// nothing for a lease charged no day of it, the lessor narrowing it; the checks in their order; the saved bill at
// the top of the list with its period; the numbers of the day.
TEST_P(LeaseAccountsProgram, ARentBillIsNumberedFilledFromTheLeaseInsAndSaved)
{
    TestProgram &p = app();
    const QDate end(2024, 3, 31);
    const QDateTime tenBefore = QDate(2024, 3, 21).startOfDay();
    for (int kind = 0; kind < 4; ++kind)
        LeaseIn(QStringLiteral("ZR-K%1").arg(kind), tenBefore, kind, 4, 2.5);
    LeaseIn(QStringLiteral("ZR-LAST"), QDateTime(end, QTime(23, 59, 59)), 3, 2, 1);        // the last day: none of it
    LeaseIn(QStringLiteral("ZR-AFTER"), QDate(2024, 4, 1).startOfDay(), 0, 2, 1);          // after the period: not
    LeaseIn(QStringLiteral("ZR-BEFORE"), QDate(2024, 2, 29).startOfDay(), 0, 2, 1);        // still running: 31 days
    LeaseIn(QStringLiteral("ZR-OTHER"), tenBefore, 0, 1, 3, Seed::OtherSupplier);          // another lessor
    LeaseIn(QStringLiteral("EH-1"), tenBefore, 0, 1, 3, Seed::Supplier, Seed::OtherProNo); // another project

    TRentalSingleForm *f = Open();
    ASSERT_NE(f, nullptr);
    const QString stem = Seed::ProPrefix + QStringLiteral("ZF") + testenv::DatabaseDayStamp(&p.Db());
    StartBill(f, Seed::Supplier, QDate(2024, 3, 1), end);
    EXPECT_EQ(f->edtRecNo->text(), stem + QStringLiteral("001"));
    EXPECT_EQ(f->edtOrgRecNo->text(), stem + QStringLiteral("001"));
    EXPECT_FALSE(f->edtHandled->text().isEmpty());
    ASSERT_EQ(f->LineGrid()->count(), 5);
    EXPECT_LT(Row(f, QStringLiteral("ZR-LAST")), 0);
    struct Expect {
        const char *leaseNo;
        double days;
    };
    // ten days before the end, the lease going on after it: 11, 11, 10, 10; February's lease all of March
    for (const Expect &e : {Expect{"ZR-K0", 11}, {"ZR-K1", 11}, {"ZR-K2", 10}, {"ZR-K3", 10}, {"ZR-BEFORE", 31}}) {
        const int row = Row(f, QString::fromLatin1(e.leaseNo));
        ASSERT_GE(row, 0) << e.leaseNo;
        EXPECT_DOUBLE_EQ(f->LineGrid()->item(row)->number(TRentalSingleForm::lcDays), e.days) << e.leaseNo;
        EXPECT_DOUBLE_EQ(f->LineGrid()->item(row)->number(TRentalSingleForm::lcTotal),
                         f->LineGrid()->item(row)->number(TRentalSingleForm::lcQty) * e.days *
                             f->LineGrid()->item(row)->number(TRentalSingleForm::lcPrice));
    }
    // the zero line (0 days: an amount of 0, a rent that is not): asked about only for quantity or rent 0; a line
    // of rent 0 is asked about, and No keeps the form editing with that line selected
    f->LineGrid()->item(Row(f, QStringLiteral("ZR-K0")))->setValue(TRentalSingleForm::lcPrice, 0);
    EXPECT_FALSE(Save(f, platform::mrNo));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("单据明细中存在数量或者单价为0的材料，是否继续？")));
    EXPECT_EQ(f->EditStatus(), shell::esAdd);
    EXPECT_TRUE(f->LineGrid()->item(Row(f, QStringLiteral("ZR-K0")))->isSelected());
    f->LineGrid()->item(Row(f, QStringLiteral("ZR-K0")))->setValue(TRentalSingleForm::lcPrice, 2.5);
    {
        // the bill is entered on the server's day, whatever day this machine's clock says
        toolkit::SetDocRoutinesClock([] { return QDateTime(QDate(2001, 1, 1), QTime(10, 11, 12)); });
        const bool saved = Save(f);
        toolkit::SetDocRoutinesClock({});
        ASSERT_TRUE(saved);
    }
    const QString first = stem + QStringLiteral("001");
    const QDateTime entered = platform::TSqlDialect::DateTimeFromValue(
        p.Value(QStringLiteral("SELECT OPDATE FROM tbRentalSingle WHERE RECNO=?"), {first}));
    EXPECT_EQ(entered.toString(QStringLiteral("yyyyMMdd HH:mm:ss")),
              testenv::DatabaseDayStamp(&p.Db()) + QStringLiteral(" 10:11:12"));
    EXPECT_EQ(StoredLines(first), 5);
    EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT TOTAL FROM tbRentalSingle WHERE RECNO=?"), {first}).toDouble(),
                     4 * 2.5 * (11 + 11 + 10 + 10) + 2 * 1 * 31);
    EXPECT_EQ(f->BillList()->item(0)->text(1), first);
    EXPECT_EQ(f->BillList()->item(0)->text(2), QStringLiteral("20240301-20240331"));

    // without a lessor every lessor's lines; the next number of the day; the checks
    StartBill(f, QString(), QDate(2024, 3, 1), end);
    EXPECT_EQ(f->edtRecNo->text(), stem + QStringLiteral("002"));
    EXPECT_EQ(f->LineGrid()->count(), 6);
    EXPECT_GE(Row(f, QStringLiteral("ZR-OTHER")), 0);
    EXPECT_FALSE(Save(f));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("请选择供应商！")));
    // cancelled: the number is free again, and another module taking it moves the next bill on to 003
    ASSERT_TRUE(p.Click(f, QStringLiteral("取消单据")));
    EXPECT_EQ(
        p.Value(QStringLiteral("SELECT COUNT(*) FROM TBRECNO WHERE RECNO=?"), {QString(stem + QStringLiteral("002"))})
            .toInt(),
        0);
    ASSERT_TRUE(db::ReserveRecNo(p.Db(), stem + QStringLiteral("002")));
    StartBill(f, Seed::OtherSupplier, QDate(2024, 3, 1), end);
    EXPECT_EQ(f->edtRecNo->text(), stem + QStringLiteral("003"));
    EXPECT_EQ(f->LineGrid()->count(), 1);
    EXPECT_FALSE(p.FormCommand(f, QStringLiteral("修改单据")) == CommandState::Enabled);
    ASSERT_TRUE(Save(f));
    // a stored bill with lines holds its number
    EXPECT_EQ(
        p.Value(QStringLiteral("SELECT COUNT(*) FROM TBRECNO WHERE RECNO=?"), {QString(stem + QStringLiteral("003"))})
            .toInt(),
        1);
}

// Removing stored lines deletes them at the bill's save; removals left pending when another bill is shown touch
// nothing; "查询" is not offered while a stored bill is altered.
TEST_P(LeaseAccountsProgram, RemovedLinesAreDeletedOnlyFromTheirOwnBill)
{
    TestProgram &p = app();
    for (int i = 0; i < 3; ++i)
        LeaseIn(QStringLiteral("ZR-A%1").arg(i), QDate(2024, 3, 5).startOfDay(), 0, 1, 2);
    for (int i = 0; i < 2; ++i)
        LeaseIn(QStringLiteral("ZR-B%1").arg(i), QDate(2024, 4, 5).startOfDay(), 0, 1, 2, Seed::OtherSupplier);
    TRentalSingleForm *f = Open();
    ASSERT_NE(f, nullptr);
    StartBill(f, Seed::Supplier, QDate(2024, 3, 1), QDate(2024, 3, 31));
    const QString billA = f->edtRecNo->text();
    ASSERT_TRUE(Save(f));
    StartBill(f, Seed::OtherSupplier, QDate(2024, 4, 1), QDate(2024, 4, 30));
    const QString billB = f->edtRecNo->text();
    ASSERT_TRUE(Save(f));
    ASSERT_EQ(StoredLines(billA), 3);
    ASSERT_EQ(StoredLines(billB), 2);

    // bill A altered: a line removed, then bill B shown without saving (No), and B altered and saved
    ASSERT_TRUE(TestProgram::ClickRow(p.ViewOf(f->BillList()), billA));
    ASSERT_EQ(f->edtRecNo->text(), billA);
    ASSERT_TRUE(p.Click(f, QStringLiteral("修改单据")));
    EXPECT_NE(p.FormCommand(f, QStringLiteral("查询")), CommandState::Enabled);
    ASSERT_TRUE(TestProgram::ClickRow(p.ViewOf(f->LineGrid()), QStringLiteral("ZR-A1")));
    ASSERT_TRUE(p.Click(f, QStringLiteral("删除行")));
    EXPECT_EQ(f->LineGrid()->count(), 2);
    EXPECT_EQ(f->LineGrid()->item(1)->text(TRentalSingleForm::lcSeq), QStringLiteral("2"));
    // the next row takes the focus; the last row removed, the one before it
    ASSERT_NE(f->LineGrid()->focusedNode(), nullptr);
    EXPECT_EQ(f->LineGrid()->focusedNode()->text(TRentalSingleForm::lcLeaseNo), QStringLiteral("ZR-A2"));
    ASSERT_TRUE(p.Click(f, QStringLiteral("删除行")));
    ASSERT_NE(f->LineGrid()->focusedNode(), nullptr);
    EXPECT_EQ(f->LineGrid()->focusedNode()->text(TRentalSingleForm::lcLeaseNo), QStringLiteral("ZR-A0"));
    EXPECT_EQ(f->LineGrid()->count(), 1);
    p.Messages().QueueButton(platform::mrNo);
    ASSERT_TRUE(TestProgram::ClickRow(p.ViewOf(f->BillList()), billB));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("数据正在编辑中，是否保存？")));
    ASSERT_EQ(f->edtRecNo->text(), billB);
    ASSERT_TRUE(p.Click(f, QStringLiteral("修改单据")));
    TestProgram::TypeInto(f->edtName, QStringLiteral("四月租费"));
    ASSERT_TRUE(Save(f));
    EXPECT_EQ(StoredLines(billA), 3);
    EXPECT_EQ(StoredLines(billB), 2);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT RECNAME FROM tbRentalSingle WHERE RECNO=?"), {billB}).toString(),
              QStringLiteral("四月租费"));
    // the shown bill printed on its template and read back
    const PrintedPages printed = p.Print(f, QStringLiteral("打印"));
    ASSERT_TRUE(printed.printed);
    for (const QString &part : {QStringLiteral("材料租费单"), billB, QStringLiteral("四月租费"), Seed::OtherSupplier,
                                QStringLiteral("20240401-20240430"), QStringLiteral("ZR-B0"), QStringLiteral("ZR-B1"),
                                QStringLiteral("52.00"), QStringLiteral("104.00"), Seed::ProName})
        EXPECT_TRUE(printed.text.contains(part)) << part.toStdString();
    EXPECT_TRUE(printed.templateFile.endsWith(QStringLiteral("租费单.xml"))) << printed.templateFile.toStdString();

    // A altered again, its line removed and saved: gone from A only
    ASSERT_TRUE(TestProgram::ClickRow(p.ViewOf(f->BillList()), billA));
    ASSERT_TRUE(p.Click(f, QStringLiteral("修改单据")));
    ASSERT_TRUE(TestProgram::ClickRow(p.ViewOf(f->LineGrid()), QStringLiteral("ZR-A1")));
    ASSERT_TRUE(p.Click(f, QStringLiteral("删除行")));
    ASSERT_TRUE(Save(f));
    EXPECT_EQ(StoredLines(billA), 2);
    EXPECT_EQ(StoredLines(billB), 2);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbRentalSingleDetail WHERE RECNO=? AND LEASENO=?"),
                      {billA, QStringLiteral("ZR-A1")})
                  .toInt(),
              0);
}

// A saved bill is shown and focused though the list was filtered to others; a refusal of the manager reaches the
// clerk in its words and a failed save keeps the edit, as every document does: the stored bill's period cannot be
// moved away from its lines, and a save the database fails leaves the clerk's changes on the form.
TEST_P(LeaseAccountsProgram, ARentBillsSaveShowsItsOutcomeAndKeepsTheEditOnFailure)
{
    TestProgram &p = app();
    LeaseIn(QStringLiteral("ZR-A0"), QDate(2024, 3, 5).startOfDay(), 0, 1, 2);
    LeaseIn(QStringLiteral("ZR-B0"), QDate(2024, 4, 5).startOfDay(), 0, 1, 2);
    TRentalSingleForm *f = Open();
    ASSERT_NE(f, nullptr);
    StartBill(f, Seed::Supplier, QDate(2024, 3, 1), QDate(2024, 3, 31));
    ASSERT_TRUE(Save(f));
    // the list filtered to the March bill, then April's bill saved: shown and focused
    TestProgram::TypeInto(f->edtRecInfo, QStringLiteral("20240301"));
    ASSERT_TRUE(p.Click(f, QStringLiteral("查找单据")));
    ASSERT_EQ(f->BillList()->count(), 1);
    StartBill(f, Seed::Supplier, QDate(2024, 4, 1), QDate(2024, 4, 30));
    const QString april = f->edtRecNo->text();
    ASSERT_TRUE(Save(f));
    ASSERT_NE(f->BillList()->focusedNode(), nullptr);
    EXPECT_EQ(f->BillList()->focusedNode()->text(1), april);
    EXPECT_EQ(f->edtRecNo->text(), april);

    // April's period moved: refused in the manager's words, still editing
    ASSERT_TRUE(p.Click(f, QStringLiteral("修改单据")));
    TestProgram::PickDate(f->dtpEndDate, QDate(2024, 5, 31));
    EXPECT_FALSE(Save(f));
    EXPECT_EQ(p.Messages().Texts(), QStringList(QStringLiteral("租费单已有明细，不能修改结算周期或供应商！")));
    EXPECT_EQ(f->EditStatus(), shell::esAlter);
    EXPECT_EQ(platform::TSqlDialect::DateTimeFromValue(
                  p.Value(QStringLiteral("SELECT ENDDATE FROM tbRentalSingle WHERE RECNO=?"), {april}))
                  .date(),
              QDate(2024, 4, 30));

    // a save the database fails: told, the edit and the typed title kept
    TestProgram::PickDate(f->dtpEndDate, QDate(2024, 4, 30));
    TestProgram::TypeInto(f->edtName, QStringLiteral("四月租费"));
    ASSERT_TRUE(
        p.Db().ExecSQL(QStringLiteral("ALTER TABLE tbRentalSingleDetail RENAME TO tbRentalSingleDetailAway"), {}));
    EXPECT_FALSE(Save(f, platform::mrNo));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("保存失败，是否导出成Excel?")));
    EXPECT_EQ(f->EditStatus(), shell::esAlter);
    EXPECT_EQ(f->edtName->text(), QStringLiteral("四月租费"));
    EXPECT_EQ(f->LineGrid()->count(), 2); // April's lease-in and March's, still running
    ASSERT_TRUE(
        p.Db().ExecSQL(QStringLiteral("ALTER TABLE tbRentalSingleDetailAway RENAME TO tbRentalSingleDetail"), {}));
    ASSERT_TRUE(Save(f));
    EXPECT_EQ(p.Value(QStringLiteral("SELECT RECNAME FROM tbRentalSingle WHERE RECNO=?"), {april}).toString(),
              QStringLiteral("四月租费"));
}

// The settlement of a period lists each project and lessor; "生成租赁费用凭证" (the settlement page's tool bar) opens
// finance's voucher filled with the period, the fee kind, the project, the lessor and the charged rent, and the saved
// voucher is stored; a row without a lessor asks finance for nothing.
TEST_P(LeaseAccountsProgram, TheSettlementAsksFinanceForTheLeaseFeeVoucher)
{
    TestProgram &p = app();
    LeaseIn(QStringLiteral("ZR-1"), QDate(2024, 3, 1).startOfDay(), 0, 4, 2.5);                  // 31 days of March
    Document(QStringLiteral("ZR-0"), 1, QDate(2024, 3, 1), QDate(2024, 3, 10), 0, 0, QString()); // no lessor
    Line(QStringLiteral("ZR-0"), 1, 3, 10);
    // March 31 alone (记头记尾): 1 × 1 × 100.205, half a cent, which a double holds as 100.20499...; to the cent
    // half away from zero it is 100.21 on the screen, in the voucher form and in the voucher stored
    LeaseIn(QStringLiteral("ZR-3"), QDate(2024, 3, 31).startOfDay(), 0, 1, 100.205, Seed::OtherSupplier);
    EXPECT_EQ(p.MainCommand(QStringLiteral("租赁结算信息")), CommandState::Enabled);
    auto *f = p.OpenTab<lease::TLeaseSettlementForm>(QStringLiteral("租赁结算信息"));
    ASSERT_NE(f, nullptr);
    ShowPage(f->pgcClient, QStringLiteral("租赁结算"));
    // before a settlement is shown there is no row to ask for
    ASSERT_TRUE(p.Click(f, QStringLiteral("生成租赁费用凭证")));
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbProofRec")).toInt(), 0);
    TestProgram::PickDate(f->dtpBeginDate, QDate(2024, 3, 1));
    TestProgram::PickDate(f->dtpEndDate, QDate(2024, 3, 31));
    ASSERT_TRUE(p.Click(f, QStringLiteral("查询")));
    ASSERT_EQ(f->SettlementGrid()->count(), 3);
    struct Case {
        QString lessor;
        const char *charged;
        bool voucher;
    };
    const Case cases[] = {
        {Seed::Supplier, "310.00", true}, {QString(), "30.00", false}, {Seed::OtherSupplier, "100.21", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lessor.toStdString());
        const int row = RowOf(f->SettlementGrid(), QStringLiteral("往来单位"), c.lessor);
        ASSERT_GE(row, 0);
        ASSERT_TRUE(ClickRow(p, f->SettlementGrid(), row));
        EXPECT_EQ(TestProgram::Cell(f->SettlementGrid(), row, QStringLiteral("项目名称")), Seed::ProName);
        EXPECT_EQ(TestProgram::Cell(f->SettlementGrid(), row, QStringLiteral("本次租赁费用")),
                  QString::fromLatin1(c.charged));
        EXPECT_EQ(TestProgram::Cell(f->SettlementGrid(), row, QStringLiteral("总费用")),
                  QString::fromLatin1(c.charged));
        const int before = p.Value(QStringLiteral("SELECT COUNT(*) FROM tbProofRec")).toInt();
        QString recNo;
        if (c.voucher)
            p.AnswerNext<finance::TProofRecForm>([&](finance::TProofRecForm &v) {
                recNo = v.edtRecNo->text();
                EXPECT_EQ(v.edtFeeKind->text(), QStringLiteral("租赁费凭证"));
                EXPECT_EQ(v.edtProName->text(), Seed::ProName);
                EXPECT_EQ(v.edtName->text(), QStringLiteral("2024-03-01~2024-03-31"));
                EXPECT_EQ(v.edtAmount->text(), QString::fromLatin1(c.charged));
                TestProgram::Press(v.btnSave);
            });
        ASSERT_TRUE(p.Click(f, QStringLiteral("生成租赁费用凭证")));
        EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbProofRec")).toInt(), before + (c.voucher ? 1 : 0));
        if (!c.voucher)
            continue;
        ASSERT_FALSE(recNo.isEmpty());
        EXPECT_EQ(p.Value(QStringLiteral("SELECT UNT FROM tbProofRec WHERE RECNO=?"), {recNo}).toString(), c.lessor);
        EXPECT_EQ(
            QString::number(p.Value(QStringLiteral("SELECT AMOUNT FROM tbProofRec WHERE RECNO=?"), {recNo}).toDouble(),
                            'f', 2),
            QString::fromLatin1(c.charged));
    }
    // the lessor's March asked for again: the clerk is told which voucher was made; No makes none, Yes a second one
    const QString first =
        p.Value(QStringLiteral("SELECT MIN(RECNO) FROM tbProofRec WHERE UNT=?"), {Seed::Supplier}).toString().trimmed();
    ASSERT_TRUE(
        ClickRow(p, f->SettlementGrid(), RowOf(f->SettlementGrid(), QStringLiteral("往来单位"), Seed::Supplier)));
    p.Messages().Clear();
    p.Messages().QueueButton(platform::mrNo);
    ASSERT_TRUE(p.Click(f, QStringLiteral("生成租赁费用凭证")));
    EXPECT_TRUE(p.Messages().HasText(lease::lease_text::Vouchered.arg(first)));
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbProofRec")).toInt(), 2);
    p.Messages().QueueButton(platform::mrYes);
    p.AnswerNext<finance::TProofRecForm>([](finance::TProofRecForm &v) { TestProgram::Press(v.btnSave); });
    ASSERT_TRUE(p.Click(f, QStringLiteral("生成租赁费用凭证")));
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbProofRec")).toInt(), 3);

    // a lessor of the same name stored without an identifier is a row of its own (1 at 2 a day for March 1 to 10:
    // 20), and so is the question: its first voucher is made without one, its second names that voucher alone
    Exec(QStringLiteral("INSERT INTO tbLease (ID,RECNO,RECKIND,PRONO,SUPPLIERSID,SUPPLIERSNAME,LEASEDATE,BACKDATE,"
                        "CALCKIND) VALUES ('ZR-5H','ZR-5',1,?,'',?,?,?,0)"),
         {Seed::ProNo, Seed::Supplier, QDate(2024, 3, 1).startOfDay(), QDate(2024, 3, 10).startOfDay()});
    Line(QStringLiteral("ZR-5"), 1, 2, 10);
    ASSERT_TRUE(p.Click(f, QStringLiteral("查询")));
    int unidentified = -1;
    for (int i = 0; i < f->SettlementGrid()->count(); ++i)
        if (TestProgram::Cell(f->SettlementGrid(), i, QStringLiteral("往来单位")) == Seed::Supplier &&
            TestProgram::Cell(f->SettlementGrid(), i, QStringLiteral("本次租赁费用")) == QStringLiteral("20.00"))
            unidentified = i;
    ASSERT_GE(unidentified, 0);
    ASSERT_TRUE(ClickRow(p, f->SettlementGrid(), unidentified));
    p.Messages().Clear();
    QString own;
    p.AnswerNext<finance::TProofRecForm>([&](finance::TProofRecForm &v) {
        own = v.edtRecNo->text();
        TestProgram::Press(v.btnSave);
    });
    ASSERT_TRUE(p.Click(f, QStringLiteral("生成租赁费用凭证")));
    EXPECT_TRUE(p.MessageTexts().filter(QStringLiteral("已生成租赁费用凭证")).isEmpty())
        << p.MessageTexts().join('|').toStdString();
    ASSERT_FALSE(own.isEmpty());
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbProofRec")).toInt(), 4);
    EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT AMOUNT FROM tbProofRec WHERE RECNO=?"), {own}).toDouble(), 20);
    p.Messages().Clear();
    p.Messages().QueueButton(platform::mrNo);
    ASSERT_TRUE(p.Click(f, QStringLiteral("生成租赁费用凭证")));
    EXPECT_TRUE(p.Messages().HasText(lease::lease_text::Vouchered.arg(own)))
        << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbProofRec")).toInt(), 4);
}

// The window's pages agree: the summary row of a project and lessor is the sum of its documents below (the returns'
// rent, repairs and compensations, every document's fees and deposit) and of its materials' quantities; the
// settlement row of the period is the sum of its lines below (the lease-in's part not given back, the return's own
// days, the stop taken back), and the pop-up menu asks for its voucher. The bar's project and lessor narrow the
// summary.
TEST_P(LeaseAccountsProgram, TheSettlementWindowsPagesAddUp)
{
    TestProgram &p = app();
    SeedMarch();
    auto *f = p.OpenTab<lease::TLeaseSettlementForm>(QStringLiteral("租赁结算信息"));
    ASSERT_NE(f, nullptr);
    platform::TdxTreeList *sum = f->tlSumList;
    ASSERT_EQ(sum->count(), 2); // filled on opening, every date
    const int row = RowOf(sum, QStringLiteral("往来单位"), Seed::Supplier);
    ASSERT_GE(row, 0);
    ASSERT_TRUE(ClickRow(p, sum, row));
    const auto cell = [&](platform::TdxTreeList *g, int r, const char *caption) {
        return TestProgram::Cell(g, r, QString::fromUtf8(caption));
    };
    // hand-worked: fees 50 + 20, the return's 20 days × 4 × 2, repair 1 × 5, compensation 1 × 30
    const QStringList expected{QStringLiteral("1220.00"), QStringLiteral("70.00"),  QStringLiteral("5.00"),
                               QStringLiteral("30.00"),   QStringLiteral("160.00"), QStringLiteral("265.00"),
                               QStringLiteral("1000.00")};
    const QStringList captions{QStringLiteral("租赁预计费用"), QStringLiteral("其他费用"),     QStringLiteral("维修"),
                               QStringLiteral("赔偿"),         QStringLiteral("实际租赁费用"), QStringLiteral("总费用"),
                               QStringLiteral("押金")};
    for (int i = 0; i < captions.size(); ++i)
        EXPECT_EQ(TestProgram::Cell(sum, row, captions[i]), expected[i]) << captions[i].toStdString();
    EXPECT_EQ(cell(sum, row, "项目名称"), Seed::ProName);
    EXPECT_TRUE(cell(sum, row, "已付").isEmpty());

    // the documents page adds up to the row
    platform::TdxTreeList *docs = f->tlRecList;
    ASSERT_EQ(docs->count(), 2);
    const QString kind = QStringLiteral("单据类型"), returns = QStringLiteral("材料租入归还单");
    const auto money = [](double v) { return QString::number(v, 'f', 2); };
    EXPECT_EQ(money(Sum(docs, QStringLiteral("其他费用"))), cell(sum, row, "其他费用"));
    EXPECT_EQ(money(Sum(docs, QStringLiteral("押金"))), cell(sum, row, "押金"));
    EXPECT_EQ(money(Sum(docs, QStringLiteral("租赁费用"), kind, returns)), cell(sum, row, "实际租赁费用"));
    EXPECT_EQ(money(Sum(docs, QStringLiteral("维修费用"), kind, returns)), cell(sum, row, "维修"));
    EXPECT_EQ(money(Sum(docs, QStringLiteral("赔偿费用"), kind, returns)), cell(sum, row, "赔偿"));
    const int leaseIn = RowOf(docs, QStringLiteral("单号"), QStringLiteral("ZR-1"));
    ASSERT_GE(leaseIn, 0);
    EXPECT_EQ(cell(docs, leaseIn, "单据类型"), QStringLiteral("材料租入单"));
    EXPECT_EQ(cell(docs, leaseIn, "租入日期"), QStringLiteral("2024-03-01"));
    EXPECT_EQ(cell(docs, leaseIn, "归还日期"), QStringLiteral("2024-04-30"));
    EXPECT_EQ(cell(docs, leaseIn, "计算方式"), lease::CalcKindName(0));
    // the materials page: what the documents' lines leased, gave back, repaired and compensated
    platform::TdxTreeList *mats = f->tlResDetail;
    ASSERT_EQ(mats->count(), 1);
    EXPECT_EQ(cell(mats, 0, "材料编号"), Seed::Rebar);
    EXPECT_DOUBLE_EQ(mats->item(0)->number(TestProgram::Column(mats, QStringLiteral("租赁数量"))), 10);
    EXPECT_DOUBLE_EQ(mats->item(0)->number(TestProgram::Column(mats, QStringLiteral("归还数量"))), 4);
    EXPECT_EQ(cell(mats, 0, "维修数量"), QStringLiteral("1.000"));
    EXPECT_EQ(cell(mats, 0, "赔偿数量"), QStringLiteral("1.000"));

    // the bar's lessor narrows the summary; its project picked by the button shows the project's number
    p.AnswerPicker(Seed::OtherSupplier);
    TestProgram::Press(f->btnUnt);
    EXPECT_EQ(f->edtUnt->text(), Seed::OtherSupplier);
    p.AnswerProjectPicker(Seed::ProName);
    TestProgram::Press(f->btnProName);
    EXPECT_EQ(f->edtProName->text(), Seed::ProNo);
    ASSERT_TRUE(p.Click(f, QStringLiteral("查询")));
    ASSERT_EQ(sum->count(), 1);
    EXPECT_EQ(cell(sum, 0, "租赁预计费用"), QStringLiteral("99.00"));
    EXPECT_EQ(f->tlRecList->count(), 1);

    // the settlement of March: the 5 not given back pay 31 days, the 5 given back their own 20 days, the stop
    // takes back 2 units × 5 days; the fees dated in March, the return's repair and compensation
    ShowPage(f->pgcClient, QStringLiteral("租赁结算"));
    TestProgram::PickDate(f->dtpBeginDate, QDate(2024, 3, 1));
    TestProgram::PickDate(f->dtpEndDate, QDate(2024, 3, 31));
    ASSERT_TRUE(p.Click(f, QStringLiteral("查询")));
    platform::TdxTreeList *settled = f->tlSettlement;
    ASSERT_EQ(settled->count(), 2); // the bar's project and lessor do not narrow the settlement
    const int srow = RowOf(settled, QStringLiteral("往来单位"), Seed::Supplier);
    ASSERT_GE(srow, 0);
    ASSERT_TRUE(ClickRow(p, settled, srow));
    EXPECT_EQ(cell(settled, srow, "本次租赁费用"), QStringLiteral("490.00")); // 310 + 200 − 20
    EXPECT_EQ(cell(settled, srow, "其他费用"), QStringLiteral("70.00"));
    EXPECT_EQ(cell(settled, srow, "总费用"), QStringLiteral("595.00"));
    ShowPage(f->pgcDetail, QStringLiteral("租赁明细"));
    platform::TdxTreeList *lines = f->tlLeaseDetail;
    ASSERT_EQ(lines->count(), 3);
    struct LineCase {
        const char *kind;
        const char *qty;
        const char *days;
        const char *amount;
    };
    const LineCase lineCases[] = {{"租入单", "5", "31", "310.00"},
                                  {"租入归还单", "5", "20", "200.00"},
                                  {"报停", "-2", "5", "-20.00"}}; // 2 a day, March 5 to 9
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(lineCases[i].kind);
        EXPECT_EQ(cell(lines, i, "类型"), QString::fromUtf8(lineCases[i].kind));
        EXPECT_EQ(cell(lines, i, "数量"), QString::fromLatin1(lineCases[i].qty));
        EXPECT_EQ(cell(lines, i, "日租天数"), QString::fromLatin1(lineCases[i].days));
        EXPECT_EQ(cell(lines, i, "日租金额"), QString::fromLatin1(lineCases[i].amount));
    }
    EXPECT_EQ(money(Sum(lines, QStringLiteral("日租金额"))), cell(settled, srow, "本次租赁费用"));
    EXPECT_EQ(money(Sum(lines, QStringLiteral("合计金额")) + cell(settled, srow, "其他费用").toDouble()),
              cell(settled, srow, "总费用"));
    EXPECT_FALSE(lines->band(1)->isVisible()); // nothing rented by the month

    // the pop-up menu's command asks finance for the row's voucher
    QString amount;
    p.AnswerNext<finance::TProofRecForm>([&](finance::TProofRecForm &v) {
        amount = v.edtAmount->text();
        TestProgram::Press(v.btnSave);
    });
    ASSERT_TRUE(ChooseMenuItem(OpenRowPopup(p, settled, srow), QStringLiteral("生成租赁费用凭证")));
    EXPECT_EQ(amount, QStringLiteral("490.00"));
}

// "导入租赁数据" fills a bill from the lease settlement of its period for its lessor, so the bill comes to the
// settlement's charged rent; a second bill charging that lessor for a day of the period is refused in the system's
// words; "查找单据" narrows the list to the bills holding the text.
TEST_P(LeaseAccountsProgram, ARentBillIsFilledFromTheSettlementOfItsPeriodOnce)
{
    TestProgram &p = app();
    SeedMarch();
    TRentalSingleForm *f = Open();
    ASSERT_NE(f, nullptr);
    const auto import = [&](const QString &lessor, const QDate &from, const QDate &to) {
        ASSERT_TRUE(p.Click(f, QStringLiteral("新增单据")));
        p.AnswerPicker(lessor);
        TestProgram::Press(f->btnSupplier);
        TestProgram::PickDate(f->dtpBeginDate, from);
        TestProgram::PickDate(f->dtpEndDate, to);
        ASSERT_TRUE(p.Click(f, QStringLiteral("导入租赁数据")));
    };
    import(Seed::Supplier, QDate(2024, 3, 1), QDate(2024, 3, 31));
    ASSERT_EQ(f->LineGrid()->count(), 3);
    struct Expect {
        const char *leaseNo;
        double qty, days, price;
    };
    // the 5 not given back for March's 31 days, the 5 given back for their own 20, the stop's 2 units × 5 days
    const Expect expected[] = {{"ZR-1", 5, 31, 2}, {"ZG-1", 5, 20, 2}, {"ZR-1", -2, 5, 2}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        platform::TdxTreeListNode *n = f->LineGrid()->item(i);
        EXPECT_EQ(n->text(TRentalSingleForm::lcLeaseNo), QString::fromLatin1(expected[i].leaseNo));
        EXPECT_EQ(n->text(TRentalSingleForm::lcResNo), Seed::Rebar);
        EXPECT_DOUBLE_EQ(n->number(TRentalSingleForm::lcQty), expected[i].qty);
        EXPECT_DOUBLE_EQ(n->number(TRentalSingleForm::lcDays), expected[i].days);
        EXPECT_DOUBLE_EQ(n->number(TRentalSingleForm::lcPrice), expected[i].price);
    }
    ASSERT_TRUE(Save(f));
    const QString march = f->edtRecNo->text();
    const lease::TSettlementPeriod period{QDate(2024, 3, 1), QDate(2024, 3, 31)};
    const double charged =
        lease::TLeaseSettlement::ComputeOne(p.Db(), period, Seed::ProNo, p.SupplierId(Seed::Supplier), Seed::Supplier)
            .Charged();
    EXPECT_DOUBLE_EQ(charged, 490);
    EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT TOTAL FROM tbRentalSingle WHERE RECNO=?"), {march}).toDouble(),
                     charged);
    // the imported bill on paper, read back
    const PrintedPages printed = p.Print(f, QStringLiteral("打印"));
    ASSERT_TRUE(printed.printed);
    for (const QString &part : {march, QStringLiteral("ZR-1"), QStringLiteral("ZG-1"),
                                QStringLiteral("20240301-20240331"), QStringLiteral("490.00")})
        EXPECT_TRUE(printed.text.contains(part)) << part.toStdString();

    // a period sharing March 15 to 31 with it: refused, the bill kept in editing
    import(Seed::Supplier, QDate(2024, 3, 15), QDate(2024, 4, 15));
    ASSERT_GT(f->LineGrid()->count(), 0);
    EXPECT_FALSE(Save(f));
    // the reason first and alone
    EXPECT_EQ(p.Messages().Texts(), QStringList(lease::rental_text::Billed.arg(march)));
    EXPECT_EQ(f->EditStatus(), shell::esAdd);
    ASSERT_TRUE(p.Click(f, QStringLiteral("取消单据")));
    // another lessor's March is its own bill
    import(Seed::OtherSupplier, QDate(2024, 3, 1), QDate(2024, 3, 31));
    ASSERT_TRUE(Save(f));
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbRentalSingle")).toInt(), 2);

    struct Find {
        QString text;
        int rows;
    };
    const Find finds[] = {{Seed::OtherSupplier, 1}, {march.right(5), 1}, {QStringLiteral("无此单据"), 0}, {{}, 2}};
    for (const Find &c : finds) {
        SCOPED_TRACE(c.text.toStdString());
        TestProgram::TypeInto(f->edtRecInfo, c.text);
        ASSERT_TRUE(p.Click(f, QStringLiteral("查找单据")));
        EXPECT_EQ(f->BillList()->count(), c.rows);
        if (c.rows == 1) {
            EXPECT_EQ(f->edtRecNo->text(), f->BillList()->item(0)->text(1));
        } else if (c.rows == 0) {
            EXPECT_TRUE(f->edtRecNo->text().isEmpty());
        }
    }
}

// The tool borrow ledger of a project with its enabled sub-projects (a disabled one and what lies below it left out):
// per material borrowed and returned at their batches' prices (a batch without stock valued at 0, and its lines still
// listed), the date box and the borrower narrowing both grids; a typed project name is refused.
TEST_P(LeaseAccountsProgram, TheToolLedgerTotalsBorrowsAndReturnsOfTheProjectTree)
{
    TestProgram &p = app();
    const auto project = [&](const QString &proNo, const QString &name, const QString &parentNo, int disabled) {
        Exec(QStringLiteral("INSERT INTO tbProjectInfo (ID,PRONO,NAME,PARENTID,DISABLE) SELECT ?,?,?,ID,? FROM "
                            "tbProjectInfo WHERE PRONO=?"),
             {db::NewObjectID(), proNo, name, disabled, parentNo});
    };
    project(QStringLiteral("XM-01-1"), QStringLiteral("一号楼地下室"), Seed::ProNo, 0);
    project(QStringLiteral("XM-01-1-1"), QStringLiteral("地下室一层"), QStringLiteral("XM-01-1"), 0);
    project(QStringLiteral("XM-01-2"), QStringLiteral("停用工区"), Seed::ProNo, 1);
    project(QStringLiteral("XM-01-2-1"), QStringLiteral("停用工区下"), QStringLiteral("XM-01-2"), 0);
    // batch B1 in each project that lends from it (a batch is its project's), and at another price in a project
    // outside the tree
    for (const QString &proNo : {Seed::ProNo, QStringLiteral("XM-01-1"), QStringLiteral("XM-01-1-1"),
                                 QStringLiteral("XM-01-2-1"), Seed::OtherProNo})
        Exec(QStringLiteral(
                 "INSERT INTO tbBatchStock (ID,PRONO,LIBNO,RESID,BATCHNO,QUANTITY,PRICE) VALUES (?,?,?,?,?,?,?)"),
             {db::NewObjectID(), proNo, Seed::Depot, p.MaterialId(Seed::Rebar), QStringLiteral("B1"), 100.0,
              proNo == Seed::OtherProNo ? 90.0 : 40.0});
    int n = 0;
    const auto doc = [&](int kind, const QString &proNo, const QString &batch, double qty, const QString &borrower,
                         const QDate &day) {
        const QString recNo = QStringLiteral("JY-%1").arg(++n);
        Exec(QStringLiteral("INSERT INTO tbMatBorrow (ID,RECNO,PRONO,KIND,OPERATDATE,HANDLED,RECNAME) VALUES "
                            "(?,?,?,?,?,?,?)"),
             {db::NewObjectID(), recNo, proNo, kind, day.startOfDay(), Seed::Employee, recNo});
        Exec(
            QStringLiteral("INSERT INTO tbMatBorrowDetail (ID,SEQ,RECNO,RESID,LIBNO,QUANTITY,HANDLED,EDITDATE,"
                           "BATCHNO) VALUES (?,1,?,?,?,?,?,?,?)"),
            {db::NewObjectID(), recNo, p.MaterialId(Seed::Rebar), Seed::Depot, qty, borrower, day.startOfDay(), batch});
    };
    doc(1, Seed::ProNo, QStringLiteral("B1"), 10, QStringLiteral("张三"), QDate(2024, 3, 1));
    doc(1, QStringLiteral("XM-01-1-1"), QStringLiteral("B1"), 5, QStringLiteral("李四"), QDate(2024, 3, 5));
    doc(2, QStringLiteral("XM-01-1"), QStringLiteral("B1"), 4, QStringLiteral("张三"), QDate(2024, 4, 2));
    doc(1, Seed::ProNo, QStringLiteral("NOSTOCK"), 2, QStringLiteral("张三"), QDate(2024, 3, 2));
    doc(1, QStringLiteral("XM-01-2-1"), QStringLiteral("B1"), 100, QStringLiteral("张三"), QDate(2024, 3, 3));
    doc(1, Seed::OtherProNo, QStringLiteral("B1"), 100, QStringLiteral("张三"), QDate(2024, 3, 3));

    EXPECT_EQ(p.MainCommand(QStringLiteral("工具借用归还往来账")), CommandState::Enabled);
    auto *f = p.OpenTab<lease::TBorrowBackBooksForm>(QStringLiteral("工具借用归还往来账"));
    ASSERT_NE(f, nullptr);
    TestProgram::TypeInto(f->edtProNo, Seed::ProName);
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(f, QStringLiteral("查询")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("请选择一个工程进行查询！")));
    p.AnswerProjectPicker(Seed::ProName);
    TestProgram::Press(f->btnProNo);
    ASSERT_TRUE(p.Click(f, QStringLiteral("查询")));
    ASSERT_EQ(f->tlRecDetail->count(), 1);
    const auto cell = [&](platform::TdxTreeList *g, int row, const char *caption) {
        return TestProgram::Cell(g, row, QString::fromUtf8(caption));
    };
    EXPECT_EQ(cell(f->tlRecDetail, 0, "借用数量"), QStringLiteral("17.00"));  // 10 + 5 + 2, not the disabled branch
    EXPECT_EQ(cell(f->tlRecDetail, 0, "借用金额"), QStringLiteral("600.00")); // 15 × 40, the 2 without stock at 0
    EXPECT_EQ(cell(f->tlRecDetail, 0, "借用单价(平均价)"), QStringLiteral("35.29")); // 600 / 17
    EXPECT_EQ(cell(f->tlRecDetail, 0, "归还数量"), QStringLiteral("4.00"));
    EXPECT_EQ(cell(f->tlRecDetail, 0, "归还金额"), QStringLiteral("160.00"));
    // the bands over the value columns, and the amounts' sums in the footer
    QStringList bands;
    for (int b = 0; b < f->tlRecDetail->bandCount(); ++b)
        bands << f->tlRecDetail->band(b)->caption();
    EXPECT_EQ(bands, QStringList({QStringLiteral("材料信息"), QStringLiteral("借用"), QStringLiteral("归还")}));
    const auto footer = [](platform::TdxTreeList *g, const char *caption) {
        const int column = TestProgram::Column(g, QString::fromUtf8(caption));
        bool exists = false;
        QString text;
        g->OnIsExistFooterCell(g, column, exists);
        if (exists)
            g->OnGetFooterCellText(g, column, text);
        return text;
    };
    EXPECT_EQ(footer(f->tlRecDetail, "借用金额"), QStringLiteral("600"));
    EXPECT_EQ(footer(f->tlRecDetail, "归还金额"), QStringLiteral("160"));
    EXPECT_TRUE(footer(f->tlRecDetail, "借用数量").isEmpty());
    ASSERT_TRUE(ClickRow(p, f->tlRecDetail, 0));
    EXPECT_EQ(f->tlRecList->count(), 4);
    EXPECT_EQ(footer(f->tlRecList, "金额"), QStringLiteral("760")); // 10 × 40 + 5 × 40 + 4 × 40, and 0
    // every second row on the list colour
    platform::TdxTreeListView *lower = p.ViewOf(f->tlRecList);
    ASSERT_NE(lower, nullptr);
    EXPECT_TRUE(LooksLike(CellFill(*lower, f->tlRecList->item(1), 1), platform::OddRowColor()));
    EXPECT_TRUE(LooksLike(CellFill(*lower, f->tlRecList->item(3), 1), platform::OddRowColor()));
    EXPECT_FALSE(LooksLike(CellFill(*lower, f->tlRecList->item(2), 1), platform::OddRowColor()));
    // the date box and the borrower narrow both grids alike
    TestProgram::Tick(f->chkTime, true);
    TestProgram::PickDate(f->dtpBeginDate, QDate(2024, 3, 1));
    TestProgram::PickDate(f->dtpEndDate, QDate(2024, 3, 31));
    // the borrower button offers the borrowers the tool lines name
    QStringList offered;
    p.AnswerNext<toolkit::TChoiceForm>([&](toolkit::TChoiceForm &c) {
        for (int i = 0; i < c.tlValueList->count(); ++i)
            offered << c.tlValueList->item(i)->text();
        TestProgram::Choose(c.tlValueList, int(offered.indexOf(QStringLiteral("张三"))));
        TestProgram::Press(c.btnOK);
    });
    ASSERT_TRUE(p.Click(f, QStringLiteral("btnLLR")));
    EXPECT_EQ(offered.size(), 2) << offered.join('|').toStdString();
    EXPECT_TRUE(offered.contains(QStringLiteral("张三")) && offered.contains(QStringLiteral("李四")));
    EXPECT_EQ(f->edtLLR->text(), QStringLiteral("张三"));
    ASSERT_TRUE(p.Click(f, QStringLiteral("查询")));
    ASSERT_EQ(f->tlRecDetail->count(), 1);
    EXPECT_EQ(cell(f->tlRecDetail, 0, "借用数量"), QStringLiteral("12.00"));
    EXPECT_EQ(cell(f->tlRecDetail, 0, "归还数量"), QStringLiteral("0.00"));
    EXPECT_EQ(cell(f->tlRecDetail, 0, "归还单价(平均价)"), QStringLiteral("0.00"));
    ASSERT_TRUE(ClickRow(p, f->tlRecDetail, 0));
    EXPECT_EQ(f->tlRecList->count(), 2);
}

// A project the user may not see (its RIGHTS name someone else, no right "1695") stays out of the settlement window's
// summary and settlement, its documents and materials, its fee voucher, and out of the tool ledger of the project
// above it; with "1695" every project is there again.
TEST_P(LeaseAccountsProgram, AHiddenProjectsLeasesAndToolsAreNotListed)
{
    TestProgram &p = app();
    LeaseIn(QStringLiteral("ZR-1"), QDate(2024, 3, 1).startOfDay(), 0, 4, 2.5);
    LeaseIn(QStringLiteral("ZR-9"), QDate(2024, 3, 1).startOfDay(), 0, 7, 1, Seed::Supplier, Seed::OtherProNo);
    // the tool ledger of the open project (the project stays picked)
    auto *ledger = p.OpenTab<lease::TBorrowBackBooksForm>(QStringLiteral("工具借用归还往来账"));
    ASSERT_NE(ledger, nullptr);
    p.AnswerProjectPicker(Seed::ProName);
    TestProgram::Press(ledger->btnProNo);
    // a sub-project of the open project kept from the user, with a tool borrow beside the project's own
    Exec(QStringLiteral("INSERT INTO tbProjectInfo (ID,PRONO,NAME,PARENTID,DISABLE,RIGHTS) SELECT ?,?,?,ID,0,? FROM "
                        "tbProjectInfo WHERE PRONO=?"),
         {db::NewObjectID(), QStringLiteral("XM-01-9"), QStringLiteral("保密工区"), QStringLiteral("别人;"),
          Seed::ProNo});
    Exec(QStringLiteral("UPDATE tbProjectInfo SET RIGHTS=? WHERE PRONO=?"),
         {QStringLiteral("别人;"), Seed::OtherProNo});
    int n = 0;
    for (const auto &[proNo, qty] : {std::pair{Seed::ProNo, 10.0}, std::pair{QStringLiteral("XM-01-9"), 5.0}}) {
        const QString recNo = QStringLiteral("JY-%1").arg(++n);
        Exec(QStringLiteral("INSERT INTO tbMatBorrow (ID,RECNO,PRONO,KIND,OPERATDATE,HANDLED,RECNAME) VALUES "
                            "(?,?,?,1,?,?,?)"),
             {db::NewObjectID(), recNo, proNo, QDate(2024, 3, 1).startOfDay(), Seed::Employee, recNo});
        Exec(QStringLiteral("INSERT INTO tbMatBorrowDetail (ID,SEQ,RECNO,RESID,LIBNO,QUANTITY,HANDLED,EDITDATE,"
                            "BATCHNO) VALUES (?,1,?,?,?,?,?,?,?)"),
             {db::NewObjectID(), recNo, p.MaterialId(Seed::Rebar), Seed::Depot, qty, QStringLiteral("张三"),
              QDate(2024, 3, 1).startOfDay(), QStringLiteral("B1")});
    }
    QStringList every = p.EveryRight().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    every.removeAll(QStringLiteral("1695"));
    const QString without = every.join(QLatin1Char(';')) + QLatin1Char(';');

    for (const bool seesAll : {true, false}) {
        SCOPED_TRACE(seesAll ? "with 1695" : "without 1695");
        p.SetRights(seesAll ? without + QStringLiteral("1695;") : without);
        auto *f = p.OpenTab<lease::TLeaseSettlementForm>(QStringLiteral("租赁结算信息"));
        ASSERT_NE(f, nullptr);
        TestProgram::TypeInto(f->edtProName, QString());
        TestProgram::TypeInto(f->edtUnt, QString());
        ShowPage(f->pgcClient, QStringLiteral("租赁汇总"));
        ASSERT_TRUE(p.Click(f, QStringLiteral("查询")));
        EXPECT_EQ(f->tlSumList->count(), seesAll ? 2 : 1);
        EXPECT_EQ(RowOf(f->tlSumList, QStringLiteral("ProNo"), Seed::OtherProNo) >= 0, seesAll);
        ShowPage(f->pgcClient, QStringLiteral("租赁结算"));
        TestProgram::PickDate(f->dtpBeginDate, QDate(2024, 3, 1));
        TestProgram::PickDate(f->dtpEndDate, QDate(2024, 3, 31));
        ASSERT_TRUE(p.Click(f, QStringLiteral("查询")));
        EXPECT_EQ(f->tlSettlement->count(), seesAll ? 2 : 1);
        // the manager itself reads nothing of the hidden project, whoever asks
        auto *man = qobject_cast<lease::TLeaseSettlementMan *>(f->Manager());
        ASSERT_NE(man, nullptr);
        const lease::TSettlementPeriod march{QDate(2024, 3, 1), QDate(2024, 3, 31)};
        EXPECT_EQ(man->Documents(Seed::OtherProNo, Seed::Supplier).empty(), !seesAll);
        EXPECT_EQ(man->Materials(Seed::OtherProNo, Seed::Supplier).empty(), !seesAll);
        EXPECT_EQ(man->SettledLines(march, Seed::OtherProNo, p.SupplierId(Seed::Supplier), Seed::Supplier).empty(),
                  !seesAll);
        if (!seesAll) {
            EXPECT_FALSE(man->RequestVoucher(march, Seed::OtherProNo, p.SupplierId(Seed::Supplier), Seed::Supplier));
            EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbProofRec")).toInt(), 0);
        }

        ASSERT_EQ(p.OpenTab<lease::TBorrowBackBooksForm>(QStringLiteral("工具借用归还往来账")), ledger);
        ASSERT_TRUE(p.Click(ledger, QStringLiteral("查询")));
        ASSERT_EQ(ledger->tlRecDetail->count(), 1);
        EXPECT_EQ(TestProgram::Cell(ledger->tlRecDetail, 0, QStringLiteral("借用数量")),
                  seesAll ? QStringLiteral("15.00") : QStringLiteral("10.00"));
        ASSERT_TRUE(ClickRow(p, ledger->tlRecDetail, 0));
        EXPECT_EQ(ledger->tlRecList->count(), seesAll ? 2 : 1);
    }
}

// "查询" fills the bill from the lease settlement of its period, so whichever of "查询" and "导入租赁数据" the clerk
// uses the bill comes to the settlement's "本次租赁费用": a lease-in partly given back (the rest for the whole month,
// the return for its own days), a stop taking its days back, a line rented by the month charged its month, and leases
// still running from before the period. Each line says how it is charged, on screen and on paper.
TEST_P(LeaseAccountsProgram, ARentBillsSearchChargesWhatTheSettlementCharges)
{
    TestProgram &p = app();
    SeedMarch();
    // 2 units at 300 a month since January 10: its second month is completed on March 11
    Document(QStringLiteral("ZR-M"), 1, QDate(2024, 1, 10), QDate(2024, 6, 30));
    Exec(QStringLiteral("INSERT INTO tbLeaseDetail (ID,SEQ,RECNO,RESID,QUANTITY,DAILYRENT,MONTHLYRENT) VALUES "
                        "('ZR-ML',1,'ZR-M',?,2,0,300)"),
         {p.MaterialId(Seed::Rebar)});
    // 3 units at 1.5 a day from February 15 to March 10: ten days of March
    Document(QStringLiteral("ZR-E"), 1, QDate(2024, 2, 15), QDate(2024, 3, 10));
    Line(QStringLiteral("ZR-E"), 3, 1.5, 25);
    // worked by hand: ZR-1's 5 not given back × 31 days × 2, ZG-1's 5 × its 20 days × 2, the stop's 2 units × 5 days
    // × 2 taken back, ZR-M's one month × 2 × 300, ZR-E's 3 × 10 × 1.5
    const double march = 5 * 31 * 2 + 5 * 20 * 2 - 2 * 5 * 2 + 1 * 2 * 300 + 3 * 10 * 1.5;
    const lease::TSettlementPeriod period{QDate(2024, 3, 1), QDate(2024, 3, 31)};
    EXPECT_DOUBLE_EQ(
        lease::TLeaseSettlement::ComputeOne(p.Db(), period, Seed::ProNo, p.SupplierId(Seed::Supplier), Seed::Supplier)
            .Charged(),
        march);

    TRentalSingleForm *f = Open();
    ASSERT_NE(f, nullptr);
    StartBill(f, Seed::Supplier, period.from, period.to);
    EXPECT_DOUBLE_EQ(Sum(f->LineGrid(), QStringLiteral("金额")), march);
    struct Kind {
        const char *leaseNo;
        const char *kind;
        double qty, periods, price;
    };
    const Kind kinds[] = {{"ZR-M", "月租", 2, 1, 300}, {"ZR-E", "日租", 3, 10, 1.5}, {"ZG-1", "日租", 5, 20, 2}};
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.leaseNo);
        const int row = Row(f, QString::fromLatin1(k.leaseNo));
        ASSERT_GE(row, 0);
        EXPECT_EQ(TestProgram::Cell(f->LineGrid(), row, QStringLiteral("计租方式")), QString::fromUtf8(k.kind));
        EXPECT_DOUBLE_EQ(f->LineGrid()->item(row)->number(TRentalSingleForm::lcQty), k.qty);
        EXPECT_DOUBLE_EQ(f->LineGrid()->item(row)->number(TRentalSingleForm::lcDays), k.periods);
        EXPECT_DOUBLE_EQ(f->LineGrid()->item(row)->number(TRentalSingleForm::lcPrice), k.price);
    }
    const int stop = RowOf(f->LineGrid(), QStringLiteral("计租方式"), QStringLiteral("报停"));
    ASSERT_GE(stop, 0);
    EXPECT_DOUBLE_EQ(f->LineGrid()->item(stop)->number(TRentalSingleForm::lcTotal), -20);
    ASSERT_TRUE(Save(f));
    const QString bill = f->edtRecNo->text();
    EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT TOTAL FROM tbRentalSingle WHERE RECNO=?"), {bill}).toDouble(),
                     march);
    // the stored lines keep how they are charged
    EXPECT_EQ(p.Value(QStringLiteral("SELECT RENTKIND FROM tbRentalSingleDetail WHERE RECNO=? AND LEASENO=?"),
                      {bill, QStringLiteral("ZR-M")})
                  .toString(),
              QStringLiteral("月租"));
    const PrintedPages printed = p.Print(f, QStringLiteral("打印"));
    ASSERT_TRUE(printed.printed);
    for (const QString &part :
         {QStringLiteral("计租方式"), QStringLiteral("月租"), QStringLiteral("日租"), QStringLiteral("报停"),
          QStringLiteral("天/月"), QStringLiteral("日/月租金"), QStringLiteral("1,135.00")})
        EXPECT_TRUE(printed.text.contains(part)) << part.toStdString();
    // altered and refilled by "导入租赁数据": the same lines and the same total
    ASSERT_TRUE(p.Click(f, QStringLiteral("修改单据")));
    ASSERT_TRUE(p.Click(f, QStringLiteral("导入租赁数据")));
    EXPECT_DOUBLE_EQ(Sum(f->LineGrid(), QStringLiteral("金额")), march);
    ASSERT_TRUE(Save(f));
    EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT TOTAL FROM tbRentalSingle WHERE RECNO=?"), {bill}).toDouble(),
                     march);
    EXPECT_EQ(StoredLines(bill), f->LineGrid()->count());
}

// The list's pop-up "删除单据" deletes the shown bill once the clerk said so, with its lines, and gives its number
// back; No keeps it; while a bill is edited it is not offered.
TEST_P(LeaseAccountsProgram, TheBillListsPopupDeletesTheShownBill)
{
    TestProgram &p = app();
    LeaseIn(QStringLiteral("ZR-A0"), QDate(2024, 3, 5).startOfDay(), 0, 1, 2);
    TRentalSingleForm *f = Open();
    ASSERT_NE(f, nullptr);
    StartBill(f, Seed::Supplier, QDate(2024, 3, 1), QDate(2024, 3, 31));
    const QString bill = f->edtRecNo->text();
    ASSERT_TRUE(Save(f));
    ASSERT_EQ(StoredLines(bill), 1);
    const auto bills = [&] { return p.Value(QStringLiteral("SELECT COUNT(*) FROM tbRentalSingle")).toInt(); };

    ASSERT_TRUE(p.Click(f, QStringLiteral("修改单据")));
    EXPECT_FALSE(ChooseMenuItem(OpenRowPopup(p, f->BillList(), 0), QStringLiteral("删除单据")));
    ASSERT_TRUE(p.Click(f, QStringLiteral("取消单据")));

    p.Messages().Clear();
    p.Messages().QueueButton(platform::mrNo);
    ASSERT_TRUE(ChooseMenuItem(OpenRowPopup(p, f->BillList(), 0), QStringLiteral("删除单据")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("确定删除？")));
    EXPECT_EQ(bills(), 1);

    p.Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(ChooseMenuItem(OpenRowPopup(p, f->BillList(), 0), QStringLiteral("删除单据")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("删除成功")));
    EXPECT_EQ(bills(), 0);
    EXPECT_EQ(StoredLines(bill), 0);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM TBRECNO WHERE RECNO=?"), {bill}).toInt(), 0);
    EXPECT_EQ(f->BillList()->count(), 0);
    EXPECT_TRUE(f->edtRecNo->text().isEmpty());
}

// The save's checks reach the clerk in their words and keep the bill in editing; leaving or closing the tab while a
// new bill is edited asks first: No cancels it and frees its number, Yes saves it (a refused save keeps the tab).
TEST_P(LeaseAccountsProgram, ARentBillsChecksAndTheQuestionOnLeavingIt)
{
    TestProgram &p = app();
    LeaseIn(QStringLiteral("ZR-A0"), QDate(2024, 3, 5).startOfDay(), 0, 1, 2);
    TRentalSingleForm *f = Open();
    ASSERT_NE(f, nullptr);
    struct Check {
        const char *text;
        std::function<void(TRentalSingleForm *)> spoil;
    };
    const Check checks[] = {
        {"请输入经办人！", [](TRentalSingleForm *form) { TestProgram::TypeInto(form->edtHandled, QString()); }},
        {"单据明细中没有材料，不予以保存！", [](TRentalSingleForm *form) { form->LineGrid()->clearNodes(); }},
        {"单据明细中材料编号、材料名称不能为空！",
         [](TRentalSingleForm *form) { form->LineGrid()->item(0)->setText(TRentalSingleForm::lcName, QString()); }},
    };
    for (const Check &c : checks) {
        SCOPED_TRACE(c.text);
        StartBill(f, Seed::Supplier, QDate(2024, 3, 1), QDate(2024, 3, 31));
        ASSERT_EQ(f->LineGrid()->count(), 1);
        c.spoil(f);
        EXPECT_FALSE(Save(f));
        EXPECT_TRUE(p.Messages().HasText(QString::fromUtf8(c.text)));
        EXPECT_EQ(f->EditStatus(), shell::esAdd);
        ASSERT_TRUE(p.Click(f, QStringLiteral("取消单据")));
    }
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbRentalSingle")).toInt(), 0);

    const QString tab = QStringLiteral("材料租费单");
    const auto numberHeld = [&](const QString &number) {
        return p.Value(QStringLiteral("SELECT COUNT(*) FROM TBRECNO WHERE RECNO=?"), {number}).toInt() > 0;
    };
    // left for another tab: No cancels the new bill and frees its number
    StartBill(f, Seed::Supplier, QDate(2024, 3, 1), QDate(2024, 3, 31));
    const QString left = f->edtRecNo->text();
    ASSERT_TRUE(numberHeld(left));
    p.Messages().Clear();
    p.Messages().QueueButton(platform::mrNo);
    ASSERT_NE(p.OpenTab<lease::TLeaseSettlementForm>(QStringLiteral("租赁结算信息")), nullptr);
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("数据正在编辑中，是否保存？")));
    EXPECT_EQ(f->EditStatus(), shell::esNone);
    EXPECT_FALSE(numberHeld(left));
    ASSERT_EQ(Open(), f);

    // closed with a save the manager refuses (no lessor): Yes keeps the tab open and the bill in editing
    StartBill(f, QString(), QDate(2024, 3, 1), QDate(2024, 3, 31));
    p.Messages().Clear();
    p.Messages().QueueButton(platform::mrYes);
    EXPECT_FALSE(p.Workspace().CanCloseModuleByTitle(tab));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("请选择供应商！")));
    EXPECT_EQ(f->EditStatus(), shell::esAdd);
    ASSERT_TRUE(p.Click(f, QStringLiteral("取消单据")));

    // closed with the bill complete: Yes saves it
    StartBill(f, Seed::Supplier, QDate(2024, 3, 1), QDate(2024, 3, 31));
    const QString closed = f->edtRecNo->text();
    p.Messages().Clear();
    p.Messages().QueueButton(platform::mrYes);
    EXPECT_TRUE(p.Workspace().CanCloseModuleByTitle(tab));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("数据正在编辑中，是否保存？")));
    EXPECT_EQ(StoredLines(closed), 1);
    // and closed again while a new bill is edited: No frees its number
    StartBill(f, Seed::Supplier, QDate(2024, 4, 1), QDate(2024, 4, 30));
    const QString dropped = f->edtRecNo->text();
    ASSERT_TRUE(numberHeld(dropped));
    p.Messages().QueueButton(platform::mrNo);
    EXPECT_TRUE(p.Workspace().CanCloseModuleByTitle(tab));
    EXPECT_FALSE(numberHeld(dropped));
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbRentalSingle")).toInt(), 1);
}

// Rent-out is not built: its numbered slots are kept, and no tab, menu item or command of the program opens it (the
// tab "材料租出" is the lease-out document's).
TEST_P(LeaseAccountsProgram, NothingVisibleOpensRentOut)
{
    TestProgram &p = app();
    for (const shell::TTitleRow &row : shell::WorkspaceTitleRows())
        EXPECT_NE(int(row.formSlot), int(shell::TFormId::RentalForm)) << row.title;
    const auto namesRentOut = [](const char *target) {
        const QString t = QString::fromUtf8(target);
        return t == QStringLiteral("TRentalForm") || t == QStringLiteral("TRentalMatMan");
    };
    for (const shell::TMainCommand &cmd : shell::MainCommands())
        EXPECT_FALSE(namesRentOut(cmd.target)) << cmd.name;
    for (const shell::TPopupItem &item : shell::PopupItems())
        EXPECT_FALSE(namesRentOut(item.target)) << item.name;
    EXPECT_FALSE(p.Workspace().HasForm(shell::TFormId::RentalForm));
    EXPECT_EQ(p.Workspace().Manager(shell::TManagerId::RentalMat), nullptr);
    // the one tab of that title is the lease-out document
    EXPECT_EQ(p.MainCommand(QStringLiteral("材料租出")), CommandState::Enabled);
    QWidget *shown = p.OpenTab<QWidget>(QStringLiteral("材料租出"));
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(platform::ClassNameOf(shown), QStringLiteral("TRentalForm"));
}

INSTANTIATE_TEST_SUITE_P(Backends, LeaseAccountsProgram, AllBackends(), BackendName);

} // namespace
} // namespace testenv
