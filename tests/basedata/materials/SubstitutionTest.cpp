// The substitution library: its tables made on first use (and widened), mapping tender rows onto standard
// materials by pick and by name, the save check, and saving each row into its own category with typed edits.
#include "basedata/materials/MaterialsFixture.h"
#include "basedata/materials/THMatMan.h"
#include "basedata/materials/THResourceTable.h"
#include "platform/grid/TreeList.h"

#include <gtest/gtest.h>

using namespace senvara::materials;
using namespace senvara::platform;
using namespace senvara::db;
using namespace mattest;
using testenv::Backend;

namespace {

// Connects the manager to a tree, a grid and a library of two standard materials, B-1 and B-2,
// which the tests map tender rows onto. The tests then work as a user would, by moving the focus
// and filling cells.
class SubstitutionTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        MAT_REQUIRE(env);
        standards = StoreMaterials(
            env.op,
            {{QStringLiteral("B-1"), QStringLiteral("螺纹钢"), QStringLiteral("Φ12"), QStringLiteral("吨"), 4000},
             {QStringLiteral("B-2"), QStringLiteral("水泥"), QStringLiteral("42.5"), QStringLiteral("吨"), 450}});
        // Opened after the materials are stored, so that both are among its rows.
        standardTable = TIoTable::Create<TResourceTable>(&env.op, QStringLiteral("1=1"));
        standardTable->Open();
        man.SetDbOp(&env.op);
        // The manager gets a pointer to a record the table owns, so the table has to stay alive
        // while the manager may ask.
        man.SetStandardLookup(
            [this](const QString &id) { return qobject_cast<TResource *>(standardTable->FindByID(id)); });
        man.SetIndexTree(&tree);
        man.SetMaterialGrid(&grid);
        ASSERT_TRUE(man.GetResIndexTable());
        man.SetFilter(true);
    }
    // Copies the values of a standard material by its position in the stored list, 0 for B-1 and 1
    // for B-2. The record is used unchecked, so it must exist.
    TResRec Standard(int i)
    {
        TResRec rec;
        ResourceToResRec(*qobject_cast<TResource *>(standardTable->FindByID(standards[i])), rec);
        return rec;
    }
    // Adds a row through the manager and fills only what a tender gives. The identifier and the
    // mapping stay blank for the steps under test. Tests that pick a standard right afterwards
    // rely on the new row having the focus.
    TdxTreeListNode *Row(const QString &name, const QString &spec, const QString &unit)
    {
        TdxTreeListNode *row = man.AddRow();
        row->setValue(thName, name);
        row->setValue(thSpec, spec);
        row->setValue(thUnt, unit);
        return row;
    }

    // Members are destroyed in reverse order: the manager goes first, then the grid, the tree and
    // the table it was given, and the environment with the database last.
    MatEnv env{GetParam()};
    QStringList standards;
    std::unique_ptr<TResourceTable> standardTable;
    TdxTreeList tree, grid;
    TTHMatMan man;
};

TEST_P(SubstitutionTest, TablesAreMadeWithTheMappingColumns)
{
    // The tables exist already because the setup asked for the index table. The names are in
    // capitals here and in mixed case below, so the lookup must not depend on case.
    for (const char *table : {"TBTHRESINDEX", "TBTHRESOURCE"})
        EXPECT_TRUE(env.op.TableExists(QString::fromLatin1(table))) << table;
    const QStringList columns = env.op.TableColumns(QStringLiteral("tbTHResource"));
    for (const char *c : {"BZRESID", "COEFF", "RESTYPEPY", "NAMEPY", "BSKKIND", "PID"})
        EXPECT_TRUE(columns.contains(QString::fromLatin1(c))) << c;
    // Tender names are longer than the library's.
    auto table = TIoTable::Create<TTHResourceTable>(&env.op);
    EXPECT_EQ(table->FieldSize(QStringLiteral("NAME")), 255);
    TTHResource r;
    // A new record, with no coefficient set, counts as 1.
    EXPECT_EQ(r.EffectiveCoeff(), 1.0);
}

TEST_P(SubstitutionTest, MappedRowsAreCheckedAndSavedIntoTheirOwnCategories)
{
    TResIndex *tender = man.AddIndex(QStringLiteral("0001"), QStringLiteral("标书"), false);
    ASSERT_TRUE(tender);
    TResIndex *sub = man.AddIndex(QStringLiteral("00010001"), QStringLiteral("子类"), true);
    ASSERT_TRUE(sub);
    // The focused category is the one new rows are saved into.
    tree.setFocusedNode(man.IndexNode(sub->ID));
    TdxTreeListNode *inSub = Row(QStringLiteral("螺纹钢"), QStringLiteral("Φ12"), QStringLiteral("吨"));
    ASSERT_TRUE(man.PickStandard(Standard(0)));
    EXPECT_EQ(inSub->number(thCoeff), 1.0); // a blank coefficient becomes 1
    ASSERT_TRUE(man.SaveMaterials());
    // The row had no identifier before; saving must write the new one back into the grid.
    const QString subId = inSub->text(thID);
    ASSERT_FALSE(subId.isEmpty());

    // The parent category with its sub-category listed: new rows go into the focused one, the listed
    // material of the sub-category stays where it is.
    tree.setFocusedNode(man.IndexNode(tender->ID));
    man.SetLoadChildren(true);
    // The one row listed is the material saved under the sub-category.
    ASSERT_EQ(grid.count(), 1);
    TdxTreeListNode *a = Row(QStringLiteral("水泥"), QStringLiteral("42.5"), QStringLiteral("吨"));
    TdxTreeListNode *b = Row(QStringLiteral("未知"), QString(), QStringLiteral("个"));
    // The callback fills the record and returns true only when name, spec and unit all agree. The
    // cement row finds B-2; the unknown one finds nothing and keeps a blank mapping.
    man.AutoMatch([&](const QString &name, const QString &spec, const QString &unit, TResRec &rec) {
        for (int i = 0; i < standards.size(); ++i) {
            const TResRec s = Standard(i);
            if (s.Name == name && s.Spec == spec && s.Unt == unit) {
                rec = s;
                return true;
            }
        }
        return false;
    });
    EXPECT_EQ(a->text(thStdResNo), QStringLiteral("B-2"));
    EXPECT_EQ(grid.item(0)->text(thStdResNo), QStringLiteral("B-1"));
    EXPECT_TRUE(b->text(thBZResID).isEmpty());

    // No standard material: red; two rows on one standard material: yellow; nothing saved.
    EXPECT_FALSE(man.SaveMaterials());
    // One unmapped row refuses the whole save, although the cement row beside it is complete.
    EXPECT_EQ(b->text(thState), NoStandardMark());
    // The pick goes to the focused row, so this one now shares B-2 with the cement row.
    grid.setFocusedNode(b);
    man.PickStandard(Standard(1));
    EXPECT_FALSE(man.SaveMaterials());
    EXPECT_EQ(a->text(thState), SharedStandardMark());
    EXPECT_EQ(b->text(thState), SharedStandardMark());
    EXPECT_TRUE(env.Messages().HasText(QStringLiteral("标记为黄色的材料标准材料重复")));
    // Still only the row saved at the start: neither refused save wrote a part of its rows.
    EXPECT_EQ(env.Value(QStringLiteral("SELECT COUNT(*) FROM tbTHResource")).toInt(), 1);

    // Removing the second row ends the clash over B-2; it was never saved, so the table has
    // nothing to remove.
    grid.deleteNode(b);
    // A typed coefficient of the saved row is saved too.
    grid.item(0)->setValue(thCoeff, 1.25);
    ASSERT_TRUE(man.SaveMaterials());
    EXPECT_FALSE(man.Modified());
    auto ds = env.op.OpenQuery(QStringLiteral("SELECT NAME,RESINDEXID,BZRESID,COEFF FROM tbTHResource ORDER BY NAME"));
    ASSERT_TRUE(ds);
    QStringList rows;
    // Flattens each stored row to name, category, standard material and coefficient, so that one
    // comparison covers them all.
    for (ds->First(); !ds->Eof(); ds->Next())
        rows << ds->Fields(0).AsString() + u'|' +
                    (ds->Fields(1).AsString() == sub->ID ? QStringLiteral("子类") : QStringLiteral("标书")) + u'|' +
                    (ds->Fields(2).AsString() == standards[0] ? QStringLiteral("B-1") : QStringLiteral("B-2")) + u'|' +
                    QString::number(ds->Fields(3).AsFloat());
    // The steel row stays in the sub-category although the parent had the focus during the save.
    // The order expected is that of the character codes, U+6C34 before U+87BA.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("水泥|标书|B-2|1"), QStringLiteral("螺纹钢|子类|B-1|1.25")}));

    // Deleting a category takes its tender materials along.
    tree.setFocusedNode(man.IndexNode(sub->ID));
    EXPECT_TRUE(man.DeleteIndexNode());
    // The cement row under the parent category is the one left.
    EXPECT_EQ(env.Value(QStringLiteral("SELECT COUNT(*) FROM tbTHResource")).toInt(), 1);
}

TEST_P(SubstitutionTest, UnsavedRowsAreDroppedOrAskedForBeforeAnotherCategory)
{
    TResIndex *first = man.AddIndex(QStringLiteral("0001"), QStringLiteral("一"), false);
    TResIndex *second = man.AddIndex(QStringLiteral("0002"), QStringLiteral("二"), false);
    tree.setFocusedNode(man.IndexNode(first->ID));
    Row(QStringLiteral("钢筋"), QStringLiteral("Φ12"), QStringLiteral("吨"));
    man.PickStandard(Standard(0));
    int asked = 0;
    bool keep = true;
    // Returning false refuses the move. With unsaved rows the answer follows keep: true holds the
    // focus where it is, false lets it go. It is set after the first category got the focus, so
    // only later moves are counted.
    man.OnIndexChanging = [&](TdxTreeListNode *, TdxTreeListNode *) {
        ++asked;
        return !man.Modified() || !keep;
    };
    tree.setFocusedNode(man.IndexNode(second->ID));
    // Exactly one question: holding the focus on the old category must not ask again.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(tree.focusedNode(), man.IndexNode(first->ID)); // kept with its rows
    EXPECT_EQ(grid.count(), 1);
    keep = false;
    tree.setFocusedNode(man.IndexNode(second->ID));
    // The unsaved row is gone with the move, and the second category has no materials of its own.
    EXPECT_EQ(grid.count(), 0);
    // Rows never saved are dropped from the grid by "删除" without touching the table.
    Row(QStringLiteral("新"), QString(), QString());
    // The answer is queued beforehand because the question comes up inside the call.
    env.Messages().QueueButton(mrYes);
    EXPECT_TRUE(man.DeleteRows());
    EXPECT_EQ(grid.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, SubstitutionTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
