#include "lease/machinery/MachineryModule.h"

#include "lease/machinery/JXMan.h"
#include "lease/machinery/JXManForm.h"
#include "lease/machinery/JXRecordDlg.h"
#include "shell/WorkspaceModule.h"

namespace senvara::machinery {

using namespace senvara::shell;

void RegisterModule()
{
    // one manager for the whole register, with the dialogs of its machines and records
    RegisterWorkspaceManager(TManagerId::JX, [](TDocumentMan &ws) {
        auto man = std::make_unique<TJXMan>(ws);
        man->RunDialog = EditJXRecord;
        return man;
    });
    RegisterModuleForm(QStringLiteral("TJXManForm"), [](TDocumentMan &) { return std::make_unique<TJXManForm>(); });
}

void UnregisterModule()
{
    UnregisterWorkspaceManager(TManagerId::JX);
    UnregisterModuleForm(QStringLiteral("TJXManForm"));
}

} // namespace senvara::machinery
