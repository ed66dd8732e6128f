#include "finance/FinanceModule.h"

#include "finance/FinanceMan.h"
#include "shell/ShellHub.h"

namespace senvara::finance {

using namespace senvara::shell;

namespace {
const QString kHubName = QStringLiteral("FinanceMan");
// after the project workspace
constexpr int kHubOrder = 10;
} // namespace

void RegisterModule()
{
    RegisterShellHub(kHubName, kHubOrder, [](TAppBuilder &builder, db::TIntfDbOp &db) {
        return std::make_unique<TFinanceMan>(builder, db);
    });
}

void UnregisterModule()
{
    UnregisterShellHub(kHubName);
}

} // namespace senvara::finance
