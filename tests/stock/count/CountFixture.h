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
namespace senvara::document {
class TDocModuleMan;
}

namespace counttest {

// A document manager with its list and line grids, driven as its form drives it: the test sets the header
// fields the form would exchange and fills the line grid.
struct DocDriver {
    DocDriver(CountEnv &env, senvara::document::TDocModuleMan &man, const QStringList &listCaptions);
    virtual ~DocDriver();
    // A new document of the project and depot (number reserved).
    QString New(const QString &proNo, const QString &libNo, const QDate &date = QDate(2024, 3, 15));
    // Shows a stored document (as focusing it in the list does) and starts altering it.
    void Alter(const QString &docNo);
    bool Save();
    bool Delete(const QString &docNo);

    CountEnv &env;
    senvara::document::TDocModuleMan &base;
    senvara::platform::TdxTreeList list, lines;
    QString docNo, proNo, libNo;
    QDate date;
    senvara::shell::TEditStatus mode = senvara::shell::esNone;

protected:
    // Header fields into the record (0) or out of it (1).
    virtual void Exchange(int direction, senvara::db::TIoObject *header) = 0;
    void Bind();
    // Before the derived driver frees its manager: the grids no longer call it.
    void Unbind();
};

struct CountDriver : DocDriver {
    explicit CountDriver(CountEnv &env);
    ~CountDriver() override;
    // A line: material, book and counted quantity, average price (the line of that material when there is one).
    senvara::platform::TdxTreeListNode *Line(const QString &resId, double book, double counted, double price = 1);
    senvara::platform::TdxTreeListNode *LineOf(const QString &resId);
    QString &checkNo = docNo;
    QString workers = QStringLiteral("张三");
    std::unique_ptr<senvara::count::TCountMan> man;

protected:
    void Exchange(int direction, senvara::db::TIoObject *header) override;
};

// An opening stock registration (or entry).
struct RegDriver : DocDriver {
    explicit RegDriver(CountEnv &env,
                       senvara::document::TDocModule module = senvara::document::TDocModule::OpeningRegistration);
    ~RegDriver() override;
    // A line of a material in a depot (the line of that material and depot when there is one).
    senvara::platform::TdxTreeListNode *Line(const QString &resId, const QString &libNo, double qty, double price);
    senvara::platform::TdxTreeListNode *LineOf(const QString &resId, const QString &libNo);
    // The batch all lines of a stored registration carry.
    QString BatchOf(const QString &recNo);
    QString &recNo = docNo;
    std::unique_ptr<senvara::count::TMatRegisterMan> man;

protected:
    void Exchange(int direction, senvara::db::TIoObject *header) override;
};

} // namespace counttest
