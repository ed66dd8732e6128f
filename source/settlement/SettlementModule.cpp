#include "settlement/SettlementModule.h"

#include "settlement/CostAnalysisMan.h"
#include "settlement/CostAnalysisMatDetailForm.h"
#include "settlement/CostAnalysisMatTypeForm.h"
#include "settlement/CostProjectSumForm.h"
#include "settlement/MatSettleQueryForm.h"
#include "settlement/MaterialCostsForm.h"
#include "settlement/MonthlyMan.h"
#include "settlement/MonthlySettlementForm.h"
#include "settlement/PriceAnalysisForm.h"
#include "settlement/ProMatConsumeForm.h"
#include "shell/WorkspaceModule.h"

namespace senvara::settlement {

using namespace senvara::shell;

void RegisterModule()
{
    // the settlement manager, shared by the depot and the project settlement
    RegisterWorkspaceManager(TManagerId::Monthly, [](TDocumentMan &ws) { return std::make_unique<TMonthlyMan>(ws); });
    RegisterModuleForm(QStringLiteral("TLibMonthlyForm"),
                       [](TDocumentMan &) { return std::make_unique<TLibMonthlyForm>(); });
    RegisterModuleForm(QStringLiteral("TProSettlementForm"),
                       [](TDocumentMan &) { return std::make_unique<TProSettlementForm>(); });
    // the settlement query "材料结算查询" (bound to the workspace itself)
    RegisterModuleForm(QStringLiteral("TMatSettleQueryForm"),
                       [](TDocumentMan &) { return std::make_unique<TMatSettleQueryForm>(); });
    // the project consumption "工程耗料查询", on the settlement manager
    RegisterModuleForm(QStringLiteral("TProMatConsumeForm"),
                       [](TDocumentMan &) { return std::make_unique<TProMatConsumeForm>(); });
    // the unit price analysis (bound to the workspace itself)
    RegisterModuleForm(QStringLiteral("TPriceAnalysisForm"),
                       [](TDocumentMan &) { return std::make_unique<TPriceAnalysisForm>(); });
    // the cost analysis engine, shared by the cost analysis forms and the material cost form
    RegisterWorkspaceManager(TManagerId::CostAnalysis,
                             [](TDocumentMan &ws) { return std::make_unique<TCostAnalysisMan>(ws); });
    // the category cost analysis "材料大类成本分析", on the cost analysis engine
    RegisterModuleForm(QStringLiteral("TCostAnalysisMatTypeForm"),
                       [](TDocumentMan &) { return std::make_unique<TCostAnalysisMatTypeForm>(); });
    // the company project cost summary "公司工程成本汇总", on the cost analysis engine
    RegisterModuleForm(QStringLiteral("TCostAnalysisProjectSumForm"),
                       [](TDocumentMan &) { return std::make_unique<TCostAnalysisProjectSumForm>(); });
    // the material costs "材料成本查询", on the cost analysis engine
    RegisterModuleForm(QStringLiteral("TMaterialCostsForm"),
                       [](TDocumentMan &) { return std::make_unique<TMaterialCostsForm>(); });
    // "材料成本分析明细", on the cost analysis engine
    RegisterModuleForm(QStringLiteral("TCostAnalysisMatDetailForm"),
                       [](TDocumentMan &) { return std::make_unique<TCostAnalysisMatDetailForm>(); });
}

void UnregisterModule()
{
    UnregisterWorkspaceManager(TManagerId::Monthly);
    UnregisterModuleForm(QStringLiteral("TLibMonthlyForm"));
    UnregisterModuleForm(QStringLiteral("TProSettlementForm"));
    UnregisterModuleForm(QStringLiteral("TMatSettleQueryForm"));
    UnregisterModuleForm(QStringLiteral("TProMatConsumeForm"));
    UnregisterModuleForm(QStringLiteral("TPriceAnalysisForm"));
    UnregisterWorkspaceManager(TManagerId::CostAnalysis);
    UnregisterModuleForm(QStringLiteral("TCostAnalysisMatTypeForm"));
    UnregisterModuleForm(QStringLiteral("TCostAnalysisProjectSumForm"));
    UnregisterModuleForm(QStringLiteral("TMaterialCostsForm"));
    UnregisterModuleForm(QStringLiteral("TCostAnalysisMatDetailForm"));
}

} // namespace senvara::settlement
