/*
 * Fills the shared purchase document form with what belongs to the material budget plan: header
 * fields, line and list columns, rights, print variables and two import commands. The date and the
 * check box for an additional budget pass between form and record in ExchangeOwnHeader. The line
 * columns are addressed by their blc indexes throughout, so captions, number formats and column
 * rights all depend on one column order. Commands this form does not know are left to its caller.
 */
#include "purchase/BudgetPlanForm.h"

#include "basedata/organisation/GridColumnRights.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "document/FigureRights.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "purchase/BudgetPlanMan.h"
#include "purchase/BudgetPlanTables.h"
#include "purchase/ImportFBZResForm.h"
#include "shell/DocumentMan.h"
#include "stock/transfer/StockFormParts.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/FieldLimits.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace senvara::platform;
using namespace senvara::document;
using namespace senvara::toolkit;
using senvara::organisation::ColumnRights;

namespace senvara::purchase {

TBudgetPlanForm::TBudgetPlanForm(QWidget *parent) : TPurchaseDocForm(TDocModule::BudgetPlan, parent)
{
    setObjectName(QStringLiteral("BudgetPlanForm"));
    // Virtual calls reach this class's overrides only after the base constructor has finished, so
    // the form is built from here. The calls below need the header panel and the line view, and so
    // come after it.
    BuildForm();
    transfer::SetPanelCaptions(this, HeaderPanel(), DocModuleRow(m_module).ModuleCaption() + QStringLiteral("列表"),
                               QStringLiteral("预算计划单列表"), QStringLiteral("预算计划单"));
    SetLinePopup({{QStringLiteral("增加材料"), QStringLiteral("addline")},
                  {QStringLiteral("删除材料"), QStringLiteral("delline")}});
    // a line shows the library's material: its number, name and specification are changed there
    m_lineView->setToolTip(QStringLiteral("修改材料信息请到材料库中修改"));
}

void TBudgetPlanForm::BuildHeader(QGridLayout *layout)
{
    edtPlanNo = NewHeaderEdit("edtPlanNo");
    edtPlanName = NewHeaderEdit();
    edtOrgNo = NewHeaderEdit();
    dtDate = NewDateEdit();
    memRemark = NewRemarkEdit();
    chkAddFlag = new QCheckBox(QStringLiteral("追加预算"), HeaderPanel());
    QWidget *handled = transfer::EditWithButton(HeaderPanel(), edtHandled, btnHandled);
    // The check box brings its own text, so its entry passes no caption.
    PlaceHeaderFields(layout, {{"预算单号*：", edtPlanNo, 0, 1},
                               {"预算单名称*：", edtPlanName, 0, 3},
                               {"经办人*：", handled, 0, 5},
                               {"编制日期*：", dtDate, 1, 1},
                               {"原始单号 ：", edtOrgNo, 1, 3},
                               {nullptr, chkAddFlag, 1, 5},
                               {"备     注：", memRemark, 2, 1, 5}});
    SetHeaderControls(edtPlanNo, edtOrgNo, edtHandled, btnHandled, memRemark);
    SetHeaderColumns(TBudgetPlan::staticMetaObject, "PlanNo",
                     {{edtPlanName, "PlanName"}, {edtOrgNo, "OrgRecNo"}, {edtHandled, "Handled"}});
}

void TBudgetPlanForm::BuildLineColumns(TdxTreeList *grid)
{
    // The captions stand in the order of the blc indexes. A new column needs its caption at the
    // matching place, or every later caption moves to the wrong column.
    const char *captions[blcColumnCount] = {"序号", "材料编号", "材料名称", "规格",     "单位", "材料类别",
                                            "品牌", "标书数量", "标书单价", "标书金额", "数量", "单价",
                                            "金额", "ID",       "ResID",    "备注"};
    for (int i = 0; i < blcColumnCount; ++i) {
        // The figures must stay side by side in the column order: a text column put between the
        // tender quantity and the amount would turn into a currency column.
        const bool number = i >= blcTenderQty && i <= blcAmount;
        TdxTreeListColumn *col = grid->addColumn(QString::fromUtf8(captions[i]), i == blcResNo ? TdxColumnKind::Button
                                                                                 : number      ? TdxColumnKind::Currency
                                                                                               : TdxColumnKind::Text);
        if (number)
            col->setDecimalPlaces(3); // until the module's decimal places are applied
        // The sequence number, both amounts and the two identifiers cannot be typed in, while
        // quantities and prices can.
        col->setReadOnly(i == blcSeq || i == blcAmount || i == blcTenderAmount || i == blcLineID || i == blcResID);
        // The identifiers are hidden but remain columns of the grid, so the index of the remark
        // after them does not shift.
        col->setVisible(i != blcLineID && i != blcResID);
        // The button in the material number cell goes through Run like other commands, so its work
        // is not repeated here.
        if (i == blcResNo)
            col->OnButtonClick = [this](TdxTreeList *, TdxTreeListNode *, int) { Run(QStringLiteral("guide")); };
    }
}

void TBudgetPlanForm::BuildListColumns(TdxTreeList *grid)
{
    // The hidden status column comes first, so the visible columns start at index 1 with the
    // budget number.
    grid->addColumn(QStringLiteral("状态"))->setVisible(false);
    grid->addColumn(QStringLiteral("预算单号"));
    grid->addColumn(QStringLiteral("单据名称"));
    grid->addColumn(QStringLiteral("日期"));
    grid->addColumn(QStringLiteral("原始单号"));
}

void TBudgetPlanForm::RegisterRights(organisation::TRightsControlList &rights)
{
    // Rights that show or hide a column pass showHide; those registered without a control
    // (nullptr) pass disable.
    const QString disable, showHide = QStringLiteral("0");
    AddCommandRights(rights, QStringLiteral("21"), QStringLiteral("材料预算计划"), true);
    // Tender quantity, price and amount are registered by module and figure, without a right
    // number here. The tender price and tender amount name theirs directly.
    document::AddFigureRight(rights, m_module, document::TFigure::TenderQuantity, LineGrid(), blcTenderQty);
    rights.AddRight(QStringLiteral("217-4"), QStringLiteral("材料明细-显示标书单价"),
                    ColumnRights(LineGrid(), blcTenderPrice), showHide);
    rights.AddRight(QStringLiteral("217-5"), QStringLiteral("材料明细-显示标书金额"),
                    ColumnRights(LineGrid(), blcTenderAmount), showHide);
    rights.AddRight(QStringLiteral("217-2"), QStringLiteral("审核控制"), nullptr, disable);
    rights.AddRight(QStringLiteral("217-3"), QStringLiteral("单价不允许为0"), nullptr, disable);
    document::AddFigureRight(rights, m_module, document::TFigure::Price, LineGrid(), blcPrice);
    document::AddFigureRight(rights, m_module, document::TFigure::Amount, LineGrid(), blcAmount);
    rights.AddRight(QStringLiteral("219-1"), QStringLiteral("材料明细重复"), nullptr, disable);
}

void TBudgetPlanForm::ExchangeOwnHeader(int direction, db::TIoObject *record)
{
    // A record of another class, or none, leaves both the form and the record untouched.
    auto *h = qobject_cast<TBudgetPlan *>(record);
    if (!h)
        return;
    // Direction 0 writes the form into the record; any other value shows the record in the form.
    if (direction == 0) {
        h->OperatorDate = dtDate->date().startOfDay();
        h->SetAddFlag(chkAddFlag->isChecked());
        return;
    }
    // A record without a valid date shows today, and that day is written into it at the next
    // exchange in the other direction.
    dtDate->setDate(h->OperatorDate.isValid() ? h->OperatorDate.date() : QDate::currentDate());
    chkAddFlag->setChecked(h->GetAddFlag());
}

void TBudgetPlanForm::ClearOwnHeader()
{
    // After clearing, the form stands for an ordinary budget dated today, not an additional one.
    chkAddFlag->setChecked(false);
    dtDate->setDate(QDate::currentDate());
}

void TBudgetPlanForm::EnableHeader(bool enabled)
{
    // The base class is given the call first for the fields it knows. The check box was created
    // directly in BuildHeader, so it is switched here.
    TPurchaseDocForm::EnableHeader(enabled);
    chkAddFlag->setEnabled(enabled);
}

bool TBudgetPlanForm::CheckDocument()
{
    // The first failed check ends the method, so the date is looked at only once the number and
    // the handler have passed.
    if (!CheckNumberAndHandler(QStringLiteral("请选择经办人人！")))
        return false;
    if (dtDate->text().trimmed().isEmpty()) {
        HintBox(QStringLiteral("请选择编制日期! "));
        return false;
    }
    // the lines' rules are the manager's save
    return DocManager() != nullptr;
}

QList<QPair<QString, QString>> TBudgetPlanForm::PrintVariables()
{
    // The trimmed number is both printed and used to look up the approval text, so surrounding
    // spaces cannot make the two differ.
    const QString number = edtPlanNo->text().trimmed();
    QList<QPair<QString, QString>> v = {
        {QStringLiteral("预算单号"), number},
        {QStringLiteral("原始单号"), edtOrgNo->text().trimmed()},
        {QStringLiteral("单据名称"), edtPlanName->text().trimmed()},
        {QStringLiteral("经办人"), edtHandled->text().trimmed()},
        {QStringLiteral("编制日期"), dtDate->date().toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("备注"), memRemark->toPlainText().trimmed()},
        {QStringLiteral("审批信息"),
         GetAuditInfoText(DocModuleRow(m_module).ApprovalId(), number, DocManager() ? DocManager()->DbOp() : nullptr)},
    };
    // The project's variables and the document's maker come after the form's own.
    v << ProjectPrintVariables() << qMakePair(QStringLiteral("制单员"), DocumentMaker());
    return v;
}

QList<TDocCommand> TBudgetPlanForm::Commands() const
{
    QList<TDocCommand> commands = TPurchaseDocForm::Commands();
    for (int i = 0; i < commands.size(); ++i)
        if (QLatin1String(commands[i].id) == QLatin1String("importexcel")) {
            // The tender import goes directly behind the Excel import. If the base list has no
            // Excel import, the loop ends without offering this command.
            commands.insert(i + 1, TDocCommand{"tenderimport", "导入标书预算", "", TDocCommandPlace::LineToolbar,
                                               TDocCommandState::Edit});
            break;
        }
    return commands;
}

bool TBudgetPlanForm::RunCommand(const QString &id)
{
    // a tender's budget in its own words, matched to the library's materials
    if (id == QLatin1String("tenderimport")) {
        if (Workspace())
            ShowTenderBudgetImport(*Workspace(), LineGrid());
        // The command belongs to this form, so it counts as handled even when there is no
        // workspace to open the import in.
        return true;
    }
    // a budget sheet carries the tender figures beside the budgeted ones
    if (id != QLatin1String("importexcel"))
        return false;
    // The import is the budget plan manager's work; with no manager, or one of another class, no
    // lines are imported.
    if (auto *man = qobject_cast<TBudgetPlanMan *>(DocManager()))
        man->ImportBudgetLines();
    // True tells the caller that the command was dealt with, not that lines were imported.
    return true;
}

} // namespace senvara::purchase
