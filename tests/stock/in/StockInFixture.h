#pragma once
// The stock-in tests' workspace: a first start on a fresh database (both backends), an open project "P1" with
// the number prefix "A1" and the default depot "D1", the stock-in manager bound to headless grids, and a small
// ledger of the tests (stock per project, depot, material and batch, and a journal, in tables of the same
// database, so a rollback undoes its postings) with the check "ledger == what the stored lines say".
#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "document/DocModules.h"
#include "platform/grid/TreeList.h"
#include "shell/ShellTestSupport.h"
#include "stock/in/InLibTable.h"
#include "stock/in/MatStorageMan.h"

#include <QDate>
#include <gtest/gtest.h>
#include <map>

namespace stockintest {

// The tests' ledger: every movement lands in TEST_STOCK (one row per project, depot, material, batch) and
// TEST_JOURNAL, on the caller's database operation.
class TTestLedger : public senvara::shell::TWorkspaceManager, public senvara::shell::TIntfStockPosting {
public:
    using senvara::shell::TWorkspaceManager::TWorkspaceManager;
    static void EnsureTables(senvara::db::TIntfDbOp &db);
    bool UpdateDepotStock(senvara::db::TIntfDbOp &db, const senvara::shell::TResRunAccountInfo &info,
                          const QString &libNo, const QString &resId, double quantity,
                          senvara::shell::TStockDirection dir) override;
    bool UpdateProjectStock(senvara::db::TIntfDbOp &db, const senvara::shell::TResRunAccountInfo &info,
                            const QString &libNo, const QString &proNo, const QString &resId, double quantity,
                            senvara::shell::TStockDirection dir) override;
    bool UpdateBatchStock(senvara::db::TIntfDbOp &, const senvara::shell::TResRunAccountInfo &, const QString &,
                          const QString &, const QString &, double, senvara::shell::TStockDirection) override
    {
        return false;
    }
    bool PostOpeningStock(senvara::db::TIntfDbOp &, const senvara::shell::TResRunAccountInfo &, const QString &,
                          const QString &, const QString &, double, senvara::shell::TStockDirection) override
    {
        return false;
    }
    bool SetRunAccountDate(senvara::db::TIntfDbOp &db, const QString &recNo, const QDate &date) override;
    QHash<QString, double> GetProjectStockMap(const QString &) override { return {}; }
    bool RecalculateBatchStock(const QString &) override { return false; }
    bool RebuildDepotStock() override { return false; }
    bool RebuildProjectStock(const QString &) override { return false; }
    void ConvertInLibToBatchStock() override {}
    void SetProgressCallback(std::function<void(const QString &, bool)>) override {}
    bool PickDepotWithStock(const QString &, const QString &, QString &) override { return false; }
    int movements = 0;
};

// Differences between the tests' ledger and the stored stock-in lines (empty when they agree): stock per
// project, depot, material and batch, and the journal per document, depot and material.
QString LedgerDifferences(senvara::db::TIntfDbOp &db);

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
    testenv::TestDatabase database{GetParam()};
    testenv::TempAppDir dir;
    shelltest::AppDirScope appDir{dir.path()};
    senvara::shell::TAppBuilder builder;
    senvara::shell::TMainForm window{&builder};
    senvara::shell::TDocumentMan *ws = nullptr;
    senvara::stockin::TMatStorageMan *man = nullptr;
    TTestLedger *ledger = nullptr;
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

#define EXPECT_TEST_LEDGER_CONSISTENT(db) EXPECT_EQ(::stockintest::LedgerDifferences(db), QString())
