#pragma once
// "材料供应信息": enters or changes one supply record.
#include <QDialog>
#include <QString>

class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace senvara::materials {

class TMatSupplyDetail;
class TMatSupplyRelationMan;

class TMatSupplierForm : public QDialog {
    Q_OBJECT
public:
    // priceWithheld: the user's rights withhold the supply price; its field stays blank and read-only, and the
    // record keeps the price it has.
    TMatSupplierForm(TMatSupplyRelationMan &man, TMatSupplyDetail &record, QWidget *parent = nullptr,
                     bool priceWithheld = false);

    // One modal run over the record; on "确定" the entry is written into the record and true is returned.
    static bool Execute(TMatSupplyRelationMan &man, TMatSupplyDetail &record, QWidget *parent = nullptr,
                        bool priceWithheld = false);

    QLineEdit *edtSupplier = nullptr; // 供 应 商： (chosen with the button beside it)
    QToolButton *btnSupplier = nullptr;
    QLineEdit *edtBrand = nullptr;      // 供应品牌：
    QLineEdit *edtPrice = nullptr;      // 供应价格：
    QDateEdit *dtpDate = nullptr;       // 时间：
    QLineEdit *edtLevel = nullptr;      // 综合评分：
    QPlainTextEdit *mmRemark = nullptr; // 备注：
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    void btnSupplierClick();
    void btnOKClick();

private:
    TMatSupplyRelationMan &m_man;
    TMatSupplyDetail &m_record;
    QString m_supplierId;
    bool m_priceWithheld = false;
};

} // namespace senvara::materials
