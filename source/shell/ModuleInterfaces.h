#pragma once
// The small typed interfaces through which the shell reaches the business modules. The shell sits below the
// modules: a module implements an interface on the object it registers (a manager of the master-data hub or of
// the workspace, a component of the builder, a hub) and the shell finds it by that object. While a module is
// not part of the build the shell answers "not available" (false, an empty result), never a crash.
#include "shell/ShellNumbers.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

class QMenu;
class QObject;
namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::platform {
class TdxTreeList;
}
namespace senvara::toolkit {
struct TSqlFilter;
struct TRecAuditRec;
} // namespace senvara::toolkit
namespace senvara::organisation {
class TRightsControlList;
class TSysUser;
} // namespace senvara::organisation
namespace senvara::materials {
class TResource;
struct TResRec;
} // namespace senvara::materials

namespace senvara::shell {

struct TPublishedMethod;

// ---- records passed between the modules through the shell --------------------------------------------------

// One stock movement (the stock services fill in the operator).
struct TResRunAccountInfo {
    QString ProNo;   // project number
    QString BatchNo; // the batch row the project posting changes or creates
    QString RecNo;   // number of the document that moves the stock
    QString RecKind; // movement kind text ("入库", "领料", ...)
    QString OpUser;  // display name of the user who posts
    double Price = 0;
    double Quantity = 0;
    QString LibNo;    // depot number
    QDateTime OpDate; // date of the movement; a null date-time stands for now (server date, local time of day)
    QString Remark;   // "删除", "反审核", "盘点分摊" ...
};

// One approval step to notify (filled by the document module; the workspace sets the open project's number).
struct TStepInfo {
    QString ProNo;
    QString RecID;
    QString RecNo;
    QString RecName;  // a document name (only transfers fill it)
    QString RecType;  // document kind as text, e.g. "材料入库单"
    QString ModID;    // module identifier of the document kind
    int SendFlag = 0; // 0: nothing is written
    QString NextApprover;
};

// A waiting notification that names a document (the flow opens it through the workspace).
struct TMsgHintRec {
    QString ProNo;
    QString RecID;
    QString RecNo;
    QString RecType;
    int RecKind = 0; // a TDocumentKind
    QString OpUser;
};

// One short message for the outbox.
struct TSMSMsgRec {
    QString Sender;
    QString Recipient;
    QString ReceiveNo;
    QString Conent;
    QDateTime ReqDate;
    QDateTime SendDate;
    int Success = 0;
    int SendCount = 0;
    QString MsgKind;
    QString RecKind;
    QString RecNo;
    QString ContentKind;
    int Priority = 0;
    QString SerialNo;
};

// A fee-voucher request handed through the workspace and the builder to finance.
struct TProofRecord {
    QString RecNo;   // number of an existing voucher, empty for a new one
    QString RecName; // summary
    QString FeeKind;
    QString ProNo;
    QString Unt;     // payee name; a request without it is dropped
    QString UntID;   // payee identifier
    QString Handled; // set on the way to the logged-in user's display name
    double Amount = 0;
    QString Remark;
};

// ---- stock ledger (implemented by the stock-count manager, workspace slot StockCount) ----------------------

// Posting runs on the database operation the caller hands in, inside the caller's transaction when one is open
// (a document posts at save, in the save's transaction): a failed statement fails the caller's save.
class TIntfStockPosting {
public:
    virtual ~TIntfStockPosting() = default;
    // One movement of depot stock and its row in the depot journal.
    virtual bool UpdateDepotStock(db::TIntfDbOp &db, const TResRunAccountInfo &info, const QString &libNo,
                                  const QString &resId, double quantity, TStockDirection dir) = 0;
    // One movement of the batch stock (info.BatchNo) and the project stock, with its project journal row.
    virtual bool UpdateProjectStock(db::TIntfDbOp &db, const TResRunAccountInfo &info, const QString &libNo,
                                    const QString &proNo, const QString &resId, double quantity,
                                    TStockDirection dir) = 0;
    // The batch row alone (info.BatchNo), without journal or project stock.
    virtual bool UpdateBatchStock(db::TIntfDbOp &db, const TResRunAccountInfo &info, const QString &libNo,
                                  const QString &proNo, const QString &resId, double quantity, TStockDirection dir) = 0;
    // Opening stock: project side (batch only without a project), then the depot side.
    virtual bool PostOpeningStock(db::TIntfDbOp &db, const TResRunAccountInfo &info, const QString &libNo,
                                  const QString &proNo, const QString &resId, double quantity, TStockDirection dir) = 0;
    // Around a run of postings.
    virtual void BeginStockUpdate() {}
    virtual void EndStockUpdate() {}
    // The journal date of every movement of a document.
    virtual bool SetRunAccountDate(db::TIntfDbOp &db, const QString &recNo, const QDate &date) = 0;
    // Material -> project stock of the project.
    virtual QHash<QString, double> GetProjectStockMap(const QString &proNo) = 0;
    // Recalculations (each reports its own outcome to the user).
    virtual bool RecalculateBatchStock(const QString &proNo) = 0;
    virtual bool RebuildDepotStock() = 0;
    virtual bool RebuildProjectStock(const QString &proNo) = 0;
    virtual void ConvertInLibToBatchStock() = 0;
    // The recalculation's progress texts (text, visible).
    virtual void SetProgressCallback(std::function<void(const QString &text, bool visible)> callback) = 0;
    // "材料库存信息": the depots the user may browse that hold the material; true with the chosen depot.
    virtual bool PickDepotWithStock(const QString &resId, const QString &userName, QString &libNo) = 0;
};

// ---- printing (implemented by the report data form, builder component ReportData) ---------------------------

// A batch print ("批量打印"): the caller loads each document it prints and hands add its header text and its
// line grid, one call per document.
using TBatchAddData = std::function<void(const QString &header, platform::TdxTreeList *grid)>;
using TBatchPrint = std::function<void(const TBatchAddData &add)>;

class TIntfReportPrinter {
public:
    virtual ~TIntfReportPrinter() = default;
    // One of the fixed document prints, its rows chosen by the condition (values bound); the values of the
    // columns the user's rights withhold (their captions) are left blank.
    virtual bool PrintDocument(TDataReport kind, const toolkit::TSqlFilter &condition,
                               const QStringList &withheldCaptions) = 0;
    // The report of that code with "\caption=value" variables and the grid's rows (flag: print directly).
    virtual bool RunReportByCode(int code, const QString &variables, bool flag, platform::TdxTreeList *grid) = 0;
    // Fills the submenu "外挂报表(&W)" with the external reports (once per run).
    virtual void LoadExternalReports(QMenu *submenu) {}
    // Several documents in one report of that code: definition names the header fields (its first item is
    // each document's key), batch feeds the documents (flag: print directly).
    virtual bool RunBatchReport(int code, const QString &definition, bool flag, platform::TdxTreeList *grid,
                                const TBatchPrint &batch)
    {
        return false;
    }
};

// ---- approval flow ---------------------------------------------------------------------------------------

// The approval dialog (implemented by the approval manager, workspace slot ReceiptAudit).
class TIntfReceiptAudit {
public:
    virtual ~TIntfReceiptAudit() = default;
    // Prepares the dialog for the request; shows it when the module has a rule. Fills the flags (Complete,
    // Returned, InProgress) and the next approver; true when confirmed (a module without a rule: true at once).
    virtual bool RunAuditDialog(toolkit::TRecAuditRec &rec) = 0;
};

// The flow controller (implemented by the master-data hub's manager of slot FlowControlMan).
class TIntfFlowControl {
public:
    virtual ~TIntfFlowControl() = default;
    // Writes the notification for the next approver.
    virtual void GoNextStep(const TStepInfo &step) = 0;
    // Once after the login: the stock-warning check for a user who holds its right.
    virtual void StartStockWarning(organisation::TSysUser *user) = 0;
    virtual void ShowMsgFlowForm() = 0;
    virtual void ShowAuditRuleForm() = 0;
};

// The SMS outbox (builder component Sms).
class TIntfSmsQueue {
public:
    virtual ~TIntfSmsQueue() = default;
    virtual bool QueueSMS(const TSMSMsgRec &message) = 0;
};

// The site's connection to its middleware node (builder component Middleware): the database operation over the
// node, connected on first use; nullptr (after telling the user why) when no node is set up or it cannot be
// reached.
class TIntfMiddlewareLink {
public:
    virtual ~TIntfMiddlewareLink() = default;
    virtual db::TIntfDbOp *RemoteDbOp() = 0;
    // A node is set up for this installation.
    virtual bool NodeConfigured() const = 0;
};

// ---- finance (implemented by the finance hub, a registered TShellHub) -----------------------------------

class TIntfFinanceHub {
public:
    virtual ~TIntfFinanceHub() = default;
    virtual QObject *GetManager(TFinanceManagerKind kind) = 0;
    // The payment manager's published operation, paired with that manager.
    virtual TPublishedMethod GetPayRecMethod(TPayRecMethod method) = 0;
    virtual bool EditProofRecord(const TProofRecord &record) = 0;
    // "发票信息查询": true with the chosen invoice number.
    virtual bool SelectInvoice(QString &invoiceNo) = 0;
};

// ---- materials (implemented by the material manager, hub slot MatMan) --------------------------------------

class TIntfMaterialSource {
public:
    virtual ~TIntfMaterialSource() = default;
    // The material of that identifier: the material cache first, then the material table; nullptr when none.
    virtual materials::TResource *FindMaterial(const QString &resId) = 0;
    // Completes a material line from the library by what it holds (asks to add a missing material).
    virtual bool SupplementMat(QObject *requester, materials::TResRec &line) = 0;
    // After the login: the one-time loading of the material cache starts.
    virtual void EnsureCacheLoaded() {}
};

// The material picture viewer (hub form ResPictureForm).
class TIntfResPictureViewer {
public:
    virtual ~TIntfResPictureViewer() = default;
    // Loads the material's pictures when the viewer is showing.
    virtual void ShowResPictures(const QString &resId) = 0;
};

// Supplier names (implemented by the supplier manager, hub slot SuppliersMan).
class TIntfSupplierNames {
public:
    virtual ~TIntfSupplierNames() = default;
    // The company name; empty when no supplier has that identifier.
    virtual QString GetSupplierName(const QString &supplierId) = 0;
};

// ---- windows and forms of the hubs ------------------------------------------------------------------------

// A window of the master-data hub with a step of its own before the hub shows it (the material library clears
// its pick callback, the supplier window lists the suppliers of one identifier ...). The argument is the one
// of the hub's show operation (a mode, a supplier identifier), invalid when it has none.
class TIntfHubWindow {
public:
    virtual ~TIntfHubWindow() = default;
    virtual void PrepareShow(const QVariant &argument) = 0;
};

// A form or manager whose guarded controls the rights editor lists.
class TIntfRightsOwner {
public:
    virtual ~TIntfRightsOwner() = default;
    virtual organisation::TRightsControlList *RightsList() = 0;
};

// The import-lines picker (the form in the workspace's slot ImportPlanResForm): the stored documents of one kind
// of the open project with their lines. Kinds: 1 budget plans, 2 purchase plans, 3 requisitions, 4 contracts,
// 5 / 51 bought / owner-supplied stock-ins, 6 / 61 bought / owner-supplied issues.
using TImportedLines = std::function<void(const QVector<materials::TResRec> &lines)>;
class TIntfImportPicker {
public:
    virtual ~TIntfImportPicker() = default;
    // Shows the kind's page stay-on-top without waiting, its price columns as asked; every insert hands the copied
    // lines to onInsert, as long as receiver lives.
    virtual void ShowLines(int kind, bool priceVisible, QObject *receiver, TImportedLines onInsert) = 0;
    // Modal: the number of the document of the kind the user chose (double-click, or OK on the focused row);
    // false, number empty, when none was chosen.
    virtual bool PickNumber(int kind, QString &number) = 0;
};

// Shortcut keys (builder component ShortCuts).
class TIntfShortCuts {
public:
    virtual ~TIntfShortCuts() = default;
    // The action assigned to the key in that module; empty when none.
    virtual QString FindShortCutAction(const QString &moduleCaption, const QString &keyText) = 0;
};

} // namespace senvara::shell

Q_DECLARE_METATYPE(senvara::shell::TStepInfo)
Q_DECLARE_METATYPE(senvara::shell::TMsgHintRec)
