/*
 * Shows one supplier's supplies in two read-only grids, one row per distinct material and one row
 * per history record, filled through a shared supply manager. The caller sets the manager first;
 * until then the two views and the import do nothing. Each fill brings the price column in line
 * with the user's rights, empties the grid, walks a query and looks each material up in the
 * library by its ID. The pop-up menus export either grid to Excel, and the history's menu also
 * starts the import dialog.
 */
#include "basedata/materials/MatRelationForm.h"

#include "basedata/materials/ImportMatRelation.h"
#include "basedata/materials/MatSupplyRelationMan.h"
#include "basedata/materials/ResourceTable.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/PanelColour.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/GridSetup.h"

#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::materials {

namespace {

// Column indexes of the history list. Their order must match the captions given to NewList for
// tlMatDetail, so a column inserted there needs its entry at the same place here; rcPrice is 6
// because "供应价格" is the seventh caption.
enum { rcID, rcResNo, rcName, rcSpec, rcUnit, rcBrand, rcPrice, rcDate, rcLevel, rcRemark, rcProName, rcPlace };
// the materials list's (hidden, never filled) supply price
constexpr int rcMatInfoPrice = 5;

// Builds a list from its captions, so a column's index is the position of its caption. The price
// column is recognised by its exact caption "供应价格"; renaming that caption would turn it into a
// plain text column. The indexes in hidden refer to the same positions.
TdxTreeListView *NewList(QWidget *parent, const char *name, const QStringList &captions, const QList<int> &hidden)
{
    auto *view = new TdxTreeListView(parent);
    view->setObjectName(QString::fromLatin1(name));
    TdxTreeList *grid = view->grid();
    for (const QString &c : captions)
        grid->addColumn(c, c == QStringLiteral("供应价格") ? TdxColumnKind::Currency : TdxColumnKind::Text)
            ->setReadOnly(true);
    for (int c : hidden)
        grid->column(c)->setVisible(false);
    // Rows with an odd index (1, 3, 5) are tinted, and a selected row keeps its selection colour.
    grid->OnCustomDrawCell = [](TdxTreeList *, TdxTreeListNode *node, int, TdxCellStyle &style) {
        if (!style.selected && node->index() % 2 == 1)
            style.background = OddRowColor();
    };
    return view;
}

} // namespace

TMatRelationForm::TMatRelationForm(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("供应材料"));
    setObjectName(QStringLiteral("MatRelationFrm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pgcMain = new QTabWidget(this);
    layout->addWidget(pgcMain);
    tlMatInfoView = NewList(pgcMain, "tlMatInfo",
                            {QStringLiteral("ID"), QStringLiteral("材料编号"), QStringLiteral("材料名称"),
                             QStringLiteral("型号规格"), QStringLiteral("单位"), QStringLiteral("供应价格"),
                             QStringLiteral("供应时间"), QStringLiteral("综合评分"), QStringLiteral("评分备注")},
                            {0, 5, 6, 7, 8});
    tlMatInfo = tlMatInfoView->grid();
    tlMatDetailView = NewList(pgcMain, "tlMatDetail",
                              {QStringLiteral("ID"), QStringLiteral("材料编号"), QStringLiteral("材料名称"),
                               QStringLiteral("型号规格"), QStringLiteral("单位"), QStringLiteral("品牌"),
                               QStringLiteral("供应价格"), QStringLiteral("供应时间"), QStringLiteral("综合评分"),
                               QStringLiteral("评分备注"), QStringLiteral("工程名称"), QStringLiteral("产地")},
                              {0});
    tlMatDetail = tlMatDetailView->grid();
    pgcMain->addTab(tlMatInfoView, QStringLiteral("供应材料列表"));
    pgcMain->addTab(tlMatDetailView, QStringLiteral("供应材料明细"));
    pgcMain->setCurrentWidget(tlMatDetailView);
    SetPanelColour(pgcMain, OddRowColor());

    auto *infoMenu = new QMenu(this);
    connect(infoMenu->addAction(QStringLiteral("导出Excel")), &QAction::triggered, this,
            [this] { GuardUi([this] { toolkit::ExportGridToExcel(tlMatInfo); }); });
    tlMatInfo->setPopupMenu(infoMenu);
    auto *detailMenu = new QMenu(this);
    connect(detailMenu->addAction(QStringLiteral("导入供应明细")), &QAction::triggered, this,
            [this] { GuardUi([this] { ImportRecords(); }); });
    connect(detailMenu->addAction(QStringLiteral("导出Excel")), &QAction::triggered, this,
            [this] { GuardUi([this] { toolkit::ExportGridToExcel(tlMatDetail); }); });
    tlMatDetail->setPopupMenu(detailMenu);
}

// Works on the difference between the wanted state and the one the column already has, so it can
// run before each fill. Both grids are handled together, whichever of them is about to be filled.
void TMatRelationForm::WithholdPrices()
{
    // With no PriceWithheld callback set, the prices count as not withheld.
    const bool withheld = PriceWithheld && PriceWithheld();
    for (TdxTreeList *grid : {tlMatInfo, tlMatDetail}) {
        const int column = grid == tlMatInfo ? rcMatInfoPrice : rcPrice;
        // An unchanged state leaves the column alone, including its present visibility.
        if (grid->column(column)->isWithheld() == withheld)
            continue;
        grid->column(column)->setWithheld(withheld);
        // back as the list has it: the materials list never fills it
        grid->column(column)->setVisible(!withheld && grid == tlMatDetail);
    }
}

void TMatRelationForm::ShowSupplierMaterials(const QString &supplierId)
{
    if (!m_man)
        return;
    WithholdPrices();
    tlMatInfo->beginUpdate();
    tlMatInfo->clearNodes();
    // A null result (blank ID, no connection or a failed query) leaves the list empty, because the
    // old rows are already cleared. A material the library does not find gets no row here.
    if (auto ds = m_man->QuerySupplierMaterials(supplierId))
        for (ds->First(); !ds->Eof(); ds->Next())
            if (TResource *m = m_man->FindMaterial(ds->Fields(0).AsString().trimmed())) {
                TdxTreeListNode *row = tlMatInfo->add();
                row->setValue(0, m->ID);
                row->setValue(1, m->ResNo);
                row->setValue(2, m->Name);
                row->setValue(3, m->Spec);
                row->setValue(4, m->Unt);
            }
    tlMatInfo->endUpdate();
    toolkit::PrepareTreeList(tlMatInfo, true);
}

void TMatRelationForm::ShowSupplierRecords(const QString &supplierId)
{
    if (!m_man)
        return;
    WithholdPrices();
    tlMatDetail->beginUpdate();
    tlMatDetail->clearNodes();
    if (auto ds = m_man->QuerySupplierRecords(supplierId))
        for (ds->First(); !ds->Eof(); ds->Next()) {
            TdxTreeListNode *row = tlMatDetail->add();
            const auto text = [&ds](const char *f) { return ds->FieldByName(QString::fromLatin1(f)).AsString(); };
            row->setValue(rcID, text("ID"));
            row->setValue(rcPrice, ds->FieldByName(QStringLiteral("PRICE")).AsFloat());
            // A missing or unreadable date is shown as blank text.
            const QDateTime date = ds->FieldByName(QStringLiteral("LASTDATE")).AsDateTime();
            row->setValue(rcDate, date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString());
            row->setValue(rcLevel, text("LEVELINFO"));
            row->setValue(rcRemark, text("REMARK"));
            row->setValue(rcBrand, text("BRAND"));
            row->setValue(rcProName, text("PRONAME"));
            row->setValue(rcPlace, text("PLACE"));
            // The row stays even when the library does not know the material: price, date and
            // rating are filled already, and just the number, name, specification and unit remain
            // blank.
            if (TResource *m = m_man->FindMaterial(text("RESID").trimmed())) {
                row->setValue(rcResNo, m->ResNo);
                row->setValue(rcName, m->Name);
                row->setValue(rcSpec, m->Spec);
                row->setValue(rcUnit, m->Unt);
            }
        }
    tlMatDetail->endUpdate();
    toolkit::PrepareTreeList(tlMatDetail, true);
}

void TMatRelationForm::ImportRecords()
{
    if (!m_man)
        return;
    // The dialog lives on the stack for the one modal run, so the callback that captures this form
    // does not outlast it.
    TImportMatRelationForm dialog(this);
    dialog.SetDbOp(m_man->DbOp());
    dialog.PickSupplier = [this](QString &id, QString &name) { return m_man->PickSupplier(id, name); };
    // Runs after the defaults above, so the program's hook can still replace the connection or the
    // supplier picker before the dialog opens.
    if (PrepareImport)
        PrepareImport(dialog);
    RunModal(dialog);
}

} // namespace senvara::materials
