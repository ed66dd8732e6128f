// The material windows as a user reaches them from the main window: "材料管理" with its picture viewer and its
// user materials ("子材料列表") that follow the focused material and reach a document through "材料指引"; the
// supply import "导入供应记录" of the supplier window, whose material cells search the material browser as they
// are typed; and the windows that borrow the shared browser giving it back to the document form it came from.
#include "AnotherClerkMaterial.h"
#include "DB/Engine/IoObject.h"
#include "basedata/materials/ImportMatRelation.h"
#include "basedata/materials/MatManForm.h"
#include "basedata/materials/MatRelationForm.h"
#include "basedata/materials/MatSupplierDlg.h"
#include "basedata/materials/NewResDlg.h"
#include "basedata/materials/PriceChart.h"
#include "basedata/materials/PriceChartEditDlg.h"
#include "basedata/materials/ResInfoForm.h"
#include "basedata/materials/ResPicture.h"
#include "basedata/materials/ResourceTable.h"
#include "basedata/materials/SupplyRelationForm.h"
#include "basedata/materials/THMatManForm.h"
#include "basedata/materials/UserResManForm.h"
#include "basedata/organisation/SuppliersDlg.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/XlsxWriter.h"
#include "shell/AppBuilder.h"
#include "shell/BasicDataMan.h"
#include "stock/in/MatStorageFrm.h"
#include "support/ProgramFixtureExtras.h"
#include "toolkit/ImportExcelDlg.h"
#include "toolkit/SmallDialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QValueAxis>

using namespace senvara;
using testenv::ClickRow;
using testenv::RowWithText;
using testenv::TestProgram;
using Seed = testenv::TestProgram::Seed;

namespace {

class MaterialWindows : public testenv::ProgramFixture {
protected:
    materials::TResPictureForm *Viewer()
    {
        return qobject_cast<materials::TResPictureForm *>(
            app().Builder().BasicDataMan()->Form(shell::TBasicFormId::ResPictureForm));
    }
    // A new stock-in document in its tab: the shared browser is docked in it.
    stockin::TMatStorageForm *NewStockIn()
    {
        auto *form = app().OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库"));
        if (form && !app().Click(form, QStringLiteral("新增单据")))
            return nullptr;
        return form;
    }
    // A sheet of supply records in the program folder, its cells written as text: the titles, then rows (material
    // number, name, specification, unit, brand, quantity, price, remark, supplier, date, project, place). Its path;
    // empty when it could not be written.
    QString WriteSupplySheet(const QList<QStringList> &rows)
    {
        const QString sheet = app().AppDir() + QStringLiteral("/供应记录.xlsx");
        platform::sheet::Workbook book;
        platform::sheet::Sheet &s = book.addSheet(QStringLiteral("Sheet1"));
        const QList<QStringList> cells =
            QList<QStringList>{{"材料编号", "材料名称", "材料规格", "材料单位", "材料品牌", "材料数量", "材料单价",
                                "备注", "供应商", "供应时间", "工程名称", "产地"}} +
            rows;
        for (int r = 0; r < cells.size(); ++r)
            for (int c = 0; c < cells[r].size(); ++c)
                if (!cells[r][c].isEmpty())
                    s.setCell(r, c, platform::sheet::Cell::fromText(cells[r][c]));
        return platform::sheet::SaveXlsx(book, sheet) ? sheet : QString();
    }
    // The supplier window opened from the main window: its pane "供应材料".
    materials::TMatRelationForm *SupplyPane()
    {
        if (!app().RunMain(QStringLiteral("供应商")))
            return nullptr;
        return qobject_cast<materials::TMatRelationForm *>(
            app().Builder().BasicDataMan()->Form(shell::TBasicFormId::MatRelationForm));
    }
    // "导入供应明细" in the supplier window's pane: the import dialog, the sheet read into it by "导入Excel" (asked
    // whether the rows that could be read stay: 是), then inDialog, the dialog closed and the supplier window too.
    // False when the dialog did not come.
    bool ImportSupplySheet(const QString &sheet,
                           const std::function<void(materials::TImportMatRelationForm &)> &inDialog)
    {
        TestProgram &p = app();
        materials::TMatRelationForm *pane = SupplyPane();
        if (!pane)
            return false;
        bool shown = false;
        p.AnswerNext<materials::TImportMatRelationForm>([&](materials::TImportMatRelationForm &d) {
            shown = true;
            p.AnswerNext<toolkit::TImportExcelForm>([&](toolkit::TImportExcelForm &f) {
                ASSERT_TRUE(f.OpenFile(sheet));
                f.acPresetExecute();
                p.Messages().AnswerWhenText(QStringLiteral("是否保留其余已导入"), platform::mrYes);
                TestProgram::Choose(f.findChild<QAction *>(QStringLiteral("acGet")));
            });
            if (p.Click(&d, QStringLiteral("导入Excel")))
                inDialog(d);
            else
                ADD_FAILURE() << "导入Excel refused";
            d.reject();
        });
        const bool chosen =
            testenv::ChooseMenuItem(testenv::OpenRowPopup(p, pane->tlMatDetail, -1), QStringLiteral("导入供应明细"));
        p.Builder().BasicDataMan()->Form(shell::TBasicFormId::SuppliersManForm)->close();
        return chosen && shown;
    }
    // The browser docked back in the document form as it was: its kind, and a pick there adding a line.
    void ExpectBrowserBackIn(stockin::TMatStorageForm *form)
    {
        materials::TResInfoForm *browser = app().Browser(form);
        ASSERT_NE(browser, nullptr) << "the browser did not come back to the stock-in form";
        EXPECT_TRUE(form->PickerPanel()->isAncestorOf(browser));
        EXPECT_EQ(browser->ReceiptKind(), materials::TReceiptKind::StockIn);
        ASSERT_TRUE(app().Pick(form, Seed::Cement));
        EXPECT_GE(RowWithText(form->LineGrid(), QStringLiteral("材料名称"), QStringLiteral("水泥")), 0);
    }
};

// "图片" opens the viewer on the focused material and the viewer follows the focus; the user materials of the
// page "子材料列表" are those of the focused material (a new one is filed under it), their "图片" shows them, and a
// double-click on one in the window opened by a document's "材料指引" makes it a line of that document.
TEST_P(MaterialWindows, TheLibraryShowsPicturesAndItsUserMaterialsFollowTheFocusAndReachADocument)
{
    TestProgram &p = app();
    materials::TResPictureForm *viewer = Viewer();
    ASSERT_NE(viewer, nullptr);
    const QString photo = p.AppDir() + QStringLiteral("/圆钢照片.png");
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::darkGray);
    ASSERT_TRUE(picture.save(photo));
    bool shown = false;
    p.AnswerNext<materials::TMatManForm>([&](materials::TMatManForm &w) {
        shown = true;
        platform::TdxTreeList *list = w.tlResource;
        const int rebar = RowWithText(list, QStringLiteral("编号"), Seed::Rebar);
        const int roundBar = RowWithText(list, QStringLiteral("编号"), Seed::RoundBar);
        ASSERT_GE(rebar, 0);
        ASSERT_GE(roundBar, 0);

        ASSERT_TRUE(ClickRow(p, list, roundBar));
        ASSERT_TRUE(p.Click(w.tbResource, QStringLiteral("图片")));
        EXPECT_TRUE(viewer->isVisible());
        ASSERT_NE(viewer->Man().Material(), nullptr);
        EXPECT_EQ(viewer->Man().Material()->ResNo, Seed::RoundBar);
        // the viewer works while the library is up: a photo opened in it and saved is the material's picture
        p.Messages().QueueFile(photo);
        ASSERT_TRUE(p.Click(viewer, QStringLiteral("打开")));
        ASSERT_TRUE(p.Click(viewer, QStringLiteral("保存")));
        EXPECT_EQ(p.Value(QStringLiteral("SELECT PICTURE FROM tbResource WHERE ID=?"), {p.MaterialId(Seed::RoundBar)})
                      .toString(),
                  QStringLiteral("圆钢照片.png"))
            << p.MessageTexts().join('|').toStdString();
        EXPECT_FALSE(viewer->ShownFile().isEmpty());
        ASSERT_TRUE(ClickRow(p, list, rebar));
        EXPECT_EQ(viewer->Man().Material()->ResNo, Seed::Rebar);

        materials::TUserResManForm *users = w.UserResList();
        ASSERT_NE(users, nullptr);
        TestProgram::Choose(w.pgcBottom, w.tsMatDetail);
        ASSERT_TRUE(ClickRow(p, list, roundBar));
        p.AnswerNext<materials::TNewUserResForm>([](materials::TNewUserResForm &d) {
            TestProgram::TypeInto(d.edtResNo, QStringLiteral("GJ-002-01"));
            TestProgram::TypeInto(d.edtName, QStringLiteral("细圆钢"));
            TestProgram::TypeInto(d.edtSpec, QStringLiteral("HPB300 Φ6"));
            TestProgram::Choose(d.cbUnit, QStringLiteral("吨"));
            TestProgram::Press(d.btnOK);
        });
        ASSERT_TRUE(p.Click(users, QStringLiteral("新增")));
        EXPECT_EQ(p.Value(QStringLiteral("SELECT PID FROM tbResource WHERE NAME=?"), {QStringLiteral("细圆钢")}),
                  QVariant(p.MaterialId(Seed::RoundBar)))
            << p.MessageTexts().join('|').toStdString();
        EXPECT_EQ(users->tlUserRes->count(), 1);
        ASSERT_TRUE(ClickRow(p, list, rebar));
        EXPECT_EQ(users->tlUserRes->count(), 0) << "the list follows the focused material";
        ASSERT_TRUE(ClickRow(p, list, roundBar));
        ASSERT_EQ(users->tlUserRes->count(), 1);
        ASSERT_TRUE(ClickRow(p, users->tlUserRes, 0));
        ASSERT_TRUE(p.Click(users, QStringLiteral("图片")));
        ASSERT_NE(viewer->Man().Material(), nullptr);
        EXPECT_EQ(viewer->Man().Material()->Name, QStringLiteral("细圆钢"));
        w.reject();
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("材料库")));
    ASSERT_TRUE(shown);
    EXPECT_FALSE(viewer->isVisible()) << "the viewer opened over the library closes with it";

    // A stock-in's "材料指引": the library window in pick mode; the user material double-clicked is a new line.
    stockin::TMatStorageForm *form = NewStockIn();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("材料指引")));
    auto *library =
        qobject_cast<materials::TMatManForm *>(p.Builder().BasicDataMan()->Form(shell::TBasicFormId::MatManForm));
    ASSERT_NE(library, nullptr);
    ASSERT_TRUE(library->isVisible());
    const int roundBar = RowWithText(library->tlResource, QStringLiteral("编号"), Seed::RoundBar);
    ASSERT_TRUE(ClickRow(p, library->tlResource, roundBar));
    TestProgram::Choose(library->pgcBottom, library->tsMatDetail);
    ASSERT_EQ(library->UserResList()->tlUserRes->count(), 1);
    ASSERT_TRUE(ClickRow(p, library->UserResList()->tlUserRes, 0, true));
    const int line = RowWithText(form->LineGrid(), QStringLiteral("材料名称"), QStringLiteral("细圆钢"));
    ASSERT_GE(line, 0);
    EXPECT_EQ(form->LineGrid()->item(line)->text(1),
              p.Value(QStringLiteral("SELECT ID FROM tbResource WHERE NAME=?"), {QStringLiteral("细圆钢")}).toString());
    library->close();
}

// The viewer opened on the one material of a category keeps what it shows when the library reads its materials again
// and that material is gone (another clerk deleted it; coming back to the library reads them anew, the old records go
// and no row takes the focus): 保存 then says it failed and writes nothing, the material shown as it was.
TEST_P(MaterialWindows, ThePictureViewerOutlivesARereadOfTheLibrary)
{
    TestProgram &p = app();
    materials::TResPictureForm *viewer = Viewer();
    ASSERT_NE(viewer, nullptr);
    // the category 型钢 with its one material GJ-009
    const QString categoryId = db::NewObjectID(), steelId = db::NewObjectID();
    ASSERT_TRUE(p.Db().ExecSQL(
        QStringLiteral("INSERT INTO tbResIndex (ID, PARENTID, NODEID, NODENAME, SEQ) VALUES (?, '-1', '0009', ?, 9)"),
        {categoryId, QStringLiteral("型钢")}));
    ASSERT_TRUE(
        p.Db().ExecSQL(QStringLiteral("INSERT INTO tbResource (ID, RESINDEXID, RESNO, NAME, SPEC, UNT, PID) VALUES "
                                      "(?, ?, 'GJ-009', ?, 'I20a', ?, '-1')"),
                       {steelId, categoryId, QStringLiteral("工字钢"), QStringLiteral("吨")}));
    const QString photo = p.AppDir() + QStringLiteral("/工字钢照片.png");
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(photo));
    db::TInstAdoOp other;
    ASSERT_TRUE(other.ConnectTo(p.Database().connectionString()));
    bool shown = false;
    p.AnswerNext<materials::TMatManForm>([&](materials::TMatManForm &w) {
        shown = true;
        ASSERT_TRUE(
            ClickRow(p, w.tlResIndex, RowWithText(w.tlResIndex, QStringLiteral("NodeName"), QStringLiteral("型钢"))));
        ASSERT_TRUE(
            ClickRow(p, w.tlResource, RowWithText(w.tlResource, QStringLiteral("编号"), QStringLiteral("GJ-009"))));
        ASSERT_TRUE(p.Click(w.tbResource, QStringLiteral("图片")));
        ASSERT_TRUE(viewer->isVisible());
        // another clerk deletes the material; the clerk here turns to the viewer and back to the library
        ASSERT_TRUE(other.ExecSQL(QStringLiteral("DELETE FROM tbResource WHERE ID=?"), {steelId}));
        viewer->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(viewer));
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        TestProgram::ProcessEvents();
        ASSERT_EQ(w.tlResource->count(), 0) << "the library did not read its materials again";
        ASSERT_NE(viewer->Man().Material(), nullptr);
        EXPECT_EQ(viewer->Man().Material()->ResNo, QStringLiteral("GJ-009"));
        EXPECT_TRUE(viewer->lblMaterial->text().contains(QStringLiteral("工字钢")))
            << viewer->lblMaterial->text().toStdString();
        p.Messages().QueueFile(photo);
        ASSERT_TRUE(p.Click(viewer, QStringLiteral("打开")));
        ASSERT_TRUE(p.Click(viewer, QStringLiteral("保存")));
        EXPECT_EQ(p.Messages().Last().text(), QStringLiteral("图片保存失败！"));
        w.reject();
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("材料库")));
    ASSERT_TRUE(shown);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbResource WHERE ID=?"), {steelId}).toInt(), 0);
}

// Two clerks change one material, each from a library read before the other's change. The picture names the other
// clerk's viewer writes after this library was read stay when this clerk then renames the material in 修改 (a save
// writes only what it changed), and so does the new name when the other clerk's older library saves the
// specification; this clerk's next 修改, from a copy the other clerk changed since, is refused in the save's words
// and writes nothing, and once the library has read the material again the change goes through.
TEST_P(MaterialWindows, AMaterialSavedFromAnOlderReadKeepsWhatTheOtherClerkWrote)
{
    TestProgram &p = app();
    const QString rebar = p.MaterialId(Seed::Rebar);
    const auto stored = [&] {
        return p.Rows(QStringLiteral("SELECT NAME, SPEC, PICTURE FROM tbResource WHERE ID=?"), {rebar}).value(0);
    };
    const QVariantList before = stored();
    ASSERT_EQ(before.size(), 3);
    const QString spec = before[1].toString();
    // the other clerk's program: its library read now, before anything changes
    db::TInstAdoOp other;
    ASSERT_TRUE(other.ConnectTo(p.Database().connectionString()));
    auto otherLibrary = db::TIoTable::Create<materials::TResourceTable>(&other);
    ASSERT_TRUE(otherLibrary->Open());
    auto *otherCopy = qobject_cast<materials::TResource *>(otherLibrary->FindByID(rebar));
    ASSERT_NE(otherCopy, nullptr);

    p.Messages().AnswerWhenText(QStringLiteral("此材料在单据中已使用"), platform::mrYes);
    QStringList said;
    bool shown = false;
    p.AnswerNext<materials::TMatManForm>([&](materials::TMatManForm &w) {
        shown = true;
        // the library active and done with what its activation does (it reads itself again when another clerk
        // saved since it last looked): the other clerk's writes below come after that, as they would between two
        // of this clerk's clicks
        const auto settled = [&] {
            (void)QTest::qWaitForWindowActive(&w, 2000);
            TestProgram::ProcessEvents();
        };
        settled();
        // 修改 of the rebar in the library as it stands, the name typed; what the program said to it
        const auto rename = [&](const QString &name) {
            // the library's list laid out on screen before its row is clicked (the library reads itself again
            // when it learns of another clerk's write, and the first window of a run may still be sizing its
            // columns)
            const auto onScreen = [&] {
                const platform::TdxTreeListView *view = p.ViewOf(w.tlResource);
                const int at = RowWithText(w.tlResource, QStringLiteral("编号"), Seed::Rebar);
                platform::TdxTreeListNode *node = at >= 0 ? w.tlResource->item(at) : nullptr;
                if (!view || !node)
                    return false;
                for (int column = 0; column < w.tlResource->columnCount(); ++column)
                    if (w.tlResource->column(column)->isVisible() &&
                        !view->cellRect(node, column).intersected(view->treeView()->viewport()->rect()).isEmpty())
                        return true;
                return false;
            };
            EXPECT_TRUE(QTest::qWaitFor(onScreen, 5000));
            const int row = RowWithText(w.tlResource, QStringLiteral("编号"), Seed::Rebar);
            if (!ClickRow(p, w.tlResource, row))
                return QStringLiteral("no row of the rebar");
            bool opened = false;
            p.AnswerNext<materials::TNewResForm>([&](materials::TNewResForm &d) {
                opened = true;
                TestProgram::TypeInto(d.edtName, name);
                TestProgram::Press(d.btnOK);
            });
            const int at = int(p.MessageTexts().size());
            TestProgram::Choose(w.btnAlterRes);
            settled();
            return opened ? p.MessageTexts().mid(at).join(QLatin1Char('|')) : QStringLiteral("no dialog");
        };
        // the other clerk's viewer writes the picture names by themselves
        ASSERT_TRUE(other.ExecSQL(QStringLiteral("UPDATE tbResource SET PICTURE=? WHERE ID=?"),
                                  {QStringLiteral("螺纹钢.png\n螺纹钢截面.png"), rebar}));
        said << rename(QStringLiteral("螺纹钢筋"));
        EXPECT_EQ(stored(),
                  (QVariantList{QStringLiteral("螺纹钢筋"), spec, QStringLiteral("螺纹钢.png\n螺纹钢截面.png")}));
        // the other clerk's older library saves the specification
        otherCopy->TakeSnapshot();
        otherCopy->Spec = QStringLiteral("HRB500E Φ16");
        otherCopy->CheckModified();
        ASSERT_TRUE(otherCopy->Save());
        EXPECT_EQ(stored(), (QVariantList{QStringLiteral("螺纹钢筋"), QStringLiteral("HRB500E Φ16"),
                                          QStringLiteral("螺纹钢.png\n螺纹钢截面.png")}));
        // this library's copy is older than that: refused, nothing written; read again, it goes through
        said << rename(QStringLiteral("抗震螺纹钢"));
        EXPECT_EQ(stored()[0].toString(), QStringLiteral("螺纹钢筋"));
        said << rename(QStringLiteral("抗震螺纹钢"));
        w.reject();
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("材料库")));
    ASSERT_TRUE(shown);
    ASSERT_EQ(said.size(), 3);
    EXPECT_FALSE(said[0].contains(QStringLiteral("失败")) || said[0].contains(QStringLiteral("修改")))
        << said[0].toStdString();
    EXPECT_EQ(said[1], QStringLiteral("该材料已被他人修改，请刷新后查看！"));
    EXPECT_FALSE(said[2].contains(QStringLiteral("失败")) || said[2].contains(QStringLiteral("修改")))
        << said[2].toStdString();
    EXPECT_EQ(stored(), (QVariantList{QStringLiteral("抗震螺纹钢"), QStringLiteral("HRB500E Φ16"),
                                      QStringLiteral("螺纹钢.png\n螺纹钢截面.png")}));
}

// A new site: no category and no material. 材料库's 新增 opens 材料信息 with an empty category list; "新建类别" makes
// the category there through the library's node dialog while the dialog keeps what was typed, and the material is
// saved under it.
TEST_P(MaterialWindows, TheFirstMaterialOfANewSiteMakesItsCategoryInTheDialog)
{
    TestProgram &p = app();
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("DELETE FROM tbResource")));
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("DELETE FROM tbResIndex")));
    bool shown = false, noCategory = false;
    p.AnswerNext<materials::TMatManForm>([&](materials::TMatManForm &w) {
        shown = true;
        p.AnswerNext<materials::TNewResForm>([&](materials::TNewResForm &d) {
            noCategory = d.tlCategory->count() == 0;
            TestProgram::TypeInto(d.edtResNo, QStringLiteral("0001"));
            TestProgram::TypeInto(d.edtName, QStringLiteral("螺纹钢"));
            TestProgram::TypeInto(d.edtSpec, QStringLiteral("HRB400 Φ12"));
            TestProgram::TypeInto(d.cbUnit->lineEdit(), QStringLiteral("吨"));
            p.AnswerNext<toolkit::TInputNodeForm>([&](toolkit::TInputNodeForm &n) {
                TestProgram::TypeInto(n.edtResIndexName, QStringLiteral("钢材"));
                ASSERT_TRUE(p.Click(&n, QStringLiteral("确定")));
            });
            ASSERT_TRUE(p.Click(&d, QStringLiteral("新建类别")));
            EXPECT_EQ(d.edtCategory->text(), QStringLiteral("钢材"));
            EXPECT_EQ(d.edtName->text(), QStringLiteral("螺纹钢")) << "what was typed stays";
            ASSERT_TRUE(p.Click(&d, QStringLiteral("确定")));
        });
        ASSERT_TRUE(p.Click(w.tbResource, QStringLiteral("新增")));
        w.reject();
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("材料库")));
    ASSERT_TRUE(shown);
    EXPECT_TRUE(noCategory);
    const QList<QVariantList> rows = p.Rows(QStringLiteral("SELECT M.RESNO, M.SPEC, M.UNT, C.NODENAME, C.PARENTID FROM "
                                                           "tbResource M JOIN tbResIndex C ON C.ID=M.RESINDEXID "
                                                           "WHERE M.NAME=?"),
                                            {QStringLiteral("螺纹钢")});
    ASSERT_EQ(rows.size(), 1) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("0001"));
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("HRB400 Φ12"));
    EXPECT_EQ(rows[0][2].toString(), QStringLiteral("吨"));
    EXPECT_EQ(rows[0][3].toString(), QStringLiteral("钢材"));
    EXPECT_EQ(rows[0][4].toString().trimmed(), QStringLiteral("-1"));
}

// The supplier window of a new site: 增加 of a supplier without any category offers to make the category first,
// and the supplier goes into it.
TEST_P(MaterialWindows, TheFirstSupplierOfANewSiteMakesItsCategoryFirst)
{
    TestProgram &p = app();
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("DELETE FROM tbSuppliers")));
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("DELETE FROM tbSuppliersIndex")));
    ASSERT_TRUE(p.RunMain(QStringLiteral("供应商")));
    QWidget *window = p.Builder().BasicDataMan()->Form(shell::TBasicFormId::SuppliersManForm);
    ASSERT_NE(window, nullptr);
    p.Messages().AnswerWhenText(QStringLiteral("是否先新建一个分类"), platform::mrYes);
    p.AnswerNext<toolkit::TInputNodeForm>([&](toolkit::TInputNodeForm &n) {
        TestProgram::TypeInto(n.edtResIndexName, QStringLiteral("材料供应商"));
        ASSERT_TRUE(p.Click(&n, QStringLiteral("确定")));
    });
    p.AnswerNext<organisation::TNewSuppliersForm>([&](organisation::TNewSuppliersForm &d) {
        EXPECT_EQ(d.edtCategory->text(), QStringLiteral("材料供应商"));
        TestProgram::TypeInto(d.edtCompanyName, QStringLiteral("华北钢材"));
        TestProgram::TypeInto(d.edtContact, QStringLiteral("刘一"));
        TestProgram::TypeInto(d.edtTel, QStringLiteral("010-8"));
        ASSERT_TRUE(p.Click(&d, QStringLiteral("确定")));
    });
    ASSERT_TRUE(p.Click(window, QStringLiteral("acAdd")));
    window->close();
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("还没有供应商分类，是否先新建一个分类？")));
    EXPECT_EQ(p.Value(QStringLiteral("SELECT C.NODENAME FROM tbSuppliers S JOIN tbSuppliersIndex C ON C.ID=S.INDEXID "
                                     "WHERE S.COMPANYNAME=?"),
                      {QStringLiteral("华北钢材")})
                  .toString(),
              QStringLiteral("材料供应商"))
        << p.MessageTexts().join('|').toStdString();
}

// The page "供应记录" of "材料管理": a supply record of the focused material entered through "新增" (the supplier
// picked, price and brand typed), its price changed through "修改" and the record deleted through "删除"; each
// step stored and logged as the supply records' operation (the log without the price).
TEST_P(MaterialWindows, TheLibrarySupplyPageAddsChangesAndDeletesASupplyRecord)
{
    TestProgram &p = app();
    const QString rebar = p.MaterialId(Seed::Rebar);
    const auto price = [&] {
        return p.Value(QStringLiteral("SELECT PRICE FROM tbMatSupplyDetail WHERE RESID=? AND SUPPLYID=?"),
                       {rebar, p.SupplierId(Seed::Supplier)});
    };
    const auto logged = [&](const QString &content) {
        return p
            .Value(QStringLiteral("SELECT COUNT(*) FROM TBSYSLOG WHERE OPTYPE=? AND OPCONTENT LIKE ?"),
                   {QStringLiteral("材料库供应明细"), content})
            .toInt();
    };
    bool shown = false;
    p.AnswerNext<materials::TMatManForm>([&](materials::TMatManForm &w) {
        shown = true;
        auto *supply = w.findChild<materials::TSupplyRelationForm *>();
        ASSERT_NE(supply, nullptr);
        ASSERT_TRUE(ClickRow(p, w.tlResource, RowWithText(w.tlResource, QStringLiteral("编号"), Seed::Rebar)));
        ASSERT_EQ(supply->MaterialID(), rebar);
        EXPECT_EQ(supply->tlSupplier->count(), 0);

        p.AnswerNext<materials::TMatSupplierForm>([&](materials::TMatSupplierForm &d) {
            p.AnswerPicker(Seed::Supplier);
            TestProgram::Press(d.btnSupplier);
            EXPECT_EQ(d.edtSupplier->text(), Seed::Supplier);
            TestProgram::TypeInto(d.edtBrand, QStringLiteral("沙钢"));
            TestProgram::TypeInto(d.edtPrice, QStringLiteral("4100.5"));
            TestProgram::PickDate(d.dtpDate, QDate(2026, 3, 2));
            TestProgram::Press(d.btnOK);
        });
        ASSERT_TRUE(p.Click(&w, QStringLiteral("btnSupplyAdd")));
        EXPECT_DOUBLE_EQ(price().toDouble(), 4100.5) << p.MessageTexts().join('|').toStdString();
        EXPECT_EQ(p.Value(QStringLiteral("SELECT BRAND FROM tbMatSupplyDetail WHERE RESID=?"), {rebar}).toString(),
                  QStringLiteral("沙钢"));
        ASSERT_EQ(supply->tlSupplier->count(), 1);
        EXPECT_EQ(TestProgram::Cell(supply->tlSupplier, 0, QStringLiteral("供应商名称")), Seed::Supplier);
        EXPECT_EQ(TestProgram::Cell(supply->tlSupplier, 0, QStringLiteral("供应时间")), QStringLiteral("2026-03-02"));
        EXPECT_EQ(logged(QStringLiteral("新增")), 1);

        ASSERT_TRUE(ClickRow(p, supply->tlSupplier, 0));
        p.AnswerNext<materials::TMatSupplierForm>([&](materials::TMatSupplierForm &d) {
            EXPECT_EQ(d.edtSupplier->text(), Seed::Supplier);
            // a price that is not a number is refused by name and the dialog stays open, nothing stored
            const qsizetype before = p.Messages().Messages().size();
            TestProgram::TypeInto(d.edtPrice, QStringLiteral("约4000"));
            TestProgram::Press(d.btnOK);
            EXPECT_TRUE(d.isVisible());
            ASSERT_EQ(p.Messages().Messages().size(), before + 1);
            EXPECT_EQ(p.MessageTexts().back(), QStringLiteral("供应价格必须是数字！"));
            EXPECT_DOUBLE_EQ(price().toDouble(), 4100.5);
            TestProgram::TypeInto(d.edtPrice, QStringLiteral("3980"));
            TestProgram::Press(d.btnOK);
        });
        ASSERT_TRUE(p.Click(&w, QStringLiteral("btnSupplyEdit")));
        EXPECT_DOUBLE_EQ(price().toDouble(), 3980);
        EXPECT_EQ(TestProgram::Cell(supply->tlSupplier, 0, QStringLiteral("供应价格")).toDouble(), 3980);
        EXPECT_EQ(logged(QStringLiteral("%,沙钢,%/%,沙钢,%")), 1) << "the old values and the new";
        // but no price: users whose rights withhold it read the log
        for (const char *figure : {"%4100.5%", "%3980%"})
            EXPECT_EQ(logged(QString::fromLatin1(figure)), 0) << figure;

        ASSERT_TRUE(ClickRow(p, supply->tlSupplier, 0));
        ASSERT_TRUE(p.Click(&w, QStringLiteral("btnSupplyDelete")));
        EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbMatSupplyDetail WHERE RESID=?"), {rebar}).toInt(), 0);
        EXPECT_EQ(supply->tlSupplier->count(), 0);
        EXPECT_EQ(logged(QStringLiteral("删除/%")), 1);
        w.reject();
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("材料库")));
    ASSERT_TRUE(shown);
}

// The price curve of "供应记录" edited through its popup item "编辑": the title, the legend, the price axis and the
// line's name and visibility are what the editor was given; a range whose top is not above its bottom is refused
// and the editor stays open; 取消 changes nothing.
TEST_P(MaterialWindows, ThePriceCurveIsEditedThroughItsPopup)
{
    TestProgram &p = app();
    bool shown = false;
    p.AnswerNext<materials::TMatManForm>([&](materials::TMatManForm &w) {
        shown = true;
        auto *supply = w.findChild<materials::TSupplyRelationForm *>();
        ASSERT_NE(supply, nullptr);
        ASSERT_TRUE(ClickRow(p, w.tlResource, RowWithText(w.tlResource, QStringLiteral("编号"), Seed::Rebar)));
        p.AnswerNext<materials::TMatSupplierForm>([&](materials::TMatSupplierForm &d) {
            p.AnswerPicker(Seed::Supplier);
            TestProgram::Press(d.btnSupplier);
            TestProgram::TypeInto(d.edtPrice, QStringLiteral("4100"));
            TestProgram::PickDate(d.dtpDate, QDate(2026, 3, 2));
            TestProgram::Press(d.btnOK);
        });
        ASSERT_TRUE(p.Click(&w, QStringLiteral("btnSupplyAdd")));
        materials::TPriceChart *chart = supply->chtPrice;
        TestProgram::Choose(supply->btnOneLine); // 不区分绘图
        ASSERT_EQ(chart->Lines().size(), 1);
        ASSERT_TRUE(chart->actions().contains(chart->actEdit));
        EXPECT_EQ(chart->actEdit->text(), QStringLiteral("编辑"));
        const double top = chart->AxisY()->max();
        const QString title = chart->chart()->title();

        // 取消: nothing changes
        p.AnswerNext<materials::TPriceChartEditDlg>([&](materials::TPriceChartEditDlg &d) {
            TestProgram::TypeInto(d.edtTitle, QStringLiteral("不要"));
            TestProgram::Press(d.btnCancel);
        });
        TestProgram::Choose(chart->actEdit);
        EXPECT_EQ(chart->chart()->title(), title);

        p.AnswerNext<materials::TPriceChartEditDlg>([&](materials::TPriceChartEditDlg &d) {
            EXPECT_EQ(d.tlLines->rowCount(), 1);
            EXPECT_EQ(d.tlLines->item(0, 0)->text(), Seed::Supplier);
            EXPECT_DOUBLE_EQ(d.edtMax->value(), top);
            TestProgram::TypeInto(d.edtTitle, QStringLiteral("螺纹钢供应价"));
            TestProgram::Tick(d.chkLegend, false);
            TestProgram::TypeInto(d.edtMin, QStringLiteral("3000"));
            TestProgram::TypeInto(d.edtMax, QStringLiteral("3000"));
            p.Messages().Clear();
            TestProgram::Press(d.btnOK);
            EXPECT_TRUE(p.Messages().HasText(QStringLiteral("价格轴最大值必须大于最小值！")));
            EXPECT_TRUE(d.isVisible());
            TestProgram::TypeInto(d.edtMax, QStringLiteral("5000"));
            d.tlLines->item(0, 0)->setText(QStringLiteral("主供"));
            d.tlLines->item(0, 1)->setCheckState(Qt::Unchecked);
            TestProgram::Press(d.btnOK);
        });
        TestProgram::Choose(chart->actEdit);
        EXPECT_EQ(chart->chart()->title(), QStringLiteral("螺纹钢供应价"));
        EXPECT_FALSE(chart->chart()->legend()->isVisible());
        EXPECT_DOUBLE_EQ(chart->AxisY()->min(), 3000);
        EXPECT_DOUBLE_EQ(chart->AxisY()->max(), 5000);
        EXPECT_EQ(chart->Lines().first()->name(), QStringLiteral("主供"));
        EXPECT_FALSE(chart->Lines().first()->isVisible());
        w.reject();
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("材料库")));
    ASSERT_TRUE(shown);
}

// A material added in "材料库" while a stock-in is on screen reaches the browser docked in it at once: its list
// shows the material, a number and a name typed into a line search it among the cached ones (where a material
// already matched, so the search asks the database for nothing), and a pick there makes it a line.
TEST_P(MaterialWindows, AMaterialAddedInTheLibraryReachesTheBrowserOfAnOpenDocument)
{
    TestProgram &p = app();
    stockin::TMatStorageForm *form = NewStockIn();
    ASSERT_NE(form, nullptr);
    materials::TResInfoForm *browser = p.Browser(form);
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(browser->isVisible());
    if (browser->Cache().Loading()) {
        ASSERT_TRUE(browser->Cache().WaitForLoad(30000));
    }
    const QString mortar = QStringLiteral("SN-002");
    ASSERT_EQ(testenv::RowWithText(browser->tlResInfo, QStringLiteral("编号"), mortar), -1);

    p.AnswerNext<materials::TNewResForm>([&](materials::TNewResForm &dlg) {
        TestProgram::TypeInto(dlg.edtResNo, mortar);
        TestProgram::TypeInto(dlg.edtName, QStringLiteral("水泥砂浆"));
        TestProgram::TypeInto(dlg.edtSpec, QStringLiteral("M10"));
        TestProgram::TypeInto(dlg.cbUnit, QStringLiteral("立方米"));
        TestProgram::Press(dlg.btnOK);
    });
    p.AnswerNext<materials::TMatManForm>([](materials::TMatManForm &library) {
        TestProgram::Choose(library.tlResIndex, library.tlResIndex->topNode());
        TestProgram::Choose(library.btnAddRes);
        library.reject();
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("材料库")));
    ASSERT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbResource WHERE RESNO=?"), {mortar}).toInt(), 1)
        << p.MessageTexts().join('|').toStdString();
    EXPECT_GE(testenv::RowWithText(browser->tlResInfo, QStringLiteral("编号"), mortar), 0)
        << "the browser on screen lists the new material";

    platform::TdxTreeList *lines = form->LineGrid();
    const struct {
        QString column, typed;
    } searches[] = {{QStringLiteral("材料编号"), QStringLiteral("SN")},
                    {QStringLiteral("材料名称"), QStringLiteral("水泥")}};
    for (const auto &search : searches) {
        SCOPED_TRACE(search.column.toStdString());
        ASSERT_TRUE(p.Click(form, QStringLiteral("增加行")));
        ASSERT_TRUE(p.TypeCell(lines, lines->count() - 1, search.column, search.typed, Qt::Key_Tab));
        EXPECT_GE(testenv::RowWithText(browser->tlResInfo, QStringLiteral("编号"), Seed::Cement), 0);
        EXPECT_GE(testenv::RowWithText(browser->tlResInfo, QStringLiteral("编号"), mortar), 0);
        EXPECT_EQ(testenv::RowWithText(browser->tlResInfo, QStringLiteral("编号"), Seed::Rebar), -1);
    }
    ASSERT_TRUE(p.Pick(form, mortar));
    const int line = RowWithText(lines, QStringLiteral("材料编号"), mortar);
    ASSERT_GE(line, 0);
    EXPECT_EQ(TestProgram::Cell(lines, line, QStringLiteral("材料名称")), QStringLiteral("水泥砂浆"));
    EXPECT_EQ(TestProgram::Cell(lines, line, QStringLiteral("单位")), QStringLiteral("立方米"));
}

// "导入供应记录" from the supplier window's "供应材料": a material number typed in lists the matching materials in
// the browser below, a double-click there takes the material into the row; closed, the dialog gives the browser
// back to the stock-in form that held it.
TEST_P(MaterialWindows, TheSupplyImportSearchesAsTheMaterialIsTypedAndGivesTheBrowserBack)
{
    TestProgram &p = app();
    stockin::TMatStorageForm *form = NewStockIn();
    ASSERT_NE(form, nullptr);
    // The sheet of supply records: a title row, then one row whose material the library does not know.
    const QString sheet = WriteSupplySheet({{"X-9", "不存在的钢", "Φ99", "吨", "宝钢", "3", "3900", "",
                                             "华东建材有限公司", "2026-12-01", "一号楼", "上海"}});
    ASSERT_FALSE(sheet.isEmpty());
    materials::TMatRelationForm *pane = SupplyPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->isVisible());
    bool shown = false;
    p.AnswerNext<materials::TImportMatRelationForm>([&](materials::TImportMatRelationForm &d) {
        shown = true;
        p.AnswerNext<toolkit::TImportExcelForm>([&](toolkit::TImportExcelForm &f) {
            ASSERT_TRUE(f.OpenFile(sheet));
            f.acPresetExecute();
            TestProgram::Choose(f.findChild<QAction *>(QStringLiteral("acGet")));
        });
        ASSERT_TRUE(p.Click(&d, QStringLiteral("导入Excel")));
        ASSERT_EQ(d.tlMat->count(), 1);
        EXPECT_EQ(d.tlMat->item(0)->text(materials::siFlag), materials::RowToCorrect());
        materials::TResInfoForm *browser = p.Browser(&d);
        ASSERT_NE(browser, nullptr);

        ASSERT_TRUE(p.TypeCell(d.tlMat, 0, QStringLiteral("材料编号"), Seed::RoundBar));
        EXPECT_GE(RowWithText(browser->tlResInfo, QStringLiteral("编号"), Seed::RoundBar), 0);
        EXPECT_LT(RowWithText(browser->tlResInfo, QStringLiteral("编号"), Seed::Rebar), 0);
        EXPECT_LT(RowWithText(browser->tlResInfo, QStringLiteral("编号"), Seed::Cement), 0);
        ASSERT_TRUE(p.Pick(&d, Seed::RoundBar));
        EXPECT_EQ(d.tlMat->item(0)->text(materials::siID), p.MaterialId(Seed::RoundBar));
        EXPECT_EQ(TestProgram::Cell(d.tlMat, 0, QStringLiteral("材料名称")), QStringLiteral("圆钢"));
        EXPECT_EQ(d.tlMat->item(0)->text(materials::siFlag), QStringLiteral("0"));
        d.reject();
    });
    ASSERT_TRUE(
        testenv::ChooseMenuItem(testenv::OpenRowPopup(p, pane->tlMatDetail, -1), QStringLiteral("导入供应明细")));
    ASSERT_TRUE(shown);
    p.Builder().BasicDataMan()->Form(shell::TBasicFormId::SuppliersManForm)->close();
    ExpectBrowserBackIn(form);
}

// "导入供应记录": a quantity or a price cell that holds no number refuses its row, named by row and column, and the
// other rows come in with their numbers; no wrong cell becomes a supply of 0.
TEST_P(MaterialWindows, TheSupplyImportRefusesQuantitiesAndPricesThatAreNoNumbers)
{
    TestProgram &p = app();
    const QString sheet =
        WriteSupplySheet({{"GJ-001", "螺纹钢", "HRB400 Φ12", "吨", "宝钢", "3", "3900.5", "", "", "2026-12-01", "", ""},
                          {"GJ-002", "圆钢", "HPB300 Φ8", "吨", "宝钢", "三吨", "3800", "", "", "2026-12-01", "", ""},
                          {"GJ-003", "水泥", "P.O 42.5", "吨", "", "2", "abc", "", "", "2026-12-01", "", ""}});
    ASSERT_FALSE(sheet.isEmpty());
    p.Messages().Clear();
    ASSERT_TRUE(ImportSupplySheet(sheet, [&](materials::TImportMatRelationForm &d) {
        const QString said = p.MessageTexts().join('|');
        EXPECT_TRUE(said.contains(QStringLiteral("第3行“材料数量”的“三吨”不是数字"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("第4行“材料单价”的“abc”不是数字"))) << said.toStdString();
        ASSERT_EQ(d.tlMat->count(), 1);
        EXPECT_EQ(TestProgram::Cell(d.tlMat, 0, QStringLiteral("材料名称")), QStringLiteral("螺纹钢"));
        EXPECT_DOUBLE_EQ(d.tlMat->item(0)->value(materials::siQuantity).toDouble(), 3.0);
        EXPECT_DOUBLE_EQ(d.tlMat->item(0)->value(materials::siPrice).toDouble(), 3900.5);
    }));
    EXPECT_EQ(p.PendingDialogAnswers(), 0);
}

// "导入供应记录" saved: a key that makes no number is refused in the quantity cell, the row keeps its number, and the
// quantities and prices stored are the numbers the rows hold.
TEST_P(MaterialWindows, TheSupplyImportStoresTheNumbersItsRowsHold)
{
    TestProgram &p = app();
    const QString sheet = WriteSupplySheet({{"GJ-001", "螺纹钢", "HRB400 Φ12", "吨", "宝钢", "2.5", "3900.125", "",
                                             "华东建材有限公司", "2026-12-01", "一号楼", ""}});
    ASSERT_FALSE(sheet.isEmpty());
    p.Messages().Clear();
    ASSERT_TRUE(ImportSupplySheet(sheet, [&](materials::TImportMatRelationForm &d) {
        ASSERT_EQ(d.tlMat->count(), 1);
        ASSERT_TRUE(p.Click(&d, QStringLiteral("匹配供应商信息")));
        ASSERT_TRUE(p.Click(&d, QStringLiteral("匹配工程信息")));
        EXPECT_TRUE(p.TypeCell(d.tlMat, 0, QStringLiteral("数量"), QStringLiteral("abc"), Qt::Key_Tab));
        EXPECT_DOUBLE_EQ(d.tlMat->item(0)->number(materials::siQuantity), 2.5);
        ASSERT_TRUE(p.Click(&d, QStringLiteral("保存数据")));
    }));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("完成！共保存1条供应记录。")))
        << p.MessageTexts().join('|').toStdString();
    const QList<QVariantList> stored =
        p.Rows(QStringLiteral("SELECT QUANTITY, PRICE FROM tbMatSupplyDetail WHERE RESID=? AND "
                              "COALESCE(RECDETAILID,'')=''"),
               {p.MaterialId(Seed::Rebar)});
    ASSERT_EQ(stored.size(), 1);
    EXPECT_DOUBLE_EQ(stored[0][0].toDouble(), 2.5);
    EXPECT_NEAR(stored[0][1].toDouble(), 3900.125, 1e-9);
}

// The substitution window borrows the browser while it is open and gives it back with the document's pick, kind
// and place. No main-window command opens it in this build: the purchasing import of budget lines will, through
// the hub's published command that the test runs here.
TEST_P(MaterialWindows, TheSubstitutionWindowGivesTheBrowserBackAsItWas)
{
    TestProgram &p = app();
    stockin::TMatStorageForm *form = NewStockIn();
    ASSERT_NE(form, nullptr);
    bool shown = false;
    p.AnswerNext<materials::TTHMatManForm>([&](materials::TTHMatManForm &w) {
        shown = true;
        materials::TResInfoForm *browser = p.Browser(&w);
        ASSERT_NE(browser, nullptr);
        EXPECT_EQ(browser->ReceiptKind(), materials::TReceiptKind::Requisition);
        w.reject();
    });
    ASSERT_TRUE(p.Builder().RunCommand(QStringLiteral("ShowTHMatManForm")));
    ASSERT_TRUE(shown);
    ExpectBrowserBackIn(form);
}

// "材料库" lists materials by Seq and, among those of one Seq (as an import or another program leaves them), by
// number, whatever order they were stored in; clicking their category focuses its first material in that order.
TEST_P(MaterialWindows, TheLibraryListsMaterialsByNumberWhateverOrderTheyWereStoredIn)
{
    TestProgram &p = app();
    const QString category = db::NewObjectID();
    ASSERT_TRUE(p.Db().ExecSQL(
        QStringLiteral("INSERT INTO tbResIndex (ID,PARENTID,NODEID,NODENAME,SEQ) VALUES (?,'-1','0099',?,99)"),
        {category, QStringLiteral("排序类")}));
    const struct {
        const char *resNo;
        int seq;
    } stored[] = {{"PX-10", 1}, {"PX-02", 1}, {"PX-30", 0}, {"PX-01", 1}, {"PX-00", 2}, {"PX-20", 1}};
    for (const auto &m : stored)
        ASSERT_TRUE(
            p.Db().ExecSQL(QStringLiteral("INSERT INTO tbResource (ID,PID,RESINDEXID,RESNO,NAME,UNT,SEQ) "
                                          "VALUES (?,'-1',?,?,?,'t',?)"),
                           QVariantList{db::NewObjectID(), category, QString::fromLatin1(m.resNo),
                                        QString(QStringLiteral("材料") + QString::fromLatin1(m.resNo)), m.seq}));
    const QStringList expected = {"PX-30", "PX-01", "PX-02", "PX-10", "PX-20", "PX-00"};

    bool shown = false;
    p.AnswerNext<materials::TMatManForm>([&](materials::TMatManForm &w) {
        shown = true;
        ASSERT_TRUE(TestProgram::ClickRow(p.ViewOf(w.tlResIndex), QStringLiteral("排序类")));
        TestProgram::ProcessEvents();
        platform::TdxTreeList *list = w.tlResource;
        const int number = TestProgram::Column(list, QStringLiteral("编号"));
        ASSERT_GE(number, 0);
        QStringList listed;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text(number).startsWith(QStringLiteral("PX-")))
                listed << list->item(i)->text(number);
        EXPECT_EQ(listed.join(QLatin1Char(' ')).toStdString(), expected.join(QLatin1Char(' ')).toStdString());
        ASSERT_NE(list->focusedNode(), nullptr);
        EXPECT_EQ(list->focusedNode()->text(number), expected.first());
        w.reject();
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("材料库")));
    ASSERT_TRUE(shown);
}

INSTANTIATE_TEST_SUITE_P(Backends, MaterialWindows, testenv::AllBackends(), testenv::BackendName);

} // namespace
