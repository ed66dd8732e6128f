// Which projects a cost analysis covers, on both backends: the chosen project roots its enabled subtree (a NULL
// DISABLE is enabled, a disabled project takes its subtree out, a looping tree ends), no project means every
// enabled project reachable from the top, and only the projects the user may see, names compared whole, the walk
// passing through a hidden project to the visible ones below it (the one rule of every module's lists); a project
// table that cannot be read stops the analysis. Plus the drill-down record's round trip through the workspace.
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoTable.h"
#include "settlement/CostAnalysisMan.h"
#include "settlement/SettlementTestTables.h"
#include "support/TestEnv.h"

using namespace senvara;
using namespace senvara::settlement;
using testenv::Backend;

namespace {

class CostProjectsTest : public settlementtest::TTablesTest {
protected:
    CostProjectsTest() : TTablesTest(settlementtest::tgProjects) {}
    void Populate() override
    {
        // T1 (top) with S1 above S11, the disabled D above DC, N (DISABLE NULL), H (张三 only) above HC;
        // T2 (top, 李四 and 张三); the group G (top) above GC above GCC (张三 only); E (top) above its disabled ED;
        // the loop L1 <-> L2 hangs nowhere
        Project("T1", "-1", 0, "", 1);
        Project("S1", "T1", 0, "", 2);
        Project("S11", "S1", 0, "", 1);
        Project("D", "T1", 1, "", 3);
        Project("DC", "D", 0, "", 1);
        Project("N", "T1", QVariant(), "", 4);
        Project("H", "T1", 0, "张三;", 5);
        Project("HC", "H", 0, "", 1);
        Project("T2", "-1", 0, "李四; 张三;", 2);
        Project("G", "-1", 0, "", 3);
        Project("GC", "G", 0, "", 1);
        Project("GCC", "GC", 0, "张三;", 1);
        Project("E", "-1", 0, "", 4);
        Project("ED", "E", 1, "", 1);
        Project("L1", "L2", 0, "", 1);
        Project("L2", "L1", 0, "", 1);
    }

    void Project(const char *proNo, const char *parent, const QVariant &disable, const char *rights, int seq)
    {
        ASSERT_TRUE(settlementtest::AddProject(op, proNo, parent, disable, rights, seq));
    }
};

TEST_P(CostProjectsTest, TheChosenProjectRootsItsEnabledVisibleSubtree)
{
    struct Case {
        const char *root; // project number chosen ("" none)
        const char *user;
        const char *rights;
        QStringList expected; // in walk order
    };
    const Case cases[] = {
        // nobody named: blank RIGHTS only; D and its child DC are disabled, N (NULL) is enabled; the loop hangs
        // nowhere. HC, which names nobody, is covered below the hidden H, as the project tree offers it; the groups
        // G and GC keep their own documents though GCC is hidden; E's only sub-project is disabled
        {"", "王五", "", {"T1", "S1", "S11", "N", "HC", "G", "GC", "E"}},
        {"", "张三", "", {"T1", "S1", "S11", "N", "H", "HC", "T2", "G", "GC", "GCC", "E"}},
        // a part of a name is no name: "三" sees neither H nor T2
        {"", "三", "", {"T1", "S1", "S11", "N", "HC", "G", "GC", "E"}},
        {"", "李四", "", {"T1", "S1", "S11", "N", "HC", "T2", "G", "GC", "E"}},
        // "1695" sees every enabled project; a longer code holding it does not, first or further on
        {"", "王五", "1695;", {"T1", "S1", "S11", "N", "H", "HC", "T2", "G", "GC", "GCC", "E"}},
        {"", "王五", "140;1695;", {"T1", "S1", "S11", "N", "H", "HC", "T2", "G", "GC", "GCC", "E"}},
        {"", "王五", "16951;", {"T1", "S1", "S11", "N", "HC", "G", "GC", "E"}},
        {"", "王五", "140;16951;", {"T1", "S1", "S11", "N", "HC", "G", "GC", "E"}},
        // a chosen sub-project roots the tree
        {"S1", "王五", "", {"S1", "S11"}},
        {"S11", "王五", "", {"S11"}},
        // a disabled project chosen covers nothing; a hidden one the visible projects below it
        {"D", "王五", "", {}},
        {"H", "王五", "", {"HC"}},
        {"H", "张三", "", {"H", "HC"}},
        // a chosen group whose sub-projects are all hidden covers its own documents
        {"G", "王五", "", {"G", "GC"}},
        {"GC", "王五", "", {"GC"}},
        {"G", "张三", "", {"G", "GC", "GCC"}},
        // a chosen project inside a loop still ends
        {"L1", "王五", "", {"L1", "L2"}},
    };
    for (const Case &c : cases) {
        TSearchRec search;
        if (*c.root) {
            search.ProjectID = QStringLiteral("ID") + QString::fromUtf8(c.root);
            search.ProjectNo = QString::fromUtf8(c.root);
        }
        const TProjectViewer viewer{QString::fromUtf8(c.user), QString::fromUtf8(c.rights)};
        const QList<TCostProject> projects = CostProjects(&op, search, viewer);
        EXPECT_EQ(CostProjectNumbers(projects), c.expected) << c.root << " / " << c.user << " / " << c.rights;
    }
    // the lists take the same projects
    EXPECT_EQ(ListedProjectNumbers(&op, {QStringLiteral("王五"), QString()}),
              (QStringList{"T1", "S1", "S11", "N", "HC", "G", "GC", "E"}));
    EXPECT_EQ(ListedProjectNumbers(&op, {QStringLiteral("王五"), QStringLiteral("1695;")}), std::nullopt);
    // depth below the root, parents named
    TSearchRec t1;
    t1.ProjectID = QStringLiteral("IDT1");
    const QList<TCostProject> tree = CostProjects(&op, t1, {QStringLiteral("张三"), QString()});
    ASSERT_EQ(tree.size(), 6);
    EXPECT_EQ(tree[0].Depth, 0);
    EXPECT_EQ(tree[2].ProNo, QStringLiteral("S11"));
    EXPECT_EQ(tree[2].Depth, 2);
    EXPECT_EQ(tree[2].ParentID, QStringLiteral("IDS1"));
    // the project number alone finds the root too
    TSearchRec byNumber;
    byNumber.ProjectNo = QStringLiteral("S1");
    EXPECT_EQ(CostProjectNumbers(CostProjects(&op, byNumber, {})), (QStringList{"S1", "S11"}));
}

TEST_P(CostProjectsTest, AProjectTableThatCannotBeReadStopsTheAnalysis)
{
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("DROP TABLE tbProjectInfo")));
    try {
        CostProjects(&op, {}, {QStringLiteral("张三"), QString()});
        FAIL() << "an unreadable project list must not give a list";
    } catch (const db::EDatabaseError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("读取项目列表失败"));
    }
    EXPECT_THROW(CostProjects(nullptr, {}, {}), db::EDatabaseError);
}

INSTANTIATE_TEST_SUITE_P(Backends, CostProjectsTest, testenv::AllBackends(), testenv::BackendName);

TEST(CostProjectVisibility, NamesAreComparedWhole)
{
    struct Case {
        const char *rights, *user;
        bool visible;
    };
    const Case cases[] = {
        {"", "张三", true},           {"  ", "张三", true},           {"张三;", "张三", true},
        {"李四;张三;", "张三", true}, {"李四; 张三 ;", "张三", true}, {"张三;", "三", false},
        {"张三丰;", "张三", false},   {"张三;", "", false},           {"%;", "张三", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ProjectVisibleTo(QString::fromUtf8(c.rights), QString::fromUtf8(c.user)), c.visible)
            << c.rights << " / " << c.user;
}

TEST(CostSearchRec, TheDrillDownRecordKeepsEveryFieldThroughTheWorkspace)
{
    TSearchRec s;
    s.ProjectID = QStringLiteral("ID1");
    s.ProjectNo = QStringLiteral("P1");
    s.ProjectName = QStringLiteral("一号楼");
    s.MaterialName = QStringLiteral("钢筋");
    s.MaterialType = QStringLiteral("钢材");
    s.MaterialNo = QStringLiteral("01");
    s.HandlerName = QStringLiteral("张三");
    s.MakerName = QStringLiteral("李四");
    s.DepotName = QStringLiteral("一号库");
    s.DepotNo = QStringLiteral("K1");
    s.BeginDate = QDate(2026, 3, 1);
    s.EndDate = QDate(2026, 3, 31);
    s.Level = 3;
    const shell::TSearchRec shellRec = s.ToShell();
    EXPECT_EQ(shellRec.Fields[0], QStringLiteral("ID1"));
    EXPECT_EQ(shellRec.Fields[2], QStringLiteral("一号楼"));
    const TSearchRec back = TSearchRec::FromShell(shellRec);
    EXPECT_EQ(back.ToShell().Fields, shellRec.Fields);
    EXPECT_EQ(back.BeginDate, s.BeginDate);
    EXPECT_EQ(back.Level, 3);
    // without a period (or with half of one) no dates travel; the workspace's own record (project only) has no
    // level
    TSearchRec half;
    half.BeginDate = QDate(2026, 3, 1);
    EXPECT_FALSE(TSearchRec::FromShell(half.ToShell()).HasPeriod());
    shell::TSearchRec workspace;
    workspace.Fields[1] = QStringLiteral("P1");
    EXPECT_EQ(TSearchRec::FromShell(workspace).Level, -1);
}

} // namespace
