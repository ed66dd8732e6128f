/*
 * Checks the tree in which rights are ticked, and the ready-made rights texts for positions.
 * Registered lists become groups through BuildRightsTree, ShowRightsText ticks the rows named in a
 * text, ToggleRightsRow changes them as a click would, and GetRightsText turns the ticks back into
 * a text. The tests set up the grid with SetupRightsTree before building it. Most checks compare
 * the text that comes out, since its order and content show what a toggle did to parents, children
 * and rows sharing a code.
 */
#include "basedata/organisation/RightsTree.h"

#include "basedata/organisation/RightsControl.h"
#include "basedata/organisation/RightsTemplates.h"
#include "platform/grid/TreeList.h"

#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::organisation;

using namespace senvara::organisation;

namespace {

// Builds a fresh tree for each test from two groups, 460 with two rights and 470 with one, and
// puts a list without a header between them to show that it is skipped without disturbing its
// neighbours.
struct RightsTreeTest : ::testing::Test {
    RightsTreeTest()
    {
        roles.AddRight(QStringLiteral("460"), QStringLiteral("用户角色管理"), nullptr, QStringLiteral("-1"));
        roles.AddRight(QStringLiteral("461"), QStringLiteral("新增用户角色"), nullptr, QString());
        roles.AddRight(QStringLiteral("462"), QStringLiteral("修改用户角色"), nullptr, QString());
        single.AddRight(QStringLiteral("470"), QStringLiteral("系统用户管理"), nullptr, QStringLiteral("-1"));
        single.AddRight(QStringLiteral("471"), QStringLiteral("新增用户"), nullptr, QString());
        headerless.AddRight(QStringLiteral("999"), QStringLiteral("无组"), nullptr, QString());
        SetupRightsTree(grid, false);
        BuildRightsTree(grid, {&roles, &headerless, &single});
    }
    // Walks the tree from the top, children included, and returns the first row with the code, or
    // nullptr if there is none. The tests pass the result straight on, so they may ask only for
    // codes that have a row; 999 has none.
    TdxTreeListNode *Row(const QString &code)
    {
        for (TdxTreeListNode *n = grid.topNode(); n; n = n->getNext())
            if (n->text(rtcCode) == code)
                return n;
        return nullptr;
    }
    // The lists are declared before the grid, so the grid and its rows are destroyed first.
    TRightsControlList roles, single, headerless;
    TdxTreeList grid;
};

TEST_F(RightsTreeTest, TextRoundTripsThroughTheTree)
{
    ASSERT_EQ(grid.count(), 2); // a list without a group header has no place in the tree
    EXPECT_EQ(grid.item(0)->count(), 2);

    ShowRightsText(grid, QStringLiteral("460;462;"));
    EXPECT_TRUE(IsRightsRowChecked(Row(QStringLiteral("460"))));
    EXPECT_FALSE(IsRightsRowChecked(Row(QStringLiteral("461"))));
    EXPECT_TRUE(IsRightsRowChecked(Row(QStringLiteral("462"))));
    EXPECT_EQ(GetRightsText(grid), QStringLiteral("460;462;"));

    // Blanks separate too, a missing final ";" still counts, unknown codes are ignored, old checks go.
    ShowRightsText(grid, QStringLiteral("471 461;xyz;470"));
    // The codes come back in tree order, not in the order of the input. 460 is absent although its
    // child 461 is ticked: showing a text ticks just the rows it names, unlike a toggle, which
    // also ticks the group.
    EXPECT_EQ(GetRightsText(grid), QStringLiteral("461;470;471;"));
    ShowRightsText(grid, QString());
    EXPECT_TRUE(GetRightsText(grid).isEmpty());
}

// A toggle works in both directions: down, a group passes its new state to its children; up, a
// ticked child ticks its group but leaves its siblings alone.
TEST_F(RightsTreeTest, ToggleCarriesSubtreeAndChecksParent)
{
    ToggleRightsRow(Row(QStringLiteral("461"))); // one of two children: enough for the group
    EXPECT_TRUE(IsRightsRowChecked(Row(QStringLiteral("460"))));
    EXPECT_FALSE(IsRightsRowChecked(Row(QStringLiteral("462"))));

    ToggleRightsRow(Row(QStringLiteral("460"))); // checked group: unchecks with all its rights
    EXPECT_EQ(GetRightsText(grid), QString());
    ToggleRightsRow(Row(QStringLiteral("460")));
    EXPECT_EQ(GetRightsText(grid), QStringLiteral("460;461;462;"));

    // A single child always leaves its group checked; unchecking a child never unchecks the group.
    ToggleRightsRow(Row(QStringLiteral("471")));
    EXPECT_TRUE(IsRightsRowChecked(Row(QStringLiteral("470"))));
    ToggleRightsRow(Row(QStringLiteral("471")));
    EXPECT_TRUE(IsRightsRowChecked(Row(QStringLiteral("470"))));
    EXPECT_FALSE(IsRightsRowChecked(Row(QStringLiteral("471"))));
}

// A form that puts one code on two controls has one row for it; a code two forms register is one right, shown
// in both groups and checked alike; a whole group checked leaves its restricting rights to be given one by one.
TEST(RightsTreeCodes, OneRowPerCodeSharedRightsAgreeAndGroupsGiveNoRestrictions)
{
    // Seven rights under header 270 shrink to five rows, because 271 and 275 are each registered
    // twice. CK-01 appears in both lists and keeps a row in each group.
    TRightsControlList issue, partyA;
    issue.AddRight(QStringLiteral("270"), QStringLiteral("领料出库"), nullptr, QStringLiteral("-1"));
    issue.AddRight(QStringLiteral("271"), QStringLiteral("新增"), nullptr, QString());
    issue.AddRight(QStringLiteral("271"), QStringLiteral("复制新增"), nullptr, QString());
    issue.AddRight(QStringLiteral("275"), QStringLiteral("打印"), nullptr, QString());
    issue.AddRight(QStringLiteral("275"), QStringLiteral("打印"), nullptr, QString());
    issue.AddRight(QStringLiteral("278"), QStringLiteral("材料明细-隐藏单价"), nullptr, QStringLiteral("0"));
    issue.AddRight(QStringLiteral("279-1"), QStringLiteral("验证领料人"), nullptr, QStringLiteral("0"));
    issue.AddRight(QStringLiteral("CK-01"), QStringLiteral("全部审核"), nullptr, QStringLiteral("0"));
    partyA.AddRight(QStringLiteral("350"), QStringLiteral("甲供材出库"), nullptr, QStringLiteral("-1"));
    partyA.AddRight(QStringLiteral("351"), QStringLiteral("新增"), nullptr, QString());
    partyA.AddRight(QStringLiteral("CK-01"), QStringLiteral("全部审核"), nullptr, QStringLiteral("0"));
    TdxTreeList grid;
    SetupRightsTree(grid, false);
    BuildRightsTree(grid, {&issue, &partyA});
    EXPECT_TRUE(grid.column(rtcDescription)->isVisible());

    // Collects all rows with a code in tree order, so for CK-01 index 0 is the row under 270 and
    // index 1 the one under 350. The sizes of the merged and shared codes are asserted first,
    // before anything is indexed.
    auto rows = [&grid](const QString &code) {
        QList<TdxTreeListNode *> out;
        grid.forEachNode([&](TdxTreeListNode *n) {
            if (n->text(rtcCode) == code)
                out << n;
        });
        return out;
    };
    ASSERT_EQ(grid.item(0)->count(), 5);
    ASSERT_EQ(rows(QStringLiteral("271")).size(), 1);
    // Different names for one code are joined with a slash, while equal names, as for 275, are
    // written once.
    EXPECT_EQ(rows(QStringLiteral("271"))[0]->text(rtcName), QStringLiteral("新增/复制新增"));
    EXPECT_EQ(rows(QStringLiteral("275"))[0]->text(rtcName), QStringLiteral("打印"));
    ASSERT_EQ(rows(QStringLiteral("CK-01")).size(), 2);
    EXPECT_TRUE(IsRestrictingRow(rows(QStringLiteral("279-1"))[0]));
    EXPECT_FALSE(rows(QStringLiteral("279-1"))[0]->text(rtcDescription).isEmpty());
    EXPECT_TRUE(rows(QStringLiteral("271"))[0]->text(rtcDescription).isEmpty());

    ShowRightsText(grid, QStringLiteral("CK-01;"));
    EXPECT_TRUE(IsRightsRowChecked(rows(QStringLiteral("CK-01"))[0]));
    EXPECT_TRUE(IsRightsRowChecked(rows(QStringLiteral("CK-01"))[1]));
    // Toggled through the second group and read through the first, to show that the state follows
    // the code and not the row.
    ToggleRightsRow(rows(QStringLiteral("CK-01"))[1]);
    EXPECT_FALSE(IsRightsRowChecked(rows(QStringLiteral("CK-01"))[0]));

    // Starts from nothing ticked, so that the next toggle of 270 ticks the group instead of
    // clearing it.
    ShowRightsText(grid, QString());
    ToggleRightsRow(rows(QStringLiteral("270"))[0]); // the whole group
    // 278 and 279-1 are left out because they restrict. CK-01 is ticked in two rows but written
    // once, and header 350 stays out although the shared right beneath it is now ticked.
    EXPECT_EQ(GetRightsText(grid), QStringLiteral("270;271;275;CK-01;"));
    EXPECT_TRUE(IsRightsRowChecked(rows(QStringLiteral("CK-01"))[1])); // the same right in the other group
    ToggleRightsRow(rows(QStringLiteral("279-1"))[0]);                 // given on purpose
    EXPECT_EQ(GetRightsText(grid), QStringLiteral("270;271;275;279-1;CK-01;"));
    // The group is ticked at this point, so the toggle clears it. Clearing does not spare
    // restricting rights as ticking does, and the 279-1 given separately goes too.
    ToggleRightsRow(rows(QStringLiteral("270"))[0]); // unchecking takes everything
    EXPECT_FALSE(GetRightsText(grid).contains(QStringLiteral("279-1")));
}

// Seven positions share four texts: one each for the first two counted below, one shared by three
// positions and one shared by two. The counts 317, 321, 326 and 457 all differ, which proves the
// four texts distinct. An edit to a shared text therefore reaches each position that uses it.
TEST(RightsTemplates, FourDistinctTextsForSevenPositions)
{
    auto count = [](const QString &position) {
        // Empty parts are skipped because the semicolon closing the last code would otherwise add
        // one to the count.
        return PositionTemplateRights(position).split(QLatin1Char(';'), Qt::SkipEmptyParts).size();
    };
    const QStringList names = PositionTemplateNames();
    ASSERT_EQ(names.size(), 7);
    EXPECT_EQ(count(QStringLiteral("预算员")), 317);
    EXPECT_EQ(count(QStringLiteral("采购员")), 321);
    EXPECT_EQ(count(QStringLiteral("仓管员")), 326);
    EXPECT_EQ(count(QStringLiteral("材料员")), 457);
    EXPECT_EQ(PositionTemplateRights(QStringLiteral("仓管员")), PositionTemplateRights(QStringLiteral("总经理")));
    EXPECT_EQ(PositionTemplateRights(QStringLiteral("项目经理")), PositionTemplateRights(QStringLiteral("总经理")));
    EXPECT_EQ(PositionTemplateRights(QStringLiteral("材料员")), PositionTemplateRights(QStringLiteral("财务")));
    // An empty position name gives an empty text instead of falling back to some default.
    EXPECT_TRUE(PositionTemplateRights(QString()).isEmpty());
    // The buyer's text differs from the budget clerk's after 200 only by 2161.
    EXPECT_TRUE(IsRightHeld(PositionTemplateRights(QStringLiteral("采购员")), QStringLiteral("2161")));
    // The two texts differ by four codes in number, 321 against 317, and 2161 is held by the
    // larger one only.
    EXPECT_FALSE(IsRightHeld(PositionTemplateRights(QStringLiteral("预算员")), QStringLiteral("2161")));
}

} // namespace
