// The stock reports of the catalogue over documents stored by hand, both backends: 收发存表's kinds (a return to the
// supplier at what left the stock, the owner-supplied twins, count surplus and shortage at the count's price, a
// document at midnight of the first day in the period only), its grouping by category level and by category name
// with subtotals and the total in their order, a material outside the category tree left out; 保管账's cards with
// their month and cumulative lines, without and with the period, one material by number and one by name with
// their opening lines, a run stopped while its lines stream leaving nothing behind; 项目材料金额's fees and return
// figures, and a project whose figures come to nothing left out.
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoObject.h"
#include "platform/core/MessagePresenter.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "reports/summary/CancellableRead.h"
#include "reports/summary/RptCustody.h"
#include "reports/summary/RptProjectSum.h"
#include "reports/summary/RptStockFlow.h"
#include "settlement/SettlementTestTables.h"
#include "support/TestEnv.h"
#include "toolkit/LongRun.h"
#include "toolkit/ProcessDialog.h"

#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace senvara;
using namespace senvara::rptsum;
using platform::TDataSet;

QDateTime At(int month, int day, int h = 9)
{
    return QDateTime(QDate(2026, month, day), QTime(h, 0));
}

class RptStockReportsTest : public settlementtest::TTablesTest {
protected:
    RptStockReportsTest()
        : TTablesTest(settlementtest::tgProjects | settlementtest::tgCategories | settlementtest::tgMaterials |
                      settlementtest::tgPurchase | settlementtest::tgStockDocuments)
    {}
    void Populate() override
    {
        for (const char *proNo : {"P0", "P1"})
            ASSERT_TRUE(settlementtest::AddProject(op, proNo, "-1", 0, "", 0));
        // 钢材 > 螺纹, 水泥; a material in a category the tree does not have
        for (const auto &[id, parent, name, seq] :
             {std::tuple{"CA", "-1", "钢材", 0}, std::tuple{"CA1", "CA", "螺纹", 1}, std::tuple{"CB", "-1", "水泥", 2}})
            ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO tbResIndex (ID,PARENTID,NODENAME,SEQ) VALUES (?,?,?,?)"),
                                   {QString::fromUtf8(id), QString::fromUtf8(parent), QString::fromUtf8(name), seq}));
        for (const auto &[id, name, category] : {std::tuple{"M1", "甲", "CA"}, std::tuple{"M2", "乙", "CA1"},
                                                 std::tuple{"M3", "丙", "CB"}, std::tuple{"M4", "丁", "CX"}})
            ASSERT_TRUE(op.ExecSQL(
                QStringLiteral("INSERT INTO tbResource (ID,RESNO,NAME,SPEC,UNT,RESINDEXID) VALUES (?,?,?,?,?,?)"),
                QVariantList{QString::fromUtf8(id), QString(QStringLiteral("N-") + QString::fromUtf8(id).mid(1)),
                             QString::fromUtf8(name), QStringLiteral("S"), QStringLiteral("吨"),
                             QString::fromUtf8(category)}));
    }

    // A document of one line: the header's table, number and date columns and further columns; the line's table.
    void Doc(const char *header, const char *lines, const char *number, const char *date, const QDateTime &at,
             const QList<std::pair<const char *, QVariant>> &columns, const char *resId, double qty, double price,
             const QVariant &discount = 1.0, const QString &proNo = QStringLiteral("P0"))
    {
        const QString no = QStringLiteral("D%1").arg(++m_doc, 3, 10, QLatin1Char('0'));
        QString names = QStringLiteral("ID,PRONO,%1,%2").arg(QLatin1String(number), QLatin1String(date));
        QString marks = QStringLiteral("?,?,?,?");
        QVariantList values{db::NewObjectID(), proNo, no, platform::TSqlDialect::DateTimeParam(at)};
        for (const auto &[name, value] : columns) {
            names += QLatin1Char(',') + QLatin1String(name);
            marks += QStringLiteral(",?");
            values << value;
        }
        ASSERT_TRUE(op.ExecSQL(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(QLatin1String(header), names, marks), values));
        const bool withDiscount = QLatin1String(lines) == QLatin1String("tbInLibDetail");
        ASSERT_TRUE(op.ExecSQL(
            QStringLiteral("INSERT INTO %1 (ID,%2,RESID,LIBNO,QUANTITY,PRICE%3) VALUES (?,?,?,?,?,?%4)")
                .arg(QLatin1String(lines), QLatin1String(number),
                     withDiscount ? QStringLiteral(",DISCOUNT") : QString(),
                     withDiscount ? QStringLiteral(",?") : QString()),
            withDiscount
                ? QVariantList{db::NewObjectID(), no, QString::fromLatin1(resId), QStringLiteral("K1"), qty, price,
                               discount}
                : QVariantList{db::NewObjectID(), no, QString::fromLatin1(resId), QStringLiteral("K1"), qty, price}));
    }
    void InLib(int kind, const QDateTime &at, const char *resId, double qty, double price, int partyA = 0,
               double discount = 1, const QVariant &total = {})
    {
        Doc("tbInLib", "tbInLibDetail", "INLIBNO", "INLIBDATE", at,
            {{"KIND", kind}, {"PARTYAMAT", partyA}, {"TOTALMONEY", total}}, resId, qty, price, discount);
    }
    void OutLib(int kind, const QDateTime &at, const char *resId, double qty, double price, int partyA = 0)
    {
        Doc("tbOutLib", "tbOutLibDetail", "OUTLIBNO", "OUTLIBDATE", at, {{"KIND", kind}, {"PARTYAMAT", partyA}}, resId,
            qty, price);
    }
    void CountLine(const QDateTime &at, const char *resId, double book, double counted, double avgPrice)
    {
        const QString no = QStringLiteral("PD%1").arg(++m_doc);
        ASSERT_TRUE(
            op.ExecSQL(QStringLiteral("INSERT INTO tbCheck (ID,CHECKNO,PRONO,LIBNO,BEGINDATE) VALUES (?,?,?,?,?)"),
                       QVariantList{db::NewObjectID(), no, QStringLiteral("P0"), QStringLiteral("K1"),
                                    platform::TSqlDialect::DateTimeParam(at)}));
        ASSERT_TRUE(
            op.ExecSQL(QStringLiteral("INSERT INTO tbCheckDetail (ID,CHECKNO,RESID,STOCKNUM,INVENTORYNUM,AVGPRICE) "
                                      "VALUES (?,?,?,?,?,?)"),
                       QVariantList{db::NewObjectID(), no, QString::fromLatin1(resId), book, counted, avgPrice}));
    }
    void Batch(const char *resId, double qty, double price, const char *proNo = "P0")
    {
        ASSERT_TRUE(
            op.ExecSQL(QStringLiteral("INSERT INTO tbBatchStock (ID,PRONO,LIBNO,RESID,BATCHNO,QUANTITY,PRICE) "
                                      "VALUES (?,?,?,?,?,?,?)"),
                       QVariantList{db::NewObjectID(), QString::fromLatin1(proNo), QStringLiteral("K1"),
                                    QString::fromLatin1(resId), QStringLiteral("B%1").arg(++m_doc), qty, price}));
    }

    static TRptSearchInfo Conditions(const QDate &begin, const QDate &end, bool dated = true)
    {
        TRptSearchInfo info;
        info.ProID = QStringLiteral("IDP0");
        info.ProNo = QStringLiteral("P0");
        info.ProName = QStringLiteral("工程P0");
        info.SetDates(begin, end);
        info.DateChecked = dated;
        return info;
    }
    static QString Text(TDataSet &t, const char *field) { return t.Value(QString::fromUtf8(field)).toString(); }
    static double Num(TDataSet &t, const char *field) { return t.Value(QString::fromUtf8(field)).toDouble(); }
    static bool Null(TDataSet &t, const char *field) { return t.Value(QString::fromUtf8(field)).isNull(); }

    platform::TScriptedPresenterScope messages;
    int m_doc = 0;
};

TEST_P(RptStockReportsTest, TheReceiveIssueBalanceCountsEachKindAndGroupsByCategory)
{
    InLib(1, At(2, 10), "M1", 10, 5);
    InLib(1, At(3, 1, 0), "M1", 5, 2);       // midnight of the first day: the period's
    InLib(2, At(3, 5), "M1", 10, 5, 0, 0.9); // a return leaves the stock at quantity times price
    InLib(2, At(3, 6), "M1", 1, 4, 1, 0.5);  // owner-supplied
    OutLib(1, At(3, 7), "M2", 3, 5);
    OutLib(2, At(3, 8), "M2", 1, 5, 1);
    CountLine(At(3, 9), "M3", 10, 12, 3);
    CountLine(At(3, 9), "M3", 12, 10, 3);
    InLib(1, At(3, 9), "M4", 1, 1);    // outside the category tree
    InLib(1, At(4, 1, 0), "M3", 9, 9); // after the period: not in it

    TDataSet table;
    TRptSFCReceipt report({&table});
    report.DbOp = &op;
    const struct {
        int level;
        const char *type;
        QStringList numbers;
    } cases[] = {
        {-1, "", {"N-1", "钢材小计", "N-2", "螺纹小计", "N-3", "水泥小计", "合计"}},
        {1, "", {"N-1", "N-2", "钢材小计", "N-3", "水泥小计", "合计"}},
        {2, "", {"N-2", "螺纹小计", "合计"}},
        {-1, "水泥", {"N-3", "水泥小计", "合计"}},
        {3, "", {}}, // the tree is not that deep: no group, no line
    };
    for (const auto &c : cases) {
        TRptSearchInfo info = Conditions(QDate(2026, 3, 1), QDate(2026, 3, 31));
        info.TypeLevel = c.level;
        info.ResType = QString::fromUtf8(c.type);
        ASSERT_TRUE(report.CheckConditions(info));
        ASSERT_TRUE(report.FillData());
        QStringList numbers;
        QHash<QString, int> at;
        for (table.First(); !table.Eof(); table.Next()) {
            numbers << Text(table, "编号");
            at.insert(Text(table, "编号"), table.RecNo());
        }
        EXPECT_EQ(numbers, c.numbers) << c.level << c.type;
        if (numbers.isEmpty())
            continue;
        // the total adds up the material lines listed
        for (const char *field : {"BQ入库数量", "BQ盘盈金额", "BQ出库数量", "ZSQ入库金额"}) {
            double sum = 0;
            for (table.First(); !table.Eof(); table.Next())
                if (Text(table, "类型") == QStringLiteral("材料"))
                    sum += Num(table, field);
            table.SetRecNo(at.value(QStringLiteral("合计")));
            EXPECT_EQ(Num(table, field), sum) << c.level << field;
        }
    }

    // the kinds of each material, before and within March
    TRptSearchInfo info = Conditions(QDate(2026, 3, 1), QDate(2026, 3, 31));
    ASSERT_TRUE(report.CheckConditions(info));
    ASSERT_TRUE(report.FillData());
    const struct {
        const char *number, *field;
        double value;
    } figures[] = {
        {"N-1", "ZSQ入库数量", 10},   {"N-1", "ZSQ入库金额", 50},     {"N-1", "BQ入库数量", 5},
        {"N-1", "BQ入库金额", 10},    {"N-1", "BQ退货数量", 10},      {"N-1", "BQ退货金额", 50},
        {"N-1", "BQ甲供退货数量", 1}, {"N-1", "BQ甲供退货金额", 4},   {"N-2", "BQ出库数量", 3},
        {"N-2", "BQ甲供返料数量", 1}, {"N-2", "BQ返料数量", 0},       {"N-3", "BQ盘盈数量", 2},
        {"N-3", "BQ盘盈金额", 6},     {"N-3", "BQ盘亏数量", 2},       {"N-3", "BQ盘亏金额", 6},
        {"N-3", "BQ入库数量", 0},     {"钢材小计", "BQ退货金额", 50}, {"合计", "BQ盘盈数量", 2},
    };
    for (const auto &f : figures) {
        ASSERT_TRUE(table.Locate(QStringLiteral("编号"), QString::fromUtf8(f.number))) << f.number;
        EXPECT_EQ(Num(table, f.field), f.value) << f.number << " " << f.field;
    }
    EXPECT_FALSE(table.Locate(QStringLiteral("编号"), QStringLiteral("N-4")));

    // no project chosen: the run is refused with a hint
    info.ProName.clear();
    EXPECT_FALSE(report.CheckConditions(info));
    EXPECT_EQ(messages.presenter().Texts().value(0), QStringLiteral("请选择项目！"));
}

TEST_P(RptStockReportsTest, TheCustodyCardRunsItsBalanceThroughMonthsToTheCumulativeLine)
{
    InLib(1, At(1, 5), "M1", 10, 5);
    InLib(1, At(1, 20), "M1", 5, 2, 1);
    OutLib(1, At(2, 3), "M1", 4, 5);
    InLib(1, At(2, 4), "M2", 1, 1); // moved, but never in batch stock: no card
    Batch("M1", 11, 40.0 / 11);

    TDataSet materials, cards;
    TRptBGZReceipt report({&materials, &cards});
    report.DbOp = &op;
    // the lines of one card: 日期 类型 入库数量 入库单价 出库数量 出库单价 结存数量 结存单价 ("-" for empty)
    const auto card = [&](const TRptSearchInfo &info) {
        EXPECT_TRUE(report.CheckConditions(info));
        EXPECT_TRUE(report.FillData());
        QStringList lines;
        const auto v = [&](const char *f) {
            return Null(cards, f) ? QStringLiteral("-") : QString::number(Num(cards, f), 'g', 6);
        };
        for (cards.First(); !cards.Eof(); cards.Next())
            lines << QStringList{Text(cards, "日期"), Text(cards, "类型"), v("入库数量"), v("入库单价"), v("出库数量"),
                                 v("出库单价"),       v("结存数量"),       v("结存金额"), v("结存单价")}
                         .join(QLatin1Char(' '));
        return lines;
    };
    const QStringList all = card(Conditions(QDate(2026, 2, 1), QDate(2026, 2, 28), false));
    EXPECT_EQ(materials.RecordCount(), 1);
    EXPECT_EQ(Text(materials, "名称"), QStringLiteral("甲"));
    EXPECT_EQ(all, (QStringList{
                       "2026-01-05 入库 10 5 - - 10 50 -",
                       "2026-01-20 甲供入库 5 2 - - 15 60 -",
                       "月计  15 4 0 - 15 60 -",
                       "2026-02-03 出库 - - 4 5 11 40 -",
                       "月计  0 - 4 5 11 40 -",
                       "累计  15 4 4 5 11 40 3.63636",
                   }));
    const QStringList february = card(Conditions(QDate(2026, 2, 1), QDate(2026, 2, 28)));
    EXPECT_EQ(february, (QStringList{
                            "上期汇总  15 4 0 0 15 60 4",
                            "2026-02-03 出库 - - 4 5 11 40 -",
                            "月计  0 - 4 5 11 40 -",
                            "累计  15 4 4 5 11 40 3.63636",
                        }));
    // a period without movements: the opening line only
    EXPECT_EQ(card(Conditions(QDate(2026, 3, 1), QDate(2026, 3, 31))), QStringList{"上期汇总  15 4 4 5 11 40 3.63636"});
    TRptSearchInfo other = Conditions(QDate(2026, 2, 1), QDate(2026, 2, 28), false);
    other.ResNo = QStringLiteral("N-2");
    EXPECT_TRUE(card(other).isEmpty());
    EXPECT_EQ(materials.RecordCount(), 0);

    // a second stocked material; with the period, one picked by number and the other by name: each run has the
    // picked material's card only, opening with its own balance before the period
    InLib(1, At(1, 10), "M3", 8, 3);
    OutLib(1, At(2, 10), "M3", 2, 3);
    Batch("M3", 6, 3);
    TRptSearchInfo byNo = Conditions(QDate(2026, 2, 1), QDate(2026, 2, 28));
    byNo.ResNo = QStringLiteral("N-1");
    EXPECT_EQ(card(byNo), february);
    EXPECT_EQ(materials.RecordCount(), 1);
    EXPECT_EQ(Text(materials, "名称"), QStringLiteral("甲"));
    TRptSearchInfo byName = Conditions(QDate(2026, 2, 1), QDate(2026, 2, 28));
    byName.ResName = QStringLiteral("丙");
    EXPECT_EQ(card(byName), (QStringList{
                                "上期汇总  8 3 0 0 8 24 3",
                                "2026-02-10 出库 - - 2 3 6 18 -",
                                "月计  0 - 2 3 6 18 -",
                                "累计  8 3 2 3 6 18 3",
                            }));
    EXPECT_EQ(materials.RecordCount(), 1);
    EXPECT_EQ(Text(materials, "名称"), QStringLiteral("丙"));
}

// The cards are built from lines read as they come; "取消" reaching the run while the cards are being built stops the
// read and leaves neither the materials already written nor any card behind, and the next run gives every card.
TEST_P(RptStockReportsTest, ACustodyRunStoppedWhileItsLinesStreamLeavesNoHalfReport)
{
    // enough lines for several batches of the read
    constexpr int kLines = 3000;
    op.BeginTrans();
    for (int i = 0; i < kLines; ++i)
        InLib(1, At(1 + i % 12, 1 + i % 28), i % 2 ? "M1" : "M3", 1, 2);
    op.CommitTrans();
    Batch("M1", kLines / 2, 2);
    Batch("M3", kLines / 2, 2);

    TDataSet materials, cards;
    TRptBGZReceipt report({&materials, &cards});
    report.DbOp = &op;
    TRunCancel cancel;
    report.Cancel = &cancel;
    const TRptSearchInfo info = Conditions(QDate(2026, 1, 1), QDate(2026, 12, 31), false);
    ASSERT_TRUE(report.CheckConditions(info));
    // the stop (the run's 取消) comes once the materials are written, while the lines are being pulled into the cards
    auto run = std::make_unique<toolkit::TLongRun>(QStringLiteral("保管账"));
    run->OnCancel = [&cancel] { cancel.Request(); };
    QTimer stop;
    stop.setInterval(0);
    QObject::connect(&stop, &QTimer::timeout, [&] {
        if (materials.RecordCount() > 0 && !run->Cancelled())
            run->Window()->btnCancel->click();
    });
    stop.start();
    EXPECT_THROW(report.FillData(), ERunCancelled);
    stop.stop();
    run.reset();
    EXPECT_TRUE(cancel.Requested());
    EXPECT_EQ(materials.RecordCount(), 0);
    EXPECT_EQ(cards.RecordCount(), 0);

    cancel.Reset();
    ASSERT_TRUE(report.FillData());
    EXPECT_EQ(materials.RecordCount(), 2);
    int lines = 0;
    double last = 0;
    for (cards.First(); !cards.Eof(); cards.Next()) {
        if (!Text(cards, "类型").isEmpty())
            ++lines;
        if (Text(cards, "日期") == QStringLiteral("累计"))
            last += Num(cards, "结存数量");
    }
    EXPECT_EQ(lines, kLines);
    EXPECT_EQ(last, kLines); // each card ends at its stock
}

TEST_P(RptStockReportsTest, TheMoneySummaryShowsFeesAndReturnsAndLeavesOutAProjectWithNothing)
{
    InLib(1, At(3, 1), "M1", 100, 10, 0, 1, 1050.0); // lines 1,000, document 1,050: fees 50
    InLib(2, At(3, 2), "M1", 10, 5, 0, 0.9);
    OutLib(1, At(3, 3), "M1", 20, 10);
    Batch("M1", 70, 10);
    Batch("M2", 1, 3, "P1");
    Batch("M2", -1, 3, "P1"); // a stock that nets to nothing

    TDataSet table;
    TRptProjectSum report({&table});
    report.DbOp = &op;
    TRptSearchInfo info; // no project: every project
    ASSERT_TRUE(report.CheckConditions(info));
    ASSERT_TRUE(report.FillData());
    ASSERT_EQ(table.RecordCount(), 1);
    table.First();
    EXPECT_EQ(Text(table, "工程编号"), QStringLiteral("P0"));
    EXPECT_EQ(Text(table, "序号"), QStringLiteral("1"));
    const struct {
        const char *field;
        double value;
    } figures[] = {{"入库总金额", 1000}, {"入库其他费用", 50}, {"退货总金额", 50},  {"退货折扣差", 5},
                   {"出库总金额", 200},  {"库存总金额", 700},  {"耗料总金额", 200}, {"本段供货金额", 955}};
    for (const auto &f : figures)
        EXPECT_NEAR(Num(table, f.field), f.value, 1e-9) << f.field;
    EXPECT_TRUE(Null(table, "预算总金额"));
}

INSTANTIATE_TEST_SUITE_P(Backends, RptStockReportsTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
