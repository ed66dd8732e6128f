#pragma once
// TPayRecMan: the one manager of payment, receipt and advance documents (PayRecTables.h). It numbers them, saves a
// document with its lines in one transaction, deletes documents, sends them for approval and takes approval back,
// and writes the paid amounts of the paid documents back from the stored lines (shell/PaidAmounts.h) inside each
// of those transactions. The list form, the editors and the line sources work through it; rules that protect
// data are checked here, the forms only ask the questions.
//
// Project scope of the finance lists: documents of projects that are not disabled and whose RIGHTS is blank or
// names the user as a whole entry; a user holding "1695" sees every document. A document without a project is
// seen only with "1695".
#include "finance/PayRecTables.h"
#include "shell/PaidAmounts.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::finance {

class TFinanceMan;
struct TPayInfoRec;

// Messages of the manager (the system's own words).
namespace pay_text {
inline const QString InApproval = QStringLiteral("此单已参与审批，请先反审核再进行删除！");
inline const QString AdvanceInUse = QStringLiteral("预付款单已参与冲抵，不允许删除！");
inline const QString Deleted = QStringLiteral("删除成功");
inline const QString DeleteFailed = QStringLiteral("删除失败");
inline const QString NothingToUnaudit = QStringLiteral("原始状态，不需要反审核");
inline const QString AskUnaudit = QStringLiteral("反审核会清空付款明细里的本次付款金额，是否继续？");
inline const QString UnauditFailed = QStringLiteral("返审失败！");
inline const QString NotReconciled = QStringLiteral("入库单未对账,不允许参与付款！");
inline const QString AdvanceBelowUsed = QStringLiteral("预付款金额不能小于已冲抵的金额！");
inline const QString OverPaid = QStringLiteral("本次付款金额不能超过未付金额");
inline const QString OppositeWay = QStringLiteral("付款后的已付金额不能与单据金额方向相反");
inline const QString AdvanceGone = QStringLiteral("预付款单不存在，不能冲抵");
inline const QString OpeningGone = QStringLiteral("供应商期初帐不存在，不能付款");
inline const QString VoucherGone = QStringLiteral("费用凭证不存在，不能付款");
inline const QString UnknownKind = QStringLiteral("单据类型不正确：");
inline const QString NoRelatedDocument = QStringLiteral("对应单据不存在！");
inline const QString SaveFailed = QStringLiteral("保存失败！");
inline const QString FileListFailed = QStringLiteral("保存文件列表失败！");
inline const QString Approved = QStringLiteral("已审核的单据不允许修改！");
inline const QString Stale = QStringLiteral("单据已被他人修改，请刷新后查看！");
inline const QString AskRecalculate = QStringLiteral("请慎重操作，是否继续？");
inline const QString LogType = QStringLiteral("收付款");
inline const QString NoProject = QStringLiteral("请选择项目！");
inline const QString NoPaymentType = QStringLiteral("请选择付款类型！");
inline const QString NoParty = QStringLiteral("请选择往来单位！");
inline const QString NoAdvanceParty = QStringLiteral("请选择单位！");
inline const QString NoHandler = QStringLiteral("请选择经办人！");
inline const QString NoPaidAmount = QStringLiteral("请填写付款明细中的本次付款金额！");
inline const QString MaterialPayment = QStringLiteral("材料付款");
} // namespace pay_text

// Money comparisons allow this much.
inline constexpr double kPayTolerance = 0.01;

// One line of a payment document as the editors hold it (the values of one row of the editor grid).
struct TPayLine {
    QString ID;              // the stored line's identifier; empty for a line not saved yet
    QString RelationNo;      // 对应单据: the paid document's number (a labour item: its name)
    QString RelationRecKind; // 单据类型: kind_text
    double PayTotal = 0;     // 单据总金额, signed (negative for returns and advances)
    double PaidRecv = 0;     // 本次付款金额
    bool PaidGiven = true; // 本次付款金额 was filled in (an empty cell: false); a payment needs it on every line
    double Discount = 0;   // 优惠金额
    double PayUnpaid = 0;  // 余额 after this document: set by the save from the stored lines
    QString Remark;
    QString LaborCostsID; // the labour item's ID of a labour line
};

// The approval texts of a document kind.
struct TPayRecApproval {
    QString ModId; // "11800" payment, "12000" receipt, "11900" advance
    QString Title; // "送审【付款单】" ...
};
TPayRecApproval PayRecApproval(int kind);

class TPayRecMan : public QObject {
    Q_OBJECT
public:
    // hub may be null (tests of the manager alone): the services it forwards then answer nothing.
    TPayRecMan(TFinanceMan *hub, db::TIntfDbOp &db, QObject *parent = nullptr);
    ~TPayRecMan() override;

    TFinanceMan *Hub() const { return m_hub; }
    db::TIntfDbOp &DbOp() const { return m_db; }

    // ---- the user ----
    // The logged-in user's display name (matched in a project's RIGHTS) and rights text: the hub's user as it is
    // now (rights given since the login count), else what SetUser gave (the manager without a hub).
    void SetUser(const QString &userName, const QString &rights);
    QString UserName() const;
    QString Rights() const;
    bool HoldsRight(const QString &code) const;

    // ---- tables ----
    // The header table over the user's project scope (opened on first use; ReopenDocumentTable reads it again).
    // Its records stay valid for the manager's life: reading again (a new user, a new search) keeps them.
    TPayRecTable &DocumentTable();
    void ReopenDocumentTable();
    // The line table; LinesOf opens it on one document.
    TPayRecDetailTable &DetailTable();
    // The numbers of the projects the user sees (not disabled, RIGHTS blank or naming the user); every project
    // number with "1695".
    QStringList VisibleProjects() const;
    // True when the user sees every document ("1695").
    bool SeesAllProjects() const;
    // A condition on a project column for the user's scope ("1=1" with "1695"), its values appended to params.
    QString ScopeCondition(const QString &proNoColumn, QVariantList &params) const;
    // The stored document of that number (read from the database into the header table), nullptr when absent.
    TPayRec *FindDocument(const QString &payRecNo);
    // The stored lines of a document, in entry order (OPERATDATE, then ID).
    QList<TPayLine> LinesOf(const QString &payRecNo);

    // ---- numbers ----
    // The kind's prefix from the options ("ZF", "SK", "YFK" by default), upper-cased; empty for another kind.
    QString NumberPrefix(int kind) const;
    // Reserves a new number: prefix + server date "yyyymmdd" + the first free three-digit serial. Empty (the reason
    // shown and in LastError) when it cannot be reserved, e.g. every serial of the day is taken.
    QString NewNumber(int kind);
    // The same for a given stem.
    QString NewSerialNumber(const QString &stem);
    // Gives a number back when no stored document carries it; the number's approval history and notifications
    // go in any case. False for a blank number or a failure.
    bool ReleaseNumber(const QString &payRecNo);
    // A new header of a kind (not saved), with a new number, today's dates and the user as handler; owned by the
    // header table. nullptr (the reason shown) when no number could be reserved.
    TPayRec *NewDocument(int kind);

    // A payment request of another module: a new document of the kind its text names ("付款" 1, "收款" 2, any
    // other an advance) in the request's project, of its supplier and operator. A payment or receipt gets one line
    // paying the related document (its kind read from the stored documents, its total paid + unpaid) and is saved
    // like any other, checks and write-back included; an advance of paid + unpaid keeps the related number as its
    // original number. Nothing happens (false) without a project, supplier or related number; false with the
    // reason in LastError when the related document is not stored or the save refuses.
    bool AddPaymentRequest(const TPayInfoRec &request);

    // ---- save, delete, approval ----
    // Stores the header and its lines in one transaction: stored lines of the document that are not among lines
    // are deleted, the header is saved with its totals recomputed from the lines (payments and receipts), every
    // line is saved with PAYUNPAID from the stored lines of other documents, and the paid amounts of every
    // document named by the old and the new lines are rewritten. Refused (false, LastError, nothing stored):
    // an approved or in-approval document, a line paying more than is left (tolerance 0.01) or leaving a document
    // paid the other way than its total (a stock-in below 0, a return above 0), a stock-in or return
    // not reconciled for a user holding "CW-03", an advance lowered below what payments used of it. lines gets the
    // stored IDs and PAYUNPAID.
    bool SaveDocument(TPayRec &header, QList<TPayLine> &lines);
    // Stores the attachment list of a stored document (FILELIST, one path a line) and nothing else, in its own
    // transaction, whatever the document's approval state: attachments may be added to approved documents. The
    // record takes the list on success. False (and the reason shown) when the document is not stored or the
    // write fails.
    bool StoreFileList(TPayRec &header, const QStringList &files);
    // Deletes the document with its lines and rewrites the paid amounts of what they named, in one transaction,
    // then releases its number. Refused once it took part in an approval ("此单已参与审批，请先反审核再进行删除！")
    // and for an advance that a line uses ("预付款单已参与冲抵，不允许删除！"). The record is freed on success.
    bool DeleteDocument(TPayRec &header);
    // Why the stored document cannot be deleted (the refusals above), read before the user is asked; empty when
    // nothing stands in the way now (DeleteDocument checks again in its transaction).
    QString DeleteRefusal(const TPayRec &header);
    // Sends the document for approval through the hub (module id and title of its kind). The state, the flow step
    // and, when the approval completes, the write-back are stored with the confirmed step. False when refused or
    // not confirmed.
    bool SubmitForAudit(TPayRec &header);
    // What a confirmed approval step stores (inside the step's transaction): AUDIT 3 when returned, 2 when
    // complete, else 1; the paid amounts of the document's lines are rewritten.
    bool StoreAuditState(TPayRec &header, int state);
    // Takes approval back: state 0 says "原始状态，不需要反审核"; state 2 asks first (not for an advance, which has no
    // line amounts to clear). In one transaction AUDIT,
    // PAYAMOUNT and DISCOUNTTOTAL become 0, every line's PAIDRECV and DISCOUNT 0 (PAYUNPAID what is then left),
    // the approval history and notifications of the number go and the paid amounts are rewritten. False with
    // UnauditDeclined() when the question was answered No.
    bool UnAudit(TPayRec &header);
    bool UnauditDeclined() const { return m_unauditDeclined; }
    // The repair behind "重算" (asks first when ask): line kinds and totals brought in line with the paid
    // documents, other fees without a number numbered ("QTF-" + project prefix + entry day + serial), unpaid amounts
    // recomputed in entry order, then every paid amount rewritten, all in one transaction. False when refused or
    // failed.
    bool Recalculate(bool ask = true);

    // The reason of the last refusal or failure (the text also shown to the user).
    QString LastError() const { return m_lastError; }

    // ---- editors ----
    // Open the editor of a kind modally (mode 0 browse, 1 add, 2 alter; record nullptr for a new document).
    // False when no editor of that kind is registered (FinanceForms.h).
    bool OpenPayment(int mode, TPayRec *record);
    bool OpenReceipt(int mode, TPayRec *record);
    bool OpenAdvance(int mode, TPayRec *record);
    bool OpenEditor(int kind, int mode, TPayRec *record);
    // The object whose published methods AddInLib, GetFormInfo and CalcPayRecInfo the stock-in document picker
    // calls (the line sources of the open editor); the manager itself until an editor sets one.
    void SetLineSources(QObject *sources);
    QObject *LineSources() const;

    // ---- lookups and services (through the hub; nothing without it) ----
    QString GetSupplierName(const QString &supplierId);
    // FAXNUM, TAXNO, BANKNAME, BANKNO of the supplier of that identifier, else of that name.
    bool GetSupplierBankInfo(const QString &supplierId, const QString &name, QString &bankNo, QString &bankName,
                             QString &taxNo, QString &fax);
    // Opens the stock-in or return document a line names in its module tab; false for other kinds.
    bool OpenSourceDocument(const TPayLine &line);
    bool PrintReport(int code, const QString &variables);
    // One log row of type "收付款" (nothing for a blank content).
    void WriteLog(const QString &payRecNo, const QString &content);

signals:
    // A document was saved, deleted or changed its approval state (the list refreshes its row).
    void DocumentChanged(const QString &payRecNo);

private:
    // An advance that a stored payment draws on.
    bool AdvanceInUse(const TPayRec &header);
    bool Refuse(const QString &text);
    // Runs work in one transaction (RunGuardedWork): a refusal or failure is told once; true when committed.
    bool RunGuarded(const QString &failure, const std::function<void()> &work);
    // The document's stored approval state, its row locked until the transaction ends; -1 when not stored.
    int LockStoredAudit(const TPayRec &header);
    // Inside the caller's transaction: the stored row locked, a refusal ("单据已被他人修改，请刷新后查看！") unless it
    // is the copy header was read as: there, in the approval state audit (any when audit < 0), with the
    // last-change stamp stamp (the stored stamp into storedStamp). The stored approval state (-1: not stored, for
    // a header never stored).
    int LockStoredCopy(const TPayRec &header, const QVariant &stamp, int audit = -1, QVariant *storedStamp = nullptr);
    // After a refusal for a copy another client changed: the record takes what is stored (the document reloaded).
    void ReloadAfterRefusal(TPayRec &header);
    // Inside the save's transaction: the header names a project that is there, a payment its kind, a material
    // payment, a receipt and an advance their party, and every document its handler; else throws the refusal.
    void CheckHeader(const TPayRec &header);
    void CheckTargets(const QList<TPayLine> &lines, const QString &payRecNo);
    void LockTargets(const shell::TPaidTargets &targets);
    bool StoreLines(TPayRec &header, QList<TPayLine> &lines);
    // The repair's numbering of other fees stored without a number.
    void NumberFeesWithoutNumber();
    // The record takes the values its stored row holds; false when it has none.
    bool ReadStored(TPayRec &header);

    TFinanceMan *m_hub = nullptr;
    db::TIntfDbOp &m_db;
    QString m_userName;
    QString m_rights;
    std::unique_ptr<TPayRecTable> m_headers;
    bool m_scopeStale = true;
    std::unique_ptr<TPayRecDetailTable> m_lines;
    QPointer<QObject> m_lineSources;
    QString m_lastError;
    bool m_unauditDeclined = false;
};

} // namespace senvara::finance
