#pragma once
// The stored rules of other fees, on one database operation (the manager and finance's tests call them):
// listing, saving and deleting in one transaction each, with the guards that keep payment lines whole.
#include "projectcost/OtherFeeTables.h"
#include "projectcost/PaymentLinks.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::projectcost {

// The query panel's criteria; blank texts filter nothing.
struct TOtherFeeSearch {
    QString ProNo;   // the project chosen with the picker (a typed name filters nothing)
    QString FeeName; // the text boxes match anywhere in the column ("%" and "_" literally)
    QString Kind;
    QString Payee;
    QString Handled;
    QString RecNo;
    bool UseDates = false; // 编制时间 from Begin to End, both days whole
    QDate Begin;
    QDate End;
    bool UnpaidOnly = false; // TOTAL - PAYABLE > 0
    // only the fees of these projects (the ones the user may see); nullopt: of every project
    std::optional<QSet<QString>> Projects;
};

// One listed fee: the record and its project's name.
struct TListedFee {
    std::unique_ptr<TOtherFee> Fee;
    QString ProName;
};

// The fees of existing projects that match, newest first (by EDITDATE). Raises EDatabaseError when the query
// fails. The table is made (or widened) first.
std::vector<TListedFee> ReadOtherFees(db::TIntfDbOp &db, const TOtherFeeSearch &search);

// The outcome of a save or a deletion: Refusal holds the message of the rule that refused (nothing written);
// Ok is false also when the database failed (the data layer told the user).
struct TFeeWrite {
    bool Ok = false;
    QString Refusal;
};

// Saves the fee in one transaction: a new one (opened null) with PAYABLE 0, or the changes to opened, the stored fee
// as the clerk was shown it, without touching PAYABLE (finance's column), which is then read back into fee.Payable.
// Refused: a value the fee dialog asks for missing (its words: "请输入费用编号！", "请选择所属工程！",
// "请选择或输入费用类型！", "请填写收款方！", "请填写经办人！", an amount that is no number "请输入金额！"), a
// project that is not stored or was deleted, for a new fee or one moved to it
// ("所选工程不存在或已删除，请重新选择工程！"), a number another fee holds, or that another clerk's open dialog holds
// pending ("费用编号重复！"), an amount below what
// payment lines paid, a new number for a fee that payment lines name, a fee deleted ("该费用已被删除！") or saved by
// another clerk since opened was read
// ("该费用已被他人修改，请刷新后查看！"). The number of a new fee, or a fee's new number, is confirmed in the number
// registry in the same transaction (db/RecNo.h: a pending one the dialog generated, and a typed one reserved), so
// the generator never hands it out again.
// allowed, when given, says whether the user may see a project (asked inside the transaction): a new fee, or one
// moved to another project, on a project it refuses is refused ("您没有所选工程的浏览权限，请重新选择工程！"), as
// the lists would never show it.
using TProjectAllowed = std::function<bool(const QString &proNo)>;
TFeeWrite StoreOtherFee(db::TIntfDbOp &db, TOtherFee &fee, const TOtherFee *opened,
                        const TProjectAllowed &allowed = {});
// Deletes the fees of the IDs in one transaction: all or none. Refused when payment lines name one of them, or when
// one is no longer stored as shown (the fee of the same place in shown, as the clerk was shown it) because another
// clerk saved it since ("该费用已被他人修改，请刷新后查看！"); a fee shown as nullptr (or none) is not compared.
TFeeWrite RemoveOtherFees(db::TIntfDbOp &db, const QStringList &ids, const QList<const TOtherFee *> &shown = {});

// The distinct kinds or payees of the stored fees, sorted (empty when the query fails).
QStringList StoredFeeValues(db::TIntfDbOp &db, const QString &column);

} // namespace senvara::projectcost
