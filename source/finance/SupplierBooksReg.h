#pragma once
// Supplier opening balances ("供应商期初帐"): what was owed to a supplier before the system was used, one entry per
// supplier and, optionally, project. Payments settle an entry like a document: their lines name its RECNO with the
// kind "期初账", and the paid-amount write-back (shell/PaidAmounts.h) keeps its PAYABLE.
//
// Rules kept by the manager (the forms only ask): an entry is saved and deleted in one transaction each, its row
// locked as the payment manager locks the documents it pays; an entry that payment lines name cannot be deleted,
// renumbered or lowered below what they paid; PAYABLE is the payments' column and a save never writes it; numbers
// are "GYSQCZ-" + the server date + the first free serial; a date that is not set is stored as NULL.
#include "DB/Engine/IoTable.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::finance {

class TFinanceMan;

// Messages of the opening balances (the system's own words).
// The longest remark an entry keeps (its column's width).
inline constexpr int kOpeningRemarkLength = 50;

namespace opening_text {
inline const QString NoNumber = QStringLiteral("请输入登记编号！");
inline const QString Duplicate = QStringLiteral("登记编号重复！");
inline const QString NoSupplier = QStringLiteral("请选择供应商！");
inline const QString NoHandler = QStringLiteral("请填写经办人！");
inline const QString NoAmount = QStringLiteral("请输入金额！");
inline const QString RemarkTooLong = QStringLiteral("备注最多50个字！");
inline const QString Saved = QStringLiteral("保存成功！");
inline const QString NoRow = QStringLiteral("请选中一行再进行修改！");
inline const QString AskDelete = QStringLiteral("确定删除？");
inline const QString Deleted = QStringLiteral("删除成功！");
inline const QString Gone = QStringLiteral("该期初帐已被删除！");
inline const QString InUse = QStringLiteral("已参与付款，不允许删除！");
inline const QString Renumbered = QStringLiteral("已参与付款，不能修改登记编号！");
inline const QString BelowPaid = QStringLiteral("金额不能小于已付金额（");
inline const QString NumberPrefix = QStringLiteral("GYSQCZ-");
inline const QString NoRight = QStringLiteral("没有此功能的权限！");
} // namespace opening_text

// The rights of the opening balances: the group, and new, changed and deleted entries.
namespace opening_right {
inline const QString Group = QStringLiteral("QC00");
inline const QString Add = QStringLiteral("QC01");
inline const QString Alter = QStringLiteral("QC02");
inline const QString Delete = QStringLiteral("QC03");
} // namespace opening_right

class TSupplierBooksReg : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(int, Seq, ckInteger)               // not used (0)
    SENVARA_COLUMN(QString, RecNo, ckString, 50)      // 登记编号
    SENVARA_COLUMN(QString, SupplierID, ckString, 50) // the supplier's identifier
    SENVARA_COLUMN(QString, SupplierName, ckString, 500)
    SENVARA_COLUMN(QString, ProNo, ckString, 50)       // 所属工程, may be blank
    SENVARA_COLUMN(double, Total, ckFloat)             // 金额
    SENVARA_COLUMN(double, Payable, ckFloat)           // 已付金额: written by payments only
    SENVARA_COLUMN(QString, Handled, ckString, 50)     // 经办人
    SENVARA_COLUMN(QString, Remark, ckString, 50)      // 备注
    SENVARA_COLUMN(QString, OpUser, ckString, 50)      // not used (empty)
    SENVARA_COLUMN(QDateTime, EditDate, ckDateTime)    // 编制时间: the day of the last save
    SENVARA_COLUMN(QDateTime, LastDate, ckDateTime)    // the last save, or the last payment that settled it
    SENVARA_COLUMN(QString, InvoiceKind, ckString, 50) // 发票类型: "无", "普票", "专票"
public:
    Q_INVOKABLE explicit TSupplierBooksReg(db::TIoTable *owner = nullptr);
    // 未付金额
    double Unpaid() const { return Total - Payable; }
};

class TSupplierBooksRegTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbSupplierBooksReg"); }
    const QMetaObject *RecordClass() const override { return &TSupplierBooksReg::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

// The list's criteria; blank texts filter nothing.
struct TSupplierBooksRegFilter {
    QString ProNo;   // the project chosen with the picker
    QString Handled; // the text boxes match anywhere in the column ("%" and "_" literally)
    QString RecNo;
    QString SupplierName;
    bool UseDates = false; // 编制时间 from Begin to End, both days whole
    QDate Begin;
    QDate End;
    bool OutstandingOnly = false; // TOTAL - PAYABLE > 0
};

// One listed entry: the record and its project's name.
struct TListedOpening {
    std::unique_ptr<TSupplierBooksReg> Entry;
    QString ProName;
};

class TSupplierBooksRegMan : public QObject {
    Q_OBJECT
public:
    // hub may be null (the manager alone): numbers then come without the server's approval services, the pickers
    // choose nothing.
    TSupplierBooksRegMan(TFinanceMan *hub, db::TIntfDbOp &db, QObject *parent = nullptr);
    ~TSupplierBooksRegMan() override;

    db::TIntfDbOp &DbOp() const { return m_db; }
    // Creates the table when missing and adds its missing columns (once per manager).
    void EnsureTable();

    // The entries that match, newest first (EDITDATE). Raises db::EDatabaseError when the query fails.
    std::vector<TListedOpening> List(const TSupplierBooksRegFilter &filter = {});

    // A new number: "GYSQCZ-" + server date "yyyymmdd" + the first free three-digit serial, reserved. Empty (the
    // reason in LastError and shown) when none could be reserved.
    QString NewNumber();
    // Gives a reserved number back unless a stored entry carries it.
    bool FreeNumber(const QString &recNo);

    // Whether the logged-in user holds the right (everything is allowed to the manager without a hub's user).
    bool HoldsRight(const QString &code) const;

    // Saves the entry in one transaction (new: PAYABLE 0; stored: PAYABLE untouched and read back). Refused, with
    // the reason shown and in LastError, nothing written: a user without the right to add or alter, a blank number, a
    // number another entry holds, no supplier, no handler, a remark longer than its column (never cut), an entry
    // deleted meanwhile, and for an entry payment lines
    // name: a new number or an amount below what they paid.
    bool Save(TSupplierBooksReg &entry, bool isNew);
    // Deletes the entries of the IDs in one transaction, all or none, and gives their numbers back. Refused without
    // the right to delete and while payment lines name one of them.
    bool Delete(const QStringList &ids);
    // What the stored lines of payment documents pay on the entry of that number (PAIDRECV + DISCOUNT).
    double PaidByPayments(const QString &recNo);

    // Pickers and look-ups through the hub (nothing without it).
    bool PickProject(QString &proNo, QString &name);
    bool PickSupplier(QString &id, QString &name);
    bool PickHandler(QString &id, QString &name);
    QString ProjectName(const QString &proNo);

    QString LastError() const { return m_lastError; }

private:
    bool Refuse(const QString &text);

    TFinanceMan *m_hub = nullptr;
    db::TIntfDbOp &m_db;
    bool m_tableReady = false;
    QString m_lastError;
};

} // namespace senvara::finance
