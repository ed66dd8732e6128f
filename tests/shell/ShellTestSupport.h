#pragma once
// Shared pieces of the shell tests: a temporary installation with a stored connection string, a small
// workspace hub with one module, and a first start that creates the administrator.
#include "DB/Engine/InstAdoOp.h"
#include "platform/core/MessagePresenter.h"
#include "platform/core/ModalRunner.h"
#include "shell/AppBuilder.h"
#include "shell/DocForm.h"
#include "shell/DocumentMan.h"
#include "shell/LoginForm.h"
#include "shell/MainForm.h"
#include "shell/ShellHub.h"
#include "shell/WorkspaceModule.h"
#include "support/TestEnv.h"
#include "util/PathUtils.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVBoxLayout>
#include <memory>

namespace shelltest {

struct AppDirScope {
    explicit AppDirScope(const QString &dir) { senvara::platform::SetAppDir(dir); }
    ~AppDirScope() { senvara::platform::SetAppDir(QString()); }
};

inline void StoreConnection(const QString &connectionString)
{
    senvara::db::TInstAdoOp op;
    op.SaveConnectionString(connectionString);
}

inline QVariant RawValue(const testenv::TestDatabase &db, const QString &sql, const QVariantList &params = {})
{
    return db.rawValue(sql, params);
}

// A module form of the tests: a label; it counts its reloads and may claim to be editing.
class TTestModuleForm : public senvara::shell::TModuleForm {
public:
    explicit TTestModuleForm(const QString &title) : title(title)
    {
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(title, this));
    }
    void ReloadModule() override { ++reloads; }
    bool CanCloseModule() override
    {
        ++questions;
        return !editing;
    }
    senvara::shell::TEditStatus EditStatus() const override
    {
        return editing ? senvara::shell::esAlter : senvara::shell::esNone;
    }
    QString title;
    bool editing = false;
    int reloads = 0;
    int questions = 0;
};

// A manager of the tests: records the project it holds and the documents it was asked to locate.
class TTestManager : public senvara::shell::TWorkspaceManager {
public:
    using senvara::shell::TWorkspaceManager::TWorkspaceManager;
    void ShowArrivalReminder() override { ++reminders; }
    void LocateDocument(const QString &proNo, const QString &id, const QString &docNo) override
    {
        located << proNo + QLatin1Char('/') + docNo;
    }
    int reminders = 0;
    QStringList located;
};

// Registers the modules of the given tab titles (their forms and managers) for the scope's life.
struct TestModulesScope {
    explicit TestModulesScope(const QStringList &titles)
    {
        using senvara::shell::TManagerId;
        for (const QString &title : titles) {
            for (const senvara::shell::TTitleRow &row : senvara::shell::WorkspaceTitleRows()) {
                if (QString::fromUtf8(row.title) != title)
                    continue;
                TManagerId managerSlot = TManagerId::None;
                QString formClass;
                for (const senvara::shell::TFormSlot &f : senvara::shell::WorkspaceFormSlots()) {
                    if (f.slot == row.formSlot) {
                        managerSlot = f.managerSlot;
                        formClass = QString::fromLatin1(f.className);
                    }
                }
                if (managerSlot != TManagerId::None) {
                    senvara::shell::RegisterWorkspaceManager(managerSlot,
                                                             [this, managerSlot](senvara::shell::TDocumentMan &ws) {
                                                                 auto manager = std::make_unique<TTestManager>(ws);
                                                                 managers[int(managerSlot)] = manager.get();
                                                                 return manager;
                                                             });
                    managerSlots << managerSlot;
                }
                senvara::shell::RegisterModuleForm(formClass, [this, title](senvara::shell::TDocumentMan &) {
                    auto form = std::make_unique<TTestModuleForm>(title);
                    forms[title] = form.get();
                    return form;
                });
                formClasses << formClass;
                break;
            }
        }
    }
    ~TestModulesScope()
    {
        for (senvara::shell::TManagerId slot : managerSlots)
            senvara::shell::UnregisterWorkspaceManager(slot);
        for (const QString &c : formClasses)
            senvara::shell::UnregisterModuleForm(c);
    }
    TTestModuleForm *Form(const QString &title) const { return forms.value(title); }
    TTestManager *Manager(senvara::shell::TManagerId slot) const { return managers.value(int(slot)); }
    QList<senvara::shell::TManagerId> managerSlots;
    QStringList formClasses;
    QHash<QString, TTestModuleForm *> forms;
    QHash<int, TTestManager *> managers;
};

inline constexpr char kAdminPassword[] = "s3cret!";

// Fills the first-start dialog and the login dialog; every other dialog is handed to `other`.
inline senvara::platform::TModalHandler LoginHandler(const QString &account, const QString &password,
                                                     std::function<void(QDialog &)> other = {})
{
    return senvara::shell::FillLoginDialogs(account, password, QStringLiteral("系统管理员"),
                                            other ? other
                                                  : std::function<void(QDialog &)>([](QDialog &dlg) { dlg.reject(); }));
}

// A first start on the database: the administrator is created and logged in. False when start-up failed.
inline bool StartAsAdministrator(senvara::shell::TAppBuilder &builder, const testenv::TestDatabase &db)
{
    StoreConnection(db.connectionString());
    senvara::platform::TScriptedPresenterScope presenter;
    senvara::platform::TModalHandlerScope modal(
        LoginHandler(QStringLiteral("admin"), QString::fromLatin1(kAdminPassword)));
    return builder.Initialize();
}

} // namespace shelltest
