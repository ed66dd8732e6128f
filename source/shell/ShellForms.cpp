/*
 * Builds the shell's modal dialogs in code and turns the way each one closed into a plain result.
 * ChangePasswordDialog, AskCloseAction and ShowAboutBox put their dialog on the stack and run it
 * through RunModal; the first two then read the answer from it before it is destroyed. The
 * password dialog accepts only after its checks pass, while the exit question records the pressed
 * button in m_action.
 */
#include "shell/ShellForms.h"

#include "platform/core/DialogButtons.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/UiGuard.h"
#include "shell/ShellColours.h"

#include <QApplication>
#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::shell {

// simplified() folds the double blank before a one-digit day: "Dec  4 2026" becomes "Dec 4 2026",
// fits "MMM d yyyy" and gives "2026年12月4日". The day is fixed when this source is compiled, so a
// build that does not recompile it keeps the earlier date.
QString ReleaseDateText()
{
    // The compiler writes the build day as "Dec 14 2026" (English, day padded with a blank).
    const QDate day = QDate::fromString(QString::fromLatin1(__DATE__).simplified(), QStringLiteral("MMM d yyyy"));
    return day.isValid() ? day.toString(QStringLiteral("yyyy年M月d日")) : QString::fromLatin1(__DATE__);
}

// One step less green than ShellBandColour, 229 against 230.
static const QColor kDialogColour(213, 229, 250);

TChangePasswordForm::TChangePasswordForm(VerifyFn verifyCurrent, QWidget *parent)
    : QDialog(parent), m_verify(std::move(verifyCurrent))
{
    setWindowTitle(QStringLiteral("修改密码"));
    SetPanelColour(this, kDialogColour);
    auto *form = new QFormLayout;
    edtCurPwd = new QLineEdit(this);
    edtCurPwd->setObjectName(QStringLiteral("edtCurPwd"));
    edtNewPwd = new QLineEdit(this);
    edtNewPwd->setObjectName(QStringLiteral("edtNewPwd"));
    edtConfirmPwd = new QLineEdit(this);
    edtConfirmPwd->setObjectName(QStringLiteral("edtConfirmPwd"));
    for (QLineEdit *e : {edtCurPwd, edtNewPwd, edtConfirmPwd})
        e->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("当前密码："), edtCurPwd);
    form->addRow(QStringLiteral("  新密码："), edtNewPwd);
    form->addRow(QStringLiteral("确认密码："), edtConfirmPwd);
    // Fills btnOK and btnCancel, which are null until here, so the connects below must come after
    // it.
    auto *buttons = OkCancelButtons(this, btnOK, btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, Guarded([this] { btnOKClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Passwords are taken exactly as typed, as at the login and when a user is created.
QString TChangePasswordForm::NewPassword() const
{
    return edtNewPwd->text();
}

// The first check that fails shows its hint and returns, leaving the dialog open with the input as
// typed. A missing verifier counts as a wrong current password, so nothing can be accepted without
// one.
void TChangePasswordForm::btnOKClick()
{
    if (!m_verify || !m_verify(edtCurPwd->text())) {
        HintBox(QStringLiteral("当前密码输入错误！"));
        return;
    }
    if (edtNewPwd->text() != edtConfirmPwd->text()) {
        HintBox(QStringLiteral("新输入的密码不相同！"));
        return;
    }
    // Two empty fields pass the comparison above and are caught here. Trimming serves this test
    // only: three blanks are refused, but " a " is accepted and keeps its blanks.
    if (edtNewPwd->text().trimmed().isEmpty()) {
        HintBox(QStringLiteral("新密码不能为空！"));
        return;
    }
    accept();
}

bool ChangePasswordDialog(const TChangePasswordForm::VerifyFn &verifyCurrent, QString &newPassword)
{
    TChangePasswordForm dlg(verifyCurrent);
    if (RunModal(dlg) != QDialog::Accepted)
        return false;
    newPassword = dlg.NewPassword();
    return true;
}

TCloseHintForm::TCloseHintForm(bool offerBackup, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("询问"));
    // Done before the first show, since changing the flags of a visible window hides it.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    SetPanelColour(this, kDialogColour);
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(QStringLiteral("确定要退出本系统吗？"), this);
    layout->addWidget(text);
    auto *buttons = new QHBoxLayout;
    // btnBackUp stays null when no backup is offered, so test it before use.
    if (offerBackup) {
        btnBackUp = new QPushButton(QStringLiteral("备份数据退出"), this);
        btnBackUp->setObjectName(QStringLiteral("btnBackUp"));
        buttons->addWidget(btnBackUp);
        connect(btnBackUp, &QPushButton::clicked, this, [this] {
            m_action = caBackupAndExit;
            accept();
        });
    }
    btnExit = new QPushButton(QStringLiteral("直接退出"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnExit);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    // Both ways of exiting accept the dialog, so its result cannot tell them apart; m_action
    // carries the choice.
    connect(btnExit, &QPushButton::clicked, this, [this] {
        m_action = caExit;
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        m_action = caCancel;
        reject();
    });
}

// Clears the answer at each show, so a dialog shown again cannot report an earlier choice. Closing
// with Escape then leaves 0, which AskCloseAction turns into caCancel.
void TCloseHintForm::showEvent(QShowEvent *event)
{
    m_action = 0;
    QDialog::showEvent(event);
}

int AskCloseAction(bool offerBackup)
{
    TCloseHintForm dlg(offerBackup);
    RunModal(dlg);
    return dlg.Action() == 0 ? caCancel : dlg.Action();
}

TAboutForm::TAboutForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("关于"));
    SetPanelColour(this, QColor(213, 230, 250));
    auto *layout = new QVBoxLayout(this);
    const QString version =
        QApplication::applicationVersion().isEmpty() ? QStringLiteral("0.1") : QApplication::applicationVersion();
    auto *title = new QLabel(QStringLiteral("澄翊建设施工材料管理系统  版本 ") + version, this);
    title->setObjectName(QStringLiteral("lblTitle"));
    // This is a copy, so the label turns bold only through setFont.
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("技术支持：请联系本单位系统管理员"), this));
    layout->addWidget(new QLabel(QStringLiteral("发布日期：") + ReleaseDateText(), this));
    layout->addWidget(new QLabel(QStringLiteral("（单击本窗口关闭）"), this));
}

// Any mouse button closes the box. Clicks on the labels get here too, because a plain text label
// passes the press on to its parent.
void TAboutForm::mousePressEvent(QMouseEvent *event)
{
    Q_UNUSED(event);
    accept();
}

void ShowAboutBox()
{
    TAboutForm dlg;
    RunModal(dlg);
}

} // namespace senvara::shell
