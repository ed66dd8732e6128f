// Paying a labour item and an other fee in the running program: 财务管理 → 付款单 opens the payment editor, 人工费条目
// opens "人工费列表" and 其他费用 the list of unpaid fees; the picked item becomes a line of the payment, the amount
// typed is saved and approved, the item's paid amount is what the line paid, its tab shows it paid and it can no
// longer be deleted or lowered below that. A project the user may not see offers nothing, and an item paid in full
// is not taken.
#include "DB/Engine/IntfDbOp.h"
#include "PaySteps.h"
#include "finance/PayForm.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "projectcost/LaborCostsDlgForm.h"
#include "projectcost/LaborCostsForm.h"
#include "projectcost/LaborCostsListForm.h"
#include "projectcost/LaborCostsMan.h"
#include "projectcost/OtherFeeDlgForm.h"
#include "projectcost/OtherFeeForm.h"
#include "support/ProgramFixture.h"
#include "support/ProgramFixtureExtras.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace testenv {
namespace {

using namespace senvara;
using namespace senvara::projectcost;
using finance::TPayForm;
using Seed = TestProgram::Seed;

// Fixture shared by both tests. The Store helpers write rows straight into the tables, so a test
// opens the matching tab first, then hides the other project, pays through the editor and reads
// the result back by SQL and in the tab. SaidSince ties a message to the step that caused it.
class PayPickers : public ProgramFixture {
protected:
    // Every right but "1695", and the other project's browse list naming somebody else: it is hidden.
    void HideOtherProject()
    {
        ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE tbProjectInfo SET RIGHTS=? WHERE PRONO=?"),
                                       {QStringLiteral("别人;"), Seed::OtherProNo}));
        QStringList codes = app().EveryRight().split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // The rights text is split so that only the whole code is dropped; removing the digits
        // from the text could also damage a longer code. The closing semicolon, lost by the split,
        // is put back afterwards.
        codes.removeAll(QStringLiteral("1695"));
        app().SetRights(codes.join(QLatin1Char(';')) + QLatin1Char(';'));
    }
    bool InNewPayment(const std::function<void(TPayForm &)> &fn) { return testenv::InNewPayment(app(), fn); }
    // project, supplier and handler picked
    void FillHeader(TPayForm &f) { testenv::FillPaymentHeader(app(), f); }
    // Takes the message count noted before a step and returns the texts added since. A count is
    // only good while the list grows, so note a new one after the messages have been cleared.
    QStringList SaidSince(int n) const { return app().MessageTexts().mid(n); }
    // 保存 and 审核 of the editor, each told as the user reads it.
    void SaveAndApprove(TPayForm &f)
    {
        // The count is taken again before each press, so a text from an earlier step cannot
        // satisfy the check. Saving must leave the editor in browse state before approval is
        // pressed; approval is then read from the button's own caption.
        int said = app().MessageTexts().size();
        TestProgram::Press(f.btnSave);
        EXPECT_TRUE(SaidSince(said).contains(QStringLiteral("保存成功！"))) << SaidSince(said).join('|').toStdString();
        EXPECT_EQ(f.EditState(), finance::pesBrowse);
        said = app().MessageTexts().size();
        TestProgram::Press(f.btnAudit);
        EXPECT_EQ(f.btnAudit->text(), QStringLiteral("已审核")) << SaidSince(said).join('|').toStdString();
    }
    // A labour item as the item dialog stores it (qty × actual price = total).
    QString StoreItem(const char *id, const QString &proNo, int seq, const QString &name, double qty, double price)
    {
        // The insert names no paid amount, so the item starts with its whole total open: 10 × 20
        // gives 200 to pay. The planned period runs from midnight today to nine days later.
        const QDateTime today = QDate::currentDate().startOfDay();
        EXPECT_TRUE(app().Db().ExecSQL(
            QStringLiteral("INSERT INTO tbLaborCosts (ID, PRONO, SEQ, ITEMNAME, QUANTITY, UNT, "
                           "ACTUALPRICE, ACTUALTOTAL, BEGINDATE, ENDDATE) VALUES (?,?,?,?,?,?,?,?,?,?)"),
            {QString::fromUtf8(id), proNo, seq, name, qty, QStringLiteral("m3"), price, qty * price, today,
             today.addDays(9)}));
        return QString::fromUtf8(id);
    }
    // The returned id is what the test looks up in the ID column, while recNo is the fee number
    // shown in the grids and kept in the payment line. The two are not interchangeable.
    QString StoreFee(const char *recNo, double total, const QString &proNo = Seed::ProNo)
    {
        return StoreTestFee(app(), QString::fromUtf8(recNo), total, proNo);
    }
    // Runs a query with exactly one bound value. A missing row or a null also reads as 0, so
    // compare with a non-zero amount when the row's existence matters.
    double Number(const QString &sql, const QString &key) { return app().Value(sql, {key}).toDouble(); }
};

// Follows one item of 200 through a payment of 150: 50 stays unpaid, and a later attempt to lower
// the total to 100 must fail. A second item is paid in full beforehand, and a third belongs to the
// hidden project.
TEST_P(PayPickers, ALabourItemPaidThroughThePaymentEditor)
{
    TestProgram &p = app();
    // the labour tab makes its tables
    ASSERT_TRUE(p.RunMain(QStringLiteral("人工成本管理")));
    const QString open = StoreItem("PAYPICKITEM001", Seed::ProNo, 1, QStringLiteral("脚手架"), 10, 20);
    StoreItem("PAYPICKITEM002", Seed::ProNo, 2, QStringLiteral("吊装"), 10, 5);
    StoreItem("PAYPICKITEM003", Seed::OtherProNo, 1, QStringLiteral("二号楼砌筑"), 4, 25);
    HideOtherProject();

    // 吊装 is paid in full by a first payment
    ASSERT_TRUE(InNewPayment([&](TPayForm &f) {
        FillHeader(f);
        // The answer is registered before the button is pressed because the picker opens and is
        // worked during that press; the lines after the press already rely on what was picked.
        p.AnswerNext<TLaborCostsListForm>([&](TLaborCostsListForm &picker) {
            ClickRow(p, picker.tlLaborList,
                     RowWithText(picker.tlLaborList, QStringLiteral("条目名称"), QStringLiteral("吊装")), true);
            TestProgram::Press(picker.btnClose);
        });
        TestProgram::Press(f.btnLaborCosts);
        ASSERT_EQ(f.tlPayList->count(), 1);
        // 50 is the item's whole total, 10 × 5, so nothing remains open and the second payment can
        // test the refusal.
        ASSERT_TRUE(p.TypeCell(f.tlPayList, 0, QStringLiteral("本次付款金额"), QStringLiteral("50")));
        SaveAndApprove(f);
    }));
    ASSERT_DOUBLE_EQ(
        Number(QStringLiteral("SELECT PAYTOTAL FROM tbLaborCosts WHERE ID=?"), QStringLiteral("PAYPICKITEM002")), 50);

    // Declared outside the lambda because the stored line is looked up by this number after the
    // editor's work is done.
    QString payNo;
    ASSERT_TRUE(InNewPayment([&](TPayForm &f) {
        payNo = f.edtRecNo->text();
        FillHeader(f);

        QStringList offered;
        int said = 0;
        p.AnswerNext<TLaborCostsListForm>([&](TLaborCostsListForm &picker) {
            platform::TdxTreeList *g = picker.tlLaborList;
            for (int r = 0; r < g->count(); ++r)
                offered << TestProgram::Cell(g, r, QStringLiteral("条目名称"));
            // the item paid in full is refused, the open one taken
            said = p.MessageTexts().size();
            // The whole list of new texts is compared, so the click must give this one message and
            // no other. The picker stays usable after the refusal, and the open item is taken in
            // the same visit.
            ClickRow(p, g, RowWithText(g, QStringLiteral("条目名称"), QStringLiteral("吊装")), true);
            EXPECT_EQ(SaidSince(said), QStringList{QStringLiteral("该条目已全部付款！")});
            ClickRow(p, g, RowWithText(g, QStringLiteral("条目名称"), QStringLiteral("脚手架")), true);
            TestProgram::Press(picker.btnClose);
        });
        TestProgram::Press(f.btnLaborCosts);
        // The item paid in full is still listed here and refused only when picked; the fee picker
        // in the other test leaves paid fees out of its list.
        EXPECT_EQ(offered, (QStringList{QStringLiteral("脚手架"), QStringLiteral("吊装")}))
            << "the hidden project's item is not offered: " << offered.join('|').toStdString();
        ASSERT_EQ(f.tlPayList->count(), 1);
        EXPECT_EQ(TestProgram::Cell(f.tlPayList, 0, QStringLiteral("单据类型")), QStringLiteral("人工费"));
        EXPECT_EQ(TestProgram::Cell(f.tlPayList, 0, QStringLiteral("对应单据")), QStringLiteral("脚手架"));
        EXPECT_EQ(f.LineOf(f.tlPayList->item(0)).LaborCostsID, open);
        EXPECT_DOUBLE_EQ(f.LineOf(f.tlPayList->item(0)).Unpaid, 200);

        ASSERT_TRUE(p.TypeCell(f.tlPayList, 0, QStringLiteral("本次付款金额"), QStringLiteral("150")));
        // The unpaid amount follows the typed one before anything is saved: 200 − 150 = 50.
        EXPECT_DOUBLE_EQ(f.LineOf(f.tlPayList->item(0)).Unpaid, 50);
        SaveAndApprove(f);
        // the approved payment shown: no item is added to it (it would be printed with the stored lines)
        const int dialogs = p.DialogsSeen().size();
        // Pressed only if the button is wrongly still enabled; the dialog and line counts below
        // then show whether an item could really be added.
        if (f.btnLaborCosts->isEnabled())
            TestProgram::Press(f.btnLaborCosts);
        EXPECT_FALSE(f.btnLaborCosts->isEnabled());
        EXPECT_EQ(p.DialogsSeen().mid(dialogs).join('|').count(QStringLiteral("TLaborCostsListForm")), 0);
        EXPECT_EQ(f.tlPayList->count(), 1);
    }));
    // A labour line is tied to its item by LABORCOSTSID, not by the item's name, which is only
    // what the grid displays.
    EXPECT_EQ(p.Value(QStringLiteral("SELECT LABORCOSTSID FROM tbPayRecDetail WHERE PAYRECNO=?"), {payNo}).toString(),
              open);
    EXPECT_EQ(
        p.Value(QStringLiteral("SELECT RELATIONRECKIND FROM tbPayRecDetail WHERE PAYRECNO=?"), {payNo}).toString(),
        QStringLiteral("人工费"));
    EXPECT_DOUBLE_EQ(Number(QStringLiteral("SELECT PAYTOTAL FROM tbLaborCosts WHERE ID=?"), open), 150);

    // the labour tab, made active again, shows it paid; it refuses the item's deletion and a total below what was
    // paid
    ASSERT_TRUE(p.RunMain(QStringLiteral("其他费用")));
    // The tab was first opened before either payment existed. Going to another tab and back makes
    // it active again, and the amounts checked below must come from that return, as no refresh is
    // pressed.
    ASSERT_TRUE(p.RunMain(QStringLiteral("人工成本管理")));
    auto *form = qobject_cast<TLaborCostsForm *>(p.TabForm(QStringLiteral("人工成本管理")));
    ASSERT_NE(form, nullptr);
    platform::TdxTreeList *g = form->tlLaborList;
    const int row = RowWithText(g, QStringLiteral("条目名称"), QStringLiteral("脚手架"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(g->column(lcPayTotal)->displayText(g->item(row)->value(lcPayTotal)), QStringLiteral("150.000"));
    EXPECT_EQ(g->column(lcUnpaid)->displayText(g->item(row)->value(lcUnpaid)), QStringLiteral("50.000"));
    // Any selection left in the grid is dropped so that the deletion concerns this row alone.
    g->clearSelection();
    ASSERT_TRUE(ClickRow(p, g, row));
    p.Messages().Clear();
    // A Yes is ready for a confirmation question, so that the item survives because of its payment
    // and not because the user declined.
    p.Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnDelLabor")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("施工条目“脚手架”已有付款记录，不能删除！")))
        << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbLaborCosts WHERE ID=?"), {open}).toInt(), 1);

    p.Messages().Clear();
    // A price of 10 on the quantity of 10 makes a total of 100, below the 150 paid. The refused
    // dialog stays open, so it is cancelled here to let the click that opened it return; the
    // visibility test covers a dialog that closed after all.
    p.AnswerNext<TLaborCostsDlgForm>([&](TLaborCostsDlgForm &dlg) {
        TestProgram::TypeInto(dlg.edtRatioPrice, QStringLiteral("10"));
        TestProgram::Press(dlg.btnOK);
        if (dlg.isVisible())
            TestProgram::Press(dlg.btnCancel);
    });
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnAlterLabor")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("施工条目“脚手架”的实际合价100.00不能小于已付金额150.00！")))
        << p.MessageTexts().join('|').toStdString();
    // Both amounts are read again to show that the refused edit stored nothing.
    EXPECT_DOUBLE_EQ(Number(QStringLiteral("SELECT ACTUALTOTAL FROM tbLaborCosts WHERE ID=?"), open), 200);
    EXPECT_DOUBLE_EQ(Number(QStringLiteral("SELECT PAYTOTAL FROM tbLaborCosts WHERE ID=?"), open), 150);
}

// Follows a fee of 300 through a payment of 120, leaving 180. Unlike a labour line, the stored
// line refers to the fee by its number in RELATIONNO.
TEST_P(PayPickers, AnOtherFeePaidThroughThePaymentEditor)
{
    TestProgram &p = app();
    ASSERT_TRUE(p.RunMain(QStringLiteral("其他费用")));
    const QString id = StoreFee("QTF-YH20260101001", 300);
    const QString paidId = StoreFee("QTF-YH20260101002", 80);
    // PAYABLE holds what has been paid, despite its name: set to the full 80 it leaves nothing
    // open, and the approved payment below raises the other fee's PAYABLE to 120.
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE tbOtherFee SET PAYABLE=80 WHERE ID=?"), {paidId}));
    StoreFee("QTF-EH20260101001", 30, Seed::OtherProNo);
    HideOtherProject();

    const QString number = QStringLiteral("QTF-YH20260101001");
    QString payNo;
    ASSERT_TRUE(InNewPayment([&](TPayForm &f) {
        payNo = f.edtRecNo->text();
        // The header is filled step by step instead of with FillHeader, which would also pick a
        // supplier.
        p.AnswerProjectPicker(Seed::ProName);
        TestProgram::Press(f.btnProName);
        // a fee is paid with "其他付款": no supplier, the fee's payee is written
        EXPECT_FALSE(f.btnOtherFee->isEnabled());
        TestProgram::Choose(f.cbbType, QStringLiteral("其他付款"));
        ASSERT_TRUE(f.btnOtherFee->isEnabled());
        p.AnswerPicker(Seed::Employee);
        TestProgram::Press(f.btnManager);

        QStringList offered;
        p.AnswerNext<TOtherFeePickerDlg>([&](TOtherFeePickerDlg &dlg) {
            TOtherFeeForm *picker = dlg.Form();
            for (int i = 0; i < picker->tlOtherFee->count(); ++i)
                offered << TestProgram::Cell(picker->tlOtherFee, i, QStringLiteral("费用编号"));
            EXPECT_TRUE(TestProgram::DoubleClickRow(picker->OtherFeeView(), number));
            // Rejecting only closes the picker; the fee taken by the double-click stays, as the
            // single payment line checked below shows.
            dlg.reject();
        });
        TestProgram::Press(f.btnOtherFee);
        EXPECT_EQ(offered, QStringList{number})
            << "neither the paid fee nor the hidden project's: " << offered.join('|').toStdString();
        ASSERT_EQ(f.tlPayList->count(), 1);
        EXPECT_EQ(TestProgram::Cell(f.tlPayList, 0, QStringLiteral("单据类型")), QStringLiteral("其他费"));
        EXPECT_EQ(TestProgram::Cell(f.tlPayList, 0, QStringLiteral("对应单据")), number);
        EXPECT_EQ(f.edtUnt->text(), QStringLiteral("顺达物流"));
        ASSERT_TRUE(p.TypeCell(f.tlPayList, 0, QStringLiteral("本次付款金额"), QStringLiteral("120")));
        EXPECT_DOUBLE_EQ(f.LineOf(f.tlPayList->item(0)).Unpaid, 180);
        SaveAndApprove(f);
    }));
    EXPECT_EQ(p.Value(QStringLiteral("SELECT RELATIONNO FROM tbPayRecDetail WHERE PAYRECNO=?"), {payNo}).toString(),
              number);
    EXPECT_DOUBLE_EQ(Number(QStringLiteral("SELECT PAYABLE FROM tbOtherFee WHERE ID=?"), id), 120);

    // the fee tab shows it paid, refuses its deletion and a total below what was paid
    ASSERT_TRUE(p.RunMain(QStringLiteral("其他费用")));
    auto *form = p.OpenTab<TOtherFeeForm>(QStringLiteral("其他费用管理"));
    ASSERT_NE(form, nullptr);
    // The tab was opened before the payment, so its rows are reloaded before the paid and unpaid
    // amounts are read.
    ASSERT_TRUE(p.Click(form, QStringLiteral("刷新")));
    const int row = RowWithText(form->tlOtherFee, QStringLiteral("费用编号"), number);
    ASSERT_GE(row, 0);
    EXPECT_EQ(TestProgram::Cell(form->tlOtherFee, row, QStringLiteral("已付金额")), QStringLiteral("120.00"));
    EXPECT_EQ(TestProgram::Cell(form->tlOtherFee, row, QStringLiteral("未付金额")), QStringLiteral("180.00"));
    ASSERT_TRUE(TestProgram::ClickRow(form->OtherFeeView(), number));
    p.Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(p.Click(form, QStringLiteral("删除")));
    EXPECT_EQ(p.Messages().Last().text(), QStringLiteral("费用") + number + QStringLiteral("已有付款记录，不能删除！"));
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbOtherFee WHERE ID=?"), {id}).toInt(), 1);

    // The message is judged inside the dialog, while it is still the last one. Starting from false
    // also makes the test fail if the dialog never opens. The typed 100 is below the 120 paid.
    bool refused = false;
    p.AnswerNext<TOtherFeeDlgForm>([&](TOtherFeeDlgForm &dlg) {
        TestProgram::TypeInto(dlg.edtTotal, QStringLiteral("100"));
        TestProgram::Press(dlg.btnOK);
        refused = p.Messages().Last().text() == QStringLiteral("金额不能小于已付金额（120.00）！");
        if (dlg.isVisible())
            TestProgram::Press(dlg.btnCancel);
    });
    ASSERT_TRUE(TestProgram::DoubleClickRow(form->OtherFeeView(), number));
    EXPECT_TRUE(refused) << p.MessageTexts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(Number(QStringLiteral("SELECT TOTAL FROM tbOtherFee WHERE ID=?"), id), 300);
    EXPECT_DOUBLE_EQ(Number(QStringLiteral("SELECT PAYABLE FROM tbOtherFee WHERE ID=?"), id), 120);
}

// Runs both tests once for each database backend.
INSTANTIATE_TEST_SUITE_P(Backends, PayPickers, AllBackends(), BackendName);

} // namespace
} // namespace testenv
