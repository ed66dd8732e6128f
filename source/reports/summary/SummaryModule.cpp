/*
 * Connects the summary reports to the shell by registering factories and one command under fixed
 * names. The catalogue stores a report's class as text, so a fixed report runs only if the name
 * registered here equals its RPTCLASS. Taking the registrations back has to cover the same names
 * and groups.
 */
#include "reports/summary/SummaryModule.h"

#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/RightsControl.h"
#include "platform/core/MessageBoxes.h"
#include "reports/summary/ReportSummaryForm.h"
#include "reports/summary/RptCustody.h"
#include "reports/summary/RptDetailReports.h"
#include "reports/summary/RptProjectSum.h"
#include "reports/summary/RptStockFlow.h"
#include "reports/summary/RptSumBase.h"
#include "reports/summary/RptSupplierReports.h"
#include "reports/summary/RptTransferFlow.h"
#include "reports/summary/SqlForm.h"
#include "shell/AppBuilder.h"
#include "shell/ShellRegistry.h"
#include "shell/WorkspaceModule.h"

namespace senvara::rptsum {

using namespace senvara::shell;

// Each factory builds a new object per call, and a report receives the data sets it is to work on.
// The names come from the catalogue: SYSRPT002 uses TRptSFCReceipt, while SYSRPT003 and SYSRPT004
// share TRptSFCReceiptEx.
void RegisterModule()
{
    RegisterModuleForm(QStringLiteral("TReportSummaryForm"),
                       [](TDocumentMan &) { return std::make_unique<TReportSummaryForm>(); });
    RegisterSumReportClass(QStringLiteral("TRptSumSQL"),
                           [](const reports::TDataSetArray &d) { return std::make_unique<TRptSumSQL>(d); });
    RegisterDetailReports();
    RegisterTransferFlowReports();
    RegisterSumReportClass(QStringLiteral("TRptSFCReceipt"),
                           [](const reports::TDataSetArray &d) { return std::make_unique<TRptSFCReceipt>(d); });
    RegisterSumReportClass(QStringLiteral("TRptSFCReceiptEx"),
                           [](const reports::TDataSetArray &d) { return std::make_unique<TRptSFCReceiptEx>(d); });
    RegisterSumReportClass(QStringLiteral("TRptBGZReceipt"),
                           [](const reports::TDataSetArray &d) { return std::make_unique<TRptBGZReceipt>(d); });
    RegisterSumReportClass(QStringLiteral("TRptProjectSum"),
                           [](const reports::TDataSetArray &d) { return std::make_unique<TRptProjectSum>(d); });
    RegisterSupplierReports();
    // the console: an administrator's tool behind a right of its own; what it runs goes to the operation log
    RegisterShellCommand(QStringLiteral("ShowSQLForm"),
                         {[](TAppBuilder &builder) {
                              // Without a logged-in user the console gets an empty permission
                              // text. The log callback keeps a reference to the builder, so the
                              // builder must outlive whatever holds that callback.
                              const auto *user = builder.User();
                              ShowSQLForm(builder.DbOp(), user ? user->Permission : QString(),
                                          [&builder](const QString &entry) {
                                              builder.WriteLog(QString(), QStringLiteral("执行SQL"), entry);
                                          });
                          },
                          {}});
}

// Mirrors RegisterModule name by name; a class added there needs its counterpart here, or its
// factory stays registered.
void UnregisterModule()
{
    UnregisterModuleForm(QStringLiteral("TReportSummaryForm"));
    UnregisterSumReportClass(QStringLiteral("TRptSumSQL"));
    UnregisterDetailReports();
    UnregisterTransferFlowReports();
    // These four are registered one by one above; the group functions take back their own classes.
    for (const char *name : {"TRptSFCReceipt", "TRptSFCReceiptEx", "TRptBGZReceipt", "TRptProjectSum"})
        UnregisterSumReportClass(QString::fromUtf8(name));
    UnregisterSupplierReports();
    UnregisterShellCommand(QStringLiteral("ShowSQLForm"));
}

} // namespace senvara::rptsum
