/*
 * Lists the accounts online at a node beside their clerks' names from the database, and logs a
 * chosen one off. SetDbOp has to come before LoadUsers, since it makes the user manager and notes
 * the program's own account, which both loading and logging off rely on. Each load reads the names
 * first, then fetches the node's list and rebuilds the grid by joining the two on the account.
 * Logging off takes the focused row and leaves the grid as it is until the next load.
 */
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
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace senvara::middleware {

using namespace senvara::platform;

namespace {
// Column indexes, in the order the constructor adds its captions; a new column has to be put in
// both places.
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
    lblCut = new QLabel(this);
    lblCut->setObjectName(QStringLiteral("lblCut"));
    lblCut->setTextFormat(Qt::PlainText);
    lblCut->hide();
    layout->addWidget(lblCut);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnLoad = new QPushButton(QStringLiteral("刷新"), this);
    btnLoad->setObjectName(QStringLiteral("btnLoad"));
    btnRemove = new QPushButton(QStringLiteral("注销账号"), this);
    btnRemove->setObjectName(QStringLiteral("Button1"));
    for (QPushButton *b : {btnLoad, btnRemove}) {
        // Push buttons in a QDialog are auto-default; with that off, Enter in the list does not
        // refresh it or log anybody off.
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

// Defined here because the header only forward-declares TUserManage, and the unique_ptr needs the
// complete type to delete it.
TOnlineUserForm::~TOnlineUserForm() = default;

void TOnlineUserForm::SetDbOp(db::TIntfDbOp *dbOp)
{
    m_dbOp = dbOp;
    // An operation that is not a node's, or has no connection, makes no user manager here; without
    // one, loading reports a failed read and logging off does nothing.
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
    // With the own account "abc", both "abc" and "abc1" match but "abc2" does not. The empty check
    // keeps a bare "1" from matching while the own account is unknown.
    return !m_ownAccount.isEmpty() && (account == m_ownAccount || account == m_ownAccount + QLatin1Char('1'));
}

void TOnlineUserForm::LoadUsers()
{
    // the clerks' names: the user table of the database the node holds (none when it cannot be read)
    std::unique_ptr<TDataSet> clerks;
    if (m_dbOp) {
        // A failed query costs only the names: the accounts are still listed, with the user column
        // blank.
        try {
            clerks = m_dbOp->OpenQuery(QStringLiteral("SELECT SYSUSERID,SYSUSERNAME FROM TBSYSUSER"));
        } catch (const std::exception &) {
            clerks.reset();
        }
    }
    // each clerk's name by account, the first where an account is listed twice
    QHash<QString, QString> names;
    if (clerks && clerks->FindField(QStringLiteral("SYSUSERID")) >= 0 &&
        clerks->FindField(QStringLiteral("SYSUSERNAME")) >= 0)
        for (clerks->First(); !clerks->Eof(); clerks->Next())
            if (const QString id = clerks->Value(QStringLiteral("SYSUSERID")).toString(); !names.contains(id))
                names.insert(id, clerks->Value(QStringLiteral("SYSUSERNAME")).toString());
    clerks.reset();
    tlUserList->beginUpdate();
    // The old rows go before the fetch, so a failed read leaves an empty list rather than a stale
    // one.
    tlUserList->clearNodes();
    lblCut->hide();
    TDataSet users;
    if (!m_users || !m_users->FetchUserList(users)) {
        // This early way out has to end the update too, and does so before the message is shown.
        tlUserList->endUpdate();
        // A list that came and was refused for its size says why, in the program's words; any other failure is
        // said as it always is (a node's own text is not shown).
        const QString why = m_users ? m_users->LastRefusal() : QString();
        HintBox(QStringLiteral("读取失败!") + (why.isEmpty() ? QString() : QLatin1Char('\n') + why));
        return;
    }
    // Without an "Online" field every record counts as online.
    const bool flagged = users.FindField(QStringLiteral("Online")) >= 0;
    qsizetype online = 0;
    for (users.First(); !users.Eof(); users.Next()) {
        if (flagged && !users.Value(QStringLiteral("Online")).toBool())
            continue;
        // Counting goes on past the limit so that the label can give the true total: with 20005
        // online, 20000 rows are added and the label says 20005.
        if (++online > kMaxShownUsers)
            continue; // counted, not shown
        QString account = users.Value(QStringLiteral("UserId")).toString();
        // With the own account "abc", the node's "abc1" is shown as "abc". This has to come before
        // the name lookup, so that the clerk is found under "abc".
        if (account == m_ownAccount + QLatin1Char('1'))
            account = m_ownAccount;
        const QString clerk = names.value(account);
        TdxTreeListNode *row = tlUserList->add();
        row->setValue(colAccount, account);
        row->setValue(colUser, clerk);
        row->setValue(colAddress, users.Value(QStringLiteral("IpAddress")).toString());
        // The account as the node sent it, before the trailing "1" was dropped for display.
        row->setValue(colHidden, users.Value(QStringLiteral("UserId")).toString());
    }
    tlUserList->endUpdate();
    tlUserList->setFocusedNode(tlUserList->topNode());
    lblCut->setVisible(online > kMaxShownUsers);
    lblCut->setText(QStringLiteral("在线账号共 %1 个，只列出前 %2 个。").arg(online).arg(kMaxShownUsers));
}

void TOnlineUserForm::btnLoadClick()
{
    btnLoad->setEnabled(false);
    // The destructor enables the button again however LoadUsers ends, by an exception as well.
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
    // No row, a blank account, the program's own account or no user manager: nothing is sent and
    // nothing is said.
    if (account.isEmpty() || OwnAccount(account) || !m_users)
        return;
    if (m_users->RemoveUser(account))
        HintBox(QStringLiteral("注销成功！"));
    else
        HintBox(QStringLiteral("注销失败！") + m_users->LastErrorText());
}

void ShowOnlineUsers(db::TIntfDbOp *dbOp, QWidget *parent)
{
    // The form keeps only the pointer, so dbOp has to live until RunModal returns. Loading comes
    // first, so the window opens already filled.
    TOnlineUserForm form(parent);
    form.SetDbOp(dbOp);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    form.LoadUsers();
    QApplication::restoreOverrideCursor();
    RunModal(form);
}

} // namespace senvara::middleware
