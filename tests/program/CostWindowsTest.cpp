// The cost windows reached from the main window and driven as a user drives them, on the purchasing queries' stored
// documents (PurchaseQuerySeed.h) with a stock-in fee, a loss, a registration, a count whose batch stands in two
// batch-stock rows and the batch stock added; every figure against figures worked out here from the stored rows.
// "公司工程成本汇总" (成本分析汇总 -> 金额汇总): every amount of every row (a parent: its own documents and its
// sub-project's), over every date and over a period; a picked sub-project roots the tree and a name typed over drops
// it; a user sees only the projects whose RIGHTS name them whole; the popup's drill-downs hand the row's project to
// the category and per-material tabs, and a double-click on an amount opens that document module on the row's
// project.
// "材料成本查询" (成本分析汇总 -> 耗料成本): the three pages, the drill-downs from a project to its categories and from
// a category to its materials, the pickers of the criteria.
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoObject.h"
#include "DB/Engine/IoTable.h"
#include "PurchaseQuerySeed.h"
#include "QueryFixture.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "ledger/LedgerTables.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "settlement/CostAnalysisMatDetailForm.h"
#include "settlement/CostProjectSum.h"
#include "settlement/CostProjectSumForm.h"
#include "settlement/MaterialCostsForm.h"
#include "shell/DocumentMan.h"
#include "shell/WorkspaceModule.h"
#include "stock/count/CountTables.h"
#include "stock/count/MatRegTables.h"
#include "stock/transfer/LossTable.h"
#include "support/ProgramFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <array>
#include <cmath>

namespace testenv {
namespace {

using namespace senvara;
using namespace senvara::settlement;
using platform::TdxTreeList;
using platform::TdxTreeListNode;
using Seed = TestProgram::Seed;

const QString kTab = QStringLiteral("公司工程成本汇总");
const QString kSub = PurchaseQuerySeed::SubProNo;

// The purchasing seed and what the summary needs beside it: RK-01's fee of 120, a loss, a registration of the
// sub-project, a count of XM-01 (book 5, counted 3 at 4000) whose batch stands in two depots, and batch stock.
bool SeedSummary(TestProgram &app)
{
    if (!SeedPurchaseQueries(app))
        return false;
    db::TIntfDbOp *db = &app.Db();
    using db::TIoTable;
    const QString none = QStringLiteral("1=0");
    if (!(TIoTable::Create<transfer::TLossTable>(db)->Open(none) &&
          TIoTable::Create<transfer::TLossDetailTable>(db)->Open(none) &&
          TIoTable::Create<count::TMatRegTable>(db)->Open(none) &&
          TIoTable::Create<count::TMatRegDetailTable>(db)->Open(none) &&
          TIoTable::Create<count::TCheckTable>(db)->Open(none) &&
          TIoTable::Create<count::TCheckDetailTable>(db)->Open(none) &&
          TIoTable::Create<ledger::TBatchStockTable>(db)->Open(none))) {
        ADD_FAILURE() << "the document tables could not be opened";
        return false;
    }
    const QString rebar = app.MaterialId(Seed::Rebar), cement = app.MaterialId(Seed::Cement);
    const auto at = [](const char *text) {
        return db::TIntfDbOp::DateTimeParam(QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate));
    };
    const QList<std::pair<QString, QVariantList>> statements = {
        {"UPDATE tbInLib SET TOTALMONEY=12*3980*0.95+100*450+120 WHERE INLIBNO='RK-01'", {}},
        {"INSERT INTO tbLoss (ID,RECNO,PRONO,LOSSDATE) VALUES (?,'SH-01',?,?)",
         {db::NewObjectID(), Seed::ProNo, at("2026-03-26T09:00:00")}},
        {"INSERT INTO tbLossDetail (ID,RECNO,RESID,QUANTITY,PRICE,LIBNO) VALUES (?,'SH-01',?,1,4000,?)",
         {db::NewObjectID(), rebar, Seed::Depot}},
        {"INSERT INTO tbMatReg (ID,RECNO,PRONO,REGDATE) VALUES (?,'DJ-01',?,?)",
         {db::NewObjectID(), kSub, at("2026-03-02T09:00:00")}},
        {"INSERT INTO tbMatRegDetail (ID,RECNO,RESID,QUANTITY,PRICE,LIBNO) VALUES (?,'DJ-01',?,10,440,?)",
         {db::NewObjectID(), cement, Seed::Depot}},
        {"INSERT INTO tbCheck (ID,CHECKNO,PRONO,LIBNO,BEGINDATE) VALUES (?,'PD-01',?,?,?)",
         {db::NewObjectID(), Seed::ProNo, Seed::Depot, at("2026-03-27T09:00:00")}},
        {"INSERT INTO tbCheckDetail (ID,CHECKNO,RESID,STOCKNUM,INVENTORYNUM,AVGPRICE,BATCHNO) "
         "VALUES (?,'PD-01',?,5,3,4000,'PC-1')",
         {db::NewObjectID(), rebar}},
        {"INSERT INTO tbBatchStock (ID,PRONO,LIBNO,RESID,BATCHNO,QUANTITY,PRICE) VALUES (?,?,?,?,'PC-1',2,4000)",
         {db::NewObjectID(), Seed::ProNo, Seed::Depot, rebar}},
        {"INSERT INTO tbBatchStock (ID,PRONO,LIBNO,RESID,BATCHNO,QUANTITY,PRICE) VALUES (?,?,?,?,'PC-1',1,4000)",
         {db::NewObjectID(), Seed::ProNo, Seed::OtherDepot, rebar}},
        {"INSERT INTO tbBatchStock (ID,PRONO,LIBNO,RESID,BATCHNO,QUANTITY,PRICE) VALUES (?,?,?,?,'PC-2',20,440)",
         {db::NewObjectID(), kSub, Seed::Depot, cement}},
    };
    for (const auto &[sql, params] : statements) {
        try {
            if (!db->ExecSQL(sql, params)) {
                ADD_FAILURE() << sql.toStdString();
                return false;
            }
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
            return false;
        }
    }
    return true;
}

// ---- the figures worked out from the stored rows (every row read, the rules applied here) ----

// A project's amounts in the grid's column order (预算总金额 .. 本工程库存总金额), and whether a budget, plan and
// contract stand behind the first three.
struct Amounts {
    std::array<double, TProjectCosts::kFigures> value{};
    std::array<bool, 3> any{};
    double &operator[](TProjectSumColumn c) { return value[size_t(c - pcBudget)]; }
    double actual() const
    {
        const auto v = [this](TProjectSumColumn c) { return value[size_t(c - pcBudget)]; };
        return v(pcIssue) - v(pcReturnToStore) + v(pcLoss) - v(pcCount);
    }
    void add(const Amounts &other)
    {
        for (size_t i = 0; i < value.size(); ++i)
            value[i] += other.value[i];
        for (size_t i = 0; i < any.size(); ++i)
            any[i] = any[i] || other.any[i];
    }
};

Amounts Own(TestProgram &app, const QString &proNo, const QDate &begin, const QDate &end)
{
    const auto inPeriod = [&](const QVariant &date) {
        if (!begin.isValid())
            return true;
        const QDateTime t = date.toDateTime();
        return t >= QDateTime(begin, QTime(0, 0)) && t < QDateTime(end.addDays(1), QTime(0, 0));
    };
    Amounts a;
    // the lines of a document kind: header number, project, date, kind; line quantity, price, discount
    const auto lines = [&](const char *header, const char *detail, const char *key, const char *date,
                           const char *kind) {
        return app.Rows(QStringLiteral("SELECT A.%3, A.PRONO, A.%4, %5, B.QUANTITY, B.PRICE, %6 FROM %1 A JOIN %2 B ON "
                                       "B.%3=A.%3")
                            .arg(QLatin1String(header), QLatin1String(detail), QLatin1String(key), QLatin1String(date),
                                 QLatin1String(kind),
                                 QLatin1String(QByteArray(header) == "tbInLib" ? "B.DISCOUNT" : "1")));
    };
    struct Plain {
        const char *header, *detail, *key, *date, *kind;
        int wanted; // the kind column's value counted (-1: every line)
        TProjectSumColumn column;
    };
    const Plain plain[] = {
        {"tbBudgetPlan", "tbBudgetPlanDetail", "PLANNO", "OPERATORDATE", "0", -1, pcBudget},
        {"tbPurchasePlan", "tbPurchasePlanDetail", "PLANNO", "OPERATORDATE", "0", -1, pcPlan},
        {"tbPurchaseContract", "tbPurchaseContractDetail", "CONTRACTNO", "CONTRACTDATE", "0", -1, pcContract},
        {"tbInLib", "tbInLibDetail", "INLIBNO", "INLIBDATE", "A.KIND", 1, pcStockIn},
        {"tbInLib", "tbInLibDetail", "INLIBNO", "INLIBDATE", "A.KIND", 2, pcReturn},
        {"tbOutLib", "tbOutLibDetail", "OUTLIBNO", "OUTLIBDATE", "A.KIND", 1, pcIssue},
        {"tbOutLib", "tbOutLibDetail", "OUTLIBNO", "OUTLIBDATE", "A.KIND", 2, pcReturnToStore},
        {"tbLoss", "tbLossDetail", "RECNO", "LOSSDATE", "0", -1, pcLoss},
        {"tbAllocation", "tbAllocationDetail", "ALLOCATIONNO", "ALLOCATIONDATE", "A.RECKIND", 1, pcTransferOut},
        {"tbMatReg", "tbMatRegDetail", "RECNO", "REGDATE", "0", -1, pcRegistration},
    };
    QHash<QString, double> linesOfStockIn; // stock-in number -> its lines' value at their discount
    for (const Plain &p : plain)
        for (const QVariantList &r : lines(p.header, p.detail, p.key, p.date, p.kind)) {
            if (r[1].toString().trimmed() != proNo || !inPeriod(r[2]) || (p.wanted >= 0 && r[3].toInt() != p.wanted))
                continue;
            const double value = r[4].toDouble() * r[5].toDouble();
            const double discount = r[6].isNull() ? 1 : r[6].toDouble();
            a[p.column] += value;
            if (p.column <= pcContract)
                a.any[size_t(p.column - pcBudget)] = true;
            if (p.column == pcStockIn)
                linesOfStockIn[r[0].toString().trimmed()] += value * discount;
            if (p.column == pcReturn)
                a[pcReturnDiscount] += value * (1 - discount);
        }
    for (const QVariantList &h : app.Rows(QStringLiteral("SELECT INLIBNO, PRONO, INLIBDATE, TOTALMONEY FROM tbInLib "
                                                         "WHERE KIND=1 AND TOTALMONEY IS NOT NULL")))
        if (h[1].toString().trimmed() == proNo && inPeriod(h[2]))
            a[pcStockInFee] += h[3].toDouble() - linesOfStockIn.value(h[0].toString().trimmed());
    // transfers in once booked: received, or without a paired transfer out
    for (const QVariantList &r : app.Rows(QStringLiteral(
             "SELECT A.PRONO, A.ALLOCATIONDATE, A.RECEIVECONFIRM, A.RELATIONNO, B.QUANTITY, B.PRICE FROM tbAllocation "
             "A JOIN tbAllocationDetail B ON B.ALLOCATIONNO=A.ALLOCATIONNO WHERE A.RECKIND=2")))
        if (r[0].toString().trimmed() == proNo && inPeriod(r[1]) &&
            (r[2].toInt() == 1 || r[3].toString().trimmed().isEmpty()))
            a[pcTransferIn] += r[4].toDouble() * r[5].toDouble();
    // each count line once: found over less found short
    for (const QVariantList &r : app.Rows(QStringLiteral("SELECT A.PRONO, A.BEGINDATE, B.STOCKNUM, B.INVENTORYNUM, "
                                                         "B.AVGPRICE FROM tbCheck A JOIN tbCheckDetail B ON "
                                                         "B.CHECKNO=A.CHECKNO")))
        if (r[0].toString().trimmed() == proNo && inPeriod(r[1]))
            a[pcCount] += (r[3].toDouble() - r[2].toDouble()) * r[4].toDouble();
    double stockQty = 0;
    for (const QVariantList &r : app.Rows(QStringLiteral("SELECT PRONO, QUANTITY, PRICE FROM tbBatchStock")))
        if (r[0].toString().trimmed() == proNo) {
            stockQty += r[1].toDouble();
            a[pcStock] += r[1].toDouble() * r[2].toDouble();
        }
    if (std::abs(stockQty) < 1e-9)
        a[pcStock] = 0;
    return a;
}

// "number/number" paths of the grid's rows, depth first.
QStringList Paths(TdxTreeList *grid)
{
    QStringList paths;
    grid->forEachNode([&](TdxTreeListNode *node) {
        QString path = node->text(pcProNo);
        for (TdxTreeListNode *p = node->parent(); p; p = p->parent())
            path = p->text(pcProNo) + QLatin1Char('/') + path;
        paths << path;
    });
    return paths;
}

TdxTreeListNode *RowOf(TdxTreeList *grid, const QString &proNo)
{
    TdxTreeListNode *found = nullptr;
    grid->forEachNode([&](TdxTreeListNode *node) {
        if (!found && node->text(pcProNo) == proNo)
            found = node;
    });
    return found;
}

// Every amount cell of every row: its project's own amounts plus those of the rows below it.
void ExpectAmounts(TestProgram &app, TdxTreeList *grid, const QDate &begin, const QDate &end)
{
    std::function<Amounts(TdxTreeListNode *)> check = [&](TdxTreeListNode *node) {
        const QString proNo = node->text(pcProNo);
        SCOPED_TRACE(proNo.toStdString());
        Amounts total = Own(app, proNo, begin, end);
        for (int i = 0; i < node->count(); ++i)
            total.add(check(node->item(i)));
        for (int c = pcBudget; c <= pcStock; ++c) {
            const bool blank = c <= pcContract && !total.any[size_t(c - pcBudget)];
            EXPECT_EQ(node->text(c).toStdString(),
                      blank ? std::string() : Shown(total.value[size_t(c - pcBudget)]).toStdString())
                << grid->column(c)->caption().toStdString();
        }
        EXPECT_EQ(node->text(pcActualUse), Shown(total.actual()));
        return total;
    };
    for (int i = 0; i < grid->count(); ++i)
        check(grid->item(i));
}

class CostSummary : public SeededProgramFixture {
protected:
    CostSummary() : SeededProgramFixture(SeedSummary) {}
    TCostAnalysisProjectSumForm *Open() { return OpenForm<TCostAnalysisProjectSumForm>(kTab); }
    // 查询 of a cost window, which shows no message
    void Search(QWidget *form)
    {
        app().Messages().Clear();
        ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
        EXPECT_TRUE(app().MessageTexts().isEmpty()) << app().MessageTexts().join('\n').toStdString();
    }
};

TEST_P(CostSummary, EveryAmountOfEveryProjectFollowsTheStoredDocuments)
{
    auto *form = Open();
    ASSERT_NE(form, nullptr);
    TdxTreeList *grid = form->tlProjectSum;
    // no project picked: every project the user may see, a parent above its sub-project, 序号 from 1 per parent
    Search(form);
    ASSERT_EQ(Paths(grid), (QStringList{Seed::ProNo, Seed::ProNo + QLatin1Char('/') + kSub, Seed::OtherProNo}));
    EXPECT_EQ(grid->item(0)->text(pcSeq), QStringLiteral("1"));
    EXPECT_EQ(grid->item(0)->item(0)->text(pcSeq), QStringLiteral("1"));
    EXPECT_EQ(grid->item(1)->text(pcSeq), QStringLiteral("2"));
    EXPECT_EQ(grid->item(0)->text(pcName), Seed::ProName);
    ExpectAmounts(app(), grid, {}, {});
    // worked: RK-01's fee; TH-01's and TH-02's full value (no discount); the count line once (book 5, counted 3 at
    // 4000) although its batch stands in two depots; XM-02 has no contract: an empty cell
    TdxTreeListNode *top = grid->item(0);
    EXPECT_EQ(RowOf(grid, Seed::ProNo)->text(pcStockInFee), QStringLiteral("120.000"));
    EXPECT_EQ(top->text(pcReturn), QStringLiteral("16800.000"));
    EXPECT_EQ(top->text(pcCount), QStringLiteral("-8000.000"));
    EXPECT_EQ(grid->item(1)->text(pcContract), QString());
    EXPECT_EQ(grid->item(1)->text(pcIssue), QStringLiteral("0.000"));
    // footers: the top rows' sums; none under 采购合同总金额 and 退货折扣差
    EXPECT_EQ(grid->footerText(pcStockIn), Shown(grid->item(0)->number(pcStockIn) + grid->item(1)->number(pcStockIn)));
    bool exists = true;
    grid->OnIsExistFooterCell(grid, pcContract, exists);
    EXPECT_FALSE(exists);

    // a period: 2026-03-01 to 2026-03-20 keeps the stock-in of 03-20, drops the issues of 03-25, the loss and the
    // count; the stock stays the stock as it stands
    TestProgram::Tick(form->ckbDate, true);
    TestProgram::PickDate(form->dtpBeginDate, QDate(2026, 3, 1));
    TestProgram::PickDate(form->dtpEndDate, QDate(2026, 3, 20));
    Search(form);
    ExpectAmounts(app(), grid, QDate(2026, 3, 1), QDate(2026, 3, 20));
    EXPECT_EQ(RowOf(grid, Seed::ProNo)->text(pcIssue), QStringLiteral("0.000"));
    EXPECT_NE(RowOf(grid, kSub)->text(pcStock), QStringLiteral("0.000"));

    // the sub-project picked roots the tree; a name typed over it drops the pick: every project again
    TestProgram::Tick(form->ckbDate, false);
    app().AnswerProjectPicker(PurchaseQuerySeed::SubProName);
    ASSERT_TRUE(app().Click(form, QStringLiteral("...")));
    ASSERT_EQ(form->edtProName->text(), PurchaseQuerySeed::SubProName);
    Search(form);
    ASSERT_EQ(Paths(grid), QStringList{kSub});
    ExpectAmounts(app(), grid, {}, {});
    TestProgram::TypeInto(form->edtProName, QStringLiteral("一号"));
    EXPECT_TRUE(form->Criteria().ProjectNo.isEmpty());
    Search(form);
    EXPECT_EQ(Paths(grid).size(), 3);
}

TEST_P(CostSummary, TheMaterialDetailOfARowSearchesThatProject)
{
    auto *form = Open();
    ASSERT_NE(form, nullptr);
    Search(form);
    ASSERT_TRUE(TestProgram::ClickRow(form->View(), kSub));
    emit form->pmProjectSum->aboutToShow();
    TestProgram::Choose(form->btnMatDetailSearch);
    // the per-material tab searched the sub-project: its materials with their lines
    auto *detail = qobject_cast<TCostAnalysisMatDetailForm *>(app().TabForm(QStringLiteral("材料成本分析明细")));
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->edtProName->text(), PurchaseQuerySeed::SubProName);
    QStringList materials;
    for (int i = 0; i < detail->tlMatInfo->count(); ++i)
        materials << detail->tlMatInfo->item(i)->text(cmResNo);
    // 一号楼地下室: cement budgeted, planned, requisitioned, received and registered; rebar issued only (an issue
    // alone lists no material)
    EXPECT_EQ(materials, QStringList{Seed::Cement});
}

TEST_P(CostSummary, AUserSeesOnlyTheProjectsThatNameHimWhole)
{
    // XM-02 names 小李四, which holds 李四 but is another name; the sub-project names 李四 among others
    ASSERT_FALSE(app().AddUser(QStringLiteral("lisi"), QStringLiteral("李四"), QStringLiteral("140;143;")).isEmpty());
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE tbProjectInfo SET RIGHTS=? WHERE PRONO=?"),
                                   {QStringLiteral("小李四;"), Seed::OtherProNo}));
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE tbProjectInfo SET RIGHTS=? WHERE PRONO=?"),
                                   {QStringLiteral("王五;李四;"), kSub}));
    ASSERT_TRUE(app().LogInAs(QStringLiteral("lisi")));
    auto *form = Open();
    ASSERT_NE(form, nullptr);
    Search(form);
    EXPECT_EQ(Paths(form->tlProjectSum), (QStringList{Seed::ProNo, Seed::ProNo + QLatin1Char('/') + kSub}));
    ExpectAmounts(app(), form->tlProjectSum, {}, {});

    // the sub-project no longer names him: it goes, with the rows of the search before; 一号楼, open to all, stays
    // with its own documents although every sub-project of it is hidden from him (one rule for every module)
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE tbProjectInfo SET RIGHTS=? WHERE PRONO=?"),
                                   {QStringLiteral("王五;"), kSub}));
    Search(form);
    EXPECT_EQ(Paths(form->tlProjectSum), QStringList{Seed::ProNo});
}

// The forms the drill-downs open, standing in for the category and per-material analyses: each keeps the record it
// was asked to search.
QList<shell::TSearchRec> &Received()
{
    static QList<shell::TSearchRec> received;
    return received;
}

class RecordingForm : public shell::TModuleForm {
public:
    void StartSearch(const shell::TSearchRec &search) override { Received() << search; }
};

class CostSummaryDrillDown : public CostSummary {
protected:
    ProgramOptions Options() const override
    {
        ProgramOptions options;
        options.beforeStart = [](TestProgram &) {
            Received().clear();
            for (const char *form : {"TCostAnalysisMatTypeForm", "TCostAnalysisMatDetailForm"})
                shell::RegisterModuleForm(QLatin1String(form),
                                          [](shell::TDocumentMan &) { return std::make_unique<RecordingForm>(); });
        };
        return options;
    }
};

TEST_P(CostSummaryDrillDown, RowsOpenTheAnalysesAndTheDocumentModulesOfTheirProject)
{
    auto *form = Open();
    ASSERT_NE(form, nullptr);
    Search(form);
    TdxTreeList *grid = form->tlProjectSum;
    TdxTreeListNode *sub = RowOf(grid, kSub);
    ASSERT_NE(sub, nullptr);

    // without a focused row the popup offers nothing
    grid->setFocusedNode(nullptr);
    emit form->pmProjectSum->aboutToShow();
    EXPECT_FALSE(form->btnMatTypeSearch->isEnabled());
    EXPECT_FALSE(form->btnMatDetailSearch->isEnabled());

    ASSERT_TRUE(TestProgram::ClickRow(form->View(), kSub));
    emit form->pmProjectSum->aboutToShow();
    struct Case {
        QAction *item;
        const char *tab;
    };
    for (const Case &c :
         {Case{form->btnMatTypeSearch, "材料大类成本分析"}, Case{form->btnMatDetailSearch, "材料成本分析明细"}}) {
        SCOPED_TRACE(c.tab);
        Received().clear();
        ASSERT_TRUE(c.item->isEnabled());
        TestProgram::Choose(c.item);
        EXPECT_NE(app().TabForm(QString::fromUtf8(c.tab)), nullptr);
        ASSERT_EQ(Received().size(), 1);
        const TSearchRec rec = TSearchRec::FromShell(Received().first());
        EXPECT_EQ(rec.ProjectNo, kSub);
        EXPECT_EQ(rec.ProjectName, PurchaseQuerySeed::SubProName);
        EXPECT_EQ(rec.ProjectID, sub->text(pcID));
        EXPECT_FALSE(rec.ProjectID.isEmpty());
        ASSERT_TRUE(app().OpenTabWidget(kTab));
    }

    // a double-click on 出库总金额 of the sub-project's row opens 领料出库 on that project; on 工程名称 nothing
    const auto doubleClick = [&](int column) {
        platform::TdxTreeListView *view = form->View();
        TdxTreeListNode *node = RowOf(grid, kSub);
        // the cell brought into view (the grid is wider than the window), as the user scrolls to it
        TestProgram::Choose(grid, node);
        grid->setFocusedColumn(column);
        grid->makeNodeVisible(node);
        view->treeView()->scrollTo(view->treeView()->currentIndex());
        TestProgram::ProcessEvents();
        const QRect cell = view->cellRect(node, column);
        ASSERT_FALSE(cell.isEmpty());
        QTest::mouseClick(view->treeView()->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(view->treeView()->viewport(), Qt::LeftButton, {}, cell.center());
        TestProgram::ProcessEvents();
    };
    doubleClick(pcName);
    EXPECT_EQ(app().TabForm(QStringLiteral("领料出库")), nullptr);
    doubleClick(pcIssue);
    ASSERT_NE(app().TabForm(QStringLiteral("领料出库")), nullptr);
    ASSERT_NE(app().Workspace().CurrentProject(), nullptr);
    EXPECT_EQ(app().Workspace().CurrentProject()->ProNo.trimmed(), kSub);
}

// ---- 材料成本查询 ----

// What each material of the projects consumed in the period, from the stored rows: 领料, 返料, 调出, 损耗 and the
// counts' net shortage (quantity, amount), and whether a line of it lies in the period.
struct Consumption {
    double issue[2] = {}, back[2] = {}, out[2] = {}, loss[2] = {}, shortage[2] = {};
    bool listed = false;
    double qty() const { return issue[0] - back[0] + loss[0] + shortage[0]; }
    double amount() const { return issue[1] - back[1] + loss[1] + shortage[1]; }
};

QHash<QString, Consumption> Consumed(TestProgram &app, const QStringList &proNos, const QDate &begin, const QDate &end)
{
    QHash<QString, Consumption> consumed;
    const auto add = [&](const QString &sql, const std::function<double *(Consumption &, const QVariantList &)> &into,
                         bool count) {
        for (const QVariantList &r : app.Rows(sql)) {
            const QDateTime t = r[1].toDateTime();
            if (!proNos.contains(r[0].toString().trimmed()) || t < QDateTime(begin, QTime(0, 0)) ||
                t >= QDateTime(end.addDays(1), QTime(0, 0)))
                continue;
            Consumption &c = consumed[r[2].toString().trimmed().toUpper()];
            c.listed = true;
            double *figure = into(c, r);
            if (!figure)
                continue;
            const double qty = count ? r[4].toDouble() - r[5].toDouble() : r[4].toDouble();
            figure[0] += qty;
            figure[1] += qty * r[count ? 6 : 5].toDouble();
        }
    };
    add(
        QStringLiteral("SELECT A.PRONO, A.OUTLIBDATE, B.RESID, A.KIND, B.QUANTITY, B.PRICE FROM tbOutLib A JOIN "
                       "tbOutLibDetail B ON B.OUTLIBNO=A.OUTLIBNO"),
        [](Consumption &c, const QVariantList &r) {
            return r[3].toInt() == 1 ? c.issue : r[3].toInt() == 2 ? c.back : nullptr;
        },
        false);
    add(
        QStringLiteral("SELECT A.PRONO, A.ALLOCATIONDATE, B.RESID, A.RECKIND, B.QUANTITY, B.PRICE FROM tbAllocation A "
                       "JOIN tbAllocationDetail B ON B.ALLOCATIONNO=A.ALLOCATIONNO WHERE A.RECKIND=1"),
        [](Consumption &c, const QVariantList &) { return c.out; }, false);
    add(
        QStringLiteral("SELECT A.PRONO, A.LOSSDATE, B.RESID, 0, B.QUANTITY, B.PRICE FROM tbLoss A JOIN tbLossDetail B "
                       "ON B.RECNO=A.RECNO"),
        [](Consumption &c, const QVariantList &) { return c.loss; }, false);
    add(
        QStringLiteral("SELECT A.PRONO, A.BEGINDATE, B.RESID, 0, B.STOCKNUM, B.INVENTORYNUM, B.AVGPRICE FROM tbCheck A "
                       "JOIN tbCheckDetail B ON B.CHECKNO=A.CHECKNO"),
        [](Consumption &c, const QVariantList &) { return c.shortage; }, true);
    return consumed;
}

class MaterialCosts : public CostSummary {
protected:
    TMaterialCostsForm *OpenCosts() { return OpenForm<TMaterialCostsForm>(QStringLiteral("材料成本查询")); }
    // The per-material page against the stored rows of the projects.
    void ExpectMaterials(TMaterialCostsForm *form, const QStringList &proNos, const QString &type)
    {
        const QHash<QString, Consumption> consumed = Consumed(app(), proNos, kBegin, kEnd);
        QStringList expected, shown;
        for (auto it = consumed.cbegin(); it != consumed.cend(); ++it)
            if (it->listed && (type.isEmpty() || it.key() == app().MaterialId(Seed::Cement).toUpper()))
                expected << it.key();
        TdxTreeList *grid = form->tlMatInfo;
        for (int i = 0; i < grid->count(); ++i) {
            TdxTreeListNode *node = grid->item(i);
            const QString key = app().MaterialId(node->text(mkResNo)).toUpper();
            SCOPED_TRACE(node->text(mkResNo).toStdString());
            shown << key;
            const Consumption c = consumed.value(key);
            const bool shortage = c.shortage[0] > 0;
            const QList<std::pair<int, double>> cells = {{mkIssueQty, c.issue[0]},
                                                         {mkIssueTotal, c.issue[1]},
                                                         {mkBackQty, c.back[0]},
                                                         {mkBackTotal, c.back[1]},
                                                         {mkOutQty, c.out[0]},
                                                         {mkOutTotal, c.out[1]},
                                                         {mkLossQty, c.loss[0]},
                                                         {mkLossTotal, c.loss[1]},
                                                         {mkOverQty, shortage ? 0 : -c.shortage[0]},
                                                         {mkOverTotal, shortage ? 0 : -c.shortage[1]},
                                                         {mkShortQty, shortage ? c.shortage[0] : 0},
                                                         {mkShortTotal, shortage ? c.shortage[1] : 0},
                                                         {mkTotalQty, c.qty()},
                                                         {mkTotalMoney, c.amount()}};
            for (const auto &[column, value] : cells)
                EXPECT_EQ(node->text(column), Shown(value)) << grid->column(column)->caption().toStdString();
            EXPECT_EQ(node->text(mkAvgPrice), c.qty() == 0 ? QString() : Shown(c.amount() / c.qty()));
        }
        std::sort(expected.begin(), expected.end());
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, expected);
    }

    const QDate kBegin{2026, 3, 1};
    const QDate kEnd{2026, 3, 31};
};

TEST_P(MaterialCosts, ThePagesAndTheirDrillDownsFollowTheStoredDocuments)
{
    auto *form = OpenCosts();
    ASSERT_NE(form, nullptr);
    // the per-material page comes first; the transfer columns are hidden
    EXPECT_EQ(form->pgcClient->currentIndex(), 2);
    EXPECT_FALSE(form->tlMatInfo->column(mkOutQty)->isVisible());
    TestProgram::PickDate(form->dtpBeginDate, kBegin);
    TestProgram::PickDate(form->dtpEndDate, kEnd);
    const QStringList every = {Seed::ProNo, kSub, Seed::OtherProNo};
    Search(form);
    ExpectMaterials(form, every, {});

    // per project: every project the user sees, each with its own cost
    TestProgram::Choose(form->pgcClient, 0);
    Search(form);
    TdxTreeList *projects = form->tlProCosts;
    ASSERT_EQ(projects->count(), 3);
    for (int i = 0; i < projects->count(); ++i) {
        const QString proNo = projects->item(i)->text(3);
        SCOPED_TRACE(proNo.toStdString());
        double cost = 0;
        for (const Consumption &c : Consumed(app(), {proNo}, kBegin, kEnd))
            cost += c.amount();
        EXPECT_EQ(projects->item(i)->text(2), Shown(cost));
    }
    EXPECT_EQ(projects->item(0)->text(3), Seed::ProNo);
    // XM-01: 250 cement issued, 4 back at 450; the loss and the count of rebar (1 and 2 short at 4000)
    EXPECT_EQ(projects->item(0)->text(2), Shown(246 * 450 + 3 * 4000));

    // a project row opens its categories
    ASSERT_TRUE(TestProgram::DoubleClickRow(form->ViewOf(0), Seed::ProName));
    EXPECT_EQ(form->pgcClient->currentIndex(), 1);
    EXPECT_EQ(form->edtProName->text(), Seed::ProName);
    EXPECT_EQ(form->Criteria().ProjectNo, Seed::ProNo);
    // the project's own documents, not its sub-project's (its issue of rebar), as the box's tip says
    EXPECT_TRUE(form->edtProName->toolTip().contains(QStringLiteral("不含其子项目")));
    TdxTreeList *types = form->tlResType;
    ASSERT_EQ(types->count(), 2);
    EXPECT_EQ(types->item(0)->text(1), QStringLiteral("水泥"));
    EXPECT_EQ(types->item(0)->text(2), Shown(246 * 450));
    EXPECT_EQ(types->item(1)->text(1), QStringLiteral("钢材"));
    EXPECT_EQ(types->item(1)->text(2), Shown(3 * 4000));
    EXPECT_EQ(types->footerText(2), Shown(246 * 450 + 3 * 4000));

    // a category row opens its materials of the project
    ASSERT_TRUE(TestProgram::DoubleClickRow(form->ViewOf(1), QStringLiteral("水泥")));
    EXPECT_EQ(form->pgcClient->currentIndex(), 2);
    EXPECT_EQ(form->edtResType->text(), QStringLiteral("水泥"));
    ExpectMaterials(form, {Seed::ProNo}, QStringLiteral("水泥"));
    ASSERT_EQ(form->tlMatInfo->count(), 1);

    // the pickers of the criteria fill their boxes; a depot typed over is no depot
    app().AnswerPicker(Seed::Employee);
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnHandled")));
    EXPECT_EQ(form->edtHandled->text(), Seed::Employee);
    app().AnswerRow(QStringLiteral("TLibManForm"), Seed::DepotName);
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnGetLib")));
    EXPECT_EQ(form->edtLibName->text(), Seed::DepotName);
    EXPECT_EQ(form->Criteria().DepotNo, Seed::Depot);
    TestProgram::TypeInto(form->edtLibName, QStringLiteral("一号"));
    EXPECT_TRUE(form->Criteria().DepotNo.isEmpty());
    // a project name typed over: every project the user sees again
    TestProgram::TypeInto(form->edtProName, QStringLiteral("一号"));
    EXPECT_TRUE(form->Criteria().ProjectNo.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, CostSummary, AllBackends(), BackendName);
INSTANTIATE_TEST_SUITE_P(Backends, MaterialCosts, AllBackends(), BackendName);
INSTANTIATE_TEST_SUITE_P(Backends, CostSummaryDrillDown, AllBackends(), BackendName);

} // namespace
} // namespace testenv
