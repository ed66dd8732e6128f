#pragma once
// Finance's payment lines as a project cost test needs them: tbPayRec and tbPayRecDetail made the way finance's
// tables stand (the columns the readers use) when they are not there yet, and lines of a stored payment document
// added. Finance owns the real tables; these tests only need what a payment leaves behind.
#include "DB/Engine/IntfDbOp.h"

#include <QString>
#include <QVariant>
#include <gtest/gtest.h>

namespace projectcosttest {

inline void MakePayRecDetail(senvara::db::TIntfDbOp &db)
{
    if (!db.TableExists(QStringLiteral("tbPayRec"))) {
        ASSERT_TRUE(db.ExecSQL(
            QStringLiteral("CREATE TABLE tbPayRec (ID VARCHAR(16) PRIMARY KEY, PAYRECNO VARCHAR(50))"), true));
    }
    if (!db.TableExists(QStringLiteral("tbPayRecDetail"))) {
        ASSERT_TRUE(db.ExecSQL(QStringLiteral("CREATE TABLE tbPayRecDetail (ID VARCHAR(16) PRIMARY KEY, PAYRECNO "
                                              "VARCHAR(50), RELATIONNO VARCHAR(50), PAIDRECV DOUBLE PRECISION, "
                                              "PAYTOTAL DOUBLE PRECISION, DISCOUNT DOUBLE PRECISION, RELATIONRECKIND "
                                              "VARCHAR(50), LABORCOSTSID VARCHAR(50))"),
                               true));
    }
}

// The payment document payRecNo stored (a header row), once.
inline void StorePayRec(senvara::db::TIntfDbOp &db, const QString &payRecNo)
{
    if (db.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbPayRec WHERE PAYRECNO=?"), {payRecNo}).toInt() == 0) {
        ASSERT_TRUE(db.ExecSQL(QStringLiteral("INSERT INTO tbPayRec (ID, PAYRECNO) VALUES (?,?)"),
                               QVariantList{QString(QStringLiteral("H") + payRecNo.right(15)), payRecNo}));
    }
}

// A line of kind ("其他费", "人工费", ...) naming relationNo (and, for labour, the item's ID), on the payment
// document payRecNo, which is stored unless storedHeader is false (a line of no stored document).
inline void AddPayLine(senvara::db::TIntfDbOp &db, const char *id, const QString &kind, const QString &relationNo,
                       const QString &laborId, const QVariant &paid, const QVariant &discount,
                       const QString &payRecNo = QStringLiteral("FK20260101001"), bool storedHeader = true)
{
    MakePayRecDetail(db);
    if (storedHeader)
        StorePayRec(db, payRecNo);
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("INSERT INTO tbPayRecDetail (ID, PAYRECNO, RELATIONNO, PAIDRECV, DISCOUNT, "
                                          "RELATIONRECKIND, LABORCOSTSID) VALUES (?,?,?,?,?,?,?)"),
                           {QString::fromUtf8(id), payRecNo, relationNo, paid, discount, kind,
                            laborId.isEmpty() ? QVariant() : QVariant(laborId)}));
}

} // namespace projectcosttest
