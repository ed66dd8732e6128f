#pragma once
// Approval state: the audit history of a document (tbReceiptAuditInfo, one row per document in approval) and
// the approval rule of a document module (tbReceiptAuditRule, one row per module). Both keep a versioned list
// of strings in a blob column, written with the stream codec (little-endian 4-byte integers; a string is a
// 4-byte byte length and its GBK bytes):
//
//   AUDITINFO  version 3, count, then per entry Sender, AuditTime, AuditState, Opinion, Remark, StepIndex,
//              StepRole, NextRole. Version 1 stored the first five, version 2 also StepIndex; later versions
//              are read like version 3.
//   FLOWINFO   version 2, count, then per step StepNo, RoleID, ReturnNo, StepLabel (version 1 had no label).
//
// Roles in both lists are role identifiers (tbUserType.ID), never role names.
#include "DB/Engine/IoTable.h"
#include "util/StreamCodec.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

namespace senvara::flow {

// ---- the lists ---------------------------------------------------------------------------------------------

// An ordered list of items kept as one byte stream: a version, the count, then each item. Descendants write and
// read one item; the list, its copies and the stream frame are here.
template <class T>
class TStreamItemList : public db::TIoStreamObject {
public:
    using db::TIoStreamObject::TIoStreamObject;

    // A copy of every item of a list of the same kind; any other source is ignored.
    void Assign(const db::TIoStreamObject &source) override
    {
        const auto *s = dynamic_cast<const TStreamItemList *>(&source);
        if (!s || s == this)
            return;
        m_items.clear();
        for (const auto &item : s->m_items)
            Add()->Assign(*item);
    }
    void SaveToStream(QIODevice &stream) const override
    {
        util::StreamWriteInt32(stream, Version());
        util::StreamWriteInt32(stream, qint32(m_items.size()));
        for (const auto &item : m_items)
            WriteItem(stream, *item);
    }
    // An empty stream changes nothing; otherwise the items are replaced by those of the stream. A stream that
    // ends early raises EStreamError and leaves the items as they were.
    void LoadFromStream(QIODevice &stream) override
    {
        if (stream.bytesAvailable() <= 0)
            return;
        const qint32 version = util::StreamReadInt32(stream);
        const qint32 count = util::StreamReadInt32(stream);
        std::vector<std::unique_ptr<T>> items;
        for (qint32 i = 0; i < count; ++i) {
            auto item = std::make_unique<T>();
            ReadItem(stream, version, *item);
            items.push_back(std::move(item));
        }
        m_items = std::move(items);
    }
    QByteArray ToBytes() const
    {
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        SaveToStream(buf);
        return bytes;
    }
    void LoadFromBytes(const QByteArray &bytes)
    {
        QByteArray copy = bytes;
        QBuffer buf(&copy);
        buf.open(QIODevice::ReadOnly);
        LoadFromStream(buf);
    }

    // A new empty item at the end.
    T *Add()
    {
        m_items.push_back(std::make_unique<T>());
        return m_items.back().get();
    }
    int Count() const { return int(m_items.size()); }
    T *Item(int index) const { return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr; }
    T *Last() const { return this->Item(Count() - 1); }
    void Clear() { m_items.clear(); }

protected:
    virtual qint32 Version() const = 0;
    virtual void WriteItem(QIODevice &stream, const T &item) const = 0;
    virtual void ReadItem(QIODevice &stream, qint32 version, T &item) const = 0;

    std::vector<std::unique_ptr<T>> m_items;
};

// ---- the history ---------------------------------------------------------------------------------------------

class TAuditInfoItem : public db::TIoStreamItem {
public:
    using db::TIoStreamItem::TIoStreamItem;
    void Assign(const db::TIoStreamItem &source) override;

    QString Sender;     // display name of the user who acted
    QString AuditTime;  // "yyyy-MM-dd hh:mm:ss": the server's date and the local time
    QString AuditState; // "送审" after "同意", "退审" otherwise
    QString Opinion;    // "同意" or "不同意"
    QString Remark;     // as typed
    QString StepIndex;  // 1-based position of the entry in the history
    QString StepRole;   // role id in which the sender acted
    QString NextRole;   // role id expected to act next (empty after the last step)
};

class TAuditInfoStream : public TStreamItemList<TAuditInfoItem> {
public:
    static constexpr qint32 kVersion = 3;
    using TStreamItemList::TStreamItemList;
    // Sender of the last entry; empty for an empty history.
    QString LastSender() const;

protected:
    qint32 Version() const override { return kVersion; }
    void WriteItem(QIODevice &stream, const TAuditInfoItem &item) const override;
    // Strings 1 to 5 always, StepIndex from version 2, StepRole and NextRole from version 3.
    void ReadItem(QIODevice &stream, qint32 version, TAuditInfoItem &item) const override;
};

// ---- the rule steps ------------------------------------------------------------------------------------------

class TFlowInfoItem : public db::TIoStreamItem {
public:
    using db::TIoStreamItem::TIoStreamItem;
    void Assign(const db::TIoStreamItem &source) override;

    QString StepNo;    // "1", "2", ...
    QString RoleID;    // role that acts in this step
    QString StepLabel; // label of the flow line (the editor stores the role's name)
    QString ReturnNo;  // step a disagreement returns to ("0": none)
};

class TFlowInfoStream : public TStreamItemList<TFlowInfoItem> {
public:
    static constexpr qint32 kVersion = 2;
    using TStreamItemList::TStreamItemList;

    // The role of the step after the first step that `role` holds (step number + 1, compared as text); empty
    // when the role is blank, holds no step, or no step carries the next number.
    QString NextStepRole(const QString &role) const;
    // The role of the step to which a disagreement in the first step of `role` returns; empty when there is no
    // such step ("0", a number no step carries, an empty return number).
    QString ReturnStepRole(const QString &role) const;

protected:
    qint32 Version() const override { return kVersion; }
    // StepNo, RoleID, ReturnNo, then StepLabel (from version 2).
    void WriteItem(QIODevice &stream, const TFlowInfoItem &item) const override;
    void ReadItem(QIODevice &stream, qint32 version, TFlowInfoItem &item) const override;

private:
    const TFlowInfoItem *FirstStepOf(const QString &role) const;
    const TFlowInfoItem *StepNumbered(const QString &stepNo) const;
};

// ---- the records and tables ----------------------------------------------------------------------------------

// The approval state of one document: the latest step in plain columns, the whole history in AUDITINFO.
class TReceiptAuditInfo : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, RecNo, ckString, 50)         // document number
    SENVARA_COLUMN(QString, Name, ckString, 50)          // title of the request, e.g. "送审【材料入库单】"
    SENVARA_COLUMN(QString, ModID, ckString, 20)         // module id of the document kind
    SENVARA_COLUMN(QString, PriorApprover, ckString, 50) // sender of the entry before the latest one
    SENVARA_COLUMN(QString, SendApprover, ckString, 50)  // sender of the latest entry (display name)
    SENVARA_COLUMN(QString, AuditOpinion, ckString, 50)  // "同意" or "不同意"
    SENVARA_COLUMN(QString, NextApprover, ckString, 50)  // user ID of the user chosen to act next
    SENVARA_COLUMN(QString, Remark, ckString, 50)        // remark of the latest entry (the history keeps it whole)
    SENVARA_COLUMN(QByteArray, AuditInfo, ckBlob)        // the history (TAuditInfoStream), written by the table
    SENVARA_COLUMN(QDateTime, LastDate, ckDateTime)      // server date of the latest entry
    SENVARA_COLUMN(int, AuditComplete, ckInteger)        // 1 when the approval is complete
public:
    Q_INVOKABLE explicit TReceiptAuditInfo(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}

    // True only for a stored 1.
    bool IsComplete() const { return AuditComplete == 1; }
    void SetComplete(bool complete) { AuditComplete = complete ? 1 : 0; }
    TAuditInfoStream &History() { return m_history; }
    const TAuditInfoStream &History() const { return m_history; }
    void Assign(const db::TIoObject &source) override;

private:
    TAuditInfoStream m_history;
};

class TReceiptAuditInfoTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbReceiptAuditInfo"); }
    const QMetaObject *RecordClass() const override { return &TReceiptAuditInfo::staticMetaObject; }
    // One row per document of a module.
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
    bool ReadFields(platform::TDataSet &dataSet, db::TIoObject *record, bool isEdit) override;
    bool WriteFields(platform::TDataSet &dataSet, db::TIoObject *record, bool isEdit) override;
};

// The approval rule of one document module.
class TReceiptAuditRule : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(int, SEQ, ckInteger)          // position of the module in the editor's module list (1-based)
    SENVARA_COLUMN(QString, Name, ckString, 50)  // module name, e.g. "材料入库单"
    SENVARA_COLUMN(QString, ModID, ckString, 20) // module id; one rule per module id
    SENVARA_COLUMN(QByteArray, FlowInfo, ckBlob) // the steps (TFlowInfoStream), written by the table
public:
    Q_INVOKABLE explicit TReceiptAuditRule(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}

    TFlowInfoStream &Steps() { return m_steps; }
    const TFlowInfoStream &Steps() const { return m_steps; }
    void Assign(const db::TIoObject &source) override;

private:
    TFlowInfoStream m_steps;
};

class TReceiptAuditRuleTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbReceiptAuditRule"); }
    const QMetaObject *RecordClass() const override { return &TReceiptAuditRule::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
    bool ReadFields(platform::TDataSet &dataSet, db::TIoObject *record, bool isEdit) override;
    bool WriteFields(platform::TDataSet &dataSet, db::TIoObject *record, bool isEdit) override;
};

} // namespace senvara::flow
