// Commands of the main window that print and repair: "材料明细账打印" (the material ledger of the open project),
// the external reports of "外挂报表", and the depot stock form's "重算库存" with the rebuilds' messages and log
// rows.
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoObject.h"
#include "StockWalk.h"
#include "platform/core/MessagePresenter.h"
#include "shell/MainForm.h"
#include "stock/info/StockMatInfoForm.h"
#include "support/ProgramFixtureExtras.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>

using namespace senvara;
using testenv::TestProgram;
using Seed = testenv::TestProgram::Seed;

namespace {

class ReportsAndRebuilds : public testenv::ProgramFixture {
protected:
    // Rebar 5 and cement 4 received into the seeded depot; then both summary tables spoiled as a faulty client
    // could leave them: the rebar's quantity wrong, the cement's row gone, a row of round bar never received.
    void ReceiveAndSpoilTheSummaries()
    {
        TestProgram &p = app();
        ASSERT_FALSE(testenv::EnterStockIn(p, Seed::Rebar, QStringLiteral("5")).isEmpty());
        ASSERT_FALSE(testenv::EnterStockIn(p, Seed::Cement, QStringLiteral("4")).isEmpty());
        ASSERT_EQ(Summaries(), Expected());
        const QString rebar = p.MaterialId(Seed::Rebar), cement = p.MaterialId(Seed::Cement);
        const QString roundBar = p.MaterialId(Seed::RoundBar);
        for (const char *table : {"tbStock", "tbProStock"}) {
            const QString t = QString::fromLatin1(table);
            ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE ") + t + QStringLiteral(" SET QUANTITY=? WHERE RESID=?"),
                                       {99.0, rebar}));
            ASSERT_TRUE(
                p.Db().ExecSQL(QStringLiteral("DELETE FROM ") + t + QStringLiteral(" WHERE RESID=?"), {cement}));
        }
        ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("INSERT INTO tbStock (ID, RESID, QUANTITY, LIBNO) VALUES (?,?,?,?)"),
                                   {db::NewObjectID(), roundBar, 7.0, Seed::Depot}));
        ASSERT_TRUE(p.Db().ExecSQL(
            QStringLiteral("INSERT INTO tbProStock (ID, RESID, QUANTITY, LIBNO, PRONO) VALUES (?,?,?,?,?)"),
            {db::NewObjectID(), roundBar, 7.0, Seed::Depot, Seed::ProNo}));
        ASSERT_NE(Summaries(), Expected());
    }
    // Every row of both summary tables as "table place material quantity", sorted.
    QStringList Summaries() const
    {
        QStringList rows;
        for (const auto &r : app().Rows(QStringLiteral("SELECT LIBNO, RESID, QUANTITY FROM tbStock")))
            rows << QStringLiteral("tbStock %1 %2 %3").arg(r[0].toString(), r[1].toString()).arg(r[2].toDouble());
        for (const auto &r : app().Rows(QStringLiteral("SELECT PRONO, LIBNO, RESID, QUANTITY FROM tbProStock")))
            rows << QStringLiteral("tbProStock %1/%2 %3 %4")
                        .arg(r[0].toString(), r[1].toString(), r[2].toString())
                        .arg(r[3].toDouble());
        rows.sort();
        return rows;
    }
    QStringList Expected() const
    {
        const QString rebar = app().MaterialId(Seed::Rebar), cement = app().MaterialId(Seed::Cement);
        QStringList rows{QStringLiteral("tbStock %1 %2 5").arg(Seed::Depot, rebar),
                         QStringLiteral("tbStock %1 %2 4").arg(Seed::Depot, cement),
                         QStringLiteral("tbProStock %1/%2 %3 5").arg(Seed::ProNo, Seed::Depot, rebar),
                         QStringLiteral("tbProStock %1/%2 %3 4").arg(Seed::ProNo, Seed::Depot, cement)};
        rows.sort();
        return rows;
    }
};

TEST_P(ReportsAndRebuilds, TheMaterialLedgerPrintsFromTheMainWindow)
{
    TestProgram &p = app();
    ASSERT_FALSE(testenv::EnterStockIn(p, Seed::Rebar, QStringLiteral("12.5")).isEmpty());
    const testenv::PrintedPages printed = p.Print(&p.Window(), QStringLiteral("材料明细账打印"));
    ASSERT_TRUE(printed.printed) << p.DialogsSeen().join('|').toStdString() << p.MessageTexts().join('|').toStdString();
    EXPECT_TRUE(printed.text.contains(QStringLiteral("螺纹钢"))) << printed.text.toStdString();
    EXPECT_TRUE(printed.text.contains(QStringLiteral("12.5"))) << printed.text.toStdString();
}

// "外挂报表" lists the reports of "Report/外挂.ini"; one chosen runs for the project picked then.
TEST_P(ReportsAndRebuilds, TheExternalReportsRunForTheProjectPicked)
{
    TestProgram &p = app();
    const QString number = testenv::EnterStockIn(p, Seed::Rebar, QStringLiteral("7"));
    ASSERT_FALSE(number.isEmpty());
    QDir().mkpath(p.AppDir() + QStringLiteral("/Report"));
    QFile ini(p.AppDir() + QStringLiteral("/Report/外挂.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[Info]\ncount=1\n[1]\nName=工程入库清单\nFileName=\nMaster=SELECT INLIBNO AS 入库单号, "
                             "INLIBNAME AS 单据名称 FROM tbInLib WHERE PRONO=%s\nDetail=\n")
                  .toUtf8());
    ini.close();

    ASSERT_TRUE(p.RunMain(QStringLiteral("外挂报表")));
    testenv::AnswerProjectPicker(p, Seed::ProName);
    const testenv::PrintedPages printed = p.Print(&p.Window(), QStringLiteral("工程入库清单"));
    ASSERT_TRUE(printed.printed) << p.DialogsSeen().join('|').toStdString() << p.MessageTexts().join('|').toStdString();
    EXPECT_TRUE(printed.text.contains(number)) << printed.text.toStdString();
    for (QMenu *menu : p.Window().findChildren<QMenu *>(QStringLiteral("ExternalReports")))
        menu->hide();
}

// The statements of "外挂.ini" are the site's own text, run by whoever may reach the menu: they only read. A detail
// that deletes, a deletion hidden in a query and a second statement behind a query each stop their report with an
// error, print nothing and leave the stock-ins as they were; a user without the page's right sees no menu.
TEST_P(ReportsAndRebuilds, ExternalReportsOnlyReadAndNeedThePagesRight)
{
    TestProgram &p = app();
    const QString number = testenv::EnterStockIn(p, Seed::Rebar, QStringLiteral("7"));
    ASSERT_FALSE(number.isEmpty());
    const struct {
        const char *name, *master, *detail;
    } reports[] = {
        {"删除明细", "SELECT INLIBNO FROM tbInLib WHERE PRONO=%s", "DELETE FROM tbInLib WHERE PRONO=%s"},
        {"查询中删除", "SELECT INLIBNO FROM tbInLib WHERE PRONO=%s",
         "WITH D AS (DELETE FROM tbInLib WHERE PRONO=%s RETURNING INLIBNO) SELECT INLIBNO FROM D"},
        {"查询后删除", "SELECT INLIBNO FROM tbInLib WHERE PRONO=%s; DELETE FROM tbInLib", ""},
        {"查询中改名", "SELECT INLIBNO FROM tbInLib WHERE PRONO=%s",
         "WITH U AS (UPDATE tbInLib SET INLIBNAME='x' RETURNING INLIBNO) SELECT INLIBNO FROM U"},
    };
    QDir().mkpath(p.AppDir() + QStringLiteral("/Report"));
    QFile ini(p.AppDir() + QStringLiteral("/Report/外挂.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    QString text = QStringLiteral("[Info]\ncount=%1\n").arg(std::size(reports));
    for (size_t i = 0; i < std::size(reports); ++i)
        text += QStringLiteral("[%1]\nName=%2\nFileName=\nMaster=%3\nDetail=%4\n")
                    .arg(i + 1)
                    .arg(QString::fromUtf8(reports[i].name), QString::fromUtf8(reports[i].master),
                         QString::fromUtf8(reports[i].detail));
    ini.write(text.toUtf8());
    ini.close();
    const auto stored = [&p] {
        return p.Rows(QStringLiteral("SELECT INLIBNO, INLIBNAME FROM tbInLib WHERE PRONO=?"), {Seed::ProNo});
    };
    const auto before = stored();
    ASSERT_EQ(before.size(), 1);

    for (const auto &report : reports) {
        SCOPED_TRACE(report.name);
        p.Messages().Clear();
        ASSERT_TRUE(p.RunMain(QStringLiteral("外挂报表")));
        testenv::AnswerProjectPicker(p, Seed::ProName);
        const testenv::PrintedPages printed = p.Print(&p.Window(), QString::fromUtf8(report.name));
        EXPECT_FALSE(printed.printed);
        // the report stops before its preview: none comes to be printed
        p.ForgetAnswers(QStringLiteral("TReportPreviewForm"));
        EXPECT_FALSE(p.MessageTexts().isEmpty()); // the report's error
        EXPECT_EQ(stored(), before);
        for (QMenu *menu : p.Window().findChildren<QMenu *>(QStringLiteral("ExternalReports")))
            menu->hide();
    }
    EXPECT_TRUE(p.LedgerConsistent());

    // the menu belongs to its page: without the page's right there is none to run
    QStringList codes = p.EveryRight().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    codes.removeAll(QStringLiteral("140"));
    p.SetRights(codes.join(QLatin1Char(';')) + QLatin1Char(';'));
    EXPECT_NE(p.MainCommand(QStringLiteral("外挂报表")), testenv::CommandState::Enabled);
}

// "重算库存": the recalculation, then the rebuilds of depot and project stock, each telling its outcome and
// leaving its log row; the spoiled summary rows (a wrong quantity, a missing row, a row without stock) are the
// batches' sums again; the program goes on and the ledger holds.
TEST_P(ReportsAndRebuilds, TheRecalculationRebuildsTheStockWithItsMessagesAndLogRows)
{
    TestProgram &p = app();
    ASSERT_NO_FATAL_FAILURE(ReceiveAndSpoilTheSummaries());
    auto *form = p.OpenTab<stockinfo::TStockMatInfoForm>(QStringLiteral("仓库库存信息"));
    ASSERT_NE(form, nullptr);
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("重算库存")));
    const QStringList texts = p.MessageTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("完成!"))) << texts.join('|').toStdString();
    EXPECT_EQ(texts.count(QStringLiteral("成功!")), 2) << texts.join('|').toStdString();
    for (const char *row : {"重算批次库存", "重算库存", "重算工程库存"})
        EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM TBSYSLOG WHERE DOCNO=? AND OPTYPE=? AND OPCONTENT=?"),
                          {QString::fromUtf8(row), QString::fromUtf8(row), QString::fromUtf8(row)})
                      .toInt(),
                  1)
            << row;
    EXPECT_EQ(Summaries(), Expected());
    EXPECT_TRUE(p.LedgerConsistent());
    // the program goes on: the same command runs again over the mended rows and changes nothing
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("重算库存")));
    EXPECT_TRUE(p.MessageTexts().contains(QStringLiteral("完成!"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(Summaries(), Expected());
}

// "指定重算库存" for the project picked: the recalculation of that project, then the rebuild of each of its depots
// and of its project stock, each telling its outcome; the spoiled rows of that project and depot are right again.
TEST_P(ReportsAndRebuilds, TheRecalculationOfOneProjectRebuildsItsDepotsAndItsStock)
{
    TestProgram &p = app();
    ASSERT_NO_FATAL_FAILURE(ReceiveAndSpoilTheSummaries());
    // a spoiled row of 二号楼 in its own depot: the recalculation of 一号楼 leaves it alone
    const QString other =
        QStringLiteral("tbProStock %1/%2 %3 3").arg(Seed::OtherProNo, Seed::OtherDepot, p.MaterialId(Seed::RoundBar));
    ASSERT_TRUE(
        p.Db().ExecSQL(QStringLiteral("INSERT INTO tbProStock (ID, RESID, QUANTITY, LIBNO, PRONO) VALUES (?,?,?,?,?)"),
                       {db::NewObjectID(), p.MaterialId(Seed::RoundBar), 3.0, Seed::OtherDepot, Seed::OtherProNo}));
    auto *form = p.OpenTab<stockinfo::TStockMatInfoForm>(QStringLiteral("仓库库存信息"));
    ASSERT_NE(form, nullptr);
    p.Messages().Clear();
    testenv::AnswerProjectPicker(p, Seed::ProName);
    ASSERT_TRUE(p.Click(form, QStringLiteral("指定重算库存")));
    const QStringList texts = p.MessageTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("完成!"))) << texts.join('|').toStdString();
    EXPECT_EQ(texts.count(QStringLiteral("成功!")), 2) << texts.join('|').toStdString(); // its one depot, its stock
    QStringList expected = Expected();
    expected << other;
    expected.sort();
    EXPECT_EQ(Summaries(), expected);
    // without the other project's spoiled row the ledger holds
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("DELETE FROM tbProStock WHERE PRONO=?"), {Seed::OtherProNo}));
    EXPECT_TRUE(p.LedgerConsistent());
}

// "入库转化到批次库存" (库存管理): a stock-in line stored without a batch of its own gets one and the batch stock
// follows it; asked first ("no" changes nothing), then told "成功!" with its log row. An issue stored on the default
// batch (as issues of such stock-ins were) moves with it: the user finds the issue line on the new batch, the new
// batch holding what is left of the receipt (6 received, 2 issued: 4) and the default batch at 0 rather than
// owing what it gave; every total is what it was.
TEST_P(ReportsAndRebuilds, TheConversionGivesAStockInLineWithoutABatchItsBatch)
{
    TestProgram &p = app();
    const QString number = testenv::EnterStockIn(p, Seed::Rebar, QStringLiteral("6"));
    ASSERT_FALSE(number.isEmpty());
    p.SetRights(programtest::ClerkRights(p));
    const QString issue = programtest::EnterDocument(p, programtest::Walk(programtest::TDocModule::Issue), Seed::Rebar,
                                                     QStringLiteral("2"));
    ASSERT_FALSE(issue.isEmpty());
    const QString rebar = p.MaterialId(Seed::Rebar);
    const auto batchOfLine = [&] {
        return p.Value(QStringLiteral("SELECT BATCHNO FROM tbInLibDetail WHERE INLIBNO=?"), {number}).toString();
    };
    const auto batchStock = [&](const QString &batch) {
        return p
            .Value(QStringLiteral("SELECT SUM(QUANTITY) FROM tbBatchStock WHERE PRONO=? AND RESID=? AND BATCHNO=?"),
                   {Seed::ProNo, rebar, batch})
            .toDouble();
    };
    const auto totals = [&] {
        QStringList t;
        for (const char *table : {"tbBatchStock", "tbStock", "tbProStock"})
            t << QString::number(p.Value(QStringLiteral("SELECT SUM(QUANTITY) FROM ") + QString::fromLatin1(table) +
                                             QStringLiteral(" WHERE RESID=? AND LIBNO=?"),
                                         {rebar, Seed::Depot})
                                     .toDouble());
        return t;
    };
    const QStringList before = totals();
    ASSERT_EQ(before, (QStringList{QStringLiteral("4"), QStringLiteral("4"), QStringLiteral("4")}));
    // the lines as stock-ins and their issues were stored before they had batches
    const QString defaultBatch = QStringLiteral("10000000000");
    ASSERT_TRUE(
        p.Db().ExecSQL(QStringLiteral("UPDATE tbInLibDetail SET BATCHNO=? WHERE INLIBNO=?"), {QString(), number}));
    ASSERT_TRUE(
        p.Db().ExecSQL(QStringLiteral("UPDATE tbOutLibDetail SET BATCHNO=? WHERE OUTLIBNO=?"), {defaultBatch, issue}));

    p.Messages().Clear();
    p.Messages().QueueButton(platform::mrNo);
    ASSERT_TRUE(p.RunMain(QStringLiteral("入库转化到批次库存")));
    EXPECT_TRUE(batchOfLine().isEmpty());
    EXPECT_FALSE(p.Messages().HasText(QStringLiteral("成功!")));

    p.Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(p.RunMain(QStringLiteral("入库转化到批次库存")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("成功!"))) << p.MessageTexts().join('|').toStdString();
    const QString batch = batchOfLine();
    EXPECT_FALSE(batch.trimmed().isEmpty());
    EXPECT_NE(batch, defaultBatch);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT BATCHNO FROM tbOutLibDetail WHERE OUTLIBNO=?"), {issue}).toString(),
              batch);
    EXPECT_DOUBLE_EQ(batchStock(batch), 4);
    EXPECT_DOUBLE_EQ(batchStock(defaultBatch), 0);
    EXPECT_EQ(totals(), before);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM TBSYSLOG WHERE DOCNO=? AND OPCONTENT=?"),
                      {QStringLiteral("入库转化到批次库存"), QStringLiteral("转化入库单1张")})
                  .toInt(),
              1);
    EXPECT_TRUE(p.LedgerConsistent());
}

INSTANTIATE_TEST_SUITE_P(Backends, ReportsAndRebuilds, testenv::AllBackends(), testenv::BackendName);

} // namespace
