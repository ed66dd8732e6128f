/*
 * Plugs the material managers, windows and services into the shell by registering a factory for
 * each id with the hub; the objects are made when a factory is run. Factories and the callbacks
 * they install find other managers through the hub by id, so the parts refer to each other without
 * owning one another. THubAdapter carries calls the other way, from the managers to the hub. The
 * shared material browser belongs to TMatManModule, and windows, dialogs and services borrow it
 * through GetResInfoForm(). Callbacks keep the hub by reference, so it has to outlive the objects
 * that hold them.
 */
#include "basedata/materials/module/MaterialsModule.h"

#include "basedata/materials/ImportMatRelation.h"
#include "basedata/materials/MatManForm.h"
#include "basedata/materials/MatRelationForm.h"
#include "basedata/materials/MatSupplyRelationMan.h"
#include "basedata/materials/MaterialsHub.h"
#include "basedata/materials/ResInfoForm.h"
#include "basedata/materials/SupplyRelationForm.h"
#include "basedata/materials/THMatMan.h"
#include "basedata/materials/THMatManForm.h"
#include "basedata/materials/UserResMan.h"
#include "basedata/materials/UserResManForm.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/core/UiGuard.h"
#include "shell/AppBuilder.h"
#include "shell/BasicDataMan.h"
#include "shell/ShellHub.h"
#include "shell/ShellRegistry.h"

using namespace senvara::shell;

namespace senvara::materials {

namespace {

// What the materials managers need of the hub, answered by the program's hub.
class THubAdapter : public TMaterialsHub {
public:
    explicit THubAdapter(TBasicDataMan &hub) : m_hub(hub) {}
    QString SupplierName(const QString &supplierId) override { return m_hub.LookupSupplierName(supplierId); }
    bool PickSupplier(QString &supplierId, QString &name) override
    {
        // The service hands back the chosen supplier as a plain QObject that is read through its
        // Qt properties, so no supplier type is needed here. Without one, both output texts stay
        // as the caller passed them.
        QObject *picked = ServiceObject<QObject>(m_hub.GetService(TBasicService::PickSupplier));
        if (!picked)
            return false;
        supplierId = picked->property("ID").toString();
        name = picked->property("CompanyName").toString();
        return true;
    }
    QString UserRights() const override { return m_hub.Permission(); }
    void WriteLog(const QString &documentNo, const QString &operationType, const QString &content) override
    {
        m_hub.WriteLog(documentNo, operationType, content);
    }

private:
    TBasicDataMan &m_hub;
};

// Null when the hub has no such manager or holds one of another class, since qobject_cast gives
// null in both cases. Callers either test the result or pass it on as it is.
TMatManModule *MatManOf(TBasicDataMan &hub)
{
    return qobject_cast<TMatManModule *>(hub.Manager(TBasicManagerId::MatMan));
}

TMatSupplyRelationMan *SupplyManOf(TBasicDataMan &hub)
{
    return qobject_cast<TMatSupplyRelationMan *>(hub.Manager(TBasicManagerId::MatSupplyRelationMan));
}

// Read from the hub at each call. The windows store a callback to this and not the text, so a
// change of rights takes effect the next time they ask.
QString HubRights(TBasicDataMan &hub)
{
    return hub.Permission();
}

// The windows of the library as the hub holds them: their rights lists go to the rights editor.
// Shown from the menu (the hub's show operation) they hand nothing to a document: the pick callback is cleared.
class TMatManHubForm : public TMatManForm, public TIntfRightsOwner, public TIntfHubWindow {
public:
    organisation::TRightsControlList *RightsList() override { return &Rights(); }
    void PrepareShow(const QVariant &) override { SetOnSelectMaterials(nullptr); }
};

class TTHMatManHubForm : public TTHMatManForm, public TIntfRightsOwner, public TIntfHubWindow {
public:
    organisation::TRightsControlList *RightsList() override { return &Rights(); }
    void PrepareShow(const QVariant &) override { SetOnSelectMaterials(nullptr); }
};

} // namespace

// ---- the library manager with the browser -----------------------------------------------------------------------

TMatManModule::TMatManModule(TBasicDataMan &hub) : m_hub(hub), m_hubAdapter(std::make_unique<THubAdapter>(hub))
{
    // The base class gets a plain pointer; ownership stays with m_hubAdapter, which the
    // initialiser list has already filled.
    SetHub(m_hubAdapter.get());
}

TMatManModule::~TMatManModule()
{
    // The QPointer is null when no browser was ever requested and also when a window took it
    // along, so the browser is not deleted twice.
    if (!m_browser)
        return;
    // The browser may sit in a window that goes later: out of it first.
    if (m_browser->Host())
        m_browser->Undock(m_browser->Host());
    delete m_browser.data();
}

TResInfoForm *TMatManModule::GetResInfoForm()
{
    // Runs on the first request, and again if the browser was destroyed with a window in the
    // meantime. In the connection made below, the browser is also the context object: Qt drops the
    // connection when the browser goes, so the plain pointer captured there is not used
    // afterwards.
    if (!m_browser) {
        m_browser = new TResInfoForm();
        SetCacheLookup([this](const QString &id) { return m_browser->Cache().FindResource(id); });
        SetNumberLookup([this](const QString &resNo, TResRec &rec) { return m_browser->FindResRecByNo(resNo, rec); });
        // With refresh true the browser gets the reloaded table, otherwise whatever
        // GetResourceTable() gives at that moment.
        m_browser->SetTableProvider(
            [this](bool refresh) { return refresh ? ReloadResourceTable() : GetResourceTable(); });
        // what the library adds, changes or deletes reaches the browser's cache, and its list when it is loaded
        connect(this, &TLibraryMan::MaterialsChanged, m_browser.data(),
                [browser = m_browser.data()] { platform::GuardUi([browser] { browser->Cache().TableChanged(); }); });
    }
    // The database operation may be set or replaced after the browser was made, so it is compared
    // on each request and passed on only when it differs.
    if (m_browser->Man().DbOp() != DbOp())
        m_browser->SetDbOp(DbOp());
    // Tried again on each request until the hub can give the supply manager; once the pane is in
    // place it is kept.
    if (!m_browser->Pane(TResPaneKind::Supply))
        if (TMatSupplyRelationMan *supply = SupplyManOf(m_hub)) {
            auto pane = std::make_unique<TSupplyRelationForm>();
            pane->SetMatSupplyRelationMan(supply);
            m_browser->SetPane(TResPaneKind::Supply, std::move(pane));
        }
    m_browser->CreateRegisteredPanes();
    return m_browser.data();
}

void TMatManModule::EnsureCacheLoaded()
{
    // The cache lives in the browser, so loading it makes the browser first when nothing has asked
    // for it yet.
    if (TResInfoForm *browser = GetResInfoForm())
        browser->EnsureCacheLoaded();
}

// ---- the picture viewer -----------------------------------------------------------------------------------------

// ---- the substitution library -------------------------------------------------------------------------------

TTHMatManModule::TTHMatManModule(TBasicDataMan &hub) : m_hubAdapter(std::make_unique<THubAdapter>(hub))
{
    SetHub(m_hubAdapter.get());
}

TTHMatManModule::~TTHMatManModule() = default;

TResPictureWindow::TResPictureWindow(TBasicDataMan &hub) : m_hub(hub)
{
    // The hub shows it on top of the other windows, without blocking them.
    setModal(false);
    // Done before the first show, because Qt hides a visible window when its flags change.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

void TResPictureWindow::ShowResPictures(const QString &resId)
{
    // The material of the material table, as it reads now: the viewer keeps its values (the record goes with the
    // table's next re-read) and saving its pictures writes its row.
    TMatManModule *man = MatManOf(m_hub);
    TResourceTable *table = man ? man->GetResourceTable() : nullptr;
    const auto *material = table ? qobject_cast<TResource *>(table->FindByID(resId)) : nullptr;
    // An unknown id, a missing library or a missing table leaves the viewer showing what it showed
    // before.
    if (!material)
        return;
    const TPictureMaterial shown{material->ID, material->ResNo, material->Name, material->Spec, material->Picture};
    platform::GuardUi([this, &shown] {
        // The callback takes the material as its argument and does not capture shown, a local that
        // is gone once this method returns. It looks the library up again at save time; false
        // tells the viewer that nothing was stored.
        ShowMaterial(shown, [this](const TPictureMaterial &m, const QString &picture) {
            TMatManModule *library = MatManOf(m_hub);
            return library && library->StorePicture(m.ID, picture);
        });
    });
}

// ---- registration -----------------------------------------------------------------------------------------------

void RegisterModule()
{
    // The manager keeps the address of the database operation, so that operation must outlive it.
    // Ownership of the manager passes to the hub with the returned pointer.
    RegisterBasicManager(TBasicManagerId::MatMan, [](TBasicDataMan &hub, db::TIntfDbOp &dbOp) {
        auto man = std::make_unique<TMatManModule>(hub);
        man->SetDbOp(&dbOp);
        return man;
    });
    RegisterBasicManager(TBasicManagerId::MatSupplyRelationMan, [](TBasicDataMan &hub, db::TIntfDbOp &dbOp) {
        auto man = std::make_unique<TMatSupplyRelationMan>();
        // AdoptHub() takes the adapter over, so this manager needs no subclass to hold it, as
        // TMatManModule does.
        man->AdoptHub(std::make_unique<THubAdapter>(hub));
        man->SetDbOp(&dbOp);
        // The library is looked up at each search and not while this manager is being made. The
        // library's browser in turn asks for this manager, and the late lookup keeps the creation
        // of either from needing the other.
        man->SetMaterialFinder([&hub](const QString &id) -> TResource * {
            TMatManModule *materials = MatManOf(hub);
            return materials ? materials->FindMaterial(id) : nullptr;
        });
        return man;
    });
    RegisterBasicForm(TBasicFormId::LibSupplyRelationForm, [](TBasicDataMan &hub) {
        // A pane separate from the one GetResInfoForm() puts into the browser; both get their
        // records manager from SupplyManOf().
        auto pane = std::make_unique<TSupplyRelationForm>();
        // the library's own pane: the supply price under the rights that withhold the stock-ins' price
        pane->PriceWithheldBy = [](const QString &rights) { return SupplyPriceWithheld(rights); };
        pane->SetMatSupplyRelationMan(SupplyManOf(hub));
        return pane;
    });
    RegisterBasicForm(TBasicFormId::ResPictureForm,
                      [](TBasicDataMan &hub) { return std::make_unique<TResPictureWindow>(hub); });
    RegisterBasicManager(TBasicManagerId::THMatMan, [](TBasicDataMan &hub, db::TIntfDbOp &dbOp) {
        auto man = std::make_unique<TTHMatManModule>(hub);
        man->SetDbOp(&dbOp);
        // Looked up at call time as well; the answer is null both when there is no library and
        // when the library does not know the id.
        man->SetStandardLookup([&hub](const QString &id) -> TResource * {
            TMatManModule *materials = MatManOf(hub);
            return materials ? materials->FindMaterial(id) : nullptr;
        });
        return man;
    });
    // The database operation is left unused. The material library is looked up once, here, so
    // MatMan has to be available before this manager is made.
    RegisterBasicManager(TBasicManagerId::UserResMan, [](TBasicDataMan &hub, db::TIntfDbOp &) {
        return std::make_unique<TUserResMan>(MatManOf(hub));
    });
    RegisterBasicForm(TBasicFormId::MatRelationForm, [](TBasicDataMan &hub) {
        auto form = std::make_unique<TMatRelationForm>();
        form->SetMatSupplyRelationMan(SupplyManOf(hub));
        form->PriceWithheld = [&hub] { return SupplyPriceWithheld(HubRights(hub)); };
        // The dialog gets the shared browser only at this point, so opening the window alone does
        // not create the browser.
        form->PrepareImport = [&hub](TImportMatRelationForm &dialog) {
            if (TMatManModule *man = MatManOf(hub))
                dialog.SetPicker(man->GetResInfoForm());
            dialog.PickProject = [&hub](QString &proNo, QString &name) { return hub.PickProject(proNo, name); };
        };
        return form;
    });
    RegisterBasicForm(TBasicFormId::UserResManForm, [](TBasicDataMan &hub) {
        auto form = std::make_unique<TUserResManForm>();
        form->SetUserResMan(qobject_cast<TUserResMan *>(hub.Manager(TBasicManagerId::UserResMan)));
        form->ShowPictureForm = [&hub] { hub.ShowResPictureForm(); };
        form->ShowPictures = [&hub](const QString &resId) { hub.ShowResPictures(resId); };
        return form;
    });
    RegisterBasicForm(TBasicFormId::MatManForm, [](TBasicDataMan &hub) {
        auto form = std::make_unique<TMatManHubForm>();
        form->UserRights = [&hub] { return HubRights(hub); };
        form->SetMatMan(MatManOf(hub));
        form->ShowPictureForm = [&hub] { hub.ShowResPictureForm(); };
        form->ShowPictures = [&hub](const QString &resId) { hub.ShowResPictures(resId); };
        // The supply window's id must be registered by the time this factory runs; otherwise the
        // library window is made without a docked supply pane.
        if (auto *pane = qobject_cast<TSupplyRelationForm *>(hub.Form(TBasicFormId::LibSupplyRelationForm))) {
            // The callback may outlast the pane, so it watches the pane through a QPointer and
            // does nothing once it is gone. Price visibility is set before each material is shown:
            // when SupplyPriceWithheld() gives true, SetPriceVisible(false) comes ahead of
            // ShowMaterial().
            const QPointer<TSupplyRelationForm> guarded(pane);
            form->DockSupplyRelationForm(pane, [guarded, &hub](const QString &resId) {
                if (!guarded)
                    return;
                // the supply prices as every window that lists them shows them to the user
                guarded->SetPriceVisible(!SupplyPriceWithheld(HubRights(hub)));
                guarded->ShowMaterial(resId);
            });
        }
        form->DockUserResManForm(qobject_cast<TUserResManForm *>(hub.Form(TBasicFormId::UserResManForm)));
        return form;
    });
    RegisterBasicForm(TBasicFormId::THMatManForm, [](TBasicDataMan &hub) {
        auto form = std::make_unique<TTHMatManHubForm>();
        form->UserRights = [&hub] { return HubRights(hub); };
        form->SetTHMatMan(qobject_cast<TTHMatMan *>(hub.Manager(TBasicManagerId::THMatMan)));
        // Fetched when the window needs it; the browser stays owned by the library manager, so the
        // window must not delete it.
        form->BorrowPicker = [&hub]() -> TMaterialPicker * {
            TMatManModule *man = MatManOf(hub);
            return man ? man->GetResInfoForm() : nullptr;
        };
        return form;
    });

    RegisterBasicService(TBasicService::ResPicker, [](TBasicDataMan &hub) -> QVariant {
        TMatManModule *man = MatManOf(hub);
        TResInfoForm *browser = man ? man->GetResInfoForm() : nullptr;
        // Stored as QObject * because the type in the QVariant is what a receiver asks for, as
        // PickSupplier() does with ServiceObject<QObject>. In all five services an invalid
        // QVariant means that the object is not available.
        return browser ? QVariant::fromValue<QObject *>(browser) : QVariant();
    });
    RegisterBasicService(TBasicService::ResourceTable, [](TBasicDataMan &hub) -> QVariant {
        TMatManModule *man = MatManOf(hub);
        // Widened to the base type on purpose: a QVariant keeps exactly the pointer type it was
        // given, so a receiver asks for db::TIoTable * and need not know the concrete table.
        db::TIoTable *table = man ? man->GetResourceTable() : nullptr;
        return table ? QVariant::fromValue(table) : QVariant();
    });
    RegisterBasicService(TBasicService::ResIndexDataSet, [](TBasicDataMan &hub) -> QVariant {
        TMatManModule *man = MatManOf(hub);
        TResIndexTable *table = man ? man->GetResIndexTable() : nullptr;
        // A table without a data set gives an invalid QVariant, not a valid one holding a null
        // pointer.
        return table && table->DataSet() ? QVariant::fromValue(table->DataSet()) : QVariant();
    });
    RegisterBasicService(TBasicService::SupplyRelationForm, [](TBasicDataMan &hub) -> QVariant {
        TMatManModule *man = MatManOf(hub);
        // GetResInfoForm() also tries to add the supply pane, so asking for this service is enough
        // to have it made.
        TResHistoryPane *pane = man ? man->GetResInfoForm()->Pane(TResPaneKind::Supply) : nullptr;
        return pane ? QVariant::fromValue<QObject *>(pane->Widget()) : QVariant();
    });
    RegisterBasicService(TBasicService::SupplyRelationMan, [](TBasicDataMan &hub) -> QVariant {
        TMatSupplyRelationMan *man = SupplyManOf(hub);
        return man ? QVariant::fromValue<QObject *>(man) : QVariant();
    });
}

// Mirrors RegisterModule(): four managers, six windows and five services. An id added there has to
// be added here too, or its factory stays registered after the module is withdrawn.
void UnregisterModule()
{
    UnregisterBasicManager(TBasicManagerId::MatMan);
    UnregisterBasicManager(TBasicManagerId::MatSupplyRelationMan);
    UnregisterBasicForm(TBasicFormId::LibSupplyRelationForm);
    UnregisterBasicForm(TBasicFormId::ResPictureForm);
    UnregisterBasicManager(TBasicManagerId::THMatMan);
    UnregisterBasicManager(TBasicManagerId::UserResMan);
    for (TBasicFormId f : {TBasicFormId::MatRelationForm, TBasicFormId::UserResManForm, TBasicFormId::MatManForm,
                           TBasicFormId::THMatManForm})
        UnregisterBasicForm(f);
    for (TBasicService s : {TBasicService::ResPicker, TBasicService::ResourceTable, TBasicService::ResIndexDataSet,
                            TBasicService::SupplyRelationForm, TBasicService::SupplyRelationMan})
        UnregisterBasicService(s);
}

} // namespace senvara::materials
