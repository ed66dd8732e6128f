/*
 * Finds labour items by project, name and period and shows them read-only, the items in the upper
 * grid and the focused item's work records in the lower. The constructor builds the criteria and
 * both grids, and the first show after a close resets the criteria. A search binds the grids to
 * the workspace's manager, turns the criteria into a filter and lets the manager fill the grids.
 * The manager holds one pair of grids at a time, so the binding has to come before the listing.
 */
#include "projectcost/LaborCostsSearchForm.h"

#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "projectcost/LaborCostsMan.h"
#include "settlement/SettlementQuery.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::projectcost {

TLaborCostsSearchForm::TLaborCostsSearchForm(QWidget *parent) : TModuleForm(parent)
{
    setObjectName(QStringLiteral("LaborCostsSearchForm"));
    setWindowTitle(QStringLiteral("人工成本查询"));
    QGridLayout *g = settlement::AddCriteriaPanel(this, "pnlTop", QStringLiteral("人工成本查询"));
    m_project = new settlement::TPickedBox(settlement::TPickedBox::TPicks::Project, this, g, 1, 0, "项目名称：",
                                           "edtProName", "btnGetProject");
    edtProName = m_project->Edit();
    edtProName->setMinimumWidth(220); // a project's whole name
    btnGetProject = m_project->Button();
    QWidget *panel = g->parentWidget();
    edtItemName = new QLineEdit(panel);
    edtItemName->setObjectName(QStringLiteral("edtItemName"));
    g->addWidget(new QLabel(QStringLiteral("施工名称："), panel), 1, 3);
    g->addWidget(edtItemName, 1, 4, 1, 2);
    cbDate = new QCheckBox(QStringLiteral("时间"), panel);
    cbDate->setObjectName(QStringLiteral("cbDate"));
    g->addWidget(cbDate, 2, 0);
    const QDate today = QDate::currentDate();
    // addMonths keeps to the month's length: on 31 March the period starts on the last day of
    // February.
    dtpBeginDate = settlement::AddDateBox(g, 2, 1, "起始时间：", "dtpBeginDate", today.addMonths(-1));
    dtpEndDate = settlement::AddDateBox(g, 2, 3, "终止时间：", "dtpEndDate", today);
    btnSearch = new QPushButton(QStringLiteral("查询"), panel);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    g->addWidget(btnSearch, 2, 6);

    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("splDetail"));
    m_itemView = new TdxTreeListView(m_splitter);
    m_itemView->setObjectName(QStringLiteral("tlLaborList"));
    tlLaborList = m_itemView->grid();
    tlLaborList->setObjectName(QStringLiteral("tlLaborList"));
    BuildLaborItemColumns(m_itemView, true);
    m_detailView = new TdxTreeListView(m_splitter);
    m_detailView->setObjectName(QStringLiteral("tlLaborDetail"));
    tlLaborDetail = m_detailView->grid();
    tlLaborDetail->setObjectName(QStringLiteral("tlLaborDetail"));
    BuildLaborDetailColumns(tlLaborDetail);
    // what is found is only shown
    tlLaborList->setOption(aoEditing, false);
    tlLaborDetail->setOption(aoEditing, false);
    m_splitter->setStretchFactor(0, 3);
    m_splitter->setStretchFactor(1, 2);
    qobject_cast<QVBoxLayout *>(layout())->addWidget(m_splitter, 1);

    const auto datesByTick = [this] {
        dtpBeginDate->setEnabled(cbDate->isChecked());
        dtpEndDate->setEnabled(cbDate->isChecked());
    };
    connect(cbDate, &QCheckBox::toggled, this, datesByTick);
    // The signal comes only when the tick changes, so the unticked box's disabled dates are set
    // here by hand.
    datesByTick();
    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { Search(); }));
}

TLaborCostsMan *TLaborCostsSearchForm::LaborMan() const
{
    // Gives nullptr when the manager is absent or of another class; callers test for it before
    // use.
    return qobject_cast<TLaborCostsMan *>(Manager());
}

void TLaborCostsSearchForm::showEvent(QShowEvent *event)
{
    TModuleForm::showEvent(event);
    // A tab merely shown again keeps what the user typed; only the first show after construction
    // or a close goes on to reset the criteria.
    if (!m_opening)
        return;
    m_opening = false;
    const QDateTime now = QDateTime::currentDateTime();
    dtpBeginDate->setDate(now.addMonths(-1).date());
    dtpEndDate->setDate(now.date());
    cbDate->setChecked(false);
    const organisation::TProjectInfo *project = LaborMan() ? LaborMan()->Project() : nullptr;
    // Without an open project the box is blanked, so a search then covers every project rather
    // than the one picked before the close.
    if (project)
        m_project->Set(project->ID, project->ProNo, project->Name);
    else
        m_project->Set({}, {}, {});
}

void TLaborCostsSearchForm::closeEvent(QCloseEvent *event)
{
    // Arms the reset in showEvent, so the next opening starts from fresh criteria.
    m_opening = true;
    TModuleForm::closeEvent(event);
}

void TLaborCostsSearchForm::ReloadModule()
{
    TLaborCostsMan *man = LaborMan();
    if (!man)
        return;
    man->SetItemGrid(tlLaborList);
    man->SetDetailGrid(tlLaborDetail);
    man->SetQueryMode(true);
}

TLaborItemFilter TLaborCostsSearchForm::Filter() const
{
    TLaborItemFilter filter;
    // A blank box leaves ProNo empty, which selects every project. Text that names no picked
    // project also yields an empty ProNo; Search tells the two apart.
    if (!edtProName->text().trimmed().isEmpty())
        filter.ProNo = m_project->Number();
    filter.ItemName = edtItemName->text().trimmed();
    // The dates are handed over even when unticked; ByDate decides whether they count.
    filter.ByDate = cbDate->isChecked();
    filter.BeginFrom = dtpBeginDate->date();
    filter.EndTo = dtpEndDate->date();
    return filter;
}

void TLaborCostsSearchForm::Search()
{
    TLaborCostsMan *man = LaborMan();
    if (!man)
        return;
    settlement::RunSearch(btnSearch, [this, man] {
        // the grids are this form's again, should another form have taken the manager meanwhile
        ReloadModule();
        const TLaborItemFilter filter = Filter();
        // Text without a project number must not reach ListItems: the empty ProNo would list the
        // items of every project instead of none. Both grids are emptied so that no earlier result
        // stands under the new criteria.
        if (!edtProName->text().trimmed().isEmpty() && filter.ProNo.isEmpty()) {
            tlLaborList->clearNodes();
            tlLaborDetail->clearNodes();
            return;
        }
        // the items are read afresh by the list itself
        man->ListItems(filter);
    });
}

} // namespace senvara::projectcost
