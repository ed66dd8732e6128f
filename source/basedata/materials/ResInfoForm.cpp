/*
 * Shows the materials as a list beside a stack of history panes, and passes what the user picks to
 * the document that has docked the browser. Rows travel from the cache behind m_man through
 * RefreshList to ShowRows, which runs again after each load the cache reports. A double-click in
 * the list goes through PickedRecord to the document's callback, while a pick inside a pane goes
 * through the wrapper PickedFrom builds. The receipt kind decides which pane is in front, and the
 * price flags decide what a pane shows and hands out. Panes and settings may arrive in either
 * order, because both SetPane and the setters apply the stored state.
 */
#include "basedata/materials/ResInfoForm.h"

#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/core/BusyCursor.h"
#include "platform/core/PanelColour.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "util/AsSplitter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QMenu>
#include <QProgressBar>
#include <QShowEvent>
#include <QStackedLayout>
#include <QToolBar>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::materials {

namespace {

// The browser's own panels: one shade apart from the odd rows of the list.
QColor PanelColor()
{
    return QColor(213, 229, 250);
}

// Wide enough for the panes' toolbars in the program's font.
constexpr int kPanePanelWidth = 360;
// Rows beyond which filling the list shows its progress.
constexpr int kProgressFrom = 2000;

} // namespace

TResInfoForm::TResInfoForm(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("材料信息"));
    setObjectName(QStringLiteral("ResInfoForm"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlClient = new QWidget(this);
    SetPanelColour(pnlClient, PanelColor());
    auto *client = new QVBoxLayout(pnlClient);
    client->setContentsMargins(0, 0, 0, 0);
    client->setSpacing(0);
    tbTools = new QToolBar(QStringLiteral("材料列表"), pnlClient);
    SetPanelColour(tbTools, PanelColor());
    tbTools->setIconSize(QSize(16, 16)); // text commands: a row no taller than a button (docked under the lines)
    tbxRefresh = tbTools->addAction(QStringLiteral("刷新"));
    chkInLibOnly = new QCheckBox(QStringLiteral("入库材料"), tbTools);
    chkInStock = new QCheckBox(QStringLiteral("库存大于0"), tbTools);
    // In a QToolBar the action returned by addWidget governs visibility, so the action is hidden
    // and not the check box itself.
    tbTools->addWidget(chkInLibOnly)->setVisible(false);
    tbTools->addWidget(chkInStock)->setVisible(false);
    client->addWidget(tbTools);

    tlResInfoView = new TdxTreeListView(pnlClient);
    tlResInfoView->setObjectName(QStringLiteral("tlResInfo"));
    tlResInfo = tlResInfoView->grid();
    tlResInfo->setOption(aoEditing, false);
    tlResInfo->setOption(aoRowSelect, true);
    struct TColumnDef {
        const char16_t *caption;
        const char *name;
        int width;
    };
    // The order must follow TResInfoColumn, because columns are later addressed by those numbers:
    // rcPrice is 5, the sixth entry here. ShowRows fills its values in the same order, so a new
    // column has to be added in all three places.
    const TColumnDef columns[] = {
        {u"编号", "tlColResNo", 90},        {u"类别", "tlColResType", 80},       {u"名称", "tlColName", 120},
        {u"规格", "tlColSpec", 110},        {u"单位", "tlColUnt", 50},           {u"参考价", "tlColPrice", 70},
        {u"备注", "tlColRemark", 120},      {u"预算数量", "tlColBudgetQty", 70}, {u"采购数量", "tlColPurchaseQty", 70},
        {u"库存数量", "tlColStockQty", 70}, {u"ResID", "tlColResID", 0},
    };
    for (const TColumnDef &c : columns) {
        TdxTreeListColumn *col =
            tlResInfo->addColumn(QString::fromUtf16(c.caption), TdxColumnKind::Text, QString::fromLatin1(c.name));
        col->setWidth(c.width);
        col->setReadOnly(true);
    }
    for (int c : {rcPrice, rcBudgetQty, rcPurchaseQty, rcStockQty}) {
        tlResInfo->column(c)->setKind(TdxColumnKind::Currency);
        tlResInfo->column(c)->setDisplayFormat(QStringLiteral("0.000"));
        tlResInfo->column(c)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // ShowRows leaves the three quantities empty. The ResID column stays hidden but must exist:
    // double-click and focus handling read the material's id from it.
    for (int c : {rcBudgetQty, rcPurchaseQty, rcStockQty, rcResID})
        tlResInfo->column(c)->setVisible(false);
    client->addWidget(tlResInfoView, 1);
    pbFill = new QProgressBar(pnlClient);
    pbFill->setVisible(false);
    client->addWidget(pbFill);
    layout->addWidget(pnlClient, 1);

    AsSplitter1 = new util::TAsSplitter(this);
    AsSplitter1->SetAlign(util::TAsSplitter::alRight);
    AsSplitter1->Color = PanelColor();
    layout->addWidget(AsSplitter1);
    pnlLeft = new QWidget(this);
    pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
    pnlLeft->setFixedWidth(kPanePanelWidth);
    m_paneStack = new QStackedLayout(pnlLeft);
    m_paneStack->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pnlLeft);
    // Needs both panels, so it comes after pnlClient and pnlLeft have been created.
    AsSplitter1->SetNeighbours(pnlClient, pnlLeft);

    pmResInfo = new QMenu(this);
    mnuRebuild = pmResInfo->addAction(QStringLiteral("刷新材料库(&S)"));
    tlResInfo->setPopupMenu(pmResInfo);

    tlResInfo->OnDblClick = [this](TdxTreeList *) { GuardUi([this] { tlResInfoDblClick(); }); };
    tlResInfo->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *) {
        GuardUi([this] { FocusedMaterialChanged(); });
    };
    // A click shows the clicked material's history also when the row was focused already (a refilled list keeps
    // a focused row whose history the pane of another document kind showed).
    tlResInfo->OnClick = [this](TdxTreeList *) { GuardUi([this] { FocusedMaterialChanged(); }); };
    connect(tbxRefresh, &QAction::triggered, this, Guarded([this] { RefreshClick(); }));
    connect(mnuRebuild, &QAction::triggered, this, Guarded([this] { StartCacheRebuild(); }));
    // Every load of the cache (the background one included) refills the list on the main thread.
    connect(&m_man.Cache(), &TResCache::Loaded, this, [this](bool) { GuardUi([this] { RefreshList(); }); });
}

TResInfoForm::~TResInfoForm()
{
    // The list is a child widget that ~QWidget deletes after this class's members are gone. Its
    // callbacks capture this, so they are cleared first and cannot reach destroyed members.
    tlResInfo->OnDblClick = nullptr;
    tlResInfo->OnChangeNode = nullptr;
    tlResInfo->OnClick = nullptr;
    // The panes go before the panel that holds them.
    m_panes.clear();
}

// A null connection is passed on to m_man but creates no panes, since the factories receive the
// connection in their context.
void TResInfoForm::SetDbOp(db::TIntfDbOp *dbOp)
{
    m_man.SetDbOp(dbOp);
    if (dbOp)
        CreateRegisteredPanes();
}

// ---- panes ------------------------------------------------------------------------------------------------------

void TResInfoForm::CreateRegisteredPanes()
{
    const TResPaneContext context{m_man.DbOp()};
    // The order matters for what is in front: each docked pane becomes the current one. With all
    // five registered, BatchStock ends up in front until SetReceiptKind chooses, as SalePrice is
    // held without being docked.
    for (TResPaneKind kind : {TResPaneKind::Supply, TResPaneKind::InLibPrice, TResPaneKind::OutLibPrice,
                              TResPaneKind::BatchStock, TResPaneKind::SalePrice}) {
        if (m_panes.count(kind))
            continue;
        // A kind without a factory, or whose factory returns null, simply has no pane; the methods
        // that use panes check for that.
        if (TResPaneFactory factory = RegisteredResPane(kind))
            if (std::unique_ptr<TResHistoryPane> pane = factory(context))
                SetPane(kind, std::move(pane));
    }
}

void TResInfoForm::SetPane(TResPaneKind kind, std::unique_ptr<TResHistoryPane> pane)
{
    // UndockPane finds the pane through m_panes, so it has to run before the erase. A null pane
    // passed in then leaves the kind empty.
    if (m_panes.count(kind)) {
        UndockPane(kind);
        m_panes.erase(kind);
    }
    if (!pane)
        return;
    // The plain pointer is taken before the move, which leaves pane null.
    TResHistoryPane *p = pane.get();
    m_panes[kind] = std::move(pane);
    // Settings made before the pane existed are applied now, so a document need not wait for the
    // panes before it sets prices, party mode or callbacks.
    p->SetPriceVisible(PanePriceShown(kind));
    p->SetPartyAMode(m_partyA);
    // InLibPrice, BatchStock and SalePrice share the same pane hook and row type; the kind decides
    // which of the document's callbacks is behind it.
    switch (kind) {
    case TResPaneKind::Supply: p->SetOnSupplierPicked(PickedFrom(kind, m_onSupplierPrice)); break;
    case TResPaneKind::InLibPrice: p->SetOnInLibPicked(PickedFrom(kind, m_onInLibPrice)); break;
    case TResPaneKind::OutLibPrice: p->SetOnOutLibPicked(PickedFrom(kind, m_onOutLibPrice)); break;
    case TResPaneKind::BatchStock: p->SetOnInLibPicked(PickedFrom(kind, m_onBatch)); break;
    case TResPaneKind::SalePrice: p->SetOnInLibPicked(PickedFrom(kind, m_onSalePrice)); break;
    }
    // Held panes are docked and shown as they arrive; the sale pane is only held until a sales return brings it
    // forward (SetReceiptKind).
    if (kind != TResPaneKind::SalePrice)
        DockPane(kind);
}

// Whether the price is given is asked at each pick and not when the wrapper is built, so a later
// SetPanePriceWithheld or SetPriceColumnsVisible takes effect without setting the callback again.
template <class TPicked>
std::function<void(QObject *, const TPicked &)>
TResInfoForm::PickedFrom(TResPaneKind kind, std::function<void(QObject *, const TPicked &)> callback) const
{
    // An empty callback stays an empty function; a wrapper around it would look callable to the
    // pane and throw when called.
    if (!callback)
        return {};
    // a row picked in a pane whose price is withheld gives no price: the line keeps its own
    return [this, kind, callback = std::move(callback)](QObject *sender, const TPicked &row) {
        // The row is const, so the change is made on a copy. A row priced 12.5 in a withheld pane
        // leaves with Price 0 and PriceWithheld true, and the flag tells it from a real price of
        // 0.
        TPicked picked = row;
        if (!PanePriceGiven(kind)) {
            picked.Price = 0;
            picked.PriceWithheld = true;
        }
        callback(sender, picked);
    };
}

// The pane stays owned by m_panes; the pointer is valid until SetPane replaces or removes that
// kind.
TResHistoryPane *TResInfoForm::Pane(TResPaneKind kind) const
{
    const auto it = m_panes.find(kind);
    return it == m_panes.end() ? nullptr : it->second.get();
}

std::map<TResPaneKind, TResHistoryPane *> TResInfoForm::Panes() const
{
    std::map<TResPaneKind, TResHistoryPane *> panes;
    for (const auto &[kind, pane] : m_panes)
        panes[kind] = pane.get();
    return panes;
}

bool TResInfoForm::PaneDocked(TResPaneKind kind) const
{
    TResHistoryPane *p = Pane(kind);
    // True just for the pane in front, so at most one kind counts as docked. The indexOf test
    // covers an empty stack and a pane without a widget, where both sides of the comparison are
    // null.
    return p && m_paneStack->currentWidget() == p->Widget() && m_paneStack->indexOf(p->Widget()) >= 0;
}

bool TResInfoForm::PanePanelVisible() const
{
    // isHidden tells whether the panel itself was hidden. isVisible would also be false whenever
    // the form or its host is not on screen.
    return !pnlLeft->isHidden();
}

void TResInfoForm::DockPane(TResPaneKind kind)
{
    TResHistoryPane *p = Pane(kind);
    QWidget *w = p ? p->Widget() : nullptr;
    if (!w)
        return;
    // A widget already in the stack is not added twice; it is just brought to the front.
    if (m_paneStack->indexOf(w) < 0)
        m_paneStack->addWidget(w);
    m_paneStack->setCurrentWidget(w);
    // Undoes the hide() an earlier UndockPane left on the widget.
    w->show();
}

void TResInfoForm::UndockPane(TResPaneKind kind)
{
    TResHistoryPane *p = Pane(kind);
    QWidget *w = p ? p->Widget() : nullptr;
    if (!w || m_paneStack->indexOf(w) < 0)
        return;
    w->hide();
    m_paneStack->removeWidget(w);
    // Detached from pnlLeft but not freed: the pane stays in m_panes, and DockPane can put it
    // back.
    w->setParent(nullptr);
}

QString TResInfoForm::ProjectNo() const
{
    // A project number of nothing but blanks counts as no project, which FocusedMaterialChanged
    // passes on to FocusPane.
    return m_project ? m_project->ProNo.trimmed() : QString();
}

// ---- cache ------------------------------------------------------------------------------------------------------

bool TResInfoForm::LoadCache()
{
    TBusyCursor wait;
    return m_man.Cache().LoadCache(); // the list refills when the cache reports the load
}

void TResInfoForm::RebuildCache()
{
    TBusyCursor wait;
    m_man.Cache().RebuildCache();
}

// Waits up to 60,000 ms, one minute, for a running load before the table is read again.
void TResInfoForm::ReloadMaterials()
{
    // a background load still running would overwrite what is read now
    if (m_man.Cache().Loading())
        m_man.Cache().WaitForLoad(60000);
    RebuildCache();
}

void TResInfoForm::StartCacheRebuild()
{
    TResCache &cache = m_man.Cache();
    // Loading is asked first, so a second click during a run does nothing. When nothing was
    // started, the button and bar stay untouched, as no Loaded would come to reset them.
    if (cache.Loading() || !cache.StartRebuild())
        return;
    tbxRefresh->setEnabled(false);
    pbFill->setRange(0, 0); // busy until the worker counts
    pbFill->setVisible(true);
    // Serves as the context of both connections: deleting it cuts them, so later loads leave this
    // run's handlers alone. As a child of the form it also goes when the form does.
    auto *once = new QObject(this);
    connect(&cache, &TResCache::Progress, once, [this](int done, int total) {
        pbFill->setRange(0, total);
        pbFill->setValue(done);
    });
    // Qt calls slots in the order they were connected, so the list has been refilled by the
    // constructor's connection before the bar is hidden here. deleteLater is used because the
    // handler still runs on behalf of this object.
    connect(&cache, &TResCache::Loaded, once, [this, once] {
        pbFill->setVisible(false);
        tbxRefresh->setEnabled(true);
        once->deleteLater();
    });
}

void TResInfoForm::EnsureCacheLoaded()
{
    // Returns on every call but the first, and also when no load is running any more. In both
    // cases no Loaded could be relied on to take the hourglass away.
    if (!m_man.Cache().EnsureCacheLoaded() || !m_man.Cache().Loading())
        return;
    // The hourglass until the rows are back on this thread.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto *once = new QObject(this);
    connect(&m_man.Cache(), &TResCache::Loaded, once, [once] {
        // Qt stacks override cursors, so each setOverrideCursor needs exactly one restore;
        // dropping the helper object keeps a later load from restoring again.
        QApplication::restoreOverrideCursor();
        once->deleteLater();
    });
}

void TResInfoForm::RefreshClick()
{
    StartCacheRebuild();
    // The next showing takes the first-showing path of showEvent again, which also shows the
    // focused material in the supply pane.
    m_shownOnce = false;
}

// ---- list -------------------------------------------------------------------------------------------------------

void TResInfoForm::RefreshList()
{
    ShowRows(m_man.DefaultRows());
}

void TResInfoForm::ShowRows(const TResListRows &rows)
{
    // 2000 rows fill without a bar. With 2001 the bar appears and moves at rows 1000 and 2000.
    const bool progress = rows.size() > kProgressFrom;
    if (progress) {
        pbFill->setRange(0, int(rows.size()));
        pbFill->setValue(0);
        pbFill->setVisible(true);
    }
    // Between beginUpdate and endUpdate the list is changed as one batch, so every beginUpdate
    // must be matched.
    tlResInfo->beginUpdate();
    tlResInfo->clearNodes();
    int n = 0;
    for (const TResListRow &r : rows) {
        TdxTreeListNode *node = tlResInfo->add();
        // The values stand in TResInfoColumn order: the three empty ones are the budget, purchase
        // and stock quantities, and the id comes last.
        node->setValues(
            {r.ResNo, r.ResType, r.Name, r.Spec, r.Unt, r.Price, r.Remark, QVariant(), QVariant(), QVariant(), r.ID});
        if (progress && ++n % 1000 == 0)
            pbFill->setValue(n);
    }
    tlResInfo->endUpdate();
    pbFill->setVisible(false);
}

void TResInfoForm::ListMaterials(int mode, const QString &field, const QString &text)
{
    TResListRows rows;
    // When the search returns false, the list keeps the rows it had.
    if (m_man.ListMaterials(mode, field, text, rows))
        ShowRows(rows);
}

void TResInfoForm::tlResInfoDblClick()
{
    if (!m_onSelect)
        return;
    TdxTreeListNode *node = tlResInfo->focusedNode();
    const QString id = node ? node->text(rcResID) : QString();
    if (id.isEmpty())
        return;
    TResRec rec;
    // PickedRecord gets the receipt kind, the held panes and the rule for giving prices, so a list
    // pick withholds a price just as a pane pick does. If it returns false, the document is not
    // called.
    if (!m_man.PickedRecord(
            id, int(m_kind), Panes(), [this](TResPaneKind kind) { return PanePriceGiven(kind); }, rec))
        return;
    // A callback that sets a new OnSelectMaterials would otherwise replace the very function that
    // is running; the copy keeps it alive to its end.
    const TSelectMaterials callback = m_onSelect; // the document may dock another picker from inside
    callback(this, TResRecArray{rec});
}

void TResInfoForm::FocusedMaterialChanged()
{
    TdxTreeListNode *node = tlResInfo->focusedNode();
    const QString id = node ? node->text(rcResID) : QString();
    // An empty id, or one found neither in the cache nor in the table, leaves the panes showing
    // what they had.
    if (id.isEmpty() || !m_man.Cache().FindMaterial(id))
        return;
    const std::map<TResPaneKind, TResHistoryPane *> panes = Panes();
    // FocusPane must answer with a kind contained in panes, since at() throws for any other. No
    // answer means no pane is updated.
    if (const std::optional<TResPaneKind> kind = FocusPane(int(m_kind), panes, !ProjectNo().isEmpty()))
        panes.at(*kind)->ShowMaterial(id, ProjectNo());
}

void TResInfoForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Every showing (its form's tab, another form taking it) lists the materials as they are now: what was added or
    // changed since the cache was read, here or by another clerk, included. While the cache is still loading, its
    // load fills the list.
    if (m_shownOnce) {
        GuardUi([this] { CatchUpWithOtherSaves(true); });
        return;
    }
    m_shownOnce = true;
    GuardUi([this] {
        EnsureCacheLoaded();
        // When the load had already ended before this showing, no Loaded is due for it, so the
        // list is filled here.
        if (!m_man.Cache().Loading())
            RefreshList();
        // Still empty while the first load runs. Returning here also ensures that topNode below
        // has a row to give.
        if (tlResInfo->count() == 0)
            return;
        TdxTreeListNode *node = tlResInfo->focusedNode() ? tlResInfo->focusedNode() : tlResInfo->topNode();
        if (TResHistoryPane *supply = Pane(TResPaneKind::Supply))
            supply->ShowMaterial(node->text(rcResID), ProjectNo());
    });
}

// ---- docking and the document's settings ------------------------------------------------------------------------

void TResInfoForm::DockInto(QWidget *host)
{
    if (!host)
        return;
    // The form can sit in one host at a time, so it leaves the former host's layout first. m_host
    // is a QPointer and is null if that host has been destroyed.
    if (m_host && m_host != host && m_host->layout())
        m_host->layout()->removeWidget(this);
    QLayout *layout = host->layout();
    if (!layout) {
        layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // Docking again into the same host adds nothing and merely shows the form.
    if (layout->indexOf(this) < 0)
        layout->addWidget(this);
    m_host = host;
    show();
}

void TResInfoForm::Undock(QWidget *host)
{
    // A host the form has already left cannot take it away from the next: if A docks, then B
    // docks, A's Undock does nothing.
    if (!host || m_host != host)
        return;
    hide();
    if (host->layout())
        host->layout()->removeWidget(this);
    // Without this the form would remain a child of the host and be deleted with it, although
    // other documents use the same instance.
    setParent(nullptr);
    m_host = nullptr;
}

void TResInfoForm::SetReceiptKind(TReceiptKind kind)
{
    m_kind = kind;
    const TResLayout l = LayoutForKind(int(kind));
    // A kind that does not set columns leaves them as the previous kind had them.
    if (l.setsColumns) {
        tlResInfo->column(rcBudgetQty)->setVisible(false);
        tlResInfo->column(rcPurchaseQty)->setVisible(false);
        tlResInfo->column(rcStockQty)->setVisible(l.stockVisible);
    }
    pnlLeft->setVisible(l.panelVisible);
    AsSplitter1->setVisible(l.panelVisible);
    // With the panel hidden, the panes keep their places in the stack and no history is queried.
    if (!l.panelVisible)
        return;
    // Undocking comes before docking, so the pane to show is the last to become current.
    for (TResPaneKind k : l.undock)
        UndockPane(k);
    if (l.show)
        DockPane(*l.show);
    // the pane of this document's kind shows the focused material at once, not only after the next focus change
    FocusedMaterialChanged();
}

void TResInfoForm::SetPartyAMode(bool ownerSupplied)
{
    m_partyA = ownerSupplied;
    for (TResPaneKind k : {TResPaneKind::InLibPrice, TResPaneKind::OutLibPrice})
        if (TResHistoryPane *p = Pane(k))
            p->SetPartyAMode(ownerSupplied);
}

void TResInfoForm::SetPriceColumnsVisible(bool visible)
{
    // Stored before the loop, because PanePriceShown reads it. Switching it on again does not
    // reveal a pane that SetPanePriceWithheld withholds by itself.
    m_priceVisible = visible;
    // the list's 参考价 as well: a user who may not see the document's prices sees none here
    tlResInfo->column(rcPrice)->setWithheld(!visible);
    tlResInfo->column(rcPrice)->setVisible(visible);
    for (const auto &[kind, pane] : m_panes)
        pane->SetPriceVisible(PanePriceShown(kind));
}

void TResInfoForm::SetPanePriceWithheld(TResPaneKind kind, bool withheld)
{
    // The set is changed first, as PanePriceShown consults it. Lifting the withholding shows the
    // pane's price only while m_priceVisible is true as well.
    if (withheld)
        m_panePricesWithheld.insert(kind);
    else
        m_panePricesWithheld.erase(kind);
    if (TResHistoryPane *p = Pane(kind))
        p->SetPriceVisible(PanePriceShown(kind));
}

// The callback is stored as given and wrapped for a pane already held; SetPane wraps the stored
// one when the pane comes later. The other four setters work the same way.
void TResInfoForm::SetOnSupplierPriceSelected(TSupplierPricePicked callback)
{
    m_onSupplierPrice = std::move(callback);
    if (TResHistoryPane *p = Pane(TResPaneKind::Supply))
        p->SetOnSupplierPicked(PickedFrom(TResPaneKind::Supply, m_onSupplierPrice));
}

void TResInfoForm::SetOnInLibPriceSelected(TInLibPricePicked callback)
{
    m_onInLibPrice = std::move(callback);
    if (TResHistoryPane *p = Pane(TResPaneKind::InLibPrice))
        p->SetOnInLibPicked(PickedFrom(TResPaneKind::InLibPrice, m_onInLibPrice));
}

void TResInfoForm::SetOnOutLibPriceSelected(TOutLibPricePicked callback)
{
    m_onOutLibPrice = std::move(callback);
    if (TResHistoryPane *p = Pane(TResPaneKind::OutLibPrice))
        p->SetOnOutLibPicked(PickedFrom(TResPaneKind::OutLibPrice, m_onOutLibPrice));
}

void TResInfoForm::SetOnBatchSelected(TInLibPricePicked callback)
{
    // PanePriceGiven is true for BatchStock in every case, so these rows keep their price even
    // when the pane does not show it.
    m_onBatch = std::move(callback);
    if (TResHistoryPane *p = Pane(TResPaneKind::BatchStock))
        p->SetOnInLibPicked(PickedFrom(TResPaneKind::BatchStock, m_onBatch));
}

void TResInfoForm::SetOnSalePriceSelected(TInLibPricePicked callback)
{
    m_onSalePrice = std::move(callback);
    if (TResHistoryPane *p = Pane(TResPaneKind::SalePrice))
        p->SetOnInLibPicked(PickedFrom(TResPaneKind::SalePrice, m_onSalePrice));
}

// ---- pane requests of the documents -----------------------------------------------------------------------------

bool TResInfoForm::ShowInLibPrices(const QString &resId, const QString &proNo)
{
    // A held batch pane has the last word: when it returns false, the InLibPrice pane is not
    // tried.
    if (TResHistoryPane *batch = Pane(TResPaneKind::BatchStock))
        return batch->ShowMaterial(resId, proNo);
    if (TResHistoryPane *inLib = Pane(TResPaneKind::InLibPrice))
        return inLib->ShowMaterial(resId, proNo);
    return false;
}

bool TResInfoForm::ShowOutLibPrices(const QString &resId, const QString &proNo)
{
    TResHistoryPane *p = Pane(TResPaneKind::OutLibPrice);
    return p && p->ShowMaterial(resId, proNo);
}

bool TResInfoForm::ShowSalePrices(const QString &resId, const QString &proNo)
{
    // Asks the pane whether or not it is docked; bringing it to the front is left to
    // SetReceiptKind.
    TResHistoryPane *p = Pane(TResPaneKind::SalePrice);
    return p && p->ShowMaterial(resId, proNo);
}

bool TResInfoForm::AllocateBatches(const QString &resId, const QString &proNo, const QString &batchNo, double quantity,
                                   const TBatchInfoRecArray &taken, TBatchInfoRecArray &batches)
{
    // Cleared first, so a caller without a batch pane gets false and an empty array, not the
    // result of an earlier call.
    batches.clear();
    TResHistoryPane *p = Pane(TResPaneKind::BatchStock);
    return p && p->AllocateBatches(resId, proNo, batchNo, quantity, taken, batches);
}

void TResInfoForm::ShowSupplyRecords(const TMatSupplyRec &rec)
{
    if (TResHistoryPane *p = Pane(TResPaneKind::Supply))
        p->ShowMaterial(rec.ResID, rec.ProNo);
}

void TResInfoForm::DeleteSupplyRecords(const TMatSupplyRecArray &lines)
{
    if (TResHistoryPane *p = Pane(TResPaneKind::Supply))
        p->DeleteSupplyRecords(lines);
}

bool TResInfoForm::event(QEvent *event)
{
    // The base class handles the event first, and its answer is returned whatever the catching up
    // does.
    const bool handled = QWidget::event(event);
    // The clerk comes back to the program's window (its activation reaches every shown widget in it): what other
    // clerks saved meanwhile shows in the open list (the list stays as it is, its focused row too, while nothing
    // changed).
    if (event->type() == QEvent::WindowActivate && m_shownOnce && isVisible())
        GuardUi([this] { CatchUpWithOtherSaves(false); });
    return handled;
}

void TResInfoForm::CatchUpWithOtherSaves(bool listAnyway)
{
    // The cache is read again in the background once the materials' change counter moved; the list reads the
    // database as it is now.
    TResCache &cache = m_man.Cache();
    // Loading has to be tested first: MasterDataMoved remembers the counters it reads, so asking
    // during a load would use up the change. Skipped this way, it is still noticed at the next
    // showing or activation.
    const bool moved = !cache.Loading() && cache.MasterDataMoved();
    if (moved)
        StartCacheRebuild();
    // With nothing moved, an activation (listAnyway false) leaves the list alone while a showing
    // refills it. After a move the list is filled now and once more when the rebuild reports
    // Loaded.
    if (moved || listAnyway)
        RefreshList();
}

} // namespace senvara::materials
