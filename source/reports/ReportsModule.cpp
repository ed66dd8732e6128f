/*
 * Connects the report data form with the shell: the form is wrapped as the shell's printing
 * interface and registered as a component that the builder creates. The form learns the user, his
 * rights, the master data and the chosen project through callbacks, which ask the builder at the
 * moment of the call. A separate shell command prints the open project's material ledger through
 * the builder. Registering and unregistering use the same component and command keys, so the two
 * functions must change together.
 */
#include "reports/ReportsModule.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "document/FigureRights.h"
#include "platform/core/MessageBoxes.h"
#include "reports/RptDataForm.h"
#include "shell/AppBuilder.h"
#include "shell/DocumentMan.h"
#include "shell/ModuleInterfaces.h"
#include "shell/ShellRegistry.h"

using namespace senvara::platform;
using namespace senvara::shell;

namespace senvara::reports {

namespace {

// The report data form as the shell's printer.
class TShellReportPrinter : public TRptDataForm, public TIntfReportPrinter {
public:
    bool PrintDocument(TDataReport kind, const toolkit::TSqlFilter &condition,
                       const QStringList &withheldCaptions) override
    {
        return TRptDataForm::PrintDocument(int(kind), condition, withheldCaptions);
    }
    bool RunReportByCode(int code, const QString &variables, bool flag, TdxTreeList *grid) override
    {
        // The shell passes the flag before the grid and the form takes the grid first, so the two
        // arguments change places here.
        return TRptDataForm::RunReportByCode(code, variables, grid, flag);
    }
    void LoadExternalReports(QMenu *submenu) override { TRptDataForm::LoadExternalReports(submenu); }
    bool RunBatchReport(int code, const QString &definition, bool flag, TdxTreeList *grid,
                        const TBatchPrint &batch) override
    {
        return TRptDataForm::RunReportByCode(code, definition, grid, flag, batch);
    }
};

} // namespace

void RegisterModule()
{
    RegisterBuilderComponent(TBuilderComponent::ReportData, [](TAppBuilder &builder, db::TIntfDbOp &dbOp) {
        auto form = std::make_unique<TShellReportPrinter>();
        form->DbOp = &dbOp;
        // The callbacks below copy this pointer and hold it as long as the form keeps them, so the
        // builder must outlive the form's use of its services.
        TAppBuilder *b = &builder;
        form->Services.basicService = [b](int number) { return b->GetBasicService(number); };
        // The user is looked up at each call, so a new login is followed without rebuilding the
        // form; with nobody logged in the name is empty.
        form->Services.loginName = [b] { return b->User() ? b->User()->SysUserID : QString(); };
        form->Services.userName = [b] { return b->User() ? b->User()->SysUserName : QString(); };
        form->Services.holdsRight = [b](const QString &code) {
            return b->User() && organisation::IsRightHeld(b->User()->Permission, code);
        };
        form->Services.rights = [b] { return b->User() ? b->User()->Permission : QString(); };
        form->Services.pickProject = [b](QString &proNo) {
            const QObject *project = b->GetDocumentService(TDocumentService::PickProject).value<QObject *>();
            // No project object counts as a cancelled choice, and proNo keeps the value the caller
            // gave it.
            if (!project)
                return false;
            proNo = project->property("ProNo").toString();
            return true;
        };
        return std::unique_ptr<QObject>(std::move(form));
    });
    // "材料明细账打印": the material ledger of the open project.
    RegisterShellCommand(QStringLiteral("PrintMaterialLedger"),
                         {[](TAppBuilder &builder) {
                              TDocumentMan *ws = builder.Workspace();
                              if (!ws || !ws->ProjectOpen()) {
                                  HintBox(QStringLiteral("请先打开一个工程！"));
                                  return;
                              }
                              // the movements' prices and amounts are withheld while the user's rights withhold
                              // them of any kind that moves stock
                              const QString rights = builder.User() ? builder.User()->Permission : QString();
                              // The one placeholder is bound to the project number as a value, so
                              // a quote in the number cannot end the SQL text.
                              builder.PrintDocument(
                                  TDataReport::MaterialLedger,
                                  {QStringLiteral("PRONO=?"), {ws->CurrentProject()->ProNo}},
                                  document::WithheldFigureCaptions(rights, document::StockMovingKinds()));
                          },
                          {}});
}

void UnregisterModule()
{
    UnregisterBuilderComponent(TBuilderComponent::ReportData);
    UnregisterShellCommand(QStringLiteral("PrintMaterialLedger"));
}

} // namespace senvara::reports
