#include "purchase/ImportPlanResMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/materials/ResourceTable.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/core/MessageBoxes.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "shell/DocumentMan.h"
#include "toolkit/GridSetup.h"

#include <QDateTime>
#include <QRegularExpression>
#include <optional>

using namespace senvara::platform;

namespace senvara::purchase {

namespace {

// One kind: its page and caption, the query of its documents (the open project's number bound; columns: number,
// name, then the page's own; %1 the owner-supplied condition of the stock pages) and of a document's lines (the
// number bound; columns: RESID, BRAND, QUANTITY, then PRICE and REMARK, LIBNO and BATCHNO on the stock pages;
// LOCATION, USEDATE and REMARK on the requisition page).
struct TImportKindRow {
    int kind;
    TImportPage page;
    const char *caption;
    const char *documents;
    const char *lines;
    const char *ownerSupplied = "";
};

// Only stock-ins (KIND 1: never a return to supplier) and only issues (never a return to store); a NULL
// owner-supplied flag is a bought document.
constexpr const char *kInLibs = "SELECT INLIBNO, INLIBNAME, INLIBDATE FROM tbInLib WHERE PRONO=? AND KIND=1 AND %1 "
                                "ORDER BY LASTDATE DESC, INLIBNO DESC";
constexpr const char *kInLibLines = "SELECT RESID, BRAND, QUANTITY, PRICE, REMARK, LIBNO, BATCHNO FROM tbInLibDetail "
                                    "WHERE INLIBNO=? ORDER BY SEQ, ID";
constexpr const char *kOutLibs = "SELECT OUTLIBNO, RECNAME, OUTLIBDATE, MATSTAFF, DEPARTMENT, HANDLED FROM tbOutLib "
                                 "WHERE KIND=1 AND PRONO=? AND %1 ORDER BY LASTDATE DESC, OUTLIBNO DESC";
constexpr const char *kOutLibLines = "SELECT RESID, BRAND, QUANTITY, PRICE, REMARK, LIBNO, BATCHNO FROM tbOutLibDetail "
                                     "WHERE OUTLIBNO=? ORDER BY SEQ, ID";
constexpr const char *kBought = "(PARTYAMAT<>1 OR PARTYAMAT IS NULL)";
constexpr const char *kOwnerSupplied = "PARTYAMAT=1";

const QList<TImportKindRow> &ImportKinds()
{
    // Every list has one order, newest first but the requisitions (oldest first), the number deciding between
    // documents saved at the same time.
    static const QList<TImportKindRow> rows = {
        {1, TImportPage::Plan, "导入计划材料",
         "SELECT PLANNO, PLANNAME, LASTDATE FROM tbBudgetPlan WHERE PRONO=? ORDER BY LASTDATE DESC, PLANNO DESC",
         "SELECT RESID, BRAND, QUANTITY, PRICE, REMARK FROM tbBudgetPlanDetail WHERE PLANNO=? ORDER BY SEQ, ID"},
        {2, TImportPage::Plan, "导入计划材料",
         "SELECT PLANNO, PLANNAME, LASTDATE FROM tbPurChasePlan WHERE PRONO=? ORDER BY LASTDATE DESC, PLANNO DESC",
         "SELECT RESID, BRAND, QUANTITY, PRICE, REMARK FROM tbPurchasePlanDetail WHERE PLANNO=? ORDER BY SEQ, ID"},
        {3, TImportPage::Requisition, "导入申请采购材料",
         "SELECT RECNO, RECNAME, HANDLED, LASTDATE FROM tbPurchaseRequisition WHERE PRONO=? ORDER BY LASTDATE, RECNO",
         "SELECT RESID, BRAND, QUANTITY, LOCATION, USEDATE, REMARK FROM tbPurchaseRequisitionDetail WHERE RECNO=? "
         "ORDER BY SEQ, ID"},
        {4, TImportPage::Contract, "导入采购合同材料",
         "SELECT CONTRACTNO, CONTRACTNAME, SUPPLIERID, SUPPLIERNAME, CONTRACTDATE, LASTDATE FROM tbPurchaseContract "
         "WHERE PRONO=? ORDER BY LASTDATE DESC, CONTRACTNO DESC",
         "SELECT RESID, BRAND, QUANTITY, PRICE, REMARK FROM tbPurchaseContractDetail WHERE CONTRACTNO=? "
         "ORDER BY SEQ, ID"},
        {5, TImportPage::InLib, "导入入库材料", kInLibs, kInLibLines, kBought},
        {51, TImportPage::InLib, "导入入库材料", kInLibs, kInLibLines, kOwnerSupplied},
        {6, TImportPage::OutLib, "导入出库材料", kOutLibs, kOutLibLines, kBought},
        {61, TImportPage::OutLib, "导入出库材料", kOutLibs, kOutLibLines, kOwnerSupplied},
    };
    return rows;
}

const TImportKindRow *KindRow(int kind)
{
    for (const TImportKindRow &row : ImportKinds())
        if (row.kind == kind)
            return &row;
    return nullptr;
}

int PageIndex(TImportPage page)
{
    return int(page);
}

bool StockPage(TImportPage page)
{
    return page == TImportPage::InLib || page == TImportPage::OutLib;
}

QString DateText(const QVariant &value, bool withTime = false)
{
    const QDateTime at = value.toDateTime();
    if (!at.isValid())
        return QString();
    return at.toString(withTime ? QStringLiteral("yyyy-MM-dd hh:mm:ss") : QStringLiteral("yyyy-MM-dd"));
}

// The rows of a query; none when the table was never created (no document of the kind was ever stored). Any
// other failure (a lost connection, a damaged table) is said to the user with the database's words: an empty list
// would read as "the project has no such documents".
std::unique_ptr<TDataSet> Open(db::TIntfDbOp *db, const QString &sql, const QString &key)
{
    if (!db)
        return nullptr;
    try {
        return db->OpenQuery(sql, {key});
    } catch (const db::EDatabaseError &e) {
        static const QRegularExpression from(QStringLiteral("\\bFROM\\s+(\\w+)"));
        const QString table = from.match(sql).captured(1);
        if (db->CanDescribeSchema() && !table.isEmpty() && !db->TableExists(table))
            return nullptr;
        platform::ErrorBox(QStringLiteral("读取单据失败：") + QString::fromUtf8(e.what()));
        return nullptr;
    }
}

// The stock line's own price, depot and batch, kept with its row.
struct TStockLineData {
    double price = 0;
    QString libNo;
    QString batchNo;
};

} // namespace

TImportPlanResMan::TImportPlanResMan(shell::TDocumentMan &workspace) : shell::TWorkspaceManager(workspace) {}

TImportPlanResMan::~TImportPlanResMan() = default;

void TImportPlanResMan::SetProject(organisation::TProjectInfo *project)
{
    shell::TWorkspaceManager::SetProject(project);
    // the project object changes in place: the number the lists were loaded for is kept apart
    const QString proNo = project ? project->ProNo : QString();
    if (proNo == m_proNo)
        return;
    m_proNo = proNo;
    for (size_t i = 0; i < m_lists.size(); ++i) {
        if (m_lists[i])
            m_lists[i]->clearNodes();
        if (m_lines[i])
            m_lines[i]->clearNodes();
    }
    m_qtySum = m_priceSum = m_amountSum = 0;
    SetOnInsert(nullptr, {});
}

std::optional<TImportPage> TImportPlanResMan::PageOfKind(int kind)
{
    const TImportKindRow *row = KindRow(kind);
    return row ? std::optional<TImportPage>(row->page) : std::nullopt;
}

std::optional<document::TDocModule> TImportPlanResMan::ModuleOfKind(int kind)
{
    using document::TDocModule;
    switch (kind) {
    case 1: return TDocModule::BudgetPlan;
    case 2: return TDocModule::PurchasePlan;
    case 3: return TDocModule::PurchaseRequisition;
    case 4: return TDocModule::PurchaseContract;
    case 5: return TDocModule::StockIn;
    case 51: return TDocModule::PartyAStockIn;
    case 6: return TDocModule::Issue;
    case 61: return TDocModule::PartyAIssue;
    default: return std::nullopt;
    }
}

QString TImportPlanResMan::CaptionOfKind(int kind)
{
    const TImportKindRow *row = KindRow(kind);
    return row ? QString::fromUtf8(row->caption) : QString();
}

void TImportPlanResMan::DefineListColumns(TImportPage page, TdxTreeList *list)
{
    QStringList captions = {QStringLiteral("序号"), QStringLiteral("单据编号"), QStringLiteral("名称")};
    switch (page) {
    case TImportPage::Plan: captions << QStringLiteral("编制日期"); break;
    case TImportPage::Requisition: captions << QStringLiteral("经办人") << QStringLiteral("编制日期"); break;
    case TImportPage::Contract:
        captions << QStringLiteral("供应商") << QStringLiteral("合同日期") << QStringLiteral("编制日期");
        break;
    case TImportPage::InLib: captions << QStringLiteral("入库日期"); break;
    case TImportPage::OutLib:
        captions << QStringLiteral("出库日期") << QStringLiteral("领料人") << QStringLiteral("所属部门")
                 << QStringLiteral("经办人");
        break;
    }
    for (const QString &caption : captions)
        list->addColumn(caption);
}

void TImportPlanResMan::DefineLineColumns(TImportPage page, TdxTreeList *lines)
{
    const bool requisition = page == TImportPage::Requisition;
    lines->addColumn(requisition ? QStringLiteral("RESID") : QStringLiteral("ResID"))->setVisible(false);
    for (const char *caption : {"序号", "材料编号", "材料名称", "规格", "单位"})
        lines->addColumn(QString::fromUtf8(caption));
    if (requisition) {
        lines->addColumn(QStringLiteral("材料类别"));
        lines->addColumn(QStringLiteral("品牌"));
        lines->addColumn(QStringLiteral("数量"), TdxColumnKind::Currency)->setDecimalPlaces(3);
        lines->addColumn(QStringLiteral("使用部位"));
        lines->addColumn(QStringLiteral("使用时间"));
        lines->addColumn(QStringLiteral("备注"));
        return;
    }
    lines->addColumn(QStringLiteral("品牌"));
    lines->addColumn(QStringLiteral("数量"), TdxColumnKind::Currency)->setDecimalPlaces(3);
    lines->addColumn(QStringLiteral("单价"), TdxColumnKind::Currency)->setDecimalPlaces(3);
    lines->addColumn(QStringLiteral("金额"), TdxColumnKind::Currency)->setDecimalPlaces(3);
    lines->addColumn(QStringLiteral("备注"));
}

void TImportPlanResMan::BindPage(TImportPage page, TdxTreeList *list, TdxTreeList *lines)
{
    m_lists[size_t(PageIndex(page))] = list;
    m_lines[size_t(PageIndex(page))] = lines;
    list->OnChangeNode = [this, page](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *) {
        // only the list of the kind in force loads lines (the plan list serves kinds 1 and 2)
        if (!m_loading && PageOfKind(m_kind) == page)
            LoadLines();
    };
    list->OnDblClick = [this, page](TdxTreeList *) { ListDoubleClicked(page); };
    lines->OnDblClick = [this, page](TdxTreeList *) { InsertSelectedLines(page); };
    if (page == TImportPage::Plan) {
        // the amount of the lines shown, under 金额
        lines->OnIsExistFooterCell = [](TdxTreeList *, int column, bool &exist) { exist = column == ilcAmount; };
        lines->OnGetFooterCellText = [this](TdxTreeList *, int column, QString &text) {
            if (column == ilcAmount)
                text = TdxTreeList::formatFloat(QStringLiteral("0.000"), m_amountSum);
        };
        lines->setShowFooter(true);
    }
}

TdxTreeList *TImportPlanResMan::ListGrid(TImportPage page) const
{
    return m_lists[size_t(PageIndex(page))];
}

TdxTreeList *TImportPlanResMan::LinesGrid(TImportPage page) const
{
    return m_lines[size_t(PageIndex(page))];
}

void TImportPlanResMan::Refresh()
{
    const TImportKindRow *row = KindRow(m_kind);
    if (!row || !ListGrid(TImportPage::Plan) || !LinesGrid(TImportPage::Plan))
        return;
    TdxTreeList *list = ListGrid(row->page);
    if (!list)
        return;
    const QString proNo = Project() ? Project()->ProNo : QString();
    QString sql = QString::fromUtf8(row->documents);
    if (*row->ownerSupplied)
        sql = sql.arg(QLatin1String(row->ownerSupplied));
    std::unique_ptr<TDataSet> docs = proNo.isEmpty() ? nullptr : Open(Workspace().DbOp(), sql, proNo);
    m_loading = true;
    list->beginUpdate();
    list->clearNodes();
    int i = 0;
    for (docs ? docs->First() : void(); docs && !docs->Eof(); docs->Next(), ++i) {
        TdxTreeListNode *node = list->add();
        node->setText(idcSeq, QString::number(i + 1));
        node->setText(idcNo, docs->Value(0).toString().trimmed());
        node->setText(idcName, docs->Value(1).toString());
        switch (row->page) {
        case TImportPage::Plan: node->setText(3, DateText(docs->Value(2), true)); break;
        case TImportPage::Requisition:
            node->setText(3, docs->Value(2).toString());
            node->setText(4, DateText(docs->Value(3), true));
            break;
        case TImportPage::Contract:
            node->setText(
                3, Workspace().LookupSupplierName(docs->Value(2).toString().trimmed(), docs->Value(3).toString()));
            node->setText(4, DateText(docs->Value(4)));
            node->setText(5, DateText(docs->Value(5), true));
            break;
        case TImportPage::InLib: node->setText(3, DateText(docs->Value(2))); break;
        case TImportPage::OutLib:
            node->setText(3, DateText(docs->Value(2)));
            node->setText(4, docs->Value(3).toString());
            node->setText(5, docs->Value(4).toString());
            node->setText(6, docs->Value(5).toString());
            break;
        }
    }
    list->endUpdate();
    m_loading = false;
    toolkit::PrepareTreeList(list);
    list->setFocusedNode(list->topNode());
    LoadLines();
}

void TImportPlanResMan::LoadLines()
{
    const TImportKindRow *row = KindRow(m_kind);
    if (!row)
        return;
    TdxTreeList *list = ListGrid(row->page);
    TdxTreeList *lines = LinesGrid(row->page);
    if (!list || !lines)
        return;
    const bool requisition = row->page == TImportPage::Requisition;
    const bool stock = StockPage(row->page);
    const QString number = FocusedNumber(row->page);
    std::unique_ptr<TDataSet> data =
        number.isEmpty() ? nullptr : Open(Workspace().DbOp(), QString::fromUtf8(row->lines), number);
    if (row->page == TImportPage::Plan)
        m_qtySum = m_priceSum = m_amountSum = 0;
    lines->beginUpdate();
    lines->clearNodes();
    int i = 0;
    for (data ? data->First() : void(); data && !data->Eof(); data->Next(), ++i) {
        TdxTreeListNode *node = lines->add();
        const QString resId = data->Value(0).toString().trimmed();
        node->setText(ilcResID, resId);
        node->setText(ilcSeq, QString::number(i + 1));
        // the material's texts from the library; a material it no longer has leaves them blank
        if (const materials::TResource *m = Workspace().FindMaterial(resId)) {
            node->setText(ilcResNo, m->ResNo);
            node->setText(ilcName, m->Name);
            node->setText(ilcSpec, m->Spec);
            node->setText(ilcUnit, m->Unt);
            if (requisition)
                node->setText(ircResType, m->ResType);
        }
        const double qty = data->Value(2).toDouble();
        if (requisition) {
            node->setText(ircBrand, data->Value(1).toString());
            node->setValue(ircQty, qty);
            node->setText(ircLocation, data->Value(3).toString());
            node->setText(ircUseDate, DateText(data->Value(4)));
            node->setText(ircRemark, data->Value(5).toString());
            continue;
        }
        const double price = data->Value(3).toDouble();
        node->setText(ilcBrand, data->Value(1).toString());
        node->setValue(ilcQty, qty);
        node->setValue(ilcPrice, price);
        // the amount the document's quantity costs at its price (a stored discount or amount aside)
        node->setValue(ilcAmount, qty * price);
        node->setText(ilcRemark, data->Value(4).toString());
        if (stock)
            node->setData(
                QVariantList{price, data->Value(5).toString().trimmed(), data->Value(6).toString().trimmed()});
        if (row->page == TImportPage::Plan) {
            m_qtySum += qty;
            m_priceSum += price;
            m_amountSum += qty * price;
        }
    }
    lines->endUpdate();
    toolkit::PrepareTreeList(lines);
}

QString TImportPlanResMan::FocusedNumber(TImportPage page) const
{
    TdxTreeList *list = ListGrid(page);
    TdxTreeListNode *node = list ? list->focusedNode() : nullptr;
    return node ? node->text(idcNo).trimmed() : QString();
}

void TImportPlanResMan::SetOnInsert(QObject *receiver, shell::TImportedLines onInsert)
{
    m_receiver = receiver;
    m_onInsert = receiver ? std::move(onInsert) : shell::TImportedLines();
}

materials::TResRecArray TImportPlanResMan::CopyLines(TImportPage page, const QList<TdxTreeListNode *> &lines) const
{
    const bool requisition = page == TImportPage::Requisition;
    const TdxTreeList *source = LinesGrid(page);
    const bool priceWithheld = source && ilcPrice < source->columnCount() && source->column(ilcPrice)->isWithheld();
    materials::TResRecArray copies;
    copies.reserve(lines.size());
    for (TdxTreeListNode *node : lines) {
        materials::TResRec rec;
        const materials::TResource *m = Workspace().FindMaterial(node->text(ilcResID).trimmed());
        if (m) {
            materials::ResourceToResRec(*m, rec);
            rec.Quantity = node->number(requisition ? int(ircQty) : int(ilcQty));
            // a requisition names no price: the line's price is 0 whatever the material's reference price; a price
            // withheld from the user is not taken either: the line has its material's own, as a material picked in
            // the browser has
            if (requisition)
                rec.Price = 0.0;
            else if (!priceWithheld)
                rec.Price = node->number(ilcPrice);
            rec.Remark = node->text(requisition ? int(ircRemark) : int(ilcRemark));
            rec.Brand = node->text(requisition ? int(ircBrand) : int(ilcBrand));
            const QVariantList stock = node->data().toList();
            if (stock.size() == 3) {
                rec.PanePrice = stock.at(0).toDouble();
                rec.LibNo = stock.at(1).toString();
                rec.BatchNo = stock.at(2).toString();
            }
        }
        copies << rec;
    }
    return copies;
}

void TImportPlanResMan::Hand(const materials::TResRecArray &lines)
{
    if (lines.isEmpty() || !HasOnInsert())
        return;
    // the receiver may take the picker down (closing its tab): the callback is kept for this call
    const shell::TImportedLines onInsert = m_onInsert;
    onInsert(lines);
}

void TImportPlanResMan::InsertAllLines(TImportPage page)
{
    if (PageOfKind(m_kind) != page || !LinesGrid(page))
        return;
    TdxTreeList *lines = LinesGrid(page);
    QList<TdxTreeListNode *> all;
    for (int i = 0; i < lines->count(); ++i)
        all << lines->item(i);
    // no document shown (none listed or none chosen): nothing to copy, and the clerk is told so
    if (all.isEmpty()) {
        platform::HintBox(QStringLiteral("请选择要导入的明细"));
        return;
    }
    Hand(CopyLines(page, all));
}

void TImportPlanResMan::InsertSelectedLines(TImportPage page)
{
    TdxTreeList *lines = LinesGrid(page);
    if (PageOfKind(m_kind) != page || !lines)
        return;
    QList<TdxTreeListNode *> chosen = lines->selectedNodes();
    if (chosen.isEmpty() && lines->focusedNode())
        chosen << lines->focusedNode();
    // no line chosen: the shown document's lines, as the pages that insert whole documents do
    if (chosen.isEmpty()) {
        InsertAllLines(page);
        return;
    }
    Hand(CopyLines(page, chosen));
}

void TImportPlanResMan::ListDoubleClicked(TImportPage page)
{
    if (PageOfKind(m_kind) != page || !ListGrid(page) || !ListGrid(page)->focusedNode())
        return;
    if (HasOnInsert()) {
        InsertAllLines(page);
        return;
    }
    // the modal pick of a plan (one with lines) or a contract number
    const bool picks =
        (page == TImportPage::Plan && LinesGrid(page) && LinesGrid(page)->count() > 0) || page == TImportPage::Contract;
    if (picks && OnPick)
        OnPick();
}

} // namespace senvara::purchase
