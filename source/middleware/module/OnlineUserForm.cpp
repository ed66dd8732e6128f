#include "middleware/module/OnlineUserForm.h"

#include "DB/Engine/IntfDbOp.h"
#include "middleware/MiddlewareDbOp.h"
#include "middleware/Reconnector.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/UiGuard.h"
#include "platform/core/WindowPlacement.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "toolkit/GridSetup.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace senvara::middleware {

using namespace senvara::platform;

namespace {
enum TColumn { colAccount, colUser, colAddress, colHidden };
} // namespace

TOnlineUserForm::TOnlineUserForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TOnlineUserForm"));
    setWindowTitle(QStringLiteral("在线用户列表"));
    setAutoFillBackground(true);
    QPalette panel = palette();
    panel.setColor(QPalette::Window, QColor(213, 230, 250));
    setPalette(panel);
    auto *layout = new QVBoxLayout(this);
    auto *view = new TdxTreeListView(this);
    tlUserList = view->grid();
    tlUserList->setObjectName(QStringLiteral("tlUserList"));
    view->setObjectName(QStringLiteral("tlUserList"));
    for (const char *caption : {"账号名", "使用人", "IP地址", ""})
        tlUserList->addColumn(QString::fromUtf8(caption))->setReadOnly(true);
    tlUserList->column(colHidden)->setVisible(false);
    layout->addWidget(view, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnLoad = new QPushButton(QStringLiteral("刷新"), this);
    btnLoad->setObjectName(QStringLiteral("btnLoad"));
    btnRemove = new QPushButton(QStringLiteral("注销账号"), this);
    btnRemove->setObjectName(QStringLiteral("Button1"));
    for (QPushButton *b : {btnLoad, btnRemove}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(btnLoad, &QPushButton::clicked, this, Guarded([this] { btnLoadClick(); }));
    connect(btnRemove, &QPushButton::clicked, this, Guarded([this] { Button1Click(); }));
    toolkit::PrepareTreeList(tlUserList, true);
    PlaceOnMainWindow(this, 0.5, 0.6, QSize(480, 360));
    CloseOnEscape(this);
}

TOnlineUserForm::~TOnlineUserForm() = default;

void TOnlineUserForm::SetDbOp(db::TIntfDbOp *dbOp)
{
    m_dbOp = dbOp;
    auto *node = dynamic_cast<TInstMiddlewareOp *>(dbOp);
    if (!node || !node->Connection())
        return;
    m_users = std::make_unique<TUserManage>();
    m_users->SetUserConnection(node->Connection());
    m_users->SetTargetNodeId(node->Connection()->RootNodeId());
    m_users->SetTaskTimeout(40);
    m_ownAccount = node->Connection()->UserId();
}

bool TOnlineUserForm::OwnAccount(const QString &account) const
{
    return !m_ownAccount.isEmpty() && (account == m_ownAccount || account == m_ownAccount + QLatin1Char('1'));
}

void TOnlineUserForm::LoadUsers()
{
    // the clerks' names: the user table of the database the node holds (none when it cannot be read)
    std::unique_ptr<TDataSet> clerks;
    if (m_dbOp) {
        try {
            clerks = m_dbOp->OpenQuery(QStringLiteral("SELECT SYSUSERID,SYSUSERNAME FROM TBSYSUSER"));
        } catch (const std::exception &) {
            clerks.reset();
        }
    }
    tlUserList->beginUpdate();
    tlUserList->clearNodes();
    TDataSet users;
    if (!m_users || !m_users->FetchUserList(users)) {
        tlUserList->endUpdate();
        HintBox(QStringLiteral("读取失败!"));
        return;
    }
    const bool flagged = users.FindField(QStringLiteral("Online")) >= 0;
    for (users.First(); !users.Eof(); users.Next()) {
        if (flagged && !users.Value(QStringLiteral("Online")).toBool())
            continue;
        QString account = users.Value(QStringLiteral("UserId")).toString();
        if (account == m_ownAccount + QLatin1Char('1'))
            account = m_ownAccount;
        QString clerk;
        if (clerks && clerks->Locate(QStringLiteral("SYSUSERID"), account))
            clerk = clerks->Value(QStringLiteral("SYSUSERNAME")).toString();
        TdxTreeListNode *row = tlUserList->add();
        row->setValue(colAccount, account);
        row->setValue(colUser, clerk);
        row->setValue(colAddress, users.Value(QStringLiteral("IpAddress")).toString());
        row->setValue(colHidden, users.Value(QStringLiteral("UserId")).toString());
    }
    tlUserList->endUpdate();
    tlUserList->setFocusedNode(tlUserList->topNode());
}

void TOnlineUserForm::btnLoadClick()
{
    btnLoad->setEnabled(false);
    struct TEnable {
        QPushButton *b;
        ~TEnable() { b->setEnabled(true); }
    } enable{btnLoad};
    LoadUsers();
}

void TOnlineUserForm::Button1Click()
{
    TdxTreeListNode *row = tlUserList->focusedNode();
    const QString account = row ? row->value(colAccount).toString().trimmed() : QString();
    if (account.isEmpty() || OwnAccount(account) || !m_users)
        return;
    if (m_users->RemoveUser(account))
        HintBox(QStringLiteral("注销成功！"));
    else
        HintBox(QStringLiteral("注销失败！") + m_users->LastErrorText());
}

void ShowOnlineUsers(db::TIntfDbOp *dbOp, QWidget *parent)
{
    TOnlineUserForm form(parent);
    form.SetDbOp(dbOp);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    form.LoadUsers();
    QApplication::restoreOverrideCursor();
    RunModal(form);
}

} // namespace senvara::middleware
