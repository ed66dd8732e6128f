/*
 * Starts the application in process on a test database and works its document managers without
 * showing a form. The constructor builds in a fixed order: database, movement kinds, start-up,
 * window, workspace, tables, master data, first project; a failed step leaves an error text and
 * ready() false. Open then binds the three managers to in-memory grids, and the document helpers
 * fill those grids, set the edit status and call the managers. Header values reach a manager
 * through m_fill, which the OnExchange handler runs during a save. Stock is read back with plain
 * SQL, so tests compare stored quantities rather than grid contents.
 */
#include "TransferFixture.h"

#include "DB/Engine/IoObject.h"
#include "DB/Engine/Transaction.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/core/AppDir.h"
#include "platform/core/UiGuard.h"
#include "shell/ShellTestSupport.h"
#include "ledger/LedgerModule.h"
#include "ledger/LedgerTables.h"
#include "ledger/MovementKinds.h"
#include "stock/transfer/LossTable.h"
#include "stock/transfer/TransferModule.h"
#include "support/MasterData.h"

using namespace senvara;
using namespace senvara::db;
using namespace senvara::document;
using namespace senvara::platform;
using namespace senvara::shell;
using namespace senvara::transfer;

namespace transfertest {

namespace {

// The name is the key of the test's movement kind: Opening looks the kind up by it and the
// destructor unregisters it by it.
const QString kOpeningKind = QStringLiteral("测试期初");

// Describes the test stock table to the ledger. The Reader's SELECT has to yield the same values
// that Opening posts as a movement, because both describe one document.
ledger::TMovementKind OpeningKind()
{
    ledger::TMovementKind k;
    k.Name = kOpeningKind;
    k.Order = ledger::kind_order::StockIn;
    k.Tables = {QStringLiteral("tbTransferTestStock")};
    k.Direction = TStockDirection::Add;
    // The table has no user, kind or remark columns, so the SELECT supplies constants for them.
    // The user constant equals the OpUser set in Opening, and DOCDATE is renamed to OPDATE.
    k.Reader = [](const TSqlDialect &) {
        return QStringLiteral("SELECT PRONO, LIBNO, RESID, BATCHNO, QUANTITY, PRICE, DOCDATE AS OPDATE, RECNO, "
                              "'' AS RECKIND, '测试员' AS OPUSER, '' AS REMARK FROM tbTransferTestStock");
    };
    return k;
}

// A function-local static runs its initialiser once per process, so a second TransferEnv in the
// same test program does not register the two modules again. The opening kind is handled
// differently: each environment registers it and its destructor removes it.
void RegisterOnce()
{
    static const bool done = [] {
        ledger::RegisterModule();
        transfer::RegisterModule();
        return true;
    }();
    (void)done;
}

} // namespace

TransferEnv::TransferEnv(testenv::Backend backend) : m_db(backend)
{
    // Returning early still leaves a fully constructed object, so the destructor will run. Callers
    // must check ready() before using Db() or the managers, which dereference pointers that are
    // still null here.
    if (!m_db.ok()) {
        m_error = m_db.error();
        return;
    }
    SetAppDir(m_dir.path());
    RegisterOnce();
    // Registered before start-up and before the first Opening, which dereferences the result of
    // FindMovementKind without a check.
    ledger::RegisterMovementKind(OpeningKind());
    m_builder = std::make_unique<TAppBuilder>();
    if (!shelltest::StartAsAdministrator(*m_builder, m_db)) {
        m_error = QStringLiteral("start-up failed");
        return;
    }
    m_window = std::make_unique<TMainForm>(m_builder.get());
    m_window->SetBuilder(m_builder.get());
    // The workspace pointer is borrowed from the builder and becomes invalid once the destructor
    // resets the builder.
    m_ws = m_builder->Workspace();
    if (!m_ws) {
        m_error = QStringLiteral("no workspace");
        return;
    }
    TIntfDbOp &db = Db();
    ledger::EnsureLedgerSchema(db);
    TIoTable::Create<TAllocationTable>(&db)->EnsureSchema();
    TIoTable::Create<TAllocationDetailTable>(&db)->EnsureSchema();
    TIoTable::Create<TLossTable>(&db)->EnsureSchema();
    TIoTable::Create<TLossDetailTable>(&db)->EnsureSchema();
    // The date column type is taken from the dialect because the environment can be built on
    // different backends; the other column types are written out as they are.
    const QString dateType = db.Dialect().ColumnType(ckDateTime, 0);
    db.ExecSQL(QStringLiteral("CREATE TABLE tbTransferTestStock (RECNO VARCHAR(50), PRONO VARCHAR(50), LIBNO "
                              "VARCHAR(50), RESID VARCHAR(16), BATCHNO VARCHAR(50), QUANTITY DOUBLE PRECISION, PRICE "
                              "DOUBLE PRECISION, DOCDATE ") +
                   dateType + QStringLiteral(")"),
               true);
    auto projects = TIoTable::Create<organisation::TProjectInfoTable>(&db);
    projects->Open();
    // The prefix goes into RecNo and shows up at the start of document numbers: with P1 open, a
    // new transfer-out number begins with A1DBOUT and a loss number with A1SH.
    const struct {
        const char *no, *name, *prefix, *lib;
    } rows[] = {{"P1", "一号工程", "A1", "L1"}, {"P2", "二号工程", "B1", "L3"}};
    for (const auto &r : rows) {
        auto *p = projects->NewRecordAs<organisation::TProjectInfo>();
        p->ProNo = QString::fromLatin1(r.no);
        // The names are Chinese literals and need UTF-8 decoding; the codes beside them are plain
        // ASCII, for which Latin-1 is enough.
        p->Name = QString::fromUtf8(r.name);
        p->RecNo = QString::fromLatin1(r.prefix);
        p->LibNo = QString::fromLatin1(r.lib);
        p->ParentID = QStringLiteral("-1");
        p->Save();
    }
    // Materials and depots are stored before any test posts stock. L2 belongs to neither project
    // row, which leaves a depot beside the projects' own L1 and L3.
    testenv::StoreMaterials(db, {QStringLiteral("M000000001"), QStringLiteral("M000000002")});
    testenv::StoreDepots(db, {QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("L3")});
    SetRights(QStringLiteral("290;291;292;293;294;296;2961;300;301;302;303;304;306;3061;320;321;322;323;324;"
                             "326;3261;"));
    // Set before Open on purpose of order: ready() covers the set-up down to here, while a failure
    // inside Open is reported as a fatal test failure and not through error().
    m_ready = true;
    Open(QStringLiteral("P1"));
}

TransferEnv::~TransferEnv()
{
    // The window was built with a raw pointer to the builder, so it goes first. The kind and the
    // application directory are process-wide and are put back last, so that the next environment
    // starts from the same state.
    m_grids.clear();
    m_window.reset();
    m_builder.reset();
    ledger::UnregisterMovementKind(kOpeningKind);
    SetAppDir(QString());
}

TIntfDbOp &TransferEnv::Db() const
{
    return *m_builder->DbOp();
}

// The rights text is held by two user objects, the builder's and the workspace's, and both are
// written so that a check against either sees the same rights.
void TransferEnv::SetRights(const QString &rights)
{
    m_builder->User()->Permission = rights;
    if (m_ws && m_ws->LoggedInUser())
        m_ws->LoggedInUser()->Permission = rights;
}

// The ASSERT macros return from this function only, so a caller carries on after a failure here.
// Switching projects binds the three managers to the fixture's grids again; a form that is to
// drive one must be given it after this call.
void TransferEnv::Open(const QString &proNo)
{
    auto projects =
        TIoTable::Create<organisation::TProjectInfoTable>(&Db(), QStringLiteral("PRONO=?"), QVariantList{proNo});
    projects->Open();
    auto *p = qobject_cast<organisation::TProjectInfo *>(projects->FirstRecord());
    ASSERT_NE(p, nullptr) << proNo.toStdString();
    // Queued before OpenProject so that a question raised while switching finds its answer. The
    // Clear afterwards keeps messages of the switch out of later LastMessageIs checks.
    Messages().QueueButton(mrYes);
    ASSERT_TRUE(m_ws->OpenProject(TOpenRequester::Workspace, p));
    Messages().Clear();
    for (TDocModuleMan *man : {static_cast<TDocModuleMan *>(&Out()), static_cast<TDocModuleMan *>(&In()),
                               static_cast<TDocModuleMan *>(&Loss())}) {
        // Binding comes before loading, since LoadDocuments fills the grid that is bound at that
        // moment.
        Bind(*man);
        man->OpenDocumentTable();
        man->OpenDetailTable();
        man->LoadDocuments();
    }
}

// Inserts the document row and posts its movement in one transaction, so the source table and the
// stock totals cannot drift apart when one half fails.
void TransferEnv::Opening(const QString &proNo, const QString &libNo, const QString &resId, const QString &batchNo,
                          double qty, double price)
{
    // The serial is padded to three digits: the first call gives QC001, the twelfth QC012. It
    // counts per environment.
    const QString recNo = QStringLiteral("QC%1").arg(++m_openingSerial, 3, 10, QLatin1Char('0'));
    // Fixed at 1 December, before the default dates of the test documents (10 and 11 December), so
    // the stock is there before it is moved.
    const QDateTime date(QDate(2026, 12, 1), QTime(0, 0));
    TIntfDbOp &db = Db();
    const bool ok = RunInTransaction(db, [&] {
        db.ExecSQL(QStringLiteral("INSERT INTO tbTransferTestStock (RECNO,PRONO,LIBNO,RESID,BATCHNO,QUANTITY,PRICE,"
                                  "DOCDATE) VALUES (?,?,?,?,?,?,?,?)"),
                   {recNo, proNo, libNo, resId, batchNo, qty, price, TIntfDbOp::DateTimeParam(date)});
        ledger::TMovement m;
        m.ProNo = proNo;
        m.LibNo = libNo;
        m.ResID = resId;
        m.BatchNo = batchNo;
        m.Quantity = qty;
        m.Price = price;
        m.OpDate = date;
        m.RecNo = recNo;
        m.OpUser = QStringLiteral("测试员");
        return ledger::PostMovement(db, *ledger::FindMovementKind(kOpeningKind), m);
    });
    ASSERT_TRUE(ok);
}

TAllocationMatMan &TransferEnv::Out()
{
    return *qobject_cast<TAllocationMatMan *>(m_ws->Manager(TManagerId::AllocationOut));
}

TAllocationMatMan &TransferEnv::In()
{
    return *qobject_cast<TAllocationMatMan *>(m_ws->Manager(TManagerId::AllocationIn));
}

TLossMatMan &TransferEnv::Loss()
{
    return *qobject_cast<TLossMatMan *>(m_ws->Manager(TManagerId::LossMat));
}

// Creates a manager's grid pair on first use and reuses it later, so the pointers handed to the
// manager stay the same. The handlers are replaced on each call, which drops those set by an
// earlier owner such as a form.
void TransferEnv::Bind(TDocModuleMan &man)
{
    auto &g = m_grids[&man];
    if (!g) {
        g = std::make_unique<Grids>();
        for (int i = 0; i < 16; ++i) {
            g->list.addColumn(QStringLiteral("c%1").arg(i));
            g->lines.addColumn(QStringLiteral("c%1").arg(i));
        }
    }
    man.BindDocumentGrid(&g->list);
    man.BindDetailGrid(&g->lines);
    man.OnBeforeDocumentChange = nullptr;
    man.OnPickerDocked = nullptr;
    man.OnClear = nullptr;
    // Stands in for a form's exchange. Direction 0 lets m_fill write the header, and does nothing
    // while no save has set it; direction 1 loads the lines of the document the header names.
    man.OnExchange = [this, &man](int direction, TIoObject *header) {
        if (direction == 0 && m_fill)
            m_fill(header);
        if (direction == 1)
            man.LoadLines(header->Value(man.Module().DocNoColumn()).toString());
        return true;
    };
}

// Replaces the rows of the line grid; the manager must have been bound before. With keepIds,
// identifiers carry over by position: three stored lines replaced by two keep the first two
// identifiers, and with four new lines the fourth gets none.
void TransferEnv::FillLines(TDocModuleMan &man, const QList<Line> &lines, bool keepIds)
{
    TdxTreeList &grid = m_grids[&man]->lines;
    const TDocLineColumns &c = man.LineColumns();
    // Collected before clearNodes, which removes the rows that hold them.
    QStringList ids;
    for (int i = 0; i < grid.count(); ++i)
        ids << grid.item(i)->text(c.LineID);
    grid.clearNodes();
    for (int i = 0; i < lines.size(); ++i) {
        const Line &l = lines[i];
        TdxTreeListNode *n = grid.add();
        n->setValue(c.Seq, i + 1);
        n->setValue(c.ResID, l.resId);
        n->setValue(c.ResNo, l.resId);
        n->setValue(c.Name, QString(QStringLiteral("材料") + l.resId));
        n->setValue(c.LibNo, l.libNo);
        n->setValue(c.BatchNo, l.batchNo);
        n->setValue(c.Qty, l.qty);
        n->setValue(c.Price, l.price);
        if (keepIds && i < ids.size())
            n->setValue(c.LineID, ids[i]);
    }
}

// Takes a number first and returns an empty string if none is given. The status is set before the
// lines are filled and reset to esNone after the save, whether or not it succeeded.
QString TransferEnv::SaveNew(TDocModuleMan &man, const std::function<void(TIoObject *)> &fill, const QList<Line> &lines)
{
    QString number;
    if (!man.NewDocumentNumber(number))
        return {};
    man.SetEditStatus(esAdd);
    FillLines(man, lines, false);
    // Captures local variables by reference, so it is valid only during this call and is cleared
    // right after SaveDocument.
    m_fill = [&](TIoObject *header) {
        header->SetValue(man.Module().DocNoColumn(), number);
        fill(header);
    };
    const bool ok = man.SaveDocument(esAdd);
    m_fill = nullptr;
    man.SetEditStatus(esNone);
    return ok ? number : QString();
}

QString TransferEnv::NewTransfer(const QString &toProNo, const QString &toLibNo, const QList<Line> &lines,
                                 const QDate &date)
{
    return SaveNew(
        Out(),
        [&](TIoObject *record) {
            auto *h = qobject_cast<TAllocation *>(record);
            h->RecName = QStringLiteral("调拨");
            h->Handled = QStringLiteral("测试员");
            h->AllocationDate = date.startOfDay();
            h->Kind = int(TTransferKind::ProjectToProject);
            // Reads the header's own project, so ProNo must already be set when the exchange runs.
            // The sending depot comes from the first line alone.
            h->OutProjectNo = h->ProNo;
            h->InProjectNo = toProNo;
            h->OutLibNo = lines.isEmpty() ? QString() : lines.first().libNo;
            h->InLibNo = toLibNo;
        },
        lines);
}

QString TransferEnv::NewStandaloneIn(const QList<Line> &lines, const QDate &date)
{
    return SaveNew(
        In(),
        [&](TIoObject *record) {
            auto *h = qobject_cast<TAllocation *>(record);
            h->RecName = QStringLiteral("调入");
            h->Handled = QStringLiteral("测试员");
            h->AllocationDate = date.startOfDay();
            h->Kind = int(TTransferKind::ProjectToProject);
            h->InLibNo = lines.isEmpty() ? QString() : lines.first().libNo;
        },
        lines);
}

QString TransferEnv::NewLoss(const QList<Line> &lines, const QDate &date)
{
    return SaveNew(
        Loss(),
        [&](TIoObject *record) {
            auto *h = qobject_cast<TLoss *>(record);
            h->RecName = QStringLiteral("损耗");
            h->Handled = QStringLiteral("测试员");
            h->LossDate = date.startOfDay();
        },
        lines);
}

// Reloads the tables first so that documents saved since the last load are found. True means that
// the manager itself reports the document as focused, not merely that a row matched.
bool TransferEnv::Focus(TDocModuleMan &man, const QString &docNo)
{
    man.OpenDocumentTable();
    man.OpenDetailTable();
    man.LoadDocuments();
    TdxTreeList &list = m_grids[&man]->list;
    // Without this, a row focused by the load would stay current when the number is not found.
    list.setFocusedNode(nullptr);
    for (int i = 0; i < list.count(); ++i) {
        auto *record = qobject_cast<TIoObject *>(list.item(i)->record());
        if (record && record->Value(man.Module().DocNoColumn()).toString() == docNo) {
            list.setFocusedNode(list.item(i));
            return man.FocusedDocNo() == docNo;
        }
    }
    return false;
}

// Focus has to come first, because the save works on the focused document and FillLines takes the
// line identifiers from the grid as it stands. EAbort counts as a refusal, and the fill and status
// are reset on that path too.
bool TransferEnv::Alter(TDocModuleMan &man, const QString &docNo, const QList<Line> &lines)
{
    if (!Focus(man, docNo))
        return false;
    man.SetEditStatus(esAlter);
    FillLines(man, lines, true);
    // An empty fill leaves the header values as they are; only the lines change.
    m_fill = [](TIoObject *) {};
    bool ok = false;
    try {
        ok = man.SaveDocument(esAlter);
    } catch (const EAbort &) {
        ok = false;
    }
    m_fill = nullptr;
    man.SetEditStatus(esNone);
    return ok;
}

bool TransferEnv::Answer(const QString &inNo, TReceiveAnswer answer)
{
    if (!Focus(In(), inNo))
        return false;
    // Replaces the receive dialog with a fixed answer for this one call.
    In().AskReceive = [answer] { return answer; };
    const bool ok = In().ConfirmReceipt();
    In().AskReceive = nullptr;
    return ok;
}

bool TransferEnv::Delete(TDocModuleMan &man, const QString &docNo, const QList<int> &answers)
{
    if (!Focus(man, docNo))
        return false;
    // Answers are queued in the order the questions come: the deletion prompt first, then those
    // the caller expects. They are queued after Focus, so a missing document leaves none behind.
    Messages().QueueButton(mrYes);
    for (int a : answers)
        Messages().QueueButton(a);
    try {
        return man.DeleteDocument();
    } catch (const EAbort &) {
        return false;
    }
}

bool TransferEnv::Audit(TDocModuleMan &man, const QString &docNo)
{
    if (!Focus(man, docNo))
        return false;
    try {
        return man.AuditDocument();
    } catch (const EAbort &) {
        return false;
    }
}

bool TransferEnv::Unaudit(TDocModuleMan &man, const QString &docNo)
{
    if (!Focus(man, docNo))
        return false;
    try {
        return man.UnauditDocument();
    } catch (const EAbort &) {
        return false;
    }
}

// COALESCE turns the NULL sum of no rows into 0, so a batch that was never stocked and one that is
// used up both read as 0.
double TransferEnv::BatchQty(const QString &proNo, const QString &libNo, const QString &resId, const QString &batchNo)
{
    return Value(QStringLiteral("SELECT COALESCE(SUM(QUANTITY),0) FROM tbBatchStock WHERE PRONO=? AND LIBNO=? AND "
                                "RESID=? AND BATCHNO=?"),
                 {proNo, libNo, resId, batchNo})
        .toDouble();
}

// Has no project condition: the result is the depot's total over all projects.
double TransferEnv::DepotQty(const QString &libNo, const QString &resId)
{
    return Value(QStringLiteral("SELECT COALESCE(SUM(QUANTITY),0) FROM tbStock WHERE LIBNO=? AND RESID=?"),
                 {libNo, resId})
        .toDouble();
}

double TransferEnv::ProjectQty(const QString &proNo, const QString &libNo, const QString &resId)
{
    return Value(QStringLiteral("SELECT COALESCE(SUM(QUANTITY),0) FROM tbProStock WHERE PRONO=? AND LIBNO=? AND "
                                "RESID=?"),
                 {proNo, libNo, resId})
        .toDouble();
}

QVariant TransferEnv::Value(const QString &sql, const QVariantList &params)
{
    return Db().QueryValue(sql, params);
}

// Follows the link stored on the in-document's own row. The result is empty when no in-document
// names this number.
QString TransferEnv::InOf(const QString &outNo)
{
    return Value(QStringLiteral("SELECT ALLOCATIONNO FROM tbAllocation WHERE RECKIND=2 AND RELATIONNO=?"), {outNo})
        .toString();
}

// Compares the whole text, and is false when nothing has been shown since the last Clear.
bool TransferEnv::LastMessageIs(const QString &text)
{
    return !Messages().Messages().isEmpty() && Messages().Last().text() == text;
}

} // namespace transfertest
