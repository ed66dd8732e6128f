// "人工成本查询" reached from the main window: the labour items found by project, name and period, the work records
// of the item found first, and nothing to change in it.
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoTable.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "projectcost/LaborCostsForm.h"
#include "projectcost/LaborCostsListForm.h"
#include "projectcost/LaborCostsSearchForm.h"
#include "projectcost/LaborCostsTables.h"
#include "projectcost/OtherFeeForm.h"
#include "projectcost/OtherFeeStore.h"
#include "shell/AppBuilder.h"
#include "shell/DocumentMan.h"
#include "support/ProgramFixture.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

namespace testenv {
namespace {

using namespace senvara;
using namespace senvara::projectcost;
using Seed = TestProgram::Seed;

const QString kTab = QStringLiteral("人工成本查询");

// Midnight in local time, always in 2026, so the period cases give the same answer whatever day
// the tests run.
QDateTime Day(int month, int day)
{
    return QDate(2026, month, day).startOfDay();
}

// The tests share one pattern: StoreItems writes the rows straight through the table classes, the
// window is driven as a user would, and the grids are read back by column caption. The stored
// names, dates and quantities are what the expected lists and figures rest on, so changing one
// means working those out again.
class LaborQueryTest : public ProgramFixture {
protected:
    // The items of both projects (the first with its work records), stored as the labour tables keep them.
    void StoreItems()
    {
        db::TIntfDbOp *db = &app().Db();
        EnsureLaborCostsTables(db);
        // The filter "1=0" matches no row, so the table opens empty and serves only for adding
        // records.
        auto items = db::TIoTable::Create<TLaborCostsTable>(db, QStringLiteral("1=0"));
        ASSERT_TRUE(items->Open());
        struct Item {
            QString proNo;
            const char *name;
            QDateTime begin, end;
            double qty;
        };
        // The dates overlap so that a period can take some items and cut others off. One name
        // holds a "%", to show that the character is searched for as itself, and no name holds a
        // "_". Three items belong to the open project and one to the other.
        const Item stored[] = {
            {Seed::ProNo, "土方开挖", Day(3, 1), Day(3, 10), 200},
            {Seed::ProNo, "基础100%砌筑", Day(4, 1), Day(4, 20), 50},
            {Seed::ProNo, "屋面防水", Day(5, 1), Day(6, 30), 80},
            {Seed::OtherProNo, "土方回填", Day(3, 5), Day(3, 31), 120},
        };
        // Runs from 1 to 4 across both projects and does not start again at the second one.
        int seq = 0;
        for (const Item &s : stored) {
            auto *item = items->NewRecordAs<TLaborCosts>();
            item->ProNo = s.proNo;
            item->Seq = ++seq;
            item->ItemName = QString::fromUtf8(s.name);
            item->BeginDate = s.begin;
            item->EndDate = s.end;
            item->Quantity = s.qty;
            item->Unt = QStringLiteral("m3");
            item->PlanPrice = 10;
            item->ActualPrice = 12;
            ASSERT_TRUE(item->Save());
            // Only 土方开挖, the first item stored, gets work records; its ID is what ties them to it
            // below.
            if (seq == 1)
                firstId = item->ID;
        }
        auto details = db::TIoTable::Create<TLaborCostsDetailTable>(db, QStringLiteral("1=0"));
        ASSERT_TRUE(details->Open());
        // 50 + 30 + 0 makes 80 of the 200 planned. The third record has no quantity: it is listed
        // with the others but adds neither progress nor a worked day.
        const std::pair<QDateTime, double> work[] = {{Day(3, 1), 50}, {Day(3, 2), 30}, {Day(3, 3), 0}};
        for (const auto &[day, qty] : work) {
            auto *detail = details->NewRecordAs<TLaborCostsDetail>();
            detail->MasterID = firstId;
            detail->CompleteDate = day;
            detail->Quantity = qty;
            detail->ConstructionTeam = QStringLiteral("一班");
            ASSERT_TRUE(detail->Save());
        }
    }

    // The names come in the order the grid shows them; a caller that does not mean to test the
    // order sorts them first.
    QStringList Names(platform::TdxTreeList *grid) const
    {
        QStringList names;
        for (int r = 0; r < grid->count(); ++r)
            names << TestProgram::Cell(grid, r, QStringLiteral("施工项名称"));
        return names;
    }

    // The names finance's labour picker offers.
    QStringList Offered()
    {
        // The answer is set up before the picker is opened, because it runs while the picker is
        // shown and fills the list that is returned afterwards. It closes the picker without
        // choosing, so the callback passed below has nothing to do.
        QStringList offered;
        app().AnswerNext<TLaborCostsListForm>([&](TLaborCostsListForm &picker) {
            for (int r = 0; r < picker.tlLaborList->count(); ++r)
                offered << TestProgram::Cell(picker.tlLaborList, r, QStringLiteral("条目名称"));
            TestProgram::Press(picker.btnClose);
        });
        QObject payManager;
        app().Builder().ShowLaborCostsList([](QObject *, QObject *) {}, &payManager);
        return offered;
    }

    // Set by StoreItems and empty until then; the check for unchanged work records looks them up
    // by it.
    QString firstId;
};

TEST_P(LaborQueryTest, FindsItemsByProjectNameAndPeriod)
{
    StoreItems();
    auto *form = app().OpenTab<TLaborCostsSearchForm>(kTab);
    ASSERT_NE(form, nullptr);
    // Opened: the open project in its box, the last month unticked.
    EXPECT_EQ(form->edtProName->text(), Seed::ProName);
    EXPECT_FALSE(form->cbDate->isChecked());
    EXPECT_FALSE(form->dtpBeginDate->isEnabled());
    EXPECT_EQ(form->dtpEndDate->date(), QDate::currentDate());
    // addMonths keeps the day of the month where it can and otherwise takes the month's last day:
    // a month before 31 March is 28 or 29 February.
    EXPECT_EQ(form->dtpBeginDate->date(), QDate::currentDate().addMonths(-1));
    // Nothing is listed before 查询.
    EXPECT_EQ(form->tlLaborList->count(), 0);

    // The two dates are read only when byDate is set; the other cases leave them as null dates.
    struct Case {
        const char *what;
        const char *project; // typed into the project box (nullptr: left as it is)
        const char *name;
        bool byDate;
        QDate from, to;
        QStringList found;
    };
    // The first case has to stay first: it relies on the project the window opened with, and the
    // later cases type over that box. In the period from March 2 to June 29, 土方开挖 drops out
    // because it began on March 1 and 屋面防水 because it ends on June 30, which leaves the two items
    // lying wholly inside.
    const Case cases[] = {
        {"the open project", nullptr, "", false, {}, {}, {"土方开挖", "基础100%砌筑", "屋面防水"}},
        {"project box cleared: every project",
         "",
         "",
         false,
         {},
         {},
         {"土方开挖", "基础100%砌筑", "屋面防水", "土方回填"}},
        {"part of a name, every project", "", "土方", false, {}, {}, {"土方开挖", "土方回填"}},
        {"\"%\" in a name is itself", "", "%", false, {}, {}, {"基础100%砌筑"}},
        {"\"_\" matches no other character", "", "_", false, {}, {}, {}},
        {"started on the first day and ended by the last (inclusive)",
         "",
         "",
         true,
         {2026, 3, 1},
         {2026, 3, 31},
         {"土方开挖", "土方回填"}},
        {"a period that cuts an item off", "", "", true, {2026, 3, 2}, {2026, 6, 29}, {"土方回填", "基础100%砌筑"}},
        {"a typed name that is no picked project finds nothing", "某工程", "", false, {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A null pointer leaves the box alone, while an empty string clears it, which widens the
        // search to every project.
        if (c.project)
            TestProgram::TypeInto(form->edtProName, QString::fromUtf8(c.project));
        TestProgram::TypeInto(form->edtItemName, QString::fromUtf8(c.name));
        // Ticked before the dates are picked, since the begin box is enabled only while the tick
        // is set. Name and tick are set in each case, so neither carries over from the one before.
        TestProgram::Tick(form->cbDate, c.byDate);
        EXPECT_EQ(form->dtpBeginDate->isEnabled(), c.byDate);
        if (c.byDate) {
            TestProgram::PickDate(form->dtpBeginDate, c.from);
            TestProgram::PickDate(form->dtpEndDate, c.to);
        }
        ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
        QStringList found = Names(form->tlLaborList);
        QStringList expected = c.found;
        // Both lists are sorted because the cases state which items are found, not their order.
        found.sort();
        expected.sort();
        EXPECT_EQ(found, expected);
        // With no item found there is no first item whose work records could be shown.
        if (c.found.isEmpty()) {
            EXPECT_EQ(form->tlLaborDetail->count(), 0);
        }
    }

    // The project picker: 二号楼 chosen, its one item found.
    TestProgram::TypeInto(form->edtItemName, QString());
    // The last case left an unknown project name in the box. With the name emptied and the period
    // off, the picked project is the only filter left.
    TestProgram::Tick(form->cbDate, false);
    app().AnswerProjectPicker(Seed::OtherProName);
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnGetProject")));
    EXPECT_EQ(form->edtProName->text(), Seed::OtherProName);
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(Names(form->tlLaborList), QStringList{QStringLiteral("土方回填")});
}

TEST_P(LaborQueryTest, ShowsTheFirstItemsWorkRecordsAndProgressAndChangesNothing)
{
    StoreItems();
    auto *form = app().OpenTab<TLaborCostsSearchForm>(kTab);
    ASSERT_NE(form, nullptr);
    TestProgram::TypeInto(form->edtItemName, QStringLiteral("土方开挖"));
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    ASSERT_EQ(form->tlLaborList->count(), 1);
    platform::TdxTreeList *list = form->tlLaborList;
    // March 1 to March 10 with both end days counted.
    EXPECT_EQ(TestProgram::Cell(list, 0, QStringLiteral("预计天数")), QStringLiteral("10.0"));
    // 80 done of 200 planned.
    EXPECT_EQ(TestProgram::Cell(list, 0, QStringLiteral("工程量完成比")), QStringLiteral("40.00%"));
    // March 1 and 2; the record of March 3 has no quantity and is not counted.
    EXPECT_EQ(TestProgram::Cell(list, 0, QStringLiteral("实际施工天数")), QStringLiteral("2"));
    // the work records of the item, the one of no quantity among them
    ASSERT_EQ(form->tlLaborDetail->count(), 3);
    EXPECT_EQ(TestProgram::Cell(form->tlLaborDetail, 0, QStringLiteral("施工班组")), QStringLiteral("一班"));

    // A double-click opens no item dialog, and the grids take no typing.
    const int dialogs = app().DialogsSeen().size();
    // The double-click must be seen to hit the row, or an unchanged number of dialogs would prove
    // nothing.
    EXPECT_TRUE(TestProgram::DoubleClickRow(app().ViewOf(list), QStringLiteral("土方开挖")));
    EXPECT_EQ(app().DialogsSeen().size(), dialogs);
    EXPECT_FALSE(app().TypeCell(form->tlLaborDetail, 0, QStringLiteral("完成工程量"), QStringLiteral("99")));
    // The stored quantities are 50, 30 and 0, so a row with 99 could only come from the typing.
    EXPECT_EQ(app()
                  .Value(QStringLiteral("SELECT COUNT(*) FROM tbLaborCostsDetail WHERE MASTERID=? AND QUANTITY=99"),
                         {firstId})
                  .toInt(),
              0);
    // the query has no commands to add, change or delete
    for (const char *caption : {"新增", "修改", "保存", "删除"})
        EXPECT_EQ(app().FormCommand(form, QString::fromUtf8(caption)), CommandState::Missing) << caption;
}

// A project whose RIGHTS names only other users is hidden from a user without the right "1695", by the one rule of
// the cost analyses: its labour items are found neither by the query nor in finance's picker, and its fees are not
// in the fee tab; with "1695" they all are.
TEST_P(LaborQueryTest, AHiddenProjectsItemsAndFeesAreNotListed)
{
    StoreItems();
    TOtherFee fee;
    fee.RecNo = QStringLiteral("QTF-EH20260101001");
    fee.ProNo = Seed::OtherProNo;
    fee.FeeName = QStringLiteral("运输费");
    fee.Kind = QStringLiteral("运费");
    fee.Payee = QStringLiteral("顺达物流");
    fee.Handled = Seed::Employee;
    fee.Total = 50;
    ASSERT_TRUE(StoreOtherFee(app().Db(), fee, nullptr).Ok);
    // The list of users ends each name with a semicolon, and this one names somebody other than
    // the user of the test.
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE tbProjectInfo SET RIGHTS=? WHERE PRONO=?"),
                                   {QStringLiteral("别人;"), Seed::OtherProNo}));
    // Splitting drops the empty part after a closing semicolon. Joining puts the semicolon back at
    // the end, so that "1695;" can simply be appended for the second pass.
    QStringList every = app().EveryRight().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    every.removeAll(QStringLiteral("1695"));
    const QString without = every.join(QLatin1Char(';')) + QLatin1Char(';');

    // The pass without the right comes first, so the lists must grow from one pass to the next;
    // rows kept from the first pass would fail the second.
    for (const bool seesAll : {false, true}) {
        SCOPED_TRACE(seesAll ? "with 1695" : "without 1695");
        app().SetRights(seesAll ? without + QStringLiteral("1695;") : without);
        auto *form = app().OpenTab<TLaborCostsSearchForm>(kTab);
        ASSERT_NE(form, nullptr);
        // The box can hold the open project, which would keep 二号楼's item out of the result
        // whatever the rights are.
        TestProgram::TypeInto(form->edtProName, QString());
        TestProgram::TypeInto(form->edtItemName, QString());
        ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
        EXPECT_EQ(Names(form->tlLaborList).contains(QStringLiteral("土方回填")), seesAll);
        // Three items of 一号楼, and 二号楼's one when it may be seen.
        EXPECT_EQ(form->tlLaborList->count(), seesAll ? 4 : 3);

        const QStringList offered = Offered();
        EXPECT_EQ(offered.contains(QStringLiteral("土方回填")), seesAll) << offered.join('|').toStdString();
        EXPECT_EQ(offered.size(), seesAll ? 4 : 3);

        auto *fees = app().OpenTab<TOtherFeeForm>(QStringLiteral("其他费用管理"));
        ASSERT_NE(fees, nullptr);
        ASSERT_TRUE(app().Click(fees, QStringLiteral("刷新")));
        // The only fee stored belongs to 二号楼.
        EXPECT_EQ(fees->tlOtherFee->count(), seesAll ? 1 : 0);
    }
}

// 二号楼 below 一号楼, which the user may not see: the project list offers 二号楼, and once it is open 人工成本管理
// lists its item; finance's labour picker offers its item without 一号楼's, and every item with "1695".
TEST_P(LaborQueryTest, AVisibleProjectBelowAHiddenOneKeepsItsItems)
{
    StoreItems();
    db::TIntfDbOp &db = app().Db();
    // The first parameter is the parent, looked up for its ID, and the second the project placed
    // below it.
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("UPDATE tbProjectInfo SET PARENTID=(SELECT ID FROM tbProjectInfo WHERE "
                                          "PRONO=?) WHERE PRONO=?"),
                           {Seed::ProNo, Seed::OtherProNo}));
    // Here the parent is the hidden one; the child keeps its own RIGHTS untouched.
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("UPDATE tbProjectInfo SET RIGHTS=? WHERE PRONO=?"),
                           {QStringLiteral("别人;"), Seed::ProNo}));
    QStringList every = app().EveryRight().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    every.removeAll(QStringLiteral("1695"));
    const QString without = every.join(QLatin1Char(';')) + QLatin1Char(';');
    const QStringList child{QStringLiteral("土方回填")};

    for (const bool seesAll : {false, true}) {
        SCOPED_TRACE(seesAll ? "with 1695" : "without 1695");
        app().SetRights(seesAll ? without + QStringLiteral("1695;") : without);
        // Opened after the rights are set, so the first pass shows that the child can be reached
        // while its parent is hidden.
        ASSERT_TRUE(app().OpenProject(Seed::OtherProName));
        ASSERT_TRUE(app().RunMain(QStringLiteral("人工成本管理")));
        auto *items = qobject_cast<TLaborCostsForm *>(app().TabForm(QStringLiteral("人工成本管理")));
        ASSERT_NE(items, nullptr);
        QStringList listed;
        for (int r = 0; r < items->tlLaborList->count(); ++r)
            listed << TestProgram::Cell(items->tlLaborList, r, QStringLiteral("条目名称"));
        // The same in both passes: this window lists the open project's items only, so "1695" adds
        // nothing here.
        EXPECT_EQ(listed, child);

        QStringList offered = Offered();
        offered.sort();
        QStringList expected = child;
        // With the right, the parent's three items join the child's one.
        if (seesAll)
            expected << QStringLiteral("基础100%砌筑") << QStringLiteral("土方开挖") << QStringLiteral("屋面防水");
        expected.sort();
        EXPECT_EQ(offered, expected);
    }
}

// Runs each test above once for every backend, with the backend's name in the test's name; without
// this line the parameterised tests would have nothing to run on.
INSTANTIATE_TEST_SUITE_P(Backends, LaborQueryTest, AllBackends(), BackendName);

} // namespace
} // namespace testenv
