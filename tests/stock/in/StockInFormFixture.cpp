/*
 * Starts the program with its real modules and leaves the stock-in form and the docked material
 * browser ready for a test. SetUp stores the materials before the browser loads its cache, then
 * opens the project and fetches the form and its manager. Pick then drives the browser as a user's
 * double-click would. Cleanup rests on the member scopes, as there is no TearDown.
 */
#include "StockInFormFixture.h"

#include "DB/Engine/IoObject.h"
#include "basedata/materials/ResourceTable.h"
#include "basedata/materials/module/MaterialsModule.h"
#include "platform/grid/TreeList.h"
#include "shell/BasicDataMan.h"
#include "shell/ShellHub.h"
#include "shell/WorkspaceModule.h"
#include "stock/in/StockInModule.h"
#include "support/MasterData.h"

using namespace senvara;
using namespace senvara::shell;

namespace stockintest {

FormModulesScope::FormModulesScope()
{
    materials::RegisterModule();
    stockin::RegisterModule();
}

// The managers and the form are removed one by one by their ids. This scope is declared after the
// ledger's, so it ends first.
FormModulesScope::~FormModulesScope()
{
    materials::UnregisterModule();
    UnregisterWorkspaceManager(TManagerId::MatStorage);
    UnregisterWorkspaceManager(TManagerId::MatsReturn);
    UnregisterWorkspaceManager(TManagerId::PartyAMat);
    UnregisterWorkspaceManager(TManagerId::PartyAMatsReturn);
    UnregisterModuleForm(QStringLiteral("TMatStorageForm"));
}

void StockInFormFixture::SetUp()
{
    SENVARA_REQUIRE_DB(database);
    ASSERT_TRUE(shelltest::StartAsAdministrator(builder, database));
    window.SetBuilder(&builder);
    ws = builder.Workspace();
    // The condition matches no row, so the table opens empty and just takes the new records.
    auto table = db::TIoTable::Create<materials::TResourceTable>(builder.DbOp(), QStringLiteral("1=0"));
    table->Open();
    for (const char *no : {"GJ-0001", "SN-0002"}) {
        auto *m = table->NewRecordAs<materials::TResource>(db::NewObjectID());
        m->ResNo = QString::fromLatin1(no);
        m->Name =
            QString::fromLatin1(no).startsWith(QLatin1String("GJ")) ? QStringLiteral("钢筋") : QStringLiteral("水泥");
        m->Unt = QStringLiteral("吨");
        m->Price = 10;
        ASSERT_TRUE(m->Save());
    }
    builder.BasicDataMan()->AfterLogin();
    browser = qobject_cast<materials::TResInfoForm *>(
        ServiceObject<QObject>(builder.GetBasicService(TBasicService::ResPicker)));
    ASSERT_TRUE(browser);
    // Without this wait a Pick could search a list that has not received the materials yet.
    ASSERT_TRUE(browser->Cache().WaitForLoad(10000));
    organisation::TProjectInfo *p = StoreProjectP1(builder.DbOp(), projects);
    ASSERT_TRUE(p);
    testenv::StoreDepots(*builder.DbOp(), {QStringLiteral("D1"), QStringLiteral("D2"), QStringLiteral("D3")});
    builder.User()->Permission = QString();
    ASSERT_TRUE(ws->OpenProject(TOpenRequester::ProjectList, p));
    form = qobject_cast<stockin::TMatStorageForm *>(ws->Form(TFormId::MatStorageForm));
    ASSERT_TRUE(form);
    man = form->StockInManager();
    ASSERT_TRUE(man);
}

// Accepts a match in any of the first three columns and takes the first such row. The row is
// focused before the double-click handler runs, because the handler is given no row. FAIL leaves
// this method alone; the calling test goes on.
void StockInFormFixture::Pick(const QString &resNo)
{
    platform::TdxTreeList *list = browser->tlResInfo;
    browser->RefreshList();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text(1) == resNo || list->item(i)->text(0) == resNo || list->item(i)->text(2) == resNo) {
            list->setFocusedNode(list->item(i));
            browser->tlResInfoDblClick();
            return;
        }
    FAIL() << "no browser row " << resNo.toStdString();
}

} // namespace stockintest
