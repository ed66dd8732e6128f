/*
 * Runs the desktop program from module registration to shutdown. RunProgram registers the modules,
 * creates the builder and the main window, starts them through StartMainWindow and hands over to
 * the message loop. The order matters at both ends: modules must be registered before the builder
 * starts, and the builder must be freed before the window. SetUpApplication stands apart and is
 * not called by RunProgram, so the caller sees to it.
 */
#include "program/Program.h"

#include "basedata/materials/module/MaterialsModule.h"
#include "basedata/organisation/module/OrganisationModule.h"
#include "cloud/CloudModule.h"
#include "exchange/DataExchangeModule.h"
#include "exchange/ExchangeModule.h"
#include "finance/FinanceModule.h"
#include "flow/FlowModule.h"
#include "lease/LeaseModule.h"
#include "lease/machinery/MachineryModule.h"
#include "middleware/module/MiddlewareModule.h"
#include "platform/core/WindowPlacement.h"
#include "projectcost/ProjectCostModule.h"
#include "purchase/PurchaseModule.h"
#include "reports/ReportsModule.h"
#include "reports/queries/QueriesModule.h"
#include "reports/summary/SummaryModule.h"
#include "sales/SalesModule.h"
#include "settlement/SettlementModule.h"
#include "shell/AppBuilder.h"
#include "shell/Language.h"
#include "shell/MainForm.h"
#include "shell/ServiceManager.h"
#include "stock/count/CountModule.h"
#include "stock/direct/DirectModule.h"
#include "stock/in/StockInModule.h"
#include "stock/info/StockInfoModule.h"
#include "stock/ledger/LedgerModule.h"
#include "stock/out/IssueModule.h"
#include "stock/transfer/TransferModule.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QStyleFactory>
#include <cstdio>
#include <exception>

namespace senvara::program {

// A new module needs a line here and its counterpart in UnregisterAllModules.
void RegisterAllModules()
{
    organisation::RegisterModule();
    materials::RegisterModule();
    cloud::RegisterModule();
    flow::RegisterModule();
    reports::RegisterModule();
    ledger::RegisterModule();
    stockinfo::RegisterModule();
    count::RegisterModule();
    stockin::RegisterModule();
    out::RegisterIssueModules();
    transfer::RegisterModule();
    direct::RegisterModule();
    purchase::RegisterModule();
    settlement::RegisterModule();
    projectcost::RegisterModule();
    finance::RegisterModule();
    queries::RegisterModule();
    rptsum::RegisterModule();
    sales::RegisterModule();
    lease::RegisterModule();
    machinery::RegisterModule();
    exchange::RegisterModule();
    middleware::RegisterModule();
    exchange::RegisterDataExchange();
}

// Runs in the exact reverse order of RegisterAllModules, so what was registered last goes first.
// RunProgram does not call it at its end, so a caller that wants the registrations gone has to do
// so itself.
void UnregisterAllModules()
{
    exchange::UnregisterDataExchange();
    middleware::UnregisterModule();
    exchange::UnregisterModule();
    machinery::UnregisterModule();
    lease::UnregisterModule();
    sales::UnregisterModule();
    rptsum::UnregisterModule();
    queries::UnregisterModule();
    finance::UnregisterModule();
    projectcost::UnregisterModule();
    settlement::UnregisterModule();
    purchase::UnregisterModule();
    direct::UnregisterModule();
    transfer::UnregisterModule();
    out::UnregisterIssueModules();
    stockin::UnregisterModule();
    count::UnregisterModule();
    stockinfo::UnregisterModule();
    ledger::UnregisterModule();
    reports::UnregisterModule();
    flow::UnregisterModule();
    cloud::UnregisterModule();
    materials::UnregisterModule();
    organisation::UnregisterModule();
}

void SetUpApplication(QApplication &app)
{
    // A plain flag without a lock, as application-wide settings like these belong to the GUI
    // thread.
    static bool done = false;
    if (done)
        return;
    done = true;
    shell::InstallChineseLanguage(app);
    QApplication::setApplicationName(QStringLiteral("Senvara"));
    QApplication::setApplicationVersion(QStringLiteral("0.1"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Asked first because Qt would otherwise quietly substitute another font. When the family is
    // missing, the default font and its size stay as they are.
    if (QFontDatabase::families().contains(QStringLiteral("WenQuanYi Micro Hei"))) {
        QFont font(QStringLiteral("WenQuanYi Micro Hei"));
        font.setPointSize(10);
        QApplication::setFont(font);
    }
}

bool StartBuilder(shell::TAppBuilder &builder)
{
    // every dialog and tool window (the first start's and the login's included) opens whole on the screen, also
    // on a small one
    platform::KeepWindowsOnScreen();
    return builder.Initialize();
}

// On false the main window has not been shown or given its title, and RunProgram then ends with
// exit code 1.
bool StartMainWindow(shell::TAppBuilder &builder, shell::TMainForm &mainForm)
{
    if (!StartBuilder(builder))
        return false;
    ShowMainWindow(builder, mainForm);
    return true;
}

void ShowMainWindow(shell::TAppBuilder &builder, shell::TMainForm &mainForm)
{
    // Qt appends the display name to window titles on some platforms. Emptied, it adds nothing to
    // the title set next.
    QApplication::setApplicationDisplayName(QString());
    mainForm.setWindowTitle(shell::TAppBuilder::ApplicationTitle());
    // Has to come before the window is shown, because its first activation already works with the
    // started builder.
    mainForm.SetBuilder(&builder);
    // Maximised also where no window manager takes the request (a bare X server).
    if (QScreen *screen = QGuiApplication::primaryScreen())
        mainForm.setGeometry(screen->availableGeometry());
    mainForm.showMaximized();
}

int RunProgram(const TProgramRun &run)
{
    shell::StartServiceManager();
    // Declared outside the try block so that they outlive an exception and can be freed in a
    // chosen order. Left to themselves they would go in reverse order of declaration, the window
    // first.
    std::unique_ptr<shell::TAppBuilder> builder;
    std::unique_ptr<shell::TMainForm> mainForm;
    // Stays 1 unless the loop runs and returns its own code, so a start that ended early counts as
    // a failure.
    int rc = 1;
    try {
        // Every module registers its managers, windows, services and commands with the shell, so the shell never
        // includes a module.
        RegisterAllModules();
        builder = std::make_unique<shell::TAppBuilder>();
        // The window gets a plain pointer and does not own the builder, which belongs to the
        // unique_ptr above.
        mainForm = std::make_unique<shell::TMainForm>(builder.get());
        // Commands that changed the whole database end the program without the close question.
        builder->SetTerminateHandler([] { QCoreApplication::exit(0); });
        bool started = false;
        {
            // The inner block ends the scope's life as soon as the start is over, before the loop
            // runs. Without a startScope the pointer is null and nothing is held.
            const std::shared_ptr<void> scope = run.startScope ? run.startScope() : nullptr;
            started = StartMainWindow(*builder, *mainForm);
        }
        // The handler set above makes QApplication::exec() return 0, so ending the program that
        // way gives exit code 0.
        if (started)
            rc = run.loop ? run.loop(*builder, *mainForm) : QApplication::exec();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Senvara: %s\n", e.what());
        rc = 1;
    } catch (...) {
        rc = 1;
    }
    // The builder goes first: its hubs take their forms back out of the window before it is destroyed.
    builder.reset();
    mainForm.reset();
    // Reached after a normal end and after a caught exception alike, once the builder and the
    // window are gone.
    shell::StopServiceManager();
    return rc;
}

} // namespace senvara::program
