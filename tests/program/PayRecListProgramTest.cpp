// The payment list "收付款单列表" in the running program (财务管理 → 付款单列表): every payment, receipt and
// advance the user may see with the per-kind figures, the lines of the focused document, the filters, opening a
// payment in its editor, deleting with the question (and the paid amounts that follow), and the prints 101, 102 and
// 103 read back from their PDF: number, supplier and amounts, on our own templates.
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoTable.h"
#include "QueryFixture.h"
#include "StockWalk.h"
#include "document/DocModuleForm.h"
#include "finance/FinanceMan.h"
#include "finance/PayRecEditor.h"
#include "finance/PayRecForm.h"
#include "finance/PayRecMan.h"
#include "flow/AuditTables.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "reports/PrintFields.h"
#include "reports/RptDataForm.h"
#include "shell/AppBuilder.h"
#include "shell/DocForm.h"
#include "stock/in/InLibTable.h"
#include "support/ProgramFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QUuid>
#include <functional>

using namespace senvara;
using namespace senvara::finance;
using testenv::PrintedPages;
using testenv::TestProgram;
using Seed = testenv::TestProgram::Seed;

namespace payreclistprogramtest {

const QString kTab = QStringLiteral("收付款单列表");

// The payments of the tests: a stock-in of 1,000 and a return of 200 from the seeded supplier, a payment of 600 on
// the stock-in (approved), a second one of 250 with 50 discount less the return, an advance of 1,000 of which the
// second payment uses 100, and a receipt (returned from its approval).
struct Payments {
    QString stockIn = QStringLiteral("RK-LIST-1");
    QString returned = QStringLiteral("TH-LIST-1");
    QString first, second, advance, receipt;
};

TPayRecMan &ManOf(TestProgram &p)
{
    return *dynamic_cast<TFinanceMan *>(p.Builder().FinanceHub())->PayRecMan();
}

// A stock-in or return from the seeded supplier, reconciled, as the stock-in module stores its header.
void StoreStockDocument(TestProgram &p, const QString &no, int kind, double total)
{
    db::TIoTable::Create<stockin::TInLibTable>(&p.Db())->EnsureSchema();
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("INSERT INTO tbInLib (ID,PRONO,INLIBNO,KIND,SUPPLIERSID,SUPPLIERSNAME,"
                                              "TOTALMONEY,PAIDMONEY,DZFLAG) VALUES (?,?,?,?,?,?,?,0,1)"),
                               {QUuid::createUuid().toString(QUuid::Id128).left(16), Seed::ProNo, no, kind,
                                p.SupplierId(Seed::Supplier), Seed::Supplier, total}));
}

TPayLine PayLine(const QString &no, const QString &kind, double total, double amount, double discount = 0)
{
    TPayLine l;
    l.RelationNo = no;
    l.RelationRecKind = kind;
    l.PayTotal = total;
    l.PaidRecv = amount;
    l.Discount = discount;
    return l;
}

// A document of the kind with these lines, saved through the payment manager of the program.
QString SaveDocument(TestProgram &p, int kind, QList<TPayLine> lines, const std::function<void(TPayRec &)> &fill = {})
{
    TPayRecMan &man = ManOf(p);
    TPayRec *header = man.NewDocument(kind);
    EXPECT_NE(header, nullptr) << man.LastError().toStdString();
    if (!header)
        return {};
    header->ProNo = Seed::ProNo;
    header->SupplierID = p.SupplierId(Seed::Supplier);
    header->SupplierName = Seed::Supplier;
    header->Handled = Seed::Employee;
    header->PayRecType = QStringLiteral("汇款");
    header->PayType = QStringLiteral("现付");
    header->RecType = QStringLiteral("材料付款");
    header->PayDate = QDateTime(QDate::currentDate(), QTime(10, 0));
    if (fill)
        fill(*header);
    const QString no = header->PayRecNo;
    EXPECT_TRUE(man.SaveDocument(*header, lines)) << man.LastError().toStdString();
    return no;
}

Payments MakePayments(TestProgram &p)
{
    Payments s;
    StoreStockDocument(p, s.stockIn, 1, 1000);
    StoreStockDocument(p, s.returned, 2, 200);
    s.first = SaveDocument(p, prkPayment, {PayLine(s.stockIn, kind_text::StockIn, 1000, 600)});
    EXPECT_TRUE(ManOf(p).StoreAuditState(*ManOf(p).FindDocument(s.first), praApproved));
    s.advance = SaveDocument(p, prkAdvance, {}, [](TPayRec &h) {
        h.TotalAmount = 1000;
        h.PayAmount = 1000;
        h.PayType = QStringLiteral("拨付");
    });
    s.second = SaveDocument(p, prkPayment,
                            {PayLine(s.stockIn, kind_text::StockIn, 1000, 250, 50),
                             PayLine(s.returned, kind_text::Return, -200, -100),
                             PayLine(s.advance, kind_text::Advance, -1000, -100)},
                            [](TPayRec &h) { h.Remark = QStringLiteral("钢筋尾款"); });
    s.receipt = SaveDocument(p, prkReceipt, {PayLine(s.returned, kind_text::Return, -200, -80)}, [](TPayRec &h) {
        h.PayDate = QDateTime(QDate::currentDate().addMonths(-3), QTime(9, 0));
    });
    // the receipt came back from its approval
    EXPECT_TRUE(ManOf(p).StoreAuditState(*ManOf(p).FindDocument(s.receipt), praReturned));
    return s;
}

QStringList Numbers(TPayRecForm *form)
{
    QStringList out;
    for (int i = 0; i < form->tlPayRec->count(); ++i)
        out << form->tlPayRec->item(i)->text(plcNo);
    out.sort();
    return out;
}

QStringList Sorted(QStringList list)
{
    list.sort();
    return list;
}

class PayRecList : public testenv::ProgramFixture {
protected:
    TPayRecForm *OpenList()
    {
        auto *form = app().OpenTab<TPayRecForm>(kTab);
        if (form)
            app().Click(form, QStringLiteral("查询"));
        return form;
    }
    static double Figure(TPayRecForm *form, const QString &no, const QString &caption)
    {
        for (int i = 0; i < form->tlPayRec->count(); ++i)
            if (form->tlPayRec->item(i)->text(plcNo) == no)
                return form->tlPayRec->item(i)->number(TestProgram::Column(form->tlPayRec, caption));
        ADD_FAILURE() << no.toStdString() << " is not listed";
        return -1e9;
    }
    bool Focus(TPayRecForm *form, const QString &no) { return TestProgram::ClickRow(form->PayRecView(), no); }
    // The next editor of that class that comes puts the number it shows into shown; the user closes it.
    void ReadEditor(const QString &editor, QString &shown)
    {
        shown.clear();
        app().QueueDialog(editor, [&shown](QDialog &dlg) {
            if (auto *f = qobject_cast<TPayRecEditor *>(&dlg))
                shown = f->edtRecNo->text();
            dlg.reject();
        });
    }
    double PaidMoney(const QString &no)
    {
        return app().Value(QStringLiteral("SELECT PAIDMONEY FROM tbInLib WHERE INLIBNO=?"), {no}).toDouble();
    }
};

TEST_P(PayRecList, ShowsEveryKindWithItsFiguresAndTheFocusedLines)
{
    const Payments s = MakePayments(app());
    TPayRecForm *form = OpenList();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Numbers(form), Sorted({s.first, s.second, s.advance, s.receipt}));
    // the second payment: 1,000 + -200 + -1,000 in all, 50 this time after the return and the advance, 50
    // discount, 150 left on the stock-in and 0 on the others, 600 paid before on the stock-in
    EXPECT_DOUBLE_EQ(Figure(form, s.second, QStringLiteral("总金额")), -200);
    EXPECT_DOUBLE_EQ(Figure(form, s.second, QStringLiteral("本次付/收款金额")), 50);
    EXPECT_DOUBLE_EQ(Figure(form, s.second, QStringLiteral("优惠金额")), 50);
    EXPECT_DOUBLE_EQ(Figure(form, s.second, QStringLiteral("冲抵金额")), -100);
    const double unpaid = Figure(form, s.second, QStringLiteral("未付/收金额"));
    EXPECT_DOUBLE_EQ(unpaid, 100 + -100 + -900);
    EXPECT_DOUBLE_EQ(Figure(form, s.second, QStringLiteral("累计已付/收金额")), -200 - 50 - unpaid - 50);
    // the advance: its amount, the part the second payment used, what is left
    EXPECT_DOUBLE_EQ(Figure(form, s.advance, QStringLiteral("预付总金额")), 1000);
    EXPECT_DOUBLE_EQ(Figure(form, s.advance, QStringLiteral("冲抵金额")), 100);
    EXPECT_DOUBLE_EQ(Figure(form, s.advance, QStringLiteral("剩余金额")), 900);
    // the receipt: 80 of the return received, 40 left of it after the 100 the payment offset
    EXPECT_EQ(form->tlPayRec->item(0)->text(plcKind).isEmpty(), false);
    EXPECT_DOUBLE_EQ(Figure(form, s.receipt, QStringLiteral("总金额")), -200);

    // the focused payment's lines below, with the payment captions; a receipt's under the receipt captions
    ASSERT_TRUE(Focus(form, s.second));
    ASSERT_EQ(form->tlDetailList->count(), 3);
    EXPECT_NE(TestProgram::Column(form->tlDetailList, QStringLiteral("本次付款金额")), -1);
    QStringList relations;
    for (int i = 0; i < 3; ++i)
        relations << TestProgram::Cell(form->tlDetailList, i, QStringLiteral("对应单据"));
    relations.sort();
    QStringList expected{s.stockIn, s.returned, s.advance};
    expected.sort();
    EXPECT_EQ(relations, expected);
    for (int i = 0; i < 3; ++i)
        if (TestProgram::Cell(form->tlDetailList, i, QStringLiteral("对应单据")) == s.stockIn) {
            EXPECT_DOUBLE_EQ(form->tlDetailList->item(i)->number(llcPaidBefore), 600);
            EXPECT_DOUBLE_EQ(form->tlDetailList->item(i)->number(llcUnpaid), 100);
        }
    ASSERT_TRUE(Focus(form, s.receipt));
    ASSERT_EQ(form->tlDetailList->count(), 1);
    EXPECT_NE(TestProgram::Column(form->tlDetailList, QStringLiteral("本次收款金额")), -1);
    EXPECT_DOUBLE_EQ(form->tlDetailList->item(0)->number(llcThis), -80);
}

// The footer sums what adds up over documents. Two payments of one stock-in of 90,150 (50,000, then the 40,150 left)
// pay 90,150 in all; their 总金额 (90,150 each), 累计已付 and 未付 (40,150, then 0) describe the stock-in as each
// payment found it, and 冲抵金额 puts an advance's used part beside a payment's offset: those footers stay blank.
TEST_P(PayRecList, TheFooterSumsOnlyWhatAddsUpOverDocuments)
{
    const QString stockIn = QStringLiteral("RK-FOOT-1");
    StoreStockDocument(app(), stockIn, 1, 90150);
    SaveDocument(app(), prkPayment, {PayLine(stockIn, kind_text::StockIn, 90150, 50000)});
    SaveDocument(app(), prkPayment, {PayLine(stockIn, kind_text::StockIn, 90150, 40150)});
    const QString advance = SaveDocument(app(), prkAdvance, {}, [](TPayRec &h) {
        h.TotalAmount = 3000;
        h.PayAmount = 3000;
    });
    TPayRecForm *form = OpenList();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->tlPayRec->count(), 3);
    EXPECT_DOUBLE_EQ(PaidMoney(stockIn), 90150) << "nothing of the stock-in is unpaid";
    const auto footer = [form](const char *caption) {
        const int column = TestProgram::Column(form->tlPayRec, QString::fromUtf8(caption));
        EXPECT_GE(column, 0) << caption;
        return form->tlPayRec->isFooterCellShown(column) ? form->tlPayRec->footerText(column) : QString();
    };
    const struct {
        const char *caption, *shown;
    } cases[] = {
        {"本次付/收款金额", "90150.000"},
        {"预付总金额", "3000.000"},
        {"剩余金额", "3000.000"},
        {"优惠金额", "0.000"},
        {"总金额", ""},
        {"累计已付/收金额", ""},
        {"未付/收金额", ""},
        {"冲抵金额", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(footer(c.caption), QString::fromUtf8(c.shown)) << c.caption;
    EXPECT_FALSE(advance.isEmpty());
}

// "最后审批人" is the sender of the latest approval step under the number (two approval rows of it: the later one
// written by the sender whose name sorts first), and stays empty for a document never sent.
TEST_P(PayRecList, TheLastApproverIsTheLatestSender)
{
    const Payments s = MakePayments(app());
    db::TIoTable::Create<flow::TReceiptAuditInfoTable>(&app().Db())->EnsureSchema();
    const QDateTime now = QDateTime::currentDateTime();
    for (const auto &[sender, modId, date] :
         QList<std::tuple<QString, QString, QDateTime>>{{QStringLiteral("王五"), QStringLiteral("91"), now.addDays(1)},
                                                        {QStringLiteral("张三"), QStringLiteral("92"), now.addDays(2)}})
        ASSERT_TRUE(app().Db().ExecSQL(
            QStringLiteral("INSERT INTO tbReceiptAuditInfo (ID,RECNO,MODID,SENDAPPROVER,LASTDATE) VALUES (?,?,?,?,?)"),
            {db::NewObjectID(), s.second, modId, sender, db::TIntfDbOp::DateTimeParam(date)}));
    ASSERT_GT(QStringLiteral("王五"), QStringLiteral("张三"));
    TPayRecForm *form = OpenList();
    ASSERT_NE(form, nullptr);
    const int column = TestProgram::Column(form->tlPayRec, QStringLiteral("最后审批人"));
    for (int i = 0; i < form->tlPayRec->count(); ++i) {
        const QString no = form->tlPayRec->item(i)->text(plcNo);
        if (no == s.second || no == s.advance) {
            EXPECT_EQ(form->tlPayRec->item(i)->text(column), no == s.second ? QStringLiteral("张三") : QString());
        }
    }
}

// One filter of the panel and the documents it leaves.
struct FilterCase {
    const char *name;
    std::function<void(TPayRecForm *, const Payments &)> set;
    std::function<QStringList(const Payments &)> expected;
};

const FilterCase kFilters[] = {
    {"Number", [](TPayRecForm *f, const Payments &s) { TestProgram::TypeInto(f->edtRecNo, s.second); },
     [](const Payments &s) { return QStringList{s.second}; }},
    {"ApprovedOnly",
     [](TPayRecForm *f, const Payments &) { TestProgram::Choose(f->cbbAudit, QStringLiteral("审核完成")); },
     [](const Payments &s) { return QStringList{s.first}; }},
    {"NotSent", [](TPayRecForm *f, const Payments &) { TestProgram::Choose(f->cbbAudit, QStringLiteral("未审核")); },
     [](const Payments &s) {
         return QStringList{s.second, s.advance};
     }},
    {"Returned", [](TPayRecForm *f, const Payments &) { TestProgram::Choose(f->cbbAudit, QStringLiteral("审核回退")); },
     [](const Payments &s) { return QStringList{s.receipt}; }},
    {"Advances", [](TPayRecForm *f, const Payments &) { TestProgram::Choose(f->cmbRecKind, QStringLiteral("预付款")); },
     [](const Payments &s) { return QStringList{s.advance}; }},
    {"Receipts", [](TPayRecForm *f, const Payments &) { TestProgram::Choose(f->cmbRecKind, QStringLiteral("收款单")); },
     [](const Payments &s) { return QStringList{s.receipt}; }},
    // the receipt is dated three months back: the default period (a month back to today) leaves it out once ticked
    {"DefaultPeriodTicked",
     [](TPayRecForm *f, const Payments &) {
         TestProgram::Tick(f->CheckBox1, true);
         TestProgram::Tick(f->CheckBox2, true);
     },
     [](const Payments &s) {
         return QStringList{s.first, s.second, s.advance};
     }},
    {"PeriodUnticked",
     [](TPayRecForm *f, const Payments &) { TestProgram::PickDate(f->DateStart, QDate::currentDate().addDays(10)); },
     [](const Payments &s) {
         return QStringList{s.first, s.second, s.advance, s.receipt};
     }},
    // a supplier typed without the picker names nobody the filter could use
    {"TypedSupplierTakesNoPart",
     [](TPayRecForm *f, const Payments &) { TestProgram::TypeInto(f->edtUnt, QStringLiteral("别的公司")); },
     [](const Payments &s) {
         return QStringList{s.first, s.second, s.advance, s.receipt};
     }},
    {"SettlementMethod",
     [](TPayRecForm *f, const Payments &) { TestProgram::Choose(f->edtPayType, QStringLiteral("拨付")); },
     [](const Payments &s) { return QStringList{s.advance}; }},
    // "%" is the text itself, no wildcard
    {"SettlementMethodWildcardIsText",
     [](TPayRecForm *f, const Payments &) { TestProgram::TypeInto(f->edtPayType, QStringLiteral("%")); },
     [](const Payments &) { return QStringList{}; }},
    {"PersonInCharge",
     [](TPayRecForm *f, const Payments &) { TestProgram::TypeInto(f->edtManager, Seed::OtherEmployee); },
     [](const Payments &) { return QStringList{}; }},
};

void PrintTo(const FilterCase &c, std::ostream *os)
{
    *os << c.name;
}

class PayRecListFilter : public testenv::ProgramTest<std::tuple<testenv::Backend, FilterCase>> {};

TEST_P(PayRecListFilter, LeavesTheDocumentsItNames)
{
    TestProgram &p = app();
    const FilterCase &c = std::get<1>(GetParam());
    const Payments s = MakePayments(p);
    auto *form = p.OpenTab<TPayRecForm>(kTab);
    ASSERT_NE(form, nullptr);
    // the opened project fills the project box: the list is of that project
    EXPECT_EQ(form->edtProName->text(), Seed::ProName);
    EXPECT_EQ(form->DateStart->date(), QDate::currentDate().addMonths(-1));
    EXPECT_EQ(form->DateEnd->date(), QDate::currentDate());
    c.set(form, s);
    ASSERT_TRUE(p.Click(form, QStringLiteral("查询")));
    EXPECT_EQ(Numbers(form), Sorted(c.expected(s)));
}

std::string FilterName(const ::testing::TestParamInfo<std::tuple<testenv::Backend, FilterCase>> &info)
{
    return std::string(std::get<0>(info.param) == testenv::Backend::SQLite ? "SQLite_" : "PostgreSQL_") +
           std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Filters, PayRecListFilter,
                         ::testing::Combine(testenv::AllBackends(), ::testing::ValuesIn(kFilters)), FilterName);

TEST_P(PayRecList, DeletesAfterTheQuestionAndTheStockInFollows)
{
    const Payments s = MakePayments(app());
    TPayRecForm *form = OpenList();
    ASSERT_NE(form, nullptr);
    ASSERT_DOUBLE_EQ(PaidMoney(s.stockIn), 900);

    // No keeps it
    ASSERT_TRUE(Focus(form, s.second));
    app().Messages().QueueButton(platform::mrNo);
    ASSERT_TRUE(app().Click(form, QStringLiteral("删除单据")));
    EXPECT_TRUE(app().MessageTexts().contains(QStringLiteral("是否删除此单据？")));
    EXPECT_TRUE(Numbers(form).contains(s.second));
    // Yes deletes it: its row goes, the stock-in keeps what the first payment pays, the return and the advance
    // what is left of theirs
    app().Messages().QueueButton(platform::mrYes);
    const int asked = app().Messages().Messages().size();
    ASSERT_TRUE(app().Click(form, QStringLiteral("删除单据")));
    EXPECT_FALSE(Numbers(form).contains(s.second));
    // the outcome box is titled as every hint of the program, never left without a title
    QStringList outcomeTitles;
    for (const platform::TRecordedMessage &m : app().Messages().Messages().mid(asked))
        if (m.text() == QStringLiteral("删除成功"))
            outcomeTitles << m.caption();
    EXPECT_EQ(outcomeTitles, QStringList{QStringLiteral("提示")}) << app().MessageTexts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(PaidMoney(s.stockIn), 600);
    EXPECT_DOUBLE_EQ(PaidMoney(s.returned), 80);
    EXPECT_DOUBLE_EQ(Figure(form, s.advance, QStringLiteral("剩余金额")), 1000);
    for (int i = 0; i < form->tlPayRec->count(); ++i)
        EXPECT_EQ(form->tlPayRec->item(i)->text(plcSeq), QString::number(i + 1));

    // the approved one is refused with the manager's words, before any question, and stays
    ASSERT_TRUE(Focus(form, s.first));
    const int before = app().MessageTexts().size();
    ASSERT_TRUE(app().Click(form, QStringLiteral("删除单据")));
    EXPECT_TRUE(Numbers(form).contains(s.first));
    EXPECT_EQ(app().MessageTexts().mid(before), QStringList{pay_text::InApproval})
        << app().MessageTexts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(PaidMoney(s.stockIn), 600);
}

TEST_P(PayRecList, OpensThePaymentInItsEditor)
{
    const Payments s = MakePayments(app());
    TPayRecForm *form = OpenList();
    ASSERT_NE(form, nullptr);
    // the editor that came, with the number it shows; the user closes it
    QString shown;
    const auto read = [&](const QString &editor) { ReadEditor(editor, shown); };
    ASSERT_TRUE(Focus(form, s.second));
    read(QStringLiteral("TPayForm"));
    ASSERT_TRUE(app().Click(form, QStringLiteral("查看单据")));
    EXPECT_EQ(shown, s.second) << app().DialogsSeen().join('|').toStdString();
    // a double-click opens it the same way
    read(QStringLiteral("TPayForm"));
    ASSERT_TRUE(TestProgram::DoubleClickRow(form->PayRecView(), s.first));
    EXPECT_EQ(shown, s.first) << app().DialogsSeen().join('|').toStdString();
    // a receipt and an advance open in their own editors
    for (const auto &[no, editor] : {std::pair{s.receipt, QStringLiteral("TReceiveForm")},
                                     std::pair{s.advance, QStringLiteral("TPayAdvancesForm")}}) {
        SCOPED_TRACE(no.toStdString());
        read(editor);
        ASSERT_TRUE(TestProgram::DoubleClickRow(form->PayRecView(), no));
        EXPECT_EQ(shown, no) << app().DialogsSeen().join('|').toStdString();
    }
}

// Sorted by a column header (either way), the list's commands act on the focused document wherever the sort put
// it: 查看单据 opens that one in its editor, 删除单据 deletes that one and no other.
TEST_P(PayRecList, ASortedListActsOnTheFocusedDocument)
{
    const Payments s = MakePayments(app());
    TPayRecForm *form = OpenList();
    ASSERT_NE(form, nullptr);
    const struct Case {
        int column;
        QString no, editor;
    } cases[] = {
        {plcNo, s.second, QStringLiteral("TPayForm")},
        {plcNo, s.receipt, QStringLiteral("TReceiveForm")}, // the other way round
        {plcTotal, s.first, QStringLiteral("TPayForm")},
        {plcLeft, s.advance, QStringLiteral("TPayAdvancesForm")},
    };
    QString shown;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.no.toStdString());
        ASSERT_TRUE(testenv::ClickHeader(form->PayRecView(), c.column));
        EXPECT_EQ(form->tlPayRec->sortedColumn(), c.column);
        ASSERT_TRUE(Focus(form, c.no));
        ReadEditor(c.editor, shown);
        ASSERT_TRUE(app().Click(form, QStringLiteral("查看单据")));
        EXPECT_EQ(shown, c.no) << app().DialogsSeen().join('|').toStdString();
    }
    const QStringList before = Numbers(form);
    ASSERT_TRUE(testenv::ClickHeader(form->PayRecView(), plcDate));
    ASSERT_TRUE(Focus(form, s.second));
    app().Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(app().Click(form, QStringLiteral("删除单据")));
    QStringList left = before;
    left.removeAll(s.second);
    EXPECT_EQ(Numbers(form), left);
}

// A double-click on a line of the focused payment opens the stock-in it pays in the stock-in tab.
TEST_P(PayRecList, ADoubleClickedLineOpensThePaidStockIn)
{
    const Payments s = MakePayments(app());
    TPayRecForm *form = OpenList();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(Focus(form, s.second));
    ASSERT_TRUE(TestProgram::DoubleClickRow(form->DetailView(), s.stockIn));
    ASSERT_NE(app().Builder().TabHost(), nullptr);
    EXPECT_EQ(app().Builder().TabHost()->GetActiveTitle(), QStringLiteral("材料入库"));
    auto *opened = qobject_cast<document::TDocModuleForm *>(app().TabForm(QStringLiteral("材料入库")));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->DocNo(), s.stockIn);
}

// Each kind on its own paper: the number, the supplier and the amounts, on our template of the code.
TEST_P(PayRecList, PrintsEachKindOnItsTemplate)
{
    const Payments s = MakePayments(app());
    ASSERT_TRUE(
        app().Db().ExecSQL(QStringLiteral("UPDATE TBSUPPLIERS SET BANKNO=?,TAXNO=? WHERE COMPANYNAME=?"),
                           {QStringLiteral("6222020200112233"), QStringLiteral("91310000MA1K"), Seed::Supplier}));
    TPayRecForm *form = OpenList();
    ASSERT_NE(form, nullptr);
    auto *data = dynamic_cast<reports::TRptDataForm *>(app().Builder().ReportPrinter());
    ASSERT_NE(data, nullptr);
    const struct {
        QString no;
        int code;
        const char *templateFile;
        QStringList texts;
    } prints[] = {
        {s.second,
         101,
         "付款单.xml",
         // the lines, then the header: project, date, bank account, tax number and remark
         {QStringLiteral("付款单"), s.stockIn, QStringLiteral("250.00"), QStringLiteral("-100.00"),
          QStringLiteral("50.00"), QStringLiteral("项目名称：") + Seed::ProName,
          QStringLiteral("付款日期：") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")),
          QStringLiteral("6222020200112233"), QStringLiteral("91310000MA1K"), QStringLiteral("钢筋尾款")}},
        {s.receipt,
         102,
         "收款单.xml",
         {QStringLiteral("收款单"), s.returned, QStringLiteral("-80.00"),
          QStringLiteral("日期：") + QDate::currentDate().addMonths(-3).toString(QStringLiteral("yyyy-MM-dd")),
          QStringLiteral("审批信息")}},
        {s.advance,
         103,
         "预付款单.xml",
         {QStringLiteral("预付款单"), QStringLiteral("1000"), QStringLiteral("900"), QStringLiteral("壹仟元整")}},
    };
    for (const auto &print : prints) {
        SCOPED_TRACE(print.code);
        ASSERT_TRUE(Focus(form, print.no));
        const PrintedPages printed = app().Print(form, QStringLiteral("打印当前单据"));
        ASSERT_TRUE(printed.printed);
        EXPECT_TRUE(printed.templateFile.endsWith(QString::fromUtf8(print.templateFile)))
            << printed.templateFile.toStdString();
        for (const QString &part : QStringList{print.no, Seed::Supplier} + print.texts)
            EXPECT_TRUE(printed.text.contains(part)) << part.toStdString() << " missing in\n"
                                                     << printed.text.toStdString();
        for (const reports::TPrintSource &source : reports::PrintSources())
            if (source.code == print.code && source.caller.startsWith(kTab)) {
                EXPECT_EQ(data->RecQuery().FieldNames(), source.master);
                EXPECT_EQ(data->RecDetailQuery().FieldNames(), source.detail);
            }
        // the print log names the document
        EXPECT_EQ(app()
                      .Value(QStringLiteral("SELECT COUNT(*) FROM TBSYSLOG WHERE DOCNO=? AND OPCONTENT LIKE ?"),
                             {print.no, QStringLiteral("打印%")})
                      .toInt(),
                  1);
    }
    // under "审核控制" a document not approved is not printed; the approved one is
    app().SetRights(programtest::ClerkRights(app()) + QStringLiteral("387-1;"));
    form = OpenList();
    ASSERT_TRUE(Focus(form, s.second));
    ASSERT_TRUE(app().Click(form, QStringLiteral("打印当前单据")));
    EXPECT_TRUE(app().MessageTexts().contains(QStringLiteral("单据没有审核，不允许打印！")));
    ASSERT_TRUE(Focus(form, s.first));
    const PrintedPages approved = app().Print(form, QStringLiteral("打印当前单据"));
    EXPECT_TRUE(approved.printed);
    EXPECT_TRUE(approved.text.contains(s.first));
}

INSTANTIATE_TEST_SUITE_P(Backends, PayRecList, testenv::AllBackends(), testenv::BackendName);

// Beside the maintenance marker the repairs show as the list is made; from its first reload on the rights decide.
class PayRecListRepairs : public testenv::ProgramFixture {
protected:
    testenv::ProgramOptions Options() const override
    {
        testenv::ProgramOptions options;
        options.maintenanceMarker = true;
        return options;
    }
};

TEST_P(PayRecListRepairs, ShowWithTheMarkerUntilTheRightsDecide)
{
    TestProgram &p = app();
    auto *form = qobject_cast<TPayRecForm *>(dynamic_cast<TFinanceMan *>(p.Builder().FinanceHub())->Form(kTab));
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->btnReCalc->isVisible());
    EXPECT_TRUE(form->btnAdjust->isVisible());
    p.SetRights(programtest::ClerkRights(p).remove(QStringLiteral("CW-01;")));
    ASSERT_EQ(p.OpenTab<TPayRecForm>(kTab), form);
    EXPECT_EQ(p.FormCommand(form, QStringLiteral("重算")), testenv::CommandState::Hidden);
    EXPECT_EQ(p.FormCommand(form, QStringLiteral("调整")), testenv::CommandState::Enabled);
    // 重算 asks first and then rebuilds the paid amounts from the lines
    p.SetRights(programtest::ClerkRights(p));
    const Payments s = MakePayments(p);
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE tbInLib SET PAIDMONEY=0")));
    p.Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(p.Click(form, QStringLiteral("重算")));
    EXPECT_TRUE(p.MessageTexts().contains(pay_text::AskRecalculate));
    EXPECT_TRUE(p.MessageTexts().contains(QStringLiteral("完成")));
    EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT PAIDMONEY FROM tbInLib WHERE INLIBNO=?"), {s.stockIn}).toDouble(),
                     900);
}

// A repair the database refuses halfway is told, once, stores nothing of itself and does not say "完成".
TEST_P(PayRecListRepairs, AFailedRecalculationIsToldAndStoresNothing)
{
    TestProgram &p = app();
    const Payments s = MakePayments(p);
    auto *form = p.OpenTab<TPayRecForm>(kTab);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE tbInLib SET PAIDMONEY=0")));
    // every change of a stored line is refused from here on
    if (GetParam() == testenv::Backend::SQLite) {
        ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("CREATE TRIGGER refuse_lines BEFORE UPDATE ON tbPayRecDetail "
                                                  "BEGIN SELECT RAISE(ABORT,'refused'); END")));
    } else {
        ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("CREATE OR REPLACE FUNCTION refuse_lines() RETURNS trigger AS "
                                                  "$$ BEGIN RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql")));
        ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("CREATE TRIGGER refuse_lines BEFORE UPDATE ON tbPayRecDetail "
                                                  "FOR EACH ROW EXECUTE FUNCTION refuse_lines()")));
    }
    p.Messages().QueueButton(platform::mrYes);
    const int said = p.MessageTexts().size();
    ASSERT_TRUE(p.Click(form, QStringLiteral("重算")));
    const QStringList told = p.MessageTexts().mid(said);
    ASSERT_EQ(told.size(), 2) << told.join('|').toStdString(); // the question and the failure
    EXPECT_EQ(told.first(), pay_text::AskRecalculate);
    EXPECT_NE(told.last(), QStringLiteral("完成"));
    EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT PAIDMONEY FROM tbInLib WHERE INLIBNO=?"), {s.stockIn}).toDouble(),
                     0);
}

INSTANTIATE_TEST_SUITE_P(Backends, PayRecListRepairs, testenv::AllBackends(), testenv::BackendName);

} // namespace payreclistprogramtest
