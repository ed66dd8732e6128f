#include "exchange/ExchangeModule.h"

#include "exchange/QuickDataEntryForm.h"
#include "shell/WorkspaceModule.h"

namespace senvara::exchange {

void RegisterModule()
{
    shell::RegisterModuleForm(QStringLiteral("TQuickDataEntryForm"),
                              [](shell::TDocumentMan &) -> std::unique_ptr<shell::TModuleForm> {
                                  return std::make_unique<TQuickDataEntryForm>();
                              });
}

void UnregisterModule()
{
    shell::UnregisterModuleForm(QStringLiteral("TQuickDataEntryForm"));
}

} // namespace senvara::exchange
