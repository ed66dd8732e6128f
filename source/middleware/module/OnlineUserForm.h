#pragma once
// "在线用户列表": the accounts logged in to the middleware node of the database operation it is given, with the
// clerk who uses each, and logging one off.
#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::platform {
class TdxTreeList;
}

namespace senvara::middleware {

class TUserManage;

class TOnlineUserForm : public QDialog {
    Q_OBJECT
public:
    // The most accounts the list shows; a node that lists more is told in the window, with how many it listed.
    static constexpr qsizetype kMaxShownUsers = 20000;

    explicit TOnlineUserForm(QWidget *parent = nullptr);
    ~TOnlineUserForm() override;

    // Keeps the operation; with a node connection the user list of the node's root is asked for.
    void SetDbOp(db::TIntfDbOp *dbOp);
    void LoadUsers();
    platform::TdxTreeList *UserList() const { return tlUserList; }

private:
    void btnLoadClick();
    void Button1Click();
    // This program's own account on the node (and the same name with "1"), which is never logged off.
    bool OwnAccount(const QString &account) const;

    db::TIntfDbOp *m_dbOp = nullptr;
    std::unique_ptr<TUserManage> m_users;
    QString m_ownAccount;
    platform::TdxTreeList *tlUserList;
    QPushButton *btnLoad, *btnRemove;
    QLabel *lblCut;
};

// Shows the window on the operation, its users loaded, modally.
void ShowOnlineUsers(db::TIntfDbOp *dbOp, QWidget *parent = nullptr);

} // namespace senvara::middleware
