// The material library manager: numbers, the category tree and the lists, search, the usage check over the
// registered document line tables, bulk changes in one transaction, the Excel imports (the same rows from .xls,
// .xlsx and UTF-8/GBK .csv) and the user materials.
#include "basedata/materials/LibraryMan.h"

#include "basedata/materials/MatMan.h"
#include "basedata/materials/MaterialsFixture.h"
#include "basedata/materials/MaterialsHub.h"
#include "basedata/materials/ResUsage.h"
#include "basedata/materials/UserResMan.h"
#include "platform/core/AnsiText.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/XlsxWriter.h"
#include "support/SofficeHelper.h"
#include "toolkit/ImportExcelDlg.h"
#include "toolkit/SmallDialogs.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <gtest/gtest.h>

using namespace senvara::materials;
using namespace senvara::platform;
using namespace senvara::db;
using namespace mattest;
using testenv::Backend;

namespace {

// Stands between the manager and the rest of the program: log entries are kept in memory for
// comparison, the rights are whatever a test sets, and no supplier is found or picked.
struct LogHub : TMaterialsHub {
    QStringList logs; // "operation|content"
    QString rights;   // the logged-in user's (none: no user)
    QString SupplierName(const QString &) override { return {}; }
    bool PickSupplier(QString &, QString &) override { return false; }
    QString UserRights() const override { return rights; }
    void WriteLog(const QString &doc, const QString &, const QString &content) override
    {
        // The middle argument is dropped. Disabling 扁钢, for example, leaves "停用材料|扁钢".
        logs << doc + QLatin1Char('|') + content;
    }
};

// A statement that makes the database refuse to write rows whose column holds value (insert and update).
void RefuseRows(MatEnv &env, const QString &table, const QString &column, const QString &value)
{
    // An SQLite trigger serves one event, so two are made, refuse_INSERT and refuse_UPDATE. ABORT
    // undoes just the failing statement and leaves the transaction open, so rows written earlier
    // disappear only if the caller rolls back.
    if (env.op.Dialect().IsSQLite()) {
        for (const char *when : {"INSERT", "UPDATE"})
            env.Exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON %2 WHEN NEW.%3='%4' BEGIN "
                                    "SELECT RAISE(ABORT,'refused'); END")
                         .arg(QString::fromLatin1(when), table, column, value));
        return;
    }
    // The function comes first because the trigger names it. RETURN NEW lets every other row
    // through unchanged. The names are fixed, so one database takes a single call of this helper.
    env.Exec(QStringLiteral("CREATE FUNCTION refuse_row() RETURNS trigger AS $$ BEGIN IF NEW.%1='%2' THEN "
                            "RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql")
                 .arg(column, value));
    env.Exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT OR UPDATE ON %1 FOR EACH ROW EXECUTE FUNCTION "
                            "refuse_row()")
                 .arg(table));
}

// Runs every test once per database backend, on a fresh environment with one manager wired to a
// tree, a grid and a recording hub. Tests act through the manager and check the widgets, the
// stored rows and the log.
class LibraryTest : public ::testing::TestWithParam<Backend> {
protected:
    // The connection, hub, tree and grid are attached before the category table is opened, so the
    // manager is complete when the first test step uses it.
    void SetUp() override
    {
        MAT_REQUIRE(env);
        man.SetDbOp(&env.op);
        man.SetHub(&hub);
        man.SetIndexTree(&tree);
        man.SetMaterialGrid(&grid);
        ASSERT_TRUE(man.GetResIndexTable());
    }

    // A category below the node (top level for none).
    TResIndex *Category(const QString &number, const QString &name, TdxTreeListNode *parent = nullptr)
    {
        // The focused node decides where AddIndex puts the category, and its last argument chooses
        // child or sibling. With no parent the focus is cleared, which gives a top-level category.
        // The helper thus moves the focus, and tests set it again before they depend on it.
        tree.setFocusedNode(parent);
        TResIndex *c = man.AddIndex(number, name, parent != nullptr);
        EXPECT_TRUE(c);
        return c;
    }
    // Stores the material at once and returns its record. Without a category both the category ID
    // and its name stay empty.
    TResource *Material(const TResIndex *c, const QString &resNo, const QString &name, int seq = 0, double price = 0,
                        const QString &spec = {})
    {
        TResource *m = man.NewMaterial();
        m->ResIndexID = c ? c->ID : QString();
        // The category's name is kept in the material beside its ID, so a move to another category
        // has to change both.
        m->ResType = c ? c->NodeName : QString();
        m->ResNo = resNo;
        m->Name = name;
        m->Spec = spec;
        m->Unt = QStringLiteral("吨");
        m->Seq = seq;
        m->Price = price;
        EXPECT_TRUE(m->Save());
        return m;
    }
    // Returns one column of the grid from top to bottom, so comparing it checks the order as well
    // as the content.
    QStringList Listed(int column = mcResNo) const
    {
        QStringList l;
        for (int i = 0; i < grid.count(); ++i)
            l << grid.item(i)->text(column);
        return l;
    }
    // Reads the database and not the record in memory, which shows whether a change was really
    // stored. The column name goes into the text because a placeholder can carry only values.
    QString Stored(const QString &id, const char *column)
    {
        return env.Value(QStringLiteral("SELECT %1 FROM tbResource WHERE ID=?").arg(QString::fromLatin1(column)), {id})
            .toString();
    }

    // The manager is declared last and so destroyed first, while the grid, tree, hub and
    // connection it was given still exist.
    MatEnv env{GetParam()};
    LogHub hub;
    TdxTreeList tree, grid;
    TMatMan man;
};

TEST(LibraryRules, IncrementAndSearchRules)
{
    // The digits at the end are counted up with their width kept, and grow when they overflow:
    // "01-0099" gives "01-0100", "A-999" gives "A-1000". Without digits at the end the last
    // character is replaced by 1, so "AB" becomes "A1" and "A" becomes "1".
    const std::pair<const char *, const char *> increments[] = {
        {"A-001", "A-002"}, {"A-009", "A-010"}, {"A-099", "A-100"}, {"A-999", "A-1000"}, {"01-0099", "01-0100"},
        {"AB", "A1"},       {"ABC", "AB1"},     {"A", "1"},         {"57", "58"}};
    for (const auto &[from, to] : increments)
        EXPECT_EQ(TLibraryMan::IncrementResNo(QString::fromLatin1(from)), QString::fromLatin1(to)) << from;

    // A single word may match the number or the name. Several words must all be in the name, in
    // any case whatever the number says: "G-1 钢" fails for number G-1 and name 钢筋, because "G-1"
    // is not in the name.
    struct Case {
        const char *text, *resNo, *name;
        bool accepted;
    } cases[] = {
        {"ab", "XAB-1", "线材", true},               // the number, any letter case
        {"ab", "X-1", "ab钢管", true},               // the name
        {"钢 Φ12", "G-1", "钢筋Φ12", true},          // every word in the name
        {"钢 Φ14", "G-1", "钢筋Φ12", false},         // a missing word rejects
        {"G-1 钢", "G-1", "钢筋", false},            // with words the number does not count
        {"\"螺纹 钢\" 12", "", "螺纹 钢筋12", true}, // a quoted part is one word
        {"  ", "", "任何", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TLibraryMan::FilterMaterial(QString::fromUtf8(c.text), QString::fromUtf8(c.resNo),
                                              QString::fromUtf8(c.name)),
                  c.accepted)
            << c.text << " / " << c.name;
    // The kinds are bits of one number: 1 | 4 | 8 is 13 and gives three names joined by
    // semicolons, with none after the last. No bit gives an empty text.
    EXPECT_EQ(TLibraryMan::MonitorKindText(1 | 4 | 8), QStringLiteral("预算;采购计划;采购合同"));
    EXPECT_EQ(TLibraryMan::MonitorKindText(0), QString());
}

TEST_P(LibraryTest, MaterialNumbersAreFoundWithoutACastAndNeverTaken)
{
    TResIndex *empty = Category(QStringLiteral("0001"), QStringLiteral("空"));
    TResIndex *dashed = Category(QStringLiteral("0002"), QStringLiteral("型钢"));
    TResIndex *mixed = Category(QStringLiteral("0003"), QStringLiteral("杂项"));
    TResIndex *taken = Category(QStringLiteral("0004"), QStringLiteral("管材"));
    Material(dashed, QStringLiteral("01-009"), QStringLiteral("角钢"));
    Material(dashed, QStringLiteral("01-010"), QStringLiteral("槽钢"));
    // As text "A7" and "6" both sort after "12", yet the next number must be 13. The highest whole
    // number counts, and a number with a letter does not disturb it.
    Material(mixed, QStringLiteral("12"), QStringLiteral("螺栓"));
    Material(mixed, QStringLiteral("A7"), QStringLiteral("垫片"));
    Material(taken, QStringLiteral("5"), QStringLiteral("钢管"));
    Material(mixed, QStringLiteral("6"), QStringLiteral("焊条")); // the next number of 管材 belongs to another
    // An empty category starts at 1, and 01-010 is followed by 01-011 with its leading part and
    // width kept. For 管材 the number after 5 is 6, which another category holds, so 7 is offered.
    EXPECT_EQ(man.NewResNo(empty->ID), QStringLiteral("1"));
    EXPECT_EQ(man.NewResNo(dashed->ID), QStringLiteral("01-011"));
    EXPECT_EQ(man.NewResNo(mixed->ID), QStringLiteral("13"));
    EXPECT_EQ(man.NewResNo(taken->ID), QStringLiteral("7"));
    // Without a category there is nothing to count from, and the answer is an empty text.
    EXPECT_EQ(man.NewResNo(QString()), QString());
}

TEST_P(LibraryTest, TreeListsFollowTheSwitchesAndTheSearchSpansTheLibrary)
{
    TResIndex *steel = Category(QStringLiteral("0001"), QStringLiteral("钢材"));
    TResIndex *rebar = Category(QStringLiteral("00010001"), QStringLiteral("钢筋"), man.IndexNode(steel->ID));
    TResIndex *cement = Category(QStringLiteral("0002"), QStringLiteral("水泥"));
    // Proposals: a sibling beside two top-level categories, a child of the first.
    tree.setFocusedNode(man.IndexNode(cement->ID));
    // A sibling is numbered after the last one at the focused level, so 0001 and 0002 give 0003. A
    // child takes its parent's number and continues the children there: 00010001 gives 00010002.
    EXPECT_EQ(man.NextNodeNo(false), QStringLiteral("0003"));
    tree.setFocusedNode(man.IndexNode(steel->ID));
    EXPECT_EQ(man.NextNodeNo(true), QStringLiteral("00010002"));
    EXPECT_FALSE(man.AddIndex(QStringLiteral("0002"), QStringLiteral("重复"), false)); // number taken

    // S2 is stored before S1 but has the higher Seq, so a list in order of entry would fail the
    // check below.
    Material(steel, QStringLiteral("S2"), QStringLiteral("角钢 L50"), 2);
    Material(steel, QStringLiteral("S1"), QStringLiteral("工字钢"), 1);
    Material(rebar, QStringLiteral("R1"), QStringLiteral("螺纹钢 Φ12"), 1);
    Material(cement, QStringLiteral("C1"), QStringLiteral("水泥 P.O42.5"), 1);

    // The nodes are looked up by category ID again after the tree is loaded; no node pointer is
    // kept across a load.
    ASSERT_TRUE(man.LoadIndexTree());
    man.SetFilter(true);
    tree.setFocusedNode(man.IndexNode(steel->ID));
    EXPECT_EQ(Listed(), (QStringList{QStringLiteral("S1"), QStringLiteral("S2")})); // by Seq, own materials
    // The sub-category's materials follow the category's own. R1 has Seq 1 like S1 and still comes
    // last, so the category counts before Seq here.
    man.SetLoadChildren(true);
    EXPECT_EQ(Listed(), (QStringList{QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("R1")}));
    man.SetLoadChildren(false);
    man.SetFilter(false); // the whole library, the category's first material focused
    tree.setFocusedNode(man.IndexNode(cement->ID));
    EXPECT_EQ(grid.count(), 4);
    ASSERT_TRUE(grid.focusedNode());
    EXPECT_EQ(grid.focusedNode()->text(mcResNo), QStringLiteral("C1"));

    // The focus is on 水泥, yet a material of 钢材 is found. Both words must be in the name, which
    // leaves "角钢 L50" alone.
    man.SearchMaterials(QStringLiteral("钢 L50"));
    EXPECT_EQ(Listed(), (QStringList{QStringLiteral("S2")}));
    // One word is also compared with the numbers, without regard to case: S1 and S2 match, R1 and
    // C1 do not.
    man.SearchMaterials(QStringLiteral("s"));
    EXPECT_EQ(Listed().size(), 2);

    // Moving stores both positions; the tree read again keeps the new order.
    tree.setFocusedNode(man.IndexNode(cement->ID));
    ASSERT_TRUE(man.MoveIndexNode(true));
    // The table is opened again before the tree is built, so the order checked next comes from the
    // database and not from records still in memory.
    man.OpenResIndexTable();
    ASSERT_TRUE(man.LoadIndexTree());
    EXPECT_EQ(tree.item(0)->text(icNodeName), QStringLiteral("水泥"));
    EXPECT_TRUE(hub.logs.contains(QStringLiteral("上移索引|钢材、水泥")));
}

// Materials of one Seq (entered one by one after a deletion, imported, the first of every category in the whole
// library) are listed by their numbers, never in the order their records happen to be read.
TEST_P(LibraryTest, MaterialsOfOneSeqAreListedByNumber)
{
    TResIndex *steel = Category(QStringLiteral("0001"), QStringLiteral("钢材"));
    TResIndex *cement = Category(QStringLiteral("0002"), QStringLiteral("水泥"));
    // The numbers are stored out of order and Seq runs against them at both ends: S9 has the
    // lowest Seq and S0 the highest. Sorting by number alone, or by Seq alone, gives a different
    // list.
    const struct {
        TResIndex *category;
        const char *resNo;
        int seq;
    } materials[] = {{steel, "S3", 1},  {cement, "C2", 1}, {steel, "S1", 1}, {steel, "S9", 0},
                     {cement, "C1", 1}, {steel, "S2", 1},  {steel, "S0", 2}};
    for (const auto &m : materials)
        Material(m.category, QString::fromLatin1(m.resNo), QStringLiteral("材料"), m.seq);
    // The records are read afresh, so the order in which they were entered in memory cannot help
    // the result.
    ASSERT_TRUE(man.ReloadResourceTable());
    ASSERT_TRUE(man.LoadIndexTree());
    man.SetFilter(true);
    tree.setFocusedNode(man.IndexNode(steel->ID));
    // Seq 0 gives S9, Seq 1 gives S1, S2, S3 by number, and Seq 2 gives S0.
    EXPECT_EQ(Listed(), (QStringList{"S9", "S1", "S2", "S3", "S0"}));
    man.SetFilter(false);
    // Without the filter the categories do not group the list: the five materials of Seq 1 are
    // sorted together by number, C1 and C2 before S1 to S3, between S9 and S0.
    EXPECT_EQ(Listed(), (QStringList{"S9", "C1", "C2", "S1", "S2", "S3", "S0"}));
}

// A category's list shows the materials whose records say they are its own, top-level ones, by Seq, also among
// rows another program wrote with empty cells (the record read from the row decides) and below another material;
// a category with sub-categories lists theirs after its own.
TEST_P(LibraryTest, CategoryListsFollowTheRecordsOfTheirRows)
{
    TResIndex *steel = Category(QStringLiteral("0001"), QStringLiteral("钢材"));
    TResIndex *rebar = Category(QStringLiteral("00010001"), QStringLiteral("钢筋"), man.IndexNode(steel->ID));
    TResIndex *cement = Category(QStringLiteral("0002"), QStringLiteral("水泥"));
    Material(steel, QStringLiteral("S2"), QStringLiteral("角钢"), 2);
    TResource *s1 = Material(steel, QStringLiteral("S1"), QStringLiteral("工字钢"), 1);
    Material(rebar, QStringLiteral("R1"), QStringLiteral("螺纹钢"), 1);
    Material(cement, QStringLiteral("C1"), QStringLiteral("水泥"), 1);
    // The rows are written by plain SQL past the manager, since its own Save would not be sure to
    // leave such cells empty.
    const QString insert =
        QStringLiteral("INSERT INTO tbResource (ID, PID, RESINDEXID, RESNO, NAME, SEQ) VALUES (?,?,?,?,?,?)");
    // A null text value is stored as NULL, which differs from the empty text that other rows get.
    // Both kinds of empty cell are covered.
    const QVariant none{QMetaType::fromType<QString>()};
    // One row for each way a cell can differ: X1 and X5 have no category, X2 and X3 no parent, X4
    // lies below S1, and X6 is an ordinary top-level material of 钢材.
    const struct {
        const char *id;
        QVariant pid, category;
    } rows[] = {
        {"X1", QStringLiteral("-1"), QStringLiteral("")},
        {"X2", none, steel->ID},
        {"X3", QStringLiteral(""), steel->ID},
        {"X4", s1->ID, steel->ID},
        {"X5", QStringLiteral("-1"), none},
        {"X6", QStringLiteral("-1"), steel->ID},
    };
    // The first of these rows gets Seq 11 and the last 16, after the materials stored above. No
    // two materials of one category share a Seq, so the expected order is definite.
    int seq = 10;
    for (const auto &r : rows)
        env.Exec(insert, {QString::fromLatin1(r.id), r.pid, r.category, QString::fromLatin1(r.id),
                          QStringLiteral("外部"), ++seq});
    // The open table knows nothing of rows written by SQL, so it has to be read again before the
    // lists are built.
    TResourceTable *table = man.ReloadResourceTable();
    ASSERT_TRUE(table);
    ASSERT_TRUE(man.LoadIndexTree());
    // What the records say, read one by one.
    QStringList ids;
    if (auto ds = env.op.OpenQuery(QStringLiteral("SELECT ID FROM tbResource ORDER BY ID")))
        for (ds->First(); !ds->Eof(); ds->Next())
            ids << ds->Fields(0).AsString();
    // Four materials saved through the manager and six rows written directly.
    ASSERT_EQ(ids.size(), 10);
    // Builds the expected list the slow way: for each category in turn it asks every record for
    // its category and parent, then sorts by Seq. How a record reads an empty parent is left to
    // the record; the list has only to agree with it.
    const auto own = [&](const QStringList &categories) {
        QStringList numbers;
        for (const QString &category : categories) {
            QList<TResource *> listed;
            for (const QString &id : ids)
                if (auto *m = qobject_cast<TResource *>(table->FindByID(id));
                    m && m->ResIndexID == category && m->PID == QStringLiteral("-1"))
                    listed << m;
            std::stable_sort(listed.begin(), listed.end(), [](auto *a, auto *b) { return a->Seq < b->Seq; });
            for (TResource *m : listed)
                numbers << m->ResNo;
        }
        return numbers;
    };
    man.SetFilter(true);
    tree.setFocusedNode(man.IndexNode(steel->ID));
    EXPECT_EQ(Listed(), own({steel->ID}));
    // These two are checked outright, so that the comparison above cannot pass with both sides
    // wrong in the same way about the plain cases.
    EXPECT_TRUE(Listed().contains(QStringLiteral("X6")));
    EXPECT_FALSE(Listed().contains(QStringLiteral("X4"))); // below a material
    man.SetLoadChildren(true);
    EXPECT_EQ(Listed(), own({steel->ID, rebar->ID}));
}

// A category's number is its parent's number and four digits more: the fourth level would not fit the column of
// twelve characters, so it is refused as the other category trees refuse a number too long, before anything is
// stored.
TEST_P(LibraryTest, ACategoryNumberLongerThanItsColumnIsRefused)
{
    TResIndex *first = Category(QStringLiteral("0001"), QStringLiteral("材料"));
    TResIndex *second = Category(QStringLiteral("00010001"), QStringLiteral("钢材"), man.IndexNode(first->ID));
    TResIndex *third = Category(QStringLiteral("000100010001"), QStringLiteral("钢筋"), man.IndexNode(second->ID));
    tree.setFocusedNode(man.IndexNode(third->ID));
    // The proposal is made by rule alone and may be too long: the parent's 12 characters and 0001
    // give 16. The refusal comes when the number is used.
    const QString proposal = man.NextNodeNo(true);
    EXPECT_EQ(proposal, QStringLiteral("0001000100010001"));
    EXPECT_EQ(man.AddIndex(proposal, QStringLiteral("螺纹钢"), true), nullptr);
    // Renaming is a second way to the same column and has to refuse the number too.
    EXPECT_FALSE(man.RenameIndex(man.IndexNode(third->ID), proposal, QStringLiteral("钢筋")));
    EXPECT_EQ(env.Value(QStringLiteral("SELECT COUNT(*) FROM tbResIndex")).toInt(), 3);
    EXPECT_EQ(env.Value(QStringLiteral("SELECT NODEID FROM tbResIndex WHERE ID=?"), {third->ID}).toString(),
              QStringLiteral("000100010001"));
    // The tree counts its top-level nodes, so three nested categories give 1.
    EXPECT_EQ(tree.count(), 1);
    // "增加子节点" offers the proposal; confirmed, it is refused with the reason and offered again.
    int offered = 0;
    // The first time only the name is filled in, so the proposed number is confirmed as it stands.
    // The second time the dialog is cancelled; confirming again would bring the same refusal and
    // the dialog would be offered without end.
    auto answer = AnswerDialogs<senvara::toolkit::TInputNodeForm>([&offered](senvara::toolkit::TInputNodeForm &d) {
        if (offered++ > 0) {
            d.btnCancel->click();
            return;
        }
        d.edtResIndexName->setText(QStringLiteral("螺纹钢"));
        d.btnOK->click();
    });
    tree.setFocusedNode(man.IndexNode(third->ID));
    EXPECT_EQ(man.AddIndexNode(true), nullptr);
    EXPECT_EQ(offered, 2);
    EXPECT_TRUE(env.Messages().HasText(QStringLiteral("节点编号不能超过12个字符！")));
    EXPECT_EQ(env.Value(QStringLiteral("SELECT COUNT(*) FROM tbResIndex")).toInt(), 3);
    // A number that fits is taken at that level.
    tree.setFocusedNode(man.IndexNode(third->ID));
    // Ten characters fit, although the number does not begin with the parent's twelve: the length
    // is what was refused before, not the level.
    ASSERT_NE(man.AddIndex(QStringLiteral("0001000101"), QStringLiteral("螺纹钢"), true), nullptr);
    EXPECT_EQ(env.Value(QStringLiteral("SELECT COUNT(*) FROM tbResIndex")).toInt(), 4);
}

TEST_P(LibraryTest, DraggedMaterialsAndCategoriesMove)
{
    TResIndex *steel = Category(QStringLiteral("0001"), QStringLiteral("钢材"));
    TResIndex *rebar = Category(QStringLiteral("00010001"), QStringLiteral("钢筋"), man.IndexNode(steel->ID));
    TResIndex *cement = Category(QStringLiteral("0002"), QStringLiteral("水泥"));
    QList<TResource *> dragged;
    for (int i = 1; i <= 3; ++i)
        dragged << Material(cement, QStringLiteral("M%1").arg(i), QStringLiteral("料%1").arg(i), i);
    // Only a category without sub-categories takes materials.
    EXPECT_FALSE(man.DropMaterials(dragged, man.IndexNode(steel->ID)));
    // Setting up the categories may have written entries of its own. Cleared here, the log must
    // hold exactly one entry for the drop, not one for each of the three materials.
    hub.logs.clear();
    ASSERT_TRUE(man.DropMaterials(dragged, man.IndexNode(rebar->ID)));
    EXPECT_EQ(hub.logs, (QStringList{QStringLiteral("拖动到材料分类|钢筋")}));
    EXPECT_TRUE(env.Messages().HasText(QStringLiteral("保存成功！")));
    // The category ID and the category name kept in each material must both follow the move, for
    // all three.
    EXPECT_EQ(env.Value(QStringLiteral("SELECT COUNT(*) FROM tbResource WHERE RESINDEXID=? AND RESTYPE=?"),
                        {rebar->ID, QStringLiteral("钢筋")})
                  .toInt(),
              3);
    EXPECT_EQ(tree.focusedNode(), man.IndexNode(rebar->ID)); // the target is shown
    // A category is not dropped below itself; dropped on empty space it goes to the top.
    EXPECT_FALSE(man.CanDropIndex(man.IndexNode(steel->ID), man.IndexNode(rebar->ID)));
    // No target means the top level, stored as parent "-1". 钢筋 then stands beside 钢材 and 水泥, which
    // makes three top-level nodes.
    ASSERT_TRUE(man.DropIndex(man.IndexNode(rebar->ID), nullptr));
    EXPECT_EQ(env.Value(QStringLiteral("SELECT PARENTID FROM tbResIndex WHERE ID=?"), {rebar->ID}).toString(),
              QStringLiteral("-1"));
    EXPECT_EQ(tree.count(), 3);
}

TEST_P(LibraryTest, UsedMaterialsAreNeitherDeletedNorDisabled)
{
    TResIndex *c = Category(QStringLiteral("0001"), QStringLiteral("钢材"));
    TResource *used = Material(c, QStringLiteral("S1"), QStringLiteral("角钢"));
    TResource *counted = Material(c, QStringLiteral("S2"), QStringLiteral("槽钢"));
    TResource *free = Material(c, QStringLiteral("S3"), QStringLiteral("扁钢"));
    // The IDs are copied because one of the records is deleted below, and its ID is still needed
    // to ask the database afterwards.
    const QString usedId = used->ID, countedId = counted->ID, freeId = free->ID;
    // A module's own line table, and the stock count lines (known from the start).
    const QString text = env.op.Dialect().ColumnType(ckString, 16);
    env.Exec(QStringLiteral("CREATE TABLE tbTestLineDetail (ID %1, MATERIALID %1)").arg(text));
    env.Exec(QStringLiteral("CREATE TABLE tbCheckDetail (ID %1, RESID %1)").arg(text));
    env.Exec(QStringLiteral("INSERT INTO tbTestLineDetail (ID, MATERIALID) VALUES ('L1', ?)"), {usedId});
    env.Exec(QStringLiteral("INSERT INTO tbCheckDetail (ID, RESID) VALUES ('K1', ?)"), {countedId});
    // The usage check must be told of this table and of its column. The stock count table is not
    // registered here and is found all the same.
    TResUsageRegistry::Register(QStringLiteral("tbTestLineDetail"), QStringLiteral("MATERIALID"));
    TResUsageRegistry::Register(QStringLiteral("tbNotInThisDatabase")); // not asked
    // The registry is shared by the whole program, so the entries are taken out again in a
    // destructor, which also runs when an ASSERT leaves the test early. Otherwise they would stay
    // for later tests.
    struct Unregister {
        ~Unregister()
        {
            TResUsageRegistry::Unregister(QStringLiteral("tbTestLineDetail"), QStringLiteral("MATERIALID"));
            TResUsageRegistry::Unregister(QStringLiteral("tbNotInThisDatabase"));
        }
    } unregister;

    // Asks for all three at once and gets back the used ones, each found through a different
    // table.
    EXPECT_EQ(TResUsageRegistry::UsedAmong(env.op, {usedId, countedId, freeId}), (QSet<QString>{usedId, countedId}));
    // One used material stops the whole batch: the unused one beside it stays as well, and three
    // rows remain. Disabling below follows the same rule.
    EXPECT_FALSE(man.DeleteMaterialRecords({free, used}));
    EXPECT_TRUE(env.Messages().HasText(QStringLiteral("要删除的材料中存在已使用的，不允许删除！")));
    EXPECT_FALSE(man.SetDisabled({free, counted}, true));
    EXPECT_TRUE(env.Messages().HasText(QStringLiteral("此材料已使用，不允许停用！")));
    EXPECT_EQ(env.Value(QStringLiteral("SELECT COUNT(*) FROM tbResource")).toInt(), 3);
    EXPECT_EQ(Stored(freeId, "DISABLE").toInt(), 0);
    tree.setFocusedNode(man.IndexNode(c->ID));
    EXPECT_FALSE(man.DeleteIndexNode()); // its materials are used
    EXPECT_EQ(env.Value(QStringLiteral("SELECT COUNT(*) FROM tbResIndex")).toInt(), 1);

    // Restoring needs no check; the unused material goes, logged.
    EXPECT_TRUE(man.SetDisabled({counted}, false));
    // The order matters: the material is disabled first and then deleted, which also shows that a
    // disabled material can still be deleted.
    EXPECT_TRUE(man.SetDisabled({free}, true));
    EXPECT_EQ(Stored(freeId, "DISABLE").toInt(), 1);
    EXPECT_TRUE(man.DeleteMaterialRecords({free}));
    EXPECT_EQ(env.Value(QStringLiteral("SELECT COUNT(*) FROM tbResource WHERE ID=?"), {freeId}).toInt(), 0);
    EXPECT_TRUE(hub.logs.contains(QStringLiteral("删除材料|扁钢")));
    EXPECT_TRUE(hub.logs.contains(QStringLiteral("停用材料|扁钢")));

    // "查看材料使用状态" marks the used rows of the list.
    man.LoadIndexMaterials(c->ID);
    ASSERT_TRUE(man.MarkUsedMaterials());
    EXPECT_EQ(Listed(mcState), (QStringList{UsedRowMark(), UsedRowMark()}));
}

// Each command of the library is its right's holder's alone, whoever calls the manager: a user without the code is
// told so and nothing is written; holding it (or no user at all) the command runs.
TEST_P(LibraryTest, EveryCommandIsRefusedToAUserWithoutItsRight)
{
    TResIndex *steel = Category(QStringLiteral("0001"), QStringLiteral("钢材"));
    TResIndex *cement = Category(QStringLiteral("0002"), QStringLiteral("水泥"));
    TResource *rebar = Material(steel, QStringLiteral("1"), QStringLiteral("螺纹钢"), 1);
    const QString steelId = steel->ID, cementId = cement->ID;
    // Takes both tables as text, one line a row and ordered by ID, so that two snapshots can be
    // compared whole and any write shows up.
    const auto stored = [this] {
        QStringList rows;
        for (const char *sql : {"SELECT ID, PARENTID, NODEID, NODENAME, SEQ FROM tbResIndex ORDER BY ID",
                                "SELECT ID, RESINDEXID, RESNO, NAME, DISABLE FROM tbResource ORDER BY ID"}) {
            auto ds = env.op.OpenQuery(QString::fromLatin1(sql));
            for (ds->First(); !ds->Eof(); ds->Next()) {
                QStringList cells;
                for (int i = 0; i < ds->FieldCount(); ++i)
                    cells << ds->Value(i).toString();
                rows << cells.join(QLatin1Char('|'));
            }
        }
        return rows;
    };
    // Puts the tree and the grid into the same state before each command: 钢材 focused, its first
    // material focused, nothing selected. A command then acts on a known row whatever ran before.
    const auto focusSteel = [&] {
        tree.setFocusedNode(man.IndexNode(steelId));
        man.LoadIndexMaterials(steelId);
        grid.setFocusedNode(grid.item(0));
        grid.clearSelection();
    };
    struct Case {
        const char *code;
        std::function<bool()> run;
    };
    // Each entry pairs a code with a command that says whether it took effect. Some codes cover
    // two commands, and one method can need different codes: SetDisabled asks for 408 to disable
    // and 409 to restore.
    const QList<Case> cases = {
        {"401", [&] { return man.AddIndex(QStringLiteral("0003"), QStringLiteral("木材"), false) != nullptr; }},
        {"402",
         [&] { return man.RenameIndex(man.IndexNode(steelId), QStringLiteral("0001"), QStringLiteral("型钢")); }},
        {"403", [&] { return man.DeleteIndexNode(); }},
        {"404",
         [&] {
             // 钢材 is first and has no place to move up to. With 水泥 focused the move is possible,
             // so a refusal can come from the missing right alone.
             tree.setFocusedNode(man.IndexNode(cementId));
             return man.MoveIndexNode(true);
         }},
        {"405", [&] { return man.MoveIndexNode(false); }},
        {"406", [&] { return man.AddMaterial(man.IndexNode(steelId)) != nullptr; }},
        {"406", [&] { return man.CopyAddMaterial(man.IndexNode(steelId), grid.item(0)) != nullptr; }},
        {"407", [&] { return man.AlterMaterial(grid.item(0)); }},
        {"407-1", [&] { return man.DeleteMaterialRecords({rebar}); }},
        {"408", [&] { return man.SetDisabled({rebar}, true); }},
        {"409", [&] { return man.SetDisabled({rebar}, false); }},
        {"410", [&] { return man.ImportMaterials().Written; }},
        {"411", [&] { return man.ExportMaterials(); }},
        {"411-1", [&] { return man.DropIndex(man.IndexNode(cementId), man.IndexNode(steelId)); }},
        {"411-2", [&] { return man.DropMaterials({rebar}, man.IndexNode(cementId)); }},
    };
    const QStringList every = {"401",   "402", "403", "404", "405", "406",   "407",
                               "407-1", "408", "409", "410", "411", "411-1", "411-2"};
    const QStringList before = stored();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        QStringList held = every;
        // Just the exact code is taken away. For "407" the user still holds "407-1", so a check
        // that looked for the code somewhere in the text would let the command through.
        held.removeAll(QString::fromLatin1(c.code));
        hub.rights = held.join(QLatin1Char(';')) + QLatin1Char(';');
        focusSteel();
        // Cleared after the focus is set, so that messages and log entries are those of the
        // command alone.
        env.Messages().Clear();
        hub.logs.clear();
        EXPECT_FALSE(c.run());
        // The refusal must be the only message: a command that first asked for something or
        // reported another reason would fail here.
        EXPECT_EQ(env.Messages().Texts(), QStringList{QStringLiteral("您没有此操作的权限！")});
        EXPECT_EQ(stored(), before);
        EXPECT_TRUE(hub.logs.isEmpty());
    }

    // the holder of the code, and anyone where no user is logged in, runs it
    for (const QString &rights : QStringList{every.join(QLatin1Char(';')) + QLatin1Char(';'), QString()}) {
        hub.rights = rights;
        focusSteel();
        env.Messages().Clear();
        EXPECT_TRUE(man.SetDisabled({rebar}, true));
        EXPECT_EQ(Stored(rebar->ID, "DISABLE").toInt(), 1);
        EXPECT_TRUE(man.SetDisabled({rebar}, false));
        // The first pass takes the "4" that begins the rights and names the category 钢材4; with no
        // rights the addition is empty and the name goes back to 钢材. Both passes therefore make a
        // real change.
        EXPECT_TRUE(
            man.RenameIndex(man.IndexNode(steelId), QStringLiteral("0001"), QStringLiteral("钢材") + rights.left(1)));
        EXPECT_FALSE(env.Messages().HasText(QStringLiteral("您没有此操作的权限！")));
    }
}

TEST_P(LibraryTest, BulkChangesAreWholeOrNothing)
{
    TResIndex *c = Category(QStringLiteral("0001"), QStringLiteral("钢材"));
    TResIndex *other = Category(QStringLiteral("0002"), QStringLiteral("其他"));
    QStringList ids;
    for (int i = 1; i <= 3; ++i)
        ids << Material(c, QStringLiteral("X%1").arg(i), QStringLiteral("材料%1").arg(i), i, 10.0 * i)->ID;
    // Lies outside the list renumbered below and holds a number that the prefix GJ would need.
    Material(other, QStringLiteral("GJ002"), QStringLiteral("别的"), 1);
    man.SetFilter(true);
    tree.setFocusedNode(man.IndexNode(c->ID));
    // The commands below get their materials from the list, so the test makes sure first that it
    // holds these three and not the fourth.
    ASSERT_EQ(grid.count(), 3);

    EXPECT_FALSE(man.AdjustPrices(man.ListedMaterials(), 0));
    EXPECT_FALSE(man.AdjustPrices(man.ListedMaterials(), -2));
    // Prices of 10, 20 and 30 become 15, 30 and 45. The database is checked for the third and the
    // grid for the second, so both must have followed.
    EXPECT_TRUE(man.AdjustPrices(man.ListedMaterials(), 1.5));
    EXPECT_DOUBLE_EQ(Stored(ids[2], "PRICE").toDouble(), 45.0);
    EXPECT_EQ(grid.item(1)->number(mcPrice), 30.0);

    // The asked ratio: a text that is no number and a ratio of 0 are asked again.
    env.Messages().QueueInput(QStringLiteral("abc"));
    env.Messages().QueueInput(QStringLiteral("0"));
    env.Messages().QueueInput(QStringLiteral("2"));
    grid.setFocusedNode(grid.item(0));
    // The answers are used in the order queued, so the third one counts: 15 times 2 is 30. Only
    // the focused material is changed; the second one is still at 30 further down, not at 60.
    EXPECT_TRUE(man.AdjustPricesAsked(false));
    EXPECT_TRUE(env.Messages().HasText(QStringLiteral("请输入数值！")));
    EXPECT_DOUBLE_EQ(Stored(ids[0], "PRICE").toDouble(), 30.0);

    // Renumbering: a number of a material outside the list is refused; then GJ001 ...
    EXPECT_FALSE(man.Renumber(QStringLiteral("GJ")));
    EXPECT_EQ(Stored(ids[0], "RESNO"), QStringLiteral("X1"));
    EXPECT_TRUE(man.Renumber(QStringLiteral("N")));
    EXPECT_EQ(Listed(), (QStringList{QStringLiteral("N001"), QStringLiteral("N002"), QStringLiteral("N003")}));

    // A row the database refuses midway: nothing of the run stays, the list shows what is stored.
    RefuseRows(env, QStringLiteral("tbResource"), QStringLiteral("ID"), ids[2]);
    EXPECT_FALSE(man.AdjustPrices(man.ListedMaterials(), 10));
    EXPECT_DOUBLE_EQ(Stored(ids[0], "PRICE").toDouble(), 30.0);
    EXPECT_DOUBLE_EQ(Stored(ids[1], "PRICE").toDouble(), 30.0);
    EXPECT_EQ(grid.count(), 3);
    // The grid must show 30 again and not the 300 of the failed run.
    EXPECT_EQ(grid.item(0)->number(mcPrice), 30.0);
    EXPECT_FALSE(man.Renumber(QStringLiteral("Z")));
    EXPECT_EQ(Stored(ids[0], "RESNO"), QStringLiteral("N001"));
}

// ---- imports --------------------------------------------------------------------------------------------------

const QStringList kHeader = {QStringLiteral("编号"), QStringLiteral("类别"), QStringLiteral("名称"),
                             QStringLiteral("规格"), QStringLiteral("单位"), QStringLiteral("参考价"),
                             QStringLiteral("备注")};
// Numbers and remarks as the CSV reading table takes them (its first column whole numbers, its seventh a number).
const QList<QStringList> kRows = {
    {QStringLiteral("1001"), QString(), QStringLiteral("螺纹钢"), QStringLiteral("Φ12"), QStringLiteral("吨"),
     QStringLiteral("4200.5"), QStringLiteral("12")},
    {QString(), QString(), QStringLiteral("圆钢"), QStringLiteral("Φ8"), QStringLiteral("吨"), QStringLiteral("3900"),
     QString()},
    {QString(), QString(), QStringLiteral("水泥"), QStringLiteral("P.O \"42.5\", 袋装"), QStringLiteral("袋"),
     QStringLiteral("abc"), QString()},
    {QString(), QString(), QString(), QStringLiteral("Φ6"), QStringLiteral("吨"), QString(),
     QString()}, // no name: skipped
    {QStringLiteral("1009"), QString(), QStringLiteral("砂"), QString(), QStringLiteral("方"), QString(), QString()},
    {QString(), QString(), QStringLiteral("碎石"), QStringLiteral("5-25"), QStringLiteral("方"), QStringLiteral("80"),
     QString()},
};

// Quotes a field when it holds a comma or a quote and doubles the quotes inside it: P.O "42.5", 袋装
// becomes "P.O ""42.5"", 袋装". The rows hold no line breaks, so no other case is needed.
QString CsvField(const QString &v)
{
    if (!v.contains(u',') && !v.contains(u'"'))
        return v;
    QString q = v;
    q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// The same sheet as .xlsx, .xls (converted by the office suite), UTF-8 .csv and GBK .csv.
QStringList SheetFiles(const QTemporaryDir &dir)
{
    sheet::Workbook book;
    sheet::Sheet &s = book.addSheet(QStringLiteral("Sheet1"));
    QList<QStringList> all = {kHeader};
    all += kRows;
    QString csv;
    for (int r = 0; r < all.size(); ++r) {
        QStringList fields;
        for (int c = 0; c < all[r].size(); ++c) {
            // An empty cell is left out of the workbook, but its empty field still goes into the
            // CSV line; without it the later columns would move to the left.
            if (!all[r][c].isEmpty())
                s.setCell(r, c, sheet::Cell::fromText(all[r][c]));
            fields << CsvField(all[r][c]);
        }
        csv += fields.join(u',') + QStringLiteral("\r\n");
    }
    const QString xlsx = dir.filePath(QStringLiteral("materials.xlsx"));
    EXPECT_TRUE(sheet::SaveXlsx(book, xlsx));
    // The .xls file is made from the .xlsx file, so that one must be saved first.
    const QString xls = sheettest::SofficeConvert(xlsx, QStringLiteral("xls:MS Excel 97"), dir.path());
    QFile utf8(dir.filePath(QStringLiteral("utf8.csv"))), gbk(dir.filePath(QStringLiteral("gbk.csv")));
    EXPECT_TRUE(utf8.open(QIODevice::WriteOnly) && utf8.write(csv.toUtf8()) > 0);
    EXPECT_TRUE(gbk.open(QIODevice::WriteOnly) && gbk.write(ToGbk(csv)) > 0);
    // The order is relied on by position: files[1] is the .xls file and files[3] the GBK one.
    return {xlsx, xls, utf8.fileName(), gbk.fileName()};
}

// Answers the import dialog as the user does: the file opened, the preset columns taken, imported.
std::unique_ptr<TModalHandlerScope> ImportFile(const QString &file)
{
    // The file name is captured by value because the handler runs later, when the dialog opens,
    // after this function has returned. The caller must keep the returned scope until then.
    return AnswerDialogs<senvara::toolkit::TImportExcelForm>([file](senvara::toolkit::TImportExcelForm &f) {
        ASSERT_TRUE(f.OpenFile(file)) << file.toStdString();
        f.acPresetExecute(); // the columns in sheet order
        f.findChild<QAction *>(QStringLiteral("acGet"))->trigger();
    });
}

TEST_P(LibraryTest, TheSameMaterialsFromXlsXlsxAndCsvFiles)
{
    QTemporaryDir dir;
    const QStringList files = SheetFiles(dir);
    ASSERT_EQ(files.size(), 4);
    // Every file reads into the same rows through the import dialog: the titles of the sheet's own are left out
    // (the user says so), the reference price "abc" is no number, so its row is named and left out.
    QList<QStringList> read;
    // Each file is opened through the dialog with its own handler, and the messages are cleared
    // first, so the complaint about "abc" has to come again for every file.
    for (const QString &file : files) {
        env.Messages().Clear();
        auto answer = ImportFile(file);
        auto rows = AskSheetRows(MaterialSheetFields(man.ImportColumns()), QStringLiteral("导入材料到当前节点下"));
        EXPECT_TRUE(env.Messages().HasText(QStringLiteral("第4行“材料参考价”的“abc”不是数字"))) << file.toStdString();
        ASSERT_TRUE(rows);
        QStringList lines;
        for (rows->First(); !rows->Eof(); rows->Next()) {
            QStringList f;
            for (int c = 0; c < rows->FieldCount(); ++c)
                f << rows->Fields(c).AsString();
            lines << f.join(u'|');
        }
        read << lines;
    }
    // Six rows less the one with the price "abc" give five. The row without a name is still among
    // them; it is the import that skips it. The complaint speaks of row 4 because the titles are
    // row 1.
    ASSERT_EQ(read[0].size(), 5) << read[0].join(u'\n').toStdString();
    for (int i = 1; i < read.size(); ++i)
        EXPECT_EQ(read[i], read[0]) << files[i].toStdString();

    // The .xls file imported into a category: automatic numbers follow the category's numbers.
    TResIndex *c = Category(QStringLiteral("0001"), QStringLiteral("导入"));
    tree.setFocusedNode(man.IndexNode(c->ID));
    {
        auto answer = ImportFile(files[1]);
        const TImportResult result = man.ImportMaterials();
        EXPECT_TRUE(result.Written);
        // Of the five rows read, four are stored and the one without a name is counted as blank.
        EXPECT_EQ(result.Imported, 4);
        EXPECT_EQ(result.Blank, 1);
        EXPECT_TRUE(env.Messages().HasText(QStringLiteral("导入成功，共导入4条材料。")));
    }
    auto ds = env.op.OpenQuery(QStringLiteral("SELECT RESNO,NAME,SPEC,UNT,PRICE,REMARK,RESTYPE,SEQ FROM tbResource "
                                              "ORDER BY SEQ"));
    ASSERT_TRUE(ds);
    QStringList rows;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        QStringList f;
        for (int col = 0; col < 8; ++col)
            f << ds->Fields(col).AsString();
        rows << f.join(u'|');
    }
    // The rows without a number get 1002 and 1003: the counting goes on from 1001 and is not drawn
    // on by the 1009 between them. A missing price is stored as 0, the category name is that of
    // the target, and Seq has no gaps for skipped rows.
    EXPECT_EQ(rows,
              (QStringList{QStringLiteral("1001|螺纹钢|Φ12|吨|4200.5|12|导入|1"),
                           QStringLiteral("1002|圆钢|Φ8|吨|3900||导入|2"), QStringLiteral("1009|砂||方|0||导入|3"),
                           QStringLiteral("1003|碎石|5-25|方|80||导入|4")}));
    EXPECT_EQ(grid.count(), 4); // the category listed again

    // The GBK file again: every material is there already, so nothing is imported and nothing called a success.
    env.Messages().Clear();
    auto answer = ImportFile(files[3]);
    const TImportResult again = man.ImportMaterials();
    EXPECT_EQ(again.Imported, 0);
    // All four are recognised, also 圆钢 and 碎石, which have no number in the file but were stored as
    // 1002 and 1003. A row without a number is thus compared by its other fields.
    EXPECT_EQ(again.Duplicates, 4);
    EXPECT_FALSE(env.Messages().HasText(QStringLiteral("导入成功")));
    EXPECT_TRUE(env.Messages().HasText(QStringLiteral("没有导入任何材料！")));
    // The materials left out are listed in a file, one line each, so the user can see which they
    // were.
    QFile dups(again.DuplicatesFile);
    ASSERT_TRUE(dups.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(dups.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("1001  /  螺纹钢  /  Φ12  /  吨"));
    EXPECT_EQ(env.Value(QStringLiteral("SELECT COUNT(*) FROM tbResource")).toInt(), 4);
}

TEST_P(LibraryTest, AFailingRowRollsTheImportBack)
{
    TResIndex *c = Category(QStringLiteral("0001"), QStringLiteral("钢材"));
    RefuseRows(env, QStringLiteral("tbResource"), QStringLiteral("NAME"), QStringLiteral("坏料"));
    // The rows are given directly, without a file or dialog, with the columns the manager itself
    // names. Values missing at the end of a record stay empty.
    TDataSet rows;
    for (const QString &f : man.ImportColumns())
        rows.AddField(f, TFieldType::String, 50);
    rows.CreateDataSet();
    // The refused material stands in the middle, so one row is written before the failure and one
    // would follow. Neither may remain.
    for (const char *name : {"好料", "坏料", "另一个"})
        rows.AppendRecord({QString(), QString(), QString::fromUtf8(name), QString(), QStringLiteral("个")});
    const TImportResult result = man.ImportMaterialRows(rows, c->ID);
    EXPECT_FALSE(result.Written);
    EXPECT_EQ(result.Imported, 0);
    EXPECT_EQ(env.Value(QStringLiteral("SELECT COUNT(*) FROM tbResource")).toInt(), 0);
    EXPECT_EQ(TLibraryMan::ImportResultText(result, QStringLiteral("材料")),
              QStringLiteral("导入失败，没有导入任何材料！"));
    // The table read again: the refused import left no record behind.
    EXPECT_EQ(man.GetResourceTable()->RecordCount(), 0);
}

TEST_P(LibraryTest, CategoryImportNumbersBlanksAndSkipsTakenNumbers)
{
    Category(QStringLiteral("0002"), QStringLiteral("已有"));
    TDataSet rows;
    rows.AddField(QStringLiteral("类别编号"), TFieldType::String, 50);
    rows.AddField(QStringLiteral("类别名称"), TFieldType::String, 500);
    rows.CreateDataSet();
    rows.AppendRecord({QString(), QStringLiteral("钢材")});
    rows.AppendRecord({QString(), QStringLiteral("水泥")});              // 0002 is taken: 0003
    rows.AppendRecord({QStringLiteral("0002"), QStringLiteral("冲突")}); // a taken number: skipped
    rows.AppendRecord({QStringLiteral("X9"), QString()});                // no name
    // Skipped rows do not make the import fail: it is written, with two rows stored, one counted
    // as a duplicate and one as blank.
    const TImportResult result = man.ImportIndexRows(rows);
    EXPECT_TRUE(result.Written);
    EXPECT_EQ(result.Imported, 2);
    EXPECT_EQ(result.Duplicates, 1);
    EXPECT_EQ(result.Blank, 1);
    EXPECT_EQ(env.Value(QStringLiteral("SELECT NODEID FROM tbResIndex WHERE NODENAME=?"), {QStringLiteral("水泥")})
                  .toString(),
              QStringLiteral("0003"));
    ASSERT_TRUE(man.LoadIndexTree());
    // 已有 and the two imported categories, all at the top level.
    EXPECT_EQ(tree.count(), 3);
}

TEST_P(LibraryTest, UserMaterialsAreNumberedUnderTheirSystemMaterialAndCheckedOnDelete)
{
    TResIndex *c = Category(QStringLiteral("0001"), QStringLiteral("钢材"));
    TResource *system = Material(c, QStringLiteral("A12"), QStringLiteral("钢筋"));
    TdxTreeList list;
    // Works through the library manager of the fixture but shows its materials in a list of its
    // own.
    TUserResMan users(&man);
    users.SetGrid(&list);
    EXPECT_FALSE(users.LoadChildMaterials(system->ID, system->ResNo, system->Name)); // none yet
    // A user material is tied to its system material by the parent ID and numbered with that
    // material's number and four digits: A120001 and A120002.
    for (int i = 1; i <= 2; ++i) {
        TResource *m = man.NewMaterial();
        m->PID = system->ID;
        m->ResNo = QStringLiteral("A12000%1").arg(i);
        m->Name = QStringLiteral("子%1").arg(i);
        m->Seq = i;
        ASSERT_TRUE(m->Save());
    }
    Material(c, QStringLiteral("A120004"), QStringLiteral("占用编号")); // the numbering passes over it
    // Besides filling the list this tells the manager which system material is current; ImportRows
    // below is given no parent.
    ASSERT_TRUE(users.LoadChildMaterials(system->ID, system->ResNo, system->Name));
    TDataSet rows;
    // The call names the base class, so the column list is the one of TLibraryMan whatever TMatMan
    // would answer.
    for (const QString &f : man.TLibraryMan::ImportColumns())
        rows.AddField(f, TFieldType::String, 50);
    rows.CreateDataSet();
    rows.AppendRecord({QString(), QString(), QStringLiteral("新一"), QString(), QStringLiteral("个")});
    rows.AppendRecord({QString(), QString(), QStringLiteral("新二"), QString(), QStringLiteral("个")});
    rows.AppendRecord({QStringLiteral("A120001"), QString(), QStringLiteral("子1"), QString(), QString()}); // there
    const TImportResult result = users.ImportRows(rows);
    // The third row is there already under the same number and is left out.
    EXPECT_EQ(result.Imported, 2);
    // Asks for the parent as well as the name, so a number is found only if the material was
    // stored under the system material.
    auto number = [&](const char *name) {
        return env
            .Value(QStringLiteral("SELECT RESNO FROM tbResource WHERE NAME=? AND PID=?"),
                   {QString::fromUtf8(name), system->ID})
            .toString();
    };
    // After A120002 comes A120003. A120004 belongs to a material of the category, so the second
    // row passes over it and gets A120005.
    EXPECT_EQ(number("新一"), QStringLiteral("A120003"));
    EXPECT_EQ(number("新二"), QStringLiteral("A120005"));
    ASSERT_TRUE(users.LoadChildMaterials(system->ID, system->ResNo, system->Name));
    EXPECT_EQ(list.count(), 4);

    // A system material with user materials is not deleted; a used user material neither.
    EXPECT_FALSE(man.DeleteMaterialRecords({system}));
    EXPECT_TRUE(env.Messages().HasText(QStringLiteral("要删除的材料下还有子材料，请先删除子材料！")));
    const QString text = env.op.Dialect().ColumnType(ckString, 16);
    env.Exec(QStringLiteral("CREATE TABLE tbOutLibDetail (ID %1, RESID %1)").arg(text));
    // The stock-out line refers to the first material of the list, which makes that one used and
    // leaves the others free.
    env.Exec(QStringLiteral("INSERT INTO tbOutLibDetail (ID, RESID) VALUES ('O1', ?)"), {list.item(0)->text(ucResID)});
    list.setFocusedNode(list.item(0));
    // The deletion is confirmed here too, so the refusal comes from the use of the material and
    // not from an unanswered question.
    env.Messages().QueueButton(mrYes);
    EXPECT_FALSE(users.DeleteChildMaterials());
    list.setFocusedNode(list.item(1));
    // Read before the deletion, because the row is gone afterwards and the log entry is checked by
    // this name.
    const QString name = list.item(1)->text(ucName);
    env.Messages().QueueButton(mrYes);
    EXPECT_TRUE(users.DeleteChildMaterials());
    EXPECT_EQ(list.count(), 3);
    EXPECT_TRUE(hub.logs.contains(QStringLiteral("删除材料|") + name));
}

// Gives every LibraryTest case its backends, so both branches of RefuseRows come into use where
// both are available. The plain rules test above needs no database and runs once.
INSTANTIATE_TEST_SUITE_P(Backends, LibraryTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
