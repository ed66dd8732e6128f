/*
 * Wires the transfer and loss code into the program: movement kinds go to the ledger, detail
 * tables to the material usage registry, and managers and forms to the shell as factory lambdas
 * that make a new object per call. Transfers use one manager class and one form class for both
 * directions, so the slot or form name decides which direction the constructor receives.
 */
#include "stock/transfer/TransferModule.h"

#include "basedata/materials/ResUsage.h"
#include "shell/WorkspaceModule.h"
#include "stock/transfer/AllocationMatForm.h"
#include "stock/transfer/AllocationMatMan.h"
#include "stock/transfer/LossMatForm.h"
#include "stock/transfer/LossMatMan.h"
#include "stock/transfer/TransferRules.h"

namespace senvara::transfer {

using namespace senvara::shell;

void RegisterModule()
{
    RegisterStockKinds();
    materials::TResUsageRegistry::Register(QStringLiteral("tbAllocationDetail"));
    materials::TResUsageRegistry::Register(QStringLiteral("tbLossDetail"));
    RegisterWorkspaceManager(TManagerId::AllocationOut, [](TDocumentMan &ws) {
        return std::make_unique<TAllocationMatMan>(ws, TTransferDirection::Out);
    });
    RegisterWorkspaceManager(TManagerId::AllocationIn, [](TDocumentMan &ws) {
        return std::make_unique<TAllocationMatMan>(ws, TTransferDirection::In);
    });
    RegisterWorkspaceManager(TManagerId::LossMat, [](TDocumentMan &ws) { return std::make_unique<TLossMatMan>(ws); });
    RegisterModuleForm(QStringLiteral("TAllocationMatForm"),
                       [](TDocumentMan &) { return std::make_unique<TAllocationMatForm>(TTransferDirection::Out); });
    // "TAllocationMatInForm" is only a lookup key here: the object built is the same
    // TAllocationMatForm, told to work in the In direction.
    RegisterModuleForm(QStringLiteral("TAllocationMatInForm"),
                       [](TDocumentMan &) { return std::make_unique<TAllocationMatForm>(TTransferDirection::In); });
    RegisterModuleForm(QStringLiteral("TLossMatForm"), [](TDocumentMan &) { return std::make_unique<TLossMatForm>(); });
}

void UnregisterModule()
{
    UnregisterStockKinds();
    // The slots and form names listed here repeat those in RegisterModule, so an entry added there
    // needs its counterpart here.
    for (TManagerId slot : {TManagerId::AllocationOut, TManagerId::AllocationIn, TManagerId::LossMat})
        UnregisterWorkspaceManager(slot);
    for (const char *form : {"TAllocationMatForm", "TAllocationMatInForm", "TLossMatForm"})
        UnregisterModuleForm(QString::fromLatin1(form));
}

} // namespace senvara::transfer
