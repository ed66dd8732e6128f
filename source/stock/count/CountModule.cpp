/*
 * Registers and removes the module's movement kinds, workspace managers and forms. Managers are
 * keyed by TManagerId and forms by a class name string, each with a factory that builds a new
 * object when it is called. UnregisterModule has to name the same keys as RegisterModule, so an
 * addition to one belongs in the other.
 */
#include "stock/count/CountModule.h"

#include "shell/WorkspaceModule.h"
#include "stock/count/CountPosting.h"
#include "stock/count/MatRegisterForm.h"
#include "stock/count/MatRegisterMan.h"
#include "stock/count/ProResWarningForm.h"
#include "stock/count/ProResWarningMan.h"
#include "stock/count/StockCountForm.h"
#include "stock/count/StockRecListForm.h"

using namespace senvara::shell;

namespace senvara::count {

void RegisterModule()
{
    // Count postings look their movement kind up by name and throw when it is not registered, so a
    // count can't be saved with differences before this has run.
    RegisterCountKinds();
    RegisterWorkspaceManager(TManagerId::ProResWarning, [](TDocumentMan &workspace) {
        return std::unique_ptr<TWorkspaceManager>(std::make_unique<TProResWarningMan>(workspace));
    });
    RegisterModuleForm(QStringLiteral("TProResWarningForm"), [](TDocumentMan &) {
        return std::unique_ptr<TModuleForm>(std::make_unique<TProResWarningForm>());
    });
    RegisterWorkspaceManager(TManagerId::MatRegister, [](TDocumentMan &workspace) {
        return std::unique_ptr<TWorkspaceManager>(std::make_unique<TMatRegisterMan>(workspace));
    });
    RegisterModuleForm(QStringLiteral("TMatRegisterForm"), [](TDocumentMan &) {
        return std::unique_ptr<TModuleForm>(std::make_unique<TMatRegisterForm>());
    });
    // The entry form has its own key but shares the TMatRegisterForm class; the OpeningEntry
    // argument tells the two apart.
    RegisterModuleForm(QStringLiteral("TInitStockForm"), [](TDocumentMan &) {
        return std::unique_ptr<TModuleForm>(std::make_unique<TMatRegisterForm>(document::TDocModule::OpeningEntry));
    });
    RegisterModuleForm(QStringLiteral("TStockCountForm"), [](TDocumentMan &) {
        return std::unique_ptr<TModuleForm>(std::make_unique<TStockCountForm>());
    });
    RegisterModuleForm(QStringLiteral("TStockRecListForm"), [](TDocumentMan &) {
        return std::unique_ptr<TModuleForm>(std::make_unique<TStockRecListForm>());
    });
}

void UnregisterModule()
{
    UnregisterCountKinds();
    UnregisterWorkspaceManager(TManagerId::ProResWarning);
    UnregisterWorkspaceManager(TManagerId::MatRegister);
    // The list repeats the strings used at registration, including TInitStockForm, which is a key
    // and not the class that gets created.
    for (const char *form :
         {"TProResWarningForm", "TMatRegisterForm", "TInitStockForm", "TStockCountForm", "TStockRecListForm"})
        UnregisterModuleForm(QString::fromLatin1(form));
}

} // namespace senvara::count
