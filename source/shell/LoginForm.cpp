/*
 * Asks for an account and password, either to log in or to set up the first administrator, and
 * checks only that the entries are complete; whether they are right is left to the caller. Each
 * dialog ends through its btnOKClick, which accepts it or shows a hint and keeps it open. The two
 * functions that run the dialogs copy the fields out only after acceptance, so a cancel leaves the
 * caller's strings untouched. FillLoginDialogs takes the same route without a user, by filling the
 * fields and clicking the button.
 */
#include "shell/LoginForm.h"

#include "platform/core/DialogButtons.h"
#include "platform/core/EditEntry.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/UiGuard.h"
#include "shell/ShellColours.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::shell {

TLoginForm::TLoginForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LoginForm"));
    setWindowTitle(QStringLiteral("用户登陆"));
    SetPanelColour(this, ShellBandColour());
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("建 设 施 工 材 料 管 理 系 统"), this);
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto *form = new QFormLayout;
    cbbSysName = new QLineEdit(this);
    cbbSysName->setObjectName(QStringLiteral("cbbSysName"));
    edtSysPwd = new QLineEdit(this);
    edtSysPwd->setObjectName(QStringLiteral("edtSysPwd"));
    edtSysPwd->setEchoMode(QLineEdit::Password);
    edtSysPwd->clear();
    // Sends the field's key presses through eventFilter, where Enter is turned into a login.
    edtSysPwd->installEventFilter(this);
    form->addRow(QStringLiteral("账号"), cbbSysName);
    form->addRow(QStringLiteral("密码"), edtSysPwd);
    // the remembered account is replaced by what is typed, not extended ("adminadmin")
    SelectContentOnEntry(cbbSysName);
    layout->addLayout(form);
    // Enter in the password field logs in through its own handler: no button takes it first.
    layout->addLayout(OkCancelButtons(this, btnOK, btnCancel, QStringLiteral("登录(&K)"), false));
    btnOK->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, Guarded([this] { btnOKClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TLoginForm::btnOKClick()
{
    // Only the account is required. An empty password goes through to the caller, which has to
    // judge it.
    if (cbbSysName->text().trimmed().isEmpty()) {
        HintBox(QStringLiteral("用户名不能为空!"));
        return;
    }
    accept();
}

bool TLoginForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtSysPwd && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Key_Return is the main Enter key and Key_Enter the one on the number pad; both have to
        // be tested.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            GuardUi([this] { btnOKClick(); });
            // The key is reported as handled, so neither the edit field nor the dialog acts on it
            // a second time.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool ShowLoginDialog(QString &name, QString &password)
{
    TLoginForm dlg;
    dlg.cbbSysName->setText(name);
    // With a remembered account only the password is left to type, so the cursor starts there.
    if (!name.isEmpty())
        dlg.edtSysPwd->setFocus();
    if (RunModal(dlg) != QDialog::Accepted)
        return false;
    // Spaces around the account are dropped, while those in the password count and are kept.
    name = dlg.cbbSysName->text().trimmed();
    password = dlg.edtSysPwd->text();
    return true;
}

TFirstAdminForm::TFirstAdminForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FirstAdminForm"));
    setWindowTitle(QStringLiteral("设置管理员"));
    SetPanelColour(this, ShellBandColour());
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("首次使用，请设置系统管理员的账号和密码。"), this));
    auto *form = new QFormLayout;
    edtAccount = new QLineEdit(QStringLiteral("admin"), this);
    edtAccount->setObjectName(QStringLiteral("edtAccount"));
    edtName = new QLineEdit(QStringLiteral("系统管理员"), this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtConfirm = new QLineEdit(this);
    edtConfirm->setObjectName(QStringLiteral("edtConfirm"));
    edtPassword->setEchoMode(QLineEdit::Password);
    edtConfirm->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("账号"), edtAccount);
    form->addRow(QStringLiteral("名称"), edtName);
    SelectContentOnEntry(edtAccount);
    SelectContentOnEntry(edtName);
    form->addRow(QStringLiteral("密码"), edtPassword);
    form->addRow(QStringLiteral("确认密码"), edtConfirm);
    layout->addLayout(form);
    layout->addLayout(OkCancelButtons(this, btnOK, btnCancel, QStringLiteral("确定"), false));
    // Account and name come prefilled, so typing starts at the first field that is still empty.
    edtPassword->setFocus();
    connect(btnOK, &QPushButton::clicked, this, Guarded([this] { btnOKClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFirstAdminForm::btnOKClick()
{
    if (edtAccount->text().trimmed().isEmpty()) {
        HintBox(QStringLiteral("用户名不能为空!"));
        return;
    }
    // Trimming serves this test only: three spaces are refused, but a password with spaces around
    // it is kept as typed.
    if (edtPassword->text().trimmed().isEmpty()) {
        HintBox(QStringLiteral("密码不能为空！"));
        return;
    }
    // The comparison is exact, so a difference in case or a trailing space is enough to refuse.
    if (edtPassword->text() != edtConfirm->text()) {
        HintBox(QStringLiteral("新输入的密码不相同！"));
        return;
    }
    accept();
}

bool AskFirstAdministrator(QString &account, QString &name, QString &password)
{
    TFirstAdminForm dlg;
    if (RunModal(dlg) != QDialog::Accepted)
        return false;
    account = dlg.edtAccount->text().trimmed();
    // A blank name falls back to the account: account "admin" with a name of two spaces gives the
    // name "admin".
    name = dlg.edtName->text().trimmed().isEmpty() ? account : dlg.edtName->text().trimmed();
    password = dlg.edtPassword->text();
    return true;
}

std::function<void(QDialog &)> FillLoginDialogs(const QString &account, const QString &password,
                                                const QString &displayName, std::function<void(QDialog &)> other)
{
    // The lambda captures by value, so it can be kept and called after the arguments here are
    // gone.
    return [=](QDialog &dlg) {
        if (auto *first = qobject_cast<TFirstAdminForm *>(&dlg)) {
            first->edtAccount->setText(account);
            // An empty display name leaves the name preset by the form's constructor.
            if (!displayName.isEmpty())
                first->edtName->setText(displayName);
            first->edtPassword->setText(password);
            first->edtConfirm->setText(password);
            // The click runs the form's own checks. Both password fields hold the same text, but
            // an empty account or password would still bring up the hint and leave the dialog
            // open.
            first->btnOK->click();
        } else if (auto *login = qobject_cast<TLoginForm *>(&dlg)) {
            login->cbbSysName->setText(account);
            login->edtSysPwd->setText(password);
            login->btnOK->click();
        } else if (other) {
            // Dialogs of other types go to the caller's handler, if one was given; otherwise they
            // are left as they are.
            other(dlg);
        }
    };
}

} // namespace senvara::shell
