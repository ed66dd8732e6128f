#include "projectcost/OtherFeeStore.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/RecNo.h"
#include "DB/Engine/RowLock.h"
#include "DB/Engine/Transaction.h"
#include "platform/core/MessageBoxes.h"
#include "platform/data/SqlDialect.h"
#include "toolkit/GridDecimal.h"

#include <algorithm>
#include <cmath>

using namespace senvara::db;
using senvara::platform::HintBox;
using senvara::platform::TDataSet;

namespace senvara::projectcost {

namespace {

// amounts are kept to two decimals: differences below half a cent are rounding noise
constexpr double kCent = 0.005;

QString Trimmed(const QVariant &v)
{
    return v.toString().trimmed();
}

std::unique_ptr<TDataSet> Query(TIntfDbOp &db, const QString &sql, const QVariantList &params)
{
    std::unique_ptr<TDataSet> ds = db.OpenQuery(sql, params);
    if (!ds)
        throw EDatabaseError(QStringLiteral("数据库未连接"), sql);
    return ds;
}

// The stored number and paid amount of a fee, its row locked until the transaction ends (finance writes
// PAYABLE with its payment lines, so the lines read after this are the ones that amount stands for).
struct TStoredFee {
    bool Found = false;
    QString RecNo;
    double Payable = 0;
    QStringList Content; // what a save writes, as FeeContent gives it
};

// The values a save writes, in the form the list shows them (texts trimmed, the amount to the cent): a copy whose
// values differ from the stored row's was shown before another clerk's save.
QStringList FeeContent(const QString &recNo, const QString &proNo, const QString &feeName, const QString &kind,
                       double total, const QString &payee, const QString &handled, const QString &remark)
{
    return {recNo.trimmed(),
            proNo.trimmed(),
            feeName.trimmed(),
            kind.trimmed(),
            QString::number(toolkit::RoundValue(2, total), 'f', 2),
            payee.trimmed(),
            handled.trimmed(),
            remark.trimmed()};
}

QStringList FeeContent(const TOtherFee &fee)
{
    return FeeContent(fee.RecNo, fee.ProNo, fee.FeeName, fee.Kind, fee.Total, fee.Payee, fee.Handled, fee.Remark);
}

TStoredFee LockStoredFee(TIntfDbOp &db, const QString &id)
{
    TStoredFee stored;
    std::unique_ptr<TDataSet> ds = Query(
        db,
        QStringLiteral("SELECT RECNO, PAYABLE, PRONO, FEENAME, KIND, TOTAL, PAYEE, HANDLED, REMARK FROM tbOtherFee "
                       "WHERE ID=?") +
            RowLockClause(db, TRowLock::Exclusive),
        {id});
    if (!ds->Eof()) {
        stored.Found = true;
        stored.RecNo = Trimmed(ds->Value(0));
        stored.Payable = ds->Value(1).toDouble();
        stored.Content = FeeContent(ds->Value(0).toString(), ds->Value(2).toString(), ds->Value(3).toString(),
                                    ds->Value(4).toString(), ds->Value(5).toDouble(), ds->Value(6).toString(),
                                    ds->Value(7).toString(), ds->Value(8).toString());
    }
    return stored;
}

// What was paid of the stored fee: the one rule of fees and labour items (PaymentLinks.h).
TPaymentLinks PaidOfFee(TIntfDbOp &db, const TStoredFee &stored)
{
    return PaidOf(db, TPaidItemKind::OtherFee, stored.RecNo, stored.Payable);
}

QString Money(double value)
{
    return QString::number(value, 'f', 2);
}

// The first rule the fee's own values break, in the words and order of the fee dialog; empty when none.
QString MissingValue(const TOtherFee &fee)
{
    if (fee.RecNo.trimmed().isEmpty())
        return QStringLiteral("请输入费用编号！");
    if (fee.ProNo.trimmed().isEmpty())
        return QStringLiteral("请选择所属工程！");
    if (fee.Kind.trimmed().isEmpty())
        return QStringLiteral("请选择或输入费用类型！");
    if (fee.Payee.trimmed().isEmpty())
        return QStringLiteral("请填写收款方！");
    if (fee.Handled.trimmed().isEmpty())
        return QStringLiteral("请填写经办人！");
    if (!std::isfinite(fee.Total))
        return QStringLiteral("请输入金额！");
    return {};
}

// Whether the project is stored and not deleted, its row held until the transaction ends.
bool ProjectInUse(TIntfDbOp &db, const QString &proNo)
{
    std::unique_ptr<TDataSet> ds = Query(
        db, QStringLiteral("SELECT DISABLE FROM tbProjectInfo WHERE PRONO=?") + RowLockClause(db, TRowLock::KeyShare),
        {proNo.trimmed()});
    for (ds->First(); !ds->Eof(); ds->Next())
        if (ds->Value(0).toInt() != 1)
            return true;
    return false;
}

} // namespace

std::vector<TListedFee> ReadOtherFees(TIntfDbOp &db, const TOtherFeeSearch &search)
{
    TOtherFeeTable(&db).EnsureSchema();
    QString sql = QStringLiteral(
        "SELECT A.ID, A.RECNO, A.PRONO, A.SEQ, A.FEENAME, A.KIND, A.TOTAL, A.PAYABLE, A.PAYEE, A.HANDLED, A.OPUSER, "
        "A.REMARK, A.EDITDATE, B.NAME, A.LASTDATE, A.AUDIT FROM tbOtherFee A, tbProjectInfo B WHERE A.PRONO=B.PRONO");
    QVariantList params;
    const platform::TSqlDialect &dialect = db.Dialect();
    if (!search.ProNo.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND A.PRONO=?");
        params << search.ProNo.trimmed();
    }
    const QList<QPair<QString, QString>> likes = {{QStringLiteral("A.FEENAME"), search.FeeName},
                                                  {QStringLiteral("A.KIND"), search.Kind},
                                                  {QStringLiteral("A.PAYEE"), search.Payee},
                                                  {QStringLiteral("A.HANDLED"), search.Handled},
                                                  {QStringLiteral("A.RECNO"), search.RecNo}};
    for (const auto &[column, text] : likes) {
        if (text.trimmed().isEmpty())
            continue;
        sql += QStringLiteral(" AND ") + dialect.ILikeExpr(column);
        params << platform::TSqlDialect::LikePattern(text.trimmed());
    }
    if (search.UseDates) {
        // whole days: from the first day's start up to (not including) the day after the last
        sql += QStringLiteral(" AND A.EDITDATE>=? AND A.EDITDATE<?");
        params << TIntfDbOp::DateTimeParam(search.Begin.startOfDay())
               << TIntfDbOp::DateTimeParam(search.End.addDays(1).startOfDay());
    }
    if (search.UnpaidOnly)
        sql += QStringLiteral(" AND COALESCE(A.TOTAL,0)-COALESCE(A.PAYABLE,0)>") + QString::number(kCent);
    sql += QStringLiteral(" ORDER BY A.EDITDATE DESC, A.LASTDATE DESC, A.RECNO DESC");

    std::vector<TListedFee> fees;
    std::unique_ptr<TDataSet> ds = Query(db, sql, params);
    for (ds->First(); !ds->Eof(); ds->Next()) {
        if (search.Projects && !search.Projects->contains(Trimmed(ds->Value(2))))
            continue;
        auto fee = std::make_unique<TOtherFee>();
        fee->ID = Trimmed(ds->Value(0));
        fee->RecNo = Trimmed(ds->Value(1));
        fee->ProNo = Trimmed(ds->Value(2));
        fee->SEQ = ds->Value(3).toInt();
        fee->FeeName = Trimmed(ds->Value(4));
        fee->Kind = Trimmed(ds->Value(5));
        fee->Total = ds->Value(6).toDouble();
        fee->Payable = ds->Value(7).toDouble();
        fee->Payee = Trimmed(ds->Value(8));
        fee->Handled = Trimmed(ds->Value(9));
        fee->OpUser = Trimmed(ds->Value(10));
        fee->Remark = ds->Value(11).toString();
        fee->EditDate = ds->Value(12).toDateTime();
        fee->LastDate = ds->Value(14).toDateTime();
        fee->Audit = ds->Value(15).toInt();
        fees.push_back(TListedFee{std::move(fee), Trimmed(ds->Value(13))});
    }
    return fees;
}

TFeeWrite StoreOtherFee(TIntfDbOp &db, TOtherFee &fee, const TOtherFee *opened, const TProjectAllowed &allowed)
{
    const bool isNew = opened == nullptr;
    TFeeWrite result;
    fee.RecNo = fee.RecNo.trimmed();
    fee.Total = toolkit::RoundValue(2, fee.Total);
    // a changed fee is the one opened
    fee.ID = opened ? opened->ID : fee.ID.trimmed().isEmpty() ? NewObjectID() : fee.ID;
    if (!fee.EditDate.isValid())
        fee.EditDate = QDate::currentDate().startOfDay();
    // the day it was made: set once, with the new fee
    if (isNew)
        fee.LastDate = QDate::currentDate().startOfDay();
    TOtherFeeTable(&db).EnsureSchema();
    double payable = 0;
    QString storedRecNo;
    const bool ran = RunInTransaction(db, [&] {
        result.Refusal = MissingValue(fee);
        if (!result.Refusal.isEmpty())
            return true;
        // a fee stays on the project it was saved for even when that project was deleted since
        if (isNew || opened->ProNo.trimmed() != fee.ProNo.trimmed()) {
            if (!ProjectInUse(db, fee.ProNo)) {
                result.Refusal = QStringLiteral("所选工程不存在或已删除，请重新选择工程！");
                return true;
            }
            // a fee on a project the user may not see would be saved and then listed nowhere
            if (allowed && !allowed(fee.ProNo.trimmed())) {
                result.Refusal = QStringLiteral("您没有所选工程的浏览权限，请重新选择工程！");
                return true;
            }
        }
        if (!isNew) {
            const TStoredFee stored = LockStoredFee(db, fee.ID);
            if (!stored.Found) {
                result.Refusal = QStringLiteral("该费用已被删除！");
                return true;
            }
            // held until the save ends: another clerk's save since the copy was shown is not written over
            if (stored.Content != FeeContent(*opened)) {
                result.Refusal = QStringLiteral("该费用已被他人修改，请刷新后查看！");
                return true;
            }
            const TPaymentLinks paid = PaidOfFee(db, stored);
            if (paid.Referenced && stored.RecNo != fee.RecNo) {
                result.Refusal = QStringLiteral("该费用已有付款记录，不能修改费用编号！");
                return true;
            }
            if (paid.Referenced && fee.Total < paid.Paid - kCent) {
                result.Refusal = QStringLiteral("金额不能小于已付金额（") + Money(paid.Paid) + QStringLiteral("）！");
                return true;
            }
            payable = stored.Payable;
            storedRecNo = stored.RecNo;
        }
        // the number is the fee's in the number registry from now on, whether generated or typed over the
        // generated one: a typed one is reserved here, so the generator never hands it out again; one another
        // clerk's open dialog holds is theirs. Reserved before the fees are looked at: a save of another clerk
        // that took the same number and has not ended holds the registry's row (its unique index), this one waits
        // for it and then finds that clerk's fee
        if ((isNew || storedRecNo != fee.RecNo) && !ConfirmRecNo(db, fee.RecNo)) {
            result.Refusal = QStringLiteral("费用编号重复！");
            return true;
        }
        std::unique_ptr<TDataSet> twin =
            Query(db, QStringLiteral("SELECT COUNT(*) FROM tbOtherFee WHERE RECNO=? AND ID<>?"), {fee.RecNo, fee.ID});
        if (!twin->Eof() && twin->Value(0).toLongLong() > 0) {
            result.Refusal = QStringLiteral("费用编号重复！");
            return true;
        }
        // a write the database refuses is told as the data layer tells it; the transaction then rolls back
        const auto write = [&db, isNew](const QString &sql, const QVariantList &values) {
            try {
                return db.ExecSQL(sql, values);
            } catch (const EDatabaseError &) {
                HintBox(isNew ? QStringLiteral("新增失败！") : QStringLiteral("更新失败！"));
                throw;
            }
        };
        if (isNew)
            return write(QStringLiteral("INSERT INTO tbOtherFee (ID, RECNO, PRONO, SEQ, FEENAME, KIND, TOTAL, "
                                        "PAYABLE, PAYEE, HANDLED, OPUSER, REMARK, EDITDATE, LASTDATE, AUDIT) "
                                        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                         {fee.ID, fee.RecNo, fee.ProNo, fee.SEQ, fee.FeeName, fee.Kind, fee.Total, 0.0, fee.Payee,
                          fee.Handled, fee.OpUser, fee.Remark, TIntfDbOp::DateTimeParam(fee.EditDate),
                          TIntfDbOp::DateTimeParam(fee.LastDate), 0});
        // PAYABLE is finance's: never written back from this copy
        return write(
            QStringLiteral("UPDATE tbOtherFee SET RECNO=?, PRONO=?, FEENAME=?, KIND=?, TOTAL=?, "
                           "PAYEE=?, HANDLED=?, REMARK=? WHERE ID=?"),
            {fee.RecNo, fee.ProNo, fee.FeeName, fee.Kind, fee.Total, fee.Payee, fee.Handled, fee.Remark, fee.ID});
    });
    result.Ok = ran && result.Refusal.isEmpty();
    if (result.Ok)
        fee.Payable = payable;
    return result;
}

TFeeWrite RemoveOtherFees(TIntfDbOp &db, const QStringList &ids, const QList<const TOtherFee *> &shown)
{
    TFeeWrite result;
    TOtherFeeTable(&db).EnsureSchema();
    const bool ran = RunInTransaction(db, [&] {
        // every fee is checked (and held) before the first one goes: all or none
        QStringList present;
        for (int i = 0; i < ids.size(); ++i) {
            const QString id = ids[i].trimmed();
            const TStoredFee stored = LockStoredFee(db, id);
            if (!stored.Found)
                continue;
            // the fee as the clerk was shown it: another clerk's save since is not deleted unseen
            if (const TOtherFee *copy = shown.value(i); copy && stored.Content != FeeContent(*copy)) {
                result.Refusal = QStringLiteral("该费用已被他人修改，请刷新后查看！");
                return true;
            }
            if (PaidOfFee(db, stored).Referenced) {
                result.Refusal = QStringLiteral("费用") + stored.RecNo + QStringLiteral("已有付款记录，不能删除！");
                return true;
            }
            present << id;
        }
        for (const QString &id : present)
            if (db.ExecSQLRows(QStringLiteral("DELETE FROM tbOtherFee WHERE ID=?"), {id}) < 0)
                return false;
        return true;
    });
    result.Ok = ran && result.Refusal.isEmpty();
    return result;
}

QStringList StoredFeeValues(TIntfDbOp &db, const QString &column)
{
    // the column is one of ours (KIND, PAYEE), never user text
    if (column != QLatin1String("KIND") && column != QLatin1String("PAYEE"))
        return {};
    QStringList values;
    try {
        TOtherFeeTable(&db).EnsureSchema();
        std::unique_ptr<TDataSet> ds =
            Query(db,
                  QStringLiteral("SELECT DISTINCT ") + column + QStringLiteral(" FROM tbOtherFee WHERE ") + column +
                      QStringLiteral(" IS NOT NULL ORDER BY ") + column,
                  {});
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const QString v = Trimmed(ds->Value(0));
            if (!v.isEmpty() && !values.contains(v))
                values << v;
        }
    } catch (const EDatabaseError &) {
        return {};
    }
    return values;
}

} // namespace senvara::projectcost
