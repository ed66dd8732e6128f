#pragma once
// Fee vouchers ("费用凭证"): a fee the contractor owes a unit outside the material documents (freight, a lease fee,
// any other fee), kept so that finance can pay it. A header-only document of tbProofRec, numbered "FYPZ" + the
// server date + the first free serial, approved as module "12600" ("送审【拨款单】"), and paid through the payment
// editor: payment lines name the voucher by its number (kind "凭证") and PAIDAMOUNT is written back by the one
// write-back of shell/PaidAmounts.h, never by the voucher's own save.
//
// Rules kept here (the forms only ask): a voucher is saved and deleted in one transaction with its row locked (the
// lock the payment manager takes on the documents it pays), a voucher in approval or approved is not altered or
// deleted, a voucher that payment lines pay is not deleted, renumbered or lowered below what they paid.
#include "DB/Engine/IoTable.h"
#include "finance/HeaderDocMan.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace senvara::shell {
struct TProofRecord;
}

namespace senvara::finance {

class TProofRec : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, RecNo, ckString, 50)    // 凭证单号
    SENVARA_COLUMN(QString, RecName, ckString, 100) // 凭证摘要
    SENVARA_COLUMN(QString, FeeKind, ckString, 50)  // 费用类型, free text
    SENVARA_COLUMN(QString, ProNo, ckString, 50)    // the project's number
    SENVARA_COLUMN(QString, Unt, ckString, 100)     // 往来单位, a name
    SENVARA_COLUMN(QString, UntID, ckString, 50)    // the payee's identifier (nothing sets it yet)
    SENVARA_COLUMN(QString, Handled, ckString, 20)  // 经办人
    SENVARA_COLUMN(double, Amount, ckFloat)         // 总金额
    SENVARA_COLUMN(double, PaidAmount, ckFloat)     // 已付金额: written back from the payment lines only
    SENVARA_COLUMN(QDateTime, ReqDate, ckDateTime)  // 申请日期
    SENVARA_COLUMN(QDateTime, PayDate, ckDateTime)  // 付款日期 (the write-back stamps it)
    SENVARA_COLUMN(QString, Remark, ckString, 500)  // 备注
    SENVARA_COLUMN(QString, OpUser, ckString, 20)
    SENVARA_COLUMN(int, Audit, ckInteger)  // THeaderAudit
    SENVARA_COLUMN(int, DZFlag, ckInteger) // reconciled
public:
    // Both dates start today.
    Q_INVOKABLE explicit TProofRec(db::TIoTable *owner = nullptr);
    // 未付金额 (may be negative)
    double Unpaid() const { return Amount - PaidAmount; }
};

class TProofRecTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbProofRec"); }
    const QMetaObject *RecordClass() const override { return &TProofRec::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

// The list's filter: blank texts take no part; the project only when picked. The date range counts for the boxes
// ticked, both days whole.
struct TProofRecFilter {
    QString ProNo;
    QString FeeKind;
    QString Unt;
    QString Handled;
    QString RecNo;
    QString RecName;
    bool ByReqDate = false;
    bool ByPayDate = false;
    QDate From;
    QDate To;
};

class TProofRecMan : public THeaderDocMan {
    Q_OBJECT
public:
    static inline const QString NumberStem = QStringLiteral("FYPZ");
    static inline const QString KindName = QStringLiteral("费用凭证");

    TProofRecMan(TFinanceMan *hub, db::TIntfDbOp &db, QObject *parent = nullptr);
    ~TProofRecMan() override;

    // The vouchers the filter admits, latest payment date first (records owned by the caller).
    std::vector<std::unique_ptr<TProofRec>> List(const TProofRecFilter &filter);
    // The stored voucher of that number (nullptr when none).
    std::unique_ptr<TProofRec> FindByNumber(const QString &recNo);
    // The stored voucher as it is now into rec; false when it is gone.
    bool Reload(TProofRec &rec);

    // Reserves a new number: "FYPZ" + server date "yyyymmdd" + the first free three-digit serial; empty (told)
    // when none can be had.
    QString NewNumber();
    // Gives a reserved number back unless a stored voucher carries it.
    bool FreeNumber(const QString &recNo);

    // Stores the voucher in one transaction: a new one when opened is null, else the changes to opened, the voucher
    // as the clerk was shown it. Refused: no project ("请选择项目名称！"), no payee ("请选择经办单位！"), a voucher in
    // approval or approved, one another client changed or deleted since opened was read, a number another voucher
    // holds, a voucher paid by payment lines renumbered or lowered below what they paid. PAIDAMOUNT and AUDIT are
    // never written here; the record takes the stored ones back.
    bool Save(TProofRec &rec, const TProofRec *opened);
    // Deletes the voucher rec, as the clerk was shown it, and frees its number. Refused in approval, approved, paid
    // by payment lines, or changed by another client since it was read.
    bool Delete(const TProofRec &rec);
    bool Submit(TProofRec &rec);
    bool TakeBackApproval(TProofRec &rec);

    // The texts of a voucher's print (report 104), by field name.
    QList<QPair<QString, QString>> PrintTexts(const TProofRec &rec);

    // What the payment lines paid on the voucher (amounts plus discounts).
    double PaidByPayments(const QString &recNo);

    // The distinct fee kinds and payees (payees of one fee kind when it is not blank) of the stored vouchers.
    QStringList FeeKinds();
    QStringList Payees(const QString &feeKind);

    // Another module asks for a voucher (the lease settlement): the voucher of RecNo opened as it is, else a new
    // one filled from the request. True when the form holds a stored voucher when it closes.
    bool EditRequest(const shell::TProofRecord &request);
    // The voucher form, installed by the module registration (mode 0 browse, 1 new; request for a new voucher's
    // values, may be null): true when the form holds a stored voucher when it closes.
    using TEditor = std::function<bool(TProofRecMan &man, TProofRec *rec, const shell::TProofRecord *request)>;
    static void SetEditor(TEditor editor);
    bool Edit(TProofRec *rec);

protected:
    std::unique_ptr<db::TIoDataTable> MakeTable() override;
    // Besides the approval and the reconciliation, the payments write the paid amount and its day.
    QStringList OthersColumns() const override;
};

} // namespace senvara::finance
