/*
 * Lets the user list, add, edit, delete and save the watched materials of one project in a single
 * grid. The manager reads and writes through the grid it is given, while the form keeps the
 * project number, the search texts and m_editing. Typed cells and added materials raise that flag,
 * a successful save or a reload of the module lowers it, and CanCloseModule asks the user when it
 * is up. The material library and the budget picker both deliver through AddMaterials, which, like
 * LoadRows, first ensures the tables the figures are read from.
 */
#include "purchase/ResQtyMonitorForm.h"

#include "basedata/materials/MatManForm.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "document/DocModuleMan.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "purchase/RequisitionSummary.h"
#include "purchase/ResQtyMonitorMan.h"
#include "shell/DocumentMan.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/GridSetup.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::purchase {

namespace {

QString Title()
{
    return QStringLiteral("材料监控设置");
}

// The document tables the figures are read from, made first where the program never opened them.
void EnsureSourceTables(shell::TDocumentMan &workspace)
{
    // The cast skips an id whose manager is absent or of another class. Contracts and transfers
    // are not in this list, unlike the one in EnsureQueryTables, so a new figure drawn from either
    // needs its id added here.
    for (shell::TManagerId id :
         {shell::TManagerId::BudgetPlan, shell::TManagerId::PurchaseRequisition, shell::TManagerId::PurchasePlan,
          shell::TManagerId::MatStorage, shell::TManagerId::CollarMat})
        if (auto *man = qobject_cast<document::TDocModuleMan *>(workspace.Manager(id))) {
            man->CreateHeaderTable()->EnsureSchema();
            man->CreateLineTable()->EnsureSchema();
        }
}

} // namespace

TResQtyMonitorForm::TResQtyMonitorForm(QWidget *parent) : TModuleForm(parent)
{
    setObjectName(QStringLiteral("ResQtyMonitorForm"));
    setWindowTitle(Title());
    // The manager starts without a database; SetWorkspace supplies it, and the first rows come
    // with ReloadModule, not with construction.
    m_man = new TResQtyMonitorMan(nullptr, this);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(Title(), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);

    tbTools = new QToolBar(this);
    tbTools->setAutoFillBackground(true);
    QPalette tp = tbTools->palette();
    tp.setColor(QPalette::Window, OddRowColor());
    tbTools->setPalette(tp);
    btnResDirect = tbTools->addAction(QStringLiteral("材料指引"));
    btnResDirect->setObjectName(QStringLiteral("btnResDirect"));
    btnBudgetRes = tbTools->addAction(QStringLiteral("预算材料"));
    btnBudgetRes->setObjectName(QStringLiteral("btnBudgetRes"));
    btnDelete = tbTools->addAction(QStringLiteral("删除"));
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnSave = tbTools->addAction(QStringLiteral("保存"));
    btnSave->setObjectName(QStringLiteral("btnSave"));
    layout->addWidget(tbTools);

    auto *criteria = new QWidget(this);
    auto *g = new QGridLayout(criteria);
    g->setContentsMargins(0, 0, 0, 0);
    edtProName = new QLineEdit(criteria);
    edtProName->setObjectName(QStringLiteral("edtProName"));
    btnProName = new QPushButton(QStringLiteral("..."), criteria);
    btnProName->setObjectName(QStringLiteral("btnProName"));
    btnProName->setFixedWidth(28);
    edtResName = new QLineEdit(criteria);
    edtResName->setObjectName(QStringLiteral("edtResName"));
    edtResType = new QLineEdit(criteria);
    edtResType->setObjectName(QStringLiteral("edtResType"));
    edtResNo = new QLineEdit(criteria);
    edtResNo->setObjectName(QStringLiteral("edtResNo"));
    btnSearch = new QPushButton(QStringLiteral("查询"), criteria);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnExport = new QPushButton(QStringLiteral("导出Excel"), criteria);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    auto *project = new QHBoxLayout;
    project->setSpacing(0);
    project->addWidget(edtProName, 1);
    project->addWidget(btnProName);
    g->addWidget(new QLabel(QStringLiteral("项目名称："), criteria), 0, 0);
    g->addLayout(project, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("材料名称："), criteria), 0, 2);
    g->addWidget(edtResName, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("材料类别："), criteria), 0, 4);
    g->addWidget(edtResType, 0, 5);
    g->addWidget(new QLabel(QStringLiteral("材料编号："), criteria), 0, 6);
    g->addWidget(edtResNo, 0, 7);
    g->addWidget(btnSearch, 0, 8);
    g->addWidget(btnExport, 0, 9);
    for (int c : {1, 3, 5, 7})
        g->setColumnStretch(c, 1);
    layout->addWidget(criteria);

    tlResView = new TdxTreeListView(this);
    tlResView->setObjectName(QStringLiteral("tlRes"));
    tlRes = tlResView->grid();
    // BuildGrid uses both tlResView and tlRes, so they are set before it, and the manager gets the
    // grid only once its columns exist.
    BuildGrid();
    layout->addWidget(tlResView, 1);
    m_man->SetGrid(tlRes);

    // a project typed by hand is no project chosen
    connect(edtProName, &QLineEdit::textEdited, this, [this] { m_proNo.clear(); });
    connect(btnProName, &QPushButton::clicked, this, Guarded([this] { PickProject(); }));
    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { LoadRows(); }));
    for (QLineEdit *edit : {edtResName, edtResType, edtResNo})
        connect(edit, &QLineEdit::returnPressed, this, Guarded([this] { LoadRows(); }));
    connect(btnExport, &QPushButton::clicked, this, Guarded([this] { toolkit::ExportGridToExcel(tlRes); }));
    connect(btnResDirect, &QAction::triggered, this, Guarded([this] { ShowMaterialLibrary(); }));
    connect(btnBudgetRes, &QAction::triggered, this, Guarded([this] { ShowBudgetMaterials(); }));
    connect(btnDelete, &QAction::triggered, this, Guarded([this] { DeleteRows(); }));
    connect(btnSave, &QAction::triggered, this, Guarded([this] { SaveRows(); }));
}

TResQtyMonitorForm::~TResQtyMonitorForm() = default;

void TResQtyMonitorForm::BuildGrid()
{
    TdxTreeList *grid = tlRes;
    BuildMonitorColumns(grid);
    grid->setOption(aoMultiSelect, true);
    // only the warning values, the countermeasure and the remark are typed
    grid->OnEditing = [](TdxTreeList *, TdxTreeListNode *, int column, bool &allow) {
        // The handler can only narrow the permission: a cell the grid has already refused stays
        // refused.
        allow = allow && IsTypedMonitorColumn(column);
    };
    // The flag goes up whenever this event arrives, without comparing the old and new values.
    grid->OnEdited = [this](TdxTreeList *, TdxTreeListNode *, int) { m_editing = true; };
    grid->OnCustomDrawCell = [](TdxTreeList *g, TdxTreeListNode *node, int column, TdxCellStyle &style) {
        if (!node)
            return;
        // The stripe follows the row's present position, not its 序号 or its data, so the pattern
        // stays regular after a sort. Positions count from 0, which tints the second, fourth and
        // further even rows.
        const int index = g->indexOf(node).row();
        if (index % 2 == 1)
            style.background = OddRowColor();
        // a ratio shown above its warning value is red (an empty warning counts 0)
        const int warning = WarningColumnOf(column);
        // A negative result marks a column that has no warning value. A blank ratio also leaves
        // here, so a missing figure is not compared as if it were 0.
        if (warning < 0 || node->text(column).trimmed().isEmpty())
            return;
        bool ok = false;
        const double warn = node->value(warning).toDouble(&ok);
        // The comparison uses the text as displayed, so what the user sees decides. Against a
        // warning of 0.8, a cell showing 0.80 keeps its colour and one showing 0.81 turns red;
        // with the warning left empty, any ratio above 0 is red.
        if (style.text.trimmed().toDouble() > (ok ? warn : 0))
            style.textColor = FlaggedRowColor();
    };
    // 行数 under 材料编号, 序号 kept the row position by a sort, the header in the odd rows' colour; unlike the other
    // query grids this one is typed into
    SetUpQueryGrid(tlResView, rmSeq, rmResNo);
    // This has to come after SetUpQueryGrid, which switches editing off; in the other order no
    // cell could be typed into.
    grid->setOption(aoEditing, true);
    toolkit::PrepareTreeList(grid);
}

void TResQtyMonitorForm::SetWorkspace(shell::TDocumentMan *workspace)
{
    TModuleForm::SetWorkspace(workspace);
    m_man->SetDbOp(workspace ? workspace->DbOp() : nullptr);
}

// Unsaved edits are dropped here without a question, so a caller that wants to keep them must go
// through CanCloseModule first.
void TResQtyMonitorForm::ReloadModule()
{
    m_editing = false;
    // The connection is fetched again on each reload, so the manager works with the one the
    // workspace holds now.
    if (Workspace())
        m_man->SetDbOp(Workspace()->DbOp());
    // The open project is only a default: a project chosen earlier stays. A name typed by hand has
    // cleared the number, so it is replaced by the open project here.
    if (m_proNo.isEmpty() && Workspace() && Workspace()->ProjectOpen()) {
        edtProName->setText(Workspace()->CurrentProject()->Name);
        m_proNo = Workspace()->CurrentProject()->ProNo;
    }
    LoadRows();
}

bool TResQtyMonitorForm::CanCloseModule()
{
    if (!m_editing)
        return true;
    if (AskBox(QStringLiteral("数据正在编辑中，是否保存？")) == mrYes) {
        SaveRows();
        // SaveRows lowers the flag only on success, so a save that did not go through keeps the
        // module open with its edits.
        return !m_editing;
    }
    // Any answer but yes discards the edits, and reading the rows again removes the typed values
    // from the grid as well as lowering the flag.
    GuardUi([this] { LoadRows(); });
    m_editing = false;
    return true;
}

// The flag is left alone here; ReloadModule and CanCloseModule lower it themselves when they drop
// edits.
void TResQtyMonitorForm::LoadRows()
{
    if (Workspace())
        EnsureSourceTables(*Workspace());
    // The texts go in the order name, category, number, whereas the requisition list's filter
    // takes number, name, category. All are strings, so a mix-up would compile and search the
    // wrong fields.
    m_man->LoadRows(m_proNo, {edtResName->text(), edtResType->text(), edtResNo->text()});
    toolkit::PrepareTreeList(tlRes);
}

// What counts is the project number, not the text in the name box: a name typed by hand without
// the picker leads to the hint as well.
void TResQtyMonitorForm::AddMaterials(const materials::TResRecArray &materials)
{
    if (m_proNo.trimmed().isEmpty()) {
        HintBox(QStringLiteral("请选择一个工程再操作！"));
        return;
    }
    if (Workspace())
        EnsureSourceTables(*Workspace());
    // Only a positive result raises the flag, so a pick that adds nothing causes no question on
    // closing.
    if (m_man->AddMaterials(m_proNo, materials) > 0)
        m_editing = true;
    toolkit::PrepareTreeList(tlRes);
}

void TResQtyMonitorForm::DeleteRows()
{
    // The selection wins; the focused row is used only when nothing is selected, so one row can be
    // deleted without selecting it first.
    QList<TdxTreeListNode *> rows = tlRes->selectedNodes();
    if (rows.isEmpty() && tlRes->focusedNode())
        rows << tlRes->focusedNode();
    if (rows.isEmpty()) {
        HintBox(QStringLiteral("请选中一行再操作！"));
        return;
    }
    if (AskBox(QStringLiteral("确认删除？")) != mrYes)
        return;
    // Deleting does not touch m_editing, so a deletion alone brings no question on closing, and
    // edits pending in other rows stay marked.
    m_man->DeleteRows(rows);
}

void TResQtyMonitorForm::SaveRows()
{
    if (m_man->SaveRows(m_proNo))
        m_editing = false;
}

void TResQtyMonitorForm::PickProject()
{
    organisation::TProjectInfo *project = nullptr;
    // A cancelled picker, or one that returns no project, leaves the name and number as they were.
    if (!Workspace() || !Workspace()->ShowProjectPicker(project) || !project)
        return;
    // Setting the text in code does not emit textEdited, so the handler that clears the number
    // stays quiet. The grid keeps the former rows until the next query.
    edtProName->setText(project->Name);
    m_proNo = project->ProNo;
}

void TResQtyMonitorForm::ShowMaterialLibrary()
{
    // Without a workspace, or when the service is not this form class, the pointer is null and the
    // command does nothing.
    auto *library = Workspace() ? qobject_cast<materials::TMatManForm *>(shell::ServiceObject<QObject>(
                                      Workspace()->GetBasicService(shell::TBasicService::MatManForm)))
                                : nullptr;
    if (!library)
        return;
    // the window outlives this tab's showing: the callback holds the form weakly
    const QPointer<TResQtyMonitorForm> self(this);
    // The guard sits inside the callback because a pick can arrive after the button's own guarded
    // slot has returned.
    library->ShowForPicking([self](QObject *, const materials::TResRecArray &list) {
        if (self)
            GuardUi([&] { self->AddMaterials(list); });
    });
}

void TResQtyMonitorForm::ShowBudgetMaterials()
{
    if (!Workspace())
        return;
    // The picker's callback gets a weak pointer too, so lines delivered after the form is
    // destroyed are ignored.
    const QPointer<TResQtyMonitorForm> self(this);
    // the monitor weighs quantities only: the budget lines come without their prices, whoever looks
    Workspace()->ShowImportPicker(1, false, this, [self](const materials::TResRecArray &lines) {
        if (self)
            GuardUi([&] { self->AddMaterials(lines); });
    });
}

} // namespace senvara::purchase
