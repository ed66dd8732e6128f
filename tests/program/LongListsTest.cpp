// The long read-only lists of the stock windows keep their rows in their grids' row store. What the user gets from
// them is what the grids of nodes gave:
//  - the stock journal: every row and cell, the footers, the export, with every right and with the rights that
//    withhold the price and the amount, equal to the journal as it was read before (its statement read whole, sorted
//    by date and document, put into nodes);
//  - the stock list: its print and export from the store equal to those of the same rows as nodes;
//  - a journal longer than its first screen comes whole and in order (rows of one day and document in the order they
//    were written), no row twice and none missing, and its "停止" keeps what was shown and says the list is not whole
//    (the bar, the totals, an export that asks first);
//  - a document tab's list: its cells, footers and export from the store equal to those of the same rows as nodes,
//    a clicked row showing its document and a document saved joining the list.
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/Transaction.h"
#include "QueryFixture.h"
#include "StockWalk.h"
#include "document/DocModuleForm.h"
#include "document/DocModuleMan.h"
#include "ledger/MovementKinds.h"
#include "platform/core/MessagePresenter.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "platform/sheet/SheetReader.h"
#include "platform/sheet/Workbook.h"
#include "stock/info/StockMatInfoForm.h"
#include "stock/info/StockMatInfoMan.h"
#include "support/ProgramFixture.h"
#include "support/ProgramFixtureExtras.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/GridRows.h"
#include "toolkit/GridSetup.h"

#include <QDate>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

using namespace senvara;
using platform::TdxTreeList;
using testenv::ProgramFixture;
using testenv::TestProgram;
using Seed = TestProgram::Seed;

namespace {

class LongLists : public ProgramFixture {
protected:
    // One movement of a kind the program's modules registered, posted by the ledger's rule, at time `at`.
    void Post(const QString &kind, const QString &depot, const QString &resNo, double qty, double price,
              const QString &recNo, const QDateTime &at)
    {
        const std::optional<ledger::TMovementKind> k = ledger::FindMovementKind(kind);
        ASSERT_TRUE(k) << kind.toStdString();
        ledger::TMovement m;
        m.ProNo = Seed::ProNo;
        m.LibNo = depot;
        m.ResID = app().MaterialId(resNo);
        m.BatchNo = QStringLiteral("B-") + recNo;
        m.Quantity = qty;
        m.Price = price;
        m.OpDate = at;
        m.RecNo = recNo;
        ASSERT_TRUE(db::RunInTransaction(app().Db(), [&] { return ledger::PostMovement(app().Db(), *k, m); }));
    }
    // Movements of several kinds, materials and depots over some days, each at a time of its own (150: more of the
    // depot's than its journal's first screen holds, so that the rows read after it and written over it count too).
    void PostSeveral(int movements)
    {
        const QString kinds[] = {QStringLiteral("入库"), QStringLiteral("领料"), QStringLiteral("返料"),
                                 QStringLiteral("调拨出库")};
        const QString materials[] = {Seed::Rebar, Seed::RoundBar, Seed::Cement};
        for (int i = 0; i < movements; ++i)
            Post(kinds[i % 4], i % 5 == 0 ? Seed::OtherDepot : Seed::Depot, materials[i % 3], 10 + i * 1.25,
                 i % 2 ? 4000.5 : 452.125, QStringLiteral("DJ%1").arg(i % 7, 3, 10, QLatin1Char('0')),
                 QDateTime(QDate(2026, 3, 1 + i % 9), QTime(8, 0).addSecs(60 * i)));
    }
    // A line of the stock list as compared: "material|quantity[|amount]".
    static QString StockLine(const QString &resNo, double qty, double amount, bool withAmount)
    {
        QString line = resNo.trimmed() + QLatin1Char('|') + QString::number(qty, 'f', 3);
        if (withAmount)
            line += QLatin1Char('|') + QString::number(amount, 'f', 2);
        return line;
    }
    // The depot form with its journal page, focused on the depot row of that number.
    stockinfo::TStockMatInfoForm *Journal(const QString &depot)
    {
        auto *form = app().OpenTab<stockinfo::TStockMatInfoForm>(QStringLiteral("仓库库存信息"));
        if (!form)
            return nullptr;
        TdxTreeList *left = form->tlLeftList;
        for (int i = 0; i < left->count(); ++i)
            if (left->item(i)->text(stockinfo::lcNumber) == depot)
                TestProgram::Choose(left, left->item(i));
        TestProgram::Choose(form->pgcSearch, form->tsSearchRunAccount);
        return form;
    }

    // The depot's journal as it was read before: the statement read whole, sorted by date and document (the embedded
    // engine's rows once read, the server's by its ORDER BY), every row put into a node.
    void OldJournal(TdxTreeList &grid, const QString &depot)
    {
        db::TIntfDbOp &db = app().Db();
        const bool sortHere = db.Dialect().IsSQLite();
        auto ds = db.OpenQuery(
            QStringLiteral("SELECT A.OPDATE,A.RECKIND,A.RECNO,A.QUANTITY,A.PRICE,A.OPUSER,A.LIBNO,A.REMARK,C.NAME AS "
                           "PRONAME,B.RESNO,B.NAME,B.SPEC,B.UNT FROM TBSTOCKRUNACCOUNT A INNER JOIN TBRESOURCE B ON "
                           "(A.RESID=B.ID) LEFT JOIN TBPROJECTINFO C ON (A.PRONO=C.PRONO AND (C.DISABLE<>1 OR "
                           "C.DISABLE IS NULL)) WHERE 1=1 AND A.LIBNO=?") +
                (sortHere ? QString() : QStringLiteral(" ORDER BY A.OPDATE, A.RECNO")),
            {depot});
        ASSERT_TRUE(ds);
        if (sortHere)
            ds->SetIndexFieldNames(QStringLiteral("OPDATE;RECNO"));
        const auto field = [&ds](const char *name) { return ds->FieldByName(QString::fromLatin1(name)); };
        const platform::TField date = field("OPDATE");
        grid.beginUpdate();
        grid.clearNodes();
        for (ds->First(); !ds->Eof(); ds->Next()) {
            platform::TdxTreeListNode *n = grid.add();
            const QDate day = date.DataType() == platform::TFieldType::DateTime
                                  ? date.AsDate()
                                  : platform::TSqlDialect::DateTimeFromValue(date.AsVariant()).date();
            n->setText(stockinfo::jcDate, day.isValid() ? day.toString(Qt::ISODate) : QString());
            const std::pair<int, const char *> texts[] = {
                {stockinfo::jcKind, "RECKIND"},  {stockinfo::jcRecNo, "RECNO"},     {stockinfo::jcResNo, "RESNO"},
                {stockinfo::jcName, "NAME"},     {stockinfo::jcSpec, "SPEC"},       {stockinfo::jcUnit, "UNT"},
                {stockinfo::jcOpUser, "OPUSER"}, {stockinfo::jcProName, "PRONAME"}, {stockinfo::jcLibNo, "LIBNO"},
                {stockinfo::jcRemark, "REMARK"}};
            for (const auto &[column, name] : texts)
                n->setText(column, field(name).AsString());
            const double qty = field("QUANTITY").AsFloat(), price = field("PRICE").AsFloat();
            n->setValue(stockinfo::jcQuantity, qty);
            n->setValue(stockinfo::jcPrice, price);
            n->setValue(stockinfo::jcAmount, price * qty);
        }
        grid.endUpdate();
        toolkit::PrepareTreeList(&grid);
        toolkit::NumberRowsByIndex(&grid, stockinfo::jcNo);
    }

    // What a grid gives: every cell (its value, its type, its text), its footers, its staged export.
    struct ListOutput {
        QList<QVariantList> values;
        QList<QList<int>> types;
        QList<QStringList> texts;
        QStringList footers;
        QString title;
        QStringList headers;
        QList<QVariantList> exported;
    };
    static ListOutput Output(TdxTreeList &grid)
    {
        ListOutput o;
        for (int r = 0; r < grid.count(); ++r) {
            QVariantList values;
            QList<int> types;
            QStringList texts;
            for (int c = 0; c < grid.columnCount(); ++c) {
                values << grid.rowValue(r, c);
                types << grid.rowValue(r, c).typeId();
                texts << grid.rowText(r, c);
            }
            o.values << values;
            o.types << types;
            o.texts << texts;
        }
        for (int c = 0; c < grid.columnCount(); ++c)
            o.footers << (grid.isFooterCellShown(c) ? grid.footerText(c) : QStringLiteral("(none)"));
        toolkit::TExportToExcel e;
        EXPECT_TRUE(e.BuildGridTable(&grid));
        o.title = e.Title();
        o.headers = e.Headers();
        for (e.Table().First(); !e.Table().Eof(); e.Table().Next()) {
            QVariantList row;
            for (int f = 0; f < e.Table().FieldCount(); ++f)
                row << e.Table().Value(f);
            o.exported << row;
        }
        return o;
    }
    static void ExpectSameOutput(const ListOutput &a, const ListOutput &b)
    {
        ASSERT_EQ(a.values.size(), b.values.size());
        for (int r = 0; r < a.values.size(); ++r) {
            SCOPED_TRACE(QStringLiteral("row %1").arg(r).toStdString());
            ASSERT_EQ(a.types[r], b.types[r]);
            ASSERT_EQ(a.values[r], b.values[r]);
            ASSERT_EQ(a.texts[r], b.texts[r]);
        }
        EXPECT_EQ(a.footers, b.footers);
        EXPECT_EQ(a.title, b.title);
        EXPECT_EQ(a.headers, b.headers);
        ASSERT_EQ(a.exported.size(), b.exported.size());
        for (int r = 0; r < a.exported.size(); ++r)
            ASSERT_EQ(a.exported[r], b.exported[r]) << r;
    }
    // Every cell, footer, and the staged export of two grids are equal.
    static void ExpectSameList(TdxTreeList &shown, TdxTreeList &before)
    {
        ASSERT_EQ(shown.columnCount(), before.columnCount());
        ExpectSameOutput(Output(shown), Output(before));
    }

    // The grid's popup "导出Excel" chosen, to the file: on the window's grid from the menu a right click on its first
    // row brings up, on the test's own grid of the old journal (shown in no view) from the menu it would bring up.
    void ExportByPopup(TdxTreeList *grid, const QString &file)
    {
        app().Messages().QueueFile(file);
        if (app().ViewOf(grid)) {
            QMenu *menu = testenv::OpenRowPopup(app(), grid, 0);
            ASSERT_NE(menu, nullptr);
            EXPECT_TRUE(testenv::ChooseMenuItem(menu, QStringLiteral("导出Excel")));
            return;
        }
        QMenu *menu = grid->contextPopup(QPoint(5, 5));
        ASSERT_NE(menu, nullptr);
        for (QAction *a : menu->actions())
            if (a->text() == QStringLiteral("导出Excel")) {
                a->trigger();
                return;
            }
        ADD_FAILURE() << "the grid's popup offers no 导出Excel";
    }
    // The workbook a grid's popup "导出Excel" writes, every cell as text.
    QList<QStringList> ExportedByPopup(TdxTreeList *grid, const QString &file)
    {
        QList<QStringList> cells;
        ExportByPopup(grid, file);
        platform::sheet::Workbook book;
        QString error;
        EXPECT_TRUE(platform::sheet::ReadWorkbook(file, book, &error)) << error.toStdString();
        if (!book.active())
            return cells;
        const platform::sheet::Sheet &s = *book.active();
        for (int r = 0; r < s.rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < 20; ++c)
                row << s.text(r, c);
            cells << row;
        }
        return cells;
    }
};

TEST_P(LongLists, TheJournalGivesWhatTheJournalOfNodesGave)
{
    PostSeveral(150);
    QTemporaryDir dir;
    // every right; the rights that withhold the journal's price and amount
    for (const QString &withheld : {QString(), QStringLiteral("3707;3708;")}) {
        SCOPED_TRACE(withheld.toStdString());
        app().SetRights(app().EveryRight() + withheld);
        stockinfo::TStockMatInfoForm *form = Journal(Seed::Depot);
        ASSERT_NE(form, nullptr);
        TestProgram::Press(form->btnRunSearch);
        TdxTreeList *shown = form->tlRunAccount;
        ASSERT_TRUE(shown->hasRowStore());
        ASSERT_TRUE(platform::WaitForRows(shown));
        ASSERT_GT(shown->count(), 100); // more than the first screen
        EXPECT_FALSE(shown->rowsStopped());
        // the rights withhold the price and the amount, and nothing else
        const auto withheldHere = [&withheld](int c) {
            return !withheld.isEmpty() && (c == stockinfo::jcPrice || c == stockinfo::jcAmount);
        };
        for (int c = 0; c < shown->columnCount(); ++c)
            EXPECT_EQ(shown->column(c)->isWithheld(), withheldHere(c)) << c;
        // the journal before, in a grid of the same window, those columns withheld
        TdxTreeList before(form);
        before.setObjectName(QStringLiteral("tlRunAccountBefore"));
        stockinfo::SetupJournalGrid(before);
        for (int c = 0; c < before.columnCount(); ++c)
            before.column(c)->setWithheld(withheldHere(c));
        form->StockMan()->SetJournalGrid(&before); // the window's footer hooks
        OldJournal(before, Seed::Depot);
        form->StockMan()->SetJournalGrid(shown);
        ExpectSameList(*shown, before);
        // the workbooks the grid's popup writes
        const auto fromStore = ExportedByPopup(shown, dir.filePath(QStringLiteral("a%1.xlsx").arg(withheld.size())));
        const auto fromNodes = ExportedByPopup(&before, dir.filePath(QStringLiteral("b%1.xlsx").arg(withheld.size())));
        EXPECT_GT(fromStore.size(), 100);
        EXPECT_EQ(fromStore, fromNodes);
    }
}

TEST_P(LongLists, TheStockListPrintsAndExportsFromItsStoreAsFromNodes)
{
    PostSeveral(24);
    QTemporaryDir dir;
    for (const QString &withheld : {QString(), QStringLiteral("3703;3704;")}) {
        SCOPED_TRACE(withheld.toStdString());
        app().SetRights(app().EveryRight() + withheld);
        auto *form = app().OpenTab<stockinfo::TStockMatInfoForm>(QStringLiteral("仓库库存信息"));
        ASSERT_NE(form, nullptr);
        TdxTreeList *list = form->tlMatInfo;
        TdxTreeList *left = form->tlLeftList;
        for (int i = 0; i < left->count(); ++i)
            if (left->item(i)->text(stockinfo::lcNumber) == Seed::Depot)
                TestProgram::Choose(left, left->item(i));
        TestProgram::Press(form->btnSearchStockCount);
        ASSERT_TRUE(list->hasRowStore());
        ASSERT_GE(list->count(), 1);
        // the list is the depot's stock as stored, per material (a plain read of its batches): the quantity, and
        // the amount where the rights show it
        const bool amountShown = withheld.isEmpty();
        QStringList stored;
        for (const QVariantList &r :
             app().Rows(QStringLiteral("SELECT R.RESNO, SUM(B.QUANTITY), SUM(B.QUANTITY*B.PRICE) FROM TBBATCHSTOCK B "
                                       "JOIN TBRESOURCE R ON R.ID=B.RESID WHERE B.LIBNO=? GROUP BY R.RESNO"),
                        {Seed::Depot}))
            stored << StockLine(r[0].toString(), r[1].toDouble(), r[2].toDouble(), amountShown);
        stored.sort();
        QStringList listed;
        for (int r = 0; r < list->count(); ++r) {
            double qty = 0, amount = 0;
            list->rowNumber(r, stockinfo::scQuantity, qty);
            list->rowNumber(r, stockinfo::scAmount, amount);
            listed << StockLine(list->rowText(r, stockinfo::scResNo), qty, amount, amountShown);
        }
        listed.sort();
        EXPECT_EQ(listed, stored);
        const testenv::PrintedPages fromStore = app().Print(form, QStringLiteral("打印"));
        const QString storeFile = dir.filePath(QStringLiteral("s%1.xlsx").arg(withheld.size()));
        app().Messages().QueueFile(storeFile);
        ASSERT_TRUE(app().Click(form, QStringLiteral("导出Excel")));
        platform::sheet::Workbook exported;
        QString readError;
        ASSERT_TRUE(platform::sheet::ReadWorkbook(storeFile, exported, &readError)) << readError.toStdString();
        for (const QString &line : stored) {
            const QString resNo = line.section(QLatin1Char('|'), 0, 0);
            EXPECT_TRUE(fromStore.text.contains(resNo)) << resNo.toStdString();
            bool found = false;
            for (int r = 0; r < exported.active()->rowCount() && !found; ++r)
                for (int c = 0; c < 20 && !found; ++c)
                    found = exported.active()->text(r, c) == resNo;
            EXPECT_TRUE(found) << resNo.toStdString();
        }
        const QStringList footers = {list->footerText(stockinfo::scQuantity), list->footerText(stockinfo::scAmount)};
        // the same rows as nodes of their own (a child row asks for a tree; it goes again)
        list->deleteNode(list->item(0)->addChild());
        ASSERT_FALSE(list->hasRowStore());
        const testenv::PrintedPages fromNodes = app().Print(form, QStringLiteral("打印"));
        const QString nodesFile = dir.filePath(QStringLiteral("n%1.xlsx").arg(withheld.size()));
        app().Messages().QueueFile(nodesFile);
        ASSERT_TRUE(app().Click(form, QStringLiteral("导出Excel")));
        ASSERT_TRUE(fromStore.printed);
        ASSERT_TRUE(fromNodes.printed);
        EXPECT_TRUE(fromStore.text.contains(QStringLiteral("螺纹钢"))) << fromStore.text.toStdString();
        EXPECT_EQ(fromStore.text, fromNodes.text);
        EXPECT_EQ(fromStore.pages, fromNodes.pages);
        EXPECT_EQ(footers,
                  (QStringList{list->footerText(stockinfo::scQuantity), list->footerText(stockinfo::scAmount)}));
        platform::sheet::Workbook a, b;
        QString error;
        ASSERT_TRUE(platform::sheet::ReadWorkbook(storeFile, a, &error)) << error.toStdString();
        ASSERT_TRUE(platform::sheet::ReadWorkbook(nodesFile, b, &error)) << error.toStdString();
        ASSERT_EQ(a.active()->rowCount(), b.active()->rowCount());
        for (int r = 0; r < a.active()->rowCount(); ++r)
            for (int c = 0; c < 20; ++c)
                EXPECT_EQ(a.active()->text(r, c), b.active()->text(r, c)) << r << "," << c;
    }
}

TEST_P(LongLists, AJournalLongerThanItsFirstScreenComesWholeInOrderAndStops)
{
    // 260 lines of one document at one moment (the first screen is 100): only the order they were written in tells
    // them apart, each by its quantity
    const QDateTime at(QDate(2026, 3, 2), QTime(9, 0));
    constexpr int kLines = 260;
    for (int i = 0; i < kLines; ++i)
        Post(QStringLiteral("入库"), Seed::Depot, Seed::Rebar, 1 + i, 10, QStringLiteral("RK-LONG"), at);
    stockinfo::TStockMatInfoForm *form = Journal(Seed::Depot);
    ASSERT_NE(form, nullptr);
    TestProgram::Press(form->btnRunSearch);
    TdxTreeList *journal = form->tlRunAccount;
    ASSERT_TRUE(journal->hasRowStore());
    EXPECT_GE(journal->count(), 100); // the first screen is in when the click returns
    ASSERT_TRUE(platform::WaitForRows(journal));
    ASSERT_EQ(journal->count(), kLines);
    for (int i = 0; i < kLines; ++i) {
        double qty = 0;
        ASSERT_TRUE(journal->rowNumber(i, stockinfo::jcQuantity, qty));
        ASSERT_EQ(qty, 1 + i) << i;
        ASSERT_EQ(journal->rowValue(i, stockinfo::jcNo), QVariant(i + 1));
    }
    EXPECT_EQ(journal->footerText(stockinfo::jcQuantity), QStringLiteral("33930.000")); // 1 + 2 + ... + 260
    // a header click sorts the whole journal; the numbers stay the positions
    journal->headerClicked(stockinfo::jcQuantity);
    journal->headerClicked(stockinfo::jcQuantity);
    double top = 0;
    ASSERT_TRUE(journal->rowNumber(0, stockinfo::jcQuantity, top));
    EXPECT_EQ(top, kLines);
    EXPECT_EQ(journal->rowValue(0, stockinfo::jcNo), QVariant(1));
    // "停止" while the rest comes: what was shown stays, and no more. Many more lines of the same document after them
    // (more than the reader takes ahead of the window), so the journal is still coming when the user stops it.
    constexpr int kMore = 60000;
    db::TIntfDbOp &db = app().Db();
    ASSERT_TRUE(testenv::AddNumberedRows(
        db, kMore,
        {QStringLiteral("tbStockRunAccount (ID,RECNO,RECKIND,RESID,QUANTITY,PRICE,LIBNO,PRONO,REMARK,OPUSER,OPDATE)"),
         QStringLiteral("'MORE' || CAST(N AS VARCHAR(12)),R.RECNO,R.RECKIND,R.RESID,N+%1,R.PRICE,R.LIBNO,R.PRONO,"
                        "R.REMARK,R.OPUSER,R.OPDATE")
             .arg(kLines + 1),
         QStringLiteral("SELECT * FROM tbStockRunAccount WHERE RECNO='RK-LONG' AND QUANTITY=1"),
         {}}));
    TestProgram::Press(form->btnRunSearch);
    platform::TdxTreeListView *view = app().ViewOf(journal);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(journal->isStreaming());
    TestProgram::Press(view->stopButton());
    ASSERT_TRUE(platform::WaitForRows(journal));
    ASSERT_TRUE(journal->rowsStopped());
    const int kept = journal->count();
    EXPECT_GE(kept, 100);
    EXPECT_LT(kept, kLines + kMore);
    // the journal's first rows, each once (in the order the header asked for)
    std::vector<double> quantities;
    for (int i = 0; i < kept; ++i) {
        double qty = 0;
        ASSERT_TRUE(journal->rowNumber(i, stockinfo::jcQuantity, qty));
        quantities.push_back(qty);
    }
    std::sort(quantities.begin(), quantities.end());
    for (int i = 0; i < kept; ++i)
        ASSERT_EQ(quantities[size_t(i)], 1 + i) << i;
    // the list says it is not whole: the bar stays, and the totals are marked
    EXPECT_TRUE(view->streamBar()->isVisible());
    EXPECT_FALSE(view->stopButton()->isVisible());
    EXPECT_EQ(view->streamText(), QStringLiteral("已停止：显示 %1 行（未读完）").arg(kept));
    EXPECT_TRUE(journal->footerText(stockinfo::jcQuantity).endsWith(QStringLiteral("（未读完）")))
        << journal->footerText(stockinfo::jcQuantity).toStdString();
    // its export asks first: declined, nothing is written; agreed, the rows shown are
    QTemporaryDir dir;
    const QString declined = dir.filePath(QStringLiteral("declined.xlsx"));
    app().Messages().Clear();
    app().Messages().QueueButton(platform::mrNo);
    ExportByPopup(journal, declined);
    EXPECT_TRUE(app().Messages().HasText(QStringLiteral("仍要导出这 %1 行吗").arg(kept)));
    EXPECT_FALSE(QFileInfo::exists(declined));
    app().Messages().QueueButton(platform::mrYes);
    const auto cells = ExportedByPopup(journal, dir.filePath(QStringLiteral("agreed.xlsx")));
    EXPECT_EQ(cells.size(), kept + 3); // the title, the header, the rows, the totals
    // read again whole: no mark
    TestProgram::Press(form->btnRunSearch);
    ASSERT_TRUE(platform::WaitForRows(journal));
    EXPECT_FALSE(journal->rowsStopped());
    EXPECT_EQ(journal->count(), kLines + kMore);
    EXPECT_FALSE(view->streamBar()->isVisible());
    EXPECT_FALSE(journal->footerText(stockinfo::jcQuantity).contains(QStringLiteral("未读完")));
}

// A document tab's list keeps its rows in the store: its cells, footers and export are those of the same rows as nodes
// of their own, a row clicked shows its document, and a document saved meanwhile joins the list.
TEST_P(LongLists, ADocumentListGivesFromItsStoreWhatItsNodesGave)
{
    const programtest::WalkModule &m = programtest::Walk(document::TDocModule::StockIn);
    QStringList numbers;
    for (const char *qty : {"2", "3.5", "5"})
        numbers << programtest::EnterDocument(app(), m, Seed::Rebar, QString::fromLatin1(qty));
    ASSERT_FALSE(numbers.contains(QString()));
    auto *form = qobject_cast<document::TDocModuleForm *>(app().TabForm(QString::fromUtf8(m.tab)));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(app().Click(form, QStringLiteral("刷新")));
    TdxTreeList *list = form->DocumentGrid();
    ASSERT_TRUE(list->hasRowStore());
    ASSERT_EQ(list->count(), 3);
    for (const QString &number : {numbers[1], numbers[0]}) {
        ASSERT_TRUE(programtest::ShowDocument(app(), form, number));
        EXPECT_EQ(form->DocManager()->FocusedDocNo(), number);
    }
    const ListOutput fromStore = Output(*list);
    // the list is the project's stored stock-ins: each number once, and nothing else
    QStringList stored;
    for (const QVariantList &r :
         app().Rows(QStringLiteral("SELECT INLIBNO FROM tbInLib WHERE PRONO=? AND KIND=1"), {Seed::ProNo}))
        stored << r[0].toString().trimmed();
    stored.sort();
    EXPECT_EQ(stored.size(), 3);
    QStringList listed;
    for (const QStringList &row : fromStore.texts)
        for (const QString &number : stored)
            if (row.contains(number))
                listed << number;
    listed.sort();
    EXPECT_EQ(listed, stored);
    // the same rows as nodes of their own (a child row asks for a tree; it goes again)
    list->deleteNode(list->item(0)->addChild());
    ASSERT_FALSE(list->hasRowStore());
    ExpectSameOutput(fromStore, Output(*list));
    EXPECT_EQ(form->DocManager()->FocusedDocNo(), numbers[0]);

    // read again into the store, a fourth document saved: the list has it
    ASSERT_TRUE(app().Click(form, QStringLiteral("刷新")));
    ASSERT_TRUE(list->hasRowStore());
    const QString fourth = programtest::EnterDocument(app(), m, Seed::Cement, QStringLiteral("7"));
    ASSERT_FALSE(fourth.isEmpty());
    EXPECT_EQ(list->count(), 4);
    EXPECT_EQ(form->DocManager()->FocusedDocNo(), fourth);
}

INSTANTIATE_TEST_SUITE_P(Backends, LongLists, testenv::AllBackends(), testenv::BackendName);

} // namespace
