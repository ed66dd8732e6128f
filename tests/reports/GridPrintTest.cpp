// Grid prints: header texts, grid columns and rows, amount boxes, batches, statements.
#include "ReportsTestSupport.h"
#include "platform/grid/TreeList.h"
#include "platform/report/ReportExpression.h"
#include "reports/RptGridReports.h"
#include "reports/RptTreeListReceipt.h"

using namespace reportstest;

namespace {

QStringList Fields(TDataSet &t)
{
    return t.FieldNames();
}

// The walk moves the dataset's cursor and leaves it at Eof, so a caller can't count on a current
// record afterwards. One text is added per record, in record order; an unset value comes out as an
// empty text, which the expectations below write as "".
QStringList Column(TDataSet &t, const QString &field)
{
    QStringList out;
    for (t.First(); !t.Eof(); t.Next())
        out << ReportValueText(t.Value(field));
    return out;
}

// The field must exist: the index from FindField goes straight into FieldDefs without a check.
TFieldType TypeOf(TDataSet &t, const QString &field)
{
    return t.FieldDefs()[size_t(t.FindField(field))].DataType;
}

// A line grid as document forms have it: a hidden line ID, a material name, a banded quantity, money columns.
struct LineGrid {
    TdxTreeList grid;
    LineGrid()
    {
        grid.addBand(QString());
        grid.addBand(QStringLiteral("实际"));
        // Hidden columns show where single and batch prints differ: a single print keeps this
        // field in the detail table, a batch print leaves it out.
        grid.addColumn(QStringLiteral("明细ID"))->setVisible(false);
        // This caption collides with the row number field "ID" that a print puts first. The rows
        // hold "x" here, so an expected "1", "2" proves that the number wins and the grid's column
        // is dropped.
        grid.addColumn(QStringLiteral("ID"));
        grid.addColumn(QStringLiteral("名称"));
        auto *qty = grid.addColumn(QStringLiteral("数量"), TdxColumnKind::Spin);
        // The band's caption goes in front of the column's own in the field name: "实际" and "数量"
        // give "实际数量".
        qty->setBandIndex(1);
        grid.addColumn(QStringLiteral("额定功率")); // text, though its caption holds "额"
        grid.addColumn(QStringLiteral("金额"), TdxColumnKind::Currency);
        // Field names must be unique, so the second "名称" prints as "名称_2".
        grid.addColumn(QStringLiteral("名称")); // the same caption twice
    }
    // The values follow the order of the columns added above, so a new column there needs a value
    // at the same place here. Each row's ID and second name derive from its name ("L-钢筋", "钢筋2"),
    // so a value that lands in the wrong field is noticed. The node is returned so that a test can
    // hang a child row under it.
    TdxTreeListNode *Row(const QString &name, const QVariant &qty, const QVariant &amount)
    {
        TdxTreeListNode *n = grid.add();
        n->setValues({QString(QStringLiteral("L-") + name), QStringLiteral("x"), name, qty, QStringLiteral("5 kW"),
                      amount, QString(name + QStringLiteral("2"))});
        return n;
    }
};

struct Targets {
    TDataSet master, detail;
    // The array holds pointers to this object's own datasets, master first, so the object has to
    // outlive every report built on it. The tests declare it before their reports for that reason.
    TDataSetArray array() { return {&master, &detail}; }
};

TEST(HeaderTextTest, ItemsSplitAtBackslashAndTheFirstEquals)
{
    // The text has six parts but gives four items: "x" has no "=" and " =nameless" has only a
    // blank before it, so both are dropped. That puts "备注" at index 2 and the second "预算单号" at
    // index 3, where it stays in the list although the lookup by name never reaches it.
    const auto items =
        SplitHeaderText(QStringLiteral("预算单号=B01\\编制日期=2024-01-05\\x\\备注=a b=c \\ =nameless\\预算单号=B02"));
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].Name, QStringLiteral("预算单号"));
    EXPECT_EQ(items[2].Name, QStringLiteral("备注"));
    EXPECT_EQ(items[2].Value, QStringLiteral("a b=c ")); // blanks and later "=" belong to the value
    EXPECT_EQ(HeaderValue(items, QStringLiteral("预算单号")), QStringLiteral("B01")); // the first wins
    // It starts as true so that the false expected below proves the lookup wrote it. An item
    // without "=" counts as not found, not as found with an empty value.
    bool found = true;
    EXPECT_EQ(HeaderValue(items, QStringLiteral("x"), &found), QString());
    EXPECT_FALSE(found);
}

TEST(AmountBoxesTest, DigitsOfFenWithTheYuanSign)
{
    struct Case {
        double amount;
        const char *boxes; // the nine boxes joined by "|"
    };
    // The digits stand right-aligned, the last box holding the last fen digit, and the sign takes
    // the box just before the first digit: 99.99 is 9999 fen, so the digits fill boxes 6 to 9 and
    // the sign box 5. Nine digits leave no room for the sign, and ten digits, zero or a negative
    // amount leave every box empty. 0.29 guards the cut: 0.29 * 100 is slightly below 29 in a
    // double, so a bare truncation would print 28 fen.
    const Case cases[] = {
        {99.99, "||||￥|9|9|9|9"},
        {0.05, "|||||||￥|5"},
        {100.05, "|||￥|1|0|0|0|5"},
        {12.345, "||||￥|1|2|3|4"}, // fen are cut, not rounded
        {0.29, "||||||￥|2|9"},
        {1234567.89, "1|2|3|4|5|6|7|8|9"},
        {9999999.99, "9|9|9|9|9|9|9|9|9"},
        {21474836.48, "||||||||"}, // more than the boxes hold
        {0, "||||||||"},
        {-3, "||||||||"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AmountBoxes(c.amount).join(QLatin1Char('|')), QString::fromUtf8(c.boxes)) << c.amount;
}

TEST(GridPrintTest, SinglePrintTakesHeaderAndTopLevelRows)
{
    Targets t;
    LineGrid lines;
    // The child row is there to be skipped, since only top-level nodes become detail records.
    lines.Row(QStringLiteral("钢筋"), 2.5, 99.99)->addChild()->setValues({QStringLiteral("child")});
    // Neither value is a number: "abc" goes to the Float quantity and an empty text to the Float
    // amount. The row must still print, with these fields and its amount boxes left empty.
    lines.Row(QStringLiteral("水泥"), QStringLiteral("abc"), QString());
    TRptTreeListReceipt report(t.array());
    ASSERT_TRUE(report.PrepareFromGrid(QStringLiteral("入库单号=RK1\\供应商=华东 建材\\x"), &lines.grid));
    // The "x" at the end of the header text has no "=" and so makes no field.
    EXPECT_EQ(Fields(t.master), (QStringList{"ID", "入库单号", "供应商"}));
    EXPECT_EQ(Column(t.master, QStringLiteral("供应商")), QStringList{"华东 建材"});
    // The nine fields "1" to "9" are the amount boxes, added behind the grid's own columns.
    EXPECT_EQ(Fields(t.detail), (QStringList{"ID", "明细ID", "名称", "实际数量", "额定功率", "金额", "名称_2", "1", "2",
                                             "3", "4", "5", "6", "7", "8", "9"}));
    // The types come from the column kinds, not from captions or values: the Spin and Currency
    // columns become Float, while "额定功率" stays text.
    EXPECT_EQ(TypeOf(t.detail, QStringLiteral("实际数量")), TFieldType::Float);
    EXPECT_EQ(TypeOf(t.detail, QStringLiteral("额定功率")), TFieldType::String);
    EXPECT_EQ(TypeOf(t.detail, QStringLiteral("金额")), TFieldType::Float);
    EXPECT_EQ(Column(t.detail, QStringLiteral("名称")), (QStringList{"钢筋", "水泥"})); // no child row
    EXPECT_EQ(Column(t.detail, QStringLiteral("明细ID")), (QStringList{"L-钢筋", "L-水泥"}));
    EXPECT_EQ(Column(t.detail, QStringLiteral("实际数量")), (QStringList{"2.5", ""})); // not a number: left empty
    // 99.99 needs four digit boxes, 6 to 9, which puts the sign in box 5; the second row has no
    // amount and so no sign either.
    EXPECT_EQ(Column(t.detail, QStringLiteral("5")), (QStringList{"￥", ""}));
    EXPECT_EQ(Column(t.detail, QStringLiteral("9")), (QStringList{"9", ""}));
    EXPECT_EQ(Column(t.detail, QStringLiteral("ID")), (QStringList{"1", "2"}));
}

// A column the user's rights withhold (a hidden price or amount) keeps its field, hidden, for the template that
// reads it, but its values, the amount boxes and the header's amounts are withheld; the rest prints as before.
TEST(GridPrintTest, WithheldColumnsKeepTheirFieldsButNotTheirValues)
{
    Targets t;
    LineGrid lines;
    lines.Row(QStringLiteral("钢筋"), 2, 99.99);
    // Columns count from 0 in the order LineGrid adds them, hidden ones included, so 5 is "金额".
    lines.grid.column(5)->setWithheld(true);
    const QStringList withheld = WithheldColumnCaptions(&lines.grid);
    EXPECT_EQ(withheld, QStringList{QStringLiteral("金额")});
    TRptTreeListReceipt report(t.array());
    ASSERT_TRUE(report.PrepareFromGrid(QStringLiteral("入库单号=RK1\\材料金额=199.98"), &lines.grid));
    // Preparing the report only marks the field as hidden. Its values go in the
    // WithholdPrintValues calls below, which have to come after the tables are filled.
    EXPECT_TRUE(Fields(t.detail).contains(QStringLiteral("金额")));
    EXPECT_TRUE(report.HiddenDetailFields.contains(QStringLiteral("金额")));
    WithholdPrintValues(t.master, withheld);
    WithholdPrintValues(t.detail, withheld);
    // The header's "材料金额" has no column in the grid; it is emptied because its name goes with the
    // withheld caption "金额".
    EXPECT_EQ(Column(t.master, QStringLiteral("材料金额")), QStringList{""});
    EXPECT_EQ(Column(t.master, QStringLiteral("入库单号")), QStringList{"RK1"});
    EXPECT_EQ(Column(t.detail, QStringLiteral("金额")), QStringList{""});
    EXPECT_EQ(Column(t.detail, QStringLiteral("9")), QStringList{""});
    EXPECT_EQ(Column(t.detail, QStringLiteral("名称")), QStringList{"钢筋"});
    EXPECT_EQ(Column(t.detail, QStringLiteral("额定功率")), QStringList{"5 kW"});
    EXPECT_EQ(Column(t.detail, QStringLiteral("实际数量")), QStringList{"2"});
}

// A grid's print withholds the columns the grid withholds and nothing else: a shown column whose caption holds a
// withheld one ("标书单价" beside a withheld "单价") prints its values, and so do the amount boxes while the amount
// is shown; the header's figures follow the withheld captions.
TEST(GridPrintTest, AGridsPrintWithholdsTheColumnsTheGridWithholds)
{
    Targets t;
    TdxTreeList grid;
    for (const char *caption : {"名称", "标书单价", "单价", "金额"})
        grid.addColumn(QString::fromUtf8(caption),
                       QLatin1String(caption) == QLatin1String("名称") ? TdxColumnKind::Text : TdxColumnKind::Currency);
    grid.add()->setValues({QStringLiteral("钢筋"), 41.27, 53.19, 106.38});
    // Column 2 is "单价". Its neighbour "标书单价" ends with the same caption, which is what a match by
    // name alone would confuse.
    grid.column(2)->setWithheld(true);
    // The lookup result is dereferenced at once, so the test relies on code 13 being in the table
    // of grid reports.
    TRptGridReport report(*FindGridReportCode(13), t.array());
    report.SourceGrid = &grid;
    report.Condition = QStringLiteral("预算单号=B01\\计划单价=53.19");
    report.WithheldCaptions = WithheldColumnCaptions(&grid);
    ASSERT_TRUE(report.PrepareData());
    // The third argument names the detail fields that came from the grid's own columns, so "标书单价"
    // is not judged by its resemblance to "单价". The header has no such columns, so the master call
    // leaves the argument out and "计划单价" is emptied by its name.
    WithholdPrintValues(t.detail, report.WithheldCaptions, report.GridDetailFields);
    WithholdPrintValues(t.master, report.WithheldCaptions);
    EXPECT_EQ(Column(t.detail, QStringLiteral("标书单价")), QStringList{"41.27"});
    EXPECT_EQ(Column(t.detail, QStringLiteral("单价")), QStringList{""});
    EXPECT_EQ(Column(t.detail, QStringLiteral("金额")), QStringList{"106.38"});
    // The amount is shown, so its boxes stay filled: 106.38 is 10638 fen and the last box holds 8.
    EXPECT_EQ(Column(t.detail, QStringLiteral("9")), QStringList{"8"});
    EXPECT_EQ(Column(t.master, QStringLiteral("计划单价")), QStringList{""});
    EXPECT_EQ(Column(t.master, QStringLiteral("预算单号")), QStringList{"B01"});
}

// Which print fields a withheld price or amount takes with it.
TEST(GridPrintTest, WithheldCaptionsNameTheirFields)
{
    // Each row is one field against a list of withheld captions. The amount boxes go with "金额" but
    // not with "单价", and "10" is no box; "额定功率" and "综合评价" share only single characters with a
    // caption and must stay.
    const struct {
        const char *field;
        const char *captions; // ";"-separated
        bool withheld;
    } cases[] = {
        {"金额", "金额", true},
        {"实际金额", "金额", true},
        {"材料金额", "金额", true},
        {"盈亏金额", "金额", true},
        {"1", "金额", true},
        {"9", "金额", true},
        {"10", "金额", false},
        {"额定功率", "金额", false},
        {"单价", "金额", false},
        {"单价", "单价", true},
        {"计划单价", "单价", true},
        {"金额", "单价", false},
        {"9", "单价", false},
        {"综合评价", "单价", false},
        {"平均价", "平均价", true},
        {"数量", "单价;金额", false},
        {"金额", "", false},
        {"运杂费", "金额", true},
        {"运杂费", "单价", false},
        // a caption of one of several kinds' figures names its own fields only
        {"单价到货单价", "到货单价", true},
        {"单价计划单价", "到货单价", false},
        {"计划总金额", "入库金额", false},
        {"金额计划金额", "到货单价;到货金额", false},
        {"PRICE", "入库单价", false},
    };
    for (const auto &c : cases) {
        // Skipping empty parts turns "" into an empty list, for which no field is withheld,
        // instead of a list with one empty caption.
        const QStringList captions = QString::fromUtf8(c.captions).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        EXPECT_EQ(IsWithheldPrintField(QString::fromUtf8(c.field), captions), c.withheld)
            << c.field << " / " << c.captions;
    }
}

TEST(GridPrintTest, EveryRunStartsFromEmptyTargets)
{
    Targets t;
    LineGrid lines;
    lines.Row(QStringLiteral("钢筋"), 1, 1);
    {
        TRptTreeListReceipt report(t.array());
        // This fills both targets with one record each; without it the zero counts below would
        // prove nothing.
        report.PrepareFromGrid(QStringLiteral("单号=A"), &lines.grid);
    }
    TRptTreeListReceipt next(t.array());
    // No header text and no grid is still a successful run: both tables end up without records.
    ASSERT_TRUE(next.PrepareFromGrid(QString(), nullptr));
    EXPECT_EQ(t.master.RecordCount(), 0); // nothing of the earlier report is left
    EXPECT_EQ(t.detail.RecordCount(), 0);

    // A grid with columns but no rows still gives the detail table its fields, so a template can
    // bind to them, and the header text still makes its one master record.
    TdxTreeList empty;
    empty.addColumn(QStringLiteral("名称"));
    TRptTreeListReceipt third(t.array());
    ASSERT_TRUE(third.PrepareFromGrid(QStringLiteral("单号=B"), &empty));
    EXPECT_EQ(t.master.RecordCount(), 1);
    EXPECT_EQ(Fields(t.detail).mid(0, 2), (QStringList{"ID", "名称"}));
    EXPECT_EQ(t.detail.RecordCount(), 0);
}

TEST(GridPrintTest, BatchPrintFeedsOneDocumentAfterAnother)
{
    Targets t;
    LineGrid lines;
    TRptTreeListReceipt report(t.array());
    int calls = 0;
    // The handler refills the same grid for each document, so every call of add has to take the
    // rows before it returns. K1 brings one row and K2 two, which makes the expected key column
    // K1, K2, K2.
    report.BatchHandler = [&](const TAddData &add) {
        for (const QString &key : {QStringLiteral("K1"), QStringLiteral("K2")}) {
            ++calls;
            lines.grid.clearNodes();
            lines.Row(key + QStringLiteral("-a"), 1, 2);
            if (key == QStringLiteral("K2"))
                lines.Row(key + QStringLiteral("-b"), 3, 4);
            // "多余" is not among the names in the header text given to PrepareFromGrid, so it gets
            // no master field: that first text fixes the fields for the whole batch.
            add(QStringLiteral("InLibNo=") + key + QStringLiteral("\\供应商=S-") + key + QStringLiteral("\\多余=1"),
                &lines.grid);
        }
    };
    ASSERT_TRUE(report.PrepareFromGrid(QStringLiteral("InLibNo=\\供应商="), &lines.grid));
    // The handler runs once and counts its two documents; a second run would make this 4.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(Fields(t.master), (QStringList{"ID", "InLibNo", "供应商"}));
    EXPECT_EQ(Column(t.master, QStringLiteral("供应商")), (QStringList{"S-K1", "S-K2"}));
    // Visible columns only, after the key; no amount boxes.
    EXPECT_EQ(Fields(t.detail), (QStringList{"ID", "InLibNo", "名称", "实际数量", "额定功率", "金额", "名称_2"}));
    EXPECT_EQ(Column(t.detail, QStringLiteral("InLibNo")), (QStringList{"K1", "K2", "K2"}));
    EXPECT_EQ(Column(t.detail, QStringLiteral("名称")), (QStringList{"K1-a", "K2-a", "K2-b"}));

    // The batch is part of the request: the next print from the same grid is a single print.
    TRptTreeListReceipt single(t.array());
    ASSERT_TRUE(single.PrepareFromGrid(QStringLiteral("InLibNo=K9"), &lines.grid));
    EXPECT_EQ(Column(t.master, QStringLiteral("InLibNo")), QStringList{"K9"});
    // The grid still holds the two rows the handler left for K2, and the single print takes both.
    EXPECT_EQ(t.detail.RecordCount(), 2);

    TRptTreeListReceipt none(t.array());
    // A handler that adds no document gives an empty print, even though the grid passed along
    // still has rows: with a handler set, the grid itself is not printed.
    none.BatchHandler = [](const TAddData &) {};
    ASSERT_TRUE(none.PrepareFromGrid(QStringLiteral("InLibNo=\\供应商="), &lines.grid));
    EXPECT_EQ(t.master.RecordCount(), 0);
    EXPECT_EQ(t.detail.RecordCount(), 0);
}

class GridSqlTest : public ReportsDbTest {};

TEST_P(GridSqlTest, StatementsOrHeaderTextsFillTheTables)
{
    Exec(QStringLiteral("CREATE TABLE T1 (ID VARCHAR(16), NAME VARCHAR(50), QTY DOUBLE PRECISION, NOTE VARCHAR(50))"));
    Exec(QStringLiteral("INSERT INTO T1 VALUES ('a', '钢筋', 2.5, NULL)"));
    Exec(QStringLiteral("INSERT INTO T1 VALUES ('b', '水泥', 3, 'x')"));
    Targets t;
    TRptTreeListReceipt report(t.array());
    report.DbOp = &op;
    // The first text is no statement, so it is read as header items; the second is a query, and
    // the last list binds its "?" to 1.0. Both rows pass, and the descending order puts "b" (3)
    // before "a" (2.5), so the printed IDs 1 and 2 are row numbers and not the table's keys.
    ASSERT_TRUE(report.PrepareFromSql(
        QStringLiteral("工程编号=P1\\工程名称=X"),
        QStringLiteral("select id, name, qty, note from T1 where qty > ? order by qty desc"), {}, {1.0}));
    EXPECT_EQ(Fields(t.master), (QStringList{"ID", "工程编号", "工程名称"}));
    EXPECT_EQ(Fields(t.detail), (QStringList{"ID", "NAME", "QTY", "NOTE"})); // the statement's ID is left out
    EXPECT_EQ(Column(t.detail, QStringLiteral("QTY")), (QStringList{"3", "2.5"}));
    EXPECT_EQ(Column(t.detail, QStringLiteral("NOTE")), (QStringList{"x", ""}));
    EXPECT_EQ(Column(t.detail, QStringLiteral("ID")), (QStringList{"1", "2"}));

    // The same report object runs again with a statement for the master table and its own
    // parameter list. The empty detail text has to leave no records, although the first run left
    // two there.
    ASSERT_TRUE(report.PrepareFromSql(QStringLiteral("select name from T1 where name = ?"), QString(),
                                      {QStringLiteral("钢筋")}));
    EXPECT_EQ(Column(t.master, QStringLiteral("NAME")), QStringList{"钢筋"});
    EXPECT_EQ(t.detail.RecordCount(), 0);
}

// The suite runs once per backend, so its statements must stay within the SQL that all of them
// accept.
INSTANTIATE_TEST_SUITE_P(Backends, GridSqlTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
