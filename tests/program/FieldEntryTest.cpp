// The fields of the forms a new store keeper fills on the first day, typed as a user types them: texts stop at
// their column's width, numbers must be numbers and the dialog names the field, pre-filled values are replaced,
// and fields filled by a picker open it instead of dropping what is typed.
#include "DB/Engine/ConnectionDlg.h"
#include "DB/Engine/InstAdoOp.h"
#include "basedata/materials/MatManForm.h"
#include "basedata/materials/NewResDlg.h"
#include "basedata/organisation/EmployeeDlg.h"
#include "basedata/organisation/EmployeeManForm.h"
#include "basedata/organisation/ItemInfoForm.h"
#include "basedata/organisation/LibMan.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/AppOption.h"
#include "shell/LoginForm.h"
#include "stock/in/MatStorageFrm.h"
#include "stock/out/OutLibForm.h"
#include "support/ProgramFixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

using namespace senvara;
using testenv::ProgramFixture;
using testenv::TestProgram;
using Seed = testenv::TestProgram::Seed;

namespace {

QString Repeat(const QString &piece, int times)
{
    QString s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

class FieldEntry : public ProgramFixture {};

// A 360-character document name and a long remark stop at their columns' widths (SQLite would keep them,
// PostgreSQL refuses them); the line's 备注 cell stops at the line table's width.
TEST_P(FieldEntry, TextsStopAtTheirColumnsWidth)
{
    TestProgram &p = app();
    auto *form = p.OpenTab<out::TOutLibForm>(QStringLiteral("领料出库"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    const struct {
        QLineEdit *field;
        int width;
    } header[] = {{form->edtRecName, 50}, {form->mmoRemark, 500}, {form->edtSite, 100}, {form->edtOrgRecNo, 50}};
    for (const auto &h : header) {
        h.field->clear();
        h.field->setFocus();
        QTest::keyClicks(h.field, Repeat(QStringLiteral("abcdefghij"), h.width / 10 + 3)); // 30 too many
        EXPECT_EQ(h.field->text().size(), h.width) << h.field->objectName().toStdString();
    }
    ASSERT_TRUE(p.Pick(form, Seed::Rebar));
    platform::TdxTreeList *lines = form->LineGrid();
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("备注"), Repeat(QStringLiteral("ab"), 60)));
    EXPECT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("备注")).size(), 50);
}

// A remark pasted longer than its column is cut at the width and the clerk is told so at once, before the save
// stores less than was pasted.
TEST_P(FieldEntry, APastedRemarkTooLongForItsColumnIsToldAtOnce)
{
    TestProgram &p = app();
    auto *form = p.OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    const int before = p.MessageTexts().size();
    form->mmoRemark->setFocus();
    form->mmoRemark->insertPlainText(Repeat(QStringLiteral("钢筋进场复检合格"), 150)); // 1200 characters
    EXPECT_EQ(form->mmoRemark->toPlainText().size(), 1000);
    EXPECT_EQ(p.MessageTexts().mid(before),
              QStringList{QStringLiteral("此处最多可输入1000个字，超出的200个字未保留！")});
}

// The stock-in list: a click on a stored document focuses it (and a second click on the focused row, as a clerk
// clicks about) never opens an editor on its cells.
TEST_P(FieldEntry, AClickInTheDocumentListFocusesTheDocumentWithoutEditingIt)
{
    TestProgram &p = app();
    auto *form = p.OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    ASSERT_TRUE(p.Pick(form, Seed::Rebar));
    ASSERT_TRUE(p.TypeCell(form->LineGrid(), 0, QStringLiteral("数量"), QStringLiteral("2")));
    ASSERT_TRUE(p.TypeCell(form->LineGrid(), 0, QStringLiteral("单价"), QStringLiteral("3980"), Qt::Key_Tab));
    p.AnswerPicker(Seed::Supplier);
    TestProgram::Press(form->btnSupplier);
    p.Messages().AnswerWhenText(QStringLiteral("是否继续保存"), platform::mrYes);
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
    const QString number = form->DocNo();
    platform::TdxTreeListView *list = p.ViewOf(form->DocumentGrid());
    ASSERT_NE(list, nullptr);
    for (int click = 0; click < 2; ++click) {
        ASSERT_TRUE(TestProgram::ClickRow(list, number));
        QTest::qWait(QApplication::doubleClickInterval() + 100); // a click on the selected row edits after this
        bool editorShown = false;                                // an editor is a widget on the list's viewport
        for (QWidget *w : list->treeView()->viewport()->findChildren<QWidget *>())
            editorShown = editorShown || w->isVisible();
        EXPECT_FALSE(editorShown) << click;
        EXPECT_FALSE(form->DocumentGrid()->isEditing()) << click;
    }
    EXPECT_EQ(form->DocNo(), number);
}

// 新建仓库 on the first day: the keeper is chosen among the employees, the field says where they come from, and a
// click or a typed name opens the employee picker instead of vanishing; the remark stops at its width.
TEST_P(FieldEntry, TheDepotKeeperComesFromThePickerAndTheFieldSaysSo)
{
    TestProgram &p = app();
    QString keeper, placeholder, hint;
    bool looksReadOnly = false;
    int remark = 0;
    p.AnswerNext<organisation::TNewDepotForm>([&](organisation::TNewDepotForm &dlg) {
        placeholder = dlg.edtWorkers->placeholderText();
        hint = dlg.lblWorkersHint->isVisibleTo(&dlg) ? dlg.lblWorkersHint->text() : QString();
        looksReadOnly = dlg.edtWorkers->isReadOnly() &&
                        dlg.edtWorkers->palette().color(QPalette::Base) != dlg.edtName->palette().color(QPalette::Base);
        // the first key typed opens the picker (what follows goes to the picker, which holds the focus then)
        p.AnswerPicker(Seed::Employee);
        dlg.edtWorkers->setFocus();
        QTest::keyClick(dlg.edtWorkers, Qt::Key_W);
        TestProgram::ProcessEvents();
        keeper = dlg.edtWorkers->text();
        QTest::keyClicks(dlg.mmRemark, Repeat(QStringLiteral("abcdefghij"), 103));
        remark = dlg.mmRemark->toPlainText().size();
        TestProgram::TypeInto(dlg.edtName, QStringLiteral("三号仓库"));
        TestProgram::Press(dlg.btnOk);
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("新建仓库")));
    EXPECT_TRUE(looksReadOnly);
    EXPECT_EQ(placeholder, QStringLiteral("点“...”从员工中选择"));
    EXPECT_TRUE(hint.contains(QStringLiteral("基础数据 → 部门员工"))) << hint.toStdString();
    EXPECT_EQ(keeper, Seed::Employee);
    EXPECT_EQ(remark, 1000);
    EXPECT_EQ(
        p.Value(QStringLiteral("SELECT WORKERS FROM tbLibInfo WHERE NAME=?"), {QStringLiteral("三号仓库")}).toString(),
        Seed::Employee);
}

// 年龄 and 参考价 take numbers only; a dialog whose number field holds something else names the field and stays
// open; the category of a material is picked, and typing into it opens the tree.
TEST_P(FieldEntry, NumberFieldsNameTheWrongFieldAndPickedFieldsOpenTheirPicker)
{
    TestProgram &p = app();
    QStringList ages;
    bool stayed = false;
    p.AnswerNext<organisation::TNewEmployeeForm>([&](organisation::TNewEmployeeForm &dlg) {
        TestProgram::TypeInto(dlg.edtName, QStringLiteral("孙七"));
        for (const char *typed : {"abc", "-5", "35"}) {
            TestProgram::TypeInto(dlg.edtAge, QString());
            QTest::keyClicks(dlg.edtAge, QString::fromLatin1(typed));
            ages << dlg.edtAge->text();
        }
        TestProgram::TypeInto(dlg.edtAge, QStringLiteral("200"));
        TestProgram::Press(dlg.btnSave);
        stayed = dlg.isVisible() && dlg.result() != QDialog::Accepted;
    });
    p.AnswerNext<organisation::TEmployeeManForm>([](organisation::TEmployeeManForm &employees) {
        TestProgram::Choose(employees.tlDepart, employees.tlDepart->topNode());
        TestProgram::Choose(employees.acEmployeeAdd);
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("部门员工")));
    EXPECT_EQ(ages, (QStringList{QString(), QStringLiteral("5"), QStringLiteral("35")}));
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("年龄必须是0到150之间的整数！")))
        << p.MessageTexts().join('|').toStdString();

    QString price;
    bool categoryOpened = false;
    p.Messages().Clear();
    p.AnswerNext<materials::TNewResForm>([&](materials::TNewResForm &dlg) {
        QTest::keyClicks(dlg.edtPrice, QStringLiteral("abc3980"));
        price = dlg.edtPrice->text();
        dlg.edtCategory->setFocus();
        QTest::keyClicks(dlg.edtCategory, QStringLiteral("g"));
        TestProgram::ProcessEvents();
        categoryOpened = dlg.pnlCategory->isVisible() && dlg.edtCategory->text() != QStringLiteral("g");
        dlg.pnlCategory->hide();
        TestProgram::TypeInto(dlg.edtResNo, QStringLiteral("GJ-009"));
        TestProgram::TypeInto(dlg.edtName, QStringLiteral("盘螺"));
        TestProgram::TypeInto(dlg.cbUnit, QStringLiteral("吨"));
        // a comma is refused as it is typed ("3,980" gives 3980); a lone minus sign is a number not finished
        TestProgram::TypeInto(dlg.edtPrice, QStringLiteral("3,980"));
        EXPECT_EQ(dlg.edtPrice->text(), QStringLiteral("3980"));
        TestProgram::TypeInto(dlg.edtPrice, QStringLiteral("-"));
        TestProgram::Press(dlg.btnOK);
    });
    p.AnswerNext<materials::TMatManForm>([](materials::TMatManForm &library) {
        TestProgram::Choose(library.tlResIndex, library.tlResIndex->topNode());
        TestProgram::Choose(library.btnAddRes);
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("材料库")));
    EXPECT_EQ(price, QStringLiteral("3980"));
    EXPECT_TRUE(categoryOpened);
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("参考价必须是数字！"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(
        p.Value(QStringLiteral("SELECT COUNT(*) FROM tbResource WHERE RESNO=?"), {QStringLiteral("GJ-009")}).toInt(),
        0);
}

// What a field shows after the user clicked into it (behind its text) and typed text: the dialog made active first,
// as the user's click makes it.
QString ClickAndType(QLineEdit *field, const QString &text)
{
    QWidget *dialog = field->window();
    dialog->activateWindow();
    if (!QTest::qWaitForWindowActive(dialog))
        ADD_FAILURE() << "the dialog did not become active";
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 4, 5));
    QTest::keyClicks(field, text);
    return field->text();
}

// A proposed prefix in 新建项目, the document-number prefixes of 前缀设置 and the proposed number of a new material
// are replaced by what is typed, not extended ("CNAZFCN", "CKCK").
TEST_P(FieldEntry, PrefilledFieldsAreReplacedByWhatIsTyped)
{
    TestProgram &p = app();
    QString prefix;
    p.AnswerNext<organisation::TNewItemForm>([&](organisation::TNewItemForm &dlg) {
        dlg.activateWindow();
        if (!QTest::qWaitForWindowActive(&dlg))
            ADD_FAILURE() << "the dialog did not become active";
        TestProgram::TypeInto(dlg.edtName, QStringLiteral("春暖安置房"));
        QTest::keyClick(dlg.edtName, Qt::Key_Tab); // leaving the name proposes the prefix from it
        EXPECT_EQ(dlg.edtRecNo->text(), QStringLiteral("CNAZF"));
        prefix = ClickAndType(dlg.edtRecNo, QStringLiteral("CN"));
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("新建项目")));
    EXPECT_EQ(prefix, QStringLiteral("CN"));

    QString shown, typed;
    p.AnswerNext<shell::TAppOptionForm>([&](shell::TAppOptionForm &dlg) {
        QLineEdit *collar = dlg.Edit(shell::psCollar);
        shown = collar->text();
        typed = ClickAndType(collar, QStringLiteral("LL"));
        TestProgram::Press(dlg.btnOK);
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("前缀设置")));
    EXPECT_EQ(shown, QStringLiteral("CK"));
    EXPECT_EQ(typed, QStringLiteral("LL"));

    QString proposed, number;
    p.AnswerNext<materials::TNewResForm>([&](materials::TNewResForm &dlg) {
        proposed = dlg.edtResNo->text();
        number = ClickAndType(dlg.edtResNo, QStringLiteral("GJ-010"));
    });
    p.AnswerNext<materials::TMatManForm>([](materials::TMatManForm &library) {
        TestProgram::Choose(library.tlResIndex, library.tlResIndex->topNode());
        TestProgram::Choose(library.btnAddRes);
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("材料库")));
    EXPECT_FALSE(proposed.isEmpty());
    EXPECT_EQ(number, QStringLiteral("GJ-010"));
}

// A fresh install offers the units of the trade in 新增材料's unit list; a unit a clerk typed for one material is
// offered for the next.
TEST_P(FieldEntry, TheUnitListHoldsTheShippedUnitsAndThoseTypedBefore)
{
    TestProgram &p = app();
    QStringList shipped;
    bool offered = false;
    p.AnswerNext<materials::TNewResForm>([&](materials::TNewResForm &dlg) {
        for (int i = 0; i < dlg.cbUnit->count(); ++i)
            shipped << dlg.cbUnit->itemText(i);
        TestProgram::TypeInto(dlg.edtResNo, QStringLiteral("GJ-011"));
        TestProgram::TypeInto(dlg.edtName, QStringLiteral("钢桁架"));
        TestProgram::TypeInto(dlg.cbUnit, QStringLiteral("榀"));
        TestProgram::Press(dlg.btnOK);
    });
    p.AnswerNext<materials::TNewResForm>([&](materials::TNewResForm &dlg) {
        offered = dlg.cbUnit->findText(QStringLiteral("榀")) >= 0;
        EXPECT_TRUE(dlg.cbUnit->currentText().isEmpty());
        dlg.reject();
    });
    p.AnswerNext<materials::TMatManForm>([](materials::TMatManForm &library) {
        TestProgram::Choose(library.tlResIndex, library.tlResIndex->topNode());
        TestProgram::Choose(library.btnAddRes);
        TestProgram::Choose(library.tlResIndex, library.tlResIndex->topNode());
        TestProgram::Choose(library.btnAddRes);
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("材料库")));
    for (const char *unit : {"吨", "米", "立方米", "根", "个"})
        EXPECT_TRUE(shipped.contains(QString::fromUtf8(unit))) << unit << ": " << shipped.join(' ').toStdString();
    EXPECT_FALSE(shipped.contains(QStringLiteral("榀")));
    EXPECT_EQ(
        p.Value(QStringLiteral("SELECT UNT FROM tbResource WHERE RESNO=?"), {QStringLiteral("GJ-011")}).toString(),
        QStringLiteral("榀"));
    EXPECT_TRUE(offered);
}

INSTANTIATE_TEST_SUITE_P(Backends, FieldEntry, testenv::AllBackends(), testenv::BackendName);

// The login remembers the last account; the user who clicks into it and types another one logs in with that
// one ("adminadmin" could log nobody in).
TEST(LoginForm, TheRememberedAccountIsReplacedByWhatIsTyped)
{
    shell::TLoginForm dlg;
    dlg.show();
    TestProgram::TypeInto(dlg.cbbSysName, QStringLiteral("admin"));
    dlg.edtSysPwd->setFocus();
    EXPECT_EQ(ClickAndType(dlg.cbbSysName, QStringLiteral("wangwu")), QStringLiteral("wangwu"));
}

// The connection dialog shows the stored settings (or the defaults); a user who clicks into one and types another
// value gets that value, not the two run together.
TEST(ConnectionDialog, TheSettingsShownAreReplacedByWhatIsTyped)
{
    db::TConnectionDlg dlg(QStringLiteral("Provider=PostgreSQL;Data Source=db.example:5432;Initial Catalog=senvara;"
                                          "User ID=senvara;Password=old"));
    dlg.show();
    const struct {
        const char *field;
        const char *typed;
    } fields[] = {{"edtHost", "10.0.0.5"}, {"edtDatabase", "site2"}, {"edtUser", "clerk"}, {"edtPassword", "new"}};
    for (const auto &f : fields) {
        auto *edit = dlg.findChild<QLineEdit *>(QString::fromLatin1(f.field));
        ASSERT_NE(edit, nullptr) << f.field;
        EXPECT_EQ(ClickAndType(edit, QString::fromLatin1(f.typed)), QString::fromLatin1(f.typed)) << f.field;
    }
    // the port: a click into the number and 55491 typed gives 55491 (not 5432 run together with it)
    auto *port = dlg.findChild<QSpinBox *>(QStringLiteral("spnPort"));
    ASSERT_NE(port, nullptr);
    auto *portText = port->findChild<QLineEdit *>();
    ASSERT_NE(portText, nullptr);
    dlg.findChild<QLineEdit *>(QStringLiteral("edtHost"))->setFocus();
    QTest::mouseClick(portText, Qt::LeftButton, {}, QPoint(4, 5));
    QTest::keyClicks(port, QStringLiteral("55491"));
    EXPECT_EQ(port->value(), 55491);
    const auto params = db::ParseConnectionString(dlg.ConnectionString());
    ASSERT_TRUE(params);
    EXPECT_EQ(params->port, 55491);
    EXPECT_EQ(params->host, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(params->userName, QStringLiteral("clerk"));
}

// A data file deep in folders: the field shows the path's head (where the file lies), not only its tail.
TEST(ConnectionDialog, ALongDataFilePathShowsItsHead)
{
    const QString path = QStringLiteral("/srv/工地资料/二〇二六年/城建集团/一号楼项目部/材料管理/数据库/ResourceDB.db");
    db::TConnectionDlg dlg(QStringLiteral("Provider=SQLite;Data Source=") + path);
    dlg.resize(420, dlg.sizeHint().height());
    dlg.show();
    auto *file = dlg.findChild<QLineEdit *>(QStringLiteral("edtFile"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->text(), path);
    EXPECT_FALSE(file->hasFocus());
    EXPECT_EQ(file->cursorPosition(), 0);
}

} // namespace
