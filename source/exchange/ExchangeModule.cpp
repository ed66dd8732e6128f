/*
 * Ties the quick-entry form and its tables to the shell under one shared key, the form's class
 * name: one registration supplies a factory that ignores the workspace it is given, the other a
 * function that ensures the tables in a given database.
 */
#include "exchange/ExchangeModule.h"

#include "exchange/QuickDataEntryForm.h"
#include "exchange/QuickDataTable.h"
#include "shell/ModuleTables.h"
#include "shell/WorkspaceModule.h"

namespace senvara::exchange {

void RegisterModule()
{
    shell::RegisterModuleForm(QStringLiteral("TQuickDataEntryForm"),
                              [](shell::TDocumentMan &) -> std::unique_ptr<shell::TModuleForm> {
                                  return std::make_unique<TQuickDataEntryForm>();
                              });
    shell::RegisterModuleTables(QStringLiteral("TQuickDataEntryForm"),
                                [](db::TIntfDbOp &db) { EnsureQuickTables(db); });
}

void UnregisterModule()
{
    shell::UnregisterModuleTables(QStringLiteral("TQuickDataEntryForm"));
    shell::UnregisterModuleForm(QStringLiteral("TQuickDataEntryForm"));
}

} // namespace senvara::exchange
