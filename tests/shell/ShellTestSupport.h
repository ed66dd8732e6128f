#pragma once
// Shared pieces of the shell tests: a temporary installation with a stored connection string, a small
// workspace hub with one module, and a first start that creates the administrator.
#include "AppBuilder.h"
#include "DocForm.h"
#include "InstAdoOp.h"
#include "LoginForm.h"
#include "MainForm.h"
#include "MessagePresenter.h"
#include "ModalRunner.h"
#include "PathUtils.h"
#include "ShellHub.h"
#include "TestEnv.h"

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
    explicit AppDirScope(const QString &dir) { SetAppDir(dir); }
    ~AppDirScope() { SetAppDir(QString()); }
};

inline void StoreConnection(const QString &connectionString)
{
    TInstAdoOp op;
    op.SaveConnectionString(connectionString);
}

inline QVariant RawValue(const testenv::TestDatabase &db, const QString &sql, const QVariantList &params = {})
{
    QSqlQuery q(QSqlDatabase::database(db.openRawConnection()));
    q.prepare(sql);
    for (const QVariant &p : params)
        q.addBindValue(p);
    if (!q.exec() || !q.next())
        return {};
    return q.value(0);
}

// A workspace with the modules of the given titles; each module's form is a label made on first opening.
class TTestHub : public TShellHub {
public:
    TTestHub(TAppBuilder &builder, QStringList titles) : TShellHub(builder), m_titles(std::move(titles)) {}
    ~TTestHub() override { qDeleteAll(m_forms); }
    bool HasModule(const QString &title) const override { return m_titles.contains(title); }
    bool OpenModule(const QString &title, TDocForm &host) override
    {
        QWidget *&form = m_forms[title];
        if (!form)
            form = new QLabel(title);
        ApplyFormShownHook(form);
        host.DockForm(title, form);
        return true;
    }
    bool CanCloseModule(const QString &title) override { return !editing.contains(title); }
    void CloseModuleByTitle(const QString &title) override
    {
        closedTitles << title;
        for (auto it = m_forms.begin(); it != m_forms.end(); ++it) {
            if (title.isEmpty() || it.key() == title) {
                it.value()->hide();
                it.value()->setParent(nullptr);
            }
        }
    }
    QWidget *Form(const QString &title) const { return m_forms.value(title); }
    QStringList editing;
    QStringList closedTitles;

private:
    QStringList m_titles;
    QHash<QString, QWidget *> m_forms;
};

// Registers the test workspace for the scope's life; the last hub made is reachable through hub().
struct TestHubScope {
    explicit TestHubScope(QStringList titles)
    {
        RegisterShellHub(QStringLiteral("TestWorkspace"), 10, [this, titles](TAppBuilder &b, TIntfDbOp &) {
            auto hub = std::make_unique<TTestHub>(b, titles);
            last = hub.get();
            return hub;
        });
    }
    ~TestHubScope() { UnregisterShellHub(QStringLiteral("TestWorkspace")); }
    TTestHub *hub() const { return last; }
    TTestHub *last = nullptr;
};

inline constexpr char kAdminPassword[] = "s3cret!";

// Fills the first-start dialog and the login dialog; every other dialog is handed to `other`.
inline TModalHandler LoginHandler(const QString &account, const QString &password,
                                  std::function<void(QDialog &)> other = {})
{
    return [=](QDialog &dlg) {
        if (auto *first = qobject_cast<TFirstAdminForm *>(&dlg)) {
            first->edtAccount->setText(account);
            first->edtName->setText(QStringLiteral("系统管理员"));
            first->edtPassword->setText(password);
            first->edtConfirm->setText(password);
            first->btnOK->click();
        } else if (auto *login = qobject_cast<TLoginForm *>(&dlg)) {
            login->cbbSysName->setText(account);
            login->edtSysPwd->setText(password);
            login->btnOK->click();
        } else if (other) {
            other(dlg);
        } else {
            dlg.reject();
        }
    };
}

} // namespace shelltest
