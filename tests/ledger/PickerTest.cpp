// The stock pickers and the count form's line grid: "库存列表" with the project's average batch price,
// "材料库存信息" with the depots the user may browse, and the recomputed count differences.
#include "LedgerFixture.h"
#include "basedata/materials/ResourceTable.h"
#include "basedata/organisation/LibInfoTable.h"
#include "platform/core/ModalRunner.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "ledger/CountLines.h"
#include "ledger/LedgerTables.h"
#include "ledger/StockPickers.h"

#include <QLineEdit>
#include <QPushButton>

using namespace senvara;
using namespace senvara::ledger;
using namespace ledgertest;

namespace {

class PickerTest : public ::testing::TestWithParam<testenv::Backend> {
protected:
    void SetUp() override
    {
        env = std::make_unique<LedgerEnv>(GetParam());
        if (!env->ready())
            return;
        db::TIoTable::Create<materials::TResourceTable>(&env->op)->EnsureSchema();
        db::TIoTable::Create<organisation::TLibInfoTable>(&env->op)->EnsureSchema();
        for (const auto &[id, no, name] : {std::tuple{"R1", "M001", "螺纹钢"}, std::tuple{"R2", "M002", "水泥"}})
            env->op.ExecSQL(QStringLiteral("INSERT INTO tbResource (ID,RESNO,NAME,SPEC,UNT,RESTYPE) VALUES "
                                           "(?,?,?,'Φ12','吨','钢材')"),
                            {QString::fromUtf8(id), QString::fromUtf8(no), QString::fromUtf8(name)});
    }
    void Exec(const QString &sql, const QVariantList &params = {}) { env->op.ExecSQL(sql, params); }
    std::unique_ptr<LedgerEnv> env;
};

// One row per depot of the project's stock, each with the project's one average batch price; a material whose
// batches sum to 0 or less has no price; the filters match anywhere in the text.
TEST_P(PickerTest, StockListWithAveragePrice)
{
    SENVARA_REQUIRE_DB(env->db);
    ASSERT_TRUE(env->ready()) << env->error.toStdString();
    Exec(QStringLiteral("INSERT INTO tbProStock (ID,PRONO,LIBNO,RESID,QUANTITY) VALUES ('a','P1','L1','R1',3),"
                        "('b','P1','L2','R1',5),('c','P1','L1','R2',2),('d','P1','L1','R3',0),('e','P2','L1','R1',9)"));
    Exec(QStringLiteral("INSERT INTO tbBatchStock (ID,PRONO,BATCHNO,LIBNO,RESID,QUANTITY,PRICE) VALUES "
                        "('a','P1','B1','L1','R1',2,4),('b','P1','B2','L2','R1',6,8),('c','P1','B3','L1','R2',-1,3),"
                        "('d','P2','B4','L1','R1',5,100)"));
    const QList<TStockListRow> rows = ProjectStockList(env->op, QStringLiteral("P1"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].ResNo, QStringLiteral("M001"));
    EXPECT_DOUBLE_EQ(rows[0].AvgPrice, 7);
    EXPECT_DOUBLE_EQ(rows[1].AvgPrice, 7);
    EXPECT_DOUBLE_EQ(rows[1].Quantity, 5);
    EXPECT_FALSE(rows[2].HasPrice);
    EXPECT_EQ(ProjectStockList(env->op, QStringLiteral("P1"), {QString(), QStringLiteral("泥"), QString()}).size(), 1);
    EXPECT_TRUE(ProjectStockList(env->op, QStringLiteral("P1"), {QStringLiteral("100%"), {}, {}}).isEmpty());
    EXPECT_TRUE(ProjectStockList(env->op, QStringLiteral(" ")).isEmpty());

    // the dialog hands a double-clicked material over and stays open
    materials::TResRecArray picked;
    platform::TModalHandlerScope modal([](QDialog &dlg) {
        auto *view = dlg.findChild<platform::TdxTreeListView *>(QStringLiteral("tlStock"));
        ASSERT_TRUE(view);
        ASSERT_EQ(view->grid()->count(), 3);
        view->grid()->setFocusedNode(view->grid()->item(2));
        view->grid()->OnDblClick(view->grid());
        dlg.findChild<QLineEdit *>(QStringLiteral("edtResNo"))->setText(QStringLiteral("M001"));
        dlg.findChild<QPushButton *>(QStringLiteral("btnSearch"))->click();
        EXPECT_EQ(view->grid()->count(), 2);
        EXPECT_TRUE(dlg.isVisible());
    });
    ShowStockListDialog(QStringLiteral("P1"), env->op,
                        [&](QWidget *, const materials::TResRecArray &m) { picked += m; });
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0].ID, QStringLiteral("R2"));
    EXPECT_EQ(picked[0].Name, QStringLiteral("水泥"));
    EXPECT_DOUBLE_EQ(picked[0].Price, 0);
}

// Every depot the user may browse (an empty list admits everybody, entries are whole names) with its stock of
// the material, 0 without a stock row, smallest first; the dialog answers the chosen depot.
TEST_P(PickerTest, DepotsWithStockOfAMaterial)
{
    SENVARA_REQUIRE_DB(env->db);
    ASSERT_TRUE(env->ready()) << env->error.toStdString();
    Exec(QStringLiteral("INSERT INTO tbLibInfo (ID,LIBNO,NAME,RIGHTS) VALUES ('1','L1','一号库',''),"
                        "('2','L2','二号库','张三;'),('3','L3','三号库','李张三;'),('4','L4','四号库',NULL)"));
    Exec(QStringLiteral("INSERT INTO tbStock (ID,LIBNO,RESID,QUANTITY) VALUES ('a','L1','R1',5.5),('b','L2','R1',2),"
                        "('c','L3','R1',1)"));
    const QList<TDepotStockRow> rows = DepotStockOfMaterial(env->op, QStringLiteral("R1"), QStringLiteral("张三"));
    QStringList seen;
    for (const TDepotStockRow &r : rows)
        seen << QStringLiteral("%1=%2").arg(r.LibNo).arg(r.Quantity);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("L4=0"), QStringLiteral("L2=2"), QStringLiteral("L1=5.5")}));

    platform::TModalHandlerScope modal([](QDialog &dlg) {
        auto *view = dlg.findChild<platform::TdxTreeListView *>(QStringLiteral("tlLibStock"));
        ASSERT_TRUE(view);
        view->grid()->setFocusedNode(view->grid()->item(1));
        view->grid()->OnDblClick(view->grid());
    });
    QString libNo;
    double qty = 0;
    ASSERT_TRUE(ShowResLibStockDialog(env->op, QStringLiteral("R1"), QStringLiteral("张三"), libNo, qty));
    EXPECT_EQ(libNo, QStringLiteral("L2"));
    EXPECT_DOUBLE_EQ(qty, 2);
}

// The count grid: an edited counted quantity recomputes the difference and the amounts; the line number cannot
// be edited; removed lines stay with their own count and come back as reversals at its depot.
TEST(CountLinesTest, GridHooksAndRemovedLinesPerCount)
{
    platform::TdxTreeList grid;
    for (int c = 0; c < 13; ++c)
        grid.addColumn(QString::number(c + 1));
    platform::TdxTreeListNode *row = grid.add();
    row->setValue(5, 10); // book
    row->setValue(6, 7);  // counted
    row->setValue(7, 2.5);
    grid.setFocusedNode(row);
    TCountLines lines;
    int changes = 0;
    lines.SetCountDetailGrid(&grid, [&changes] { ++changes; });
    bool allow = true;
    grid.OnEditing(&grid, row, 0, allow);
    EXPECT_FALSE(allow);
    grid.OnEditing(&grid, row, 6, allow);
    EXPECT_TRUE(allow);
    grid.OnEdited(&grid, row, 6); // nothing typed: nothing recomputed
    EXPECT_TRUE(row->value(9).isNull());
    grid.OnEditChange(&grid, row, 6, QStringLiteral("7"));
    grid.OnEdited(&grid, row, 6);
    EXPECT_EQ(changes, 1);
    EXPECT_DOUBLE_EQ(row->number(9), -3);
    EXPECT_DOUBLE_EQ(row->number(8), 17.5);
    EXPECT_DOUBLE_EQ(row->number(12), -7.5);

    lines.RememberDeletedCountLine(QStringLiteral("PD1"),
                                   {QStringLiteral("x"), QStringLiteral("R1"), QStringLiteral("B1"), 10, 7, 2.5});
    lines.RememberDeletedCountLine(QStringLiteral("PD2"),
                                   {QStringLiteral("y"), QStringLiteral("R2"), QString(), 1, 4, 1});
    const TMatInfoRecArray reversal = lines.CollectDeletedCountLines(QStringLiteral("PD1"), QStringLiteral("L1"));
    ASSERT_EQ(reversal.size(), 1);
    EXPECT_DOUBLE_EQ(reversal[0].QtyChange, 3);
    EXPECT_EQ(reversal[0].NewLibNo, QStringLiteral("L1"));
    EXPECT_EQ(reversal[0].BatchNo, QStringLiteral("B1"));
    EXPECT_TRUE(lines.DeletedCountLines(QStringLiteral("PD1")).isEmpty());
    EXPECT_EQ(lines.DeletedCountLines(QStringLiteral("PD2")).size(), 1);
    lines.ForgetDeletedCountLines(QStringLiteral("PD2"));
    EXPECT_TRUE(lines.CollectDeletedCountLines(QStringLiteral("PD2"), QStringLiteral("L1")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, PickerTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
