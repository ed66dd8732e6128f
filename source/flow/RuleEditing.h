#pragma once
// The rules behind the two settings windows: the module list of the approval-rule editor (data), the role list,
// and the saves of an approval rule and of the notification-flow steps, each in one transaction.
#include "flow/AuditTables.h"
#include "flow/FlowTables.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace senvara::flow {

// One document module that can carry an approval rule.
struct TAuditModule {
    QString Name;
    QString ModID;
};

// The 30 rows of the approval-rule editor, in order (rows 22 and 23 are the same module ZR100).
const QList<TAuditModule> &AuditModules();
// The step names of the notification-flow editor: the names of the first 21 modules.
QStringList MessageModuleNames();
// The module id of such a name; empty when it is none of them.
QString MessageModuleId(const QString &name);

// Role lists hold "name=id" lines (TFlowControlMan::FillRoleList). The id of the first role of that name, and
// the name of the role with that id; empty when there is none.
QString RoleIdOfName(const QStringList &roleList, const QString &name);
QString RoleNameOfId(const QStringList &roleList, const QString &id);
QStringList RoleNames(const QStringList &roleList);

// One row of the approval-rule editor's step grid.
struct TRuleStepRow {
    QString StepNo;   // "审批顺序"
    QString RoleName; // "审批角色"
    QString ReturnNo; // "回退顺序"
};

// The rule of a module in the table (none when the module has no rule).
TReceiptAuditRule *FindRuleOfModule(TReceiptAuditRuleTable &table, const QString &modId);
// The refusal of the first row that lacks a value ("审批顺序不能为空", "审批角色不能为空" or "回退顺序不能为空");
// empty when every row is complete.
QString CheckRuleSteps(const QList<TRuleStepRow> &rows);
// Replaces the module's steps by the rows (a new rule when the module has none: SEQ = moduleRow, the module's
// name and id) and saves the rule in one transaction. Rows are checked first (the refusal is shown and nothing
// is written). True when the rule was stored; a failure is shown and leaves the stored rule as it was.
bool SaveRuleSteps(TReceiptAuditRuleTable &table, int moduleRow, const TAuditModule &module,
                   const QList<TRuleStepRow> &rows, const QStringList &roleList);

// One row of the notification-flow grid; RecordID is empty for a row not stored yet.
struct TMessageRuleRow {
    QString RecordID;
    int Seq = 0;
    QString StepNo;
    QString StepName;
    QString RoleInfo;
    QString UserInfo;
    QString PriorStepNo;
    QString NextStepNo;
};

enum class TSaveOutcome { Saved, Refused, Failed };
// Stores the rows in order (new rows get records; their IDs are written back into the rows) and deletes the
// queued records, all in one transaction. A row whose step name has no module id refuses the save before
// anything is written (message: step name + ":模块ID为空"). Any failure rolls the whole save back ("保存失败！")
// and keeps the queue; on success the queue is emptied and "保存成功！" shown.
TSaveOutcome SaveMessageRules(TMessageRuleTable &table, QList<TMessageRuleRow> &rows, QStringList &deletedIds);

// Check lists of role or user ids: "id;" entries. Whether the id is one of the entries, and the text of the
// ticked ids in list order.
bool IdListed(const QString &idText, const QString &id);
QString IdListText(const QStringList &ids);

} // namespace senvara::flow
