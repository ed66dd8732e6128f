#pragma once
// The generation and removal of the stock documents of a quick-entry sheet, through the document modules'
// managers (QuickDocuments.h).
//
// Generation: the rows not yet generated form groups: same day, project and supplier, and the same original
// number unless the sheet groups by date alone. A group gives up to five documents, each through its module:
// a stock-in of its positive 生成入库 rows ("RK"), a direct in-out document of its 生成直进直出 rows ("ZJZC", with
// the stock-in and issue it pairs), an issue of its positive 生成出库 rows ("CK"), a return to store of its
// negative 生成出库 rows ("FK") and a return to supplier of its negative 生成入库 rows ("TH"): a row is never
// booked under a document of the other direction. One transaction per group: its documents, the numbers and the
// batch they took and the rows' marks (已生成单据, the numbers) are committed together or not at all, and a
// refusal names the rows whose lines the module refused. A question a module asks is put to the user once per
// run and its answer holds for the rest of the run (never a question per document): after Yes the documents go
// on, after No every group the question comes up in is refused with the question as its reason in the run's
// report; the batch splits of lines that name no batch (issues and
// returns) are agreed to beforehand, since a sheet's rows never name one. Between groups the run reports its
// progress and may be cancelled: what was committed stays, whole.
//
// Removal: the documents the rows name are deleted through their modules (guards, questions, stock taken
// back, numbers freed); rows that share a document are reset together with it, in one transaction.
#include "document/DocModules.h"
#include "document/DocResult.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace senvara::shell {
class TDocumentMan;
}
namespace senvara::organisation {
class TProjectInfo;
}

namespace senvara::exchange {

class TQuickDataDetail;
class TQuickDocDriver;

struct TQuickGenerateOptions {
    bool DateGroup = false; // "按时间分组导入": rows of one day form one document whatever their original number
    bool SkipNegative = false; // "数量负数不处理": rows with a negative quantity are left out
};

// What the user sees and says while a run goes on.
struct TQuickRunHooks {
    // Before each step (a group, a row): position of maximum; false cancels the run there.
    std::function<bool(int position, int maximum)> Progress;
    // A module's question; true for Yes.
    std::function<bool(const QString &question)> Ask;
};

// A group or a document that was not written (or not removed), and why.
struct TQuickFailure {
    QList<int> Rows; // the rows' 序号
    QString Message; // "第3行（入库单）：..." as shown
};

struct TQuickRunResult {
    int Steps = 0; // groups (generation) or row sets (removal) worked on
    int Done = 0;  // of them committed
    int Documents = 0;
    bool Cancelled = false;
    QList<TQuickFailure> Failures;
    QString Error; // the run could not start
};

// The groups of the rows not yet generated, in the order of their first rows.
QList<QList<TQuickDataDetail *>> GroupQuickRows(const QList<TQuickDataDetail *> &rows,
                                                const TQuickGenerateOptions &options);

// The group a row not yet generated joins: its day, project and supplier, and its original number unless the sheet
// groups by date alone (without regard to case).
QString QuickGroupKey(const QDate &date, const QString &proNo, const QString &supplierId, const QString &orgRecNo,
                      bool dateGroup);

// The documents a row becomes: a direct in-out document, or a stock-in (a return to the supplier when its quantity
// is negative) and an issue (a return to store when negative), as its kinds are ticked.
QList<document::TDocModule> QuickRowModules(bool direct, bool in, bool out, double quantity);

// A text of a row and the field of a document it is written to: a header field (from the group's last row) or a
// field of the row's line.
struct TQuickDocText {
    int column;           // the sheet's column (QuickRows.h)
    const char *rowField; // the row's field
    bool line;
    const char *docField;
};
// The texts the documents of the module take from their rows.
const QList<TQuickDocText> &QuickDocTexts(document::TDocModule module);

// The documents of a project by module and number (the maintenance tools' deletion).
struct TQuickDocumentRef {
    document::TDocModule Module;
    QString Number;
    // The stock-in and issue a direct in-out document that is gone left behind (Number: that document's number):
    // taken away as the direct in-out module takes a pair away.
    bool PairOnly = false;
    // The rows of "查询错误" it stands for (a pair left behind: its stock-in and its issue), so that the documents
    // removed are counted as the list counts them.
    int Listed = 1;
};

// The module of a stock-in or issue header by its KIND and owner-supplied mark.
document::TDocModule QuickInModule(int kind, bool partyA);
document::TDocModule QuickOutModule(int kind, bool partyA);

class TQuickGenerator {
public:
    // Works for the project of that number (every row of a sheet names the sheet's project): an enabled one, or
    // with anyProject also one disabled since (what was generated for it can still be taken back).
    TQuickGenerator(shell::TDocumentMan &workspace, const QString &proNo, bool anyProject = false);
    ~TQuickGenerator();

    // False when the project is no enabled project (Error() says so).
    bool Ready() const { return m_project != nullptr; }
    QString Error() const { return m_error; }
    // The width the module's document keeps the text in, as its table defines it (0: no text field there, or the
    // module is not part of the build).
    int TextWidth(document::TDocModule module, const TQuickDocText &text);
    // Whether the logged-in user may save a document of the module with one material twice in one depot and batch
    // (the module's own right; without it the module refuses such a document).
    bool AllowsRepeatedMaterial(document::TDocModule module);

    TQuickRunResult Generate(const QList<TQuickDataDetail *> &rows, const TQuickGenerateOptions &options,
                             const TQuickRunHooks &hooks);
    TQuickRunResult Remove(const QList<TQuickDataDetail *> &rows, const TQuickRunHooks &hooks);
    // Every document of the list (made inside the transaction) deleted through its module, all in one transaction:
    // all of them or none. The progress counts the documents; a cancel rolls everything back.
    TQuickRunResult DeleteDocuments(const std::function<QList<TQuickDocumentRef>()> &documents,
                                    const TQuickRunHooks &hooks);

private:
    struct Plan;
    TQuickDocDriver &Driver(document::TDocModule module);
    QList<Plan> PlanGroup(const QList<TQuickDataDetail *> &group) const;
    // Runs work in a transaction until no question is left: a question rolls it back, is put to the user (once
    // per run) and the work runs again after Yes; after No (now or earlier in the run) the group is refused with
    // the question as its reason.
    document::TDocResult RunAnswering(const std::function<document::TDocResult()> &work, const TQuickRunHooks &hooks,
                                      QString *failure);
    document::TDocResult WriteGroup(const QList<Plan> &plans, QString *failure);
    QString CheckWidths(const Plan &plan);
    // The rows as this run read them are the rows stored (read and held inside the transaction): refused, naming
    // the rows, when another client changed or deleted one meanwhile.
    document::TDocResult CheckStored(const QList<TQuickDataDetail *> &rows, QString *failure);
    // The document just saved marked as bulk entry's own (tbQuickDataDoc), in the group's transaction.
    void MarkGenerated(const document::TDocModuleRow &module, const QString &number, const QString &sheetId);
    // deleted: the documents that were there and are gone (counted as listed); progress (when given) before each
    // document. A document whose header is there but that its module does not find is refused, never counted.
    document::TDocResult RemoveDocuments(const QList<TQuickDocumentRef> &documents, QString *failure, int *deleted,
                                         const std::function<bool(int, int)> &progress = {});

    shell::TDocumentMan &m_workspace;
    std::unique_ptr<organisation::TProjectInfo> m_project;
    QString m_error;
    std::vector<std::pair<document::TDocModule, std::unique_ptr<TQuickDocDriver>>> m_drivers;
    document::TDocAnswers m_answers; // the questions the user said Yes to in this run
    QSet<QString> m_declined;        // and No to
    QList<int> m_blamed;
};

} // namespace senvara::exchange
