#include "platform/core/MessagePresenter.h"
#include "platform/core/ModalRunner.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "platform/sheet/SheetReader.h"
#include "platform/sheet/XlsxWriter.h"
#include "support/SofficeHelper.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/ImportExcelDlg.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::toolkit;

namespace {

// A workbook file of text rows ("" = empty cell) written with the sheet writer.
QString WriteRows(const QTemporaryDir &dir, const QString &name, const std::vector<QStringList> &rows)
{
    sheet::Workbook book;
    sheet::Sheet &s = book.addSheet(QStringLiteral("Sheet1"));
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < rows[size_t(r)].size(); ++c)
            if (!rows[size_t(r)][c].isEmpty())
                s.setCell(r, c, sheet::Cell::fromText(rows[size_t(r)][c]));
    const QString path = dir.filePath(name);
    EXPECT_TRUE(sheet::SaveXlsx(book, path));
    return path;
}

// The target dataset of most cases: name (required), quantity, remark.
void MakeTarget(TDataSet &ds)
{
    ds.AddField(QStringLiteral("名称"), TFieldType::String, 50);
    ds.AddField(QStringLiteral("数量"), TFieldType::Float);
    ds.AddField(QStringLiteral("备注"), TFieldType::Memo);
    ds.CreateDataSet();
}

// Chooses field (by name, "" = the empty entry) for a data column, as the user does: click a cell, pick.
void Assign(TImportExcelForm &f, int column, const QString &field)
{
    f.cxSpreadSheetClick(0, column);
    f.FieldChooser()->setCurrentIndex(field.isEmpty() ? 0 : f.FieldChooser()->findText(field));
}

} // namespace

TEST(ExcelImport, MappingSheetChooserAndMarkers)
{
    TDataSet ds;
    MakeTarget(ds);
    TImportExcelForm f(&ds);
    f.Prepare(1, {}, {QStringLiteral("名称")});
    f.resize(900, 600);
    f.show();
    QTableWidget *m = f.MappingSheet();
    ASSERT_EQ(m->rowCount(), 4);
    EXPECT_EQ(m->item(0, 0)->text(), QStringLiteral("字段名"));
    EXPECT_EQ(m->item(0, 1)->text(), QStringLiteral("列号"));
    EXPECT_EQ(m->item(2, 0)->text(), QStringLiteral("数量"));
    for (int r = 1; r < 4; ++r)
        EXPECT_EQ(m->item(r, 1)->text(), QStringLiteral("-1"));
    EXPECT_NE(m->item(1, 0)->background(), m->item(2, 0)->background()); // required field shaded
    EXPECT_EQ(m->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(f.PresetColumns(), (QList<int>{1, 2, 3}));
    EXPECT_EQ(f.FieldChooser()->count(), 4);
    EXPECT_TRUE(f.FieldChooser()->itemText(0).isEmpty());

    // The chooser lies over the clicked cell.
    f.cxSpreadSheetClick(2, 3);
    EXPECT_TRUE(f.FieldChooser()->isVisible());
    EXPECT_EQ(f.FieldChooser()->geometry(), f.DataBook()->visualRect(f.DataBook()->model()->index(2, 3)));

    Assign(f, 3, QStringLiteral("数量"));
    EXPECT_EQ(f.ColumnOfField(1), 3);
    QLineEdit *marker = f.ColumnMarker(3);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->objectName(), QStringLiteral("btn3"));
    EXPECT_EQ(marker->text(), QStringLiteral("数量"));
    EXPECT_TRUE(marker->isReadOnly());
    EXPECT_EQ(marker->x(), f.DataBook()->horizontalHeader()->sectionViewportPosition(3));

    // A second field for the same column takes it over; the empty entry clears it.
    Assign(f, 3, QStringLiteral("备注"));
    EXPECT_EQ(f.ColumnOfField(1), -1);
    EXPECT_EQ(f.ColumnOfField(2), 3);
    EXPECT_EQ(f.ColumnMarker(3)->text(), QStringLiteral("备注"));
    Assign(f, 5, QStringLiteral("名称"));
    Assign(f, 3, QString());
    EXPECT_EQ(f.ColumnOfField(2), -1);
    EXPECT_EQ(f.ColumnMarker(3), nullptr);
    EXPECT_EQ(f.ColumnOfField(0), 5);

    // Markers hide while their column is scrolled out to the left.
    f.DataBook()->horizontalScrollBar()->setValue(f.DataBook()->horizontalScrollBar()->maximum());
    EXPECT_FALSE(f.ColumnMarker(5)->isVisible());
    f.DataBook()->horizontalScrollBar()->setValue(0);
    EXPECT_TRUE(f.ColumnMarker(5)->isVisible());

    // A field given another column leaves no marker on its former one.
    Assign(f, 7, QStringLiteral("名称"));
    EXPECT_EQ(f.ColumnOfField(0), 7);
    EXPECT_EQ(f.ColumnMarker(5), nullptr);
    ASSERT_NE(f.ColumnMarker(7), nullptr);
    EXPECT_EQ(f.ColumnMarker(7)->text(), QStringLiteral("名称"));
}

// A cell's tooltip shows the cell's characters, markup in it included: the tip is shown as a tooltip shows it
// (as rich text when it looks like markup).
TEST(ExcelImport, ACellsTooltipShowsItsCharacters)
{
    QTemporaryDir dir;
    const QStringList cells = {QStringLiteral("<a href=\"http://example.invalid/\">点此</a>"),
                               QStringLiteral("<b>加粗</b> & 5 < 6"), QStringLiteral("普通文字")};
    const QString file = WriteRows(dir, QStringLiteral("cells.xlsx"), {cells});
    TDataSet ds;
    MakeTarget(ds);
    TImportExcelForm f(&ds);
    f.Prepare(1, {}, {});
    ASSERT_TRUE(f.OpenFile(file));
    for (int c = 0; c < cells.size(); ++c) {
        const QString tip = f.DataBook()->model()->data(f.DataBook()->model()->index(0, c), Qt::ToolTipRole).toString();
        QTextDocument shown;
        if (Qt::mightBeRichText(tip))
            shown.setHtml(tip);
        else
            shown.setPlainText(tip);
        EXPECT_EQ(shown.toPlainText(), cells[c]) << tip.toStdString();
    }
}

TEST(ExcelImport, ImportWalksRowsUntilTwentyOneBlankRows)
{
    QTemporaryDir dir;
    for (const int gap : {20, 21}) {
        std::vector<QStringList> rows{
            {QStringLiteral("名称"), QStringLiteral("数量"), QStringLiteral("备注")},
            {QStringLiteral("钢筋"), QStringLiteral("12.5"), QStringLiteral("第一行\n第二行")},
            {QString(), QStringLiteral("3"), QStringLiteral("没有名称的行")}};
        for (int i = 1; i < gap; ++i) // the nameless row above counts as skipped too
            rows.push_back({});
        rows.push_back({QStringLiteral("水泥"), QStringLiteral("7"), QString()});
        const QString file = WriteRows(dir, QStringLiteral("gap%1.xlsx").arg(gap), rows);

        TDataSet ds;
        MakeTarget(ds);
        TScriptedPresenterScope ui;
        int mode = 5;
        TModalHandlerScope modal([&](QDialog &d) {
            auto &f = static_cast<TImportExcelForm &>(d);
            EXPECT_EQ(f.windowTitle(), QStringLiteral("导入材料"));
            ASSERT_TRUE(f.OpenFile(file));
            Assign(f, 0, QStringLiteral("名称"));
            Assign(f, 1, QStringLiteral("数量"));
            Assign(f, 2, QStringLiteral("备注"));
            f.findChild<QAction *>(QStringLiteral("acGet"))->trigger();
        });
        EXPECT_EQ(ImportExcelData(mode, &ds, 0, QStringLiteral("导入材料"), {}, {QStringLiteral("名称")}), 1);
        EXPECT_EQ(mode, 0);
        const int expected = gap == 20 ? 2 : 1;
        ASSERT_EQ(ds.RecordCount(), expected) << gap;
        ds.First(); // the titles are no data
        EXPECT_EQ(ds.Fields(0).AsString(), QStringLiteral("钢筋"));
        EXPECT_DOUBLE_EQ(ds.Fields(1).AsFloat(), 12.5);
        EXPECT_EQ(ds.Fields(2).AsString(), QStringLiteral("第一行第二行"));
        if (gap == 20) {
            ds.Next();
            EXPECT_EQ(ds.Fields(0).AsString(), QStringLiteral("水泥"));
            EXPECT_DOUBLE_EQ(ds.Fields(1).AsFloat(), 7);
        }
        EXPECT_TRUE(ui->Messages().isEmpty());
    }
}

TEST(ExcelImport, RequiredFieldsFailedRowsAndBadFiles)
{
    QTemporaryDir dir;
    const QString file = WriteRows(dir, QStringLiteral("a.xlsx"),
                                   {{QStringLiteral("甲"), QStringLiteral("1")},
                                    {QStringLiteral("乙"), QStringLiteral("2")},
                                    {QStringLiteral("丙"), QStringLiteral("3")}});
    TDataSet ds;
    MakeTarget(ds);

    // A required field without a column: refused with the message, nothing appended, the dialog stays.
    {
        TScriptedPresenterScope ui;
        TImportExcelForm f(&ds);
        f.Prepare(0, {}, {QStringLiteral("名称")});
        ASSERT_TRUE(f.OpenFile(file));
        Assign(f, 1, QStringLiteral("数量"));
        f.acGetExecute();
        EXPECT_EQ(f.Result(), 2);
        EXPECT_TRUE(ds.IsEmpty());
        ASSERT_EQ(ui->Messages().size(), 1);
        EXPECT_EQ(ui->Last().text(), QStringLiteral("必添字段:名称未定义列,不能导入数据!"));
        EXPECT_EQ(ui->Last().kind(), TMessageKind::Hint);
        EXPECT_EQ(f.MappingSheet()->currentRow(), 1);
    }
    // Rows that cannot be stored: the user decides whether the rest stays.
    ds.OnBeforePost = [](TDataSet &d) {
        if (d.FieldByName(QStringLiteral("名称")).AsString() == QStringLiteral("乙"))
            throw EDataSetError(QStringLiteral("rejected"));
    };
    for (const int answer : {mrNo, mrYes}) {
        TScriptedPresenterScope ui;
        ui->QueueButton(answer);
        TImportExcelForm f(&ds);
        f.Prepare(0, {}, {});
        ASSERT_TRUE(f.OpenFile(file));
        Assign(f, 0, QStringLiteral("名称"));
        f.acGetExecute();
        ASSERT_EQ(ui->Messages().size(), 1);
        EXPECT_TRUE(ui->Last().text().contains(QStringLiteral("第2行"))) << ui->Last().text().toStdString();
        EXPECT_EQ(f.Result(), answer == mrNo ? 2 : 1);
        EXPECT_EQ(ds.RecordCount(), answer == mrNo ? 0 : 2);
    }
    ds.OnBeforePost = nullptr;

    // Bad files: the message of the dialog, and the book keeps what it showed.
    const struct {
        const char *name;
        QByteArray bytes;
    } bad[] = {
        {"empty.xls", {}},
        {"junk.xlsx", "PK\x03\x04 broken"},
    };
    TImportExcelForm f(&ds);
    f.Prepare(0, {}, {});
    ASSERT_TRUE(f.OpenFile(file));
    for (const auto &b : bad) {
        QFile out(dir.filePath(QString::fromLatin1(b.name)));
        out.open(QIODevice::WriteOnly);
        out.write(b.bytes);
        out.close();
        TScriptedPresenterScope ui;
        ui->QueueFile(out.fileName());
        f.acOpenExecute();
        ASSERT_EQ(ui->OfKind(TMessageKind::Error).size(), 1) << b.name;
        const auto &msg = ui->OfKind(TMessageKind::Error)[0];
        EXPECT_EQ(msg.caption(), QStringLiteral("导入错误：")) << b.name;
        EXPECT_TRUE(msg.text().startsWith(QStringLiteral("无效的Excel格式或文件正被其他程序使用中！"))) << b.name;
        EXPECT_EQ(f.Book().active()->text(2, 0), QStringLiteral("丙")) << b.name;
    }
}

TEST(ExcelImport, CsvThroughTheThirteenColumnsAndMaterialLines)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("m.csv"));
    {
        QFile out(csv);
        out.open(QIODevice::WriteOnly);
        out.write(
            QStringLiteral("分类ID,编码,材料名称,属性,品牌,单位,高价格,中价格,低价格,备注,厂商ID,厂商名称,产地,多余\r\n"
                           "3,\"001\",\"钢筋, 三级\",,,吨,4500.5,4400,4300,\"两行\n备注\",,某厂,河北,丢弃\r\n")
                .toUtf8());
    }
    std::unique_ptr<TDataSet> got;
    TModalHandlerScope modal([&](QDialog &d) {
        auto &f = static_cast<TImportExcelForm &>(d);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("数据导入")); // no caption given: the dialog's own title
        ASSERT_TRUE(f.OpenFile(csv));
        const sheet::Sheet &s = *f.Book().active();
        EXPECT_EQ(s.columnCount(), 14); // every column of the file: the mapping chooses
        EXPECT_EQ(s.text(1, 2), QStringLiteral("钢筋, 三级"));
        f.acPresetExecute(); // the material lines preset columns 0..9
        EXPECT_EQ(f.ColumnOfField(1), 1);
        EXPECT_EQ(f.ColumnMarker(9)->text(), QStringLiteral("备注"));
        f.acGetExecute();
    });
    ImportMaterialsFromExcel([&](TDataSet *t) {
        got = std::make_unique<TDataSet>();
        got->CopyFrom(*t);
    });
    ASSERT_TRUE(got);
    ASSERT_EQ(got->FieldCount(), 10);
    EXPECT_EQ(got->FieldDefs()[3].Name, QStringLiteral("材料单位"));
    ASSERT_EQ(got->RecordCount(), 1); // its titles ("材料名称", "备注") are no material line
    got->Last();
    EXPECT_EQ(got->FieldByName(QStringLiteral("材料名称")).AsString(), QStringLiteral("001"));
    EXPECT_EQ(got->FieldByName(QStringLiteral("材料规格")).AsString(), QStringLiteral("钢筋, 三级"));
    EXPECT_EQ(got->FieldByName(QStringLiteral("材料单价")).AsString(), QStringLiteral("4300"));
    EXPECT_EQ(got->FieldByName(QStringLiteral("备注")).AsString(), QStringLiteral("两行备注"));

    // Leaving with "退出" hands nothing over.
    bool called = false;
    TModalHandlerScope quit([](QDialog &d) { d.findChild<QAction *>(QStringLiteral("acClose"))->trigger(); });
    ImportMaterialsFromExcel([&](TDataSet *) { called = true; });
    EXPECT_FALSE(called);
}

// A sheet whose first row names the fields is mapped by its titles and the titles are not imported; a cell
// that is no number for a numeric field refuses its row (reported with the row); "导入数据" with no column
// mapped says so and keeps the dialog open; a CSV file is read with its own columns, whatever they hold.
TEST(ExcelImport, TitlesMapColumnsNumbersMustBeNumbersAndNothingMappedIsSaid)
{
    QTemporaryDir dir;
    const QString file = WriteRows(dir, QStringLiteral("titled.xlsx"),
                                   {{QStringLiteral("数量"), QStringLiteral("说明"), QStringLiteral("名称")},
                                    {QStringLiteral("12"), QStringLiteral("x"), QStringLiteral("钢筋")},
                                    {QStringLiteral("abc"), QString(), QStringLiteral("水泥")},
                                    {QStringLiteral("3"), QString(), QStringLiteral("砖")}});
    TDataSet ds;
    MakeTarget(ds);
    {
        TScriptedPresenterScope ui;
        ui->QueueButton(mrYes); // keep the rows that could be read
        TImportExcelForm f(&ds);
        f.Prepare(0, {}, {QStringLiteral("名称")});
        f.resize(900, 600);
        f.show();
        ASSERT_TRUE(f.OpenFile(file));
        EXPECT_EQ(f.ColumnOfField(0), 2);
        EXPECT_EQ(f.ColumnOfField(1), 0);
        EXPECT_EQ(f.ColumnOfField(2), -1); // "说明" names no field
        ASSERT_NE(f.ColumnMarker(2), nullptr);
        EXPECT_EQ(f.ColumnMarker(2)->text(), QStringLiteral("名称"));
        EXPECT_TRUE(f.IsTitleRow(0));
        EXPECT_FALSE(f.IsTitleRow(1));
        f.acGetExecute();
        ASSERT_EQ(ui->OfKind(TMessageKind::Ask).size(), 1);
        EXPECT_TRUE(ui->Last().text().contains(QStringLiteral("第3行“数量”的“abc”不是数字")))
            << ui->Last().text().toStdString();
        EXPECT_EQ(f.Result(), 1);
        ASSERT_EQ(ds.RecordCount(), 2);
        ds.First();
        EXPECT_EQ(ds.Fields(0).AsString(), QStringLiteral("钢筋"));
        EXPECT_DOUBLE_EQ(ds.Fields(1).AsFloat(), 12);
        ds.Next();
        EXPECT_EQ(ds.Fields(0).AsString(), QStringLiteral("砖"));
        EXPECT_DOUBLE_EQ(ds.Fields(1).AsFloat(), 3);
    }
    // nothing mapped: said, nothing imported, the dialog stays
    const QString plain = WriteRows(dir, QStringLiteral("plain.xlsx"), {{QStringLiteral("甲"), QStringLiteral("1")}});
    {
        TDataSet empty;
        MakeTarget(empty);
        TScriptedPresenterScope ui;
        TImportExcelForm f(&empty);
        f.Prepare(0, {}, {});
        ASSERT_TRUE(f.OpenFile(plain));
        f.acGetExecute();
        ASSERT_EQ(ui->Messages().size(), 1);
        EXPECT_TRUE(ui->Last().text().startsWith(QStringLiteral("没有字段对应到Excel列")))
            << ui->Last().text().toStdString();
        EXPECT_EQ(f.Result(), 2);
        EXPECT_TRUE(empty.IsEmpty());
    }
    // a CSV file keeps its own columns; its titles map them; a price that is no number is its row's fault
    const QString csv = dir.filePath(QStringLiteral("prices.csv"));
    {
        QFile out(csv);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QStringLiteral("名称,备注,数量\n钢,一级,1.5\n砖,,贵\n").toUtf8());
    }
    TDataSet fromCsv;
    MakeTarget(fromCsv);
    TScriptedPresenterScope ui;
    ui->QueueButton(mrYes);
    TImportExcelForm f(&fromCsv);
    f.Prepare(0, {}, {});
    ASSERT_TRUE(f.OpenFile(csv));
    EXPECT_TRUE(ui->OfKind(TMessageKind::Error).isEmpty());
    EXPECT_EQ(f.ColumnOfField(0), 0);
    EXPECT_EQ(f.ColumnOfField(1), 2);
    EXPECT_EQ(f.ColumnOfField(2), 1);
    f.acGetExecute();
    ASSERT_EQ(fromCsv.RecordCount(), 1);
    fromCsv.First();
    EXPECT_EQ(fromCsv.Fields(0).AsString(), QStringLiteral("钢"));
    EXPECT_DOUBLE_EQ(fromCsv.Fields(1).AsFloat(), 1.5);
    EXPECT_EQ(fromCsv.Fields(2).AsString(), QStringLiteral("一级"));
    EXPECT_TRUE(ui->Last().text().contains(QStringLiteral("第3行")));
}

// A grid exported to .xlsx and imported back through the dialog gives the same values; the office suite
// reads the same file.
TEST(ExcelImport, ExportedGridComesBackUnchanged)
{
    QWidget form;
    TdxTreeList grid(&form);
    grid.addColumn(QStringLiteral("材料名称"));
    grid.addColumn(QStringLiteral("数量"));
    grid.addColumn(QStringLiteral("入库日期"), TdxColumnKind::Date);
    const struct {
        const char *name;
        double qty;
        QDate date;
    } rows[] = {
        {"螺纹钢 HRB400 Φ25", 1234567.891, {2024, 2, 29}},
        {"商品混凝土（C30）", -0.5, {1999, 12, 31}},
        {"镀锌管\"DN50\", 3米", 0.001, {2030, 1, 1}},
    };
    for (const auto &r : rows) {
        TdxTreeListNode *n = grid.add();
        n->setValue(0, QString::fromUtf8(r.name));
        n->setValue(1, r.qty);
        n->setValue(2, r.date);
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("往返.xlsx"));
    TExportToExcel e;
    ASSERT_TRUE(e.ExportGrid(file, &grid));

    TDataSet ds;
    ds.AddField(QStringLiteral("名称"), TFieldType::String, 100);
    ds.AddField(QStringLiteral("数量"), TFieldType::Float);
    ds.AddField(QStringLiteral("日期"), TFieldType::DateTime);
    ds.CreateDataSet();
    TModalHandlerScope modal([&](QDialog &d) {
        auto &f = static_cast<TImportExcelForm &>(d);
        ASSERT_TRUE(f.OpenFile(file));
        Assign(f, 0, QStringLiteral("名称"));
        Assign(f, 1, QStringLiteral("数量"));
        Assign(f, 2, QStringLiteral("日期"));
        f.acGetExecute();
    });
    int mode = 0;
    ASSERT_EQ(ImportExcelData(mode, &ds, 0, QStringLiteral("数据导入"), {}, {QStringLiteral("日期")}), 1);
    // The three rows: the empty first row and the totals row have no date, and the column headers name a field
    // ("数量"), so they are titles, not data.
    ASSERT_EQ(ds.RecordCount(), 3);
    ds.First();
    for (const auto &r : rows) {
        EXPECT_EQ(ds.Fields(0).AsString(), QString::fromUtf8(r.name));
        EXPECT_DOUBLE_EQ(ds.Fields(1).AsFloat(), r.qty);
        EXPECT_EQ(ds.Fields(2).AsDateTime(), QDateTime(r.date, QTime(0, 0)));
        ds.Next();
    }

    QDir().mkpath(dir.filePath(QStringLiteral("csv")));
    const QString csv =
        sheettest::SofficeConvert(file, sheettest::CsvUtf8Target(), dir.filePath(QStringLiteral("csv")));
    ASSERT_FALSE(csv.isEmpty());
    sheet::Workbook back;
    ASSERT_TRUE(sheet::ReadWorkbook(csv, back, nullptr));
    const sheet::Sheet &s = *back.active();
    EXPECT_EQ(s.text(2, 0), QString::fromUtf8(rows[0].name));
    EXPECT_EQ(s.text(2, 1), QStringLiteral("1,234,567.89"));
    EXPECT_EQ(s.text(4, 0), QString::fromUtf8(rows[2].name));
    EXPECT_EQ(s.text(5, 0), QStringLiteral("合计"));
}
