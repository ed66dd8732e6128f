// The module key table agrees with the workspace's fixed tables: each module's manager slot, form class, tab
// title and OpenDocument kind are the ones the workspace routes by.
#include "document/DocModules.h"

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

        bool titleFound = false;
        for (const TTitleRow &t : WorkspaceTitleRows())
            if (QString::fromUtf8(t.title) == QString::fromUtf8(row.tabTitle)) {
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
    EXPECT_EQ(DocumentModules().size(), 15);
    EXPECT_EQ(DocModuleRow(TDocModule::StockIn).AuditTitle(), QStringLiteral("送审【材料入库单】"));
}

} // namespace
