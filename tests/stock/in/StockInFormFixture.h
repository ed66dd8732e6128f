#pragma once
// The stock-in form tests' program: a first start on a fresh database (both backends) with the stock ledger, the
// materials and the stock-in modules, two materials in the library ("GJ-0001" 钢筋, "SN-0002" 水泥), an open
// project "P1" (prefix "A1", depot "D1") and the workspace's real stock-in form with the docked browser.
#include "StockInFixture.h"
#include "basedata/materials/ResInfoForm.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/core/MessagePresenter.h"
#include "shell/AppBuilder.h"
#include "shell/DocumentMan.h"
#include "shell/MainForm.h"
#include "shell/ShellTestSupport.h"
#include "stock/in/MatStorageFrm.h"
#include "stock/in/MatStorageMan.h"

#include <gtest/gtest.h>
#include <memory>

namespace stockintest {

// The materials and stock-in modules, registered for a test's life.
struct FormModulesScope {
    FormModulesScope();
    ~FormModulesScope();
};

class StockInFormFixture : public ::testing::TestWithParam<testenv::Backend> {
protected:
    void SetUp() override;

    // Double-clicks the browser's row of a material number.
    void Pick(const QString &resNo);
    senvara::db::TIntfDbOp &db() { return *builder.DbOp(); }

    senvara::platform::TScriptedPresenterScope anyMessage;
    testenv::TestDatabase database{GetParam()};
    testenv::TempAppDir dir;
    shelltest::AppDirScope appDir{dir.path()};
    LedgerScope ledgerScope;
    FormModulesScope modules;
    senvara::shell::TAppBuilder builder;
    senvara::shell::TMainForm window{&builder};
    senvara::shell::TDocumentMan *ws = nullptr;
    senvara::materials::TResInfoForm *browser = nullptr;
    senvara::stockin::TMatStorageForm *form = nullptr;
    senvara::stockin::TMatStorageMan *man = nullptr;
    std::unique_ptr<senvara::organisation::TProjectInfoTable> projects;
};

} // namespace stockintest
