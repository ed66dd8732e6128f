// Spreadsheets in and out through the windows a clerk uses: 材料管理's import and export, a document's line import.
#include "StockWalk.h"
#include "basedata/materials/MatManForm.h"
#include "basedata/organisation/EmployeeManForm.h"
#include "basedata/organisation/SuppliersManForm.h"
#include "document/DocModuleMan.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "platform/sheet/SheetReader.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/XlsxWriter.h"
#include "shell/AppBuilder.h"
#include "shell/BasicDataMan.h"
#include "shell/DecimalPlaces.h"
#include "stock/in/MatStorageFrm.h"
#include "stock/out/OutLibForm.h"
#include "support/ProgramFixtureExtras.h"
#include "support/SheetXml.h"
#include "toolkit/ImportExcelDlg.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>

using namespace senvara;
using namespace programtest;
using testenv::ProgramFixture;
using testenv::TestProgram;
using Seed = testenv::TestProgram::Seed;

namespace {

using testenv::WriteSheet;

void ImportThroughTheDialog(TestProgram &p, const QString &file)
{
    testenv::AnswerExcelImport(p, file);
}

// 导入Excel of the form's lines from the file, the import dialog worked as the user works it.
bool ImportLines(TestProgram &p, QWidget *form, const QString &file)
{
    ImportThroughTheDialog(p, file);
    return p.Click(form, QStringLiteral("导入Excel"));
}

// 领料出库 with a new document started (nullptr and a failure otherwise).
out::TOutLibForm *NewIssue(TestProgram &p)
{
    auto *form = p.OpenTab<out::TOutLibForm>(QStringLiteral("领料出库"));
    if (form && !p.Click(form, QStringLiteral("新增单据"))) {
        ADD_FAILURE() << "新增单据 refused";
        return nullptr;
    }
    return form;
}

// The numbers of the library's materials, in order.
QStringList Numbers(TestProgram &p)
{
    QStringList numbers;
    for (const QVariantList &row : p.Rows(QStringLiteral("SELECT RESNO FROM tbResource ORDER BY RESNO")))
        numbers << row[0].toString();
    return numbers;
}

int RowOf(platform::TdxTreeList *grid, int column, const QString &text)
{
    for (int r = 0; r < grid->count(); ++r)
        if (grid->item(r)->text(column) == text)
            return r;
    return -1;
}

// In 材料管理: materials imported with a reference price of 3980 show and export as 3980 however often the grid's
// menu was opened; then a .csv sheet of another column order.
void InTheLibrary(TestProgram &p, materials::TMatManForm &w, const QString &file, const QTemporaryDir &dir)
{
    materials::TMatManForm *library = &w;
    TestProgram::Choose(library->tlResIndex, library->tlResIndex->topNode());
    ImportThroughTheDialog(p, file);
    TestProgram::Choose(library->btnImportRes);
    EXPECT_DOUBLE_EQ(
        p.Value(QStringLiteral("SELECT PRICE FROM tbResource WHERE RESNO=?"), {QStringLiteral("GJ-101")}).toDouble(),
        3980);
    platform::TdxTreeList *grid = library->tlResource;
    const int price = TestProgram::Column(grid, QStringLiteral("参考价"));
    // "小数点设置" of the grid's menu, confirmed again and again (each time the settings are applied anew)
    p.AnswerAlways<shell::TDecimalPlacesForm>([](shell::TDecimalPlacesForm &d) { TestProgram::Press(d.btnOK); });
    QWidget *viewport = p.ViewOf(grid)->treeView()->viewport();
    for (int i = 0; i < 12; ++i) {
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), viewport->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(viewport, &menu);
        QMenu *popup = grid->popupMenu();
        ASSERT_NE(popup, nullptr);
        popup->close();
        QAction *decimals = nullptr;
        for (QAction *a : popup->actions())
            if (a->text() == QStringLiteral("小数点设置"))
                decimals = a;
        ASSERT_NE(decimals, nullptr);
        TestProgram::Choose(decimals);
    }
    const int row = RowOf(grid, TestProgram::Column(grid, QStringLiteral("编号")), QStringLiteral("GJ-101"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(grid->item(row)->text(price), QStringLiteral("3980"));
    EXPECT_EQ(grid->item(row)->number(price), 3980);

    const QString exported = dir.filePath(QStringLiteral("导出.xlsx"));
    p.Messages().QueueFile(exported);
    TestProgram::Choose(library->btnExportRes);
    platform::sheet::Workbook book;
    QString error;
    ASSERT_TRUE(platform::sheet::ReadWorkbook(exported, book, &error)) << error.toStdString();
    bool found = false;
    const platform::sheet::Sheet &s = *book.active();
    for (int r = 0; r < s.rowCount(); ++r)
        if (s.text(r, 0) == QStringLiteral("GJ-101")) {
            found = true;
            EXPECT_EQ(s.cell(r, price).number, 3980.0);
        }
    EXPECT_TRUE(found);

    // a CSV sheet whose columns stand in another order than the template's: its titles map them
    const QString csv = dir.filePath(QStringLiteral("材料.csv"));
    {
        QFile out(csv);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QStringLiteral("材料名称,材料单位,材料编号,材料参考价\n圆钢,吨,GJ-102,3875.5\n").toUtf8());
    }
    p.Messages().Clear();
    ImportThroughTheDialog(p, csv);
    TestProgram::Choose(library->btnImportRes);
    EXPECT_TRUE(p.Messages().OfKind(platform::TMessageKind::Error).isEmpty())
        << p.MessageTexts().join('|').toStdString();
    const QList<QVariantList> imported =
        p.Rows(QStringLiteral("SELECT NAME, UNT, PRICE FROM tbResource WHERE RESNO=?"), {QStringLiteral("GJ-102")});
    ASSERT_EQ(imported.size(), 1);
    EXPECT_EQ(imported[0][0].toString(), QStringLiteral("圆钢"));
    EXPECT_EQ(imported[0][1].toString(), QStringLiteral("吨"));
    EXPECT_DOUBLE_EQ(imported[0][2].toDouble(), 3875.5);
}

class ImportExport : public ProgramFixture {};

// Materials imported with a reference price of 3980 show and export as 3980 however often the grid's menu was
// opened (each opening applies the decimal settings again); a .csv sheet is read through the same mapping.
TEST_P(ImportExport, ImportedReferencePricesStayExactAndCsvFollowsTheMapping)
{
    TestProgram &p = app();
    QTemporaryDir dir;
    const QString file =
        WriteSheet(dir.filePath(QStringLiteral("材料.xlsx")),
                   {{QStringLiteral("材料编号"), QStringLiteral("材料类别"), QStringLiteral("材料名称"),
                     QStringLiteral("材料规格"), QStringLiteral("材料单位"), QStringLiteral("材料参考价"),
                     QStringLiteral("材料备注")},
                    {QStringLiteral("GJ-101"), QString(), QStringLiteral("盘螺"), QStringLiteral("HRB400 Φ10"),
                     QStringLiteral("吨"), 3980.0, QString()}});
    p.AnswerNext<materials::TMatManForm>([&](materials::TMatManForm &library) { InTheLibrary(p, library, file, dir); });
    ASSERT_TRUE(p.RunMain(QStringLiteral("材料库")));
    EXPECT_EQ(p.PendingDialogAnswers(), 0);
}

// 材料管理's import of a sheet whose first row is no title row of the fields' names: the user says what it is.
// Without titles (否) the first row is a material like the others; with titles of the sheet's own (是) it is not.
TEST_P(ImportExport, TheUserSaysWhetherTheFirstRowOfAMaterialSheetHoldsTitles)
{
    TestProgram &p = app();
    const struct {
        const char *what;
        QList<QVariantList> rows;
        int answer;
        QStringList imported;
    } cases[] = {
        {"no title row",
         {{QStringLiteral("GJ-201"), QString(), QStringLiteral("盘螺"), QStringLiteral("HRB400 Φ8"),
           QStringLiteral("吨"), 3900.0, QString()},
          {QStringLiteral("GJ-202"), QString(), QStringLiteral("盘螺"), QStringLiteral("HRB400 Φ10"),
           QStringLiteral("吨"), 3950.0, QString()}},
         platform::mrNo,
         {QStringLiteral("GJ-201"), QStringLiteral("GJ-202")}},
        {"titles of its own",
         {{QStringLiteral("编号"), QStringLiteral("类别"), QStringLiteral("名称"), QStringLiteral("规格"),
           QStringLiteral("单位"), QStringLiteral("参考价"), QStringLiteral("备注")},
          {QStringLiteral("GJ-203"), QString(), QStringLiteral("盘螺"), QStringLiteral("HRB400 Φ12"),
           QStringLiteral("吨"), 4000.0, QString()}},
         platform::mrYes,
         {QStringLiteral("GJ-203")}},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList before = Numbers(p);
        const QString file = WriteSheet(dir.filePath(QString::fromUtf8(c.what) + QStringLiteral(".xlsx")), c.rows);
        p.Messages().Clear();
        p.AnswerNext<materials::TMatManForm>([&](materials::TMatManForm &library) {
            TestProgram::Choose(library.tlResIndex, library.tlResIndex->topNode());
            // the columns in the template's order ("按默认列对应"): the sheet's first row names no field
            p.AnswerNext<toolkit::TImportExcelForm>([&](toolkit::TImportExcelForm &f) {
                ASSERT_TRUE(f.OpenFile(file));
                TestProgram::Choose(f.findChild<QAction *>(QStringLiteral("acPreset")));
                p.Messages().QueueButton(c.answer);
                TestProgram::Choose(f.findChild<QAction *>(QStringLiteral("acGet")));
            });
            TestProgram::Choose(library.btnImportRes);
        });
        ASSERT_TRUE(p.RunMain(QStringLiteral("材料库")));
        EXPECT_TRUE(p.Messages().HasText(QStringLiteral("是标题行吗？"))) << p.MessageTexts().join('|').toStdString();
        QStringList added = Numbers(p);
        for (const QString &no : before)
            added.removeOne(no);
        EXPECT_EQ(added.join(','), c.imported.join(',')) << "the title row is no material, row 1 of data is one";
    }
}

// 导入数据 while no field is mapped to a column of the sheet (its titles name no field): the dialog says how to map
// them and stays open; nothing is imported.
TEST_P(ImportExport, AnImportWithNothingMappedSaysHowToMap)
{
    TestProgram &p = app();
    QTemporaryDir dir;
    const QString file =
        WriteSheet(dir.filePath(QStringLiteral("无对应.xlsx")),
                   {{QStringLiteral("甲"), QStringLiteral("乙")}, {QStringLiteral("GJ-301"), QStringLiteral("盘螺")}});
    const QStringList before = Numbers(p);
    bool stayedOpen = false;
    p.Messages().Clear();
    p.AnswerNext<materials::TMatManForm>([&](materials::TMatManForm &library) {
        TestProgram::Choose(library.tlResIndex, library.tlResIndex->topNode());
        p.AnswerNext<toolkit::TImportExcelForm>([&](toolkit::TImportExcelForm &f) {
            ASSERT_TRUE(f.OpenFile(file));
            TestProgram::Choose(f.findChild<QAction *>(QStringLiteral("acGet")));
            stayedOpen = f.isVisible();
            f.reject();
        });
        TestProgram::Choose(library.btnImportRes);
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("材料库")));
    EXPECT_TRUE(p.Messages().HasText(
        QStringLiteral("没有字段对应到Excel列，请先点击Excel列的单元格选择字段，或点“按默认列对应”！")))
        << p.MessageTexts().join('|').toStdString();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(Numbers(p), before);
}

// 导入Excel of a document's lines from a sheet whose titles are the field names: one line per material, no red
// line made of the titles.
TEST_P(ImportExport, TheLineImportTakesNoTitleRowForALine)
{
    TestProgram &p = app();
    out::TOutLibForm *form = NewIssue(p);
    ASSERT_NE(form, nullptr);
    QTemporaryDir dir;
    const QString file = testenv::WriteRebarLineSheet(dir.filePath(QStringLiteral("明细.xlsx")));
    ASSERT_TRUE(ImportLines(p, form, file));
    platform::TdxTreeList *lines = form->LineGrid();
    const int number = TestProgram::Column(lines, QStringLiteral("材料编号"));
    QStringList numbers;
    for (int r = 0; r < lines->count(); ++r)
        if (!lines->item(r)->text(number).isEmpty())
            numbers << lines->item(r)->text(number);
    EXPECT_EQ(numbers, QStringList{Seed::Rebar}); // the titles made no line "材料编号"
}

// Line import: a quantity or price cell that is no number refuses its row, and the user reads its row and column
// (nothing comes in as 0); a remark longer than the line's column is cut where typing into the cell stops.
TEST_P(ImportExport, ImportedNumbersMustBeNumbersAndRemarksFitTheirCell)
{
    TestProgram &p = app();
    out::TOutLibForm *form = NewIssue(p);
    ASSERT_NE(form, nullptr);
    QString remark;
    for (int i = 0; i < 12; ++i)
        remark += QStringLiteral("一二三四五六七八九十");
    QTemporaryDir dir;
    const QString file = testenv::WriteLineSheet(
        dir.filePath(QStringLiteral("明细.xlsx")),
        {{Seed::Rebar, QStringLiteral("螺纹钢"), QStringLiteral("HRB400 Φ12"), QStringLiteral("吨"), QString(),
          QString(), Seed::Depot, 2.0, 4000.0, remark},
         {Seed::RoundBar, QStringLiteral("圆钢"), QStringLiteral("HPB300 Φ8"), QStringLiteral("吨"), QString(),
          QString(), Seed::Depot, QStringLiteral("abc"), 3900.0, QString()},
         {Seed::Cement, QStringLiteral("水泥"), QStringLiteral("P.O 42.5"), QStringLiteral("吨"), QString(), QString(),
          Seed::Depot, 1.0, QStringLiteral("四百五"), QString()}});
    p.Messages().Clear();
    p.Messages().QueueButton(platform::mrYes); // keep the rows that could be read
    ASSERT_TRUE(ImportLines(p, form, file));
    const QString asked = p.MessageTexts().join('|');
    EXPECT_TRUE(asked.contains(QStringLiteral("第3行“材料数量”的“abc”不是数字"))) << asked.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("第4行“材料单价”的“四百五”不是数字"))) << asked.toStdString();
    platform::TdxTreeList *lines = form->LineGrid();
    ASSERT_EQ(lines->count(), 1);
    EXPECT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("材料编号")), Seed::Rebar);
    EXPECT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("备注")), remark.left(50)); // the line table's width
}

// A sheet's number cell that holds no number (参考价 of 材料管理, 年龄 of 部门员工 and 供应商), or an age outside the
// 0 to 150 the dialogs take: the user reads its row and column, its row is left out and the others come in; nothing
// is stored as 0 for a wrong cell, and an empty cell stays an empty number.
TEST_P(ImportExport, ANumberCellThatHoldsNoNumberIsNamedAndItsRowLeftOut)
{
    TestProgram &p = app();
    const struct {
        const char *what;
        QList<QVariantList> rows;
        std::function<bool(TestProgram &)> import; // the window opened and its 导入Excel clicked
        QString said;
        QString stored; // SQL: the name and the number of each row imported, by name
        QList<QVariantList> expected;
    } cases[] = {
        {"材料参考价",
         {{QStringLiteral("材料编号"), QStringLiteral("材料类别"), QStringLiteral("材料名称"),
           QStringLiteral("材料规格"), QStringLiteral("材料单位"), QStringLiteral("材料参考价")},
          {QStringLiteral("GJ-401"), QString(), QStringLiteral("盘螺"), QStringLiteral("Φ6"), QStringLiteral("吨"),
           QStringLiteral("abc")},
          {QStringLiteral("GJ-402"), QString(), QStringLiteral("盘螺"), QStringLiteral("Φ8"), QStringLiteral("吨"),
           3900.5},
          {QStringLiteral("GJ-403"), QString(), QStringLiteral("盘螺"), QStringLiteral("Φ10"), QStringLiteral("吨"),
           QString()}},
         [](TestProgram &p) {
             p.AnswerNext<materials::TMatManForm>([](materials::TMatManForm &library) {
                 TestProgram::Choose(library.tlResIndex, library.tlResIndex->topNode());
                 TestProgram::Choose(library.btnImportRes);
             });
             return p.RunMain(QStringLiteral("材料库"));
         },
         QStringLiteral("第2行“材料参考价”的“abc”不是数字"),
         QStringLiteral("SELECT RESNO, PRICE FROM tbResource WHERE RESNO LIKE 'GJ-4%' ORDER BY RESNO"),
         {{QStringLiteral("GJ-402"), 3900.5}, {QStringLiteral("GJ-403"), 0.0}}},
        {"员工年龄",
         {{QStringLiteral("姓名"), QStringLiteral("职务"), QStringLiteral("性别"), QStringLiteral("年龄")},
          {QStringLiteral("周一"), QStringLiteral("保管员"), QStringLiteral("男"), QStringLiteral("abc")},
          {QStringLiteral("周二"), QStringLiteral("保管员"), QStringLiteral("女"), 35.0},
          {QStringLiteral("周三"), QStringLiteral("保管员"), QStringLiteral("男"), QStringLiteral("三十")},
          {QStringLiteral("周四"), QStringLiteral("保管员"), QStringLiteral("男"), QString()},
          {QStringLiteral("周五"), QStringLiteral("保管员"), QStringLiteral("男"), -5.0},
          {QStringLiteral("周六"), QStringLiteral("保管员"), QStringLiteral("女"), 151.0},
          {QStringLiteral("周日"), QStringLiteral("保管员"), QStringLiteral("女"), 150.0}},
         [](TestProgram &p) {
             p.AnswerNext<organisation::TEmployeeManForm>([](organisation::TEmployeeManForm &employees) {
                 TestProgram::Choose(employees.tlDepart, employees.tlDepart->topNode());
                 TestProgram::Choose(employees.acImport);
             });
             return p.RunMain(QStringLiteral("部门员工"));
         },
         QStringLiteral("第2行“年龄”的“abc”不是数字；第4行“年龄”的“三十”不是数字；第6行“年龄”的“-5”不是0到150之间的"
                        "整数；第7行“年龄”的“151”不是0到150之间的整数"),
         QStringLiteral("SELECT NAME, AGE FROM tbStaffIndex WHERE NAME LIKE '周%' ORDER BY COALESCE(AGE, 0)"),
         {{QStringLiteral("周四"), 0}, {QStringLiteral("周二"), 35}, {QStringLiteral("周日"), 150}}},
        {"供应商年龄",
         {{QStringLiteral("单位名称"), QStringLiteral("联系人"), QStringLiteral("年龄")},
          {QStringLiteral("甲建材商行"), QStringLiteral("钱五"), QStringLiteral("abc")},
          {QStringLiteral("乙建材商行"), QStringLiteral("钱六"), 41.0},
          {QStringLiteral("丙建材商行"), QStringLiteral("钱七"), -5.0}},
         [](TestProgram &p) { // the supplier window stays open beside the main window
             if (!p.RunMain(QStringLiteral("供应商")))
                 return false;
             auto *suppliers = qobject_cast<organisation::TSuppliersManForm *>(
                 p.Builder().BasicDataMan()->Form(shell::TBasicFormId::SuppliersManForm));
             if (!suppliers)
                 return false;
             TestProgram::Choose(suppliers->tlCategory, suppliers->tlCategory->topNode());
             TestProgram::Choose(suppliers->acImport);
             suppliers->close();
             return true;
         },
         QStringLiteral("第2行“年龄”的“abc”不是数字；第4行“年龄”的“-5”不是0到150之间的整数"),
         QStringLiteral("SELECT COMPANYNAME, AGE FROM tbSuppliers WHERE COMPANYNAME LIKE '%建材商行' ORDER BY AGE"),
         {{QStringLiteral("乙建材商行"), 41}}},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = WriteSheet(dir.filePath(QString::fromUtf8(c.what) + QStringLiteral(".xlsx")), c.rows);
        p.Messages().Clear();
        ImportThroughTheDialog(p, file);
        p.Messages().QueueButton(platform::mrYes); // keep the rows that could be read
        ASSERT_TRUE(c.import(p));
        EXPECT_EQ(p.PendingDialogAnswers(), 0);
        const QString said = p.MessageTexts().join('|');
        EXPECT_TRUE(said.contains(c.said)) << said.toStdString();
        const QList<QVariantList> stored = p.Rows(c.stored);
        ASSERT_EQ(stored.size(), c.expected.size()) << said.toStdString();
        for (int r = 0; r < stored.size(); ++r) {
            EXPECT_EQ(stored[r][0].toString(), c.expected[r][0].toString());
            EXPECT_DOUBLE_EQ(stored[r][1].toDouble(), c.expected[r][1].toDouble())
                << stored[r][0].toString().toStdString();
        }
    }
}

// A stock-in's lines imported from a sheet into a new document (its empty row taken) and saved: a depot written as text
// "0001" is the seeded depot and the lines are stored in it; a depot the sheet turned into the number 1, a depot that
// does not exist and a material the library does not have are refused by the save with the system's message, and
// nothing is stored.
TEST_P(ImportExport, ImportedLinesAreSavedOnlyIntoRealDepotsAndMaterials)
{
    TestProgram &p = app();
    auto *form = p.OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库"));
    ASSERT_NE(form, nullptr);
    const QString unknownDepot = QStringLiteral("选中的材料，仓库编号不存在，请重新选择仓库！");
    const struct {
        const char *what;
        QVariant depot;
        QString resNo, name;
        QString refusal; // empty: saved
    } cases[] = {
        {"depot as the number 1", 1.0, Seed::Rebar, QStringLiteral("螺纹钢"), unknownDepot},
        {"no such depot", QStringLiteral("0009"), Seed::Rebar, QStringLiteral("螺纹钢"), unknownDepot},
        {"no such material", Seed::Depot, QStringLiteral("GJ-999"), QStringLiteral("不锈钢板"),
         QStringLiteral("选中的材料，材料库不存在，请删除重新选择！")},
        {"depot as text 0001", Seed::Depot, Seed::Rebar, QStringLiteral("螺纹钢"), QString()},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
        const QString file =
            testenv::WriteLineSheet(dir.filePath(QStringLiteral("明细.xlsx")),
                                    {{c.resNo, c.name, QStringLiteral("HRB400 Φ12"), QStringLiteral("吨"),
                                      QStringLiteral("钢材"), QString(), c.depot, 2.0, 4000.0, QString()}});
        ASSERT_TRUE(ImportLines(p, form, file));
        // the empty row the new document starts with took the line
        ASSERT_EQ(form->LineGrid()->count(), 1);
        ASSERT_EQ(TestProgram::Cell(form->LineGrid(), 0, QStringLiteral("材料编号")), c.resNo);
        p.AnswerPicker(Seed::Supplier);
        TestProgram::Press(form->btnSupplier);
        p.Messages().Clear();
        ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
        if (!c.refusal.isEmpty()) {
            EXPECT_TRUE(p.Messages().HasText(c.refusal)) << p.MessageTexts().join('|').toStdString();
            EXPECT_FALSE(p.Messages().HasText(QStringLiteral("保存成功！")));
            EXPECT_EQ(form->EditStatus(), shell::esAdd); // the edit stays to be mended
            EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbInLib")).toInt(), 0);
            EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbInLibDetail")).toInt(), 0);
            EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbBatchStock")).toInt(), 0);
            ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
            continue;
        }
        ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
        const QList<QVariantList> lines = p.Rows(QStringLiteral("SELECT LIBNO, RESID, QUANTITY FROM tbInLibDetail"));
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines[0][0].toString(), Seed::Depot);
        EXPECT_EQ(lines[0][1].toString(), p.MaterialId(Seed::Rebar));
        EXPECT_DOUBLE_EQ(lines[0][2].toDouble(), 2);
        EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT SUM(QUANTITY) FROM tbBatchStock WHERE LIBNO=? AND RESID=?"),
                                 {Seed::Depot, p.MaterialId(Seed::Rebar)})
                             .toDouble(),
                         2);
        EXPECT_TRUE(p.LedgerConsistent());
    }
}

// 材料管理's 导出: a reference price of 0.07 is written as 0.07 (never 0.07000000000000001) and the 合计 row leaves
// the unit prices blank (adding them up means nothing).
TEST_P(ImportExport, TheMaterialListExportsPricesAsShownWithoutATotalOfThem)
{
    TestProgram &p = app();
    QTemporaryDir dir;
    const QString file =
        WriteSheet(dir.filePath(QStringLiteral("材料.xlsx")),
                   {{QStringLiteral("材料编号"), QStringLiteral("材料类别"), QStringLiteral("材料名称"),
                     QStringLiteral("材料规格"), QStringLiteral("材料单位"), QStringLiteral("材料参考价"),
                     QStringLiteral("材料备注")},
                    {QStringLiteral("GJ-101"), QString(), QStringLiteral("扎丝"), QStringLiteral("22#"),
                     QStringLiteral("公斤"), 0.07, QString()}});
    const QString exported = dir.filePath(QStringLiteral("材料导出.xlsx"));
    p.AnswerNext<materials::TMatManForm>([&](materials::TMatManForm &library) {
        TestProgram::Choose(library.tlResIndex, library.tlResIndex->topNode());
        ImportThroughTheDialog(p, file);
        TestProgram::Choose(library.btnImportRes);
        TestProgram::Choose(library.tlResIndex, library.tlResIndex->topNode());
        p.Messages().QueueFile(exported);
        TestProgram::Choose(library.btnExportRes);
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("材料库")));
    EXPECT_EQ(p.PendingDialogAnswers(), 0);

    platform::sheet::Workbook book;
    QString error;
    ASSERT_TRUE(platform::sheet::ReadWorkbook(exported, book, &error)) << error.toStdString();
    const platform::sheet::Sheet &s = *book.active();
    int priceColumn = -1, totalRow = -1, wireRow = -1;
    for (int r = 0; r < s.rowCount(); ++r)
        for (int c = 0; c < s.columnCount(); ++c) {
            if (s.text(r, c) == QStringLiteral("参考价") && priceColumn < 0)
                priceColumn = c;
            if (s.text(r, c) == QStringLiteral("合计"))
                totalRow = r;
            if (s.text(r, c) == QStringLiteral("GJ-101"))
                wireRow = r;
        }
    ASSERT_GE(priceColumn, 0);
    ASSERT_GE(wireRow, 0);
    ASSERT_GE(totalRow, 0);
    EXPECT_EQ(s.cell(wireRow, priceColumn).number, 0.07);
    EXPECT_EQ(s.cell(totalRow, priceColumn).type, platform::sheet::CellType::Empty)
        << s.text(totalRow, priceColumn).toStdString();
    // the file holds the price as written by hand
    const QByteArray xml = testenv::SheetXml(exported);
    ASSERT_FALSE(xml.isEmpty());
    EXPECT_TRUE(xml.contains("<v>0.07</v>"));
    EXPECT_FALSE(xml.contains("0.07000000000000001"));
}

// 领料出库 of lines imported from a sheet, none naming a batch, in a project whose batches hold 300 of rebar (two
// batches) and 100 of round bar: nothing is painted red and nothing asked ("当前批次库存数量不足" is about a batch a
// line names); the save gives every line its batch (the rebar's split over both) and stores them.
TEST_P(ImportExport, ImportedIssueLinesWithoutABatchTakeTheirsWhenTheStockCoversThem)
{
    TestProgram &p = app();
    const WalkModule &in = Walk(TDocModule::StockIn);
    ASSERT_FALSE(EnterDocument(p, in, Seed::Rebar, QStringLiteral("150"), QStringLiteral("4000")).isEmpty());
    ASSERT_FALSE(EnterDocument(p, in, Seed::Rebar, QStringLiteral("150"), QStringLiteral("4100")).isEmpty());
    ASSERT_FALSE(EnterDocument(p, in, Seed::RoundBar, QStringLiteral("100"), QStringLiteral("3900")).isEmpty());
    out::TOutLibForm *form = NewIssue(p);
    ASSERT_NE(form, nullptr);
    QTemporaryDir dir;
    const QString file =
        testenv::WriteLineSheet(dir.filePath(QStringLiteral("明细.xlsx")),
                                {{Seed::Rebar, QStringLiteral("螺纹钢"), QStringLiteral("HRB400 Φ12"),
                                  QStringLiteral("吨"), QString(), QString(), Seed::Depot, 200.0, 4000.0, QString()},
                                 {Seed::RoundBar, QStringLiteral("圆钢"), QStringLiteral("HPB300 Φ8"),
                                  QStringLiteral("吨"), QString(), QString(), Seed::Depot, 50.0, 3900.0, QString()}});
    ASSERT_TRUE(ImportLines(p, form, file));
    platform::TdxTreeList *lines = form->LineGrid();
    ASSERT_EQ(lines->count(), 2);
    const document::TDocLineColumns &columns = form->DocManager()->LineColumns();
    for (int i = 0; i < lines->count(); ++i)
        ASSERT_TRUE(lines->item(i)->text(columns.BatchNo).isEmpty()) << "an imported line names no batch: " << i;
    p.AnswerPicker(Seed::Employee);
    TestProgram::Press(form->btnMatStaff);
    TestProgram::TypeInto(form->edtSite, QStringLiteral("三层楼板"));
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    EXPECT_FALSE(p.Messages().HasText(QStringLiteral("是 自动分解批次"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
    for (int i = 0; i < lines->count(); ++i)
        EXPECT_NE(lines->item(i)->text(columns.State), QStringLiteral("1")) << i;
    const QList<QVariantList> stored = p.Rows(QStringLiteral("SELECT COUNT(*), SUM(QUANTITY), "
                                                             "SUM(CASE WHEN BATCHNO IS NULL OR BATCHNO='' THEN 1 "
                                                             "ELSE 0 END) FROM tbOutLibDetail"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][0].toInt(), 3);
    EXPECT_DOUBLE_EQ(stored[0][1].toDouble(), 250);
    EXPECT_EQ(stored[0][2].toInt(), 0);
    EXPECT_TRUE(p.LedgerConsistent());
}

// The lines of a grid as the clerk reads them: number, name, specification, unit, depot, quantity, price, amount and
// remark of every line that names a material.
QList<QStringList> LinesShown(platform::TdxTreeList *lines, const document::TDocLineColumns &c)
{
    QList<QStringList> shown;
    for (int r = 0; r < lines->count(); ++r) {
        platform::TdxTreeListNode *n = lines->item(r);
        if (n->text(c.ResNo).trimmed().isEmpty())
            continue;
        QStringList line;
        for (int column : {c.ResNo, c.Name, c.Spec, c.Unit, c.LibNo, c.Remark, c.ResID})
            line << n->text(column).trimmed();
        for (int column : {c.Qty, c.Price, c.Amount})
            line << QString::number(n->number(column), 'f', 4);
        shown << line;
    }
    return shown;
}

// A stock-in's lines exported with 导出Excel come back into a new stock-in through 导入Excel as they were, the
// dialog mapping the export's own headings (规格, 数量, 单价 ... under its title) without a hand on it. A
// supplier's sheet whose headings the import does not know is mapped by hand once; the next sheet of that kind,
// its columns in another order, is offered that mapping by its headings, and its heading row is no line.
TEST_P(ImportExport, OurOwnExportImportsAsItIsAndAHandMappingIsKept)
{
    TestProgram &p = app();
    const WalkModule &in = Walk(TDocModule::StockIn);
    auto *form = qobject_cast<stockin::TMatStorageForm *>(StartedDocument(p, in));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Pick(form, Seed::Rebar));
    ASSERT_TRUE(p.Pick(form, Seed::Cement));
    platform::TdxTreeList *lines = form->LineGrid();
    const document::TDocLineColumns &c = form->DocManager()->LineColumns();
    const struct {
        const QString &resNo;
        const char *quantity, *price, *remark;
    } typed[] = {{Seed::Rebar, "2.5", "4010.5", "东区"}, {Seed::Cement, "12", "455", ""}};
    for (const auto &t : typed) {
        const int row = RowOf(lines, c.ResNo, t.resNo);
        ASSERT_GE(row, 0);
        ASSERT_TRUE(p.TypeCell(lines, row, QStringLiteral("数量"), QString::fromUtf8(t.quantity)));
        ASSERT_TRUE(p.TypeCell(lines, row, QStringLiteral("单价"), QString::fromUtf8(t.price)));
        if (*t.remark) {
            ASSERT_TRUE(p.TypeCell(lines, row, QStringLiteral("备注"), QString::fromUtf8(t.remark)));
        }
    }
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
    const QList<QStringList> saved = LinesShown(lines, c);
    ASSERT_EQ(saved.size(), 2);

    QTemporaryDir dir;
    const QString exported = dir.filePath(QStringLiteral("入库明细.xlsx"));
    p.Messages().QueueFile(exported);
    ASSERT_TRUE(p.Click(form, QStringLiteral("导出Excel")));
    ASSERT_TRUE(QFile::exists(exported));

    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    in.header(p, form);
    p.Messages().Clear();
    ASSERT_TRUE(ImportLines(p, form, exported));
    EXPECT_TRUE(p.MessageTexts().isEmpty()) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(LinesShown(lines, c), saved);
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();

    // a supplier's sheet: its headings mapped by hand (the heading row, no number under 发货数量, is left out)
    const QString first = WriteSheet(
        dir.filePath(QStringLiteral("发货单1.xlsx")),
        {{QStringLiteral("品名"), QStringLiteral("发货数量"), QStringLiteral("货品编码"), QStringLiteral("规格型号"),
          QStringLiteral("计量单位"), QStringLiteral("含税单价")},
         {QStringLiteral("螺纹钢"), 3.0, Seed::Rebar, QStringLiteral("HRB400 Φ12"), QStringLiteral("吨"), 4050.0}});
    const QList<QPair<int, const char *>> hand{{0, "材料名称"}, {1, "材料数量"}, {2, "材料编号"},
                                               {3, "材料规格"}, {4, "材料单位"}, {5, "材料单价"}};
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    in.header(p, form);
    p.AnswerNext<toolkit::TImportExcelForm>([&](toolkit::TImportExcelForm &f) {
        ASSERT_TRUE(f.OpenFile(first));
        for (const auto &[column, field] : hand) {
            EXPECT_EQ(f.FieldOfColumn(column), QString()) << field << " is not known by its heading";
            f.cxSpreadSheetClick(1, column);
            TestProgram::Choose(f.FieldChooser(), QString::fromUtf8(field));
        }
        p.Messages().QueueButton(platform::mrYes); // the heading row is no line: the rest is kept
        TestProgram::Choose(f.findChild<QAction *>(QStringLiteral("acGet")));
    });
    ASSERT_TRUE(p.Click(form, QStringLiteral("导入Excel")));
    ASSERT_EQ(LinesShown(lines, c).size(), 1);
    EXPECT_EQ(LinesShown(lines, c)[0][0], Seed::Rebar);
    ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));

    // the next sheet of the kind, its columns in another order: offered the mapping by its headings
    const QString next = WriteSheet(
        dir.filePath(QStringLiteral("发货单2.xlsx")),
        {{QStringLiteral("货品编码"), QStringLiteral("含税单价"), QStringLiteral("品名"), QStringLiteral("规格型号"),
          QStringLiteral("发货数量"), QStringLiteral("计量单位")},
         {Seed::Cement, 450.0, QStringLiteral("水泥"), QStringLiteral("P.O 42.5"), 7.0, QStringLiteral("吨")}});
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    in.header(p, form);
    p.Messages().Clear();
    p.AnswerNext<toolkit::TImportExcelForm>([&](toolkit::TImportExcelForm &f) {
        ASSERT_TRUE(f.OpenFile(next));
        const char *offered[] = {"材料编号", "材料单价", "材料名称", "材料规格", "材料数量", "材料单位"};
        for (int column = 0; column < 6; ++column)
            EXPECT_EQ(f.FieldOfColumn(column), QString::fromUtf8(offered[column])) << column;
        TestProgram::Choose(f.findChild<QAction *>(QStringLiteral("acGet")));
    });
    ASSERT_TRUE(p.Click(form, QStringLiteral("导入Excel")));
    EXPECT_TRUE(p.MessageTexts().isEmpty()) << p.MessageTexts().join('|').toStdString();
    const QList<QStringList> cement = LinesShown(lines, c);
    ASSERT_EQ(cement.size(), 1);
    EXPECT_EQ(cement[0][0], Seed::Cement);
    EXPECT_EQ(cement[0][7], QStringLiteral("7.0000"));
    EXPECT_EQ(cement[0][8], QStringLiteral("450.0000"));
}

INSTANTIATE_TEST_SUITE_P(Backends, ImportExport, testenv::AllBackends(), testenv::BackendName);

} // namespace
