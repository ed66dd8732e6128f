/*
 * Builds the modal dialogs for role names, accounts, user rights and browse lists, each behind a
 * free function that callers use. The function creates the form on its stack, presets the widgets,
 * runs it, and copies the widgets back into the caller's variables only after acceptance, so a
 * cancel leaves them untouched. Two text formats travel through here: role lists as "name=ID"
 * entries joined by ";", and browse lists as user names each followed by ";". The rights tree is
 * built, checked and read back by helpers of RightsTree, and its rows must exist before the rights
 * text is applied to them.
 */
#include "basedata/organisation/OrganisationDialogs.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/RightsTree.h"
#include "platform/core/DialogButtons.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/PanelColour.h"
#include "platform/core/UiGuard.h"
#include "platform/core/WindowPlacement.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "toolkit/GridSetup.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace senvara::platform;
using namespace senvara::toolkit;
using namespace senvara::db;

namespace senvara::organisation {

namespace {

// Gives a button strip the same colour as the grids' odd rows.
void PaintBackground(QWidget *w)
{
    SetPanelColour(w, OddRowColor());
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
TUserTypeForm::TUserTypeForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("角色信息"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edtName = new QLineEdit;
    edtName->setObjectName(QStringLiteral("edtName"));
    // Equals the declared size of the Name column of TUserType, so a typed name fits the column.
    edtName->setMaxLength(50);
    form->addRow(QStringLiteral("角色名称：  "), edtName);
    layout->addLayout(form);
    // The helper supplies btnOk and btnCancel, so it has to run before the two connects; until
    // then both pointers are null.
    layout->addLayout(
        OkCancelButtons(this, btnOk, btnCancel, QStringLiteral("确认"), true, nullptr, QStringLiteral("btnOk")));
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The text comes back exactly as typed, blanks included, so a result of true does not promise a
// non-empty role name.
bool ShowRoleNameDialog(QString &name, QWidget *parent)
{
    TUserTypeForm dlg(parent);
    dlg.edtName->setText(name);
    if (RunModal(dlg) != QDialog::Accepted)
        return false;
    name = dlg.edtName->text();
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
TUserInfoForm::TUserInfoForm(bool isNew, QWidget *parent) : QDialog(parent), m_isNew(isNew)
{
    setWindowTitle(QStringLiteral("用户信息"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edtAccount = new QLineEdit;
    edtAccount->setObjectName(QStringLiteral("edtAccount"));
    // 50 here and 20 for the user name below are the declared sizes of the SysUserID and
    // SysUserName columns; change them together.
    edtAccount->setMaxLength(50);
    edtPassword = new QLineEdit;
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    if (!isNew)
        edtPassword->setPlaceholderText(QStringLiteral("不修改请留空"));
    edtUserName = new QLineEdit;
    edtUserName->setObjectName(QStringLiteral("edtUserName"));
    edtUserName->setMaxLength(20);
    cbUserType = new QComboBox;
    cbUserType->setObjectName(QStringLiteral("cbUserType"));
    form->addRow(QStringLiteral("账    号*："), edtAccount);
    form->addRow(QStringLiteral("密    码*：  "), edtPassword);
    form->addRow(QStringLiteral("使 用 人*：  "), edtUserName);
    form->addRow(QStringLiteral("用户类型*：  "), cbUserType);
    layout->addLayout(form);
    layout->addLayout(
        OkCancelButtons(this, btnOk, btnCancel, QStringLiteral("确认"), true, nullptr, QStringLiteral("btnOk")));
    // Goes through btnOkClick instead of straight to accept, so the dialog stays open until the
    // input passes its checks.
    connect(btnOk, &QPushButton::clicked, this, Guarded([this] { btnOkClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Checks account, password and user name in that order and stops at the first failure: a hint, the
// focus on the offending field, and the dialog stays open with everything typed so far. Only the
// last line closes it.
void TUserInfoForm::btnOkClick()
{
    if (edtAccount->text().trimmed().isEmpty()) {
        HintBox(QStringLiteral("请输入账号！"));
        edtAccount->setFocus();
        return;
    }
    // A password of blanks only is no password (a changed one neither; an empty one keeps the old).
    if ((m_isNew || !edtPassword->text().isEmpty()) && edtPassword->text().trimmed().isEmpty()) {
        HintBox(QStringLiteral("请输入密码！"));
        edtPassword->setFocus();
        return;
    }
    // The display name is the operator written into documents and the log: a user without one would act
    // unrecorded (the log writes no row without a user name).
    if (edtUserName->text().trimmed().isEmpty()) {
        HintBox(QStringLiteral("请输入使用人！"));
        edtUserName->setFocus();
        return;
    }
    accept();
}

// Gives the names in list order, ready for the combo. Empty entries are skipped, so a trailing ";"
// adds no blank name.
QStringList RoleNamesOf(const QString &roleList)
{
    QStringList names;
    for (const QString &entry : roleList.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // The last "=" separates name and ID, so a name may contain one itself: "A=B=7" gives the
        // name "A=B" and the ID "7".
        const int eq = entry.lastIndexOf(QLatin1Char('='));
        // An entry without "=" still counts as a name, but RoleIdOfName finds no ID for it and
        // returns "".
        names << (eq < 0 ? entry : entry.left(eq));
    }
    return names;
}

// Must split entries the same way as RoleNamesOf, because the combo shows names from there and
// their IDs are looked up here. The comparison is case-sensitive and the first match wins:
// "Clerk=3;Clerk=8" gives "3" for "Clerk".
QString RoleIdOfName(const QString &roleList, const QString &roleName)
{
    for (const QString &entry : roleList.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int eq = entry.lastIndexOf(QLatin1Char('='));
        if (eq >= 0 && entry.left(eq) == roleName)
            return entry.mid(eq + 1);
    }
    return {};
}

bool ShowUserDialog(bool isNew, TUserInfoData &data, const QString &roleName, const QString &roleList, QWidget *parent)
{
    TUserInfoForm dlg(isNew, parent);
    dlg.cbUserType->addItems(RoleNamesOf(roleList));
    // Filling an empty combo selects its first entry by itself. For a role name that is not
    // listed, findText gives -1, which clears that selection, so the user is not quietly given the
    // first role; if nothing is chosen, the role ID ends up "".
    dlg.cbUserType->setCurrentIndex(dlg.cbUserType->findText(roleName));
    // A new account starts with empty fields, whatever data holds; for an existing one everything
    // but the password is preset.
    if (!isNew) {
        dlg.edtAccount->setText(data.Account);
        dlg.edtUserName->setText(data.UserName);
    }
    if (RunModal(dlg) != QDialog::Accepted)
        return false;
    // The account trimmed (as the login takes it), the password exactly as typed.
    data.Account = dlg.edtAccount->text().trimmed();
    // When editing, an empty text here means that no new password was typed, not that the password
    // is to become empty.
    data.Password = dlg.edtPassword->text();
    data.UserName = dlg.edtUserName->text();
    data.UserTypeID = RoleIdOfName(roleList, dlg.cbUserType->currentText());
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
TSetRightsForm::TSetRightsForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("权限列表"));
    resize(560, 600);
    auto *layout = new QVBoxLayout(this);
    tlRightsView = new TdxTreeListView(this);
    tlRightsView->setObjectName(QStringLiteral("tlRights"));
    tlRights = tlRightsView->grid();
    // Has to come before the handlers below, since the check column they hook into must already
    // exist in the grid.
    SetupRightsTree(*tlRights, true);
    TdxTreeList *grid = tlRights;
    // ApplyToggledRightsRow works on the node's values; the open cell editor is then posted and
    // the whole grid repainted, so the display follows the tree.
    tlRights->column(rtcCheck)->OnToggleClick = [grid](TdxTreeList *, TdxTreeListNode *node, int) {
        ApplyToggledRightsRow(node);
        grid->postEditor();
        grid->refresh();
    };
    // Only the check column can be edited; the other columns just describe the right.
    tlRights->OnEditing = [](TdxTreeList *, TdxTreeListNode *, int column, bool &allow) { allow = column == rtcCheck; };
    layout->addWidget(tlRightsView);
    auto *bottom = new QWidget;
    PaintBackground(bottom);
    // With a panel passed in, the returned layout is not added here; the panel itself goes into
    // the form's layout.
    OkCancelButtons(this, btnSave, btnCancel, QStringLiteral("保存"), false, bottom, QStringLiteral("btnSave"));
    layout->addWidget(bottom);
    connect(btnSave, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The order matters: the rows are built from the lists first, then the text sets their checks, and
// only after that is the grid prepared for display.
bool EditRightsText(QString &rightsText, const QList<TRightsControlList *> &lists, QWidget *parent)
{
    TSetRightsForm dlg(parent);
    BuildRightsTree(*dlg.tlRights, lists);
    ShowRightsText(*dlg.tlRights, rightsText);
    PrepareTreeList(dlg.tlRights, true);
    PlaceOnMainWindow(&dlg, 0.6, 0.85);
    if (RunModal(dlg) != QDialog::Accepted)
        return false;
    // Read from the tree while dlg is still alive; the grid goes away with the form at the end of
    // this function.
    rightsText = GetRightsText(*dlg.tlRights);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
namespace {
// Column positions of the user list, in the order in which the constructor adds the columns. A
// column inserted or moved there needs the same change here, or values land in the wrong cells.
enum { ulcId = 0, ulcCaption = 1, ulcCheck = 2, ulcName = 3 };
}

TSysUserListForm::TSysUserListForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("系统用户列表"));
    resize(360, 480);
    auto *layout = new QVBoxLayout(this);
    tlUserListView = new TdxTreeListView(this);
    tlUserListView->setObjectName(QStringLiteral("tlUserList"));
    tlUserList = tlUserListView->grid();
    tlUserList->addColumn(QStringLiteral("ID"), TdxColumnKind::Text, QStringLiteral("tlcID"))->setVisible(false);
    auto *caption =
        tlUserList->addColumn(QStringLiteral("用户名称"), TdxColumnKind::Text, QStringLiteral("tlcUserName"));
    caption->setReadOnly(true);
    caption->setWidth(220);
    tlUserList->addColumn(QStringLiteral("勾选"), TdxColumnKind::Check, QStringLiteral("tlcIsSel"))->setWidth(60);
    auto *name = tlUserList->addColumn(QStringLiteral("名称"), TdxColumnKind::Text, QStringLiteral("tlcName"));
    name->setVisible(false);
    name->setReadOnly(true);
    // Keeps the rows in the order LoadUsers adds them, which is also the order of the resulting
    // browse list.
    tlUserList->setOption(aoAutoSort, false);
    // Tints the second, fourth and further even-placed rows (index 1, 3, ...). A selected row is
    // left out so that its selection colour stays visible.
    tlUserList->OnCustomDrawCell = [](TdxTreeList *, TdxTreeListNode *node, int, TdxCellStyle &style) {
        if (node->index() % 2 == 1 && !style.selected)
            style.background = OddRowColor();
    };
    layout->addWidget(tlUserListView);
    layout->addLayout(
        OkCancelButtons(this, btnOk, btnCancel, QStringLiteral("确定"), false, nullptr, QStringLiteral("btnOk")));
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Replaces whatever rows the grid had, so it can be called again with another browse list.
void TSysUserListForm::LoadUsers(TIntfDbOp &db, const QString &browseList)
{
    tlUserList->beginUpdate();
    tlUserList->clearNodes();
    // Users whose role no longer exists are not offered.
    std::unique_ptr<TDataSet> ds = db.OpenQuery(
        QStringLiteral("SELECT A.SYSUSERNAME, B.NAME FROM tbSysUser A, tbUserType B WHERE A.SYSUSERTYPEID = B.ID"));
    if (ds) {
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const QString userName = ds->Value(0).toString();
            TdxTreeListNode *n = tlUserList->add();
            // The visible caption puts the role first: user "U1" with role "Clerk" shows as
            // "Clerk-U1". The bare name goes into the hidden column because either part may itself
            // contain "-", and the caption could not be split again reliably.
            n->setValue(ulcCaption, QString(ds->Value(1).toString() + QLatin1Char('-') + userName));
            n->setValue(ulcName, userName);
            // Users are matched by display name, not by account or ID, as the browse list stores
            // names.
            n->setValue(ulcCheck, IsInBrowseList(browseList, userName));
        }
    }
    tlUserList->endUpdate();
    PrepareTreeList(tlUserList, true);
}

// Rebuilds the list from the rows alone: with "U1" and "U3" checked the result is "U1;U3;", and
// with nothing checked it is empty.
QString TSysUserListForm::CheckedBrowseList() const
{
    QString list;
    for (int i = 0; i < tlUserList->count(); ++i) {
        TdxTreeListNode *n = tlUserList->item(i);
        // Takes the hidden name column; the caption would bring the role name into the list.
        if (n->value(ulcCheck).toBool())
            list += n->value(ulcName).toString() + QLatin1Char(';');
    }
    return list;
}

// Without a database it returns false at once and shows nothing, which a caller cannot tell from a
// cancel.
bool SelectSysUsers(TIntfDbOp *db, QString &browseList, QWidget *parent)
{
    if (!db)
        return false;
    TSysUserListForm dlg(parent);
    dlg.LoadUsers(*db, browseList);
    if (RunModal(dlg) != QDialog::Accepted)
        return false;
    // The old list is replaced, not merged: a name in it that has no row in the grid does not
    // carry over.
    browseList = dlg.CheckedBrowseList();
    return true;
}

} // namespace senvara::organisation
