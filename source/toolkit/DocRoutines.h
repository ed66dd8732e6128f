#pragma once
// Routines shared by the document forms, their managers and the shell: the server's date, the program's date
// formats, audit entries and audit-state names, the approval history as text, the maintenance marker, this
// computer's name and address, running programs, the units list, checks of material identifiers, full-width
// text and an ordering of values.
#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

namespace senvara::platform {
class TDataSet;
class TdxTreeList;
} // namespace senvara::platform
namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::toolkit {

// ---- server date ---------------------------------------------------------------------------------------------
// The server's date as "yyyyMMdd" (document and batch numbers); the local date without a database operation.
QString GetServerDateStamp(db::TIntfDbOp *dbOp);
inline void GetServerDateStamp(db::TIntfDbOp *dbOp, QString &s)
{
    s = GetServerDateStamp(dbOp);
}
// The server's date at midnight; the local date without a database operation.
QDateTime GetServerDate(db::TIntfDbOp *dbOp);
// withTime: the server's date with the local time of day (to the second); otherwise the server's date at
// midnight. Without a database operation the local date and time (to the second) or the local date.
QDateTime GetServerDateTime(db::TIntfDbOp *dbOp, bool withTime);
// The local clock these routines read (tests replace it; an empty function restores the system clock).
void SetDocRoutinesClock(std::function<QDateTime()> clock);

// ---- last-change stamps ----------------------------------------------------------------------------------------
// A document's header carries the moment of its last save (LASTDATE); a save, approval or deletion of a copy read
// earlier is held against the stamp stored now. Stamps are compared as this text: to the millisecond, whatever
// form the backend gives them in ("" for none).
QString ChangeStampText(const QVariant &stamp);
// The stamp a save writes over the stored one: the server's date and time, or a millisecond past the stored stamp
// when the clock has not moved beyond it (two saves within one tick still leave two stamps).
QDateTime NextChangeStamp(db::TIntfDbOp *dbOp, const QVariant &stored);

// ---- the program's date and time formats -------------------------------------------------------------------
// The program formats and parses its own dates with fixed formats, whatever the locale of the system:
// short date "yyyy-MM-dd", time "H:mm:ss". SetDateTimeLocale (called once at start) puts these formats in
// force for the program; it changes no setting of the system or of other programs.
void SetDateTimeLocale();
QString ShortDateFormat();
QString LongTimeFormat();
// The date, followed by a blank and the time when the time of day is not zero: "2024-05-06 9:05:30".
QString DateTimeToText(const QDateTime &value);
// Reads "yyyy-MM-dd", "yyyy-MM-dd H:mm[:ss]" (also zero-padded, also with "/" or "T"); invalid otherwise.
QDateTime TextToDateTime(const QString &text);

// ---- audit states ----------------------------------------------------------------------------------------
// 0 "待审", 1 "审中", 2 "已审", 3 "回退"; any other value: empty.
QString AuditStatusName(int status);
inline void AuditStatusName(int status, QString &s)
{
    s = AuditStatusName(status);
}
// 1 red, 2 blue, 3 green RGB(0,128,0); 0 and any other value black.
QColor AuditStatusColor(int status);

// A request to approve a document, filled by the document's manager and completed by the workspace.
struct TRecAuditRec {
    QString ProjectNo;       // project number (the workspace fills it when blank)
    QString ModId;           // module identifier of the approval rule
    QString RecID;           // the document's record identifier
    QString DocNo;           // document number
    QString Title;           // request title, e.g. "送审【材料入库单】"
    QString SubmitUser;      // submitter (display name)
    QString SubmitRole;      // submitter's role identifier
    QString NextUser;        // user ID of the next approver chosen in the dialog
    bool Complete = false;   // approval complete
    bool Returned = false;   // returned (disagreed)
    bool InProgress = false; // a rule is present and approval goes on
    int AuditStatus = 0;     // the document's audit status number (0..3)
    // What the caller writes with a confirmed step (the document's status, the notification): run once per
    // confirmed submission, with the outcome filled in, inside the transaction that stores the step (without an
    // approval rule: in a transaction of its own). False (or an exception) undoes the step as well; the dialog
    // then stays open.
    std::function<bool(const TRecAuditRec &outcome)> OnConfirm;
    // What the user is told when a confirmed step cannot be stored (the database refused a write of it, or the
    // commit failed): everything is rolled back. A false from OnConfirm is the caller's refusal and says nothing.
    QString FailedText = QStringLiteral("审批回写异常，请重新操作!");
};

// Writes the operation-log entry of an approval step (TBSYSLOG; the table and its columns are made on first
// use): content "审核完成" when complete, else "审核回退" when returned, else the name of the audit status.
// A failed insert is retried once after the table's columns were repaired; when it still fails the failure
// is written to the SQL error log and false is returned. Nothing (false) without a database operation.
bool WriteAuditLog(db::TIntfDbOp *dbOp, const TRecAuditRec &rec);
// The entry of an un-audit: type "反审", content "反审核".
bool WriteUnauditLog(db::TIntfDbOp *dbOp, const QString &docNo, const QString &user);
// Makes sure the operation-log table TBSYSLOG has every column at its full width (once per database operation).
void EnsureSysLogTable(db::TIntfDbOp &dbOp);

// The approval history of one document as one line: "role:user" per step whose role is known, joined by two
// full-width spaces. Empty when there is no history or the query cannot run.
QString GetAuditInfoText(const QString &modId, const QString &recNo, db::TIntfDbOp *dbOp);
inline void GetAuditInfoText(const QString &modId, const QString &recNo, db::TIntfDbOp *dbOp, QString &s)
{
    s = GetAuditInfoText(modId, recNo, dbOp);
}
// The (sender, role id) pairs of a stored audit history blob, in stream order; empty for an empty or
// unreadable blob.
QList<QPair<QString, QString>> ReadAuditHistory(const QByteArray &blob);

// ---- markers, machine, files ---------------------------------------------------------------------------
// Whether the maintenance marker "$APPDIR\_DeBug.Log" exists.
bool IsDebugLogOn();
// This computer's name; empty when it cannot be had.
QString GetLocalComputerName();
inline void GetLocalComputerName(QString &s)
{
    s = GetLocalComputerName();
}
// This computer's IPv4 address as dotted text: the first address, or with all the last one of the list;
// "0.0.0.0" when it has none, "异常" when the list cannot be read.
QString GetLocalIPAddress(bool all);
inline void GetLocalIPAddress(bool all, QString &s)
{
    s = GetLocalIPAddress(all);
}
// Full path of the first running program whose file name equals exeName (ignoring case; a ".exe" ending on
// either side is ignored); empty when none runs or exeName is blank.
QString GetProcessPath(const QString &exeName);
// The text of the units list "$APPDIR\Conf\Unit.ini" (one unit per line); empty when the file is missing.
QString ReadUnitList();

// ---- look-ups by value lists ------------------------------------------------------------------------------
// The values of resultField that head + "?,?,..." + tail finds for ids (bound in chunks small enough for every
// backend; tailParams are bound after each chunk's values). A query that cannot run raises EDatabaseError.
QStringList QueryIds(db::TIntfDbOp *dbOp, const QString &head, const QStringList &ids, const QString &tail,
                     const QVariantList &tailParams, const QString &resultField);
// Runs head + "?,?,..." + tail for ids in the same chunks; the rows changed. A statement that cannot run raises
// EDatabaseError.
int ExecIds(db::TIntfDbOp *dbOp, const QString &head, const QStringList &ids, const QString &tail);

// ---- materials -------------------------------------------------------------------------------------------
// The identifiers among ids whose check-skip bits (TBRESOURCE.BSKKind) contain kindBit (1 budget,
// 2 requisition, 4 plan, 8 contract). A query that cannot run gives an empty list.
QStringList GetMaterialsOfKind(int kindBit, const QStringList &ids, db::TIntfDbOp *dbOp);
// Stops the current operation (silent abort after a message) when a top-level row of the grid names no
// existing material in column idColumn: such rows are selected, and reloadMaterials (when given) refreshes
// the material browser. Nothing happens without a grid, a valid column or a database operation.
void CheckMaterialsExist(const std::function<void()> &reloadMaterials, platform::TdxTreeList *grid, int idColumn,
                         db::TIntfDbOp *dbOp);

// ---- conversions -----------------------------------------------------------------------------------------
// Full-width letters, digits and signs become ASCII; a full-width space becomes three spaces; every other
// character is kept.
QString FullWidthToHalfWidth(const QString &s);
inline void FullWidthToHalfWidth(const QString &s, QString &r)
{
    if (!s.isEmpty())
        r = FullWidthToHalfWidth(s);
}
// -1, 0 or 1. Lists compare by length, then element by element; a list is greater than a single value.
// An empty (invalid) value on either side, or values that cannot be compared, give -1.
int CompareVariants(const QVariant &left, const QVariant &right);
// Every dataset of the program is already a client dataset: true when one is given.
bool ConvertToClientDataSet(std::unique_ptr<platform::TDataSet> &dataSet);

} // namespace senvara::toolkit
