/*
 * Builds the work-notification window, takes its rows from the caller and leads the user from a
 * row to its document. FillAuditHints and FillStock put the rows into grids, and FormShow then
 * picks the visible tabs from the user's rights and the number of stock rows. No list is kept
 * beside the grids: a double click reads the cells of the focused row back into a TMsgHintRec and
 * hands it to the flow control. Stock rows therefore have to be filled in before the window is
 * shown, because filling them does not change the tabs.
 */
#include "flow/MsgHintForm.h"

#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/RightsControl.h"
#include "flow/FlowControlMan.h"
#include "platform/core/PanelColour.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/GridSetup.h"

#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace senvara::flow {

using namespace senvara::platform;

namespace {

const QColor kWindowColour(213, 230, 250);

// Both notification grids come from here, so one set of hc constants and one double-click handler
// serve them. The columns must be added in the order of that enum, since cells are written and
// read by those numbers. The layout is installed on the page itself, which must not have one yet.
TdxTreeListView *HintGrid(QWidget *page, const QString &name)
{
    auto *view = new TdxTreeListView(page);
    TdxTreeList *grid = view->grid();
    grid->setObjectName(name);
    grid->addColumn(QStringLiteral("单据类型"), TdxColumnKind::Text, name + QStringLiteral("ColRecType"))
        ->setWidth(120);
    grid->addColumn(QStringLiteral("单据编号"), TdxColumnKind::Text, name + QStringLiteral("ColRecNo"))->setWidth(140);
    grid->addColumn(QStringLiteral("操作员"), TdxColumnKind::Text, name + QStringLiteral("ColOpUser"));
    grid->addColumn(QStringLiteral("时间"), TdxColumnKind::Text, name + QStringLiteral("ColDate"))->setWidth(90);
    // ProNo and RecID are hidden but still filled: HintDblClick needs them to name the document to
    // the flow control.
    grid->addColumn(QStringLiteral("ProNo"), TdxColumnKind::Text, name + QStringLiteral("ColProNo"))->setVisible(false);
    grid->addColumn(QStringLiteral("RecID"), TdxColumnKind::Text, name + QStringLiteral("ColRecID"))->setVisible(false);
    grid->setOption(aoEditing, false);
    grid->setOption(aoRowSelect, true);
    view->setToolTip(QStringLiteral("双击定位单据"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    return view;
}

} // namespace

TMsgHintForm::TMsgHintForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TMsgHintForm"));
    setWindowTitle(QStringLiteral("工作通知"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    SetPanelColour(this, kWindowColour);
    resize(720, 380);

    auto *layout = new QVBoxLayout(this);
    pgcClient = new QTabWidget(this);
    layout->addWidget(pgcClient);

    tsAuditHint = new QWidget(pgcClient);
    tlAuditHintView = HintGrid(tsAuditHint, QStringLiteral("tlAuditHint"));
    tlAuditHint = tlAuditHintView->grid();
    pgcClient->addTab(tsAuditHint, QStringLiteral("审核消息"));

    tsMsgHint = new QWidget(pgcClient);
    tlMsgHintView = HintGrid(tsMsgHint, QStringLiteral("tlMsgHint"));
    tlMsgHint = tlMsgHintView->grid();
    pgcClient->addTab(tsMsgHint, QStringLiteral("流程消息"));

    tbStockWaring = new QWidget(pgcClient);
    auto *stockLayout = new QVBoxLayout(tbStockWaring);
    stockLayout->setContentsMargins(0, 0, 0, 0);
    auto *toolbar = new QToolBar(tbStockWaring);
    btnExportExcel = new QToolButton(toolbar);
    btnExportExcel->setObjectName(QStringLiteral("btnExportExcel"));
    btnExportExcel->setText(QStringLiteral("导出Excel"));
    toolbar->addWidget(btnExportExcel);
    stockLayout->addWidget(toolbar);
    // As with the notification grids, the order of the columns added below has to match the sc
    // constants, which FillStock uses as cell numbers.
    tlStockView = new TdxTreeListView(tbStockWaring);
    tlStock = tlStockView->grid();
    tlStock->setObjectName(QStringLiteral("tlStock"));
    tlStock->addColumn(QStringLiteral("工程名称"), TdxColumnKind::Text, QStringLiteral("tlStockColProName"))
        ->setWidth(140);
    tlStock->addColumn(QStringLiteral("材料名称"), TdxColumnKind::Text, QStringLiteral("tlStockColName"))
        ->setWidth(120);
    TdxTreeListColumn *spec =
        tlStock->addColumn(QStringLiteral("规格"), TdxColumnKind::Text, QStringLiteral("tlStockColSpec"));
    spec->setAlignment(Qt::AlignCenter);
    spec->setWidth(110);
    TdxTreeListColumn *unit =
        tlStock->addColumn(QStringLiteral("单位"), TdxColumnKind::Text, QStringLiteral("tlStockColUnt"));
    unit->setAlignment(Qt::AlignCenter);
    unit->setWidth(60);
    tlStock->addColumn(QStringLiteral("库存数量"), TdxColumnKind::Currency, QStringLiteral("tlStockColQty"))
        ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tlStock->addColumn(QStringLiteral("下限数量"), TdxColumnKind::Currency, QStringLiteral("tlStockColWarningQty"))
        ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tlStock->column(scQty)->setTag(1);
    tlStock->column(scWarningQty)->setTag(1);
    tlStock->setOption(aoEditing, false);
    // Rows count from 0, so the second, fourth and further even rows in display get the odd-row
    // colour.
    tlStock->OnCustomDrawCell = [](TdxTreeList *, TdxTreeListNode *node, int, TdxCellStyle &style) {
        if (node->index() % 2 == 1)
            style.background = OddRowColor();
    };
    stockLayout->addWidget(tlStockView);
    pgcClient->addTab(tbStockWaring, QStringLiteral(" 库存预警 "));

    // Tabs are looked up by their page instead of a fixed number, so adding or moving a tab does
    // not hide the wrong one.
    pgcClient->setTabVisible(pgcClient->indexOf(tsMsgHint), false);
    pgcClient->setCurrentWidget(tsAuditHint);

    tlAuditHint->OnDblClick = [this](TdxTreeList *grid) { GuardUi([this, grid] { HintDblClick(grid); }); };
    tlMsgHint->OnDblClick = [this](TdxTreeList *grid) { GuardUi([this, grid] { HintDblClick(grid); }); };
    connect(btnExportExcel, &QToolButton::clicked, this, Guarded([this] { btnExportExcelClick(); }));
}

TMsgHintForm::~TMsgHintForm() = default;

// Replaces the rows of the audit grid with those of the data set. A null data set still brings the
// audit tab to the front but leaves the rows already shown.
void TMsgHintForm::FillAuditHints(TDataSet *dataSet)
{
    pgcClient->setCurrentWidget(tsAuditHint);
    if (!dataSet)
        return;
    tlAuditHint->beginUpdate();
    tlAuditHint->clearNodes();
    // The loop moves the cursor of the caller's data set and leaves it at the end.
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
        TdxTreeListNode *node = tlAuditHint->add();
        node->setValue(hcRecType, dataSet->FieldByName(QStringLiteral("RECTYPE")).AsString());
        node->setValue(hcRecNo, dataSet->FieldByName(QStringLiteral("RECNO")).AsString());
        node->setValue(hcRecID, dataSet->FieldByName(QStringLiteral("RECID")).AsString());
        node->setValue(hcOpUser, dataSet->FieldByName(QStringLiteral("OPUSER")).AsString());
        node->setValue(hcDate, dataSet->FieldByName(QStringLiteral("LASTDATE")).AsString());
        node->setValue(hcProNo, dataSet->FieldByName(QStringLiteral("PRONO")).AsString());
    }
    tlAuditHint->endUpdate();
    toolkit::PrepareTreeList(tlAuditHint, true);
}

// Replaces the whole stock grid; an empty list empties it, and the next FormShow then hides the
// tab.
void TMsgHintForm::FillStock(const QList<TStockWarning> &rows)
{
    tlStock->beginUpdate();
    tlStock->clearNodes();
    for (const TStockWarning &w : rows) {
        TdxTreeListNode *node = tlStock->add();
        node->setValue(scProName, w.ProName);
        node->setValue(scName, w.Name);
        node->setValue(scSpec, w.Spec);
        node->setValue(scUnt, w.Unt);
        node->setValue(scQty, w.Quantity);
        node->setValue(scWarningQty, w.WarnQty);
    }
    tlStock->endUpdate();
}

void TMsgHintForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The tabs are chosen anew at each show event, so a window that is hidden and shown again
    // follows the rows and the user of that moment.
    GuardUi([this] { FormShow(); });
}

// Without a flow control, a context or a logged-in user the tabs stay as they are.
void TMsgHintForm::FormShow()
{
    const organisation::TSysUser *user = m_flow && m_flow->Context() ? m_flow->Context()->LoggedInUser() : nullptr;
    if (!user)
        return;
    const int stockTab = pgcClient->indexOf(tbStockWaring);
    // Both conditions count: a user with the right but no stock rows sees the audit tab, and so
    // does a user without the right when there are rows. When both hold, the stock tab comes to
    // the front even if FillAuditHints has just selected the audit tab.
    if (organisation::IsRightHeld(user->Permission, QStringLiteral("3701-2")) && tlStock->count() > 0) {
        pgcClient->setTabVisible(stockTab, true);
        pgcClient->setCurrentIndex(stockTab);
    } else {
        pgcClient->setTabVisible(pgcClient->indexOf(tsMsgHint), false);
        pgcClient->setTabVisible(stockTab, false);
        pgcClient->setCurrentWidget(tsAuditHint);
    }
}

// Serves both notification grids. Without a focused row, as in an empty grid, or without a flow
// control, nothing happens and the window stays open.
void TMsgHintForm::HintDblClick(TdxTreeList *grid)
{
    TdxTreeListNode *node = grid ? grid->focusedNode() : nullptr;
    if (!m_flow || !node)
        return;
    TMsgHintRec hint;
    hint.ProNo = node->text(hcProNo);
    hint.RecID = node->text(hcRecID);
    hint.RecNo = node->text(hcRecNo);
    hint.RecType = node->text(hcRecType);
    hint.OpUser = node->text(hcOpUser);
    // The kind is not a column of the grid; it is derived from the type text shown in the row.
    hint.RecKind = KindOfRecType(hint.RecType);
    m_flow->OpenMsgHint(hint);
    // Reached only after OpenMsgHint has returned, so an exception thrown there leaves the window
    // open with its rows.
    close();
}

void TMsgHintForm::btnExportExcelClick()
{
    toolkit::ExportGridToExcel(tlStock);
}

} // namespace senvara::flow
