/*
 * Lists one material's supply records, draws their prices as a curve and writes changes back
 * through the manager passed to SetMatSupplyRelationMan, without which nothing is listed.
 * ShowMaterial fills the grid from the manager; later redraws read the rows back from the grid, so
 * it acts as the form's working copy. A row leads to its record through the hidden DetailID
 * column. Adding and editing run the dialog on the record itself, save it in a transaction, then
 * log the change and refresh the row. The user's rights switch the buttons, and the price flag
 * governs the price column and the curve together.
 */
#include "basedata/materials/SupplyRelationForm.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/materials/MatSupplierDlg.h"
#include "basedata/materials/MatSupplyTable.h"
#include "basedata/materials/PriceChart.h"
#include "basedata/organisation/RightsControl.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/GridSetup.h"

#include <QAction>
#include <QCheckBox>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

using namespace senvara::platform;
using namespace senvara::db;

namespace senvara::materials {

namespace {

// Page numbers follow the order of the addTab calls in the constructor: detail 0, chart 1, quotes
// 2. Inserting or moving a tab there means changing these too.
const int kChartPage = 1;
const int kQuotesPage = 2;

// Returns the grid and hands its view back through the reference, since the caller needs the view
// for the layout and the grid for the data. Columns are created in list order, so a caller's list
// must match the indexes it later uses.
TdxTreeList *MakeList(TdxTreeListView *&view, QWidget *parent, const QString &name,
                      const QList<QPair<QString, int>> &columns)
{
    view = new TdxTreeListView(parent);
    view->setObjectName(name);
    TdxTreeList *grid = view->grid();
    grid->setOption(aoEditing, false);
    grid->setOption(aoRowSelect, true);
    for (const auto &[caption, width] : columns) {
        TdxTreeListColumn *c = grid->addColumn(caption);
        c->setWidth(width);
        c->setReadOnly(true);
    }
    // The lists are read, not typed into.
    grid->OnKeyPress = [](TdxTreeList *, QChar &key) { key = QChar(); };
    return grid;
}

} // namespace

// Builds the three pages first and connects the handlers last. Slots that can fail run inside
// Guarded or GuardUi; the zoom and move actions go straight to the chart, as they need nothing
// from the form.
TSupplyRelationForm::TSupplyRelationForm(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("供应明细"));
    setObjectName(QStringLiteral("SupplyRelationForm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pcSupply = new QTabWidget(this);
    layout->addWidget(pcSupply);

    // " 供应明细 "
    auto *detail = new QWidget(pcSupply);
    auto *dl = new QVBoxLayout(detail);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->setSpacing(0);
    tbSupply = new QToolBar(detail);
    btnAdd = tbSupply->addAction(QStringLiteral("新增"));
    btnEdit = tbSupply->addAction(QStringLiteral("修改"));
    btnDelete = tbSupply->addAction(QStringLiteral("删除"));
    btnAdd->setObjectName(QStringLiteral("btnSupplyAdd"));
    btnEdit->setObjectName(QStringLiteral("btnSupplyEdit"));
    btnDelete->setObjectName(QStringLiteral("btnSupplyDelete"));
    btnExport = tbSupply->addAction(QStringLiteral("导出Excel"));
    dl->addWidget(tbSupply);
    // The order must match TSupplyColumn, because rows are written by position in ShowMaterial and
    // FillRow and read back through the enum.
    tlSupplier = MakeList(tlSupplierView, detail, QStringLiteral("tlSupplier"),
                          {{QStringLiteral("ID"), 0},
                           {QStringLiteral("供应商名称"), 120},
                           {QStringLiteral("品牌"), 60},
                           {QStringLiteral("供应价格"), 70},
                           {QStringLiteral("供应时间"), 80},
                           {QStringLiteral("综合评分"), 60},
                           {QStringLiteral("评分备注"), 80},
                           {QStringLiteral("工程名称"), 100},
                           {QStringLiteral("DetailID"), 0},
                           {QStringLiteral("产地"), 60}});
    // Hidden but still filled: the supplier ID is handed on when a supplier is picked, and
    // DetailID is how RecordOfRow finds the record.
    tlSupplier->column(scSupplyID)->setVisible(false);
    tlSupplier->column(scDetailID)->setVisible(false);
    tlSupplier->column(scPrice)->setKind(TdxColumnKind::Currency);
    tlSupplier->column(scPrice)->setDisplayFormat(QStringLiteral("0.0000"));
    dl->addWidget(tlSupplierView, 1);
    pcSupply->addTab(detail, QStringLiteral(" 供应明细 "));

    // " 价格曲线 "
    auto *curve = new QWidget(pcSupply);
    auto *cl = new QVBoxLayout(curve);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(0);
    tbChart = new QToolBar(curve);
    btnZoomIn = tbChart->addAction(QStringLiteral("放大"));
    btnZoomOut = tbChart->addAction(QStringLiteral("缩小"));
    btnZoomReset = tbChart->addAction(QStringLiteral("还原"));
    btnLeft = tbChart->addAction(QStringLiteral("←"));
    btnUp = tbChart->addAction(QStringLiteral("↑"));
    btnDown = tbChart->addAction(QStringLiteral("↓"));
    btnRight = tbChart->addAction(QStringLiteral("→"));
    btnBySupplier = tbChart->addAction(QStringLiteral("区分供应商绘图"));
    btnOneLine = tbChart->addAction(QStringLiteral("不区分绘图"));
    chkShowValue = new QCheckBox(QStringLiteral("标值"), tbChart);
    chkShowValue->setChecked(true);
    chkShowSupplier = new QCheckBox(QStringLiteral("标显供应商"), tbChart);
    tbChart->addWidget(chkShowValue);
    tbChart->addWidget(chkShowSupplier);
    cl->addWidget(tbChart);
    chtPrice = new TPriceChart(curve);
    cl->addWidget(chtPrice, 1);
    pcSupply->addTab(curve, QStringLiteral(" 价格曲线 "));

    // " 供应商报价 ": its tab stays hidden (no part of the program offers the quotes).
    auto *quotes = new QWidget(pcSupply);
    auto *ql = new QVBoxLayout(quotes);
    ql->setContentsMargins(0, 0, 0, 0);
    tlSupplyQuotes = MakeList(tlSupplyQuotesView, quotes, QStringLiteral("tlSupplyQuotes"),
                              {{QStringLiteral("ID"), 0},
                               {QStringLiteral("供应商名称"), 120},
                               {QStringLiteral("品牌"), 60},
                               {QStringLiteral("报价时间"), 80},
                               {QStringLiteral("赊欠价"), 60},
                               {QStringLiteral("含税价"), 60},
                               {QStringLiteral("不含税"), 60}});
    tlSupplyQuotes->column(0)->setVisible(false);
    const char *formats[] = {"0.00", "0.000", "0.00"};
    // The formats array starts at column 4, hence c - 4: column 4 takes "0.00", column 5 "0.000"
    // and column 6 "0.00".
    for (int c = 4; c <= 6; ++c) {
        tlSupplyQuotes->column(c)->setKind(TdxColumnKind::Currency);
        tlSupplyQuotes->column(c)->setDisplayFormat(QString::fromLatin1(formats[c - 4]));
    }
    ql->addWidget(tlSupplyQuotesView);
    pcSupply->addTab(quotes, QStringLiteral(" 供应商报价 "));
    // ListQuotes tests this same visibility, so while the tab is hidden no quotes are requested
    // from the manager.
    pcSupply->setTabVisible(kQuotesPage, false);

    connect(btnAdd, &QAction::triggered, this, Guarded([this] { AddClick(); }));
    connect(btnEdit, &QAction::triggered, this, Guarded([this] { EditClick(); }));
    connect(btnDelete, &QAction::triggered, this, Guarded([this] { DeleteClick(); }));
    connect(btnExport, &QAction::triggered, this, Guarded([this] { ExportClick(); }));
    connect(btnZoomIn, &QAction::triggered, chtPrice, &TPriceChart::ZoomIn);
    connect(btnZoomOut, &QAction::triggered, chtPrice, &TPriceChart::ZoomOut);
    connect(btnZoomReset, &QAction::triggered, chtPrice, &TPriceChart::ZoomReset);
    connect(btnLeft, &QAction::triggered, chtPrice, &TPriceChart::MoveLeft);
    connect(btnRight, &QAction::triggered, chtPrice, &TPriceChart::MoveRight);
    connect(btnUp, &QAction::triggered, chtPrice, &TPriceChart::MoveUp);
    connect(btnDown, &QAction::triggered, chtPrice, &TPriceChart::MoveDown);
    // Both drawing actions use the rows already in the grid, so switching between one line and a
    // line per supplier does not ask the manager again.
    connect(btnBySupplier, &QAction::triggered, this, Guarded([this] { DrawChart(ListedRows(), true); }));
    connect(btnOneLine, &QAction::triggered, this, Guarded([this] { DrawChart(ListedRows(), false); }));
    connect(chkShowValue, &QCheckBox::toggled, chtPrice, &TPriceChart::SetShowValues);
    connect(chkShowSupplier, &QCheckBox::toggled, chtPrice, &TPriceChart::SetShowSuppliers);
    tlSupplier->OnDblClick = [this](TdxTreeList *) { GuardUi([this] { SupplierDblClick(); }); };
    tlSupplyQuotes->OnDblClick = [this](TdxTreeList *) { GuardUi([this] { SupplierDblClick(); }); };
}

// The grids' views are child widgets and are deleted by the QWidget destructor, after this class's
// own members are gone. Clearing the callbacks first keeps a late double click from calling into a
// half-destroyed form.
TSupplyRelationForm::~TSupplyRelationForm()
{
    tlSupplier->OnDblClick = nullptr;
    tlSupplyQuotes->OnDblClick = nullptr;
}

// Applies the new manager's rights at once but does not reload the list; ShowMaterial does that.
// With a null manager the buttons stay as they were.
void TSupplyRelationForm::SetMatSupplyRelationMan(TMatSupplyRelationMan *man)
{
    m_man = man;
    ApplyRights();
}

void TSupplyRelationForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Only a show made by the program reads the rights again, so changed rights take
    // effect the next time the pane is opened.
    if (!event->spontaneous())
        ApplyRights();
}

void TSupplyRelationForm::ApplyRights()
{
    if (!m_man)
        return;
    const QString rights = m_man->GetUserRights();
    btnAdd->setEnabled(organisation::IsRightHeld(rights, QStringLiteral("412-1")));
    btnEdit->setEnabled(organisation::IsRightHeld(rights, QStringLiteral("412-2")));
    btnDelete->setEnabled(organisation::IsRightHeld(rights, QStringLiteral("412-3")));
    // Without this callback the price is left alone, so that a setting made from outside through
    // SetPriceVisible is not overwritten on the next show.
    if (PriceWithheldBy)
        SetPriceVisible(!PriceWithheldBy(rights));
}

bool TSupplyRelationForm::QuotesPageVisible() const
{
    return pcSupply->isTabVisible(kQuotesPage);
}

// Keeps three things in step: the flag, the price column and the chart page. The flag must be set
// before DrawChart is called, because DrawChart reads it.
void TSupplyRelationForm::SetPriceVisible(bool visible)
{
    // Compared before the flag is overwritten. ApplyRights may call this on every show with the
    // same value, and redrawing then would throw away a curve the user had split by supplier.
    const bool changed = visible != m_priceVisible;
    m_priceVisible = visible;
    tlSupplier->column(scPrice)->setWithheld(!visible);
    tlSupplier->column(scPrice)->setVisible(visible);
    // the curve is nothing but the prices: withheld, its page goes with them
    if (!visible && pcSupply->currentIndex() == kChartPage)
        pcSupply->setCurrentIndex(0);
    pcSupply->setTabVisible(kChartPage, visible);
    if (changed)
        DrawChart(ListedRows(), false);
}

// Every drawing in this class passes through here, so callers need not test the price flag
// themselves. When the price is withheld the chart still gets a call, with an empty list, instead
// of being left with its earlier rows.
void TSupplyRelationForm::DrawChart(const TSupplyRows &rows, bool bySupplier)
{
    chtPrice->Draw(m_priceVisible ? rows : TSupplyRows{}, bySupplier);
}

// ---- listing ----------------------------------------------------------------------------------------------------

bool TSupplyRelationForm::ShowMaterial(const QString &resId, const QString &)
{
    // Cleared before the manager is tested, so that rows of the previous material never stay under
    // the new ID.
    tlSupplier->clearNodes();
    m_resId = resId.trimmed();
    if (!m_man)
        return false;
    const TSupplyRows rows = m_man->MaterialRows(m_resId);
    tlSupplier->beginUpdate();
    for (const TSupplyRow &r : rows) {
        TdxTreeListNode *node = tlSupplier->add();
        // Values are given by position in TSupplyColumn order. An invalid date becomes an empty
        // text, which ListedRows turns back into an invalid date.
        node->setValues({r.SupplyID, r.SupplyName, r.Brand, r.Price,
                         r.Date.isValid() ? r.Date.date().toString(QStringLiteral("yyyy-MM-dd")) : QString(),
                         r.LevelInfo, r.Remark, r.ProName, r.DetailID, r.Place});
    }
    tlSupplier->endUpdate();
    toolkit::PrepareTreeList(tlSupplier);
    DrawChart(rows, false);
    ListQuotes();
    // True means only that a non-blank material ID was given; a material without any supply rows
    // also returns true.
    return !m_resId.isEmpty();
}

// Rebuilds the supply rows from the grid cells, so edits and deletions shown in the list reach the
// curve without a new query. Only what the cells hold survives: a time of 14:30 comes back as the
// start of that day.
TSupplyRows TSupplyRelationForm::ListedRows() const
{
    TSupplyRows rows;
    for (int i = 0; i < tlSupplier->count(); ++i) {
        const TdxTreeListNode *n = tlSupplier->item(i);
        TSupplyRow r;
        r.SupplyID = n->text(scSupplyID);
        r.SupplyName = n->text(scSupplyName);
        r.Brand = n->text(scBrand);
        r.Price = n->number(scPrice);
        r.Date = QDate::fromString(n->text(scDate), QStringLiteral("yyyy-MM-dd")).startOfDay();
        r.LevelInfo = n->text(scLevel);
        r.Remark = n->text(scRemark);
        r.ProName = n->text(scProName);
        r.DetailID = n->text(scDetailID);
        r.Place = n->text(scPlace);
        rows << r;
    }
    return rows;
}

void TSupplyRelationForm::ListQuotes()
{
    tlSupplyQuotes->clearNodes();
    // The old quotes are already cleared at this point, so each of these early returns leaves an
    // empty list and not the quotes of another material.
    if (!m_man || !QuotesPageVisible() || m_resId.isEmpty())
        return;
    for (const TQuoteRow &q : m_man->QuoteRows(m_resId)) {
        TdxTreeListNode *node = tlSupplyQuotes->add();
        node->setValues({q.SupplyID, q.SupplyName, q.Brand,
                         q.QuoteTime.isValid() ? q.QuoteTime.date().toString(QStringLiteral("yyyy-MM-dd")) : QString(),
                         q.DebtPrice, q.TaxPrice, q.QuotedPrice});
    }
    toolkit::PrepareTreeList(tlSupplyQuotes);
}

// ---- records ----------------------------------------------------------------------------------------------------

TMatSupplyDetail *TSupplyRelationForm::RecordOfRow(int row)
{
    // Goes from row index to hidden DetailID to the manager's record. A missing row, an empty
    // DetailID or no manager all give null, which the edit and delete handlers report as original
    // data that may not be changed.
    const TdxTreeListNode *node = tlSupplier->item(row);
    const QString id = node ? node->text(scDetailID) : QString();
    return m_man && !id.isEmpty() ? m_man->FindRecord(m_resId, id) : nullptr;
}

// Rewrites a whole row from a saved record. It uses m_man without a test, so callers must have
// checked it, as AddClick and EditClick do.
void TSupplyRelationForm::FillRow(int row, const TMatSupplyDetail &r)
{
    TdxTreeListNode *node = tlSupplier->item(row);
    if (!node)
        return;
    // The record holds only the supplier's ID, so the name is looked up. The project name is taken
    // from the row itself and put back, because setValues replaces the cells by position; on a
    // newly added row it stays empty.
    node->setValues({r.SUPPLYID, m_man->LookupSupplierName(r.SUPPLYID), r.Brand, r.Price,
                     r.LASTDATE.isValid() ? r.LASTDATE.date().toString(QStringLiteral("yyyy-MM-dd")) : QString(),
                     r.LEVELINFO, r.REMARK, node->text(scProName), r.ID, r.Place});
}

QString TSupplyRelationForm::ValuesText(const TMatSupplyDetail &r)
{
    // no price: the log is read by users whose rights may withhold it (系统日志 cannot tell who may see it)
    return QStringList{r.RESID, r.SUPPLYID, QString::number(r.Quantity), r.Brand, r.REMARK}.join(QLatin1Char(','));
}

namespace {

// Saves one record in a transaction of its own; false (rolled back, the user told) when the save failed.
bool SaveInTransaction(TIntfDbOp &db, TMatSupplyDetail &record)
{
    db.BeginTrans();
    try {
        // The batch flag is set only around this one save and is reset on success and on failure
        // alike, so the record does not carry it into later work.
        record.SetTableBatchFlag(true);
        const bool ok = record.Save();
        record.SetTableBatchFlag(false);
        // Turns a plain false from Save into an exception, so that a refused save and a thrown
        // error share the one rollback below.
        if (!ok)
            throw EDatabaseError(QStringLiteral("保存数据失败！"));
        return db.CommitTrans();
    } catch (...) {
        // Needed again here because an exception thrown by Save skips the reset above.
        record.SetTableBatchFlag(false);
        db.RollbackTrans();
        return false;
    }
}

} // namespace

// Creates the record in the material's table first, lets the dialog fill it, then saves it. The
// log entry and the grid row come only after a successful save, so a cancelled dialog leaves no
// trace in either.
void TSupplyRelationForm::AddClick()
{
    if (!m_man)
        return;
    if (m_resId.isEmpty()) {
        HintBox(QStringLiteral("请选择对应的材料再增加!"));
        return;
    }
    TMatSupplyDetailTable *table = m_man->OpenTable(m_resId);
    if (!table)
        return;
    auto *record = table->NewRecordAs<TMatSupplyDetail>(NewObjectID());
    record->RESID = m_resId;
    // Numbered after the rows now listed: with four rows shown the new record gets 5.
    record->SEQ = tlSupplier->count() + 1;
    record->SetObjState(osNew);
    // The order of the two calls matters: a cancelled dialog ends the condition, so no transaction
    // is started for it. The last dialog argument passes on that the price is withheld.
    if (!TMatSupplierForm::Execute(*m_man, *record, this, !m_priceVisible) ||
        !SaveInTransaction(*m_man->DbOp(), *record)) {
        // The record entered the table's cache when it was created. Taking it out keeps an unsaved
        // record from being found there later.
        table->Uncache(record);
        return;
    }
    m_man->WriteSupplyLog(record->ID, QStringLiteral("新增"));
    tlSupplier->add();
    // The row just added is the last one, and FillRow gives it its DetailID, which makes it
    // editable and deletable straight away.
    FillRow(tlSupplier->count() - 1, *record);
    tlSupplier->setFocusedNode(tlSupplier->lastNode());
}

// Changes the record in place, so the old values are secured twice before the dialog opens: as
// text for the log and as a clone for going back.
void TSupplyRelationForm::EditClick()
{
    TdxTreeListNode *node = tlSupplier->focusedNode();
    if (!m_man || !node)
        return;
    TMatSupplyDetail *record = RecordOfRow(node->index());
    if (!record) {
        HintBox(QStringLiteral("原始数据不允许修改!"));
        return;
    }
    const QString before = ValuesText(*record);
    auto copy = record->CloneAs<TMatSupplyDetail>(); // what a cancelled or failed change goes back to
    record->SetObjState(osModified);
    if (!TMatSupplierForm::Execute(*m_man, *record, this, !m_priceVisible) ||
        !SaveInTransaction(*m_man->DbOp(), *record)) {
        record->Assign(*copy);
        return;
    }
    // Old and new values are joined by a slash. Changing a quantity from 5 to 8 logs, for example,
    // "M1,S2,5,X,ok/M1,S2,8,X,ok".
    m_man->WriteSupplyLog(record->ID, before + QLatin1Char('/') + ValuesText(*record));
    FillRow(node->index(), *record);
    DrawChart(ListedRows(), false);
}

void TSupplyRelationForm::DeleteClick()
{
    TdxTreeListNode *node = tlSupplier->focusedNode();
    if (!node) {
        HintBox(QStringLiteral("请选中一行再删除!"));
        return;
    }
    TMatSupplyDetail *record = RecordOfRow(node->index());
    if (!record) {
        HintBox(QStringLiteral("原始数据不允许删除!"));
        return;
    }
    // ID and values are copied before the deletion, because the log entry needs them and the
    // record is not to be read once Delete has succeeded.
    const QString id = record->ID, values = ValuesText(*record);
    // When the deletion fails, the row stays and nothing is logged.
    if (!record->Delete())
        return;
    m_man->WriteSupplyLog(id, QStringLiteral("删除/") + values);
    tlSupplier->deleteNode(node);
    DrawChart(ListedRows(), false);
}

void TSupplyRelationForm::ExportClick()
{
    toolkit::ExportGridToExcel(tlSupplier);
}

// Hands the focused supply row to whoever registered through SetOnSupplierPicked. Without a
// callback or a focused row the double click does nothing.
void TSupplyRelationForm::SupplierDblClick()
{
    TdxTreeListNode *node = tlSupplier->focusedNode();
    if (!m_onPicked || !node)
        return;
    TSupplierRec quote;
    quote.SupplierID = node->text(scSupplyID);
    quote.SupplierName = node->text(scSupplyName);
    quote.Price = node->number(scPrice);
    quote.Date = QDate::fromString(node->text(scDate), QStringLiteral("yyyy-MM-dd")).startOfDay();
    quote.Brand = node->text(scBrand);
    // Called through a copy, so the receiver may set another callback during the call without
    // destroying the one that is running.
    const TSupplierPricePicked callback = m_onPicked;
    callback(this, quote);
}

void TSupplyRelationForm::DeleteSupplyRecords(const TMatSupplyRecArray &lines)
{
    if (!m_man)
        return;
    // Reloads only when at least one record was deleted and a material is being shown; otherwise
    // the user's focus and the drawn curve are left alone.
    if (m_man->DeleteLinesRecords(lines) > 0 && !m_resId.isEmpty())
        ShowMaterial(m_resId); // the list may show a record that is gone
}

} // namespace senvara::materials
