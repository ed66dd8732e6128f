// The materials library plugged into the shell: the hub's services, the post-login cache load, the published
// number lookup, the supply manager's hub answers and the picture viewer of the hub.
#include "basedata/materials/module/MaterialsModule.h"

#include "basedata/materials/MatManForm.h"
#include "basedata/materials/MatRelationForm.h"
#include "basedata/materials/MatSupplyRelationMan.h"
#include "basedata/materials/MaterialPicker.h"
#include "basedata/materials/ResInfoForm.h"
#include "basedata/materials/ResourceTable.h"
#include "basedata/materials/THMatManForm.h"
#include "basedata/materials/UserResManForm.h"
#include "basedata/organisation/RightsControl.h"
#include "basedata/organisation/module/OrganisationModule.h"
#include "shell/BasicDataMan.h"
#include "shell/ShellRegistry.h"
#include "shell/ShellTestSupport.h"

#include <QFileInfo>
#include <QVBoxLayout>
#include <algorithm>
#include <gtest/gtest.h>

using namespace senvara::materials;
using namespace senvara::platform;
using namespace senvara::db;
using namespace senvara::shell;
using namespace shelltest;

namespace {

// The materials module with the registers whose windows dock its panes (the supplier window).
struct ModuleScope {
    ModuleScope()
    {
        senvara::organisation::RegisterModule();
        RegisterModule();
    }
    ~ModuleScope()
    {
        UnregisterModule();
        senvara::organisation::UnregisterModule();
    }
};

class MaterialsModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(db);
        ASSERT_TRUE(StartAsAdministrator(builder, db));
        hub = builder.BasicDataMan();
        auto table = TIoTable::Create<TResourceTable>(builder.DbOp(), QStringLiteral("1=0"));
        table->Open();
        for (const char *no : {"M-1", "M-2"}) {
            auto *m = table->NewRecordAs<TResource>(NewObjectID());
            m->ResNo = QString::fromLatin1(no);
            m->Name = QStringLiteral("钢筋") + QString::fromLatin1(no);
            m->Unt = QStringLiteral("吨");
            ASSERT_TRUE(m->Save());
            ids << m->ID;
        }
    }

    TScriptedPresenterScope anyMessage;
    testenv::TestDatabase db{testenv::Backend::SQLite};
    testenv::TempAppDir dir;
    AppDirScope appDir{dir.path()};
    ModuleScope module;
    TAppBuilder builder;
    TBasicDataMan *hub = nullptr;
    QStringList ids;
};

TEST_F(MaterialsModuleTest, TheHubHandsOutTheBrowserItsTablesAndLoadsTheCacheAfterTheLogin)
{
    QObject *service = ServiceObject<QObject>(builder.GetBasicService(TBasicService::ResPicker));
    TMaterialPicker *picker = AsMaterialPicker(service);
    ASSERT_TRUE(picker);
    EXPECT_EQ(ServiceObject<QObject>(builder.GetBasicService(TBasicService::ResPicker)), service); // one browser
    auto *browser = qobject_cast<TResInfoForm *>(service);
    ASSERT_TRUE(browser);
    EXPECT_TRUE(browser->Pane(TResPaneKind::Supply)); // the hub's supply pane is docked
    EXPECT_EQ(ServiceObject<QObject>(builder.GetBasicService(TBasicService::SupplyRelationForm)),
              browser->Pane(TResPaneKind::Supply)->Widget());
    EXPECT_TRUE(qobject_cast<TMatSupplyRelationMan *>(
        ServiceObject<QObject>(builder.GetBasicService(TBasicService::SupplyRelationMan))));
    auto *table = ServiceObject<TIoTable>(builder.GetBasicService(TBasicService::ResourceTable));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->RecordCount(), 2);
    EXPECT_TRUE(ServiceObject<TDataSet>(builder.GetBasicService(TBasicService::ResIndexDataSet)));

    // The post-login work starts the one cache load of the run; the cache file appears.
    hub->AfterLogin();
    ASSERT_TRUE(browser->Cache().WaitForLoad(10000));
    EXPECT_EQ(browser->Cache().MemTable().Count(), 2);
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("CacheData/Res.Data"))));
    EXPECT_TRUE(hub->MaterialSource()->FindMaterial(ids[1]));

    // The published number lookup, found by name.
    const TPublishedMethod lookup = builder.GetBasicMethod(TBasicMethod::GetResRecToResNo);
    ASSERT_TRUE(lookup.IsValid());
    TResRec rec;
    ASSERT_TRUE(lookup.Invoke(Q_ARG(QObject *, nullptr), Q_ARG(QString, QStringLiteral("M-2")),
                              Q_ARG(senvara::materials::TResRec &, rec)));
    EXPECT_EQ(rec.ID, ids[1]);
    TResRec line;
    line.ResNo = QStringLiteral("M-1");
    EXPECT_TRUE(builder.Workspace()->SupplementMaterials(nullptr, line));
    EXPECT_EQ(line.Name, QStringLiteral("钢筋M-1"));

    // A document form docks the browser and lets it go again.
    {
        QWidget document;
        auto *bottom = new QWidget(&document);
        TDockedPicker docked(picker, bottom);
        EXPECT_EQ(browser->parentWidget(), bottom);
    }
    EXPECT_FALSE(browser->parentWidget());
}

TEST_F(MaterialsModuleTest, PicturesOfAMaterialTheHubNames)
{
    QWidget *viewer = hub->Form(TBasicFormId::ResPictureForm);
    auto *window = qobject_cast<TResPictureWindow *>(viewer);
    ASSERT_TRUE(window);
    hub->ShowResPictureForm();
    ASSERT_TRUE(window->isVisible());
    hub->ShowResPictures(ids[0]);
    ASSERT_TRUE(window->Man().Material());
    EXPECT_EQ(window->Man().Material()->ResNo, QStringLiteral("M-1"));
    window->close();
}

TEST_F(MaterialsModuleTest, TheLibraryWindowsAndTheirPanesAreTheHubs)
{
    auto *library = qobject_cast<TMatManForm *>(hub->Form(TBasicFormId::MatManForm));
    ASSERT_TRUE(library);
    EXPECT_TRUE(library->MatMan());
    // The supply pane and the user material list sit in its bottom pages.
    EXPECT_TRUE(library->tsSupply->isAncestorOf(hub->Form(TBasicFormId::LibSupplyRelationForm)));
    EXPECT_TRUE(library->tsMatDetail->isAncestorOf(hub->Form(TBasicFormId::UserResManForm)));
    EXPECT_TRUE(qobject_cast<TUserResManForm *>(hub->Form(TBasicFormId::UserResManForm))->UserResMan());
    // The supplier window shows the supplier's materials pane.
    QWidget *pane = hub->Form(TBasicFormId::MatRelationForm);
    ASSERT_TRUE(qobject_cast<TMatRelationForm *>(pane));
    QWidget *suppliers = hub->Form(TBasicFormId::SuppliersManForm);
    ASSERT_TRUE(suppliers);
    EXPECT_TRUE(suppliers->isAncestorOf(pane));
    // The rights editor lists the library's rights once.
    QList<senvara::organisation::TRightsControlList *> lists;
    hub->CollectRightsLists(lists);
    EXPECT_EQ(std::count(lists.begin(), lists.end(), &library->Rights()), 1);
    EXPECT_TRUE(library->Rights().AllCodes().contains(QStringLiteral("407-1;")));

    // The substitution window borrows the shared browser while it is shown and gives it back.
    auto *substitution = qobject_cast<TTHMatManForm *>(hub->Form(TBasicFormId::THMatManForm));
    ASSERT_TRUE(substitution);
    auto *browser = qobject_cast<QWidget *>(ServiceObject<QObject>(builder.GetBasicService(TBasicService::ResPicker)));
    substitution->show();
    EXPECT_TRUE(substitution->pnlBottom->isAncestorOf(browser));
    substitution->hide();
    EXPECT_FALSE(substitution->pnlBottom->isAncestorOf(browser));
}

} // namespace
