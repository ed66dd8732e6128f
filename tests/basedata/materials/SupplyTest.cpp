// Supply records: the upsert, the history queries with and without the stock-in tables, deleting by document
// line, the supply pane's commands and rights, the supplier dialog and the price curve.
#include "basedata/materials/MatSupplierDlg.h"
#include "basedata/materials/MatSupplyRelationMan.h"
#include "basedata/materials/MatSupplyTable.h"
#include "basedata/materials/MaterialsFixture.h"
#include "basedata/materials/MaterialsHub.h"
#include "basedata/materials/PriceChart.h"
#include "basedata/materials/SupplyRelationForm.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTimeAxis>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QToolButton>
#include <QValueAxis>
#include <gtest/gtest.h>

using namespace senvara::materials;
using namespace senvara::platform;
using namespace senvara::db;
using namespace mattest;
using testenv::Backend;

namespace {

// The hub that the manager under test is given. Suppliers, rights and the picker's answer are
// plain fields, so a test changes them between two steps, and each log entry is kept for checking.
struct TestHub : TMaterialsHub {
    QHash<QString, QString> suppliers{{QStringLiteral("S1"), QStringLiteral("甲钢铁公司")},
                                      {QStringLiteral("S2"), QStringLiteral("乙建材商行")}};
    QString pickId; // what the picker returns (empty: cancelled)
    // Right codes, each closed by a semicolon, as in "412-1;412-3;". The pane tests below treat
    // 412-1 as add, 412-2 as change and 412-3 as delete.
    QString rights;
    QStringList logs; // "record|type|content"
    // An ID that is not in the hash gives an empty name, not an error.
    QString SupplierName(const QString &id) override { return suppliers.value(id); }
    bool PickSupplier(QString &id, QString &name) override
    {
        // A cancelled pick leaves the caller's id and name as they were. An ID missing from
        // suppliers would still count as picked, but with an empty name.
        if (pickId.isEmpty())
            return false;
        id = pickId;
        name = suppliers.value(pickId);
        return true;
    }
    QString UserRights() const override { return rights; }
    void WriteLog(const QString &doc, const QString &type, const QString &content) override
    {
        logs << doc + QLatin1Char('|') + type + QLatin1Char('|') + content;
    }
};

// Takes the type name from the dialect of the connected database, so the same CREATE TABLE text
// runs on every backend. The size stays 0 for kinds that need no length.
QString Column(TIntfDbOp &db, int kind, int size = 0)
{
    return db.Dialect().ColumnType(kind, size);
}

// The stock-in tables of another module, as far as the supply history reads them.
void MakeStockInTables(MatEnv &env)
{
    TIntfDbOp &db = env.op;
    // arg replaces every occurrence of a placeholder, so one %1 types all the text columns. %2 is
    // the integer type here but the float type in the next statement.
    env.Exec(QStringLiteral("CREATE TABLE TBINLIB (ID %1, INLIBNO %1, PRONO %1, KIND %2, INLIBDATE %3, SUPPLIERSID %1)")
                 .arg(Column(db, ckString, 50), Column(db, ckInteger), Column(db, ckDateTime)));
    env.Exec(
        QStringLiteral("CREATE TABLE TBINLIBDETAIL (ID %1, INLIBNO %1, RESID %1, PRICE %2, QUANTITY %2, REMARK %1, "
                       "BRAND %1)")
            .arg(Column(db, ckString, 50), Column(db, ckFloat)));
}

// Writes one document with a single line; INLIBNO joins the two rows. A kind of 1 is a purchase
// and 2 a return, and lineId is the value a supply record carries in RecDetailID when it was
// written for this line. Quantity, remark and brand are the same for every call.
void StockIn(MatEnv &env, const QString &no, int kind, const QDate &day, const QString &supplier, const QString &lineId,
             const QString &resId, double price)
{
    env.Exec(QStringLiteral("INSERT INTO TBINLIB (ID, INLIBNO, PRONO, KIND, INLIBDATE, SUPPLIERSID) VALUES "
                            "(?,?,?,?,?,?)"),
             {NewObjectID(), no, QStringLiteral("P-01"), kind, TSqlDialect::DateTimeParam(day.startOfDay()), supplier});
    env.Exec(QStringLiteral("INSERT INTO TBINLIBDETAIL (ID, INLIBNO, RESID, PRICE, QUANTITY, REMARK, BRAND) VALUES "
                            "(?,?,?,?,?,?,?)"),
             {lineId, no, resId, price, 10.0, QStringLiteral("入库"), QStringLiteral("牌")});
}

// A record as a document would write it, tied to its line. The line may be passed empty to try the
// refusal. Place is not set, which the upsert test relies on.
TMatSupplyRec LineRec(const QString &resId, const QString &line, const QString &supplier, double price,
                      const QDate &day)
{
    TMatSupplyRec r;
    r.ResID = resId;
    r.RecDetailID = line;
    r.SupplyID = supplier;
    r.Price = price;
    r.Quantity = 5;
    r.SupplyDate = day.startOfDay();
    r.ProNo = QStringLiteral("P-01");
    return r;
}

// A record entered by hand.
void HandRecord(MatEnv &env, const QString &resId, const QString &supplier, double price, const QDate &day)
{
    // The condition 1=0 loads no rows: the table is opened only to create a new record.
    // RECDETAILID is never set on it, and that is what makes the record count as entered by hand.
    auto table = TIoTable::Create<TMatSupplyDetailTable>(&env.op, QStringLiteral("1=0"));
    table->Open();
    auto *r = table->NewRecordAs<TMatSupplyDetail>(NewObjectID());
    r->RESID = resId;
    r->SUPPLYID = supplier;
    r->Price = price;
    r->LASTDATE = day.startOfDay();
    r->Place = QStringLiteral("唐山");
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on without
    // the record.
    ASSERT_TRUE(r->Save());
}

// Shortens each row to month and day, in the order given, so that a whole history compares as one
// list. Rows without a DetailID come straight from a stock-in line and get the suffix "入":
// 2024-04-01 becomes "04-01入", while a stored record of 05-20 stays "05-20". The year is lost, so
// the dates compared must lie in one year.
QStringList Dates(const TSupplyRows &rows)
{
    QStringList d;
    for (const TSupplyRow &r : rows)
        d << r.Date.date().toString(QStringLiteral("MM-dd")) +
                 (r.DetailID.isEmpty() ? QStringLiteral("入") : QString());
    return d;
}

class SupplyTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        env = std::make_unique<MatEnv>(GetParam());
        // Without a ready database the fixture stays half set up: resId is empty and the manager
        // has no connection. Each test therefore starts with MAT_REQUIRE, before it touches
        // either.
        if (!env->ready())
            return;
        resId = StoreMaterials(env->op, {{QStringLiteral("G-1"), QStringLiteral("钢筋"), QStringLiteral("Φ12"),
                                          QStringLiteral("吨"), 3900}})
                    .first();
        man.SetDbOp(&env->op);
    }
    // The order of these members matters. The manager holds pointers to the hub and to the
    // connection inside env, so both are declared before it and are destroyed after it.
    std::unique_ptr<MatEnv> env;
    TestHub hub;
    TMatSupplyRelationMan man{&hub};
    QString resId;
};

TEST_P(SupplyTest, UpsertKeepsOneRecordPerLineAndNeverMergesHandEntries)
{
    MAT_REQUIRE(*env);
    ASSERT_TRUE(man.SaveLineRecord(LineRec(resId, QStringLiteral("L1"), QStringLiteral("S1"), 10.5, {2024, 3, 1})));
    // LineRec carries no place, so this value is set directly in the table. The second save of L1
    // must replace supplier and price but leave the place alone, which shows that the row is
    // updated and not deleted and written anew.
    env->Exec(QStringLiteral("UPDATE tbMatSupplyDetail SET PLACE='原产地' WHERE RECDETAILID='L1'"));
    ASSERT_TRUE(man.SaveLineRecord(LineRec(resId, QStringLiteral("L1"), QStringLiteral("S2"), 11.25, {2024, 3, 2})));
    EXPECT_EQ(env->Value(QStringLiteral("SELECT COUNT(*) FROM tbMatSupplyDetail")).toInt(), 1);
    EXPECT_EQ(env->Value(QStringLiteral("SELECT SUPPLYID FROM tbMatSupplyDetail")).toString(), QStringLiteral("S2"));
    EXPECT_DOUBLE_EQ(env->Value(QStringLiteral("SELECT PRICE FROM tbMatSupplyDetail")).toDouble(), 11.25);
    EXPECT_EQ(env->Value(QStringLiteral("SELECT PLACE FROM tbMatSupplyDetail")).toString(), QStringLiteral("原产地"));
    // The same line of another material is a record of its own; a record without a line is refused here.
    ASSERT_TRUE(man.SaveLineRecord(
        LineRec(QStringLiteral("OTHER"), QStringLiteral("L1"), QStringLiteral("S1"), 1, {2024, 3, 3})));
    EXPECT_FALSE(man.SaveLineRecord(LineRec(resId, QString(), QStringLiteral("S1"), 1, {2024, 3, 3})));
    // Records entered by hand (no line) through the upsert statement stay separate rows.
    for (int i = 0; i < 2; ++i) {
        // SaveLineRecord refuses a record without a line, so the statement is run directly. Both
        // rounds use the same material and supplier and an empty line; if an empty line counted as
        // a key, the second would overwrite the first.
        TMatSupplyDetail d;
        d.ID = NewObjectID();
        d.RESID = resId;
        d.SUPPLYID = QStringLiteral("S1");
        QString sql;
        QVariantList params;
        d.GetSaveSQL(sql, params);
        ASSERT_TRUE(env->op.ExecSQL(sql, params));
    }
    // One row for L1 and two entered by hand. The row of material OTHER falls outside the
    // condition.
    EXPECT_EQ(env->Value(QStringLiteral("SELECT COUNT(*) FROM tbMatSupplyDetail WHERE RESID=?"), {resId}).toInt(), 3);
}

TEST_P(SupplyTest, HistoryListsHandRecordsAndUnnamedBoughtLinesNewestFirst)
{
    MAT_REQUIRE(*env);
    // Without the stock-in tables (and without suppliers and projects) the hand records alone.
    HandRecord(*env, resId, QStringLiteral("S1"), 3800, {2024, 1, 10});
    HandRecord(*env, resId, QStringLiteral("S2"), 3950, {2024, 5, 20});
    EXPECT_EQ(Dates(man.MaterialRows(resId)), (QStringList{QStringLiteral("05-20"), QStringLiteral("01-10")}));

    // The same manager has already answered once without these tables, so it must notice on a
    // later call that they now exist.
    MakeStockInTables(*env);
    senvara::organisation::TProjectInfoTable(&env->op).EnsureSchema();
    env->Exec(QStringLiteral("INSERT INTO tbProjectInfo (ID, PRONO, NAME) VALUES ('PRJ1', 'P-01', '一号工程')"));
    env->Exec(QStringLiteral("CREATE TABLE tbSuppliers (ID VARCHAR(16), COMPANYNAME VARCHAR(100))"));
    env->Exec(QStringLiteral("INSERT INTO tbSuppliers VALUES ('S1', '甲钢铁公司'), ('S2', '乙建材商行')"));
    StockIn(*env, QStringLiteral("RK1"), 1, {2024, 2, 15}, QStringLiteral("S1"), QStringLiteral("D1"), resId, 3850);
    StockIn(*env, QStringLiteral("RK2"), 1, {2024, 4, 1}, QStringLiteral("S2"), QStringLiteral("D2"), resId, 3900);
    StockIn(*env, QStringLiteral("RK3"), 1, {2024, 6, 1}, QStringLiteral("S2"), QStringLiteral("D3"), resId, 3990);
    // The next two documents must stay out of this material's history: RK4 because it is a return,
    // although it has the right material, and RK5 because its line is for material X.
    StockIn(*env, QStringLiteral("RK4"), 2, {2024, 7, 1}, QStringLiteral("S2"), QStringLiteral("D4"), resId, 1);
    StockIn(*env, QStringLiteral("RK5"), 1, {2024, 8, 1}, QStringLiteral("S2"), QStringLiteral("D5"),
            QStringLiteral("X"), 1);
    // Line D3 is named by a record written by its document: the record stands for it.
    ASSERT_TRUE(man.SaveLineRecord(LineRec(resId, QStringLiteral("D3"), QStringLiteral("S2"), 3990, {2024, 6, 1})));
    // Of the five rows, two are hand records (05-20 and 01-10), two are the stock-in lines D2 and
    // D1, and 06-01 is the saved record for D3. D3 itself is not listed again, and the missing "入"
    // shows that the record was kept rather than the line.
    const TSupplyRows rows = man.MaterialRows(resId);
    EXPECT_EQ(Dates(rows), (QStringList{QStringLiteral("06-01"), QStringLiteral("05-20"), QStringLiteral("04-01入"),
                                        QStringLiteral("02-15入"), QStringLiteral("01-10")}));
    ASSERT_EQ(rows.size(), 5);
    // Row 2 is stock-in line D2, which holds only the supplier's ID and the project's number; the
    // names have to be looked up. Row 4 is the oldest hand record, with the place that HandRecord
    // gives it.
    EXPECT_EQ(rows[2].SupplyName, QStringLiteral("乙建材商行"));
    EXPECT_EQ(rows[2].ProName, QStringLiteral("一号工程"));
    EXPECT_EQ(rows[2].Brand, QStringLiteral("牌"));
    EXPECT_TRUE(rows[2].LevelInfo.isEmpty());
    EXPECT_EQ(rows[4].Place, QStringLiteral("唐山"));
    // An ID of blanks only counts as no material and gives an empty list.
    EXPECT_TRUE(man.MaterialRows(QStringLiteral("  ")).isEmpty());

    // The supplier's history: its hand records and all its bought stock-in lines; its materials.
    std::unique_ptr<TDataSet> s2 = man.QuerySupplierRecords(QStringLiteral("S2"));
    ASSERT_TRUE(s2);
    // D3 is counted once, as a stock-in line; counting its saved record as well would give 5.
    EXPECT_EQ(s2->RecordCount(), 4); // 05-20 by hand, D2, D3 and D5 bought (RK4 is a return)
    std::unique_ptr<TDataSet> materials = man.QuerySupplierMaterials(QStringLiteral("S2"));
    ASSERT_TRUE(materials);
    QStringList ids;
    for (materials->First(); !materials->Eof(); materials->Next())
        ids << materials->FieldByName(QStringLiteral("RESID")).AsString();
    // Each material is expected once, although S2 supplied resId several times. The generated ID
    // may sort before or after "X", so the expected list is sorted, and the query has to return
    // its rows in RESID order.
    QStringList expected{resId, QStringLiteral("X")};
    expected.sort();
    EXPECT_EQ(ids, expected);
    // The quotes come from the table the project schema work made.
    env->Exec(QStringLiteral("INSERT INTO tbSupplyQuotes (ID, DetailID, ResID, SupplyID, QuotedPrice, TaxPrice) VALUES "
                             "('Q1', 'Q1', ?, 'S1', 3700, 4181)"),
              {resId});
    const QVector<TQuoteRow> quotes = man.QuoteRows(resId);
    ASSERT_EQ(quotes.size(), 1);
    EXPECT_EQ(quotes[0].SupplyName, QStringLiteral("甲钢铁公司"));
    EXPECT_DOUBLE_EQ(quotes[0].TaxPrice, 4181);
}

TEST_P(SupplyTest, DeletingByLineNeedsALine)
{
    MAT_REQUIRE(*env);
    HandRecord(*env, resId, QStringLiteral("S1"), 3800, {2024, 1, 10});
    ASSERT_TRUE(man.SaveLineRecord(LineRec(resId, QStringLiteral("L7"), QStringLiteral("S1"), 1, {2024, 1, 1})));
    ASSERT_TRUE(man.SaveLineRecord(LineRec(resId, QStringLiteral("L8"), QStringLiteral("S1"), 1, {2024, 1, 1})));
    TMatSupplyRec blank;
    TMatSupplyRec materialOnly;
    materialOnly.ResID = resId; // names the material but no line: nothing is deleted, hand records least of all
    // The result is the number of rows deleted, so entries that are passed over show up as 0 and
    // not as an error.
    EXPECT_EQ(man.DeleteLinesRecords({blank, materialOnly}), 0);
    TMatSupplyRec line;
    line.RecDetailID = QStringLiteral("L7");
    // The line alone is enough, without a material. Naming it twice still deletes and counts one
    // row, which leaves the hand record and L8.
    EXPECT_EQ(man.DeleteLinesRecords({line, line}), 1);
    EXPECT_EQ(env->Value(QStringLiteral("SELECT COUNT(*) FROM tbMatSupplyDetail")).toInt(), 2);
}

TEST_P(SupplyTest, PaneAddsChangesAndDeletesHandRecordsOnly)
{
    MAT_REQUIRE(*env);
    MakeStockInTables(*env);
    StockIn(*env, QStringLiteral("RK1"), 1, {2024, 2, 15}, QStringLiteral("S1"), QStringLiteral("D1"), resId, 3850);
    // Set before the pane gets its manager, so that the buttons start out with these rights.
    hub.rights = QStringLiteral("412-1;412-3;");
    TSupplyRelationForm pane;
    pane.SetMatSupplyRelationMan(&man);
    pane.show();
    EXPECT_TRUE(pane.btnAdd->isEnabled());
    EXPECT_FALSE(pane.btnEdit->isEnabled()); // 412-2 not held
    EXPECT_TRUE(pane.btnDelete->isEnabled());

    // No material has been shown yet, so there is nothing the new record could belong to.
    pane.AddClick();
    EXPECT_TRUE(env->Messages().HasText(QStringLiteral("请选择对应的材料再增加!")));
    ASSERT_TRUE(pane.ShowMaterial(resId));
    ASSERT_EQ(pane.tlSupplier->count(), 1);
    // The stock-in line is the list's only row: it cannot be changed or deleted.
    pane.tlSupplier->setFocusedNode(pane.tlSupplier->item(0));
    // The handlers are called directly, past the disabled edit button. The refusal thus comes from
    // the row itself, which has no supply record behind it, and not from the missing right.
    pane.EditClick();
    pane.DeleteClick();
    EXPECT_TRUE(env->Messages().HasText(QStringLiteral("原始数据不允许修改!")));
    EXPECT_TRUE(env->Messages().HasText(QStringLiteral("原始数据不允许删除!")));

    // Adding: an empty supplier is refused, the picked one taken.
    int runs = 0;
    auto answer = AnswerDialogs<TMatSupplierForm>([&](TMatSupplierForm &d) {
        // All three clicks on OK happen in one dialog. The first two are refused and leave it
        // open, so a count of 1 afterwards proves that it was not closed and opened again.
        ++runs;
        d.btnOK->click(); // no supplier yet: stays open
        hub.pickId = QStringLiteral("S2");
        d.btnSupplier->click();
        d.edtPrice->setText(QStringLiteral("abc"));
        d.edtBrand->setText(QStringLiteral("  首钢 "));
        d.dtpDate->setDate(QDate(2024, 9, 9));
        d.btnOK->click(); // a price that is no number: refused by name, stays open
        d.edtPrice->clear();
        d.btnOK->click(); // no price: 0
    });
    pane.AddClick();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(env->Messages().HasText(QStringLiteral("供应商名称不能为空！")));
    EXPECT_TRUE(env->Messages().HasText(QStringLiteral("供应价格必须是数字！")));
    ASSERT_EQ(pane.tlSupplier->count(), 2);
    // The new record is dated 2024-09-09, later than the stock-in row of 2024-02-15, yet it is
    // found below it. The steps that follow rely on this position when they focus item 1.
    EXPECT_EQ(pane.tlSupplier->item(1)->text(scSupplyName), QStringLiteral("乙建材商行"));
    // The blanks typed around the brand are gone. The table holds only this record, as stock-in
    // lines live in tables of their own, so the queries need no condition.
    EXPECT_EQ(env->Value(QStringLiteral("SELECT BRAND FROM tbMatSupplyDetail")).toString(), QStringLiteral("首钢"));
    EXPECT_DOUBLE_EQ(env->Value(QStringLiteral("SELECT PRICE FROM tbMatSupplyDetail")).toDouble(), 0);
    // Only the completed addition is logged; the refused change, the refused deletion and the two
    // refused clicks on OK leave no entry.
    ASSERT_EQ(hub.logs.size(), 1);
    EXPECT_TRUE(hub.logs[0].endsWith(QStringLiteral("|材料库供应明细|新增")));

    // Changing (with the right now) logs old and new values; deleting asks nothing and removes the row.
    answer.reset();
    hub.rights = QStringLiteral("412-2;412-3;");
    pane.ApplyRights();
    pane.tlSupplier->setFocusedNode(pane.tlSupplier->item(1));
    // The answerer for adding was reset before this one is set up, so the change dialog gets only
    // these answers and its other fields keep the stored values.
    auto change = AnswerDialogs<TMatSupplierForm>([&](TMatSupplierForm &d) {
        d.edtPrice->setText(QStringLiteral("4012.5"));
        d.btnOK->click();
    });
    pane.EditClick();
    EXPECT_DOUBLE_EQ(env->Value(QStringLiteral("SELECT PRICE FROM tbMatSupplyDetail")).toDouble(), 4012.5);
    // the old values and the new, without the price (the log's readers may not be allowed to see it)
    EXPECT_TRUE(hub.logs.last().contains(QStringLiteral(",0,首钢,/") + resId));
    EXPECT_FALSE(hub.logs.last().contains(QStringLiteral("4012.5")));
    pane.tlSupplier->setFocusedNode(pane.tlSupplier->item(1));
    pane.DeleteClick();
    // The row that stays is the stock-in line. It is not stored in tbMatSupplyDetail, so that
    // table is empty while the list is not.
    EXPECT_EQ(pane.tlSupplier->count(), 1);
    EXPECT_EQ(env->Value(QStringLiteral("SELECT COUNT(*) FROM tbMatSupplyDetail")).toInt(), 0);

    // A double-click hands the row's quote to the document.
    TSupplierRec picked;
    // The callback writes to picked by reference, so picked must live for as long as the pane can
    // call it. The values expected below are those of stock-in line D1.
    pane.SetOnSupplierPicked([&](QObject *, const TSupplierRec &q) { picked = q; });
    pane.tlSupplier->setFocusedNode(pane.tlSupplier->item(0));
    pane.SupplierDblClick();
    EXPECT_EQ(picked.SupplierID, QStringLiteral("S1"));
    EXPECT_DOUBLE_EQ(picked.Price, 3850);
    EXPECT_EQ(picked.Date.date(), QDate(2024, 2, 15));
    EXPECT_FALSE(pane.QuotesPageVisible());
}

// The pane finds the hand-entered records of whichever material it shows, not only of the first one it read.
TEST_P(SupplyTest, PaneChangesAndDeletesTheRecordsOfEveryMaterialItShows)
{
    MAT_REQUIRE(*env);
    const QString second = StoreMaterials(env->op, {{QStringLiteral("G-2"), QStringLiteral("水泥"),
                                                     QStringLiteral("P.O42.5"), QStringLiteral("吨"), 420}})
                               .first();
    HandRecord(*env, resId, QStringLiteral("S1"), 3900, {2024, 3, 1});
    HandRecord(*env, second, QStringLiteral("S2"), 420, {2024, 3, 2});
    hub.rights = QStringLiteral("412-2;412-3;");
    TSupplyRelationForm pane;
    pane.SetMatSupplyRelationMan(&man);
    // Stays in force to the end of the test and answers the dialog of each round in the loop.
    auto change = AnswerDialogs<TMatSupplierForm>([&](TMatSupplierForm &d) {
        d.edtPrice->setText(QStringLiteral("450"));
        d.btnOK->click();
    });
    // Coming back to the first material checks that its records are found again after another
    // material was shown. In that third round the price is 450 already, so it is the message
    // checks at the end that show the change was not refused.
    for (const QString &material : {resId, second, resId}) {
        ASSERT_TRUE(pane.ShowMaterial(material));
        ASSERT_EQ(pane.tlSupplier->count(), 1);
        pane.tlSupplier->setFocusedNode(pane.tlSupplier->item(0));
        pane.EditClick();
        EXPECT_DOUBLE_EQ(
            env->Value(QStringLiteral("SELECT PRICE FROM tbMatSupplyDetail WHERE RESID=?"), {material}).toDouble(),
            450);
    }
    ASSERT_TRUE(pane.ShowMaterial(second));
    pane.tlSupplier->setFocusedNode(pane.tlSupplier->item(0));
    pane.DeleteClick();
    EXPECT_EQ(pane.tlSupplier->count(), 0);
    EXPECT_EQ(env->Value(QStringLiteral("SELECT COUNT(*) FROM tbMatSupplyDetail WHERE RESID=?"), {second}).toInt(), 0);
    // A hand record that the pane fails to find would be treated like a stock-in line and refused
    // with one of these messages.
    EXPECT_FALSE(env->Messages().HasText(QStringLiteral("原始数据不允许修改!")));
    EXPECT_FALSE(env->Messages().HasText(QStringLiteral("原始数据不允许删除!")));
}

// Runs each TEST_P above once per backend. The chart test below works on rows in memory and needs
// no database, so it is a plain TEST.
INSTANTIATE_TEST_SUITE_P(Backends, SupplyTest, testenv::AllBackends(), testenv::BackendName);

TEST(PriceChart, MarksAndLines)
{
    TSupplyRows rows;
    const auto row = [](const char *supplier, double price, QDate day) {
        TSupplyRow r;
        r.SupplyName = QString::fromUtf8(supplier);
        r.Price = price;
        r.Date = day.startOfDay();
        return r;
    };
    // The rows are out of date order on purpose, and one supplier name has blanks around it, to
    // test the sorting and the grouping by supplier.
    rows << row("乙", 12.5, {2024, 3, 1}) << row(" 甲 ", 10, {2024, 1, 1}) << row("甲", 11, {2024, 2, 1});
    // The supplier is looked up by price and date together. On 2024-03-02 no row matches, so the
    // price is still written but the brackets stay empty.
    EXPECT_EQ(PriceMarkText(12.5, {2024, 3, 1}, true, false, rows), QStringLiteral("12.5"));
    EXPECT_EQ(PriceMarkText(12.5, {2024, 3, 1}, false, true, rows), QStringLiteral(" (乙)"));
    EXPECT_EQ(PriceMarkText(12.5, {2024, 3, 2}, true, true, rows), QStringLiteral("12.5()"));

    TPriceChart chart;
    chart.Draw(rows, false);
    ASSERT_EQ(chart.Lines().size(), 1);
    // With a single line for all suppliers, the name is that of the first row passed in, which is
    // also the latest by date. The marks run by date, giving 10, 11 and 12.5.
    EXPECT_EQ(chart.Lines()[0]->name(), QStringLiteral("乙"));
    EXPECT_EQ(chart.Lines()[0]->count(), 3);
    EXPECT_EQ(chart.MarkTexts(), (QStringList{QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12.5")}));
    // The two switches change the marks of the drawn chart without another Draw. The mark keeps
    // the blanks of the stored name, whereas the grouping by supplier ignores them.
    chart.SetShowValues(false);
    chart.SetShowSuppliers(true);
    EXPECT_EQ(chart.MarkTexts().first(), QStringLiteral(" ( 甲 )"));
    chart.Draw(rows, true);
    EXPECT_EQ(chart.Lines().size(), 2); // "甲" and " 甲 " are one supplier
    // MoveLeft moves the curve, not the window, so the axis then starts at a later date. MoveRight
    // must undo exactly one such step.
    const QDateTime from = chart.AxisX()->min();
    chart.MoveLeft();
    EXPECT_GT(chart.AxisX()->min(), from);
    chart.MoveRight();
    EXPECT_EQ(chart.AxisX()->min(), from);
    // The price axis starts at 0 and not at the lowest price, which is 10 here.
    EXPECT_DOUBLE_EQ(chart.AxisY()->min(), 0);
}

} // namespace
