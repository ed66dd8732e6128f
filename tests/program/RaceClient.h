#pragma once
// A clerk's program in a client of a race (this test program started again once per client, see
// testenv::RunClientRace): the whole program's modules on the shared database, logged in as the account, the seeded
// project open, and a document module's manager with its grids bound; at the driver's signal the document takes a
// number and is saved, and the outcome goes to the client's result file.
#include "DB/Engine/IoTable.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "document/DocModuleMan.h"
#include "document/DocModules.h"
#include "document/DocResult.h"
#include "platform/core/AppDir.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "program/Program.h"
#include "shell/AppBuilder.h"
#include "shell/DocumentMan.h"
#include "shell/MainForm.h"
#include "shell/ShellTestSupport.h"
#include "support/ProgramFixture.h"

#include <QDir>
#include <functional>
#include <memory>

namespace programtest {

class RaceClient {
public:
    // The folder and number of this client, as the driver passes them.
    RaceClient()
        : m_dir(qEnvironmentVariable("SENVARA_RACE_DIR")), m_client(qEnvironmentVariable("SENVARA_RACE_CLIENT"))
    {
        senvara::platform::SetAppDir(m_appDir.path());
        senvara::program::RegisterAllModules();
    }
    ~RaceClient()
    {
        // the grids go before the program whose manager they are bound to
        m_lines.reset();
        m_list.reset();
        m_window.reset();
        m_builder.reset();
        senvara::program::UnregisterAllModules();
    }
    QString Client() const { return m_client; }

    // Logs in on the connection as the account and opens the seeded project; the module's manager with a document
    // list and line grid bound (lines: its columns as defineLines makes them, 20 plain ones without); nullptr with a
    // failure added when a step did not succeed.
    senvara::document::TDocModuleMan *
    Start(const QString &connection, const QString &account, senvara::document::TDocModule module,
          const std::function<void(senvara::platform::TdxTreeList *)> &defineLines = {})
    {
        using namespace senvara;
        if (connection.isEmpty() || m_dir.isEmpty() || m_client.isEmpty()) {
            ADD_FAILURE() << "started without the race's settings";
            return nullptr;
        }
        m_builder = std::make_unique<shell::TAppBuilder>();
        m_window = std::make_unique<shell::TMainForm>(m_builder.get());
        shelltest::StoreConnection(connection);
        {
            platform::TModalHandlerScope modal(shelltest::LoginHandler(account, testenv::TestProgram::UserPassword()));
            if (!m_builder->Initialize()) {
                ADD_FAILURE() << "the client did not start as " << account.toStdString();
                return nullptr;
            }
        }
        m_window->SetBuilder(m_builder.get());
        shell::TDocumentMan *ws = m_builder->Workspace();
        auto projects = db::TIoTable::Create<organisation::TProjectInfoTable>(
            m_builder->DbOp(), QStringLiteral("PRONO=?"), QVariantList{testenv::TestProgram::Seed::ProNo});
        auto *project =
            projects->Open() ? qobject_cast<organisation::TProjectInfo *>(projects->FirstRecord()) : nullptr;
        if (!project || !ws->OpenProject(shell::TOpenRequester::ProjectList, project)) {
            ADD_FAILURE() << "the project did not open";
            return nullptr;
        }
        auto *man = qobject_cast<document::TDocModuleMan *>(ws->Manager(document::DocModuleRow(module).managerSlot));
        if (!man) {
            ADD_FAILURE() << "no manager of the module";
            return nullptr;
        }
        m_list = std::make_unique<senvara::platform::TdxTreeList>();
        m_lines = std::make_unique<senvara::platform::TdxTreeList>();
        for (int i = 0; i < 20; ++i)
            m_list->addColumn(QStringLiteral("c%1").arg(i));
        if (defineLines)
            defineLines(m_lines.get());
        else
            for (int i = 0; i < 20; ++i)
                m_lines->addColumn(QStringLiteral("c%1").arg(i));
        man->BindDocumentGrid(m_list.get());
        man->BindDetailGrid(m_lines.get());
        man->SetEditStatus(shell::esAdd);
        return man;
    }
    senvara::platform::TdxTreeList &Lines() { return *m_lines; }
    // One line of the seeded rebar (material: its identifier): the quantity, the unit price where the module has
    // prices, the depot where one is given.
    void AddRebarLine(senvara::document::TDocModuleMan &man, const QString &material, double quantity, double price,
                      const QString &depot = {})
    {
        const senvara::document::TDocLineColumns &c = man.LineColumns();
        senvara::platform::TdxTreeListNode *line = m_lines->add();
        line->setValue(c.Seq, 1);
        line->setValue(c.ResID, material);
        line->setValue(c.ResNo, testenv::TestProgram::Seed::Rebar);
        line->setValue(c.Name, QStringLiteral("螺纹钢"));
        if (!depot.isEmpty())
            line->setValue(c.LibNo, depot);
        line->setValue(c.Qty, quantity);
        if (c.Price >= 0)
            line->setValue(c.Price, price);
    }

    // Says it is ready and waits for the signal; then the document takes a number (number, which the manager's
    // header exchange writes into the header), one another client stored meanwhile is replaced, and it is saved.
    // The outcome goes to the result file: "saved" or the refusal's message.
    void SaveAtTheSignal(senvara::document::TDocModuleMan &man, QString &number)
    {
        testenv::WriteSignalFile(QDir(m_dir).filePath(QStringLiteral("ready-") + m_client), QStringLiteral("ready"));
        ASSERT_TRUE(testenv::WaitForSignalFile(QDir(m_dir).filePath(QStringLiteral("go")), 120000));
        ASSERT_TRUE(man.NewDocumentNumber(number));
        man.RenumberIfTaken(number);
        const senvara::document::TDocResult r = man.Save(senvara::shell::esAdd);
        QString outcome = r.IsDone() ? QStringLiteral("saved") : r.text;
        if (!r.IsDone() && man.LastSaveError() != r.text)
            outcome += man.LastSaveError(); // a failure: the database's words
        testenv::WriteSignalFile(QDir(m_dir).filePath(QStringLiteral("result-") + m_client), outcome);
    }

private:
    testenv::TempAppDir m_appDir;
    senvara::platform::TScriptedPresenterScope m_presenter;
    QString m_dir, m_client;
    std::unique_ptr<senvara::shell::TAppBuilder> m_builder;
    std::unique_ptr<senvara::shell::TMainForm> m_window;
    std::unique_ptr<senvara::platform::TdxTreeList> m_list, m_lines;
};

} // namespace programtest
