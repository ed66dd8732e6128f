#pragma once
// "收款单": the modal editor of one receipt (document kind 2): money a supplier owes back on a project, from its
// returns, its opening balances and the advances paid to it. A reduced payment editor: the same header, line grid
// and manager calls, without discounts, percentage, payment type, cheque or attachments; a typed total is spread
// over the lines from their balances before this receipt, and "自动收款" receives every open line in full.
#include "finance/PayForm.h"

namespace senvara::finance {

class TReceiveForm : public TPayForm {
    Q_OBJECT
public:
    explicit TReceiveForm(TPayRecMan &man, QWidget *parent = nullptr);

    // Registers the editor of receipts with the finance hub (kind 2).
    static void Register();
    static void Unregister();

    // "本次收款总金额" + Enter (or leaving the field after typing into it): the total spread once.
    void TotalEntered() override;
    void btnAutoPayClick() override;

protected:
    TAmountResult EnterCell(TPayLineValues &line, int column, double typed) override;
    QList<QPair<QString, QString>> KindPrintTexts() const override;
    int PrintCode() const override { return 102; }

private:
    bool m_totalTyped = false; // typed into the total since it was last spread
};

} // namespace senvara::finance
