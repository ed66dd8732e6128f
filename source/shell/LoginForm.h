#pragma once
// The login dialog "用户登陆" and the first-start dialog that sets the administrator's password.
#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

namespace senvara::shell {

class TLoginForm : public QDialog {
    Q_OBJECT
public:
    explicit TLoginForm(QWidget *parent = nullptr);

    QLineEdit *cbbSysName = nullptr;
    QLineEdit *edtSysPwd = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    void btnOKClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Shows the login dialog with the account set to name and an empty password. True on OK with name and password
// taken from the dialog; false (both unchanged) when it was cancelled.
bool ShowLoginDialog(QString &name, QString &password);

// "设置管理员": the account, display name and password of the first administrator of a new database.
class TFirstAdminForm : public QDialog {
    Q_OBJECT
public:
    explicit TFirstAdminForm(QWidget *parent = nullptr);

    QLineEdit *edtAccount = nullptr;
    QLineEdit *edtName = nullptr;
    QLineEdit *edtPassword = nullptr;
    QLineEdit *edtConfirm = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    void btnOKClick();
};

// True with the three values when the person confirmed.
bool AskFirstAdministrator(QString &account, QString &name, QString &password);

// A modal handler (see ModalRunner.h) that answers the first-start dialog (with the display name when one is
// given) and the login dialog with the account and password; every other dialog goes to other.
std::function<void(QDialog &)> FillLoginDialogs(const QString &account, const QString &password,
                                                const QString &displayName, std::function<void(QDialog &)> other);

} // namespace senvara::shell
