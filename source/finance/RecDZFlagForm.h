#pragma once
// TRecDZFlagForm: "对账设置", the reconciliation settings. Marks or clears the reconciliation flag of every
// document of one kind in a project (or every project) and a period through TRecDZFlagMan, and keeps the
// reconciliation day of the automatic reconciliation after login.
#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace senvara::finance {

class TFinanceMan;
class TRecDZFlagMan;

class TRecDZFlagForm : public QDialog {
    Q_OBJECT
public:
    TRecDZFlagForm(TFinanceMan &hub, TRecDZFlagMan &man, QWidget *parent = nullptr);

    QComboBox *RecType() const { return cbbRecType; }
    QLineEdit *ProName() const { return edtProName; }
    QLineEdit *DZDate() const { return edtDZDate; }
    QDateEdit *BeginDate() const { return dtpBeginDate; }
    QDateEdit *EndDate() const { return dtpEndDate; }
    QString ProNo() const { return m_proNo; }

    // 标记对账 (true) / 取消对账 (false).
    void SetReconcileFlag(bool value);
    void LoadReconcileDay();
    void SaveReconcileDay();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void PickProject();
    void CheckDay();

    TFinanceMan &m_hub;
    TRecDZFlagMan &m_man;
    QString m_proNo;
    QComboBox *cbbRecType = nullptr;
    QLineEdit *edtProName = nullptr;
    QPushButton *btnGetProject = nullptr;
    QDateEdit *dtpBeginDate = nullptr;
    QDateEdit *dtpEndDate = nullptr;
    QPushButton *btnSetDZFlag = nullptr;
    QPushButton *btnCancelDZFlag = nullptr;
    QLineEdit *edtDZDate = nullptr;
    QPushButton *btnSave = nullptr;
};

} // namespace senvara::finance
