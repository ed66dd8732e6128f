/*
 * Carries the requests of the ledger's windows to the database. Loads go through one cached table
 * object per kind, whose records the lists show; changes pass a check of the user's right and then
 * go to the store functions, whose outcome Told reports. An edit runs from EditRecord through the
 * installed dialog, which calls back into SaveRecord, and only then reaches the listed record.
 * Without a database the loads and look-ups give empty results and the changes return false.
 */
#include "lease/machinery/JXMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoTable.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/RightsControl.h"
#include "lease/machinery/JXStore.h"
#include "lease/machinery/JXTables.h"
#include "platform/core/MessageBoxes.h"
#include "platform/data/DataSet.h"
#include "shell/DocumentMan.h"

using namespace senvara::db;
using senvara::platform::HintBox;

namespace senvara::machinery {

TJXMan::TJXMan(shell::TDocumentMan &workspace) : TWorkspaceManager(workspace) {}

TJXMan::~TJXMan() = default;

void TJXMan::EnsureTables()
{
    if (DbOp())
        EnsureMachineryTables(*DbOp());
}

TIntfDbOp *TJXMan::DbOp() const
{
    return Workspace().DbOp();
}

TAdoDataTable *TJXMan::Table(TJXKind kind)
{
    std::unique_ptr<TAdoDataTable> &table = m_tables[kind];
    // A table made for another database operation is replaced, which destroys the old object;
    // records obtained from it must not be used afterwards.
    if (!table || table->GetDbOp() != DbOp())
        table = NewJXTable(kind, DbOp());
    return table.get();
}

TJXInfoTable *TJXMan::InfoTable()
{
    return static_cast<TJXInfoTable *>(Table(TJXKind::Machine));
}

namespace {

// Reads the table afresh: the records of the last load are freed (the lists that showed them were emptied first).
QList<TIoObject *> Reload(TAdoDataTable &table, const QString &where, const QVariantList &params)
{
    table.Close();
    table.ClearCache();
    QList<TIoObject *> records;
    // Raised so that an empty list means "no rows" and not "could not be read".
    if (!table.Open(where, params))
        throw EDatabaseError(QStringLiteral("数据库未连接"));
    for (table.First(); !table.Eof(); table.Next())
        if (TIoObject *record = table.CurrentRecord())
            records << record;
    return records;
}

} // namespace

QList<TJXInfo *> TJXMan::LoadMachines()
{
    QList<TJXInfo *> machines;
    if (!DbOp())
        return machines;
    EnsureMachineryTables(*DbOp());
    // Rows with the same SEQ are ordered by REGDATE and then by NUM, which keeps the list steady
    // between loads.
    for (TIoObject *record : Reload(*InfoTable(), QStringLiteral("ORDER BY SEQ, REGDATE, NUM"), {}))
        if (auto *machine = qobject_cast<TJXInfo *>(record))
            machines << machine;
    return machines;
}

QList<TIoObject *> TJXMan::LoadRecords(TJXKind kind, const QString &machineNumber)
{
    if (!DbOp() || kind == TJXKind::Machine)
        return {};
    EnsureMachineryTables(*DbOp());
    // The machine number is bound to the placeholder, not joined into the text, so quotes in it do
    // no harm. ID settles the order of equal positions.
    return Reload(*Table(kind), QStringLiteral("JXNO=? ORDER BY SEQ, ID"), {machineNumber});
}

QString TJXMan::GetProjectName(const QString &proNo)
{
    return GetProjectNames({proNo}).value(proNo);
}

QHash<QString, QString> TJXMan::GetProjectNames(const QStringList &proNos)
{
    return DbOp() ? ProjectNames(*DbOp(), proNos) : QHash<QString, QString>();
}

TIoObject *TJXMan::NewRecord(TJXKind kind, int seq, const QString &machineNumber)
{
    TIoObject *record = Table(kind)->NewRecord(NewObjectID());
    record->SetValue(QStringLiteral("Seq"), seq);
    if (kind != TJXKind::Machine)
        record->SetValue(QStringLiteral("JXNo"), machineNumber);
    return record;
}

bool TJXMan::EditRecord(TJXKind kind, TIoObject &record, bool isNew)
{
    const TJXKindRow &row = JXKindRow(kind);
    // Every way out without a stored record passes here. A new record was cached by its table in
    // NewRecord and would linger there; an existing one is left as it was.
    const auto drop = [&] {
        if (isNew && record.Owner())
            record.Owner()->Uncache(&record);
        return false;
    };
    if (!RunDialog)
        return drop();
    // a user who may not make the change is told before typing it
    if (!CheckRight(isNew ? row.rightAdd : row.rightAlter))
        return drop();
    // the dialog works on a copy: the listed record takes only what was stored
    std::unique_ptr<TIoObject> work = record.Clone();
    // The nullptr for a new record matters beyond the dialog: SaveRecord takes it as the sign of
    // an addition and picks the right and the store rule by it.
    if (!work || !RunDialog(*this, kind, *work, isNew ? nullptr : &record))
        return drop();
    record.CopyFrom(*work);
    return true;
}

bool TJXMan::SaveRecord(TJXKind kind, TIoObject &record, const TIoObject *opened)
{
    const bool isNew = opened == nullptr;
    const TJXKindRow &row = JXKindRow(kind);
    if (!DbOp())
        return false;
    // Checked here as well as in EditRecord, because this is the step that writes and the dialog
    // calls it directly.
    if (!CheckRight(isNew ? row.rightAdd : row.rightAlter))
        return false;
    return Told(StoreJXRecord(*DbOp(), kind, record, opened));
}

bool TJXMan::Told(const TJXWrite &written)
{
    // The refusal goes before the failure when both are set. With neither set the user has been
    // told already, so only false is returned.
    if (!written.Ok && !(written.Refusal.isEmpty() && written.Failure.isEmpty()))
        HintBox(written.Refusal.isEmpty() ? written.Failure : written.Refusal);
    return written.Ok;
}

bool TJXMan::DeleteMachine(const QString &machineId, const db::TIoObject *shown)
{
    if (!DbOp())
        return false;
    if (!CheckRight(kJXRightDeleteMachine))
        return false;
    return Told(RemoveMachine(*DbOp(), machineId, shown));
}

bool TJXMan::DeleteRecord(TJXKind kind, const QString &id, const db::TIoObject *shown)
{
    if (!DbOp())
        return false;
    if (!CheckRight(JXKindRow(kind).rightDelete))
        return false;
    return Told(RemoveJXRecord(*DbOp(), kind, id, shown));
}

bool TJXMan::HoldsRight(const char *code) const
{
    const organisation::TSysUser *user = Workspace().LoggedInUser();
    // With nobody logged in no right is held, so every change is refused.
    return user && organisation::IsRightHeld(user->Permission, QString::fromLatin1(code));
}

bool TJXMan::CheckRight(const char *code) const
{
    if (HoldsRight(code))
        return true;
    HintBox(QStringLiteral("没有此功能的权限！"));
    return false;
}

QString TJXMan::ProposeMachineNumber()
{
    return DbOp() ? ProposedMachineNumber(*DbOp()) : QString();
}

bool TJXMan::MachineNumberTaken(const QString &number)
{
    // The qualification is needed: inside the class the plain name would find this member and not
    // the store's function.
    return DbOp() && machinery::MachineNumberTaken(*DbOp(), number);
}

bool TJXMan::PickProject(QString &proNo, QString &name)
{
    // A number of blanks alone counts as nothing chosen; otherwise " P01 " is handed on as "P01".
    if (!Workspace().PickProject(proNo, name) || proNo.trimmed().isEmpty())
        return false;
    proNo = proNo.trimmed();
    return true;
}

// The caller owns the result and must expect nullptr when there is no database; the two summaries
// below behave the same way.
std::unique_ptr<platform::TDataSet> TJXMan::StoredValues(TJXKind kind, const QString &column)
{
    return DbOp() ? StoredJXValues(*DbOp(), kind, column) : nullptr;
}

std::unique_ptr<platform::TDataSet> TJXMan::UsageSummary(const TJXUsageSearch &search)
{
    return DbOp() ? ReadUsageSummary(*DbOp(), search) : nullptr;
}

std::unique_ptr<platform::TDataSet> TJXMan::QuantitySummary(const QString &name)
{
    return DbOp() ? ReadQuantitySummary(*DbOp(), name) : nullptr;
}

} // namespace senvara::machinery
