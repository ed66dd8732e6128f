#pragma once
// The rules every document of the purchase chain keeps, in one place for its managers and forms: a document in
// approval or approved is neither altered (a holder of "1696", 单据审核中修改, may alter one in approval) nor
// deleted, decided on the stored state; a line names a material of the library by its number and name; the
// forms enter every document anew (no 复制新增) and show its lines as entered (no merged view).
#include "document/DocModuleForm.h"

#include <functional>

namespace senvara::purchase {

// The refusal of altering a stored document in that approval state ("单据参与审核不能修改！"); done otherwise.
document::TDocResult ApprovalAlterRule(const document::TDocModuleMan &man, const db::TIoObject *header);
// The refusal of deleting one in approval or approved ("单据参与审核不能删除！"); done otherwise.
document::TDocResult ApprovalDeleteRule(const db::TIoObject *header);
// The condition a deletion checks on the stored row inside its transaction (status -1): not sent meanwhile.
toolkit::TSqlFilter ApprovalStateCondition(int status);

// The line checks every purchase document starts with: lines never filled (no material, number, name or
// specification typed: the line Enter adds after the last one) are dropped; then a line at all (noLines), a
// material of the library (not blank, not "-1" from an import), its number and name.
document::TDocResult CheckPurchaseLineMaterials(platform::TdxTreeList *grid, const document::TDocLineColumns &c,
                                                const QString &noLines);

// The document form's commands without 复制新增 and 合并相同材料.
QList<document::TDocCommand> PurchaseDocCommands();
// After the audit state is shown while browsing: a document in approval may be altered by a holder of "1696" who
// holds the module's 修改 right (alterRight) as well.
void AllowAlterInApproval(document::TDocModuleForm &form, shell::TEditStatus status, const QString &alterRight);

} // namespace senvara::purchase
