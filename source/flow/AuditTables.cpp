#include "flow/AuditTables.h"

#include "util/StreamCodec.h"

#include <QBuffer>

namespace senvara::flow {

using namespace senvara::db;
using namespace senvara::util;

namespace {

QByteArray BytesOf(const TIoStreamObject &object)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    object.SaveToStream(buf);
    return bytes;
}

void LoadBytes(TIoStreamObject &object, const QByteArray &bytes)
{
    QByteArray copy = bytes;
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    object.LoadFromStream(buf);
}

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

void TAuditInfoStream::Assign(const TIoStreamObject &source)
{
    const auto *s = dynamic_cast<const TAuditInfoStream *>(&source);
    if (!s || s == this)
        return;
    m_items.clear();
    for (const auto &item : s->m_items)
        Add()->Assign(*item);
}

void TAuditInfoStream::SaveToStream(QIODevice &stream) const
{
    StreamWriteInt32(stream, kVersion);
    StreamWriteInt32(stream, qint32(m_items.size()));
    for (const auto &e : m_items) {
        for (const QString *s : {&e->Sender, &e->AuditTime, &e->AuditState, &e->Opinion, &e->Remark, &e->StepIndex,
                                 &e->StepRole, &e->NextRole})
            StreamWriteString(stream, *s);
    }
}

void TAuditInfoStream::LoadFromStream(QIODevice &stream)
{
    if (stream.bytesAvailable() <= 0)
        return;
    const qint32 version = StreamReadInt32(stream);
    const qint32 count = StreamReadInt32(stream);
    std::vector<std::unique_ptr<TAuditInfoItem>> items;
    for (qint32 i = 0; i < count; ++i) {
        auto e = std::make_unique<TAuditInfoItem>();
        for (QString *s : {&e->Sender, &e->AuditTime, &e->AuditState, &e->Opinion, &e->Remark})
            StreamReadString(stream, *s);
        if (version > 1)
            StreamReadString(stream, e->StepIndex);
        if (version > 2) {
            StreamReadString(stream, e->StepRole);
            StreamReadString(stream, e->NextRole);
        }
        items.push_back(std::move(e));
    }
    m_items = std::move(items);
}

QByteArray TAuditInfoStream::ToBytes() const
{
    return BytesOf(*this);
}

void TAuditInfoStream::LoadFromBytes(const QByteArray &bytes)
{
    LoadBytes(*this, bytes);
}

TAuditInfoItem *TAuditInfoStream::Add()
{
    m_items.push_back(std::make_unique<TAuditInfoItem>());
    return m_items.back().get();
}

TAuditInfoItem *TAuditInfoStream::Item(int index) const
{
    return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr;
}

void TAuditInfoStream::RemoveLast()
{
    if (!m_items.empty())
        m_items.pop_back();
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

void TFlowInfoStream::Assign(const TIoStreamObject &source)
{
    const auto *s = dynamic_cast<const TFlowInfoStream *>(&source);
    if (!s || s == this)
        return;
    m_items.clear();
    for (const auto &item : s->m_items)
        Add()->Assign(*item);
}

void TFlowInfoStream::SaveToStream(QIODevice &stream) const
{
    StreamWriteInt32(stream, kVersion);
    StreamWriteInt32(stream, qint32(m_items.size()));
    for (const auto &step : m_items) {
        StreamWriteString(stream, step->StepNo);
        StreamWriteString(stream, step->RoleID);
        StreamWriteString(stream, step->ReturnNo);
        StreamWriteString(stream, step->StepLabel);
    }
}

void TFlowInfoStream::LoadFromStream(QIODevice &stream)
{
    if (stream.bytesAvailable() <= 0)
        return;
    const qint32 version = StreamReadInt32(stream);
    const qint32 count = StreamReadInt32(stream);
    std::vector<std::unique_ptr<TFlowInfoItem>> items;
    for (qint32 i = 0; i < count; ++i) {
        auto step = std::make_unique<TFlowInfoItem>();
        StreamReadString(stream, step->StepNo);
        StreamReadString(stream, step->RoleID);
        StreamReadString(stream, step->ReturnNo);
        if (version > 1)
            StreamReadString(stream, step->StepLabel);
        items.push_back(std::move(step));
    }
    m_items = std::move(items);
}

QByteArray TFlowInfoStream::ToBytes() const
{
    return BytesOf(*this);
}

void TFlowInfoStream::LoadFromBytes(const QByteArray &bytes)
{
    LoadBytes(*this, bytes);
}

TFlowInfoItem *TFlowInfoStream::Add()
{
    m_items.push_back(std::make_unique<TFlowInfoItem>());
    return m_items.back().get();
}

TFlowInfoItem *TFlowInfoStream::Item(int index) const
{
    return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr;
}

const TFlowInfoItem *TFlowInfoStream::FirstStepOf(const QString &role) const
{
    if (role.trimmed().isEmpty())
        return nullptr;
    for (const auto &step : m_items)
        if (SameText(step->RoleID, role))
            return step.get();
    return nullptr;
}

const TFlowInfoItem *TFlowInfoStream::StepNumbered(const QString &stepNo) const
{
    if (stepNo.isEmpty())
        return nullptr;
    for (const auto &step : m_items)
        if (SameText(step->StepNo, stepNo))
            return step.get();
    return nullptr;
}

QString TFlowInfoStream::NextStepRole(const QString &role) const
{
    const TFlowInfoItem *step = FirstStepOf(role);
    if (!step)
        return {};
    bool ok = false;
    int number = step->StepNo.toInt(&ok);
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
    if (const auto *s = qobject_cast<const TReceiptAuditInfo *>(&source))
        m_history.Assign(s->m_history);
}

void TReceiptAuditInfoTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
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
