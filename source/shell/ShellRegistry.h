#pragma once
// What module libraries register with the shell at program start (their RegisterModule function), so the
// shell never includes a module: managers and windows of the master-data hub, its numbered services, the
// builder's components (report data form, SMS outbox, shortcut keys ...) and named commands of the main window.
// Workspace managers and forms register in WorkspaceModule.h, hubs in ShellHub.h. A second registration under
// the same key replaces the first; tests unregister what they registered.
#include "shell/ShellNumbers.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QObject;
class QWidget;
namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::shell {

class TAppBuilder;
class TBasicDataMan;

// ---- master-data hub --------------------------------------------------------------------------------------

// A manager of the hub (created with the hub's other managers, before the login; owned by the hub). A manager
// may implement the typed interfaces the hub forwards to (TIntfMaterialSource, TIntfSupplierNames,
// TIntfFlowControl, TIntfRightsOwner).
using TBasicManagerFactory = std::function<std::unique_ptr<QObject>(TBasicDataMan &hub, db::TIntfDbOp &dbOp)>;
void RegisterBasicManager(TBasicManagerId id, TBasicManagerFactory factory);
void UnregisterBasicManager(TBasicManagerId id);
TBasicManagerFactory RegisteredBasicManager(TBasicManagerId id);

// A window of the hub (created once after the login, in the hub's order, kept hidden; owned by the hub). The
// hub's show operations (ShowMatManForm, ShowSuppliersForm ...) show it; it may implement TIntfHubWindow and
// TIntfRightsOwner.
using TBasicFormFactory = std::function<std::unique_ptr<QWidget>(TBasicDataMan &hub)>;
void RegisterBasicForm(TBasicFormId id, TBasicFormFactory factory);
void UnregisterBasicForm(TBasicFormId id);
TBasicFormFactory RegisteredBasicForm(TBasicFormId id);

// A numbered service of the hub: an object (QObject *), a table (TIoTable *), a dataset (TDataSet *); invalid
// when there is nothing (no manager, a cancelled picker).
using TBasicServiceFn = std::function<QVariant(TBasicDataMan &hub)>;
void RegisterBasicService(TBasicService number, TBasicServiceFn fn);
void UnregisterBasicService(TBasicService number);
TBasicServiceFn RegisteredBasicService(TBasicService number);

// ---- application builder ----------------------------------------------------------------------------------

// An object the builder creates after the hubs (the cloud manager before them) and frees at exit. It may
// implement TIntfReportPrinter (ReportData), TIntfSmsQueue (SmsMan), TIntfShortCuts (ShortCuts).
using TBuilderComponentFactory = std::function<std::unique_ptr<QObject>(TAppBuilder &builder, db::TIntfDbOp &dbOp)>;
void RegisterBuilderComponent(TBuilderComponent id, TBuilderComponentFactory factory);
void UnregisterBuilderComponent(TBuilderComponent id);
TBuilderComponentFactory RegisteredBuilderComponent(TBuilderComponent id);

// ---- named commands ---------------------------------------------------------------------------------------

// A command of the main window that lives in a module (the SQL console, the cloud windows, the repair tools
// ...): its button or menu item exists only while the command is registered and available.
struct TShellCommand {
    std::function<void(TAppBuilder &builder)> run;
    // Empty: always available.
    std::function<bool(const TAppBuilder &builder)> available;
};
void RegisterShellCommand(const QString &name, TShellCommand command);
void UnregisterShellCommand(const QString &name);
TShellCommand RegisteredShellCommand(const QString &name);

// ---- figures the rights withhold ---------------------------------------------------------------------------

// Whether the user's rights withhold the supply records' price (the price of the stock-ins that write them) where
// the library lists them outside a document (材料库's 供应明细): the module that names the figure rights registers
// the rule; the library asks it each time it applies the user's rights.
using TSupplyPriceRule = std::function<bool(const QString &rights)>;
void RegisterSupplyPriceRule(TSupplyPriceRule rule);
void UnregisterSupplyPriceRule();
bool SupplyPriceWithheld(const QString &rights);

// ---- the hub's fixed tables ---------------------------------------------------------------------------------

struct TBasicManagerRow {
    TBasicManagerId id;
    const char *className;
};
struct TBasicFormRow {
    TBasicFormId id;
    const char *className;
    const char *caption;
};
// In the hub's creation order.
const QList<TBasicManagerRow> &BasicManagerRows();
const QList<TBasicFormRow> &BasicFormRows();
const char *BasicManagerClass(TBasicManagerId id);
const char *BasicFormClass(TBasicFormId id);

} // namespace senvara::shell
