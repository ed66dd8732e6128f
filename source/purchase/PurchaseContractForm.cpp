/*
 * Builds the purchase contract's screen on the shared purchase document form and carries its
 * values between controls and record. The constructor creates the text page first, lets BuildForm
 * lay out the form and adds the extra tabs last. ExchangeOwnHeader moves the contract's own fields
 * both ways, with SupplierID kept beside the supplier name on show. PrintVariables mixes what the
 * controls show with names from the focused header and bank data from the manager. The contract
 * print hangs on one command id, which Commands offers, RegisterRights covers and RunCommand
 * carries out.
 */
#include "purchase/PurchaseContractForm.h"

#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "document/FigureRights.h"
#include "platform/core/EditEntry.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "purchase/PurchaseAttachments.h"
#include "purchase/PurchaseContractMan.h"
#include "purchase/PurchaseContractTables.h"
#include "purchase/RequisitionSummary.h"
#include "shell/DocumentMan.h"
#include "stock/transfer/StockFormParts.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/FieldLimits.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace senvara::platform;
using namespace senvara::document;
using namespace senvara::toolkit;

namespace senvara::purchase {

namespace {

// RunCommand passes this code to PrintDocument and PrintTexts compares against it, so both must
// keep using the one constant.
constexpr int kContractPrint = 262; // the contract itself ("合同打印")

} // namespace

TPurchaseContractForm::TPurchaseContractForm(QWidget *parent) : TPurchaseDocForm(TDocModule::PurchaseContract, parent)
{
    setObjectName(QStringLiteral("PurchaseContractForm"));
    // the contract's text, on a page of its own beside the materials (the header's state reaches it from the start)
    mmoContent = new QPlainTextEdit(this);
    mmoContent->setObjectName(QStringLiteral("mmoContent"));
    UseAttachments();
    // Called here and not left to a base constructor, because virtual calls made while a base is
    // being constructed do not reach this class's overrides. mmoContent must be set by now:
    // EnableHeader, ClearOwnHeader and ExchangeOwnHeader use it without a null check.
    BuildForm();
    transfer::SetPanelCaptions(this, HeaderPanel(), DocModuleRow(m_module).ModuleCaption() + QStringLiteral("列表"),
                               QStringLiteral("采购合同列表"), QStringLiteral("材料采购合同"));
    SetLinePopup({{QStringLiteral("增加材料"), QStringLiteral("addline")},
                  {QStringLiteral("删除材料"), QStringLiteral("delline")}});
    Pages()->addTab(mmoContent, QStringLiteral("合同内容"));
    Attachments()->BuildPage();
}

QList<TDocCommand> TPurchaseContractForm::Commands() const
{
    // beside the chain's commands, the requisitioned materials among the line tools and the contract itself
    // printed after the three-part form
    QList<TDocCommand> commands = WithRequisitionSummary(TPurchaseDocForm::Commands());
    // The ids are compared as text, not as pointers. With "print3" at index 4 the new command
    // lands at 5 and the later ones move up by one; without a "print3" the list is returned with
    // no contract print.
    for (int i = 0; i < commands.size(); ++i)
        if (QLatin1String(commands[i].id) == QLatin1String("print3")) {
            commands.insert(i + 1, TDocCommand{"printcontract", "合同打印", "", TDocCommandPlace::Header,
                                               TDocCommandState::BrowseOnDoc});
            // Ends the loop after one insertion, so the command cannot be added twice.
            break;
        }
    return commands;
}

void TPurchaseContractForm::BuildHeader(QGridLayout *layout)
{
    QWidget *panel = HeaderPanel();
    edtRecNo = NewHeaderEdit("edtRecNo");
    edtRecName = NewHeaderEdit();
    edtOrgRecNo = NewHeaderEdit();
    dtpContractDate = NewDateEdit();
    dtpContractDate->setToolTip(QStringLiteral("预计到货日期"));
    // the contract date is the expected arrival: reminded of when the project is opened that day
    chkArrivalRemind = new QCheckBox(QStringLiteral("到货提醒"), panel);
    dtpDateTime = NewDateEdit();
    mmoRemark = NewRemarkEdit();
    // EditWithButton sets the two member pointers, which are null until then, so it must come
    // before MakePickerField and the connect below. The same holds for edtHandled and btnHandled
    // before SetHeaderControls.
    QWidget *supplier = transfer::EditWithButton(panel, edtSupplier, btnSupplier);
    platform::MakePickerField(edtSupplier, btnSupplier); // chosen in the supplier picker only
    QWidget *handled = transfer::EditWithButton(panel, edtHandled, btnHandled);
    auto *contractDate = new QHBoxLayout;
    contractDate->setContentsMargins(0, 0, 0, 0);
    contractDate->addWidget(dtpContractDate, 1);
    contractDate->addWidget(chkArrivalRemind);
    PlaceHeaderFields(layout, {{"合同单号*：", edtRecNo, 0, 1},
                               {"合同名称*：", edtRecName, 0, 3},
                               {"供 应 商*：", supplier, 0, 5},
                               {"合同日期 ：", contractDate, 1, 1},
                               {"原始单号：", edtOrgRecNo, 1, 3},
                               {"经办人* ：", handled, 1, 5},
                               {"编制日期*：", dtpDateTime, 2, 1},
                               {"备    注：", mmoRemark, 2, 3, 3}});
    // Identifier and name are replaced together, so SupplierID matches the name on show. When the
    // picker returns false, or there is no workspace, the earlier supplier stays.
    connect(btnSupplier, &QPushButton::clicked, this, [this] {
        GuardUi([&] {
            QString id, name;
            if (Workspace() && Workspace()->PickSupplier(id, name)) {
                SupplierID = id;
                edtSupplier->setText(name);
            }
        });
    });
    // These shared controls are handed to the base form. The supplier, the two dates, the reminder
    // and the contract text are not among them, so a new field of that sort needs its own lines in
    // ExchangeOwnHeader, ClearOwnHeader and, where it can be locked, EnableHeader.
    SetHeaderControls(edtRecNo, edtOrgRecNo, edtHandled, btnHandled, mmoRemark);
    // The columns are named as text, so the compiler does not notice when a column of
    // TPurchaseContract is renamed.
    SetHeaderColumns(TPurchaseContract::staticMetaObject, "ContractNo",
                     {{edtRecName, "ContractName"}, {edtOrgRecNo, "ContractOrgNo"}, {edtHandled, "Handled"}});
}

void TPurchaseContractForm::BuildLineColumns(TdxTreeList *grid)
{
    // The position of a caption is its TContractLineColumn value: "品牌" stands at 8, which is
    // clcBrand. A new column needs its caption at the same place; with one too few, the last entry
    // is a null pointer and its column gets no caption.
    const char *captions[clcColumnCount] = {"DETAILID", "ResID", "序号", "材料编号", "材料名称", "规格", "单位",
                                            "材料类别", "品牌",  "数量", "单价",     "金额",     "Flag", "备注"};
    for (int i = 0; i < clcColumnCount; ++i) {
        const bool number = i == clcQty || i == clcPrice || i == clcAmount;
        TdxTreeListColumn *col = grid->addColumn(QString::fromUtf8(captions[i]), i == clcResNo ? TdxColumnKind::Button
                                                                                 : number      ? TdxColumnKind::Currency
                                                                                               : TdxColumnKind::Text);
        if (number)
            col->setDecimalPlaces(3); // until the module's decimal places are applied
        // The amount is derived from quantity and price and never stored, so it cannot be typed
        // in. The identifiers and the flag are locked as well as hidden.
        col->setReadOnly(i == clcSeq || i == clcAmount || i == clcLineID || i == clcResID || i == clcFlag);
        col->setVisible(i != clcLineID && i != clcResID && i != clcFlag);
        // The button in the material number cell goes through Run, the same way as a command with
        // the id "guide".
        if (i == clcResNo)
            col->OnButtonClick = [this](TdxTreeList *, TdxTreeListNode *, int) { Run(QStringLiteral("guide")); };
    }
}

// The order follows TContractListColumn: the hidden state is 0, then number, name, date and paper
// number are 1 to 4. ContractKind names the record fields for 1 to 4 in the same order, and there
// the date is LastDate, not the contract date.
void TPurchaseContractForm::BuildListColumns(TdxTreeList *grid)
{
    grid->addColumn(QStringLiteral("状态"))->setVisible(false);
    grid->addColumn(QStringLiteral("合同单号"));
    grid->addColumn(QStringLiteral("合同名称"));
    grid->addColumn(QStringLiteral("日期"));
    grid->addColumn(QStringLiteral("原始单号"));
}

void TPurchaseContractForm::RegisterRights(organisation::TRightsControlList &rights)
{
    const QString disable;
    AddCommandRights(rights, QStringLiteral("24"), QStringLiteral("材料采购合同"), false,
                     {QStringLiteral("printcontract")});
    // These rights are tied to no control (nullptr); code asks for them by id. "247-6", for one,
    // must stay equal to what TPurchaseContractMan::ZeroPriceRight returns.
    rights.AddRight(QStringLiteral("247-1"), QStringLiteral("超预算数量检查"), nullptr, disable);
    rights.AddRight(QStringLiteral("247-2"), QStringLiteral("超预算单价检查"), nullptr, disable);
    rights.AddRight(QStringLiteral("247-3"), QStringLiteral("超申请数量检查"), nullptr, disable);
    rights.AddRight(QStringLiteral("247-4"), QStringLiteral("强制控制"), nullptr, disable);
    rights.AddRight(QStringLiteral("247-5"), QStringLiteral("审核控制"), nullptr, disable);
    rights.AddRight(QStringLiteral("247-6"), QStringLiteral("单价不允许为0"), nullptr, disable);
    rights.AddRight(QStringLiteral("247-7"), QStringLiteral("材料明细重复"), nullptr, disable);
    // Price and amount each have a right, but one gives away the other while the quantity is
    // visible: an amount of 10 for a quantity of 4 means a price of 2.5.
    document::AddFigureRight(rights, m_module, document::TFigure::Price, LineGrid(), clcPrice);
    document::AddFigureRight(rights, m_module, document::TFigure::Amount, LineGrid(), clcAmount);
    // a double click on an attachment shows it in the picture viewer
    rights.AddRight(QStringLiteral("249-4"), QStringLiteral("附件图片浏览"), nullptr, disable);
}

// Direction 0 copies the controls into the record; any other value copies the record into the
// controls. A null record or one of another class is ignored.
void TPurchaseContractForm::ExchangeOwnHeader(int direction, db::TIoObject *record)
{
    auto *h = qobject_cast<TPurchaseContract *>(record);
    if (!h)
        return;
    if (direction == 0) {
        h->SupplierName = edtSupplier->text().trimmed();
        // the identifier goes with a named supplier only
        if (!h->SupplierName.isEmpty())
            h->SupplierID = SupplierID;
        h->ContractDate = dtpContractDate->date().startOfDay();
        // a stored value other than 0 or 1 stays as it is unless the box changed it
        if (chkArrivalRemind->isChecked() != h->GetArrivalRemind())
            h->SetArrivalRemind(chkArrivalRemind->isChecked());
        h->EditDate = dtpDateTime->date().startOfDay();
        h->Content = mmoContent->toPlainText();
        return;
    }
    auto *man = qobject_cast<TPurchaseContractMan *>(DocManager());
    SupplierID = h->SupplierID;
    // The name on show is the one the manager finds for the identifier, the stored name being the
    // fallback. A later save writes the text on show back into the record.
    edtSupplier->setText(man ? man->SupplierName(h->SupplierID, h->SupplierName) : h->SupplierName);
    // QDateEdit ignores an invalid date, so without the fallback to today the date of the contract
    // shown before would remain.
    dtpContractDate->setDate(h->ContractDate.isValid() ? h->ContractDate.date() : QDate::currentDate());
    chkArrivalRemind->setChecked(h->GetArrivalRemind());
    dtpDateTime->setDate(h->EditDate.isValid() ? h->EditDate.date() : QDate::currentDate());
    mmoContent->setPlainText(h->Content);
}

void TPurchaseContractForm::ClearOwnHeader()
{
    edtSupplier->clear();
    // SupplierID is not visible on the form, so it has to be emptied along with the name;
    // otherwise the next contract could take over the previous supplier's identifier.
    SupplierID.clear();
    mmoContent->clear();
    chkArrivalRemind->setChecked(false);
    dtpContractDate->setDate(QDate::currentDate());
    dtpDateTime->setDate(QDate::currentDate());
}

void TPurchaseContractForm::EnableHeader(bool enabled)
{
    TPurchaseDocForm::EnableHeader(enabled);
    // Disabled in both states: typed text would no longer match SupplierID.
    edtSupplier->setEnabled(false);
    btnSupplier->setEnabled(enabled);
    chkArrivalRemind->setEnabled(enabled);
    // Read-only instead of disabled, so that a long contract text can still be scrolled and copied
    // while browsing.
    mmoContent->setReadOnly(!enabled);
}

bool TPurchaseContractForm::CheckDocument()
{
    // the lines' rules are the manager's save
    return CheckFilled({{edtRecNo->text(), QStringLiteral("合同编号有误，请取消此合同重新增加！")},
                        {edtRecName->text(), QStringLiteral("请输入合同名称！")},
                        {edtSupplier->text(), QStringLiteral("请选择供应商！")}});
}

QList<QPair<QString, QString>> TPurchaseContractForm::PrintVariables()
{
    auto *man = qobject_cast<TPurchaseContractMan *>(DocManager());
    const QString number = edtRecNo->text().trimmed();
    const QString supplier = edtSupplier->text().trimmed();
    QList<QPair<QString, QString>> v = {
        {QStringLiteral("合同编号"), number},
        {QStringLiteral("原始编号"), edtOrgRecNo->text().trimmed()},
        {QStringLiteral("合同名称"), edtRecName->text().trimmed()},
        {QStringLiteral("供应商"), supplier},
        {QStringLiteral("合同日期"), dtpContractDate->date().toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("备注"), mmoRemark->toPlainText().trimmed()},
        {QStringLiteral("合同内容"), mmoContent->toPlainText().trimmed()},
        {QStringLiteral("编制日期"), dtpDateTime->date().toString(QStringLiteral("yyyy-MM-dd"))},
    };
    // Without a manager or a focused contract header the cast gives null, and these two variables
    // are left out of the list altogether.
    if (auto *h = qobject_cast<TPurchaseContract *>(man ? man->FocusedHeader() : nullptr)) {
        v << qMakePair(QStringLiteral("制单人"), h->OpUser.trimmed())
          << qMakePair(QStringLiteral("经办人"), h->Handled.trimmed());
    }
    v << ProjectPrintVariables();
    // Without a manager the bank data is an empty structure, so its four variables are still
    // present, with empty values.
    const TSupplierBankInfo bank = man ? man->SupplierBankInfo(SupplierID, supplier) : TSupplierBankInfo{};
    v << qMakePair(QStringLiteral("传真号"), bank.Fax.trimmed())
      << qMakePair(QStringLiteral("税号"), bank.TaxNo.trimmed())
      << qMakePair(QStringLiteral("开户行"), bank.BankName.trimmed())
      << qMakePair(QStringLiteral("银行帐号"), bank.BankNo.trimmed())
      << qMakePair(QStringLiteral("审批信息"),
                   GetAuditInfoText(DocModuleRow(m_module).ApprovalId(), number, man ? man->DbOp() : nullptr));
    return v;
}

TDocModuleForm::TPrintTexts TPurchaseContractForm::PrintTexts(int code) const
{
    TPrintTexts texts;
    // Other codes get the texts with their default values.
    if (code == kContractPrint)
        texts.log = QStringLiteral("打印合同");
    return texts;
}

// Handles the two commands this form adds and returns the base's answer for the rest. The ids must
// be spelled as in Commands and RegisterRights.
bool TPurchaseContractForm::RunCommand(const QString &id)
{
    if (id == QLatin1String("reqsummary")) {
        ShowRequisitionSummaryFor(this);
        return true;
    }
    if (id != QLatin1String("printcontract"))
        return TPurchaseDocForm::RunCommand(id);
    PrintDocument(kContractPrint, false);
    return true;
}

} // namespace senvara::purchase
