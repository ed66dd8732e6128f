/*
 * Turns approval histories and rule steps into the byte form of their blob columns and back, and
 * works out from the steps which role acts next or gets a disagreement back. When a row is read,
 * the base class fills the blob field first and the list is then unpacked from it. When a row is
 * written, the list is packed into the blob field before the base class stores it. Changes
 * therefore belong in the list, since a value set directly in the blob field is replaced on the
 * next write.
 */
#include "flow/AuditTables.h"

namespace senvara::flow {

using namespace senvara::db;
using namespace senvara::util;

namespace {

// Case is ignored but spaces count: "r1" equals "R1", while " R1" does not.
bool SameText(const QString &a, const QString &b)
{
    return a.toUpper() == b.toUpper();
}

} // namespace

// ---- history ---------------------------------------------------------------------------------------------------

void TAuditInfoItem::Assign(const TIoStreamItem &source)
{
    if (const auto *s = dynamic_cast<const TAuditInfoItem *>(&source)) {
        Sender = s->Sender;
        AuditTime = s->AuditTime;
        AuditState = s->AuditState;
        Opinion = s->Opinion;
        Remark = s->Remark;
        StepIndex = s->StepIndex;
        StepRole = s->StepRole;
        NextRole = s->NextRole;
    }
}

void TAuditInfoStream::WriteItem(QIODevice &stream, const TAuditInfoItem &e) const
{
    // This order is the storage format and has to match ReadItem. A new string can only go at the
    // end, together with a higher kVersion.
    for (const QString *text :
         {&e.Sender, &e.AuditTime, &e.AuditState, &e.Opinion, &e.Remark, &e.StepIndex, &e.StepRole, &e.NextRole})
        StreamWriteString(stream, *text);
}

void TAuditInfoStream::ReadItem(QIODevice &stream, qint32 version, TAuditInfoItem &e) const
{
    for (QString *text : {&e.Sender, &e.AuditTime, &e.AuditState, &e.Opinion, &e.Remark})
        StreamReadString(stream, *text);
    // The strings carry no field marks, so reading one too many would take the next entry's
    // Sender. A version 2 entry ends after StepIndex, and its two roles stay empty.
    if (version > 1)
        StreamReadString(stream, e.StepIndex);
    if (version > 2) {
        StreamReadString(stream, e.StepRole);
        StreamReadString(stream, e.NextRole);
    }
}

QString TAuditInfoStream::LastSender() const
{
    const TAuditInfoItem *last = Last();
    return last ? last->Sender : QString();
}

// ---- rule steps ------------------------------------------------------------------------------------------------

void TFlowInfoItem::Assign(const TIoStreamItem &source)
{
    if (const auto *s = dynamic_cast<const TFlowInfoItem *>(&source)) {
        StepNo = s->StepNo;
        RoleID = s->RoleID;
        StepLabel = s->StepLabel;
        ReturnNo = s->ReturnNo;
    }
}

void TFlowInfoStream::WriteItem(QIODevice &stream, const TFlowInfoItem &step) const
{
    StreamWriteString(stream, step.StepNo);
    StreamWriteString(stream, step.RoleID);
    // ReturnNo goes before StepLabel because version 1 entries end with it; the label could only
    // be added behind.
    StreamWriteString(stream, step.ReturnNo);
    StreamWriteString(stream, step.StepLabel);
}

void TFlowInfoStream::ReadItem(QIODevice &stream, qint32 version, TFlowInfoItem &step) const
{
    StreamReadString(stream, step.StepNo);
    StreamReadString(stream, step.RoleID);
    StreamReadString(stream, step.ReturnNo);
    if (version > 1)
        StreamReadString(stream, step.StepLabel);
}

const TFlowInfoItem *TFlowInfoStream::FirstStepOf(const QString &role) const
{
    // Trimming serves this test alone; the comparison below uses the role as given. Without the
    // test, a blank role would match a step that has no role.
    if (role.trimmed().isEmpty())
        return nullptr;
    for (const auto &step : m_items)
        if (SameText(step->RoleID, role))
            return step.get();
    return nullptr;
}

const TFlowInfoItem *TFlowInfoStream::StepNumbered(const QString &stepNo) const
{
    // Keeps an empty return number from matching a step whose own number is empty.
    if (stepNo.isEmpty())
        return nullptr;
    for (const auto &step : m_items)
        if (SameText(step->StepNo, stepNo))
            return step.get();
    return nullptr;
}

// Follows step numbers, not list positions. With steps 1 = A, 2 = B and 3 = C, role B is found at
// step 2, "3" is looked up and C is returned; C gives an empty string, as no step is numbered "4".
QString TFlowInfoStream::NextStepRole(const QString &role) const
{
    const TFlowInfoItem *step = FirstStepOf(role);
    if (!step)
        return {};
    bool ok = false;
    int number = step->StepNo.toInt(&ok);
    // A step number that is no integer counts as 0, so the step looked up next is "1".
    if (!ok)
        number = 0;
    const TFlowInfoItem *next = StepNumbered(QString::number(number + 1));
    return next ? next->RoleID : QString();
}

QString TFlowInfoStream::ReturnStepRole(const QString &role) const
{
    const TFlowInfoItem *step = FirstStepOf(role);
    if (!step)
        return {};
    const TFlowInfoItem *target = StepNumbered(step->ReturnNo);
    return target ? target->RoleID : QString();
}

// ---- records and tables ----------------------------------------------------------------------------------------

void TReceiptAuditInfo::Assign(const TIoObject &source)
{
    TIoObject::Assign(source);
    // The history is a member beside the columns, so it needs its own copy, made item by item; the
    // two records share no items.
    if (const auto *s = qobject_cast<const TReceiptAuditInfo *>(&source))
        m_history.Assign(s->m_history);
}

void TReceiptAuditInfoTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    // The document number is unique only within its module, hence the pair; the second index
    // serves lookups by number alone.
    indexes << TIoIndexInfo{
        QStringLiteral("IX_TBRECEIPTAUDITINFO_DOC"), {QStringLiteral("MODID"), QStringLiteral("RECNO")}, true};
    indexes << TIoIndexInfo{QStringLiteral("IX_TBRECEIPTAUDITINFO_RECNO"), {QStringLiteral("RECNO")}, false};
}

bool TReceiptAuditInfoTable::ReadFields(platform::TDataSet &dataSet, TIoObject *record, bool isEdit)
{
    if (!TAdoDataTable::ReadFields(dataSet, record, isEdit))
        return false;
    auto *info = qobject_cast<TReceiptAuditInfo *>(record);
    info->History().LoadFromBytes(info->AuditInfo);
    return true;
}

bool TReceiptAuditInfoTable::WriteFields(platform::TDataSet &dataSet, TIoObject *record, bool isEdit)
{
    if (auto *info = qobject_cast<TReceiptAuditInfo *>(record))
        info->AuditInfo = info->History().ToBytes();
    return TAdoDataTable::WriteFields(dataSet, record, isEdit);
}

void TReceiptAuditRule::Assign(const TIoObject &source)
{
    TIoObject::Assign(source);
    if (const auto *s = qobject_cast<const TReceiptAuditRule *>(&source))
        m_steps.Assign(s->m_steps);
}

void TReceiptAuditRuleTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    indexes << TIoIndexInfo{QStringLiteral("IX_TBRECEIPTAUDITRULE_MODID"), {QStringLiteral("MODID")}, true};
}

bool TReceiptAuditRuleTable::ReadFields(platform::TDataSet &dataSet, TIoObject *record, bool isEdit)
{
    // The base call has to come first, as it fills FlowInfo, from which the steps are unpacked.
    if (!TAdoDataTable::ReadFields(dataSet, record, isEdit))
        return false;
    auto *rule = qobject_cast<TReceiptAuditRule *>(record);
    rule->Steps().LoadFromBytes(rule->FlowInfo);
    return true;
}

bool TReceiptAuditRuleTable::WriteFields(platform::TDataSet &dataSet, TIoObject *record, bool isEdit)
{
    if (auto *rule = qobject_cast<TReceiptAuditRule *>(record))
        rule->FlowInfo = rule->Steps().ToBytes();
    return TAdoDataTable::WriteFields(dataSet, record, isEdit);
}

} // namespace senvara::flow
