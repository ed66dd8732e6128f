#include "stock/out/IssueModule.h"

#include "basedata/materials/ResUsage.h"
#include "document/DocModules.h"
#include "document/DocPosting.h"
#include "shell/WorkspaceModule.h"
#include "ledger/MovementKinds.h"
#include "stock/out/CollarMatForm.h"
#include "stock/out/CollarMatMan.h"
#include "stock/out/OutLibTable.h"
#include "stock/out/ReturnMatForm.h"

#include <memory>

using senvara::document::DocModuleRow;
using senvara::document::TDocModule;

namespace senvara::out {

namespace {

const TDocModule kModules[] = {TDocModule::Issue, TDocModule::PartyAIssue, TDocModule::ReturnToStore,
                               TDocModule::PartyAReturnToStore};

// How the full recalculation reads a module's stored lines: the core's reader of the posting rule (every line of
// the module's documents at its depot and batch, dated with the document; documents that a direct in-out
// document generated post no stock and are left out).
ledger::TMovementKind MovementKindOf(TDocModule module)
{
    const document::TDocModuleRow &row = DocModuleRow(module);
    ledger::TMovementKind k;
    k.Name = row.MovementText();
    k.Order = row.kind == okIssue ? ledger::kind_order::Issue : ledger::kind_order::TransferIn + 5;
    k.Tables = {row.HeaderTable(), row.LineTable()};
    k.Direction = row.direction;
    k.Sides = ledger::TPostingSides::DepotAndProject;
    k.Reader = [module](const platform::TSqlDialect &) { return document::StoredLinesReader(DocModuleRow(module)); };
    return k;
}

} // namespace

void RegisterIssueModules()
{
    // a material on an issue or return line may not be deleted
    materials::TResUsageRegistry::Register(QStringLiteral("tbOutLibDetail"));
    for (TDocModule module : kModules) {
        const document::TDocModuleRow &row = DocModuleRow(module);
        shell::RegisterWorkspaceManager(row.managerSlot, [module](shell::TDocumentMan &workspace) {
            return std::make_unique<TCollarMatMan>(workspace, module);
        });
        const bool issue = row.kind == okIssue;
        shell::RegisterModuleForm(QString::fromLatin1(row.formClass),
                                  [module, issue](shell::TDocumentMan &) -> std::unique_ptr<shell::TModuleForm> {
                                      if (issue)
                                          return std::make_unique<TCollarMatForm>(module);
                                      return std::make_unique<TReturnMatForm>(module);
                                  });
        ledger::RegisterMovementKind(MovementKindOf(module));
    }
}

void UnregisterIssueModules()
{
    for (TDocModule module : kModules) {
        const document::TDocModuleRow &row = DocModuleRow(module);
        shell::UnregisterWorkspaceManager(row.managerSlot);
        shell::UnregisterModuleForm(QString::fromLatin1(row.formClass));
        ledger::UnregisterMovementKind(row.MovementText());
    }
}

} // namespace senvara::out
