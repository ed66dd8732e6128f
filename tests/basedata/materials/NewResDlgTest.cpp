// The new-material dialogs: the checks in their order, the category drop-down, the units and what an entry
// becomes.
#include "basedata/materials/NewResDlg.h"

#include "basedata/materials/MaterialsFixture.h"
#include "basedata/materials/ResourceTable.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace senvara::materials;
using namespace senvara::platform;
using namespace senvara::db;
using namespace mattest;
using testenv::Backend;

namespace {

// Checks what the material dialogs accept, which message they give first and what an entry turns
// into, against a table that starts with three known materials on every backend. The fixture
// stores the materials, keeps their identifiers in the order of storing and opens the table. The
// tests hand entries to the check functions together with the table's rows, or fill in a dialog,
// press OK and read the result back through GetResource. The widget test at the end needs no
// database, only an application folder with a unit file.
class NewResDlgTest : public ::testing::TestWithParam<Backend> {
protected:
    // Leaves table null and ids empty when the backend is not ready, so every database test has to
    // pass MAT_REQUIRE before it touches either.
    void SetUp() override
    {
        env = std::make_unique<MatEnv>(GetParam());
        if (!env->ready())
            return;
        // G-001 and G-002 share name and unit and differ only in the specification, which gives
        // the duplicate check one row with a specification and one without. G-003 is the disabled
        // material, found later as ids[2].
        ids = StoreMaterials(
            env->op,
            {{QStringLiteral("G-001"), QStringLiteral("钢筋"), QStringLiteral("Φ12"), QStringLiteral("吨"), 3900},
             {QStringLiteral("G-002"), QStringLiteral("钢筋"), QString(), QStringLiteral("吨"), 3800},
             {QStringLiteral("G-003"),
              QStringLiteral("钢管"),
              QStringLiteral("DN50"),
              QStringLiteral("米"),
              25,
              {},
              QStringLiteral("钢材"),
              1}});
        table = TIoTable::Create<TResourceTable>(&env->op);
        table->Open();
    }
    std::unique_ptr<MatEnv> env;
    // Holds a pointer into env, so it is declared after env: members are destroyed in reverse
    // order and the table goes first.
    std::unique_ptr<TResourceTable> table;
    QStringList ids;
};

TEST_P(NewResDlgTest, ChecksRunInTheirOrder)
{
    MAT_REQUIRE(*env);
    const QString kNo = QStringLiteral("请输入材料编号！"), kCategory = QStringLiteral("请输入类别名称！"),
                  kName = QStringLiteral("请输入材料名称！"), kUnit = QStringLiteral("请选择单位！"),
                  kDupNo = QStringLiteral("材料编号重复，请修改！"),
                  kDup = QStringLiteral("存在名称、规格、单位都相同的材料，请修改！");
    const QString cat = QStringLiteral("钢材");
    struct Case {
        TNewResEntry entry;
        TNewResMode mode;
        int changed; // index of the changed material, -1 for a new one
        QString message;
    };
    // The first four rows each fill in one more field than the row before, so the message shows
    // which check runs first. With only "N1" given, category, name and unit are all missing and
    // the category is reported. A unit of one blank counts as missing.
    const Case cases[] = {
        {{QStringLiteral("  "), {}, {}, {}, {}}, TNewResMode::New, -1, kNo},
        {{QStringLiteral("N1"), {}, {}, {}, {}}, TNewResMode::New, -1, kCategory},
        {{QStringLiteral("N1"), {}, {}, {}, cat}, TNewResMode::New, -1, kName},
        {{QStringLiteral("N1"), QStringLiteral("线材"), {}, QStringLiteral(" "), cat}, TNewResMode::New, -1, kUnit},
        // a number that exists is refused whatever the name
        {{QStringLiteral(" G-001 "), QStringLiteral("别的"), {}, QStringLiteral("吨"), cat},
         TNewResMode::New,
         -1,
         kDupNo},
        {{QStringLiteral("N1"), QStringLiteral(" 钢筋"), QStringLiteral("Φ12 "), QStringLiteral("吨"), cat},
         TNewResMode::New,
         -1,
         kDup},
        {{QStringLiteral("N1"), QStringLiteral("钢筋"), QStringLiteral("   "), QStringLiteral("吨"), cat},
         TNewResMode::New,
         -1,
         kDup}, // a specification of blanks is the empty one
        {{QStringLiteral("N1"), QStringLiteral("钢筋"), QStringLiteral("φ12"), QStringLiteral("吨"), cat},
         TNewResMode::New,
         -1,
         {}}, // exact comparison
        // changing a material: its own row does not count, another's does; the number is not checked
        {{QStringLiteral("G-001"), QStringLiteral("钢筋"), QStringLiteral("Φ12"), QStringLiteral("吨"), cat},
         TNewResMode::Edit,
         0,
         {}},
        {{QStringLiteral("G-002"), QStringLiteral("钢筋"), QStringLiteral("Φ12"), QStringLiteral("吨"), cat},
         TNewResMode::Edit,
         1,
         kDup},
        {{QStringLiteral("G-001"), QStringLiteral("钢筋"), QStringLiteral("Φ14"), QStringLiteral("吨"), cat},
         TNewResMode::Edit,
         1,
         {}},
    };
    // The index becomes the identifier of the row being changed. Moving ids[1] to "Φ12" collides
    // with ids[0], while "Φ14" matches no row and passes, although the number G-001 in that entry
    // belongs to ids[0].
    for (const Case &c : cases)
        EXPECT_EQ(CheckNewResEntry(c.entry, c.mode, *table->DataSet(), c.changed >= 0 ? ids[c.changed] : QString()),
                  c.message)
            << c.entry.ResNo.toStdString() << "/" << c.entry.Name.toStdString();
    // The user material dialog: the number only with its check on, and name+specification+unit never.
    EXPECT_EQ(CheckNewUserResEntry(
                  {QStringLiteral("G-001"), QStringLiteral("钢筋"), QStringLiteral("Φ12"), QStringLiteral("吨"), cat},
                  true, table->DataSet()),
              kDupNo);
    // The same entry collides with G-001 in its number and in name, specification and unit, yet
    // passes once the flag is off.
    EXPECT_EQ(CheckNewUserResEntry(
                  {QStringLiteral("G-001"), QStringLiteral("钢筋"), QStringLiteral("Φ12"), QStringLiteral("吨"), cat},
                  false, table->DataSet()),
              QString());
    EXPECT_EQ(
        CheckNewUserResEntry({QString(), QStringLiteral("a"), {}, QStringLiteral("个"), cat}, true, table->DataSet()),
        kNo);
}

TEST_P(NewResDlgTest, TheDialogTakesAnEntryAndKeepsADisabledMaterialDisabled)
{
    MAT_REQUIRE(*env);
    TNewResForm dlg;
    dlg.ResourceTable = table.get();
    TDataSet categories;
    categories.AddField(QStringLiteral("ID"), TFieldType::String, 16);
    categories.AddField(QStringLiteral("PARENTID"), TFieldType::String, 16);
    categories.AddField(QStringLiteral("NODENAME"), TFieldType::String, 100);
    categories.CreateDataSet();
    categories.AppendRecord({QStringLiteral("C1"), QStringLiteral("-1"), QStringLiteral("黑色金属")});
    categories.AppendRecord({QStringLiteral("C2"), QStringLiteral("C1"), QStringLiteral("钢材")});
    categories.AppendRecord({QStringLiteral("C3"), QStringLiteral("-1"), QStringLiteral("水泥")});
    categories.AppendRecord({QStringLiteral("C4"), QStringLiteral("C4"), QStringLiteral("自引用")}); // never placed
    dlg.LoadIndexTree(&categories, QStringLiteral("C2"), QStringLiteral("钢材"));
    // C1 and C3 are the roots and C2 lies under C1, which makes two at the top and three in all.
    // C4 names itself as parent, so no root leads to it.
    ASSERT_EQ(dlg.tlCategory->count(), 2);
    EXPECT_EQ(dlg.tlCategory->totalCount(), 3);
    // A category with sub-categories is not taken; a leaf is.
    dlg.CategoryClicked(dlg.tlCategory->item(0));
    // Still the category handed to LoadIndexTree: the click on C1 has changed nothing.
    EXPECT_EQ(dlg.CategoryID(), QStringLiteral("C2"));
    dlg.CategoryClicked(dlg.tlCategory->item(1));
    EXPECT_EQ(dlg.CategoryID(), QStringLiteral("C3"));
    EXPECT_EQ(dlg.edtCategory->text(), QStringLiteral("水泥"));

    // Changing the disabled material: accepted with its own name and a cleared price (0), it stays disabled.
    auto *disabled = qobject_cast<TResource *>(table->FindByID(ids[2]));
    ASSERT_TRUE(disabled);
    ASSERT_EQ(disabled->Disable, 1);
    // Comes after the category clicks on purpose: the material was stored under 钢材, but the
    // clicked C3 is what GetResource writes at the end.
    dlg.SetResource(disabled);
    EXPECT_EQ(dlg.edtPrice->text(), QStringLiteral("25"));
    dlg.edtPrice->setText(QStringLiteral("0"));
    // Blanks are stored as an empty specification, in line with the duplicate check, which treats
    // the two as equal.
    dlg.edtSpec->setText(QStringLiteral("   "));
    // The click runs the connected code before it returns, so the result can be read without an
    // event loop.
    dlg.btnOK->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    dlg.GetResource(*disabled);
    EXPECT_EQ(disabled->Disable, 1);
    EXPECT_DOUBLE_EQ(disabled->Price, 0);
    EXPECT_TRUE(disabled->Spec.isEmpty());
    EXPECT_EQ(disabled->ResIndexID, QStringLiteral("C3"));
    EXPECT_EQ(disabled->ResType, QStringLiteral("水泥"));
    // A new material is in use.
    TNewResForm fresh;
    fresh.ResourceTable = table.get();
    // An existing number is the only thing wrong here. Name, unit and category are filled in, so
    // no other message can come first.
    fresh.SetFixedResNo(QStringLiteral("G-001"));
    fresh.edtName->setText(QStringLiteral("新材料"));
    fresh.cbUnit->setEditText(QStringLiteral("个"));
    fresh.LoadIndexTree(&categories, QStringLiteral("C3"), QStringLiteral("水泥"));
    fresh.edtCategory->setText(QStringLiteral("水泥"));
    fresh.btnOK->click();
    EXPECT_TRUE(env->Messages().HasText(QStringLiteral("材料编号重复，请修改！")));
    EXPECT_NE(fresh.result(), QDialog::Accepted);
    TResource made;
    // Set to 1 beforehand so that the 0 below can only come from GetResource, which fills the
    // object even though the dialog was not accepted.
    made.Disable = 1;
    fresh.GetResource(made);
    EXPECT_EQ(made.Disable, 0);
    // Without the material table the dialog never closes.
    TNewResForm alone;
    alone.SetFixedResNo(QStringLiteral("X"));
    alone.btnOK->click();
    EXPECT_NE(alone.result(), QDialog::Accepted);
}

INSTANTIATE_TEST_SUITE_P(Backends, NewResDlgTest, testenv::AllBackends(), testenv::BackendName);

TEST(NewResDlgWidgets, UnitsAndSpecialCharacters)
{
    // UnitList takes no path and reads below the application folder, so the folder is redirected
    // before the unit file is written and read.
    testenv::TempAppDir app;
    SetAppDir(app.path());
    QFile f(app.file(QStringLiteral("Conf/Unit.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Mixes semicolons, both kinds of line ending, an empty line and a repeated 吨. The six pieces
    // come out as four units in the order they first appear.
    f.write("吨;米\r\n根\n\n袋;吨\n");
    f.close();
    EXPECT_EQ(UnitList(),
              (QStringList{QStringLiteral("吨"), QStringLiteral("米"), QStringLiteral("根"), QStringLiteral("袋")}));
    EXPECT_EQ(SpecialCharacters().size(), 23);
    // The trailing blank belongs to the entry and is not trimmed.
    EXPECT_EQ(SpecialCharacters()[12], QStringLiteral("℃ "));
    TNewResForm dlg;
    EXPECT_EQ(dlg.cbUnit->count(), 4);
    EXPECT_EQ(dlg.pmCharacters->actions().size(), 24); // and an empty item
    // An edit takes the keyboard focus only in a window that is shown, and the events have to be
    // processed before the insertion.
    dlg.show();
    dlg.edtSpec->setFocus();
    QApplication::processEvents();
    dlg.edtSpec->setText(QStringLiteral("12"));
    // Has to follow setText, which puts the cursor at the end; from there the character would give
    // "12Φ".
    dlg.edtSpec->setCursorPosition(0);
    dlg.InsertSpecialCharacter(QStringLiteral("Φ"));
    EXPECT_EQ(dlg.edtSpec->text(), QStringLiteral("Φ12"));
    // The folder setting outlives this test's objects, so it is cleared before the temporary
    // folder goes.
    SetAppDir(QString());
}

} // namespace
