#pragma once
// Rent bills ("租费单"): what a project owes a lessor for the materials it leased in during a settlement period. Its
// lines are those of the lease settlement of the period (TLeaseSettlement::Lines): each lease-in line and return
// charged in the period with its days (months for a line rented by the month) and rent, and what the stops take
// back, each line labelled by how it is charged ("日租", "月租", "报停"); so a bill comes to the settlement's
// "本次租赁费用". Bills post nothing, take no approval and are not paid here (PAID stays 0).
//
// The manager keeps the rules (the form only asks):
//   - a new bill is numbered project prefix + "ZF" + server date + the first serial of that stem no document of any
//     kind holds; a cancelled new bill gives its number back unless a stored bill with lines holds it;
//   - a save writes the header and its lines in one transaction, checked first: a number, a handler, a lessor, a
//     start date, at least one line, a material number and name on every line; a line of quantity or rent 0 is
//     saved only once the clerk said so; a bill charging the lessor for a day another bill of the project charges
//     it for is refused (one such save at a time per project and lessor); every line comes from a lease-in (or its
//     return) of the project and the bill's lessor;
//   - the lessor is its identifier: the lease documents and bills that carry it, under whatever name they were
//     stored; a document or bill stored without an identifier is its lessor's by the name, and a bill without one
//     knows its lessor by the name alone (LessorLines); "查询",
//     the lines' check, the one-bill-per-period check and the save's lock all know it so;
//   - a refusal is decided before anything is written, so the clerk is told its reason alone;
//   - lines filled by "查询" / "导入租赁数据" are saved only while the lease data still settles so: the save re-runs
//   the
//     settlement of the bill's period and lessor inside its transaction and refuses ("租赁数据已被修改，请重新查询！")
//     when it no longer gives the lines the query gave (a return, stop or lease-in saved by another clerk since);
//   - a stored bill is saved only as it was read: another client's save or deletion since (its last-change stamp),
//     or a line of it another client deleted, refuses the save; a stored bill with lines keeps its period and
//     lessor (its lines were charged for them);
//   - lines removed from a stored bill are deleted at its next save, and only as lines of that bill: removals
//     pending when another bill is shown, or the edit is cancelled, are dropped;
//   - numbering a new bill takes the right to add one, a save the right to save and that to add (a new bill) or to
//     alter (a stored one), whichever way the save is asked for.
#include "DB/Engine/IoTable.h"
#include "shell/WorkspaceModule.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace senvara::lease {

class TRentalSingle : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, RecNo, ckString, 50) // 租费单号
    SENVARA_COLUMN(QString, ProNo, ckString, 50)
    SENVARA_COLUMN(QString, OrgRecNo, ckString, 50)  // 原始单号
    SENVARA_COLUMN(QString, RecName, ckString, 100)  // 单据名称
    SENVARA_COLUMN(QString, Supplier, ckString, 100) // the lessor's name
    SENVARA_COLUMN(QString, SupplierID, ckString, 50)
    SENVARA_COLUMN(QString, Handled, ckString, 50)
    SENVARA_COLUMN(QDateTime, BeginDate, ckDateTime) // the settlement period
    SENVARA_COLUMN(QDateTime, EndDate, ckDateTime)
    SENVARA_COLUMN(QDateTime, OpDate, ckDateTime) // made
    SENVARA_COLUMN(double, Total, ckFloat)
    SENVARA_COLUMN(double, Paid, ckFloat) // nothing pays a bill yet
    SENVARA_COLUMN(QString, Remark, ckString, 200)
    SENVARA_COLUMN(QDateTime, LastDate, ckDateTime) // the moment of its last save
public:
    Q_INVOKABLE explicit TRentalSingle(db::TIoTable *owner = nullptr);
    // "yyyymmdd-yyyymmdd"
    QString PeriodText() const;
};

class TRentalSingleDetail : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, RecNo, ckString, 50)
    SENVARA_COLUMN(QString, LeaseNo, ckString, 50) // the lease-in the line comes from
    SENVARA_COLUMN(int, Seq, ckInteger)
    SENVARA_COLUMN(QDateTime, InDate, ckDateTime) // its lease date
    SENVARA_COLUMN(QString, ResID, ckString, 50)
    SENVARA_COLUMN(QString, ResNo, ckString, 50)
    SENVARA_COLUMN(QString, Name, ckString, 100)
    SENVARA_COLUMN(QString, Spec, ckString, 100)
    SENVARA_COLUMN(QString, Unt, ckString, 50)
    SENVARA_COLUMN(QString, ResType, ckString, 50)
    SENVARA_COLUMN(QString, Remark, ckString, 200)
    SENVARA_COLUMN(double, Qty, ckFloat)
    SENVARA_COLUMN(double, Days, ckFloat)
    SENVARA_COLUMN(double, Price, ckFloat)          // daily rent (monthly for a line rented by the month)
    SENVARA_COLUMN(QString, RentKind, ckString, 20) // 计租方式: "日租", "月租" or "报停"
public:
    Q_INVOKABLE explicit TRentalSingleDetail(db::TIoTable *owner = nullptr);
};

// Makes the two bill tables (or adds their missing columns); the upgrade that adds the line's 计租方式 also grants
// the bills' rights (above).
void EnsureRentalSingleTables(db::TIntfDbOp &db);

// A line of a bill as the form shows it (id empty: not stored yet).
struct TRentalLine {
    QString id;
    QString resId;
    QString leaseNo;
    QDate inDate;
    QString resNo;
    QString name;
    QString spec;
    QString unt;
    double qty = 0;
    double days = 0;
    double price = 0;
    QString rentKind; // "日租", "月租" or "报停"
    // quantity × days × rent, rounded as the lease lines' amounts are
    double Amount() const;
};

// The header of a bill as the form holds it.
struct TRentalBill {
    QString id; // empty for a new bill
    QString recNo;
    QString orgRecNo;
    QString recName;
    QString supplier;
    QString supplierId;
    QString handled;
    QDate beginDate;
    QDate endDate;
    QString remark;
    double total = 0;
    QVariant stamp; // the last-change stamp the bill was read with (a save is held against it)
};

class TRentalSingleMan : public shell::TWorkspaceManager {
    Q_OBJECT
public:
    static inline const QString KindPrefix = QStringLiteral("ZF");
    // The rights of the bills, in the lease documents' style: the group "ZF1" and its commands.
    struct TRight {
        static inline const QString Group = QStringLiteral("ZF1");
        static inline const QString Add = QStringLiteral("ZF2");
        static inline const QString Alter = QStringLiteral("ZF3");
        static inline const QString Save = QStringLiteral("ZF4");
        static inline const QString Delete = QStringLiteral("ZF5");
        static inline const QString Print = QStringLiteral("ZF6");
        static inline const QString Export = QStringLiteral("ZF9");
        // every code above, as the upgrade grants them
        static QStringList All() { return {Group, Add, Alter, Save, Delete, Print, Export}; }
        // the rent bill tab's own right
        static inline const QString Tab = QStringLiteral("1170-1");
    };

    explicit TRentalSingleMan(shell::TDocumentMan &workspace, QObject *parent = nullptr);
    ~TRentalSingleMan() override;
    void EnsureTables() override;

    // The open project's bills, latest period first.
    std::vector<TRentalBill> Bills();
    // A stored bill's lines in their order.
    std::vector<TRentalLine> Lines(const QString &recNo);
    // The lines of a bill from the lease settlement of the period for the project and the lessor (its identifier,
    // else its name: TLeaseSettlement::LessorLines; supplierName blank: every lessor of the project): each lease-in
    // line and return charged in the period with its quantity, days (months of a line rented by the month) and rent,
    // and what the stops of a material take back as a line "报停" of negative quantity for the stopped days at the
    // daily rent; so the bill comes to the settlement's charged rent. "查询" and "导入租赁数据" both fill a bill from
    // here.
    std::vector<TRentalLine> SettledLines(const QDate &from, const QDate &to, const QString &supplierId,
                                          const QString &supplierName);

    // Whether the logged-in user holds the right.
    bool HoldsRight(const QString &code) const;

    // A reserved number for a new bill (empty, told, when none can be had or the user may not add bills).
    QString NewRecNo();
    // Gives the number of an abandoned bill back; false for a blank number or one a stored bill with lines holds.
    bool ReleaseRecNo(const QString &recNo);

    // A stored line removed from the bill being edited: deleted at that bill's next save.
    void RemoveStoredLine(const QString &recNo, const QString &lineId);
    // The removals pending (another bill shown, the edit cancelled or saved): dropped.
    void DropPendingRemovals();
    const QSet<QString> &PendingRemovals() const { return m_pending; }

    // Deletes the stored bill with its lines, as it was read (its stamp), and gives its number back; false with the
    // reason in LastError() when it is refused or fails.
    bool Delete(const TRentalBill &bill);

    enum class TSaveResult { Saved, Refused, AskZeroLines, Failed };
    // Saves the bill (bill.id empty: a new one) with its lines in one transaction, after the checks above;
    // zeroLinesConfirmed: the clerk answered Yes to the zero-line question. Refused and failed saves leave the
    // reason in LastError(); AskZeroLines the indexes of the zero lines in ZeroLines(). A saved bill's id, total and
    // lines' ids are set.
    TSaveResult Save(TRentalBill &bill, std::vector<TRentalLine> &lines, bool zeroLinesConfirmed);
    QString LastError() const { return m_lastError; }
    const QList<int> &FlaggedLines() const { return m_flagged; }

private:
    bool Refuse(const QString &text);
    std::vector<TRentalLine> ComputeSettledLines(const QDate &from, const QDate &to, const QString &supplierId,
                                                 const QString &supplierName);

    // what the last "查询" gave, for its period and lessor: the save holds the lease data against it
    struct TQueried {
        QDate from, to;
        QString supplierId, supplierName;
        std::vector<TRentalLine> lines;
        bool valid = false;
    } m_queried;
    QString m_lastError;
    QList<int> m_flagged;
    QString m_pendingBill; // the bill whose stored lines the removals are
    QSet<QString> m_pending;
};

namespace rental_text {
inline const QString NoRight = QStringLiteral("您没有此操作的权限！");
inline const QString NoNumber = QStringLiteral("单据编号有误，请取消此单据重新增加！");
inline const QString NoHandler = QStringLiteral("请输入经办人！");
inline const QString NoSupplier = QStringLiteral("请选择供应商！");
inline const QString NoDate = QStringLiteral("请选择入库时间! ");
inline const QString PeriodReversed = QStringLiteral("结束日期不能早于起始日期！");
inline const QString NoLines = QStringLiteral("单据明细中没有材料，不予以保存！");
inline const QString IncompleteLines = QStringLiteral("单据明细中材料编号、材料名称不能为空！");
inline const QString ZeroLines = QStringLiteral("单据明细中存在数量或者单价为0的材料，是否继续？");
inline const QString Billed = QStringLiteral("该供应商在此结算周期内已有租费单%1，不能重复结算！");
inline const QString LeaseBilled = QStringLiteral("租赁单%1在此结算周期内已由租费单%2结算，不能重复结算！");
inline const QString Editing = QStringLiteral("数据正在编辑中，是否保存？");
inline const QString Saved = QStringLiteral("保存成功！");
inline const QString SaveFailed = QStringLiteral("保存失败，是否导出成Excel?");
inline const QString Stale = QStringLiteral("单据已被他人修改，请刷新后查看！");
inline const QString LeaseDataChanged = QStringLiteral("租赁数据已被修改，请重新查询！");
inline const QString Gone = QStringLiteral("单据已被删除，请刷新后再试！");
inline const QString NumberTaken = QStringLiteral("单据编号已被占用：%1");
inline const QString RentByDay = QStringLiteral("日租");
inline const QString RentByMonth = QStringLiteral("月租");
inline const QString Stopped = QStringLiteral("报停");
inline const QString AskDelete = QStringLiteral("确定删除？");
inline const QString Deleted = QStringLiteral("删除成功");
inline const QString DeleteFailed = QStringLiteral("删除失败");
inline const QString PeriodFixed = QStringLiteral("租费单已有明细，不能修改结算周期或供应商！");
inline const QString ForeignLine = QStringLiteral("单据明细中租赁单号%1不是本项目该供应商的租入单，不予以保存！");
} // namespace rental_text

} // namespace senvara::lease
