/*
 * Edits one supply record in a modal dialog, working on the fields' own copies until the user
 * confirms. The constructor loads the record into the fields, the picker button swaps the
 * supplier, and the OK handler checks the entry before it writes everything back and accepts.
 * Cancelling leaves the caller's record as it was. The record changes in memory alone; saving it
 * is up to the caller.
 */
#include "basedata/materials/MatSupplierDlg.h"

#include "basedata/materials/MatSupplyRelationMan.h"
#include "basedata/materials/MatSupplyTable.h"
#include "platform/core/DialogButtons.h"
#include "platform/core/EditEntry.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "toolkit/FieldLimits.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::materials {

// The manager and the record are kept as references, so both must outlive the dialog.
TMatSupplierForm::TMatSupplierForm(TMatSupplyRelationMan &man, TMatSupplyDetail &record, QWidget *parent,
                                   bool priceWithheld)
    : QDialog(parent), m_man(man), m_record(record), m_priceWithheld(priceWithheld)
{
    setWindowTitle(QStringLiteral("材料供应信息"));
    setObjectName(QStringLiteral("MatSupplierForm"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edtSupplier = new QLineEdit(this);
    btnSupplier = new QToolButton(this);
    btnSupplier->setText(QStringLiteral("..."));
    MakePickerField(edtSupplier, btnSupplier); // chosen in the supplier picker
    auto *supplierRow = new QHBoxLayout;
    supplierRow->addWidget(edtSupplier, 1);
    supplierRow->addWidget(btnSupplier);
    form->addRow(QStringLiteral("供 应 商："), supplierRow);
    edtBrand = new QLineEdit(this);
    edtBrand->setMaxLength(500);
    form->addRow(QStringLiteral("供应品牌："), edtBrand);
    edtPrice = new QLineEdit(this);
    form->addRow(QStringLiteral("供应价格："), edtPrice);
    dtpDate = new QDateEdit(QDate::currentDate(), this);
    dtpDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtpDate->setCalendarPopup(true);
    form->addRow(QStringLiteral("时间："), dtpDate);
    edtLevel = new QLineEdit(this);
    edtLevel->setMaxLength(10); // the width of the rating column
    form->addRow(QStringLiteral("综合评分："), edtLevel);
    mmRemark = new QPlainTextEdit(this);
    mmRemark->setFixedHeight(70);
    toolkit::LimitToColumn(mmRemark, TMatSupplyDetail::staticMetaObject, QStringLiteral("REMARK"));
    form->addRow(QStringLiteral("备注："), mmRemark);
    layout->addLayout(form);
    layout->addLayout(OkCancelButtons(this, btnOK, btnCancel));
    resize(380, 300);

    // The supplier's ID is held apart from the field, which shows just the name. The two change
    // together in btnSupplierClick.
    m_supplierId = record.SUPPLYID;
    edtSupplier->setText(man.LookupSupplierName(record.SUPPLYID));
    edtBrand->setText(record.Brand);
    if (m_priceWithheld) {
        edtPrice->setReadOnly(true);
        edtPrice->setFocusPolicy(Qt::NoFocus);
    } else {
        // Three decimals are shown, so a price of 12.5 appears as 12.500.
        edtPrice->setText(TdxTreeList::formatFloat(QStringLiteral("0.000"), record.Price));
    }
    // A record without a valid date keeps the current date set above, and confirming stores that
    // date.
    if (record.LASTDATE.isValid())
        dtpDate->setDate(record.LASTDATE.date());
    edtLevel->setText(record.LEVELINFO);
    mmRemark->setPlainText(record.REMARK);

    connect(btnSupplier, &QToolButton::clicked, this, Guarded([this] { btnSupplierClick(); }));
    connect(btnOK, &QPushButton::clicked, this, Guarded([this] { btnOKClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TMatSupplierForm::btnSupplierClick()
{
    QString id, name;
    // A cancelled pick leaves both the ID and the shown name as they were.
    if (!m_man.PickSupplier(id, name))
        return;
    m_supplierId = id;
    edtSupplier->setText(name);
}

void TMatSupplierForm::btnOKClick()
{
    // The test is on the shown name, so a record whose supplier ID yields no name also needs a new
    // pick before it can be confirmed.
    if (edtSupplier->text().trimmed().isEmpty()) {
        HintBox(QStringLiteral("供应商名称不能为空！"));
        return;
    }
    // Starts from the record's own price. When the price is withheld the blank field is not read
    // at all, and the record gets this same value back.
    double price = m_record.Price;
    if (!m_priceWithheld && !ReadNumberField(edtPrice, QStringLiteral("供应价格"), price))
        return;
    // Nothing is written before this point, so a failed check leaves the record untouched and the
    // dialog open.
    m_record.SUPPLYID = m_supplierId;
    m_record.Brand = edtBrand->text().trimmed();
    m_record.Price = price;
    // The time of day is dropped: a record dated 14:30 comes back as the start of that day.
    m_record.LASTDATE = dtpDate->date().startOfDay();
    m_record.LEVELINFO = edtLevel->text();
    m_record.REMARK = mmRemark->toPlainText();
    accept();
}

// The dialog writes straight into record, so after a false result the caller still holds the old
// values.
bool TMatSupplierForm::Execute(TMatSupplyRelationMan &man, TMatSupplyDetail &record, QWidget *parent,
                               bool priceWithheld)
{
    TMatSupplierForm dlg(man, record, parent, priceWithheld);
    return RunModal(dlg) == QDialog::Accepted;
}

} // namespace senvara::materials
