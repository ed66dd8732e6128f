#include "lease/LeaseGroupMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoTable.h"
#include "basedata/materials/MaterialTypes.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "document/DocLineChecks.h"
#include "document/DocLineEntry.h"
#include "lease/LeaseMan.h"
#include "lease/LeaseTables.h"
#include "ledger/MovementKinds.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "shell/DocumentMan.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/GridDecimal.h"

#include <QMap>
#include <QSet>
#include <cmath>

using namespace senvara::db;
using namespace senvara::platform;
using namespace senvara::document;
using senvara::toolkit::RoundValue;

namespace senvara::lease {

namespace {

using M = TDocModule;

constexpr double kQuantityEpsilon = 0.000005;

QString Cell(TdxTreeListNode *node, int column)
{
    return LineCellText(node, column).trimmed();
}

QDate CellDate(TdxTreeListNode *node, int column)
{
    const QVariant v = node ? node->value(column) : QVariant();
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return QDate::fromString(v.toString().trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
}

// The row of the grid holding the line of this identifier, nullptr when none does.
TdxTreeListNode *NodeOfLine(TdxTreeList *g, const QString &lineId)
{
    for (int i = 0; g && !lineId.isEmpty() && i < g->count(); ++i)
        if (Cell(g->item(i), LeaseGroupColumns().LineID).compare(lineId, Qt::CaseInsensitive) == 0)
            return g->item(i);
    return nullptr;
}

// A cell read as a date and time (a date alone at its start); invalid when blank or no date.
QDateTime CellDateTime(TdxTreeListNode *node, int column)
{
    const QVariant v = node ? node->value(column) : QVariant();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().startOfDay();
    const QString text = v.toString().trimmed();
    for (const char *format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"})
        if (const QDateTime t = QDateTime::fromString(text, QString::fromLatin1(format)); t.isValid())
            return t;
    return {};
}

// A stored date shown: a missing one stays blank.
QVariant DateCell(const QDateTime &stored)
{
    return stored.isValid() && stored.date().year() > 1900 ? QVariant(stored.date()) : QVariant();
}

// The key class of the projects' tool documents among the server's advisory locks.
constexpr int kProjectToolsLock = 0x544F4F4C;

// Holds the project's tool borrows and returns until the transaction ends: a second save or deletion of the
// project's borrows or returns waits here, and reads them once this one committed. On the server one key per
// project, taken after the document's own row, so that a borrow and a return altered at once never wait for each
// other's rows; the file engine runs one writing transaction at a time, taken here by writing the rows of the other
// kind.
void HoldProjectTools(TIntfDbOp &db, const QString &proNo, int otherKind)
{
    if (db.Dialect().IsPostgreSQL()) {
        if (!db.OpenQuery(QStringLiteral("SELECT pg_advisory_xact_lock(?, hashtext(?))"), {kProjectToolsLock, proNo}))
            RaiseError(QStringLiteral("借用单据查询失败！"));
        return;
    }
    db.ExecSQLRows(QStringLiteral("UPDATE tbMatBorrow SET ID=ID WHERE PRONO=? AND KIND=?"), {proNo, otherKind});
}

} // namespace

const TLeaseGroupColumns &LeaseGroupColumns()
{
    static const TLeaseGroupColumns c = [] {
        TLeaseGroupColumns l;
        l.ResType = -1;
        l.Brand = -1;
        l.LibNo = 6;
        l.Qty = 7;
        l.Price = 8;   // 单价 (depreciation)
        l.Amount = -1; // 金额 is the group's own (Total): a fee's or a depreciation's, not quantity × price
        l.Remark = 21;
        l.LineID = 22;
        l.State = 23;
        l.BatchNo = 24;
        return l;
    }();
    return c;
}

TGroupKind GroupKindOf(TDocModule module)
{
    if (module == kLeaseStop)
        return TGroupKind::Stop;
    if (module == kLeaseOtherFee)
        return TGroupKind::OtherFee;
    return module == kDepreciation ? TGroupKind::Depreciation : TGroupKind::Tool;
}

int StopDays(const QDate &begin, const QDate &end)
{
    if (!begin.isValid() || !end.isValid())
        return 0;
    return int(std::abs(begin.daysTo(end)));
}

double DepreciatedPrice(double price, double coefficient)
{
    return RoundValue(3, (1 - coefficient) * price);
}

TLeaseGroupMan::TLeaseGroupMan(shell::TDocumentMan &workspace, TDocModule module) : TDocModuleMan(workspace, module) {}

TLeaseGroupMan::~TLeaseGroupMan() = default;

std::unique_ptr<TIoDataTable> TLeaseGroupMan::CreateHeaderTable() const
{
    switch (GroupKindOf(Module().module)) {
    case TGroupKind::Stop: return TIoTable::Create<TLeaseStopTable>(DbOp());
    case TGroupKind::OtherFee: return TIoTable::Create<TLeaseOtherFeeTable>(DbOp());
    case TGroupKind::Depreciation: return TIoTable::Create<TDepreciationTable>(DbOp());
    default: return TIoTable::Create<TMatBorrowTable>(DbOp());
    }
}

std::unique_ptr<TIoDataTable> TLeaseGroupMan::CreateLineTable() const
{
    switch (GroupKindOf(Module().module)) {
    case TGroupKind::Stop: return TIoTable::Create<TLeaseStopDetailTable>(DbOp());
    case TGroupKind::OtherFee: return TIoTable::Create<TLeaseOtherFeeDetailTable>(DbOp());
    case TGroupKind::Depreciation: return TIoTable::Create<TDepreciationDetailTable>(DbOp());
    default: return TIoTable::Create<TMatBorrowDetailTable>(DbOp());
    }
}

bool TLeaseGroupMan::OpenDocumentTable()
{
    if (DbOp())
        EnsureLeaseTables(*DbOp());
    return TDocModuleMan::OpenDocumentTable();
}

QList<int> TLeaseGroupMan::FooterColumns() const
{
    if (Is(kDepreciation) || Is(kLeaseOtherFee))
        return {LeaseGroupColumns().Total};
    return {};
}

void TLeaseGroupMan::DefineLineColumns(TdxTreeList *grid, TDocModule module)
{
    using K = TdxColumnKind;
    const bool stop = module == kLeaseStop, fee = module == kLeaseOtherFee, dep = module == kDepreciation;
    const bool tool = module == kToolBorrow || module == kToolReturn;
    auto add = [grid](const char *name, const char *caption, K k, bool visible) {
        TdxTreeListColumn *c = grid->addColumn(QString::fromUtf8(caption), k);
        c->setName(QString::fromLatin1(name));
        c->setVisible(visible);
        return c;
    };
    add("tlColMatInfoSeq", "序号", K::Text, true)->setReadOnly(true);
    add("tlColMatInfoResID", "ResID", K::Text, false);
    add("tlColMatInfoCode", "材料编号", K::Button, true);
    add("tlColMatInfoName", "材料名称", K::Text, true);
    add("tlColMatInfoSpec", "规格", K::Text, true);
    add("tlColMatInfoUnit", "单位", K::Text, true);
    add("tlColMatInfoLibNo", "仓库号", K::Button, true);
    add("tlColMatInfoQty", "数量", K::Currency, true);
    add("tlColMatInfoPrice", "单价", K::Currency, dep);
    add("tlColMatInfoCoeff", "折旧系数", K::Currency, dep);
    add("tlColMatInfoRepair", "维修单价", K::Currency, fee);
    add("tlColMatInfoCompensation", "赔偿单价", K::Currency, fee);
    add("tlColMatInfoTotal", "金额", K::Currency, fee || dep)->setReadOnly(true);
    add("tlColMatInfoLeaseNo", stop ? "对应租赁单号" : "租赁单号", K::Text, stop || fee);
    add("tlColMatInfoKind", "类型", K::Text, fee)->setReadOnly(true);
    add("tlColMatInfoBeginDate", "报停开始", K::Date, stop);
    add("tlColMatInfoEndDate", "报停结束", K::Date, stop);
    add("tlColMatInfoDays", "报停天数", K::Currency, stop)->setDecimalPlaces(0);
    add("tlColMatInfoCancelStop", "取消报停", K::Check, stop);
    add("tlColMatInfoHandled", "经手人", K::Button, tool);
    add("tlColMatInfoEditDate", "日期", K::Date, tool);
    add("tlColMatInfoRemark", "备注", K::Text, true);
    add("tlColMatInfoDetailID", "DetailID", K::Text, false);
    add("tlColMatInfoState", "State", K::Text, false);
    add("tlColMatInfoBatchNo", "批次编号", K::Text, false);
    add("tlColMatInfoOrgBatchNo", "原始批次编号", K::Text, false);
    const TLeaseGroupColumns &c = LeaseGroupColumns();
    for (int col : {c.Qty, c.Price, c.Repair, c.Compensation, c.Total})
        grid->column(col)->setDecimalPlaces(3);
    // a coefficient keeps the places it is typed with: the depreciated price is computed from it unrounded
    grid->column(c.Coeff)->setDecimalPlaces(6);
    grid->column(c.Total)->setSummary(fee || dep);
    // the stop's days follow its dates; a depreciation's price is its source batch's
    grid->column(c.Days)->setReadOnly(true);
    grid->column(c.Price)->setReadOnly(true);
}

QList<toolkit::TSearchField> TLeaseGroupMan::SearchFields() const
{
    return {{QStringLiteral("单号"), QStringLiteral("RECNO"), true},
            {QStringLiteral("原始单号"), QStringLiteral("ORGRECNO"), true},
            {QStringLiteral("经办人"), QStringLiteral("HANDLED"), true}};
}

void TLeaseGroupMan::FillListRow(TdxTreeListNode *node, TIoObject *h)
{
    if (!node || !h)
        return;
    node->setText(0, toolkit::AuditStatusName(h->Value(QStringLiteral("AUDITSTATUS")).toInt()));
    node->setText(1, h->Value(QStringLiteral("RECNO")).toString());
    // the stop lists its handler, the depreciation and the tools their name, the fees their date alone
    const QString second = Is(kLeaseStop)       ? h->Value(QStringLiteral("HANDLED")).toString()
                           : Is(kLeaseOtherFee) ? QString()
                                                : h->Value(QStringLiteral("RECNAME")).toString();
    node->setText(2, second);
    const QDateTime last = h->Value(QStringLiteral("LASTDATE")).toDateTime();
    node->setText(3, last.isValid() ? last.toString(QStringLiteral("yyyy-MM-dd")) : QString());
}

void TLeaseGroupMan::FillLineRow(TdxTreeListNode *node, TIoObject *l)
{
    if (!node || !l)
        return;
    const TLeaseGroupColumns &c = LeaseGroupColumns();
    const auto v = [l](const char *field) { return l->Value(QString::fromLatin1(field)); };
    FillLineMaterial(node, v("RESID").toString());
    SetLineCell(node, c.LibNo, v("LIBNO").toString());
    SetLineCell(node, c.Qty, v("QUANTITY").toDouble());
    SetLineCell(node, c.Remark, v("REMARK").toString());
    SetLineCell(node, c.LineID, l->ID);
    switch (GroupKindOf(Module().module)) {
    case TGroupKind::Stop:
        SetLineCell(node, c.LeaseNo, v("LEASENO").toString());
        SetLineCell(node, c.BeginDate, DateCell(v("BEGINDATE").toDateTime()));
        SetLineCell(node, c.EndDate, DateCell(v("ENDDATE").toDateTime()));
        SetLineCell(node, c.Days, v("DAYS").toDouble());
        node->setValue(c.Stopped, v("STOPSTATE").toInt() == 1);
        break;
    case TGroupKind::OtherFee:
        SetLineCell(node, c.LeaseNo, v("LEASENO").toString());
        SetLineCell(node, c.Repair, v("REPAIR").toDouble());
        SetLineCell(node, c.Compensation, v("COMPENSATION").toDouble());
        RecalcLine(node);
        break;
    case TGroupKind::Depreciation:
        SetLineCell(node, c.Price, v("PRICE").toDouble());
        SetLineCell(node, c.Coeff, v("COEFF").toDouble());
        SetLineCell(node, c.BatchNo, v("BATCHNO").toString());
        SetLineCell(node, c.OrgBatchNo, v("ORGBATCHNO").toString());
        RecalcLine(node);
        break;
    default:
        SetLineCell(node, c.Handled, v("HANDLED").toString());
        SetLineCell(node, c.EditDate, DateCell(v("EDITDATE").toDateTime()));
        SetLineCell(node, c.BatchNo, v("BATCHNO").toString());
        break;
    }
}

void TLeaseGroupMan::WriteLineRecord(TdxTreeListNode *node, TIoObject *l)
{
    TdxTreeList *g = DetailGrid();
    if (!node || !l || !g)
        return;
    const TLeaseGroupColumns &c = LeaseGroupColumns();
    const auto number = [&](int column) {
        return RoundValue(LineColumnPlaces(g, column, 3), LineCellNumber(node, column));
    };
    const auto set = [l](const char *field, const QVariant &value) { l->SetValue(QString::fromLatin1(field), value); };
    set("SEQ", node->index() + 1);
    set("RESID", Cell(node, c.ResID));
    set("LIBNO", Cell(node, c.LibNo));
    set("QUANTITY", number(c.Qty));
    set("REMARK", Cell(node, c.Remark));
    switch (GroupKindOf(Module().module)) {
    case TGroupKind::Stop: {
        set("LEASENO", Cell(node, c.LeaseNo));
        const QDate begin = CellDate(node, c.BeginDate), end = CellDate(node, c.EndDate);
        set("BEGINDATE", begin.isValid() ? begin.startOfDay() : QDateTime());
        set("ENDDATE", end.isValid() ? end.startOfDay() : QDateTime());
        set("DAYS", StopDays(begin, end));
        set("STOPSTATE", node->value(c.Stopped).toBool() ? 1 : 0);
        break;
    }
    case TGroupKind::OtherFee: {
        set("LEASENO", Cell(node, c.LeaseNo));
        const double repair = number(c.Repair);
        set("REPAIR", repair);
        set("COMPENSATION", number(c.Compensation));
        set("KIND", repair != 0 ? QStringLiteral("1") : QStringLiteral("2"));
        break;
    }
    case TGroupKind::Depreciation:
        set("PRICE", number(c.Price));
        set("COEFF", LineCellNumber(node, c.Coeff));
        set("BATCHNO", Cell(node, c.BatchNo));
        set("ORGBATCHNO", Cell(node, c.OrgBatchNo));
        break;
    default: {
        set("HANDLED", Cell(node, c.Handled));
        set("EDITDATE", CellDateTime(node, c.EditDate));
        set("BATCHNO", Cell(node, c.BatchNo));
        set("PRICE", 0.0); // tools move at no value
        break;
    }
    }
}

void TLeaseGroupMan::RecalcLine(TdxTreeListNode *node)
{
    TdxTreeList *g = DetailGrid();
    if (!node)
        return;
    const TLeaseGroupColumns &c = LeaseGroupColumns();
    const auto rounded = [&](int col) { return RoundValue(LineColumnPlaces(g, col, 3), LineCellNumber(node, col)); };
    const int places = LineColumnPlaces(g, c.Total, 3);
    if (Is(kLeaseOtherFee)) {
        // a line carries a repair or a compensation price; the repair counts when both are stored
        const double repair = rounded(c.Repair), compensation = rounded(c.Compensation);
        const double price = repair != 0 ? repair : compensation;
        SetLineCell(node, c.Total,
                    price != 0 ? QVariant(RoundValue(places, rounded(c.Qty) * price)) : QVariant(QString()));
        SetLineCell(node, c.FeeKind,
                    repair != 0         ? QStringLiteral("维修")
                    : compensation != 0 ? QStringLiteral("赔偿")
                                        : QString());
    } else if (Is(kDepreciation)) {
        // the value lost: quantity × price × coefficient
        SetLineCell(node, c.Total, RoundValue(places, rounded(c.Coeff) * rounded(c.Qty) * rounded(c.Price)));
    }
}

void TLeaseGroupMan::LineEdited(TdxTreeListNode *node, int column)
{
    TDocModuleMan::LineEdited(node, column);
    if (!node)
        return;
    const TLeaseGroupColumns &c = LeaseGroupColumns();
    if (Is(kLeaseStop)) {
        // an end date typed ends the stop; a cleared one opens it again
        if (column == c.EndDate || column == c.BeginDate) {
            const QDate end = CellDate(node, c.EndDate);
            if (column == c.EndDate)
                node->setValue(c.Stopped, end.isValid());
            SetLineCell(node, c.Days,
                        end.isValid() ? QVariant(StopDays(CellDate(node, c.BeginDate), end)) : QVariant(QString()));
        }
        return;
    }
    if (Is(kLeaseOtherFee)) {
        TdxTreeList *g = DetailGrid();
        const auto rounded = [&](int col) {
            return RoundValue(LineColumnPlaces(g, col, 3), LineCellNumber(node, col));
        };
        if (column == c.Repair && rounded(c.Repair) != 0)
            SetLineCell(node, c.Compensation, 0);
        if (column == c.Compensation && rounded(c.Compensation) != 0)
            SetLineCell(node, c.Repair, 0);
        RecalcLine(node);
        // the price typed names the charge, also while it is still 0
        if (column == c.Repair || column == c.Compensation)
            SetLineCell(node, c.FeeKind, column == c.Repair ? QStringLiteral("维修") : QStringLiteral("赔偿"));
        return;
    }
    RecalcLine(node);
}

void TLeaseGroupMan::ToggleStop(TdxTreeListNode *node, const QDate &today)
{
    if (!node || !Editing())
        return;
    const TLeaseGroupColumns &c = LeaseGroupColumns();
    // the box shows its new state: ticked ends the stop today, unticked keeps the dates and days
    if (node->value(c.Stopped).toBool()) {
        SetLineCell(node, c.EndDate, today);
        SetLineCell(node, c.Days, StopDays(CellDate(node, c.BeginDate), today));
    }
}

TDocLineRules TLeaseGroupMan::LineRules() const
{
    TDocLineRules rules = TDocModuleMan::LineRules();
    // a borrow's line without a batch is the batch check's ("选中的材料没有批次编号"); a return names its batch
    rules.batchRequired = Is(kToolReturn);
    // other fees without a material line are fee lines alone (CheckOwnLines asked for one)
    if (Is(kLeaseOtherFee) && DetailGrid() && DetailGrid()->count() == 0)
        rules.cells = false;
    return rules;
}

TDocResult TLeaseGroupMan::CheckOwnLines(const TDocAnswers &)
{
    TdxTreeList *g = DetailGrid();
    if (!Is(kLeaseOtherFee) || !g)
        return TDocResult::Ok();
    // the core passes over unfilled lines after filled ones; here a document of unfilled lines has none either
    if (const QList<TdxTreeListNode *> unfilled = TrailingUnfilledLines(g, LineColumns());
        !unfilled.isEmpty() && unfilled.size() == g->count())
        g->deleteNodes(unfilled);
    if (g->count() == 0 && m_fees.NamedRows() == 0)
        return TDocResult::Refuse(QStringLiteral("单据明细中没有材料，不予以保存！"));
    return TDocResult::Ok();
}

bool TLeaseGroupMan::TakesPaneBatch() const
{
    return Is(kToolBorrow) || Is(kDepreciation);
}

void TLeaseGroupMan::PaneBatchTaken(TdxTreeListNode *node, const materials::TInLibPriceRec &row)
{
    if (!node)
        return;
    const TLeaseGroupColumns &c = LeaseGroupColumns();
    if (Is(kDepreciation)) {
        // the batch the line depreciates; the new batch is given at the save
        SetLineCell(node, c.OrgBatchNo, Cell(node, c.BatchNo));
        SetLineCell(node, c.BatchNo, QString());
    }
    // the quantity is the line's own: a batch chosen names where it comes from, not how much
    RecalcLine(node);
}

void TLeaseGroupMan::PickedMaterialsAdded(const QList<materials::TResRec> &materials)
{
    if (EditStatus() == shell::esAlter && !materials.isEmpty())
        WriteLog(materials.last().Name + QStringLiteral(":修改材料"));
}

QString TLeaseGroupMan::PickedLineDepot(const QString &picked) const
{
    // a picked line without a depot of its own is in the document's default depot: the project's, also in a
    // document altered without a new one started before
    if (!picked.trimmed().isEmpty())
        return picked.trimmed();
    if (!DefaultDepot().isEmpty())
        return DefaultDepot();
    return Project() ? Project()->LibNo.trimmed() : QString();
}

void TLeaseGroupMan::FillPickedRow(TdxTreeListNode *node, const materials::TResRec &m)
{
    const TLeaseGroupColumns &c = LeaseGroupColumns();
    const QString libNo = PickedLineDepot(m.LibNo);
    if (Is(kDepreciation)) {
        // the source batch with its depot and price, from the pane the material was picked on
        SetLineCell(node, c.LibNo, libNo);
        SetLineCell(node, c.Qty, m.Quantity);
        SetLineCell(node, c.OrgBatchNo, m.BatchNo.trimmed());
        SetLineCell(node, c.Price, m.PanePrice != 0 ? m.PanePrice : m.Price);
        RecalcLine(node);
        return;
    }
    SetLineCell(node, c.LibNo, libNo);
    SetLineCell(node, c.Qty, m.Quantity);
    if (IsTool()) {
        // who took the tools and when is typed on the line
        SetLineCell(node, c.BatchNo, m.BatchNo.trimmed());
        return;
    }
    // a stop or a fee line names the lease document it came with
    SetLineCell(node, c.LeaseNo, m.SourceNo.trimmed());
    if (Is(kLeaseStop))
        SetLineCell(node, c.BeginDate, QDate::currentDate());
    RecalcLine(node);
}

void TLeaseGroupMan::ImportLines(const QList<materials::TResRec> &records)
{
    if (Editing() && DetailGrid())
        AddPickedMaterials(records);
}

QString TLeaseGroupMan::MissingNumberText() const
{
    return Is(kLeaseStop) ? QStringLiteral("请输入报停单号") : QStringLiteral("请输入单据编号");
}

// ---- fees ----------------------------------------------------------------------------------------------------------

void TLeaseGroupMan::BindFeeGrid(TdxTreeList *grid)
{
    m_fees.Bind(grid, [this] { return Editing(); });
}

void TLeaseGroupMan::LoadFees(const QString &docNo)
{
    if (Is(kLeaseOtherFee) && DbOp())
        m_fees.Load(*DbOp(), docNo);
}

int TLeaseGroupMan::FeesOfNoLease(const QString &docNo) const
{
    if (!Is(kLeaseOtherFee) || !DbOp())
        return 0;
    auto ds =
        DbOp()->OpenQuery(QStringLiteral("SELECT COUNT(*) FROM tbLeaseFeeDetail F JOIN tbLeaseOtherFee O ON "
                                         "O.RECNO=F.RECNO WHERE F.RECNO=? AND NOT EXISTS (SELECT 1 FROM tbLease L "
                                         "WHERE L.RECNO=F.LEASENO AND L.PRONO=O.PRONO)"),
                          {docNo});
    if (!ds)
        RaiseError(QStringLiteral("读取费用失败！"));
    ds->First();
    return ds->Eof() ? 0 : ds->Value(0).toInt();
}

void TLeaseGroupMan::SaveExtras(TIoObject *header)
{
    if (header && Is(kLeaseOtherFee) && m_fees.Grid())
        m_fees.Save(*DbOp(), DocNoOf(header), StaleStateMessage());
    if (header && Is(kDepreciation)) {
        // the moves are dated when the depreciation was first entered, as the stored header reads back: an
        // alteration moves no earlier move, and the ledger's recalculation dates them alike
        const QVariant stored = DbOp()->QueryValue(
            QStringLiteral("SELECT OPERATDATE FROM tbDepreciation WHERE RECNO=?"), {DocNoOf(header)});
        const QDateTime date = TSqlDialect::DateTimeFromValue(
            stored.isValid() && !stored.isNull() ? stored : header->Value(QStringLiteral("OPERATDATE")));
        PostDepreciation(header->Value(QStringLiteral("PRONO")).toString(), DocNoOf(header), date, m_storedMoves,
                         m_savedMoves, QString());
    }
}

// ---- the depreciation's moves --------------------------------------------------------------------------------------

bool TLeaseGroupMan::PostsStock(const TIoObject *header) const
{
    // the depreciation posts its two moves a line itself (SaveExtras, BeforeDeleteLines)
    return !Is(kDepreciation) && TDocModuleMan::PostsStock(header);
}

bool TLeaseGroupMan::RefusesNegativeBatches() const
{
    // a return lowered gives back less than a borrow may have taken since: refused as its deletion is
    return Is(kDepreciation) || Is(kToolReturn) || TDocModuleMan::RefusesNegativeBatches();
}

void TLeaseGroupMan::BeforeSaveLines(TIoObject *header, const QList<TIoObject *> &lines)
{
    if (!Is(kDepreciation))
        return;
    TakeSourceBatchPrices(header ? header->Value(QStringLiteral("PRONO")).toString() : ProjectNo(), lines);
    // the lines that have no batch yet share one new batch of this save; a line keeps the batch it has
    QString batch;
    m_savedMoves.clear();
    m_drawnBatches.clear();
    for (TIoObject *l : lines) {
        if (l->Value(QStringLiteral("BATCHNO")).toString().trimmed().isEmpty()) {
            if (batch.isEmpty() && !NewBatchNumber(batch))
                RaiseError(QStringLiteral("批次编号生成失败！"));
            l->SetValue(QStringLiteral("BATCHNO"), batch);
            // the number is reserved only when the save commits: the line shows it from then on (AfterSave)
            m_drawnBatches.insert(l->ID, batch);
        }
        m_savedMoves << TDepreciationMove{
            l->Value(QStringLiteral("RESID")).toString(),      l->Value(QStringLiteral("LIBNO")).toString(),
            l->Value(QStringLiteral("ORGBATCHNO")).toString(), l->Value(QStringLiteral("BATCHNO")).toString(),
            l->Value(QStringLiteral("QUANTITY")).toDouble(),   l->Value(QStringLiteral("PRICE")).toDouble(),
            l->Value(QStringLiteral("COEFF")).toDouble()};
    }
}

void TLeaseGroupMan::TakeSourceBatchPrices(const QString &proNo, const QList<TIoObject *> &lines)
{
    // a depreciation lowers a batch's value, never raises it: each line moves at its source batch's price, whatever
    // the line says; a stored line whose batch the project no longer holds keeps the price it moved at
    const auto key = [](const QString &resId, const QString &libNo, const QString &batchNo) {
        return TLeaseMan::SourceLineKey(resId.trimmed(), batchNo.trimmed(), libNo.trimmed());
    };
    QHash<QString, double> storedPrices;
    for (const TDepreciationMove &m : std::as_const(m_storedMoves))
        storedPrices.insert(key(m.ResID, m.LibNo, m.OrgBatchNo), m.Price);
    const TLeaseGroupColumns &c = LeaseGroupColumns();
    for (TIoObject *l : lines) {
        const QString resId = l->Value(QStringLiteral("RESID")).toString(),
                      libNo = l->Value(QStringLiteral("LIBNO")).toString(),
                      batchNo = l->Value(QStringLiteral("ORGBATCHNO")).toString();
        auto ds = DbOp()->OpenQuery(
            QStringLiteral("SELECT PRICE FROM tbBatchStock WHERE PRONO=? AND LIBNO=? AND RESID=? AND BATCHNO=?"),
            {proNo, libNo.trimmed(), resId.trimmed(), batchNo.trimmed()});
        if (!ds)
            RaiseError(QStringLiteral("批次价格查询失败，不能保存！"));
        ds->First();
        double price = 0;
        if (!ds->Eof())
            price = ds->Value(0).toDouble();
        else if (const auto it = storedPrices.constFind(key(resId, libNo, batchNo)); it != storedPrices.constEnd())
            price = *it;
        else
            StopCommand(TDocResult::Refuse(ShortBatchesText()));
        l->SetValue(QStringLiteral("PRICE"), price);
        if (TdxTreeListNode *node = NodeOfLine(DetailGrid(), l->ID)) {
            SetLineCell(node, c.Price, price);
            RecalcLine(node);
        }
    }
}

void TLeaseGroupMan::BeforeDeleteLines(const TIoObject *stored)
{
    if (!stored)
        return;
    // a borrow goes only while the project's returns, locked until the deletion ends, still have their borrows
    if (Is(kToolBorrow)) {
        if (const TDocResult r =
                CheckBorrowKeepsReturns(stored->Value(QStringLiteral("PRONO")).toString(), DocNoOf(stored), true, true);
            !r.IsDone())
            StopCommand(r);
        return;
    }
    if (!Is(kDepreciation))
        return;
    const QString docNo = DocNoOf(stored);
    PostDepreciation(stored->Value(QStringLiteral("PRONO")).toString(), docNo, QDateTime(), StoredDepreciation(docNo),
                     {}, QStringLiteral("删除"));
}

void TLeaseGroupMan::DeleteExtras(const QString &docNo)
{
    // a number released by the deletion is given again: its fee lines must not stay behind for the next document
    if (Is(kLeaseOtherFee))
        TLeaseFeeLines::DeleteAll(*DbOp(), docNo);
}

QList<TLeaseGroupMan::TDepreciationMove> TLeaseGroupMan::StoredDepreciation(const QString &docNo) const
{
    auto ds = DbOp()->OpenQuery(QStringLiteral("SELECT RESID, LIBNO, ORGBATCHNO, BATCHNO, QUANTITY, PRICE, COEFF FROM "
                                               "tbDepreciationDetail WHERE RECNO=? ORDER BY SEQ"),
                                {docNo});
    if (!ds)
        RaiseError(QStringLiteral("读取单据明细失败！"));
    QList<TDepreciationMove> moves;
    for (ds->First(); !ds->Eof(); ds->Next())
        moves << TDepreciationMove{
            ds->Value(QStringLiteral("RESID")).toString(),      ds->Value(QStringLiteral("LIBNO")).toString(),
            ds->Value(QStringLiteral("ORGBATCHNO")).toString(), ds->Value(QStringLiteral("BATCHNO")).toString(),
            ds->Value(QStringLiteral("QUANTITY")).toDouble(),   ds->Value(QStringLiteral("PRICE")).toDouble(),
            ds->Value(QStringLiteral("COEFF")).toDouble()};
    return moves;
}

QList<TDocMovement> TLeaseGroupMan::DepreciationMovements(const QList<TDepreciationMove> &stored,
                                                          const QList<TDepreciationMove> &saved)
{
    // every move keyed by material, depot, batch and price; what was stored counts back, what is saved counts in
    QMap<QString, TDocMovement> net;
    QStringList order;
    const auto add = [&](const QString &resId, const QString &libNo, const QString &batchNo, double price, double q) {
        const QString key = resId.trimmed().toUpper() + QLatin1Char('\x1f') + libNo.trimmed() + QLatin1Char('\x1f') +
                            batchNo.trimmed() + QLatin1Char('\x1f') + QString::number(price, 'f', 6);
        if (!net.contains(key)) {
            net.insert(key, TDocMovement{resId.trimmed(), libNo.trimmed(), batchNo.trimmed(), 0, price});
            order << key;
        }
        net[key].Quantity += q;
    };
    for (int sign : {-1, 1})
        for (const TDepreciationMove &m : sign < 0 ? stored : saved) {
            add(m.ResID, m.LibNo, m.OrgBatchNo, m.Price, -sign * m.Quantity);
            add(m.ResID, m.LibNo, m.BatchNo, DepreciatedPrice(m.Price, m.Coeff), sign * m.Quantity);
        }
    // what leaves a batch before what enters one
    QList<TDocMovement> out, in;
    for (const QString &key : std::as_const(order)) {
        const TDocMovement &m = net[key];
        if (!IsZeroQuantity(m.Quantity))
            (m.Quantity < 0 ? out : in) << m;
    }
    return out + in;
}

void TLeaseGroupMan::PostDepreciation(const QString &proNo, const QString &docNo, const QDateTime &date,
                                      const QList<TDepreciationMove> &stored, const QList<TDepreciationMove> &saved,
                                      const QString &remark)
{
    const QList<TDocMovement> moves = DepreciationMovements(stored, saved);
    if (moves.isEmpty())
        return;
    Workspace().BeginStockUpdate();
    struct EndStock {
        shell::TDocumentMan &ws;
        ~EndStock() { ws.EndStockUpdate(); }
    } endStock{Workspace()};
    PostMovements(Workspace(), *DbOp(), Module(), TDocPostingTarget{proNo, docNo, date, remark}, moves);
}

ledger::TMovementKind TLeaseGroupMan::DepreciationMovementKind()
{
    ledger::TMovementKind k;
    k.Name = DocModuleRow(kDepreciation).MovementText();
    k.Order = ledger::kind_order::Depreciation;
    k.Tables = {QStringLiteral("tbDepreciation"), QStringLiteral("tbDepreciationDetail")};
    k.Direction = shell::TStockDirection::Add;
    k.Sides = ledger::TPostingSides::DepotAndProject;
    // each stored line: out of its source batch at its price, into its batch at the depreciated price
    k.Reader = [](const platform::TSqlDialect &dialect) -> QString {
        const QString common =
            QStringLiteral("H.OPERATDATE AS OPDATE,H.RECNO AS RECNO,'' AS RECKIND,H.OPUSER AS OPUSER,'' AS REMARK FROM "
                           "tbDepreciationDetail D JOIN tbDepreciation H ON D.RECNO=H.RECNO");
        return QStringLiteral("SELECT H.PRONO AS PRONO,D.LIBNO AS LIBNO,D.RESID AS RESID,D.ORGBATCHNO AS BATCHNO,"
                              "-D.QUANTITY AS QUANTITY,D.PRICE AS PRICE,") +
               common +
               QStringLiteral(" UNION ALL SELECT H.PRONO AS PRONO,D.LIBNO AS LIBNO,D.RESID AS RESID,D.BATCHNO AS "
                              "BATCHNO,D.QUANTITY AS QUANTITY,") +
               dialect.RoundExpr(QStringLiteral("(1-D.COEFF)*D.PRICE"), 3) + QStringLiteral(" AS PRICE,") + common;
    };
    return k;
}

void TLeaseGroupMan::AfterSave(TIoObject *)
{
    // the lines show the batches the save gave them, so that the next save keeps them; a save rolled back leaves its
    // lines without, and the next draws numbers again
    for (auto it = m_drawnBatches.cbegin(); it != m_drawnBatches.cend(); ++it)
        if (TdxTreeListNode *node = NodeOfLine(DetailGrid(), it.key()))
            SetLineCell(node, LeaseGroupColumns().BatchNo, it.value());
    m_drawnBatches.clear();
    if (Is(kLeaseOtherFee))
        m_fees.Saved();
}

// ---- the checks ----------------------------------------------------------------------------------------------------

TDocResult TLeaseGroupMan::CheckSaveRules(TIoObject *header, const TDocAnswers &)
{
    TdxTreeList *g = DetailGrid();
    if (!header || !g)
        return TDocResult::Ok();
    if (header->Value(QStringLiteral("RECNO")).toString().trimmed().isEmpty())
        return TDocResult::Refuse(MissingNumberText());
    if (header->Value(QStringLiteral("HANDLED")).toString().trimmed().isEmpty())
        return TDocResult::Refuse(QStringLiteral("请输入经 办 人"));
    const TLeaseGroupColumns &c = LeaseGroupColumns();
    // a stop counts from its first day: without one the settlement could not count it at all; an end not given is
    // an open stop (stored empty), which runs to the end of whatever period is settled
    if (Is(kLeaseStop)) {
        if (const TDocResult r = SelectLineRows(
                g, [&](TdxTreeListNode *n) { return !CellDate(n, c.BeginDate).isValid(); },
                QStringLiteral("请输入报停开始日期！"));
            !r.IsDone())
            return r;
        // a stop ends on or after the day it begins: the settlement would count the days between the two in order
        return SelectLineRows(
            g,
            [&](TdxTreeListNode *n) {
                const QDate end = CellDate(n, c.EndDate);
                return end.isValid() && end < CellDate(n, c.BeginDate);
            },
            QStringLiteral("报停结束日期不能早于报停开始日期！"));
    }
    if (Is(kLeaseOtherFee)) {
        const auto rounded = [&](TdxTreeListNode *n, int col) {
            return RoundValue(LineColumnPlaces(g, col, 3), LineCellNumber(n, col));
        };
        return SelectLineRows(
            g, [&](TdxTreeListNode *n) { return rounded(n, c.Repair) == 0 && rounded(n, c.Compensation) == 0; },
            QStringLiteral("请输入维修单价或赔偿单价！"));
    }
    if (Is(kDepreciation)) {
        // a coefficient takes a part of the value, never more than all of it and never adds to it; a price is a
        // batch's, never below 0
        if (const TDocResult r = SelectLineRows(
                g,
                [&](TdxTreeListNode *n) {
                    const double coeff = LineCellNumber(n, c.Coeff);
                    return coeff < 0 || coeff >= 1;
                },
                QStringLiteral("折旧系数必须大于等于0且小于1！"));
            !r.IsDone())
            return r;
        if (const TDocResult r = SelectLineRows(
                g, [&](TdxTreeListNode *n) { return LineCellNumber(n, c.Price) < 0; },
                QStringLiteral("标记为红色的行，单价不能为负数！"));
            !r.IsDone())
            return r;
        return CheckTakenBatches(
            *this, c.OrgBatchNo,
            [this, &c](TdxTreeListNode *n) { return RoundValue(QuantityPlaces(), LineCellNumber(n, c.Qty)); },
            QStringLiteral("ORGBATCHNO"));
    }
    if (Is(kToolBorrow))
        return CheckTakenBatches(*this, c.BatchNo, [this, &c](TdxTreeListNode *n) {
            return RoundValue(QuantityPlaces(), LineCellNumber(n, c.Qty));
        });
    if (Is(kToolReturn))
        return CheckReturnedTools(ProjectNo(), DocNoOf(header), false);
    return TDocResult::Ok();
}

TDocResult TLeaseGroupMan::CheckInSave(TIoObject *header, const TDocAnswers &)
{
    if (!header || !DetailGrid())
        return TDocResult::Ok();
    const QString proNo = header->Value(QStringLiteral("PRONO")).toString();
    if (Is(kDepreciation))
        m_storedMoves = StoredDepreciation(DocNoOf(header));
    if (Is(kLeaseStop))
        return CheckStopLeases(proNo);
    if (Is(kToolReturn))
        return CheckReturnedTools(proNo, DocNoOf(header), true);
    if (Is(kToolBorrow))
        return CheckBorrowKeepsReturns(proNo, DocNoOf(header), true);
    return TDocResult::Ok();
}

TDocResult TLeaseGroupMan::CheckStopLeases(const QString &proNo)
{
    QHash<QString, bool> leaseIns; // each number asked once
    const auto foreign = [&](TdxTreeListNode *n) {
        const QString leaseNo = Cell(n, LeaseGroupColumns().LeaseNo);
        if (leaseNo.isEmpty())
            return false;
        auto it = leaseIns.constFind(leaseNo);
        if (it == leaseIns.constEnd())
            it = leaseIns.insert(leaseNo, TLeaseMan::IsProjectLeaseIn(*DbOp(), proNo, leaseNo, TRowLock::KeyShare));
        return !*it;
    };
    return MarkLineRows(*this, foreign, QStringLiteral("标记为红色的行，对应租赁单号不是本项目的材料租入单！"));
}

TDocResult TLeaseGroupMan::CheckBorrowKeepsReturns(const QString &proNo, const QString &docNo, bool lock, bool deleting)
{
    TIntfDbOp &db = *DbOp();
    const TLeaseGroupColumns &c = LeaseGroupColumns();
    if (lock)
        HoldProjectTools(db, proNo, 2);
    QHash<QString, double> borrowed = ToolQuantities(db, proNo, 1, docNo);
    const QHash<QString, double> returned = ToolQuantities(db, proNo, 2);
    TdxTreeList *g = DetailGrid();
    const auto key = [&](TdxTreeListNode *n) {
        return TLeaseMan::SourceLineKey(Cell(n, c.ResID), Cell(n, c.BatchNo), Cell(n, c.LibNo));
    };
    if (!deleting && g)
        for (int i = 0; i < g->count(); ++i)
            borrowed[key(g->item(i))] += RoundValue(QuantityPlaces(), LineCellNumber(g->item(i), c.Qty));
    QSet<QString> under;
    for (auto it = returned.cbegin(); it != returned.cend(); ++it)
        if (it.value() > borrowed.value(it.key()) + kQuantityEpsilon)
            under.insert(it.key());
    const QString message = QStringLiteral("借用数量不能少于已归还数量！");
    if (under.isEmpty())
        return TDocResult::Ok();
    if (deleting || !g)
        return TDocResult::Refuse(message);
    const TDocResult r = MarkLineRows(
        *this, [&](TdxTreeListNode *n) { return under.contains(key(n)); }, message);
    // a batch the document no longer names has no row to mark
    return r.IsDone() ? TDocResult::Refuse(message) : r;
}

QHash<QString, double> TLeaseGroupMan::ToolQuantities(TIntfDbOp &db, const QString &proNo, int kind,
                                                      const QString &leaveOutDocNo)
{
    return TLeaseMan::QuantitiesByLine(
        db,
        QStringLiteral("SELECT D.RESID AS RESID, D.LIBNO AS LIBNO, D.BATCHNO AS BATCHNO, SUM(D.QUANTITY) AS Q "
                       "FROM tbMatBorrowDetail D JOIN tbMatBorrow H ON H.RECNO=D.RECNO WHERE H.PRONO=? AND H.KIND=?"),
        {proNo, kind}, leaveOutDocNo, QStringLiteral("借用单据查询失败！"));
}

TDocResult TLeaseGroupMan::CheckReturnedTools(const QString &proNo, const QString &docNo, bool lock)
{
    TdxTreeList *g = DetailGrid();
    TIntfDbOp &db = *DbOp();
    const TLeaseGroupColumns &c = LeaseGroupColumns();
    if (lock)
        HoldProjectTools(db, proNo, 1);
    const QHash<QString, double> borrowed = ToolQuantities(db, proNo, 1);
    const QHash<QString, double> returned = ToolQuantities(db, proNo, 2, docNo);
    QHash<QString, double> wanted;
    const auto key = [&](TdxTreeListNode *n) {
        return TLeaseMan::SourceLineKey(Cell(n, c.ResID), Cell(n, c.BatchNo), Cell(n, c.LibNo));
    };
    for (int i = 0; i < g->count(); ++i)
        wanted[key(g->item(i))] += RoundValue(QuantityPlaces(), LineCellNumber(g->item(i), c.Qty));
    QSet<QString> over;
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        if (returned.value(it.key()) + it.value() > borrowed.value(it.key()) + kQuantityEpsilon)
            over.insert(it.key());
    return MarkLineRows(
        *this, [&](TdxTreeListNode *n) { return over.contains(key(n)); }, QStringLiteral("归还数量超出借用未还数量！"));
}

} // namespace senvara::lease
