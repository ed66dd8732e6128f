#pragma once
// "往来对账查询" (tab "往来对账查询"): single documents with what is owed on them and what has been paid or received
// — stock-in documents (payable), returns to the supplier (receivable) and advance payments (what is left of them).
// The paid figures come from the stored payment lines through the expressions of the paid-amount write-back
// (shell/PaidAmounts.h), so they are what the write-back stores, never a second formula; discounts count as paid.
#include "finance/FinanceForms.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform
namespace senvara::organisation {
class TRightsControlList;
}

namespace senvara::finance {

class TFinanceMan;
class TPayRecMan;

namespace payrec_state {
inline const QString Unpaid = QStringLiteral("未付款");
inline const QString Paid = QStringLiteral("付款");
inline const QString Unreceived = QStringLiteral("未收款");
inline const QString Received = QStringLiteral("收款");
} // namespace payrec_state

namespace payrec_doc {
inline const QString StockIn = QStringLiteral("入库单");
inline const QString Return = QStringLiteral("退货单");
inline const QString Advance = QStringLiteral("预付款单");
} // namespace payrec_doc

struct TSupplierPayRecFilter {
    QString SupplierID; // the picked supplier (blank: every supplier)
    QString RecKind;    // payrec_doc (blank: every kind)
    QString RecNo;      // part of a number, anywhere in it
    bool TimeOn = false;
    QDate From, To;     // both days included
    QString MoneyState; // payrec_state (blank: any): unpaid means more than 1 open, paid less than 1
};

struct TSupplierPayRecRow {
    QString RecordID, ProNo, RecNo, RecKind, RecName, SupplierID, CompanyName;
    QDateTime EditDate;
    double Total = 0; // 应收款/应付款 (0 for an advance)
    double Paid = 0;  // 已收款/已付款 (an advance: what is left of it)
    bool IsAdvance() const { return RecKind == payrec_doc::Advance; }
    // 未收款/未付款: 0 for an advance
    double Unpaid() const { return IsAdvance() ? 0 : Total - Paid; }
};

// The documents of the filter within the projects the payment manager's user may see, oldest first. A filter
// that cannot hold (the period's end before its beginning, an invalid day) lists nothing.
QList<TSupplierPayRecRow> QuerySupplierPayRec(TPayRecMan &man, const TSupplierPayRecFilter &filter);

class TSupplierPayRecForm : public QWidget, public TIntfFinanceListForm {
    Q_OBJECT
public:
    explicit TSupplierPayRecForm(TFinanceMan &hub, QWidget *parent = nullptr);
    ~TSupplierPayRecForm() override;

    // The query keeps what it shows when its tab is activated.
    void ReloadModule() override {}
    // The query guards none of its commands (the main window's right opens it): an empty list.
    organisation::TRightsControlList *RightsList() override;
    // Kind 1 "未付款", "付款"; kind 2 "未收款", "收款" (each with a blank item); other kinds leave the list.
    void FillMoneyStates(int kind);
    TSupplierPayRecFilter Filter() const;
    // The rows shown (in grid order).
    const QList<TSupplierPayRecRow> &Rows() const { return m_rows; }

    void btnSearchClick();
    void btnSupplierClick();
    void btnExportExcelClick();

    QLineEdit *edtSuppierName = nullptr;
    QPushButton *btnSupplier = nullptr;
    QComboBox *cbbRecKind = nullptr;
    QComboBox *cbbMoneyState = nullptr;
    QLineEdit *edtRecNo = nullptr;
    QCheckBox *chkTime = nullptr;
    QLabel *lblBegin = nullptr;
    QLabel *lblEnd = nullptr;
    QDateEdit *dtpBeginDate = nullptr;
    QDateEdit *dtpEndDate = nullptr;
    QPushButton *btnSearch = nullptr;
    QPushButton *btnExportExcel = nullptr;
    platform::TdxTreeList *tlPayRecList = nullptr;
    platform::TdxTreeListView *ListView() const { return m_view; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Search();
    void ApplyTime();
    void OpenFocused();

    TFinanceMan &m_hub;
    platform::TdxTreeListView *m_view = nullptr;
    std::unique_ptr<organisation::TRightsControlList> m_rights;
    QString m_supplierId;
    QList<TSupplierPayRecRow> m_rows;
};

void RegisterSupplierPayRecForm();

} // namespace senvara::finance
