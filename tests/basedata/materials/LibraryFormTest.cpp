// The two library windows drive their managers: "材料管理" shows the tree and the list, searches, adds,
// changes, disables, adjusts prices and renumbers through its buttons, with its rights applied;
// "材料替换关系建立" lists tender materials in its two bands and saves picked mappings.
#include "basedata/materials/ConvertUnitDlg.h"
#include "basedata/materials/MatMan.h"
#include "basedata/materials/MatManForm.h"
#include "basedata/materials/MaterialsFixture.h"
#include "basedata/materials/NewResDlg.h"
#include "basedata/materials/THMatMan.h"
#include "basedata/materials/THMatManForm.h"
#include "platform/grid/TreeList.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace senvara::materials;
using namespace senvara::platform;
using namespace senvara::db;
using namespace mattest;
using testenv::Backend;

namespace {

// The steps build on one another: the two stored materials are searched, a third is added, altered
// and disabled, and the price and number commands then work on all three. Changing an early step
// shifts the counts and sums expected later.
TEST(LibraryForm, MaterialWindowDrivesItsManager)
{
    MatEnv env(Backend::SQLite);
    MAT_REQUIRE(env);
    TMatMan man;
    man.SetDbOp(&env.op);
    TMatManForm form;
    // Each code ends with a semicolon. "407" is held while "407-1" is not, so the delete button
    // stays disabled only if codes are compared whole and not by their beginning.
    form.UserRights = [] { return QStringLiteral("400;401;406;407;408;409;"); }; // no "407-1"
    form.SetMatMan(&man);
    // Two categories, the first with two materials.
    form.tlResIndex->setFocusedNode(nullptr);
    TResIndex *steel = man.AddIndex(QStringLiteral("0001"), QStringLiteral("钢材"), false);
    man.AddIndex(QStringLiteral("0002"), QStringLiteral("水泥"), false);
    for (const char *no : {"S-1", "S-2"}) {
        TResource *m = man.NewMaterial();
        m->ResIndexID = steel->ID;
        m->ResType = steel->NodeName;
        m->ResNo = QString::fromLatin1(no);
        m->Name = QStringLiteral("角钢") + QString::fromLatin1(no);
        m->Unt = QStringLiteral("吨");
        m->Price = 100;
        ASSERT_TRUE(m->Save());
    }
    // The second pass proves that hiding and showing again neither doubles the rows nor loses the
    // starting state; two categories and two materials are expected both times.
    for (int shown = 0; shown < 2; ++shown) { // every showing: "过滤" on, the first category listed
        form.show();
        EXPECT_TRUE(form.chkFilter->isChecked());
        EXPECT_EQ(form.tlResIndex->count(), 2);
        EXPECT_EQ(form.tlResIndex->focusedNode(), form.tlResIndex->item(0));
        EXPECT_EQ(form.tlResource->count(), 2);
        form.hide();
    }
    form.show();
    EXPECT_FALSE(form.btnDelRes->isEnabled()); // disabled, not hidden
    EXPECT_TRUE(form.btnDelRes->isVisible());
    EXPECT_TRUE(form.btnAddRes->isEnabled());

    // The small "s" must find "S-2", since the search ignores letter case; "S-1" drops out and one
    // row stays.
    form.edtFilter->setText(QStringLiteral("s-2"));
    form.btnSearch->trigger();
    ASSERT_EQ(form.tlResource->count(), 1);

    // The list still holds the search result here. IndexChanged is called directly so that the
    // category's own materials are listed again before one is added.
    form.tlResIndex->setFocusedNode(form.tlResIndex->item(0));
    man.IndexChanged();
    {
        // The handler must be in place before the button is triggered, because the dialog runs
        // inside that call. The block ends the handler's life, so the next dialog of the same
        // class gets its own answers.
        auto answer = AnswerDialogs<TNewResForm>([](TNewResForm &d) {
            EXPECT_EQ(d.edtResNo->text(), QStringLiteral("S-3")); // the category's next number
            d.edtName->setText(QStringLiteral("槽钢"));
            d.cbUnit->setEditText(QStringLiteral("根"));
            d.btnOKClick();
        });
        form.btnAddRes->trigger();
    }
    ASSERT_EQ(form.tlResource->count(), 3);
    EXPECT_EQ(form.tlResource->focusedNode()->text(mcName), QStringLiteral("槽钢"));
    {
        auto answer = AnswerDialogs<TNewResForm>([](TNewResForm &d) {
            d.edtSpec->setText(QStringLiteral("[10"));
            d.btnOKClick();
        });
        // No row is chosen first: the material just added is still the focused one, and the
        // command acts on it.
        form.btnAlterRes->trigger();
    }
    const QString id = TLibraryMan::MaterialOf(form.tlResource->focusedNode())->ID;
    EXPECT_EQ(env.Value(QStringLiteral("SELECT SPEC FROM tbResource WHERE ID=?"), {id}).toString(),
              QStringLiteral("[10"));
    form.btnDisable->trigger();
    EXPECT_EQ(env.Value(QStringLiteral("SELECT DISABLE FROM tbResource WHERE ID=?"), {id}).toInt(), 1);

    // The ratio is asked for while the command runs, so the answer has to be queued beforehand.
    env.Messages().QueueInput(QStringLiteral("1.1"));
    form.mnuAdjustAll->trigger();
    // Two materials at 100 become 110 each, and the one added through the dialog was given no
    // price: 110 + 110 + 0 = 220. The tolerance is there because 1.1 has no exact binary value.
    EXPECT_NEAR(env.Value(QStringLiteral("SELECT SUM(PRICE) FROM tbResource")).toDouble(), 220, 1e-9);
    env.Messages().QueueInput(QStringLiteral("GJ"));
    form.btnAutoSeq->trigger();
    // The number is the prefix and the row's position in three digits, so the third row gets
    // GJ003. The material disabled above is still listed and is numbered with the others.
    EXPECT_EQ(form.tlResource->item(2)->text(mcResNo), QStringLiteral("GJ003"));
    EXPECT_TRUE(env.Messages().HasText(QStringLiteral("保存成功！")));
    form.hide();
}

// No rights function is set on this window, and the unit commands run without one. The units
// belong to the focused material, which is why its row is focused before anything is added.
TEST(LibraryForm, FurtherUnitsOfAMaterial)
{
    MatEnv env(Backend::SQLite);
    MAT_REQUIRE(env);
    TMatMan man;
    man.SetDbOp(&env.op);
    TMatManForm form;
    form.SetMatMan(&man);
    TResIndex *c = man.AddIndex(QStringLiteral("0001"), QStringLiteral("钢材"), false);
    TResource *m = man.NewMaterial();
    m->ResIndexID = c->ID;
    m->ResNo = QStringLiteral("S-1");
    m->Name = QStringLiteral("钢筋");
    ASSERT_TRUE(m->Save());
    form.show();
    ASSERT_EQ(form.tlResource->count(), 1);
    form.tlResource->setFocusedNode(form.tlResource->item(0));

    // Cancelled: nothing stored. A factor of 0 or no number is refused, then 2.5 is taken.
    {
        auto cancel = AnswerDialogs<TResConvertUntForm>([](TResConvertUntForm &d) { d.reject(); });
        form.btnUntAdd->trigger();
    }
    EXPECT_EQ(env.Value(QStringLiteral("SELECT COUNT(*) FROM tbResConvertUnits")).toInt(), 0);
    {
        auto answer = AnswerDialogs<TResConvertUntForm>([](TResConvertUntForm &d) {
            d.edtUntName->setText(QStringLiteral(" 根 "));
            // A refused factor leaves the dialog open and not accepted, so the same dialog can be
            // corrected and confirmed. The name typed with blanks around it is stored trimmed.
            for (const char *refused : {"0", "abc"}) {
                d.edtCoeff->setText(QString::fromLatin1(refused));
                d.btnOKClick();
                EXPECT_FALSE(d.result() == QDialog::Accepted);
            }
            d.edtCoeff->setText(QStringLiteral("2.5"));
            d.btnOKClick();
        });
        form.btnUntAdd->trigger();
    }
    EXPECT_TRUE(env.Messages().HasText(QStringLiteral("系数必须大于0！")));
    ASSERT_EQ(form.tlResUnt->count(), 1);
    EXPECT_EQ(form.tlResUnt->item(0)->text(0), QStringLiteral("根"));
    EXPECT_DOUBLE_EQ(env.Value(QStringLiteral("SELECT COEFF FROM tbResConvertUnits WHERE RESID=?"), {m->ID}).toDouble(),
                     2.5);
    form.tlResUnt->setFocusedNode(form.tlResUnt->item(0));
    // Deleting asks for confirmation; the yes must be waiting before the button is triggered.
    env.Messages().QueueButton(mrYes);
    form.btnUntDel->trigger();
    EXPECT_EQ(form.tlResUnt->count(), 0);
    EXPECT_EQ(env.Value(QStringLiteral("SELECT COUNT(*) FROM tbResConvertUnits")).toInt(), 0);
    form.hide();
}

TEST(LibraryForm, SubstitutionWindowListsBothBandsAndSavesAMapping)
{
    MatEnv env(Backend::SQLite);
    MAT_REQUIRE(env);
    // The IDs come back in the order of the rows given, so standards[0] is the ID of B-1, the one
    // the mapping must end up with.
    const QStringList standards = StoreMaterials(
        env.op, {{QStringLiteral("B-1"), QStringLiteral("螺纹钢"), QStringLiteral("Φ12"), QStringLiteral("吨")}});
    auto standardTable = TIoTable::Create<TResourceTable>(&env.op, QStringLiteral("1=1"));
    standardTable->Open();
    TTHMatMan man;
    man.SetDbOp(&env.op);
    // The lookup holds a reference to the table, so the table has to outlive the manager. It is
    // declared earlier and therefore destroyed later.
    man.SetStandardLookup([&](const QString &id) { return qobject_cast<TResource *>(standardTable->FindByID(id)); });
    TTHMatManForm form;
    form.SetTHMatMan(&man);
    man.GetResIndexTable();
    man.AddIndex(QStringLiteral("0001"), QStringLiteral("标书"), false);
    form.show();
    ASSERT_EQ(form.tlResIndex->count(), 1);
    EXPECT_TRUE(form.tlResource->showBands());
    EXPECT_EQ(form.tlResource->band(1)->caption(), QStringLiteral("标准材料"));
    form.btnAddRes->trigger();
    ASSERT_EQ(form.tlResource->count(), 1);
    form.tlResource->commitEdit(form.tlResource->item(0), thName, QStringLiteral("钢筋"));
    // The standard material goes to the manager as a filled record, without a picking window. It
    // lands in the row just added, whose name was typed in the cell before.
    TResRec rec;
    ResourceToResRec(*qobject_cast<TResource *>(standardTable->FindByID(standards[0])), rec);
    man.PickStandard(rec);
    form.btnSaveRes->trigger();
    // The row is looked up by the typed name and its mapped ID is read, so one query proves that
    // both the edit and the mapping were stored.
    EXPECT_EQ(
        env.Value(QStringLiteral("SELECT BZRESID FROM tbTHResource WHERE NAME=?"), {QStringLiteral("钢筋")}).toString(),
        standards[0]);
    form.hide();
}

} // namespace
