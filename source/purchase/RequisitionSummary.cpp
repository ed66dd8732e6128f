/*
 * Lists what a project has requisitioned per material and hands single rows of that list to a
 * document. ReadRequisitionSummary joins the quantity sums with the library's texts, the dialog's
 * Query puts the result in the grid, and HandOver turns the focused row back into a material
 * record for the receiver callback. ShowRequisitionSummaryFor ties this to a document form and
 * must make the tables before it opens the dialog, whose constructor already queries.
 * SetUpQueryGrid stands apart from the dialog, so that other query windows can give their grids
 * the same behaviour.
 */
#include "purchase/RequisitionSummary.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/materials/ResourceTable.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "document/DocModuleForm.h"
#include "document/DocModuleMan.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "purchase/MaterialSums.h"
#include "purchase/QueryTables.h"
#include "shell/DocumentMan.h"
#include "shell/ShellNumbers.h"
#include "toolkit/GridSetup.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::purchase {

QList<TRequisitionSummaryRow> ReadRequisitionSummary(db::TIntfDbOp *db, const QString &proNo,
                                                     const TRequisitionSummaryFilter &filter)
{
    QList<TRequisitionSummaryRow> rows;
    const QString project = proNo.trimmed();
    if (!db || project.isEmpty())
        return rows;
    // Every material of any requisition of the project once, with the sums over all its requisitions, plans and
    // contracts whatever their state; a material only planned or contracted is not listed. The list feeds the
    // project's own documents, so it counts the project alone (not the projects below it).
    TMaterialSumsQuery query;
    query.ProNo = project;
    query.SubProjects = false;
    query.Kinds = {TSumKind::Requisition, TSumKind::PurchasePlan, TSumKind::Contract};
    // The sums come first because they supply the ids to look up. The filter goes into the library
    // read alone, so it decides which materials are listed and never changes a quantity.
    const TMaterialSums sums = ReadMaterialSums(db, query);
    const QStringList requisitioned = sums.Materials(TSumKind::Requisition);
    const QHash<QString, TSumMaterial> materials =
        ReadSumMaterials(db, requisitioned, {filter.ResNo, filter.Name, filter.ResType});
    // a material the library no longer has is listed without its texts while nothing narrows the list
    const bool narrowed =
        !filter.ResNo.trimmed().isEmpty() || !filter.Name.trimmed().isEmpty() || !filter.ResType.trimmed().isEmpty();
    for (const QString &id : requisitioned) {
        // An id absent from the map was either excluded by the filter or is gone from the library,
        // and the map cannot tell which. With a filter set the row is therefore dropped; without
        // one it is kept with its id and quantities only.
        const auto m = materials.constFind(id);
        if (m == materials.cend() && narrowed)
            continue;
        TRequisitionSummaryRow r;
        // The values follow the field order of TRequisitionSummaryRow. All six are strings, so a
        // field moved in the struct would swap texts here without a compile error.
        if (m != materials.cend())
            r = {m->ID, m->ResNo, m->Name, m->Spec, m->Unt, m->ResType};
        else
            r.ResID = id;
        r.Qty = sums.Qty(id, TSumKind::Requisition);
        r.PlanQty = sums.Qty(id, TSumKind::PurchasePlan);
        r.ContractQty = sums.Qty(id, TSumKind::Contract);
        rows << r;
    }
    // Sorting waits until the rows are built, since the material number comes from the library
    // texts and not from the sums.
    SortByMaterialNumber(rows);
    return rows;
}

// The project number is fixed for the life of the dialog; only the three search texts change
// between queries. The search boxes and the grid must exist before the closing Query call, which
// reads the former and fills the latter.
TReqResListForm::TReqResListForm(db::TIntfDbOp *db, const QString &proNo, TReceiver receiver, QWidget *parent)
    : QDialog(parent), m_db(db), m_proNo(proNo.trimmed()), m_receiver(std::move(receiver))
{
    setObjectName(QStringLiteral("ReqResListForm"));
    setWindowTitle(QStringLiteral("申请单汇总"));
    resize(960, 560);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QWidget(this);
    // A plain child widget does not paint its palette's window colour unless this is on, so the
    // strip would keep the dialog's background.
    top->setAutoFillBackground(true);
    QPalette palette = top->palette();
    palette.setColor(QPalette::Window, OddRowColor());
    top->setPalette(palette);
    auto *g = new QGridLayout(top);
    edtResNo = new QLineEdit(top);
    edtResNo->setObjectName(QStringLiteral("edtResNo"));
    edtResName = new QLineEdit(top);
    edtResName->setObjectName(QStringLiteral("edtResName"));
    edtResType = new QLineEdit(top);
    edtResType->setObjectName(QStringLiteral("edtResType"));
    btnSearch = new QPushButton(QStringLiteral("查询"), top);
    btnSearch->setAutoDefault(false); // Enter in a search box queries, it never closes the dialog
    int column = 0;
    // Each pair takes two grid columns, label then box, so the three pairs fill columns 0 to 5 and
    // the button lands in column 6.
    for (const auto &[caption, edit] : {std::pair{"材料编号：", edtResNo}, std::pair{"材料名称：", edtResName},
                                        std::pair{"材料类别：", edtResType}}) {
        g->addWidget(new QLabel(QString::fromUtf8(caption), top), 0, column++);
        g->addWidget(edit, 0, column++);
        connect(edit, &QLineEdit::returnPressed, this, Guarded([this] { Query(); }));
    }
    g->addWidget(btnSearch, 0, column);
    layout->addWidget(top);

    m_view = new TdxTreeListView(this);
    m_view->setObjectName(QStringLiteral("tlMatInfo"));
    m_view->setToolTip(QStringLiteral("双击添加到材料明细表"));
    tlMatInfo = m_view->grid();
    // The entries must stand in the order of TReqSummaryColumn, because Query and HandOver address
    // cells by those constants. The array size rejects an extra entry but not a forgotten one,
    // which would become a column with an empty caption.
    const struct {
        const char *caption, *name;
        bool number, visible;
    } columns[rsColumnCount] = {
        {"RESID", "tlMatInfoColResID", false, false},
        {"序号", "tlMatInfoColSeq", false, true},
        {"编号", "tlMatInfoColNo", false, true},
        {"材料名称", "tlMatInfoColName", false, true},
        {"规格", "tlMatInfoColSpec", false, true},
        {"单位", "tlMatInfoColUnt", false, true},
        {"材料类别", "tlMatInfoColType", false, true},
        {"申请数量", "tlMatInfoColQty", true, true},
        {"甲供申请数量", "tlMatInfoColPartyAQty", false, false},
        {"采购计划数量", "tlMatInfoColPlanQty", true, true},
        {"采购合同数量", "tlMatInfoColContractQty", true, true},
    };
    for (const auto &c : columns) {
        TdxTreeListColumn *col =
            tlMatInfo->addColumn(QString::fromUtf8(c.caption), c.number ? TdxColumnKind::Currency : TdxColumnKind::Text,
                                 QLatin1String(c.name));
        col->setReadOnly(true);
        col->setVisible(c.visible);
        if (c.number) {
            col->setDisplayFormat(QStringLiteral("0.000"));
            col->setTag(1);
            col->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    SetUpQueryGrid(m_view, rsSeq, rsNo);
    tlMatInfo->OnDblClick = [this](TdxTreeList *) { GuardUi([this] { HandOver(); }); };
    layout->addWidget(m_view, 1);
    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { Query(); }));
    // This first fill runs outside any guard: a failing statement throws out of the constructor,
    // and the dialog is never shown.
    Query();
}

void TReqResListForm::Query()
{
    // The rows are read before the grid is cleared, so a failed read leaves the previous list
    // standing.
    const QList<TRequisitionSummaryRow> rows =
        ReadRequisitionSummary(m_db, m_proNo, {edtResNo->text(), edtResName->text(), edtResType->text()});
    tlMatInfo->beginUpdate();
    tlMatInfo->clearNodes();
    for (const TRequisitionSummaryRow &r : rows) {
        TdxTreeListNode *node = tlMatInfo->add();
        node->setValue(rsResID, r.ResID);
        // The node is already counted at this point, so the first row gets 1.
        node->setValue(rsSeq, QString::number(tlMatInfo->count()));
        node->setValue(rsNo, r.ResNo);
        node->setValue(rsName, r.Name);
        node->setValue(rsSpec, r.Spec);
        node->setValue(rsUnt, r.Unt);
        node->setValue(rsType, r.ResType);
        node->setValue(rsQty, r.Qty);
        node->setValue(rsPlanQty, r.PlanQty);
        node->setValue(rsContractQty, r.ContractQty);
    }
    tlMatInfo->endUpdate();
    toolkit::PrepareTreeList(tlMatInfo);
}

// The record is rebuilt from the focused node's cells and not from a kept list, so a sort cannot
// make it pick the wrong material.
bool TReqResListForm::HandOver()
{
    TdxTreeListNode *node = tlMatInfo->focusedNode();
    if (!node || !m_receiver)
        return false;
    materials::TResRec rec;
    rec.ID = node->text(rsResID).trimmed();
    rec.ResNo = node->text(rsNo).trimmed();
    rec.Name = node->text(rsName).trimmed();
    rec.Spec = node->text(rsSpec).trimmed();
    rec.Unt = node->text(rsUnt).trimmed();
    rec.ResType = node->text(rsType).trimmed();
    rec.Price = 0;
    // The full requisitioned quantity is handed over, with nothing taken off for plans or
    // contracts: 12.5 requisitioned and 4 planned still gives 12.5. A cell without a number gives
    // 0.
    rec.Quantity = node->number(rsQty, 0);
    // Nothing marks the row as handed over, so a second double-click on it calls the receiver
    // again with the same record.
    m_receiver(this, materials::TResRecArray{rec});
    return true;
}

// The handlers capture column numbers only, not the view, so they hold no pointer that could
// dangle. They take the grid's footer and sort slots, so a caller with handlers of its own there
// must merge them.
void SetUpQueryGrid(TdxTreeListView *view, int seqColumn, int countColumn)
{
    TdxTreeList *grid = view->grid();
    // A caller whose grid is typed into has to switch editing on again after this call, as the
    // quantity monitor does.
    grid->setOption(aoEditing, false);
    grid->setShowFooter(true);
    grid->OnIsExistFooterCell = [countColumn](TdxTreeList *, int column, bool &exist) {
        exist = column == countColumn;
    };
    // The column argument can be ignored because the handler above allows a footer cell under one
    // column only.
    grid->OnGetFooterCellText = [](TdxTreeList *g, int, QString &text) {
        text = QStringLiteral("行数：") + QString::number(g->count());
    };
    // a sort keeps 序号 the row position; a grid set up before its columns exist (seqColumn < 0) renumbers the
    // column captioned 序号, so a hidden key in front of it is never overwritten
    grid->OnColumnSorted = [seqColumn](TdxTreeList *g) {
        // The column is looked up at each sort, not at set-up, which is what lets a caller add its
        // columns later. If no column has the caption, the sort leaves the cells as they are.
        int seq = seqColumn;
        if (seq < 0) {
            const TdxTreeListColumn *column = g->columnByCaption(QStringLiteral("序号"));
            if (!column)
                return;
            seq = column->index();
        }
        // A row that carried 3 and is sorted to the top gets 1, and so on down the list.
        for (int i = 0; i < g->count(); ++i)
            g->item(i)->setValue(seq, QString::number(i + 1));
    };
    const QColor c = OddRowColor();
    // Only the header views that exist now are coloured; one created after this call keeps its
    // default look.
    for (QHeaderView *header : view->findChildren<QHeaderView *>())
        header->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: rgb(%1,%2,%3); }")
                                  .arg(c.red())
                                  .arg(c.green())
                                  .arg(c.blue()));
}

void ShowRequisitionSummary(QWidget *parent, const QString &proNo, db::TIntfDbOp *db,
                            TReqResListForm::TReceiver receiver)
{
    // The dialog lives on the stack and RunModal holds this function until it closes, so the
    // receiver is used only while the caller is still waiting.
    TReqResListForm dialog(db, proNo, std::move(receiver), parent);
    RunModal(dialog);
}

void ShowRequisitionSummaryFor(document::TDocModuleForm *form)
{
    document::TDocModuleMan *man = form ? form->DocManager() : nullptr;
    if (!man || !form->Workspace())
        return;
    // the list reads the requisition, plan and contract tables and the material library together: a table the
    // program never opened is made first
    EnsureQueryTables(form->Workspace());
    // The modal dialog runs an event loop in which the manager could be destroyed. The weak
    // pointer then turns a double-click into nothing instead of a call on a dead object.
    const QPointer<document::TDocModuleMan> receiver(man);
    // Without an open project the number is blank, and the dialog opens with an empty list.
    ShowRequisitionSummary(form, man->Project() ? man->Project()->ProNo : QString(), man->DbOp(),
                           [receiver](QDialog *, const materials::TResRecArray &list) {
                               if (receiver)
                                   receiver->AddPickedMaterials(QList<materials::TResRec>(list.begin(), list.end()));
                           });
}

QList<document::TDocCommand> WithRequisitionSummary(QList<document::TDocCommand> commands)
{
    // Starting at the end means the command is appended when there is no "importexcel". With
    // commands a, importexcel, b the index becomes 1, giving a, reqsummary, importexcel, b.
    int at = int(commands.size());
    for (int i = 0; i < commands.size(); ++i)
        if (QLatin1String(commands[i].id) == QLatin1String("importexcel"))
            at = i;
    commands.insert(at,
                    document::TDocCommand{"reqsummary", "导入申请单汇总", "", document::TDocCommandPlace::LineToolbar,
                                          document::TDocCommandState::Edit});
    return commands;
}

} // namespace senvara::purchase
