#pragma once
// THeaderDocMan: what the header-only documents of finance (fee vouchers, project receipts) share: one table row
// per document with an approval state AUDIT (0 none, 1 in approval, 2 approved, 3 returned), work that runs in
// one transaction with the document's row locked, refusals of a rule told once, the approval through the hub
// (the state stored with the confirmed step, the flow step posted) and the way back (AUDIT 0, the number's
// approval history and notifications gone).
//
// A document in approval or approved is never altered or deleted: it is taken back first ("反审核"). The approval
// state only ever changes through the approval and its reversal, never in memory. A save, approval, reversal or
// deletion runs on the copy the clerk was shown: one another client changed or deleted since it was read is refused
// inside the work's transaction (these tables keep no last-change stamp: the stored row is compared with the copy).
#include "DB/Engine/IoTable.h"
#include "finance/GuardedWork.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::platform {
class TDataSet;
}

namespace senvara::finance {

class TFinanceMan;

namespace header_text {
inline const QString InApproval = QStringLiteral("此单已参与审批，请先反审核再进行修改或删除！");
inline const QString Gone = QStringLiteral("单据已被删除，请刷新后再试！");
inline const QString Stale = QStringLiteral("单据已被他人修改，请刷新后查看！");
inline const QString SaveFailed = QStringLiteral("保存失败！");
inline const QString DeleteFailed = QStringLiteral("删除失败！");
inline const QString NothingToUnaudit = QStringLiteral("原始状态，不需要反审核");
inline const QString AskUnaudit = QStringLiteral("确定反审核？");
inline const QString AskDelete = QStringLiteral("确定删除？");
inline const QString Saved = QStringLiteral("保存成功！");
inline const QString NoRowToAlter = QStringLiteral("请选中一行记录，再进行修改！");
inline const QString NoRowToDelete = QStringLiteral("请选定一行进行删除！");
inline const QString NoRight = QStringLiteral("没有此功能的权限！");
inline const QString AskSaveEdit = QStringLiteral("数据正在编辑中，是否保存？");
} // namespace header_text

// AUDIT values of the header-only documents.
enum THeaderAudit : int { haNone = 0, haInApproval = 1, haApproved = 2, haReturned = 3 };

// Whether a document of that stored state may be altered or deleted (not in approval, not approved).
inline bool HeaderDocEditable(int audit)
{
    return audit != haInApproval && audit != haApproved;
}

// The state a confirmed approval step leaves: 3 returned, 2 complete, else 1.
int AuditStateOfStep(bool returned, bool complete);

class THeaderDocMan : public QObject {
    Q_OBJECT
public:
    // The approval of the kind: module id and title ("12600", "送审【拨款单】" ...), the kind's name for the flow
    // step. hub may be null (the manager alone in tests): approval then answers false.
    THeaderDocMan(TFinanceMan *hub, db::TIntfDbOp &db, QString table, QString modId, QString title, QString kindName,
                  QObject *parent = nullptr);
    ~THeaderDocMan() override;

    TFinanceMan *Hub() const { return m_hub; }
    db::TIntfDbOp &DbOp() const { return m_db; }
    QString ModId() const { return m_modId; }
    QString Title() const { return m_title; }
    // The reason of the last refusal or failure (also shown to the user); empty after a success.
    QString LastError() const { return m_lastError; }

    // The approval and its reversal for a record (ID, ProNo, Audit) approved under docNo, the copy the clerk was
    // shown; its Audit follows. A copy another client changed or deleted is refused and takes what is stored.
    template <class TRecord>
    bool SubmitRecord(TRecord &rec, const QString &docNo)
    {
        int audit = rec.Audit;
        const bool ok = SubmitForAudit(rec, docNo, rec.ProNo, audit);
        rec.Audit = audit;
        ReloadAfterRefusal(rec);
        return ok;
    }
    template <class TRecord>
    bool TakeBackRecord(TRecord &rec, const QString &docNo)
    {
        int audit = rec.Audit;
        const bool ok = UnAudit(rec, docNo, audit);
        rec.Audit = audit;
        ReloadAfterRefusal(rec);
        return ok;
    }

    // The rights of new, changed and deleted documents of the kind ("FYPZ-1" ...): set by the kind's manager.
    // A manager with a hub and a logged-in user refuses what the user's rights do not cover ("没有此功能的权限！");
    // without a hub (tests of the manager alone) nothing is guarded.
    bool HoldsRight(const QString &code) const;
    // The stored AUDIT of the row of that ID, the row locked until the transaction ends; -1 when there is no row.
    int LockStoredAudit(const QString &id);
    // Inside the work's transaction: the stored row of the document opened, locked until the transaction ends, is
    // still the copy opened (the one the clerk was shown) in every column but those others write (OthersColumns):
    // refused "单据已被他人修改，请刷新后查看！" when another client changed it, "单据已被删除，请刷新后再试！" when it
    // is gone. The stored AUDIT.
    int LockStoredCopy(const db::TIoObject &opened);
    // Sends the document (the copy the clerk was shown) for approval; the state goes to the row with the confirmed
    // step, only while the row is still that copy in the state read. audit takes the state stored. False when
    // refused, not confirmed or without a hub. An approved document stays as it is (true).
    bool SubmitForAudit(const db::TIoObject &opened, const QString &docNo, const QString &proNo, int &audit);
    // The project's name by number (the enabled projects read once per manager); empty when unknown or disabled.
    QString ProjectName(const QString &proNo);
    // Takes the approval back: AUDIT 0 and the approval history and notifications of docNo gone. The question is
    // the form's. False (told) for a document that is not stored, was never sent, or is no longer the copy opened.
    bool UnAudit(const db::TIoObject &opened, const QString &docNo, int &audit);

signals:
    // A document was stored, deleted or changed its approval state.
    void DocumentChanged(const QString &id);

protected:
    // A refusal of a rule raised inside Guarded's work (nothing written yet).
    using TRefusal = finance::TRefusal;
    [[noreturn]] static void RefuseWith(const QString &text) { throw TRefusal{text}; }
    bool Refuse(const QString &text);
    // HoldsRight, else the refusal told; false then.
    bool CheckRight(const QString &code);
    // Runs work in one transaction (RunGuardedWork), the table made first. True when committed.
    bool Guarded(const QString &failure, const std::function<void()> &work);
    // The concrete document's table object (over "1=0": it only reads rows into records and makes the table).
    virtual std::unique_ptr<db::TIoDataTable> MakeTable() = 0;
    // Its table, made in the database by the program when missing (once per manager).
    db::TIoTable &Table();
    void EnsureTable() { Table(); }

    // Filter parts: " AND column=?" with the trimmed value when it is not blank; the user's project scope (the
    // payment documents' scope; every project without a hub) on a project column.
    static void AddEqual(QString &where, QVariantList &params, const char *column, const QString &value);
    void AddScope(QString &where, QVariantList &params, const QString &column);
    // The rows of "SELECT * FROM <table> WHERE where ORDER BY order" as records. Raises EDatabaseError when the
    // query cannot run.
    template <class TRecord>
    std::vector<std::unique_ptr<TRecord>> ReadRecords(const QString &where, const QVariantList &params,
                                                      const QString &order);
    // The distinct texts of the first column of sql (blank ones left out), sorted; empty when the query fails.
    QStringList DistinctTexts(const QString &sql, const QVariantList &params = {});
    // The record takes what its stored row (by ID) holds; false when there is none.
    bool ReadStored(db::TIoObject &rec);
    // After a refusal for a copy another client changed: the record takes what is stored.
    void ReloadAfterRefusal(db::TIoObject &rec);
    // The columns that others write while a clerk holds the document open, left out of the comparison of
    // LockStoredCopy: AUDIT (the approval state, asked about on its own) and DZFLAG (the reconciliation); a kind
    // adds its own.
    virtual QStringList OthersColumns() const;

    QString m_lastError;

private:
    void ForEachRow(const QString &where, const QVariantList &params, const QString &order,
                    const std::function<void(db::TIoTable &, platform::TDataSet &)> &each);
    bool StoreState(const QString &id, int state);

    TFinanceMan *m_hub = nullptr;
    db::TIntfDbOp &m_db;
    QString m_table;
    QString m_modId;
    QString m_title;
    QString m_kindName;
    QHash<QString, QString> m_projects;
    bool m_projectsRead = false;
    std::unique_ptr<db::TIoDataTable> m_ioTable;
};

template <class TRecord>
std::vector<std::unique_ptr<TRecord>> THeaderDocMan::ReadRecords(const QString &where, const QVariantList &params,
                                                                 const QString &order)
{
    std::vector<std::unique_ptr<TRecord>> out;
    ForEachRow(where, params, order, [&](db::TIoTable &table, platform::TDataSet &row) {
        auto rec = std::make_unique<TRecord>();
        table.ReadRecord(row, rec.get(), false);
        out.push_back(std::move(rec));
    });
    return out;
}

// A date-time as it goes to the database: one the user left empty (invalid) or at the zero day of older data is
// NULL, never a zero date.
QVariant StoredDate(const QDateTime &value);

// The names of the projects in use (not disabled), by project number: the finance lists show no disabled project's
// name.
QHash<QString, QString> EnabledProjectNames(db::TIntfDbOp &db);

// " AND column>=? AND column<?" over whole days, half-open: from the first day's start to the start of the day
// after the last.
void AddDayRange(QString &where, QVariantList &params, const QString &column, const QDate &from, const QDate &to);

} // namespace senvara::finance
