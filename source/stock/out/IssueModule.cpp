#include "stock/out/IssueModule.h"

#include "document/DocModules.h"
#include "shell/WorkspaceModule.h"
#include "stock/out/CollarMatForm.h"
#include "stock/out/CollarMatMan.h"
#include "stock/out/ReturnMatForm.h"

#include <memory>

using senvara::document::DocModuleRow;
using senvara::document::TDocModule;

namespace senvara::out {

void RegisterIssueModules()
{
    for (TDocModule module :
         {TDocModule::Issue, TDocModule::PartyAIssue, TDocModule::ReturnToStore, TDocModule::PartyAReturnToStore}) {
        const document::TDocModuleRow &row = DocModuleRow(module);
        shell::RegisterWorkspaceManager(row.managerSlot, [module](shell::TDocumentMan &workspace) {
            return std::make_unique<TCollarMatMan>(workspace, module);
        });
        const bool issue = module == TDocModule::Issue || module == TDocModule::PartyAIssue;
        shell::RegisterModuleForm(QString::fromLatin1(row.formClass),
                                  [module, issue](shell::TDocumentMan &) -> std::unique_ptr<shell::TModuleForm> {
                                      if (issue)
                                          return std::make_unique<TCollarMatForm>(module);
                                      return std::make_unique<TReturnMatForm>(module);
                                  });
    }
}

} // namespace senvara::out
