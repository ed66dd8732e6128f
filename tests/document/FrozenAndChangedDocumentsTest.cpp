// Documents that may no longer be changed, and copies that are no longer the document, in every module:
// - a document in approval or approved is neither altered nor deleted, by its form (修改单据 and 删除单据 follow the
//   state of the document shown, whichever row was clicked) nor by its manager, whoever calls it; only a holder of
//   "1696" alters a purchase document in approval;
// - a copy shown before another clerk saved, approved or deleted the document is not saved over it, nor approved
//   nor deleted: the clerk is told which happened in the system's words ("单据已被他人修改，请刷新后查看！",
//   "单据参与审核不能修改！", "单据已被删除，请刷新后再试！"), and what was typed stays in sight until the clerk
//   leaves it; the list catches up with other clerks' saves when the program's window is activated again;
// - the paid guard of an alteration holds against a payment committed while the save is under way;
// - a deleted stock-in takes the lines of open payments that name it along, and is kept while an approved payment
//   names it, so its number never passes a payment on to the next stock-in.
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoObject.h"
#include "DB/Engine/IoTable.h"
#include "DB/Engine/RowLock.h"
#include "DocCoreFixture.h"
#include "finance/PayRecMan.h"
#include "finance/PayRecTables.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "shell/DocumentMan.h"
#include "shell/MainForm.h"
#include "shell/PaidAmounts.h"
#include "support/ProgramFixtureExtras.h"

using namespace senvara;
using namespace senvara::document;
using namespace doccoretest;
using testenv::CommandState;
using Seed = testenv::TestProgram::Seed;

namespace {

const QString kStale = QStringLiteral("单据已被他人修改，请刷新后查看！");
const QString kFrozenAlter = QStringLiteral("单据参与审核不能修改！");
const QString kFrozenDelete = QStringLiteral("单据参与审核不能删除！");
const QString kPaid = QStringLiteral("此单已参与付款，不允许修改或删除！");
const QString kBatch = QStringLiteral("B1");

class FrozenAndChanged : public DocCoreFixture {
protected:
    // Stock for the modules that take it out of a batch: rebar and cement in batch B1 of the first depot.
    void Stock(TDocModule module)
    {
        if (DocModuleRow(module).direction != shell::TStockDirection::Subtract)
            return;
        Receive({Seed::Rebar, Seed::Depot, kBatch, 20, 4});
        Receive({Seed::Cement, Seed::Depot, kBatch, 20, 4});
    }
    // A document of the module with rebar 10 and cement 8.
    QString TwoLines(TDocModule module)
    {
        Stock(module);
        const QString batch = DocModuleRow(module).direction == shell::TStockDirection::Subtract ? kBatch : QString();
        return NewDocument(module,
                           {{Seed::Rebar, Seed::Depot, batch, 10, 4}, {Seed::Cement, Seed::Depot, batch, 8, 4}});
    }
    // The stored quantity of the document's line of that material.
    double StoredQty(TDocModule module, const QString &docNo, const QString &resNo)
    {
        const TDocModuleRow &row = DocModuleRow(module);
        return app()
            .Value(QStringLiteral("SELECT SUM(QUANTITY) FROM ") + row.LineTable() + QStringLiteral(" WHERE ") +
                       row.DocNoColumn() + QStringLiteral("=? AND RESID=?"),
                   {docNo, MaterialId(resNo)})
            .toDouble();
    }
    // The grid row of the material (nullptr when none).
    static platform::TdxTreeListNode *RowOf(platform::TdxTreeList &lines, const TDocLineColumns &c, const QString &id)
    {
        for (int i = 0; i < lines.count(); ++i)
            if (lines.item(i)->text(c.ResID) == id)
                return lines.item(i);
        return nullptr;
    }
    int AuditStatus(TDocModule module, const QString &docNo)
    {
        const TDocModuleRow &row = DocModuleRow(module);
        return app()
            .Value(QStringLiteral("SELECT AUDITSTATUS FROM ") + row.HeaderTable() + QStringLiteral(" WHERE ") +
                       row.DocNoColumn() + QStringLiteral("=?"),
                   {docNo})
            .toInt();
    }
    // Every batch row of the project's stock, as text (what a refused command must leave as it was).
    QStringList BatchStock()
    {
        QStringList rows;
        for (const QVariantList &r :
             app().Rows(QStringLiteral("SELECT LIBNO, RESID, BATCHNO, QUANTITY FROM tbBatchStock WHERE PRONO=? ORDER "
                                       "BY LIBNO, RESID, BATCHNO"),
                        {Seed::ProNo}))
            rows << QStringLiteral("%1/%2/%3=%4")
                        .arg(r[0].toString(), r[1].toString(), r[2].toString(), QString::number(r[3].toDouble()));
        return rows;
    }
    // A payment of the seeded project's supplier paying amount of the stock-in; its number ("" when refused).
    QString Payment(const QString &inLibNo, double total, double amount)
    {
        finance::EnsurePayRecTables(app().Db());
        finance::TPayRecMan man(nullptr, app().Db());
        man.SetUser(QStringLiteral("出纳"), QStringLiteral("1695;"));
        finance::TPayRec *header = man.NewDocument(finance::prkPayment);
        if (!header)
            return {};
        header->ProNo = Seed::ProNo;
        header->SupplierID = app().SupplierId(Seed::Supplier);
        finance::TPayLine line;
        line.RelationNo = inLibNo;
        line.RelationRecKind = finance::kind_text::StockIn;
        line.PayTotal = total;
        line.PaidRecv = amount;
        QList<finance::TPayLine> lines{line};
        const QString no = header->PayRecNo;
        return man.SaveDocument(*header, lines) ? no : QString();
    }
    QString Said() const { return app().MessageTexts().join('|'); }
    // A stock-in of two lines shown in its form and being altered; empty when it could not be.
    QString AlterTwoLineStockIn()
    {
        const QString docNo = TwoLines(TDocModule::StockIn);
        if (docNo.isEmpty() || !Show(TDocModule::StockIn, docNo) ||
            !app().Click(Form(TDocModule::StockIn), QStringLiteral("修改单据")))
            return {};
        return docNo;
    }
    // Another client holds the stock-in's header as a save or a payment does.
    static bool HoldStockIn(db::TIntfDbOp &op, const QString &docNo)
    {
        return op.OpenQuery(QStringLiteral("SELECT ID FROM tbInLib WHERE INLIBNO=?") +
                                db::RowLockClause(op, db::TRowLock::Exclusive),
                            {docNo}) != nullptr;
    }
};

// Every module with an approval state, its document in approval (1) and approved (2): the form offers neither
// 修改单据 nor 删除单据 for it, and the manager, which every path takes, refuses both with the module's words and
// leaves the document as it is. A holder of "1696" (the administrator holds every right) alters a budget plan,
// requisition or purchase plan in approval; nobody deletes it.
TEST_P(FrozenAndChanged, NoModuleAltersOrDeletesADocumentInApprovalOrApproved)
{
    testenv::TestProgram &p = app();
    const QList<TDocModule> alterableInApproval = {TDocModule::BudgetPlan, TDocModule::PurchaseRequisition,
                                                   TDocModule::PurchasePlan};
    int modules = 0;
    for (const TDocModuleRow &row : DocumentModules()) {
        SCOPED_TRACE(row.key);
        if (QString::fromUtf8(row.tabTitle).isEmpty())
            continue;
        TDocModuleForm *form = Form(row.module);
        ASSERT_NE(form, nullptr);
        TDocModuleMan *man = form->DocManager();
        if (man->HeaderTable()->FieldType(QStringLiteral("AUDITSTATUS")) == 0)
            continue; // the opening registration is never sent for approval
        ++modules;
        const QString docNo = StoredHeader(row, *man);
        ASSERT_FALSE(docNo.isEmpty());
        for (int status : {1, 2}) {
            SCOPED_TRACE(status);
            ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE ") + row.HeaderTable() +
                                           QStringLiteral(" SET AUDITSTATUS=? WHERE ") + row.DocNoColumn() +
                                           QStringLiteral("=?"),
                                       {status, docNo}));
            ASSERT_TRUE(Show(row.module, docNo));
            const bool alterable = status == 1 && alterableInApproval.contains(row.module);
            EXPECT_EQ(p.FormCommand(form, QStringLiteral("修改单据")),
                      alterable ? CommandState::Enabled : CommandState::Disabled);
            EXPECT_EQ(p.FormCommand(form, QStringLiteral("删除单据")), CommandState::Disabled);
            if (!alterable) {
                man->SetEditStatus(shell::esAlter);
                AddRow(row.module, {Seed::Rebar, Seed::Depot, kBatch, 5, 4});
                const TDocResult r = man->Save(shell::esAlter);
                man->SetEditStatus(shell::esNone);
                EXPECT_EQ(r.kind, TDocResult::Kind::Refused);
                EXPECT_EQ(r.text, kFrozenAlter);
            }
            const TDocResult d = man->Delete();
            EXPECT_EQ(d.kind, TDocResult::Kind::Refused);
            EXPECT_EQ(d.text, kFrozenDelete);
            EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM ") + row.LineTable() + QStringLiteral(" WHERE ") +
                                  row.DocNoColumn() + QStringLiteral("=?"),
                              {docNo})
                          .toInt(),
                      0);
            EXPECT_EQ(AuditStatus(row.module, docNo), status);
        }
    }
    EXPECT_GE(modules, 19);
}

// The documents of the stock-in, issue and sales families approved at once (no approval rule): their manager
// refuses a lowered line, a removed line and the deletion, and the stock, the lines and the state stay.
TEST_P(FrozenAndChanged, AnApprovedDocumentRefusesALoweredLineARemovedLineAndItsDeletion)
{
    testenv::TestProgram &p = app();
    for (TDocModule module : {TDocModule::StockIn, TDocModule::Issue, TDocModule::Sale}) {
        SCOPED_TRACE(DocModuleRow(module).key);
        const QString docNo = TwoLines(module);
        ASSERT_FALSE(docNo.isEmpty());
        TDocModuleForm *form = Form(module);
        TDocModuleMan *man = form->DocManager();
        ASSERT_TRUE(Show(module, docNo));
        ASSERT_TRUE(p.Click(form, QStringLiteral("审核")));
        ASSERT_EQ(AuditStatus(module, docNo), 2) << Said().toStdString();
        const QStringList stock = BatchStock();
        const TDocLineColumns &c = man->LineColumns();

        ASSERT_TRUE(Show(module, docNo));
        man->SetEditStatus(shell::esAlter);
        RowOf(*form->LineGrid(), c, MaterialId(Seed::Rebar))->setValue(c.Qty, 5);
        TDocResult r = man->Save(shell::esAlter);
        EXPECT_EQ(r.text, kFrozenAlter);

        ASSERT_TRUE(Show(module, docNo));
        form->LineGrid()->clearSelection();
        RowOf(*form->LineGrid(), c, MaterialId(Seed::Cement))->setSelected(true);
        form->LineGrid()->setFocusedNode(RowOf(*form->LineGrid(), c, MaterialId(Seed::Cement)));
        man->DeleteLines();
        r = man->Save(shell::esAlter);
        man->SetEditStatus(shell::esNone);
        EXPECT_EQ(r.text, kFrozenAlter);

        r = man->Delete();
        EXPECT_EQ(r.text, kFrozenDelete);

        EXPECT_DOUBLE_EQ(StoredQty(module, docNo, Seed::Rebar), 10);
        EXPECT_DOUBLE_EQ(StoredQty(module, docNo, Seed::Cement), 8);
        EXPECT_EQ(AuditStatus(module, docNo), 2);
        EXPECT_EQ(BatchStock(), stock);
        EXPECT_TRUE(p.LedgerConsistent());
    }
}

// An approved document A and a draft B in one list: clicking A's row leaves 修改单据 and 删除单据 disabled, clicking
// B's enables them, whichever was shown before.
TEST_P(FrozenAndChanged, TheCommandsFollowTheStateOfTheDocumentClicked)
{
    testenv::TestProgram &p = app();
    for (TDocModule module : {TDocModule::Sale, TDocModule::StockIn, TDocModule::Issue}) {
        SCOPED_TRACE(DocModuleRow(module).key);
        const QString approved = TwoLines(module);
        const QString draft = TwoLines(module);
        ASSERT_FALSE(approved.isEmpty() || draft.isEmpty());
        TDocModuleForm *form = Form(module);
        ASSERT_TRUE(Show(module, approved));
        ASSERT_TRUE(p.Click(form, QStringLiteral("审核")));
        ASSERT_EQ(AuditStatus(module, approved), 2) << Said().toStdString();
        ASSERT_TRUE(Show(module, draft));
        platform::TdxTreeListView *list = p.ViewOf(form->DocumentGrid());
        for (const QString &docNo : {approved, draft, approved}) {
            SCOPED_TRACE(docNo.toStdString());
            ASSERT_TRUE(p.ClickRow(list, docNo));
            ASSERT_EQ(form->DocManager()->FocusedDocNo(), docNo);
            const CommandState expected = docNo == approved ? CommandState::Disabled : CommandState::Enabled;
            EXPECT_EQ(p.FormCommand(form, QStringLiteral("修改单据")), expected);
            EXPECT_EQ(p.FormCommand(form, QStringLiteral("删除单据")), expected);
        }
    }
}

// Two clerks open the same document with lines of 10 and 8; A saves 9/8, then B saves the copy it opened before
// with 10/7: B is told "单据已被他人修改，请刷新后查看！", A's save stands (stock as A left it) and B's form keeps
// what B typed in sight, browsing, until B shows the document again (as stored). A copy shown before A's next
// save is neither approved nor deleted.
TEST_P(FrozenAndChanged, AnOldCopyIsNeitherSavedNorApprovedNorDeleted)
{
    testenv::TestProgram &p = app();
    for (TDocModule module : {TDocModule::StockIn, TDocModule::Issue, TDocModule::Sale, TDocModule::PurchasePlan}) {
        SCOPED_TRACE(DocModuleRow(module).key);
        const QString docNo = TwoLines(module);
        ASSERT_FALSE(docNo.isEmpty());
        TDocModuleForm *form = Form(module);
        const TDocLineColumns &c = form->DocManager()->LineColumns();
        ASSERT_TRUE(Show(module, docNo));
        ASSERT_TRUE(p.Click(form, QStringLiteral("修改单据")));

        OtherClerk a(*form, module);
        const auto lower = [&](double qty) {
            return a.Alter(docNo, [&](platform::TdxTreeList &lines, const TDocLineColumns &ac) {
                RowOf(lines, ac, MaterialId(Seed::Rebar))->setValue(ac.Qty, qty);
            });
        };
        const TDocResult saved = lower(9);
        ASSERT_TRUE(saved.IsDone()) << saved.text.toStdString() << a.Man().LastSaveError().toStdString();
        const QStringList stock = BatchStock();

        RowOf(*form->LineGrid(), c, MaterialId(Seed::Cement))->setValue(c.Qty, 7);
        p.Messages().Clear();
        ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
        EXPECT_TRUE(p.Messages().HasText(kStale)) << Said().toStdString();
        EXPECT_FALSE(p.Messages().HasText(QStringLiteral("保存成功！")));
        EXPECT_DOUBLE_EQ(StoredQty(module, docNo, Seed::Rebar), 9);
        EXPECT_DOUBLE_EQ(StoredQty(module, docNo, Seed::Cement), 8);
        EXPECT_EQ(BatchStock(), stock);
        EXPECT_TRUE(p.LedgerConsistent());
        // what B typed stays in sight, browsing
        EXPECT_EQ(form->EditStatus(), shell::esNone);
        EXPECT_EQ(form->DocManager()->FocusedDocNo(), docNo);
        EXPECT_DOUBLE_EQ(RowOf(*form->LineGrid(), c, MaterialId(Seed::Rebar))->value(c.Qty).toDouble(), 10);
        EXPECT_DOUBLE_EQ(RowOf(*form->LineGrid(), c, MaterialId(Seed::Cement))->value(c.Qty).toDouble(), 7);
        // shown again: as stored
        ASSERT_TRUE(Show(module, docNo));
        EXPECT_DOUBLE_EQ(RowOf(*form->LineGrid(), c, MaterialId(Seed::Rebar))->value(c.Qty).toDouble(), 9);
        EXPECT_DOUBLE_EQ(RowOf(*form->LineGrid(), c, MaterialId(Seed::Cement))->value(c.Qty).toDouble(), 8);

        // approving what was shown before A's next save
        ASSERT_TRUE(lower(8).IsDone());
        p.Messages().Clear();
        p.Click(form, QStringLiteral("审核"));
        EXPECT_TRUE(p.Messages().HasText(kStale)) << Said().toStdString();
        EXPECT_EQ(AuditStatus(module, docNo), 0);

        // deleting what was shown before A's next save
        ASSERT_TRUE(Show(module, docNo));
        ASSERT_TRUE(lower(7).IsDone());
        p.Messages().Clear();
        p.Messages().AnswerWhenText(QStringLiteral("确定删除？"), platform::mrYes);
        p.Click(form, QStringLiteral("删除单据"));
        EXPECT_TRUE(p.Messages().HasText(kStale)) << Said().toStdString();
        EXPECT_DOUBLE_EQ(StoredQty(module, docNo, Seed::Rebar), 7);
        EXPECT_TRUE(p.LedgerConsistent());
    }
}

// Two clerks on one stock-in: B has it open for 修改单据 and types a change while A deletes it, approves it or saves it
// again; B's 保存单据 says which happened, in the system's words, changes nothing, and leaves what B typed in sight
// (browsing) until B leaves it. 修改单据 then starts from the document as stored.
TEST_P(FrozenAndChanged, ASaveOverAnotherClerksDeletionApprovalOrChangeSaysWhichAndKeepsTheEdit)
{
    testenv::TestProgram &p = app();
    const struct {
        const char *name;
        std::function<TDocResult(OtherClerk &, const QString &)> act; // A's command
        QString told;
    } cases[] = {
        {"deleted",
         [](OtherClerk &a, const QString &no) {
             TDocAnswers yes;
             return a.Show(no) ? a.Man().Delete(yes) : TDocResult::Refuse(QStringLiteral("not listed"));
         },
         QStringLiteral("单据已被删除，请刷新后再试！")},
        {"approved",
         [](OtherClerk &a, const QString &no) {
             return a.Show(no) && a.Man().AuditDocument() ? TDocResult::Ok() : TDocResult::Refuse(QStringLiteral("no"));
         },
         kFrozenAlter},
        {"changed",
         [this](OtherClerk &a, const QString &no) {
             return a.Alter(no, [&](platform::TdxTreeList &lines, const TDocLineColumns &ac) {
                 RowOf(lines, ac, MaterialId(Seed::Rebar))->setValue(ac.Qty, 9);
             });
         },
         kStale},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString docNo = TwoLines(TDocModule::StockIn);
        ASSERT_FALSE(docNo.isEmpty());
        TDocModuleForm *form = Form(TDocModule::StockIn);
        const TDocLineColumns &lc = form->DocManager()->LineColumns();
        ASSERT_TRUE(Show(TDocModule::StockIn, docNo));
        ASSERT_TRUE(p.Click(form, QStringLiteral("修改单据")));
        RowOf(*form->LineGrid(), lc, MaterialId(Seed::Cement))->setValue(lc.Qty, 7);

        OtherClerk a(*form, TDocModule::StockIn);
        const TDocResult done = c.act(a, docNo);
        ASSERT_TRUE(done.IsDone()) << done.text.toStdString() << a.Man().LastSaveError().toStdString();
        const QStringList stock = BatchStock();

        p.Messages().Clear();
        ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
        EXPECT_EQ(p.MessageTexts(), QStringList{c.told});
        EXPECT_EQ(BatchStock(), stock);
        EXPECT_TRUE(p.LedgerConsistent());
        // B's edit in sight, browsing
        EXPECT_EQ(form->EditStatus(), shell::esNone);
        EXPECT_DOUBLE_EQ(RowOf(*form->LineGrid(), lc, MaterialId(Seed::Cement))->value(lc.Qty).toDouble(), 7);
        if (QString(c.name) == QLatin1String("changed")) {
            // 修改单据 starts from the stored document
            ASSERT_TRUE(p.Click(form, QStringLiteral("修改单据")));
            EXPECT_DOUBLE_EQ(RowOf(*form->LineGrid(), lc, MaterialId(Seed::Rebar))->value(lc.Qty).toDouble(), 9);
            EXPECT_DOUBLE_EQ(RowOf(*form->LineGrid(), lc, MaterialId(Seed::Cement))->value(lc.Qty).toDouble(), 8);
            ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
        } else if (QString(c.name) == QLatin1String("approved")) {
            EXPECT_EQ(p.FormCommand(form, QStringLiteral("修改单据")), CommandState::Disabled);
        }
    }
}

// 删除单据 of a document another clerk deleted since this clerk's list showed it: the clerk is told so in the
// system's words ("单据已被删除，请刷新后再试！"), and its row leaves the list; the other documents stay.
TEST_P(FrozenAndChanged, DeletingADocumentAnotherClerkDeletedTakesItsRowOffTheList)
{
    testenv::TestProgram &p = app();
    const QString kept = TwoLines(TDocModule::StockIn);
    const QString deleted = TwoLines(TDocModule::StockIn);
    ASSERT_FALSE(kept.isEmpty() || deleted.isEmpty());
    TDocModuleForm *form = Form(TDocModule::StockIn);
    ASSERT_TRUE(Show(TDocModule::StockIn, deleted));
    const auto listed = [&](const QString &no) {
        platform::TdxTreeList *list = form->DocumentGrid();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text(1) == no)
                return true;
        return false;
    };
    OtherClerk a(*form, TDocModule::StockIn);
    ASSERT_TRUE(a.Show(deleted));
    ASSERT_TRUE(a.Man().Delete(TDocAnswers()).IsDone());
    const QStringList stock = BatchStock();

    p.Messages().Clear();
    p.Messages().AnswerWhenText(QStringLiteral("确定删除？"), platform::mrYes);
    p.Click(form, QStringLiteral("删除单据"));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("单据已被删除，请刷新后再试！"))) << Said().toStdString();
    EXPECT_FALSE(p.Messages().HasText(QStringLiteral("删除成功"))) << Said().toStdString();
    EXPECT_FALSE(listed(deleted));
    EXPECT_TRUE(listed(kept));
    EXPECT_EQ(BatchStock(), stock);
    EXPECT_TRUE(p.LedgerConsistent());
}

// Another clerk deletes a document and approves another while this clerk's list shows both: once the program's
// window is activated again (the clerk comes back to it) the list shows the deletion and the approval, no 刷新
// pressed, and the document the clerk had focused stays focused.
TEST_P(FrozenAndChanged, TheListCatchesUpWithAnotherClerksSavesWhenTheWindowIsActivated)
{
    testenv::TestProgram &p = app();
    const QString kept = TwoLines(TDocModule::StockIn);
    const QString deleted = TwoLines(TDocModule::StockIn);
    const QString approved = TwoLines(TDocModule::StockIn);
    ASSERT_FALSE(kept.isEmpty() || deleted.isEmpty() || approved.isEmpty());
    TDocModuleForm *form = Form(TDocModule::StockIn);
    ASSERT_TRUE(Show(TDocModule::StockIn, kept));
    const auto listed = [&](const QString &no) {
        platform::TdxTreeList *list = form->DocumentGrid();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text(1) == no)
                return list->item(i);
        return static_cast<platform::TdxTreeListNode *>(nullptr);
    };
    ASSERT_NE(listed(deleted), nullptr);
    OtherClerk a(*form, TDocModule::StockIn);
    ASSERT_TRUE(a.Show(deleted));
    ASSERT_TRUE(a.Man().Delete(TDocAnswers()).IsDone());
    ASSERT_TRUE(a.Show(approved));
    ASSERT_TRUE(a.Man().AuditDocument());

    // another window takes the focus, then the clerk comes back to the program's window
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(testenv::TestProgram::ProcessEventsUntil([&] { return elsewhere.isActiveWindow(); }, 5000));
    p.Window().activateWindow();
    const auto caughtUp = [&] {
        return listed(deleted) == nullptr && listed(approved) && listed(approved)->text(0) == QStringLiteral("已审");
    };
    EXPECT_TRUE(testenv::TestProgram::ProcessEventsUntil(caughtUp, 5000)) << "the list did not catch up";
    EXPECT_EQ(form->DocManager()->FocusedDocNo(), kept);
}

// Another clerk's save of the same stock-in is under way on another connection (the header held, a line changed,
// the last-change stamp moved on) while this clerk saves the copy shown before: the save waits for it, finds the
// stamp moved and is refused ("单据已被他人修改，请刷新后查看！"); the other clerk's line stands.
TEST_P(FrozenAndChanged, AnotherClerksSaveCommittedWhileTheSaveIsUnderWayIsNotWrittenOver)
{
    testenv::TestProgram &p = app();
    const QString docNo = AlterTwoLineStockIn();
    ASSERT_FALSE(docNo.isEmpty());
    TDocModuleForm *form = Form(TDocModule::StockIn);
    const TDocLineColumns &c = form->DocManager()->LineColumns();
    RowOf(*form->LineGrid(), c, MaterialId(Seed::Cement))->setValue(c.Qty, 7);
    p.Messages().Clear();
    const QString rebar = MaterialId(Seed::Rebar);
    testenv::WhileAnotherClientHolds(
        p,
        [&docNo, &rebar](db::TIntfDbOp &op) {
            return HoldStockIn(op, docNo) &&
                   op.ExecSQL(QStringLiteral("UPDATE tbInLibDetail SET QUANTITY=9 WHERE INLIBNO=? AND RESID=?"),
                              {docNo, rebar}) &&
                   op.ExecSQL(QStringLiteral("UPDATE tbInLib SET LASTDATE=? WHERE INLIBNO=?"),
                              {db::TIntfDbOp::DateTimeParam(QDateTime::currentDateTime().addDays(1)), docNo});
        },
        [&] { p.Click(form, QStringLiteral("保存单据")); });
    EXPECT_TRUE(p.Messages().HasText(kStale)) << Said().toStdString();
    EXPECT_FALSE(p.Messages().HasText(QStringLiteral("保存成功！")));
    EXPECT_DOUBLE_EQ(StoredQty(TDocModule::StockIn, docNo, Seed::Rebar), 9);
    EXPECT_DOUBLE_EQ(StoredQty(TDocModule::StockIn, docNo, Seed::Cement), 8);
}

// 调价 of a line of a stock-in, and of an opening registration, on a copy shown before another clerk raised that
// line's quantity: the adjustment would write the old copy back over theirs (the line's quantity 8 again with its
// stock posted at 9, the stock-in's old total); it is refused in the system's words ("单据已被他人修改，请刷新后查
// 看！"), and the other clerk's line, the document's total and the batch's price stand.
TEST_P(FrozenAndChanged, APriceAdjustmentOfAnOldCopyIsRefused)
{
    testenv::TestProgram &p = app();
    for (const TDocModule module : {TDocModule::StockIn, TDocModule::OpeningRegistration}) {
        const TDocModuleRow &row = DocModuleRow(module);
        SCOPED_TRACE(row.LineTable().toStdString());
        const QString docNo = TwoLines(module);
        ASSERT_FALSE(docNo.isEmpty());
        TDocModuleForm *form = Form(module);
        const TDocLineColumns &c = form->DocManager()->LineColumns();
        ASSERT_TRUE(Show(module, docNo));
        OtherClerk a(*form, module);
        ASSERT_TRUE(a.Alter(docNo, [&](platform::TdxTreeList &lines, const TDocLineColumns &ac) {
                         RowOf(lines, ac, MaterialId(Seed::Cement))->setValue(ac.Qty, 9);
                     }).IsDone());

        form->LineGrid()->setFocusedNode(RowOf(*form->LineGrid(), c, MaterialId(Seed::Cement)));
        p.Messages().Clear();
        p.Messages().AnswerWhenText(QStringLiteral("本操作将替换"), platform::mrYes);
        p.Messages().QueueInput(QStringLiteral("5"));
        ASSERT_TRUE(p.Click(form, QStringLiteral("调价")));
        EXPECT_TRUE(p.Messages().HasText(kStale)) << Said().toStdString();
        EXPECT_FALSE(p.Messages().HasText(QStringLiteral("修改成功"))) << Said().toStdString();
        EXPECT_DOUBLE_EQ(StoredQty(module, docNo, Seed::Cement), 9);
        EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT PRICE FROM ") + row.LineTable() + QStringLiteral(" WHERE ") +
                                     row.DocNoColumn() + QStringLiteral("=? AND RESID=?"),
                                 {docNo, MaterialId(Seed::Cement)})
                             .toDouble(),
                         4);
        if (module == TDocModule::StockIn) {
            EXPECT_DOUBLE_EQ(
                p.Value(QStringLiteral("SELECT TOTALMONEY FROM tbInLib WHERE INLIBNO=?"), {docNo}).toDouble(),
                10 * 4 + 9 * 4);
        }
        EXPECT_TRUE(p.LedgerConsistent());
    }
}

// A holder of "2594" saves a change of a stock-in while finance pays it on another connection: the payment holds
// the stock-in's row, as the payment manager does, and commits while the save is under way. The save, which found
// nothing paid before its transaction, asks again with the document held: refused, and the lines stay.
TEST_P(FrozenAndChanged, APaymentCommittedWhileTheSaveIsUnderWayKeepsTheStockInAsItWas)
{
    testenv::TestProgram &p = app();
    SetRights({}, QStringLiteral("2594;"));
    finance::EnsurePayRecTables(p.Db());
    const QString docNo = AlterTwoLineStockIn();
    ASSERT_FALSE(docNo.isEmpty());
    TDocModuleForm *form = Form(TDocModule::StockIn);
    const TDocLineColumns &c = form->DocManager()->LineColumns();
    RowOf(*form->LineGrid(), c, MaterialId(Seed::Rebar))->setValue(c.Qty, 6);
    p.Messages().Clear();
    testenv::WhileAnotherClientHolds(
        p,
        [&docNo](db::TIntfDbOp &op) {
            return HoldStockIn(op, docNo) &&
                   op.ExecSQL(QStringLiteral("INSERT INTO tbPayRec (ID, PAYRECNO, KIND, AUDIT, TOTALAMOUNT, PAYAMOUNT) "
                                             "VALUES ('PAYMENT000000001', 'ZF-OTHER', 1, 0, 72, 20)")) &&
                   op.ExecSQL(QStringLiteral("INSERT INTO tbPayRecDetail (ID, PAYRECNO, RELATIONNO, RELATIONRECKIND, "
                                             "PAYTOTAL, PAIDRECV, DISCOUNT) VALUES ('PAYLINE000000001', "
                                             "'ZF-OTHER', ?, '入库单', 72, 20, 0)"),
                              {docNo});
        },
        [&] { p.Click(form, QStringLiteral("保存单据")); });
    EXPECT_TRUE(p.Messages().HasText(kPaid)) << Said().toStdString();
    EXPECT_DOUBLE_EQ(StoredQty(TDocModule::StockIn, docNo, Seed::Rebar), 10);
    EXPECT_TRUE(p.LedgerConsistent());
}

// A stock-in of 100 paid 60 by a payment still open is deleted by a clerk without "2594" (answering 是 to "此单有
// 做付款,是否继续？"): the payment's line goes with it and the payment's totals follow, so the next stock-in, which
// may take the freed number, starts unpaid. While an approved payment names a stock-in, the stock-in stays, and the
// deletion is refused before anything is asked.
TEST_P(FrozenAndChanged, ADeletedStockInTakesTheLinesOfOpenPaymentsAlong)
{
    testenv::TestProgram &p = app();
    SetRights({QStringLiteral("2594")}, QString());
    TDocModuleForm *form = Form(TDocModule::StockIn);
    const auto paidLines = [&](const QString &no) {
        return p.Value(QStringLiteral("SELECT COUNT(*) FROM tbPayRecDetail WHERE RELATIONNO=?"), {no}).toInt();
    };
    const auto remove = [&](const QString &no) {
        EXPECT_TRUE(Show(TDocModule::StockIn, no));
        p.Messages().Clear();
        p.Messages().AnswerWhenText(QStringLiteral("确定删除？"), platform::mrYes);
        p.Messages().AnswerWhenText(QStringLiteral("此单有做付款,是否继续？"), platform::mrYes);
        p.Click(form, QStringLiteral("删除单据"));
    };

    const QString first = NewDocument(TDocModule::StockIn, {{Seed::Rebar, Seed::Depot, {}, 10, 10}});
    ASSERT_FALSE(first.isEmpty());
    const QString payment = Payment(first, 100, 60);
    ASSERT_FALSE(payment.isEmpty());
    // a line of another kind that happens to name the same number names something else: it stays
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("INSERT INTO tbPayRecDetail (ID, PAYRECNO, RELATIONNO, RELATIONRECKIND, "
                                              "PAYTOTAL, PAIDRECV, DISCOUNT) VALUES ('FEELINE000000001', "
                                              "'ZF-FEE', ?, '其他费', 5, 5, 0)"),
                               {first}));
    remove(first);
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("删除成功"))) << Said().toStdString();
    EXPECT_EQ(paidLines(first), 1);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbPayRecDetail WHERE ID='FEELINE000000001'")).toInt(), 1);
    const QList<QVariantList> totals =
        p.Rows(QStringLiteral("SELECT TOTALAMOUNT, PAYAMOUNT FROM tbPayRec WHERE PAYRECNO=?"), {payment});
    ASSERT_EQ(totals.size(), 1);
    EXPECT_DOUBLE_EQ(totals[0][0].toDouble(), 0);
    EXPECT_DOUBLE_EQ(totals[0][1].toDouble(), 0);

    const QString next = NewDocument(TDocModule::StockIn, {{Seed::Rebar, Seed::Depot, {}, 20, 10}});
    ASSERT_FALSE(next.isEmpty());
    EXPECT_DOUBLE_EQ(shell::PaidByLines(p.Db(), shell::TPaidGroup::StockIn, next), 0);
    EXPECT_DOUBLE_EQ(
        p.Value(QStringLiteral("SELECT COALESCE(PAIDMONEY,0) FROM tbInLib WHERE INLIBNO=?"), {next}).toDouble(), 0);

    // an approved payment keeps the stock-in it names, and its line
    const QString approvedPayment = Payment(next, 200, 30);
    ASSERT_FALSE(approvedPayment.isEmpty());
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE tbPayRec SET AUDIT=2 WHERE PAYRECNO=?"), {approvedPayment}));
    remove(next);
    EXPECT_TRUE(p.Messages().HasText(kPaid)) << Said().toStdString();
    // refused at once, with its reason: no question that a 是 could not carry out, not even "确定删除？"
    EXPECT_FALSE(p.Messages().HasText(QStringLiteral("此单有做付款,是否继续？"))) << Said().toStdString();
    EXPECT_FALSE(p.Messages().HasText(QStringLiteral("确定删除？"))) << Said().toStdString();
    EXPECT_FALSE(p.Messages().HasText(QStringLiteral("删除成功")));
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbInLib WHERE INLIBNO=?"), {next}).toInt(), 1);
    EXPECT_EQ(paidLines(next), 1);
    EXPECT_TRUE(p.LedgerConsistent());
}

INSTANTIATE_TEST_SUITE_P(Backends, FrozenAndChanged, testenv::AllBackends(), testenv::BackendName);

} // namespace
