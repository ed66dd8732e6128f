/*
 * Sets up the purchase plan's entry form on top of the shared document form: header edits, line
 * and list columns, rights, print values and two extra commands. The constructor builds the pages
 * and then adds its own drawing to the plan list. Dates and the reminder pass between controls and
 * record in ExchangeOwnHeader, while the name, paper number and handler are tied to record columns
 * by name. Grid cells are addressed by the plc indexes shared with TPurchasePlanMan, so columns
 * must be created in exactly that order. Changes to the lines' supplier go through that manager,
 * not straight into the grid.
 */
#include "purchase/PurchasePlanForm.h"

#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "document/FigureRights.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "purchase/PurchaseAttachments.h"
#include "purchase/PurchasePlanMan.h"
#include "purchase/PurchasePlanTables.h"
#include "purchase/RequisitionSummary.h"
#include "purchase/StockAnalysis.h"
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

namespace senvara::purchase {

TPurchasePlanForm::TPurchasePlanForm(QWidget *parent) : TPurchaseDocForm(TDocModule::PurchasePlan, parent)
{
    setObjectName(QStringLiteral("PurchasePlanForm"));
    UseAttachments();
    BuildForm();
    Attachments()->BuildPage();
    transfer::SetPanelCaptions(this, HeaderPanel(), DocModuleRow(m_module).ModuleCaption() + QStringLiteral("列表"),
                               QStringLiteral("采购计划列表"), QStringLiteral("材料采购计划"));
    SetLinePopup({{QStringLiteral("增加材料"), QStringLiteral("addline")},
                  {QStringLiteral("删除材料"), QStringLiteral("delline")}});
    // a plan whose arrival is confirmed stands out in the list (the selection keeps its own colour)
    DocumentGrid()->OnCustomDrawCell = [draw = DocumentGrid()->OnCustomDrawCell](
                                           TdxTreeList *grid, TdxTreeListNode *node, int column, TdxCellStyle &style) {
        // The handler that was installed before is copied into the capture before the assignment
        // replaces it. Calling it first keeps its drawing; without the call this colour would be
        // the only styling left.
        if (draw)
            draw(grid, node, column, style);
        // A missing node or a row without a plan record keeps the style drawn so far.
        const auto *plan = node ? node->recordAs<TPurChasePlan>() : nullptr;
        if (plan && !style.selected && plan->GetConfirmArrival())
            style.background = QColor(120, 190, 205);
    };
}

QList<TDocCommand> TPurchasePlanForm::Commands() const
{
    // the requisitioned materials beside the line tools, and the stock of the plan's materials after 导出Excel
    QList<TDocCommand> commands = WithRequisitionSummary(TPurchaseDocForm::Commands());
    // The new command is placed relative to the export command, so if no command has that id, the
    // stock analysis is not offered at all.
    for (int i = 0; i < commands.size(); ++i)
        if (QLatin1String(commands[i].id) == QLatin1String("exportexcel")) {
            commands.insert(i + 1, TDocCommand{"stockanalysis", "材料库存分布概况", "", TDocCommandPlace::LineToolbar,
                                               TDocCommandState::Always});
            // The list has just grown while being walked; leaving here keeps it to one insertion,
            // behind the first match.
            break;
        }
    return commands;
}

// Handles the ids that open this form's two views and passes every other id to the base, whose
// answer is returned. The id strings must stay equal to those in the command list, since nothing
// but the text connects them.
bool TPurchasePlanForm::RunCommand(const QString &id)
{
    if (id == QLatin1String("reqsummary"))
        ShowRequisitionSummaryFor(this);
    else if (id == QLatin1String("stockanalysis"))
        ShowStockAnalysisFor(this);
    else
        return TPurchaseDocForm::RunCommand(id);
    return true;
}

void TPurchasePlanForm::BuildHeader(QGridLayout *layout)
{
    edtPlanNo = NewHeaderEdit("edtPlanNo");
    edtPlanName = NewHeaderEdit();
    edtOrgNo = NewHeaderEdit();
    dtDate = NewDateEdit();
    dtArrival = NewDateEdit();
    dtArrival->setToolTip(QStringLiteral("预计到货日期"));
    chkArrivalRemind = new QCheckBox(QStringLiteral("到货提醒"), HeaderPanel());
    memRemark = NewRemarkEdit();
    // No other line here creates edtHandled and btnHandled, so this call has to come before
    // SetHeaderControls passes them on.
    QWidget *handled = transfer::EditWithButton(HeaderPanel(), edtHandled, btnHandled);
    // Each entry gives caption, control, row and column. The reminder has no caption because the
    // check box carries its own text, and it sits in column 6, right beside the arrival date in
    // column 5.
    PlaceHeaderFields(layout, {{"采购单号*：", edtPlanNo, 0, 1},
                               {"单据名称*：", edtPlanName, 0, 3},
                               {"经 办 人*：", handled, 0, 5},
                               {"原始单号 ：", edtOrgNo, 1, 1},
                               {"编制日期*：", dtDate, 1, 3},
                               {"到货日期 ：", dtArrival, 1, 5},
                               {nullptr, chkArrivalRemind, 1, 6},
                               {"备     注：", memRemark, 2, 1, 6}});
    SetHeaderControls(edtPlanNo, edtOrgNo, edtHandled, btnHandled, memRemark);
    // The column names are plain strings resolved against the record's meta object, so renaming a
    // column in TPurChasePlan still compiles and must be repeated here by hand.
    SetHeaderColumns(TPurChasePlan::staticMetaObject, "PlanNo",
                     {{edtPlanName, "PlanName"}, {edtOrgNo, "OriginalNo"}, {edtHandled, "Handled"}});
}

// Creates the columns by position: caption i belongs to the column with enum value i. A new column
// therefore needs its enum value, its caption and the conditions below changed together. A surplus
// caption does not compile, but a missing one leaves a null pointer at the end of the array.
void TPurchasePlanForm::BuildLineColumns(TdxTreeList *grid)
{
    const char *captions[plcColumnCount] = {"序号",     "材料编号", "材料名称", "规格",     "单位",       "材料类别",
                                            "品牌",     "计划数量", "计划单价", "计划金额", "主要供应商", "ID",
                                            "综合评分", "detailID", "Flag",     "备注"};
    for (int i = 0; i < plcColumnCount; ++i) {
        // This range works because quantity, price and amount are neighbours (7, 8 and 9); a
        // column put between them would become a number column too.
        const bool number = i >= plcQty && i <= plcAmount;
        const bool button = i == plcResNo || i == plcSupplier;
        TdxTreeListColumn *col =
            grid->addColumn(QString::fromUtf8(captions[i]), button           ? TdxColumnKind::Button
                                                            : number         ? TdxColumnKind::Currency
                                                            : i == plcRating ? TdxColumnKind::Combo
                                                                             : TdxColumnKind::Text);
        if (number)
            col->setDecimalPlaces(3); // until the module's decimal places are applied
        // The amount cannot be typed because it is quantity times price; the manager computes it
        // again when it writes the line record.
        col->setReadOnly(i == plcSeq || i == plcAmount || i == plcResID || i == plcLineID || i == plcFlag);
        // Hidden columns still take up their index. Material ID, rating, line ID and flag fill 11
        // to 14, which keeps the remark at 15.
        col->setVisible(i != plcResID && i != plcRating && i != plcLineID && i != plcFlag);
    }
    grid->column(plcRating)->setItems({QStringLiteral("非常好"), QStringLiteral("很好"), QStringLiteral("好"),
                                       QStringLiteral("一般"), QStringLiteral("差"), QStringLiteral("很差"),
                                       QStringLiteral("极差")});
    grid->column(plcResNo)->OnButtonClick = [this](TdxTreeList *, TdxTreeListNode *, int) {
        Run(QStringLiteral("guide"));
    };
    // Unlike the material button, which runs a command by its id, this one calls the picker
    // directly and so brings its own guard.
    grid->column(plcSupplier)->OnButtonClick = [this](TdxTreeList *, TdxTreeListNode *, int) {
        GuardUi([this] { PickLineSupplier(); });
    };
}

// The order must match TPurchasePlanListColumn. The hidden state column takes index 0, so the
// number is at 1 and the paper number at 4.
void TPurchasePlanForm::BuildListColumns(TdxTreeList *grid)
{
    grid->addColumn(QStringLiteral("状态"))->setVisible(false);
    grid->addColumn(QStringLiteral("采购单号"));
    grid->addColumn(QStringLiteral("单据名称"));
    grid->addColumn(QStringLiteral("日期"));
    grid->addColumn(QStringLiteral("原始单号"));
}

void TPurchasePlanForm::RegisterRights(organisation::TRightsControlList &rights)
{
    const QString disable;
    const auto add = [&](const char *code, const char *name, QObject *control, const QString &kind) {
        rights.AddRight(QString::fromLatin1(code), QString::fromUtf8(name), control, kind);
    };
    AddCommandRights(rights, QStringLiteral("23"), QStringLiteral("材料采购计划"));
    // These rights are registered without a control, so they matter where code asks for their
    // number; 237-6, for example, is the one ZeroPriceRight of the manager names.
    add("237-1", "超预算数量检查", nullptr, disable);
    add("237-2", "超预算单价检查", nullptr, disable);
    add("237-3", "超申请数量检查", nullptr, disable);
    add("237-4", "强制控制", nullptr, disable);
    add("237-5", "审核控制", nullptr, disable);
    add("237-6", "单价不允许为0", nullptr, disable);
    add("237-7", "材料明细重复", nullptr, disable);
    document::AddFigureRight(rights, m_module, document::TFigure::Price, LineGrid(), plcPrice);
    document::AddFigureRight(rights, m_module, document::TFigure::Amount, LineGrid(), plcAmount);
    // a double click on an attachment shows it in the picture viewer
    rights.AddRight(QStringLiteral("239-4"), QStringLiteral("附件图片浏览"), nullptr, disable);
}

// Direction 0 writes the controls into the record, and any other value shows the record in the
// controls. A record of another class, or none, is ignored. Only the fields the base does not get
// from BuildHeader are moved here.
void TPurchasePlanForm::ExchangeOwnHeader(int direction, db::TIoObject *record)
{
    auto *h = qobject_cast<TPurChasePlan *>(record);
    if (!h)
        return;
    if (direction == 0) {
        // the attachment list is the attachment commands' (never written from here)
        h->OperatorDate = dtDate->date().startOfDay();
        // Only the day counts: the time is cut to the start of the day, so 14:30 in a loaded
        // record becomes 00:00 once it is written back.
        h->ArrivalDate = dtArrival->date().startOfDay();
        h->SetArrivalRemind(chkArrivalRemind->isChecked());
        return;
    }
    // QDateEdit always holds a date, so a record without one is shown as today.
    dtDate->setDate(h->OperatorDate.isValid() ? h->OperatorDate.date() : QDate::currentDate());
    dtArrival->setDate(h->ArrivalDate.isValid() ? h->ArrivalDate.date() : QDate::currentDate());
    chkArrivalRemind->setChecked(h->GetArrivalRemind());
}

void TPurchasePlanForm::ClearOwnHeader()
{
    // 到货提醒 keeps the state of the plan shown before
    dtDate->setDate(QDate::currentDate());
    dtArrival->setDate(QDate::currentDate());
}

// The reminder box is created directly and not by one of the base's helpers, so it is switched
// here along with the rest.
void TPurchasePlanForm::EnableHeader(bool enabled)
{
    TPurchaseDocForm::EnableHeader(enabled);
    chkArrivalRemind->setEnabled(enabled);
}

bool TPurchasePlanForm::CheckDocument()
{
    // the lines' rules are the manager's save
    return CheckNumberAndHandler(QStringLiteral("请选择经办人！"));
}

// Values are read from the controls and not from the record, so the printout shows what is on the
// screen, including edits not yet saved. The approval text is looked up with the same trimmed
// number that is printed; without a manager the lookup gets a null database operator.
QList<QPair<QString, QString>> TPurchasePlanForm::PrintVariables()
{
    const QString number = edtPlanNo->text().trimmed();
    QList<QPair<QString, QString>> v = {
        {QStringLiteral("采购单号"), number},
        {QStringLiteral("原始单号"), edtOrgNo->text().trimmed()},
        {QStringLiteral("采购单名称"), edtPlanName->text().trimmed()},
        {QStringLiteral("编制日期"), dtDate->date().toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("到货日期"), dtArrival->date().toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("备注"), memRemark->toPlainText().trimmed()},
        {QStringLiteral("经办人"), edtHandled->text().trimmed()},
    };
    v << ProjectPrintVariables()
      << qMakePair(QStringLiteral("审批信息"), GetAuditInfoText(DocModuleRow(m_module).ApprovalId(), number,
                                                                DocManager() ? DocManager()->DbOp() : nullptr))
      << qMakePair(QStringLiteral("制单员"), DocumentMaker());
    return v;
}

void TPurchasePlanForm::PickLineSupplier()
{
    // The picker opens only with a plan manager, a status other than esNone, a focused line and a
    // workspace. FillSupplier checks for editing once more before it changes a cell.
    auto *man = qobject_cast<TPurchasePlanMan *>(DocManager());
    if (!man || m_status == shell::esNone || !LineGrid()->focusedNode() || !Workspace())
        return;
    QString id, name;
    if (!Workspace()->PickSupplier(id, name))
        return;
    // The question comes after a supplier is chosen, so a cancelled picker asks nothing. Any
    // answer but yes fills the focused line only. The picked id is not used, as the line is given
    // the supplier's name.
    man->FillSupplier(name, AskBox(QStringLiteral("是否填写到全部明细？")) == mrYes);
}

} // namespace senvara::purchase
