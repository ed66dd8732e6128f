#pragma once
// Shared set-up of the ledger tests: a fresh database on one backend with the ledger tables and projects, and
// a small test-only document (header tbTestDoc, lines tbTestDocDetail) registered as two movement kinds, a
// receipt that adds and an issue that subtracts. Its save and delete post through the document rule exactly
// as a stock module does, so the tests can show that what is posted equals what the recalculation derives.
#include "DB/Engine/InstAdoOp.h"
#include "platform/core/AppDir.h"
#include "platform/core/MessagePresenter.h"
#include "ledger/MovementKinds.h"
#include "support/TestEnv.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace ledgertest {

inline const QString kReceipt = QStringLiteral("测试入库");
inline const QString kIssue = QStringLiteral("测试领料");

struct TestLine {
    QString id; // empty: a new line
    QString resId;
    QString libNo;
    QString batchNo;
    double qty = 0;
    double price = 0;
};

struct TestDoc {
    QString recNo;
    QString proNo;
    int kind = 1; // 1 receipt, 2 issue
    QDateTime date;
    QList<TestLine> lines;
};

// Registers the two test kinds (replaced by each fixture) and removes them again.
void RegisterTestKinds();
void UnregisterTestKinds();
// Creates the test document tables on db.
void CreateTestDocTables(senvara::db::TIntfDbOp &db);

struct LedgerEnv {
    explicit LedgerEnv(testenv::Backend backend);
    ~LedgerEnv();
    bool ready() const { return db.ok() && connected; }

    // A project with its default depot.
    void Project(const QString &proNo, const QString &libNo);
    // Saves the document (new or changed) in one transaction, posting the changed lines; false when the save
    // was rolled back. Line identifiers of new lines are filled in.
    bool Save(TestDoc &doc);
    // Deletes a stored document, reversing its stored lines; false when rolled back.
    bool Delete(const QString &recNo);
    // The stored lines of a document.
    QList<TestLine> StoredLines(const QString &recNo);

    double Qty(const QString &table, const QString &where, const QVariantList &params);
    QVariant Value(const QString &sql, const QVariantList &params = {}) { return op.QueryValue(sql, params); }
    int Count(const QString &table, const QString &where = QStringLiteral("1=1"), const QVariantList &params = {});

    testenv::TestDatabase db;
    testenv::TempAppDir app;
    senvara::platform::TScriptedPresenterScope messages;
    senvara::db::TInstAdoOp op;
    bool connected = false;
    QString error;
};

} // namespace ledgertest
