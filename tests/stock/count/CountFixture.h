#pragma once
// Shared set-up of the count and opening-stock tests: a program started on a fresh database of one backend
// (the stock ledger, the materials and this module registered), a project with its depot, a few materials, and
// the documents' managers driven headless through their grids.
#include "DB/Engine/InstAdoOp.h"
#include "basedata/materials/ResourceTable.h"
#include "basedata/organisation/LibInfoTable.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "document/DocModules.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "shell/AppBuilder.h"
#include "shell/DocumentMan.h"
#include "shell/ShellTestSupport.h"
#include "support/TestEnv.h"

#include <QStringList>
#include <memory>

namespace counttest {

// Registers the modules the tests need (before the program starts).
void RegisterModules();

struct CountEnv {
    explicit CountEnv(testenv::Backend backend);
    ~CountEnv();
    bool ready() const { return started; }

    senvara::db::TIntfDbOp &op() const { return *builder.DbOp(); }
    senvara::shell::TDocumentMan &ws() const { return *builder.Workspace(); }
    // A project with its default depot, stored; the depot too.
    void Project(const QString &proNo, const QString &name, const QString &libNo);
    void Depot(const QString &libNo);
    // Opens a stored project in the workspace.
    bool Open(const QString &proNo);
    // A material; returns its identifier (16 characters).
    QString Material(const QString &resNo, const QString &name, const QString &spec = {}, const QString &unit = {});
    // Batch stock stored directly (for counts that meet existing batches).
    void Batch(const QString &proNo, const QString &libNo, const QString &resId, const QString &batchNo, double qty,
               double orgQty, double price, const QDateTime &date);
    double Qty(const QString &table, const QString &where, const QVariantList &params = {});
    int Count(const QString &table, const QString &where = QStringLiteral("1=1"), const QVariantList &params = {});

    senvara::platform::TScriptedPresenterScope messages;
    testenv::TestDatabase db;
    testenv::TempAppDir dir;
    shelltest::AppDirScope appDir{dir.path()};
    senvara::shell::TAppBuilder builder;
    bool started = false;
    std::unique_ptr<senvara::organisation::TProjectInfoTable> projects;
    std::unique_ptr<senvara::organisation::TLibInfoTable> depots;
    std::unique_ptr<senvara::materials::TResourceTable> materials;
};

// A grid row of the tests' documents: the row's cells by column.
senvara::platform::TdxTreeListNode *Row(senvara::platform::TdxTreeList &grid, const QString &text, int column);

} // namespace counttest

namespace senvara::count {
class TCountMan;
class TMatRegisterMan;
} // namespace senvara::count

namespace counttest {

// A count manager with its grids and a header the test fills, as the count form binds them.
struct CountDriver {
    explicit CountDriver(CountEnv &env);
    ~CountDriver();
    // A new count (number reserved) of the project and depot.
    QString New(const QString &proNo, const QString &libNo, const QDate &date = QDate(2024, 3, 15));
    // Shows a stored count (as focusing it in the list does) and starts altering it.
    void Alter(const QString &checkNo);
    // A line: material, book and counted quantity, average price; the focused stored line when resId names one.
    senvara::platform::TdxTreeListNode *Line(const QString &resId, double book, double counted, double price = 1);
    senvara::platform::TdxTreeListNode *LineOf(const QString &resId);
    bool Save();
    bool Delete(const QString &checkNo);

    CountEnv &env;
    std::unique_ptr<senvara::count::TCountMan> man;
    senvara::platform::TdxTreeList list, lines;
    QString checkNo, proNo, libNo, workers = QStringLiteral("张三");
    QDate date;
    senvara::shell::TEditStatus mode = senvara::shell::esNone;
};

} // namespace counttest

namespace counttest {

// An opening stock registration (or entry) manager with its grids, driven as its form drives it.
struct RegDriver {
    explicit RegDriver(CountEnv &env,
                       senvara::document::TDocModule module = senvara::document::TDocModule::OpeningRegistration);
    ~RegDriver();
    QString New(const QString &proNo, const QString &libNo, const QDate &date = QDate(2024, 3, 1));
    void Alter(const QString &recNo);
    // A line of a material in a depot (the stored line of that material and depot when there is one).
    senvara::platform::TdxTreeListNode *Line(const QString &resId, const QString &libNo, double qty, double price);
    senvara::platform::TdxTreeListNode *LineOf(const QString &resId, const QString &libNo);
    bool Save();
    bool Delete(const QString &recNo);
    // The batch all lines of a stored registration carry.
    QString BatchOf(const QString &recNo);

    CountEnv &env;
    std::unique_ptr<senvara::count::TMatRegisterMan> man;
    senvara::platform::TdxTreeList list, lines;
    QString recNo, proNo, libNo;
    QDate date;
    senvara::shell::TEditStatus mode = senvara::shell::esNone;
};

} // namespace counttest
