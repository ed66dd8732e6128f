#include "projectcost/ProjectCostModule.h"

#include "projectcost/OtherFeeDlgForm.h"
#include "projectcost/OtherFeeForm.h"
#include "projectcost/OtherFeeMan.h"
#include "shell/WorkspaceModule.h"

namespace senvara::projectcost {

using namespace senvara::shell;

void RegisterModule()
{
    // other project fees "其他费用管理", with the dialog "费用信息" and finance's list of unpaid fees
    RegisterWorkspaceManager(TManagerId::OtherFee, [](TDocumentMan &ws) {
        auto man = std::make_unique<TOtherFeeMan>(ws);
        man->EditFee = EditOtherFee;
        man->RunPicker = RunOtherFeePicker;
        return man;
    });
    RegisterModuleForm(QStringLiteral("TOtherFeeForm"),
                       [](TDocumentMan &) { return std::make_unique<TOtherFeeForm>(); });
}

void UnregisterModule()
{
    UnregisterWorkspaceManager(TManagerId::OtherFee);
    UnregisterModuleForm(QStringLiteral("TOtherFeeForm"));
}

} // namespace senvara::projectcost
