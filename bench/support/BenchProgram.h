#pragma once
// A started program for a benchmark, as main() starts it: the first start on a fresh database (an SQLite file, or
// a scratch database on the server the tests use: SENVARA_TEST_PG_HOST, _PORT, _USER), the first administrator
// logged in, the project P1 "一号楼" (number prefix A1, default depot D1) open, the depots D0, D1, D2 and materials
// R00000, R00001, ... (numbers NO0, NO1, ...) in the library. The program's modules must be registered first.
#include "DB/Engine/InstAdoOp.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/core/AppDir.h"
#include "platform/core/MessagePresenter.h"
#include "platform/core/ModalRunner.h"
#include "shell/AppBuilder.h"
#include "shell/DocumentMan.h"
#include "shell/LoginForm.h"
#include "support/BenchDatabase.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace benchsupport {

// The identifier of the benchmark's material i.
inline QString BenchMaterialId(int i)
{
    return QStringLiteral("R%1").arg(i, 5, 10, QLatin1Char('0'));
}

struct TBenchProgram {
    QTemporaryDir dir;
    QString error;
    TPgScratchDatabase pgDatabase;
    std::unique_ptr<senvara::platform::TScriptedPresenterScope> presenter;
    std::unique_ptr<senvara::shell::TAppBuilder> builder;

    // False with the reason in error.
    bool Start(bool pg, const QString &pgPrefix, int materials)
    {
        using namespace senvara;
        platform::SetAppDir(dir.path());
        QDir(dir.path()).mkpath(QStringLiteral("Conf"));
        QDir(dir.path()).mkpath(QStringLiteral("Data"));
        const QString file = dir.filePath(QStringLiteral("Data/bench.db"));
        // a new site's database file (the program opens only a file that is there)
        QFile(file).open(QIODevice::WriteOnly);
        QString connStr = QStringLiteral("Provider=SQLite;Data Source=") + file;
        if (pg) {
            if (!pgDatabase.Create(pgPrefix, &error))
                return false;
            connStr = pgDatabase.ConnectionString();
        }
        db::TInstAdoOp().SaveConnectionString(connStr);
        presenter = std::make_unique<platform::TScriptedPresenterScope>();
        builder = std::make_unique<shell::TAppBuilder>();
        {
            platform::TModalHandlerScope modal(
                shell::FillLoginDialogs(QStringLiteral("admin"), QStringLiteral("Bench-1"),
                                        QStringLiteral("系统管理员"), [](QDialog &d) { d.reject(); }));
            if (!builder->Initialize()) {
                error = QStringLiteral("start failed: ") + presenter->presenter().Texts().join(QLatin1Char('|'));
                return false;
            }
        }
        organisation::TProjectInfoTable projects(builder->DbOp());
        projects.Open();
        auto *p = projects.NewRecordAs<organisation::TProjectInfo>();
        p->ProNo = QStringLiteral("P1");
        p->Name = QStringLiteral("一号楼");
        p->RecNo = QStringLiteral("A1");
        p->LibNo = QStringLiteral("D1");
        p->ParentID = QStringLiteral("-1");
        p->Save();
        if (!builder->Workspace()->OpenProject(shell::TOpenRequester::Workspace, p)) {
            error = QStringLiteral("no project");
            return false;
        }
        // the materials and depots the lines name exist (a save refuses lines of unknown ones)
        db::TIntfDbOp &db = *builder->DbOp();
        db.BeginTrans();
        for (int d = 0; d < 3; ++d)
            db.ExecSQL(QStringLiteral("INSERT INTO tbLibInfo (ID,LIBNO,NAME,RIGHTS) VALUES (?,?,?,'')"),
                       {QStringLiteral("LIB%1").arg(d), QStringLiteral("D%1").arg(d), QStringLiteral("仓库%1").arg(d)});
        for (int i = 0; i < materials; ++i)
            db.ExecSQL(QStringLiteral("INSERT INTO tbResource (ID,PID,RESINDEXID,NAME,UNT,SPEC,RESNO,RESTYPE,DISABLE,"
                                      "MARK) VALUES (?,'-1','C1',?,'吨','Φ12',?,'钢材',0,1)"),
                       {BenchMaterialId(i), QStringLiteral("材料"), QStringLiteral("NO%1").arg(i)});
        return db.CommitTrans();
    }

    ~TBenchProgram()
    {
        builder.reset();
        presenter.reset();
        senvara::platform::SetAppDir(QString());
    }
};

} // namespace benchsupport
