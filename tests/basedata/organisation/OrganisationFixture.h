#pragma once
// Shared set-up of the role and user tests: a fresh database on one backend, a temporary program folder,
// scripted message boxes and a small hub.
#include "AppDir.h"
#include "InstAdoOp.h"
#include "MessagePresenter.h"
#include "ModalRunner.h"
#include "OrganisationHub.h"
#include "OrganisationTables.h"
#include "RightsControl.h"
#include "TestEnv.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

namespace orgtest {

using namespace senvara::organisation;

struct TestHub : TOrganisationHub {
    TSysUser *user = nullptr;
    QStringList logs; // "type|content"
    TSysUser *LoggedInUser() const override { return user; }
    void WriteLog(const QString &, const QString &type, const QString &content) override
    {
        if (user && !content.trimmed().isEmpty())
            logs << type + QLatin1Char('|') + content;
    }
};

struct OrgEnv {
    explicit OrgEnv(testenv::Backend backend) : db(backend)
    {
        SetAppDir(app.path());
        if (db.ok())
            connected = op.ConnectTo(db.connectionString(), &error);
    }
    ~OrgEnv() { SetAppDir(QString()); }
    bool ready() const { return db.ok() && connected; }

    // Runs statements with bound values on the database (fixtures only).
    void Exec(const QString &sql, const QVariantList &params = {}) { op.ExecSQL(sql, params); }

    testenv::TestDatabase db;
    testenv::TempAppDir app;
    TInstAdoOp op;
    bool connected = false;
    QString error;
    TScriptedPresenterScope messages;
    TestHub hub;
};

// Answers every modal dialog with fn (the dialog, already shown).
template <class Dlg>
std::unique_ptr<TModalHandlerScope> AnswerDialogs(std::function<void(Dlg &)> fn)
{
    return std::make_unique<TModalHandlerScope>([fn](QDialog &d) {
        if (auto *dlg = qobject_cast<Dlg *>(&d))
            fn(*dlg);
    });
}

} // namespace orgtest

#define ORG_REQUIRE(env)                                                                                   \
    do {                                                                                                   \
        SENVARA_REQUIRE_DB((env).db);                                                                      \
        ASSERT_TRUE((env).connected) << (env).error.toStdString();                                         \
    } while (0)
