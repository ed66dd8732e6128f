/*
 * Builds the price analysis window and ties its controls to search, print and export. Project and
 * supplier picks live in their TPickedBox and the category pick in m_categoryId; SearchRec joins
 * them with the plain boxes and the logged-in user. A search applies the user's figure rights,
 * empties the grid and refills it through ReadPriceAnalysis; print and export then work on what
 * the grid holds. The workspace may be absent, so the code tests for it before use.
 */
#include "settlement/PriceAnalysisForm.h"

#include "basedata/organisation/OrganisationTables.h"
#include "document/DocModuleMan.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "purchase/PurchaseQuery.h"
#include "settlement/CostCriteria.h"
#include "settlement/SettlementQuery.h"
#include "shell/AppBuilder.h"
#include "shell/DocumentMan.h"
#include "toolkit/ExportToExcel.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::settlement {

// The order of construction matters: the category box has to exist before its drop-down, the
// grid's columns before the price columns are registered, and the date controls before their first
// enabling or disabling.
TPriceAnalysisForm::TPriceAnalysisForm(QWidget *parent) : TModuleForm(parent)
{
    setObjectName(QStringLiteral("PriceAnalysisForm"));
    setWindowTitle(QStringLiteral("材料单价查询分析"));
    auto *layout = new QVBoxLayout(this);

    // the criteria panel
    auto *panel = purchase::QueryPanel(this);
    panel->setObjectName(QStringLiteral("pnlSearch"));
    auto *g = new QGridLayout(panel);
    g->addWidget(purchase::QueryTitle(QStringLiteral("单价分析查询"), panel), 0, 0, 1, 10, Qt::AlignHCenter);
    m_project = new TPickedBox(TPickedBox::TPicks::Project, this, g, 1, 0, "项目名称：", "edtProName", "btnGetProject");
    // The edit and button belong to the picked box; these members are shortcuts to them, so the
    // box is created first.
    edtProName = m_project->Edit();
    btnGetProject = m_project->Button();
    edtResName = purchase::LabelledEdit(g, 1, 3, "材料名称：", panel);
    edtResName->setObjectName(QStringLiteral("edtResName"));
    edtResType = purchase::LabelledEdit(g, 1, 5, "材料类别：", panel);
    edtResType->setObjectName(QStringLiteral("edtResType"));
    btnResType = new QToolButton(panel);
    btnResType->setObjectName(QStringLiteral("btnResType"));
    btnResType->setArrowType(Qt::DownArrow);
    g->addWidget(btnResType, 1, 7);
    edtResNo = purchase::LabelledEdit(g, 1, 8, "材料编号：", panel);
    edtResNo->setObjectName(QStringLiteral("edtResNo"));

    ckbDate = new QCheckBox(panel);
    ckbDate->setObjectName(QStringLiteral("ckbDate"));
    m_lblBegin = new QLabel(QStringLiteral("起始时间："), panel);
    // The boxes start with the past month, but the period counts only once ckbDate is ticked.
    dtpBegin = NewDateBox(panel, "dtpBegin", QDate::currentDate().addMonths(-1));
    m_lblEnd = new QLabel(QStringLiteral("终止时间："), panel);
    dtpEnd = NewDateBox(panel, "dtpEnd", QDate::currentDate());
    auto *period = new QHBoxLayout;
    period->addWidget(ckbDate);
    period->addWidget(m_lblBegin);
    g->addLayout(period, 2, 0);
    g->addWidget(dtpBegin, 2, 1);
    g->addWidget(m_lblEnd, 2, 3);
    g->addWidget(dtpEnd, 2, 4);
    // The pick runs through the workspace and reports false when there is none or nothing was
    // picked. The middle text stays untouched, as a supplier comes with an identifier and a name
    // only. The identifier is trimmed here because SearchRec passes it on for an exact comparison.
    m_supplier = new TPickedBox(
        [this](QString &id, QString &, QString &name) {
            if (!Workspace() || !Workspace()->PickSupplier(id, name))
                return false;
            id = id.trimmed();
            return true;
        },
        g, 2, 5, "供应商：", "edtSupplierName", "btnSupplier");
    edtSupplierName = m_supplier->Edit();
    btnSupplier = m_supplier->Button();
    ckbBySupplier = new QCheckBox(QStringLiteral("区分供应商"), panel);
    ckbBySupplier->setObjectName(QStringLiteral("ckbBySupplier"));
    ckbByProject = new QCheckBox(QStringLiteral("区分项目"), panel);
    ckbByProject->setObjectName(QStringLiteral("ckbByProject"));
    auto *splits = new QHBoxLayout;
    splits->addWidget(ckbBySupplier);
    splits->addWidget(ckbByProject);
    g->addLayout(splits, 2, 8, 1, 2);

    btnSearch = new QPushButton(QStringLiteral("查询"), panel);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnPrint = new QPushButton(QStringLiteral("打印"), panel);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnExportExcel = new QPushButton(QStringLiteral("导出Excel"), panel);
    btnExportExcel->setObjectName(QStringLiteral("btnExportExcel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {btnSearch, btnPrint, btnExportExcel})
        buttons->addWidget(b);
    g->addLayout(buttons, 3, 0, 1, 10);
    // The columns with the edits and date boxes take the spare width, so labels and buttons keep
    // theirs.
    for (int column : {1, 4, 6, 9})
        g->setColumnStretch(column, 1);
    layout->addWidget(panel);

    // the result page
    pgcResult = new QTabWidget(this);
    pgcResult->setObjectName(QStringLiteral("pgcResult"));
    m_view = purchase::QueryView(pgcResult, "tlPrice1");
    tlPrice1 = m_view->grid();
    // Has to precede the registration of the price columns at the end, which names them by
    // position.
    SetUpPriceGrid(tlPrice1);
    pgcResult->addTab(m_view, QStringLiteral("入库价格信息"));
    layout->addWidget(pgcResult, 1);

    // the drop-down of the category tree
    m_types = new TCategoryPopup(this, "pnlResIndex", edtResType, [this](TdxTreeList &tree) {
        // Looked up at each fill and not captured, so the form can be built before it has a
        // workspace.
        if (Workspace())
            Workspace()->FillMaterialTypeTree(tree);
    });
    // The search uses this identifier, not the text in the box. Qt emits textEdited for typing
    // only, so a text set by code does not clear the identifier again through the connection
    // below.
    m_types->OnPicked = [this](const QString &id) { m_categoryId = id; };
    pnlResIndex = m_types->Popup();
    tlResIndex = m_types->Tree();
    tlResIndex->setOption(aoAutoSort, false);

    connect(btnResType, &QToolButton::clicked, this, Guarded([this] { m_types->DropDown(); }));
    // typing into the category forgets the one picked (the picked boxes forget theirs themselves)
    connect(edtResType, &QLineEdit::textEdited, this, [this] { m_categoryId.clear(); });
    connect(ckbDate, &QCheckBox::toggled, this, [this](bool on) { DateBoxToggled(on); });
    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { btnSearchClick(); }));
    connect(btnPrint, &QPushButton::clicked, this, Guarded([this] { btnPrintClick(); }));
    connect(btnExportExcel, &QPushButton::clicked, this, Guarded([this] { btnExportExcelClick(); }));
    // Enter in the name or number box runs the same search as the button.
    for (QLineEdit *e : {edtResName, edtResNo})
        connect(e, &QLineEdit::returnPressed, this, Guarded([this] { btnSearchClick(); }));
    // toggled fires only on a change and the check box starts unticked, so the disabled state has
    // to be set by hand once.
    DateBoxToggled(false);

    // Only registers the four price columns as price figures; ApplyFigureRights later applies the
    // user's rights to them.
    for (int column : {paAvgPrice, paMaxPrice, paMinPrice, paPrice})
        m_figures.AddColumn(tlPrice1, column, document::TFigure::Price, document::ReceivedKinds());
}

// Rights are applied at each showing, as there may be no logged-in user yet when the form is
// built.
void TPriceAnalysisForm::showEvent(QShowEvent *event)
{
    TModuleForm::showEvent(event);
    ApplyFigureRights();
}

void TPriceAnalysisForm::ApplyFigureRights()
{
    const organisation::TSysUser *user = Workspace() ? Workspace()->LoggedInUser() : nullptr;
    // Without a user there is no permission to pass on, so the columns are left as they are.
    if (user)
        m_figures.Apply(user->Permission);
}

// Disabling keeps the dates in the boxes, so ticking the check box again brings back the same
// period.
void TPriceAnalysisForm::DateBoxToggled(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_lblBegin, m_lblEnd, dtpBegin, dtpEnd})
        w->setEnabled(on);
}

// The box does the picking and keeps the result, which SearchRec reads through Number().
void TPriceAnalysisForm::btnGetProjectClick()
{
    m_project->Pick();
}

void TPriceAnalysisForm::btnSupplierClick()
{
    m_supplier->Pick();
}

TdxTreeListView *TPriceAnalysisForm::ResIndexView() const
{
    return m_types->View();
}

// Reads the controls at the moment of the call. Project, supplier and category come from the
// picks, while name and number are taken as typed. A category typed but not picked leaves
// m_categoryId empty, so the search covers every category.
TPriceSearchRec TPriceAnalysisForm::SearchRec() const
{
    TPriceSearchRec s;
    s.ProNo = m_project->Number();
    s.ResName = edtResName->text().trimmed();
    s.ResNo = edtResNo->text().trimmed();
    s.CategoryId = m_categoryId;
    // The two dates are copied in any case; this flag decides whether they restrict the search.
    s.Dates = ckbDate->isChecked();
    s.Begin = dtpBegin->date();
    s.End = dtpEnd->date();
    s.BySupplier = ckbBySupplier->isChecked();
    s.ByProject = ckbByProject->isChecked();
    s.SupplierId = m_supplier->ID();
    const organisation::TSysUser *user = Workspace() ? Workspace()->LoggedInUser() : nullptr;
    // The viewer carries the user's name and permission, from which the project scope of the
    // search is worked out.
    s.Viewer = user ? TProjectViewer{user->SysUserName, user->Permission} : TProjectViewer();
    return s;
}

void TPriceAnalysisForm::btnSearchClick()
{
    // Without a workspace or database connection object the click does nothing, and the rows
    // already shown stay.
    if (!Workspace() || !Workspace()->DbOp())
        return;
    // Applied again here, since the user's rights may have changed while the window stayed open.
    ApplyFigureRights();
    RunSearch(btnSearch, [this] {
        // the grid shows nothing of an earlier search while this one has not answered
        tlPrice1->clearNodes();
        FillPriceGrid(tlPrice1, ReadPriceAnalysis(Workspace()->DbOp(), SearchRec()));
    });
}

void TPriceAnalysisForm::btnPrintClick()
{
    if (!Workspace())
        return;
    // a print that cannot start says why
    if (tlPrice1->count() == 0) {
        HintBox(QStringLiteral("没有明细数据，不予打印！"));
        return;
    }
    // Tested after the row count, so an empty grid is reported first even when the print module is
    // missing too.
    if (!Workspace()->Builder().ReportPrinter()) {
        HintBox(QStringLiteral("打印模块未加载，不能打印！"));
        return;
    }
    const QString variables = document::TDocModuleMan::PrintVariables({
        {QStringLiteral("项目名称"), edtProName->text().trimmed()},
        {QStringLiteral("材料编号"), edtResNo->text().trimmed()},
        {QStringLiteral("材料名称"), edtResName->text().trimmed()},
        {QStringLiteral("材料类别"), edtResType->text().trimmed()},
        {QStringLiteral("供应商"), edtSupplierName->text().trimmed()},
        {QStringLiteral("起始时间"), dtpBegin->date().toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("终止时间"), dtpEnd->date().toString(QStringLiteral("yyyy-MM-dd"))},
    });
    // Hands over the grid as it stands; printing runs no new search.
    Workspace()->PrintReport(127, variables, false, tlPrice1);
}

void TPriceAnalysisForm::btnExportExcelClick()
{
    // Needs only the grid, so there is no test for a workspace here as there is for printing.
    toolkit::ExportGridToExcel(tlPrice1);
}

} // namespace senvara::settlement
