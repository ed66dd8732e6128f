#pragma once
// Project receipts ("工程项目收款单"): what the owner of a construction project pays the contractor, per project
// department and paying unit: contract and final amounts, the completion reached (typed as text, e.g. "80%"), the
// progress payment applied for and the amount actually received. Header-only, no number (the row's ID is the
// number it is approved under, module "12700", "送审【工程项目收款单】"), no link to stock or to payments.
//
// Rules kept here: saved and deleted in one transaction with the row locked; a receipt in approval or approved is
// not altered or deleted; AUDIT changes only through the approval and its reversal.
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

namespace senvara::finance {

class TProjectBilling : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, ProDepartment, ckString, 50) // 项目部, free text
    SENVARA_COLUMN(QString, ProNo, ckString, 50)
    SENVARA_COLUMN(QString, PayUnt, ckString, 50)       // 付款单位
    SENVARA_COLUMN(QString, ActualPayUnt, ckString, 50) // 实际付款单位
    SENVARA_COLUMN(QDateTime, PayDate, ckDateTime)      // kept for older data; nothing reads or writes it
    SENVARA_COLUMN(double, ContractAmount, ckFloat)     // 合同金额
    SENVARA_COLUMN(double, FinalAmount, ckFloat)        // 决算金额
    SENVARA_COLUMN(QString, Completion, ckString, 50)   // 完工进度, stored as typed
    SENVARA_COLUMN(double, Collection, ckFloat)         // 累计收款
    SENVARA_COLUMN(double, ReqAmount, ckFloat)          // 本次申请进度款
    SENVARA_COLUMN(QDateTime, ActualDate, ckDateTime)   // 实际收款日期
    SENVARA_COLUMN(double, ActualAmount, ckFloat)       // 实际收款金额
    SENVARA_COLUMN(double, TotalAmount, ckFloat)        // kept for older data; nothing reads or writes it
    SENVARA_COLUMN(QDateTime, LastDate, ckDateTime)     // set when the receipt is made
    SENVARA_COLUMN(QString, OpUser, ckString, 20)
    SENVARA_COLUMN(QString, Handled, ckString, 20)
    SENVARA_COLUMN(int, Audit, ckInteger) // THeaderAudit
    SENVARA_COLUMN(int, DZFlag, ckInteger)
public:
    Q_INVOKABLE explicit TProjectBilling(db::TIoTable *owner = nullptr);
};

class TProjectBillingTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbProjectBilling"); }
    const QMetaObject *RecordClass() const override { return &TProjectBilling::staticMetaObject; }
};

// The list's filter: blank texts take no part; the project only when picked; the received date strictly inside
// the range when ByDate (both bounds whole days, exclusive).
struct TProjectBillingFilter {
    QString ProDepartment;
    QString PayUnt;
    QString ProNo;
    bool ByDate = false;
    QDate From;
    QDate To;
};

// One row of the summary: per department, project and paying unit.
struct TProjectBillingSum {
    QString ProDepartment;
    QString ProName;
    QString PayUnt;
    double ContractAmount = 0;
    double FinalAmount = 0;
    QString Completion; // the latest receipt's completion (the text does not add up)
    double ActualAmount = 0;
};

class TProjectBillingMan : public THeaderDocMan {
    Q_OBJECT
public:
    static inline const QString KindName = QStringLiteral("工程项目收款单");

    TProjectBillingMan(TFinanceMan *hub, db::TIntfDbOp &db, QObject *parent = nullptr);
    ~TProjectBillingMan() override;

    // The receipts the filter admits, latest received first.
    std::vector<std::unique_ptr<TProjectBilling>> List(const TProjectBillingFilter &filter);
    std::vector<TProjectBillingSum> Summary();
    bool Reload(TProjectBilling &rec);

    // Stores the receipt in one transaction: a new one when opened is null, else the changes to opened, the receipt
    // as the clerk was shown it. Refused: no department ("请选择项目部!"), project ("请选择项目名称!") or paying unit
    // ("请选择付款单位!"); a receipt in approval or approved; one another client changed or deleted since opened was
    // read. AUDIT is never written here.
    bool Save(TProjectBilling &rec, const TProjectBilling *opened);
    // Deletes the receipt rec, as the clerk was shown it (held as Save holds it).
    bool Delete(const TProjectBilling &rec);
    bool Submit(TProjectBilling &rec);
    bool TakeBackApproval(TProjectBilling &rec);

    // The texts of a receipt's print (report 105), by field name.
    QList<QPair<QString, QString>> PrintTexts(const TProjectBilling &rec);

    QStringList Departments();
    // The paying and actually paying units of the stored receipts.
    QStringList Units();

    // The dialog, installed by the module registration: true when it holds a stored receipt when it closes.
    using TEditor = std::function<bool(TProjectBillingMan &man, TProjectBilling *rec)>;
    static void SetEditor(TEditor editor);
    bool Edit(TProjectBilling *rec);

protected:
    std::unique_ptr<db::TIoDataTable> MakeTable() override;
};

} // namespace senvara::finance
