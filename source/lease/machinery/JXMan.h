#pragma once
// The machinery register's manager: its table objects (the machines, and one per kind of record), the reads of the
// ledger's lists, the saves and deletions with their rights, the project names and pickers, the look-ups of the
// dialogs and the two summaries. The register needs no open project: each record names its own.
//
// Rules kept here and in JXStore.h (the windows only ask): every change needs its right (JXKinds.h) and runs in one
// transaction; a machine's number is proposed, checked unique and never changed; a machine goes with all its
// records. Project names are read when a list or a dialog is shown, never kept: a project renamed, added or
// deleted a moment ago shows as it is now.
#include "lease/machinery/JXKinds.h"
#include "lease/machinery/JXStore.h"
#include "shell/WorkspaceModule.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <map>
#include <memory>

namespace senvara::db {
class TAdoDataTable;
class TIntfDbOp;
class TIoObject;
} // namespace senvara::db

namespace senvara::machinery {

class TJXInfo;
class TJXInfoTable;

class TJXMan : public shell::TWorkspaceManager {
    Q_OBJECT
public:
    explicit TJXMan(shell::TDocumentMan &workspace);
    ~TJXMan() override;
    void EnsureTables() override;

    db::TIntfDbOp *DbOp() const;

    // The table object of the kind (made on first use, not opened); its records are those of the last load.
    db::TAdoDataTable *Table(TJXKind kind);
    TJXInfoTable *InfoTable();

    // Every machine, in the order they were added; the records belong to the machine table object until its next
    // load. Raises EDatabaseError when the table cannot be read.
    QList<TJXInfo *> LoadMachines();
    // The records of the kind of that machine, by their position; they belong to the kind's table object until
    // its next load. Raises EDatabaseError when the table cannot be read.
    QList<db::TIoObject *> LoadRecords(TJXKind kind, const QString &machineNumber);
    // The name of the project (empty for one unknown or deleted), and of several at once; read now.
    QString GetProjectName(const QString &proNo);
    QHash<QString, QString> GetProjectNames(const QStringList &proNos);

    // A new record of the kind: the machine's own for Machine, else one of the machine's records at that position
    // (new identifier, not stored). It belongs to the kind's table object.
    db::TIoObject *NewRecord(TJXKind kind, int seq, const QString &machineNumber = {});
    // Runs the kind's dialog on a copy of the record; when the dialog stored it, the record takes what was stored and
    // true is returned. A new record the dialog did not store is dropped from its table object.
    bool EditRecord(TJXKind kind, db::TIoObject &record, bool isNew);
    // What the dialogs call: the right checked (refused: "没有此功能的权限！"), then the stored rules (a refusal
    // shown, or a failure of the database as "新增失败！" / "更新失败！" with its cause). opened: nullptr for a new
    // record, else the stored record as it was shown (StoreJXRecord). True when stored.
    bool SaveRecord(TJXKind kind, db::TIoObject &record, const db::TIoObject *opened);
    // The machine of that identifier with all its records, or one record; the right checked, nothing asked here.
    // True when deleted.
    // shown: the machine or record as the clerk was shown it; one another clerk changed since is not deleted
    // ("该记录已被他人修改，不能删除！").
    bool DeleteMachine(const QString &machineId, const db::TIoObject *shown = nullptr);
    bool DeleteRecord(TJXKind kind, const QString &id, const db::TIoObject *shown = nullptr);
    // Whether the user holds the right; CheckRight says "没有此功能的权限！" when not.
    bool HoldsRight(const char *code) const;
    bool CheckRight(const char *code) const;

    // Numbering of new machines and the duplicate check of the dialog.
    QString ProposeMachineNumber();
    bool MachineNumberTaken(const QString &number);
    // The dialogs' pickers and look-ups.
    bool PickProject(QString &proNo, QString &name);
    std::unique_ptr<platform::TDataSet> StoredValues(TJXKind kind, const QString &column);

    // The two summaries (raise EDatabaseError when their query fails).
    std::unique_ptr<platform::TDataSet> UsageSummary(const TJXUsageSearch &search);
    std::unique_ptr<platform::TDataSet> QuantitySummary(const QString &name);

    // The dialog of a kind, installed by the module registration: runs modally on the record (a copy of opened, the
    // record shown; opened nullptr for a new one); true when it stored the record through SaveRecord.
    std::function<bool(TJXMan &man, TJXKind kind, db::TIoObject &record, const db::TIoObject *opened)> RunDialog;

private:
    // A refusal or failure of the store shown (one the data layer told already is not told again); written.Ok.
    static bool Told(const TJXWrite &written);

    std::map<TJXKind, std::unique_ptr<db::TAdoDataTable>> m_tables;
};

} // namespace senvara::machinery
