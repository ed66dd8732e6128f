/*
 * Shows the documents of one import source above the lines of the focused document and hands the
 * chosen lines to a callback. TSaleImportMan does the reading and copying; the form keeps only
 * what is on screen, so a copy starts from the document number and the line ids kept in the grid
 * nodes. Control runs from Refresh to ShowLines, and from a double-click through CopyDocument or
 * CopyLines into Hand, which asks the manager for the copy and calls the receiver. The mode is
 * fixed at construction and decides which of the two pages is used. The functions at the end open
 * the window from the sale's toolbar and pass the result to its manager while that is still alive
 * and editing.
 */
#include "sales/SaleImportForm.h"

#include "basedata/organisation/ProjectInfoTable.h"
#include "document/DocModuleMan.h"
#include "document/FigureRights.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "toolkit/GridSetup.h"

#include <QPointer>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::sales {

namespace {

const QString kHeaderStyle = QStringLiteral("QHeaderView::section { background: rgb(213, 230, 250); }");

// Every unselected row at an even position (the second, fourth, ...) light blue; on a lines grid a line whose
// material the library no longer has red (it cannot be copied).
void PaintRows(TdxTreeList *grid, bool lines)
{
    // Red is tested before the stripe, so a line without its material stays red at every position.
    // Index 0 stays plain, index 1 gets the stripe, index 2 stays plain again.
    grid->OnCustomDrawCell = [lines](TdxTreeList *, TdxTreeListNode *node, int, TdxCellStyle &style) {
        if (style.selected || node->parent())
            return;
        // The stored ResID is there but the library gave no number for it. A line with both cells
        // blank names no material and is not marked.
        if (lines && node->text(slcResNo).isEmpty() && !node->text(slcResID).isEmpty())
            style.background = QColor(255, 0, 0);
        else if (node->index() % 2 == 1)
            style.background = OddRowColor();
    };
}

} // namespace

// Both pages are built whatever the mode, because SetPriceVisible touches the lines grids of both.
// The documents are already loaded when the constructor returns.
TImportSaleDataForm::TImportSaleDataForm(db::TIntfDbOp &db, TSaleImportMode mode, const QString &proNo,
                                         const QString &partyId, TSaleLinesReceiver onLines, QWidget *parent)
    : QDialog(parent), m_man(db, mode, proNo, partyId), m_onLines(std::move(onLines))
{
    setObjectName(QStringLiteral("TImportSaleDataForm"));
    setWindowTitle(QStringLiteral("导入"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    pgcMain = new QTabWidget(this);
    pgcMain->setObjectName(QStringLiteral("pgcMain"));
    // Without tab buttons the clerk cannot switch to the other page, which Refresh does not fill
    // in this mode.
    pgcMain->tabBar()->hide();
    layout->addWidget(pgcMain);
    // The order of the two calls gives the tab indexes used below: 0 for stock-ins, 1 for sales.
    BuildPage(QStringLiteral("tsInLib"), QStringLiteral(" 材料入库 "), "tlInLibList", "tlInLibMat", false, tlInLibList,
              tlInLibMat);
    BuildPage(QStringLiteral("tsSale"), QStringLiteral(" 材料销售单 "), "tlSaleList", "tlSaleDetail", true, tlSaleList,
              tlSaleDetail);
    pgcMain->setCurrentIndex(m_man.ListsSales() ? 1 : 0);
    resize(900, 560);
    Refresh();
}

TImportSaleDataForm::~TImportSaleDataForm() = default;

// Builds one page and stores its two grids through the reference parameters, which are the form's
// own members. The columns are added in the order that Refresh and ShowLines write them by number,
// so a column inserted here shifts those indexes too.
void TImportSaleDataForm::BuildPage(const QString &name, const QString &caption, const char *listName,
                                    const char *linesName, bool sales, TdxTreeList *&list, TdxTreeList *&lines)
{
    auto *split = new QSplitter(Qt::Vertical, pgcMain);
    split->setObjectName(name);
    split->setStyleSheet(QStringLiteral("QSplitter::handle { background: rgb(213, 230, 250); }"));
    list = new TdxTreeList(this);
    list->setObjectName(QString::fromLatin1(listName));
    list->setOption(aoRowSelect, true);
    QStringList captions = {QStringLiteral("序号"), QStringLiteral("单据编号"), QStringLiteral("原始单号"),
                            QStringLiteral("名称")};
    // Columns 4 and 6 have the same place on both pages and differ only in caption, so Refresh
    // fills them without asking for the mode. Column 7 is added for sales alone, and Refresh
    // writes it under the same condition.
    captions << (sales ? QStringLiteral("买家") : QStringLiteral("供应商")) << QStringLiteral("经办人")
             << (sales ? QStringLiteral("销售日期") : QStringLiteral("入库日期"));
    if (sales) // the stock-in documents keep no real supplier of their own
        captions << QStringLiteral("实际供应商");
    for (const QString &c : captions)
        list->addColumn(c);
    lines = new TdxTreeList(this);
    lines->setObjectName(QString::fromLatin1(linesName));
    lines->setOption(aoRowSelect, true);
    lines->setOption(aoMultiSelect, true);
    // The columns from here on must follow TSaleImportLineColumn. The hidden first one carries the
    // material id that PaintRows needs to tell a missing material from an empty line.
    lines->addColumn(QStringLiteral("ResID"))->setVisible(false);
    for (const char *c : {"序号", "材料编号", "材料名称", "规格", "单位"})
        lines->addColumn(QString::fromUtf8(c));
    for (const char *c : {"数量", "单价", "金额"})
        lines->addColumn(QString::fromUtf8(c), TdxColumnKind::Currency)->setDecimalPlaces(3);
    lines->addColumn(QStringLiteral("备注"));
    PaintRows(list, false);
    PaintRows(lines, true);
    auto *listView = new TdxTreeListView(list, split);
    auto *linesView = new TdxTreeListView(lines, split);
    linesView->setToolTip(QStringLiteral("双击插入材料"));
    listView->setToolTip(QStringLiteral("双击插入材料"));
    for (TdxTreeListView *view : {listView, linesView})
        view->setStyleSheet(kHeaderStyle);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    pgcMain->addTab(split, caption);

    // The handlers compare their own page's list with List(), so events from the page the mode
    // does not use are ignored.
    TdxTreeList *shownList = list;
    list->OnChangeNode = [this, shownList](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *) {
        // While Refresh fills the list, focus changes must not load lines: each would cost a query
        // for a row that is only passing through the focus.
        if (!m_loading && shownList == List())
            GuardUi([this] { ShowLines(); });
    };
    list->OnDblClick = [this, shownList](TdxTreeList *) {
        if (shownList == List())
            GuardUi([this] { CopyDocument(); });
    };
    lines->OnDblClick = [this, shownList](TdxTreeList *) {
        if (shownList == List())
            GuardUi([this] { CopyLines(); });
    };
}

TdxTreeList *TImportSaleDataForm::List() const
{
    return m_man.ListsSales() ? tlSaleList : tlInLibList;
}

TdxTreeList *TImportSaleDataForm::LinesGrid() const
{
    return m_man.ListsSales() ? tlSaleDetail : tlInLibMat;
}

// Reloads the list from the manager, then the lines. Whatever document was focused before, the top
// one is focused afterwards.
void TImportSaleDataForm::Refresh()
{
    TdxTreeList *list = List();
    const QList<TSaleImportDoc> docs = m_man.Documents();
    // Set until the list is complete, which keeps OnChangeNode from calling ShowLines on a
    // half-filled list.
    m_loading = true;
    list->beginUpdate();
    list->clearNodes();
    int seq = 0;
    for (const TSaleImportDoc &d : docs) {
        TdxTreeListNode *node = list->add();
        node->setText(sdcSeq, QString::number(++seq));
        node->setText(sdcNo, d.No);
        node->setText(2, d.OrgNo);
        node->setText(3, d.Name);
        node->setText(4, d.Party);
        node->setText(5, d.Handled);
        node->setText(6, d.Date.isValid() ? d.Date.toString(QStringLiteral("yyyy-MM-dd")) : QString());
        if (m_man.ListsSales())
            node->setText(7, d.RealSupplier);
    }
    list->endUpdate();
    m_loading = false;
    toolkit::PrepareTreeList(list);
    list->setFocusedNode(list->topNode());
    // Called outright and not left to the focus event: with no documents there is no focused node,
    // and this call is what empties the lines grid.
    ShowLines();
}

void TImportSaleDataForm::ShowLines()
{
    TdxTreeList *list = List();
    TdxTreeList *lines = LinesGrid();
    // No focused document gives a blank number, for which the manager returns no lines; the grid
    // is then just cleared.
    const QString number = list->focusedNode() ? list->focusedNode()->text(sdcNo).trimmed() : QString();
    const QList<TSaleImportLine> stored = m_man.Lines(number);
    lines->beginUpdate();
    lines->clearNodes();
    int seq = 0;
    for (const TSaleImportLine &l : stored) {
        TdxTreeListNode *node = lines->add();
        node->setText(slcResID, l.ResID);
        node->setText(slcSeq, QString::number(++seq));
        node->setText(slcResNo, l.ResNo);
        node->setText(slcName, l.Name);
        node->setText(slcSpec, l.Spec);
        node->setText(slcUnit, l.Unit);
        node->setValue(slcQty, l.Quantity);
        node->setValue(slcPrice, l.Price);
        // Worked out here, as a listed line has no amount of its own: 2.5 at 1.25 gives 3.125. The
        // product is not rounded, the column shows three decimals.
        node->setValue(slcAmount, l.Quantity * l.Price);
        node->setText(slcRemark, l.Remark);
        // The stored line's id travels with the node; CopyLines reads it back to say which lines
        // to copy.
        node->setData(l.ID);
    }
    lines->endUpdate();
    toolkit::PrepareTreeList(lines);
}

void TImportSaleDataForm::SetPriceVisible(bool visible, const QString &rights)
{
    // withheld, not merely hidden (no column dialog shows them again, no export or print has them): what the sale
    // hides, and the stock-ins' own figures where the rights withhold them on the stock-in forms (the list holds the
    // bought and the owner-supplied stock-ins: withheld while either kind's right is held)
    using document::TFigure;
    // Sets both states together. The withheld state of the price column is more than display: Hand
    // reads it to decide whether the copies may carry the lines' prices.
    const auto withhold = [](TdxTreeList *lines, int column, bool withheld) {
        lines->column(column)->setWithheld(withheld);
        lines->column(column)->setVisible(!withheld);
    };
    withhold(tlSaleDetail, slcPrice, !visible);
    withhold(tlSaleDetail, slcAmount, !visible);
    const QList<document::TDocModule> stockIns = document::SupplyKinds();
    withhold(tlInLibMat, slcPrice, !visible || document::FigureWithheld(rights, TFigure::Price, stockIns));
    withhold(tlInLibMat, slcAmount, !visible || document::FigureWithheld(rights, TFigure::Amount, stockIns));
}

// The common end of both copy commands. An empty lineIds stands for the whole document, so a
// caller that means "nothing chosen" must return before coming here. True means the copy
// succeeded, even if it held no lines to pass on.
bool TImportSaleDataForm::Hand(const QStringList &lineIds)
{
    TdxTreeListNode *doc = List()->focusedNode();
    if (!doc)
        return false;
    // Only the price column of the mode's grid counts here. When just the amount is withheld, the
    // copies still take the prices of the document's lines.
    const TSaleImportCopy copy = m_man.Copy(doc->text(sdcNo), lineIds, !LinesGrid()->column(slcPrice)->isWithheld());
    if (!copy.Refusal.isEmpty()) {
        HintBox(copy.Refusal);
        // The message comes first, then the reload, which puts the focus back on the first
        // document.
        if (copy.Stale) // what is listed is read again
            Refresh();
        return false;
    }
    // What is left here is a database error that has already been told, so no second message
    // appears.
    if (!copy.Ok())
        return false;
    if (!copy.Lines.isEmpty() && m_onLines) {
        // the receiver may be gone with the sale form's tab: the callback is kept for this call
        const TSaleLinesReceiver onLines = m_onLines;
        onLines(copy.Lines);
    }
    return true;
}

bool TImportSaleDataForm::CopyDocument()
{
    return Hand({});
}

// Gathers the ids of the selected rows, or of the focused row when none is selected, and passes
// them to Hand.
bool TImportSaleDataForm::CopyLines()
{
    TdxTreeList *lines = LinesGrid();
    QList<TdxTreeListNode *> chosen = lines->selectedNodes();
    if (chosen.isEmpty() && lines->focusedNode())
        chosen << lines->focusedNode();
    // Hand reads an empty id list as every line, so without this return a double-click on an empty
    // grid would ask for the whole document.
    if (chosen.isEmpty())
        return false;
    QStringList ids;
    for (TdxTreeListNode *node : chosen)
        ids << node->data().toString();
    return Hand(ids);
}

// True tells that the window was opened, not that lines were copied; the lines go out through
// onLines while the window is open.
bool ImportSaleLines(TSaleImportMode mode, db::TIntfDbOp *db, const QString &proNo, TSaleLinesReceiver onLines,
                     const QString &partyId, bool priceVisible, const QString &rights, QWidget *parent)
{
    const QString refusal = TSaleImportMan::OpenRefusal(mode, proNo, partyId);
    if (!refusal.isEmpty()) {
        HintBox(refusal);
        return false;
    }
    if (!db)
        return false;
    TImportSaleDataForm form(*db, mode, proNo, partyId, std::move(onLines), parent);
    // Must come before the window runs: the constructor has already filled the grids, and both the
    // display and the prices of the copies depend on this setting.
    form.SetPriceVisible(priceVisible, rights);
    RunModal(form);
    return true;
}

// Offers modes 1 and 3 only. The ids must match those compared in RunSaleImportCommand.
void AddSaleImportCommands(QList<document::TDocCommand> &commands)
{
    using P = document::TDocCommandPlace;
    using S = document::TDocCommandState;
    document::AddImportCommands(commands, {{"saleimport1", "导入项目上入库单", "", P::LineToolbar, S::Edit},
                                           {"saleimport3", "导入入库单", "", P::LineToolbar, S::Edit}});
}

// True means that the id was one of these two commands, whether or not the window could be opened;
// false lets the caller go on looking for another handler.
bool RunSaleImportCommand(document::TDocModuleMan *sale, const QString &id, const QString &buyerId,
                          const QString &realSupplierId, QWidget *parent)
{
    TSaleImportMode mode;
    if (id == QLatin1String("saleimport1"))
        mode = TSaleImportMode::BuyerStockIns;
    else if (id == QLatin1String("saleimport3"))
        mode = TSaleImportMode::OwnStockIns;
    else
        return false;
    if (!sale)
        return true;
    const QString proNo = sale->Project() ? sale->Project()->ProNo : QString();
    const int price = sale->LineColumns().Price;
    TdxTreeList *grid = sale->DetailGrid();
    // The price counts as visible unless its column exists and is hidden: no grid, a negative
    // position or a missing column do not withhold it.
    const bool priceVisible = !grid || price < 0 || !grid->column(price) || grid->column(price)->isVisible();
    // The sale may be left (its tab closed) while the window is open: the receiver holds it weakly.
    const QPointer<document::TDocModuleMan> target(sale);
    ImportSaleLines(
        mode, sale->DbOp(), proNo,
        [target](const materials::TResRecArray &lines) {
            // Checked at each copy, since the window stays open for several and the sale may be
            // closed or leave editing in between; the lines are then dropped.
            if (target && target->Editing())
                target->AddPickedMaterials(QList<materials::TResRec>(lines.begin(), lines.end()));
        },
        mode == TSaleImportMode::BuyerStockIns ? buyerId : realSupplierId, priceVisible, sale->UserRights(), parent);
    return true;
}

} // namespace senvara::sales
