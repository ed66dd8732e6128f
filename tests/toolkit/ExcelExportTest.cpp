#include "platform/core/AppDir.h"
#include "platform/core/MessagePresenter.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "platform/sheet/SheetReader.h"
#include "toolkit/ExportColumns.h"
#include "toolkit/ExportToExcel.h"

#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::toolkit;

// Forms whose class names give export titles.
class TPriceAnalysisForm : public QWidget {
    Q_OBJECT
};
class TExcelUntitledForm : public QWidget {
    Q_OBJECT
};

namespace {

struct ColSpec {
    const char *caption;
    int tag;
    bool visible;
    TdxColumnKind kind = TdxColumnKind::Text;
};

// A grid of a stock-in form: band "材料" over the first columns, every exporting rule represented.
struct StockGrid {
    TPriceAnalysisForm form;
    TdxTreeList *grid = new TdxTreeList(&form);
    StockGrid()
    {
        grid->addBand(QStringLiteral("材料"));
        grid->addBand(QString());
        const ColSpec cols[] = {
            {"名称", 0, true},                          // text, band "材料"
            {"数量", 0, true},                          // numeric by caption
            {"单价", 0, true, TdxColumnKind::Currency}, // numeric, as displayed
            {"综合评价", 0, true},                      // "价" inside "评价": text
            {"修改时间", 2, false},                     // hidden but tag 2 (date-times): dates
            {"其它", 3, true},                          // tag 3: not exported
            {"看不见", 0, false},                       // hidden: not exported
            {"日期", 0, true, TdxColumnKind::Date},
        };
        for (const ColSpec &c : cols) {
            TdxTreeListColumn *col = grid->addColumn(QString::fromUtf8(c.caption), c.kind);
            col->setTag(c.tag);
            col->setVisible(c.visible);
        }
        grid->column(0)->setBandIndex(0);
        grid->column(1)->setBandIndex(0);
        for (int i = 2; i < grid->columnCount(); ++i)
            grid->column(i)->setBandIndex(1);
        grid->column(2)->setDisplayFormat(QStringLiteral("0.00"));

        auto row = [&](TdxTreeListNode *n, const QVariantList &v) {
            for (int i = 0; i < v.size(); ++i)
                n->setValue(i, v[i]);
            return n;
        };
        TdxTreeListNode *a = row(grid->add(), {QStringLiteral("螺纹钢"), QStringLiteral("10"), 3.456,
                                               QStringLiteral("好"), QDateTime(QDate(2024, 3, 2), QTime(10, 30)),
                                               QStringLiteral("x"), QStringLiteral("y"), QDate(2024, 3, 1)});
        row(a->addChild(),
            {QStringLiteral("螺纹钢-子"), QStringLiteral(" "), 2.0, QString(), QStringLiteral("2024-03-05 08:00:00")});
        TdxTreeListNode *b =
            row(grid->add(), {QStringLiteral("水泥"), 2.5, QStringLiteral("1,000.5"), QString(), QString()});
        b->setFlagged(true);
    }
};

} // namespace

TEST(ExcelExport, StagingTableFollowsTheColumnRulesAndAddsTotals)
{
    StockGrid g;
    TExportToExcel e;
    ASSERT_TRUE(e.BuildGridTable(g.grid));
    EXPECT_EQ(e.Title(), QStringLiteral("单价分析查询"));
    EXPECT_EQ(e.Headers(),
              (QStringList{QStringLiteral("材料-名称"), QStringLiteral("材料-数量"), QStringLiteral("单价"),
                           QStringLiteral("综合评价"), QStringLiteral("修改时间"), QStringLiteral("日期")}));
    EXPECT_EQ(e.NumericFields(), (std::vector<bool>{false, true, true, false, false, false}));
    TDataSet &t = e.Table();
    ASSERT_EQ(t.FieldCount(), 7); // plus "TAG"
    EXPECT_EQ(t.FieldDefs().back().Name, QStringLiteral("TAG"));
    ASSERT_EQ(t.RecordCount(), 4); // parent, child, second row, totals

    t.First(); // depth first: the child follows its parent
    EXPECT_EQ(t.Fields(0).AsString(), QStringLiteral("螺纹钢"));
    EXPECT_DOUBLE_EQ(t.Fields(1).AsFloat(), 10);
    EXPECT_DOUBLE_EQ(t.Fields(2).AsFloat(), 3.46); // as the currency column shows it
    EXPECT_EQ(t.Fields(4).AsDateTime(), QDateTime(QDate(2024, 3, 2), QTime(10, 30)));
    EXPECT_EQ(t.Fields(5).AsDateTime().date(), QDate(2024, 3, 1));
    EXPECT_DOUBLE_EQ(t.Fields(6).AsFloat(), 0);
    t.Next();
    EXPECT_EQ(t.Fields(0).AsString(), QStringLiteral("螺纹钢-子"));
    EXPECT_TRUE(t.Fields(1).IsNull());                                              // blank text stays empty
    EXPECT_EQ(t.Fields(4).AsDateTime(), QDateTime(QDate(2024, 3, 5), QTime(8, 0))); // a date written as text
    t.Next();
    EXPECT_DOUBLE_EQ(t.Fields(2).AsFloat(), 1000.5);
    EXPECT_DOUBLE_EQ(t.Fields(6).AsFloat(), 1); // flagged row
    t.Next();
    EXPECT_EQ(t.Fields(0).AsString(), QStringLiteral("合计"));
    EXPECT_DOUBLE_EQ(t.Fields(1).AsFloat(), 12.5);
    EXPECT_TRUE(t.Fields(2).IsNull()); // unit prices added up mean nothing: no total under 单价
    EXPECT_TRUE(t.Fields(4).IsNull()); // dates are never summed
    EXPECT_TRUE(t.Fields(5).IsNull());
    EXPECT_TRUE(t.Fields(6).IsNull());

    // A numeric first field gets no "合计" and no sum.
    TExcelUntitledForm form;
    TdxTreeList grid(&form);
    grid.addColumn(QStringLiteral("金额"));
    grid.addColumn(QStringLiteral("数量"));
    for (double v : {1.0, 2.0}) {
        TdxTreeListNode *n = grid.add();
        n->setValue(0, v);
        n->setValue(1, v * 10);
    }
    TExportToExcel e2;
    ASSERT_TRUE(e2.BuildGridTable(&grid));
    EXPECT_TRUE(e2.Title().isEmpty());
    e2.Table().Last();
    EXPECT_TRUE(e2.Table().Fields(0).IsNull());
    EXPECT_DOUBLE_EQ(e2.Table().Fields(1).AsFloat(), 30);

    // No rows: nothing to export.
    TdxTreeList empty(&form);
    empty.addColumn(QStringLiteral("名称"));
    TExportToExcel e3;
    QTemporaryDir dir;
    EXPECT_FALSE(e3.ExportGrid(dir.filePath(QStringLiteral("e.xlsx")), &empty));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("e.xlsx"))));
}

TEST(ExcelExport, WorkbookLayout)
{
    StockGrid g;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.xlsx"));
    TExportToExcel e;
    ASSERT_TRUE(e.ExportGrid(file, g.grid)) << e.LastError().toStdString();
    sheet::Workbook book;
    QString error;
    ASSERT_TRUE(sheet::ReadWorkbook(file, book, &error)) << error.toStdString();
    const sheet::Sheet &s = *book.active();
    // Title over A1 to the column numbered field count + 1 (6 fields + TAG = 7, + 1: H).
    EXPECT_EQ(s.text(0, 0), QStringLiteral("单价分析查询"));
    ASSERT_EQ(s.merges.size(), 1u);
    EXPECT_EQ(s.merges[0], (sheet::Range{0, 0, 0, 7}));
    const sheet::CellStyle &title = s.style(s.cell(0, 0));
    EXPECT_TRUE(title.bold);
    EXPECT_DOUBLE_EQ(title.fontSize, 26);
    EXPECT_EQ(title.fontName, TExportToExcel::TitleFontName());
    EXPECT_EQ(title.hAlign, sheet::HAlign::Center);
    // Headers in row 2, data from row 3, no "TAG" column; rows 21 high, columns 14 wide.
    EXPECT_EQ(s.text(1, 0), QStringLiteral("材料-名称"));
    EXPECT_EQ(s.text(1, 5), QStringLiteral("日期"));
    EXPECT_TRUE(s.text(1, 6).isEmpty());
    EXPECT_EQ(s.text(2, 0), QStringLiteral("螺纹钢"));
    EXPECT_EQ(s.cell(2, 5).type, sheet::CellType::Date);
    EXPECT_DOUBLE_EQ(s.rowHeights.at(1), 21);
    EXPECT_DOUBLE_EQ(s.rowHeights.at(5), 21);
    EXPECT_NEAR(s.columnWidths.at(5), 14, 1);
    // Numbers in "#,##0.00"; the flagged row bold red, the totals row not.
    const sheet::CellStyle &n = s.style(s.cell(2, 1));
    EXPECT_EQ(n.numberFormat, QStringLiteral("#,##0.00"));
    EXPECT_FALSE(n.bold);
    const sheet::CellStyle &flaggedText = s.style(s.cell(4, 0)), &flaggedNumber = s.style(s.cell(4, 2));
    EXPECT_TRUE(flaggedText.bold && flaggedText.hasColor && flaggedText.color == 0xFF0000u);
    EXPECT_TRUE(flaggedNumber.bold && flaggedNumber.hasColor &&
                flaggedNumber.numberFormat == QStringLiteral("#,##0.00"));
    EXPECT_EQ(s.text(5, 0), QStringLiteral("合计"));
    EXPECT_FALSE(s.style(s.cell(5, 1)).bold);

    // 26 exported columns + TAG = 27 fields: the title ends in column AB.
    TPriceAnalysisForm form;
    TdxTreeList wide(&form);
    for (int c = 0; c < 26; ++c)
        wide.addColumn(QStringLiteral("列%1").arg(c));
    wide.add()->setValue(0, QStringLiteral("x"));
    TExportToExcel w;
    ASSERT_TRUE(w.ExportGrid(file, &wide));
    ASSERT_TRUE(sheet::ReadWorkbook(file, book, &error));
    ASSERT_EQ(book.active()->merges.size(), 1u);
    EXPECT_EQ(sheet::ColumnName(book.active()->merges[0].col2), QStringLiteral("AB"));
}

// Date columns reach the workbook as dates and stay out of the totals, whatever marks them as dates: a date
// column, the date-time sort tag, or only their values (a list's "日期"; "付款日期" holds "款" as money captions do).
TEST(ExcelExport, DateColumnsStayDatesAndAreNeverSummed)
{
    TPriceAnalysisForm form;
    TdxTreeList grid(&form);
    grid.addColumn(QStringLiteral("单据编号"));
    grid.addColumn(QStringLiteral("日期"));
    grid.addColumn(QStringLiteral("付款日期"));
    grid.addColumn(QStringLiteral("修改时间"))->setTag(2);
    grid.addColumn(QStringLiteral("金额"));
    grid.addColumn(QStringLiteral("到货时间"))->setTag(2); // one value is no date: kept as text
    const QDateTime when(QDate(2026, 12, 14), QTime(9, 15));
    for (int i = 0; i < 2; ++i) {
        TdxTreeListNode *n = grid.add();
        n->setValues({QStringLiteral("LL%1").arg(i), when.addDays(i), when.date().addDays(i),
                      when.addDays(i).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), 100.0 * (i + 1),
                      i == 0 ? QStringLiteral("2026-12-20") : QStringLiteral("待定")});
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("dates.xlsx"));
    TExportToExcel e;
    ASSERT_TRUE(e.ExportGrid(file, &grid)) << e.LastError().toStdString();
    EXPECT_EQ(e.NumericFields(), (std::vector<bool>{false, false, false, false, true, false}));
    sheet::Workbook book;
    QString error;
    ASSERT_TRUE(sheet::ReadWorkbook(file, book, &error)) << error.toStdString();
    const sheet::Sheet &s = *book.active();
    for (int row : {2, 3})
        for (int col : {1, 2, 3}) {
            SCOPED_TRACE(QStringLiteral("%1,%2").arg(row).arg(col).toStdString());
            ASSERT_EQ(s.cell(row, col).type, sheet::CellType::Date);
            EXPECT_EQ(s.cell(row, col).dateTime().date(), when.date().addDays(row - 2));
        }
    EXPECT_EQ(s.cell(2, 1).dateTime(), when);
    EXPECT_EQ(s.text(2, 5), QStringLiteral("2026-12-20"));
    EXPECT_EQ(s.text(3, 5), QStringLiteral("待定"));
    // the totals row: "合计", the amount summed, the dates empty
    EXPECT_EQ(s.text(4, 0), QStringLiteral("合计"));
    EXPECT_DOUBLE_EQ(s.cell(4, 4).number, 300);
    for (int col : {1, 2, 3})
        EXPECT_EQ(s.cell(4, col).type, sheet::CellType::Empty) << col;
}

TEST(ExcelExport, RowsOfOneValueAndDataSets)
{
    QTemporaryDir dir;
    TPriceAnalysisForm form;
    TdxTreeList grid(&form);
    grid.addColumn(QStringLiteral("批次"))->setTag(0);
    grid.addColumn(QStringLiteral("件数"))->setTag(1);
    grid.addColumn(QStringLiteral("备注"))->setTag(2);
    grid.column(2)->setVisible(false);
    const QStringList batches{QStringLiteral("A"), QStringLiteral(" B "), QStringLiteral("A")};
    const QStringList counts{QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("x")};
    for (int i = 0; i < 3; ++i) {
        TdxTreeListNode *n = grid.add();
        n->setValue(0, batches[i]);
        n->setValue(1, counts[i]);
        n->setValue(2, QStringLiteral("备注%1").arg(i));
        n->addChild()->setValue(0, QStringLiteral("A")); // child rows are not considered
    }
    TExportToExcel e;
    ASSERT_TRUE(e.BuildTreeListRowsTable(&grid, QStringLiteral("A"), 0));
    TDataSet &t = e.Table();
    ASSERT_EQ(t.RecordCount(), 2);
    t.First();
    EXPECT_EQ(t.Fields(1).AsInteger(), 3);
    EXPECT_EQ(t.Fields(2).AsString(), QStringLiteral("备注0"));
    // A column the user's rights withhold is not exported, though its tag asks for hidden columns.
    grid.column(2)->setWithheld(true);
    TExportToExcel withheld;
    ASSERT_TRUE(withheld.BuildTreeListRowsTable(&grid, QStringLiteral("A"), 0));
    EXPECT_EQ(withheld.Table().FieldCount(), t.FieldCount() - 1);
    grid.column(2)->setWithheld(false);
    t.Next();
    EXPECT_TRUE(t.Fields(1).IsNull()); // "x" is no integer
    EXPECT_FALSE(e.BuildTreeListRowsTable(&grid, QStringLiteral("C"), 0));
    ASSERT_TRUE(e.ExportTreeListRows(dir.filePath(QStringLiteral("b.xlsx")), &grid, QStringLiteral("B"), 0));

    // A dataset: every field, headers in row 1, the caller's cursor kept.
    TDataSet ds;
    ds.AddField(QStringLiteral("名称"), TFieldType::String, 50);
    ds.AddField(QStringLiteral("金额"), TFieldType::Float);
    ds.AddField(QStringLiteral("日期"), TFieldType::DateTime);
    ds.AddField(QStringLiteral("TAG"), TFieldType::Integer);
    ds.CreateDataSet();
    ds.AppendRecord({QStringLiteral("甲"), 1234.5, QDateTime(QDate(2023, 1, 2), QTime(8, 30)), 1});
    ds.AppendRecord({QStringLiteral("乙"), QVariant(), QVariant(), 0});
    ds.First();
    ds.Next();
    const QString file = dir.filePath(QStringLiteral("ds.xlsx"));
    TExportToExcel d;
    ASSERT_TRUE(d.ExportDataSet(file, &ds));
    EXPECT_EQ(ds.Fields(0).AsString(), QStringLiteral("乙"));
    sheet::Workbook book;
    ASSERT_TRUE(sheet::ReadWorkbook(file, book, nullptr));
    const sheet::Sheet &s = *book.active();
    EXPECT_TRUE(s.merges.empty());
    EXPECT_EQ(s.text(0, 0), QStringLiteral("名称"));
    EXPECT_EQ(s.text(0, 3), QStringLiteral("TAG"));
    EXPECT_EQ(s.text(1, 0), QStringLiteral("甲"));
    EXPECT_DOUBLE_EQ(s.cell(1, 1).number, 1234.5);
    EXPECT_EQ(s.text(1, 2), QStringLiteral("2023-01-02 08:30:00"));
    EXPECT_TRUE(s.style(s.cell(1, 0)).bold); // "TAG" = 1
    EXPECT_FALSE(s.style(s.cell(2, 0)).bold);
    EXPECT_EQ(s.rowCount(), 3);
    EXPECT_FALSE(d.ExportDataSet(file, nullptr));
}

TEST(ExcelExport, EntriesAskForTheFileAndReportTheResult)
{
    QTemporaryDir dir;
    StockGrid g;
    const struct {
        const char *chosen;  // "" = dialog cancelled
        const char *written; // "" = nothing written
        const char *message; // "" = no message
    } cases[] = {
        {"a.xlsx", "a.xlsx", "导出成功"},
        {"b.XLS", "b.xlsx", "文件已保存为"},
        {"c.txt", "", "扩展名为.xlsx"},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        TScriptedPresenterScope ui;
        if (*c.chosen)
            ui->QueueFile(dir.filePath(QString::fromLatin1(c.chosen)));
        else
            ui->QueueFileCancel();
        EXPECT_EQ(ExportGridToExcel(g.grid), *c.written != 0) << c.chosen;
        if (*c.written) {
            EXPECT_TRUE(QFile::exists(dir.filePath(QString::fromLatin1(c.written)))) << c.chosen;
        }
        const auto boxes = ui->OfKind(TMessageKind::Hint);
        if (*c.message) {
            ASSERT_EQ(boxes.size(), 1) << c.chosen;
            EXPECT_TRUE(boxes[0].text().contains(QString::fromUtf8(c.message))) << c.chosen;
        } else {
            EXPECT_TRUE(boxes.isEmpty()) << c.chosen;
        }
        // The save dialog proposes the title as an .xlsx name.
        const auto files = ui->OfKind(TMessageKind::SaveFile);
        ASSERT_EQ(files.size(), 1);
        EXPECT_EQ(files[0].request.value, QStringLiteral("单价分析查询.xlsx"));
        EXPECT_EQ(files[0].request.defaultExt, QStringLiteral("xlsx"));
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("b.XLS"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("c.txt"))));

    // A failing writer reports its error; a cancelled export leaves no file.
    {
        TScriptedPresenterScope ui;
        ui->QueueFile(dir.filePath(QStringLiteral("missing/x.xlsx")));
        EXPECT_FALSE(ExportGridToExcel(g.grid));
        ASSERT_EQ(ui->OfKind(TMessageKind::Error).size(), 1);
        EXPECT_TRUE(ui->OfKind(TMessageKind::Error)[0].text().contains(QStringLiteral("写入Excel文件失败")));
    }
    TExportToExcel e;
    e.OnProgress = [](qint64, qint64) { return false; };
    TdxTreeList big(&g.form);
    big.addColumn(QStringLiteral("数量"));
    for (int i = 0; i < 3000; ++i)
        big.add()->setValue(0, i);
    EXPECT_FALSE(e.ExportGrid(dir.filePath(QStringLiteral("big.xlsx")), &big));
    EXPECT_TRUE(e.Cancelled());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("big.xlsx"))));
}

#include "ExcelExportTest.moc"

// The columns an export writes are the user's choice for the grid, kept per user: his order, without the ones he
// switched off; another user's export of the same grid is untouched; a column the grid gained since comes last; a
// choice of nothing is refused.
TEST(ExcelExport, TheChosenColumnsInTheChosenOrderPerUser)
{
    QTemporaryDir appDir;
    SetAppDir(appDir.path());
    QString user = QStringLiteral("zhangsan");
    SetExportColumnsUser([&user] { return user; });
    StockGrid g;
    g.form.setObjectName(QStringLiteral("PriceAnalysisForm"));
    g.grid->setObjectName(QStringLiteral("tlStock"));
    const auto headers = [&g] {
        TExportToExcel e;
        EXPECT_TRUE(e.BuildGridTable(g.grid));
        return e.Headers();
    };
    const QStringList all{QStringLiteral("材料-名称"), QStringLiteral("材料-数量"), QStringLiteral("单价"),
                          QStringLiteral("综合评价"),  QStringLiteral("修改时间"),  QStringLiteral("日期")};
    EXPECT_EQ(headers(), all);

    // 单价 first, 综合评价 off
    QList<TExportColumn> columns = ExportColumns(g.grid);
    ASSERT_EQ(columns.size(), all.size());
    columns.move(2, 0);
    columns[3].On = false;
    ASSERT_TRUE(SaveExportColumns(g.grid, columns));
    const QStringList chosen{QStringLiteral("单价"), QStringLiteral("材料-名称"), QStringLiteral("材料-数量"),
                             QStringLiteral("修改时间"), QStringLiteral("日期")};
    EXPECT_EQ(headers(), chosen);
    {
        TExportToExcel e;
        ASSERT_TRUE(e.BuildGridTable(g.grid));
        e.Table().First();
        EXPECT_DOUBLE_EQ(e.Table().Fields(0).AsFloat(), 3.46); // the values follow their columns
        EXPECT_EQ(e.Table().Fields(1).AsString(), QStringLiteral("螺纹钢"));
    }

    user = QStringLiteral("lisi");
    EXPECT_EQ(headers(), all);
    user = QStringLiteral("zhangsan");
    EXPECT_EQ(headers(), chosen);

    // a column the grid gained follows the chosen ones
    TdxTreeListColumn *added = g.grid->addColumn(QStringLiteral("备注"));
    added->setBandIndex(1);
    EXPECT_EQ(headers(), chosen + QStringList{QStringLiteral("备注")});

    // nothing to export is not kept
    columns = ExportColumns(g.grid);
    for (TExportColumn &c : columns)
        c.On = false;
    EXPECT_FALSE(SaveExportColumns(g.grid, columns));
    EXPECT_EQ(headers(), chosen + QStringList{QStringLiteral("备注")});

    SetExportColumnsUser({});
    SetAppDir(QString());
}
