/*
 * Manages stock-in documents and returns to supplier, which share tbInLib and its line table; kind
 * 2 is the return and has its own grid layout and save checks. Records travel to the grids through
 * the Fill and Load methods and back through WriteLineRecord, CompleteHeader and SaveExtras, so
 * column positions are a contract between the Define methods and the rest. Fees depend on an order
 * of calls: BindFeeGrid, then LoadFees, which notes the fee ids on screen, then SaveExtras, which
 * compares them with the stored ones, then AfterSave, which takes over the new set.
 * AdjustBatchPrice changes the price of one saved line and carries it, in one transaction, to the
 * other tables that hold the same batch.
 */
#include "stock/in/MatStorageMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/materials/MaterialTypes.h"
#include "basedata/materials/ResourceTable.h"
#include "document/DocKindRules.h"
#include "document/DocLineEntry.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "shell/DocumentMan.h"
#include "shell/PaidAmounts.h"
#include "shell/ShellHub.h"
#include "stock/in/InLibListFrm.h"
#include "stock/in/InLibTable.h"
#include "stock/in/StockInVariants.h"
#include "stock/out/SupplierBatches.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/FieldLimits.h"
#include "toolkit/GridDecimal.h"
#include "toolkit/GridRows.h"
#include "toolkit/GridSetup.h"

#include <QApplication>
#include <QHash>
#include <QPair>

using namespace senvara::db;
using namespace senvara::platform;
using namespace senvara::toolkit;
using namespace senvara::document;

namespace senvara::stockin {

namespace {
bool TableThere(TIntfDbOp &db, const QString &table)
{
    // A database that cannot describe its schema counts as having the table, so callers go on and
    // run their SQL there instead of silently skipping the work.
    return !db.CanDescribeSchema() || db.TableExists(table);
}
} // namespace

TMatStorageMan::TMatStorageMan(shell::TDocumentMan &workspace, TDocModule module) : TDocModuleMan(workspace, module) {}

TMatStorageMan::~TMatStorageMan() = default;

std::unique_ptr<TIoDataTable> TMatStorageMan::CreateHeaderTable() const
{
    return TIoTable::Create<TInLibTable>(DbOp());
}

std::unique_ptr<TIoDataTable> TMatStorageMan::CreateLineTable() const
{
    return TIoTable::Create<TInLibDetailTable>(DbOp());
}

// Positions here must match the order of the add calls in DefineLineColumns. A return has the
// discount at 12, which moves the amount to 13, the line id to 14 and the remark to 15; a stock-in
// uses the defaults of TDocLineColumns. Both layouts are function statics, so the returned
// reference stays valid after the call.
const TDocLineColumns &TMatStorageMan::LineColumns() const
{
    static const TDocLineColumns stockIn{};
    static const TDocLineColumns returns = [] {
        TDocLineColumns c;
        c.Discount = 12;
        c.Amount = 13;
        c.LineID = 14;
        c.Remark = 15;
        c.BatchNo = 16;
        return c;
    }();
    return Kind() == 2 ? returns : stockIn;
}

// Positions 15 and 16 hold the evaluation and its remark only in the stock-in layout. In a return
// the same positions are the remark and the batch number, so adding these fields there would tie
// them to the wrong cells.
QList<QPair<int, QString>> TMatStorageMan::LineTextFields() const
{
    QList<QPair<int, QString>> fields = document::TDocModuleMan::LineTextFields();
    if (Kind() != 2)
        fields << QPair<int, QString>{15, QStringLiteral("LEVELINFO")}
               << QPair<int, QString>{16, QStringLiteral("LEVELREMARK")};
    return fields;
}

// A column's position is simply the order in which it is added, and hidden columns count too.
// Inserting or moving one here means changing LineColumns, the literal 15 and 16 used for the
// evaluation cells, and the 9, 12 and 13 in the loop at the end.
void TMatStorageMan::DefineLineColumns(TdxTreeList *grid, int kind)
{
    using K = TdxColumnKind;
    auto add = [grid](const char *name, const char *caption, K k = K::Text, bool visible = true) {
        TdxTreeListColumn *c = grid->addColumn(QString::fromUtf8(caption), k);
        c->setName(QString::fromLatin1(name));
        c->setVisible(visible);
        return c;
    };
    add("tlColMatInfoSeq", "序号")->setReadOnly(true);
    add("tlColMatInfoResID", "ResID", K::Text, false);
    add("tlColMatInfoResCode", "材料编号", K::Button);
    add("tlColMatInfoName", "材料名称");
    add("tlColMatInfoSpec", "规格");
    add("tlColMatInfoAUnit", "单位");
    add("tlColMatInfoResType", "材料类别");
    add("tlColMatInfoBrand", "品牌");
    add("tlColMatInfoLibNo", "仓库号", K::Button);
    add("tlColMatInfoQty", "数量", K::Currency);
    add("tlColMatInfoPrice", "单价", K::Currency);
    add("tlColMatInfoState", "State", K::Text, false);
    if (kind == 2) {
        add("tlColMatInfoDiscount", "折扣", K::Currency);
        add("tlColMatInfoTotal", "金额", K::Currency)->setReadOnly(true);
        add("tlColMatInfoInLibDetailID", "", K::Text, false);
        add("tlColMatInfoRemark", "备注");
        add("tlColMatInfoBatchNo", "批次编号");
    } else {
        add("tlColMatInfoTotal", "金额", K::Currency);
        add("tlColMatInfoInLibDetailID", "", K::Text, false);
        add("tlColMatInfoRemark", "备注");
        TdxTreeListColumn *level = add("tlColMatInfoLevelInfo", "综合评价", K::Combo);
        level->setItems({QStringLiteral("非常好"), QStringLiteral("很好"), QStringLiteral("好"), QStringLiteral("一般"),
                         QStringLiteral("差"), QStringLiteral("很差"), QStringLiteral("极差")});
        add("tlColMatInfoLevelRemark", "评价备注");
    }
    for (int i = 0; i < grid->columnCount(); ++i)
        if (grid->column(i)->isCurrency()) {
            // Position 9 is the quantity and gets three decimals, the other currency columns two.
            // These places are more than display: WriteLineRecord rounds what it stores to the
            // places of the grid column. The footer sum goes to the amount, at 13 in a return and
            // 12 in a stock-in.
            grid->column(i)->setDecimalPlaces(i == 9 ? 3 : 2);
            grid->column(i)->setSummary(i == (kind == 2 ? 13 : 12));
        }
}

// The fee code addresses these columns by number: 0 is the record id, 1 the row number, 5, 6 and 7
// the quantity, price and amount. A change of order here has to be carried into BindFeeGrid,
// LoadFees, SaveExtras and CompleteHeader.
void TMatStorageMan::DefineFeeColumns(TdxTreeList *grid)
{
    using K = TdxColumnKind;
    const QList<QPair<const char *, K>> cols = {{"OtherFeeID", K::Text},  {"序号", K::Text},     {"费用名称", K::Text},
                                                {"费用类型", K::Combo},   {"单位", K::Text},     {"数量", K::Currency},
                                                {"单价", K::Currency},    {"金额", K::Currency}, {"备注", K::Text},
                                                {"费用对应材料", K::Text}};
    for (const auto &c : cols)
        grid->addColumn(QString::fromUtf8(c.first), c.second);
    // Hidden but needed: SaveExtras reads the id from this cell to tell a stored fee from a new
    // one.
    grid->column(0)->setVisible(false);
    grid->column(1)->setReadOnly(true);
    grid->column(3)->setItems({QStringLiteral("运费"), QStringLiteral("其他费用")});
    for (int i : {5, 6, 7})
        grid->column(i)->setDecimalPlaces(2);
}

// Stock-in rows are painted by the rules registered for the module. Otherwise the state cell
// decides: "1" colours the text as flagged, "2" greys the background, and another value leaves the
// style as it came.
void TMatStorageMan::LineStyle(TdxTreeListNode *node, TdxCellStyle &style)
{
    const QString state = LineCellText(node, LineColumns().State).trimmed();
    if (IsStockIn()) {
        // the marks of the rules registered for the stock-in (the upstream check)
        PaintDocKindMark(Module().module, state, style);
    } else if (state == QLatin1String("1")) {
        style.textColor = FlaggedRowColor();
    } else if (state == QLatin1String("2")) {
        style.background = QApplication::palette().color(QPalette::Button);
    }
}

QList<TSearchField> TMatStorageMan::SearchFields() const
{
    return {{QStringLiteral("入库单号"), QStringLiteral("INLIBNO"), true},
            {QStringLiteral("原始单号"), QStringLiteral("ORIGINALNO"), true},
            {QStringLiteral("入库日期"), QStringLiteral("INLIBDATE"), true},
            {QStringLiteral("供应商"), QStringLiteral("SUPPLIERSNAME"), true},
            {QStringLiteral("已付金额"), QStringLiteral("PAIDMONEY"), false},
            {QStringLiteral("欠款金额"), QStringLiteral("ARREARSMONEY"), false},
            {QStringLiteral("支票号"), QStringLiteral("CHECKNO"), true},
            {QStringLiteral("发票号"), QStringLiteral("INVOICENO"), true}};
}

void TMatStorageMan::FillListRow(TdxTreeListNode *node, TIoObject *record)
{
    // The cast gives null for a record of another type, and the row is then left as it is.
    auto *h = qobject_cast<TInLib *>(record);
    if (!node || !h)
        return;
    node->setText(0, AuditStatusName(h->AuditStatus));
    node->setText(1, h->InLibNo);
    node->setText(2, h->InLibName);
    node->setText(3, h->InLibDate.isValid() ? h->InLibDate.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    node->setText(4, h->Remark);
    node->setText(5, h->OriginalNo);
}

// Material details come from the workspace's material list, not from the line itself. If the
// material is not found there, its code, name, spec, unit and type cells are left untouched while
// the line's own values are still written. The amount and state cells are not set here.
void TMatStorageMan::FillLineRow(TdxTreeListNode *node, TIoObject *record)
{
    auto *l = qobject_cast<TInLibDetail *>(record);
    if (!node || !l)
        return;
    const TDocLineColumns &c = LineColumns();
    SetLineCell(node, c.ResID, l->ResID);
    if (materials::TResource *m = Workspace().FindMaterial(l->ResID)) {
        SetLineCell(node, c.ResNo, m->ResNo);
        SetLineCell(node, c.Name, m->Name);
        SetLineCell(node, c.Spec, m->Spec);
        SetLineCell(node, c.Unit, m->Unt);
        SetLineCell(node, c.ResType, m->ResType);
    }
    SetLineCell(node, c.Qty, l->Quantity);
    SetLineCell(node, c.Price, l->Price);
    SetLineCell(node, c.Brand, l->Brand.trimmed());
    SetLineCell(node, c.LibNo, l->LIBNO);
    SetLineCell(node, c.LineID, l->ID);
    SetLineCell(node, c.Remark, l->Remark);
    if (Kind() == 2) {
        SetLineCell(node, c.Discount, l->Discount);
        SetLineCell(node, c.BatchNo, l->BatchNo);
    } else {
        // The evaluation cells are addressed by literal position because these numbers hold only
        // in the stock-in layout.
        SetLineCell(node, 15, l->LevelInfo);
        SetLineCell(node, 16, l->LevelRemark);
    }
}

// The counterpart of FillLineRow: takes the edited cells back into the record. Name, spec and the
// other material details are not written back, since the line refers to its material by ResID
// alone.
void TMatStorageMan::WriteLineRecord(TdxTreeListNode *node, TIoObject *record)
{
    auto *l = qobject_cast<TInLibDetail *>(record);
    if (!node || !l)
        return;
    const TDocLineColumns &c = LineColumns();
    TdxTreeList *grid = DetailGrid();
    l->ResID = LineCellText(node, c.ResID).trimmed();
    // Rounding to the column's places stores the figure the user sees: in a three-place quantity
    // column, 1.23449 is stored as 1.234.
    l->Quantity = RoundValue(LineColumnPlaces(grid, c.Qty), LineCellNumber(node, c.Qty));
    l->Price = RoundValue(LineColumnPlaces(grid, c.Price), LineCellNumber(node, c.Price));
    l->Brand = LineCellText(node, c.Brand);
    l->SEQ = LineCellText(node, c.Seq).trimmed().toInt();
    l->LIBNO = LineCellText(node, c.LibNo).trimmed();
    l->Remark = LineCellText(node, c.Remark);
    l->SetPartyAMat(PartyA());
    // an owner-supplied line keeps the unit it was accounted in
    if (PartyA())
        l->AccountUnit = LineCellText(node, c.Unit).trimmed().left(10);
    if (Kind() == 2) {
        // A blank discount is stored as 0, and the total correction in BatchPriceStatements reads
        // 0 as no discount, that is as a factor of 1.
        l->Discount = LineCellText(node, c.Discount).trimmed().isEmpty() ? 0 : LineCellNumber(node, c.Discount);
        l->BatchNo = LineCellText(node, c.BatchNo).trimmed();
    } else {
        l->LevelInfo = LineCellText(node, 15);
        l->LevelRemark = LineCellText(node, 16);
    }
}

TInLib *TMatStorageMan::FocusedDocument() const
{
    return qobject_cast<TInLib *>(FocusedHeader());
}

// ---- saving ------------------------------------------------------------------------------------------------------

void TMatStorageMan::PrepareNewHeader(TIoObject *record)
{
    // The base class prepares the record first; the owner-supplied flag is then set from the
    // module, so it wins over what the base may have put there.
    TDocModuleMan::PrepareNewHeader(record);
    if (auto *h = qobject_cast<TInLib *>(record))
        h->SetPartyAMat(PartyA());
}

// The flag is set again at each preparation, not only for a new header, so an altered document
// also carries the module's current value.
void TMatStorageMan::PrepareHeader(TIoObject *record, shell::TEditStatus mode)
{
    TDocModuleMan::PrepareHeader(record, mode);
    if (auto *h = qobject_cast<TInLib *>(record))
        h->SetPartyAMat(PartyA());
}

// The total is taken from the grids as shown, not from the line records passed in, and it includes
// the fees. Lines of 120.50 and 30.00 with a fee of 20.00 give 170.50. Without a line grid the
// lines count as 0.
void TMatStorageMan::CompleteHeader(TIoObject *record, const QList<TIoObject *> &)
{
    auto *h = qobject_cast<TInLib *>(record);
    if (!h)
        return;
    double total = DetailGrid() ? SumColumn(DetailGrid(), LineColumns().Amount) : 0;
    if (Module().hasFees && m_feeGrid)
        total += SumColumn(m_feeGrid, 7);
    h->TotalMoney = total;
}

// Only a stock-in has the document's batch shared out over its lines; a return keeps the batch
// numbers WriteLineRecord took from its grid.
void TMatStorageMan::BeforeSaveLines(TIoObject *record, const QList<TIoObject *> &lines)
{
    auto *h = qobject_cast<TInLib *>(record);
    if (!h || !IsStockIn())
        return;
    ShareDocumentBatch(h, lines);
}

void TMatStorageMan::EnsureTables()
{
    TDocModuleMan::EnsureTables();
    // The fee table is created only for modules that have fees, so other code cannot count on it
    // and tests with TableThere before deleting from it.
    if (Module().hasFees && DbOp())
        TIoTable::Create<TInLibFeeTable>(DbOp())->EnsureSchema();
}

// Brings the stored fees in line with the fee grid in a fixed order: read what is stored, refuse
// if another client changed it, write the rows, then delete what is no longer in the grid. The
// comparison has to come before the first write, because afterwards the stored set would contain
// this client's own rows.
void TMatStorageMan::SaveExtras(TIoObject *record)
{
    auto *h = qobject_cast<TInLib *>(record);
    if (!Module().hasFees || !m_feeGrid || !h)
        return;
    TIntfDbOp &db = *DbOp();
    auto stored = TIoTable::Create<TInLibFeeTable>(&db);
    if (!stored->Open(QStringLiteral("INLIBNO=?"), {h->InLibNo}))
        RaiseError(QStringLiteral("保存费用失败！"));
    // The noted ids count only for the document they were loaded for. For another number the set
    // is empty, so a fee already stored under that number counts as unseen and the save is
    // refused.
    const QSet<QString> shown = m_feesDocNo == h->InLibNo ? m_shownFees : QSet<QString>();
    QSet<QString> storedIds;
    for (TIoObject *f = stored->FirstRecord(true); f; f = stored->NextRecord(true))
        storedIds.insert(f->ID);
    // another client added a fee to this document, or deleted one this grid still shows: the header row is
    // locked, so what is stored now is what the save would overwrite
    bool changed = !(storedIds - shown).isEmpty();
    // With A and B shown, a stored C is a foreign addition and has already set the flag. If B is
    // gone from the database, it matters only while a row here still shows it; when the user
    // removed that row as well, both sides agree and the save goes on.
    for (int i = 0; i < m_feeGrid->count() && !changed; ++i) {
        const QString id = m_feeGrid->item(i)->text(0).trimmed();
        changed = shown.contains(id) && !storedIds.contains(id);
    }
    if (changed)
        StopCommand(TDocResult::Refuse(StaleStateMessage()));
    QSet<QString> kept;
    for (int i = 0; i < m_feeGrid->count(); ++i) {
        TdxTreeListNode *n = m_feeGrid->item(i);
        const QString id = n->text(0).trimmed();
        // A row whose id is stored updates that record. A blank id, as AddFeeLine leaves it, or an
        // id that is not stored leads to a new record.
        auto *f = storedIds.contains(id) ? qobject_cast<TInLibFee *>(stored->FindByID(id)) : nullptr;
        if (!f)
            f = stored->NewRecordAs<TInLibFee>();
        f->InLibNo = h->InLibNo;
        f->SEQ = n->text(1).trimmed().toInt();
        f->FeeName = n->text(2);
        f->Kind = n->text(3);
        f->UNT = n->text(4);
        f->Quantity = RoundValue(LineColumnPlaces(m_feeGrid, 5), LineCellNumber(n, 5));
        f->Price = RoundValue(LineColumnPlaces(m_feeGrid, 6), LineCellNumber(n, 6));
        f->Total = RoundValue(LineColumnPlaces(m_feeGrid, 7), LineCellNumber(n, 7));
        f->Remark = n->text(8);
        f->ResID = n->text(9);
        if (!f->Save() || db.TransactionFailed())
            RaiseError(QStringLiteral("保存费用失败！"));
        kept.insert(f->ID);
        // The id of a new record goes back into the hidden cell, so the next save updates it
        // instead of inserting a second copy. If this save is undone later, the id is neither
        // stored nor in m_shownFees, and the next attempt simply creates the record again.
        n->setValue(0, f->ID);
        n->setRecord(nullptr);
    }
    // the fees this client removed: shown when the document was shown, in no row now
    for (const QString &id : std::as_const(storedIds))
        if (!kept.contains(id) && !db.ExecSQL(QStringLiteral("DELETE FROM tbInLibFee WHERE ID=?"), {id}))
            RaiseError(QStringLiteral("删除费用失败！"));
    // Kept apart from m_shownFees until AfterSave, so that a save failing after this point leaves
    // the comparison set as it was when the fees were loaded.
    m_storedFees = kept;
}

// Takes over the ids just written as the ones on screen. Without this step a second save of the
// same document would see its own new fees as another client's additions and refuse them.
void TMatStorageMan::AfterSave(TIoObject *record)
{
    if (auto *h = qobject_cast<TInLib *>(record); h && Module().hasFees && m_feeGrid) {
        m_feesDocNo = h->InLibNo;
        m_shownFees = m_storedFees;
    }
}

void TMatStorageMan::DeleteExtras(const QString &docNo)
{
    // a database where no fee was ever entered has no fee table (it is made on first use): nothing to delete
    if (Module().hasFees && TableThere(*DbOp(), QStringLiteral("tbInLibFee")) &&
        !DbOp()->ExecSQL(QStringLiteral("DELETE FROM tbInLibFee WHERE INLIBNO=?"), {docNo}))
        RaiseError(QStringLiteral("删除费用失败！"));
}

// Checks the lines of a return against the supplier's batches. The grid lines are read into a
// list, checked there, and written back with their marks before the result is judged, so the user
// sees the marked rows both with a refusal and with a question.
TDocResult TMatStorageMan::CheckReturnSupplierBatches(const QString &supplierId, const TDocAnswers &answers)
{
    TdxTreeList *grid = DetailGrid();
    TIntfDbOp *db = DbOp();
    if (!grid || !db)
        return TDocResult::Ok();
    const TDocLineColumns &c = LineColumns();
    // Only an altered document has stored lines to hand to the check; for a new one the list stays
    // empty.
    const QList<TDocLineState> stored =
        EditStatus() == shell::esAlter ? ReadStoredLines(*db, Module(), FocusedDocNo()) : QList<TDocLineState>();
    QList<TdxTreeListNode *> nodes;
    QVector<out::TSplitLine> lines = out::ReadGridLines(grid, c, stored, nodes);
    const out::TSupplierBatchCheck check = out::CheckReturnSupplierBatches(*db, ProjectNo(), supplierId, lines);
    out::ApplyGridLines(grid, c, lines, nodes);
    grid->refresh();
    // Too much stock returned is a flat refusal and is tested first; lines of another supplier
    // only lead to a question the user may accept.
    if (check.OverStock)
        return TDocResult::Refuse(QStringLiteral("退货数量大于库存数量,标记为红色\r\n不属于此供应商,标记为灰色"));
    if (check.OtherSupplier)
        return AskOnce(answers, OtherSupplierQuestion(),
                       QStringLiteral("标记为灰色的行,不属于此供应商,是否继续保存？"));
    return TDocResult::Ok();
}

// A number in DirectInOutNo is not enough: the document it names must still exist in
// tbDirectInOut. Once that one is gone, or its table is not there, the answer is false and
// CheckDelete no longer blocks the stock-in. A failed query raises an error instead of answering
// false, so it cannot pass for permission to delete.
bool TMatStorageMan::IsFromDirectInOut(const TInLib *h)
{
    if (!h || h->DirectInOutNo.trimmed().isEmpty())
        return false;
    TIntfDbOp &db = *DbOp();
    if (!TableThere(db, QStringLiteral("TBDIRECTINOUT")))
        return false;
    auto ds = db.OpenQuery(QStringLiteral("SELECT 1 FROM tbDirectInOut WHERE INOUTNO=?"), {h->DirectInOutNo});
    if (!ds)
        RaiseError(QStringLiteral("直进直出单查询失败！"));
    return ds->RecordCount() > 0;
}

// Writes the file list straight to the header row, outside the normal save. Anything other than
// exactly one updated row, for instance because the document was deleted meanwhile, counts as
// failure, and the record in memory takes the new list only after the database has it.
bool TMatStorageMan::SaveFileList(const QString &fileList)
{
    TInLib *h = FocusedDocument();
    if (!h || !DbOp())
        return false;
    try {
        if (DbOp()->ExecSQLRows(QStringLiteral("UPDATE tbInLib SET FILELIST=? WHERE ID=?"), {fileList, h->ID}) != 1)
            return false;
    } catch (const EDatabaseError &) {
        return false;
    }
    h->FileList = fileList;
    return true;
}

// Goes by the number alone, unlike CheckDelete: a stock-in that names a direct in-out document
// cannot be altered here even if that document no longer exists.
TDocResult TMatStorageMan::CheckAlter(TIoObject *record)
{
    auto *h = qobject_cast<TInLib *>(record);
    if (h && !h->DirectInOutNo.trimmed().isEmpty())
        return TDocResult::Refuse(QStringLiteral("直进直出单生成的入库单，请回直进直出单修改！"));
    return TDocModuleMan::CheckAlter(record);
}

QList<TDocModuleMan::TRequiredHeaderField> TMatStorageMan::RequiredHeaderFields() const
{
    // Null for a module that is not one of the variants; such a module requires a handler and uses
    // the general date message.
    const TStockInVariant *variant = StockInVariant(Module().module);
    QList<TRequiredHeaderField> fields = {
        {{QStringLiteral("INLIBNO")}, QStringLiteral("单据编号有误，请取消此单据重新增加！")}};
    // the twins are saved without a handler
    if (!variant)
        fields.append({{QStringLiteral("HANDLED")}, QStringLiteral("请输入经办人！")});
    fields.append({{QStringLiteral("SUPPLIERSNAME")}, QStringLiteral("请选择供应商！")});
    fields.append({{QStringLiteral("INLIBDATE")},
                   variant ? QString::fromUtf8(variant->dateHint) : QStringLiteral("请选择入库时间! ")});
    return fields;
}

TDocResult TMatStorageMan::CheckSaveRules(TIoObject *record, const TDocAnswers &answers)
{
    auto *h = qobject_cast<TInLib *>(record);
    TdxTreeList *grid = DetailGrid();
    // Without a header or a line grid there is nothing to check, and the save is not held up.
    if (!h || !grid)
        return TDocResult::Ok();
    if (Kind() == 2)
        return CheckReturnSupplierBatches(h->SuppliersID, answers);
    // a line without price: refused for a holder of "259-1", asked about otherwise
    return CheckZeroPrices(QStringLiteral("259-1"), QStringLiteral("zero-price"), answers);
}

TDocResult TMatStorageMan::CheckDelete(TIoObject *record, const TDocAnswers &)
{
    auto *h = qobject_cast<TInLib *>(record);
    if (h && IsFromDirectInOut(h))
        return TDocResult::Refuse(QStringLiteral("直进直出单生成的入库单，不允许单独删除！"));
    return TDocResult::Ok();
}

QStringList TMatStorageMan::PaidKinds(const TIoObject *record) const
{
    // payments pay a stock-in as 入库单 and a return to supplier as 退货单
    auto *h = qobject_cast<const TInLib *>(record);
    // Decided by the kind stored in the record, not by the kind this module works with. A missing
    // record, or one of another type, counts as a stock-in.
    return {h && h->Kind == 2 ? shell::paid_kind::Return : shell::paid_kind::StockIn};
}

// Auditing belongs to the direct in-out document that produced this stock-in, so the hint is shown
// and the command aborted. The number alone decides, as in CheckAlter.
void TMatStorageMan::CheckBeforeAudit(TIoObject *record)
{
    auto *h = qobject_cast<TInLib *>(record);
    if (h && !h->DirectInOutNo.trimmed().isEmpty()) {
        HintBox(QStringLiteral("直进直出单生成的入库单，请回直进直出单审核！"));
        Abort();
    }
}

void TMatStorageMan::CheckBeforeUnaudit(TIoObject *record)
{
    auto *h = qobject_cast<TInLib *>(record);
    if (h && !h->DirectInOutNo.trimmed().isEmpty()) {
        HintBox(QStringLiteral("直进直出单生成的入库单，请回直进直出单操作！"));
        Abort();
    }
}

// ---- fees ----------------------------------------------------------------------------------------------------------

bool TMatStorageMan::OpenFeeTable()
{
    if (!DbOp())
        return false;
    m_feeTable = TIoTable::Create<TInLibFeeTable>(DbOp());
    // The condition is never true, so the table opens without rows.
    return m_feeTable->Open(QStringLiteral("1=0"));
}

// Keeps a plain pointer to the grid and installs its handlers. They capture this manager, so it
// must live as long as the grid can call them. Passing null unbinds the grid, and the other fee
// methods then do nothing.
void TMatStorageMan::BindFeeGrid(TdxTreeList *grid)
{
    m_feeGrid = grid;
    if (!grid)
        return;
    // typed fee texts fit their stored columns (名称, 单位, 备注, the material the fee belongs to)
    for (const auto &[column, field] : {std::pair{2, "FeeName"}, {4, "UNT"}, {8, "Remark"}, {9, "ResID"}}) {
        // The limit comes from the width declared on the fee record's property; a width of 0 or
        // less leaves the column without a limit.
        const int width = ColumnWidth(TInLibFee::staticMetaObject, QString::fromLatin1(field));
        if (column < grid->columnCount() && width > 0)
            grid->column(column)->maxLength = width;
    }
    grid->OnEditing = [this](TdxTreeList *, TdxTreeListNode *, int column, bool &allow) {
        // The hidden id and the row number stay closed even while editing: SaveExtras relies on
        // the id, and DeleteFeeLines renumbers the rows itself.
        allow = Editing() && column != 1 && column != 0;
    };
    grid->OnKeyPress = [this](TdxTreeList *, QChar &key) {
        // Replacing the key with a null character swallows it, so typing has no effect outside
        // edit mode.
        if (!Editing())
            key = QChar();
    };
    // Recalculates the amount only after an edit of quantity or price: 3 at 12.50 gives 37.50.
    // With both at 0 the amount is left alone, so a lump sum can be typed without either; an
    // amount typed by hand lasts until one of the two is edited to a positive figure.
    grid->OnEdited = [this](TdxTreeList *g, TdxTreeListNode *node, int column) {
        if (!Editing() || !node || (column != 5 && column != 6))
            return;
        const double q = RoundValue(LineColumnPlaces(g, 5), LineCellNumber(node, 5));
        const double p = RoundValue(LineColumnPlaces(g, 6), LineCellNumber(node, 6));
        SetLineCell(node, 5, q);
        SetLineCell(node, 6, p);
        if (q > 0 || p > 0)
            SetLineCell(node, 7, RoundValue(LineColumnPlaces(g, 7), q * p));
    };
    grid->OnIsExistFooterCell = [](TdxTreeList *, int column, bool &exist) { exist = column == 7; };
    grid->OnGetFooterCellText = [](TdxTreeList *g, int column, QString &text) {
        if (column == 7)
            text = QString::number(SumColumn(g, 7), 'f', LineColumnPlaces(g, 7));
    };
}

// Shows the fees of one document and notes their ids for the comparison in SaveExtras. The number
// and the empty set are put in place before the early returns, so after a blank number or a failed
// open nothing counts as shown, and a later save refuses to overwrite fees the user never saw.
void TMatStorageMan::LoadFees(const QString &docNo)
{
    if (!m_feeGrid)
        return;
    m_feeGrid->clearNodes();
    m_feesDocNo = docNo;
    m_shownFees.clear();
    if (docNo.trimmed().isEmpty() || !DbOp() || !Module().hasFees)
        return;
    m_feeTable = TIoTable::Create<TInLibFeeTable>(DbOp());
    if (!m_feeTable->Open(QStringLiteral("INLIBNO=? ORDER BY SEQ"), {docNo}))
        return;
    for (TIoObject *r = m_feeTable->FirstRecord(true); r; r = m_feeTable->NextRecord(true)) {
        auto *f = qobject_cast<TInLibFee *>(r);
        if (!f)
            continue;
        m_shownFees.insert(f->ID);
        TdxTreeListNode *n = m_feeGrid->add();
        n->setValues(
            {f->ID, f->SEQ, f->FeeName, f->Kind, f->UNT, f->Quantity, f->Price, f->Total, f->Remark, f->ResID});
    }
}

// The id cell stays empty, which makes SaveExtras create a record for the row. The count already
// includes the new row, so after two fees the next one gets number 3.
void TMatStorageMan::AddFeeLine()
{
    if (!m_feeGrid)
        return;
    TdxTreeListNode *n = m_feeGrid->add();
    n->setValue(1, m_feeGrid->count());
    m_feeGrid->setFocusedNode(n);
    m_feeGrid->setFocusedColumn(2);
}

// Removes rows from the grid only; the stored fees go when SaveExtras finds their ids in no row.
// Without a selection the focused row is taken, and the remaining rows are renumbered because
// column 1 is saved as SEQ.
void TMatStorageMan::DeleteFeeLines()
{
    if (!m_feeGrid)
        return;
    QList<TdxTreeListNode *> rows = m_feeGrid->selectedNodes();
    if (rows.isEmpty() && m_feeGrid->focusedNode())
        rows << m_feeGrid->focusedNode();
    m_feeGrid->deleteNodes(rows);
    NumberRows(1, m_feeGrid);
}

// Without a database, or when the query fails, the list is simply empty; no error is raised.
QStringList TMatStorageMan::StoredFeeKinds()
{
    QStringList kinds;
    if (!DbOp())
        return kinds;
    auto ds = DbOp()->OpenQuery(QStringLiteral("SELECT DISTINCT KIND FROM tbInLibFee"));
    if (!ds)
        return kinds;
    for (ds->First(); !ds->Eof(); ds->Next())
        kinds << ds->Value(QStringLiteral("KIND")).toString();
    return kinds;
}

// ---- services to other modules -----------------------------------------------------------------------------------

void TMatStorageMan::PickDocument(int kind, const shell::TPublishedMethod &addInLib,
                                  const shell::TPublishedMethod &getFormInfo,
                                  const shell::TPublishedMethod &calcPayRecInfo)
{
    // Without a method to receive the chosen document the list would serve no purpose, so it is
    // not opened. The other two methods are optional, and their callbacks stay unset if they are
    // not valid.
    if (!addInLib.IsValid() || !DbOp())
        return;
    auto table = CreateHeaderTable();
    table->Open(QStringLiteral("1=1 ORDER BY LASTDATE DESC"));
    TInLibListCallbacks callbacks;
    callbacks.Selected = [addInLib](TInLib *document) { addInLib.Invoke(Q_ARG(QObject *, document)); };
    if (getFormInfo.IsValid())
        callbacks.InitialSupplier = [getFormInfo] {
            // Stays empty if the call returns nothing, just as the paid amount below stays 0.
            QString supplier;
            getFormInfo.Invoke(Q_RETURN_ARG(QString, supplier));
            return supplier;
        };
    if (calcPayRecInfo.IsValid())
        callbacks.PaidAmount = [calcPayRecInfo](const QString &docNo) {
            double paid = 0;
            calcPayRecInfo.Invoke(Q_RETURN_ARG(double, paid), Q_ARG(QString, docNo));
            return paid;
        };
    // The table is only lent to the form: it is destroyed when this method returns. The callbacks
    // hold copies of the published methods, so they do not depend on the parameters here.
    TInLibListForm::ShowList(kind == int(shell::TDocumentService::PickReturnForPayment) ? 2 : 1, table.get(),
                             std::move(callbacks), this);
}

// ---- the batch price adjustment ------------------------------------------------------------------------------------

QList<TSqlStatement> TMatStorageMan::BatchPriceStatements(const TInLibDetail &line, double price)
{
    // Collects the statements that carry the new price to the other tables; it runs queries but
    // changes nothing itself, and AdjustBatchPrice executes the list in its transaction. The order
    // of the list matters, since the totals are corrected from prices that later statements
    // overwrite.
    QList<TSqlStatement> out;
    TIntfDbOp &db = *DbOp();
    // the documents whose lines are rewritten (their header and the key their lines name it by)
    static const QHash<QString, QPair<QString, QString>> documentOf = {
        {QStringLiteral("TBINLIBDETAIL"), {QStringLiteral("tbInLib"), QStringLiteral("INLIBNO")}},
        {QStringLiteral("TBOUTLIBDETAIL"), {QStringLiteral("tbOutLib"), QStringLiteral("OUTLIBNO")}},
        {QStringLiteral("TBALLOCATIONDETAIL"), {QStringLiteral("tbAllocation"), QStringLiteral("ALLOCATIONNO")}},
        {QStringLiteral("TBCHECKDETAIL"), {QStringLiteral("tbCheck"), QStringLiteral("CHECKNO")}},
        {QStringLiteral("TBDIRECTINOUTDETAIL"), {QStringLiteral("tbDirectInOut"), QStringLiteral("INOUTNO")}}};
    // Rewrites a price in the lines that match, and gives each document they belong to a later change stamp
    // (the adjusted stock-in keeps the one its own save gave it): a copy of one read before is then refused.
    auto rewrite = [&](const QString &lines, const QString &column, const QString &where, const QVariantList &params) {
        // The new price is bound first because SET stands before WHERE; the parameters of the
        // condition follow in their own order.
        out << TSqlStatement{QStringLiteral("UPDATE ") + lines + QStringLiteral(" SET ") + column +
                                 QStringLiteral("=? WHERE ") + where,
                             QVariantList{price} + params};
        // The keys are in upper case, so tbDirectInOutDetail is found as well. TBBATCHSTOCK has no
        // entry: it belongs to no document, and only its price is rewritten.
        const auto document = documentOf.constFind(lines.toUpper());
        if (document == documentOf.constEnd())
            return;
        const auto &[header, key] = *document;
        if (!TableHasColumns(db, header, {QStringLiteral("LASTDATE")}))
            return;
        // Selects the headers by the same condition as the lines. This still works after the price
        // update because the conditions test numbers, material, batch and warehouse, never the
        // price. The last placeholder leaves out the adjusted stock-in.
        const QString named = key + QStringLiteral(" IN (SELECT ") + key + QStringLiteral(" FROM ") + lines +
                              QStringLiteral(" WHERE ") + where + QStringLiteral(") AND ") + key +
                              QStringLiteral("<>?");
        const QVariantList namedParams = params + QVariantList{line.InLibNo};
        // Read while the list is being built, before the batch runs. The matching documents share
        // one new stamp, derived from the highest they have now.
        auto last = db.OpenQuery(
            QStringLiteral("SELECT MAX(LASTDATE) FROM ") + header + QStringLiteral(" WHERE ") + named, namedParams);
        if (!last)
            RaiseError(QStringLiteral("修改失败"));
        last->First();
        const QVariant stored = last->Eof() ? QVariant() : last->Value(0);
        out << TSqlStatement{QStringLiteral("UPDATE ") + header + QStringLiteral(" SET LASTDATE=? WHERE ") + named,
                             QVariantList{NextChangeStamp(&db, stored)} + namedParams};
    };
    // Reprices a batch of one material wherever it is held. For the totals, take a line of 5 whose
    // price goes from 10 to 12: a stock-in rises by 10.00, a return with discount 0.9 by 9.00.
    auto batchWide = [&](const QString &resId, const QString &batch) {
        const QList<QPair<QString, QString>> targets = {{QStringLiteral("TBINLIBDETAIL"), QStringLiteral("PRICE")},
                                                        {QStringLiteral("TBOUTLIBDETAIL"), QStringLiteral("PRICE")},
                                                        {QStringLiteral("TBALLOCATIONDETAIL"), QStringLiteral("PRICE")},
                                                        {QStringLiteral("TBCHECKDETAIL"), QStringLiteral("AVGPRICE")},
                                                        {QStringLiteral("TBBATCHSTOCK"), QStringLiteral("PRICE")}};
        // The other stock-in and return documents with lines of the batch keep their total equal to their
        // lines' amounts (a return's at its discount): their total moves by what their lines' prices move, first.
        if (TableHasColumns(db, QStringLiteral("tbInLib"), {QStringLiteral("TOTALMONEY"), QStringLiteral("KIND")}) &&
            TableHasColumns(db, QStringLiteral("tbInLibDetail"), {QStringLiteral("DISCOUNT")}))
            out << TSqlStatement{
                QStringLiteral(
                    "UPDATE tbInLib SET TOTALMONEY=COALESCE(TOTALMONEY,0)+(SELECT SUM((?-COALESCE(D.PRICE,0))"
                    "*COALESCE(D.QUANTITY,0)*(CASE WHEN tbInLib.KIND=2 AND D.DISCOUNT IS NOT NULL AND "
                    "D.DISCOUNT<>0 THEN D.DISCOUNT ELSE 1 END)) FROM tbInLibDetail D WHERE "
                    "D.INLIBNO=tbInLib.INLIBNO AND D.RESID=? AND D.BATCHNO=?) WHERE INLIBNO IN (SELECT "
                    "INLIBNO FROM tbInLibDetail WHERE RESID=? AND BATCHNO=?) AND INLIBNO<>?"),
                QVariantList{price, resId, batch, resId, batch, line.InLibNo}};
        // Comes after the total correction, which needs the old prices still in the lines; the
        // other way round each difference would be 0.
        for (const auto &t : targets)
            if (TableThere(db, t.first))
                rewrite(t.first, t.second, QStringLiteral("RESID=? AND BATCHNO=?"), {resId, batch});
    };
    // A number containing "_IN" marks the stock-in half of a pair, whose price is carried only to
    // its own counterpart documents and batch; for other numbers the whole batch is repriced.
    if (!line.InLibNo.contains(QStringLiteral("_IN"))) {
        batchWide(line.ResID, line.BatchNo);
    } else {
        // D001_IN, for example, gives D001 for the direct in-out document and D001_OUT for the
        // stock-out. Material and warehouse narrow the update to the matching lines.
        const QString n = QString(line.InLibNo).remove(QStringLiteral("_IN"));
        if (TableThere(db, QStringLiteral("TBOUTLIBDETAIL")))
            rewrite(QStringLiteral("TBOUTLIBDETAIL"), QStringLiteral("PRICE"),
                    QStringLiteral("OUTLIBNO=? AND RESID=? AND LIBNO=?"),
                    {QString(n + QStringLiteral("_OUT")), line.ResID, line.LIBNO});
        if (TableThere(db, QStringLiteral("TBDIRECTINOUTDETAIL")))
            rewrite(QStringLiteral("tbDirectInOutDetail"), QStringLiteral("PRICE"),
                    QStringLiteral("INOUTNO=? AND RESID=? AND LIBNO=?"), {n, line.ResID, line.LIBNO});
        // the pair's batch is its own: it takes the price its stock-in line has now, as the pair's posting gave it
        if (TableThere(db, QStringLiteral("TBBATCHSTOCK")))
            rewrite(QStringLiteral("TBBATCHSTOCK"), QStringLiteral("PRICE"),
                    QStringLiteral("RESID=? AND BATCHNO=? AND LIBNO=?"), {line.ResID, line.BatchNo, line.LIBNO});
    }
    // the batches this one became through transfers, each visited once
    if (!TableThere(db, QStringLiteral("TBALLOCATIONDETAIL")) || !TableThere(db, QStringLiteral("TBALLOCATION")))
        return out;
    // Walks the transfers breadth first. If batch A became B and B became C, the queue yields A,
    // then B, then C. The visited set also ends the walk when a transfer leads back to a batch
    // already seen, which would otherwise loop forever.
    QSet<QString> visited;
    QList<QString> queue{line.BatchNo};
    visited.insert(line.BatchNo);
    while (!queue.isEmpty()) {
        const QString batch = queue.takeFirst();
        // Finds the transfer documents with a line of this batch, follows their RELATIONNO to the
        // related documents of RECKIND 2, and takes the batch numbers those carry for the same
        // material.
        auto ds = db.OpenQuery(
            QStringLiteral("SELECT DISTINCT A.ALLOCATIONNO, A.BATCHNO FROM TBALLOCATIONDETAIL A, TBALLOCATION B "
                           "WHERE B.RECKIND=2 AND A.ALLOCATIONNO=B.ALLOCATIONNO AND A.ALLOCATIONNO IN "
                           "(SELECT RELATIONNO FROM TBALLOCATIONDETAIL C, TBALLOCATION D WHERE "
                           "C.ALLOCATIONNO=D.ALLOCATIONNO AND C.RESID=? AND C.BATCHNO=?) AND A.RESID=?"),
            {line.ResID, batch, line.ResID});
        if (!ds)
            RaiseError(QStringLiteral("调拨单查询失败！"));
        for (ds->First(); !ds->Eof(); ds->Next()) {
            // The related document is repriced by its number, so its lines are reached even when
            // they have no batch number to follow further.
            rewrite(QStringLiteral("TBALLOCATIONDETAIL"), QStringLiteral("PRICE"),
                    QStringLiteral("ALLOCATIONNO=? AND RESID=?"),
                    {ds->Value(QStringLiteral("ALLOCATIONNO")).toString(), line.ResID});
            const QString next = ds->Value(QStringLiteral("BATCHNO")).toString();
            if (!next.trimmed().isEmpty() && !visited.contains(next)) {
                visited.insert(next);
                batchWide(line.ResID, next);
                queue << next;
            }
        }
    }
    return out;
}

// Changes the price of the focused line of a saved document. Cheap refusals come first, then the
// header is locked and checked again, the line and header are saved, and the dependent tables
// follow, all in one transaction. The grid is touched only after the commit.
bool TMatStorageMan::AdjustBatchPrice(const QString &priceText)
{
    TInLib *h = FocusedDocument();
    TdxTreeList *grid = DetailGrid();
    TdxTreeListNode *node = grid ? grid->focusedNode() : nullptr;
    auto *line = node ? node->recordAs<TInLibDetail>() : nullptr;
    if (!h || !line || !DbOp())
        return false;
    const QString paidText = QStringLiteral("此单已参与付款，不允许调价！");
    // Tested here to refuse early, and again under the lock, because a payment can be committed
    // between the two.
    if (IsPaid(h->InLibNo)) {
        HintBox(paidText);
        return false;
    }
    // the command is the holder's of its right alone, whichever way it is reached
    if (!HoldsRight(QStringLiteral("2595"))) {
        HintBox(QStringLiteral("您没有此操作的权限！"));
        return false;
    }
    bool ok = false;
    const double price = priceText.trimmed().toDouble(&ok);
    if (!ok)
        return false;
    TIntfDbOp &db = *DbOp();
    // A rollback restores the database but not the objects in memory, so price, total and stamp
    // are remembered for the catch block.
    const double oldPrice = line->Price, oldTotal = h->TotalMoney;
    const QDateTime oldStamp = h->LastDate;
    QString refusal;
    WriteLog(QStringLiteral("调整单价！"));
    try {
        db.BeginTrans();
        // the document as shown, held until the end: a payment committed meanwhile (it holds the row it pays)
        // refuses the adjustment, and a copy another client saved since is not written back
        if (!LockStoredState(h) || !StampUnchanged(h))
            refusal = StaleStateMessage();
        else if (IsPaid(h->InLibNo))
            refusal = paidText;
        // Raised inside the try so that refusals and failures share one way out; the catch block
        // shows the refusal text if there is one and the general message otherwise.
        if (!refusal.isEmpty())
            RaiseError(refusal);
        // Set only after StampUnchanged has compared the old stamp with the stored one.
        StampChange(h);
        h->TotalMoney -= line->Price * line->Quantity;
        line->Price = price;
        line->SetTableBatchFlag(true);
        // The result is held until the batch flag has been cleared, so a save that returns false
        // does not leave the flag set on the line.
        const bool lineSaved = line->Save();
        line->SetTableBatchFlag(false);
        h->TotalMoney += price * line->Quantity;
        if (!lineSaved || !h->Save() || db.TransactionFailed())
            RaiseError(QStringLiteral("修改失败"));
        const QList<TSqlStatement> statements = BatchPriceStatements(*line, price);
        if (!statements.isEmpty() && !db.ExecBatchSQL(statements))
            RaiseError(QStringLiteral("修改失败"));
        if (!db.CommitTrans())
            RaiseError(QStringLiteral("修改失败"));
    } catch (const std::exception &) {
        // The error may come from BeginTrans itself or after the transaction has ended, so there
        // may be nothing to roll back.
        if (db.InTransaction())
            db.RollbackTrans();
        line->Price = oldPrice;
        h->TotalMoney = oldTotal;
        h->LastDate = oldStamp;
        HintBox(refusal.isEmpty() ? QStringLiteral("修改失败") : refusal);
        return false;
    }
    const TDocLineColumns &c = LineColumns();
    SetLineCell(node, c.Price, price);
    // A negative position means the layout has no discount column, and the factor is 1. In a
    // return, 4 at 12.50 with discount 0.9 shows 45.00.
    const double d = c.Discount >= 0 ? LineCellNumber(node, c.Discount) : 1.0;
    SetLineCell(node, c.Amount, RoundValue(LineColumnPlaces(grid, c.Amount), LineCellNumber(node, c.Qty) * price * d));
    HintBox(QStringLiteral("修改成功"));
    return true;
}

} // namespace senvara::stockin
