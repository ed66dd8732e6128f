#pragma once
// The data repair tools of the maintenance menu: broken links between documents and the supplier register
// ("供应商数据处理") and stock-in amounts that disagree with their lines or payments, payment documents that
// lost their lines and lines that lost their document ("财务数据处理").
//
// Each repair runs in one transaction together with its operation-log row (written only when rows changed),
// so a failure leaves nothing changed and nothing logged; its report counts the rows changed per table. The
// document tables belong to modules that may not be part of this database: every query first asks which of
// the tables and columns it needs exist and leaves out the rest. Every value is a bound parameter.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::platform {
class TDataSet;
}

namespace senvara::shell {

// One statement of a repair and the table it changes.
struct TRepairStep {
    QString Table;
    QString Sql;
    QVariantList Params;
};

// Rows changed in one table.
struct TRepairCount {
    QString Table;
    int Rows = 0;
};

struct TRepairReport {
    bool Ok = false;
    QString Refusal; // why the repair did not start (shown to the user); empty when it ran
    QList<TRepairCount> Counts;
    int Total() const;
    int Rows(const QString &table) const;
    // "入库单(TBINLIB) 3 条；付款单(TBPAYREC) 1 条", or "没有需要处理的数据。" when nothing changed.
    QString Text() const;
};

// The caption of a repaired table ("入库单" for TBINLIB ...), the table's name when it has none.
QString RepairTableCaption(const QString &table);

// What both tools share: the schema questions and the run of a repair.
class TRepairMan {
public:
    TRepairMan(db::TIntfDbOp &db, QString operatorName, QString logType);
    virtual ~TRepairMan();
    db::TIntfDbOp &DbOp() const { return m_db; }

    // Whether the table exists with every one of the columns (names in any case). A database operation that
    // cannot describe its schema is taken to have them.
    bool Has(const QString &table, const QStringList &columns = {}) const;

    // The steps in one transaction, then the log row "<title>：<counts>" of the tool's type when rows changed.
    // A failure rolls everything back (the user is told) and gives a report that is not Ok.
    TRepairReport Run(const QString &title, const QList<TRepairStep> &steps);

protected:
    // A result set of a list query; nullptr when the query cannot run (not connected).
    std::unique_ptr<platform::TDataSet> Query(const QString &sql, const QVariantList &params = {}) const;

private:
    db::TIntfDbOp &m_db;
    QString m_operator;
    QString m_logType;
};

// "供应商数据处理".
class TSupplierRepairMan : public TRepairMan {
public:
    TSupplierRepairMan(db::TIntfDbOp &db, QString operatorName);

    // Suppliers that share their company name with another supplier: ID, 供应商名称, 电话, 联系人.
    std::unique_ptr<platform::TDataSet> ListDuplicateSuppliers() const;
    // Stock-ins whose supplier neither ID nor name finds: 工程名称, 入库单号, 经办人, 供应商名称.
    std::unique_ptr<platform::TDataSet> ListUnlinkedInLibs() const;
    // The distinct supplier names of those stock-ins: 供应商名称.
    std::unique_ptr<platform::TDataSet> ListUnlinkedInLibNames() const;
    // Payments whose supplier neither ID nor name finds: 工程名称, 付款单号, 经办人, 供应商名称.
    std::unique_ptr<platform::TDataSet> ListUnlinkedPayments() const;

    // "同步供应商信息": a document whose supplier ID names a supplier takes that supplier's current name; a
    // document whose ID names none takes the ID of the one supplier of its name (a name two suppliers share
    // is left alone).
    TRepairReport RelinkInLibs();
    TRepairReport RelinkPayments();

    // "替换单据供应商": lines "old name=new name"; blank lines are skipped. Refused before any change when a
    // line lacks a name, or a new name is no supplier or names two. Documents of the old name (stock-ins,
    // payments, direct in-outs, contracts, plan lines) take the new name and its supplier's ID; supply records
    // of the old name's suppliers move to the new one.
    TRepairReport RenameSuppliers(const QStringList &lines);

    // Deletes a supplier of the duplicate list: refused when no other supplier has its name or when a
    // document or supply record names its ID.
    TRepairReport DeleteDuplicateSupplier(const QString &id);

private:
    std::unique_ptr<platform::TDataSet> ListUnlinked(const QString &table, const QString &noColumn,
                                                     const QString &noCaption, const QString &idColumn,
                                                     const QString &nameColumn, bool namesOnly) const;
    TRepairReport Relink(const QString &title, const QString &table, const QString &idColumn,
                         const QString &nameColumn);
};

// "财务数据处理".
class TFinanceRepairMan : public TRepairMan {
public:
    TFinanceRepairMan(db::TIntfDbOp &db, QString operatorName);

    enum TDiscrepancy {
        dcLineTotal, // "入库金额不等于明细": the amount differs from quantity × price × discount of the lines
        dcPayTotal, // "入库金额不等于付款明细金额": differs from the document amount a payment line recorded
        dcPaidAmount, // "入库已付不等于付款已付": the paid amount differs from what the payment lines paid
    };
    // Stock-ins of a discrepancy (differences above 0.001): ID, NAME, INLIBNO, HANDLED, SUPPLIERSNAME,
    // TOTALMONEY, MXTOTAL, PAYTOTAL, PAIDRECV, PAIDMONEY. PAIDRECV is what the payment lines paid as the write-back
    // stores it (shell/PaidAmounts.h: amounts and discounts of lines whose payment is stored, a return's positive).
    std::unique_ptr<platform::TDataSet> ListDiscrepancies(TDiscrepancy kind) const;
    // The payment lines of a stock-in: 付款单号, 单据金额, 本次付款金额.
    std::unique_ptr<platform::TDataSet> ListPaymentLines(const QString &inLibNo) const;
    // Payment documents without lines, advance payments excepted: 付款单号, 供应商.
    std::unique_ptr<platform::TDataSet> ListPaymentsWithoutLines() const;
    // Payment lines without their document: 付款单号, 业务单号.
    std::unique_ptr<platform::TDataSet> ListLinesWithoutPayment() const;

    // "处理": every paid document's paid amount (stock-ins, returns, other fees, advances, opening balances,
    // labour items, vouchers) becomes what the lines of existing payment documents paid for it, 0 without any
    // (shell/PaidAmounts.h), where the two differ.
    TRepairReport RecomputePaidAmounts();
    // Deletes a payment document that has no lines (never an advance payment).
    TRepairReport DeletePaymentWithoutLines(const QString &payRecNo);
    // Deletes the lines of a payment number that has no document.
    TRepairReport DeleteLinesWithoutPayment(const QString &payRecNo);
};

} // namespace senvara::shell
