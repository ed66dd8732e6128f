#pragma once
// Shared set-up of the organisation tests: a fresh database on one backend, a temporary program folder,
// scripted message boxes, a small hub and a small project workspace.
#include "DB/Engine/InstAdoOp.h"
#include "basedata/organisation/OrganisationHub.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/ProjectWorkspace.h"
#include "basedata/organisation/RightsControl.h"
#include "platform/core/AppDir.h"
#include "platform/core/MessagePresenter.h"
#include "platform/core/ModalRunner.h"
#include "support/TestEnv.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

namespace orgtest {

struct TestHub : senvara::organisation::TOrganisationHub {
    senvara::organisation::TSysUser *user = nullptr;
    QStringList logs;    // "type|content"
    QStringList docLogs; // "documentNo|type"
    QString employee;    // the employee the picker returns (none: cancelled)
    senvara::organisation::TSysUser *LoggedInUser() const override { return user; }
    void WriteLog(const QString &documentNo, const QString &type, const QString &content) override
    {
        if (user && !content.trimmed().isEmpty()) {
            logs << type + QLatin1Char('|') + content;
            docLogs << documentNo + QLatin1Char('|') + type;
        }
    }
    bool PickEmployeeName(QString &name) override
    {
        if (employee.isEmpty())
            return false;
        name = employee;
        return true;
    }
    bool employeePicker = true; // false: the program has no employee register
    bool HasEmployeePicker() const override { return employeePicker; }
};

// The workspace the project manager talks to: records what it is asked and answers as told.
struct TestWorkspace : senvara::organisation::TProjectWorkspace {
    senvara::db::TIntfDbOp *db = nullptr;
    senvara::organisation::TSysUser *user = nullptr;
    QStringList logs;    // "documentNo|type|content"
    QStringList opened;  // numbers of the projects opened
    QStringList updated; // numbers of the projects handed again to the modules
    bool openResult = true;
    bool canDelete = true;
    bool purgeResult = true;
    int purges = 0;
    QString pickNo, pickName; // the depot the picker returns (number empty: cancelled)

    senvara::organisation::TSysUser *LoggedInUser() const override { return user; }
    void WriteLog(const QString &documentNo, const QString &type, const QString &content) override
    {
        logs << documentNo + QLatin1Char('|') + type + QLatin1Char('|') + content;
    }
    QString DepotName(const QString &libNo) override
    {
        if (!db || !db->TableExists(QStringLiteral("tbLibInfo")))
            return {};
        return db->QueryValue(QStringLiteral("SELECT NAME FROM tbLibInfo WHERE LIBNO=?"), {libNo}).toString();
    }
    bool PickDepot(QString &libNo, QString &name) override
    {
        if (pickNo.isEmpty())
            return false;
        libNo = pickNo;
        name = pickName;
        return true;
    }
    bool OpenProject(senvara::organisation::TProjectInfo *project) override
    {
        opened << project->ProNo;
        return openResult;
    }
    void UpdateCurrentProject(senvara::organisation::TProjectInfo *project) override { updated << project->ProNo; }
    bool CanDeleteProject(const QString &) override { return canDelete; }
    bool PurgeDeletedProjects() override
    {
        ++purges;
        return purgeResult;
    }
};

struct OrgEnv {
    explicit OrgEnv(testenv::Backend backend) : db(backend)
    {
        senvara::platform::SetAppDir(app.path());
        if (db.ok())
            connected = op.ConnectTo(db.connectionString(), &error);
        workspace.db = &op;
    }
    ~OrgEnv() { senvara::platform::SetAppDir(QString()); }
    bool ready() const { return db.ok() && connected; }

    // Runs statements with bound values on the database (fixtures only).
    void Exec(const QString &sql, const QVariantList &params = {}) { op.ExecSQL(sql, params); }

    testenv::TestDatabase db;
    testenv::TempAppDir app;
    senvara::db::TInstAdoOp op;
    bool connected = false;
    QString error;
    senvara::platform::TScriptedPresenterScope messages;
    TestHub hub;
    TestWorkspace workspace;
};

// A user that is logged in for the test (not stored) with a display name and a rights text.
inline std::unique_ptr<senvara::organisation::TSysUser> MakeUser(const QString &name, const QString &rights = {})
{
    auto user = std::make_unique<senvara::organisation::TSysUser>();
    user->SysUserName = name;
    user->Permission = rights;
    return user;
}

// A user with a role of its own, stored directly (the pickers of browse lists list it as role + "-" + name).
inline void StoreUserWithRole(senvara::db::TIntfDbOp &db, const QString &account, const QString &name,
                              const QString &roleName)
{
    auto roles = senvara::db::TIoTable::Create<senvara::organisation::TUserTypeTable>(&db, QStringLiteral("1=0"));
    roles->Open();
    auto *role = roles->NewRecordAs<senvara::organisation::TUserType>();
    role->Name = roleName;
    EXPECT_TRUE(role->Save());
    auto users = senvara::db::TIoTable::Create<senvara::organisation::TSysUserTable>(&db, QStringLiteral("1=0"));
    users->Open();
    auto *user = users->NewRecordAs<senvara::organisation::TSysUser>();
    user->SysUserID = account;
    user->SysUserName = name;
    user->SysUserTypeID = role->ID;
    EXPECT_TRUE(user->Save());
}

// A project stored directly; returns its ID.
inline QString StoreProject(senvara::db::TIntfDbOp &db, const QString &name, const QString &proNo,
                            const QString &parentId = QStringLiteral("-1"), const QString &rights = {}, int seq = 0,
                            int disable = 0)
{
    auto table = senvara::db::TIoTable::Create<senvara::organisation::TProjectInfoTable>(&db, QStringLiteral("1=0"));
    table->Open();
    auto *p = table->NewRecordAs<senvara::organisation::TProjectInfo>();
    p->Name = name;
    p->ProNo = proNo;
    p->RecNo = QStringLiteral("R") + proNo;
    p->ParentID = parentId;
    p->Rights = rights;
    p->SEQ = seq;
    p->Disable = disable;
    p->LibNo = QStringLiteral("0001");
    EXPECT_TRUE(p->Save());
    return p->ID;
}

// Answers every modal dialog with fn (the dialog, already shown).
template <class Dlg>
std::unique_ptr<senvara::platform::TModalHandlerScope> AnswerDialogs(std::function<void(Dlg &)> fn)
{
    return std::make_unique<senvara::platform::TModalHandlerScope>([fn](QDialog &d) {
        if (auto *dlg = qobject_cast<Dlg *>(&d))
            fn(*dlg);
    });
}

} // namespace orgtest

#define ORG_REQUIRE(env)                                                                                               \
    do {                                                                                                               \
        SENVARA_REQUIRE_DB((env).db);                                                                                  \
        ASSERT_TRUE((env).connected) << (env).error.toStdString();                                                     \
    } while (0)
