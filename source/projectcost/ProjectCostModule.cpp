#include "projectcost/ProjectCostModule.h"

#include "projectcost/LaborCostsForm.h"
#include "projectcost/LaborCostsMan.h"
#include "projectcost/OtherFeeDlgForm.h"
#include "projectcost/OtherFeeForm.h"
#include "projectcost/OtherFeeMan.h"
#include "shell/WorkspaceModule.h"

namespace senvara::projectcost {

using namespace senvara::shell;

void RegisterModule()
{
    // the labour costs "人工成本管理": its manager also serves finance's picker "人工费列表"
    RegisterWorkspaceManager(TManagerId::LaborCosts,
                             [](TDocumentMan &ws) { return std::make_unique<TLaborCostsMan>(ws); });
    RegisterModuleForm(QStringLiteral("TLaborCostsForm"),
                       [](TDocumentMan &) { return std::make_unique<TLaborCostsForm>(); });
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
    UnregisterWorkspaceManager(TManagerId::LaborCosts);
    UnregisterModuleForm(QStringLiteral("TLaborCostsForm"));
    UnregisterWorkspaceManager(TManagerId::OtherFee);
    UnregisterModuleForm(QStringLiteral("TOtherFeeForm"));
}

} // namespace senvara::projectcost
