#pragma once
// Shared set-up of the issue tests: the program started as administrator on a fresh database of one backend,
// with the stock ledger and the issue family registered and a project ("A1", depot "01") open; its four
// managers and forms; stock brought into batches by a small receipt document of the tests (its own movement
// kind), so the ledger check compares everything with the stored documents.
#include "document/DocModules.h"
#include "support/TestEnv.h"

#include <QDate>
#include <QString>
#include <memory>
#include <tuple>

namespace senvara::shell {
class TAppBuilder;
class TDocumentMan;
class TMainForm;
} // namespace senvara::shell
namespace senvara::platform {
class TScriptedPresenterScope;
class TdxTreeListNode;
} // namespace senvara::platform
namespace senvara::organisation {
class TProjectInfo;
class TProjectInfoTable;
} // namespace senvara::organisation
namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::out {
class TCollarMatMan;
class TOutLibForm;
} // namespace senvara::out
namespace senvara::stockin {
class TMatStorageForm;
}

namespace issuetest {

// The tests' receipts (table tbTestReceipt) as a movement kind of the ledger: IssueEnv registers it; a process of
// its own that saves against the same database registers it too, so its postings see the receipts.
void RegisterReceiptKind();
void UnregisterReceiptKind();

// Materials of the tests (identifiers of 16 characters, as the material library gives them).
inline const QString kM = QStringLiteral("RES0000000000001");
inline const QString kN = QStringLiteral("RES0000000000002");

// The rights of a clerk of the four modules (not the ones that hide prices and amounts).
inline const QString kClerkRights = QStringLiteral(
    "118;120;270;271;272;273;274;275;276;2761;277;280;281;282;283;284;285;286;2861;287;350;351;352;353;354;355;356;"
    "356-1;357;360;361;362;363;364;365;366;366-1;367;250;251;252;253;254;256;257;2571;258;260;261;262;263;264;266;"
    "267;2671;268;330;331;332;333;334;336;337;337-1;338;340;341;342;343;344;345;346;346-1;347;");

struct IssueEnv {
    explicit IssueEnv(testenv::Backend backend);
    ~IssueEnv();
    bool ready() const { return started; }

    senvara::db::TIntfDbOp &Db() const;
    senvara::out::TCollarMatMan *Man(senvara::document::TDocModule module) const;
    senvara::out::TOutLibForm *Form(senvara::document::TDocModule module) const;
    void SetRights(const QString &rights);

    // Stock into a batch through the test receipt document (one document per call).
    void Receive(const QString &resId, const QString &libNo, const QString &batchNo, double qty, double price = 5,
                 const QString &proNo = QStringLiteral("A1"));
    // The project's batch stock of a material and batch (all depots, or one).
    double Batch(const QString &resId, const QString &batchNo, const QString &libNo = {}) const;
    double Depot(const QString &resId, const QString &libNo) const;

    // Form helpers: a new document with the receiver filled; a line appended (material, depot, batch, quantity,
    // price; a return line's issued quantity).
    void NewDocument(senvara::document::TDocModule module);
    senvara::platform::TdxTreeListNode *AddLine(senvara::document::TDocModule module, const QString &resId,
                                                const QString &libNo, const QString &batchNo, double qty,
                                                double price = 5, double issued = 0);
    // Runs 保存单据; true when "保存成功！" was shown.
    bool Save(senvara::document::TDocModule module);
    // A whole issue (or return) saved through the form; its number.
    QString Document(senvara::document::TDocModule module,
                     const QList<std::tuple<QString, QString, QString, double, double>> &lines);
    // The tests' materials are not in the material library: their number and name cells are filled as the
    // library would fill them.
    void FillMaterialCells(senvara::document::TDocModule module);
    // The stock-in family's forms (stock-in, return to supplier and their owner-supplied twins).
    senvara::stockin::TMatStorageForm *InForm(senvara::document::TDocModule module) const;
    // A document of the stock-in family saved through its form: the supplier, and lines (material, depot,
    // batch — returns only —, quantity, price). Its number; empty when the save did not happen.
    QString InDocument(senvara::document::TDocModule module, const QString &supplierId,
                       const QList<std::tuple<QString, QString, QString, double, double>> &lines);
    // The batch a stored stock-in gave its lines.
    QString BatchOf(const QString &inLibNo) const;
    // Focuses the document with that number in the form's list (its lines shown, material cells filled).
    bool Focus(senvara::document::TDocModule module, const QString &docNo);
    int Count(const QString &table, const QString &where = QStringLiteral("1=1"), const QVariantList &params = {});

    std::unique_ptr<senvara::platform::TScriptedPresenterScope> messages;
    testenv::TestDatabase db;
    testenv::TempAppDir dir;
    std::unique_ptr<senvara::shell::TAppBuilder> builder;
    std::unique_ptr<senvara::shell::TMainForm> window;
    senvara::shell::TDocumentMan *ws = nullptr;
    std::unique_ptr<senvara::organisation::TProjectInfoTable> projects;
    senvara::organisation::TProjectInfo *project = nullptr;
    bool started = false;
    int receipts = 0;
};

} // namespace issuetest
