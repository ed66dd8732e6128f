/*
 * Stores, lists, sums up, prints and submits project receipts, and keeps the hook through which
 * the dialog is opened. Save and Delete follow one pattern: check the right, then inside Guarded
 * lock the stored row against the copy the clerk saw, test that it may still be edited, and write.
 * Failures inside Guarded are raised rather than returned, and DocumentChanged is emitted only
 * after the guarded step has succeeded. Summary and the pick lists read the table with their own
 * SQL, while List goes through the inherited record reader.
 */
#include "finance/ProjectBilling.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/RowLock.h"
#include "finance/FinanceMan.h"
#include "finance/PayRecMan.h"
#include "finance/ProofRecMan.h"
#include "platform/data/DataSet.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/GridDecimal.h"

using namespace senvara::db;
using namespace senvara::platform;

namespace senvara::finance {

namespace {

// Only the base constructor gets this constant; the SQL texts below and GetTableName spell the
// name out, so a rename has to reach them all.
const QString kTable = QStringLiteral("tbProjectBilling");

// Being local to the function, the static is built on first use, so SetEditor works even when it
// is called while other statics are still being initialised. All managers share this one editor.
TProjectBillingMan::TEditor &Editor()
{
    static TProjectBillingMan::TEditor editor;
    return editor;
}

} // namespace

TProjectBilling::TProjectBilling(TIoTable *owner)
    : TIoObject(owner), ActualDate(QDate::currentDate().startOfDay()), LastDate(QDate::currentDate().startOfDay())
{}

TProjectBillingMan::TProjectBillingMan(TFinanceMan *hub, TIntfDbOp &db, QObject *parent)
    : THeaderDocMan(hub, db, kTable, QStringLiteral("12700"), QStringLiteral("送审【工程项目收款单】"), KindName,
                    parent)
{}

TProjectBillingMan::~TProjectBillingMan() = default;

void TProjectBillingMan::SetEditor(TEditor editor)
{
    Editor() = std::move(editor);
}

// Without an installed editor the result is false; the test comes first because calling an empty
// std::function throws.
bool TProjectBillingMan::Edit(TProjectBilling *rec)
{
    return Editor() && Editor()(*this, rec);
}

std::unique_ptr<TIoDataTable> TProjectBillingMan::MakeTable()
{
    // The condition 1=0 matches no row, so the table opens with its structure only.
    return TIoTable::Create<TProjectBillingTable>(&DbOp(), QStringLiteral("1=0"));
}

std::vector<std::unique_ptr<TProjectBilling>> TProjectBillingMan::List(const TProjectBillingFilter &f)
{
    // Starting from a condition that is true for every row leaves a valid WHERE text when no
    // filter applies. The placeholders are positional, so each condition and its parameters must
    // be added in the same order.
    QString where = QStringLiteral("1=1");
    QVariantList params;
    AddEqual(where, params, "PRODEPARTMENT", f.ProDepartment);
    AddEqual(where, params, "PAYUNT", f.PayUnt);
    AddEqual(where, params, "PRONO", f.ProNo);
    if (f.ByDate)
        AddDayRange(where, params, QStringLiteral("ACTUALDATE"), f.From, f.To);
    AddScope(where, params, QStringLiteral("PRONO"));
    return ReadRecords<TProjectBilling>(where, params, QStringLiteral("ACTUALDATE DESC,LASTDATE DESC"));
}

std::vector<TProjectBillingSum> TProjectBillingMan::Summary()
{
    // The query below goes straight to the database, so the table has to exist first.
    EnsureTable();
    QVariantList params;
    QString scope = QStringLiteral("1=1");
    AddScope(scope, params, QStringLiteral("B.PRONO"));
    // The inner join leaves out receipts whose project number is not in TBPROJECTINFO. Rows are
    // grouped by project name, not number, so two projects of the same name under one department
    // and paying unit share a row. COALESCE makes a group whose amounts are all null sum to 0.
    auto rows = DbOp().OpenQuery(
        QStringLiteral("SELECT B.PRODEPARTMENT,P.NAME,B.PAYUNT,SUM(COALESCE(B.CONTRACTAMOUNT,0)) AS CA,"
                       "SUM(COALESCE(B.FINALAMOUNT,0)) AS FA,MAX(B.COMPLETION) AS CP,"
                       "SUM(COALESCE(B.ACTUALAMOUNT,0)) AS AA FROM tbProjectBilling B "
                       "JOIN TBPROJECTINFO P ON P.PRONO=B.PRONO WHERE ") +
            scope +
            QStringLiteral(" GROUP BY B.PRODEPARTMENT,P.NAME,B.PAYUNT ORDER BY B.PRODEPARTMENT,P.NAME,B.PAYUNT"),
        params);
    std::vector<TProjectBillingSum> out;
    // Values are read by position, so the indexes must follow the SELECT list. A null result gives
    // an empty list.
    for (; rows && !rows->Eof(); rows->Next()) {
        TProjectBillingSum s;
        s.ProDepartment = rows->Value(0).toString();
        s.ProName = rows->Value(1).toString();
        s.PayUnt = rows->Value(2).toString();
        s.ContractAmount = rows->Value(3).toDouble();
        s.FinalAmount = rows->Value(4).toDouble();
        s.Completion = rows->Value(5).toString();
        s.ActualAmount = rows->Value(6).toDouble();
        out.push_back(s);
    }
    return out;
}

bool TProjectBillingMan::Reload(TProjectBilling &rec)
{
    return ReadStored(rec);
}

bool TProjectBillingMan::Save(TProjectBilling &rec, const TProjectBilling *opened)
{
    const bool isNew = opened == nullptr;
    // ReloadIfStale in the dialog reads this text after a failure, so one left by an earlier call
    // must not linger.
    m_lastError.clear();
    if (!CheckRight(isNew ? QStringLiteral("GCSK-1") : QStringLiteral("GCSK-2")))
        return false;
    // Trimming comes before the checks, so a department of blanks counts as missing. It also keeps
    // variants differing only in outer blanks out of the pick lists.
    rec.ProDepartment = rec.ProDepartment.trimmed();
    rec.ProNo = rec.ProNo.trimmed();
    rec.PayUnt = rec.PayUnt.trimmed();
    rec.ActualPayUnt = rec.ActualPayUnt.trimmed();
    rec.Completion = rec.Completion.trimmed();
    if (rec.ProDepartment.isEmpty())
        return Refuse(QStringLiteral("请选择项目部!"));
    if (rec.ProNo.isEmpty())
        return Refuse(QStringLiteral("请选择项目名称!"));
    if (rec.PayUnt.isEmpty())
        return Refuse(QStringLiteral("请选择付款单位!"));
    // an altered receipt is the one opened
    rec.ID = opened ? opened->ID : rec.ID.trimmed().isEmpty() ? NewObjectID() : rec.ID;
    const bool saved = Guarded(header_text::SaveFailed, [&] {
        bool ok;
        if (isNew) {
            // The fifteen placeholders take the fifteen values in column order; AUDIT and DZFLAG
            // start as literal zeros. LASTDATE comes from the clock at this moment, not from
            // rec.LastDate.
            ok = DbOp().ExecSQL(
                QStringLiteral("INSERT INTO tbProjectBilling (ID,PRODEPARTMENT,PRONO,PAYUNT,ACTUALPAYUNT,"
                               "CONTRACTAMOUNT,FINALAMOUNT,COMPLETION,COLLECTION,REQAMOUNT,ACTUALDATE,ACTUALAMOUNT,"
                               "LASTDATE,OPUSER,HANDLED,AUDIT,DZFLAG) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,0,0)"),
                {rec.ID, rec.ProDepartment, rec.ProNo, rec.PayUnt, rec.ActualPayUnt, rec.ContractAmount,
                 rec.FinalAmount, rec.Completion, rec.Collection, rec.ReqAmount, StoredDate(rec.ActualDate),
                 rec.ActualAmount, StoredDate(QDateTime::currentDateTime()), rec.OpUser, rec.Handled});
        } else {
            // The lock is asked for with opened, not rec, because rec already holds the clerk's
            // changes. It has to precede the UPDATE, so that the approval state tested here is
            // still the one in force when the row is written.
            if (!HeaderDocEditable(LockStoredCopy(*opened)))
                RefuseWith(header_text::InApproval);
            // LASTDATE, OPUSER, HANDLED and AUDIT are left out, so changes to them in rec are not
            // stored. Any row count other than 1 counts as a failure.
            ok = DbOp().ExecSQLRows(
                     QStringLiteral("UPDATE tbProjectBilling SET PRODEPARTMENT=?,PRONO=?,PAYUNT=?,ACTUALPAYUNT=?,"
                                    "CONTRACTAMOUNT=?,FINALAMOUNT=?,COMPLETION=?,COLLECTION=?,REQAMOUNT=?,"
                                    "ACTUALDATE=?,ACTUALAMOUNT=? WHERE ID=?"),
                     {rec.ProDepartment, rec.ProNo, rec.PayUnt, rec.ActualPayUnt, rec.ContractAmount, rec.FinalAmount,
                      rec.Completion, rec.Collection, rec.ReqAmount, StoredDate(rec.ActualDate), rec.ActualAmount,
                      rec.ID}) == 1;
        }
        // The lambda returns nothing, so throwing is how a failed write reaches Guarded.
        if (!ok)
            throw EDatabaseError(header_text::SaveFailed);
    });
    if (!saved)
        return false;
    // Brings rec in line with the stored row, including the LASTDATE set by the INSERT, before
    // listeners are told.
    Reload(rec);
    emit DocumentChanged(rec.ID);
    return true;
}

bool TProjectBillingMan::Delete(const TProjectBilling &rec)
{
    if (!CheckRight(QStringLiteral("GCSK-3")))
        return false;
    const bool deleted = Guarded(header_text::DeleteFailed, [&] {
        if (!HeaderDocEditable(LockStoredCopy(rec)))
            RefuseWith(header_text::InApproval);
        if (DbOp().ExecSQLRows(QStringLiteral("DELETE FROM tbProjectBilling WHERE ID=?"), {rec.ID}) != 1)
            throw EDatabaseError(header_text::DeleteFailed);
    });
    if (!deleted)
        return false;
    // The approval records go only once the row is gone; a refused deletion leaves them in place.
    if (Hub())
        Hub()->DeleteAuditInfo(rec.ID);
    emit DocumentChanged(rec.ID);
    return true;
}

QList<QPair<QString, QString>> TProjectBillingMan::PrintTexts(const TProjectBilling &rec)
{
    // Two fixed decimals: 1234.5 prints as 1234.50.
    const auto money = [](double v) { return QString::number(v, 'f', 2); };
    return {{QStringLiteral("项目部"), rec.ProDepartment},
            {QStringLiteral("工程名称"), ProjectName(rec.ProNo)},
            {QStringLiteral("付款单位"), rec.PayUnt},
            {QStringLiteral("实际付款单位"), rec.ActualPayUnt},
            {QStringLiteral("合同金额"), money(rec.ContractAmount)},
            {QStringLiteral("决算金额"), money(rec.FinalAmount)},
            {QStringLiteral("完工进度"), rec.Completion},
            {QStringLiteral("累计收款"), money(rec.Collection)},
            {QStringLiteral("本次申请进度款"), money(rec.ReqAmount)},
            {QStringLiteral("实际收款日期"),
             rec.ActualDate.isValid() ? rec.ActualDate.toString(QStringLiteral("yyyy-MM-dd")) : QString()},
            {QStringLiteral("实际收款金额"), money(rec.ActualAmount)},
            {QStringLiteral("状态"), toolkit::AuditStatusName(rec.Audit)},
            {QStringLiteral("审批信息"), toolkit::GetAuditInfoText(ModId(), rec.ID, &DbOp())}};
}

bool TProjectBillingMan::Submit(TProjectBilling &rec)
{
    return SubmitRecord(rec, rec.ID);
}

bool TProjectBillingMan::TakeBackApproval(TProjectBilling &rec)
{
    return TakeBackRecord(rec, rec.ID);
}

QStringList TProjectBillingMan::Departments()
{
    return DistinctTexts(QStringLiteral("SELECT DISTINCT PRODEPARTMENT FROM tbProjectBilling"));
}

QStringList TProjectBillingMan::Units()
{
    // UNION drops duplicates across both columns, so a unit that appears as paying and as actually
    // paying is listed once.
    return DistinctTexts(
        QStringLiteral("SELECT DISTINCT PAYUNT FROM tbProjectBilling UNION SELECT DISTINCT ACTUALPAYUNT "
                       "FROM tbProjectBilling"));
}

} // namespace senvara::finance
