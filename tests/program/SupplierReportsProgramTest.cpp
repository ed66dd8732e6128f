// The supplier reconciliation and payment statistics reached from the main window (成本分析汇总 → 汇总报表 → 供应对账):
// each entry run with the picked project and the period into the tab " 报表", printed on its own template and read
// back from the PDF, with the figures of a stock-in, a return and a payment made through the payment manager.
#include "PaySteps.h"
#include "QueryFixture.h"
#include "platform/report/ReportExpression.h"
#include "platform/report/ReportLayout.h"
#include "reports/ReportPreviewForm.h"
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
    TestProgram::Press(form->btnGetProject);
    TestProgram::PickDate(form->dtpBeginDate, QDate(2026, 3, 1));
    TestProgram::PickDate(form->dtpEndDate, QDate(2026, 3, 31));
    TestProgram::Tick(form->ckbDate, true);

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
            TestProgram::Choose(form->tlRptList, item);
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
    TestProgram::TypeInto(form->edtProName, QString());
    const QSignalBlocker quiet(form->tlRptList);
    TestProgram::Choose(form->tlRptList, form->FindEntry(QStringLiteral("工程付款统计表")));
    EXPECT_FALSE(form->RunFocused());
    EXPECT_EQ(app().MessageTexts().last(), QStringLiteral("请选择项目！"));
}

// The figures of every entry of the heading, read from the datasets the report hands its template, against sums
// worked out here from the documents' own amounts: stock-ins and a return of two suppliers before, in and after
// March, an owner-supplied stock-in in March, two payments saved through the payment manager. Per supplier (and
// project): payable, paid and owed over all dates and in the period; the stock-in side by document date, or by
// entry time up to the period's end; owner-supplied stock-ins left out where the reconciliation is the supplier's.
TEST_P(SupplierReportsProgramTest, EveryEntrysFiguresAreTheDocumentsSums)
{
    TestProgram &p = app();
    struct Doc {
        const char *no;
        int kind;
        double total;
        QString supplier;
        QDate date;
        bool owner; // owner-supplied (PartyAMat 1)
        double paid = 0;
    };
    QList<Doc> docs = {
        {"RK-201", 1, 1500, Seed::Supplier, QDate(2026, 2, 10), false},
        {"RK-301", 1, 1000, Seed::Supplier, QDate(2026, 3, 5), false},
        {"TH-301", 2, 200, Seed::Supplier, QDate(2026, 3, 10), false},
        {"JG-301", 1, 300, Seed::Supplier, QDate(2026, 3, 20), true},
        {"RK-302", 1, 250, Seed::OtherSupplier, QDate(2026, 3, 8), false},
        {"RK-401", 1, 700, Seed::Supplier, QDate(2026, 4, 5), false},
    };
    for (const Doc &d : docs)
        StoreStockHeader(p, QString::fromLatin1(d.no), d.kind, d.total, d.supplier, Seed::ProNo, d.date, 2);
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE tbInLib SET OPERATDATE=INLIBDATE"), QVariantList{}));
    ASSERT_TRUE(
        p.Db().ExecSQL(QStringLiteral("UPDATE tbInLib SET PARTYAMAT=1 WHERE INLIBNO='JG-301'"), QVariantList{}));
    // paid: 600 of RK-201 in February, 400 of RK-301 in March
    struct Payment {
        const char *no;
        double amount;
        QDate date;
    };
    const Payment payments[] = {{"RK-201", 600, QDate(2026, 2, 15)}, {"RK-301", 400, QDate(2026, 3, 12)}};
    for (const Payment &pay : payments) {
        for (Doc &d : docs)
            if (QLatin1String(d.no) == QLatin1String(pay.no)) {
                ASSERT_FALSE(SavePayDocument(p, finance::prkPayment,
                                             {PayLineOf(QString::fromLatin1(pay.no), QStringLiteral("入库单"), d.total,
                                                        pay.amount)},
                                             [&](finance::TPayRec &h) { h.PayDate = QDateTime(pay.date, QTime(9, 0)); })
                                 .isEmpty());
                d.paid += pay.amount;
            }
    }
    const QDate begin(2026, 3, 1), end(2026, 3, 31);
    const auto inPeriod = [&](const QDate &day) { return day >= begin && day <= end; };
    const auto sign = [](const Doc &d) { return d.kind == 1 ? 1.0 : -1.0; };
    // The sums of the supplier's documents that pass the filter: payable, paid.
    const auto sums = [&](const QString &supplier, const std::function<bool(const Doc &)> &counts) {
        std::pair<double, double> s{0, 0};
        for (const Doc &d : docs)
            if (d.supplier == supplier && counts(d)) {
                s.first += sign(d) * d.total;
                s.second += sign(d) * d.paid;
            }
        return s;
    };
    const auto paidIn = [&](const std::function<bool(const QDate &)> &counts) {
        double s = 0;
        for (const Payment &pay : payments)
            if (counts(pay.date))
                s += pay.amount;
        return s;
    };

    auto *form = p.OpenTab<TReportSummaryForm>(QStringLiteral("汇总报表"));
    ASSERT_TRUE(form);
    p.AnswerProjectPicker(Seed::ProName);
    TestProgram::Press(form->btnGetProject);
    TestProgram::PickDate(form->dtpBeginDate, begin);
    TestProgram::PickDate(form->dtpEndDate, end);
    TestProgram::Tick(form->ckbDate, true);
    // The entry run; the named dataset of the report it shows.
    const auto run = [&](const char *entry, const QString &table) -> platform::TReportTable {
        QTreeWidgetItem *item = form->FindEntry(QString::fromUtf8(entry));
        EXPECT_TRUE(item) << entry;
        if (!item)
            return {};
        {
            const QSignalBlocker quiet(form->tlRptList);
            TestProgram::Choose(form->tlRptList, item);
        }
        const int said = int(p.MessageTexts().size());
        EXPECT_TRUE(p.Click(form, QStringLiteral("查询")));
        EXPECT_EQ(p.MessageTexts().mid(said), QStringList());
        for (reports::TReportPreviewForm *preview : form->tsReport->findChildren<reports::TReportPreviewForm *>())
            if (!preview->isHidden())
                for (const platform::TReportTable &t : preview->Tables())
                    if (t.name == table)
                        return t;
        ADD_FAILURE() << entry << ": no dataset " << table.toStdString();
        return {};
    };
    const auto num = [](const platform::TReportTable &t, int row, const char *field) {
        EXPECT_GE(t.FieldIndex(QString::fromUtf8(field)), 0) << field;
        return platform::ReportValueNumber(t.Value(row, t.FieldIndex(QString::fromUtf8(field))));
    };
    const auto text = [](const platform::TReportTable &t, int row, const char *field) {
        return platform::ReportValueText(t.Value(row, t.FieldIndex(QString::fromUtf8(field))));
    };
    // The row whose field holds the text (-1 when none, or more than one).
    const auto rowOf = [&](const platform::TReportTable &t, const char *field, const QString &value) {
        int found = -1;
        for (int r = 0; r < t.RowCount(); ++r)
            if (text(t, r, field) == value) {
                EXPECT_EQ(found, -1) << field << " " << value.toStdString() << " twice";
                found = r;
            }
        return found;
    };
    const QString suppliers[] = {Seed::Supplier, Seed::OtherSupplier};

    {
        SCOPED_TRACE("供应商往来帐(一)");
        // per supplier, the supplier's own stock-ins (not the owner's), over all dates and in the period
        const platform::TReportTable t = run("供应商往来帐(一)", QStringLiteral("供应商"));
        ASSERT_EQ(t.RowCount(), 2);
        for (const QString &supplier : suppliers) {
            SCOPED_TRACE(supplier.toStdString());
            const int r = rowOf(t, "供应商", supplier);
            ASSERT_GE(r, 0);
            const auto all = sums(supplier, [](const Doc &d) { return !d.owner; });
            const auto period = sums(supplier, [&](const Doc &d) { return !d.owner && inPeriod(d.date); });
            EXPECT_DOUBLE_EQ(num(t, r, "应付金额"), all.first);
            EXPECT_DOUBLE_EQ(num(t, r, "已付金额"), all.second);
            EXPECT_DOUBLE_EQ(num(t, r, "未付金额"), all.first - all.second);
            EXPECT_DOUBLE_EQ(num(t, r, "BQ应付金额"), period.first);
            EXPECT_DOUBLE_EQ(num(t, r, "BQ已付金额"), period.second);
            EXPECT_DOUBLE_EQ(num(t, r, "BQ未付金额"), period.first - period.second);
        }
        // the documents of the period, a return negative
        const platform::TReportTable lines = run("供应商往来帐(一)", QStringLiteral("入库单据"));
        QStringList listed, expected;
        for (int r = 0; r < lines.RowCount(); ++r)
            listed << QStringLiteral("%1|%2|%3|%4|%5")
                          .arg(text(lines, r, "单据编号"), text(lines, r, "供应商"))
                          .arg(num(lines, r, "应付金额"))
                          .arg(num(lines, r, "已付金额"))
                          .arg(num(lines, r, "未付金额"));
        for (const Doc &d : docs)
            if (!d.owner && inPeriod(d.date))
                expected << QStringLiteral("%1|%2|%3|%4|%5")
                                .arg(QString::fromLatin1(d.no), d.supplier)
                                .arg(sign(d) * d.total)
                                .arg(sign(d) * d.paid)
                                .arg(sign(d) * (d.total - d.paid));
        listed.sort();
        expected.sort();
        EXPECT_EQ(listed, expected);
    }

    // per project and supplier: the period's stock-in and payments, the cumulative ones; by document date, or by
    // entry time with the cumulative amounts up to the period's end
    for (const auto &[entry, entered] : {std::pair{"供应商往来帐(二)", false}, {"供应商往来帐(二)编制时间", true}}) {
        SCOPED_TRACE(entry);
        const bool toEnd = entered;
        const platform::TReportTable t = run(entry, QStringLiteral("供应商"));
        ASSERT_EQ(t.RowCount(), 2);
        for (const QString &supplier : suppliers) {
            SCOPED_TRACE(supplier.toStdString());
            const int r = rowOf(t, "供应商", supplier);
            ASSERT_GE(r, 0);
            EXPECT_EQ(text(t, r, "工程名称"), Seed::ProName);
            const auto period = sums(supplier, [&](const Doc &d) { return inPeriod(d.date); });
            const auto cumulative = sums(supplier, [&](const Doc &d) { return !toEnd || d.date <= end; });
            const double paid =
                supplier == Seed::Supplier ? paidIn([&](const QDate &day) { return inPeriod(day); }) : 0;
            EXPECT_DOUBLE_EQ(num(t, r, "本次入库金额"), period.first);
            EXPECT_DOUBLE_EQ(num(t, r, "累计入库金额"), cumulative.first);
            EXPECT_DOUBLE_EQ(num(t, r, "本次付款金额"), paid);
            EXPECT_DOUBLE_EQ(num(t, r, "累计已付金额"), cumulative.second);
            EXPECT_DOUBLE_EQ(num(t, r, "冲抵金额"), 0);
            EXPECT_DOUBLE_EQ(num(t, r, "累计预付款"), 0);
            EXPECT_DOUBLE_EQ(num(t, r, "未付金额"), cumulative.first - cumulative.second);
        }
    }

    // per supplier (and project): bought and paid up to the period's start and in it, the owner's stock-ins and
    // the documents after the period not at all
    for (const char *entry : {"材料付款统计月报表", "付款统计表", "工程付款统计表", "材料资金计划付款申报表"}) {
        SCOPED_TRACE(entry);
        const platform::TReportTable t = run(entry, QStringLiteral("数据"));
        for (const QString &supplier : suppliers) {
            SCOPED_TRACE(supplier.toStdString());
            const int r = rowOf(t, "供货单位", supplier);
            ASSERT_GE(r, 0);
            EXPECT_EQ(text(t, r, "供货单位ID"), p.SupplierId(supplier));
            const auto before = sums(supplier, [&](const Doc &d) { return !d.owner && d.date <= begin; });
            const auto period = sums(supplier, [&](const Doc &d) { return !d.owner && inPeriod(d.date); });
            EXPECT_DOUBLE_EQ(num(t, r, "ZSQ购入"), before.first);
            EXPECT_DOUBLE_EQ(num(t, r, "ZSQ付款"), before.second);
            EXPECT_DOUBLE_EQ(num(t, r, "ZSQ欠款"), before.first - before.second);
            EXPECT_DOUBLE_EQ(num(t, r, "BQ购入"), period.first);
            EXPECT_DOUBLE_EQ(num(t, r, "BQ付款"), period.second);
            EXPECT_DOUBLE_EQ(num(t, r, "BQ欠款"), period.first - period.second);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SupplierReportsProgramTest, AllBackends(), BackendName);

} // namespace
} // namespace testenv
