// The stock reports of "汇总报表" reached from the main window (the tab, the entry focused, the project picked,
// 查询) on a project whose stock moved in every way the ledger books (SettlementSeed.h), both backends:
//  - 收发存表: for every material, opening (what came in before the period less what went out) + what came in -
//    what went out is the closing; the opening is what the project journal holds before the first day, the closing
//    of a period ending today is the project stock (tbProStock) of the project and the one below it, of a period
//    ending earlier the journal up to that day's end; a document dated at midnight of the first day counts in the
//    period and not before it; no material line twice; the subtotals and the total add up the lines;
//  - 保管账: every card's running balance follows its lines and ends at the stock; with the period its opening
//    line is the journal before the first day;
//  - both close at the stock and its value after sales and their returns, and after tools lent and brought back and
//    a depreciation;
//  - 项目材料金额: each project's figures against its own documents summed here, the payments of a project
//    without any stock-in kept, a project that has nothing left out;
//  - each prints, read back from the PDF.
// What the ledger and the documents hold is summed here from their own tables, never through the reports' reader.
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoTable.h"
#include "SettlementSeed.h"
#include "StockWalk.h"
#include "document/GroupModules.h"
#include "finance/PayRecTables.h"
#include "platform/data/SqlDialect.h"
#include "platform/report/ReportExpression.h"
#include "platform/report/ReportLayout.h"
#include "purchase/BudgetPlanTables.h"
#include "purchase/PurchaseContractTables.h"
#include "purchase/PurchasePlanTables.h"
#include "reports/ReportPreviewForm.h"
#include "reports/summary/ReportSummaryForm.h"
#include "support/LongRunProbe.h"
#include "toolkit/LongRun.h"
#include "toolkit/ProcessDialog.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace testenv {
namespace {

using namespace senvara;
using platform::TReportTable;
using rptsum::TReportSummaryForm;
using Seed = TestProgram::Seed;

// The kinds of the receive-issue-balance list that bring stock in and that take it out.
const char *const kIn[] = {"期初", "入库", "返料", "调入", "盘盈", "甲供入库", "甲供返料"};
const char *const kOut[] = {"出库", "退货", "调出", "损耗", "盘亏", "甲供出库", "甲供退货"};

class StockFlowReportsTest : public ProgramFixture {
protected:
    QStringList Tree() const { return {Seed::ProNo, SettlementSeed::SubProNo}; }

    // The tab from the main window, with 一号楼 picked (none when project is false: the open project it comes
    // with is cleared).
    TReportSummaryForm *Open(bool project = true)
    {
        auto *form = app().OpenTab<TReportSummaryForm>(QStringLiteral("汇总报表"));
        if (form && !project)
            TestProgram::TypeInto(form->edtProName, QString());
        if (form && project) {
            app().AnswerProjectPicker(Seed::ProName);
            app().Click(form, QStringLiteral("btnGetProject"));
            EXPECT_EQ(form->edtProName->text(), Seed::ProName);
        }
        return form;
    }

    // The entry run over the days (the box "时间过滤" as given) through 查询; the preview of the tab " 报表".
    reports::TReportPreviewForm *Run(TReportSummaryForm *form, const QString &entry, int beginAgo, int endAgo,
                                     bool dated = true)
    {
        TestProgram::PickDate(form->dtpBeginDate, SettlementSeed::Day(beginAgo));
        TestProgram::PickDate(form->dtpEndDate, SettlementSeed::Day(endAgo));
        TestProgram::Tick(form->ckbDate, dated);
        QTreeWidgetItem *item = form->FindEntry(entry);
        if (!item)
            return nullptr;
        {
            const QSignalBlocker quiet(form->tlRptList);
            TestProgram::Choose(form->tlRptList, item);
        }
        const int said = int(app().MessageTexts().size());
        if (!app().Click(form, QStringLiteral("查询")))
            return nullptr;
        EXPECT_EQ(app().MessageTexts().mid(said).join(QLatin1Char('\n')).toStdString(), std::string())
            << entry.toStdString();
        // the tab shows this run's report only
        QList<reports::TReportPreviewForm *> shown;
        for (reports::TReportPreviewForm *preview : form->tsReport->findChildren<reports::TReportPreviewForm *>())
            if (!preview->isHidden())
                shown << preview;
        EXPECT_EQ(shown.size(), 1) << entry.toStdString();
        return shown.isEmpty() ? nullptr : shown.last();
    }

    static const TReportTable *Table(const reports::TReportPreviewForm *preview, const QString &name)
    {
        if (!preview)
            return nullptr;
        for (const TReportTable &t : preview->Tables())
            if (t.name == name)
                return &t;
        return nullptr;
    }
    static double Num(const TReportTable &t, int row, const QString &field)
    {
        return platform::ReportValueNumber(t.Value(row, t.FieldIndex(field)));
    }
    static QString Text(const TReportTable &t, int row, const QString &field)
    {
        return platform::ReportValueText(t.Value(row, t.FieldIndex(field)));
    }
    static bool Empty(const TReportTable &t, int row, const QString &field) { return Text(t, row, field).isEmpty(); }
    // The sum of the kinds' quantities (or amounts) with the prefix.
    static double Kinds(const TReportTable &t, int row, const char *prefix, const char *const (&kinds)[7],
                        const char *what = "数量")
    {
        double sum = 0;
        for (const char *k : kinds)
            sum += Num(t, row, QLatin1String(prefix) + QString::fromUtf8(k) + QString::fromUtf8(what));
        return sum;
    }

    // The value of the tree's batch stock (SUM(QUANTITY*PRICE)) per material.
    QHash<QString, double> StockAmounts()
    {
        QHash<QString, double> amounts;
        for (const QVariantList &r :
             app().Rows(QStringLiteral("SELECT RESID,SUM(QUANTITY*PRICE) FROM tbBatchStock WHERE PRONO IN (?,?) "
                                       "GROUP BY RESID"),
                        {Tree()[0], Tree()[1]}))
            amounts.insert(r[0].toString().trimmed(), r[1].toDouble());
        return amounts;
    }

    // The material's card in today's 保管账: the kinds of its lines (sorted) and its 累计 balance.
    struct TCard {
        bool shown = false;
        QStringList kinds;
        double balance = 0, balanceValue = 0;
    };
    TCard CardOf(TReportSummaryForm &form, const QString &resId)
    {
        TCard card;
        const TReportTable *cards = Table(Run(&form, QStringLiteral("保管账"), 1, 0), QStringLiteral("明细"));
        if (!cards)
            return card;
        card.shown = true;
        for (int r = 0; r < cards->RowCount(); ++r) {
            if (Text(*cards, r, QStringLiteral("RESID")) != resId)
                continue;
            const QString date = Text(*cards, r, QStringLiteral("日期"));
            if (date == QStringLiteral("累计")) {
                card.balance = Num(*cards, r, QStringLiteral("结存数量"));
                card.balanceValue = Num(*cards, r, QStringLiteral("结存金额"));
            } else if (date != QStringLiteral("月计") && date != QStringLiteral("上期汇总")) {
                card.kinds << Text(*cards, r, QStringLiteral("类型"));
            }
        }
        card.kinds.sort();
        return card;
    }

    // The report of the tab printed into a PDF; its text.
    QString Print(reports::TReportPreviewForm *preview) { return app().PrintShown(preview).text; }
};

// (on a copy of a database the seed was entered into)
class SettledStockFlowReports : public Settled<StockFlowReportsTest> {};

TEST_P(SettledStockFlowReports, TheReceiveIssueBalanceAndTheCustodyLedgerCloseAtTheLedgersStock)
{
    TestProgram &p = app();
    ASSERT_TRUE(p.LedgerConsistent());
    TReportSummaryForm *form = Open();
    ASSERT_TRUE(form);
    const QStringList materials = {p.MaterialId(Seed::Rebar), p.MaterialId(Seed::RoundBar), p.MaterialId(Seed::Cement)};
    // a material of cement's category whose only line is one of a count of D-10 that found what the book held (and
    // a line of rebar in the same count, also without a difference): it moved nothing, so it is never listed
    const QString counted = QStringLiteral("SN-009");
    const QString countedId = db::NewObjectID();
    {
        const QVariant day = platform::TSqlDialect::DateTimeParam(SettlementSeed::Day(10).startOfDay());
        ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("INSERT INTO tbResource (ID,RESINDEXID,RESNO,NAME,SPEC,UNT) "
                                                  "SELECT ?,RESINDEXID,?,?,SPEC,UNT FROM tbResource WHERE ID=?"),
                                   {countedId, counted, QStringLiteral("白水泥"), p.MaterialId(Seed::Cement)}));
        ASSERT_TRUE(
            p.Db().ExecSQL(QStringLiteral("INSERT INTO tbCheck (ID,CHECKNO,PRONO,LIBNO,BEGINDATE) VALUES (?,?,?,?,?)"),
                           {db::NewObjectID(), QStringLiteral("T-PD-0"), Seed::ProNo, Seed::Depot, day}));
        for (const auto &[resId, qty] : {std::pair{countedId, 0.0}, std::pair{p.MaterialId(Seed::Rebar), 7.0}})
            ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("INSERT INTO tbCheckDetail (ID,CHECKNO,RESID,STOCKNUM,"
                                                      "INVENTORYNUM,AVGPRICE) VALUES (?,?,?,?,?,?)"),
                                       {db::NewObjectID(), QStringLiteral("T-PD-0"), resId, qty, qty, 430.0}));
    }

    // the documents of D-30 are dated at midnight of that day: a period from D-30 has them in it, not before it
    EXPECT_GT(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbOutLib WHERE OUTLIBDATE=?"),
                      {platform::TSqlDialect::DateTimeParam(SettlementSeed::Day(30).startOfDay())})
                  .toInt(),
              0);
    struct TPeriod {
        int beginAgo, endAgo;
    };
    for (const TPeriod period : {TPeriod{40, 0}, TPeriod{30, 0}, TPeriod{60, 20}, TPeriod{95, 85}}) {
        const QDate begin = SettlementSeed::Day(period.beginAgo), end = SettlementSeed::Day(period.endAgo);
        const std::string at =
            begin.toString(Qt::ISODate).toStdString() + ".." + end.toString(Qt::ISODate).toStdString();
        const LedgerQuantities opening = JournalQuantities(p, Tree(), begin.startOfDay(), false);
        // a period ending today closes at the stock's quantities and at its value
        const bool today = period.endAgo == 0;
        const QHash<QString, double> stockAmounts = StockAmounts();
        const LedgerQuantities closing = period.endAgo == 0
                                             ? ProjectStockQuantities(p, Tree(), false)
                                             : JournalQuantities(p, Tree(), end.addDays(1).startOfDay(), false);

        const TReportTable *flow =
            Table(Run(form, QStringLiteral("收发存表"), period.beginAgo, period.endAgo), QStringLiteral("收发存表"));
        ASSERT_TRUE(flow) << at;
        QSet<QString> listed, numbers;
        int total = -1;
        QHash<QString, int> subtotals;
        for (int r = 0; r < flow->RowCount(); ++r) {
            const QString kind = Text(*flow, r, QStringLiteral("类型"));
            if (kind == QStringLiteral("合计"))
                total = r;
            if (kind == QStringLiteral("小计"))
                subtotals.insert(Text(*flow, r, QStringLiteral("类别ID")), r);
            if (kind != QStringLiteral("材料"))
                continue;
            numbers.insert(Text(*flow, r, QStringLiteral("编号")));
            const QString key = LedgerKey(p.MaterialId(Text(*flow, r, QStringLiteral("编号"))), {}, false);
            EXPECT_FALSE(listed.contains(key)) << at << " twice: " << key.toStdString();
            listed.insert(key);
            const double open = Kinds(*flow, r, "ZSQ", kIn) - Kinds(*flow, r, "ZSQ", kOut);
            const double close = open + Kinds(*flow, r, "BQ", kIn) - Kinds(*flow, r, "BQ", kOut);
            EXPECT_NEAR(open, opening.value(key), 1e-9) << at << " opening of " << key.toStdString();
            EXPECT_NEAR(close, closing.value(key), 1e-9) << at << " closing of " << key.toStdString();
            if (today) {
                const double value = Kinds(*flow, r, "ZSQ", kIn, "金额") - Kinds(*flow, r, "ZSQ", kOut, "金额") +
                                     Kinds(*flow, r, "BQ", kIn, "金额") - Kinds(*flow, r, "BQ", kOut, "金额");
                EXPECT_NEAR(value, stockAmounts.value(p.MaterialId(Text(*flow, r, QStringLiteral("编号")))), 1e-6)
                    << at << " closing value of " << key.toStdString();
            }
        }
        for (const QString &resId : materials)
            if (opening.value(LedgerKey(resId, {}, false)) != 0 || closing.value(LedgerKey(resId, {}, false)) != 0) {
                EXPECT_TRUE(listed.contains(LedgerKey(resId, {}, false))) << at << " " << resId.toStdString();
            }
        EXPECT_FALSE(numbers.contains(counted)) << at << " " << counted.toStdString();
        // the subtotal of each group and the total add up the material lines
        ASSERT_GE(total, 0) << at;
        EXPECT_EQ(total, flow->RowCount() - 1) << at << ": the total line comes last";
        for (const QString &field : {QStringLiteral("ZSQ入库数量"), QStringLiteral("BQ出库金额"),
                                     QStringLiteral("BQ甲供退货数量"), QStringLiteral("ZSQ期初金额")}) {
            double all = 0;
            QHash<QString, double> groups;
            for (int r = 0; r < flow->RowCount(); ++r)
                if (Text(*flow, r, QStringLiteral("类型")) == QStringLiteral("材料")) {
                    all += Num(*flow, r, field);
                    groups[Text(*flow, r, QStringLiteral("类别ID"))] += Num(*flow, r, field);
                }
            EXPECT_NEAR(Num(*flow, total, field), all, 1e-6) << at << " " << field.toStdString();
            for (auto g = groups.cbegin(); g != groups.cend(); ++g) {
                ASSERT_TRUE(subtotals.contains(g.key())) << at;
                EXPECT_NEAR(Num(*flow, subtotals.value(g.key()), field), g.value(), 1e-6) << at;
                EXPECT_LT(subtotals.value(g.key()), total);
            }
        }

        // the custody ledger over the same period: the opening line, the lines, the balance at the end
        reports::TReportPreviewForm *custody = Run(form, QStringLiteral("保管账"), period.beginAgo, period.endAgo);
        const TReportTable *cards = Table(custody, QStringLiteral("明细"));
        const TReportTable *heads = Table(custody, QStringLiteral("材料信息"));
        ASSERT_TRUE(cards && heads) << at;
        for (int m = 0; m < heads->RowCount(); ++m) {
            const QString resId = Text(*heads, m, QStringLiteral("RESID"));
            const QString key = LedgerKey(resId, {}, false);
            double balance = 0, value = 0;
            bool any = false;
            for (int r = 0; r < cards->RowCount(); ++r) {
                if (Text(*cards, r, QStringLiteral("RESID")) != resId)
                    continue;
                const QString date = Text(*cards, r, QStringLiteral("日期"));
                if (date == QStringLiteral("上期汇总")) {
                    EXPECT_FALSE(any) << at << " the opening line comes first";
                    balance = Num(*cards, r, QStringLiteral("入库数量")) - Num(*cards, r, QStringLiteral("出库数量"));
                    EXPECT_NEAR(balance, opening.value(key), 1e-9) << at << " card opening of " << key.toStdString();
                } else if (date != QStringLiteral("月计") && date != QStringLiteral("累计")) {
                    const QDate day = QDate::fromString(date, Qt::ISODate);
                    EXPECT_TRUE(day >= begin && day <= end) << at << " " << date.toStdString();
                    balance += Num(*cards, r, QStringLiteral("入库数量")) - Num(*cards, r, QStringLiteral("出库数量"));
                }
                any = true;
                value = Num(*cards, r, QStringLiteral("结存金额"));
                EXPECT_NEAR(Num(*cards, r, QStringLiteral("结存数量")), balance, 1e-9)
                    << at << " " << key.toStdString() << " line " << r;
            }
            EXPECT_NEAR(balance, closing.value(key), 1e-9) << at << " card closing of " << key.toStdString();
            if (today) {
                EXPECT_NEAR(value, stockAmounts.value(resId), 1e-6) << at << " card value of " << key.toStdString();
            }
        }
    }

    // the period from D-30 (its documents at midnight of the first day): they are the period's, none before it
    const TReportTable *flow = Table(Run(form, QStringLiteral("收发存表"), 30, 0), QStringLiteral("收发存表"));
    ASSERT_TRUE(flow);
    const auto row = [&](const QString &no) {
        for (int r = 0; r < flow->RowCount(); ++r)
            if (Text(*flow, r, QStringLiteral("编号")) == no)
                return r;
        return -1;
    };
    const int rebar = row(Seed::Rebar), roundBar = row(Seed::RoundBar), cement = row(Seed::Cement);
    ASSERT_TRUE(rebar >= 0 && roundBar >= 0 && cement >= 0);
    const struct {
        int row;
        const char *field;
        double value;
    } figures[] = {
        {rebar, "BQ出库数量", 12},       {rebar, "ZSQ出库数量", 0},
        {rebar, "ZSQ退货数量", 3},       {rebar, "ZSQ入库数量", 40},
        {rebar, "BQ入库数量", 6},        {rebar, "BQ返料数量", 2},
        {rebar, "BQ损耗数量", 1},        {roundBar, "ZSQ甲供入库数量", 20},
        {roundBar, "BQ甲供出库数量", 5}, {roundBar, "BQ甲供退货数量", 2},
        {roundBar, "BQ甲供返料数量", 1}, {roundBar, "BQ盘盈数量", 2},
        {roundBar, "BQ出库数量", 0},     {cement, "ZSQ期初数量", 50},
        {cement, "BQ盘亏数量", 3},       {rebar, "ZSQ入库金额", 40 * 4000.0},
    };
    for (const auto &f : figures)
        EXPECT_NEAR(Num(*flow, f.row, QString::fromUtf8(f.field)), f.value, 1e-9) << f.field;

    // without "时间过滤" the custody ledger lists every line of all time, from nothing, to the stock
    const LedgerQuantities stock = ProjectStockQuantities(p, Tree(), false);
    reports::TReportPreviewForm *all = Run(form, QStringLiteral("保管账"), 30, 0, false);
    const TReportTable *cards = Table(all, QStringLiteral("明细"));
    ASSERT_TRUE(cards);
    QHash<QString, double> last;
    for (int r = 0; r < cards->RowCount(); ++r) {
        EXPECT_NE(Text(*cards, r, QStringLiteral("日期")), QStringLiteral("上期汇总"));
        if (Text(*cards, r, QStringLiteral("日期")) == QStringLiteral("累计"))
            last[LedgerKey(Text(*cards, r, QStringLiteral("RESID")), {}, false)] =
                Num(*cards, r, QStringLiteral("结存数量"));
    }
    for (const QString &resId : materials)
        EXPECT_NEAR(last.value(LedgerKey(resId, {}, false)), stock.value(LedgerKey(resId, {}, false)), 1e-9);
    // a count surplus is a receipt at the count's price, a count shortage an issue
    bool surplus = false, shortage = false;
    for (int r = 0; r < cards->RowCount(); ++r) {
        if (Text(*cards, r, QStringLiteral("类型")) == QStringLiteral("盘盈"))
            surplus = Num(*cards, r, QStringLiteral("入库数量")) == 2 && Empty(*cards, r, QStringLiteral("出库数量"));
        if (Text(*cards, r, QStringLiteral("类型")) == QStringLiteral("盘亏"))
            shortage = Num(*cards, r, QStringLiteral("出库数量")) == 3 && Empty(*cards, r, QStringLiteral("入库数量"));
    }
    EXPECT_TRUE(surplus && shortage);
    const QString printed = Print(all);
    // the heading's period says what the cards hold: every line up to today
    const QString allTime =
        QStringLiteral("全部（截至 %1）").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    for (const QString &text : {QStringLiteral("保管账"), QStringLiteral("螺纹钢"), QStringLiteral("累计"),
                                QStringLiteral("月计"), QStringLiteral("甲供出库"), allTime})
        EXPECT_TRUE(printed.contains(text)) << text.toStdString() << "\n" << printed.toStdString();
}

// A sale and a sales return move the ledger's stock: 收发存表 counts the sale with the issues (出库) and the return
// with the returns to the store (返料), and 保管账 lists both on the card, so each report closes the material at the
// stock and at its value. Entered as a clerk enters them: a stock-in of 10 t, a sale of 6 t of it, 1 t brought back.
TEST_P(StockFlowReportsTest, SalesAndSalesReturnsCloseBothReportsAtTheStock)
{
    TestProgram &p = app();
    p.SetRights(programtest::ClerkRights(p));
    const programtest::WalkModule &salesReturn = programtest::Walk(document::TDocModule::SalesReturn);
    salesReturn.before(p); // the stock-in of 10 t and the sale of 6 t
    ASSERT_FALSE(programtest::EnterDocument(p, salesReturn, Seed::Rebar, QStringLiteral("1")).isEmpty());
    ASSERT_TRUE(p.LedgerConsistent());
    const QString rebar = p.MaterialId(Seed::Rebar);
    const QString key = LedgerKey(rebar, {}, false);
    const double stock = ProjectStockQuantities(p, Tree(), false).value(key);
    ASSERT_DOUBLE_EQ(stock, 10 - 6 + 1);
    const double value = StockAmounts().value(rebar);
    ASSERT_GT(value, 0);
    TReportSummaryForm *form = Open();
    ASSERT_TRUE(form);

    const TReportTable *flow = Table(Run(form, QStringLiteral("收发存表"), 1, 0), QStringLiteral("收发存表"));
    ASSERT_TRUE(flow);
    int row = -1;
    for (int r = 0; r < flow->RowCount(); ++r)
        if (Text(*flow, r, QStringLiteral("编号")) == Seed::Rebar)
            row = r;
    ASSERT_GE(row, 0);
    EXPECT_DOUBLE_EQ(Num(*flow, row, QStringLiteral("BQ入库数量")), 10);
    EXPECT_DOUBLE_EQ(Num(*flow, row, QStringLiteral("BQ出库数量")), 6);
    EXPECT_DOUBLE_EQ(Num(*flow, row, QStringLiteral("BQ返料数量")), 1);
    const double closing = Kinds(*flow, row, "ZSQ", kIn) - Kinds(*flow, row, "ZSQ", kOut) +
                           Kinds(*flow, row, "BQ", kIn) - Kinds(*flow, row, "BQ", kOut);
    EXPECT_NEAR(closing, stock, 1e-9);
    const double closingValue = Kinds(*flow, row, "ZSQ", kIn, "金额") - Kinds(*flow, row, "ZSQ", kOut, "金额") +
                                Kinds(*flow, row, "BQ", kIn, "金额") - Kinds(*flow, row, "BQ", kOut, "金额");
    EXPECT_NEAR(closingValue, value, 1e-6);

    const TCard card = CardOf(*form, rebar);
    ASSERT_TRUE(card.shown);
    const QStringList &kinds = card.kinds;
    const double balance = card.balance, balanceValue = card.balanceValue;
    QStringList expected{QStringLiteral("入库"), QStringLiteral("销售退货"), QStringLiteral("销售")};
    expected.sort();
    EXPECT_EQ(kinds, expected);
    EXPECT_NEAR(balance, stock, 1e-9);
    EXPECT_NEAR(balanceValue, value, 1e-6);
}

// Tools lent out and brought back move the ledger's stock, and a depreciation moves a batch's quantity into a new
// batch at the depreciated price: 收发存表 counts the borrow and the depreciation's move out of its batch with
// "其他发出", the return and the move into the new batch with "其他收入", and 保管账 lists each on the card, so both
// reports close the material at the stock and at its value. Entered as a clerk enters them: a stock-in of 10 t, 3 t
// lent out, 2 t of them brought back, then 4 t depreciated by 0.2.
TEST_P(StockFlowReportsTest, ToolsAndDepreciationsCloseBothReportsAtTheStock)
{
    TestProgram &p = app();
    p.SetRights(programtest::ClerkRights(p));
    const programtest::WalkModule &toolReturn = programtest::Walk(document::kToolReturn);
    toolReturn.before(p); // the stock-in of 10 t and the borrow of 3 t
    ASSERT_FALSE(programtest::EnterDocument(p, toolReturn, Seed::Rebar, QStringLiteral("2")).isEmpty());
    ASSERT_FALSE(
        programtest::EnterDocument(p, programtest::Walk(document::kDepreciation), Seed::Rebar, QStringLiteral("4"))
            .isEmpty());
    ASSERT_TRUE(p.LedgerConsistent());
    const QString rebar = p.MaterialId(Seed::Rebar);
    const QString key = LedgerKey(rebar, {}, false);
    // by hand: 10 - 3 + 2 stays 9 through the depreciation; 5 t at the stock-in's price, 4 t at 0.8 of it
    const double price =
        p.Value(QStringLiteral("SELECT MAX(B.PRICE) FROM tbInLibDetail B WHERE B.RESID=?"), {rebar}).toDouble();
    ASSERT_GT(price, 0);
    const double stock = 10 - 3 + 2, value = 5 * price + 4 * std::round(0.8 * price * 1000) / 1000;
    ASSERT_DOUBLE_EQ(ProjectStockQuantities(p, Tree(), false).value(key), stock);
    ASSERT_NEAR(StockAmounts().value(rebar), value, 1e-6);
    TReportSummaryForm *form = Open();
    ASSERT_TRUE(form);

    const TReportTable *flow = Table(Run(form, QStringLiteral("收发存表"), 1, 0), QStringLiteral("收发存表"));
    ASSERT_TRUE(flow);
    int row = -1;
    for (int r = 0; r < flow->RowCount(); ++r)
        if (Text(*flow, r, QStringLiteral("编号")) == Seed::Rebar)
            row = r;
    ASSERT_GE(row, 0);
    EXPECT_DOUBLE_EQ(Num(*flow, row, QStringLiteral("BQ入库数量")), 10);
    EXPECT_DOUBLE_EQ(Num(*flow, row, QStringLiteral("BQ其他发出数量")), 3 + 4);
    EXPECT_DOUBLE_EQ(Num(*flow, row, QStringLiteral("BQ其他收入数量")), 2 + 4);
    EXPECT_NEAR(Num(*flow, row, QStringLiteral("BQ其他发出金额")), (3 + 4) * price, 1e-6);
    const auto closing = [&](const char *what) {
        const QString other = QString::fromUtf8(what);
        return Kinds(*flow, row, "ZSQ", kIn, what) - Kinds(*flow, row, "ZSQ", kOut, what) +
               Kinds(*flow, row, "BQ", kIn, what) - Kinds(*flow, row, "BQ", kOut, what) +
               Num(*flow, row, QStringLiteral("ZSQ其他收入") + other) -
               Num(*flow, row, QStringLiteral("ZSQ其他发出") + other) +
               Num(*flow, row, QStringLiteral("BQ其他收入") + other) -
               Num(*flow, row, QStringLiteral("BQ其他发出") + other);
    };
    EXPECT_NEAR(closing("数量"), stock, 1e-9);
    EXPECT_NEAR(closing("金额"), value, 1e-6);

    const TCard card = CardOf(*form, rebar);
    ASSERT_TRUE(card.shown);
    const QStringList &kinds = card.kinds;
    const double balance = card.balance, balanceValue = card.balanceValue;
    QStringList expected{QStringLiteral("入库"), QStringLiteral("工具借用"), QStringLiteral("工具归还"),
                         QStringLiteral("折旧"), QStringLiteral("折旧")};
    expected.sort();
    EXPECT_EQ(kinds, expected);
    EXPECT_NEAR(balance, stock, 1e-9);
    EXPECT_NEAR(balanceValue, value, 1e-6);
}

// 项目材料金额 over every project (none picked), each figure against the project's own documents; a project with
// payments only is kept; 收发存表 and the money summary print their figures.
TEST_P(SettledStockFlowReports, TheMoneySummaryFollowsEachProjectsDocumentsAndTheReportsPrint)
{
    TestProgram &p = app();
    // payments of 二号楼, which took stock in by transfers only
    {
        auto payments = db::TIoTable::Create<finance::TPayRecTable>(&p.Db(), QStringLiteral("1=0"));
        payments->Open();
        const struct {
            int kind;
            double amount, discount;
        } paid[] = {{1, 500, 20}, {3, 300, 0}, {2, 99, 1}};
        int n = 0;
        for (const auto &pay : paid) {
            auto *r = payments->NewRecordAs<finance::TPayRec>(db::NewObjectID());
            r->PayRecNo = QStringLiteral("FK-T-%1").arg(++n);
            r->ProNo = Seed::OtherProNo;
            r->Kind = pay.kind;
            r->PayDate = SettlementSeed::Day(5).startOfDay();
            r->PayAmount = pay.amount;
            r->DiscountTotal = pay.discount;
            ASSERT_TRUE(r->Save());
        }
    }
    // a budget and a purchase plan of 一号楼, a contract of 一号楼裙房, and an opening registration of 二号楼 whose
    // quantities come to nothing though its lines have a value
    {
        // their tables come into being as their modules create them
        namespace pu = purchase;
        const QString none = QStringLiteral("1=0");
        ASSERT_TRUE(db::TIoTable::Create<pu::TBudgetPlanTable>(&p.Db())->Open(none) &&
                    db::TIoTable::Create<pu::TBudgetPlanDetailTable>(&p.Db())->Open(none) &&
                    db::TIoTable::Create<pu::TPurChasePlanTable>(&p.Db())->Open(none) &&
                    db::TIoTable::Create<pu::TPurchasePlanDetailTable>(&p.Db())->Open(none) &&
                    db::TIoTable::Create<pu::TPurchaseContractTable>(&p.Db())->Open(none) &&
                    db::TIoTable::Create<pu::TPurchaseContractDetailTable>(&p.Db())->Open(none));
        const QString rebar = p.MaterialId(Seed::Rebar), cement = p.MaterialId(Seed::Cement);
        const struct {
            const char *header, *detail, *number, *date, *no;
            QString proNo;
            double qty[2], price[2];
        } documents[] = {
            {"tbBudgetPlan",
             "tbBudgetPlanDetail",
             "PLANNO",
             "OPERATORDATE",
             "T-YS-1",
             Seed::ProNo,
             {10, 20},
             {4000, 450}},
            {"tbPurchasePlan",
             "tbPurchasePlanDetail",
             "PLANNO",
             "OPERATORDATE",
             "T-CG-1",
             Seed::ProNo,
             {8, 5},
             {3950, 0}},
            {"tbPurchaseContract",
             "tbPurchaseContractDetail",
             "CONTRACTNO",
             "CONTRACTDATE",
             "T-HT-1",
             SettlementSeed::SubProNo,
             {30, 1},
             {430, 7.5}},
            {"tbMatReg", "tbMatRegDetail", "RECNO", "REGDATE", "T-DJ-1", Seed::OtherProNo, {2, -2}, {10, 30}},
        };
        for (const auto &d : documents) {
            const QString no = QString::fromLatin1(d.no);
            ASSERT_TRUE(
                p.Db().ExecSQL(QStringLiteral("INSERT INTO %1 (ID,PRONO,%2,%3) VALUES (?,?,?,?)")
                                   .arg(QLatin1String(d.header), QLatin1String(d.number), QLatin1String(d.date)),
                               {db::NewObjectID(), d.proNo, no,
                                platform::TSqlDialect::DateTimeParam(SettlementSeed::Day(60).startOfDay())}))
                << d.header;
            for (int i = 0; i < 2; ++i)
                ASSERT_TRUE(
                    p.Db().ExecSQL(QStringLiteral("INSERT INTO %1 (ID,%2,RESID,QUANTITY,PRICE) VALUES (?,?,?,?,?)")
                                       .arg(QLatin1String(d.detail), QLatin1String(d.number)),
                                   {db::NewObjectID(), no, i == 0 ? rebar : cement, d.qty[i], d.price[i]}))
                    << d.detail;
        }
    }
    // a stock-in of 一号楼 with a discount on one line and a fee of 35: 10 @ 100 at 90 % and 4 @ 50, its total 1,135
    // as the stock-in form totals it (the lines' amounts and the fees); and 三号楼, whose only document is a count
    // that found what the book held
    {
        const QVariant day = platform::TSqlDialect::DateTimeParam(SettlementSeed::Day(60).startOfDay());
        ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("INSERT INTO tbInLib (ID,INLIBNO,PRONO,KIND,INLIBDATE,TOTALMONEY) "
                                                  "VALUES (?,?,?,?,?,?)"),
                                   {db::NewObjectID(), QStringLiteral("T-RK-1"), Seed::ProNo, 1, day, 1135.0}));
        const struct {
            QString resId;
            double qty, price;
            QVariant discount;
        } stockIn[] = {{p.MaterialId(Seed::Rebar), 10, 100, 0.9}, {p.MaterialId(Seed::Cement), 4, 50, QVariant()}};
        for (const auto &l : stockIn)
            ASSERT_TRUE(p.Db().ExecSQL(
                QStringLiteral("INSERT INTO tbInLibDetail (ID,INLIBNO,RESID,LIBNO,QUANTITY,"
                               "PRICE,DISCOUNT) VALUES (?,?,?,?,?,?,?)"),
                {db::NewObjectID(), QStringLiteral("T-RK-1"), l.resId, Seed::Depot, l.qty, l.price, l.discount}));
        ASSERT_TRUE(
            p.Db().ExecSQL(QStringLiteral("INSERT INTO tbProjectInfo (ID,PRONO,NAME,PARENTID,DISABLE) SELECT "
                                          "?,?,?,PARENTID,0 FROM tbProjectInfo WHERE PRONO=?"),
                           {db::NewObjectID(), QStringLiteral("XM-09"), QStringLiteral("三号楼"), Seed::OtherProNo}));
        ASSERT_TRUE(
            p.Db().ExecSQL(QStringLiteral("INSERT INTO tbCheck (ID,CHECKNO,PRONO,LIBNO,BEGINDATE) VALUES (?,?,?,?,?)"),
                           {db::NewObjectID(), QStringLiteral("T-PD-9"), QStringLiteral("XM-09"), Seed::Depot, day}));
        ASSERT_TRUE(
            p.Db().ExecSQL(QStringLiteral("INSERT INTO tbCheckDetail (ID,CHECKNO,RESID,STOCKNUM,INVENTORYNUM,"
                                          "AVGPRICE) VALUES (?,?,?,?,?,?)"),
                           {db::NewObjectID(), QStringLiteral("T-PD-9"), p.MaterialId(Seed::Cement), 5.0, 5.0, 450.0}));
    }
    TReportSummaryForm *form = Open(false);
    ASSERT_TRUE(form);
    reports::TReportPreviewForm *preview = Run(form, QStringLiteral("项目材料金额"), 400, 0, false);
    const TReportTable *sums = Table(preview, QStringLiteral("数据"));
    ASSERT_TRUE(sums);
    QStringList listed;
    for (int r = 0; r < sums->RowCount(); ++r)
        listed << Text(*sums, r, QStringLiteral("工程编号"));
    // 三号楼's count moved nothing: the project has no line
    EXPECT_EQ(listed, (QStringList{Seed::ProNo, SettlementSeed::SubProNo, Seed::OtherProNo}));

    // the figures of a project's documents, summed here
    const auto lines = [&](const char *header, const char *detail, const char *join, const char *where,
                           const char *value, const QString &proNo) {
        return p
            .Value(QStringLiteral("SELECT COALESCE(SUM(%1),0) FROM %2 A JOIN %3 B ON B.%4=A.%4 WHERE A.PRONO=? %5")
                       .arg(QLatin1String(value), QLatin1String(header), QLatin1String(detail), QLatin1String(join),
                            QLatin1String(where)),
                   {proNo})
            .toDouble();
    };
    for (int r = 0; r < sums->RowCount(); ++r) {
        const QString proNo = Text(*sums, r, QStringLiteral("工程编号"));
        const double stockIn =
            lines("tbInLib", "tbInLibDetail", "INLIBNO", "AND A.KIND=1", "B.QUANTITY*B.PRICE", proNo);
        const double returned =
            lines("tbInLib", "tbInLibDetail", "INLIBNO", "AND A.KIND=2", "B.QUANTITY*B.PRICE", proNo);
        // the fees: each stock-in document's total less its lines' amounts (at their discount rate)
        const double fees =
            p.Value(
                 QStringLiteral("SELECT COALESCE(SUM(A.TOTALMONEY-(SELECT COALESCE(SUM(B.QUANTITY*B.PRICE*"
                                "COALESCE(B.DISCOUNT,1)),0) FROM tbInLibDetail B WHERE B.INLIBNO=A.INLIBNO)),0) FROM "
                                "tbInLib A WHERE A.KIND=1 AND A.PRONO=? AND A.TOTALMONEY IS NOT NULL"),
                 {proNo})
                .toDouble();
        const double given = lines("tbInLib", "tbInLibDetail", "INLIBNO", "AND A.KIND=2",
                                   "B.QUANTITY*B.PRICE*(1-COALESCE(B.DISCOUNT,1))", proNo);
        const double issued =
            lines("tbOutLib", "tbOutLibDetail", "OUTLIBNO", "AND A.KIND=1", "B.QUANTITY*B.PRICE", proNo);
        const double back =
            lines("tbOutLib", "tbOutLibDetail", "OUTLIBNO", "AND A.KIND=2", "B.QUANTITY*B.PRICE", proNo);
        const double loss = lines("tbLoss", "tbLossDetail", "RECNO", "", "B.QUANTITY*B.PRICE", proNo);
        const double counted =
            lines("tbCheck", "tbCheckDetail", "CHECKNO", "", "(B.INVENTORYNUM-B.STOCKNUM)*B.AVGPRICE", proNo);
        const double stock =
            p.Value(QStringLiteral("SELECT COALESCE(SUM(QUANTITY*PRICE),0) FROM tbBatchStock WHERE PRONO=?"), {proNo})
                .toDouble();
        // the purchasing documents: empty without a line; the registrations (both kinds of opening stock): empty
        // where their quantities come to nothing at five places; a transfer in once it is in the receiver's stock
        // (received, or one without a transfer out), a refused one the sender's stock coming back
        const auto count = [&](const char *header, const char *detail, const char *join) {
            return lines(header, detail, join, "", "1", proNo);
        };
        const double budget = lines("tbBudgetPlan", "tbBudgetPlanDetail", "PLANNO", "", "B.QUANTITY*B.PRICE", proNo);
        const double plan = lines("tbPurchasePlan", "tbPurchasePlanDetail", "PLANNO", "", "B.QUANTITY*B.PRICE", proNo);
        const double contract =
            lines("tbPurchaseContract", "tbPurchaseContractDetail", "CONTRACTNO", "", "B.QUANTITY*B.PRICE", proNo);
        const bool openingEntries = p.Db().TableExists(QStringLiteral("tbInitStockDetail"));
        const auto opening = [&](const char *value) {
            return lines("tbMatReg", "tbMatRegDetail", "RECNO", "", value, proNo) +
                   (openingEntries ? lines("tbInitStock", "tbInitStockDetail", "RECNO", "", value, proNo) : 0.0);
        };
        const double registration = std::abs(opening("B.QUANTITY")) < 0.000005 ? 0 : opening("B.QUANTITY*B.PRICE");
        const double transferOut =
            lines("tbAllocation", "tbAllocationDetail", "ALLOCATIONNO", "AND A.RECKIND=1", "B.QUANTITY*B.PRICE", proNo);
        const double transferIn =
            lines("tbAllocation", "tbAllocationDetail", "ALLOCATIONNO",
                  "AND A.RECKIND=2 AND (COALESCE(A.RECEIVECONFIRM,0)=1 OR COALESCE(A.RELATIONNO,'')='')",
                  "B.QUANTITY*B.PRICE", proNo) +
            p.Value(QStringLiteral("SELECT COALESCE(SUM(B.QUANTITY*B.PRICE),0) FROM tbAllocation A JOIN "
                                   "tbAllocationDetail B ON B.ALLOCATIONNO=A.ALLOCATIONNO JOIN tbAllocation O ON "
                                   "O.ALLOCATIONNO=A.RELATIONNO WHERE A.RECKIND=2 AND A.RECEIVECONFIRM=2 AND "
                                   "O.RECKIND=1 AND O.PRONO=?"),
                    {proNo})
                .toDouble();
        const std::string what = proNo.toStdString();
        const struct {
            const char *field;
            double value;
            bool shown;
        } figures[] = {
            {"预算总金额", budget, count("tbBudgetPlan", "tbBudgetPlanDetail", "PLANNO") > 0},
            {"采购总金额", plan, count("tbPurchasePlan", "tbPurchasePlanDetail", "PLANNO") > 0},
            {"合同总金额", contract, count("tbPurchaseContract", "tbPurchaseContractDetail", "CONTRACTNO") > 0},
            {"期初登记金额", registration, registration != 0},
            {"调入总金额", transferIn, transferIn != 0},
            {"调出总金额", transferOut, transferOut != 0},
        };
        for (const auto &f : figures) {
            const QString field = QString::fromUtf8(f.field);
            EXPECT_EQ(Empty(*sums, r, field), !f.shown) << what << " " << f.field;
            EXPECT_NEAR(Num(*sums, r, field), f.value, 1e-6) << what << " " << f.field;
        }
        EXPECT_NEAR(Num(*sums, r, QStringLiteral("入库总金额")), stockIn, 1e-6) << what;
        EXPECT_NEAR(Num(*sums, r, QStringLiteral("入库其他费用")), fees, 1e-6) << what;
        EXPECT_NEAR(Num(*sums, r, QStringLiteral("退货总金额")), returned, 1e-6) << what;
        EXPECT_NEAR(Num(*sums, r, QStringLiteral("退货折扣差")), given, 1e-6) << what;
        EXPECT_NEAR(Num(*sums, r, QStringLiteral("出库总金额")), issued, 1e-6) << what;
        EXPECT_NEAR(Num(*sums, r, QStringLiteral("返料总金额")), back, 1e-6) << what;
        EXPECT_NEAR(Num(*sums, r, QStringLiteral("损耗总金额")), loss, 1e-6) << what;
        EXPECT_NEAR(Num(*sums, r, QStringLiteral("盈亏总金额")), counted, 1e-6) << what;
        EXPECT_NEAR(Num(*sums, r, QStringLiteral("库存总金额")), stock, 1e-6) << what;
        EXPECT_NEAR(Num(*sums, r, QStringLiteral("耗料总金额")), issued - back + loss - counted, 1e-6) << what;
        EXPECT_NEAR(Num(*sums, r, QStringLiteral("本段供货金额")), stockIn - returned + given, 1e-6) << what;
    }
    // what the seed put in: the three purchasing documents, a registration that nets to nothing, transfers
    const int top = int(listed.indexOf(Seed::ProNo)), sub = int(listed.indexOf(SettlementSeed::SubProNo));
    const int other = int(listed.indexOf(Seed::OtherProNo));
    ASSERT_TRUE(top >= 0 && sub >= 0 && other >= 0);
    EXPECT_NEAR(Num(*sums, top, QStringLiteral("预算总金额")), 10 * 4000 + 20 * 450, 1e-6);
    EXPECT_NEAR(Num(*sums, sub, QStringLiteral("合同总金额")), 30 * 430 + 7.5, 1e-6);
    EXPECT_TRUE(Empty(*sums, other, QStringLiteral("期初登记金额")));
    EXPECT_FALSE(Empty(*sums, top, QStringLiteral("期初登记金额")));
    EXPECT_GT(Num(*sums, top, QStringLiteral("调出总金额")), 0);
    // the program's stock-ins carry no fees: 一号楼's are the discounted stock-in's 35, its discount of 100 no fee
    EXPECT_NEAR(Num(*sums, top, QStringLiteral("入库其他费用")), 35, 1e-6);
    // a transfer still waiting for its receiver is in no project's 调入: the column over every project is every
    // transfer-in line but the pending ones
    {
        const double pending =
            p.Value(QStringLiteral("SELECT COALESCE(SUM(B.QUANTITY*B.PRICE),0) FROM tbAllocation A JOIN "
                                   "tbAllocationDetail B ON B.ALLOCATIONNO=A.ALLOCATIONNO WHERE A.RECKIND=2 AND "
                                   "COALESCE(A.RECEIVECONFIRM,0)=0 AND COALESCE(A.RELATIONNO,'')<>''"))
                .toDouble();
        const double every =
            p.Value(QStringLiteral("SELECT COALESCE(SUM(B.QUANTITY*B.PRICE),0) FROM tbAllocation A JOIN "
                                   "tbAllocationDetail B ON B.ALLOCATIONNO=A.ALLOCATIONNO WHERE A.RECKIND=2"))
                .toDouble();
        double listedIn = 0;
        for (int r = 0; r < sums->RowCount(); ++r)
            listedIn += Num(*sums, r, QStringLiteral("调入总金额"));
        EXPECT_TRUE(pending > 0 && std::abs(listedIn - (every - pending)) < 1e-6)
            << "pending " << pending << ", every " << every << ", listed " << listedIn;
    }
    EXPECT_EQ(Num(*sums, other, QStringLiteral("本段付款金额")), 500);
    EXPECT_EQ(Num(*sums, other, QStringLiteral("本段预付金额")), 300);
    EXPECT_EQ(Num(*sums, other, QStringLiteral("本段优惠金额")), 21);
    EXPECT_TRUE(Empty(*sums, other, QStringLiteral("入库总金额")));
    const QString money = Print(preview);
    for (const QString &text :
         {QStringLiteral("项目材料金额"), Seed::ProNo, Seed::OtherProNo, QStringLiteral("500.00")})
        EXPECT_TRUE(money.contains(text)) << text.toStdString() << "\n" << money.toStdString();

    // with the period of the last ten days only its documents count; the stock stays the stock as it stands
    const TReportTable *recent = Table(Run(form, QStringLiteral("项目材料金额"), 10, 0), QStringLiteral("数据"));
    ASSERT_TRUE(recent);
    for (int r = 0; r < recent->RowCount(); ++r)
        if (Text(*recent, r, QStringLiteral("工程编号")) == Seed::ProNo) {
            const double stockIn =
                p.Value(QStringLiteral("SELECT SUM(B.QUANTITY*B.PRICE) FROM tbInLib A JOIN tbInLibDetail B ON "
                                       "B.INLIBNO=A.INLIBNO WHERE A.PRONO=? AND A.KIND=1 AND A.INLIBDATE>=?"),
                        {Seed::ProNo, platform::TSqlDialect::DateTimeParam(SettlementSeed::Day(10).startOfDay())})
                    .toDouble();
            EXPECT_NEAR(Num(*recent, r, QStringLiteral("入库总金额")), stockIn, 1e-6);
            EXPECT_NEAR(
                Num(*recent, r, QStringLiteral("库存总金额")),
                p.Value(QStringLiteral("SELECT SUM(QUANTITY*PRICE) FROM tbBatchStock WHERE PRONO=?"), {Seed::ProNo})
                    .toDouble(),
                1e-6);
        }

    // 收发存表 of 一号楼 printed: its materials, the total, the opening of cement (its registration of 50 before)
    app().AnswerProjectPicker(Seed::ProName);
    app().Click(form, QStringLiteral("btnGetProject"));
    const QString printed = Print(Run(form, QStringLiteral("收发存表"), 30, 0));
    for (const QString &text : {QStringLiteral("收发存表"), QStringLiteral("螺纹钢"), QStringLiteral("水泥"),
                                QStringLiteral("钢材小计"), QStringLiteral("合计"), Seed::ProName})
        EXPECT_TRUE(printed.contains(text)) << text.toStdString() << "\n" << printed.toStdString();
    // a subtotal or total row names itself once, not in every text column
    for (const QString &line : printed.split(QLatin1Char('\n')))
        for (const QString &text : {QStringLiteral("钢材小计"), QStringLiteral("合计")})
            EXPECT_LE(line.count(text), 1) << line.toStdString();
    for (const char *entry : {"收发存表(简表)", "月结报表"}) {
        const QString compact = Print(Run(form, QString::fromUtf8(entry), 30, 0));
        EXPECT_TRUE(compact.contains(QString::fromUtf8(entry)) && compact.contains(QStringLiteral("螺纹钢")))
            << entry << "\n"
            << compact.toStdString();
    }
}

// A table of the server held by another session (LOCK ... ACCESS EXCLUSIVE, in a thread of its own): every read of it
// waits until the holder lets go, which it does when told to or, at the latest, after the wait given.
class THeldTable {
public:
    THeldTable(const QSqlDatabase &like, const QString &table, std::chrono::seconds longest)
        : m_driver(like.driverName()), m_database(like.databaseName()), m_host(like.hostName()),
          m_user(like.userName()), m_password(like.password()), m_port(like.port())
    {
        m_thread = std::thread([this, table, longest] { Hold(table, longest); });
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [this] { return m_held || m_done; });
    }
    ~THeldTable()
    {
        Release();
        m_thread.join();
    }
    bool Held()
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        return m_held;
    }
    QString Error()
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        return m_error;
    }
    // Lets go; true when the holder still held the table (it had not let go by itself at the end of the wait).
    bool Release()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_release = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_done; });
        return !m_timedOut;
    }

private:
    void Hold(const QString &table, std::chrono::seconds longest)
    {
        const QString name = QStringLiteral("held-table");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(m_driver, name);
            db.setDatabaseName(m_database);
            db.setHostName(m_host);
            db.setPort(m_port);
            db.setUserName(m_user);
            db.setPassword(m_password);
            QSqlQuery q(db);
            const bool held = db.open() && q.exec(QStringLiteral("BEGIN")) &&
                              q.exec(QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(table));
            std::unique_lock<std::mutex> lock(m_lock);
            m_held = held;
            if (!held)
                m_error = db.isOpen() ? q.lastError().text() : db.lastError().text();
            m_changed.notify_all();
            if (held)
                m_timedOut = !m_changed.wait_for(lock, longest, [this] { return m_release; });
            lock.unlock();
            q.exec(QStringLiteral("ROLLBACK"));
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        const std::lock_guard<std::mutex> lock(m_lock);
        m_done = true;
        m_changed.notify_all();
    }

    QString m_driver, m_database, m_host, m_user, m_password, m_error;
    int m_port;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_held = false, m_release = false, m_timedOut = false, m_done = false;
    std::thread m_thread;
};

// 项目材料金额 stopped with "取消" as soon as the run offers it: nothing of it is shown, the window says so in its
// words, and the next run shows the report whole. On the server the batch stock is held by another session
// meanwhile: the stopped run must not wait for them (its reads, the cost summary's among them, are the stoppable
// ones), so the holder is still holding when the run has ended.
TEST_P(StockFlowReportsTest, AStoppedMoneySummaryShowsNothingAndSaysSo)
{
    TestProgram &p = app();
    TReportSummaryForm *form = Open(false);
    ASSERT_TRUE(form);
    const QString entry = QStringLiteral("项目材料金额");
    QTreeWidgetItem *item = form->FindEntry(entry);
    ASSERT_TRUE(item);
    {
        const QSignalBlocker quiet(form->tlRptList);
        TestProgram::Choose(form->tlRptList, item);
    }
    std::unique_ptr<THeldTable> held;
    if (p.Db().Dialect().IsPostgreSQL()) {
        auto *op = dynamic_cast<db::TInstAdoOp *>(&p.Db());
        ASSERT_TRUE(op);
        ASSERT_TRUE(p.Db().TableExists(QStringLiteral("tbBatchStock")));
        held = std::make_unique<THeldTable>(op->Database(), QStringLiteral("tbBatchStock"), std::chrono::seconds(30));
        ASSERT_TRUE(held->Held()) << held->Error().toStdString();
    }
    // the run's window is modal: its "取消" is what the user presses, at the run's first step that shows it
    bool offered = false;
    {
        testenv::LongRunProbe probe({}, [&] {
            toolkit::TLongRun *run = toolkit::TLongRun::Current();
            if (offered || !run || !run->Window() || !run->Window()->btnCancel->isVisible() ||
                !run->Window()->btnCancel->isEnabled())
                return;
            offered = true;
            testenv::LongRunProbe::SystemClick(run->Window()->btnCancel);
        });
        ASSERT_TRUE(p.Click(form, QStringLiteral("查询")));
    }
    EXPECT_TRUE(offered);
    if (held) {
        EXPECT_TRUE(held->Release()) << "the stopped run waited for the held batch stock";
    }
    EXPECT_EQ(form->lblBusy->text(), QStringLiteral("已取消报表“项目材料金额”，未显示任何结果。"));
    EXPECT_FALSE(form->tsReport->findChild<reports::TReportPreviewForm *>());
    EXPECT_NE(form->pcMain->currentWidget(), form->tsReport);
    EXPECT_FALSE(form->Running());

    // run again, it shows the whole report
    const TReportTable *sums = Table(Run(form, entry, 400, 0, false), QStringLiteral("数据"));
    ASSERT_TRUE(sums);
    EXPECT_TRUE(form->lblBusy->text().isEmpty()) << form->lblBusy->text().toStdString();
    EXPECT_EQ(form->pcMain->currentWidget(), form->tsReport);
}

INSTANTIATE_TEST_SUITE_P(Backends, StockFlowReportsTest, AllBackends(), BackendName);
INSTANTIATE_TEST_SUITE_P(Backends, SettledStockFlowReports, AllBackends(), BackendName);

} // namespace
} // namespace testenv
