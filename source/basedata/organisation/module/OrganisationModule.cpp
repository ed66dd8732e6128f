/*
 * Plugs the employee, supplier and buyer registers into the master-data hub. RegisterModule hands
 * the shell one factory per manager, window and service; each gets the hub when it runs and finds
 * the other parts through it by identifier. Managers open windows and pick projects through
 * callbacks into the hub, and windows are given their manager from the hub. Services run a picker
 * or fetch a table and answer with a QVariant that is invalid when there is no result. Small
 * subclasses add the hub's interfaces to the plain managers and windows.
 */
#include "basedata/organisation/module/OrganisationModule.h"

#include "basedata/organisation/BuyerMan.h"
#include "basedata/organisation/CompanyPicker.h"
#include "basedata/organisation/EmployeeMan.h"
#include "basedata/organisation/EmployeeManForm.h"
#include "basedata/organisation/EmployeePickers.h"
#include "basedata/organisation/FingerprintForm.h"
#include "basedata/organisation/SuppliersMan.h"
#include "basedata/organisation/SuppliersManForm.h"
#include "shell/BasicDataMan.h"
#include "shell/ModuleInterfaces.h"
#include "shell/ShellRegistry.h"

#include <QMetaObject>
#include <QPointer>

using namespace senvara::shell;

namespace senvara::organisation {

namespace {

// The supplier manager as the hub reaches it: names of suppliers for other modules.
class TSuppliersHubMan : public TSuppliersMan, public TIntfSupplierNames {
public:
    using TSuppliersMan::TSuppliersMan;
    // Implements the interface's method with the manager's own. The class prefix is essential:
    // without it the call would resolve to this override and recurse without end.
    QString GetSupplierName(const QString &supplierId) override { return TSuppliersMan::GetSupplierName(supplierId); }
};

// Adds only the rights interface to the employee window, so that its rights list can be reached
// without knowing the window's class.
class TEmployeeHubForm : public TEmployeeManForm, public TIntfRightsOwner {
public:
    TRightsControlList *RightsList() override { return &Rights(); }
};

// The supplier window: shown for one supplier when the hub passes its identifier.
class TSuppliersHubForm : public TSuppliersManForm, public TIntfHubWindow, public TIntfRightsOwner {
public:
    void PrepareShow(const QVariant &argument) override
    {
        // Tests the exact type, without conversion: a number or an invalid QVariant selects no
        // supplier, though a number could be turned into text.
        if (argument.typeId() == QMetaType::QString)
            ShowSupplier(argument.toString());
    }
    TRightsControlList *RightsList() override { return &Rights(); }
};

// Null when the hub has no such manager or it is not a T. Ask for TSuppliersMan rather than
// TSuppliersHubMan: the subclass has no Q_OBJECT of its own, so qobject_cast cannot tell it apart.
template <class T>
T *HubManager(TBasicDataMan &hub, TBasicManagerId id)
{
    return qobject_cast<T *>(hub.Manager(id));
}

// A null record becomes an invalid QVariant, not a valid one holding a null pointer, so isValid()
// tells whether something was picked. The value is stored as QObject*, and callers have to unwrap
// it as that type before casting to the record class.
QVariant Answer(QObject *record)
{
    return record ? QVariant::fromValue<QObject *>(record) : QVariant();
}

// The supplier's materials in the pane of the materials module (its published operations, called by name).
void ShowSupplierRelations(const QPointer<QWidget> &pane, const QString &supplierId)
{
    // The QPointer turns null when the pane is destroyed, and the call then does nothing.
    if (!pane)
        return;
    // Looks up the full signature, such as "ShowSupplierMaterials(QString)", because indexOfMethod
    // matches name and parameters. A method the pane lacks is skipped, and materials are asked for
    // before records.
    for (const char *method : {"ShowSupplierMaterials", "ShowSupplierRecords"})
        if (pane->metaObject()->indexOfMethod(QByteArray(QByteArray(method) + "(QString)").constData()) >= 0)
            QMetaObject::invokeMethod(pane, method, Q_ARG(QString, supplierId));
}

} // namespace

// Only stores the factories; no manager or window is made here. The callbacks set inside them hold
// the hub by reference, so the hub must outlive the managers that carry them.
void RegisterModule()
{
    RegisterBasicManager(TBasicManagerId::EmployeeMan, [](TBasicDataMan &hub, db::TIntfDbOp &db) {
        auto m = std::make_unique<TEmployeeMan>(&hub);
        m->SetDbOp(&db);
        m->ShowManagementForm = [&hub] { hub.ShowEmployeeForm(); };
        return m;
    });
    RegisterBasicManager(TBasicManagerId::SuppliersMan, [](TBasicDataMan &hub, db::TIntfDbOp &db) {
        // Made as the hub subclass so that the object also offers TIntfSupplierNames; a plain
        // TSuppliersMan would work for the windows but not give that interface.
        auto m = std::make_unique<TSuppliersHubMan>(&hub);
        m->SetDbOp(&db);
        m->ShowMaintenanceForm = [&hub](int mode) { hub.ShowSuppliersForm(mode); };
        m->PickProject = [&hub](QString &proNo, QString &name) { return hub.PickProject(proNo, name); };
        return m;
    });
    RegisterBasicManager(TBasicManagerId::BuyerMan, [](TBasicDataMan &hub, db::TIntfDbOp &db) {
        auto m = std::make_unique<TBuyerMan>(&hub);
        m->SetDbOp(&db);
        // The buyer window has no modes, so the number the manager passes is dropped.
        m->ShowMaintenanceForm = [&hub](int) { hub.ShowBuyerForm(); };
        m->PickProject = [&hub](QString &proNo, QString &name) { return hub.PickProject(proNo, name); };
        return m;
    });

    RegisterBasicForm(TBasicFormId::EmployeeManForm, [](TBasicDataMan &hub) {
        auto f = std::make_unique<TEmployeeHubForm>();
        f->SetEmployeeMan(HubManager<TEmployeeMan>(hub, TBasicManagerId::EmployeeMan));
        return f;
    });
    RegisterBasicForm(TBasicFormId::SuppliersManForm, [](TBasicDataMan &hub) {
        auto f = std::make_unique<TSuppliersHubForm>();
        f->SetSuppliersMan(HubManager<TSuppliersMan>(hub, TBasicManagerId::SuppliersMan));
        // The hub may have no materials window; the supplier window then comes without the docked
        // pane.
        if (QWidget *pane = hub.Form(TBasicFormId::MatRelationForm)) {
            // The supplier window receives the callback, which could run after the pane is gone; a
            // raw pointer would then dangle.
            const QPointer<QWidget> guarded(pane);
            f->DockMatRelationForm(pane, [guarded](const QString &id) { ShowSupplierRelations(guarded, id); });
        }
        return f;
    });

    // The buyer window is guarded by the supplier window's rights: it adds none to the rights catalogue.
    RegisterBasicForm(TBasicFormId::BuyerForm, [](TBasicDataMan &hub) {
        auto f = std::make_unique<TBuyerManForm>();
        f->SetCompanyMan(HubManager<TBuyerMan>(hub, TBasicManagerId::BuyerMan));
        return f;
    });

    RegisterBasicService(TBasicService::PickSupplier, [](TBasicDataMan &hub) {
        TSuppliers *s = nullptr;
        auto *m = HubManager<TSuppliersMan>(hub, TBasicManagerId::SuppliersMan);
        // Without a manager the picker is not opened, and a picker that returns false also gives
        // an invalid answer, whatever s holds. The other pick services work the same way.
        return Answer(m && PickSupplier(m, s) ? s : nullptr);
    });
    RegisterBasicService(TBasicService::SuppliersTable, [](TBasicDataMan &hub) {
        auto *m = HubManager<TSuppliersMan>(hub, TBasicManagerId::SuppliersMan);
        // The tables are made ready before the pointer is handed out, so a caller gets either a
        // prepared table or an invalid QVariant.
        if (!m || !m->EnsureTables())
            return QVariant();
        // Stored as TIoTable*, unlike the records that Answer wraps as QObject*; reading it as
        // QObject* directly is a different type.
        return QVariant::fromValue<db::TIoTable *>(m->SuppliersTable());
    });
    RegisterBasicService(TBasicService::PickEmployee, [](TBasicDataMan &hub) {
        TStaffIndex *s = nullptr;
        auto *m = HubManager<TEmployeeMan>(hub, TBasicManagerId::EmployeeMan);
        return Answer(m && PickEmployee(m, s) ? s : nullptr);
    });
    RegisterBasicService(TBasicService::PickDepartment, [](TBasicDataMan &hub) {
        TDepartIndex *d = nullptr;
        auto *m = HubManager<TEmployeeMan>(hub, TBasicManagerId::EmployeeMan);
        return Answer(m && PickDepartment(m, d) ? d : nullptr);
    });
    RegisterBasicService(TBasicService::PickBuyer, [](TBasicDataMan &hub) {
        TBuyer *b = nullptr;
        auto *m = HubManager<TBuyerMan>(hub, TBasicManagerId::BuyerMan);
        return Answer(m && PickBuyer(m, b) ? b : nullptr);
    });
    RegisterBasicService(TBasicService::PickEmployeeByFingerprint, [](TBasicDataMan &hub) {
        TStaffIndex *s = nullptr;
        auto *m = HubManager<TEmployeeMan>(hub, TBasicManagerId::EmployeeMan);
        return Answer(m && PickEmployeeByFingerprint(m, s) ? s : nullptr);
    });
}

// Mirrors RegisterModule: three managers, three windows, six services. A part added there needs
// its identifier here too, or its registration stays behind.
void UnregisterModule()
{
    for (TBasicManagerId id : {TBasicManagerId::EmployeeMan, TBasicManagerId::SuppliersMan, TBasicManagerId::BuyerMan})
        UnregisterBasicManager(id);
    for (TBasicFormId id : {TBasicFormId::EmployeeManForm, TBasicFormId::SuppliersManForm, TBasicFormId::BuyerForm})
        UnregisterBasicForm(id);
    for (TBasicService s :
         {TBasicService::PickSupplier, TBasicService::SuppliersTable, TBasicService::PickEmployee,
          TBasicService::PickDepartment, TBasicService::PickBuyer, TBasicService::PickEmployeeByFingerprint})
        UnregisterBasicService(s);
}

} // namespace senvara::organisation
