// The state changes of the document core: approval, un-audit, deletion, the states of selected rows, the
// reconciliation mark and the guards. Each change is a conditional write inside its transaction against the
// stored row (DocModuleMan.h).
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoTable.h"
#include "document/DocModuleMan.h"
#include "document/DocModulePrivate.h"
#include "document/DocStockGuard.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/MessagePresenter.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "shell/DocumentMan.h"
#include "shell/PaidAmounts.h"
#include "toolkit/DocRoutines.h"

#include <QSet>
#include <utility>

using namespace senvara::db;
using namespace senvara::platform;
using namespace senvara::toolkit;
using senvara::document::detail::kAuditStatus;

namespace senvara::document {

namespace {

const QString kLastDate = QStringLiteral("LASTDATE");

} // namespace

// ---- the stored row ------------------------------------------------------------------------------------------------

std::unique_ptr<TIoDataTable> TDocModuleMan::LockStoredHeader(const QString &id)
{
    TIntfDbOp &db = *DbOp();
    // a write of the row itself holds it until the transaction ends (on the server a second client waits here)
    if (db.ExecSQLRows(QStringLiteral("UPDATE ") + m_row->HeaderTable() + QStringLiteral(" SET ID=ID WHERE ID=?"),
                       {id}) != 1)
        return nullptr;
    std::unique_ptr<TIoDataTable> table = CreateHeaderTable();
    if (!table->Open(QStringLiteral("ID=?"), {id}) || !table->FirstRecord())
        return nullptr;
    return table;
}

bool TDocModuleMan::HasAuditStatus() const
{
    // the opening registration's table keeps no approval state
    return m_headerTable && m_headerTable->FieldType(kAuditStatus) != 0;
}

bool TDocModuleMan::LockStoredState(const TIoObject *header)
{
    if (HasAuditStatus())
        return ClaimAuditStatus(header, AuditStatusOf(header), AuditStatusOf(header), TSqlFilter{});
    return DbOp()->ExecSQLRows(QStringLiteral("UPDATE ") + m_row->HeaderTable() +
                                   QStringLiteral(" SET ID=ID WHERE ID=?"),
                               {header->ID}) == 1;
}

bool TDocModuleMan::ClaimAuditStatus(const TIoObject *header, int from, int to, const TSqlFilter &condition)
{
    QString sql = QStringLiteral("UPDATE ") + m_row->HeaderTable() +
                  QStringLiteral(" SET AUDITSTATUS=? WHERE ID=? AND COALESCE(AUDITSTATUS,0)=?");
    QVariantList params{to, header->ID, from};
    if (!condition.IsEmpty()) {
        sql += QStringLiteral(" AND (") + condition.Sql + QLatin1Char(')');
        params += condition.Params;
    }
    return DbOp()->ExecSQLRows(sql, params) == 1;
}

TDocResult TDocModuleMan::StaleCopyRefusal(const TIoObject *header)
{
    m_staleCopy = true;
    // what became of the document, read on the save's own connection inside its transaction
    const QVariant stored =
        DbOp()->QueryValue(QStringLiteral("SELECT ") +
                               (HasAuditStatus() ? QStringLiteral("COALESCE(AUDITSTATUS,0)") : QStringLiteral("0")) +
                               QStringLiteral(" FROM ") + m_row->HeaderTable() + QStringLiteral(" WHERE ID=?"),
                           {header->ID});
    if (!stored.isValid() || stored.isNull())
        return TDocResult::Refuse(GoneDocumentMessage());
    if (const TDocResult frozen = FrozenGuard(stored.toInt(), false); !frozen.IsDone())
        return frozen;
    return TDocResult::Refuse(StaleStateMessage());
}

void TDocModuleMan::ReloadHeader(TIoObject *header)
{
    // what another client stored replaces what the list shows
    RereadHeader(header);
    if (TdxTreeListNode *node = NodeOfHeader(header))
        FillListRow(node, header);
}

bool TDocModuleMan::RereadHeader(TIoObject *header)
{
    auto *owner = header ? dynamic_cast<TIoDataTable *>(header->Owner()) : nullptr;
    if (!owner || !DbOp())
        return false;
    try {
        return owner->ReadAgain(header);
    } catch (const EDatabaseError &) {
        return false; // unreachable: the copy stays as it was read
    }
}

std::optional<QVariant> TDocModuleMan::StoredStamp(const TIoObject *header)
{
    if (!header || !HeaderTable() || HeaderTable()->FieldType(kLastDate) == 0)
        return std::nullopt;
    auto ds = DbOp()->OpenQuery(
        QStringLiteral("SELECT LASTDATE FROM ") + m_row->HeaderTable() + QStringLiteral(" WHERE ID=?"), {header->ID});
    if (!ds)
        RaiseError(QStringLiteral("读取单据失败！"));
    if (ds->IsEmpty())
        return QVariant();
    ds->First();
    return ds->Value(0);
}

bool TDocModuleMan::StampUnchanged(const TIoObject *header, const QVariant &stamp)
{
    const std::optional<QVariant> stored = StoredStamp(header);
    return !stored || ChangeStampText(*stored) == ChangeStampText(stamp);
}

bool TDocModuleMan::StampUnchanged(const TIoObject *header)
{
    return StampUnchanged(header, header ? header->Value(kLastDate) : QVariant());
}

void TDocModuleMan::StampChange(TIoObject *header)
{
    if (const std::optional<QVariant> stored = StoredStamp(header))
        header->SetValue(kLastDate, NextChangeStamp(DbOp(), *stored));
}

// ---- approval and un-audit -----------------------------------------------------------------------------------------

bool TDocModuleMan::AuditDocument()
{
    TIoObject *header = FocusedHeader();
    if (!header) {
        if (m_docGrid && m_docGrid->count() > 0)
            HintBox(QStringLiteral("请选中对应的单据审核！"));
        return false;
    }
    CheckBeforeAudit(header);
    if (AuditStatusOf(header) == 2)
        return true;
    TRecAuditRec rec;
    rec.ModId = m_row->ApprovalId();
    rec.Title = m_row->AuditTitle();
    rec.RecID = header->ID;
    rec.DocNo = DocNoOf(header);
    rec.ProjectNo = header->Value(QStringLiteral("PRONO")).toString();
    rec.FailedText = AuditFailedText();
    const int before = AuditStatusOf(header);
    bool stale = false;
    rec.OnConfirm = [this, header, before, &stale](const TRecAuditRec &outcome) {
        const int status = outcome.Returned ? 3 : (outcome.Complete ? 2 : 1);
        // the state column alone, and only while the stored document is the one approved (its state and its
        // content as shown)
        if (!ClaimAuditStatus(header, before, status, StateCondition(2, header)) || !StampUnchanged(header)) {
            stale = true;
            return false;
        }
        header->SetValue(kAuditStatus, status);
        if (!AuditStatusSaved(header))
            RaiseError(AuditFailedText());
        if (!outcome.NextUser.isEmpty()) {
            shell::TStepInfo step;
            step.RecID = header->ID;
            step.RecNo = DocNoOf(header);
            step.RecType = m_row->StepType();
            step.ModID = m_row->ApprovalId();
            step.NextApprover = outcome.NextUser;
            step.SendFlag = 1;
            Workspace().PostFlowStep(step);
        }
        return true;
    };
    const bool confirmed = Workspace().SubmitForAudit(rec);
    if (!confirmed)
        header->SetValue(kAuditStatus, before);
    if (stale) {
        ReloadHeader(header);
        HintBox(StaleStateMessage());
    }
    if (TdxTreeListNode *node = NodeOfHeader(header))
        FillListRow(node, header);
    return confirmed;
}

bool TDocModuleMan::UnauditDocument()
{
    TIoObject *header = FocusedHeader();
    TIntfDbOp *db = DbOp();
    if (!header || !db)
        return false;
    const int before = AuditStatusOf(header);
    if (const QString nothing = NothingToUnauditText(); before == 0 && !nothing.isEmpty()) {
        HintBox(nothing);
        return false;
    }
    CheckBeforeUnaudit(header);
    bool stale = false;
    try {
        db->BeginTrans();
        if (!ClaimAuditStatus(header, before, 0, StateCondition(0, header)) || !StampUnchanged(header)) {
            stale = true;
            RaiseError(StaleStateMessage());
        }
        header->SetValue(kAuditStatus, 0);
        if (!AuditStatusSaved(header) || db->TransactionFailed())
            RaiseError(QStringLiteral("保存数据失败！"));
        // un-audit moves no stock: the stored lines stay posted
        Workspace().ResetAuditInfo(DocNoOf(header));
        if (!db->CommitTrans())
            RaiseError(QStringLiteral("保存数据失败！"));
    } catch (const std::exception &) {
        if (db->InTransaction())
            db->RollbackTrans();
        header->SetValue(kAuditStatus, before);
        if (stale) {
            ReloadHeader(header);
            HintBox(StaleStateMessage());
        }
        return false;
    }
    if (TdxTreeListNode *node = NodeOfHeader(header))
        FillListRow(node, header);
    HintBox(QStringLiteral("反审成功！"));
    return true;
}

// ---- deletion ------------------------------------------------------------------------------------------------------

void TDocModuleMan::ReverseAndDeleteLines(const TIoObject *header, const QString &docNo, const QString &proNo)
{
    TIntfDbOp &db = *DbOp();
    const QList<TDocLineState> stored = StoredLines(docNo);
    if (PostsStock(header) && !stored.isEmpty()) {
        Workspace().BeginStockUpdate();
        struct EndStock {
            shell::TDocumentMan &ws;
            ~EndStock() { ws.EndStockUpdate(); }
        } endStock{Workspace()};
        TDocPostingTarget target{proNo, docNo, QDateTime(), QStringLiteral("删除")};
        for (const TDocLineState &s : stored) {
            TDocChange c;
            c.HasOld = true;
            c.Old = s;
            PostMovements(Workspace(), db, *m_row, target, PlanMovements(c));
        }
    }
    if (!db.ExecSQL(QStringLiteral("DELETE FROM ") + m_row->LineTable() + QStringLiteral(" WHERE ") +
                        m_row->DocNoColumn() + QStringLiteral("=?"),
                    {docNo}))
        RaiseError(QStringLiteral("删除单据明细失败！"));
}

bool TDocModuleMan::DeleteDocument()
{
    if (!DbOp() || !FocusedHeader() || !HeaderTable() || !LineTable())
        return false;
    // a paid document is refused before the question; a payment entered while it is open is seen by the deletion
    if (const TDocResult r = PaidDeleteGuard(FocusedHeader()); !r.IsDone()) {
        HintBox(r.text);
        return false;
    }
    if (AskBox(QStringLiteral("确定删除？")) != mrYes)
        return false;
    const bool ok = RunAsking([this](const TDocAnswers &answers) { return Delete(answers); });
    if (ok)
        HintBox(QStringLiteral("删除成功"));
    return ok;
}

TDocResult TDocModuleMan::Delete(const TDocAnswers &answers)
{
    TIoObject *header = FocusedHeader();
    if (!DbOp() || !header || !HeaderTable() || !LineTable())
        return TDocResult::Refuse();
    try {
        if (const TDocResult r = FrozenGuard(AuditStatusOf(header), true); !r.IsDone())
            return r;
        if (const TDocResult r = PaidDeleteGuard(header); !r.IsDone())
            return r;
        if (const TDocResult r = CheckDelete(header, answers); !r.IsDone())
            return r;
        if (const TDocResult r = PaidAmountQuestion(header, answers); !r.IsDone())
            return r;
    } catch (const EAbort &) {
        return TDocResult::Refuse();
    }
    TdxTreeListNode *node = NodeOfHeader(header);
    const TDocResult r = RunDelete(header, answers);
    if (!r.IsDone()) {
        ResyncTablesAfterFailure();
        if (r.text == StaleStateMessage())
            ReloadHeader(header);
        // a document another clerk deleted is not listed any more
        if (r.text == GoneDocumentMessage())
            RemoveDeletedRow(node);
        return r;
    }
    RemoveDeletedRow(node);
    return r;
}

void TDocModuleMan::RemoveDeletedRow(TdxTreeListNode *node)
{
    // the neighbour takes the focus; the deleted row leaves the list
    m_loading = true;
    TdxTreeListNode *next = node ? (node->nextSibling() ? node->nextSibling() : node->prevSibling()) : nullptr;
    if (node)
        m_docGrid->deleteNode(node);
    m_loading = false;
    HeaderTable()->Reopen();
    LineTable()->Reopen();
    if (next) {
        m_docGrid->setFocusedNode(next);
        next->setSelected(true);
        DocumentNodeChanged(nullptr, next);
    } else {
        if (m_lineGrid)
            m_lineGrid->clearNodes();
        m_focusedDocNo.clear();
        if (OnClear)
            OnClear();
    }
}

std::unique_ptr<TIoDataTable> TDocModuleMan::LockDeletableHeader(const TIoObject *header)
{
    // the stored document decides, not the list's copy: it is locked and read again
    std::unique_ptr<TIoDataTable> storedTable = LockStoredHeader(header->ID);
    TIoObject *stored = storedTable ? storedTable->FirstRecord() : nullptr;
    if (!stored)
        StopCommand(TDocResult::Refuse(GoneDocumentMessage()));
    if (AuditStatusOf(stored) != AuditStatusOf(header) ||
        ChangeStampText(stored->Value(kLastDate)) != ChangeStampText(header->Value(kLastDate)))
        StopCommand(TDocResult::Refuse(StaleStateMessage()));
    if (const TDocResult frozen = FrozenGuard(AuditStatusOf(stored), true); !frozen.IsDone())
        StopCommand(frozen);
    // a payment stored since the guard before the transaction
    if (const TDocResult paid = PaidGuard(stored); !paid.IsDone())
        StopCommand(paid);
    return storedTable;
}

TDocResult TDocModuleMan::RunDelete(TIoObject *header, const TDocAnswers &answers)
{
    TIntfDbOp &db = *DbOp();
    const QString docNo = DocNoOf(header);
    const TDocResult r = RunDocTransaction(
        db,
        [&] {
            const std::unique_ptr<TIoDataTable> storedTable = LockDeletableHeader(header);
            TIoObject *stored = storedTable->FirstRecord();
            // the lines of open payments that name the document go with it; one in approval or approved keeps it
            if (!shell::DropPaymentLinesNaming(db, PaidNumbers(stored), PaidKinds(stored)).isEmpty())
                StopCommand(TDocResult::Refuse(QStringLiteral("此单已参与付款，不允许修改或删除！")));
            const QString proNo = stored->Value(QStringLiteral("PRONO")).toString();
            const bool guarded = Workspace().StockPosting() != nullptr;
            const TBatchStockSnapshot before =
                guarded ? TBatchStockSnapshot::Read(db, proNo, QuantityPlaces()) : TBatchStockSnapshot();
            WriteLog(DeleteLogText(), docNo);
            BeforeDeleteLines(stored);
            ReverseAndDeleteLines(stored, docNo, proNo);
            DeleteExtras(docNo);
            ReleaseNumber(docNo);
            DeleteStoredHeader(header, stored);
            if (guarded)
                if (const TDocResult r = CheckBatchesTakenBelowZero(before, proNo, answers, false); !r.IsDone())
                    StopCommand(r);
        },
        &m_lastSaveError);
    return r.kind == TDocResult::Kind::Failed ? TDocResult::Fail(QStringLiteral("删除失败")) : r;
}

void TDocModuleMan::DeleteStoredHeader(const TIoObject *header, const TIoObject *stored)
{
    // only while the stored row is in the state the document was shown in
    TSqlFilter where{QStringLiteral("ID=?"), {header->ID}};
    if (HasAuditStatus()) {
        where.Sql += QStringLiteral(" AND COALESCE(AUDITSTATUS,0)=?");
        where.Params << AuditStatusOf(stored);
    }
    const TSqlFilter condition = StateCondition(-1, header);
    if (!condition.IsEmpty()) {
        where.Sql += QStringLiteral(" AND (") + condition.Sql + QLatin1Char(')');
        where.Params += condition.Params;
    }
    const int deleted = DbOp()->ExecSQLRows(
        QStringLiteral("DELETE FROM ") + m_row->HeaderTable() + QStringLiteral(" WHERE ") + where.Sql, where.Params);
    if (deleted < 0)
        RaiseError(QStringLiteral("删除单据失败！"));
    if (deleted == 0)
        StopCommand(TDocResult::Refuse(StaleStateMessage()));
}

// ---- states of selected rows and the reconciliation mark ----------------------------------------------------------

bool TDocModuleMan::SetAuditStatusOfSelected(int status)
{
    TIntfDbOp *db = DbOp();
    if (!FocusedHeader() || !db) {
        HintBox(QStringLiteral("请选择一行再进行操作！"));
        return false;
    }
    // maintenance commands: only with the marker file beside the program, whoever asks
    if (!toolkit::IsDebugLogOn()) {
        HintBox(QStringLiteral("您没有此操作的权限！"));
        return false;
    }
    QList<TdxTreeListNode *> rows = m_docGrid->selectedNodes();
    if (rows.isEmpty())
        rows << m_docGrid->focusedNode();
    // the rows' headers with their state and stamp before, to put back in memory when the transaction is rolled back
    struct Before {
        TdxTreeListNode *row;
        int status;
        QVariant stamp;
    };
    QList<Before> changed;
    TIoObject *stale = nullptr;
    const auto rollBack = [&] {
        if (db->InTransaction())
            db->RollbackTrans();
        for (const Before &b : changed) {
            b.row->recordAs<TIoObject>()->SetValue(kAuditStatus, b.status);
            b.row->recordAs<TIoObject>()->SetValue(kLastDate, b.stamp);
        }
        if (stale) {
            ReloadHeader(stale);
            HintBox(StaleStateMessage());
        }
    };
    try {
        db->BeginTrans();
        for (TdxTreeListNode *row : rows) {
            TIoObject *header = row ? row->recordAs<TIoObject>() : nullptr;
            if (!header)
                continue;
            const int before = AuditStatusOf(header);
            changed << Before{row, before, header->Value(kLastDate)};
            if (!ClaimAndWriteAuditStatus(header, before, status)) {
                stale = header;
                RaiseError(StaleStateMessage());
            }
        }
        WriteLog(BatchAuditLogText(status));
        if (db->TransactionFailed() || !db->CommitTrans())
            RaiseError(QStringLiteral("保存数据失败！"));
    } catch (const std::exception &) {
        rollBack();
        return false;
    } catch (const EAbort &) {
        rollBack(); // the check told the user
        return false;
    }
    for (const Before &b : changed)
        FillListRow(b.row, b.row->recordAs<TIoObject>());
    HintBox(QStringLiteral("完成！"));
    return true;
}

bool TDocModuleMan::ClaimAndWriteAuditStatus(TIoObject *header, int before, int status)
{
    // the state column alone, and only while the stored document is the one shown (its state, its content and the
    // module's condition); the claim holds the row for the checks that follow
    if (!ClaimAuditStatus(header, before, status, StateCondition(status == 0 ? 0 : 2, header)) ||
        !StampUnchanged(header))
        return false;
    WriteClaimedAuditStatus(header, status);
    return true;
}

void TDocModuleMan::WriteClaimedAuditStatus(TIoObject *header, int status)
{
    TIntfDbOp *db = DbOp();
    // the checks of 审核 and 反审核, per document
    if (status == 0)
        CheckBeforeUnaudit(header);
    else
        CheckBeforeAudit(header);
    header->SetValue(kAuditStatus, status);
    if (!AuditStatusSaved(header))
        RaiseError(QStringLiteral("保存数据失败！"));
    if (const std::optional<QVariant> stored = StoredStamp(header)) {
        const QVariant next = NextChangeStamp(db, *stored);
        if (db->ExecSQLRows(QStringLiteral("UPDATE ") + m_row->HeaderTable() +
                                QStringLiteral(" SET LASTDATE=? WHERE ID=?"),
                            {next, header->ID}) != 1)
            RaiseError(QStringLiteral("保存数据失败！"));
        header->SetValue(kLastDate, next);
    }
    // no approval step, no stock; back to the original state the history goes
    if (status == 0 && !Workspace().ResetAuditInfo(DocNoOf(header)))
        RaiseError(QStringLiteral("保存数据失败！"));
}

// ---- 全部审核 / 全部返审 ----------------------------------------------------------------------------------

namespace {

// While a run over many documents goes on, the words of a check that refuses one of them are kept for the
// outcome instead of a box per document; a question is answered No (nobody answers for the user).
class TQuietChecks : public TMessagePresenter {
public:
    TQuietChecks() : m_previous(SetMessagePresenter(this)) {}
    ~TQuietChecks() override { SetMessagePresenter(m_previous); }
    TQuietChecks(const TQuietChecks &) = delete;
    TQuietChecks &operator=(const TQuietChecks &) = delete;

    int Message(const TMessageRequest &request) override
    {
        m_last = request.text;
        return request.kind == TMessageKind::Ask ? mrNo : mrOk;
    }
    std::optional<QString> Input(const TMessageRequest &) override { return std::nullopt; }
    std::optional<QString> SelectFile(const TMessageRequest &) override { return std::nullopt; }
    // What the last box said since the last call.
    QString Take() { return std::exchange(m_last, QString()); }

private:
    TMessagePresenter *m_previous;
    QString m_last;
};

} // namespace

TDocModuleMan::TAllStateOutcome TDocModuleMan::ApplyAuditStatusToAll(int status,
                                                                     const std::function<bool(int, int)> &progress)
{
    TAllStateOutcome outcome;
    TIntfDbOp *db = DbOp();
    if (!db || !HasAuditStatus())
        return outcome;
    // the documents as stored now, not as the list was read
    std::unique_ptr<TIoDataTable> table = CreateHeaderTable();
    TSqlFilter where = ListCondition();
    where.Sql += QStringLiteral(" AND COALESCE(AUDITSTATUS,0)<>?");
    where.Params << status;
    TIoObjectArray headers;
    if (!table->Open(where.Sql, where.Params) ||
        !table->GetRecords(where.Sql + m_row->ListOrder(), headers, where.Params))
        RaiseError(QStringLiteral("读取单据失败！"));
    TQuietChecks quiet;
    for (int i = 0; i < headers.size(); ++i) {
        if (progress && !progress(i, int(headers.size()))) {
            outcome.stopped = true;
            break;
        }
        TIoObject *header = headers.at(i);
        if (!header)
            continue;
        const int before = AuditStatusOf(header);
        QString error;
        const TDocResult r = RunDocTransaction(
            *db,
            [&] {
                if (!ClaimAndWriteAuditStatus(header, before, status))
                    StopCommand(TDocResult::Refuse(StaleStateMessage()));
                WriteLog(DocListCommands(m_row->module).AllStateLog(status), DocNoOf(header));
            },
            &error);
        const QString said = quiet.Take();
        if (r.IsDone()) {
            outcome.changed << header->ID;
            continue;
        }
        header->SetValue(kAuditStatus, before);
        const QString why = !r.text.isEmpty() ? r.text : !said.isEmpty() ? said : error;
        outcome.refused << DocNoOf(header) + QStringLiteral("：") + why.trimmed();
    }
    return outcome;
}

bool TDocModuleMan::SetAuditStatusOfAll(int status, const std::function<bool(int, int)> &progress)
{
    const TDocListCommands &commands = DocListCommands(m_row->module);
    const QString right = commands.AllStateRight(status);
    if (right.isEmpty() || !HoldsRight(right)) {
        HintBox(QStringLiteral("您没有此操作的权限！"));
        return false;
    }
    if (AskBox(commands.AllStateQuestion(status)) != mrYes)
        return false;
    const TAllStateOutcome outcome = ApplyAuditStatusToAll(status, progress);
    // the listed documents whose state changed show it
    if (m_docGrid && !outcome.changed.isEmpty()) {
        const QSet<QString> changed(outcome.changed.begin(), outcome.changed.end());
        for (int i = 0; i < m_docGrid->count(); ++i)
            if (auto *header = m_docGrid->item(i)->recordAs<TIoObject>(); header && changed.contains(header->ID))
                ReloadHeader(header);
    }
    QString text = QStringLiteral("完成！");
    if (!outcome.refused.isEmpty())
        text += QStringLiteral("\r\n以下单据未能设置：\r\n") + outcome.refused.join(QStringLiteral("\r\n"));
    HintBox(text);
    return true;
}

// ---- 单一删除 ----------------------------------------------------------------------------------------------

int TDocModuleMan::CountRows(const QString &sql, const QVariantList &params)
{
    auto ds = DbOp()->OpenQuery(sql, params);
    if (!ds)
        RaiseError(QStringLiteral("读取单据失败！"));
    ds->First();
    return ds->IsEmpty() ? 0 : ds->Value(0).toInt();
}

bool TDocModuleMan::DeleteHeaderOnly()
{
    if (!DbOp() || !FocusedHeader())
        return false;
    if (AskBox(QStringLiteral("确定删除？")) != mrYes)
        return false;
    const TDocResult r = DeleteHeaderAlone();
    if (!r.IsDone() && !r.text.isEmpty())
        HintBox(r.text);
    return r.IsDone();
}

TDocResult TDocModuleMan::DeleteHeaderAlone()
{
    TIoObject *header = FocusedHeader();
    TIntfDbOp *db = DbOp();
    if (!db || !header || !HeaderTable() || !LineTable())
        return TDocResult::Refuse();
    // a maintenance command: only with the marker file beside the program, and for a holder of the 删除 right
    const QString right = DocListCommands(m_row->module).SingleDeleteRight();
    if (right.isEmpty() || !toolkit::IsDebugLogOn() || !HoldsRight(right))
        return TDocResult::Refuse(QStringLiteral("您没有此操作的权限！"));
    const QString docNo = DocNoOf(header);
    const TDocResult r = RunDocTransaction(
        *db,
        [&] {
            const std::unique_ptr<TIoDataTable> storedTable = LockDeletableHeader(header);
            TIoObject *stored = storedTable->FirstRecord();
            // nothing that names the number may be left behind: its lines, its extras (fees), payment lines
            const QString byNumber = QStringLiteral(" WHERE ") + m_row->DocNoColumn() + QStringLiteral("=?");
            bool leaves =
                CountRows(QStringLiteral("SELECT COUNT(*) FROM ") + m_row->LineTable() + byNumber, {docNo}) > 0;
            if (!leaves && m_row->extraTable[0])
                leaves = CountRows(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(m_row->extraTable) +
                                       byNumber,
                                   {docNo}) > 0;
            for (const QString &number : PaidNumbers(stored))
                leaves = leaves || IsPaid(number);
            if (leaves)
                StopCommand(TDocResult::Refuse(QStringLiteral("单据存在明细，不允许单一删除！")));
            // the module's rules of a deletion (a paired document's header)
            if (const TDocResult own = CheckDelete(stored, {}); !own.IsDone())
                StopCommand(TDocResult::Refuse(own.text));
            WriteLog(QStringLiteral("单一删除单据"), docNo);
            DeleteStoredHeader(header, stored);
        },
        &m_lastSaveError);
    if (!r.IsDone()) {
        ResyncTablesAfterFailure();
        if (r.text == StaleStateMessage())
            ReloadHeader(header);
        return r.kind == TDocResult::Kind::Failed ? TDocResult::Fail(QStringLiteral("删除失败！")) : r;
    }
    RemoveDeletedRow(NodeOfHeader(header));
    return r;
}

QString TDocModuleMan::BatchAuditLogText(int status) const
{
    return status == 0 ? QStringLiteral("清除审核") : QStringLiteral("批量审核");
}

bool TDocModuleMan::SetReconciled(bool reconciled)
{
    TIoObject *header = FocusedHeader();
    if (!header || !DbOp())
        return false;
    // the rights of the list's 标记对账 and 取消对账, whatever path asks
    if (!HoldsRight(reconciled ? QStringLiteral("2592") : QStringLiteral("2593"))) {
        HintBox(QStringLiteral("您没有此操作的权限！"));
        return false;
    }
    bool ok = false;
    try {
        // the mark alone, not the whole row the list holds
        ok = DbOp()->ExecSQLRows(QStringLiteral("UPDATE ") + m_row->HeaderTable() +
                                     QStringLiteral(" SET DZFLAG=? WHERE ID=?"),
                                 {reconciled ? 1 : 0, header->ID}) == 1;
    } catch (const EDatabaseError &) {
        ok = false;
    }
    if (ok)
        header->SetReconciled(reconciled);
    HintBox(ok ? QStringLiteral("设置成功！") : QStringLiteral("设置失败！"));
    return ok;
}

// ---- guards --------------------------------------------------------------------------------------------------------

TDocResult TDocModuleMan::ReconciledGuard(const TIoObject *header) const
{
    if (!header)
        return TDocResult::Refuse(QStringLiteral("请先选中一张单据！"));
    if (HoldsRight(QStringLiteral("CW-03")) && header->IsReconciled())
        return TDocResult::Refuse(QStringLiteral("已对账不允许修改！"));
    return TDocResult::Ok();
}

TDocResult TDocModuleMan::StoredReconciledGuard(TIoObject *header)
{
    if (header && DbOp() && !header->ID.isEmpty()) {
        auto ds = DbOp()->OpenQuery(
            QStringLiteral("SELECT DZFLAG FROM ") + m_row->HeaderTable() + QStringLiteral(" WHERE ID=?"), {header->ID});
        if (!ds)
            RaiseError(QStringLiteral("读取对账标志失败！"));
        if (ds->RecordCount() > 0)
            header->DZFlagValue = ds->Value(QStringLiteral("DZFLAG")).toInt();
    }
    return ReconciledGuard(header);
}

void TDocModuleMan::CheckReconciledGuard()
{
    if (const TDocResult r = ReconciledGuard(FocusedHeader()); !r.IsDone()) {
        HintBox(r.text);
        Abort();
    }
}

void TDocModuleMan::CheckAlterGuards()
{
    TIoObject *header = FocusedHeader();
    const TDocResult r = header ? CheckAlter(header) : ReconciledGuard(nullptr);
    if (r.IsDone())
        return;
    if (!r.text.isEmpty())
        HintBox(r.text);
    Abort();
}

bool TDocModuleMan::IsPaid(const QString &docNo)
{
    TIntfDbOp *db = DbOp();
    return db && shell::PaymentLinesName(*db, docNo);
}

QStringList TDocModuleMan::PaidNumbers(const TIoObject *header) const
{
    return {DocNoOf(header)};
}

TDocResult TDocModuleMan::PaidGuard(const TIoObject *header)
{
    if (!header || !HoldsRight(QStringLiteral("2594")))
        return TDocResult::Ok();
    for (const QString &number : PaidNumbers(header))
        if (IsPaid(number))
            return TDocResult::Refuse(QStringLiteral("此单已参与付款，不允许修改或删除！"));
    return TDocResult::Ok();
}

TDocResult TDocModuleMan::PaidDeleteGuard(const TIoObject *header)
{
    if (const TDocResult r = PaidGuard(header); !r.IsDone())
        return r;
    // a payment in approval or approved keeps the document, whoever asks
    if (header && !shell::ApprovedPaymentNaming(*DbOp(), PaidNumbers(header), PaidKinds(header)).isEmpty())
        return TDocResult::Refuse(QStringLiteral("此单已参与付款，不允许修改或删除！"));
    return TDocResult::Ok();
}

QString TDocModuleMan::FrozenText(bool deleting) const
{
    return deleting ? QStringLiteral("单据参与审核不能删除！") : QStringLiteral("单据参与审核不能修改！");
}

TDocResult TDocModuleMan::FrozenGuard(int status, bool deleting) const
{
    if (status == 2 || (status == 1 && (deleting || !AltersInApproval())))
        return TDocResult::Refuse(FrozenText(deleting));
    return TDocResult::Ok();
}

TDocResult TDocModuleMan::PaidAmountQuestion(const TIoObject *header, const TDocAnswers &answers)
{
    if (!header || header->ID.isEmpty() || !HeaderKeepsPaidAmount())
        return TDocResult::Ok();
    // documents finance pays keep the amount paid on the header (PAIDMONEY); the amount as finance stored it last
    // (a module whose PAIDMONEY means something else, such as a lease's deposit, says so)
    bool named = false;
    if (m_headerTable && m_headerTable->FieldType(QStringLiteral("PAIDMONEY")) != 0)
        named = DbOp()
                    ->QueryValue(QStringLiteral("SELECT PAIDMONEY FROM ") + m_row->HeaderTable() +
                                     QStringLiteral(" WHERE ID=?"),
                                 {header->ID})
                    .toDouble() > 0;
    // payment lines that name it go with it: asked about too while their amounts have not been written back
    for (const QString &number : PaidNumbers(header))
        named = named || IsPaid(number);
    if (named)
        return AskOnce(answers, QStringLiteral("paid-delete"), QStringLiteral("此单有做付款,是否继续？"));
    return TDocResult::Ok();
}

void TDocModuleMan::CheckPaidGuard()
{
    if (const TDocResult r = PaidGuard(FocusedHeader()); !r.IsDone()) {
        HintBox(r.text);
        Abort();
    }
}

} // namespace senvara::document
