#pragma once
// "费用凭证单": one fee voucher in its fields. Opened from the voucher list ("新增" with no voucher: a new one at
// once; "修改" or a double-click: the voucher in browse state) and by another module's request (the manager's
// EditRequest). The rules are the manager's (ProofRecMan.h): the form shows what it refuses.
#include "finance/HeaderDocForm.h"

#include <memory>

class QDateEdit;
class QLineEdit;
class QPlainTextEdit;

namespace senvara::shell {
struct TProofRecord;
}

namespace senvara::finance {

class TProofRec;
class TProofRecMan;

class TProofRecForm : public THeaderDocDialog {
    Q_OBJECT
public:
    // rec: the voucher shown (copied; nullptr: none). The form starts browsing.
    TProofRecForm(TProofRecMan &man, const TProofRec *rec, QWidget *parent = nullptr);
    ~TProofRecForm() override;

    // A new voucher with a new number, its fields filled from the request (the lease settlement's).
    bool BeginRequest(const shell::TProofRecord &request);
    // The voucher the form holds (a stored one), nullptr when none.
    const TProofRec *Voucher() const;

    QLineEdit *edtRecNo = nullptr; // always disabled
    QLineEdit *edtName = nullptr;
    QLineEdit *edtFeeKind = nullptr;
    QPushButton *btnFeeKind = nullptr;
    QLineEdit *edtProName = nullptr;
    QPushButton *btnProName = nullptr;
    QLineEdit *edtUnt = nullptr;
    QPushButton *btnUnt = nullptr;
    QLineEdit *edtHandled = nullptr;
    QPushButton *btnHandled = nullptr;
    QLineEdit *edtAmount = nullptr;
    QLineEdit *edtPaid = nullptr; // shown, never read back
    QDateEdit *dtpReqDate = nullptr;
    QDateEdit *dtpPayDate = nullptr;
    QPlainTextEdit *mmoRemark = nullptr;

    void btnFeeKindClick();
    void btnUntClick();
    void btnHandledClick();

protected:
    bool HasDocument() const override;
    int Audit() const override;
    void ShowDocument() override;
    void ClearFields() override;
    bool BeginNew() override;
    bool SaveDocument(bool isNew) override;
    void DropNew() override;
    bool SubmitDocument() override;
    bool TakeBackDocument() override;
    bool ReloadIfStale() override;

private:
    TProofRecMan &m_man;
    std::unique_ptr<TProofRec> m_rec;     // the stored voucher shown
    QString m_newNo;                      // the number reserved for the new voucher being entered
    QString m_proNo;                      // the picked project's number
    QString m_requestUnt, m_requestUntId; // a request's payee and its identifier, kept while its name is
};

// The voucher form run modally (the manager's editor): rec shown, or a new voucher (filled from request when
// given). True when the form holds a stored voucher when it closes.
bool RunProofRecForm(TProofRecMan &man, TProofRec *rec, const shell::TProofRecord *request);

} // namespace senvara::finance
