// The save of the document core, in its order (DocModuleMan.h): the guards, the line checks, the header, the
// module's rules, the batch check and split, then the transaction with its postings and the batch guard.
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoTable.h"
#include "DB/Engine/RecNo.h"
#include "basedata/materials/MaterialPicker.h"
#include "basedata/materials/ResourceTable.h"
#include "document/DocKindRules.h"
#include "document/DocLineChecks.h"
#include "document/DocLineEntry.h"
#include "document/DocModuleMan.h"
#include "document/DocModulePrivate.h"
#include "document/DocStockGuard.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "shell/DocumentMan.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/GridDecimal.h"
#include "toolkit/GridRows.h"
#include "toolkit/GridSetup.h"

#include <QHash>
#include <QScopeGuard>
#include <QSet>

using namespace senvara::db;
using namespace senvara::platform;
using namespace senvara::toolkit;
using senvara::document::detail::kAuditStatus;
using senvara::shell::TEditStatus;

namespace senvara::document {

namespace {

QString Cell(TdxTreeListNode *node, int column)
{
    return column >= 0 ? node->text(column).trimmed() : QString();
}

} // namespace

// ---- the lines' checks -------------------------------------------------------------------------------------------

TDocResult TDocModuleMan::CheckDuplicates()
{
    if (!m_lineGrid)
        return TDocResult::Ok();
    if (m_row->duplicateRight[0] && HoldsRight(QString::fromLatin1(m_row->duplicateRight)))
        return TDocResult::Ok();
    const TDocLineColumns &c = LineColumns();
    QHash<QString, TdxTreeListNode *> seen;
    for (int i = 0; i < m_lineGrid->count(); ++i) {
        TdxTreeListNode *node = m_lineGrid->item(i);
        QString key = Cell(node, c.ResID) + QLatin1Char('\x1f') + Cell(node, c.LibNo);
        if (c.BatchNo >= 0)
            key += QLatin1Char('\x1f') + Cell(node, c.BatchNo);
        key = key.toUpper();
        if (TdxTreeListNode *first = seen.value(key)) {
            m_lineGrid->clearSelection();
            first->setSelected(true);
            node->setSelected(true);
            return TDocResult::Refuse(
                c.BatchNo >= 0 ? QStringLiteral("材料明细中存在材料信息、仓库编号、批次编号都相同的材料，不予以保存")
                               : QStringLiteral("材料明细中存在材料信息、仓库编号都相同的材料，不予以保存"));
        }
        seen.insert(key, node);
    }
    return TDocResult::Ok();
}

bool TDocModuleMan::CheckDuplicateLines()
{
    const TDocResult r = CheckDuplicates();
    if (!r.IsDone())
        HintBox(r.text);
    return r.IsDone();
}

TDocLineRules TDocModuleMan::LineRules() const
{
    TDocLineRules rules;
    switch (m_row->module) {
    case TDocModule::StockCount:
    case TDocModule::OpeningRegistration:
    case TDocModule::OpeningEntry:
        // counted and registered quantities may be 0; their lines only have to name real materials and depots
        rules.cells = false;
        return rules;
    default: break;
    }
    // lines that name the batch they take or give back
    const bool namesBatches = m_row->batchRule == TDocBatchRule::PerLine && m_row->posting == TDocPosting::AtSave;
    rules.batchRequired = namesBatches;
    rules.batches = namesBatches;
    return rules;
}

TDocResult TDocModuleMan::CheckLines(bool batches)
{
    TDocLineRules rules = LineRules();
    // a line of an outgoing document gets its batch from the split
    rules.batchRequired = rules.batchRequired && batches;
    // the lines' batches are asked inside the save, after the module's own rules answered (a batch an outgoing
    // line names that is none is short and split; a return names a batch of the project's issues)
    rules.batches = false;
    TDocResult r = CheckLineCells(m_lineGrid, LineColumns(), QuantityPlaces(), rules);
    // the master data answer before the batches are split (no split is offered for a depot that is none); the
    // save asks them again inside its transaction
    if (r.IsDone())
        r = CheckLineMasterData(*DbOp(), m_lineGrid, LineColumns(), rules, [this] {
            // a material another client deleted is not offered again
            if (m_picker)
                m_picker->ReloadMaterials();
        });
    if (r.IsDone())
        r = CheckDuplicates();
    return r;
}

bool TDocModuleMan::SplitsBatches() const
{
    return m_row->direction == shell::TStockDirection::Subtract && m_row->batchRule == TDocBatchRule::PerLine &&
           m_row->posting == TDocPosting::AtSave;
}

bool TDocModuleMan::RefusesNegativeBatches() const
{
    return m_row->direction == shell::TStockDirection::Subtract;
}

bool TDocModuleMan::AsksBeforeBatchesBelowZero() const
{
    switch (m_row->module) {
    case TDocModule::StockCount:
    case TDocModule::OpeningRegistration:
    case TDocModule::OpeningEntry: return true;
    default: return false;
    }
}

TDocResult TDocModuleMan::CheckAndSplitBatches(const TDocAnswers &answers)
{
    TdxTreeList *grid = m_lineGrid;
    if (!SplitsBatches() || !grid || grid->count() == 0)
        return TDocResult::Ok();
    const TDocLineColumns &c = LineColumns();
    QHash<QString, TDocLineState> stored;
    if (m_editStatus == shell::esAlter)
        for (const TDocLineState &s : ReadStoredLines(*DbOp(), *m_row, FocusedDocNo()))
            stored.insert(s.LineID, s);
    ledger::TSplitRequest request;
    request.ProNo = ProjectNo();
    request.Grid = grid;
    request.Columns = {c.ResID,  c.LibNo, c.Qty,    c.BatchNo,    c.Price,
                       c.Amount, c.State, c.LineID, c.BatchPrice, LineOwnColumns()};
    request.Skip = BatchSplitSkip();
    request.Places = QuantityPlaces();
    // what a stored line holds posted counts only while it keeps its stored depot and batch
    request.StoredQty = [&stored, c](TdxTreeListNode *row) -> std::optional<double> {
        const auto it = stored.constFind(Cell(row, c.LineID));
        if (it == stored.constEnd() || it->LibNo != Cell(row, c.LibNo) || it->BatchNo != Cell(row, c.BatchNo))
            return std::nullopt;
        return it->Quantity;
    };
    // the lines that took their batch's price into a column of their own settle what follows from it
    const auto settle = [this, grid, c] {
        if (c.BatchPrice >= 0)
            for (int i = 0; i < grid->count(); ++i)
                BatchPriceTaken(grid->item(i), false);
    };
    const ledger::TBatchCheck check = ledger::CheckBatches(*DbOp(), request, false);
    settle();
    if (check == ledger::TBatchCheck::Covered)
        return TDocResult::Ok();
    // lines that name no batch (typed without one, imported) are not short of their batch: while the batches the
    // split may give them cover them, they take theirs without a question
    if (check != ledger::TBatchCheck::Unbatched) {
        if (!answers.Answered(question::kSplitBatches))
            return TDocResult::Ask(
                question::kSplitBatches,
                QStringLiteral("网格中标记为红色的材料,当前批次库存数量不足,\r\n是 自动分解批次\r\n否 手动调整"));
        if (!answers.Yes(question::kSplitBatches))
            return TDocResult::Refuse();
    }
    QList<ledger::TSplitConflict> conflicts;
    const ledger::TBatchCheck split = ledger::CheckBatches(*DbOp(), request, true, &conflicts);
    settle();
    NumberRows(c.Seq, grid);
    if (split != ledger::TBatchCheck::SplitShort)
        return TDocResult::Ok();
    if (conflicts.isEmpty())
        return TDocResult::Refuse(QStringLiteral("标记为红色的材料库存不够"));
    // the stock is there, but on a batch that another line takes, and the two lines differ: a batch is one line
    const ledger::TSplitConflict &first = conflicts.first();
    grid->clearSelection();
    first.Row->setSelected(true);
    first.Taker->setSelected(true);
    grid->makeNodeVisible(first.Row);
    return TDocResult::Refuse(
        QStringLiteral("第%1行的材料%2只能再从批次%3取用，该批次已在第%4行，两行的单价、使用部位、备注等不同，"
                       "同一批次只能有一行，请手动调整")
            .arg(first.Row->index() + 1)
            .arg(Cell(first.Row, c.ResNo), first.BatchNo)
            .arg(first.Taker->index() + 1));
}

// ---- the save ------------------------------------------------------------------------------------------------------

QString TDocModuleMan::DocNoOf(const TIoObject *header) const
{
    return header ? header->Value(m_row->DocNoColumn()).toString() : QString();
}

QDateTime TDocModuleMan::DateOf(const TIoObject *header) const
{
    return header ? header->Value(m_row->DateColumn()).toDateTime() : QDateTime();
}

int TDocModuleMan::AuditStatusOf(const TIoObject *header) const
{
    return header ? header->Value(kAuditStatus).toInt() : 0;
}

void TDocModuleMan::PrepareNewHeader(TIoObject *header)
{
    header->SetValue(QStringLiteral("PRONO"), ProjectNo());
    header->SetValue(QStringLiteral("OPERATDATE"), GetServerDateTime(DbOp(), true));
}

void TDocModuleMan::PrepareHeader(TIoObject *header, TEditStatus)
{
    if (CurrentUser())
        header->SetValue(QStringLiteral("OPUSER"), UserName());
    if (m_row->kindColumn[0] && m_row->kind)
        header->SetValue(QString::fromLatin1(m_row->kindColumn), m_row->kind);
    header->SetValue(QStringLiteral("LASTDATE"), GetServerDateTime(DbOp(), true));
}

TDocResult TDocModuleMan::CheckZeroPrices(const QString &right, const QString &questionId, const TDocAnswers &answers)
{
    TdxTreeList *grid = m_lineGrid;
    if (!grid)
        return TDocResult::Ok();
    const int price = LineColumns().Price;
    grid->clearSelection();
    bool any = false;
    for (int i = 0; i < grid->count(); ++i)
        if (RoundValue(LineColumnPlaces(grid, price), LineCellNumber(grid->item(i), price)) == 0) {
            grid->item(i)->setSelected(true);
            any = true;
        }
    if (!any)
        return TDocResult::Ok();
    if (HoldsRight(right))
        return TDocResult::Refuse(QStringLiteral("单据明细中不允许存在单价为0的材料！"));
    return AskOnce(answers, questionId, QStringLiteral("单据明细中存在单价为0的材料，是否继续？"));
}

TDocResult TDocModuleMan::CheckAlter(TIoObject *header)
{
    TDocResult r = StoredReconciledGuard(header);
    if (r.IsDone())
        r = PaidGuard(header);
    if (r.IsDone())
        r = FrozenGuard(AuditStatusOf(header), false);
    return r;
}

TDocResult TDocModuleMan::Save(TEditStatus mode, const TDocAnswers &answers)
{
    m_lastSaveError.clear();
    m_staleCopy = false;
    if ((mode != shell::esAdd && mode != shell::esAlter) || !m_docGrid || !OnExchange || !HeaderTable() ||
        !LineTable() || !DbOp())
        return TDocResult::Refuse();
    m_connectionProblem.clear();
    // tables a failed save could not read again are read first; still unreachable, the edit stays as it is
    if (m_tablesStale && !ResyncTablesAfterFailure()) {
        m_connectionProblem = DbOp()->ConnectionProblem();
        return TDocResult::Fail();
    }
    try {
        TIoObject *header = mode == shell::esAlter ? FocusedHeader() : nullptr;
        if (mode == shell::esAlter && !header)
            return TDocResult::Refuse();
        // 1. the stored document may be changed at all
        if (header)
            if (const TDocResult r = CheckAlter(header); !r.IsDone())
                return r;
        // 2. the lines (an unfilled line Enter added after the last filled one is none; a document of unfilled
        // lines only keeps them, so the line checks say what is missing), 4. their batches; the lines as split pass
        // every check again, a batch on each now
        if (const QList<TdxTreeListNode *> unfilled = TrailingUnfilledLines(m_lineGrid, LineColumns());
            !unfilled.isEmpty() && unfilled.size() < m_lineGrid->count())
            m_lineGrid->deleteNodes(unfilled);
        if (const TDocResult r = CheckOwnLines(answers); !r.IsDone())
            return r;
        if (const TDocResult r = CheckLines(false); !r.IsDone())
            return r;
        if (const TDocResult r = CheckAndSplitBatches(answers); !r.IsDone())
            return r;
        if (const TDocResult r = CheckLines(!BatchesFromOwnRules()); !r.IsDone())
            return r;
        // 3. the header from the form, then the module's rules
        if (mode == shell::esAdd) {
            header = HeaderTable()->NewRecord();
            PrepareNewHeader(header);
        }
        // the stamp of the copy the clerk opened: the save is held against it, and it stays when the save does not
        // go through
        const QVariant openedStamp = header->Value(QStringLiteral("LASTDATE"));
        auto keepStamp = qScopeGuard([&] { header->SetValue(QStringLiteral("LASTDATE"), openedStamp); });
        PrepareHeader(header, mode);
        RecalcAmounts();
        if (!OnExchange(0, header))
            return TDocResult::Refuse();
        for (const TRequiredHeaderField &field : RequiredHeaderFields())
            for (const QString &column : field.columns)
                if (header->Value(column).toString().trimmed().isEmpty())
                    return TDocResult::Refuse(field.message);
        if (const TDocResult r = CheckSaveRules(header, answers); !r.IsDone())
            return r;
        // the lines as the module's rules left them (a return split over the issued batches) name their batches
        // and are one per batch still
        if (const TDocResult r = BatchesFromOwnRules() ? CheckLines(true) : CheckDuplicates(); !r.IsDone())
            return r;
        // 5. the transaction
        m_staleCopy = false;
        const TDocResult r = RunSave(header, mode, answers, openedStamp);
        if (!r.IsDone()) {
            if (r.kind == TDocResult::Kind::Failed)
                m_connectionProblem = DbOp()->ConnectionProblem();
            // the copy is no longer the document: its state or stamp (StaleCopyRefusal), or what a module's rule holds
            // against it (the stock-in's fees)
            m_staleCopy = r.kind == TDocResult::Kind::Refused && (m_staleCopy || r.text == StaleStateMessage());
            ResyncTablesAfterFailure();
            return r;
        }
        keepStamp.dismiss();
        m_removedLines.clear();
        PlaceSavedListRow(header);
        AfterSave(header);
        return r;
    } catch (const EAbort &) {
        // a module's rule stopped the save after showing its message
        return TDocResult::Refuse();
    }
}

bool TDocModuleMan::SaveDocument(TEditStatus mode)
{
    TDocResult last;
    if (RunAsking([&](const TDocAnswers &answers) { return Save(mode, answers); }, &last))
        return true;
    // the edit is kept when the save fails; a save that failed for the database says why
    const QString question = QStringLiteral("保存失败，是否导出成Excel?");
    if (last.kind == TDocResult::Kind::Failed && m_lineGrid &&
        AskBox(m_connectionProblem.isEmpty() ? question : m_connectionProblem + QLatin1Char('\n') + question) == mrYes)
        ExportGridToExcel(m_lineGrid);
    return false;
}

TDocResult TDocModuleMan::RunSave(TIoObject *header, TEditStatus mode, const TDocAnswers &answers,
                                  const QVariant &openedStamp)
{
    TIntfDbOp &db = *DbOp();
    const QString docNo = DocNoOf(header);
    const QString proNo = header->Value(QStringLiteral("PRONO")).toString();
    const QList<TIoObject *> lines = CollectLines(docNo);
    CompleteHeader(header, lines);
    // every save is checked for the batches it empties: a count or a registration altered after its stock was
    // used, too
    const bool guarded = Workspace().StockPosting() != nullptr;
    // the data layer reported a statement that failed; the user is offered the lines as an Excel file
    return RunDocTransaction(
        db,
        [&] {
            // an altered document is written only while what is stored is the copy shown, its state and its content
            // (the row stays locked), and only while its state lets it be altered
            if (mode == shell::esAlter) {
                if (!LockStoredState(header) || !StampUnchanged(header, openedStamp))
                    StopCommand(StaleCopyRefusal(header));
                if (const TDocResult r = FrozenGuard(AuditStatusOf(header), false); !r.IsDone())
                    StopCommand(r);
                if (const TDocResult r = StoredReconciledGuard(header); !r.IsDone())
                    StopCommand(r);
                // a payment committed since the guards before the transaction (a payment locks what it pays)
                LockPaidDocuments(header);
                if (const TDocResult r = PaidGuard(header); !r.IsDone())
                    StopCommand(r);
                StampChange(header);
            }
            // every line's material, depot and batch exist as the lines are written (another clerk may have removed
            // one since the checks before the transaction) and stay until the save ends
            if (const TDocResult r = CheckLineMasterData(db, m_lineGrid, LineColumns(), LineRules()); !r.IsDone())
                StopCommand(r);
            if (const TDocResult r = CheckInSave(header, answers); !r.IsDone())
                StopCommand(r);
            if (const TDocResult r = RunDocKindRules(
                    Module().module,
                    {db, m_lineGrid, LineColumns().ResID, LineColumns().Qty, LineColumns().Price, LineColumns().State,
                     proNo, KindRuleNumber(header), [this](const QString &code) { return HoldsRight(code); }, answers});
                !r.IsDone())
                StopCommand(r);
            // a document that names its own project takes back what it booked in the project it had
            QStringList projects{proNo};
            if (guarded && mode == shell::esAlter && !ProjectBound()) {
                const QString stored = db.QueryValue(QStringLiteral("SELECT PRONO FROM ") + m_row->HeaderTable() +
                                                         QStringLiteral(" WHERE ID=?"),
                                                     {header->ID})
                                           .toString();
                if (!stored.isEmpty() && stored != proNo)
                    projects << stored;
            }
            const TBatchStockSnapshot before =
                guarded ? TBatchStockSnapshot::Read(db, projects, QuantityPlaces()) : TBatchStockSnapshot();
            const QList<TDocChange> changes = WriteDocument(header, lines);
            // the new document's number is its own from now on (another client took it meanwhile: a new one)
            if (mode == shell::esAdd && !ConfirmRecNo(db, docNo))
                RaiseError(QStringLiteral("单据编号") + docNo + QStringLiteral("已被其他单据使用，请重新保存！"));
            if (PostsStock(header))
                PostChanges(header, changes);
            if (guarded)
                if (const TDocResult r = CheckBatchesTakenBelowZero(before, projects, answers, true); !r.IsDone())
                    StopCommand(r);
        },
        &m_lastSaveError);
}

QList<TDocChange> TDocModuleMan::WriteDocument(TIoObject *header, const QList<TIoObject *> &lines)
{
    TIntfDbOp &db = *DbOp();
    const QList<TDocLineState> stored = StoredLines(DocNoOf(header));
    BeforeSaveLines(header, lines);
    QList<TDocLineState> saved;
    saved.reserve(lines.size());
    for (const TIoObject *line : lines)
        saved << LineState(line);
    const QList<TDocChange> changes = BuildChanges(stored, saved);
    // removed lines: stored lines the document no longer has
    for (const TDocChange &c : changes) {
        if (c.HasNew)
            continue;
        if (!db.ExecSQL(QStringLiteral("DELETE FROM ") + m_row->LineTable() + QStringLiteral(" WHERE ID=?"),
                        {c.Old.LineID}))
            RaiseError(QStringLiteral("删除单据明细失败！"));
    }
    if (!header->Save() || db.TransactionFailed())
        RaiseError(QStringLiteral("保存单据失败！"));
    if (!lines.isEmpty())
        lines.first()->SetTableBatchFlag(true);
    for (TIoObject *line : lines) {
        if (!line->Save() || db.TransactionFailed()) {
            line->SetTableBatchFlag(false);
            RaiseError(QStringLiteral("保存单据明细失败！"));
        }
    }
    if (!lines.isEmpty())
        lines.first()->SetTableBatchFlag(false);
    SaveExtras(header);
    return changes;
}

void TDocModuleMan::PostChanges(const TIoObject *header, const QList<TDocChange> &changes)
{
    Workspace().BeginStockUpdate();
    struct EndStock {
        shell::TDocumentMan &ws;
        ~EndStock() { ws.EndStockUpdate(); }
    } endStock{Workspace()};
    const QString docNo = DocNoOf(header);
    TDocPostingTarget target{header->Value(QStringLiteral("PRONO")).toString(), docNo, DateOf(header), {}};
    for (const TDocChange &c : changes) {
        target.Remark = ChangeRemark(c);
        PostMovements(Workspace(), *DbOp(), *m_row, target, PlanMovements(c));
    }
    if (!Workspace().SetRunAccountDate(*DbOp(), docNo, DateOf(header).date()))
        RaiseError(QStringLiteral("库存过账失败！"));
}

TDocResult TDocModuleMan::CheckBatchesTakenBelowZero(const TBatchStockSnapshot &before, const QString &proNo,
                                                     const TDocAnswers &answers, bool saving, const QString &command)
{
    return CheckBatchesTakenBelowZero(before, QStringList{proNo}, answers, saving, command);
}

TDocResult TDocModuleMan::CheckBatchesTakenBelowZero(const TBatchStockSnapshot &before, const QStringList &proNos,
                                                     const TDocAnswers &answers, bool saving, const QString &command)
{
    const QList<TBatchShortage> taken =
        before.TakenBelowZero(TBatchStockSnapshot::Read(*DbOp(), proNos, QuantityPlaces()));
    if (taken.isEmpty())
        return TDocResult::Ok();
    const bool ownShortage = saving ? RefusesNegativeBatches() : RefusesNegativeBatchesOnDelete();
    if (ownShortage || (saving && !AsksBeforeBatchesBelowZero())) {
        // the lines on those batches turn red
        QSet<QString> keys;
        for (const TBatchShortage &b : taken)
            keys.insert(BatchKey(b.LibNo, b.ResID, b.BatchNo));
        const TDocLineColumns &c = LineColumns();
        if (m_lineGrid) {
            m_lineGrid->clearSelection();
            for (int i = 0; i < m_lineGrid->count(); ++i) {
                TdxTreeListNode *node = m_lineGrid->item(i);
                const bool isShort = keys.contains(BatchKey(Cell(node, c.LibNo), Cell(node, c.ResID),
                                                            c.BatchNo >= 0 ? Cell(node, c.BatchNo) : QString()));
                if (c.State >= 0)
                    node->setValue(c.State, isShort ? QStringLiteral("1") : QStringLiteral("0"));
                node->setSelected(isShort);
            }
            m_lineGrid->refresh();
        }
        if (ownShortage)
            return TDocResult::Refuse(ShortBatchesText());
    }
    if (!AsksBeforeBatchesBelowZero())
        return TDocResult::Refuse(TakenStockText(taken, proNos,
                                                 !command.isEmpty() ? command
                                                 : saving           ? QStringLiteral("保存")
                                                                    : QStringLiteral("删除")));
    if (answers.Answered(question::kNegativeBatches))
        return answers.Yes(question::kNegativeBatches) ? TDocResult::Ok() : TDocResult::Refuse();
    QStringList rows;
    for (const TBatchShortage &b : taken) {
        const materials::TResource *m = Workspace().FindMaterial(b.ResID);
        rows << QStringLiteral("%1 %2 仓库%3 批次%4：%5")
                    .arg(m ? m->ResNo : b.ResID, m ? m->Name : QString(), b.LibNo, b.BatchNo,
                         QString::number(b.Quantity, 'f', QuantityPlaces()));
    }
    return TDocResult::Ask(question::kNegativeBatches, (saving ? QStringLiteral("保存后") : QStringLiteral("删除后")) +
                                                           QStringLiteral("以下批次的库存将小于0：\r\n") +
                                                           rows.join(QStringLiteral("\r\n")) +
                                                           QStringLiteral("\r\n是否继续？"));
}

QString TDocModuleMan::TakenStockText(const QList<TBatchShortage> &taken, const QStringList &proNos,
                                      const QString &command)
{
    QStringList rows;
    bool anyTaker = false;
    for (const TBatchShortage &b : taken) {
        const materials::TResource *m = Workspace().FindMaterial(b.ResID);
        QStringList takers;
        for (const TBatchTaker &t : DocumentsTakingBatch(*DbOp(), proNos, b))
            takers << t.Caption + QLatin1Char(' ') + t.DocNo;
        // a batch no document takes from (its stock lowered otherwise) names none
        QString row = QStringLiteral("%1 %2 仓库%3 批次%4：%5")
                          .arg(m ? m->ResNo : b.ResID, m ? m->Name : QString(), b.LibNo, b.BatchNo,
                               QString::number(b.Quantity, 'f', QuantityPlaces()));
        if (!takers.isEmpty())
            row += QStringLiteral("，取用单据：") + takers.join(QStringLiteral("、"));
        anyTaker = anyTaker || !takers.isEmpty();
        rows << row;
    }
    return command + QStringLiteral("后以下批次的库存将小于0，") +
           (anyTaker ? QStringLiteral("其材料已被其他单据取用，") : QString()) + QStringLiteral("不允许") + command +
           QStringLiteral("：\r\n") + rows.join(QStringLiteral("\r\n"));
}

bool TDocModuleMan::ResyncTablesAfterFailure()
{
    // The rolled-back rows may sit in the open datasets; read them again so the next save inserts what is new.
    try {
        if (m_headerTable)
            m_headerTable->Reopen();
        if (m_lineTable)
            m_lineTable->Reopen();
        m_tablesStale = false;
    } catch (const EDatabaseError &) {
        m_tablesStale = true; // unreachable: read at the next save
    }
    return !m_tablesStale;
}

TdxTreeListNode *TDocModuleMan::NodeOfHeader(const TIoObject *header) const
{
    if (!m_docGrid)
        return nullptr;
    for (int i = 0; i < m_docGrid->count(); ++i)
        if (m_docGrid->item(i)->record() == header)
            return m_docGrid->item(i);
    return nullptr;
}

void TDocModuleMan::PlaceSavedListRow(TIoObject *header)
{
    if (!m_docGrid)
        return;
    m_loading = true;
    TdxTreeListNode *node = NodeOfHeader(header);
    if (node)
        m_docGrid->deleteNode(node);
    if (m_row->listedByDate) {
        // a list ordered by the documents' dates (the newest first, then by number) takes the document at its place
        const QString dateColumn = m_row->DateColumn();
        const QDateTime date = header->Value(dateColumn).toDateTime();
        const QString docNo = DocNoOf(header);
        int at = 0;
        for (; at < m_docGrid->count(); ++at) {
            const auto *listed = m_docGrid->item(at)->recordAs<TIoObject>();
            const QDateTime listedDate = listed ? listed->Value(dateColumn).toDateTime() : QDateTime();
            if (listed && (listedDate < date || (listedDate == date && DocNoOf(listed) > docNo)))
                break;
        }
        node = m_docGrid->insert(at);
    } else {
        // the last saved first
        node = m_docGrid->addFirst();
    }
    node->setRecord(header);
    FillListRow(node, header);
    m_docGrid->setFocusedNode(node);
    m_docGrid->clearSelection();
    node->setSelected(true);
    m_loading = false;
    m_focusedDocNo = DocNoOf(header);
    PrepareTreeList(m_docGrid, true);
}

QList<TDocLineState> TDocModuleMan::StoredLines(const QString &docNo)
{
    return ReadStoredLines(*DbOp(), *m_row, docNo);
}

bool TDocModuleMan::PostsStock(const TIoObject *) const
{
    return m_row->posting == TDocPosting::AtSave;
}

} // namespace senvara::document
