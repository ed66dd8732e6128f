/*
 * Checks how a user's rights text, a run of codes closed by semicolons, acts on the controls a
 * form registers. A test fills a TRightsControlList through AddRight with a code, a name, a target
 * and a mark, calls ApplyRights, then reads back the targets' state and rights tag. The mark picks
 * the effect: "-1" makes a group header, "0" shows or hides, and an empty one disables. Other
 * tests cover rights that take something away, withheld grid columns, name lists and password
 * hashes. No window is ever shown, so widgets are checked with isHidden, because isVisible would
 * be false for them regardless.
 */
#include "basedata/organisation/RightsControl.h"

#include "basedata/organisation/GridColumnRights.h"
#include "basedata/organisation/PasswordHash.h"
#include "platform/grid/TreeList.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace senvara::organisation;

using namespace senvara::organisation;

namespace {

// One row of the matching table: the rights text, the code looked for and the expected answer.
// Plain literals keep the table free of QString; the test converts them from UTF-8.
struct HeldCase {
    const char *text;
    const char *code;
    bool held;
};

class HeldTest : public ::testing::TestWithParam<HeldCase> {};

// The failure message spells out both strings, because GoogleTest prints a struct without a
// printer as raw bytes.
TEST_P(HeldTest, MatchesWholeCodesOnly)
{
    const HeldCase &c = GetParam();
    EXPECT_EQ(IsRightHeld(QString::fromUtf8(c.text), QString::fromUtf8(c.code)), c.held)
        << "text '" << c.text << "' code '" << c.code << "'";
}

// A code matches only as a whole entry, from the start of the text or a semicolon up to the next
// semicolon. So "10" and "01" are not found in "100;101;", while "11" is found in "111;11;"
// because the second entry equals it. A leading blank, a missing final semicolon, a different
// letter case and an empty code all give false, so texts must be stored in exactly this form.
INSTANTIATE_TEST_SUITE_P(Rights, HeldTest,
                         ::testing::Values(HeldCase{"100;101;", "100", true}, HeldCase{"100;101;", "101", true},
                                           HeldCase{"100;101;", "10", false}, HeldCase{"100;101;", "01", false},
                                           HeldCase{"111;11;", "11", true}, HeldCase{"111;", "11", false},
                                           HeldCase{" 100;", "100", false}, HeldCase{"100", "100", false},
                                           HeldCase{"MatReg250;CW-03;", "CW-03", true},
                                           HeldCase{"MatReg250;CW-03;", "cw-03", false},
                                           HeldCase{"2061;", "206", false}, HeldCase{"100;", "", false}));

// A grid column stand-in with the three things the rights scheme touches.
struct FakeColumn : IRightsColumn {
    // The tests create columns with make_shared and keep their own pointer, so they can read the
    // fields after ApplyRights has gone through the interface.
    explicit FakeColumn(QString c) : caption(std::move(c)) {}
    QString Caption() const override { return caption; }
    void SetVisible(bool v) override { visible = v; }
    void SetRightsTag(int t) override { tag = t; }
    int RightsTag() const override { return tag; }
    QString caption;
    bool visible = true;
    // Starts at -1 so that a 0 (not held) or 1 (held) read later proves that ApplyRights wrote the
    // tag.
    int tag = -1;
};

TEST(RightsControlList, DisableStyleOnlyDisablesAndNeverEnables)
{
    // Declared before the button that has it as parent, so the button is destroyed first and
    // detaches itself; in the other order the form would delete an object living on the stack.
    QWidget form;
    QAction add(QStringLiteral("增加")), change(QStringLiteral("修改"));
    QPushButton del(QStringLiteral("删除"), &form);
    change.setEnabled(false); // the form disabled it for its own reasons
    TRightsControlList list;
    // The header has no control of its own, hence the nullptr, yet it is an entry like the others
    // and is included in the Count of 4 below.
    list.AddRight(QStringLiteral("470"), QStringLiteral("系统用户管理"), nullptr, QStringLiteral("-1"));
    list.AddRight(QStringLiteral("471"), QStringLiteral("新增用户"), &add, QString());
    list.AddRight(QStringLiteral("472"), QStringLiteral("修改用户"), &change, QString());
    list.AddRight(QStringLiteral("473"), QStringLiteral("删除用户"), &del, QString());

    // 471 and 473 are missing from the text, so their controls are disabled and tagged 0. 472 is
    // present, so its action is tagged 1, but its enabled state is left alone. The order of codes
    // in the text does not matter.
    ASSERT_TRUE(list.ApplyRights(QStringLiteral("472;470;"), true));
    EXPECT_FALSE(add.isEnabled());
    EXPECT_TRUE(add.isVisible());
    EXPECT_EQ(RightsTag(&add), 0);
    EXPECT_FALSE(change.isEnabled()); // held, but stays as the form left it
    EXPECT_EQ(RightsTag(&change), 1);
    EXPECT_FALSE(del.isEnabled());
    EXPECT_FALSE(del.isHidden());
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.GroupHeader()->Code, QStringLiteral("470"));
}

// A null or blank text makes ApplyRights return false and leave controls and tags as they were.
// Without this rule 471 would count as not held, and the action would end up disabled with tag 0.
// A caller must therefore look at the result to know whether rights were applied.
TEST(RightsControlList, BlankTextChangesNothing)
{
    QAction add(QStringLiteral("增加"));
    SetRightsTag(&add, 1);
    TRightsControlList list;
    list.AddRight(QStringLiteral("471"), QStringLiteral("新增用户"), &add, QString());
    EXPECT_FALSE(list.ApplyRights(QStringLiteral("   "), true));
    EXPECT_FALSE(list.ApplyRights(QString(), true));
    EXPECT_TRUE(add.isEnabled());
    EXPECT_EQ(RightsTag(&add), 1);
}

// Runs one list twice, first holding no registered right and then holding all eight, so that each
// kind of target is seen in both states. The second pass also proves that hiding is undone by
// applying a new text to the same list.
TEST(RightsControlList, ShowHideKinds)
{
    QWidget form;
    QAction menu(QStringLiteral("导出"));
    QToolButton tool(&form);
    QCheckBox check(QStringLiteral("查看"), &form);
    QPushButton audit(QStringLiteral("反审核"), &form);
    QTabWidget tabs(&form);
    auto *page1 = new QWidget;
    auto *page2 = new QWidget;
    // addTab makes the tab widget the parent of the page, so the raw pointers need no delete.
    tabs.addTab(page1, QStringLiteral("一"));
    tabs.addTab(page2, QStringLiteral("二"));
    // The three captions separate the column rules. A plain price column is reversed and hides for
    // the holder of its right, whereas the tender price and the quantity show for the holder,
    // although the tender caption contains the price caption.
    auto price = std::make_shared<FakeColumn>(QStringLiteral("单价"));
    auto tender = std::make_shared<FakeColumn>(QStringLiteral("标书单价"));
    auto qty = std::make_shared<FakeColumn>(QStringLiteral("数量"));
    TRightsControlList list;
    const QString show = QStringLiteral("0");
    list.AddRight(QStringLiteral("1"), QStringLiteral("a"), &menu, show);
    list.AddRight(QStringLiteral("2"), QStringLiteral("b"), &tool, show);
    list.AddRight(QStringLiteral("3"), QStringLiteral("c"), &check, show);
    list.AddRight(QStringLiteral("4"), QStringLiteral("d"), &audit, show);
    // The right is registered on the page, but what gets hidden is its tab, at index 1; the
    // neighbouring tab 0 must stay.
    list.AddRight(QStringLiteral("5"), QStringLiteral("e"), page2, show);
    list.AddRight(QStringLiteral("6"), QStringLiteral("材料明细-隐藏单价"), price, show);
    list.AddRight(QStringLiteral("7"), QStringLiteral("材料明细-显示标书单价"), tender, show);
    list.AddRight(QStringLiteral("8"), QStringLiteral("数量"), qty, show);

    // The text has to hold some code, even a foreign one such as 99, since a blank text would be
    // refused and nothing would be hidden.
    ASSERT_TRUE(list.ApplyRights(QStringLiteral("99;"), true)); // holds none of them
    EXPECT_FALSE(menu.isVisible());
    EXPECT_TRUE(tool.isHidden());
    EXPECT_TRUE(check.isHidden());
    EXPECT_TRUE(audit.isHidden());
    EXPECT_FALSE(tabs.isTabVisible(1));
    EXPECT_TRUE(tabs.isTabVisible(0));
    EXPECT_TRUE(price->visible); // a price column hides only for the holder of its right
    EXPECT_FALSE(tender->visible);
    EXPECT_FALSE(qty->visible);
    // The tag records whether the right is held, not whether the column shows: here the column is
    // visible with tag 0, and further down it is hidden with tag 1.
    EXPECT_EQ(price->tag, 0);

    ASSERT_TRUE(list.ApplyRights(QStringLiteral("1;2;3;4;5;6;7;8;"), true));
    EXPECT_TRUE(menu.isVisible());
    EXPECT_FALSE(tool.isHidden());
    EXPECT_FALSE(check.isHidden());
    EXPECT_FALSE(audit.isHidden()); // approval buttons follow their right
    EXPECT_EQ(RightsTag(&audit), 1);
    EXPECT_TRUE(tabs.isTabVisible(1));
    EXPECT_FALSE(price->visible);
    EXPECT_EQ(price->tag, 1);
    EXPECT_TRUE(tender->visible);
    EXPECT_TRUE(qty->visible);
}

// Buttons carrying kCommandButtonProperty are laid out again when one of them is hidden, and the
// panel's width is fitted to those that remain.
TEST(RightsControlList, HidingACommandButtonPacksItsPanel)
{
    QWidget panel;
    QToolButton *buttons[3];
    for (auto *&b : buttons) {
        b = new QToolButton(&panel);
        b->setProperty(kCommandButtonProperty, true);
        b->resize(60, 30);
    }
    TRightsControlList list;
    list.AddRight(QStringLiteral("1"), QStringLiteral("a"), buttons[0], QStringLiteral("0"));
    list.AddRight(QStringLiteral("2"), QStringLiteral("b"), buttons[1], QStringLiteral("0"));
    list.AddRight(QStringLiteral("3"), QStringLiteral("c"), buttons[2], QStringLiteral("0"));
    ASSERT_TRUE(list.ApplyRights(QStringLiteral("1;3;"), true));
    EXPECT_TRUE(buttons[1]->isHidden());
    // Two buttons of 60 remain, which makes 120, and the packing adds another 30. With the hidden
    // button still counted, the width would be at least 180.
    EXPECT_EQ(panel.width(), 150);

    // With an empty mark a command button is not touched at all.
    TRightsControlList disableStyle;
    disableStyle.AddRight(QStringLiteral("9"), QStringLiteral("d"), buttons[0], QString());
    // A value that is neither 0 nor 1, so any write by ApplyRights would show. Right 9 is not
    // held, which would normally disable the control and set the tag to 0.
    SetRightsTag(buttons[0], 5);
    ASSERT_TRUE(disableStyle.ApplyRights(QStringLiteral("1;"), true));
    EXPECT_FALSE(buttons[0]->isHidden());
    EXPECT_TRUE(buttons[0]->isEnabled());
    EXPECT_EQ(RightsTag(buttons[0]), 5);
}

// A second header replaces the first as GroupHeader, but both codes stay in AllCodes, in the order
// they were added.
TEST(RightsControlList, LaterHeaderWinsAndListsAreCollected)
{
    // Held by pointer so that the test decides when the list is destroyed: a list registers itself
    // while it lives and must drop out of RegisteredRightsLists on destruction, or the registry
    // would keep a dangling pointer.
    auto list = std::make_unique<TRightsControlList>();
    list->AddRight(QStringLiteral("1"), QStringLiteral("一"), nullptr, QStringLiteral("-1"));
    list->AddRight(QStringLiteral("2"), QStringLiteral("二"), nullptr, QStringLiteral("-1"));
    EXPECT_EQ(list->GroupHeader()->Code, QStringLiteral("2"));
    EXPECT_EQ(list->AllCodes(), QStringLiteral("1;2;"));
    // After the reset this pointer only serves as a value to search for and must not be
    // dereferenced.
    TRightsControlList *raw = list.get();
    EXPECT_TRUE(RegisteredRightsLists().contains(raw));
    list.reset();
    EXPECT_FALSE(RegisteredRightsLists().contains(raw));
}

// "Every right" gives what adds to a user and leaves out what takes something away: the hide-rights of price and
// amount columns (listed, or known from the column they hide), the checks, locks and the fingerprint receiver.
TEST(RestrictingRights, EveryRightLeavesOutWhatTakesSomethingAway)
{
    auto price = std::make_shared<FakeColumn>(QStringLiteral("单价"));
    auto amount = std::make_shared<FakeColumn>(QStringLiteral("金额"));
    auto tender = std::make_shared<FakeColumn>(QStringLiteral("标书单价"));
    auto qty = std::make_shared<FakeColumn>(QStringLiteral("数量"));
    QAction print(QStringLiteral("打印"));
    TRightsControlList issue;
    issue.AddRight(QStringLiteral("270"), QStringLiteral("领料出库"), nullptr, QStringLiteral("-1"));
    issue.AddRight(QStringLiteral("271"), QStringLiteral("新增"), nullptr, QString());
    issue.AddRight(QStringLiteral("271"), QStringLiteral("复制新增"), nullptr, QString());
    issue.AddRight(QStringLiteral("275"), QStringLiteral("打印"), &print, QString());
    issue.AddRight(QStringLiteral("278"), QStringLiteral("材料明细-隐藏单价"), price, QStringLiteral("0"));
    issue.AddRight(QStringLiteral("279-1"), QStringLiteral("验证领料人"), nullptr, QStringLiteral("0"));
    // codes no table lists: the column tells
    issue.AddRight(QStringLiteral("X-9"), QStringLiteral("新模块-金额"), amount, QStringLiteral("0"));
    issue.AddRight(QStringLiteral("X-8"), QStringLiteral("材料明细-显示标书单价"), tender, QStringLiteral("0"));
    issue.AddRight(QStringLiteral("X-7"), QStringLiteral("数量"), qty, QStringLiteral("0"));
    issue.AddRight(QStringLiteral("X-6"), QStringLiteral("金额"), amount, QString()); // disable style: no column rule

    // The expected answer per code. X-9 and X-6 sit on the same amount column and differ in their
    // mark: with "0" the right hides the column and so restricts, with an empty mark it does not.
    const struct {
        const char *code;
        bool restricts;
    } cases[] = {{"270", false}, {"271", false}, {"275", false}, {"278", true}, {"279-1", true},
                 {"X-9", true},  {"X-8", false}, {"X-7", false}, {"X-6", false}};
    // Walks all entries instead of stopping at the first match, because 271 is registered twice
    // and both entries must agree. The found flag keeps a mistyped code from passing unchecked. A
    // restriction note must be present exactly when the right restricts.
    for (const auto &c : cases) {
        bool found = false;
        for (int i = 0; i < issue.Count(); ++i)
            if (issue.Items(i).Code == QLatin1String(c.code)) {
                found = true;
                EXPECT_EQ(issue.Items(i).Restricts(), c.restricts) << c.code;
                EXPECT_EQ(RestrictionNote(issue.Items(i)).isEmpty(), !c.restricts) << c.code;
            }
        EXPECT_TRUE(found) << c.code;
    }
    // Each code once; the position texts' restricting codes (price hiding, refusing checks, locks) left out too;
    // a stock-in check that only asks (258-1) is kept, one that refuses (258-6) or counts approved documents only
    // (258-9) is not.
    EXPECT_EQ(GrantableRightsCodes(
                  {&issue}, {QStringLiteral("100;259;2591;258-1;258-6;258-9;2594;CW-03;3703;37104;3701-1;101;")}),
              QStringLiteral("270;271;275;X-8;X-7;X-6;100;258-1;101;"));
    // The result is normalised as well as filtered: the blank before 3 is trimmed, the second 2 is
    // dropped, 4 is removed and the last code gets its semicolon.
    EXPECT_EQ(WithoutCodes(QStringLiteral("1;2; 3;2;4"), {QStringLiteral("4")}), QStringLiteral("1;2;3;"));
}

// The rights decide a column everywhere: what they hide cannot be shown again by a saved layout, the column
// dialog or the form's own code, and is left out of prints and exports (the column is withheld).
TEST(RestrictingRights, AHiddenColumnStaysWithheldUntilTheRightsShowIt)
{
    senvara::platform::TdxTreeList grid;
    grid.addColumn(QStringLiteral("名称"));
    auto *price = grid.addColumn(QStringLiteral("单价"), senvara::platform::TdxColumnKind::Currency);
    auto *tender = grid.addColumn(QStringLiteral("标书数量"));
    TRightsControlList list;
    // Column index 1 is the price and 2 the tender quantity. The two rights work in opposite
    // directions: 3703 hides its column when held, X-8 when not held, so the text "3703;"
    // withholds both and "X-8;" releases both.
    list.AddRight(QStringLiteral("3703"), QStringLiteral("库存明细-单价"), ColumnRights(&grid, 1), QStringLiteral("0"));
    list.AddRight(QStringLiteral("X-8"), QStringLiteral("显示标书数量"), ColumnRights(&grid, 2), QStringLiteral("0"));

    ASSERT_TRUE(list.ApplyRights(QStringLiteral("3703;"), true));
    EXPECT_TRUE(price->isWithheld());
    EXPECT_TRUE(tender->isWithheld());
    price->setVisible(true); // what a saved layout or the column dialog would do
    tender->setVisible(true);
    EXPECT_FALSE(price->isVisible());
    EXPECT_FALSE(tender->isVisible());

    ASSERT_TRUE(list.ApplyRights(QStringLiteral("X-8;"), true));
    EXPECT_FALSE(price->isWithheld());
    EXPECT_TRUE(price->isVisible());
    EXPECT_TRUE(tender->isVisible());
    // Withheld and visible are separate states: hiding by hand does not set the withheld flag.
    price->setVisible(false); // the user may still hide what he may see
    EXPECT_FALSE(price->isVisible());
    EXPECT_FALSE(price->isWithheld());
}

// A name must equal a whole entry; the first two names looked up are only the tail of the first
// entry and are refused. BrowseListAdmits differs from IsInBrowseList in that a blank list admits
// everyone.
TEST(BrowseList, MatchesWholeEntries)
{
    const QString list = QStringLiteral("李张三;王五;");
    EXPECT_FALSE(IsInBrowseList(list, QStringLiteral("张三")));
    EXPECT_FALSE(IsInBrowseList(list, QStringLiteral("三")));
    EXPECT_TRUE(IsInBrowseList(list, QStringLiteral("李张三")));
    EXPECT_TRUE(IsInBrowseList(list, QStringLiteral("王五")));
    EXPECT_FALSE(BrowseListAdmits(list, QStringLiteral("张三")));
    EXPECT_TRUE(BrowseListAdmits(QStringLiteral(" "), QStringLiteral("张三")));
}

TEST(PasswordHash, HashesAreSaltedVerifiedAndFitTheColumn)
{
    // The same password is hashed twice and the results must differ through their salt. Two hashes
    // therefore can't be compared with each other; a check has to go through VerifyPassword, which
    // takes the password and the stored text.
    const QString h1 = HashPassword(QStringLiteral("秘密pw"));
    const QString h2 = HashPassword(QStringLiteral("秘密pw"));
    EXPECT_NE(h1, h2);
    EXPECT_LE(h1.size(), 50);
    EXPECT_TRUE(IsPasswordHash(h1));
    EXPECT_TRUE(VerifyPassword(QStringLiteral("秘密pw"), h1));
    EXPECT_FALSE(VerifyPassword(QStringLiteral("秘密p"), h1));
    EXPECT_FALSE(VerifyPassword(QString(), h1));
    // Passwords stored before hashing compare whole.
    EXPECT_FALSE(IsPasswordHash(QStringLiteral("abc")));
    EXPECT_TRUE(VerifyPassword(QStringLiteral("abc"), QStringLiteral("abc")));
    EXPECT_FALSE(VerifyPassword(QStringLiteral("ab"), QStringLiteral("abc")));
    // Two empty values are equal, yet they must not verify, so the comparison of whole strings
    // can't be the only condition.
    EXPECT_FALSE(VerifyPassword(QString(), QString()));
}

} // namespace
