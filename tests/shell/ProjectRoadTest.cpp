// A user's road through the main window: keep a depot, create a project on it, see it open with its title and
// default tab, close it, and open it again from the project list.
#include "basedata/organisation/ItemInfoForm.h"
#include "basedata/organisation/LibMan.h"
#include "basedata/organisation/LibManForm.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/grid/TreeList.h"
#include "shell/ShellTestSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::organisation;
using namespace senvara::shell;

using namespace shelltest;
using namespace senvara::organisation;
using testenv::Backend;

namespace {

class ProjectRoad : public ::testing::TestWithParam<Backend> {};

TEST_P(ProjectRoad, DepotProjectOpenCloseAndReopen)
{
    TScriptedPresenterScope presenter;
    testenv::TestDatabase db(GetParam());
    SENVARA_REQUIRE_DB(db);
    testenv::TempAppDir dir;
    AppDirScope appDir(dir.path());
    TestModulesScope modules({QStringLiteral("材料入库")});
    TAppBuilder builder;
    TMainForm window(&builder);
    ASSERT_TRUE(StartAsAdministrator(builder, db));
    window.SetBuilder(&builder);
    // A store keeper's rights: projects and depots, the stock-in page, no default-tab right.
    builder.User()->Permission = QStringLiteral("100;101;102;103;104;105;117;118;200;201;202;204;480;481;");
    window.ProjectStateChanged(0);
    EXPECT_EQ(window.ToolBarPages()->currentIndex(), window.PageIndex(QStringLiteral("项目信息管理")));

    // "新建仓库": the dialog proposes the first number; the depot is stored and logged.
    {
        TModalHandlerScope modal([](QDialog &dlg) {
            auto *f = qobject_cast<TNewDepotForm *>(&dlg);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->edtLibNo->text(), QStringLiteral("0001"));
            f->edtName->setText(QStringLiteral("一号仓库"));
            f->btnOk->click();
        });
        ASSERT_NE(window.Button(QStringLiteral("btnNewLib2")), nullptr);
        window.Button(QStringLiteral("btnNewLib2"))->click();
        EXPECT_EQ(modal.handled(), 1);
    }
    EXPECT_EQ(RawValue(db, QStringLiteral("SELECT NAME FROM TBLIBINFO WHERE LIBNO='0001'")).toString(),
              QStringLiteral("一号仓库"));

    // "新建项目": number, name, prefix and the depot picked in the depot window; the project opens at once.
    {
        TModalHandlerScope modal([](QDialog &dlg) {
            if (auto *depots = qobject_cast<TLibManForm *>(&dlg)) {
                ASSERT_EQ(depots->tlLibMan->count(), 1);
                depots->tlLibMan->setFocusedNode(depots->tlLibMan->item(0));
                depots->tlLibManDblClick();
                return;
            }
            auto *f = qobject_cast<TNewItemForm *>(&dlg);
            ASSERT_NE(f, nullptr);
            f->edtProNo->setText(QStringLiteral("XM-1"));
            f->edtName->setText(QStringLiteral("一号楼"));
            f->edtRecNo->setText(QStringLiteral("YH"));
            f->btnLib->click();
            EXPECT_EQ(f->edtLib->text(), QStringLiteral("一号仓库"));
            f->btnOk->click();
        });
        window.Button(QStringLiteral("btnNewItem2"))->click();
    }
    TDocumentMan *ws = builder.Workspace();
    ASSERT_TRUE(ws->ProjectOpen()) << presenter->Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ws->CurrentProject()->LibNo, QStringLiteral("0001"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("澄翊建设施工材料管理系统[一号楼]"));
    ASSERT_TRUE(builder.HasTabHost());
    EXPECT_EQ(builder.TabHost()->Titles(), QStringList{QStringLiteral("材料入库")});
    EXPECT_TRUE(window.ProjectOpen());
    // The project pages can be entered now.
    window.ToolBarPages()->setCurrentIndex(window.PageIndex(QStringLiteral("应用管理")));
    EXPECT_EQ(window.ToolBarPages()->currentIndex(), window.PageIndex(QStringLiteral("应用管理")));

    // Closing the last tab closes the project.
    ASSERT_TRUE(builder.TabHost()->CloseActivePage());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(ws->ProjectOpen());
    EXPECT_FALSE(window.ProjectOpen());

    // "打开项目": the project list shows the tree; "打开" on the project opens it again.
    {
        TModalHandlerScope modal([](QDialog &dlg) {
            auto *list = qobject_cast<TItemInfoForm *>(&dlg);
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->tlItemInfo->count(), 1);
            list->tlItemInfo->setFocusedNode(list->tlItemInfo->item(0));
            list->btnOpen->click();
        });
        window.Button(QStringLiteral("btnOpenItemInfo2"))->click();
        EXPECT_EQ(modal.handled(), 1);
    }
    EXPECT_TRUE(ws->ProjectOpen());
    EXPECT_EQ(ws->CurrentProject()->ProNo, QStringLiteral("XM-1"));
    EXPECT_EQ(builder.TabHost()->Titles(), QStringList{QStringLiteral("材料入库")});
    EXPECT_EQ(RawValue(db, QStringLiteral("SELECT COUNT(*) FROM TBSYSLOG WHERE OPCONTENT=?"),
                       {QStringLiteral("打开工程:一号楼")})
                  .toInt(),
              1);
}

INSTANTIATE_TEST_SUITE_P(Backends, ProjectRoad, testenv::AllBackends(), testenv::BackendName);

} // namespace
