/*
 * Checks the list of warning levels for a project's materials: loading it from stock, saving the
 * levels typed into the grid and loading it again. Stock rows are inserted with plain SQL,
 * LoadWarningList fills the grid from them, and SaveWarningLevels writes the grid back. The grid
 * is the shared state between the two, and the WarnID it carries ties a line to its stored row.
 */
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoObject.h"
#include "platform/core/AppDir.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "stock/count/ProResWarningMan.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace senvara::db;
using namespace senvara::platform;
using namespace senvara::count;
using testenv::Backend;

namespace {

class WarningLevels : public ::testing::TestWithParam<Backend> {
protected:
    WarningLevels() : db(GetParam()) {}
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(db);
        SetAppDir(app.path());
        ASSERT_TRUE(op.ConnectTo(db.connectionString()));
        // Stock() inserts by position without naming columns, so the column order here and the
        // order of its values must stay the same.
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("CREATE TABLE tbProStock (ID VARCHAR(16), RESID VARCHAR(16), QUANTITY "
                                              "DOUBLE PRECISION, LIBNO VARCHAR(50), PRONO VARCHAR(50))")));
        SetupWarningGrid(grid);
    }
    void Stock(const QString &resId, const QString &libNo, double qty, const QString &proNo = QStringLiteral("P1"))
    {
        op.ExecSQL(QStringLiteral("INSERT INTO tbProStock VALUES (?,?,?,?,?)"),
                   {NewObjectID(), resId, qty, libNo, proNo});
    }
    // Gives null for a material that is not listed. The tests look nodes up afresh after a load
    // instead of keeping them.
    TdxTreeListNode *Row(const QString &resId)
    {
        for (int i = 0; i < grid.count(); ++i)
            if (grid.item(i)->text(wcResID) == resId)
                return grid.item(i);
        return nullptr;
    }
    int Levels() { return op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbProStockWarning")).toInt(); }
    bool Load(bool onlyWithLevels)
    {
        // The material texts come from this callback, so no materials table is needed; the code
        // NO-M1 in the grid shows that the callback was used.
        return LoadWarningList(op, QStringLiteral("P1"), onlyWithLevels, grid, [](const QString &id) {
            return TMaterialTexts{QStringLiteral("NO-") + id, QStringLiteral("名称"), {}, QStringLiteral("t")};
        });
    }

    // Members are destroyed in reverse order, so op, declared later, goes before the database it
    // is connected to.
    testenv::TestDatabase db;
    testenv::TempAppDir app;
    TScriptedPresenterScope messages;
    TInstAdoOp op;
    TdxTreeList grid;
};

TEST_P(WarningLevels, ListSumsDepotsAndSavingUpdatesTheSameRows)
{
    // M1 must show 3 + 4 = 7 in a single line, and M3 stays out because it belongs to P2, which
    // leaves two lines.
    Stock(QStringLiteral("M1"), QStringLiteral("L1"), 3);
    Stock(QStringLiteral("M1"), QStringLiteral("L2"), 4);
    Stock(QStringLiteral("M2"), QStringLiteral("L1"), 12);
    Stock(QStringLiteral("M3"), QStringLiteral("L1"), 1, QStringLiteral("P2")); // another project
    ASSERT_TRUE(Load(false));
    ASSERT_EQ(grid.count(), 2);
    EXPECT_DOUBLE_EQ(Row(QStringLiteral("M1"))->number(wcResQty), 7);
    EXPECT_EQ(Row(QStringLiteral("M1"))->text(wcResCode), QStringLiteral("NO-M1"));

    Row(QStringLiteral("M1"))->setValue(wcWarnQty, 10);
    Row(QStringLiteral("M1"))->setValue(wcLimitQty, 20);
    ASSERT_TRUE(SaveWarningLevels(op, QStringLiteral("P1"), grid));
    EXPECT_EQ(Levels(), 2); // every listed material gets its row, zeros where nothing was entered
    // The save also writes the new row's ID back into the grid, so a second save without a reload
    // can find it.
    EXPECT_FALSE(Row(QStringLiteral("M2"))->text(wcWarnID).isEmpty());

    ASSERT_TRUE(Load(false));
    EXPECT_DOUBLE_EQ(Row(QStringLiteral("M1"))->number(wcAddQty), 3); // 10 - 7
    // M2 has 12 in stock and a lower limit of 0, so nothing is short and the cell stays empty
    // instead of showing -12.
    EXPECT_TRUE(Row(QStringLiteral("M2"))->text(wcAddQty).isEmpty());
    Row(QStringLiteral("M2"))->setValue(wcWarnQty, 1);
    ASSERT_TRUE(SaveWarningLevels(op, QStringLiteral("P1"), grid));
    EXPECT_EQ(Levels(), 2); // updated through WarnID, none added

    // A grid loaded before the first save (no WarnID) still updates the stored rows.
    for (int i = 0; i < grid.count(); ++i)
        grid.item(i)->setValue(wcWarnID, QString());
    // With WarnID blank the save has to recognise the stored rows in another way; inserting again
    // would give 4.
    ASSERT_TRUE(SaveWarningLevels(op, QStringLiteral("P1"), grid));
    EXPECT_EQ(Levels(), 2);

    // Both materials have a lower limit here, 10 for M1 and 1 for M2. Setting M2 back to 0 below
    // takes it off this list.
    ASSERT_TRUE(Load(true));
    EXPECT_EQ(grid.count(), 2);
    Row(QStringLiteral("M2"))->setValue(wcWarnQty, 0);
    ASSERT_TRUE(SaveWarningLevels(op, QStringLiteral("P1"), grid));
    ASSERT_TRUE(Load(true));
    ASSERT_EQ(grid.count(), 1); // only materials with a lower limit
    EXPECT_EQ(grid.item(0)->text(wcResID), QStringLiteral("M1"));
}

INSTANTIATE_TEST_SUITE_P(Backends, WarningLevels, testenv::AllBackends(), testenv::BackendName);

} // namespace
