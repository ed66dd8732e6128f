// The stock information windows of the running program over stock the ledger's own movement kinds posted: the
// journal's totals count what went out against what came in, and a stock list summed over depots says where the
// material lies and when its stock last changed (the administrator holds every right, so the depot form sums
// the depots ticked under "勾选仓库库存").
#include "DB/Engine/Transaction.h"
#include "ledger/MovementKinds.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/sheet/SheetReader.h"
#include "platform/sheet/Workbook.h"
#include "stock/info/StockMatInfoForm.h"
#include "stock/info/StockMatInfoMan.h"
#include "support/ProgramFixture.h"

#include <QDate>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace senvara;
using testenv::ProgramFixture;
using Seed = testenv::TestProgram::Seed;

namespace {

class StockInfo : public ProgramFixture {
protected:
    // One movement of a kind the program's modules registered, posted by the ledger's rule in its own transaction.
    void Post(const QString &kind, const QString &proNo, const QString &depot, const QString &resNo, double qty,
              double price, const QString &recNo)
    {
        const std::optional<ledger::TMovementKind> k = ledger::FindMovementKind(kind);
        ASSERT_TRUE(k) << kind.toStdString();
        ledger::TMovement m;
        m.ProNo = proNo;
        m.LibNo = depot;
        m.ResID = app().MaterialId(resNo);
        m.BatchNo = QStringLiteral("B-") + recNo;
        m.Quantity = qty;
        m.Price = price;
        m.OpDate = QDateTime(QDate(2026, 3, 1), QTime(8, 0).addSecs(60 * m_posted++)); // in the order posted
        m.RecNo = recNo;
        ASSERT_TRUE(db::RunInTransaction(app().Db(), [&] { return ledger::PostMovement(app().Db(), *k, m); }))
            << kind.toStdString();
    }
    int m_posted = 0;
    // The open tab's form focused on the first left-hand row (depth first) whose number or name reads text, the
    // top-level rows numbered in checked ticked first.
    stockinfo::TStockMatInfoForm *OpenOn(const QString &tab, const QString &text, const QStringList &checked = {})
    {
        auto *form = app().OpenTab<stockinfo::TStockMatInfoForm>(tab);
        if (!form)
            return nullptr;
        platform::TdxTreeList *left = form->tlLeftList;
        for (int i = 0; i < left->count(); ++i)
            if (checked.contains(left->item(i)->text(stockinfo::lcNumber)))
                left->item(i)->setValue(stockinfo::lcCheck, true);
        platform::TdxTreeListNode *row = nullptr;
        left->forEachNode([&](platform::TdxTreeListNode *node) {
            if (!row && (node->text(stockinfo::lcNumber) == text || node->text(stockinfo::lcName) == text))
                row = node;
        });
        EXPECT_NE(row, nullptr) << text.toStdString();
        if (row && left->focusedNode() == row) // focused by the activation: the change of row lists it again
            testenv::TestProgram::Choose(left, left->item(left->count() - 1));
        testenv::TestProgram::Choose(left, row);
        return form;
    }
    static QString Footer(platform::TdxTreeList *grid, const QString &caption)
    {
        return grid->footerText(testenv::TestProgram::Column(grid, caption));
    }
    // The stock list's row of a material number.
    static int Row(platform::TdxTreeList *grid, const QString &resNo)
    {
        for (int i = 0; i < grid->count(); ++i)
            if (testenv::TestProgram::Cell(grid, i, QStringLiteral("编号")) == resNo)
                return i;
        return -1;
    }
};

TEST_P(StockInfo, JournalTotalsCountWhatWentOutAgainstWhatCameIn)
{
    Post(QStringLiteral("入库"), Seed::ProNo, Seed::Depot, Seed::Rebar, 100, 4000, QStringLiteral("RK001"));
    Post(QStringLiteral("领料"), Seed::ProNo, Seed::Depot, Seed::Rebar, 30, 4000, QStringLiteral("LL001"));
    Post(QStringLiteral("调拨出库"), Seed::ProNo, Seed::Depot, Seed::Rebar, 10, 4000, QStringLiteral("DB001"));
    Post(QStringLiteral("返料"), Seed::ProNo, Seed::Depot, Seed::Rebar, 5, 4000, QStringLiteral("FL001"));
    // Every row shows its quantity as the document has it; the totals are what is left.
    struct Case {
        const char *tab;
        QString row;
    } cases[] = {{"仓库库存信息", Seed::Depot}, {"工程库存信息", Seed::ProNo}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tab);
        stockinfo::TStockMatInfoForm *form = OpenOn(QString::fromUtf8(c.tab), c.row);
        ASSERT_NE(form, nullptr);
        testenv::TestProgram::Choose(form->pgcSearch, form->tsSearchRunAccount);
        testenv::TestProgram::Press(form->btnRunSearch);
        ASSERT_EQ(form->tlRunAccount->count(), 4);
        QStringList shown;
        for (int i = 0; i < 4; ++i)
            shown << testenv::TestProgram::Cell(form->tlRunAccount, i, QStringLiteral("数量"));
        EXPECT_EQ(shown, (QStringList{QStringLiteral("100.000"), QStringLiteral("30.000"), QStringLiteral("10.000"),
                                      QStringLiteral("5.000")}));
        EXPECT_EQ(Footer(form->tlRunAccount, QStringLiteral("数量")), QStringLiteral("65.000"));
        EXPECT_EQ(Footer(form->tlRunAccount, QStringLiteral("金额")), QStringLiteral("260000.000"));
        // The stock list agrees.
        testenv::TestProgram::Choose(form->pgcSearch, 0);
        const int rebar = Row(form->tlMatInfo, Seed::Rebar);
        ASSERT_GE(rebar, 0);
        EXPECT_EQ(testenv::TestProgram::Cell(form->tlMatInfo, rebar, QStringLiteral("数量")), QStringLiteral("65.000"));
        // its footer totals quantities and amounts; unit prices added up mean nothing, their footer stays blank
        EXPECT_EQ(Footer(form->tlMatInfo, QStringLiteral("数量")), QStringLiteral("65.000"));
        EXPECT_EQ(Footer(form->tlMatInfo, QStringLiteral("金额")), QStringLiteral("260000.000"));
        EXPECT_EQ(Footer(form->tlMatInfo, QStringLiteral("单价")), QString());
    }
}

TEST_P(StockInfo, SummedStockListsSayWhereTheMaterialLiesAndWhenItChanged)
{
    Post(QStringLiteral("入库"), Seed::ProNo, Seed::Depot, Seed::Rebar, 10, 4000, QStringLiteral("RK001"));
    Post(QStringLiteral("入库"), Seed::ProNo, Seed::OtherDepot, Seed::Rebar, 5, 4000, QStringLiteral("RK002"));
    Post(QStringLiteral("入库"), Seed::ProNo, Seed::Depot, Seed::Cement, 20, 450, QStringLiteral("RK003"));
    Post(QStringLiteral("领料"), Seed::ProNo, Seed::OtherDepot, Seed::Cement, 0, 450, QStringLiteral("LL001"));
    // The day the stock rows were last changed (the server's date of the postings).
    const QVariant stamp = app().Value(QStringLiteral("SELECT MAX(LASTDATE) FROM tbProStock"));
    const QString today = stamp.typeId() == QMetaType::QDateTime ? stamp.toDateTime().date().toString(Qt::ISODate)
                                                                 : stamp.toString().left(10);
    ASSERT_EQ(today.size(), 10);
    struct Case {
        const char *tab;
        QString row;
        QString rebarDepots, cementDepots;
        QStringList checked;
    } cases[] = {
        // the project, summed over its depots; the depot row under it; every depot of the depot form, summed
        {"工程库存信息", Seed::ProNo, Seed::DepotName + QStringLiteral("、") + Seed::OtherDepotName, Seed::DepotName},
        {"工程库存信息", Seed::OtherDepot, Seed::OtherDepotName, QString()},
        {"仓库库存信息",
         stockinfo::CheckedDepotsCaption(),
         Seed::DepotName + QStringLiteral("、") + Seed::OtherDepotName,
         Seed::DepotName,
         {Seed::Depot, Seed::OtherDepot}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.tab) + " " + c.row.toStdString());
        stockinfo::TStockMatInfoForm *form = OpenOn(QString::fromUtf8(c.tab), c.row, c.checked);
        ASSERT_NE(form, nullptr);
        platform::TdxTreeList *list = form->tlMatInfo;
        const int rebar = Row(list, Seed::Rebar);
        ASSERT_GE(rebar, 0);
        EXPECT_EQ(testenv::TestProgram::Cell(list, rebar, QStringLiteral("所属仓库")), c.rebarDepots);
        EXPECT_EQ(testenv::TestProgram::Cell(list, rebar, QStringLiteral("修改时间")), today);
        const int cement = Row(list, Seed::Cement);
        EXPECT_EQ(cement >= 0, !c.cementDepots.isEmpty());
        if (cement >= 0) { // the depot that holds none of it is not named
            EXPECT_EQ(testenv::TestProgram::Cell(list, cement, QStringLiteral("所属仓库")), c.cementDepots);
        }
    }
}

// 导出Excel of a stock list: its date column 修改时间 comes out as dates the spreadsheet reads as such (not as 0),
// and the totals row leaves it empty.
TEST_P(StockInfo, TheExportedStockListKeepsItsDatesAsDates)
{
    Post(QStringLiteral("入库"), Seed::ProNo, Seed::Depot, Seed::Rebar, 10, 4000, QStringLiteral("RK001"));
    Post(QStringLiteral("入库"), Seed::ProNo, Seed::Depot, Seed::Cement, 20, 450, QStringLiteral("RK002"));
    const QVariant stamp = app().Value(QStringLiteral("SELECT MAX(LASTDATE) FROM tbProStock"));
    const QDate today = stamp.typeId() == QMetaType::QDateTime
                            ? stamp.toDateTime().date()
                            : QDate::fromString(stamp.toString().left(10), Qt::ISODate);
    ASSERT_TRUE(today.isValid());
    stockinfo::TStockMatInfoForm *form = OpenOn(QStringLiteral("工程库存信息"), Seed::ProNo);
    ASSERT_NE(form, nullptr);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("工程库存.xlsx"));
    app().Messages().QueueFile(file);
    ASSERT_TRUE(app().Click(form, QStringLiteral("导出Excel")));
    platform::sheet::Workbook book;
    QString error;
    ASSERT_TRUE(platform::sheet::ReadWorkbook(file, book, &error)) << error.toStdString();
    const platform::sheet::Sheet &s = *book.active();
    int changed = -1; // the column of 修改时间 in the title row under the sheet's caption
    for (int col = 0; col < 64 && changed < 0; ++col)
        if (s.text(1, col) == QStringLiteral("修改时间"))
            changed = col;
    ASSERT_GE(changed, 0);
    // the two materials' rows hold dates; the totals row under them leaves the column empty
    int rows = 0;
    for (int row = 2; row < s.rowCount(); ++row) {
        SCOPED_TRACE(row);
        if (row == s.rowCount() - 1 && rows == 2) {
            EXPECT_EQ(s.cell(row, changed).type, platform::sheet::CellType::Empty) << "dates are not summed";
            continue;
        }
        ASSERT_EQ(s.cell(row, changed).type, platform::sheet::CellType::Date);
        EXPECT_EQ(s.cell(row, changed).dateTime().date(), today);
        ++rows;
    }
    EXPECT_EQ(rows, 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, StockInfo, testenv::AllBackends(), testenv::BackendName);

} // namespace
