#include "stock/out/IssueModule.h"

#include "basedata/materials/ResUsage.h"
#include "document/DocModules.h"
#include "shell/WorkspaceModule.h"
#include "stock/ledger/MovementKinds.h"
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

// How the full recalculation reads a module's stored lines: every line of the module's documents as the save
// posts it (the module's direction and movement text, at the line's depot and batch, dated with the document).
// Documents that a direct in-out document generated post no stock and are left out.
ledger::TMovementKind MovementKindOf(const document::TDocModuleRow &row)
{
    ledger::TMovementKind k;
    k.Name = row.MovementText();
    k.Order = row.kind == okIssue ? ledger::kind_order::Issue : ledger::kind_order::TransferIn + 5;
    k.Tables = {row.HeaderTable(), row.LineTable()};
    k.Direction = row.direction;
    k.Sides = ledger::TPostingSides::DepotAndProject;
    const QString partyA =
        row.partyA ? QStringLiteral("H.PARTYAMAT=1") : QStringLiteral("(H.PARTYAMAT<>1 OR H.PARTYAMAT IS NULL)");
    const QString sql =
        QStringLiteral("SELECT H.PRONO AS PRONO, D.LIBNO AS LIBNO, D.RESID AS RESID, D.BATCHNO AS BATCHNO, "
                       "D.QUANTITY AS QUANTITY, D.PRICE AS PRICE, H.OUTLIBDATE AS OPDATE, H.OUTLIBNO AS RECNO, "
                       "'' AS RECKIND, H.OPUSER AS OPUSER, '' AS REMARK FROM tbOutLib H JOIN tbOutLibDetail D "
                       "ON D.OUTLIBNO=H.OUTLIBNO WHERE H.KIND=") +
        QString::number(row.kind) + QStringLiteral(" AND ") + partyA +
        QStringLiteral(" AND COALESCE(H.DIRECTINOUTNO,'')=''");
    k.Reader = [sql](const platform::TSqlDialect &) { return sql; };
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
        ledger::RegisterMovementKind(MovementKindOf(row));
    }
}

} // namespace senvara::out
