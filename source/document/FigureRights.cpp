#include "document/FigureRights.h"

#include "basedata/materials/MaterialPicker.h"
#include "basedata/organisation/GridColumnRights.h"
#include "basedata/organisation/RightsControl.h"
#include "platform/grid/TreeList.h"

#include <QRegularExpression>
#include <QtGlobal>

namespace senvara::document {

namespace {

struct TFigureRow {
    TDocModule module;
    const char *price, *amount;
    bool planned;               // the form names them after the planned price and amount ("隐藏计划单价")
    const char *tenderQty = ""; // the right that shows the tender quantity
};

// clang-format off
constexpr TFigureRow kFigureRights[] = {
    {TDocModule::StockIn, "259", "2591", false},
    {TDocModule::ReturnToSupplier, "269", "2691", false},
    {TDocModule::PartyAStockIn, "338-1", "338-2", false},
    {TDocModule::PartyAReturn, "348", "349", false},
    {TDocModule::Issue, "278", "279", false},
    {TDocModule::ReturnToStore, "288", "289", false},
    {TDocModule::PartyAIssue, "358", "359", false},
    {TDocModule::PartyAReturnToStore, "368", "369", false},
    {TDocModule::TransferOut, "298", "299", false},
    {TDocModule::TransferIn, "308", "309", false},
    {TDocModule::Loss, "328", "329", false},
    {TDocModule::DirectInOut, "319", "3191", false},
    {TDocModule::OpeningRegistration, "MatReg256", "MatReg257", false},
    {TDocModule::BudgetPlan, "218", "219", true, "217-1"},
    {TDocModule::PurchasePlan, "238", "239", true},
    {TDocModule::PurchaseContract, "248", "249", false},
    {TDocModule::Sale, "192-12", "192-13", false},
    {TDocModule::SalesReturn, "193-12", "193-13", false},
};
// clang-format on

// A kind whose lines carry another kind's price: a bought return to store goes back at its issue's price (its save
// refuses any other), so the return's price and amount are the issue's figures as well, withheld by either kind's
// rights.
constexpr std::pair<TDocModule, TDocModule> kCarriedFigures[] = {{TDocModule::ReturnToStore, TDocModule::Issue}};

const TFigureRow *RowOf(TDocModule module)
{
    for (const TFigureRow &row : kFigureRights)
        if (row.module == module)
            return &row;
    return nullptr;
}

} // namespace

QString FigureRight(TDocModule module, TFigure figure)
{
    const TFigureRow *row = RowOf(module);
    if (!row)
        return {};
    switch (figure) {
    case TFigure::Price: return QString::fromLatin1(row->price);
    case TFigure::Amount: return QString::fromLatin1(row->amount);
    case TFigure::TenderQuantity: return QString::fromLatin1(row->tenderQty);
    }
    return {};
}

QString FigureRightName(TDocModule module, TFigure figure)
{
    const TFigureRow *row = RowOf(module);
    if (!row)
        return {};
    if (figure == TFigure::TenderQuantity)
        return QStringLiteral("材料明细-显示标书数量");
    if (row->planned)
        return figure == TFigure::Price ? QStringLiteral("材料明细-隐藏计划单价")
                                        : QStringLiteral("材料明细-隐藏计划金额");
    return figure == TFigure::Price ? QStringLiteral("材料明细-隐藏单价") : QStringLiteral("材料明细-隐藏金额");
}

std::optional<TDocModule> CarriedFigureKind(TDocModule module)
{
    for (const auto &[kind, carried] : kCarriedFigures)
        if (kind == module)
            return carried;
    return std::nullopt;
}

bool FigureWithheld(const QString &rights, TFigure figure, const QList<TDocModule> &kinds)
{
    // a tender figure's right shows it: withheld while it is not held
    const bool shows = figure == TFigure::TenderQuantity;
    const auto withheld = [&](TDocModule kind) {
        const QString code = FigureRight(kind, figure);
        return !code.isEmpty() && organisation::IsRightHeld(rights, code) != shows;
    };
    for (TDocModule kind : kinds) {
        if (withheld(kind))
            return true;
        const std::optional<TDocModule> carried = CarriedFigureKind(kind);
        if (!shows && carried && withheld(*carried))
            return true;
    }
    return false;
}

QStringList WithheldFigureCaptions(const QString &rights, const QList<TDocModule> &kinds)
{
    QStringList captions;
    if (FigureWithheld(rights, TFigure::Price, kinds))
        captions << QStringLiteral("单价");
    if (FigureWithheld(rights, TFigure::Amount, kinds))
        captions << QStringLiteral("金额");
    return captions;
}

QStringList WithheldFigureFields(const QString &rights, const QList<TFigureField> &fields)
{
    QStringList names;
    for (const TFigureField &f : fields)
        if (FigureWithheld(rights, f.figure, f.kinds))
            names << f.field;
    return names;
}

QList<TDocModule> ReceivedKinds()
{
    return {TDocModule::StockIn, TDocModule::ReturnToSupplier, TDocModule::PartyAStockIn, TDocModule::PartyAReturn};
}

QList<TDocModule> SupplyKinds()
{
    return {TDocModule::StockIn, TDocModule::PartyAStockIn};
}

QList<TDocModule> StockMovingKinds()
{
    QList<TDocModule> kinds;
    for (const TDocModuleRow &row : DocumentModules())
        if (row.posting != TDocPosting::None || row.module == TDocModule::DirectInOut)
            kinds << row.module;
    return kinds;
}

QList<TDocModule> FigureKindsNamedIn(const QString &statement)
{
    const auto names = [&statement](const QString &table) {
        if (table.isEmpty())
            return false;
        const QRegularExpression word(
            QStringLiteral("(^|[^A-Za-z0-9_])%1($|[^A-Za-z0-9_])").arg(QRegularExpression::escape(table)),
            QRegularExpression::CaseInsensitiveOption);
        return statement.contains(word);
    };
    QList<TDocModule> kinds;
    const auto add = [&kinds](TDocModule kind) {
        if (!kinds.contains(kind))
            kinds << kind;
    };
    for (const TFigureRow &figures : kFigureRights) {
        const TDocModuleRow &row = DocModuleRow(figures.module);
        if (names(row.HeaderTable()) || names(row.LineTable()) || names(QString::fromLatin1(row.extraTable)))
            add(figures.module);
    }
    if (names(QStringLiteral("tbMatSupplyDetail")))
        for (TDocModule kind : SupplyKinds())
            add(kind);
    // the stock's journals and its batches list every movement with its kind, document and price, as 保管账 does
    for (const char *table : {"tbStockRunAccount", "tbProStockRunAccount", "tbBatchStock"})
        if (names(QString::fromLatin1(table)))
            for (TDocModule kind : StockMovingKinds())
                add(kind);
    return kinds;
}

std::optional<TDocModule> ModuleOfOpenKind(int openKind)
{
    if (openKind == int(kNoOpenKind))
        return std::nullopt;
    for (const TDocModuleRow &row : DocumentModules())
        if (int(row.openKind) == openKind)
            return row.module;
    return std::nullopt;
}

bool AddFigureRight(organisation::TRightsControlList &rights, TDocModule module, TFigure figure,
                    platform::TdxTreeList *grid, int column)
{
    const QString code = FigureRight(module, figure);
    if (code.isEmpty())
        return false;
    std::shared_ptr<organisation::IRightsColumn> c = organisation::ColumnRights(grid, column);
    if (!c)
        return false;
    // a price's or an amount's right hides its column from the holder; the tender quantity's shows it to the holder
    // alone: a caption the column rule reads the other way would turn the right round
    const bool hiddenFromHolder = figure != TFigure::TenderQuantity;
    if (organisation::ColumnHiddenFromHolder(c->Caption()) != hiddenFromHolder) {
        qWarning("figure right %s refused on the column \"%s\": the column rule reads it the other way",
                 qUtf8Printable(code), qUtf8Printable(c->Caption()));
        return false;
    }
    rights.AddRight(code, FigureRightName(module, figure), std::move(c), QStringLiteral("0"));
    return true;
}

void WithholdPanePrices(materials::TMaterialPicker &picker, const QString &rights, bool ownerSupplied)
{
    using materials::TResPaneKind;
    const QList<std::pair<TResPaneKind, QList<TDocModule>>> panes = {
        {TResPaneKind::Supply, SupplyKinds()},
        {TResPaneKind::InLibPrice, {ownerSupplied ? TDocModule::PartyAStockIn : TDocModule::StockIn}},
        {TResPaneKind::OutLibPrice, {ownerSupplied ? TDocModule::PartyAIssue : TDocModule::Issue}},
        {TResPaneKind::SalePrice, {TDocModule::Sale}},
    };
    for (const auto &[pane, kinds] : panes)
        picker.SetPanePriceWithheld(pane, FigureWithheld(rights, TFigure::Price, kinds));
}

void TWithheldFigures::AddColumn(platform::TdxTreeList *grid, int column, TFigure figure,
                                 const QList<TDocModule> &kinds)
{
    // kept while the grid has no such column yet (a grid whose manager adds its columns later): Apply finds it then
    if (grid && column >= 0)
        m_items.append({grid, column, figure, kinds});
}

void TWithheldFigures::AddBesideReceived(platform::TdxTreeList *grid, TDocModule kind, int price, int amount,
                                         int receivedPrice, int receivedAmount)
{
    AddColumn(grid, price, TFigure::Price, {kind});
    AddColumn(grid, amount, TFigure::Amount, {kind});
    AddColumn(grid, receivedPrice, TFigure::Price, ReceivedKinds());
    AddColumn(grid, receivedAmount, TFigure::Amount, ReceivedKinds());
}

void TWithheldFigures::Forget(const platform::TdxTreeList *grid)
{
    m_items.removeIf([grid](const TItem &item) { return item.grid == grid; });
}

const TWithheldFigures::TWithheldColumn *TWithheldFigures::FindWithheld(const platform::TdxTreeList *grid,
                                                                        int column) const
{
    for (const TWithheldColumn &w : m_withheld)
        if (w.grid == grid && w.column == column)
            return &w;
    return nullptr;
}

void TWithheldFigures::Apply(const QString &rights)
{
    // a column is withheld while any binding of it withholds its figure
    QList<TWithheldColumn> withheld;
    const auto listed = [&withheld](const platform::TdxTreeList *grid, int column) {
        for (const TWithheldColumn &w : withheld)
            if (w.grid == grid && w.column == column)
                return true;
        return false;
    };
    for (const TItem &item : m_items) {
        platform::TdxTreeListColumn *column = item.grid ? item.grid->column(item.column) : nullptr;
        if (!column || listed(item.grid, item.column) || !FigureWithheld(rights, item.figure, item.kinds))
            continue;
        // shown before, as the window had it: the visibility a binding that withheld it already noted
        const TWithheldColumn *before = FindWithheld(item.grid, item.column);
        withheld.append({item.grid, item.column, before ? before->wasShown : column->isVisible()});
        column->setWithheld(true);
    }
    for (const TWithheldColumn &w : m_withheld) {
        if (listed(w.grid, w.column))
            continue;
        // withheld by an earlier user's rights, or by a binding dropped since (Forget, not bound again): back as the
        // window had it (a column built anew since is the window's own)
        if (platform::TdxTreeListColumn *column =
                w.grid && w.column < w.grid->columnCount() ? w.grid->column(w.column) : nullptr;
            column && column->isWithheld()) {
            column->setWithheld(false);
            column->setVisible(w.wasShown);
        }
    }
    m_withheld = withheld;
}

bool TWithheldFigures::Withheld(const platform::TdxTreeList *grid, int column) const
{
    return FindWithheld(grid, column) != nullptr;
}

} // namespace senvara::document
