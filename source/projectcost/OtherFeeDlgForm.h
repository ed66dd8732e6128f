#pragma once
// "费用信息": one fee in its boxes. A new fee gets its number reserved when the dialog opens (freed again on
// "取消"); "保存" runs the checks in order, each refusal shown with its message while the dialog stays open, then
// saves through the manager and closes only when the fee was stored.
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace senvara::projectcost {

class TOtherFee;
class TOtherFeeMan;

class TOtherFeeDlgForm : public QDialog {
    Q_OBJECT
public:
    // fee: the copy edited; opened: the stored fee shown (nullptr: a new fee).
    TOtherFeeDlgForm(TOtherFeeMan &man, TOtherFee &fee, const TOtherFee *opened, QWidget *parent = nullptr);
    ~TOtherFeeDlgForm() override;

    // Fills the boxes from the fee (a new number reserved when it has none); false when no number could be had.
    bool LoadFee();
    // The boxes into the fee (only the columns the dialog shows).
    void StoreFee();
    // The checks of "保存", in order; true when all passed (else the message was shown).
    bool CheckInput();
    // The chosen project's number (typing into the box forgets it).
    QString ChosenProNo() const { return m_proNo; }

    QLabel *pnlHead = nullptr; // "其他费用信息"
    QLineEdit *edtRecNo = nullptr;
    QLineEdit *edtFeeName = nullptr;
    QLineEdit *edtProNo = nullptr; // shows the project's name
    QPushButton *btnProNo = nullptr;
    QComboBox *cbbKind = nullptr; // "可直接输入"
    QLineEdit *edtPayee = nullptr;
    QPushButton *btnPayee = nullptr;
    QLineEdit *edtHandled = nullptr;
    QPushButton *btnHandled = nullptr;
    QLineEdit *edtTotal = nullptr;
    QPlainTextEdit *meoRemark = nullptr;
    QPushButton *btnOK = nullptr;     // "保存"
    QPushButton *btnCancel = nullptr; // "取消"

    void btnProNoClick();
    void btnHandledClick();
    void btnPayeeClick();
    void btnOKClick();
    void btnCancelClick();

protected:
    void reject() override;

private:
    void FreeGeneratedNumber();

    TOtherFeeMan &m_man;
    TOtherFee &m_fee;
    const TOtherFee *m_opened;
    bool m_isNew;
    QString m_proNo;
    // the number this dialog reserved (empty: none, or it was stored or freed)
    QString m_generated;
};

// The dialog run modally for one fee (the manager's EditFee): true when the fee was saved.
bool EditOtherFee(TOtherFeeMan &man, TOtherFee &fee, const TOtherFee *opened);

} // namespace senvara::projectcost
