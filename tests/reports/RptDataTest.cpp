// The report base: field lists, registered copies, and how the three ways of running treat a failed
// preparation.
#include "reports/RptData.h"

#include "ReportsTestSupport.h"
#include "reports/InstReport.h"

#include <QTabWidget>

using namespace reportstest;

namespace {

// A report whose preparation registers one table and answers as told.
class TestReport : public TRptData {
public:
    using TRptData::TRptData;
    // Registers the table before giving its answer, so a run told to fail still leaves a copy in
    // ReportDataSets. The count of copies in the failed preparation test rests on this order.
    bool PrepareData() override
    {
        ++prepared;
        AddDataSet(&table, QStringLiteral("表"));
        return succeed;
    }
    TDataSet table;
    bool succeed = true;
    int prepared = 0;
};

// Starts from a table that already has a field, two rows and an active filter, because building
// must remove all three and not just add fields.
TEST(RptDataTest, FieldListsBuildTablesFromScratch)
{
    TRptData report(TDataSetArray{});
    TDataSet ds;
    ds.AddField(QStringLiteral("OLD"), TFieldType::String, 5);
    ds.CreateDataSet();
    ds.AppendRecord({QStringLiteral("a")});
    ds.AppendRecord({QStringLiteral("b")});
    ds.SetFilterText(QStringLiteral("OLD='a'"));
    ds.SetFiltered(true);

    EXPECT_FALSE(report.BuildDataSet(QStringLiteral("ID"), &ds)); // empty field list: untouched
    EXPECT_EQ(ds.FieldNames(), QStringList{"OLD"});

    // The second part of each entry is a size kept as text, which is why AddLine can take "abc";
    // it turns into size 0 when the table is built.
    report.FieldList.Add(QStringLiteral("ID"), 0, rftAutoInc);
    report.FieldList.Add(QStringLiteral("备注"), 500, rftString);
    report.FieldList.AddLine(QStringLiteral("规格"), QStringLiteral("abc"), rftString);
    report.FieldList.Add(QStringLiteral("数量"), 0, rftFloat);
    report.FieldList.Add(QStringLiteral("日期"), 0, rftDateTime);
    EXPECT_EQ(report.FieldList.Texts(), (QStringList{"ID=0", "备注=500", "规格=abc", "数量=0", "日期=0"}));
    ASSERT_TRUE(report.BuildDataSet(QStringLiteral("ID"), &ds));
    EXPECT_EQ(ds.FieldNames(), (QStringList{"ID", "备注", "规格", "数量", "日期"}));
    EXPECT_EQ(ds.FieldDefs()[1].Size, 500);
    EXPECT_EQ(ds.FieldDefs()[2].Size, 0); // a size that is no number
    EXPECT_EQ(ds.FieldDefs()[3].DataType, TFieldType::Float);
    EXPECT_EQ(ds.FieldDefs()[4].DataType, TFieldType::DateTime);
    EXPECT_FALSE(ds.Filtered());
    EXPECT_EQ(ds.RecordCount(), 0);

    // The row stays open until Post, so the text can be set in between. Two posted rows make the
    // automatic ID count 1, 2.
    AppendReportRow(ds);
    SetReportText(ds, QStringLiteral("备注"), QString(600, QLatin1Char('x')));
    ds.Post();
    AppendReportRow(ds);
    ds.Post();
    // The cursor is still on the second row here, hence 2; First is needed to get back to the row
    // with the long text.
    EXPECT_EQ(ds.Value(QStringLiteral("ID")).toInt(), 2);
    ds.First();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("备注")).AsString().size(), 500); // cut to the field
}

TEST(RptDataTest, RegisteredTablesAreIndependentCopies)
{
    TRptData report(TDataSetArray{});
    TDataSet source;
    source.AddField(QStringLiteral("名称"), TFieldType::String, 20);
    source.CreateDataSet();
    source.AppendRecord({QStringLiteral("钢筋")});
    // A blank name and a null source are both refused, and the size of 2 checked below shows that
    // neither left an entry behind.
    EXPECT_FALSE(report.AddDataSet(&source, QStringLiteral("  ")));
    EXPECT_FALSE(report.AddDataSet(nullptr, QStringLiteral("表")));
    ASSERT_TRUE(report.AddDataSet(&source, QStringLiteral("甲")));
    ASSERT_TRUE(report.AddDataSet(&source, QStringLiteral(" 乙 ")));
    // The source changes only after both registrations, so a copy that shared its rows would now
    // read 水泥 instead of 钢筋.
    source.First();
    source.Edit();
    source.SetValue(QStringLiteral("名称"), QStringLiteral("水泥"));
    source.Post();
    ASSERT_EQ(report.ReportDataSets.size(), 2u);
    EXPECT_EQ(report.ReportDataSets[1].Name, QStringLiteral(" 乙 ")); // kept as given
    EXPECT_NE(report.ReportDataSets[0].DataSet, report.ReportDataSets[1].DataSet);
    report.ReportDataSets[0].DataSet->First();
    EXPECT_EQ(report.ReportDataSets[0].DataSet->Value(QStringLiteral("名称")).toString(), QStringLiteral("钢筋"));
    report.ClearDataSets();
    EXPECT_TRUE(report.ReportDataSets.empty());
    EXPECT_TRUE(report.OwnedTables.empty());
    EXPECT_FALSE(report.GetBasicService(3).isValid()); // no owner
}

TEST(RptDataTest, AFailedPreparationShowsNothingButADockedPreviewStillOpens)
{
    ReportAppDir app;
    TestReport report(TDataSetArray{});
    report.table.AddField(QStringLiteral("名称"), TFieldType::String, 20);
    report.table.CreateDataSet();
    report.succeed = false;
    PreviewCatcher catcher;
    // Show and Print stop at the failed preparation without opening a dialog, yet each has run
    // PrepareData and so added a copy.
    EXPECT_FALSE(report.Show());
    EXPECT_FALSE(report.Print());
    EXPECT_EQ(catcher.Dialogs(), 0);
    QTabWidget tabs;
    auto *sheet = new QWidget;
    tabs.addTab(sheet, QStringLiteral(" 报表"));
    // The same failed preparation does not stop the docked preview: this third run returns true
    // and has a window.
    EXPECT_TRUE(report.ShowInTab(sheet));
    EXPECT_TRUE(report.Report->Window());
    // Each run registered its copy: a caller that runs a report again clears them first.
    EXPECT_EQ(report.ReportDataSets.size(), 3u);
    // Without clearing, the next run would add a fourth copy to the three already registered,
    // while the preview is expected to hold exactly one table.
    report.ClearDataSets();
    report.succeed = true;
    EXPECT_TRUE(report.Show());
    EXPECT_EQ(catcher.Last().tables.size(), 1u);
}

} // namespace
