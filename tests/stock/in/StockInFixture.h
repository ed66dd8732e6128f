#pragma once
// The stock-in tests' workspace: a first start on a fresh database (both backends) with the stock ledger, an open
// project "P1" with the number prefix "A1" and the default depot "D1", and the stock-in and return managers bound
// to headless grids. The ledger check (support/LedgerCheck.h) compares the ledger with the full recalculation.
#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "document/DocModules.h"
#include "platform/grid/TreeList.h"
#include "shell/ShellTestSupport.h"
#include "stock/in/InLibTable.h"
#include "stock/in/MatStorageMan.h"
#include "support/LedgerCheck.h"

#include <QDate>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace stockintest {

// The ledger module and the stock-in movement kinds, registered for a test's life.
struct LedgerScope {
    LedgerScope();
    ~LedgerScope();
};

// The tests' project "P1" (一号楼, number prefix "A1", default depot "D1"), stored through a new project table;
// nullptr when it could not be saved.
senvara::organisation::TProjectInfo *
StoreProjectP1(senvara::db::TIntfDbOp *db, std::unique_ptr<senvara::organisation::TProjectInfoTable> &projects);

class StockInTest : public ::testing::TestWithParam<testenv::Backend> {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new document on the grids: number reserved, header fields set, one row per (material, depot, qty, price).
    struct Line {
        QString resId;
        QString libNo;
        double qty;
        double price;
    };
    QString NewDocument(const QList<Line> &lines, const QDate &date = QDate(2026, 12, 12));
    senvara::platform::TdxTreeListNode *AddRow(const Line &line);
    bool Save(senvara::shell::TEditStatus mode);
    // Shows a stored document (focuses its list row).
    void Show(const QString &docNo);
    senvara::platform::TdxTreeListNode *Row(int i) const { return lines.item(i); }
    void SetRights(const QString &rights) { builder.User()->Permission = rights; }
    double Stock(const QString &libNo, const QString &resId, const QString &batch = QString());
    QVariant Value(const QString &sql, const QVariantList &params = {}) { return db().QueryValue(sql, params); }
    senvara::db::TIntfDbOp &db() { return *builder.DbOp(); }

    senvara::platform::TScriptedPresenterScope presenterScope;
    LedgerScope ledgerScope;
    testenv::TestDatabase database{GetParam()};
    testenv::TempAppDir dir;
    shelltest::AppDirScope appDir{dir.path()};
    senvara::shell::TAppBuilder builder;
    senvara::shell::TMainForm window{&builder};
    senvara::shell::TDocumentMan *ws = nullptr;
    senvara::stockin::TMatStorageMan *man = nullptr;
    // depot journal rows of the open project's documents
    int JournalRows(const QString &recNo = QString());
    senvara::platform::TdxTreeList docs;
    senvara::platform::TdxTreeList lines;
    senvara::platform::TdxTreeList fees;
    // the return-to-supplier manager on grids of its own
    senvara::stockin::TMatStorageMan *returns = nullptr;
    senvara::platform::TdxTreeList returnDocs;
    senvara::platform::TdxTreeList returnLines;
    // what the exchange writes into the header
    QString docNo;
    QDate docDate;
    QString supplier = QStringLiteral("供应商甲");
    std::unique_ptr<senvara::organisation::TProjectInfoTable> projects;
};

} // namespace stockintest
