#pragma once
// "预付款单": the modal editor of one advance paid to a supplier on a project (document kind 3). A header with the
// advance's amount and what is left of it, the approval buttons and the attached files. What is left is never
// typed or kept here: the manager recomputes it from the payment and receipt lines that use the advance, and
// refuses an amount below what they used.
#include "finance/PayRecEditor.h"

namespace senvara::finance {

class TPayAdvancesForm : public TPayRecEditor {
    Q_OBJECT
public:
    explicit TPayAdvancesForm(TPayRecMan &man, QWidget *parent = nullptr);

    // Registers the editor of advances with the finance hub (kind 3).
    static void Register();
    static void Unregister();

    void btnPrintClick();

    QLineEdit *edtMoney = nullptr;       // "剩余金额", shown only
    QComboBox *cbbInvoiceKind = nullptr; // "无", "普票", "专票"
    QPushButton *btnPrint = nullptr;

protected:
    void ClearExtra() override;
    void ShowExtra(const TPayRec &record) override;
    void RefreshSummary() override;
    bool CheckHeader() override;
    void CopyExtra(TPayRec &header) override;
    bool StoreDocument(TPayRec &header) override;
    bool CheckBeforeAudit() override;
    void PrepareAudit(TPayRec &header) override;
    void AfterUnaudit() override;
};

} // namespace senvara::finance
