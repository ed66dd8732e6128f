// The lease documents as a clerk uses them in the running program, on both backends: each tab opened from the main
// window's "周转材料" menu, a document entered (the lessor picked, a material picked in the docked browser or lines
// imported through the lease document picker, figures typed into the cells), saved (the stock comes or goes with the
// ledger consistent), approved and printed on its A4 and its three-part paper, the PDF's text read back; a return
// that gives back more than is still out refused with the system's words, the form left editing.
#include "StockWalk.h"
#include "basedata/materials/MaterialPanes.h"
#include "lease/LeaseForms.h"
#include "lease/LeaseMan.h"
#include "lease/LeasePicker.h"
#include "lease/LeaseSettlementForm.h"
#include "lease/RentalSingleForm.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace senvara;
using namespace programtest;
using testenv::PrintedPages;

namespace {

QString Packed(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

class LeaseProgram : public testenv::ProgramFixture {
protected:
    // 新增单据 in the tab's form, the lessor picked, the period set: the form editing a new document.
    template <class Form>
    Form *Started(const QString &tab)
    {
        TestProgram &p = app();
        auto *form = p.OpenTab<Form>(tab);
        if (!form || !p.Click(form, QStringLiteral("新增单据")))
            return nullptr;
        p.AnswerPicker(Seed::Supplier);
        TestProgram::Press(form->btnSupplier);
        TestProgram::PickDate(form->dtpBeginDate, QDate(2026, 12, 1));
        TestProgram::PickDate(form->dtpBackDate, QDate(2026, 12, 10));
        return form;
    }

    // 保存单据; the saved number ("" when the program did not say "保存成功！").
    QString Saved(lease::TLeaseForm *form)
    {
        TestProgram &p = app();
        p.Messages().Clear();
        p.Click(form, QStringLiteral("保存单据"));
        if (!p.Messages().HasText(QStringLiteral("保存成功！")) || form->EditStatus() != shell::esNone)
            return {};
        p.Messages().Clear();
        return form->DocNo();
    }

    // The lines of the lease document of that number imported through the picker the form's command opens.
    void Import(lease::TLeaseForm *form, const QString &command, lease::TLeaseListForm::TPage page,
                const QString &docNo)
    {
        TestProgram &p = app();
        p.AnswerNext<lease::TLeaseListForm>([&p, page, docNo](lease::TLeaseListForm &f) {
            EXPECT_TRUE(TestProgram::DoubleClickRow(p.ViewOf(f.DocumentList(page)), docNo)) << docNo.toStdString();
            f.reject(); // the clerk closes the window
        });
        ASSERT_TRUE(p.Click(form, command));
    }

    // What the print shows, read without blanks (pdftotext spreads a label and its value apart).
    void ExpectPrinted(const PrintedPages &printed, const QString &templateFile, const QStringList &texts)
    {
        ASSERT_TRUE(printed.printed) << app().MessageTexts().join('|').toStdString();
        EXPECT_TRUE(printed.templateFile.endsWith(QLatin1Char('/') + templateFile))
            << printed.templateFile.toStdString();
        const QString text = Packed(printed.text);
        for (const QString &t : texts)
            EXPECT_TRUE(text.contains(Packed(t))) << t.toStdString() << " missing in\n" << printed.text.toStdString();
        for (const char *internal : {"ResID", "State", "BatchNo", "DetailID"})
            EXPECT_FALSE(text.contains(QString::fromLatin1(internal))) << internal;
    }

    // Approved, then printed on both papers: each shows the number, the lessor and the material.
    void ApproveAndPrint(lease::TLeaseForm *form, const QString &number, const char *paper, const QStringList &texts)
    {
        TestProgram &p = app();
        ASSERT_TRUE(ShowDocument(p, form, number));
        ASSERT_TRUE(Approve(p, form));
        // approved: the form neither alters nor deletes it
        for (const char *id : {"alter", "delete"})
            EXPECT_FALSE(form->Command(QString::fromLatin1(id))->isEnabled()) << id;
        // nor does its manager, on any other path: the save of the shown document and its deletion are refused
        // and the document stays as approved
        document::TDocModuleMan *man = form->DocManager();
        ASSERT_NE(man, nullptr);
        const auto stored = [&] {
            return p.Rows(QStringLiteral("SELECT H.AUDITSTATUS, H.TOTALMONEY, D.QUANTITY FROM tbLease H JOIN "
                                         "tbLeaseDetail D ON D.RECNO=H.RECNO WHERE H.RECNO=? ORDER BY D.SEQ"),
                          {number});
        };
        const QList<QVariantList> before = stored();
        man->SetEditStatus(shell::esAlter);
        platform::TdxTreeList *lines = form->LineGrid();
        lines->item(0)->setValue(testenv::TestProgram::Column(lines, QStringLiteral("数量")), 1);
        const document::TDocResult altered = man->Save(shell::esAlter, {});
        man->SetEditStatus(shell::esNone);
        EXPECT_EQ(altered.text, QStringLiteral("单据参与审核不能修改！"));
        EXPECT_EQ(man->Delete({}).text, QStringLiteral("单据参与审核不能删除！"));
        EXPECT_EQ(stored(), before);
        ASSERT_TRUE(ShowDocument(p, form, number));
        const QString a4 = QString::fromUtf8(paper) + QStringLiteral(".xml");
        const QString three = QString::fromUtf8(paper) + QStringLiteral("-三联.xml");
        const QStringList shown = QStringList{number, Seed::Supplier, QStringLiteral("螺纹钢")} + texts;
        ExpectPrinted(p.Print(form, QStringLiteral("打印A4")), a4, shown);
        ExpectPrinted(p.Print(form, QStringLiteral("打印三联")), three, shown);
    }

    double Stock(const QString &sql, const QVariantList &params = {}) { return app().Value(sql, params).toDouble(); }
};

// One material leased in on two lines (two depots, two rents) and a part of the dearer line given back, each entered
// in its window as a clerk does: the settlement's row, its "租赁明细" and the rent bill filled from it (and its print)
// charge the part given back on the line it came from. Worked by hand for November (30 days): 100 × 30 × 0.5 + 35 ×
// 30 × 0.8 + 25 × 12 × 0.8 (the 25 out from 1 to 12 November) = 2,580.
TEST_P(LeaseProgram, APartOfOneOfTwoLinesGivenBackIsSettledAndBilledOnThatLine)
{
    TestProgram &p = app();
    auto *in = Started<lease::TLeaseInForm>(QStringLiteral("材料租入"));
    ASSERT_NE(in, nullptr);
    ASSERT_TRUE(TestProgram::PickDate(in->dtpBeginDate, QDate(2024, 10, 15)));
    ASSERT_TRUE(TestProgram::PickDate(in->dtpBackDate, QDate(2024, 12, 31)));
    platform::TdxTreeList *lines = in->LineGrid();
    const auto line = [&](int row, const QString &qty, const QString &rent) {
        return p.TypeCell(lines, row, QStringLiteral("数量"), qty) &&
               p.TypeCell(lines, row, QStringLiteral("日租金"), rent, Qt::Key_Tab) &&
               p.TypeCell(lines, row, QStringLiteral("赔偿单价"), QStringLiteral("4000"), Qt::Key_Tab);
    };
    ASSERT_TRUE(p.Pick(in, Seed::Rebar));
    ASSERT_TRUE(line(0, QStringLiteral("100"), QStringLiteral("0.5")));
    // the same material again on a line of its own, in the other depot
    ASSERT_TRUE(p.Click(in, QStringLiteral("增加行")));
    ASSERT_TRUE(p.Pick(in, Seed::Rebar));
    ASSERT_EQ(lines->count(), 2);
    ASSERT_TRUE(p.TypeCell(lines, 1, QStringLiteral("仓库号"), QStringLiteral("0002"), Qt::Key_Tab));
    ASSERT_TRUE(line(1, QStringLiteral("60"), QStringLiteral("0.8")));
    const QString inNo = Saved(in);
    ASSERT_FALSE(inNo.isEmpty()) << p.MessageTexts().join('|').toStdString();

    // 25 of the line at 0.8 given back on 12 November, its line picked in the lease document picker
    auto *back = Started<lease::TLeaseInBackForm>(QStringLiteral("材料租入归还"));
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(TestProgram::PickDate(back->dtpBeginDate, QDate(2024, 10, 15)));
    ASSERT_TRUE(TestProgram::PickDate(back->dtpBackDate, QDate(2024, 11, 12)));
    p.AnswerNext<lease::TLeaseListForm>([&p, inNo](lease::TLeaseListForm &f) {
        const auto page = lease::TLeaseListForm::pgLeaseIn;
        EXPECT_TRUE(TestProgram::ClickRow(p.ViewOf(f.DocumentList(page)), inNo));
        platform::TdxTreeList *offered = f.LineGrid(page);
        ASSERT_EQ(offered->count(), 2);
        EXPECT_TRUE(TestProgram::DoubleClickNode(p.ViewOf(offered), offered->item(1)));
        f.reject();
    });
    ASSERT_TRUE(p.Click(back, QStringLiteral("导入租入单")));
    ASSERT_EQ(back->LineGrid()->count(), 1);
    ASSERT_TRUE(p.TypeCell(back->LineGrid(), 0, QStringLiteral("数量"), QStringLiteral("25"), Qt::Key_Tab));
    ASSERT_FALSE(Saved(back).isEmpty()) << p.MessageTexts().join('|').toStdString();

    // November's settlement and its lines
    auto *s = p.OpenTab<lease::TLeaseSettlementForm>(QStringLiteral("租赁结算信息"));
    ASSERT_NE(s, nullptr);
    QTabBar *pages = s->pgcClient->tabBar();
    QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(1).center());
    TestProgram::ProcessEvents();
    ASSERT_EQ(s->pgcClient->tabText(s->pgcClient->currentIndex()), QStringLiteral("租赁结算"));
    ASSERT_TRUE(TestProgram::PickDate(s->dtpBeginDate, QDate(2024, 11, 1)));
    ASSERT_TRUE(TestProgram::PickDate(s->dtpEndDate, QDate(2024, 11, 30)));
    ASSERT_TRUE(p.Click(s, QStringLiteral("查询")));
    ASSERT_EQ(s->tlSettlement->count(), 1);
    EXPECT_EQ(TestProgram::Cell(s->tlSettlement, 0, QStringLiteral("本次租赁费用")), QStringLiteral("2580.00"));
    struct Expect {
        const char *kind, *qty, *days, *price, *amount;
    };
    const Expect expected[] = {{"租入单", "100", "30", "0.5", "1500.00"},
                               {"租入单", "35", "30", "0.8", "840.00"},
                               {"租入归还单", "25", "12", "0.8", "240.00"}};
    platform::TdxTreeList *details = s->tlLeaseDetail;
    ASSERT_EQ(details->count(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto cell = [&](const char *caption) {
            return TestProgram::Cell(details, i, QString::fromUtf8(caption));
        };
        EXPECT_EQ(cell("类型"), QString::fromUtf8(expected[i].kind));
        EXPECT_EQ(cell("数量"), QString::fromLatin1(expected[i].qty));
        EXPECT_EQ(cell("日租天数"), QString::fromLatin1(expected[i].days));
        EXPECT_EQ(cell("日租单价"), QString::fromLatin1(expected[i].price));
        EXPECT_EQ(cell("日租金额"), QString::fromLatin1(expected[i].amount));
    }

    // November's rent bill filled by 查询, saved and printed
    auto *bill = p.OpenTab<lease::TRentalSingleForm>(QStringLiteral("材料租费单"));
    ASSERT_NE(bill, nullptr);
    ASSERT_TRUE(p.Click(bill, QStringLiteral("新增单据")));
    p.AnswerPicker(Seed::Supplier);
    ASSERT_TRUE(TestProgram::Press(bill->btnSupplier));
    ASSERT_TRUE(TestProgram::PickDate(bill->dtpBeginDate, QDate(2024, 11, 1)));
    ASSERT_TRUE(TestProgram::PickDate(bill->dtpEndDate, QDate(2024, 11, 30)));
    ASSERT_TRUE(p.Click(bill, QStringLiteral("查询")));
    ASSERT_EQ(bill->LineGrid()->count(), 3);
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(bill, QStringLiteral("保存单据")));
    ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT TOTAL FROM tbRentalSingle")).toDouble(), 2580);
    const PrintedPages printed = p.Print(bill, QStringLiteral("打印"));
    ASSERT_TRUE(printed.printed);
    const QString text = Packed(printed.text);
    for (const char *part : {"100.000300.5001,500.00", "35.000300.800840.00", "25.000120.800240.00", "2,580.00"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << " missing in\n" << printed.text.toStdString();
}

// Lease in and its return: 5 t of rebar rented for 10 days at 2.5 a day with a fee for the transport; 4 t given back
// with 1 t paid for, imported from the lease-in; each approved and printed.
TEST_P(LeaseProgram, LeaseInAndItsReturnFromTabToPrint)
{
    TestProgram &p = app();
    auto *in = Started<lease::TLeaseInForm>(QStringLiteral("材料租入"));
    ASSERT_NE(in, nullptr);
    EXPECT_TRUE(in->DocNo().startsWith(Seed::ProPrefix + QStringLiteral("ZR")));
    ASSERT_TRUE(p.Pick(in, Seed::Rebar));
    platform::TdxTreeList *lines = in->LineGrid();
    ASSERT_EQ(lines->count(), 1);
    // a line added by hand starts with the document's days (1 to 10 December, both counted); removed again
    ASSERT_TRUE(p.Click(in, QStringLiteral("增加行")));
    ASSERT_EQ(lines->count(), 2);
    EXPECT_EQ(TestProgram::Cell(lines, 1, QStringLiteral("天数")).toDouble(), 10);
    ASSERT_TRUE(p.Click(in, QStringLiteral("删除行")));
    ASSERT_EQ(lines->count(), 1);
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("数量"), QStringLiteral("5")));
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("日租金"), QStringLiteral("2.5"), Qt::Key_Tab));
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("赔偿单价"), QStringLiteral("4000"), Qt::Key_Tab));
    EXPECT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("天数")).toDouble(), 10);
    EXPECT_DOUBLE_EQ(lines->item(0)->number(testenv::TestProgram::Column(lines, QStringLiteral("金额"))), 125);
    // the transport on the page of other fees
    TestProgram::Choose(in->Pages(), 1);
    ASSERT_TRUE(p.Click(in, QStringLiteral("addfee")));
    ASSERT_TRUE(p.TypeCell(in->FeeGrid(), 0, QStringLiteral("费用名称"), QStringLiteral("运输费"), Qt::Key_Tab));
    ASSERT_TRUE(p.TypeCell(in->FeeGrid(), 0, QStringLiteral("类型"), QStringLiteral("运费"), Qt::Key_Tab));
    ASSERT_TRUE(p.TypeCell(in->FeeGrid(), 0, QStringLiteral("金额"), QStringLiteral("300"), Qt::Key_Tab));
    TestProgram::Choose(in->Pages(), 0);
    const QString inNo = Saved(in);
    ASSERT_FALSE(inNo.isEmpty()) << p.MessageTexts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(Stock(QStringLiteral("SELECT TOTALMONEY FROM tbLease WHERE RECNO=?"), {inNo}), 125);
    EXPECT_DOUBLE_EQ(Stock(QStringLiteral("SELECT TOTAL FROM tbLeaseFeeDetail WHERE RECNO=?"), {inNo}), 300);
    EXPECT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Rebar), 5);
    EXPECT_TRUE(p.LedgerConsistent());
    ApproveAndPrint(in, inNo, "租入单", {QStringLiteral("125.00"), QStringLiteral("其他费用：300.000")});

    // the return: the lease-in's lines imported, 4 given back and 1 paid for
    auto *back = Started<lease::TLeaseInBackForm>(QStringLiteral("材料租入归还"));
    ASSERT_NE(back, nullptr);
    TestProgram::PickDate(back->dtpBackDate, QDate(2026, 12, 6));
    Import(back, QStringLiteral("导入租入单"), lease::TLeaseListForm::pgLeaseIn, inNo);
    lines = back->LineGrid();
    ASSERT_EQ(lines->count(), 1);
    EXPECT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("租入单号")), inNo);
    EXPECT_EQ(back->dtpBeginDate->date(), QDate(2026, 12, 1));
    // everything back and one more paid for: more than was leased
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("赔偿数量"), QStringLiteral("1"), Qt::Key_Tab));
    p.Messages().Clear();
    p.Click(back, QStringLiteral("保存单据"));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("归还数量+赔偿数量 超出租入数量！")))
        << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(back->EditStatus(), shell::esAdd);
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("数量"), QStringLiteral("4")));
    const QString backNo = Saved(back);
    ASSERT_FALSE(backNo.isEmpty()) << p.MessageTexts().join('|').toStdString();
    EXPECT_TRUE(backNo.startsWith(Seed::ProPrefix + QStringLiteral("ZRGH")));
    EXPECT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Rebar), 0);
    // 1 to 6 December: 6 days x 4 x 2.5, and 1 x 4000 paid for
    EXPECT_DOUBLE_EQ(Stock(QStringLiteral("SELECT TOTALMONEY FROM tbLease WHERE RECNO=?"), {backNo}), 4060);
    EXPECT_TRUE(p.LedgerConsistent());
    ApproveAndPrint(back, backNo, "租入归还单", {inNo, QStringLiteral("4060")});
}

// Lease out and its return: 4 t of the received rebar rented out of its batch, 3 t given back into it.
TEST_P(LeaseProgram, LeaseOutAndItsReturnFromTabToPrint)
{
    TestProgram &p = app();
    ASSERT_FALSE(EnterDocument(p, Walk(TDocModule::StockIn), Seed::Rebar, QStringLiteral("10"), QStringLiteral("4000"))
                     .isEmpty());
    auto *out = Started<lease::TLeaseOutForm>(QStringLiteral("材料租出"));
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->DocNo().startsWith(Seed::ProPrefix + QStringLiteral("ZC")));
    ASSERT_TRUE(p.Pick(out, Seed::Rebar));
    // the batch of the received rebar from the browser's batch pane: its depot, value and quantity come with it
    ASSERT_TRUE(p.PickInPane(out, materials::TResPaneKind::BatchStock));
    platform::TdxTreeList *lines = out->LineGrid();
    // a line without a quantity takes the batch's
    EXPECT_DOUBLE_EQ(lines->item(0)->number(testenv::TestProgram::Column(lines, QStringLiteral("数量"))), 10);
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("数量"), QStringLiteral("4")));
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("日租金"), QStringLiteral("3"), Qt::Key_Tab));
    EXPECT_DOUBLE_EQ(lines->item(0)->number(testenv::TestProgram::Column(lines, QStringLiteral("赔偿费"))), 4000);
    const QString outNo = Saved(out);
    ASSERT_FALSE(outNo.isEmpty()) << p.MessageTexts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Rebar), 6);
    // 10 days x 4 x 3
    EXPECT_DOUBLE_EQ(Stock(QStringLiteral("SELECT TOTALMONEY FROM tbLease WHERE RECNO=?"), {outNo}), 120);
    EXPECT_TRUE(p.LedgerConsistent());
    ApproveAndPrint(out, outNo, "租出单", {QStringLiteral("120.00")});

    auto *back = Started<lease::TLeaseOutBackForm>(QStringLiteral("材料租出归还"));
    ASSERT_NE(back, nullptr);
    Import(back, QStringLiteral("导入租出单"), lease::TLeaseListForm::pgLeaseOut, outNo);
    lines = back->LineGrid();
    ASSERT_EQ(lines->count(), 1);
    EXPECT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("租出单号")), outNo);
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("数量"), QStringLiteral("3")));
    const QString backNo = Saved(back);
    ASSERT_FALSE(backNo.isEmpty()) << p.MessageTexts().join('|').toStdString();
    EXPECT_TRUE(backNo.startsWith(Seed::ProPrefix + QStringLiteral("ZCGH")));
    EXPECT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Rebar), 9);
    EXPECT_TRUE(p.LedgerConsistent());
    // a document never sent for approval: 反审核 refuses it before asking anything
    ASSERT_TRUE(ShowDocument(p, back, backNo));
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(back, QStringLiteral("反审核")));
    EXPECT_EQ(p.MessageTexts(), QStringList{QStringLiteral("原始状态不需要反审核！")});
    ApproveAndPrint(back, backNo, "租出归还单", {outNo, QStringLiteral("90.00")});
}

// The places set for the lease-in kind reach its rents as any document's prices (kept in the column as places + 1),
// and a tab shown again keeps the places of its figures: the rents, the days and the quantity, each time the same.
TEST_P(LeaseProgram, TheKindsDecimalPlacesHoldForTheRentsAtEveryReload)
{
    TestProgram &p = app();
    QDir(p.AppDir()).mkpath(QStringLiteral("Conf"));
    {
        QFile f(QDir(p.AppDir()).filePath(QStringLiteral("Conf/Decimal.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray text = "[INFO]\nCOUNT=1\n[1]\nModName=" + QByteArray("材料租入单") + "\n";
        for (const char *key : {"Qty", "QtyTotal", "Amount", "AmountTotal"})
            text += QByteArray(key) + "=3\n" + QByteArray(key) + "1=3\n";
        text += "Price=1\nPrice1=1\nPriceTotal=1\nPriceTotal1=1\n";
        f.write(text);
    }
    for (int shown = 0; shown < 3; ++shown) {
        SCOPED_TRACE(shown);
        auto *in = p.OpenTab<lease::TLeaseInForm>(QStringLiteral("材料租入"));
        ASSERT_NE(in, nullptr);
        platform::TdxTreeList *g = in->LineGrid();
        const auto places = [&](const char *caption) {
            const int column = TestProgram::Column(g, QString::fromUtf8(caption));
            return column < 0 ? -1 : g->column(column)->decimalPlaces();
        };
        EXPECT_EQ(places("日租金"), 2);
        EXPECT_EQ(places("月租金"), 2);
        EXPECT_EQ(places("数量"), 4);
        EXPECT_EQ(places("天数"), 1); // whole days
        ASSERT_TRUE(p.OpenTabWidget(QStringLiteral("租赁结算信息")));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, LeaseProgram, testenv::AllBackends(), testenv::BackendName);

} // namespace
