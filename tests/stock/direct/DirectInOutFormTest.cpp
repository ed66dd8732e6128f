// The direct in-out form drives its manager: a document typed into the form is saved with its pair. With
// SENVARA_SHOT_DIR set the form is also saved as a picture.
#include "stock/direct/DirectInOutForm.h"

#include "TransferFixture.h"
#include "platform/grid/TreeList.h"
#include "stock/direct/DirectInOutMan.h"
#include "stock/direct/DirectModule.h"
#include "support/LedgerCheck.h"

#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::direct;
using namespace transfertest;

namespace {

// Runs on SQLite alone and goes through the form's own commands and fields, first with a save that
// must be refused and then with a complete one.
TEST(DirectInOutForm, TheFormSavesTheDocumentWithItsPair)
{
    // The static initialiser runs once in the process, so the module is not registered twice. It
    // stands before TransferEnv, whose workspace is asked for the manager and the form below.
    static const bool registered = [] {
        direct::RegisterModule();
        return true;
    }();
    (void)registered;
    TransferEnv env(testenv::Backend::SQLite);
    SENVARA_REQUIRE_DB(env.Database());
    ASSERT_TRUE(env.ready()) << env.error().toStdString();
    auto *man = qobject_cast<TDirectInOutMan *>(env.Workspace().Manager(shell::TManagerId::DirectInOut));
    auto *form = qobject_cast<TDirectInOutForm *>(env.Workspace().Form(shell::TFormId::DirectInOutForm));
    ASSERT_TRUE(man && form);
    env.SetRights(QStringLiteral("310;311;312;313;314;317;317-1;"));
    form->SetManager(man);
    form->ReloadModule();
    ASSERT_TRUE(form->Run(QStringLiteral("new")));
    const QString no = form->edtRecNo->text();
    // The numbers of the pair are derived from the document's own and shown as soon as it is new,
    // before anything is saved.
    EXPECT_EQ(form->edtInLibNo->text(), no + QStringLiteral("_IN"));
    EXPECT_EQ(form->edtOutLibNo->text(), no + QStringLiteral("_OUT"));
    form->edtName->setText(QStringLiteral("商砼直进直出"));
    form->SetSupplier(QStringLiteral("S1"), QStringLiteral("一号供应商"));
    form->edtMatStaff->setText(QStringLiteral("张三"));
    form->edtDepartment->setText(QStringLiteral("混凝土班"));
    env.Messages().Clear();
    // The line has no material yet. The refusal may show as a false result or as a form still in
    // editing; only a true result with the editing ended fails the test.
    EXPECT_FALSE(form->Run(QStringLiteral("save")) && form->EditStatus() == shell::esNone);
    EXPECT_TRUE(env.LastMessageIs(QStringLiteral("单据明细中被选中的材料不在于材料库，请添加")));
    const document::TDocLineColumns &c = man->LineColumns();
    // The new document already has a line in its grid, so the test fills that one and adds none.
    platform::TdxTreeListNode *n = form->LineGrid()->item(0);
    n->setValue(c.ResID, QStringLiteral("M000000001"));
    n->setValue(c.ResNo, QStringLiteral("HNT-C30"));
    n->setValue(c.Name, QStringLiteral("商品混凝土"));
    n->setValue(c.Unit, QStringLiteral("方"));
    n->setValue(c.LibNo, QStringLiteral("L1"));
    n->setValue(c.Qty, 12);
    n->setValue(c.Price, 410);
    n->setValue(dlcLocation, QStringLiteral("三层楼板"));
    ASSERT_TRUE(form->Run(QStringLiteral("save")));
    EXPECT_TRUE(env.LastMessageIs(QStringLiteral("保存成功！"))) << env.Messages().Texts().join('|').toStdString();
    // Read from the issue's lines, not from the direct document's own, so it proves that the place
    // of use reached the pair.
    EXPECT_EQ(env.Value(QStringLiteral("SELECT LOCATION FROM tbOutLibDetail WHERE OUTLIBNO=?"),
                        {QString(no + QStringLiteral("_OUT"))})
                  .toString(),
              QStringLiteral("三层楼板"));
    EXPECT_LEDGER_CONSISTENT(env.Db());
    const QString dir = qEnvironmentVariable("SENVARA_SHOT_DIR");
    // Nothing is asserted about the picture, so the test gives the same result with or without the
    // variable.
    if (!dir.isEmpty()) {
        form->resize(1280, 720);
        form->show();
        QDir().mkpath(dir);
        form->grab().save(QDir(dir).filePath(QStringLiteral("direct-in-out.png")));
    }
}

} // namespace
