// A sheet's life: saved with its rows in one transaction (new, altered, rows removed), shown again as stored,
// deleted with its rows; rows from a spreadsheet matched to the library and the suppliers; the dates of a sheet
// moved; the documents nothing names listed and deleted through their modules.
#include "QuickFixture.h"
#include "exchange/QuickDataTable.h"
#include "exchange/QuickRows.h"
#include "platform/data/DataSet.h"
#include "support/LedgerCheck.h"

using namespace senvara;
using namespace senvara::exchange;
using senvara::platform::TDataSet;
using senvara::platform::TdxTreeListNode;
using namespace quicktest;

namespace {

class QuickSheets : public QuickFixture {};

TEST_P(QuickSheets, ASheetIsSavedAlteredAndDeletedWithItsRows)
{
    ASSERT_TRUE(SaveSheet({{"2024-03-05", "P001", Seed::Rebar, 10, 4000, "R"}}).IsDone());
    // a second sheet goes first in the list and is shown as stored
    man().Options.DateGroup = true;
    ASSERT_TRUE(SaveSheet({
                              {"2024-03-06", "", Seed::Rebar, 1, 4000, "R"},
                              {"2024-03-06", "", Seed::Cement, 2, 450, "RC"},
                          })
                    .IsDone());
    ASSERT_EQ(sheets().count(), 2);
    EXPECT_EQ(man().FocusedSheet(), sheets().item(0)->recordAs<TQuickData>());
    ASSERT_EQ(rows().count(), 2);
    EXPECT_EQ(RowText(rows().item(1), qcResName), QStringLiteral("水泥"));
    EXPECT_EQ(man().Header.ProName, Seed::ProName);
    EXPECT_FALSE(man().Editing());

    // altered: a row removed, one changed, one added; a row without a material is not kept
    man().SetEditState(qsAlter);
    rows().setFocusedNode(rows().item(0));
    man().DeleteSelectedRows();
    rows().item(0)->setValue(qcQty, 3.0);
    sheet().AddRow({"2024-03-06", "", Seed::RoundBar, 4, 3900, "R"});
    man().AddRow();
    const document::TDocResult altered = sheet().Save();
    ASSERT_TRUE(altered.IsDone()) << altered.text.toStdString();
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickDataDetail WHERE MASTERID=?"), {man().FocusedSheet()->ID}),
        2);
    EXPECT_EQ(app()
                  .Value(QStringLiteral("SELECT QUANTITY FROM tbQuickDataDetail WHERE RESID=? AND MASTERID=?"),
                         {app().MaterialId(Seed::Cement), man().FocusedSheet()->ID})
                  .toDouble(),
              3);

    // deleted with its rows; the other sheet takes the focus
    ASSERT_TRUE(man().DeleteSheet().IsDone());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickData")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickDataDetail")), 1);
    ASSERT_EQ(sheets().count(), 1);
    EXPECT_EQ(rows().count(), 1);
    ASSERT_TRUE(man().DeleteSheet().IsDone());
    EXPECT_EQ(rows().count(), 0);
    EXPECT_TRUE(man().Header.ProName.isEmpty());
}

TEST_P(QuickSheets, ARowWhoseMaterialLeftTheLibraryIsShownRed)
{
    ASSERT_TRUE(SaveSheet({
                              {"2024-03-05", "P001", Seed::Rebar, 10, 4000, "R"},
                              {"2024-03-05", "P001", Seed::Cement, 2, 450, "R"},
                          })
                    .IsDone());
    ASSERT_TRUE(
        app().Db().ExecSQL(QStringLiteral("DELETE FROM TBRESOURCE WHERE ID=?"), {app().MaterialId(Seed::Cement)}));
    man().ShowSheet(man().FocusedSheet());
    ASSERT_EQ(rows().count(), 2);
    EXPECT_FALSE(RowMarked(rows().item(0)));
    EXPECT_TRUE(RowMarked(rows().item(1)));
    man().SetEditState(qsAlter);
    EXPECT_TRUE(sheet().Save().text.startsWith(QStringLiteral("标记为红色的行，需要重新从材料库选择！")));
}

TEST_P(QuickSheets, ImportedRowsAreMatchedToTheLibraryAndTheSuppliers)
{
    sheet().StartSheet({});
    TDataSet table;
    for (const char *field : {"日期", "原始单号", "材料编号", "名称", "规格", "供应商", "数量", "单价", "生成入库"})
        table.AddField(QString::fromUtf8(field), platform::TFieldType::String, 500);
    table.CreateDataSet();
    table.AppendRecord({"2024-03-05", "P001", Seed::Rebar, "", "", Seed::Supplier, "10", "4000", "True"});
    table.AppendRecord({"2024/3/6", "P002", "GJ-999", "", "", "华东建材", "2", "abc", ""});
    EXPECT_EQ(man().AppendImportedRows(table), 2);
    ASSERT_EQ(rows().count(), 2);
    // matched by number: the library's texts; the other row keeps what it had
    EXPECT_EQ(RowText(rows().item(0), qcResID), app().MaterialId(Seed::Rebar));
    EXPECT_EQ(RowText(rows().item(0), qcResName), QStringLiteral("螺纹钢"));
    EXPECT_TRUE(RowText(rows().item(1), qcResID).isEmpty());
    EXPECT_TRUE(RowCheck(rows().item(0), qcRKD));
    EXPECT_EQ(RowDate(rows().item(1), qcDate), QDate(2024, 3, 6));
    // a price that is no number stays as it came, for the check to show
    EXPECT_EQ(RowText(rows().item(1), qcPrice), QStringLiteral("abc"));

    // 对应供应商: the one spelt wrong is red
    const document::TDocResult suppliers = man().MatchSuppliers();
    EXPECT_TRUE(suppliers.text.startsWith(QStringLiteral("标记为红色的行，需要重新选择供应商！")));
    EXPECT_EQ(RowText(rows().item(0), qcSupplierID), app().SupplierId(Seed::Supplier));
    EXPECT_FALSE(RowMarked(rows().item(0)));
    EXPECT_TRUE(RowMarked(rows().item(1)));

    // by name and specification: equal texts only (a specification that merely begins the same is no match)
    man().MatchByNameSpec = true;
    for (const auto &[name, spec, expected] :
         QList<std::tuple<QString, QString, QString>>{{"圆钢", "HPB300 Φ8", app().MaterialId(Seed::RoundBar)},
                                                      {"圆钢", "HPB300", QString()},
                                                      {"水泥", "P.O 42.5", app().MaterialId(Seed::Cement)}}) {
        rows().item(1)->setValue(qcResID, QString());
        rows().item(1)->setValue(qcResName, name);
        rows().item(1)->setValue(qcSpec, spec);
        man().MatchMaterials();
        EXPECT_EQ(RowText(rows().item(1), qcResID), expected) << spec.toStdString();
    }
}

TEST_P(QuickSheets, DatesMoveByAWholeNumberOfDaysUnlessARowIsGenerated)
{
    ASSERT_TRUE(SaveSheet({{"2024-03-05", "P001", Seed::Rebar, 10, 4000, "R"}}).IsDone());
    const auto date = [this] {
        return app().Value(QStringLiteral("SELECT INDATE FROM tbQuickDataDetail")).toDateTime().date();
    };
    for (const auto &[days, refusal] : QList<QPair<QString, QString>>{{" ", "请输入调整天数！"},
                                                                      {"3天", "调整天数必须是"},
                                                                      {"+1' OR 1=1", "调整天数必须是"},
                                                                      {"+99999", "调整天数必须是"}}) {
        const document::TDocResult r = man().ShiftDates(days);
        EXPECT_TRUE(r.text.startsWith(refusal)) << days.toStdString() << ": " << r.text.toStdString();
        EXPECT_EQ(date(), QDate(2024, 3, 5));
    }
    EXPECT_TRUE(man().ShiftDates(QStringLiteral("+3")).IsDone());
    EXPECT_EQ(date(), QDate(2024, 3, 8));
    EXPECT_EQ(RowDate(rows().item(0), qcDate), QDate(2024, 3, 8));
    EXPECT_TRUE(man().ShiftDates(QStringLiteral("-2")).IsDone());
    EXPECT_EQ(date(), QDate(2024, 3, 6));
    ASSERT_TRUE(Generate().Failures.isEmpty());
    EXPECT_TRUE(man().ShiftDates(QStringLiteral("1")).text.contains(QStringLiteral("已生成业务单据")));
    EXPECT_EQ(date(), QDate(2024, 3, 6));
}

TEST_P(QuickSheets, DocumentsNothingNamesAreListedAndDeletedThroughTheirModules)
{
    ASSERT_TRUE(SaveSheet({
                              {"2024-03-05", "P001", Seed::Rebar, 10, 4000, "R"},
                              {"2024-03-05", "P002", Seed::RoundBar, 5, 3900, "Z"},
                              {"2024-03-06", "P003", Seed::Cement, 20, 450, "R"},
                          })
                    .IsDone());
    ASSERT_TRUE(Generate().Failures.isEmpty());
    // the documents a sheet's rows name are no error
    std::unique_ptr<TDataSet> listed = man().QueryErrors(Seed::ProNo);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->RecordCount(), 0);
    // the rows of the first two groups gone, their documents stay behind
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("DELETE FROM tbQuickDataDetail WHERE ORGRECNO IN ('P001','P002')")));
    listed = man().QueryErrors(Seed::ProNo);
    ASSERT_NE(listed, nullptr);
    QStringList found;
    for (listed->First(); !listed->Eof(); listed->Next())
        found << listed->Value(QStringLiteral("RECNO")).toString() + QLatin1Char(' ') +
                     listed->Value(QStringLiteral("DJLX")).toString();
    found.sort();
    // a direct in-out document is listed once, its stock-in and issue go with it: the list counts what 删除 takes
    EXPECT_EQ(found, (QStringList{"YHRK20240305001 入库单", "YHZJZC20240305001 直进直出单"}));
    EXPECT_TRUE(man().QueryErrors(Seed::OtherProNo)->IsEmpty());

    // the deletion shows its progress document by document; cancelled after the first, it deletes nothing
    TQuickRunHooks stop;
    QList<int> steps;
    stop.Progress = [&steps](int position, int maximum) {
        steps << position << maximum;
        return position < 1;
    };
    const QStringList shown = {QStringLiteral("YHRK20240305001"), QStringLiteral("YHZJZC20240305001")};
    const TQuickRunResult cancelled = man().DeleteErrors(Seed::ProNo, shown, stop);
    EXPECT_TRUE(cancelled.Cancelled);
    EXPECT_EQ(steps, (QList<int>{0, 2, 1, 2}));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib")), 3);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbDirectInOut")), 1);

    const TQuickRunResult r = man().DeleteErrors(Seed::ProNo, shown, {});
    EXPECT_TRUE(r.Failures.isEmpty()) << (r.Failures.isEmpty() ? "" : r.Failures.first().Message.toStdString());
    EXPECT_EQ(r.Documents, 2);
    EXPECT_TRUE(man().QueryErrors(Seed::ProNo)->IsEmpty());
    // what the rows still name stays, the rest went whole: lines, stock and numbers too
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLibDetail")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbDirectInOutDetail")), 0);
    EXPECT_DOUBLE_EQ(Stock(Seed::Rebar), 0);
    EXPECT_DOUBLE_EQ(Stock(Seed::Cement), 20);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TBRECNO WHERE RECNO IN ('YHRK20240305001', "
                                   "'YHZJZC20240305001')")),
              0);
    EXPECT_LEDGER_CONSISTENT(app().Db());
}

INSTANTIATE_TEST_SUITE_P(Backends, QuickSheets, testenv::AllBackends(), testenv::BackendName);

} // namespace
