// The supplier reconciliation and payment statistics reached from the main window (成本分析汇总 → 汇总报表 → 供应对账):
// each entry run with the picked project and the period into the tab " 报表", printed on its own template and read
// back from the PDF, with the figures of a stock-in, a return and a payment made through the payment manager.
#include "PaySteps.h"
#include "QueryFixture.h"
#include "reports/summary/ReportSummaryForm.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

namespace testenv {
namespace {

using namespace senvara;
using namespace senvara::rptsum;
using Seed = TestProgram::Seed;

class SupplierReportsProgramTest : public ProgramFixture {};

TEST_P(SupplierReportsProgramTest, EveryEntryOfTheHeadingRunsFromTheCatalogueAndPrints)
{
    // a stock-in of 1,000.00 and a return of 200.00 in March, 400.00 paid on the stock-in in March
    StoreStockHeader(app(), QStringLiteral("RK-301"), 1, 1000, Seed::Supplier, Seed::ProNo, QDate(2026, 3, 5), 10);
    StoreStockHeader(app(), QStringLiteral("TH-301"), 2, 200, Seed::Supplier, Seed::ProNo, QDate(2026, 3, 10), 2);
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE tbInLib SET OPERATDATE=INLIBDATE"), QVariantList{}));
    const QString payment = SavePayDocument(
        app(), finance::prkPayment, {PayLineOf(QStringLiteral("RK-301"), QStringLiteral("入库单"), 1000, 400)},
        [](finance::TPayRec &h) { h.PayDate = QDateTime(QDate(2026, 3, 12), QTime(9, 0)); });
    ASSERT_FALSE(payment.isEmpty());
    ASSERT_EQ(app().Value(QStringLiteral("SELECT PAIDMONEY FROM tbInLib WHERE INLIBNO='RK-301'")).toDouble(), 400);

    auto *form = app().OpenTab<TReportSummaryForm>(QStringLiteral("汇总报表"));
    ASSERT_TRUE(form);
    app().AnswerProjectPicker(Seed::ProName);
    form->btnGetProject->click();
    form->dtpBeginDate->setDate(QDate(2026, 3, 1));
    form->dtpEndDate->setDate(QDate(2026, 3, 31));
    form->ckbDate->setChecked(true);

    const struct {
        const char *entry, *templateFile;
        QStringList parts; // what the paper shows
    } cases[] = {
        {"供应商往来帐(一)",
         "供应商往来对账一.xml",
         {"供应商往来对账", "华东建材有限公司", "RK-301", "TH-301", "入库单", "退货单", "1,000.00", "-200.00", "600.00",
          "800.00", "400.00"}},
        {"供应商往来帐(二)",
         "供应商往来对账二.xml",
         {"本次入库金额", "一号楼", "华东建材有限公司", "800.00", "400.00"}},
        {"供应商往来帐(二)编制时间",
         "供应商往来对账二.xml",
         {"本次入库金额", "一号楼", "华东建材有限公司", "800.00", "400.00"}},
        {"材料付款统计月报表",
         "材料付款统计月报表.xml",
         {"本期购入", "合计", "华东建材有限公司", "钢筋进场", "800.00", "400.00"}},
        {"付款统计表", "付款统计表.xml", {"本期购入", "合计", "华东建材有限公司", "钢筋进场", "800.00", "400.00"}},
        {"材料资金计划付款申报表",
         "材料资金计划付款申报表.xml",
         {"本期购入", "一号楼", "华东建材有限公司", "钢筋进场", "800.00", "400.00"}},
        {"工程付款统计表",
         "工程付款统计表.xml",
         {"本期购入", "一号楼", "华东建材有限公司", "钢筋进场", "800.00", "400.00"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        QTreeWidgetItem *item = form->FindEntry(QString::fromUtf8(c.entry));
        ASSERT_TRUE(item);
        EXPECT_EQ(item->parent()->text(0), QStringLiteral("供应对账"));
        {
            const QSignalBlocker quiet(form->tlRptList);
            form->tlRptList->setCurrentItem(item);
        }
        const int said = int(app().MessageTexts().size());
        ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
        EXPECT_EQ(app().MessageTexts().mid(said), QStringList());
        EXPECT_EQ(form->pcMain->currentWidget(), form->tsReport);
        const PrintedPages printed = app().PrintDocked(form->tsReport);
        ASSERT_TRUE(printed.printed);
        EXPECT_TRUE(printed.templateFile.endsWith(QString::fromUtf8(c.templateFile)))
            << printed.templateFile.toStdString();
        for (const QString &part : c.parts)
            EXPECT_TRUE(printed.text.contains(part)) << part.toStdString() << " missing in\n"
                                                     << printed.text.toStdString();
    }

    // without a project the entries say so and show nothing new
    form->edtProName->clear();
    const QSignalBlocker quiet(form->tlRptList);
    form->tlRptList->setCurrentItem(form->FindEntry(QStringLiteral("工程付款统计表")));
    EXPECT_FALSE(form->RunFocused());
    EXPECT_EQ(app().MessageTexts().last(), QStringLiteral("请选择项目！"));
}

INSTANTIATE_TEST_SUITE_P(Backends, SupplierReportsProgramTest, AllBackends(), BackendName);

} // namespace
} // namespace testenv
