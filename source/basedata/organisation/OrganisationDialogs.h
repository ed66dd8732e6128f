#pragma once
// The small dialogs of roles and users: the role name ("角色信息"), the account ("用户信息"), the rights of
// one user ("权限列表") and the user picker for browse lists ("系统用户列表").
#include "basedata/organisation/RightsControl.h"

#include <QDialog>
#include <QList>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform
namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::organisation {

// ---- "角色信息" ----
class TUserTypeForm : public QDialog {
    Q_OBJECT
public:
    explicit TUserTypeForm(QWidget *parent = nullptr);
    QLineEdit *edtName = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
};

// True and the entered text in name when confirmed; name is unchanged on cancel.
bool ShowRoleNameDialog(QString &name, QWidget *parent = nullptr);

// ---- "用户信息" ----
struct TUserInfoData {
    QString Account;
    QString Password; // a newly typed password; blank keeps the old one when editing an account
    QString UserName;
    QString UserTypeID; // the role chosen in the combo ("" when its text is no listed role)
};

class TUserInfoForm : public QDialog {
    Q_OBJECT
public:
    explicit TUserInfoForm(bool isNew, QWidget *parent = nullptr);
    QLineEdit *edtAccount = nullptr;
    QLineEdit *edtPassword = nullptr; // never preset: it takes a new password
    QLineEdit *edtUserName = nullptr;
    QComboBox *cbUserType = nullptr;
    QPushButton *btnOk = nullptr;     // "确认"
    QPushButton *btnCancel = nullptr; // "取消"

    // "确认": account, (for a new account) password and 使用人 must not be blank.
    void btnOkClick();

private:
    bool m_isNew;
};

// Role list text: "name=ID" of every role joined by ";". The role ID of a name, "" when not listed.
QString RoleIdOfName(const QString &roleList, const QString &roleName);
QStringList RoleNamesOf(const QString &roleList);

// Shows "用户信息" preset with data (password never shown) and the role name; on "确认" data takes the edits'
// texts (untrimmed) and the ID of the chosen role, and the result is true.
bool ShowUserDialog(bool isNew, TUserInfoData &data, const QString &roleName, const QString &roleList,
                    QWidget *parent = nullptr);

// ---- "权限列表" ----
class TSetRightsForm : public QDialog {
    Q_OBJECT
public:
    explicit TSetRightsForm(QWidget *parent = nullptr);
    platform::TdxTreeListView *tlRightsView = nullptr;
    platform::TdxTreeList *tlRights = nullptr;
    QPushButton *btnSave = nullptr;   // "保存"
    QPushButton *btnCancel = nullptr; // "取消"
};

// Shows the rights tree built from the lists, checked as the text says; on "保存" the text becomes the
// checked codes and the result is true; "取消" leaves it unchanged.
bool EditRightsText(QString &rightsText, const QList<TRightsControlList *> &lists, QWidget *parent = nullptr);

// ---- "系统用户列表" ----
class TSysUserListForm : public QDialog {
    Q_OBJECT
public:
    explicit TSysUserListForm(QWidget *parent = nullptr);
    platform::TdxTreeListView *tlUserListView = nullptr;
    platform::TdxTreeList *tlUserList = nullptr; // hidden "ID", "用户名称", "勾选", hidden name
    QPushButton *btnOk = nullptr;                // "确定"
    QPushButton *btnCancel = nullptr;            // "取消"

    // Fills one row per user that belongs to an existing role, checking those the browse list names.
    void LoadUsers(db::TIntfDbOp &db, const QString &browseList);
    // The checked users' display names, each followed by ";", in grid order.
    QString CheckedBrowseList() const;
};

// The picker of the users allowed to browse a depot, project or report: true and the new browse list on
// "确定"; false and the list unchanged on "取消".
bool SelectSysUsers(db::TIntfDbOp *db, QString &browseList, QWidget *parent = nullptr);

} // namespace senvara::organisation
