/*
 * Connects the rental and lease settlement features and the borrow ledger window to the workspace
 * shell by registering factories, and takes them out again. Nothing is built at registration: the
 * shell gets functions that create a manager or a form when called.
 */
#include "lease/LeaseAccountsModule.h"

#include "lease/BorrowBackBooksForm.h"
#include "lease/LeaseSettlementForm.h"
#include "lease/LeaseSettlementMan.h"
#include "lease/RentalSingleForm.h"
#include "lease/RentalSingleMan.h"
#include "shell/WorkspaceModule.h"

#include <memory>

namespace senvara::lease {

void RegisterLeaseAccounts()
{
    // Managers are registered by id and receive the workspace they are created for.
    shell::RegisterWorkspaceManager(shell::TManagerId::RentalSingle,
                                    [](shell::TDocumentMan &ws) -> std::unique_ptr<shell::TWorkspaceManager> {
                                        return std::make_unique<TRentalSingleMan>(ws);
                                    });
    shell::RegisterWorkspaceManager(shell::TManagerId::LeaseShared,
                                    [](shell::TDocumentMan &ws) -> std::unique_ptr<shell::TWorkspaceManager> {
                                        return std::make_unique<TLeaseSettlementMan>(ws);
                                    });
    // Forms are registered by class name and ignore the workspace argument. The text is the lookup
    // key, so it must stay identical here and in UnregisterLeaseAccounts.
    shell::RegisterModuleForm(QStringLiteral("TBorrowBackBooksForm"),
                              [](shell::TDocumentMan &) -> std::unique_ptr<shell::TModuleForm> {
                                  return std::make_unique<TBorrowBackBooksForm>();
                              });
    shell::RegisterModuleForm(QStringLiteral("TRentalSingleForm"),
                              [](shell::TDocumentMan &) -> std::unique_ptr<shell::TModuleForm> {
                                  return std::make_unique<TRentalSingleForm>();
                              });
    shell::RegisterModuleForm(QStringLiteral("TLeaseSettlementForm"),
                              [](shell::TDocumentMan &) -> std::unique_ptr<shell::TModuleForm> {
                                  return std::make_unique<TLeaseSettlementForm>();
                              });
}

// Mirrors RegisterLeaseAccounts: both manager ids and all three form names appear in each, and an
// entry added there needs its counterpart here.
void UnregisterLeaseAccounts()
{
    shell::UnregisterWorkspaceManager(shell::TManagerId::RentalSingle);
    shell::UnregisterWorkspaceManager(shell::TManagerId::LeaseShared);
    shell::UnregisterModuleForm(QStringLiteral("TRentalSingleForm"));
    shell::UnregisterModuleForm(QStringLiteral("TBorrowBackBooksForm"));
    shell::UnregisterModuleForm(QStringLiteral("TLeaseSettlementForm"));
}

} // namespace senvara::lease
