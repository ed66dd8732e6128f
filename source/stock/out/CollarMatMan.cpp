/*
 * Manages two kinds of document with one class: issues of material and returns to stock, each
 * bought or owner-supplied. IsIssue() selects the grid layout, the texts and the checks; the base
 * class calls the overrides while loading, editing, saving and approving. FillLineRow and
 * WriteLineRecord carry a line between record and grid. A return is held against what was issued
 * twice, by CheckSaveRules while the user can still be asked and by CheckInSave inside the
 * transaction. Issues are checked against batch stock on approval instead.
 */
#include "stock/out/CollarMatMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/RowLock.h"
#include "basedata/materials/MaterialPicker.h"
#include "basedata/materials/ResourceTable.h"
#include "document/FigureRights.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "shell/DocumentMan.h"
#include "stock/out/OutLibTable.h"
#include "stock/out/ReturnLimit.h"
#include "stock/out/SplitLines.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/GridDecimal.h"
#include "toolkit/GridRows.h"

#include <QSet>

using namespace senvara::db;
using namespace senvara::platform;
using namespace senvara::toolkit;
using senvara::document::TDocAnswers;
using senvara::document::TDocLineState;
using senvara::document::TDocModule;
using senvara::document::TDocResult;

namespace senvara::out {

// Positions in the order of TDocLineColumns: Seq, ResID, ResNo, Name, Spec, Unit, ResType, Brand, LibNo, Qty,
// Price, State, Amount, LineID, Remark, Discount, BatchNo; then the place of use and the issued quantity.
const TOutLineColumns &IssueLineColumns()
{
    // Filled by position, so a change to the struct's order changes the meaning of each number
    // here. -1 marks a column this grid lacks: issues have neither a discount nor an issued
    // quantity.
    static const TOutLineColumns c{{0, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 14, 10, 13, 16, -1, 15}, 11, -1};
    return c;
}

const TOutLineColumns &ReturnLineColumns()
{
    // The issued quantity takes position 8, which moves quantity and price one place on from the
    // issue grid, to 9 and 10.
    static const TOutLineColumns c{{0, 14, 1, 2, 3, 4, 5, 6, 7, 9, 10, 17, 11, 15, 13, -1, 16}, 12, 8};
    return c;
}

TCollarMatMan::TCollarMatMan(shell::TDocumentMan &workspace, TDocModule module)
    : document::TDocModuleMan(workspace, module)
{}

bool TCollarMatMan::IsIssue() const
{
    return Module().kind == okIssue;
}

QList<QPair<int, QString>> TCollarMatMan::LineTextFields() const
{
    return document::TDocModuleMan::LineTextFields()
           << QPair<int, QString>{OutColumns().Location, QStringLiteral("LOCATION")};
}

QList<int> TCollarMatMan::EnterWalk() const
{
    // The clerk's path through a return line passes the issued quantity before the returned one.
    const TOutLineColumns &c = OutColumns();
    return IsIssue() ? TDocModuleMan::EnterWalk() : QList<int>{c.ResNo, c.Issued, c.Qty};
}

const TOutLineColumns &TCollarMatMan::OutColumns() const
{
    // Code shared by both kinds must take its positions from here, and must test Issued for -1
    // before using it.
    return IsIssue() ? IssueLineColumns() : ReturnLineColumns();
}

std::unique_ptr<TIoDataTable> TCollarMatMan::CreateHeaderTable() const
{
    return TIoTable::Create<TOutLibTable>(DbOp());
}

std::unique_ptr<TIoDataTable> TCollarMatMan::CreateLineTable() const
{
    return TIoTable::Create<TOutLibDetailTable>(DbOp());
}

QList<TSearchField> TCollarMatMan::SearchFields() const
{
    if (IsIssue())
        return {{QStringLiteral("出库单号"), QStringLiteral("OUTLIBNO")},
                {QStringLiteral("领料人"), QStringLiteral("MATSTAFF")},
                {QStringLiteral("所属部门"), QStringLiteral("DEPARTMENT")},
                {QStringLiteral("栋/楼号"), QStringLiteral("HOUSENUM")},
                {QStringLiteral("施工部位"), QStringLiteral("SITE")},
                {QStringLiteral("出库日期"), QStringLiteral("OUTLIBDATE")}};
    return {{QStringLiteral("返料单号"), QStringLiteral("OUTLIBNO")},
            {QStringLiteral("返料人"), QStringLiteral("MATSTAFF")},
            {QStringLiteral("所属部门"), QStringLiteral("DEPARTMENT")}};
}

void TCollarMatMan::FillListRow(TdxTreeListNode *node, TIoObject *header)
{
    auto *h = qobject_cast<TOutLib *>(header);
    // A record of another type leaves the row untouched.
    if (!node || !h)
        return;
    node->setValue(0, AuditStatusName(h->AuditStatus));
    node->setValue(1, h->OutLibNo);
    node->setValue(2, h->RecName);
    // An invalid date shows as an empty cell.
    node->setValue(3, h->OutLibDate.isValid() ? h->OutLibDate.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    node->setValue(4, h->OrgOutLibNo);
}

void TCollarMatMan::FillLineRow(TdxTreeListNode *node, TIoObject *line)
{
    auto *d = qobject_cast<TOutLibDetail *>(line);
    if (!node || !d)
        return;
    const TOutLineColumns &c = OutColumns();
    node->setValue(c.ResID, d->ResID);
    // The descriptive cells come from the workspace's material, not from the line. If the material
    // is not found they stay as they are, and the line's own figures are still filled in.
    if (materials::TResource *r = Workspace().FindMaterial(d->ResID)) {
        node->setValue(c.ResNo, r->ResNo);
        node->setValue(c.Name, r->Name);
        node->setValue(c.Spec, r->Spec);
        node->setValue(c.Unit, r->Unt);
        node->setValue(c.ResType, r->ResType);
    }
    node->setValue(c.Qty, d->Quantity);
    node->setValue(c.Price, d->Price);
    // The amount is worked out on loading from quantity and price; it is not read from the record.
    node->setValue(c.Amount, d->Quantity * d->Price);
    node->setValue(c.Brand, d->Brand);
    node->setValue(c.LibNo, d->LibNo);
    node->setValue(c.BatchNo, d->BatchNo);
    node->setValue(c.Location, d->Location);
    node->setValue(c.Remark, d->Remark);
    if (c.Issued >= 0)
        node->setValue(c.Issued, d->GetQuantity);
}

// The reverse of FillLineRow for the stored fields. Code, name, specification, unit and amount are
// not written, since they follow from the material id and the figures.
void TCollarMatMan::WriteLineRecord(TdxTreeListNode *node, TIoObject *line)
{
    auto *d = qobject_cast<TOutLibDetail *>(line);
    if (!node || !d)
        return;
    const TOutLineColumns &c = OutColumns();
    d->ResID = node->text(c.ResID).trimmed();
    d->Quantity = node->number(c.Qty);
    // An issue has no such column, so it stores 0.
    d->GetQuantity = c.Issued >= 0 ? node->number(c.Issued) : 0;
    d->Price = node->number(c.Price);
    d->Brand = node->text(c.Brand);
    d->SEQ = int(node->number(c.Seq));
    d->SetPartyAMat(IsPartyA());
    d->LibNo = node->text(c.LibNo).trimmed();
    d->BatchNo = node->text(c.BatchNo).trimmed();
    d->Location = node->text(c.Location).trimmed();
    d->Remark = node->text(c.Remark).trimmed();
}

QWidget *TCollarMatMan::CreateResPicker()
{
    QWidget *widget = document::TDocModuleMan::CreateResPicker();
    // Asked for after the base call, which creates the picker's widget; without a picker there is
    // nothing to connect.
    materials::TMaterialPicker *picker = Picker();
    if (!picker)
        return widget;
    // Clears the handler for supplier prices, so that choosing one does not change a line here.
    picker->SetOnSupplierPriceSelected(nullptr);
    // a row of the issue or stock-in price pane, or of the batch pane, goes into the focused line
    picker->SetOnInLibPriceSelected([this](QObject *, const materials::TInLibPriceRec &r) {
        // The handlers capture this manager, so they must not be called after it is gone. GuardUi
        // encloses the work, as the call comes from the user interface.
        GuardUi([&] { ApplyPickedBatch(r.ResID, materials::PickedPrice(r), r.BatchNo, r.LibNo); });
    });
    picker->SetOnBatchSelected([this](QObject *, const materials::TInLibPriceRec &r) {
        GuardUi([&] { ApplyPickedBatch(r.ResID, materials::PickedPrice(r), r.BatchNo, r.LibNo); });
    });
    picker->SetOnOutLibPriceSelected([this](QObject *, const materials::TOutLibPriceRec &r) {
        GuardUi([&] { ApplyPickedBatch(r.ResID, materials::PickedPrice(r), r.BatchNo, r.LibNo); });
    });
    return widget;
}

void TCollarMatMan::FillPickedRow(TdxTreeListNode *node, const materials::TResRec &m)
{
    // The base fills the material first; a return then adds how much of it may still come back.
    document::TDocModuleMan::FillPickedRow(node, m);
    if (!IsIssue())
        node->setValue(OutColumns().Issued, GetReturnableQuantity(ProjectNo(), m.ID));
}

void TCollarMatMan::PrepareHeader(TIoObject *header, shell::TEditStatus mode)
{
    document::TDocModuleMan::PrepareHeader(header, mode);
    // Stamped on each prepared header, so that it agrees with the lines, which get the same flag
    // in WriteLineRecord.
    if (auto *h = qobject_cast<TOutLib *>(header))
        h->SetPartyAMat(IsPartyA());
}

bool TCollarMatMan::LookupMaterialByCode(TdxTreeListNode *node)
{
    // When the base finds no material, depot and issued quantity are left alone.
    if (!document::TDocModuleMan::LookupMaterialByCode(node))
        return false;
    const TOutLineColumns &c = OutColumns();
    // A depot already in the line is kept; the default fills only an empty cell.
    if (node->text(c.LibNo).trimmed().isEmpty())
        node->setValue(c.LibNo, DefaultDepot());
    // Must follow the base lookup, because the material id read here is the one that lookup put
    // into the row.
    if (!IsIssue())
        node->setValue(c.Issued, GetReturnableQuantity(ProjectNo(), node->text(c.ResID).trimmed()));
    return true;
}

QList<int> TCollarMatMan::LineOwnColumns() const
{
    // a line's place of use is its own
    return document::TDocModuleMan::LineOwnColumns() << OutColumns().Location;
}

void TCollarMatMan::FillReturnable(TdxTreeListNode *node)
{
    // a line that did not come through a picker (imported, or written by a caller) learns what may be returned now
    const TOutLineColumns &c = OutColumns();
    const QString resId = node->text(c.ResID).trimmed();
    // A filled cell is kept and not refreshed, so the line is compared with the figure from when
    // it was picked. Ids shorter than ten characters are not looked up.
    if (c.Issued >= 0 && node->text(c.Issued).trimmed().isEmpty() && resId.size() >= 10)
        node->setValue(c.Issued, GetReturnableQuantity(ProjectNo(), resId));
}

// ---- checks of the save ------------------------------------------------------------------------------------------

QList<document::TDocModuleMan::TRequiredHeaderField> TCollarMatMan::RequiredHeaderFields() const
{
    const bool issue = IsIssue();
    QList<TRequiredHeaderField> fields = {
        {{QStringLiteral("OUTLIBNO")}, QStringLiteral("单据编号有误，请取消此单据重新增加！")}};
    // issues and owner-supplied returns are saved without a handler
    if (!issue && !IsPartyA())
        fields.append({{QStringLiteral("HANDLED")}, QStringLiteral("请输入经办人！")});
    fields.append(
        {{QStringLiteral("MATSTAFF")}, issue ? QStringLiteral("请选择领料人！") : QStringLiteral("请选择返料人！")});
    fields.append({{QStringLiteral("OUTLIBDATE")},
                   issue ? QStringLiteral("请选择领料日期! ") : QStringLiteral("请选择返料日期! ")});
    return fields;
}

TDocResult TCollarMatMan::CheckSaveRules(TIoObject *, const TDocAnswers &answers)
{
    return IsIssue() ? TDocResult::Ok() : CheckReturnLines(answers);
}

// Checks in two stages: first each line against its own issued cell, then, in CheckAgainstIssues,
// the lines together against the issues as stored. The second stage runs only if the first finds
// nothing.
TDocResult TCollarMatMan::CheckReturnLines(const TDocAnswers &answers)
{
    TdxTreeList *grid = DetailGrid();
    TIntfDbOp *db = DbOp();
    if (!grid || !db || grid->count() == 0)
        return TDocResult::Ok();
    const TOutLineColumns &c = OutColumns();
    // no line returns more than was issued of its material when it was picked
    grid->clearSelection();
    bool over = false;
    for (int i = 0; i < grid->count(); ++i) {
        TdxTreeListNode *node = grid->item(i);
        // Has to come before the comparison, which reads the cell filled here.
        FillReturnable(node);
        // Rounding the difference to the quantity's decimals ignores noise. With two places, 3
        // against 2.999 passes and 3 against 2.99 is refused.
        if (RoundValue(QuantityPlaces(), node->number(c.Qty) - node->number(c.Issued)) > 0) {
            // The loop goes on after a hit, so that all offending lines are selected when the
            // refusal appears.
            node->setSelected(true);
            grid->makeNodeVisible(node);
            over = true;
        }
    }
    if (over)
        return TDocResult::Refuse(QStringLiteral("材料的返库数量不能大于领料数量!"));
    return CheckAgainstIssues(&answers);
}

// Reads the grid into plain lines, checks or splits these, and writes them back. A null answers
// means the call comes from inside the save's transaction, where no question may be asked and no
// line split.
TDocResult TCollarMatMan::CheckAgainstIssues(const TDocAnswers *answers)
{
    TdxTreeList *grid = DetailGrid();
    const TOutLineColumns &c = OutColumns();
    QList<TdxTreeListNode *> rows;
    // Also fills rows, which ties the lines to their grid nodes when ApplyGridLines writes them
    // back.
    QVector<TSplitLine> lines = ReadGridLines(grid, c, {}, rows, LineOwnColumns());
    QStringList materials;
    for (const TSplitLine &l : lines)
        materials << l.ResID;
    // Owner-supplied material is matched without regard to price.
    const bool byPrice = !IsPartyA();
    // an altered return does not count against itself
    const QString ownDocNo = EditStatus() == shell::esAlter ? FocusedDocNo() : QString();
    // Filled by the read below; the check, the split and the price comparison all work from this
    // one reading.
    QVector<TIssuedBatch> issued;
    if (!ReadIssuedBatches(*DbOp(), ProjectNo(), ownDocNo, materials, byPrice, issued))
        return TDocResult::Refuse(QStringLiteral("领料数量查询失败，不能保存！"));
    // a bought return goes back at its issue's price: a clerk whose rights withhold the return's price (its own right
    // or the issue's) never sees nor types it, the lines take it here from the issues as stored
    if (byPrice && document::FigureWithheld(UserRights(), document::TFigure::Price, {Module().module}))
        TakeIssuePrices(lines, issued);
    // The out:: is needed: inside the class the plain name means the member function, which hides
    // the free one.
    const TReturnCheck check = out::CheckReturnLines(lines, issued, byPrice);
    // Written back before any refusal, so that the user sees the marked lines the message speaks
    // of.
    ApplyGridLines(grid, c, lines, rows);
    if (check.NeverIssued)
        return TDocResult::Refuse(QStringLiteral("标记为蓝色的材料，本工程没有领料记录，不允许返料！"));
    if (check.Marked) {
        // inside the save's transaction nothing is split any more: what another clerk returned meanwhile refuses
        if (!answers)
            return TDocResult::Refuse(QStringLiteral("返料数量超出领料数量!"));
        // The first pass ends here with a question. The save is then tried again with the answer,
        // and the checks start over from the grid.
        if (!answers->Answered(ReturnSplitQuestion()))
            return TDocResult::Ask(
                ReturnSplitQuestion(),
                QStringLiteral("标记为红色的材料,返料数量超出领料数量,\r\n是 自动分解批次\r\n否 手动调整"));
        // Refuses without a text: the user chose to correct the lines by hand, and the marks stay
        // visible.
        if (!answers->Yes(ReturnSplitQuestion()))
            return TDocResult::Refuse();
        const bool placed = SplitReturnLines(lines, issued, byPrice);
        // The split lines go into the grid even if not everything could be placed, and are then
        // numbered again because lines may have been added.
        ApplyGridLines(grid, c, lines, rows);
        NumberRows(c.Seq, grid);
        if (!placed)
            return TDocResult::Refuse(QStringLiteral("返料数量超出领料数量!"));
        return TDocResult::Ok();
    }
    // Reached only when no quantity is marked. The lines are written back once more, as the marks
    // now concern prices.
    if (byPrice && !CheckReturnPrices(lines, issued)) {
        ApplyGridLines(grid, c, lines, rows);
        return TDocResult::Refuse(QStringLiteral("标记为红色的材料，返料单价不等于领料单价!"));
    }
    return TDocResult::Ok();
}

TDocResult TCollarMatMan::CheckInSave(TIoObject *, const TDocAnswers &)
{
    TdxTreeList *grid = DetailGrid();
    TIntfDbOp *db = DbOp();
    if (IsIssue() || !grid || !db || grid->count() == 0)
        return TDocResult::Ok();
    // Returns of one project are saved one at a time from here on, and the lines are held against what the
    // project's issues and its other returns hold as committed now: another clerk's return saved since the check
    // before the transaction counts.
    LockForTransaction(*db, TTransactionLock::ReturnedQuantities, ProjectNo());
    // Null for the answers: a question here would keep the lock while waiting for the user.
    return CheckAgainstIssues(nullptr);
}

double TCollarMatMan::GetReturnableQuantity(const QString &proNo, const QString &resId) const
{
    TIntfDbOp *db = DbOp();
    // Without a database nothing counts as returnable.
    return db ? ReturnableQuantity(*db, proNo, resId) : 0;
}

// ---- approval and guards -------------------------------------------------------------------------------------------

void TCollarMatMan::MarkLines(const QStringList &lineIds)
{
    TdxTreeList *grid = DetailGrid();
    if (!grid)
        return;
    const TOutLineColumns &c = OutColumns();
    // The ids are compared trimmed, so callers must pass them trimmed.
    const QSet<QString> marked(lineIds.begin(), lineIds.end());
    grid->clearSelection();
    TdxTreeListNode *first = nullptr;
    for (int i = 0; i < grid->count(); ++i) {
        TdxTreeListNode *node = grid->item(i);
        const bool hit = marked.contains(node->text(c.LineID).trimmed());
        // Lines that are not hit are set back to 0, so an empty list clears the marks of an
        // earlier check.
        node->setValue(c.State, hit ? QStringLiteral("1") : QStringLiteral("0"));
        if (hit) {
            node->setSelected(true);
            if (!first)
                first = node;
        }
    }
    if (first)
        grid->setFocusedNode(first);
}

// Lets an issue be approved only if no batch it takes from has gone negative. If a batch held 10
// and the document posted 12, the stock is -2 and the line is reported. Stock is added up over the
// depots for each material and batch, so a shortage in one depot can be balanced by another. The
// limit of -0.001 leaves room for rounding.
void TCollarMatMan::CheckBeforeAudit(TIoObject *record)
{
    auto *header = qobject_cast<TOutLib *>(record);
    TIntfDbOp *db = DbOp();
    if (!header || !db || !IsIssue())
        return;
    if (IsDirectInOutDocument(header)) {
        HintBox(QStringLiteral("直进直出单生成的出库单，请回直进直出单审核！"));
        Abort();
    }
    // Status 2 skips the stock check but not the test for direct in-out documents above.
    if (header->AuditStatus == 2)
        return;
    // The document's own postings are in the stock already: a batch it takes from must not be left below 0.
    std::unique_ptr<TDataSet> ds = db->OpenQuery(
        QStringLiteral("SELECT A.ID FROM TBOUTLIBDETAIL A JOIN (SELECT RESID, BATCHNO, SUM(QUANTITY) AS QUANTITY "
                       "FROM TBBATCHSTOCK WHERE PRONO=? GROUP BY RESID, BATCHNO) B "
                       "ON A.RESID=B.RESID AND A.BATCHNO=B.BATCHNO WHERE A.OUTLIBNO=? AND B.QUANTITY<-0.001"),
        {header->ProNo, header->OutLibNo});
    if (!ds) {
        HintBox(QStringLiteral("批次库存查询失败，不能审核！"));
        // Abort does not come back here: the code below uses ds without a further test.
        Abort();
    }
    QStringList shortIds;
    for (ds->First(); !ds->Eof(); ds->Next())
        shortIds << ds->FieldByName(QStringLiteral("ID")).AsString().trimmed();
    // Called even for an empty list, to remove marks left by an earlier attempt.
    MarkLines(shortIds);
    if (!shortIds.isEmpty()) {
        HintBox(QStringLiteral("明细中,被选中的材料对应的批次库存数量不足,请修改!"));
        Abort();
    }
}

// Only issues made from a direct in-out document are stopped; these have to be reopened from that
// document.
void TCollarMatMan::CheckBeforeUnaudit(TIoObject *record)
{
    if (IsIssue() && IsDirectInOutDocument(record)) {
        HintBox(QStringLiteral("直进直出单生成的出库单，请回直进直出单进行操作！"));
        Abort();
    }
}

void TCollarMatMan::LineStyle(TdxTreeListNode *node, TdxCellStyle &style)
{
    // The base style comes first, so that the colour for state 2 wins over it. This is the blue
    // that the refusal for never-issued material speaks of.
    document::TDocModuleMan::LineStyle(node, style);
    if (node->text(OutColumns().State).trimmed() == QLatin1String("2"))
        style.background = QColor(41, 50, 225);
}

QString TCollarMatMan::BatchAuditLogText(int status) const
{
    return status == 0 ? QStringLiteral("设置当前工程所有出库单为原始状态")
                       : QStringLiteral("设置当前工程所有出库单为已审状态");
}

// Judges by the number in the header alone, whether or not that document still exists;
// DirectInOutSourceExists looks it up.
bool TCollarMatMan::IsDirectInOutDocument(const TIoObject *header) const
{
    auto *h = qobject_cast<const TOutLib *>(header);
    return h && !h->DirectInOutNo.trimmed().isEmpty();
}

bool TCollarMatMan::DirectInOutSourceExists(const TIoObject *header) const
{
    TIntfDbOp *db = DbOp();
    auto *h = qobject_cast<const TOutLib *>(header);
    if (!db || !h || h->DirectInOutNo.trimmed().isEmpty())
        return false;
    // The table is tested only where the database can describe its schema; elsewhere the query
    // itself has to show it.
    if (db->CanDescribeSchema() && !db->TableExists(QStringLiteral("tbDirectInOut")))
        return false;
    std::unique_ptr<TDataSet> ds =
        db->OpenQuery(QStringLiteral("SELECT 1 FROM tbDirectInOut WHERE INOUTNO=?"), {h->DirectInOutNo.trimmed()});
    // A failed query must not read as "no source", which would allow the deletion in CheckDelete.
    if (!ds)
        RaiseError(QStringLiteral("直进直出单查询失败！"));
    return ds->RecordCount() > 0;
}

TDocResult TCollarMatMan::CheckAlter(TIoObject *header)
{
    // The link alone forbids altering, even when the source document is gone.
    if (IsIssue() && IsDirectInOutDocument(header))
        return TDocResult::Refuse(QStringLiteral("直进直出单生成的出库单，请回直进直出单修改！"));
    return document::TDocModuleMan::CheckAlter(header);
}

TDocResult TCollarMatMan::CheckDelete(TIoObject *header, const TDocAnswers &)
{
    // Deleting is refused only while the source document exists, so an issue whose source is gone
    // can still be removed. Unlike CheckAlter, this does not ask whether the document is an issue.
    if (DirectInOutSourceExists(header))
        return TDocResult::Refuse(QStringLiteral("直进直出单生成的出库单，不允许单独删除！"));
    return TDocResult::Ok();
}

// Collects the distinct places of use from issue headers, issue lines and requisition lines.
// Returns null without a database or when neither pair of tables exists, so callers must test the
// result.
std::unique_ptr<TDataSet> OpenPlacesOfUse(TIntfDbOp *db, const QString &project)
{
    if (!db)
        return nullptr;
    // each kind of document adds its places once its tables exist (a project may have requisitions before
    // its first issue)
    const auto exists = [db](const char *table) {
        // A database that cannot describe its schema is taken to have the tables.
        return !db->CanDescribeSchema() || db->TableExists(QString::fromLatin1(table));
    };
    QStringList parts;
    QVariantList params;
    // without a project: the places of every project
    const bool all = project.trimmed().isEmpty();
    // Begins with AND and uses the alias B, so each part needs a WHERE of its own and must call
    // its header table B.
    const QString ofProject = all ? QString() : QStringLiteral(" AND B.PRONO=?");
    if (exists("TBOUTLIB") && exists("TBOUTLIBDETAIL")) {
        parts << QStringLiteral("SELECT DISTINCT B.SITE FROM TBOUTLIB B WHERE B.SITE<>''") + ofProject
              << QStringLiteral("SELECT DISTINCT A.LOCATION AS SITE FROM TBOUTLIBDETAIL A, TBOUTLIB B WHERE "
                                "A.LOCATION<>'' AND A.OUTLIBNO=B.OUTLIBNO") +
                     ofProject;
        // Twice, because both parts above carry the project's placeholder. With the requisitions
        // the full statement has three.
        if (!all)
            params << project << project;
    }
    if (exists("TBPURCHASEREQUISITION") && exists("TBPURCHASEREQUISITIONDETAIL")) {
        parts << QStringLiteral("SELECT DISTINCT A.LOCATION AS SITE FROM TBPURCHASEREQUISITIONDETAIL A, "
                                "TBPURCHASEREQUISITION B WHERE A.LOCATION<>'' AND A.RECNO=B.RECNO") +
                     ofProject;
        if (!all)
            params << project;
    }
    if (parts.isEmpty())
        return nullptr;
    // UNION, unlike UNION ALL, also drops a place that turns up in more than one part.
    return db->OpenQuery(parts.join(QStringLiteral(" UNION ")), params);
}

std::unique_ptr<TDataSet> TCollarMatMan::OpenSiteChoices() const
{
    // an issue offers the places of its project, a return to store those of every project
    return OpenPlacesOfUse(DbOp(), IsIssue() ? ProjectNo() : QString());
}

} // namespace senvara::out
