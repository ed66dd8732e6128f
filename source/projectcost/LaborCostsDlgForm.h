#pragma once
// "施工条目明细": the dialog of one labour item (施工名称, 工程量, 单位, the start and the expected end with the
// expected days, the bill's unit price and total, the planned and the actual unit price). The five number boxes
// take numbers only; 保存 refuses an empty name ("请输入施工名称！"), a quantity that is no number or 0
// ("请输入工程量！") and a price that is no number, and keeps the dialog open; then it hands the item to OnSave (the
// manager stores it) and closes only when that stored it, so a refused save keeps what was typed. Totals, the paid
// amount, the order and the remark are not the dialog's.
#include "projectcost/LaborCostsTables.h"

#include <QDialog>
#include <functional>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace senvara::projectcost {

class TLaborCostsDlgForm : public QDialog {
    Q_OBJECT
public:
    explicit TLaborCostsDlgForm(QWidget *parent = nullptr);
    ~TLaborCostsDlgForm() override;

    // The item's values into the boxes (numbers as plain text).
    void LoadItem(const TLaborCosts &item);
    // 保存: the boxes read; false (the dialog stays) with the system's message when one cannot be stored.
    bool CheckInput();
    // The boxes into the item: name, quantity, unit, both dates and the four prices.
    void StoreItem(TLaborCosts &item) const;
    // Called by 保存 once the boxes are read: true when the item was stored (the dialog then closes).
    std::function<bool()> OnSave;

    QLineEdit *edtItemName = nullptr;
    QLineEdit *edtQty = nullptr;
    QLineEdit *edtUnt = nullptr;
    QDateEdit *dtpBeginDate = nullptr;
    QDateEdit *dtpEndDate = nullptr;
    QLabel *lblDays = nullptr; // "预计天数:" + days
    QLineEdit *edtBillPrice = nullptr;
    QLineEdit *edtBillTotal = nullptr;
    QLineEdit *edtPlanPrice = nullptr;
    QLineEdit *edtRatioPrice = nullptr; // 实际单价
    QPushButton *btnOK = nullptr;       // 保存
    QPushButton *btnCancel = nullptr;   // 取消

private:
    void ShowDays();

    // the numbers CheckInput read
    double m_qty = 0, m_billPrice = 0, m_billTotal = 0, m_planPrice = 0, m_actualPrice = 0;
};

} // namespace senvara::projectcost
