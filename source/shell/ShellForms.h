#pragma once
// The small windows of the shell: change password, the exit question and the about box.
#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

namespace senvara::shell {

// "修改密码": current, new and confirmed password. The current password is checked by the caller's verifier
// (passwords are stored as hashes, so the dialog never sees the stored one).
class TChangePasswordForm : public QDialog {
    Q_OBJECT
public:
    using VerifyFn = std::function<bool(const QString &password)>;
    explicit TChangePasswordForm(VerifyFn verifyCurrent, QWidget *parent = nullptr);
    QString NewPassword() const;

    QLineEdit *edtCurPwd = nullptr;
    QLineEdit *edtNewPwd = nullptr;
    QLineEdit *edtConfirmPwd = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void btnOKClick();
    VerifyFn m_verify;
};

// True with newPassword set (trimmed) when the user confirmed; false and newPassword unchanged otherwise.
bool ChangePasswordDialog(const TChangePasswordForm::VerifyFn &verifyCurrent, QString &newPassword);

// "询问": "确定要退出本系统吗？" with "直接退出" and "取消" (and "备份数据退出" when a backup is offered).
class TCloseHintForm : public QDialog {
    Q_OBJECT
public:
    explicit TCloseHintForm(bool offerBackup, QWidget *parent = nullptr);
    int Action() const { return m_action; }

    QPushButton *btnBackUp = nullptr;
    QPushButton *btnExit = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    int m_action = 0;
};

constexpr int caBackupAndExit = 1, caExit = 2, caCancel = 3;
// 1 back up and exit, 2 exit, 3 cancel (also when the question is closed without a button).
int AskCloseAction(bool offerBackup = false);

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
void ShowAboutBox();
// The build day for the about box, in Chinese ("2026年12月14日").
QString ReleaseDateText();

} // namespace senvara::shell
