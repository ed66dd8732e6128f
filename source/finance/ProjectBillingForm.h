#pragma once
// "工程项目收款单": one project receipt in its fields (modal). The rules are the manager's (ProjectBilling.h).
#include "finance/HeaderDocForm.h"

#include <memory>

class QDateEdit;
class QLineEdit;

namespace senvara::finance {

class TProjectBilling;
class TProjectBillingMan;

class TProjectBillingForm : public THeaderDocDialog {
    Q_OBJECT
public:
    // rec: the receipt shown (copied); nullptr: a new one is entered at once.
    TProjectBillingForm(TProjectBillingMan &man, const TProjectBilling *rec, QWidget *parent = nullptr);
    ~TProjectBillingForm() override;

    // The stored receipt the dialog holds, nullptr when none.
    const TProjectBilling *Receipt() const;

    QLineEdit *edtProDepartment = nullptr;
    QPushButton *btnProDepart = nullptr;
    QLineEdit *edtProName = nullptr;
    QPushButton *btnProName = nullptr;
    QLineEdit *edtUnt = nullptr;
    QPushButton *btnUnt = nullptr;
    QLineEdit *edtActualPayUnt = nullptr;
    QPushButton *btnActualPayUnt = nullptr;
    QLineEdit *edtContractAmount = nullptr;
    QLineEdit *edtFinalAmount = nullptr;
    QLineEdit *edtCompletion = nullptr; // "填百分比", stored as typed
    QLineEdit *edtCollection = nullptr;
    QLineEdit *edtReqAmount = nullptr;
    QDateEdit *dtpActualDate = nullptr;
    QLineEdit *edtActualAmount = nullptr;

protected:
    bool HasDocument() const override;
    int Audit() const override;
    void ShowDocument() override;
    void ClearFields() override;
    bool SaveDocument(bool isNew) override;
    bool SubmitDocument() override;
    bool TakeBackDocument() override;
    bool ReloadIfStale() override;

private:
    QList<QLineEdit *> AmountBoxes() const;

    TProjectBillingMan &m_man;
    std::unique_ptr<TProjectBilling> m_rec;
    QString m_proNo;
};

// The dialog run modally (the manager's editor): true when it holds a stored receipt when it closes.
bool RunProjectBillingForm(TProjectBillingMan &man, TProjectBilling *rec);

} // namespace senvara::finance
