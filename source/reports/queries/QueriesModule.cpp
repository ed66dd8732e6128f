/*
 * Hands the shell the factories by which it creates the query windows and the document category
 * service, and takes them back again. The strings are the keys that tie the two functions
 * together, so a window added or renamed in one has to be changed in the other.
 */
#include "reports/queries/QueriesModule.h"

#include "reports/queries/InvoiceTypeForm.h"
#include "reports/queries/InvoiceTypeMan.h"
#include "reports/queries/RecDetailQueryForm.h"
#include "reports/queries/RecTrackingDialog.h"
#include "reports/queries/ResDetailSumForm.h"
#include "reports/queries/ResInLibTotalForm.h"
#include "reports/queries/ResOutLibTotalForm.h"
#include "shell/WorkspaceModule.h"

namespace senvara::queries {

using namespace senvara::shell;

// The factories capture nothing and build a fresh object per call. The windows ignore the
// workspace they are passed, while TInvoiceTypeMan is constructed with it.
void RegisterModule()
{
    RegisterModuleForm(QStringLiteral("TRecDetailQueryForm"),
                       [](TDocumentMan &) { return std::make_unique<TRecDetailQueryForm>(); });
    RegisterModuleForm(QStringLiteral("TResDetailSumForm"),
                       [](TDocumentMan &) { return std::make_unique<TResDetailSumForm>(); });
    // the document categories: one service, two windows (bought and owner-supplied documents)
    RegisterWorkspaceManager(TManagerId::InvoiceType,
                             [](TDocumentMan &ws) { return std::make_unique<TInvoiceTypeMan>(ws); });
    RegisterModuleForm(QStringLiteral("TInvoiceTypeForm"),
                       [](TDocumentMan &) { return std::make_unique<TInvoiceTypeForm>(); });
    RegisterModuleForm(QStringLiteral("TResInLibTotalForm"),
                       [](TDocumentMan &) { return std::make_unique<TResInLibTotalForm>(); });
    RegisterModuleForm(QStringLiteral("TResOutLibTotalForm"),
                       [](TDocumentMan &) { return std::make_unique<TResOutLibTotalForm>(); });
    RegisterModuleForm(QStringLiteral("TRecTrackingDialog"),
                       [](TDocumentMan &) { return std::make_unique<TRecTrackingDialog>(); });
}

// Covers the same six window names and the one manager as RegisterModule. An entry left out here
// would stay registered after the module is taken back.
void UnregisterModule()
{
    UnregisterModuleForm(QStringLiteral("TRecDetailQueryForm"));
    UnregisterModuleForm(QStringLiteral("TResDetailSumForm"));
    UnregisterModuleForm(QStringLiteral("TInvoiceTypeForm"));
    UnregisterWorkspaceManager(TManagerId::InvoiceType);
    UnregisterModuleForm(QStringLiteral("TResInLibTotalForm"));
    UnregisterModuleForm(QStringLiteral("TResOutLibTotalForm"));
    UnregisterModuleForm(QStringLiteral("TRecTrackingDialog"));
}

} // namespace senvara::queries
