// A fresh site (the program's first start on a database holding the master data only) whose user opens the reports
// and the document queries before any document tab: every module's tables are there from the start, so each report
// and query reads empty tables and shows an empty report or list instead of a failed query.
#include "DB/Engine/IntfDbOp.h"
#include "platform/grid/TreeList.h"
#include "reports/queries/InvoiceTypeForm.h"
#include "reports/queries/InvoiceTypeMan.h"
#include "reports/summary/ReportSummaryForm.h"
#include "support/ProgramFixture.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTreeWidget>

namespace testenv {
namespace {

using namespace senvara;
using Seed = TestProgram::Seed;

class FreshSiteReportsTest : public ProgramFixture {
protected:
    ProgramOptions Options() const override
    {
        ProgramOptions options;
        options.firstStart = true;
        return options;
    }

    // The messages said since said, none of them a failure.
    void ExpectNoFailureSince(int said, const std::string &what)
    {
        for (const QString &text : app().MessageTexts().mid(said))
            EXPECT_FALSE(text.contains(QStringLiteral("失败"))) << what << ": " << text.toStdString();
    }
};

TEST_P(FreshSiteReportsTest, TheReportsAndQueriesOpenedFirstShowNothingInsteadOfFailing)
{
    // the tables of the payments, the stock documents, the sales, the lease documents, the machinery register and the
    // bulk entry sheets are there before their tabs open
    for (const char *table :
         {"tbPayRec", "tbPayRecDetail", "tbInLib", "tbInLibDetail", "tbOutLib", "tbAllocation", "tbSale", "tbSaleFee",
          "tbLease", "tbLeaseDetail", "tbLeaseFeeDetail", "tbJXInfo", "tbQuickData", "tbQuickDataDetail"})
        EXPECT_TRUE(app().Db().TableExists(QString::fromLatin1(table))) << table << " after the first start";

    // 汇总报表 → 供应对账: each entry of the heading runs on the picked project into the tab " 报表"
    auto *summary = app().OpenTab<rptsum::TReportSummaryForm>(QStringLiteral("汇总报表"));
    ASSERT_NE(summary, nullptr);
    app().AnswerProjectPicker(Seed::ProName);
    ASSERT_TRUE(app().Click(summary, QStringLiteral("btnGetProject")));
    QTreeWidgetItem *heading = summary->FindEntry(QStringLiteral("供应商往来帐(二)"));
    ASSERT_NE(heading, nullptr);
    heading = heading->parent();
    ASSERT_NE(heading, nullptr);
    ASSERT_GT(heading->childCount(), 1);
    for (int i = 0; i < heading->childCount(); ++i) {
        QTreeWidgetItem *entry = heading->child(i);
        SCOPED_TRACE(entry->text(0).toStdString());
        {
            const QSignalBlocker quiet(summary->tlRptList);
            TestProgram::Choose(summary->tlRptList, entry);
        }
        TestProgram::Choose(summary->pcMain, 0);
        const int said = int(app().MessageTexts().size());
        ASSERT_TRUE(app().Click(summary, QStringLiteral("查询")));
        EXPECT_EQ(app().MessageTexts().mid(said), QStringList());
        EXPECT_EQ(summary->pcMain->currentWidget(), summary->tsReport);
    }

    // 单据分类查询 and 甲供材单据查询: each kind's list, its list print and (where it prints without a document) the
    // one-document print, all of them empty
    for (const queries::TInvoiceKind &kind : queries::InvoiceKinds()) {
        SCOPED_TRACE(kind.name);
        auto *form = app().OpenTab<queries::TInvoiceTypeForm>(kind.partyA ? QStringLiteral("甲供材单据查询")
                                                                          : QStringLiteral("单据分类查询"));
        ASSERT_NE(form, nullptr);
        const int index = int(form->Kinds().indexOf(&kind));
        ASSERT_GE(index, 0);
        int said = int(app().MessageTexts().size());
        TestProgram::Choose(form->cbbRecType, index);
        ASSERT_EQ(form->CurrentKind(), &kind);
        ExpectNoFailureSince(said, "the list");
        EXPECT_EQ(form->ListGrid(kind)->count(), 0);
        // no menu, or a menu whose items print nothing from here (the requisitions': their module prints them)
        if (!kind.menu || !kind.listCode)
            continue;
        said = int(app().MessageTexts().size());
        EXPECT_TRUE(app().Print(form, QString::fromLatin1(kind.listItem)).printed);
        ExpectNoFailureSince(said, "the list print");
        if (kind.printEmpty) {
            said = int(app().MessageTexts().size());
            EXPECT_TRUE(app().Print(form, QString::fromLatin1(kind.docItem)).printed);
            ExpectNoFailureSince(said, "the document print");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, FreshSiteReportsTest, AllBackends(), BackendName);

} // namespace
} // namespace testenv
