// "导入供应记录": sheet rows matched to materials, suppliers and projects, the save checks, the one-transaction
// save of hand-entered supply records, and the supplier's view of them in "供应材料".
#include "basedata/materials/ImportMatRelation.h"
#include "basedata/materials/MatRelationForm.h"
#include "basedata/materials/MatSupplyRelationMan.h"
#include "basedata/materials/MatSupplyTable.h"
#include "basedata/materials/MaterialsFixture.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"

#include <gtest/gtest.h>

using namespace senvara::materials;
using namespace senvara::platform;
using namespace senvara::db;
using namespace mattest;
using testenv::Backend;

namespace {

class SupplyImportTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        MAT_REQUIRE(env);
        ids = StoreMaterials(
            env.op, {{QStringLiteral("G-1"), QStringLiteral("钢筋"), QStringLiteral("Φ12"), QStringLiteral("吨")},
                     {QStringLiteral("G-2"), QStringLiteral("钢筋"), QStringLiteral("Φ14"), QStringLiteral("吨")}});
        const QString text = env.op.Dialect().ColumnType(ckString, 100);
        env.Exec(QStringLiteral("CREATE TABLE tbSuppliers (ID %1, COMPANYNAME %1)").arg(text));
        env.Exec(QStringLiteral("INSERT INTO tbSuppliers (ID, COMPANYNAME) VALUES ('S1', '甲钢铁公司')"));
        env.Exec(QStringLiteral("CREATE TABLE tbProjectInfo (PRONO %1, NAME %1, DISABLE INTEGER)").arg(text));
        env.Exec(QStringLiteral("INSERT INTO tbProjectInfo (PRONO, NAME, DISABLE) VALUES ('P1', '一号楼', 0)"));
        env.Exec(QStringLiteral("INSERT INTO tbProjectInfo (PRONO, NAME, DISABLE) VALUES ('P9', '旧楼', 1)"));
        man.SetDbOp(&env.op);
        man.SetGrid(&grid);
    }
    // Sheet rows: number, name, spec, unit, brand, quantity, price, remark, supplier, date, project, place.
    void AddRows(const QList<QStringList> &rows)
    {
        TDataSet ds;
        for (const auto &f : TImportMatRelationMan::SheetFields())
            ds.AddField(f.first, TFieldType::String, f.second);
        ds.CreateDataSet();
        for (const QStringList &r : rows) {
            QVariantList v;
            for (const QString &t : r)
                v << t;
            ds.AppendRecord(v);
        }
        man.AddSheetRows(ds,
                         [this](const QString &resNo, const QString &, const QString &, const QString &, TResRec &rec) {
                             if (resNo != QStringLiteral("G-1"))
                                 return false;
                             rec.ID = ids[0];
                             return true;
                         });
    }

    MatEnv env{GetParam()};
    QStringList ids;
    TdxTreeList grid;
    TImportMatRelationMan man;
};

TEST_P(SupplyImportTest, RowsAreMatchedCheckedAndSavedTogether)
{
    AddRows(
        {{QStringLiteral("G-1"), QStringLiteral("钢筋"), QStringLiteral("Φ12"), QStringLiteral("吨"),
          QStringLiteral("首钢"), QStringLiteral("10"), QStringLiteral("4100"), QString(), QStringLiteral("甲钢铁公司"),
          QStringLiteral("2026-03-05"), QStringLiteral("一号楼"), QStringLiteral("河北")},
         {QString(), QStringLiteral("钢筋"), QStringLiteral("Φ14"), QStringLiteral("吨"), QString(),
          QStringLiteral("abc"), QStringLiteral("4200"), QString(), QStringLiteral("乙公司"),
          QStringLiteral("2026/3/6"), QStringLiteral("旧楼"), QString()},
         {QString(), QString(), QString(), QString(), QString(), QString(), QString(), QString(), QString(), QString(),
          QString(), QString()}}); // no name: not added
    ASSERT_EQ(grid.count(), 2);
    EXPECT_EQ(grid.item(1)->text(siFlag), RowToCorrect());
    EXPECT_EQ(grid.item(1)->number(siQuantity), 0.0);
    // A second sheet appends below.
    AddRows({{QStringLiteral("G-1"), QStringLiteral("钢筋"), QStringLiteral("Φ12"), QStringLiteral("吨"), QString(),
              QStringLiteral("1"), QStringLiteral("1"), QString(), QStringLiteral("甲钢铁公司"), QString(),
              QStringLiteral("一号楼"), QString()}});
    ASSERT_EQ(grid.count(), 3);
    EXPECT_EQ(grid.item(2)->text(siSeq), QStringLiteral("3"));

    EXPECT_EQ(man.CheckRows({}), QStringLiteral("标记为红色的行，请对应材料信息！"));
    EXPECT_EQ(man.MatchMaterials(), 0);
    EXPECT_EQ(grid.item(1)->text(siID), ids[1]);
    EXPECT_EQ(grid.item(1)->text(siResNo), QStringLiteral("G-2"));
    EXPECT_EQ(man.MatchSuppliers(), 1); // "乙公司" is no supplier
    EXPECT_EQ(man.CheckRows({}), QStringLiteral("标记为红色的行，请对应供应商信息！"));
    grid.setFocusedNode(grid.item(1));
    man.FillSupplier(QStringLiteral("S1"), QStringLiteral("甲钢铁公司"), 2, 10); // down to the last row at most
    EXPECT_EQ(grid.item(2)->text(siSupplierID), QStringLiteral("S1"));
    EXPECT_EQ(man.MatchProjects(), 1); // a project no longer in use is not matched
    QString asked;
    EXPECT_EQ(man.CheckRows([&](const QString &q) {
        asked = q;
        return false;
    }),
              QStringLiteral("-"));
    EXPECT_EQ(asked, QStringLiteral("标记为红色的行,没有对应工程信息，是否继续！"));
    // Going on without the project: the row without a date stops the save.
    EXPECT_EQ(man.CheckRows([](const QString &) { return true; }), QStringLiteral("标记为红色的行，请对应供应时间！"));
    grid.item(2)->setValue(siDate, QDate(2026, 3, 7).startOfDay());
    EXPECT_EQ(man.CheckRows([](const QString &) { return true; }), QString());

    const TSupplyImportResult result = man.SaveRows();
    EXPECT_TRUE(result.Saved);
    EXPECT_EQ(result.Written, 3);
    auto ds = env.op.OpenQuery(QStringLiteral("SELECT RESID,SUPPLYID,PRONO,PRICE,RECDETAILID,BRAND,PLACE FROM "
                                              "tbMatSupplyDetail ORDER BY PRICE"));
    ASSERT_TRUE(ds);
    ASSERT_EQ(ds->RecordCount(), 3);
    ds->Last();
    EXPECT_EQ(ds->Fields(0).AsString(), ids[1]);
    EXPECT_EQ(ds->Fields(2).AsString(), QString()); // saved without project
    EXPECT_EQ(ds->Fields(4).AsString(), QString()); // hand-entered: no document line

    // The supplier's view lists them, newest first.
    TMatSupplyRelationMan supply;
    supply.SetDbOp(&env.op);
    auto table = TIoTable::Create<TResourceTable>(&env.op, QStringLiteral("1=1"));
    table->Open();
    supply.SetMaterialFinder([&](const QString &id) { return qobject_cast<TResource *>(table->FindByID(id)); });
    TMatRelationForm view;
    view.SetMatSupplyRelationMan(&supply);
    view.ShowSupplierMaterials(QStringLiteral("S1"));
    EXPECT_EQ(view.tlMatInfo->count(), 2);
    view.ShowSupplierRecords(QStringLiteral("S1"));
    ASSERT_EQ(view.tlMatDetail->count(), 3);
    EXPECT_EQ(view.tlMatDetail->item(0)->text(7), QStringLiteral("2026-03-07"));
}

TEST_P(SupplyImportTest, AFailingRecordWritesNothing)
{
    AddRows({{QStringLiteral("G-1"), QStringLiteral("钢筋"), QStringLiteral("Φ12"), QStringLiteral("吨"), QString(),
              QStringLiteral("1"), QStringLiteral("1"), QString(), QStringLiteral("甲钢铁公司"),
              QStringLiteral("2026-03-05"), QStringLiteral("一号楼"), QString()},
             {QStringLiteral("G-1"), QStringLiteral("钢筋"), QStringLiteral("Φ12"), QStringLiteral("吨"),
              QString(600, u'长'), QStringLiteral("1"), QStringLiteral("2"), QString(), QStringLiteral("甲钢铁公司"),
              QStringLiteral("2026-03-05"), QStringLiteral("一号楼"), QString()}});
    man.MatchSuppliers();
    man.MatchProjects();
    // The second row's brand is longer than its column: the check names it before anything is written ...
    EXPECT_EQ(man.CheckRows({}), QStringLiteral("第2行“品牌”不能超过500个字符"));
    // ... and a save run all the same writes nothing: the server refuses the long text, elsewhere a trigger does.
    TIoTable::Create<TMatSupplyDetailTable>(&env.op)->EnsureSchema();
    if (env.op.Dialect().IsSQLite())
        env.Exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tbMatSupplyDetail WHEN length(NEW.BRAND)>500 "
                                "BEGIN SELECT RAISE(ABORT,'too long'); END"));
    const TSupplyImportResult result = man.SaveRows();
    EXPECT_FALSE(result.Saved);
    EXPECT_EQ(result.Written, 0);
    EXPECT_EQ(env.Value(QStringLiteral("SELECT COUNT(*) FROM tbMatSupplyDetail")).toInt(), 0);
}

// A quantity or a price cell that holds a text that is no number (a paste, a value set by a fill) stops the save:
// the rows are named by row and column as the sheet import names them, marked, and keep what they hold; mended,
// the rows are stored with the numbers they hold.
TEST_P(SupplyImportTest, QuantitiesAndPricesAreReadStrictly)
{
    const QStringList good = {QStringLiteral("G-1"),
                              QStringLiteral("钢筋"),
                              QStringLiteral("Φ12"),
                              QStringLiteral("吨"),
                              QString(),
                              QStringLiteral("1"),
                              QStringLiteral("1"),
                              QString(),
                              QStringLiteral("甲钢铁公司"),
                              QStringLiteral("2026-03-05"),
                              QStringLiteral("一号楼"),
                              QString()};
    AddRows({good, good, good});
    man.MatchSuppliers();
    man.MatchProjects();
    grid.item(1)->setValue(siQuantity, QStringLiteral("三吨"));
    grid.item(2)->setValue(siPrice, QStringLiteral("4,100"));
    EXPECT_EQ(man.CheckRows({}), QStringLiteral("第2行“数量”的“三吨”不是数字；第3行“单价”的“4,100”不是数字"));
    EXPECT_EQ(grid.item(0)->text(siFlag), QStringLiteral("0"));
    EXPECT_EQ(grid.item(1)->text(siFlag), RowToCorrect());
    EXPECT_EQ(grid.item(2)->text(siFlag), RowToCorrect());
    EXPECT_EQ(grid.item(1)->value(siQuantity).toString(), QStringLiteral("三吨"));

    grid.item(1)->setValue(siQuantity, QStringLiteral(" 3 "));
    grid.item(2)->setValue(siPrice, 4100.5);
    // a remark longer than its column is named, not cut and not refused by the database at save
    grid.item(0)->setValue(siRemark, QString(201, QLatin1Char('r')));
    EXPECT_EQ(man.CheckRows({}), QStringLiteral("第1行“备注”不能超过200个字符"));
    EXPECT_EQ(grid.item(0)->text(siFlag), RowToCorrect());
    grid.item(0)->setValue(siRemark, QString(200, QLatin1Char('r')));
    ASSERT_EQ(man.CheckRows({}), QString());
    ASSERT_TRUE(man.SaveRows().Saved);
    EXPECT_EQ(env.Value(QStringLiteral("SELECT COUNT(*) FROM tbMatSupplyDetail WHERE QUANTITY=3")).toInt(), 1);
    EXPECT_DOUBLE_EQ(env.Value(QStringLiteral("SELECT MAX(PRICE) FROM tbMatSupplyDetail")).toDouble(), 4100.5);
}

INSTANTIATE_TEST_SUITE_P(Backends, SupplyImportTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
