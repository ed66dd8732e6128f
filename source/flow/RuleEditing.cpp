/*
 * Turns the plain rows of the two settings windows into stored rule records and supplies the
 * lookups those rows need. One constant module table serves both editors, so a message step's
 * module id is derived from its name. Role names and ids are matched against text lines split at
 * an equals sign. Both saves take the same path: check the rows, change the cached records, write
 * them through WriteInTransaction, and on failure reopen the table so that memory follows the
 * database again.
 */
#include "flow/RuleEditing.h"

#include "basedata/organisation/RightsControl.h"
#include "platform/core/MessageBoxes.h"

namespace senvara::flow {

using namespace senvara::db;
using namespace senvara::platform;

namespace {

struct TModuleRow {
    const char *name;
    const char *id;
};

// Order matters: the notification-flow editor uses only the front part of this table, so an entry
// inserted or moved there changes which step names it offers.
constexpr TModuleRow kModules[] = {
    {"材料预算单", "10100"},         {"材料申请采购单", "10200"}, {"材料采购计划单", "10300"},
    {"材料采购合同单", "10400"},     {"材料入库单", "10500"},     {"材料退货单", "10600"},
    {"领料出库单", "10700"},         {"返料归库单", "10800"},     {"材料调出单", "10900"},
    {"材料调入单", "11000"},         {"直进直出单", "11100"},     {"材料损耗单", "11200"},
    {"甲供材入库单", "11300"},       {"甲供材退货单", "11400"},   {"甲供材出库单", "11500"},
    {"甲供材返料归库单", "11600"},   {"库存盘点单", "11700"},     {"新增付款单", "11800"},
    {"新增付款单(月结)", "12100"},   {"新增预付款单", "11900"},   {"新增收款单", "12000"},
    {"材料租入单", "ZR100"},         {"材料租入单", "ZR100"},     {"材料租入归还单", "ZRGH100"},
    {"材料租赁其他费用", "ZLFY100"}, {"材料租出单", "ZC100"},     {"材料租出归还单", "ZCGH100"},
    {"折旧单据", "ZJ100"},           {"工具借用单", "JY100"},     {"工具归还单", "JY200"},
};
// Counts from the top of kModules; the last entry covered is 新增收款单 (12000), and the rental,
// depreciation and tool documents after it are left out.
constexpr int kMessageModules = 21;

} // namespace

const QList<TAuditModule> &AuditModules()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers that hold it.
    static const QList<TAuditModule> modules = [] {
        QList<TAuditModule> list;
        for (const TModuleRow &m : kModules)
            list << TAuditModule{QString::fromUtf8(m.name), QString::fromLatin1(m.id)};
        return list;
    }();
    return modules;
}

QStringList MessageModuleNames()
{
    QStringList names;
    for (int i = 0; i < kMessageModules; ++i)
        names << AuditModules().at(i).Name;
    return names;
}

QString MessageModuleId(const QString &name)
{
    // Searches only the message part of the list: 材料入库单 gives "10500", while 材料租入单 gives an empty
    // text although the table has it, and SaveMessageRules then refuses the row.
    for (int i = 0; i < kMessageModules; ++i)
        if (AuditModules().at(i).Name == name)
            return AuditModules().at(i).ModID;
    return {};
}

QString RoleIdOfName(const QStringList &roleList, const QString &name)
{
    for (const QString &line : roleList) {
        // Splitting at the last equals sign lets a role name contain one: "A=B=7" is the name
        // "A=B" with the id "7". The id itself must not contain the sign.
        const int eq = line.lastIndexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq) == name)
            return line.mid(eq + 1);
    }
    return {};
}

QString RoleNameOfId(const QStringList &roleList, const QString &id)
{
    // Without this test a line such as "X=" would match a blank id and return "X".
    if (id.isEmpty())
        return {};
    for (const QString &line : roleList) {
        const int eq = line.lastIndexOf(QLatin1Char('='));
        if (eq >= 0 && line.mid(eq + 1) == id)
            return line.left(eq);
    }
    return {};
}

QStringList RoleNames(const QStringList &roleList)
{
    QStringList names;
    for (const QString &line : roleList) {
        const int eq = line.lastIndexOf(QLatin1Char('='));
        // A line without an equals sign is kept whole, so the result has one entry per input line
        // and an index into it also fits roleList.
        names << (eq >= 0 ? line.left(eq) : line);
    }
    return names;
}

TReceiptAuditRule *FindRuleOfModule(TReceiptAuditRuleTable &table, const QString &modId)
{
    if (!table.Active() || modId.isEmpty())
        return nullptr;
    // Locate also makes the found row the table's current record, so a caller that relies on its
    // own position must restore it afterwards.
    if (!table.Locate(QStringLiteral("MODID"), modId))
        return nullptr;
    return qobject_cast<TReceiptAuditRule *>(table.CurrentRecord());
}

QString CheckRuleSteps(const QList<TRuleStepRow> &rows)
{
    // Stops at the first gap, going row by row and, within a row, by step number, role, then
    // return number. A value of blanks only counts as missing.
    for (const TRuleStepRow &row : rows) {
        if (row.StepNo.trimmed().isEmpty())
            return QStringLiteral("审批顺序不能为空");
        if (row.RoleName.trimmed().isEmpty())
            return QStringLiteral("审批角色不能为空");
        if (row.ReturnNo.trimmed().isEmpty())
            return QStringLiteral("回退顺序不能为空");
    }
    return {};
}

bool SaveRuleSteps(TReceiptAuditRuleTable &table, int moduleRow, const TAuditModule &module,
                   const QList<TRuleStepRow> &rows, const QStringList &roleList)
{
    if (!table.Active() || !table.GetDbOp())
        return false;
    const QString refusal = CheckRuleSteps(rows);
    if (!refusal.isEmpty()) {
        HintBox(refusal);
        return false;
    }
    TReceiptAuditRule *rule = FindRuleOfModule(table, module.ModID);
    if (!rule) {
        rule = table.NewRecordAs<TReceiptAuditRule>();
        rule->SEQ = moduleRow;
        rule->Name = module.Name;
        rule->ModID = module.ModID;
    }
    // The steps are edited in the cached record, which a rolled-back transaction does not restore,
    // so their bytes are kept for the failure path. This must happen before Clear.
    const QByteArray before = rule->Steps().ToBytes();
    rule->Steps().Clear();
    for (const TRuleStepRow &row : rows) {
        TFlowInfoItem *step = rule->Steps().Add();
        step->StepNo = row.StepNo;
        step->StepLabel = row.RoleName.trimmed();
        step->RoleID = RoleIdOfName(roleList, row.RoleName.trimmed());
        step->ReturnNo = row.ReturnNo;
    }
    if (WriteInTransaction(*table.GetDbOp(), [rule] { return rule->Save(); }))
        return true;
    // The stored rule is unchanged: so is the record, and the table reads again what the database holds.
    rule->Steps().Clear();
    rule->Steps().LoadFromBytes(before);
    table.Reopen();
    return false;
}

TSaveOutcome SaveMessageRules(TMessageRuleTable &table, QList<TMessageRuleRow> &rows, QStringList &deletedIds)
{
    TIntfDbOp *db = table.GetDbOp();
    if (!table.Active() || !db)
        return TSaveOutcome::Failed;
    // Every name is checked before the transaction starts, so a refusal leaves records, rows and
    // the delete queue untouched.
    for (const TMessageRuleRow &row : rows) {
        if (MessageModuleId(row.StepName).isEmpty()) {
            HintBox(row.StepName + QStringLiteral(":模块ID为空"));
            return TSaveOutcome::Refused;
        }
    }
    // Runs parallel to rows: entry i stays empty unless row i gets a new record. The ids are held
    // here until the commit because a row that already carried one would look stored after a
    // failed save.
    QStringList newIds(rows.size());
    const bool ok = WriteInTransaction(*db, [&] {
        for (const QString &id : std::as_const(deletedIds)) {
            // An id the table no longer finds is skipped; only a delete that fails on an existing
            // record undoes the save.
            if (table.FindByID(id) && !table.DeleteByID(id))
                return false;
        }
        for (int i = 0; i < rows.size(); ++i) {
            TMessageRuleRow &row = rows[i];
            auto *record =
                row.RecordID.isEmpty() ? nullptr : qobject_cast<TMessageRule *>(table.FindByID(row.RecordID));
            // Reached for a row without an id and also for one whose record cannot be found; both
            // get a fresh record and later a new RecordID.
            if (!record) {
                record = table.NewRecordAs<TMessageRule>();
                newIds[i] = record->ID;
            }
            record->SEQ = row.Seq;
            record->StepNo = row.StepNo;
            record->StepName = row.StepName;
            record->RoleInfo = row.RoleInfo;
            record->UserInfo = row.UserInfo;
            record->PriorStepNo = row.PriorStepNo;
            record->NextStepNo = row.NextStepNo;
            record->ModID = MessageModuleId(row.StepName);
            if (!record->Save())
                return false;
        }
        return true;
    });
    if (!ok) {
        // Nothing was stored: new rows stay new, the queue stays, and the table reads what the database holds.
        for (const QString &id : std::as_const(newIds))
            if (!id.isEmpty())
                table.Uncache(table.FindByID(id));
        table.Reopen();
        HintBox(QStringLiteral("保存失败！"));
        return TSaveOutcome::Failed;
    }
    for (int i = 0; i < rows.size(); ++i)
        if (!newIds[i].isEmpty())
            rows[i].RecordID = newIds[i];
    deletedIds.clear();
    HintBox(QStringLiteral("保存成功！"));
    return TSaveOutcome::Saved;
}

bool IdListed(const QString &idText, const QString &id)
{
    return organisation::IsInBrowseList(idText, id);
}

QString IdListText(const QStringList &ids)
{
    QString text;
    // Each id is closed by a semicolon, the last one too: "3" and "7" give "3;7;", and no ids give
    // an empty text.
    for (const QString &id : ids)
        text += id + QLatin1Char(';');
    return text;
}

} // namespace senvara::flow
