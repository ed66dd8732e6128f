#pragma once
// Shared set-up of the flow tests: a fresh database on one backend, a temporary program folder, scripted
// message boxes, roles and users stored directly, approval rules, and a small context that plays the
// workspace (logged-in user, open project, opened documents, queued messages).
#include "DB/Engine/InstAdoOp.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "flow/AuditTables.h"
#include "flow/FlowRecords.h"
#include "flow/FlowTables.h"
#include "platform/core/AppDir.h"
#include "platform/core/MessagePresenter.h"
#include "platform/core/ModalRunner.h"
#include "support/TestEnv.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

namespace flowtest {

struct TestContext : senvara::flow::TFlowContext {
    senvara::organisation::TSysUser *user = nullptr;
    senvara::organisation::TProjectInfo *project = nullptr;
    QList<senvara::flow::TMsgHintRec> opened;
    QList<senvara::flow::TSMSMsgRec> messages;
    std::function<void()> onOpen; // runs inside OpenReceiptByMsgHint

    senvara::organisation::TSysUser *LoggedInUser() const override { return user; }
    senvara::organisation::TProjectInfo *OpenProject() const override { return project; }
    void OpenReceiptByMsgHint(const senvara::flow::TMsgHintRec &hint) override
    {
        opened << hint;
        if (onOpen)
            onOpen();
    }
    void SendSMS(const senvara::flow::TSMSMsgRec &message) override { messages << message; }
};

struct FlowEnv {
    explicit FlowEnv(testenv::Backend backend) : db(backend)
    {
        senvara::platform::SetAppDir(app.path());
        if (db.ok())
            connected = op.ConnectTo(db.connectionString(), &error);
        if (connected)
            senvara::flow::EnsureFlowSchema(op);
    }
    ~FlowEnv() { senvara::platform::SetAppDir(QString()); }
    bool ready() const { return db.ok() && connected; }

    void Exec(const QString &sql, const QVariantList &params = {}) { op.ExecSQL(sql, params); }
    QVariant Value(const QString &sql, const QVariantList &params = {}) { return op.QueryValue(sql, params); }
    int Count(const QString &table, const QString &where = QStringLiteral("1=1"), const QVariantList &params = {})
    {
        return op
            .QueryValue(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + where, params)
            .toInt();
    }

    // A role; returns its ID.
    QString Role(const QString &name, int seq = 0)
    {
        auto roles = senvara::db::TIoTable::Create<senvara::organisation::TUserTypeTable>(&op, QStringLiteral("1=0"));
        roles->Open();
        auto *role = roles->NewRecordAs<senvara::organisation::TUserType>();
        role->Name = name;
        role->Seq = seq;
        EXPECT_TRUE(role->Save());
        return role->ID;
    }
    // A stored user of a role, kept by the fixture (the logged-in user of a test is one of these).
    senvara::organisation::TSysUser *User(const QString &name, const QString &roleId, const QString &rights = {})
    {
        if (!users) {
            users = senvara::db::TIoTable::Create<senvara::organisation::TSysUserTable>(&op, QStringLiteral("1=0"));
            users->Open();
        }
        auto *user = users->NewRecordAs<senvara::organisation::TSysUser>();
        user->SysUserID = QStringLiteral("acc") + QString::number(++accounts);
        user->SysUserName = name;
        user->SysUserTypeID = roleId;
        user->Permission = rights;
        EXPECT_TRUE(user->Save());
        return user;
    }
    // A project record (not stored) with a browse list; becomes the open project.
    senvara::organisation::TProjectInfo *OpenProject(const QString &proNo, const QString &rights = {})
    {
        project = std::make_unique<senvara::organisation::TProjectInfo>();
        project->ProNo = proNo;
        project->Name = QStringLiteral("工程") + proNo;
        project->Rights = rights;
        context.project = project.get();
        return project.get();
    }
    // A rule of (step number, role id, return number, label) rows.
    void Rule(const QString &modId, const QString &name, const QList<QStringList> &steps)
    {
        auto rules = senvara::db::TIoTable::Create<senvara::flow::TReceiptAuditRuleTable>(&op, QStringLiteral("1=0"));
        rules->Open();
        auto *rule = rules->NewRecordAs<senvara::flow::TReceiptAuditRule>();
        rule->ModID = modId;
        rule->Name = name;
        for (const QStringList &s : steps) {
            senvara::flow::TFlowInfoItem *step = rule->Steps().Add();
            step->StepNo = s.value(0);
            step->RoleID = s.value(1);
            step->ReturnNo = s.value(2);
            step->StepLabel = s.value(3);
        }
        EXPECT_TRUE(rule->Save());
    }
    void LogIn(senvara::organisation::TSysUser *user) { context.user = user; }

    testenv::TestDatabase db;
    testenv::TempAppDir app;
    senvara::db::TInstAdoOp op;
    bool connected = false;
    QString error;
    senvara::platform::TScriptedPresenterScope messages;
    TestContext context;
    std::unique_ptr<senvara::organisation::TSysUserTable> users;
    std::unique_ptr<senvara::organisation::TProjectInfo> project;
    int accounts = 0;
};

// Answers every modal dialog of class Dlg with fn (the dialog, already shown); other dialogs are rejected.
template <class Dlg>
std::unique_ptr<senvara::platform::TModalHandlerScope> AnswerDialogs(std::function<void(Dlg &)> fn)
{
    return std::make_unique<senvara::platform::TModalHandlerScope>([fn](QDialog &d) {
        if (auto *dlg = qobject_cast<Dlg *>(&d))
            fn(*dlg);
        else
            d.reject();
    });
}

} // namespace flowtest

#define FLOW_REQUIRE(env)                                                                                              \
    do {                                                                                                               \
        SENVARA_REQUIRE_DB((env).db);                                                                                  \
        ASSERT_TRUE((env).connected) << (env).error.toStdString();                                                     \
    } while (0)
