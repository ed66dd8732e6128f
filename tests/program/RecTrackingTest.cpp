// "单据跟踪分析" reached as a user reaches it: a stock-in entered in its tab, "跟踪对比" on the shown document, the
// window on top with the flow of the document's material in the project (its stock-in, the issue taken from it,
// the document's own figures), a click on the material and 查询 listing the lines of both documents, 打印 read
// back; the window follows the list to another document while it shows, and a document being entered is tracked
// by the materials of its lines.
#include "QueryFixture.h"
#include "StockWalk.h"
#include "document/DocModuleForm.h"
#include "platform/grid/TreeList.h"
#include "reports/queries/MatFlowSum.h"
#include "reports/queries/RecDetailQueryForm.h"
#include "reports/queries/RecTrackingDialog.h"
#include "shell/DocumentMan.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

namespace programtest {
namespace {

using namespace senvara;
using namespace senvara::queries;

// A figure of the flow's row of the material number, by the column's name (0 for no such row).
double Figure(const TRecTrackingDialog *d, const QString &resNo, const char *column)
{
    const platform::TdxTreeListColumn *c = nullptr;
    for (int i = 0; i < d->tlMatInfo->columnCount(); ++i)
        if (d->tlMatInfo->column(i)->name().endsWith(QString::fromLatin1(column)))
            c = d->tlMatInfo->column(i);
    for (int i = 0; c && i < d->tlMatInfo->count(); ++i)
        if (d->tlMatInfo->item(i)->text(fcResNo) == resNo)
            return d->tlMatInfo->item(i)->number(c->index());
    return 0;
}

QStringList Column(const platform::TdxTreeList *grid, int column)
{
    QStringList texts;
    for (int i = 0; i < grid->count(); ++i)
        texts << grid->item(i)->text(column);
    return texts;
}

class RecTrackingTest : public testenv::ProgramFixture {
protected:
    TRecTrackingDialog *Dialog()
    {
        return dynamic_cast<TRecTrackingDialog *>(app().Workspace().Form(shell::TFormId::RecTrackingDialog));
    }
};

TEST_P(RecTrackingTest, AStockInIsFollowedThroughItsIssueAndPrinted)
{
    TestProgram &p = app();
    p.SetRights(ClerkRights(p));
    const QString stockIn = EnterDocument(p, Walk(TDocModule::StockIn), Seed::Rebar, QStringLiteral("10"));
    ASSERT_FALSE(stockIn.isEmpty());
    const QString issue = EnterDocument(p, Walk(TDocModule::Issue), Seed::Rebar, QStringLiteral("4"));
    ASSERT_FALSE(issue.isEmpty());
    TRecTrackingDialog *dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isVisible());

    // the stock-in tab: 跟踪对比 on the stored document
    QWidget *form = p.TabForm(QStringLiteral("材料入库"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.OpenTabWidget(QStringLiteral("材料入库")));
    ASSERT_TRUE(ShowDocument(p, form, stockIn));
    ASSERT_TRUE(p.Click(form, QStringLiteral("跟踪对比")));
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("单据跟踪分析"));
    EXPECT_EQ(dialog->FlowLayoutName(), QStringLiteral("RK"));
    ASSERT_EQ(dialog->tlMatInfo->count(), 1);
    EXPECT_EQ(Figure(dialog, Seed::Rebar, "tlColMatInfoInLibQty"), 10.0);
    EXPECT_EQ(Figure(dialog, Seed::Rebar, "tlColMatInfoCollarQty"), 4.0);
    EXPECT_EQ(Figure(dialog, Seed::Rebar, "tlColMatInfoStockQty"), 6.0);
    // the document's own quantity beside the stages
    EXPECT_EQ(Figure(dialog, Seed::Rebar, "tlColMatInfoCurQty"), 10.0);
    // the document's material, its own figures, then the stages: 40 columns, and 4 of sales and sales returns
    EXPECT_EQ(dialog->tlMatInfo->columnCount(), 44);
    const QString shots = qEnvironmentVariable("SENVARA_PRINT_SHOTS");
    if (!shots.isEmpty())
        dialog->grab().save(QDir(shots).filePath(QStringLiteral("tracking-flow.png")));

    // the material of the flow into the conditions, then 查询: the lines of both documents
    TestProgram::Choose(dialog->tlMatInfo, dialog->tlMatInfo->item(0));
    dialog->TakeFlowMaterial();
    EXPECT_EQ(dialog->edtResNo->text(), Seed::Rebar);
    ASSERT_TRUE(p.Click(dialog, QStringLiteral("查询")));
    QStringList numbers = Column(dialog->dxTreeList1, rcRecNo);
    numbers.sort();
    EXPECT_EQ(numbers, (QStringList{issue, stockIn})) << numbers.join('|').toStdString();
    if (!shots.isEmpty())
        dialog->grab().save(QDir(shots).filePath(QStringLiteral("tracking-lines.png")));
    // a quick kind: that kind alone
    ASSERT_TRUE(p.Click(dialog, QStringLiteral("Button5")));
    EXPECT_EQ(Column(dialog->dxTreeList1, rcRecNo), QStringList{stockIn});

    const testenv::PrintedPages printed = p.Print(dialog, QStringLiteral("打印"));
    ASSERT_TRUE(printed.printed) << p.MessageTexts().join('|').toStdString();
    if (!shots.isEmpty())
        QFile::copy(printed.pdf, QDir(shots).filePath(QStringLiteral("单据跟踪分析.pdf")));
    EXPECT_TRUE(printed.text.contains(stockIn)) << printed.text.toStdString();
    EXPECT_TRUE(printed.text.contains(QStringLiteral("材料入库"))) << printed.text.toStdString();
    EXPECT_FALSE(printed.text.contains(issue));

    // a document being entered: tracked by the materials of its lines, its own figures beside them
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    auto *doc = dynamic_cast<document::TDocModuleForm *>(form);
    ASSERT_NE(doc, nullptr);
    doc->DocManager()->AddLine();
    platform::TdxTreeListNode *line = doc->LineGrid()->item(0);
    ASSERT_NE(line, nullptr);
    const document::TDocLineColumns &c = doc->DocManager()->LineColumns();
    line->setValue(c.ResID, p.MaterialId(Seed::Rebar));
    line->setValue(c.Qty, 3.0);
    line->setValue(c.Amount, 36.0);
    ASSERT_TRUE(p.Click(form, QStringLiteral("跟踪对比")));
    ASSERT_EQ(dialog->tlMatInfo->count(), 1);
    EXPECT_EQ(Figure(dialog, Seed::Rebar, "tlColMatInfoInLibQty"), 10.0);
    EXPECT_EQ(Figure(dialog, Seed::Rebar, "tlColMatInfoCurQty"), 3.0);
    EXPECT_EQ(dialog->tlMatInfo->item(0)->text(fcCurPrice), QStringLiteral("12.000"));
    ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
    dialog->close();
}

// The list's focus moving to another document: the hidden window is left alone (not shown, not refreshed); once
// shown by 跟踪对比 it follows the document shown.
TEST_P(RecTrackingTest, TheWindowFollowsTheListOnlyWhileItShows)
{
    TestProgram &p = app();
    p.SetRights(ClerkRights(p));
    const QString first = EnterDocument(p, Walk(TDocModule::StockIn), Seed::Rebar, QStringLiteral("10"));
    const QString second = EnterDocument(p, Walk(TDocModule::StockIn), Seed::Rebar, QStringLiteral("7"));
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    TRecTrackingDialog *dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(p.OpenTabWidget(QStringLiteral("材料入库")));
    QWidget *form = p.TabForm(QStringLiteral("材料入库"));
    ASSERT_NE(form, nullptr);

    // hidden from the start: moving between the documents neither shows nor fills it
    ASSERT_TRUE(ShowDocument(p, form, first));
    ASSERT_TRUE(ShowDocument(p, form, second));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->tlMatInfo->count(), 0);

    // tracking the first, then closed: the second shown keeps the first's figures in the hidden window
    ASSERT_TRUE(ShowDocument(p, form, first));
    ASSERT_TRUE(p.Click(form, QStringLiteral("跟踪对比")));
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(Figure(dialog, Seed::Rebar, "tlColMatInfoCurQty"), 10.0);
    dialog->close();
    ASSERT_TRUE(ShowDocument(p, form, second));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(Figure(dialog, Seed::Rebar, "tlColMatInfoCurQty"), 10.0);

    // showing: it follows the list both ways
    ASSERT_TRUE(p.Click(form, QStringLiteral("跟踪对比")));
    EXPECT_EQ(Figure(dialog, Seed::Rebar, "tlColMatInfoCurQty"), 7.0);
    ASSERT_TRUE(ShowDocument(p, form, first));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Figure(dialog, Seed::Rebar, "tlColMatInfoCurQty"), 10.0);
    ASSERT_TRUE(ShowDocument(p, form, second));
    EXPECT_EQ(Figure(dialog, Seed::Rebar, "tlColMatInfoCurQty"), 7.0);
    dialog->close();
}

// Both grids sorted by a header act on the row clicked: a line double-clicked opens its own document, a material
// clicked goes into the conditions and a double click lists that material's lines.
TEST_P(RecTrackingTest, SortedGridsActOnTheRowClicked)
{
    TestProgram &p = app();
    p.SetRights(ClerkRights(p));
    const QString rebarIn = EnterDocument(p, Walk(TDocModule::StockIn), Seed::Rebar, QStringLiteral("10"));
    const QString cementIn = EnterDocument(p, Walk(TDocModule::StockIn), Seed::Cement, QStringLiteral("5"));
    ASSERT_FALSE(rebarIn.isEmpty());
    ASSERT_FALSE(cementIn.isEmpty());
    TRecTrackingDialog *dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    QWidget *form = p.TabForm(QStringLiteral("材料入库"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.OpenTabWidget(QStringLiteral("材料入库")));
    ASSERT_TRUE(ShowDocument(p, form, rebarIn));
    ASSERT_TRUE(p.Click(form, QStringLiteral("跟踪对比")));
    ASSERT_TRUE(dialog->isVisible());

    // the lines of the project, sorted by 数量 either way: the line double-clicked opens its document
    TestProgram::TypeInto(dialog->edtResNo, QString());
    ASSERT_TRUE(p.Click(dialog, QStringLiteral("查询")));
    const QStringList before = Column(dialog->dxTreeList1, rcRecNo);
    ASSERT_EQ(before.size(), 2);
    for (const QString &number : {cementIn, rebarIn}) {
        SCOPED_TRACE(number.toStdString());
        ASSERT_TRUE(testenv::ClickHeader(dialog->dxTreeList1->view(), rcQty));
        EXPECT_EQ(dialog->dxTreeList1->sortedColumn(), int(rcQty));
        ASSERT_TRUE(TestProgram::DoubleClickRow(dialog->dxTreeList1->view(), number));
        testenv::ExpectShowsDocument(p, QStringLiteral("材料入库"), number);
    }

    // a document being entered with both materials: its flow sorted by 入库 数量 (the cement's 5 before the rebar's
    // 10), then each material clicked and double-clicked
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    auto *doc = dynamic_cast<document::TDocModuleForm *>(form);
    ASSERT_NE(doc, nullptr);
    const document::TDocLineColumns &c = doc->DocManager()->LineColumns();
    for (const QString &resNo : {Seed::Rebar, Seed::Cement}) {
        doc->DocManager()->AddLine();
        platform::TdxTreeListNode *line = doc->LineGrid()->item(doc->LineGrid()->count() - 1);
        ASSERT_NE(line, nullptr);
        line->setValue(c.ResID, p.MaterialId(resNo));
        line->setValue(c.Qty, 1.0);
    }
    ASSERT_TRUE(p.Click(form, QStringLiteral("跟踪对比")));
    ASSERT_EQ(Column(dialog->tlMatInfo, fcResNo), (QStringList{Seed::Rebar, Seed::Cement}));
    int inColumn = -1;
    for (int i = 0; i < dialog->tlMatInfo->columnCount(); ++i)
        if (dialog->tlMatInfo->column(i)->name().endsWith(QStringLiteral("tlColMatInfoInLibQty")))
            inColumn = i;
    ASSERT_GE(inColumn, 0);
    for (int click = 0; click < 2 && Column(dialog->tlMatInfo, fcResNo).first() == Seed::Rebar; ++click)
        ASSERT_TRUE(testenv::ClickHeader(dialog->tlMatInfo->view(), inColumn));
    ASSERT_EQ(Column(dialog->tlMatInfo, fcResNo), (QStringList{Seed::Cement, Seed::Rebar}));
    for (const auto &[resNo, number] : {std::pair{Seed::Rebar, rebarIn}, std::pair{Seed::Cement, cementIn}}) {
        SCOPED_TRACE(resNo.toStdString());
        ASSERT_TRUE(TestProgram::ClickRow(dialog->tlMatInfo->view(), resNo));
        EXPECT_EQ(dialog->edtResNo->text(), resNo);
        TestProgram::TypeInto(dialog->edtResNo, QString());
        ASSERT_TRUE(TestProgram::DoubleClickRow(dialog->tlMatInfo->view(), resNo));
        EXPECT_EQ(dialog->edtResNo->text(), resNo);
        EXPECT_EQ(Column(dialog->dxTreeList1, rcRecNo), QStringList{number});
    }
    ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
    dialog->close();
}

INSTANTIATE_TEST_SUITE_P(Backends, RecTrackingTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
} // namespace programtest
