// Finance's writes of the reconciliation flag and the invoice kind on both backends: every kind of "对账设置" marks
// the documents of its table and KIND in the project (or every project the user sees) whose document date lies in
// the period, the whole last day included, and counts those it changed; a table of an older database gets its
// flag column; the right of the settings is needed; a write refused midway changes nothing. The supplier
// ledger's single document: "已设置！" for the flag it already has, the invoice kind also on the direct in-out
// document that generated the stock-in.
#include "finance/RecDZFlagMan.h"

#include "DB/Engine/InstAdoOp.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "finance/PayRecMan.h"
#include "platform/core/MessagePresenter.h"
#include "shell/Reconciliation.h"
#include "support/FailingWrites.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::finance;

namespace {

const QDate kFrom(2026, 11, 1);
const QDate kTo(2026, 11, 30);

class RecDZFlagManTest : public ::testing::TestWithParam<testenv::Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(database);
        QString error;
        ASSERT_TRUE(op.ConnectTo(database.connectionString(), &error)) << error.toStdString();
        organisation::TProjectInfoTable projects(&op);
        projects.EnsureSchema();
        Exec("INSERT INTO tbProjectInfo (ID,PRONO,NAME,RIGHTS,DISABLE) VALUES ('p1','P1','一号楼','',0)");
        Exec("INSERT INTO tbProjectInfo (ID,PRONO,NAME,RIGHTS,DISABLE) VALUES ('p2','P2','二号楼','张三;',0)");
        // a project the user does not see
        Exec("INSERT INTO tbProjectInfo (ID,PRONO,NAME,RIGHTS,DISABLE) VALUES ('p3','P3','三号楼','李四;',0)");
        // the document tables as an older database has them: without the flag column
        const QString ts = op.Dialect().ColumnType(7, 0);
        QStringList made;
        for (const shell::TReconcileKind &k : shell::ReconcileKinds()) {
            const QString table = QString::fromLatin1(k.table);
            if (made.contains(table))
                continue;
            made << table;
            ASSERT_TRUE(op.ExecSQL(QStringLiteral("CREATE TABLE %1 (ID VARCHAR(16), PRONO VARCHAR(50), KIND INTEGER, "
                                                  "INLIBNO VARCHAR(50), INVOICEKIND VARCHAR(50), %2 %3)")
                                       .arg(table, QString::fromLatin1(k.dateColumn), ts)));
        }
        scope = std::make_unique<TPayRecMan>(nullptr, op);
        scope->SetUser(QStringLiteral("张三"), QStringLiteral("150;151-1;"));
        man = std::make_unique<TRecDZFlagMan>(*scope, op);
    }

    void Exec(const char *sql, const QVariantList &params = {})
    {
        ASSERT_TRUE(op.ExecSQL(QString::fromUtf8(sql), params)) << sql;
    }
    void Row(const shell::TReconcileKind &k, const QString &id, const char *proNo, int kind, const QDateTime &date)
    {
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO %1 (ID,PRONO,KIND,INLIBNO,%2) VALUES (?,?,?,?,?)")
                                   .arg(QString::fromLatin1(k.table), QString::fromLatin1(k.dateColumn)),
                               {id, QString::fromLatin1(proNo), kind, id, db::TIntfDbOp::DateTimeParam(date)}));
    }
    // The identifiers of the table's rows whose flag is 1, in order.
    QStringList Flagged(const char *table)
    {
        QStringList ids;
        auto ds = op.OpenQuery(QStringLiteral("SELECT ID FROM %1 WHERE DZFLAG=1 ORDER BY ID").arg(QLatin1String(table)));
        if (ds)
            for (ds->First(); !ds->Eof(); ds->Next())
                ids << ds->Value(QStringLiteral("ID")).toString();
        return ids;
    }

    testenv::TestDatabase database{GetParam()};
    platform::TScriptedPresenterScope presenter;
    db::TInstAdoOp op;
    std::unique_ptr<TPayRecMan> scope;
    std::unique_ptr<TRecDZFlagMan> man;
};

TEST_P(RecDZFlagManTest, EveryKindMarksItsDocumentsOfTheProjectAndPeriodAndCountsThem)
{
    for (const shell::TReconcileKind &k : shell::ReconcileKinds()) {
        const QString caption = QString::fromUtf8(k.caption);
        SCOPED_TRACE(caption.toStdString());
        const QString table = QString::fromLatin1(k.table);
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("DELETE FROM ") + table));
        const int kind = k.kind ? k.kind : 1;
        Row(k, QStringLiteral("a"), "P1", kind, QDateTime(kFrom, QTime(0, 0)));     // first day, midnight
        Row(k, QStringLiteral("b"), "P1", kind, QDateTime(kTo, QTime(23, 30)));    // last day, late
        Row(k, QStringLiteral("c"), "P1", kind, QDateTime(kTo.addDays(1), QTime(0, 0))); // the day after
        Row(k, QStringLiteral("d"), "P1", kind, QDateTime(kFrom.addDays(-1), QTime(23, 59)));
        Row(k, QStringLiteral("e"), "P2", kind, QDateTime(kFrom, QTime(9, 0)));    // another project the user sees
        Row(k, QStringLiteral("f"), "P3", kind, QDateTime(kFrom, QTime(9, 0)));    // a project the user does not see
        if (k.kind) // the table's other kind ("领料出库单" and "返料归库单" share one table)
            Row(k, QStringLiteral("g"), "P1", 3 - k.kind, QDateTime(kFrom, QTime(9, 0)));

        TMarkResult r = man->SetReconcileFlag(caption, QStringLiteral("P1"), kFrom, kTo, true);
        EXPECT_TRUE(r.ok) << r.message.toStdString();
        EXPECT_EQ(r.changed, 2);
        EXPECT_EQ(r.message, QStringLiteral("设置成功！\n2 张单据已标记对账。"));
        EXPECT_EQ(Flagged(k.table), (QStringList{"a", "b"}));
        // every project the user sees: only the one document not yet marked is counted
        r = man->SetReconcileFlag(caption, QString(), kFrom, kTo, true);
        EXPECT_EQ(r.changed, 1);
        EXPECT_EQ(Flagged(k.table), (QStringList{"a", "b", "e"}));
        // cleared again in every project the user sees, the last day alone
        r = man->SetReconcileFlag(caption, QString(), kTo, kTo, false);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.changed, 1);
        EXPECT_EQ(r.message, QStringLiteral("设置成功！\n1 张单据已取消对账。"));
        EXPECT_EQ(Flagged(k.table), (QStringList{"a", "e"}));
    }
}

TEST_P(RecDZFlagManTest, MarkingNeedsTheRightAValidKindAndPeriod)
{
    const shell::TReconcileKind &k = *shell::FindReconcileKind(QStringLiteral("材料入库单"));
    Row(k, QStringLiteral("a"), "P1", 1, QDateTime(kFrom, QTime(9, 0)));
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("ALTER TABLE TBINLIB ADD DZFLAG INTEGER")));
    struct Case {
        const char *rights;
        const char *kind;
        QDate from, to;
        const char *message;
    };
    const Case cases[] = {
        {"150;", "材料入库单", kFrom, kTo, "您没有对账设置的权限！"},
        {"150;151-10;", "材料入库单", kFrom, kTo, "您没有对账设置的权限！"}, // a right is held as a whole code
        {"151-1;", "", kFrom, kTo, "请选择单据类型!"},
        {"151-1;", "材料单", kFrom, kTo, "请选择单据类型!"},
        {"151-1;", "材料入库单", kTo, kFrom, "开始日期不能大于结束日期！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rights + std::string(" ") + c.kind);
        scope->SetUser(QStringLiteral("张三"), QString::fromLatin1(c.rights));
        const TMarkResult r = man->SetReconcileFlag(QString::fromUtf8(c.kind), QString(), c.from, c.to, true);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, QString::fromUtf8(c.message));
        EXPECT_TRUE(Flagged("TBINLIB").isEmpty());
    }
    // the ledger's single documents need the right as well
    scope->SetUser(QStringLiteral("张三"), QStringLiteral("150;"));
    EXPECT_FALSE(man->MarkStockDocument(QStringLiteral("a"), true).ok);
    EXPECT_FALSE(man->SetInvoiceKind(QStringLiteral("a"), QStringLiteral("专票")).ok);
    EXPECT_TRUE(Flagged("TBINLIB").isEmpty());
}

TEST_P(RecDZFlagManTest, AWriteRefusedMidwayChangesNothing)
{
    const shell::TReconcileKind &k = *shell::FindReconcileKind(QStringLiteral("领料出库单"));
    for (const char *id : {"a", "b", "c"})
        Row(k, QString::fromLatin1(id), "P1", 1, QDateTime(kFrom, QTime(9, 0)));
    // the table gets its flag column in the same transaction; the last row's write is refused
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("ALTER TABLE TBOUTLIB ADD DZFLAG INTEGER")));
    testenv::RefuseWrites(op, QStringLiteral("TBOUTLIB"), QStringLiteral("ID"), QStringLiteral("c"),
                          testenv::RefusedWrite::Update);
    const TMarkResult r = man->SetReconcileFlag(QString::fromUtf8(k.caption), QString(), kFrom, kTo, true);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("设置失败！"));
    EXPECT_TRUE(Flagged("TBOUTLIB").isEmpty());
    // the rows before the refused one are written again once it is allowed
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("DELETE FROM TBOUTLIB WHERE ID='c'")));
    EXPECT_EQ(man->SetReconcileFlag(QString::fromUtf8(k.caption), QString(), kFrom, kTo, true).changed, 2);
    EXPECT_EQ(Flagged("TBOUTLIB"), (QStringList{"a", "b"}));

    // the invoice kind of a stock-in a direct in-out document generated: the direct in-out document is written
    // first, then the stock-in, which is refused: neither keeps the new kind
    Exec("INSERT INTO TBDIRECTINOUT (ID,PRONO,INLIBNO,INVOICEKIND) VALUES ('z','P1','ZJ-1_IN','无')");
    Exec("INSERT INTO TBINLIB (ID,PRONO,KIND,INLIBNO,INVOICEKIND) VALUES ('y','P1',1,'ZJ-1_IN','无')");
    testenv::RefuseWrites(op, QStringLiteral("TBINLIB"), QStringLiteral("INVOICEKIND"), QStringLiteral("专票"),
                          testenv::RefusedWrite::Update);
    EXPECT_FALSE(man->SetInvoiceKind(QStringLiteral("ZJ-1_IN"), QStringLiteral("专票")).ok);
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT INVOICEKIND FROM TBDIRECTINOUT WHERE ID='z'")).toString(),
              QStringLiteral("无"));
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT INVOICEKIND FROM TBINLIB WHERE ID='y'")).toString(),
              QStringLiteral("无"));
    // another kind goes through on both
    const TMarkResult done = man->SetInvoiceKind(QStringLiteral("ZJ-1_IN"), QStringLiteral("普票"));
    EXPECT_TRUE(done.ok);
    EXPECT_EQ(done.message, QStringLiteral("设置完成！"));
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT INVOICEKIND FROM TBDIRECTINOUT WHERE ID='z'")).toString(),
              QStringLiteral("普票"));
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT INVOICEKIND FROM TBINLIB WHERE ID='y'")).toString(),
              QStringLiteral("普票"));
}

TEST_P(RecDZFlagManTest, OneStockDocumentOfTheLedger)
{
    const shell::TReconcileKind &k = *shell::FindReconcileKind(QStringLiteral("材料退货单"));
    Row(k, QStringLiteral("RK-1"), "P1", 2, QDateTime(kFrom, QTime(9, 0)));
    Row(k, QStringLiteral("RK-3"), "P3", 2, QDateTime(kFrom, QTime(9, 0)));
    struct Step {
        const char *docNo;
        bool value;
        bool ok;
        int changed;
        const char *message;
        QStringList flagged;
    };
    const Step steps[] = {
        {"RK-1", true, true, 1, "设置完成！", {"RK-1"}},
        {"RK-1", true, true, 0, "已设置！", {"RK-1"}},
        {"RK-3", true, false, 0, "单据不存在！", {"RK-1"}}, // its project is not the user's
        {"RK-9", true, false, 0, "单据不存在！", {"RK-1"}},
        {"RK-1", false, true, 1, "设置完成！", {}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.docNo);
        const TMarkResult r = man->MarkStockDocument(QString::fromLatin1(s.docNo), s.value);
        EXPECT_EQ(r.ok, s.ok);
        EXPECT_EQ(r.changed, s.changed);
        EXPECT_EQ(r.message, QString::fromUtf8(s.message));
        EXPECT_EQ(Flagged("TBINLIB"), s.flagged);
    }
    EXPECT_EQ(man->SetInvoiceKind(QStringLiteral("RK-1"), QStringLiteral("增值税票")).message,
              QStringLiteral("发票类型不正确！"));
}

INSTANTIATE_TEST_SUITE_P(Backends, RecDZFlagManTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
