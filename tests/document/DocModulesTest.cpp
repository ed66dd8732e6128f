// The module key table agrees with the workspace's fixed tables: each module's manager slot, form class, tab
// title and OpenDocument kind are the ones the workspace routes by.
#include "document/DocModules.h"

#include "document/DocModuleMan.h"
#include "reports/PrintFields.h"
#include "shell/WorkspaceModule.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace senvara::document;
using namespace senvara::shell;

namespace {

TEST(DocModules, EveryRowMatchesTheWorkspaceTables)
{
    QSet<QString> keys, approvals;
    for (const TDocModuleRow &row : DocumentModules()) {
        const QString key = QString::fromLatin1(row.key);
        EXPECT_FALSE(keys.contains(key)) << row.key;
        keys.insert(key);
        // modules without approval have no approval module
        EXPECT_FALSE(!row.ApprovalId().isEmpty() && approvals.contains(row.ApprovalId())) << row.key;
        approvals.insert(row.ApprovalId());
        EXPECT_EQ(&DocModuleRow(row.module), &row);
        EXPECT_EQ(FindDocModule(key), &row);

        bool formFound = false;
        for (const TFormSlot &f : WorkspaceFormSlots())
            if (f.slot == row.formSlot) {
                formFound = true;
                EXPECT_STREQ(f.className, row.formClass) << row.key;
                EXPECT_EQ(f.managerSlot, row.managerSlot) << row.key;
            }
        EXPECT_TRUE(formFound) << row.key;

        bool managerFound = false;
        for (const TManagerSlot &m : WorkspaceManagerSlots())
            if (m.slot == row.managerSlot) {
                managerFound = true;
                EXPECT_STREQ(m.className, row.managerClass) << row.key;
            }
        EXPECT_TRUE(managerFound) << row.key;

        // the workspace opens and reloads the row of its title
        bool titleFound = false;
        for (const TTitleRow &t : WorkspaceTitleRows())
            if (!titleFound && QString::fromUtf8(t.title) == QString::fromUtf8(row.tabTitle)) {
                titleFound = true;
                EXPECT_EQ(t.formSlot, row.formSlot) << row.key;
            }
        EXPECT_TRUE(titleFound || !row.tabTitle[0]) << row.key; // a form no tab shows has no title

        bool kindFound = false;
        for (const TDocumentKindRow &k : WorkspaceDocumentKinds())
            if (k.kind == row.openKind) {
                kindFound = true;
                EXPECT_EQ(k.formSlot, row.formSlot) << row.key;
                EXPECT_EQ(k.managerSlot, row.managerSlot) << row.key;
            }
        EXPECT_TRUE(kindFound || row.openKind == kNoOpenKind) << row.key;
    }
    EXPECT_EQ(DocumentModules().size(), 30);
    EXPECT_EQ(DocModuleRow(TDocModule::StockIn).AuditTitle(), QStringLiteral("送审【材料入库单】"));
}

// Every print code a module row names is a print whose names are declared (and so checked against its
// template): a module cannot print what no template was written for.
TEST(DocModules, EveryPrintCodeHasItsDeclaredNames)
{
    for (const TDocModuleRow &row : DocumentModules()) {
        for (int code : {row.printA4, row.print3}) {
            if (code == 0)
                continue;
            bool declared = false;
            for (const senvara::reports::TPrintSource &s : senvara::reports::PrintSources())
                declared = declared || s.code == code;
            EXPECT_TRUE(declared) << row.key << " prints " << code;
        }
    }
}

// The print variables: pairs joined by "\"; a "\" inside a value would cut it there, so it is printed as its
// full-width form, and a line break stays in its value.
TEST(DocModules, PrintVariablesKeepEachValueWhole)
{
    EXPECT_EQ(TDocModuleMan::PrintVariables({{QStringLiteral("单号"), QStringLiteral("RK001")},
                                             {QStringLiteral("备注"), QStringLiteral("见图纸\\A3\n第二行")},
                                             {QStringLiteral("经办人"), QString()}}),
              QStringLiteral("单号=RK001\\备注=见图纸＼A3\n第二行\\经办人="));
}

} // namespace
