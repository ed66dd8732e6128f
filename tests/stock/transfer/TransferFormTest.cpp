// The transfer and loss forms drive their managers: a transfer-out typed into the out form is saved with its
// pair, the in form's 确认接收 runs the receive dialog ("是" books, "拒绝接收" gives back, each with its own
// message), and the loss form saves what it shows. With SENVARA_SHOT_DIR set the forms are also saved as
// pictures.
#include "TransferFixture.h"
#include "platform/grid/TreeList.h"
#include "stock/transfer/AllocationMatForm.h"
#include "stock/transfer/LossMatForm.h"
#include "stock/transfer/ReceiveMatForm.h"
#include "support/DialogAnswers.h"
#include "support/LedgerCheck.h"

#include <QAction>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::platform;
using namespace senvara::transfer;
using namespace transfertest;

namespace {

// M1 is one of the two materials the fixture stores; B1 is the batch the opening stock is booked
// under.
const QString M1 = QStringLiteral("M000000001"), B1 = QStringLiteral("20261201001");

// Does nothing unless the variable is set, so ordinary runs show no window from here. The
// directory is created first because saving a picture does not create it.
void Shoot(QWidget &form, const QString &name)
{
    const QString dir = qEnvironmentVariable("SENVARA_SHOT_DIR");
    if (dir.isEmpty())
        return;
    form.resize(1280, 720);
    form.show();
    QDir().mkpath(dir);
    form.grab().save(QDir(dir).filePath(name));
}

// One line typed into a form's grid at the manager's positions.
void TypeLine(document::TDocModuleMan &man, TdxTreeList *grid, const QString &libNo, double qty, double price,
              const QString &batch = QString())
{
    const document::TDocLineColumns &c = man.LineColumns();
    // Writes into the focused row when there is one and adds a row otherwise. A second call can
    // therefore correct the line typed before instead of adding another, which the loss part of
    // the first test uses.
    TdxTreeListNode *n = grid->focusedNode() ? grid->focusedNode() : grid->add();
    n->setValue(c.ResID, M1);
    n->setValue(c.ResNo, QStringLiteral("GJ-001"));
    n->setValue(c.Name, QStringLiteral("螺纹钢"));
    n->setValue(c.Spec, QStringLiteral("HRB400 Φ16"));
    n->setValue(c.Unit, QStringLiteral("吨"));
    n->setValue(c.LibNo, libNo);
    n->setValue(c.Qty, qty);
    n->setValue(c.Price, price);
    // A negative position means that the manager's grid has no batch column.
    if (c.BatchNo >= 0)
        n->setValue(c.BatchNo, batch);
}

// Follows one batch through all three forms. P1 starts with 30 at L1; 12 are sent and accepted, 5
// are sent and refused, 2 are lost. The batch reads 18 after the first save, 18 again after the
// refusal, and 16 at the end.
TEST(TransferForms, TheFormsDriveTheirManagers)
{
    TransferEnv env(testenv::Backend::SQLite);
    SENVARA_REQUIRE_DB(env.Database());
    ASSERT_TRUE(env.ready()) << env.error().toStdString();
    env.Opening(QStringLiteral("P1"), QStringLiteral("L1"), M1, B1, 30, 4);

    auto *out = qobject_cast<TAllocationMatForm *>(env.Workspace().Form(shell::TFormId::AllocationMatForm));
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->IsOutForm());
    // The fixture's Open has bound this manager to its own grids. SetManager hands it to the form,
    // and ReloadModule follows so that the form shows the data of the open project.
    out->SetManager(&env.Out());
    out->ReloadModule();
    ASSERT_TRUE(out->Run(QStringLiteral("new")));
    // The prefix A1 comes from the P1 row the fixture stored.
    EXPECT_TRUE(out->edtNo->text().startsWith(QStringLiteral("A1DBOUT")));
    EXPECT_EQ(out->OutProjectNo(), QStringLiteral("P1"));
    EXPECT_FALSE(out->rbDepot->isEnabled());
    out->edtName->setText(QStringLiteral("调往二号工程"));
    out->SetInProject(QStringLiteral("P2"), QStringLiteral("二号工程"), QStringLiteral("L3"));
    TypeLine(env.Out(), out->LineGrid(), QStringLiteral("L1"), 12, 4, B1);
    // Cleared just before the save, so the message checked next can only come from it.
    env.Messages().Clear();
    ASSERT_TRUE(out->Run(QStringLiteral("save")));
    EXPECT_TRUE(env.LastMessageIs(QStringLiteral("保存成功！"))) << env.Messages().Texts().join('|').toStdString();
    const QString outNo = out->edtNo->text();
    const QString inNo = env.InOf(outNo);
    EXPECT_FALSE(inNo.isEmpty());
    // 30 - 12 = 18: the goods leave the sender's batch when the document is saved, before the
    // receiver has answered.
    EXPECT_DOUBLE_EQ(env.BatchQty(QStringLiteral("P1"), QStringLiteral("L1"), M1, B1), 18);
    Shoot(*out, QStringLiteral("transfer-out.png"));

    // a second transfer, to be refused
    ASSERT_TRUE(out->Run(QStringLiteral("new")));
    out->edtName->setText(QStringLiteral("退回测试"));
    out->SetInProject(QStringLiteral("P2"), QStringLiteral("二号工程"), QStringLiteral("L3"));
    TypeLine(env.Out(), out->LineGrid(), QStringLiteral("L1"), 5, 4, B1);
    ASSERT_TRUE(out->Run(QStringLiteral("save")));
    // Kept for the check that the second transfer also produced an in-document. At this point the
    // batch holds 18 - 5 = 13.
    const QString refusedIn = env.InOf(out->edtNo->text());

    // The receiver works in its own project, so P2 is opened before the in form is used. This
    // rebinds the managers, hence the SetManager call that follows.
    env.Open(QStringLiteral("P2"));
    auto *in = qobject_cast<TAllocationMatForm *>(env.Workspace().Form(shell::TFormId::AllocationMatInForm));
    ASSERT_NE(in, nullptr);
    EXPECT_FALSE(in->IsOutForm());
    in->SetManager(&env.In());
    in->ReloadModule();
    // One in-document for each of the two transfers, both still unanswered.
    ASSERT_EQ(in->DocumentGrid()->count(), 2);
    for (int i = 0; i < 2; ++i) {
        const QString no = in->DocumentGrid()->item(i)->text(allNo);
        // Rows are matched by number because the order of the list is not assumed: the first
        // transfer is accepted, the other refused.
        const bool accept = no == inNo;
        in->DocumentGrid()->setFocusedNode(in->DocumentGrid()->item(i));
        ASSERT_TRUE(in->Command(QStringLiteral("confirm"))->isEnabled());
        env.Messages().Clear();
        // Set up before the command runs, because Run returns only after the dialog has been
        // answered.
        auto answer = testenv::AnswerDialogs<TReceiveMatForm>([accept](TReceiveMatForm &dlg) {
            EXPECT_EQ(dlg.windowTitle(), QStringLiteral("接收材料"));
            (accept ? dlg.btnOK : dlg.btnRefuse)->click();
        });
        ASSERT_TRUE(in->Run(QStringLiteral("confirm")));
        EXPECT_TRUE(
            env.LastMessageIs(accept ? QStringLiteral("接收成功！") : QStringLiteral("已拒绝接收，材料已退回调出方！")))
            << env.Messages().Texts().join('|').toStdString();
        // Either answer settles the document, so it cannot be confirmed a second time.
        EXPECT_FALSE(in->Command(QStringLiteral("confirm"))->isEnabled());
    }
    EXPECT_FALSE(refusedIn.isEmpty());
    // Only the accepted 12 reach L3; the refused 5 never count there.
    EXPECT_DOUBLE_EQ(env.DepotQty(QStringLiteral("L3"), M1), 12);
    // 30 - 12 - 5 + 5 = 18: the refusal puts its quantity back into the batch it came from.
    EXPECT_DOUBLE_EQ(env.BatchQty(QStringLiteral("P1"), QStringLiteral("L1"), M1, B1), 18);
    Shoot(*in, QStringLiteral("transfer-in.png"));
    EXPECT_LEDGER_CONSISTENT(env.Db());

    // Back to the sender, since the loss is booked against P1's remaining stock.
    env.Open(QStringLiteral("P1"));
    auto *loss = qobject_cast<TLossMatForm *>(env.Workspace().Form(shell::TFormId::LossMatForm));
    ASSERT_NE(loss, nullptr);
    loss->SetManager(&env.Loss());
    loss->ReloadModule();
    ASSERT_TRUE(loss->Run(QStringLiteral("new")));
    EXPECT_TRUE(loss->edtRecNo->text().startsWith(QStringLiteral("A1SH")));
    loss->edtName->setText(QStringLiteral("运输损耗"));
    // A quantity of 0 is typed first to see the save refused.
    TypeLine(env.Loss(), loss->LineGrid(), QStringLiteral("L1"), 0, 4, B1);
    env.Messages().Clear();
    // Passes when Run returns false or when the form is still being edited; only a true result
    // together with esNone would mean that the document was stored.
    EXPECT_FALSE(loss->Run(QStringLiteral("save")) && loss->EditStatus() == shell::esNone);
    EXPECT_TRUE(env.LastMessageIs(QStringLiteral("单据明细中不允许存在数量为0的材料！")));
    EXPECT_EQ(loss->EditStatus(), shell::esAdd);
    // Corrects the quantity and saves again in the same add session, without a second "new".
    TypeLine(env.Loss(), loss->LineGrid(), QStringLiteral("L1"), 2, 4, B1);
    ASSERT_TRUE(loss->Run(QStringLiteral("save")));
    EXPECT_TRUE(env.LastMessageIs(QStringLiteral("保存成功！")));
    // 18 - 2 = 16; the refused attempt took nothing.
    EXPECT_DOUBLE_EQ(env.BatchQty(QStringLiteral("P1"), QStringLiteral("L1"), M1, B1), 16);
    Shoot(*loss, QStringLiteral("loss.png"));
    EXPECT_LEDGER_CONSISTENT(env.Db());
}

// 修改单据 on a received in-document that no out-document names asks whether to take the receipt back: No leaves
// it as it is, Yes takes it back (the booked stock with it) and enables 确认接收; either way the command stops, and
// the next 修改单据 goes on.
TEST(TransferForms, AlteringAReceivedInDocumentAsksToTakeTheReceiptBack)
{
    TransferEnv env(testenv::Backend::SQLite);
    SENVARA_REQUIRE_DB(env.Database());
    ASSERT_TRUE(env.ready()) << env.error().toStdString();
    env.Opening(QStringLiteral("P1"), QStringLiteral("L1"), M1, B1, 30, 4);
    // Created and accepted through the fixture, without forms, as only the alter command is under
    // test. 12 of the 30 end up at L3.
    const QString outNo =
        env.NewTransfer(QStringLiteral("P2"), QStringLiteral("L3"), {{M1, QStringLiteral("L1"), B1, 12, 4}});
    const QString inNo = env.InOf(outNo);
    env.Open(QStringLiteral("P2"));
    ASSERT_TRUE(env.Answer(inNo, TReceiveAnswer::Accept));
    // Empties the link on the out-document's row only. The in-document stays received but is no
    // longer named by an out-document, which is the case the question is asked for.
    ASSERT_TRUE(
        env.Db().ExecSQL(QStringLiteral("UPDATE tbAllocation SET RELATIONNO='' WHERE ALLOCATIONNO=?"), {outNo}));
    auto *in = qobject_cast<TAllocationMatForm *>(env.Workspace().Form(shell::TFormId::AllocationMatInForm));
    ASSERT_NE(in, nullptr);
    in->SetManager(&env.In());
    // Comes after the receipt and the changed link are stored, so the form loads the in-document
    // in that state.
    in->ReloadModule();
    // the in-document focused in the form's list
    const auto focus = [&] {
        for (int i = 0; i < in->DocumentGrid()->count(); ++i)
            if (in->DocumentGrid()->item(i)->text(allNo) == inNo) {
                in->DocumentGrid()->setFocusedNode(in->DocumentGrid()->item(i));
                return true;
            }
        return false;
    };
    ASSERT_TRUE(focus());
    const QString question = QStringLiteral("已经确认接收，不允许修改，是否取消“确认接收”");
    // No has to come first: it leaves the receipt in place, so the question can appear again for
    // Yes. In the other order the second round would find nothing to ask about.
    for (const int answer : {mrNo, mrYes}) {
        env.Messages().Clear();
        // Ties the answer to the text of the question, so it does not depend on how many other
        // messages come before it.
        env.Messages().AnswerWhenText(question, answer);
        in->Run(QStringLiteral("alter"));
        EXPECT_TRUE(env.Messages().HasText(question)) << env.Messages().Texts().join('|').toStdString();
        EXPECT_EQ(in->EditStatus(), shell::esNone);
        EXPECT_EQ(in->Command(QStringLiteral("confirm"))->isEnabled(), answer == mrYes);
        // L3 still holds 12 after No and 0 after Yes, when the receipt is undone.
        EXPECT_DOUBLE_EQ(env.DepotQty(QStringLiteral("L3"), M1), answer == mrYes ? 0 : 12);
    }
    ASSERT_TRUE(focus());
    env.Messages().Clear();
    in->Run(QStringLiteral("alter"));
    // The receipt is gone after the Yes round, so the command goes straight into editing.
    EXPECT_FALSE(env.Messages().HasText(question));
    EXPECT_EQ(in->EditStatus(), shell::esAlter);
    EXPECT_LEDGER_CONSISTENT(env.Db());
}

} // namespace

namespace {

// A transfer-out line its batch cannot cover turns red and is split over the other batches of the material on
// consent; the save goes on with the split lines.
TEST(TransferForms, TheOutFormSplitsAShortLineOverBatches)
{
    // Two batches of one material hold 10 and 6. A line of 12 on the first takes its 10 and then 2
    // from the second, which leaves 0 and 4. The next transfer asks for 9 with only those 4 left,
    // so splitting cannot cover it.
    TransferEnv env(testenv::Backend::SQLite);
    SENVARA_REQUIRE_DB(env.Database());
    ASSERT_TRUE(env.ready()) << env.error().toStdString();
    const QString B2 = QStringLiteral("20261202001");
    env.Opening(QStringLiteral("P1"), QStringLiteral("L1"), M1, B1, 10, 4);
    env.Opening(QStringLiteral("P1"), QStringLiteral("L1"), M1, B2, 6, 5);
    auto *out = qobject_cast<TAllocationMatForm *>(env.Workspace().Form(shell::TFormId::AllocationMatForm));
    ASSERT_NE(out, nullptr);
    out->SetManager(&env.Out());
    out->ReloadModule();
    ASSERT_TRUE(out->Run(QStringLiteral("new")));
    out->edtName->setText(QStringLiteral("分批调拨"));
    out->SetInProject(QStringLiteral("P2"), QStringLiteral("二号工程"), QStringLiteral("L3"));
    TypeLine(env.Out(), out->LineGrid(), QStringLiteral("L1"), 12, 4, B1);
    // Consent to the split, queued before the save that asks for it.
    env.Messages().QueueButton(mrYes);
    ASSERT_TRUE(out->Run(QStringLiteral("save")));
    EXPECT_TRUE(env.Messages().HasText(QStringLiteral("自动分解批次")));
    EXPECT_TRUE(env.LastMessageIs(QStringLiteral("保存成功！"))) << env.Messages().Texts().join('|').toStdString();
    EXPECT_EQ(out->EditStatus(), shell::esNone);
    // The single typed line has become two, one per batch used.
    ASSERT_EQ(out->LineGrid()->count(), 2);
    // The first batch is emptied before the second is touched: 10 - 10 = 0 here and 6 - 2 = 4
    // below.
    EXPECT_DOUBLE_EQ(env.BatchQty(QStringLiteral("P1"), QStringLiteral("L1"), M1, B1), 0);
    EXPECT_DOUBLE_EQ(env.BatchQty(QStringLiteral("P1"), QStringLiteral("L1"), M1, B2), 4);
    EXPECT_LEDGER_CONSISTENT(env.Db());

    // more than every batch holds: the save stops with the message and the short line is drawn red
    ASSERT_TRUE(out->Run(QStringLiteral("new")));
    out->edtName->setText(QStringLiteral("超量调拨"));
    out->SetInProject(QStringLiteral("P2"), QStringLiteral("二号工程"), QStringLiteral("L3"));
    // Starts from the second batch, which holds 4; the first is already empty, so 5 of the 9 have
    // no stock behind them.
    TypeLine(env.Out(), out->LineGrid(), QStringLiteral("L1"), 9, 4, B2);
    env.Messages().QueueButton(mrYes);
    // The return value is not checked; the message and the edit status show that the document was
    // not stored and can still be corrected.
    out->Run(QStringLiteral("save"));
    EXPECT_TRUE(env.LastMessageIs(QStringLiteral("标记为红色的材料库存不够")));
    EXPECT_EQ(out->EditStatus(), shell::esAdd);
    TdxTreeList *grid = out->LineGrid();
    // The split has changed the grid even though the save stopped, so the user sees the divided
    // lines.
    ASSERT_EQ(grid->count(), 2);
    for (int i = 0; i < grid->count(); ++i) {
        TdxCellStyle style;
        // Calls the draw handler directly, so the colour can be checked without painting the form.
        grid->OnCustomDrawCell(grid, grid->item(i), 0, style);
        // The State cell marks a short line with "1". The colour must agree with it on both rows,
        // so a covered line that turned red would fail as well.
        const bool isShort = grid->item(i)->text(env.Out().LineColumns().State) == QLatin1String("1");
        EXPECT_EQ(style.background == FlaggedRowColor(), isShort) << i;
        EXPECT_EQ(grid->item(i)->text(env.Out().LineColumns().Seq), QString::number(i + 1)) << "numbered again";
    }
}

} // namespace
