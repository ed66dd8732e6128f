/*
 * Computes what projects consumed in materials over a period and shows it on three tab pages: by
 * project, by category and by material. Criteria turns the boxes into one search record, Search
 * picks the loader of the current page, and the loader works out the projects, calls its Read
 * function and fills its grid. The Read functions share CostTermQuery, ReadScope and Consumed, so
 * the pages use one definition of cost. Double-clicking a project or category row writes it back
 * into the criteria and searches the next page. The loaders use CostMan() without a test of their
 * own, since Search tests it before it calls them.
 */
#include "settlement/MaterialCostsForm.h"

#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "purchase/PurchaseQuery.h"
#include "settlement/CostCriteria.h"
#include "toolkit/GridSetup.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

using namespace senvara::platform;

namespace senvara::settlement {

namespace {

using T = TStockTerm;

const QString kProjectScopeTip =
    QStringLiteral("选择项目时只统计该项目本身的单据（不含其子项目）；不选项目时逐个列出您可查看的全部项目");

// The pages, in order.
enum TPage { pgProjects = 0, pgTypes, pgMaterials };

// The consumption terms of a read: the cost ones and, for the per-material view, the transfers out.
TTermQuery CostTermQuery(const TSearchRec &search, bool transfers, bool byPeople)
{
    // The projects stay blank here; ReadScope fills them in on its own copy of the query.
    TTermQuery q;
    q.LibNo = search.DepotNo.trimmed();
    q.Begin = search.BeginDate;
    q.End = search.EndDate;
    // ReadScope copies only the terms listed here into its combined sums, so Consumed sees no
    // other kind of movement.
    q.Terms = {T::Issue, T::ReturnToStore, T::Loss, T::Shortage, T::Overage};
    if (transfers)
        q.Terms << T::TransferOut;
    // The project and category views pass false, so names left in the handler and maker boxes do
    // not change their totals.
    if (byPeople) {
        q.Handler = search.HandlerName;
        q.Maker = search.MakerName;
    }
    return q;
}

// The sums of the projects given (exactly these: a project the user may not see counts nothing; nullopt: every
// project), all of them together in the period's window; each project's by itself into perProject when asked. One
// read.
TTermSums ReadScope(db::TIntfDbOp *db, const std::optional<QStringList> &proNos, TTermQuery query,
                    QHash<QString, TTermSums> *perProject = nullptr)
{
    TTermSums all;
    // An empty list has to stop here. Past this point it would become the same empty ProNos as
    // nullopt, and a user who may see no project would get the sums of every project.
    if ((proNos && proNos->isEmpty()) || !query.Begin.isValid() || !query.End.isValid())
        return all;
    // nullopt: every project (ProNo blank, no list)
    query.ProNo.clear();
    query.ProNos = proNos.value_or(QStringList());
    // The read keeps the projects apart; the loop below joins them per material and term, so 10
    // issued in one project and 5 in another become 15 issued in the combined sums.
    const QHash<QString, TTermSums> read = ReadTermSumsPerProject(db, query);
    for (auto p = read.cbegin(); p != read.cend(); ++p) {
        if (perProject)
            perProject->insert(p.key(), *p);
        for (const QString &resId : p->Materials())
            for (TStockTerm term : query.Terms) {
                // Only movements in the period go into the combined sums. The entries of
                // perProject are the sums just as they were read.
                const TTermSum sum = p->Get(resId, term, TTermWindow::In);
                // A term without a line is skipped, so the combined sums gain no entry for a
                // movement that did not take place.
                if (sum.Any)
                    all.Add(resId, term, TTermWindow::In, sum.Qty, sum.Amount);
            }
    }
    return all;
}

TTermSum In(const TTermSums &sums, const QString &key, TStockTerm term)
{
    return sums.Get(key, term, TTermWindow::In);
}

// A material's consumption: issued - returned to the store + lost + (short - over), quantity and amount.
TTermSum Consumed(const TTermSums &sums, const QString &key)
{
    // The terms are added with their signs, the same for quantity and amount: issued 100, returned
    // 10, lost 2, short 3 and over 1 give 100 - 10 + 2 + 3 - 1 = 94.
    TTermSum total;
    for (const auto &[term, sign] : {std::pair{T::Issue, 1}, std::pair{T::ReturnToStore, -1}, std::pair{T::Loss, 1},
                                     std::pair{T::Shortage, 1}, std::pair{T::Overage, -1}}) {
        const TTermSum sum = In(sums, key, term);
        total.Qty += sign * sum.Qty;
        total.Amount += sign * sum.Amount;
        // Any tells a material with lines from one without, which the quantity cannot: issued 5
        // and returned 5 leave 0 with Any true.
        total.Any = total.Any || sum.Any;
    }
    return total;
}

// Adds up amounts only, because quantities of different materials have no common unit.
double ConsumedAmount(const TTermSums &sums)
{
    double total = 0;
    for (const QString &key : sums.Materials())
        total += Consumed(sums, key).Amount;
    return total;
}

} // namespace

// Reads all the projects at once and then builds the rows from the given list, not from the result
// of the read. That keeps the list's order and gives a project without lines its row.
QList<TProjectCostRow> ReadProjectMaterialCosts(db::TIntfDbOp *db, const QList<TCostProject> &projects,
                                                const TSearchRec &search)
{
    QList<TProjectCostRow> rows;
    if (!search.HasPeriod())
        return rows;
    QHash<QString, TTermSums> perProject;
    // The combined sums that ReadScope returns are not needed here, only the split by project.
    ReadScope(db, CostProjectNumbers(projects), CostTermQuery(search, false, false), &perProject);
    // value() yields empty sums for a project the read did not return, and ConsumedAmount makes 0
    // of them.
    for (const TCostProject &p : projects)
        rows << TProjectCostRow{p.ID, p.ProNo, p.Name, ConsumedAmount(perProject.value(p.ProNo))};
    return rows;
}

// Sums per material first, then fetches the categories from the library and groups by them. The
// grouping loop runs over the texts that came back, so a material that the category filter rejects
// adds nothing to any row.
QList<TCategoryCostRow> ReadCategoryMaterialCosts(db::TIntfDbOp *db, const std::optional<QStringList> &proNos,
                                                  const TSearchRec &search)
{
    QList<TCategoryCostRow> rows;
    if (!search.HasPeriod())
        return rows;
    const TTermSums sums = ReadScope(db, proNos, CostTermQuery(search, false, false));
    purchase::TSumMaterialFilter filter;
    filter.ResType = search.MaterialType;
    const QHash<QString, purchase::TSumMaterial> texts = purchase::ReadSumMaterials(db, sums.Materials(), filter);
    // QMap iterates in key order, which puts the rows in category order without a sort. A new key
    // starts at 0, and trimming the key joins categories that differ only in outer blanks: 30
    // under "Pipe" and 20 under "Pipe " make one row of 50.
    QMap<QString, double> perType;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        perType[it->ResType.trimmed()] += Consumed(sums, it.key()).Amount;
    for (auto it = perType.cbegin(); it != perType.cend(); ++it)
        rows << TCategoryCostRow{it.key(), it.value()};
    return rows;
}

// Unlike the other two reads, this one asks for the transfers out and applies the handler and
// maker, so its totals can be lower than theirs for the same projects and period.
QList<TFigureRow> ReadMaterialCosts(db::TIntfDbOp *db, const std::optional<QStringList> &proNos,
                                    const TSearchRec &search)
{
    if (!search.HasPeriod())
        return {};
    const TTermSums sums = ReadScope(db, proNos, CostTermQuery(search, true, true));
    purchase::TSumMaterialFilter filter;
    filter.ResNo = search.MaterialNo;
    filter.Name = search.MaterialName;
    filter.ResType = search.MaterialType;
    // The first function decides whether a material is listed, the second gives its figures, and
    // the filter narrows by the library's texts. A material whose consumption comes to 0 is still
    // listed when it has a line in the period.
    return FigureRows(
        db, sums, [&sums](const QString &key) { return sums.Moved(key, TTermWindow::In); },
        [&sums](const QString &key) {
            const TTermSum issue = In(sums, key, T::Issue), back = In(sums, key, T::ReturnToStore),
                           out = In(sums, key, T::TransferOut), loss = In(sums, key, T::Loss);
            // the counts' net difference: a shortage, or else an overage
            const double shortQty = In(sums, key, T::Shortage).Qty - In(sums, key, T::Overage).Qty;
            const double shortAmount = In(sums, key, T::Shortage).Amount - In(sums, key, T::Overage).Amount;
            // The quantity alone picks the side, and the amount follows it. Short 5 and over 2
            // give 3 under 盘亏 and 0 under 盘盈; short 2 and over 6 give 0 under 盘亏 and 4 under 盘盈.
            // With equal quantities, a difference in amount goes to 盘盈.
            const bool shortage = shortQty > 0;
            const TTermSum total = Consumed(sums, key);
            // The values stand in the order of the columns from mkIssueQty to mkTotalMoney and
            // reach the grid by position. A change here needs the same change in
            // TMaterialCostColumn and in the column list of the tlMatInfo page.
            return QList<double>{issue.Qty,
                                 issue.Amount,
                                 back.Qty,
                                 back.Amount,
                                 out.Qty,
                                 out.Amount,
                                 loss.Qty,
                                 loss.Amount,
                                 shortage ? 0 : -shortQty,
                                 shortage ? 0 : -shortAmount,
                                 shortage ? shortQty : 0,
                                 shortage ? shortAmount : 0,
                                 total.Qty,
                                 total.Price(),
                                 total.Amount};
        },
        filter);
}

// Builds the criteria rows into the grid layout that AddCostCriteria returns, then the three
// pages, then the connections. The connections come last because they use the boxes, buttons and
// grids made before them.
TMaterialCostsForm::TMaterialCostsForm(QWidget *parent) : TCostForm(parent)
{
    setObjectName(QStringLiteral("MaterialCostsForm"));
    setWindowTitle(QStringLiteral("材料成本"));
    QGridLayout *g = AddCostCriteria(QStringLiteral("材料成本"), 0);
    QWidget *panel = g->parentWidget();
    // unlike the cost analyses, a picked project counts its own documents only
    edtProName->setToolTip(kProjectScopeTip);
    // Puts a caption, a box and, if asked for, a picker button into neighbouring columns. The box
    // and button are handed back through the reference and the pointer, which is how the members
    // get set. A caller that passes a button must pass its name too.
    const auto edit = [&](int row, int column, const char *caption, const char *name, QLineEdit *&box,
                          QPushButton **button, const char *buttonName) {
        g->addWidget(new QLabel(QString::fromUtf8(caption), panel), row, column);
        box = new QLineEdit(panel);
        box->setObjectName(QLatin1String(name));
        g->addWidget(box, row, column + 1);
        if (button) {
            *button = new QPushButton(QStringLiteral("..."), panel);
            (*button)->setObjectName(QLatin1String(buttonName));
            (*button)->setMaximumWidth(30);
            g->addWidget(*button, row, column + 2);
        }
    };
    edit(1, 3, "材料编号：", "edtResNo", edtResNo, nullptr, nullptr);
    edit(1, 5, "材料类别：", "edtResType", edtResType, nullptr, nullptr);
    edit(2, 0, "材料名称：", "edtResName", edtResName, nullptr, nullptr);
    const QDate today = QDate::currentDate();
    // The default period reaches 60 months, that is five years, back from today.
    dtpBeginDate = AddDateBox(g, 2, 3, "起始时间：", "dtpBeginDate", today.addMonths(-60));
    dtpEndDate = AddDateBox(g, 2, 5, "终止时间：", "dtpEndDate", today);
    // room for the whole date beside the calendar button
    for (QDateEdit *date : {dtpBeginDate, dtpEndDate})
        date->setMinimumWidth(120);
    edit(3, 0, "经 办 人：", "edtHandled", edtHandled, &btnHandled, "btnHandled");
    edit(3, 3, "制 单 人：", "edtOpUser", edtOpUser, nullptr, nullptr);
    btnOpUser = new QPushButton(QStringLiteral("..."), panel);
    btnOpUser->setObjectName(QStringLiteral("btnOpUser"));
    btnOpUser->setMaximumWidth(30);
    // the maker's picker beside its box, the category's column kept for it
    auto *maker = new QHBoxLayout;
    // edit() has already put the box into row 3, column 4. It has to leave that cell before the
    // layout holding box and button can take its place.
    g->removeWidget(edtOpUser);
    maker->addWidget(edtOpUser);
    maker->addWidget(btnOpUser);
    g->addLayout(maker, 3, 4);
    edit(3, 5, "仓库名称：", "edtLibName", edtLibName, &btnGetLib, "btnGetLib");
    btnSearch = AddSearchButton(g, 3, 8, Qt::AlignLeft);

    pgcClient = new QTabWidget(this);
    pgcClient->setObjectName(QStringLiteral("pgcClient"));
    // qobject_cast gives null for any other kind of layout, so the form must have a vertical box
    // layout by now. The stretch of 1 lets the tabs take the spare height.
    qobject_cast<QVBoxLayout *>(layout())->addWidget(pgcClient, 1);
    // Makes one page with its view, columns and grid tools. The pages must be added in the order
    // of TPage, because Search compares the tab's index with those constants, while m_views is
    // filled by the index passed in.
    const auto page = [&](TPage index, const QString &title, const char *name,
                          const QList<purchase::TQueryColumn> &columns, const QList<int> &footed) {
        TdxTreeListView *view = purchase::QueryView(pgcClient, name);
        m_views[index] = view;
        pgcClient->addTab(view, title);
        TdxTreeList *grid = view->grid();
        purchase::AddQueryColumns(grid, columns);
        InstallCostGridHooks(grid, footed);
        PaintOddRows(grid);
        toolkit::PrepareTreeList(grid, false);
        toolkit::AttachGridTools(grid);
        return grid;
    };
    tlProCosts = page(pgProjects, QStringLiteral("工程材料成本"), "tlProCosts",
                      {{"序号", "Seq", false},
                       {"工程名称", "ProName", false},
                       {"总金额", "Total", true},
                       {"工程编号", "ProNo", false}},
                      {2});
    tlResType = page(pgTypes, QStringLiteral("大类成本"), "tlResType",
                     {{"序号", "Seq", false}, {"材料大类名称", "ResType", false}, {"总金额", "Total", true}}, {2});
    // The columns follow TMaterialCostColumn. mkAvgPrice is absent from the list of footed
    // columns, since a sum of average prices means nothing.
    tlMatInfo = page(pgMaterials, QStringLiteral("明细成本"), "tlMatInfo",
                     {{"序号", "Seq", false},
                      {"材料编号", "ResNo", false},
                      {"材料名称", "Name", false},
                      {"规格", "Spec", false},
                      {"单位", "Unt", false},
                      {"材料类别", "ResType", false},
                      {"领料数量", "CollarQty", true},
                      {"领料金额", "CollarTotal", true},
                      {"返料数量", "BackQty", true},
                      {"返料金额", "BackTotal", true},
                      {"调出数量", "OutQty", true, false},
                      {"调出金额", "OutTotal", true, false},
                      {"损耗数量", "LossQty", true},
                      {"损耗金额", "LossTotal", true},
                      {"盘盈数量", "OverQty", true},
                      {"盘盈金额", "OverTotal", true},
                      {"盘亏数量", "ShortQty", true},
                      {"盘亏金额", "ShortTotal", true},
                      {"总数量", "TotalQty", true},
                      {"平均单价", "AvgPrice", true},
                      {"总金额", "TotalMoney", true}},
                     {mkIssueQty, mkIssueTotal, mkBackQty, mkBackTotal, mkOutQty, mkOutTotal, mkLossQty, mkLossTotal,
                      mkOverQty, mkOverTotal, mkShortQty, mkShortTotal, mkTotalQty, mkTotalMoney});
    pgcClient->setCurrentIndex(pgMaterials);

    // a depot name typed over names no picked depot
    connect(edtLibName, &QLineEdit::textEdited, this, [this] { m_libNo.clear(); });
    connect(btnGetLib, &QPushButton::clicked, this, Guarded([this] {
                QString number, name;
                // If the pick fails or yields a blank number, the name and number chosen before
                // both stay.
                if (CostMan() && CostMan()->PickDepot(number, name) && !number.trimmed().isEmpty()) {
                    // setText does not emit textEdited, so the handler that clears m_libNo reacts
                    // to the user's typing only.
                    edtLibName->setText(name);
                    m_libNo = number.trimmed();
                }
            }));
    // The box is captured by value through an initialiser: the loop's binding is gone by the time
    // the button is clicked, and C++17 does not let a lambda capture a structured binding by its
    // plain name.
    for (const auto &[button, box] : {std::pair{btnHandled, edtHandled}, std::pair{btnOpUser, edtOpUser}})
        connect(button, &QPushButton::clicked, this, Guarded([this, box = box] {
                    QString id, name;
                    if (CostMan() && CostMan()->PickEmployee(id, name))
                        box->setText(name);
                }));
    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { Search(); }));
    // Both drill-downs start a database read that can throw, so they run inside GuardUi as the
    // buttons' handlers run inside Guarded.
    tlProCosts->OnDblClick = [this](TdxTreeList *) { GuardUi([this] { OpenProjectRow(); }); };
    tlResType->OnDblClick = [this](TdxTreeList *) { GuardUi([this] { OpenCategoryRow(); }); };
}

TSearchRec TMaterialCostsForm::Criteria() const
{
    // no tick: the period always counts here
    TSearchRec search = BoxCriteria(edtResNo, edtResName, edtResType);
    search.HandlerName = edtHandled->text().trimmed();
    search.MakerName = edtOpUser->text().trimmed();
    // The depot narrows the search by its picked number only. A name that was just typed leaves
    // DepotNo and DepotName blank, and the search then covers all depots.
    search.DepotNo = m_libNo;
    if (!m_libNo.isEmpty())
        search.DepotName = edtLibName->text().trimmed();
    search.BeginDate = dtpBeginDate->date();
    search.EndDate = dtpEndDate->date();
    return search;
}

QList<TCostProject> TMaterialCostsForm::CollectProjects(const TSearchRec &search) const
{
    // Taking the first entry below relies on ProjectList putting the picked project ahead of its
    // sub-projects. An empty list stays empty and ends as no figures, not as every project.
    QList<TCostProject> projects = CostMan()->ProjectList(search);
    // a picked project stands for itself (its sub-projects have rows of their own)
    if (!search.ProjectNo.isEmpty() && !projects.isEmpty())
        projects = {projects.first()};
    return projects;
}

void TMaterialCostsForm::Search()
{
    if (!CostMan())
        return;
    const TSearchRec search = Criteria();
    RunSearch(btnSearch, [&] {
        // Only the page on display is loaded. The other two keep the rows of their own last
        // search, even if the criteria have changed since.
        switch (pgcClient->currentIndex()) {
        case pgProjects: LoadProjectCosts(search); break;
        case pgTypes: LoadTypeCosts(search); break;
        default: LoadMaterialCosts(search); break;
        }
    });
}

namespace {

// Clears the grid and fills it in one update, 序号 from 1.
void Fill(TdxTreeList *grid, int rows, const std::function<void(TdxTreeListNode *, int)> &row)
{
    grid->beginUpdate();
    // The guard runs on every way out, so beginUpdate is matched by endUpdate even when the row
    // callback throws.
    const auto end = qScopeGuard([grid] {
        grid->endUpdate();
        toolkit::PrepareTreeList(grid, false);
    });
    grid->clearNodes();
    for (int i = 0; i < rows; ++i) {
        TdxTreeListNode *node = grid->add();
        node->setValue(0, QString::number(i + 1));
        row(node, i);
    }
}

} // namespace

// Takes CollectProjects rather than CompanyScope, because a row needs the project's ID, name and
// number. For a viewer of every project the other two pages can therefore count documents that
// belong to no row here.
void TMaterialCostsForm::LoadProjectCosts(const TSearchRec &search)
{
    // a failing read leaves the grid empty, never an earlier run's rows as this one's
    tlProCosts->clearNodes();
    const QList<TProjectCostRow> rows = ReadProjectMaterialCosts(CostMan()->DbOp(), CollectProjects(search), search);
    Fill(tlProCosts, int(rows.size()), [&rows](TdxTreeListNode *node, int i) {
        node->setValue(1, rows[i].Name);
        node->setValue(2, rows[i].Total);
        node->setValue(3, rows[i].ProNo);
        // OpenProjectRow passes this ID to the project box together with the number in column 3
        // and the name in column 1.
        node->setData(rows[i].ID);
    });
}

// nullopt and an empty list mean opposite things to the reads: every project, or none. Code that
// changes this must keep the two apart.
std::optional<QStringList> TMaterialCostsForm::CompanyScope(const TSearchRec &search) const
{
    // without a picked project a viewer of every project counts every project's documents, a deleted project's too
    if (search.ProjectNo.trimmed().isEmpty() && SeesAllProjects(CostMan()->Viewer()))
        return std::nullopt;
    return CostProjectNumbers(CollectProjects(search));
}

void TMaterialCostsForm::LoadTypeCosts(const TSearchRec &search)
{
    // Cleared ahead of the read, so that a read that throws leaves this page empty.
    tlResType->clearNodes();
    const QList<TCategoryCostRow> rows = ReadCategoryMaterialCosts(CostMan()->DbOp(), CompanyScope(search), search);
    Fill(tlResType, int(rows.size()), [&rows](TdxTreeListNode *node, int i) {
        node->setValue(1, rows[i].ResType);
        node->setValue(2, rows[i].Total);
    });
}

void TMaterialCostsForm::LoadMaterialCosts(const TSearchRec &search)
{
    // the grid keeps its rows when a read fails
    QList<TFigureRow> rows = ReadMaterialCosts(CostMan()->DbOp(), CompanyScope(search), search);
    // The named columns take the row number and the texts; mkIssueQty is where the first figure
    // goes, and the rest follow to its right.
    FillFigureGrid(tlMatInfo, rows, {mkSeq, mkResNo, mkName, mkSpec, mkUnt, mkResType, mkIssueQty}, false);
    // an average price of nothing is no price
    for (int i = 0; i < tlMatInfo->count(); ++i)
        if (std::abs(tlMatInfo->item(i)->number(mkTotalQty)) < 1e-9)
            tlMatInfo->item(i)->setValue(mkAvgPrice, QVariant());
    toolkit::PrepareTreeList(tlMatInfo, false);
}

// The project stays in the criteria afterwards, so later searches on all three pages are limited
// to it until it is changed.
void TMaterialCostsForm::OpenProjectRow()
{
    const TdxTreeListNode *node = tlProCosts->focusedNode();
    if (!node)
        return;
    m_project->Set(node->data().toString(), node->text(3), node->text(1));
    // The page is switched before the search, because Search loads whichever page is current.
    pgcClient->setCurrentIndex(pgTypes);
    Search();
}

// The category is matched as contained text, so opening the row "Pipe" also lists the materials of
// a category "Pipe fittings".
void TMaterialCostsForm::OpenCategoryRow()
{
    const TdxTreeListNode *node = tlResType->focusedNode();
    if (!node)
        return;
    edtResType->setText(node->text(1).trimmed());
    pgcClient->setCurrentIndex(pgMaterials);
    Search();
}

} // namespace senvara::settlement
