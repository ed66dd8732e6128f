/*
 * Builds the requisition window on the shared document form and adds what only a requisition
 * needs. The constructor starts BuildForm, and the overrides supply the header edits, the line and
 * list columns and the rights. At run time RunCommand takes the Excel import and the two prints
 * and returns false for other ids, while the place button of a line opens a picker. The lines'
 * rules and the storage stay with the requisition manager, reached through DocManager(), which may
 * be null and is tested before use. Both prints share one variable list, and m_printingA4 tells
 * them apart.
 */
#include "purchase/PurchaseRequisitionForm.h"

#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "purchase/PurchaseRequisitionMan.h"
#include "purchase/PurchaseRequisitionTables.h"
#include "shell/DocumentMan.h"
#include "stock/transfer/StockFormParts.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/FieldLimits.h"
#include "toolkit/SmallDialogs.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace senvara::platform;
using namespace senvara::document;
using namespace senvara::toolkit;

namespace senvara::purchase {

TPurchaseRequisitionForm::TPurchaseRequisitionForm(QWidget *parent)
    : TPurchaseDocForm(TDocModule::PurchaseRequisition, parent)
{
    setObjectName(QStringLiteral("PurchaseRequisitionForm"));
    // Called from this constructor because a virtual call made while a base constructor runs would
    // not reach this class's overrides, such as BuildHeader.
    BuildForm();
    transfer::SetPanelCaptions(this, HeaderPanel(), DocModuleRow(m_module).ModuleCaption() + QStringLiteral("列表"),
                               QStringLiteral("申请采购单列表"), QStringLiteral("申请采购"));
    SetLinePopup({{QStringLiteral("增加材料"), QStringLiteral("addline")},
                  {QStringLiteral("删除材料"), QStringLiteral("delline")}});
}

void TPurchaseRequisitionForm::BuildHeader(QGridLayout *layout)
{
    edtRecNo = NewHeaderEdit("edtRecNo");
    edtOrgRecNo = NewHeaderEdit();
    edtRecName = NewHeaderEdit();
    mmoRemark = NewRemarkEdit();
    QWidget *handled = transfer::EditWithButton(HeaderPanel(), edtHandled, btnHandled);
    PlaceHeaderFields(layout, {{"申请单号*：", edtRecNo, 0, 1},
                               {"经 办 人*：", handled, 0, 3},
                               {"原始单号：", edtOrgRecNo, 0, 5},
                               {"单据名称*：", edtRecName, 1, 1, 5},
                               {"备    注：", mmoRemark, 2, 1, 5}});
    SetHeaderControls(edtRecNo, edtOrgRecNo, edtHandled, btnHandled, mmoRemark);
    SetHeaderColumns(TPurchaseRequisition::staticMetaObject, "RecNo",
                     {{edtRecName, "RecName"}, {edtOrgRecNo, "OrgRecNo"}, {edtHandled, "Handled"}});
}

void TPurchaseRequisitionForm::BuildLineColumns(TdxTreeList *grid)
{
    // The index is both the caption's place and the TRequisitionLineColumn value, so captions and
    // enum must change together. An enum value added without a caption would leave a null pointer
    // at the end of the array.
    const char *captions[rlcColumnCount] = {"DetailID", "RESID", "序号", "材料编号", "材料名称", "规格", "单位",
                                            "材料类别", "品牌",  "数量", "使用部位", "使用时间", "备注", "Flag"};
    for (int i = 0; i < rlcColumnCount; ++i) {
        // The two Button columns (3 and 10) get their handlers after the loop; a column not named
        // here is plain text.
        const TdxColumnKind kind = i == rlcResNo || i == rlcLocation ? TdxColumnKind::Button
                                   : i == rlcQty                     ? TdxColumnKind::Currency
                                   : i == rlcUseDate                 ? TdxColumnKind::Date
                                                                     : TdxColumnKind::Text;
        TdxTreeListColumn *col = grid->addColumn(QString::fromUtf8(captions[i]), kind);
        if (i == rlcQty)
            col->setDecimalPlaces(3); // until the module's decimal places are applied
        // The ids and the flag are hidden cells that only code writes. The sequence number is
        // shown but locked, since it follows the row order.
        col->setReadOnly(i == rlcSeq || i == rlcLineID || i == rlcResID || i == rlcFlag);
        col->setVisible(i != rlcLineID && i != rlcResID && i != rlcFlag);
    }
    grid->column(rlcResNo)->OnButtonClick = [this](TdxTreeList *, TdxTreeListNode *, int) {
        Run(QStringLiteral("guide"));
    };
    grid->column(rlcLocation)->OnButtonClick = [this](TdxTreeList *, TdxTreeListNode *, int) {
        GuardUi([&] { PickPlaceOfUse(); });
    };
}

void TPurchaseRequisitionForm::BuildListColumns(TdxTreeList *grid)
{
    // The hidden state column keeps index 0, so the visible ones land on rllNo = 1 to rllOrgNo =
    // 5. The order here must stay that of TRequisitionListColumn.
    grid->addColumn(QStringLiteral("状态"))->setVisible(false);
    grid->addColumn(QStringLiteral("申请单号"));
    grid->addColumn(QStringLiteral("单据名称"));
    grid->addColumn(QStringLiteral("申请人"));
    grid->addColumn(QStringLiteral("日期"));
    grid->addColumn(QStringLiteral("原始单号"));
}

void TPurchaseRequisitionForm::RegisterRights(organisation::TRightsControlList &rights)
{
    const QString disable;
    AddCommandRights(rights, QStringLiteral("22"), QStringLiteral("申请采购"), true);
    // These four rights are tied to no action (nullptr). They take effect where code asks for them
    // by number, as PrintNeedsApproval does with "227-3".
    rights.AddRight(QStringLiteral("227-1"), QStringLiteral("超预算检查"), nullptr, disable);
    rights.AddRight(QStringLiteral("227-2"), QStringLiteral("强制控制"), nullptr, disable);
    rights.AddRight(QStringLiteral("227-3"), QStringLiteral("审核控制"), nullptr, disable);
    rights.AddRight(QStringLiteral("227-4"), QStringLiteral("材料明细重复"), nullptr, disable);
}

bool TPurchaseRequisitionForm::CheckDocument()
{
    // the lines' rules are the manager's save
    return CheckFilled({{edtRecNo->text(), QStringLiteral("单据编号有误，请取消此单据重新增加！")}});
}

bool TPurchaseRequisitionForm::PrintNeedsApproval() const
{
    return DocManager() && DocManager()->HoldsRight(QStringLiteral("227-3"));
}

QList<QPair<QString, QString>> TPurchaseRequisitionForm::PrintVariables()
{
    const QString number = edtRecNo->text().trimmed();
    // The other texts come from the edits and so match the screen. The compile date and the
    // compiler have no edit, so they are read from the focused header and stay blank without one.
    auto *h = DocManager() ? qobject_cast<TPurchaseRequisition *>(DocManager()->FocusedHeader()) : nullptr;
    QList<QPair<QString, QString>> v = {
        {QStringLiteral("申请单号"), number},
        {QStringLiteral("原始单号"), edtOrgRecNo->text().trimmed()},
        {QStringLiteral("单据名称"), edtRecName->text().trimmed()},
        {QStringLiteral("经办人"), edtHandled->text().trimmed()},
        {QStringLiteral("备注"), mmoRemark->toPlainText().trimmed()},
        {QStringLiteral("编制时间"),
         h && h->EditDate.isValid() ? h->EditDate.toString(QStringLiteral("yyyy-MM-dd")) : QString()},
    };
    // Set by RunCommand only around the A4 print, so the three-part form gets no such variable at
    // all, not a blank one.
    if (m_printingA4)
        v << qMakePair(QStringLiteral("编制人"), h ? h->OpUser.trimmed() : QString());
    v << ProjectPrintVariables()
      << qMakePair(QStringLiteral("审批信息"), GetAuditInfoText(DocModuleRow(m_module).ApprovalId(), number,
                                                                DocManager() ? DocManager()->DbOp() : nullptr));
    return v;
}

void TPurchaseRequisitionForm::PickPlaceOfUse()
{
    // A place can be picked only with a requisition manager, a focused line and a document being
    // edited; otherwise the button does nothing.
    auto *man = qobject_cast<TPurchaseRequisitionMan *>(DocManager());
    TdxTreeListNode *node = LineGrid()->focusedNode();
    if (!man || !node || m_status == shell::esNone)
        return;
    QString place;
    // A cancelled choice leaves here before the question, with no cell changed.
    if (!ChooseFromDataSet(man->OpenPlacesOfUse(), place, this))
        return;
    // Only Yes fills the whole grid. The focused line is written after the loop in either case, so
    // with Yes it merely gets the same place twice.
    if (AskBox(QStringLiteral("是否填写到全部明细？")) == mrYes)
        for (int i = 0; i < LineGrid()->count(); ++i)
            LineGrid()->item(i)->setValue(rlcLocation, place);
    node->setValue(rlcLocation, place);
}

// Returns true for an id dealt with here, even when a missing manager meant nothing was imported,
// and false for one this class does not know.
bool TPurchaseRequisitionForm::RunCommand(const QString &id)
{
    auto *man = qobject_cast<TPurchaseRequisitionMan *>(DocManager());
    if (id == QLatin1String("importexcel")) {
        // a requisition sheet carries the place and the date of use
        if (man)
            man->ImportRequisitionLines();
        return true;
    }
    // both prints refuse an unapproved requisition for the holders of "227-3"; only A4 names who compiled it
    if (id == QLatin1String("print4") || id == QLatin1String("print3")) {
        // The flag must be set before PrintDocument, because PrintVariables reads it, and cleared
        // afterwards so that a later three-part print does not name the compiler.
        m_printingA4 = id == QLatin1String("print4");
        const TDocModuleRow &row = DocModuleRow(m_module);
        PrintDocument(m_printingA4 ? row.printA4 : row.print3, PrintNeedsApproval());
        m_printingA4 = false;
        return true;
    }
    return false;
}

} // namespace senvara::purchase
