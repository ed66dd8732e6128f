#include "stock/transfer/AllocationMatForm.h"

#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "document/FigureRights.h"
#include "ledger/StockPickers.h"
#include "platform/core/EditEntry.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "shell/DocumentMan.h"
#include "stock/out/StockListCommand.h"
#include "stock/transfer/AllocationMatMan.h"
#include "stock/transfer/StockFormParts.h"
#include "stock/transfer/StockLineChecks.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/FieldLimits.h"
#include "toolkit/GridRows.h"

#include <QAction>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace senvara::platform;
using namespace senvara::document;
using namespace senvara::toolkit;

namespace senvara::transfer {

TAllocationMatForm::TAllocationMatForm(TTransferDirection direction, QWidget *parent)
    : TDocModuleForm(direction == TTransferDirection::Out ? TDocModule::TransferOut : TDocModule::TransferIn, parent),
      m_direction(direction)
{
    setObjectName(IsOutForm() ? QStringLiteral("AllocationMatForm") : QStringLiteral("AllocationMatInForm"));
    BuildForm();
    setWindowTitle(QStringLiteral("材料调拨"));
    SetPanelCaptions(this, HeaderPanel(), DocModuleRow(m_module).ModuleCaption() + QStringLiteral("列表"),
                     IsOutForm() ? QStringLiteral("调出单列表") : QStringLiteral("调入单列表"),
                     IsOutForm() ? QStringLiteral("材料调出") : QStringLiteral("材料调入"));
}

TAllocationMatMan *TAllocationMatForm::TransferManager() const
{
    return qobject_cast<TAllocationMatMan *>(DocManager());
}

QString TAllocationMatForm::DocNo() const
{
    return edtNo ? edtNo->text() : QString();
}

QList<TDocCommand> TAllocationMatForm::Commands() const
{
    using P = TDocCommandPlace;
    using S = TDocCommandState;
    QList<TDocCommand> commands;
    for (const TDocCommand &c : StandardDocCommands()) {
        if (QLatin1String(c.id) == QLatin1String("copynew"))
            continue;
        commands << c;
        if (QLatin1String(c.id) == QLatin1String("unaudit") && m_direction == TTransferDirection::In)
            commands << TDocCommand{"confirm", "确认接收", "", P::Header, S::BrowseOnDoc};
    }
    if (m_direction == TTransferDirection::Out)
        out::AddStockListCommand(commands);
    if (m_direction == TTransferDirection::Out)
        commands << TDocCommand{"rebuild", "同步生成调入单", "", P::ListPopup, S::Browse};
    return commands;
}

void TAllocationMatForm::SetManager(shell::TWorkspaceManager *manager)
{
    TDocModuleForm::SetManager(manager);
    if (QAction *rebuild = Command(QStringLiteral("rebuild")))
        rebuild->setVisible(IsDebugLogOn());
}

// ---- layout --------------------------------------------------------------------------------------------------

void TAllocationMatForm::BuildHeader(QGridLayout *layout)
{
    QWidget *panel = layout->parentWidget();
    const bool out = IsOutForm();
    auto label = [&](const QString &text, int row, int col) {
        layout->addWidget(new QLabel(text, panel), row, col, Qt::AlignRight | Qt::AlignVCenter);
    };
    QWidget *handled =
        MakeHeaderBoxes(this, panel, "edtNo", edtNo, edtOrgNo, edtName, dtDate, edtRemark, edtHandled, btnHandled);
    QWidget *outProject = EditWithButton(panel, edtOutProject, btnOutProject);
    QWidget *inProject = EditWithButton(panel, edtInProject, btnInProject);
    QWidget *outLib = EditWithButton(panel, edtOutLib, btnOutLib);
    QWidget *inLib = EditWithButton(panel, edtInLib, btnInLib);
    platform::MakePickerField(edtOutProject, btnOutProject);
    platform::MakePickerField(edtInProject, btnInProject);

    label(out ? QStringLiteral("调出单号*：") : QStringLiteral("调入单号*："), 0, 0);
    layout->addWidget(edtNo, 0, 1);
    label(QStringLiteral("经 办 人*："), 0, 2);
    layout->addWidget(handled, 0, 3);
    label(out ? QStringLiteral("调出日期*：") : QStringLiteral("调入日期*："), 0, 4);
    layout->addWidget(dtDate, 0, 5);
    label(QStringLiteral("原始单号 ："), 1, 0);
    layout->addWidget(edtOrgNo, 1, 1);
    label(QStringLiteral("单据名称*："), 1, 2);
    layout->addWidget(edtName, 1, 3);
    label(QStringLiteral("备    注："), 1, 4);
    layout->addWidget(edtRemark, 1, 5);
    label(QStringLiteral("调出工程*："), 2, 0);
    layout->addWidget(outProject, 2, 1);
    label(QStringLiteral("调入工程*："), 2, 2);
    layout->addWidget(inProject, 2, 3);
    rbDepot = new QRadioButton(QStringLiteral("仓库与仓库之间的调拨"), panel);
    rbProject = new QRadioButton(QStringLiteral("工程与工程之间的调拨"), panel);
    rbProject->setChecked(true);
    auto *kinds = new QWidget(panel);
    auto *kindRow = new QHBoxLayout(kinds);
    kindRow->setContentsMargins(0, 0, 0, 0);
    kindRow->addWidget(rbDepot);
    kindRow->addWidget(rbProject);
    layout->addWidget(kinds, 2, 4, 1, 2);
    label(QStringLiteral("调出仓号*："), 3, 0);
    layout->addWidget(outLib, 3, 1);
    label(QStringLiteral("调入仓号*："), 3, 2);
    layout->addWidget(inLib, 3, 3);
    for (int c : {1, 3, 5})
        layout->setColumnStretch(c, 1);

    auto pickProject = [this](bool outSide) {
        GuardUi([&] {
            organisation::TProjectInfo *project = nullptr;
            if (!Workspace() || !Workspace()->ShowProjectPicker(project, true) || !project)
                return;
            if (outSide)
                SetOutProject(project->ProNo, project->Name, project->LibNo);
            else
                SetInProject(project->ProNo, project->Name, project->LibNo);
        });
    };
    connect(btnOutProject, &QPushButton::clicked, this, [pickProject] { pickProject(true); });
    connect(btnInProject, &QPushButton::clicked, this, [pickProject] { pickProject(false); });
    // the depot of this side fills the lines; the other side's depot only its edit
    connect(btnOutLib, &QPushButton::clicked, this, [this] { PickDepotInto(edtOutLib, IsOutForm()); });
    connect(btnInLib, &QPushButton::clicked, this, [this] { PickDepotInto(edtInLib, !IsOutForm()); });
    // typed texts fit their columns
    toolkit::LimitToColumns(TAllocation::staticMetaObject, {{edtOrgNo, QStringLiteral("OrgRecNo")},
                                                            {edtName, QStringLiteral("RecName")},
                                                            {edtHandled, QStringLiteral("Handled")},
                                                            {edtRemark, QStringLiteral("Remark")},
                                                            {edtOutLib, QStringLiteral("OutLibNo")},
                                                            {edtInLib, QStringLiteral("InLibNo")}});
}

void TAllocationMatForm::BuildLineColumns(TdxTreeList *grid)
{
    BuildStockLineGrid(
        grid, AllocationLineColumns(), alcColumnCount, [this] { Run(QStringLiteral("guide")); },
        [this] { PickLineDepot(); });
    // an in-document gives its lines its own batch
    grid->column(alcBatchNo)->setReadOnly(!IsOutForm());
}

void TAllocationMatForm::BuildListColumns(TdxTreeList *grid)
{
    const bool out = IsOutForm();
    grid->addColumn(QStringLiteral("状态"))->setVisible(false);
    grid->addColumn(out ? QStringLiteral("调出单号") : QStringLiteral("调入单号"));
    grid->addColumn(QStringLiteral("单据名称"));
    grid->addColumn(out ? QStringLiteral("调入工程") : QStringLiteral("调出工程"));
    grid->addColumn(out ? QStringLiteral("调入单号") : QStringLiteral("调出单号"));
    TdxTreeListColumn *confirmed = grid->addColumn(QStringLiteral("是否确认"), TdxColumnKind::Check);
    grid->addColumn(QStringLiteral("时间"));
    grid->addColumn(QStringLiteral("原始单号"));
    if (!out)
        confirmed->OnToggleClick = [this](TdxTreeList *, TdxTreeListNode *node, int) { ToggleConfirmed(node); };
    else
        confirmed->setReadOnly(true);
}

void TAllocationMatForm::RegisterRights(organisation::TRightsControlList &rights)
{
    const bool out = IsOutForm();
    auto code = [out](int n) { return QString::number(out ? 290 + n : 300 + n); };
    AddCommandRights(rights, out ? QStringLiteral("29") : QStringLiteral("30"),
                     out ? QStringLiteral("材料调拨出库") : QStringLiteral("材料调拨入库"));
    // 确认接收 is guarded by no right of its own: whoever works in the transfer-in tab confirms receipts
    rights.AddRight(code(7) + QStringLiteral("-1"), QStringLiteral("审核控制"), nullptr, QString());
    document::AddFigureRight(rights, m_module, document::TFigure::Price, LineGrid(), alcPrice);
    document::AddFigureRight(rights, m_module, document::TFigure::Amount, LineGrid(), alcAmount);
    if (out)
        rights.AddRight(TAllocationMatMan::RebuildRight(), QStringLiteral("同步生成调入单"),
                        Command(QStringLiteral("rebuild")), QString());
}

// ---- header --------------------------------------------------------------------------------------------------

void TAllocationMatForm::SetOutProject(const QString &proNo, const QString &name, const QString &libNo)
{
    m_outProNo = proNo;
    edtOutProject->setText(name);
    edtOutLib->setText(libNo);
    if (IsOutForm() && DocManager())
        DocManager()->SetDefaultDepot(libNo);
}

void TAllocationMatForm::SetInProject(const QString &proNo, const QString &name, const QString &libNo)
{
    m_inProNo = proNo;
    edtInProject->setText(name);
    edtInLib->setText(libNo);
    if (!IsOutForm() && DocManager())
        DocManager()->SetDefaultDepot(libNo);
}

bool TAllocationMatForm::ExchangeHeader(int direction, db::TIoObject *record)
{
    auto *h = qobject_cast<TAllocation *>(record);
    if (!h)
        return false;
    if (direction == 0) {
        h->AllocationNo = edtNo->text().trimmed();
        h->OrgRecNo = edtOrgNo->text().trimmed();
        h->RecName = edtName->text().trimmed();
        h->Handled = edtHandled->text().trimmed();
        h->AllocationDate = dtDate->date().startOfDay();
        h->Remark = edtRemark->text();
        h->Kind = rbDepot->isChecked() ? int(TTransferKind::DepotToDepot) : int(TTransferKind::ProjectToProject);
        h->OutProjectNo = m_outProNo;
        h->InProjectNo = m_inProNo;
        h->OutLibNo = edtOutLib->text().trimmed();
        h->InLibNo = edtInLib->text().trimmed();
        return true;
    }
    TAllocationMatMan *man = TransferManager();
    edtNo->setText(h->AllocationNo);
    edtOrgNo->setText(h->OrgRecNo);
    edtName->setText(h->RecName);
    edtHandled->setText(h->Handled);
    dtDate->setDate(h->AllocationDate.isValid() ? h->AllocationDate.date() : QDate::currentDate());
    edtRemark->setText(h->Remark);
    const bool depotKind = h->Kind == int(TTransferKind::DepotToDepot);
    {
        const QSignalBlocker b1(rbDepot), b2(rbProject);
        rbDepot->setChecked(depotKind);
        rbProject->setChecked(!depotKind);
    }
    // an older depot-to-depot document keeps the projects it names: an altered one is saved with them
    m_outProNo = h->OutProjectNo;
    m_inProNo = h->InProjectNo;
    edtOutProject->setText(man ? man->ProjectName(h->OutProjectNo) : QString());
    edtInProject->setText(man ? man->ProjectName(h->InProjectNo) : QString());
    edtOutLib->setText(h->OutLibNo);
    edtInLib->setText(h->InLibNo);
    if (QAction *confirm = Command(QStringLiteral("confirm")))
        // the right is checked again by the manager; without it the command stays disabled
        confirm->setEnabled(m_status == shell::esNone && !h->Received() && !h->Refused() &&
                            organisation::RightsAllowEnabling(confirm));
    if (DocManager())
        DocManager()->LoadLines(h->AllocationNo);
    return true;
}

void TAllocationMatForm::ClearHeader()
{
    for (QLineEdit *e :
         {edtNo, edtOrgNo, edtName, edtHandled, edtRemark, edtOutProject, edtInProject, edtOutLib, edtInLib})
        e->clear();
    dtDate->setDate(QDate::currentDate());
    m_outProNo.clear();
    m_inProNo.clear();
}

void TAllocationMatForm::SetDocNo(const QString &number)
{
    edtNo->setText(number);
    edtOrgNo->setText(number);
}

void TAllocationMatForm::UseProjectKind()
{
    const QSignalBlocker b1(rbDepot), b2(rbProject);
    rbDepot->setChecked(false);
    rbProject->setChecked(true);
    // the own side of a transfer is the open project
    organisation::TProjectInfo *project = DocManager() ? DocManager()->Project() : nullptr;
    if (!project)
        return;
    if (IsOutForm() && m_outProNo.isEmpty())
        SetOutProject(project->ProNo, project->Name, edtOutLib->text().isEmpty() ? project->LibNo : edtOutLib->text());
    if (!IsOutForm() && m_inProNo.isEmpty())
        SetInProject(project->ProNo, project->Name, edtInLib->text().isEmpty() ? project->LibNo : edtInLib->text());
}

void TAllocationMatForm::EnableHeader(bool enabled)
{
    TDocModuleForm::EnableHeader(enabled);
    for (QPushButton *b : {btnHandled, btnOutProject, btnInProject, btnOutLib, btnInLib})
        b->setEnabled(enabled);
    // every new or altered document is a transfer between projects; the own side is the open project, the other
    // side's project is picked (the receiver on a transfer-out, the sender on a transfer-in entered here)
    rbDepot->setEnabled(false);
    rbProject->setEnabled(enabled);
    btnOutProject->setEnabled(enabled && !IsOutForm());
    btnInProject->setEnabled(enabled && IsOutForm());
    if (enabled)
        UseProjectKind();
}

void TAllocationMatForm::StartNewDocument(const QString &)
{
    m_outProNo.clear();
    m_inProNo.clear();
    UseProjectKind();
    if (DocManager())
        edtHandled->setText(DocManager()->UserName());
}

void TAllocationMatForm::PickDepotInto(QLineEdit *edit, bool fillLines)
{
    GuardUi([&] {
        if (PickHeaderDepot(Workspace(), edit, LineGrid(), alcLibNo, fillLines) && fillLines && DocManager())
            DocManager()->SetDefaultDepot(edit->text());
    });
}

void TAllocationMatForm::PickLineDepot()
{
    GuardUi([&] {
        if (m_status != shell::esNone)
            PickDepotIntoLine(alcLibNo);
    });
}

// ---- checks and commands -------------------------------------------------------------------------------------

bool TAllocationMatForm::CheckDocument()
{
    auto hint = [](const char *text) {
        HintBox(QString::fromUtf8(text));
        return false;
    };
    if (edtNo->text().trimmed().isEmpty())
        return hint("单据编号有误，请取消此单据重新增加！");
    if (edtHandled->text().trimmed().isEmpty())
        return hint("请选择经办人！");
    if (dtDate->text().trimmed().isEmpty())
        return hint("请选择调拨时间! ");
    if (m_outProNo.isEmpty() || edtOutProject->text().trimmed().isEmpty())
        return hint("请选择调出工程！");
    if (edtOutLib->text().trimmed().isEmpty())
        return hint("请选择调出工程对应的仓库！");
    if (m_inProNo.isEmpty() || edtInProject->text().trimmed().isEmpty())
        return hint("请选择调入工程！");
    if (edtInLib->text().trimmed().isEmpty())
        return hint("请选择调入工程对应的仓库！");
    // the lines' rules (and the sender's batch check and split) are the manager's save
    return true;
}

void TAllocationMatForm::ShowAuditState()
{
    TDocModuleForm::ShowAuditState();
    auto *h = DocManager() ? qobject_cast<TAllocation *>(DocManager()->FocusedHeader()) : nullptr;
    if (QAction *confirm = Command(QStringLiteral("confirm")))
        confirm->setEnabled(m_status == shell::esNone && h && !h->Received() && !h->Refused() &&
                            organisation::RightsAllowEnabling(confirm));
}

void TAllocationMatForm::ToggleConfirmed(TdxTreeListNode *node)
{
    GuardUi([&] {
        auto *h = node ? qobject_cast<TAllocation *>(node->record()) : nullptr;
        TAllocationMatMan *man = TransferManager();
        if (!h || !man || m_status != shell::esNone || !h->Received())
            return;
        if (AskBox(QStringLiteral("取消，”确认接收“？")) != mrYes)
            return;
        LineGrid()->setFocusedNode(nullptr);
        DocumentGrid()->setFocusedNode(node);
        man->ClearConfirmation();
        ShowAuditState();
    });
}

void TAllocationMatForm::CheckBeforeAlter()
{
    TAllocationMatMan *man = TransferManager();
    if (man && !man->IsOutManager() && man->AlterGuard().id == TAllocationMatMan::kReceivedAlter) {
        // Yes takes the receipt back (and its booking); a second 修改单据 goes on
        if (AskBox(TAllocationMatMan::ReceivedAlterQuestion()) == mrYes) {
            man->ClearConfirmation();
            ShowAuditState();
        }
        Abort();
    }
    TDocModuleForm::CheckBeforeAlter();
}

bool TAllocationMatForm::RunCommand(const QString &id)
{
    TAllocationMatMan *man = TransferManager();
    if (!man)
        return false;
    if (id == QLatin1String("confirm")) {
        if (man->ConfirmReceipt()) {
            auto *h = qobject_cast<TAllocation *>(man->FocusedHeader());
            HintBox(h && h->Refused() ? QStringLiteral("已拒绝接收，材料已退回调出方！")
                                      : QStringLiteral("接收成功！"));
        }
        ShowAuditState();
        return true;
    }
    if (out::IsStockListCommand(id)) {
        out::ShowStockList(man);
        return true;
    }
    if (id == QLatin1String("audit")) {
        // a completed approval of either side of the pair says so
        if (man->AuditDocument()) {
            ShowAuditState();
            if (man->FocusedHeader() && man->FocusedHeader()->Value(QStringLiteral("AUDITSTATUS")).toInt() == 2)
                HintBox(QStringLiteral("修改库存成功！"));
        }
        return true;
    }
    if (id == QLatin1String("rebuild")) {
        QAction *a = Command(id);
        a->setEnabled(false);
        man->RebuildInDocuments();
        a->setEnabled(true);
        ReloadModule();
        return true;
    }
    return false;
}

QList<QPair<QString, QString>> TAllocationMatForm::PrintVariables()
{
    TAllocationMatMan *man = TransferManager();
    const bool out = IsOutForm();
    auto depotName = [this](const QString &libNo) { return Workspace() ? Workspace()->DepotName(libNo) : libNo; };
    return {
        {out ? QStringLiteral("调出单号") : QStringLiteral("调入单号"), edtNo->text()},
        {QStringLiteral("原始单号"), edtOrgNo->text()},
        {QStringLiteral("单据名称"), edtName->text()},
        {QStringLiteral("经办人"), edtHandled->text()},
        {out ? QStringLiteral("调出日期") : QStringLiteral("调入日期"),
         dtDate->date().toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("备注"), edtRemark->text()},
        {QStringLiteral("调拨类型"),
         rbDepot->isChecked() ? QStringLiteral("仓库与仓库") : QStringLiteral("工程与工程")},
        {QStringLiteral("调出工程"), man ? man->ProjectName(m_outProNo) : QString()},
        {QStringLiteral("调入工程"), man ? man->ProjectName(m_inProNo) : QString()},
        {QStringLiteral("调出仓号"), depotName(edtOutLib->text().trimmed())},
        {QStringLiteral("调入仓号"), depotName(edtInLib->text().trimmed())},
        {QStringLiteral("审批信息"),
         GetAuditInfoText(DocModuleRow(m_module).ApprovalId(), edtNo->text().trimmed(), man ? man->DbOp() : nullptr)},
        {QStringLiteral("制单员"), DocumentMaker()},
    };
}

} // namespace senvara::transfer
