/*
 * Registers one query manager and the two stock information forms with the shell, as factories
 * that run when the shell needs them, and takes the same three entries back. Both functions name
 * the forms by literal text, so a renamed form must be changed in both.
 */
#include "stock/info/StockInfoModule.h"

#include "shell/DocumentMan.h"
#include "shell/WorkspaceModule.h"
#include "stock/info/StockMatInfoForm.h"
#include "stock/info/StockMatInfoMan.h"

#include <QString>
#include <memory>

namespace senvara::stockinfo {

using namespace senvara::shell;

void RegisterModule()
{
    RegisterWorkspaceManager(TManagerId::StockMatInfo,
                             [](TDocumentMan &workspace) { return std::make_unique<TStockMatInfoMan>(workspace); });
    RegisterModuleForm(QStringLiteral("TStockMatInfoForm"),
                       [](TDocumentMan &) { return std::make_unique<TStockMatInfoForm>(TStockInfoKind::Depot); });
    RegisterModuleForm(QStringLiteral("TProStockMatInfoForm"),
                       [](TDocumentMan &) { return std::make_unique<TProStockMatInfoForm>(); });
}

void UnregisterModule()
{
    UnregisterWorkspaceManager(TManagerId::StockMatInfo);
    UnregisterModuleForm(QStringLiteral("TStockMatInfoForm"));
    UnregisterModuleForm(QStringLiteral("TProStockMatInfoForm"));
}

} // namespace senvara::stockinfo
