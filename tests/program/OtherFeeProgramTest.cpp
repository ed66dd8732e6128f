// Other project fees reached from the main window (其他管理 -> 其他费用 -> tab "其他费用管理") and driven as a user
// drives them, on both backends: a new fee through the dialog "费用信息" with its project and handler picked, its
// number reserved for the open project and given back when the dialog is cancelled, the amount "abc" refused and
// -9 taken; a paid fee neither deleted nor lowered below what was paid, and finance's paid amount kept when it
// is changed; finance's list of unpaid fees, read-only, handing each double-clicked fee to the payment.
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IntfDbOp.h"
#include "PaySteps.h"
#include "QueryFixture.h"
#include "basedata/organisation/ItemInfoForm.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "projectcost/OtherFeeDlgForm.h"
#include "projectcost/OtherFeeForm.h"
#include "projectcost/OtherFeeMan.h"
#include "projectcost/OtherFeeStore.h"
#include "projectcost/PayLines.h"
#include "shell/DocumentMan.h"
#include "support/DatabaseDay.h"
#include "support/ProgramFixture.h"
#include "support/SheetTexts.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/SmallDialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>

namespace testenv {
namespace otherfeeprogramtest {

using namespace senvara;
using namespace senvara::projectcost;
using Seed = TestProgram::Seed;

const QString kTab = QStringLiteral("其他费用管理");

class OtherFeeProgramTest : public ProgramFixture {
protected:
    TOtherFeeForm *OpenFees()
    {
        EXPECT_EQ(app().MainCommand(QStringLiteral("其他费用")), CommandState::Enabled);
        return app().OpenTab<TOtherFeeForm>(kTab);
    }
    TOtherFeeMan *Man() const
    {
        return qobject_cast<TOtherFeeMan *>(app().Workspace().Manager(shell::TManagerId::OtherFee));
    }
    // A fee stored as the dialog stores it, of the open project unless told otherwise.
    QString StoreFee(const char *recNo, double total, double paid = 0, const QString &proNo = Seed::ProNo)
    {
        const QString id = StoreTestFee(app(), QString::fromUtf8(recNo), total, proNo);
        if (paid != 0) {
            EXPECT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE tbOtherFee SET PAYABLE=? WHERE ID=?"), {paid, id}));
        }
        return id;
    }
    static void Press(QPushButton *button) { TestProgram::Press(button); }
};

TEST_P(OtherFeeProgramTest, ANewFeeThroughTheDialog)
{
    TOtherFeeForm *form = OpenFees();
    ASSERT_TRUE(form);
    const QString expected =
        QStringLiteral("QTF-") + Seed::ProPrefix + testenv::DatabaseDayStamp(&app().Db()) + QStringLiteral("001");

    // a dialog left with "取消" gives its number back: the next new fee gets it again
    QString first;
    app().AnswerNext<TOtherFeeDlgForm>([&](TOtherFeeDlgForm &dlg) {
        first = dlg.edtRecNo->text();
        Press(dlg.btnCancel);
    });
    ASSERT_TRUE(app().Click(form, QStringLiteral("新增")));
    EXPECT_EQ(first, expected);
    EXPECT_FALSE(app().Value(QStringLiteral("SELECT RECNO FROM TBRECNO WHERE RECNO=?"), {expected}).isValid());

    bool stayedOpen = false;
    app().AnswerNext<TOtherFeeDlgForm>([&](TOtherFeeDlgForm &dlg) {
        EXPECT_EQ(dlg.edtRecNo->text(), expected);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("费用信息"));
        // nothing chosen yet: the checks in their order
        Press(dlg.btnOK);
        EXPECT_TRUE(app().Messages().HasText(QStringLiteral("请选择所属工程！")));
        app().AnswerProjectPicker(Seed::ProName);
        Press(dlg.btnProNo);
        EXPECT_EQ(dlg.edtProNo->text(), Seed::ProName);
        TestProgram::TypeInto(dlg.edtFeeName, QStringLiteral("钢筋运费"));
        TestProgram::TypeInto(dlg.cbbKind->lineEdit(), QStringLiteral("运费"));
        TestProgram::TypeInto(dlg.edtPayee, QStringLiteral("顺达物流"));
        app().AnswerPicker(Seed::Employee);
        Press(dlg.btnHandled);
        EXPECT_EQ(dlg.edtHandled->text(), Seed::Employee);
        TestProgram::TypeInto(dlg.edtTotal, QStringLiteral("abc"));
        Press(dlg.btnOK);
        EXPECT_EQ(app().Messages().Last().text(), QStringLiteral("请输入金额！"));
        stayedOpen = dlg.isVisible() && dlg.result() == 0;
        // -9 is an amount like any other
        TestProgram::TypeInto(dlg.edtTotal, QStringLiteral("-9"));
        TestProgram::TypeInto(dlg.meoRemark, QStringLiteral("退回多收运费"));
        Press(dlg.btnOK);
    });
    ASSERT_TRUE(app().Click(form, QStringLiteral("新增")));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(app().Messages().Last().text(), QStringLiteral("保存成功！"));

    const QList<QVariantList> rows = app().Rows(
        QStringLiteral("SELECT RECNO, PRONO, FEENAME, KIND, TOTAL, PAYABLE, PAYEE, HANDLED, REMARK FROM tbOtherFee"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toString(), expected);
    EXPECT_EQ(rows[0][1].toString(), Seed::ProNo);
    EXPECT_EQ(rows[0][2].toString(), QStringLiteral("钢筋运费"));
    EXPECT_EQ(rows[0][3].toString(), QStringLiteral("运费"));
    EXPECT_DOUBLE_EQ(rows[0][4].toDouble(), -9);
    EXPECT_DOUBLE_EQ(rows[0][5].toDouble(), 0);
    EXPECT_EQ(rows[0][6].toString(), QStringLiteral("顺达物流"));
    EXPECT_EQ(rows[0][7].toString(), Seed::Employee);
    EXPECT_EQ(rows[0][8].toString(), QStringLiteral("退回多收运费"));
    // the number stays reserved with the fee; the list shows the fee on top
    EXPECT_TRUE(app().Value(QStringLiteral("SELECT RECNO FROM TBRECNO WHERE RECNO=?"), {expected}).isValid());
    ASSERT_EQ(form->tlOtherFee->count(), 1);
    EXPECT_EQ(TestProgram::Cell(form->tlOtherFee, 0, QStringLiteral("费用编号")), expected);
    EXPECT_EQ(TestProgram::Cell(form->tlOtherFee, 0, QStringLiteral("所属工程")), Seed::ProName);
    EXPECT_EQ(TestProgram::Cell(form->tlOtherFee, 0, QStringLiteral("未付金额")), QStringLiteral("-9.00"));

    // the next fee of the day takes the next serial
    QString second;
    app().AnswerNext<TOtherFeeDlgForm>([&](TOtherFeeDlgForm &dlg) { second = dlg.edtRecNo->text(); });
    ASSERT_TRUE(app().Click(form, QStringLiteral("新增")));
    EXPECT_EQ(second, expected.left(expected.size() - 3) + QStringLiteral("002"));
}

// A number the clerk types over the generated one is the fee's in the number registry once saved: the generator
// hands it to no later fee (it gives back the generated one the clerk did not take, then goes on past the typed
// one); a number another clerk's open dialog holds is refused, and the clerk's own generated number still saves.
TEST_P(OtherFeeProgramTest, ANumberTypedOverTheGeneratedOneIsReservedWithTheFee)
{
    TOtherFeeForm *form = OpenFees();
    ASSERT_TRUE(form);
    const QString stem = QStringLiteral("QTF-") + Seed::ProPrefix + testenv::DatabaseDayStamp(&app().Db());
    const auto number = [&stem](int serial) -> QString {
        return stem + QStringLiteral("%1").arg(serial, 3, 10, QLatin1Char('0'));
    };
    // the dialog filled as a clerk fills it, the number typed over when one is given, then "保存"
    const auto fill = [this](TOtherFeeDlgForm &dlg, const QString &typed) {
        app().AnswerProjectPicker(Seed::ProName);
        Press(dlg.btnProNo);
        TestProgram::TypeInto(dlg.edtFeeName, QStringLiteral("钢筋运费"));
        TestProgram::TypeInto(dlg.cbbKind->lineEdit(), QStringLiteral("运费"));
        TestProgram::TypeInto(dlg.edtPayee, QStringLiteral("顺达物流"));
        app().AnswerPicker(Seed::Employee);
        Press(dlg.btnHandled);
        TestProgram::TypeInto(dlg.edtTotal, QStringLiteral("120"));
        if (!typed.isEmpty())
            TestProgram::TypeInto(dlg.edtRecNo, typed);
        Press(dlg.btnOK);
    };
    struct TStep {
        int offered; // the serial the dialog offers
        int typed;   // the serial typed over it (0: none)
    };
    // 001 offered, 002 typed; 001 offered again and taken; then 003, past the typed 002
    for (const TStep step : {TStep{1, 2}, TStep{1, 0}}) {
        QString offered;
        app().AnswerNext<TOtherFeeDlgForm>([&](TOtherFeeDlgForm &dlg) {
            offered = dlg.edtRecNo->text();
            fill(dlg, step.typed ? number(step.typed) : QString());
        });
        ASSERT_TRUE(app().Click(form, QStringLiteral("新增")));
        EXPECT_EQ(offered, number(step.offered));
        EXPECT_EQ(app().Messages().Last().text(), QStringLiteral("保存成功！"));
    }

    // another clerk's fee dialog is open meanwhile with the next free number, pending for its program
    db::TInstAdoOp other;
    ASSERT_TRUE(other.ConnectTo(app().Database().connectionString()));
    QString held = number(1);
    QString offered, refusal;
    bool stayedOpen = false;
    app().AnswerNext<TOtherFeeDlgForm>([&](TOtherFeeDlgForm &dlg) {
        offered = dlg.edtRecNo->text();
        ASSERT_TRUE(shell::ReserveDocumentNumber(other, held, nullptr, true));
        fill(dlg, held);
        refusal = app().Messages().Last().text();
        stayedOpen = dlg.isVisible();
        TestProgram::TypeInto(dlg.edtRecNo, offered);
        Press(dlg.btnOK);
    });
    ASSERT_TRUE(app().Click(form, QStringLiteral("新增")));
    EXPECT_EQ(offered, number(3));
    EXPECT_EQ(held, number(4));
    EXPECT_EQ(refusal, QStringLiteral("费用编号重复！"));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(app().Messages().Last().text(), QStringLiteral("保存成功！"));

    QStringList stored;
    for (const QVariantList &r : app().Rows(QStringLiteral("SELECT RECNO FROM tbOtherFee ORDER BY RECNO")))
        stored << r[0].toString();
    EXPECT_EQ(stored, (QStringList{number(1), number(2), number(3)}));
    // every stored number is reserved for good; the other clerk's stays pending for its program
    for (int serial = 1; serial <= 4; ++serial)
        EXPECT_EQ(app()
                      .Value(QStringLiteral("SELECT COALESCE(OWNER,'') FROM TBRECNO WHERE RECNO=?"),
                             QVariantList{number(serial)})
                      .toString()
                      .isEmpty(),
                  serial < 4)
            << serial;
}

// No project open: the tab still adds a fee, its project chosen in the dialog, its number without a project's
// prefix.
class OtherFeeWithoutAProject : public OtherFeeProgramTest {
protected:
    ProgramOptions Options() const override
    {
        ProgramOptions options;
        options.openProject = false;
        return options;
    }
};

TEST_P(OtherFeeWithoutAProject, AFeeIsAddedAndItsProjectChosenInTheDialog)
{
    ASSERT_FALSE(app().Workspace().ProjectOpen());
    TOtherFeeForm *form = OpenFees();
    ASSERT_TRUE(form);
    const QString expected = QStringLiteral("QTF-") + testenv::DatabaseDayStamp(&app().Db()) + QStringLiteral("001");
    QString shown;
    app().AnswerNext<TOtherFeeDlgForm>([&](TOtherFeeDlgForm &dlg) {
        shown = dlg.edtRecNo->text();
        app().AnswerProjectPicker(Seed::OtherProName);
        Press(dlg.btnProNo);
        TestProgram::TypeInto(dlg.edtFeeName, QStringLiteral("吊车台班"));
        TestProgram::TypeInto(dlg.cbbKind->lineEdit(), QStringLiteral("其他费用"));
        TestProgram::TypeInto(dlg.edtPayee, QStringLiteral("顺达吊装"));
        app().AnswerPicker(Seed::Employee);
        Press(dlg.btnHandled);
        TestProgram::TypeInto(dlg.edtTotal, QStringLiteral("1200"));
        Press(dlg.btnOK);
    });
    ASSERT_TRUE(app().Click(form, QStringLiteral("新增")));
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(app().Messages().HasText(QStringLiteral("请先打开项目！")));
    EXPECT_EQ(app().Messages().Last().text(), QStringLiteral("保存成功！"));
    const QList<QVariantList> rows = app().Rows(QStringLiteral("SELECT RECNO, PRONO, TOTAL FROM tbOtherFee"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toString(), expected);
    EXPECT_EQ(rows[0][1].toString(), Seed::OtherProNo);
    EXPECT_DOUBLE_EQ(rows[0][2].toDouble(), 1200);
    ASSERT_EQ(form->tlOtherFee->count(), 1);
    EXPECT_EQ(TestProgram::Cell(form->tlOtherFee, 0, QStringLiteral("所属工程")), Seed::OtherProName);
}

INSTANTIATE_TEST_SUITE_P(Backends, OtherFeeWithoutAProject, AllBackends(), BackendName);

// A clerk without "1695" whose browse lists leave out a group project: the project list shows the group only as
// the way to its visible project. The fee dialog's picker does not take the group (it says why and stays open,
// its "确定" taking the visible project), and the manager refuses a fee on it: a fee saved there would be listed
// nowhere, finance's picker of unpaid fees included.
class OtherFeeOfARestrictedClerk : public OtherFeeProgramTest {
protected:
    ProgramOptions Options() const override
    {
        ProgramOptions options;
        options.rights = [](const QString &every) { return RightsBut(every, {QStringLiteral("1695")}); };
        return options;
    }
};

TEST_P(OtherFeeOfARestrictedClerk, OnlyProjectsTheClerkMaySeeAreTaken)
{
    // the group 三号地块 names another clerk only; 二号楼 (open to everyone) stands below it
    const QString group = QStringLiteral("三号地块"), groupNo = QStringLiteral("XM-G");
    const QString groupId = db::NewObjectID();
    ASSERT_TRUE(app().Db().ExecSQL(
        QStringLiteral("INSERT INTO tbProjectInfo (ID, PRONO, NAME, RECNO, PARENTID, SEQ, RIGHTS, DISABLE) "
                       "VALUES (?,?,?,?,?,?,?,?)"),
        {groupId, groupNo, group, QStringLiteral("SD"), QStringLiteral("-1"), 9, QStringLiteral("李四;"), 0}));
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE tbProjectInfo SET PARENTID=? WHERE PRONO=?"),
                                   {groupId, Seed::OtherProNo}));
    TOtherFeeForm *form = OpenFees();
    ASSERT_TRUE(form);

    bool groupShown = false, stayedOpen = false;
    const auto pickInList = [&](organisation::TItemInfoForm &list) {
        groupShown = TestProgram::ClickRow(list.tlItemInfoView, group);
        ASSERT_TRUE(groupShown);
        ASSERT_TRUE(TestProgram::DoubleClickRow(list.tlItemInfoView, group));
        EXPECT_TRUE(app().Messages().Last().text().contains(QStringLiteral("浏览权限")))
            << app().Messages().Last().text().toStdString();
        stayedOpen = list.isVisible() && list.result() == 0;
        ASSERT_TRUE(TestProgram::ClickRow(list.tlItemInfoView, Seed::OtherProName));
        ASSERT_TRUE(app().Click(&list, QStringLiteral("确定")));
    };
    app().AnswerNext<TOtherFeeDlgForm>([&](TOtherFeeDlgForm &dlg) {
        app().AnswerNext<organisation::TItemInfoForm>(pickInList);
        Press(dlg.btnProNo);
        EXPECT_EQ(dlg.edtProNo->text(), Seed::OtherProName);
        TestProgram::TypeInto(dlg.cbbKind->lineEdit(), QStringLiteral("运费"));
        TestProgram::TypeInto(dlg.edtPayee, QStringLiteral("顺达物流"));
        app().AnswerPicker(Seed::Employee);
        Press(dlg.btnHandled);
        TestProgram::TypeInto(dlg.edtTotal, QStringLiteral("300"));
        Press(dlg.btnOK);
    });
    ASSERT_TRUE(app().Click(form, QStringLiteral("新增")));
    EXPECT_TRUE(groupShown);
    EXPECT_TRUE(stayedOpen) << "the group was taken";
    EXPECT_EQ(app().Messages().Last().text(), QStringLiteral("保存成功！"));
    EXPECT_EQ(app().Value(QStringLiteral("SELECT PRONO FROM tbOtherFee")).toString(), Seed::OtherProNo);
    ASSERT_TRUE(app().Click(form, QStringLiteral("刷新")));
    ASSERT_EQ(form->tlOtherFee->count(), 1) << "the fee saved is listed";

    // the manager refuses the group whoever asks: nothing is stored
    TOtherFee fee;
    fee.ID = db::NewObjectID();
    fee.RecNo = QStringLiteral("QTF-SD20260101001");
    fee.ProNo = groupNo;
    fee.Kind = QStringLiteral("运费");
    fee.Payee = QStringLiteral("顺达物流");
    fee.Handled = Seed::Employee;
    fee.Total = 100;
    EXPECT_FALSE(Man()->SaveFee(fee, nullptr));
    EXPECT_EQ(app().Messages().Last().text(), QStringLiteral("您没有所选工程的浏览权限，请重新选择工程！"));
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM tbOtherFee WHERE PRONO=?"), {groupNo}).toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, OtherFeeOfARestrictedClerk, AllBackends(), BackendName);

// The list sorted by a header: 修改 and 删除 act on the fee of the focused row, not on the one that stood there
// before the sort.
TEST_P(OtherFeeProgramTest, ASortedListActsOnTheFocusedFee)
{
    TOtherFeeForm *form = OpenFees();
    ASSERT_TRUE(form);
    const QString first = QStringLiteral("QTF-YH20260101001"), second = QStringLiteral("QTF-YH20260101002"),
                  third = QStringLiteral("QTF-YH20260101003");
    StoreFee("QTF-YH20260101001", 100);
    StoreFee("QTF-YH20260101002", 200);
    StoreFee("QTF-YH20260101003", 300);
    ASSERT_TRUE(app().Click(form, QStringLiteral("刷新")));
    platform::TdxTreeList *grid = form->tlOtherFee;
    const int number = TestProgram::Column(grid, QStringLiteral("费用编号"));
    const auto numbers = [&] { return ColumnTexts(grid, number); };
    // sorted by number, rising
    for (int click = 0; click < 2 && numbers().first() != first; ++click)
        ASSERT_TRUE(ClickHeader(form->OtherFeeView(), number));
    ASSERT_EQ(numbers(), (QStringList{first, second, third}));

    QString shown;
    app().AnswerNext<TOtherFeeDlgForm>([&](TOtherFeeDlgForm &dlg) {
        shown = dlg.edtRecNo->text();
        Press(dlg.btnCancel);
    });
    ASSERT_TRUE(TestProgram::ClickRow(form->OtherFeeView(), second));
    ASSERT_TRUE(app().Click(form, QStringLiteral("修改")));
    EXPECT_EQ(shown, second);

    app().Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(TestProgram::ClickRow(form->OtherFeeView(), third));
    ASSERT_TRUE(app().Click(form, QStringLiteral("删除")));
    EXPECT_EQ(numbers(), (QStringList{first, second}));
    QStringList stored;
    for (const QVariantList &r : app().Rows(QStringLiteral("SELECT RECNO FROM tbOtherFee ORDER BY RECNO")))
        stored << r[0].toString().trimmed();
    EXPECT_EQ(stored, (QStringList{first, second}));
}

TEST_P(OtherFeeProgramTest, APaidFeeIsKeptWhole)
{
    TOtherFeeForm *form = OpenFees();
    ASSERT_TRUE(form);
    projectcosttest::MakePayRecDetail(app().Db());
    const QString id = StoreFee("QTF-YH20260101001", 100);
    ASSERT_TRUE(app().Click(form, QStringLiteral("刷新")));
    ASSERT_EQ(form->tlOtherFee->count(), 1);
    // finance pays 40 after the list was read
    projectcosttest::AddPayLine(app().Db(), "1", QStringLiteral("其他费"), QStringLiteral("QTF-YH20260101001"), {},
                                40.0, 0.0);
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE tbOtherFee SET PAYABLE=40 WHERE ID=?"), {id}));

    // with no row focused 删除 does nothing and asks nothing
    form->tlOtherFee->setFocusedNode(nullptr);
    const int shown = app().Messages().Messages().size();
    ASSERT_TRUE(app().Click(form, QStringLiteral("删除")));
    EXPECT_EQ(app().Messages().Messages().size(), shown);

    ASSERT_TRUE(TestProgram::ClickRow(form->OtherFeeView(), QStringLiteral("QTF-YH20260101001")));
    app().Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(app().Click(form, QStringLiteral("删除")));
    EXPECT_EQ(app().Messages().Last().text(), QStringLiteral("费用QTF-YH20260101001已有付款记录，不能删除！"));
    EXPECT_EQ(form->tlOtherFee->count(), 1);
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM tbOtherFee")).toInt(), 1);

    // lowered below what was paid: refused, the dialog stays with what was typed; 45 is taken
    bool stayedOpen = false;
    app().AnswerNext<TOtherFeeDlgForm>([&](TOtherFeeDlgForm &dlg) {
        TestProgram::TypeInto(dlg.edtTotal, QStringLiteral("30"));
        Press(dlg.btnOK);
        EXPECT_EQ(app().Messages().Last().text(), QStringLiteral("金额不能小于已付金额（40.00）！"));
        stayedOpen = dlg.isVisible() && ParseAmount(dlg.edtTotal->text()).Value == 30;
        TestProgram::TypeInto(dlg.edtTotal, QStringLiteral("45"));
        Press(dlg.btnOK);
    });
    ASSERT_TRUE(TestProgram::DoubleClickRow(form->OtherFeeView(), QStringLiteral("QTF-YH20260101001")));
    EXPECT_TRUE(stayedOpen);
    EXPECT_DOUBLE_EQ(app().Value(QStringLiteral("SELECT TOTAL FROM tbOtherFee WHERE ID=?"), {id}).toDouble(), 45);
    EXPECT_DOUBLE_EQ(app().Value(QStringLiteral("SELECT PAYABLE FROM tbOtherFee WHERE ID=?"), {id}).toDouble(), 40);
    EXPECT_EQ(TestProgram::Cell(form->tlOtherFee, 0, QStringLiteral("已付金额")), QStringLiteral("40.00"));
    EXPECT_EQ(TestProgram::Cell(form->tlOtherFee, 0, QStringLiteral("未付金额")), QStringLiteral("5.00"));
    EXPECT_EQ(form->tlOtherFee->footerText(TestProgram::Column(form->tlOtherFee, QStringLiteral("未付金额"))),
              QStringLiteral("5.00"));

    // another clerk saves the fee after the list was read: the copy shown is refused, the dialog keeps what was
    // typed, the other clerk's amount stands
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE tbOtherFee SET TOTAL=50 WHERE ID=?"), {id}));
    bool refusedOpen = false;
    app().AnswerNext<TOtherFeeDlgForm>([&](TOtherFeeDlgForm &dlg) {
        TestProgram::TypeInto(dlg.edtTotal, QStringLiteral("60"));
        Press(dlg.btnOK);
        EXPECT_EQ(app().Messages().Last().text(), QStringLiteral("该费用已被他人修改，请刷新后查看！"));
        refusedOpen = dlg.isVisible() && ParseAmount(dlg.edtTotal->text()).Value == 60;
        Press(dlg.btnCancel);
    });
    ASSERT_TRUE(TestProgram::DoubleClickRow(form->OtherFeeView(), QStringLiteral("QTF-YH20260101001")));
    EXPECT_TRUE(refusedOpen);
    EXPECT_DOUBLE_EQ(app().Value(QStringLiteral("SELECT TOTAL FROM tbOtherFee WHERE ID=?"), {id}).toDouble(), 50);

    // an unpaid fee goes
    StoreFee("QTF-YH20260101002", 20);
    ASSERT_TRUE(app().Click(form, QStringLiteral("刷新")));
    ASSERT_TRUE(TestProgram::ClickRow(form->OtherFeeView(), QStringLiteral("QTF-YH20260101002")));
    app().Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(app().Click(form, QStringLiteral("删除")));
    EXPECT_EQ(app().Messages().Last().text(), QStringLiteral("删除成功！"));
    EXPECT_EQ(form->tlOtherFee->count(), 1);
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM tbOtherFee")).toInt(), 1);
}

TEST_P(OtherFeeProgramTest, FinancePicksUnpaidFeesFromAReadOnlyList)
{
    TOtherFeeForm *tab = OpenFees();
    ASSERT_TRUE(tab);
    StoreFee("QTF-YH20260101001", 100, 40);                 // 60 unpaid
    StoreFee("QTF-YH20260101002", 100, 100);                // paid
    StoreFee("QTF-EH20260101001", 30, 0, Seed::OtherProNo); // another project's
    // a vanished project's
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE tbOtherFee SET PRONO='GONE' WHERE ID=?"),
                                   {StoreFee("QTF-XX20260101001", 30)}));

    QStringList picked;
    QObject payment;
    QObject *handedManager = nullptr;
    QStringList listed, searched;
    CommandState add = CommandState::Enabled;
    app().AnswerNext<TOtherFeePickerDlg>([&](TOtherFeePickerDlg &dlg) {
        TOtherFeeForm *picker = dlg.Form();
        for (int i = 0; i < picker->tlOtherFee->count(); ++i)
            listed << TestProgram::Cell(picker->tlOtherFee, i, QStringLiteral("费用编号"));
        add = app().FormCommand(picker, QStringLiteral("新增"));
        // each double-click hands a fee over; the list stays open for the next
        EXPECT_TRUE(TestProgram::DoubleClickRow(picker->OtherFeeView(), QStringLiteral("QTF-YH20260101001")));
        EXPECT_TRUE(TestProgram::DoubleClickRow(picker->OtherFeeView(), QStringLiteral("QTF-EH20260101001")));
        EXPECT_TRUE(dlg.isVisible());
        // a search lists what matches, paid or not
        ASSERT_TRUE(app().Click(picker, QStringLiteral("查询")));
        for (int i = 0; i < picker->tlOtherFee->count(); ++i)
            searched << TestProgram::Cell(picker->tlOtherFee, i, QStringLiteral("费用编号"));
    });
    app().Workspace().ShowOtherFeePicker(
        [&](QObject *fee, QObject *payManager) {
            auto *f = qobject_cast<TOtherFee *>(fee);
            ASSERT_TRUE(f);
            picked << f->RecNo + QLatin1Char('/') + QString::number(f->Unpaid());
            handedManager = payManager;
        },
        &payment);
    EXPECT_EQ(listed.size(), 2);
    EXPECT_TRUE(listed.contains(QStringLiteral("QTF-YH20260101001")));
    EXPECT_TRUE(listed.contains(QStringLiteral("QTF-EH20260101001")));
    EXPECT_EQ(add, CommandState::Hidden);
    EXPECT_EQ(picked, (QStringList{QStringLiteral("QTF-YH20260101001/60"), QStringLiteral("QTF-EH20260101001/30")}));
    EXPECT_EQ(handedManager, &payment);
    EXPECT_EQ(searched.size(), 3);
    EXPECT_TRUE(searched.contains(QStringLiteral("QTF-YH20260101002")));

    // the tab's list is the manager's list again
    ASSERT_TRUE(Man());
    EXPECT_EQ(Man()->Grid(), tab->tlOtherFee);
    ASSERT_TRUE(app().Click(tab, QStringLiteral("刷新")));
    EXPECT_EQ(tab->tlOtherFee->count(), 3);
    // the footers sum the amounts of the rows
    const auto footer = [tab](const char *caption) {
        return tab->tlOtherFee->footerText(TestProgram::Column(tab->tlOtherFee, QString::fromUtf8(caption)));
    };
    EXPECT_EQ(footer("金额"), QStringLiteral("230.00"));
    EXPECT_EQ(footer("已付金额"), QStringLiteral("140.00"));
    EXPECT_EQ(footer("未付金额"), QStringLiteral("90.00"));
}

// 二号楼 hangs under a group project that only somebody else may see, and names nobody itself: its fees are listed
// for a user without the right to see every project, in the tab after 刷新 and in finance's picker, as the project
// tree offers 二号楼; the hidden group's own fee is not.
TEST_P(OtherFeeProgramTest, AFeeOfAProjectBelowAHiddenOneIsListed)
{
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("INSERT INTO tbProjectInfo (ID,PRONO,NAME,PARENTID,RIGHTS,DISABLE) "
                                                  "VALUES ('grp','XM-G','集团工程','-1','别人;',0)")));
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE tbProjectInfo SET PARENTID='grp',RIGHTS='' WHERE PRONO=?"),
                                   {Seed::OtherProNo}));
    QStringList codes = app().EveryRight().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    codes.removeAll(QStringLiteral("1695"));
    app().SetRights(codes.join(QLatin1Char(';')) + QLatin1Char(';'));
    TOtherFeeForm *form = OpenFees();
    ASSERT_TRUE(form);
    StoreFee("QTF-EH20260101001", 30, 0, Seed::OtherProNo);
    StoreFee("QTF-XG20260101001", 20, 0, QStringLiteral("XM-G"));
    ASSERT_TRUE(app().Click(form, QStringLiteral("刷新")));
    QStringList listed;
    for (int i = 0; i < form->tlOtherFee->count(); ++i)
        listed << TestProgram::Cell(form->tlOtherFee, i, QStringLiteral("费用编号"));
    EXPECT_EQ(listed, QStringList{QStringLiteral("QTF-EH20260101001")});

    QStringList offered;
    app().AnswerNext<TOtherFeePickerDlg>([&](TOtherFeePickerDlg &dlg) {
        for (int i = 0; i < dlg.Form()->tlOtherFee->count(); ++i)
            offered << TestProgram::Cell(dlg.Form()->tlOtherFee, i, QStringLiteral("费用编号"));
    });
    QObject payment;
    app().Workspace().ShowOtherFeePicker([](QObject *, QObject *) {}, &payment);
    EXPECT_EQ(offered, QStringList{QStringLiteral("QTF-EH20260101001")});
}

TEST_P(OtherFeeProgramTest, ChangesNeedTheFeeRight)
{
    TOtherFeeForm *form = OpenFees();
    ASSERT_TRUE(form);
    StoreFee("QTF-YH20260101001", 10);
    ASSERT_TRUE(app().Click(form, QStringLiteral("刷新")));
    // the right taken away while the tab stays open: the list still shows, nothing changes
    app().SetRights(QStringLiteral("1400;"));
    EXPECT_NE(app().MainCommand(QStringLiteral("其他费用")), CommandState::Enabled);
    ASSERT_TRUE(app().Click(form, QStringLiteral("新增")));
    EXPECT_EQ(app().Messages().Last().text(), QStringLiteral("没有此功能的权限！"));
    // told before being asked
    ASSERT_TRUE(TestProgram::ClickRow(form->OtherFeeView(), QStringLiteral("QTF-YH20260101001")));
    ASSERT_TRUE(app().Click(form, QStringLiteral("删除")));
    EXPECT_EQ(app().Messages().Last().text(), QStringLiteral("没有此功能的权限！"));
    EXPECT_FALSE(app().Messages().HasText(QStringLiteral("确定删除")));
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM tbOtherFee")).toInt(), 1);
    EXPECT_FALSE(app().DialogsSeen().join(QLatin1Char(',')).contains(QStringLiteral("TOtherFeeDlgForm")));
}

// The query panel filters by the project picked (a name only typed into its box filters nothing), 导出Excel writes
// the listed fees to the file the user names, the dialog's 收款方 button offers the payees of the stored fees, and a
// fee keeps the day it was made (LASTDATE) through later saves.
TEST_P(OtherFeeProgramTest, QueryPanelExportPayeesAndTheDayMade)
{
    const QString mine = StoreFee("QTF-YH20260101001", 100);
    StoreFee("QTF-EH20260101001", 40, 0, Seed::OtherProNo);
    EXPECT_EQ(app().Value(QStringLiteral("SELECT LASTDATE FROM tbOtherFee WHERE ID=?"), {mine}).toDateTime().date(),
              QDate::currentDate());
    TOtherFeeForm *form = OpenFees();
    ASSERT_TRUE(form);
    ASSERT_EQ(form->tlOtherFee->count(), 2);
    const auto numbers = [form] {
        QStringList found;
        for (int r = 0; r < form->tlOtherFee->count(); ++r)
            found << TestProgram::Cell(form->tlOtherFee, r, QStringLiteral("费用编号"));
        found.sort();
        return found;
    };

    TestProgram::TypeInto(form->edtProName, Seed::OtherProName);
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(numbers(), (QStringList{QStringLiteral("QTF-EH20260101001"), QStringLiteral("QTF-YH20260101001")}))
        << "a typed name filters nothing";
    app().AnswerProjectPicker(Seed::OtherProName);
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnProName")));
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(numbers(), QStringList{QStringLiteral("QTF-EH20260101001")});
    TestProgram::TypeInto(form->edtProName, QString());
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    ASSERT_EQ(form->tlOtherFee->count(), 2);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("其他费用.xlsx"));
    app().Messages().QueueFile(file);
    ASSERT_TRUE(app().Click(form, QStringLiteral("导出Excel")));
    QStringList cells;
    QString error;
    ASSERT_TRUE(SheetTexts(file, cells, &error)) << error.toStdString();
    EXPECT_TRUE(cells.contains(QStringLiteral("QTF-YH20260101001")) &&
                cells.contains(QStringLiteral("QTF-EH20260101001")))
        << cells.join(' ').toStdString();

    QStringList offered;
    QString chosen;
    app().AnswerNext<TOtherFeeDlgForm>([&](TOtherFeeDlgForm &dlg) {
        app().AnswerNext<toolkit::TChoiceForm>([&](toolkit::TChoiceForm &f) {
            for (int i = 0; i < f.tlValueList->count(); ++i)
                offered << f.tlValueList->item(i)->text();
            if (f.tlValueList->count() > 0)
                TestProgram::Choose(f.tlValueList, 0);
            TestProgram::Press(f.btnOK);
        });
        Press(dlg.btnPayee);
        chosen = dlg.edtPayee->text();
        Press(dlg.btnCancel);
    });
    ASSERT_TRUE(app().Click(form, QStringLiteral("新增")));
    EXPECT_EQ(offered, QStringList{QStringLiteral("顺达物流")});
    EXPECT_EQ(chosen, QStringLiteral("顺达物流"));

    // a later save keeps the day it was made
    const QDateTime made = QDate(2026, 1, 2).startOfDay();
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE tbOtherFee SET LASTDATE=? WHERE ID=?"),
                                   {db::TIntfDbOp::DateTimeParam(made), mine}));
    std::unique_ptr<TOtherFee> shown;
    for (TListedFee &listed : ReadOtherFees(app().Db(), {}))
        if (listed.Fee->ID == mine)
            shown = std::move(listed.Fee);
    ASSERT_TRUE(shown);
    TOtherFee fee;
    fee.CopyFrom(*shown);
    fee.Total = 120;
    ASSERT_TRUE(StoreOtherFee(app().Db(), fee, shown.get()).Ok);
    EXPECT_EQ(app().Value(QStringLiteral("SELECT LASTDATE FROM tbOtherFee WHERE ID=?"), {mine}).toDateTime(), made);
}

TEST_P(OtherFeeProgramTest, AFeeOpenedFromElsewhereIsFocusedInItsTab)
{
    // a payment line names a fee of the other project: the project opens, the tab with it, the fee focused
    StoreFee("QTF-YH20260101001", 10);
    StoreFee("QTF-EH20260101001", 20, 0, Seed::OtherProNo);
    StoreFee("QTF-EH20260101002", 30, 0, Seed::OtherProNo);
    app().Messages().AnswerWhenText(QStringLiteral("是否"), platform::mrYes);
    app().Workspace().OpenDocument(shell::TOpenRequester::Other, int(shell::TDocumentKind::OtherFee), Seed::OtherProNo,
                                   QString(), QStringLiteral("QTF-EH20260101001"));
    EXPECT_EQ(app().Workspace().CurrentProject()->ProNo, Seed::OtherProNo);
    auto *form = qobject_cast<TOtherFeeForm *>(app().TabForm(kTab));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->tlOtherFee->count(), 3);
    ASSERT_TRUE(form->tlOtherFee->focusedNode());
    EXPECT_EQ(form->tlOtherFee->focusedNode()->text(ofRecNo), QStringLiteral("QTF-EH20260101001"));
}

INSTANTIATE_TEST_SUITE_P(Backends, OtherFeeProgramTest, AllBackends(), BackendName);

} // namespace otherfeeprogramtest
} // namespace testenv
