#include "stock/info/StockMatInfoMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/ItemInfoMan.h"
#include "basedata/organisation/LibInfoTable.h"
#include "basedata/organisation/LibMan.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/data/SharedTexts.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/RowStore.h"
#include "platform/grid/TreeList.h"
#include "shell/AppBuilder.h"
#include "shell/DocForm.h"
#include "shell/DocumentMan.h"
#include "ledger/LedgerTables.h"
#include "ledger/MovementKinds.h"
#include "ledger/StockCountMan.h"
#include "toolkit/GridRows.h"
#include "toolkit/GridSetup.h"
#include "toolkit/GridStream.h"
#include "toolkit/SearchFilter.h"

#include <QHash>
#include <QSet>
#include <utility>

using namespace senvara::platform;
using namespace senvara::db;
using namespace senvara::organisation;
using namespace senvara::toolkit;

namespace senvara::stockinfo {

namespace {

const char kHoldsNoAllStock[] = "3701-1"; // "屏蔽全部库存查询"
const char kStockFooterFormat[] = "0.000";
// The journal's first screen: read before the rest, by a statement the database answers without sorting it all.
constexpr int kJournalFirstRows = 100;

// The tables every query reads; while one is missing (its module is not part of this database yet) the lists
// stay empty.
const char *const kLedgerTables[] = {"TBSTOCK",           "TBPROSTOCK",           "TBBATCHSTOCK",
                                     "TBSTOCKRUNACCOUNT", "TBPROSTOCKRUNACCOUNT", "TBRESOURCE",
                                     "TBLIBINFO",         "TBPROJECTINFO"};

// A marker in a project-tree row's first user word: the row is a depot row under its project.
void *const kDepotRowMarker = reinterpret_cast<void *>(quintptr(1));

// A busy flag held for the duration of one query, released also when the query fails.
class TBusy {
public:
    explicit TBusy(bool &flag) : m_flag(flag) { m_flag = true; }
    ~TBusy() { m_flag = false; }
    TBusy(const TBusy &) = delete;
    TBusy &operator=(const TBusy &) = delete;

private:
    bool &m_flag;
};

QString Placeholders(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

// " AND column IN (?,...)" with the values bound.
QString InList(const QString &column, const QStringList &values, QVariantList &params)
{
    for (const QString &v : values)
        params << v;
    return QStringLiteral(" AND ") + column + QStringLiteral(" IN (") + Placeholders(int(values.size())) +
           QLatin1Char(')');
}

QString NotZero(const TSqlDialect &dialect, const QString &expr)
{
    return QStringLiteral("NOT ") + dialect.IsZeroQtyExpr(expr);
}

// " AND column LIKE %text%" (without regard to case) for a text that is not blank.
QString LikeTerm(const TSqlDialect &dialect, const QString &column, const QString &text, QVariantList &params)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    params << TSqlDialect::LikePattern(t, true);
    return QStringLiteral(" AND ") + dialect.ILikeExpr(column);
}

// The material terms over the resource table B.
QString MaterialTerms(const TSqlDialect &dialect, const TMaterialFilter &f, QVariantList &params)
{
    QString sql = LikeTerm(dialect, QStringLiteral("B.RESNO"), f.ResNo, params);
    sql += LikeTerm(dialect, QStringLiteral("B.NAME"), f.ResName, params);
    if (!f.CategoryIds.isEmpty())
        sql += InList(QStringLiteral("B.RESINDEXID"), f.CategoryIds, params);
    return sql;
}

// The journal terms over the journal A and the resource table B.
QString JournalTerms(const TSqlDialect &dialect, const TJournalFilter &f, QVariantList &params)
{
    QString sql = LikeTerm(dialect, QStringLiteral("B.RESNO"), f.ResNo, params);
    sql += LikeTerm(dialect, QStringLiteral("B.NAME"), f.ResName, params);
    sql += LikeTerm(dialect, QStringLiteral("A.RECNO"), f.RecNo, params);
    if (!f.CategoryIds.isEmpty())
        sql += InList(QStringLiteral("B.RESINDEXID"), f.CategoryIds, params);
    sql += LikeTerm(dialect, QStringLiteral("A.OPUSER"), f.OpUser, params);
    if (!f.ProNo.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND A.PRONO=?");
        params << f.ProNo.trimmed();
    }
    if (!f.Kind.isEmpty()) {
        sql += QStringLiteral(" AND A.RECKIND=?");
        params << f.Kind;
    }
    // From the start of the first day up to, not including, the day after the last one.
    if (f.Begin.isValid()) {
        sql += QStringLiteral(" AND A.OPDATE>=?");
        params << TSqlDialect::DateTimeParam(f.Begin.startOfDay());
    }
    if (f.End.isValid()) {
        sql += QStringLiteral(" AND A.OPDATE<?");
        params << TSqlDialect::DateTimeParam(f.End.addDays(1).startOfDay());
    }
    return sql;
}

// The average price of the batches the condition selects, per material: "(SELECT RESID, AVGPRICE ...) D".
QString AveragePriceTable(const TSqlDialect &dialect, const QString &where)
{
    return QStringLiteral("(SELECT RESID, (CASE WHEN ") + dialect.IsZeroQtyExpr(QStringLiteral("SUM(QUANTITY)")) +
           QStringLiteral(
               " THEN 0 ELSE SUM(QUANTITY*PRICE)/SUM(QUANTITY) END) AS AVGPRICE FROM TBBATCHSTOCK WHERE 1=1") +
           where + QStringLiteral(" GROUP BY RESID) D");
}

// MAX(LASTDATE) of a summed list is a date-time (the embedded engine does not type an aggregate).
const TFieldTypeHints kLatestDate{{QStringLiteral("LASTDATE"), TFieldType::DateTime}};

const char kMaterialColumns[] = "B.RESNO,B.NAME,B.SPEC,B.UNT,B.RESTYPE";
const char kMaterialGroup[] = " GROUP BY A.RESID,B.RESNO,B.NAME,B.SPEC,B.UNT,B.RESTYPE";
const char kMaterialOrder[] = " ORDER BY B.RESTYPE,B.RESNO,A.RESID";

// Active projects only: a deleted project may share its number with a new one.
const char kActiveProjectJoin[] =
    " LEFT JOIN TBPROJECTINFO C ON (A.PRONO=C.PRONO AND (C.DISABLE<>1 OR C.DISABLE IS NULL))";

void CollectProjectRows(const TdxTreeListNode *node, QStringList &proNos)
{
    if (!node || TStockMatInfoMan::IsDepotRow(node))
        return;
    if (const auto *p = node->recordAs<TProjectInfo>()) {
        const QString no = p->ProNo.trimmed();
        if (!no.isEmpty() && !proNos.contains(no))
            proNos << no;
    }
    for (int i = 0; i < node->count(); ++i)
        CollectProjectRows(node->item(i), proNos);
}

bool IsChecked(const TdxTreeListNode *node)
{
    const QVariant v = node->value(lcCheck);
    return v.toBool() || v.toString().trimmed().toUpper() == QLatin1String("TRUE");
}

void PrepareStockGrid(TdxTreeList *grid)
{
    PrepareTreeList(grid);
    NumberRowsByIndex(grid, scNo);
}

} // namespace

// ---- captions and grids ----------------------------------------------------------------------------------------

QString AllDepotsCaption()
{
    return QStringLiteral("全部仓库库存");
}
QString CheckedDepotsCaption()
{
    return QStringLiteral("勾选仓库库存");
}
QString CheckedProjectsCaption()
{
    return QStringLiteral("勾选工程库存");
}

namespace {

TdxTreeListColumn *Col(TdxTreeList &grid, const QString &caption, const QString &name,
                       TdxColumnKind kind = TdxColumnKind::Text)
{
    TdxTreeListColumn *c = grid.addColumn(caption, kind, name);
    c->setReadOnly(true);
    return c;
}

TdxTreeListColumn *NumberCol(TdxTreeList &grid, const QString &caption, const QString &name)
{
    TdxTreeListColumn *c = Col(grid, caption, name, TdxColumnKind::Currency);
    c->setDisplayFormat(QString::fromLatin1(kStockFooterFormat));
    c->setTag(1);
    c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return c;
}

void SetupLeftGrid(TdxTreeList &grid, const QString &noCaption, const QString &noName, const QString &nameCaption,
                   const QString &nameName, const QString &checkName)
{
    grid.clearColumns();
    Col(grid, noCaption, noName);
    Col(grid, nameCaption, nameName);
    TdxTreeListColumn *check = grid.addColumn(QStringLiteral("勾选"), TdxColumnKind::Check, checkName);
    check->setWidth(48);
    grid.setOption(aoAutoSort, false);
    grid.setOption(aoEditing, true);
}

} // namespace

void SetupDepotListGrid(TdxTreeList &grid)
{
    SetupLeftGrid(grid, QStringLiteral("仓库编号"), QStringLiteral("tlLibInfoListColNo"), QStringLiteral("仓库名称"),
                  QStringLiteral("tlLibInfoListColName"), QStringLiteral("tlLibInfoListColCheck"));
}

void SetupProjectTreeGrid(TdxTreeList &grid)
{
    SetupLeftGrid(grid, QStringLiteral("工程编号"), QStringLiteral("tlProInfoListColProNo"), QStringLiteral("工程名称"),
                  QStringLiteral("tlProInfoListColName"), QStringLiteral("tlProInfoListColCheck"));
}

void SetupStockGrid(TdxTreeList &grid, bool depotForm)
{
    grid.clearColumns();
    Col(grid, QStringLiteral("序号"), QStringLiteral("tlMatInfoColNo"))->setTag(1);
    Col(grid, QStringLiteral("编号"), QStringLiteral("tlMatInfoColResNo"));
    Col(grid, QStringLiteral("材料名称"), QStringLiteral("tlMatInfoColName"));
    Col(grid, QStringLiteral("规格"), QStringLiteral("tlMatInfoColSpec"));
    Col(grid, QStringLiteral("单位"), QStringLiteral("tlMatInfoColUnt"));
    Col(grid, QStringLiteral("材料类别"), QStringLiteral("tlMatInfoColResType"));
    NumberCol(grid, QStringLiteral("数量"), QStringLiteral("tlMatInfoColQuantity"))->setSummary(true);
    NumberCol(grid, QStringLiteral("单价"), QStringLiteral("tlMatInfoColPrice"));
    NumberCol(grid, QStringLiteral("金额"), QStringLiteral("tlMatInfoColTotal"))->setSummary(true);
    Col(grid, QStringLiteral("所属仓库"), QStringLiteral("tlMatInfoColLibName"));
    Col(grid, QStringLiteral("备注"), QStringLiteral("tlMatInfoColRemark"));
    Col(grid, QStringLiteral("材料ID"), QStringLiteral("tlMatInfoColResID"))->setVisible(false);
    // dates in both forms: sorted as dates and exported as dates (never summed)
    Col(grid, QStringLiteral("修改时间"), QStringLiteral("tlMatInfoColLastDate"))->setTag(2);
    Col(grid, QString(), QStringLiteral("tlMatInfoColSpare"))->setVisible(false);
    grid.setShowFooter(true);
    grid.setOption(aoEditing, false);
}

void SetupJournalGrid(TdxTreeList &grid)
{
    grid.clearColumns();
    Col(grid, QStringLiteral("序号"), QStringLiteral("tlRunAccountColNo"))->setTag(1);
    Col(grid, QStringLiteral("日期"), QStringLiteral("tlRunAccountColDate"))->setTag(2);
    Col(grid, QStringLiteral("操作类别"), QStringLiteral("tlRunAccountColKind"));
    Col(grid, QStringLiteral("所属单据"), QStringLiteral("tlRunAccountColRecNo"));
    Col(grid, QStringLiteral("编号"), QStringLiteral("tlRunAccountColResNo"));
    Col(grid, QStringLiteral("材料名称"), QStringLiteral("tlRunAccountColName"));
    Col(grid, QStringLiteral("规格"), QStringLiteral("tlRunAccountColSpec"));
    Col(grid, QStringLiteral("单位"), QStringLiteral("tlRunAccountColUnt"));
    NumberCol(grid, QStringLiteral("数量"), QStringLiteral("tlRunAccountColQuantity"))->setSummary(true);
    NumberCol(grid, QStringLiteral("单价"), QStringLiteral("tlRunAccountColPrice"));
    NumberCol(grid, QStringLiteral("金额"), QStringLiteral("tlRunAccountColTotal"))->setSummary(true);
    Col(grid, QStringLiteral("操作员"), QStringLiteral("tlRunAccountColOpUser"));
    Col(grid, QStringLiteral("工程名称"), QStringLiteral("tlRunAccountColProName"));
    Col(grid, QStringLiteral("仓库编号"), QStringLiteral("tlRunAccountColLibNo"));
    Col(grid, QStringLiteral("备注"), QStringLiteral("tlRunAccountColRemark"));
    grid.setShowFooter(true);
    grid.setOption(aoEditing, false);
}

void SetupDistributionGrid(TdxTreeList &grid)
{
    grid.clearColumns();
    grid.addBand(QStringLiteral("材料存储分布"));
    Col(grid, QStringLiteral("仓库编号"), QStringLiteral("tlLibStockColLibNo"));
    NumberCol(grid, QStringLiteral("库存数量"), QStringLiteral("tlLibStockColQuantity"));
    grid.setOption(aoEditing, false);
}

void SetupBrandGrid(TdxTreeList &grid)
{
    grid.clearColumns();
    grid.addBand(QStringLiteral("材料品牌"));
    Col(grid, QStringLiteral("仓库编号"), QStringLiteral("tlResBrandColLibNo"));
    Col(grid, QStringLiteral("品牌"), QStringLiteral("tlResBrandColBrand"));
    NumberCol(grid, QStringLiteral("库存数量"), QStringLiteral("tlResBrandColQuantity"));
    NumberCol(grid, QStringLiteral("单价"), QStringLiteral("tlResBrandColPrice"));
    NumberCol(grid, QStringLiteral("金额"), QStringLiteral("tlResBrandColTotal"));
    Col(grid, QStringLiteral("工程名称"), QStringLiteral("tlResBrandColProName"));
    grid.setOption(aoEditing, false);
}

void SetupSupplierGrid(TdxTreeList &grid)
{
    grid.clearColumns();
    grid.addBand(QStringLiteral("材料品牌"));
    Col(grid, QStringLiteral("仓库编号"), QStringLiteral("tlSupplierColLibNo"));
    NumberCol(grid, QStringLiteral("数量"), QStringLiteral("tlSupplierColQuantity"));
    NumberCol(grid, QStringLiteral("单价"), QStringLiteral("tlSupplierColPrice"));
    Col(grid, QStringLiteral("供应商"), QStringLiteral("tlSupplierColSupplier"));
    Col(grid, QStringLiteral("备注"), QStringLiteral("tlSupplierColRemark"));
    grid.setOption(aoEditing, false);
}

// ---- the manager -----------------------------------------------------------------------------------------------

namespace {

struct TStockRow {
    QString ResId, ResNo, Name, Spec, Unit, Type, DepotName, Remark, LastDate;
    double Quantity = 0;
    double Price = 0;
    double Amount = 0;
    bool Priced = false;
};

} // namespace

TStockMatInfoMan::TStockMatInfoMan(shell::TDocumentMan &workspace) : shell::TWorkspaceManager(workspace) {}

TStockMatInfoMan::~TStockMatInfoMan()
{
    // The grids' rows carry records of the tables about to go.
    if (m_depotList)
        m_depotList->clearNodes();
    if (m_projectTree) {
        m_projectTree->OnChangeNode = nullptr;
        m_projectTree->clearNodes();
    }
}

TIntfDbOp *TStockMatInfoMan::DbOp() const
{
    return Workspace().DbOp();
}

TSysUser *TStockMatInfoMan::GetUser() const
{
    return Workspace().LoggedInUser();
}

QString TStockMatInfoMan::UserRights() const
{
    const TSysUser *user = GetUser();
    return user ? user->Permission : QString();
}

bool TStockMatInfoMan::LedgerReady() const
{
    TIntfDbOp *db = DbOp();
    if (!db || !db->IsConnected())
        return false;
    if (m_ledgerReady) // tables do not go away during a run
        return true;
    for (const char *table : kLedgerTables)
        if (!db->TableExists(QString::fromLatin1(table)))
            return false;
    m_ledgerReady = true;
    return true;
}

void TStockMatInfoMan::SetMaterialGrid(TdxTreeList *grid)
{
    m_stock = grid;
    if (!grid)
        return;
    grid->OnKeyPress = [](TdxTreeList *, QChar &key) { key = QChar(); };
    // Quantities and amounts are totalled; a total of unit prices means nothing: the price footer stays blank.
    const auto totalled = [](int column) { return column == scQuantity || column == scAmount; };
    grid->OnIsExistFooterCell = [totalled](TdxTreeList *, int column, bool &exist) { exist = totalled(column); };
    grid->OnGetFooterCellText = [totalled](TdxTreeList *g, int column, QString &text) {
        text = totalled(column)
                   ? TdxTreeList::formatFloat(QString::fromLatin1(kStockFooterFormat), SumColumn(g, column))
                   : QString();
    };
}

void TStockMatInfoMan::SetJournalGrid(TdxTreeList *grid)
{
    m_journal = grid;
    if (!grid)
        return;
    grid->OnIsExistFooterCell = [](TdxTreeList *, int column, bool &exist) {
        exist = column == jcQuantity || column == jcAmount;
    };
    grid->OnGetFooterCellText = [](TdxTreeList *g, int column, QString &text) {
        text = TdxTreeList::formatFloat(QString::fromLatin1(kStockFooterFormat), JournalTotal(g, column));
    };
}

double TStockMatInfoMan::JournalTotal(TdxTreeList *grid, int column)
{
    TdxTreeListColumn *c = grid ? grid->column(column) : nullptr;
    if (!c)
        return 0;
    // Kept per grid and column until the rows change: the footer paints it over and over.
    static thread_local QHash<std::pair<const TdxTreeList *, int>, std::pair<quint64, double>> kept;
    const auto key = std::pair<const TdxTreeList *, int>(grid, column);
    if (const auto it = kept.constFind(key); it != kept.cend() && it->first == grid->contentGeneration())
        return it->second;
    QHash<QString, double> signs; // per kind text
    const auto signOf = [&signs](const QString &kind) {
        auto sign = signs.constFind(kind);
        if (sign == signs.cend()) {
            const std::optional<ledger::TMovementKind> k = ledger::FindMovementKind(kind.trimmed());
            sign = signs.insert(kind, k && k->Direction == shell::TStockDirection::Subtract ? -1.0 : 1.0);
        }
        return *sign;
    };
    // a long journal's kinds are kept once each: their signs are found once each
    const TdxRowStore *store = grid->rowStore();
    std::vector<double> codeSigns;
    if (store)
        for (const QString &kind : store->codedTexts(jcKind))
            codeSigns.push_back(signOf(kind));
    const TShownNumber number(c->isCurrency() ? c->displayFormat() : QString::fromLatin1(kStockFooterFormat));
    double sum = 0;
    for (int i = 0; i < grid->count(); ++i) {
        const qint32 code = codeSigns.empty() ? -1 : store->textCode(grid->rowRecord(i), jcKind);
        const double sign = code >= 0 ? codeSigns[size_t(code)] : signOf(grid->rowText(i, jcKind));
        double shown = 0;
        if (number.Value(grid->rowValue(i, column), shown))
            sum += sign * shown;
    }
    if (kept.size() > 64)
        kept.clear();
    kept.insert(key, {grid->contentGeneration(), sum});
    return sum;
}

void TStockMatInfoMan::SetProjectTree(TdxTreeList *grid)
{
    if (m_projectTree && m_projectTree != grid)
        m_projectTree->OnChangeNode = nullptr;
    m_projectTree = grid;
    if (!grid)
        return;
    grid->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *node) {
        if (m_filling || !node)
            return;
        GuardUi([this, node] {
            if (node->text(lcName) == CheckedProjectsCaption())
                QueryCheckedProjectStock();
            else if (const auto *p = node->recordAs<TProjectInfo>(); p && !p->ProNo.trimmed().isEmpty())
                QueryProjectStock();
        });
    };
}

bool TStockMatInfoMan::IsDepotRow(const TdxTreeListNode *node)
{
    return node && node->userData(0) == kDepotRowMarker;
}

// ---- left lists ------------------------------------------------------------------------------------------------

bool TStockMatInfoMan::OpenDepotTable()
{
    if (m_depotList)
        m_depotList->clearNodes(); // its rows carry records of the table about to go
    m_depots.reset();
    TIntfDbOp *db = DbOp();
    if (!db)
        return false;
    const TSysUser *user = GetUser();
    const TSqlFilter where = DepotBrowseCondition(user ? user->SysUserName : QString());
    m_depots = TIoTable::Create<TLibInfoTable>(db, where.Sql, where.Params);
    return m_depots->Open();
}

bool TStockMatInfoMan::OpenProjectTable()
{
    if (!m_projectMan) {
        m_projectMan = std::make_unique<TItemInfoMan>(&Workspace());
        m_projectMan->SetDbOp(DbOp());
    }
    if (m_projectTree)
        m_projectTree->clearNodes();
    return m_projectMan->OpenTable();
}

QStringList TStockMatInfoMan::BrowsableDepotNumbers()
{
    QStringList numbers;
    if (!m_depots || !m_depots->Active())
        OpenDepotTable();
    if (!m_depots)
        return numbers;
    for (m_depots->First(); !m_depots->Eof(); m_depots->Next())
        if (const auto *d = qobject_cast<TLibInfo *>(m_depots->CurrentRecord()))
            numbers << d->LibNo.trimmed();
    m_depots->First();
    return numbers;
}

bool TStockMatInfoMan::FillDepotList()
{
    if (!m_depotList)
        return false;
    if (!m_depots || !m_depots->Active())
        OpenDepotTable();
    TdxTreeList &list = *m_depotList;
    list.beginUpdate();
    list.clearNodes();
    if (!IsRightHeld(UserRights(), QString::fromLatin1(kHoldsNoAllStock))) {
        TdxTreeListNode *all = list.add();
        all->setText(lcName, AllDepotsCaption());
    }
    TdxTreeListNode *checked = list.add();
    checked->setText(lcName, CheckedDepotsCaption());
    if (m_depots) {
        for (m_depots->First(); !m_depots->Eof(); m_depots->Next()) {
            auto *d = qobject_cast<TLibInfo *>(m_depots->CurrentRecord());
            if (!d)
                continue;
            TdxTreeListNode *row = list.add();
            row->setText(lcNumber, d->LibNo);
            row->setText(lcName, d->Name);
            row->setValue(lcCheck, false);
            row->setRecord(d);
        }
        m_depots->First();
    }
    list.endUpdate();
    PrepareTreeList(&list);
    return true;
}

bool TStockMatInfoMan::FillProjectTree()
{
    if (!m_projectTree)
        return false;
    TdxTreeList &tree = *m_projectTree;
    // The depots each project has moved stock in, among the depots the user may browse.
    QHash<QString, QList<std::pair<QString, QString>>> depotsOf;
    if (LedgerReady()) {
        QHash<QString, QString> depotNames;
        if (!m_depots || !m_depots->Active())
            OpenDepotTable();
        if (m_depots) {
            for (m_depots->First(); !m_depots->Eof(); m_depots->Next())
                if (const auto *d = qobject_cast<TLibInfo *>(m_depots->CurrentRecord()))
                    depotNames.insert(d->LibNo.trimmed(), d->Name);
            m_depots->First();
        }
        // Every movement of a project leaves a project stock row of its depot (of 0 when it went out again).
        if (auto pairs = DbOp()->OpenQuery(
                QStringLiteral("SELECT DISTINCT PRONO, LIBNO FROM TBPROSTOCK ORDER BY PRONO, LIBNO"))) {
            for (pairs->First(); !pairs->Eof(); pairs->Next()) {
                const QString libNo = pairs->FieldByName(QStringLiteral("LIBNO")).AsString().trimmed();
                if (libNo.isEmpty() || !depotNames.contains(libNo))
                    continue;
                const QString proNo = pairs->FieldByName(QStringLiteral("PRONO")).AsString().trimmed();
                QList<std::pair<QString, QString>> &list = depotsOf[proNo];
                const std::pair<QString, QString> entry{libNo, depotNames.value(libNo)};
                if (!list.contains(entry))
                    list << entry;
            }
        }
    }

    // The projects under the browse rules of the project list, shown with number and name.
    TBusy filling(m_filling); // the row changes of the fill query nothing
    if (!m_projectMan || !m_projectMan->ProjectTable())
        OpenProjectTable();
    m_projectMan->SetProjectTree(&tree);
    m_projectMan->LoadTree();
    tree.setFocusedNode(nullptr); // the caller focuses the row it wants
    tree.beginUpdate();
    QList<TdxTreeListNode *> rows;
    tree.forEachNode([&rows](TdxTreeListNode *n) { rows << n; });
    for (TdxTreeListNode *n : rows) {
        if (const auto *p = n->recordAs<TProjectInfo>()) {
            n->setText(lcNumber, p->ProNo);
            n->setText(lcName, p->Name);
            n->setValue(lcCheck, false);
        }
    }
    // Depot rows below each project, after its sub-projects.
    for (TdxTreeListNode *n : rows) {
        const auto *p = n->recordAs<TProjectInfo>();
        if (!p)
            continue;
        for (const auto &[libNo, name] : depotsOf.value(p->ProNo.trimmed())) {
            TdxTreeListNode *depot = n->addChild();
            depot->setText(lcNumber, libNo);
            depot->setText(lcName, name);
            depot->setValue(lcCheck, false);
            depot->setData(n->data());
            depot->setUserData(0, kDepotRowMarker);
        }
    }
    TdxTreeListNode *head = tree.insert(0);
    head->setText(lcName, CheckedProjectsCaption());
    tree.endUpdate();
    tree.fullExpand();
    PrepareTreeList(&tree);
    return true;
}

QStringList TStockMatInfoMan::CheckedDepots() const
{
    QStringList numbers;
    if (!m_depotList)
        return numbers;
    for (int i = 0; i < m_depotList->count(); ++i) {
        const TdxTreeListNode *row = m_depotList->item(i);
        const QString no = row->text(lcNumber).trimmed();
        if (IsChecked(row) && !no.isEmpty() && !numbers.contains(no))
            numbers << no;
    }
    return numbers;
}

TProjectSelection TStockMatInfoMan::FocusedProjectSelection() const
{
    TProjectSelection s;
    const TdxTreeListNode *row = m_projectTree ? m_projectTree->focusedNode() : nullptr;
    if (!row)
        return s;
    if (IsDepotRow(row)) {
        CollectProjectRows(row->parent(), s.ProNos);
        if (s.ProNos.size() > 1)
            s.ProNos = s.ProNos.mid(0, 1); // the depot's own project, without its sub-projects
        s.LibNo = row->text(lcNumber).trimmed();
        return s;
    }
    CollectProjectRows(row, s.ProNos);
    return s;
}

TProjectSelection TStockMatInfoMan::CheckedProjectSelection() const
{
    TProjectSelection s;
    if (!m_projectTree)
        return s;
    for (int i = 0; i < m_projectTree->count(); ++i) {
        const TdxTreeListNode *row = m_projectTree->item(i);
        if (IsChecked(row))
            CollectProjectRows(row, s.ProNos);
    }
    return s;
}

// ---- stock lists -----------------------------------------------------------------------------------------------

namespace {

// The rows into the grid's store (a read-only list: no node per row).
bool FillStockRows(TdxTreeList &grid, const QList<TStockRow> &rows)
{
    TdxRowStore &store = *grid.beginRows();
    for (const TStockRow &r : rows) {
        const qsizetype n = store.appendRow();
        const std::pair<int, const QString *> texts[] = {
            {scResNo, &r.ResNo},   {scName, &r.Name},   {scSpec, &r.Spec},
            {scUnit, &r.Unit},     {scType, &r.Type},   {scDepotName, &r.DepotName},
            {scRemark, &r.Remark}, {scResId, &r.ResId}, {scLastDate, &r.LastDate}};
        for (const auto &[column, text] : texts)
            store.setText(n, column, *text);
        store.setNumber(n, scQuantity, r.Quantity);
        if (r.Priced) {
            store.setNumber(n, scPrice, r.Price);
            store.setNumber(n, scAmount, r.Amount);
        }
    }
    grid.rowsAppended();
    store.squeeze();
    PrepareStockGrid(&grid);
    return true;
}

// A day as the lists show it ("yyyy-MM-dd"), one shared text per day of a fill: a journal repeats its dates.
class TDayTexts {
public:
    QString Text(const TField &field)
    {
        // Stored date-times give their day without a local-time conversion.
        return Of(field.DataType() == TFieldType::DateTime ? field.AsDate()
                                                           : TSqlDialect::DateTimeFromValue(field.AsVariant()).date());
    }
    // A date-time as the database gives it (a date-time, or its stored text); rows in date order repeat their day.
    QString Text(const QVariant &value)
    {
        if (value.typeId() != QMetaType::QString)
            return Of(TSqlDialect::DateTimeFromValue(value).date());
        const QString s = value.toString();
        const QStringView day = QStringView(s).left(10);
        if (!m_lastDay.isEmpty() && day == m_lastDay && IsDayOf(s))
            return m_lastText;
        m_lastText = Of(TSqlDialect::DateTimeFromValue(value).date());
        // the stored text starts with its day: the next rows of that day are known by it
        m_lastDay = IsDayOf(s) && day == m_lastText ? m_lastText : QString();
        return m_lastText;
    }

private:
    QString Of(const QDate &d)
    {
        if (!d.isValid())
            return QString();
        QString &text = m_days[d.toJulianDay()];
        if (text.isNull())
            text = d.toString(Qt::ISODate);
        return text;
    }
    // A stored date-time's text whose first ten characters are its day (no zone after it that could move the day).
    static bool IsDayOf(const QString &s)
    {
        if (s.size() < 10 || (s.size() > 10 && s[10] != QLatin1Char(' ') && s[10] != QLatin1Char('T')))
            return false;
        for (qsizetype i = 10; i < s.size(); ++i)
            if (s[i] == QLatin1Char('Z') || s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))
                return false;
        return true;
    }
    QHash<qint64, QString> m_days;
    QString m_lastDay, m_lastText;
};

// Reads the stock rows of a statement: material, quantity, the average price (AVGPRICE) where the statement
// gives one, the depot's name (LIBNAME), remark and date where it does. Fields are looked up once per statement.
class TStockRowReader {
public:
    explicit TStockRowReader(const TDataSet &ds)
        : m_resId(ds.FieldByName(QStringLiteral("RESID"))), m_resNo(ds.FieldByName(QStringLiteral("RESNO"))),
          m_name(ds.FieldByName(QStringLiteral("NAME"))), m_spec(ds.FieldByName(QStringLiteral("SPEC"))),
          m_unit(ds.FieldByName(QStringLiteral("UNT"))), m_type(ds.FieldByName(QStringLiteral("RESTYPE"))),
          m_quantity(ds.FieldByName(QStringLiteral("QUANTITY"))), m_price(Optional(ds, "AVGPRICE")),
          m_depot(Optional(ds, "LIBNAME")), m_remark(Optional(ds, "REMARK")), m_date(Optional(ds, "LASTDATE"))
    {}
    TStockRow Read()
    {
        TStockRow r;
        r.ResId = m_texts.Text(m_resId);
        r.ResNo = m_texts.Text(m_resNo);
        r.Name = m_texts.Text(m_name);
        r.Spec = m_texts.Text(m_spec);
        r.Unit = m_texts.Text(m_unit);
        r.Type = m_texts.Text(m_type);
        r.Quantity = m_quantity.AsFloat();
        if (m_price.IsValid()) {
            r.Priced = true;
            r.Price = m_price.AsFloat();
            r.Amount = r.Price * r.Quantity;
        }
        if (m_depot.IsValid())
            r.DepotName = m_texts.Text(m_depot);
        if (m_remark.IsValid())
            r.Remark = m_remark.AsString();
        if (m_date.IsValid())
            r.LastDate = m_days.Text(m_date);
        return r;
    }

private:
    static TField Optional(const TDataSet &ds, const char *name)
    {
        const int i = ds.FindField(QString::fromLatin1(name));
        return i >= 0 ? ds.Fields(i) : TField();
    }
    TField m_resId, m_resNo, m_name, m_spec, m_unit, m_type, m_quantity, m_price, m_depot, m_remark, m_date;
    TSharedTexts m_texts;
    TDayTexts m_days;
};

// Every row of a stock statement.
QList<TStockRow> ReadStockRows(TDataSet &ds)
{
    QList<TStockRow> rows;
    rows.reserve(ds.RecordCount());
    TStockRowReader reader(ds);
    for (ds.First(); !ds.Eof(); ds.Next())
        rows << reader.Read();
    return rows;
}

// The depots holding stock of each material in the rows of a stock table that the condition selects: their names
// by depot number, "、" between them (a list summed over several depots shows where the material lies).
QHash<QString, QString> DepotNamesByMaterial(TIntfDbOp &db, const QString &table, const QString &where,
                                             const QVariantList &params)
{
    QHash<QString, QString> names;
    auto ds = db.OpenQuery(QStringLiteral("SELECT A.RESID, C.NAME FROM ") + table +
                               QStringLiteral(" A INNER JOIN TBLIBINFO C ON (A.LIBNO=C.LIBNO) WHERE 1=1") + where +
                               QStringLiteral(" GROUP BY A.RESID, A.LIBNO, C.NAME HAVING ") +
                               NotZero(db.Dialect(), QStringLiteral("SUM(A.QUANTITY)")) +
                               QStringLiteral(" ORDER BY A.RESID, A.LIBNO"),
                           params);
    if (!ds)
        return names;
    const TField resId = ds->FieldByName(QStringLiteral("RESID")), name = ds->FieldByName(QStringLiteral("NAME"));
    for (ds->First(); !ds->Eof(); ds->Next()) {
        QString &list = names[resId.AsString()];
        list += (list.isEmpty() ? QString() : QStringLiteral("、")) + name.AsString().trimmed();
    }
    return names;
}

// Names the depots of each summed row.
void NameDepots(QList<TStockRow> &rows, const QHash<QString, QString> &names)
{
    for (TStockRow &r : rows)
        r.DepotName = names.value(r.ResId);
}

// Quantity and amount of the batches per material (per depot and material, "LIBNO\nRESID", when byDepot).
using TBatchTotals = QHash<QString, std::pair<double, double>>;
TBatchTotals ReadBatchTotals(TDataSet &totals, bool byDepot)
{
    TBatchTotals batch;
    for (totals.First(); !totals.Eof(); totals.Next()) {
        const QString resId = totals.FieldByName(QStringLiteral("RESID")).AsString();
        batch.insert(byDepot
                         ? totals.FieldByName(QStringLiteral("LIBNO")).AsString().trimmed() + QLatin1Char('\n') + resId
                         : resId,
                     {totals.FieldByName(QStringLiteral("QUANTITY")).AsFloat(),
                      totals.FieldByName(QStringLiteral("TOTAL")).AsFloat()});
    }
    return batch;
}

// Prices a row from the batch totals of its key, when there are any.
void PriceFromBatches(TStockRow &r, const TBatchTotals &batch, const QString &key)
{
    const auto it = batch.constFind(key);
    if (it == batch.constEnd())
        return;
    const auto [qty, total] = it.value();
    r.Priced = true;
    r.Price = qty != 0 ? total / qty : 0;
    r.Amount = total;
}

} // namespace

bool TStockMatInfoMan::QueryDepotStock(const QString &libNo, const TMaterialFilter &filter)
{
    if (m_depotBusy || !m_stock)
        return false;
    TBusy busy(m_depotBusy);
    if (!LedgerReady())
        return false;
    TIntfDbOp &db = *DbOp();
    const TSqlDialect &dialect = db.Dialect();
    const QString d = libNo.trimmed();
    // A blank depot stands for every depot of the list (the depots the user may browse).
    const QStringList depots = d.isEmpty() ? BrowsableDepotNumbers() : QStringList{d};
    if (depots.isEmpty()) {
        m_stock->clearNodes();
        return true;
    }
    QVariantList params;
    QString sql =
        QStringLiteral("SELECT A.RESID,A.LIBNO,A.QUANTITY,A.LASTDATE,A.REMARK,C.NAME AS LIBNAME,") +
        QString::fromLatin1(kMaterialColumns) +
        QStringLiteral(" FROM TBSTOCK A, TBRESOURCE B, TBLIBINFO C WHERE A.RESID=B.ID AND A.LIBNO=C.LIBNO AND ") +
        NotZero(dialect, QStringLiteral("A.QUANTITY"));
    sql += InList(QStringLiteral("A.LIBNO"), depots, params);
    sql += MaterialTerms(dialect, filter, params);
    sql += QStringLiteral(" ORDER BY B.RESTYPE,B.RESNO,A.LIBNO");
    auto stock = db.OpenQuery(sql, params);
    // Each line is priced from the batches of its own depot.
    QVariantList totalParams;
    const QString totalSql = QStringLiteral("SELECT LIBNO, RESID, SUM(QUANTITY) AS QUANTITY, SUM(QUANTITY*PRICE) AS "
                                            "TOTAL FROM TBBATCHSTOCK WHERE 1=1") +
                             InList(QStringLiteral("LIBNO"), depots, totalParams) +
                             QStringLiteral(" GROUP BY LIBNO, RESID");
    auto totals = db.OpenQuery(totalSql, totalParams);
    if (!stock || !totals)
        return false;
    const TBatchTotals batch = ReadBatchTotals(*totals, true);
    QList<TStockRow> rows;
    rows.reserve(stock->RecordCount());
    TStockRowReader reader(*stock);
    const TField lineDepot = stock->FieldByName(QStringLiteral("LIBNO"));
    for (stock->First(); !stock->Eof(); stock->Next()) {
        rows << reader.Read();
        PriceFromBatches(rows.last(), batch, lineDepot.AsString().trimmed() + QLatin1Char('\n') + rows.last().ResId);
    }
    return FillStockRows(*m_stock, rows);
}

bool TStockMatInfoMan::QueryAllDepotStock(const TMaterialFilter &filter)
{
    if (m_depotBusy || !m_stock)
        return false;
    TBusy busy(m_depotBusy);
    if (!LedgerReady())
        return false;
    TIntfDbOp &db = *DbOp();
    const TSqlDialect &dialect = db.Dialect();
    QVariantList params;
    QString sql = QStringLiteral("SELECT A.RESID, SUM(A.QUANTITY) AS QUANTITY, MAX(A.LASTDATE) AS LASTDATE,") +
                  QString::fromLatin1(kMaterialColumns) +
                  QStringLiteral(" FROM TBSTOCK A, TBRESOURCE B WHERE A.RESID=B.ID");
    sql += MaterialTerms(dialect, filter, params);
    sql += QString::fromLatin1(kMaterialGroup) + QStringLiteral(" HAVING ") +
           NotZero(dialect, QStringLiteral("SUM(A.QUANTITY)")) + QString::fromLatin1(kMaterialOrder);
    auto stock = db.OpenQuery(sql, params, kLatestDate);
    if (!stock)
        return false;
    // Priced from every batch of every project and depot; without the totals the lines have no price.
    TBatchTotals batch;
    if (auto totals = db.OpenQuery(QStringLiteral("SELECT RESID, SUM(QUANTITY) AS QUANTITY, SUM(QUANTITY*PRICE) AS "
                                                  "TOTAL FROM TBBATCHSTOCK GROUP BY RESID")))
        batch = ReadBatchTotals(*totals, false);
    QList<TStockRow> rows = ReadStockRows(*stock);
    for (TStockRow &r : rows)
        PriceFromBatches(r, batch, r.ResId);
    NameDepots(rows, DepotNamesByMaterial(db, QStringLiteral("TBSTOCK"), QString(), {}));
    return FillStockRows(*m_stock, rows);
}

bool TStockMatInfoMan::QueryCheckedDepotStock(const TMaterialFilter &filter)
{
    if (!m_stock || !m_depotList)
        return false;
    const QStringList depots = CheckedDepots();
    if (depots.isEmpty() || !LedgerReady()) {
        m_stock->clearNodes();
        return false;
    }
    TIntfDbOp &db = *DbOp();
    const TSqlDialect &dialect = db.Dialect();
    QVariantList params;
    const QString priceWhere = InList(QStringLiteral("LIBNO"), depots, params);
    QString sql =
        QStringLiteral("SELECT A.RESID, SUM(A.QUANTITY) AS QUANTITY, MAX(A.LASTDATE) AS LASTDATE,") +
        QString::fromLatin1(kMaterialColumns) +
        QStringLiteral(",MAX(D.AVGPRICE) AS AVGPRICE FROM TBSTOCK A INNER JOIN TBRESOURCE B ON (A.RESID=B.ID) "
                       "INNER JOIN ") +
        AveragePriceTable(dialect, priceWhere) + QStringLiteral(" ON (A.RESID=D.RESID) WHERE 1=1");
    sql += InList(QStringLiteral("A.LIBNO"), depots, params);
    sql += MaterialTerms(dialect, filter, params);
    sql += QString::fromLatin1(kMaterialGroup) + QStringLiteral(" HAVING ") +
           NotZero(dialect, QStringLiteral("SUM(A.QUANTITY)")) + QString::fromLatin1(kMaterialOrder);
    auto stock = db.OpenQuery(sql, params, kLatestDate);
    if (!stock) {
        m_stock->clearNodes();
        return false;
    }
    QList<TStockRow> rows = ReadStockRows(*stock);
    QVariantList depotParams;
    const QString depotWhere = InList(QStringLiteral("A.LIBNO"), depots, depotParams);
    NameDepots(rows, DepotNamesByMaterial(db, QStringLiteral("TBSTOCK"), depotWhere, depotParams));
    return FillStockRows(*m_stock, rows);
}

namespace {

// The rows of a project stock table (alias A) of a selection: its projects, and its depot when it names one.
QString ProjectRows(const TProjectSelection &s, const QString &alias, QVariantList &params)
{
    QString where = InList(alias + QStringLiteral("PRONO"), s.ProNos, params);
    if (!s.LibNo.isEmpty()) {
        where += QStringLiteral(" AND ") + alias + QStringLiteral("LIBNO=?");
        params << s.LibNo;
    }
    return where;
}

// The project stock of a selection, priced from its batches (in the one depot when the selection names one).
QString ProjectStockSql(const TSqlDialect &dialect, const TProjectSelection &s, const TMaterialFilter &filter,
                        QVariantList &params)
{
    const QString priceWhere = ProjectRows(s, QString(), params);
    QString sql =
        QStringLiteral("SELECT A.RESID, SUM(A.QUANTITY) AS QUANTITY, MAX(A.LASTDATE) AS LASTDATE,") +
        QString::fromLatin1(kMaterialColumns) +
        QStringLiteral(",MAX(D.AVGPRICE) AS AVGPRICE FROM TBPROSTOCK A INNER JOIN TBRESOURCE B ON (A.RESID=B.ID) "
                       "INNER JOIN TBLIBINFO C ON (A.LIBNO=C.LIBNO) INNER JOIN ") +
        AveragePriceTable(dialect, priceWhere) + QStringLiteral(" ON (A.RESID=D.RESID) WHERE 1=1");
    sql += ProjectRows(s, QStringLiteral("A."), params);
    sql += MaterialTerms(dialect, filter, params);
    sql += QString::fromLatin1(kMaterialGroup) + QStringLiteral(" HAVING ") +
           NotZero(dialect, QStringLiteral("SUM(A.QUANTITY)")) + QString::fromLatin1(kMaterialOrder);
    return sql;
}

} // namespace

bool TStockMatInfoMan::QueryProjectStock(const TMaterialFilter &filter)
{
    if (!m_stock || !m_projectTree || !m_projectTree->focusedNode())
        return false;
    return QueryProjects(FocusedProjectSelection(), filter);
}

bool TStockMatInfoMan::QueryCheckedProjectStock(const TMaterialFilter &filter)
{
    if (!m_stock || !m_projectTree)
        return false;
    return QueryProjects(CheckedProjectSelection(), filter);
}

bool TStockMatInfoMan::QueryProjects(const TProjectSelection &selection, const TMaterialFilter &filter)
{
    m_stock->clearNodes();
    if (m_depotBusy)
        return false;
    TBusy busy(m_depotBusy);
    if (selection.IsEmpty() || !LedgerReady())
        return false;
    TIntfDbOp &db = *DbOp();
    QVariantList params;
    auto stock = db.OpenQuery(ProjectStockSql(db.Dialect(), selection, filter, params), params, kLatestDate);
    if (!stock)
        return false;
    QList<TStockRow> rows = ReadStockRows(*stock);
    QVariantList depotParams;
    const QString depotWhere = ProjectRows(selection, QStringLiteral("A."), depotParams);
    NameDepots(rows, DepotNamesByMaterial(db, QStringLiteral("TBPROSTOCK"), depotWhere, depotParams));
    return FillStockRows(*m_stock, rows);
}

// ---- journals --------------------------------------------------------------------------------------------------

bool TStockMatInfoMan::RunJournal(const QString &where, const QVariantList &whereParams, bool projectJournal,
                                  const TJournalFilter &filter)
{
    if (!LedgerReady())
        return false;
    TIntfDbOp &db = *DbOp();
    QVariantList params = whereParams;
    QString sql = QStringLiteral("SELECT A.OPDATE,A.RECKIND,A.RECNO,A.QUANTITY,A.PRICE,A.OPUSER,A.LIBNO,A.REMARK,"
                                 "C.NAME AS PRONAME,B.RESNO,B.NAME,B.SPEC,B.UNT FROM ") +
                  (projectJournal ? QStringLiteral("TBPROSTOCKRUNACCOUNT") : QStringLiteral("TBSTOCKRUNACCOUNT")) +
                  QStringLiteral(" A INNER JOIN TBRESOURCE B ON (A.RESID=B.ID)") +
                  QString::fromLatin1(kActiveProjectJoin) + QStringLiteral(" WHERE 1=1") + where;
    sql += JournalTerms(db.Dialect(), filter, params);
    // By date, then document; rows equal in both in the order they were written, so that the first screen and the
    // whole journal, read one after the other, agree on every row's place.
    sql += QStringLiteral(" ORDER BY A.OPDATE, A.RECNO, ") + db.Dialect().RowPositionExpr(QStringLiteral("A"));
    const db::TReadPlan plan{sql, params, sql + QStringLiteral(" LIMIT ?"), QVariantList(params) << kJournalFirstRows,
                             kJournalFirstRows};
    // The journal's columns as the statement reads them.
    enum { rDate, rKind, rRecNo, rQuantity, rPrice, rOpUser, rLibNo, rRemark, rProName, rResNo, rName, rSpec, rUnit };
    struct TColumnOf {
        int read, grid;
    };
    static constexpr TColumnOf texts[] = {
        {rKind, jcKind}, {rRecNo, jcRecNo},   {rResNo, jcResNo},     {rName, jcName},   {rSpec, jcSpec},
        {rUnit, jcUnit}, {rOpUser, jcOpUser}, {rProName, jcProName}, {rLibNo, jcLibNo}, {rRemark, jcRemark}};
    // the fill outlives this call (the rows after the first screen come later): it keeps its own day texts
    StreamRowsIntoGrid(*m_journal, db, plan,
                       [day = TDayTexts()](const db::TRowBatch &batch, qsizetype from, qsizetype count,
                                           TdxRowStore &store, qsizetype record) mutable {
                           const QVariant *rows = &batch.Value(from, 0);
                           for (const TColumnOf &c : texts)
                               store.setTexts(record, c.grid, rows + c.read, count, batch.Columns);
                           for (qsizetype i = 0; i < count; ++i) {
                               const qsizetype row = from + i;
                               store.setText(record + i, jcDate, day.Text(batch.Value(row, rDate)));
                               const double qty = batch.Value(row, rQuantity).toDouble();
                               const double price = batch.Value(row, rPrice).toDouble();
                               store.setNumber(record + i, jcQuantity, qty);
                               store.setNumber(record + i, jcPrice, price);
                               store.setNumber(record + i, jcAmount, price * qty);
                           }
                       });
    PrepareTreeList(m_journal);
    NumberRowsByIndex(m_journal, jcNo);
    return true;
}

bool TStockMatInfoMan::QueryDepotJournal(const QString &libNo, const TJournalFilter &filter)
{
    if (!m_journal)
        return false;
    m_journal->clearNodes();
    if (m_journalBusy || libNo.trimmed().isEmpty())
        return false;
    TBusy busy(m_journalBusy);
    return RunJournal(QStringLiteral(" AND A.LIBNO=?"), {libNo.trimmed()}, false, filter);
}

bool TStockMatInfoMan::QueryAllDepotJournal(const TJournalFilter &filter)
{
    if (!m_journal || m_journalBusy)
        return false;
    TBusy busy(m_journalBusy);
    return RunJournal(QString(), {}, false, filter);
}

bool TStockMatInfoMan::QueryCheckedDepotJournal(const TJournalFilter &filter)
{
    if (!m_journal || !m_depotList)
        return false;
    const QStringList depots = CheckedDepots();
    if (depots.isEmpty())
        return false; // the journal keeps what it shows
    QVariantList params;
    const QString where = InList(QStringLiteral("A.LIBNO"), depots, params);
    return RunJournal(where, params, false, filter);
}

bool TStockMatInfoMan::QueryProjectJournal(const TJournalFilter &filter)
{
    if (!m_journal)
        return false;
    m_journal->clearNodes();
    if (!m_projectTree || !m_projectTree->focusedNode())
        return false;
    return QueryProjectJournals(FocusedProjectSelection(), filter);
}

bool TStockMatInfoMan::QueryCheckedProjectJournal(const TJournalFilter &filter)
{
    if (!m_journal)
        return false;
    m_journal->clearNodes();
    if (!m_projectTree)
        return false;
    return QueryProjectJournals(CheckedProjectSelection(), filter);
}

bool TStockMatInfoMan::QueryProjectJournals(const TProjectSelection &selection, const TJournalFilter &filter)
{
    if (m_journalBusy || selection.IsEmpty())
        return false;
    TBusy busy(m_journalBusy);
    QVariantList params;
    QString where = InList(QStringLiteral("A.PRONO"), selection.ProNos, params);
    if (!selection.LibNo.isEmpty()) {
        where += QStringLiteral(" AND A.LIBNO=?");
        params << selection.LibNo;
    }
    return RunJournal(where, params, true, filter);
}

// ---- where a material lies -------------------------------------------------------------------------------------

namespace {

bool FillDistribution(TdxTreeList &grid, TIntfDbOp &db, const QString &sql, const QVariantList &params)
{
    auto ds = db.OpenQuery(sql, params);
    if (!ds)
        return false;
    grid.beginUpdate();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TdxTreeListNode *n = grid.add();
        n->setText(dcLibNo, ds->FieldByName(QStringLiteral("LIBNO")).AsString());
        n->setValue(dcQuantity, ds->FieldByName(QStringLiteral("QUANTITY")).AsFloat());
    }
    grid.endUpdate();
    return true;
}

} // namespace

bool TStockMatInfoMan::ShowDepotDistribution(const QString &resId)
{
    if (!m_distribution)
        return false;
    m_distribution->clearNodes();
    if (resId.trimmed().isEmpty() || !LedgerReady())
        return false;
    return FillDistribution(*m_distribution, *DbOp(),
                            QStringLiteral("SELECT LIBNO, QUANTITY FROM TBSTOCK WHERE RESID=? ORDER BY LIBNO"),
                            {resId});
}

bool TStockMatInfoMan::ShowProjectDistribution(const QString &resId)
{
    if (!m_distribution)
        return false;
    m_distribution->clearNodes();
    const TProjectSelection s = FocusedProjectSelection();
    if (resId.trimmed().isEmpty() || s.IsEmpty() || !LedgerReady())
        return false;
    QVariantList params;
    const QString where = InList(QStringLiteral("PRONO"), s.ProNos, params);
    params << resId;
    return FillDistribution(*m_distribution, *DbOp(),
                            QStringLiteral("SELECT LIBNO, QUANTITY FROM TBPROSTOCK WHERE 1=1") + where +
                                QStringLiteral(" AND RESID=? ORDER BY LIBNO, PRONO"),
                            params);
}

bool TStockMatInfoMan::FillBrandSplit(TdxTreeList &grid, const QString &resId, const QStringList &proNos,
                                      const QString &libNo)
{
    grid.clearNodes();
    if (resId.trimmed().isEmpty() || !LedgerReady())
        return false;
    TIntfDbOp &db = *DbOp();
    // The batch lines that carry a brand: bought stock-in lines and opening-stock lines (those tables that exist).
    QStringList sources;
    if (db.TableExists(QStringLiteral("TBINLIB")) &&
        db.TableColumns(QStringLiteral("TBINLIBDETAIL")).contains(QStringLiteral("BRAND")))
        sources << QStringLiteral(
            "SELECT D.RESID, D.BATCHNO, D.BRAND FROM TBINLIB H, TBINLIBDETAIL D WHERE H.KIND=1 AND "
            "H.INLIBNO=D.INLIBNO");
    if (db.TableColumns(QStringLiteral("TBMATREGDETAIL")).contains(QStringLiteral("BRAND")))
        sources << QStringLiteral("SELECT D.RESID, D.BATCHNO, D.BRAND FROM TBMATREGDETAIL D");
    if (sources.isEmpty())
        return true;
    QStringList parts;
    QVariantList params;
    for (const QString &source : sources) {
        QString batchWhere = QStringLiteral(" AND RESID=?");
        params << resId;
        if (!proNos.isEmpty())
            batchWhere += InList(QStringLiteral("PRONO"), proNos, params);
        if (!libNo.trimmed().isEmpty()) {
            batchWhere += QStringLiteral(" AND LIBNO=?");
            params << libNo.trimmed();
        }
        parts << QStringLiteral("SELECT A.LIBNO, B.BRAND, A.QUANTITY, A.PRICE, A.QUANTITY*A.PRICE AS TOTAL, C.NAME AS "
                                "PRONAME FROM (SELECT RESID, QUANTITY, PRICE, LIBNO, PRONO, BATCHNO FROM TBBATCHSTOCK "
                                "WHERE QUANTITY>0") +
                     batchWhere + QStringLiteral(") A INNER JOIN (") + source +
                     QStringLiteral(") B ON (A.RESID=B.RESID AND A.BATCHNO=B.BATCHNO)") +
                     QString::fromLatin1(kActiveProjectJoin) +
                     QStringLiteral(" WHERE B.BRAND IS NOT NULL AND TRIM(B.BRAND)<>''");
    }
    auto ds = db.OpenQuery(parts.join(QStringLiteral(" UNION ")) + QStringLiteral(" ORDER BY 1, 2"), params);
    if (!ds)
        return false;
    grid.beginUpdate();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TdxTreeListNode *n = grid.add();
        n->setText(bcLibNo, ds->FieldByName(QStringLiteral("LIBNO")).AsString());
        n->setText(bcBrand, ds->FieldByName(QStringLiteral("BRAND")).AsString());
        n->setValue(bcQuantity, ds->FieldByName(QStringLiteral("QUANTITY")).AsFloat());
        n->setValue(bcPrice, ds->FieldByName(QStringLiteral("PRICE")).AsFloat());
        n->setValue(bcAmount, ds->FieldByName(QStringLiteral("TOTAL")).AsFloat());
        n->setText(bcProName, ds->FieldByName(QStringLiteral("PRONAME")).AsString());
    }
    grid.endUpdate();
    return true;
}

bool TStockMatInfoMan::FillSupplierSplit(TdxTreeList &grid, const QString &libNo, const QString &resId)
{
    if (resId.trimmed().isEmpty())
        return false;
    grid.clearNodes();
    if (!LedgerReady())
        return false;
    TIntfDbOp &db = *DbOp();
    const QString l = libNo.trimmed();
    QVariantList params;
    QString batchWhere = QStringLiteral(" AND RESID=?");
    params << resId;
    if (!l.isEmpty()) {
        batchWhere += QStringLiteral(" AND LIBNO=?");
        params << l;
    }
    QString sql = QStringLiteral("SELECT A.LIBNO, A.QUANTITY, A.PRICE, A.BATCHNO");
    const bool withStockIns =
        db.TableExists(QStringLiteral("TBINLIB")) && db.TableExists(QStringLiteral("TBINLIBDETAIL"));
    if (withStockIns) {
        sql +=
            QStringLiteral(", B.SUPPLIERSNAME, B.REMARK FROM (SELECT LIBNO, QUANTITY, PRICE, BATCHNO, RESID FROM "
                           "TBBATCHSTOCK WHERE QUANTITY>0") +
            batchWhere +
            QStringLiteral(") A LEFT JOIN (SELECT D.RESID, D.BATCHNO, MAX(H.SUPPLIERSNAME) AS SUPPLIERSNAME, "
                           "MAX(D.REMARK) AS REMARK FROM TBINLIB H, TBINLIBDETAIL D WHERE H.KIND=1 AND "
                           "H.INLIBNO=D.INLIBNO AND D.RESID=? GROUP BY D.RESID, D.BATCHNO) B ON (A.RESID=B.RESID AND "
                           "A.BATCHNO=B.BATCHNO)");
        params << resId;
    } else {
        sql += QStringLiteral(" FROM TBBATCHSTOCK A WHERE A.QUANTITY>0") + batchWhere;
    }
    sql += QStringLiteral(" ORDER BY A.LIBNO, A.BATCHNO");
    auto ds = db.OpenQuery(sql, params);
    if (!ds)
        return false;
    grid.beginUpdate();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TdxTreeListNode *n = grid.add();
        n->setText(spLibNo, ds->FieldByName(QStringLiteral("LIBNO")).AsString());
        n->setValue(spQuantity, ds->FieldByName(QStringLiteral("QUANTITY")).AsFloat());
        n->setValue(spPrice, ds->FieldByName(QStringLiteral("PRICE")).AsFloat());
        if (ds->FieldByName(QStringLiteral("BATCHNO")).AsString().trimmed() == ledger::DefaultBatchNo())
            n->setText(spSupplier, QStringLiteral("期初登记"));
        else if (withStockIns)
            n->setText(spSupplier, ds->FieldByName(QStringLiteral("SUPPLIERSNAME")).AsString());
        if (withStockIns)
            n->setText(spRemark, ds->FieldByName(QStringLiteral("REMARK")).AsString());
    }
    grid.endUpdate();
    PrepareTreeList(&grid);
    return true;
}

// ---- pickers, print, log ---------------------------------------------------------------------------------------

bool TStockMatInfoMan::PickOperator(QString &id, QString &name)
{
    return Workspace().PickEmployee(id, name);
}

bool TStockMatInfoMan::PickProject(QString &proNo, QString &name)
{
    return Workspace().PickProject(proNo, name);
}

bool TStockMatInfoMan::CanPrint() const
{
    return Workspace().Builder().ReportPrinter() != nullptr;
}

bool TStockMatInfoMan::PrintStockList(int reportCode, const QString &variables, TdxTreeList *grid)
{
    return CanPrint() && Workspace().PrintReport(reportCode, variables, false, grid);
}

void TStockMatInfoMan::LogAction(const QString &docNo, const QString &content)
{
    if (!content.trimmed().isEmpty())
        Workspace().WriteLog(docNo, QStringLiteral("库存信息"), content);
}

void TStockMatInfoMan::FillMaterialTypeTree(TdxTreeList &tree)
{
    Workspace().FillMaterialTypeTree(tree);
}

// ---- stock repair ----------------------------------------------------------------------------------------------

void TStockMatInfoMan::SetProgressCallback(TProgressCallback callback)
{
    m_progress = callback;
    Workspace().SetStockInfoCallback(std::move(callback));
}

QStringList TStockMatInfoMan::ProjectDepots(const QString &proNo, bool &shared)
{
    shared = false;
    QStringList depots;
    if (!LedgerReady())
        return depots;
    const QString no = proNo.trimmed();
    auto ds = DbOp()->OpenQuery(QStringLiteral("SELECT DISTINCT LIBNO, PRONO FROM TBPROSTOCK ORDER BY LIBNO, PRONO"));
    if (!ds)
        return depots;
    QHash<QString, QSet<QString>> projectsOf;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const QString libNo = ds->FieldByName(QStringLiteral("LIBNO")).AsString().trimmed();
        const QString p = ds->FieldByName(QStringLiteral("PRONO")).AsString().trimmed();
        projectsOf[libNo].insert(p);
        if (p == no && !depots.contains(libNo))
            depots << libNo;
    }
    for (const QString &libNo : depots)
        if (projectsOf.value(libNo).size() > 1)
            shared = true;
    return depots;
}

void TStockMatInfoMan::Progress(const QString &text, bool visible)
{
    if (m_progress)
        m_progress(text, visible);
}

void TStockMatInfoMan::ReloadOpenTabs()
{
    shell::TAppBuilder &builder = Workspace().Builder();
    if (!builder.HasTabHost())
        return;
    for (const QString &title : builder.TabHost()->Titles())
        Workspace().ReloadModuleByTitle(title);
}

bool TStockMatInfoMan::Recalculate(const QString &proNo, const QStringList &depots)
{
    shell::TDocumentMan &ws = Workspace();
    // Every open tab settles its edits first (save or cancel); one that refuses stops the recalculation before
    // anything changed.
    if (!ws.CanCloseModuleByTitle(QString()))
        return false;
    Progress(QStringLiteral("开始重算批次库存，请停止操作电脑。。。"), true);
    // One transaction: batches and both journals from the documents, then depot and project stock from them.
    const bool recalculated = ws.RecalculateBatchStock(proNo);
    bool ok = recalculated;
    // Then the rebuilds of depot and project stock from the batches, each with its message (and, for every
    // project, its log row); after a failed recalculation nothing changed and nothing more runs.
    if (ok && proNo.isEmpty()) {
        ok = ws.RecalculateStock();
        ok = ws.RecalculateProjectStock(QString()) && ok;
    } else if (ok) {
        auto *stock = dynamic_cast<ledger::TStockCountMan *>(ws.StockPosting());
        for (const QString &libNo : depots)
            ok = stock && stock->RebuildDepotStockForProject(libNo, proNo) && ok;
        ok = stock && stock->RebuildProjectStockForProject(proNo) && ok;
    }
    Progress(QString(), false);
    // The program goes on: the open tabs show the recalculated stock.
    if (recalculated)
        ReloadOpenTabs();
    return ok;
}

bool TStockMatInfoMan::RecalculateAll()
{
    return Recalculate(QString(), {});
}

bool TStockMatInfoMan::RecalculateProject(const QString &proNo)
{
    bool shared = false;
    const QStringList depots = ProjectDepots(proNo, shared);
    if (proNo.trimmed().isEmpty() || shared)
        return false;
    return Recalculate(proNo.trimmed(), depots);
}

} // namespace senvara::stockinfo
