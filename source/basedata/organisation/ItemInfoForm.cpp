/*
 * Implements two project dialogs: one edits the fields of a single project, the other shows the
 * project tree for opening, picking and maintaining projects. ShowProjectDialog fills the edit
 * dialog, runs it, builds the information bytes and only then touches the record. The tree dialog
 * leaves data work to TItemInfoMan, which receives both grids in SetItemInfoMan and has to be
 * bound before the form is shown, since showing it loads the tree. Ticks of the browse list not
 * yet saved are tracked in m_rightsChanged, which is checked before a focus change, a search or
 * closing drops them.
 */
#include "basedata/organisation/ItemInfoForm.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/ItemInfoMan.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/core/DialogButtons.h"
#include "platform/core/EditEntry.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/PanelColour.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/GridSetup.h"
#include "util/Pinyin.h"
#include "util/StreamCodec.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace senvara::platform;
using namespace senvara::util;
using namespace senvara::db;
using namespace senvara::toolkit;

namespace senvara::organisation {

namespace {

void PaintBackground(QWidget *w)
{
    SetPanelColour(w, OddRowColor());
}

QPushButton *NewButton(const QString &caption, const char *name)
{
    auto *b = new QPushButton(caption);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false); // Enter in the search field searches; it never presses a button
    return b;
}

void StripeOddRows(TdxTreeList *grid)
{
    grid->OnCustomDrawCell = [](TdxTreeList *, TdxTreeListNode *node, int, TdxCellStyle &style) {
        // Rows with index 1, 3, 5 and so on are tinted. A selected row keeps its own background,
        // or the selection would be hard to see on the tinted rows.
        if (node->index() % 2 == 1 && !style.selected)
            style.background = OddRowColor();
    };
}

QString DateText(const QDateEdit *edit)
{
    return edit->date().toString(QStringLiteral("yyyy-MM-dd"));
}

// Columns of the user grid of the browse list.
enum { ucCaption = 0, ucTick = 1, ucName = 2 };

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// "新建项目"

TNewItemForm::TNewItemForm(TItemInfoMan *man, QWidget *parent) : QDialog(parent), m_man(man)
{
    setWindowTitle(QStringLiteral("新建项目"));
    setObjectName(QStringLiteral("NewItemForm"));
    PaintBackground(this);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    auto edit = [](const char *name, int maxLength) {
        auto *e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        // A length of 0 sets no limit here and leaves the default of QLineEdit.
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        return e;
    };
    auto date = [](const char *name) {
        auto *d = new QDateEdit(QDate::currentDate());
        d->setObjectName(QString::fromLatin1(name));
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return d;
    };
    edtProNo = edit("edtProNo", 50);
    edtName = edit("edtName", 200);
    edtRecNo = edit("edtRecNo", 50);
    SelectContentOnEntry(edtRecNo); // the proposed prefix is replaced by what is typed, not extended
    cbResSpec = new QComboBox;
    cbResSpec->setObjectName(QStringLiteral("cbResSpec"));
    // The empty first entry lets a project be stored without a kind, and it is what a new project
    // starts with.
    cbResSpec->addItems({QString(), QStringLiteral("建筑"), QStringLiteral("装饰"), QStringLiteral("安装")});
    edtLib = edit("edtLib", 0);
    btnLib = NewButton(QStringLiteral("..."), "btnLib");
    MakePickerField(edtLib, btnLib); // the depot is picked, not typed
    auto *lib = new QHBoxLayout;
    lib->addWidget(edtLib);
    lib->addWidget(btnLib);
    dtpBegin = date("dtpBegin");
    dtpEnd = date("dtpEnd");
    edtProKind = edit("edtProKind", 0);
    edtManager = edit("edtManager", 0);
    edtArea = edit("edtArea", 0);
    edtTel = edit("edtTel", 0);
    edtBuildUnit = edit("edtBuildUnit", 0);
    edtSuperUnit = edit("edtSuperUnit", 0);
    edtLocation = edit("edtLocation", 0);
    mmRemark = new QPlainTextEdit;
    mmRemark->setObjectName(QStringLiteral("mmRemark"));
    mmRemark->setMaximumHeight(80);
    form->addRow(QStringLiteral("项目编号*："), edtProNo);
    form->addRow(QStringLiteral("项目名称*："), edtName);
    form->addRow(QStringLiteral("单号前缀*："), edtRecNo);
    form->addRow(QStringLiteral("材料库："), cbResSpec);
    form->addRow(QStringLiteral("所属仓库*："), lib);
    form->addRow(QStringLiteral("开工日期："), dtpBegin);
    form->addRow(QStringLiteral("竣工日期："), dtpEnd);
    form->addRow(QStringLiteral("工程类型："), edtProKind);
    form->addRow(QStringLiteral("项目经理："), edtManager);
    form->addRow(QStringLiteral("建筑面积："), edtArea);
    form->addRow(QStringLiteral("工地电话："), edtTel);
    form->addRow(QStringLiteral("建设单位："), edtBuildUnit);
    form->addRow(QStringLiteral("监理单位："), edtSuperUnit);
    form->addRow(QStringLiteral("建设地点："), edtLocation);
    form->addRow(QStringLiteral("项目备注："), mmRemark);
    layout->addLayout(form);
    layout->addLayout(
        OkCancelButtons(this, btnOk, btnCancel, QStringLiteral("确定"), true, nullptr, QStringLiteral("btnOk")));
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);

    // editingFinished comes when the field loses the focus or Enter is pressed, not at each
    // letter, so the prefix is proposed from the whole name.
    connect(edtName, &QLineEdit::editingFinished, this, Guarded([this] { edtNameExit(); }));
    connect(btnLib, &QPushButton::clicked, this, Guarded([this] { btnLibClick(); }));
    connect(btnOk, &QPushButton::clicked, this, Guarded([this] { btnOkClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TNewItemForm::PresetNewProject()
{
    m_isNew = true;
    TIntfDbOp *db = m_man ? m_man->DbOp() : nullptr;
    // The proposed number is "XM" and twelve digits of the server's time down to the minute. Two
    // projects begun in the same minute are offered the same number, which can still be edited
    // here; btnOkClick() asks CheckNewProject before accepting it.
    edtProNo->setText(QStringLiteral("XM") + GetServerDateTime(db, true).toString(QStringLiteral("yyyyMMddHHmm")));
}

void TNewItemForm::ShowProject(const TProjectInfo &project)
{
    // a stored project is changed, not made: the title says so, in the words its log row uses
    setWindowTitle(QStringLiteral("修改工程"));
    // With the flag off, btnOkClick() skips CheckNewProject, which is asked for new projects only.
    m_isNew = false;
    // The number of a stored project cannot be changed by the clerk; setText() below still fills
    // the disabled field.
    edtProNo->setEnabled(false);
    edtName->setText(project.Name);
    edtProNo->setText(project.ProNo);
    edtRecNo->setText(project.RecNo);
    // findText gives -1 for a kind not in the list. Adding it first makes sure that the lookup
    // below finds an entry; otherwise the box would show nothing and ApplyTo() would store an
    // empty kind.
    if (cbResSpec->findText(project.ResSpec) < 0)
        cbResSpec->addItem(project.ResSpec); // a kind from elsewhere is kept as it is
    cbResSpec->setCurrentIndex(cbResSpec->findText(project.ResSpec));
    // The depot's number is kept apart from its name: edtLib shows the name, while ApplyTo()
    // stores m_libNo.
    m_libNo = project.LibNo;
    // The lookup works on a copy, so m_libNo keeps the stored number. Without a depot number the
    // name stays empty, and btnOkClick() then asks for a depot.
    QString libNo = project.LibNo, depotName;
    if (m_man && !libNo.trimmed().isEmpty())
        m_man->LookupDepot(libNo, depotName);
    edtLib->setText(depotName);
    // A missing date leaves the field at today, the value set in the constructor.
    if (project.BeginDate.isValid())
        dtpBegin->setDate(project.BeginDate.date());
    if (project.EndDate.isValid())
        dtpEnd->setDate(project.EndDate.date());
    TInfoStream items;
    try {
        items.LoadFromStream(project.Info);
    } catch (const EStreamError &) {
        items.Clear(); // unreadable items: the fields stay empty
    }
    edtProKind->setText(items.GetValue(QStringLiteral("工程类型")));
    edtManager->setText(items.GetValue(QStringLiteral("项目经理")));
    edtArea->setText(items.GetValue(QStringLiteral("建筑面积")));
    edtTel->setText(items.GetValue(QStringLiteral("工地电话")));
    edtBuildUnit->setText(items.GetValue(QStringLiteral("建设单位")));
    edtSuperUnit->setText(items.GetValue(QStringLiteral("监理单位")));
    edtLocation->setText(items.GetValue(QStringLiteral("建设地点")));
    mmRemark->setPlainText(items.GetValue(QStringLiteral("项目备注")));
}

void TNewItemForm::edtNameExit()
{
    // A prefix that is already there, typed or stored, is not overwritten.
    if (!edtRecNo->text().trimmed().isEmpty())
        return;
    // At most six letters are proposed: the initials "CDXXJXL" become "CDXXJX".
    edtRecNo->setText(PinyinInitials(edtName->text().trimmed()).left(6));
}

void TNewItemForm::btnLibClick()
{
    QString libNo, name;
    // A lookup without a result also clears the depot chosen before, and btnOkClick() then refuses
    // until one is picked.
    if (!m_man || !m_man->LookupDepot(libNo, name)) {
        libNo.clear();
        name.clear();
    }
    // Number and name are set together, so the depot shown is the one that is stored.
    m_libNo = libNo;
    edtLib->setText(name);
}

void TNewItemForm::btnOkClick()
{
    // Missing fields are collected and reported in one message instead of one at a time. Texts are
    // trimmed, so blanks count as empty.
    QStringList missing;
    if (edtProNo->text().trimmed().isEmpty())
        missing << QStringLiteral("项目编号不允许为空");
    if (edtName->text().trimmed().isEmpty())
        missing << QStringLiteral("项目名称不允许为空");
    if (edtRecNo->text().trimmed().isEmpty())
        missing << QStringLiteral("单号前缀不允许为空");
    if (edtLib->text().trimmed().isEmpty())
        missing << QStringLiteral("所属仓库不允许为空");
    if (!missing.isEmpty()) {
        HintBox(missing.join(QStringLiteral("; ")));
        return;
    }
    // A new project needs the manager for this check: without one the dialog cannot be accepted.
    // The dialog stays open when the check fails, with the entries kept.
    if (m_isNew && !(m_man && m_man->CheckNewProject(edtProNo->text(), edtRecNo->text())))
        return;
    accept();
}

QByteArray TNewItemForm::InfoBytes() const
{
    TInfoStream items;
    // The template gives the starting set of items and the dialog's fifteen values are set over
    // it. Reading it may raise an error, which is why ShowProjectDialog calls this before changing
    // the record.
    items.LoadFromFile(ItemInfoTemplateFile());
    const std::pair<const char *, QString> values[] = {
        {"项目编号", edtProNo->text()},       {"项目名称", edtName->text()},      {"单号前缀", edtRecNo->text()},
        {"材料库", cbResSpec->currentText()}, {"所属仓库", edtLib->text()},       {"工程类型", edtProKind->text()},
        {"项目经理", edtManager->text()},     {"建筑面积", edtArea->text()},      {"工地电话", edtTel->text()},
        {"建设单位", edtBuildUnit->text()},   {"监理单位", edtSuperUnit->text()}, {"建设地点", edtLocation->text()},
        {"开工日期", DateText(dtpBegin)},     {"竣工日期", DateText(dtpEnd)},     {"项目备注", mmRemark->toPlainText()},
    };
    // The names must stay the same as those ShowProject() reads, or a value saved here would not
    // come back into its field.
    for (const auto &[name, value] : values)
        items.SetValue(QString::fromUtf8(name), value.trimmed());
    return items.ToBytes();
}

void TNewItemForm::ApplyTo(TProjectInfo &project, const QByteArray &info) const
{
    project.Name = edtName->text().trimmed();
    project.ProNo = edtProNo->text().trimmed();
    project.RecNo = edtRecNo->text().trimmed();
    project.ResSpec = cbResSpec->currentText().trimmed();
    // The number is stored, not the name shown in edtLib.
    project.LibNo = m_libNo.trimmed();
    // The fields hold dates without a time, so the start of the day is stored.
    project.BeginDate = dtpBegin->date().startOfDay();
    project.EndDate = dtpEnd->date().startOfDay();
    project.Info = info;
}

bool ShowProjectDialog(TProjectInfoTable *table, TProjectInfo *&project, TItemInfoMan *man, QWidget *parent)
{
    if (!table)
        return false;
    TNewItemForm dlg(man, parent);
    // project works both ways: a record passed in is edited, while null means a new project and
    // receives the record created below. A cancelled dialog leaves the pointer as it was.
    if (project)
        dlg.ShowProject(*project);
    else
        dlg.PresetNewProject();
    if (RunModal(dlg) != QDialog::Accepted)
        return false;
    // The template is read before anything changes: a damaged one stops here.
    const QByteArray info = dlg.InfoBytes();
    // The record is created after the dialog was accepted and the bytes were built, so neither a
    // cancel nor a damaged template leaves an empty record in the table.
    if (!project)
        project = table->NewRecordAs<TProjectInfo>();
    dlg.ApplyTo(*project, info);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// "项目信息"

TItemInfoForm::TItemInfoForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("项目信息"));
    setObjectName(QStringLiteral("ItemInfoForm"));
    auto *layout = new QHBoxLayout(this);

    // ---- left: search, commands, the tree, the bottom bar
    auto *pnlLeft = new QWidget(this);
    auto *left = new QVBoxLayout(pnlLeft);
    left->setContentsMargins(0, 0, 0, 0);
    auto *search = new QHBoxLayout;
    edtSearch = new QLineEdit;
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    btnSearch = NewButton(QStringLiteral("查找"), "btnSearch");
    search->addWidget(edtSearch);
    search->addWidget(btnSearch);
    left->addLayout(search);

    auto *commands = new QWidget;
    PaintBackground(commands);
    auto *cmd = new QHBoxLayout(commands);
    cmd->setContentsMargins(2, 2, 2, 2);
    btnAdd = new QToolButton;
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnAdd->setText(QStringLiteral("增加"));
    // The main part of the button adds at once, like the first menu entry; the arrow opens the
    // menu with the entry for a child.
    btnAdd->setPopupMode(QToolButton::MenuButtonPopup);
    auto *addMenu = new QMenu(btnAdd);
    actAdd = addMenu->addAction(QStringLiteral("增加"));
    actAddChild = addMenu->addAction(QStringLiteral("增加子节点"));
    btnAdd->setMenu(addMenu);
    btnEdit = NewButton(QStringLiteral("修改"), "btnEdit");
    btnDelete = NewButton(QStringLiteral("删除"), "btnDelete");
    btnPurge = NewButton(QStringLiteral("清空已删"), "btnPurge");
    btnRights = NewButton(QStringLiteral("项目浏览权限"), "btnRights");
    btnInfo = NewButton(QStringLiteral("项目信息>>"), "btnInfo");
    cmd->addWidget(btnAdd);
    for (QPushButton *b : {btnEdit, btnDelete, btnPurge, btnRights, btnInfo})
        cmd->addWidget(b);
    cmd->addStretch();
    left->addWidget(commands);

    tlItemInfoView = new TdxTreeListView(pnlLeft);
    tlItemInfoView->setObjectName(QStringLiteral("tlItemInfo"));
    tlItemInfo = tlItemInfoView->grid();
    tlItemInfo->addColumn(QStringLiteral("项目名称"), TdxColumnKind::Text, QStringLiteral("tlcName"))
        ->setReadOnly(true);
    tlItemInfo->column(0)->setWidth(260);
    // Sorting stays off because the order of projects is set by hand, with the move commands and
    // by dragging.
    tlItemInfo->setOption(aoAutoSort, false);
    tlItemInfo->setDragMode(TdxDragMode::Automatic);
    pmTree = new QMenu(this);
    mnuUp = pmTree->addAction(QStringLiteral("上移"));
    mnuDown = pmTree->addAction(QStringLiteral("下移"));
    tlItemInfo->setPopupMenu(pmTree);
    left->addWidget(tlItemInfoView);

    pnlBottom = new QWidget;
    PaintBackground(pnlBottom);
    QHBoxLayout *bottomRow =
        OkCancelButtons(this, btnOpen, btnCancel, QStringLiteral("打开"), false, pnlBottom, QStringLiteral("btnOpen"));
    // the pick modes' "确定" stands where "打开" stands in mode 0
    btnPick = new QPushButton(QStringLiteral("确定"), pnlBottom);
    btnPick->setObjectName(QStringLiteral("btnPick"));
    // Placed at the index of btnOpen, so the two share one spot in the row; SetOpenMode() shows
    // one and hides the other.
    bottomRow->insertWidget(bottomRow->indexOf(btnOpen), btnPick);
    for (QPushButton *b : {btnOpen, btnPick, btnCancel})
        b->setAutoDefault(false); // Enter in the search field searches; it never presses a button
    left->addWidget(pnlBottom);
    layout->addWidget(pnlLeft);

    // ---- right: the information items and the browse list
    pnlRight = new QWidget(this);
    auto *right = new QVBoxLayout(pnlRight);
    right->setContentsMargins(0, 0, 0, 0);
    pcRight = new QTabWidget;
    pcRight->setObjectName(QStringLiteral("pcRight"));
    tsInfo = new QWidget;
    auto *infoLayout = new QVBoxLayout(tsInfo);
    tlInfoView = new TdxTreeListView(tsInfo);
    tlInfoView->setObjectName(QStringLiteral("tlInfo"));
    tlInfo = tlInfoView->grid();
    SetupInfoGrid(*tlInfo);
    StripeOddRows(tlInfo);
    pmInfo = new QMenu(this);
    mnuInfoAdd = pmInfo->addAction(QStringLiteral("增加"));
    mnuInfoDelete = pmInfo->addAction(QStringLiteral("删除"));
    mnuInfoTemplate = pmInfo->addAction(QStringLiteral("存为默认模板"));
    tlInfo->setPopupMenu(pmInfo);
    infoLayout->addWidget(tlInfoView);
    pcRight->addTab(tsInfo, QStringLiteral("项目信息"));

    tsRights = new QWidget;
    auto *rightsLayout = new QVBoxLayout(tsRights);
    tlUsersView = new TdxTreeListView(tsRights);
    tlUsersView->setObjectName(QStringLiteral("tlUsers"));
    tlUsers = tlUsersView->grid();
    tlUsers->addColumn(QStringLiteral("用户名称"), TdxColumnKind::Text, QStringLiteral("tlcUserName"))->setWidth(200);
    tlUsers->addColumn(QStringLiteral("勾选"), TdxColumnKind::Check, QStringLiteral("tlcIsSel"))->setWidth(60);
    // This hidden column holds the bare user name, by which ticks are matched and saved; the
    // visible caption also contains the user type.
    tlUsers->addColumn(QStringLiteral("名称"), TdxColumnKind::Text, QStringLiteral("tlcName"))->setVisible(false);
    tlUsers->setOption(aoAutoSort, false);
    StripeOddRows(tlUsers);
    btnSaveRights = NewButton(QStringLiteral("保存"), "btnSaveRights");
    rightsLayout->addWidget(tlUsersView);
    auto *saveRow = new QHBoxLayout;
    saveRow->addStretch();
    saveRow->addWidget(btnSaveRights);
    rightsLayout->addLayout(saveRow);
    pcRight->addTab(tsRights, QStringLiteral("项目权限控制"));
    // The tab stays hidden until btnRightsClick() shows it. FormShow() uses its visibility to
    // decide whether the users have to be loaded.
    pcRight->setTabVisible(pcRight->indexOf(tsRights), false);
    pcRight->setCurrentWidget(tsInfo);
    QPalette pp = pcRight->palette();
    pp.setColor(QPalette::Window, OddRowColor());
    pcRight->setPalette(pp);
    right->addWidget(pcRight);
    layout->addWidget(pnlRight);
    for (TdxTreeListView *v : {tlItemInfoView, tlInfoView, tlUsersView}) {
        QPalette p = v->palette();
        p.setColor(QPalette::Button, OddRowColor());
        v->setPalette(p);
    }

    // Wide enough for every command button's caption.
    m_leftWidth = qMax(340, pnlLeft->sizeHint().width());
    pnlLeft->setMinimumWidth(m_leftWidth);
    // The form starts without the right panel, so m_leftWidth is the width of the whole window at
    // first; btnInfoClick() returns to it when the panel is folded away.
    pnlRight->setVisible(false);
    resize(m_leftWidth, 520);

    // ---- grid hooks
    tlItemInfo->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *oldNode, TdxTreeListNode *newNode) {
        GuardUi([&] { FocusChanged(oldNode, newNode); });
    };
    tlItemInfo->OnDblClick = [this](TdxTreeList *) { GuardUi([this] { tlItemInfoDblClick(); }); };
    // in a pick, a project the pick may not take is shown greyed (its row leads to the projects below it)
    tlItemInfo->OnCustomDrawCell = [this](TdxTreeList *, TdxTreeListNode *node, int, TdxCellStyle &style) {
        const auto *project = node ? node->recordAs<TProjectInfo>() : nullptr;
        if ((m_mode == omPick || m_mode == omPickAll) && project && !Pickable(project))
            style.textColor = QColor(Qt::gray);
    };
    tlItemInfo->OnClick = [this](TdxTreeList *grid) {
        // The right to drag is asked again at each click, so the grid follows the permission of
        // the current user.
        grid->setDragMode(CanDragProjects() ? TdxDragMode::Automatic : TdxDragMode::Manual);
    };
    tlItemInfo->OnStartDrag = [this](TdxTreeList *, TdxTreeListNode *node, bool &allow) {
        // allow also proves that node is not null, which the hasChildren() call below relies on.
        // Only projects without children may be dragged, so a drag moves one row and not a whole
        // branch.
        allow = CanDragProjects() && node;
        if (allow && node->hasChildren()) {
            HintBox(QStringLiteral("有子节点不允许移动！"));
            allow = false;
        }
    };
    tlItemInfo->OnDragOver = [this](TdxTreeList *, TdxTreeList *source, TdxTreeListNode *target, bool &accept) {
        // Rows of the other grids on this form are not projects and are refused.
        accept = source == tlItemInfo;
        if (!accept)
            return;
        // A row may not be dropped on itself or on a row below it, since it would then become its
        // own ancestor. Dropping on empty space, with no target, stays allowed.
        for (TdxTreeListNode *dragged : tlItemInfo->dragNodes())
            if (target && (target == dragged || target->hasAsParent(dragged)))
                accept = false;
    };
    tlItemInfo->OnDragDrop = [this](TdxTreeList *, TdxTreeList *, TdxTreeListNode *target) {
        const QList<TdxTreeListNode *> dragged = tlItemInfo->dragNodes();
        GuardUi([&] {
            // Only the first dragged row is moved, even when the grid reports several.
            if (!dragged.isEmpty())
                TreeDragDrop(dragged.first(), target);
        });
    };
    // Only the value of an item is edited; the name of a row added here too, until it has one.
    tlInfo->OnEditing = [](TdxTreeList *, TdxTreeListNode *node, int column, bool &allow) {
        // The flag in data() is set by InfoAddClick(), so names of rows without it cannot be
        // edited.
        allow = column == icValue || (column == icName && node && node->data().toBool());
    };
    tlUsers->OnEditing = [](TdxTreeList *, TdxTreeListNode *, int column, bool &allow) { allow = column == ucTick; };
    tlUsers->OnEdited = [this](TdxTreeList *, TdxTreeListNode *, int column) {
        // Marks ticks as unsaved when the clerk edits them; TickUsers() clears the flag again
        // after filling the column itself.
        if (column == ucTick)
            m_rightsChanged = true;
    };

    // ---- commands
    connect(btnAdd, &QToolButton::clicked, this, Guarded([this] { btnAddClick(); }));
    connect(actAdd, &QAction::triggered, this, Guarded([this] { btnAddClick(); }));
    connect(actAddChild, &QAction::triggered, this, Guarded([this] { btnAddChildClick(); }));
    connect(btnEdit, &QPushButton::clicked, this, Guarded([this] { btnEditClick(); }));
    connect(btnDelete, &QPushButton::clicked, this, Guarded([this] { btnDeleteClick(); }));
    connect(btnPurge, &QPushButton::clicked, this, Guarded([this] { btnPurgeClick(); }));
    connect(btnRights, &QPushButton::clicked, this, Guarded([this] { btnRightsClick(); }));
    connect(btnInfo, &QPushButton::clicked, this, Guarded([this] { btnInfoClick(); }));
    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { btnSearchClick(); }));
    connect(edtSearch, &QLineEdit::returnPressed, this, Guarded([this] { btnSearchClick(); }));
    connect(btnOpen, &QPushButton::clicked, this, Guarded([this] { btnOpenClick(); }));
    connect(btnPick, &QPushButton::clicked, this, Guarded([this] { btnPickClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSaveRights, &QPushButton::clicked, this, Guarded([this] { btnSaveRightsClick(); }));
    connect(mnuUp, &QAction::triggered, this, Guarded([this] { MoveClick(true); }));
    connect(mnuDown, &QAction::triggered, this, Guarded([this] { MoveClick(false); }));
    connect(mnuInfoAdd, &QAction::triggered, this, Guarded([this] { InfoAddClick(); }));
    connect(mnuInfoDelete, &QAction::triggered, this, Guarded([this] { InfoDeleteClick(); }));
    connect(mnuInfoTemplate, &QAction::triggered, this, Guarded([this] { InfoTemplateClick(); }));

    m_rights.AddRight(QStringLiteral("200"), QStringLiteral("项目信息"), nullptr, QStringLiteral("-1"));
    m_rights.AddRight(QStringLiteral("201"), QStringLiteral("新增"), btnAdd, QString());
    m_rights.AddRight(QStringLiteral("202"), QStringLiteral("修改"), btnEdit, QString());
    m_rights.AddRight(QStringLiteral("203"), QStringLiteral("删除"), btnDelete, QString());
    m_rights.AddRight(QStringLiteral("203-1"), QStringLiteral("清空已删"), btnPurge, QStringLiteral("0"));
    m_rights.AddRight(QStringLiteral("204"), QStringLiteral("打开"), btnOpen, QString());
    m_rights.AddRight(QStringLiteral("205"), QStringLiteral("项目浏览权限"), btnRights, QStringLiteral("0"));
    // No control hangs on this right. CanDragProjects() asks for the same code "206", so both
    // places have to change together.
    m_rights.AddRight(QStringLiteral("206"), QStringLiteral("拖动"), nullptr, QString());

    // The form begins in open mode; a caller that wants a pick switches the mode before showing
    // it.
    SetOpenMode(omOpen);
}

TItemInfoForm::~TItemInfoForm()
{
    // The grids are children of the form and are destroyed after this body has run, so their hooks
    // are cut first: a focus change during the teardown would otherwise call into a form that is
    // already half gone.
    tlItemInfo->OnChangeNode = nullptr;
    tlItemInfo->OnDblClick = nullptr;
    if (m_man) {
        // The manager's pointer is cleared only while it still refers to this form's grid; another
        // form may have bound its own grid since.
        if (m_man->ProjectTree() == tlItemInfo)
            m_man->SetProjectTree(nullptr);
        if (m_man->InfoGrid() == tlInfo)
            m_man->SetInfoGrid(nullptr);
    }
}

void TItemInfoForm::SetItemInfoMan(TItemInfoMan *man)
{
    m_man = man;
    if (!man)
        return;
    // The manager keeps working on these grids until another form binds its own or the destructor
    // detaches them.
    man->SetProjectTree(tlItemInfo);
    man->SetInfoGrid(tlInfo);
}

void TItemInfoForm::SetOpenMode(int mode)
{
    m_mode = mode;
    if (mode == omOpen) {
        // Open mode drops the pick filter, while the pick modes leave it as it is. A filter
        // therefore has to be set after the last switch to open mode.
        m_pickFilter = nullptr;
        btnOpen->setVisible(true);
        btnPick->setVisible(false);
        tlItemInfoView->setToolTip(QStringLiteral("选中双击打开"));
    } else if (mode == omPick || mode == omPickAll) {
        // a pick is taken by a double click or by "确定"
        btnOpen->setVisible(false);
        btnPick->setVisible(true);
        tlItemInfoView->setToolTip(QStringLiteral("选中双击"));
    }
}

bool TItemInfoForm::Pickable(const TProjectInfo *project) const
{
    // Without a filter each project may be picked. The filter takes a reference, so null is ruled
    // out before it is called.
    return project && (!m_pickFilter || m_pickFilter(*project));
}

bool TItemInfoForm::InfoPanelVisible() const
{
    // isHidden() tells the panel's own state. isVisible() would be false for an unfolded panel as
    // long as the form itself is not on the screen.
    return !pnlRight->isHidden();
}

bool TItemInfoForm::CanDragProjects() const
{
    const TSysUser *user = m_man ? m_man->CurrentUser() : nullptr;
    // Without a current user nothing may be dragged.
    return user && IsRightHeld(user->Permission, QStringLiteral("206"));
}

void TItemInfoForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, as when a minimised window is restored.
    // Loading then would rebuild the tree under the clerk's hands.
    if (!event->spontaneous())
        GuardUi([this] { FormShow(); });
}

void TItemInfoForm::FormShow()
{
    // The pick of an earlier showing is forgotten, so a cancelled dialog does not return a project
    // chosen before.
    m_picked = nullptr;
    m_rightsChanged = false;
    if (!m_man)
        return;
    if (m_mode == omPickAll)
        m_man->LoadTreeAll();
    else
        m_man->LoadTree();
    if (pcRight->isTabVisible(pcRight->indexOf(tsRights)))
        LoadUsers();
    ShowNodeInfo(tlItemInfo->focusedNode());
    // Rights are applied at each showing, not once in the constructor, because the user and the
    // permissions are known only through the manager and may differ next time.
    if (const TSysUser *user = m_man->CurrentUser())
        m_rights.ApplyRightsAfresh(user->Permission);
    tlItemInfo->setDragMode(CanDragProjects() ? TdxDragMode::Automatic : TdxDragMode::Manual);
}

// ---- the focused project ---------------------------------------------------------------------------------------

void TItemInfoForm::ShowNodeInfo(TdxTreeListNode *node)
{
    if (!m_man)
        return;
    // A project with children counts as a group here: null is passed for it, as for no focus,
    // instead of its record.
    m_man->ShowInfo(node && !node->hasChildren() ? node->recordAs<TProjectInfo>() : nullptr);
}

void TItemInfoForm::FocusChanged(TdxTreeListNode *oldNode, TdxTreeListNode *newNode)
{
    // Setting the focus back below raises this event again; the flag stops the inner call, which
    // would otherwise ask about the same ticks a second time.
    if (m_refocusing)
        return;
    // The question is asked only when there are unsaved ticks and the focus really leaves a
    // project's row for another one or for none.
    if (m_rightsChanged && oldNode && oldNode != newNode && oldNode->recordAs<TProjectInfo>()) {
        if (AskBox(QStringLiteral("是否保存？")) == mrYes) {
            m_refocusing = true;
            // After "yes" the focus goes back to the old project, where the ticks belong, and
            // stays there; the clerk then chooses the new row again. If saving fails, the flag
            // stays set and the ticks remain on the screen.
            tlItemInfo->setFocusedNode(oldNode);
            m_refocusing = false;
            SaveRights(oldNode->recordAs<TProjectInfo>());
            ShowNodeInfo(oldNode);
            return;
        }
        m_rightsChanged = false; // the ticks are dropped: the new project's list is shown below
    }
    const TProjectInfo *project = newNode ? newNode->recordAs<TProjectInfo>() : nullptr;
    // Fills the ticks from the new project's list and clears the unsaved flag. While the users are
    // not loaded, the grid is empty and only the flag is reset.
    TickUsers(project ? project->Rights : QString());
    ShowNodeInfo(newNode);
}

// ---- commands --------------------------------------------------------------------------------------------------

void TItemInfoForm::btnOpenClick()
{
    TdxTreeListNode *node = tlItemInfo->focusedNode();
    // The button's state is tested here because a double click also leads to this method, and a
    // disabled button would not stop that. Projects with children are not opened.
    if (!m_man || !node || node->hasChildren() || !btnOpen->isEnabled())
        return;
    m_man->OpenProject(node->recordAs<TProjectInfo>());
    accept();
}

void TItemInfoForm::tlItemInfoDblClick()
{
    if (m_mode == omOpen) {
        btnOpenClick(); // governed by the open right like the button
        return;
    }
    btnPickClick();
}

void TItemInfoForm::btnPickClick()
{
    // Keeps a stray call in open mode from ending the dialog as a pick.
    if (m_mode != omPick && m_mode != omPickAll)
        return;
    TdxTreeListNode *node = tlItemInfo->focusedNode();
    auto *project = node ? node->recordAs<TProjectInfo>() : nullptr;
    if (!project)
        return;
    // A project with children may be picked, unlike in opening; only the filter decides. A refused
    // one keeps the dialog open so that a project below it can be chosen.
    if (!Pickable(project)) {
        HintBox(QStringLiteral("您没有工程“%1”的浏览权限，请选择其下的工程！").arg(project->Name));
        return;
    }
    m_picked = project;
    accept();
}

void TItemInfoForm::btnAddClick()
{
    // The menu entry for adding also calls this method, while the right is tied to the button. Its
    // enabled state therefore has to be tested here.
    if (m_man && btnAdd->isEnabled())
        m_man->EditProject(nullptr, nullptr, true);
}

void TItemInfoForm::btnAddChildClick()
{
    // A child needs a focused row to hang under; without one the command does nothing.
    if (m_man && btnAdd->isEnabled() && tlItemInfo->focusedNode())
        m_man->EditProject(tlItemInfo->focusedNode(), nullptr, true);
}

void TItemInfoForm::btnEditClick()
{
    if (m_man && btnEdit->isEnabled())
        m_man->EditSelected();
}

void TItemInfoForm::btnDeleteClick()
{
    if (!m_man || !btnDelete->isEnabled() || !tlItemInfo->focusedNode())
        return;
    if (AskDestructive(QStringLiteral("确定要删除选中的工程吗？")) != mrYes)
        return;
    m_man->DeleteSelected();
}

void TItemInfoForm::btnPurgeClick()
{
    if (!m_man || btnPurge->isHidden())
        return;
    if (AskDestructive(QStringLiteral("确定要清空已删除工程的所有数据吗？")) != mrYes)
        return;
    m_man->PurgeDeleted();
}

void TItemInfoForm::btnSearchClick()
{
    if (!m_man)
        return;
    // The tree is filled again: ticks not yet saved are saved or dropped first.
    if (m_rightsChanged && AskBox(QStringLiteral("是否保存？")) == mrYes)
        SaveRights(m_man->FocusedProject());
    m_rightsChanged = false;
    m_man->Search(edtSearch->text());
}

void TItemInfoForm::MoveClick(bool up)
{
    if (m_man)
        m_man->MoveSelected(up);
}

void TItemInfoForm::btnInfoClick()
{
    // Folding returns to the width remembered when the panel was unfolded. With a width of 400, a
    // panel hint of 300 and a spacing of 6, unfolding gives 706 and folding gives 400 again, even
    // if the window was resized in between.
    if (InfoPanelVisible()) {
        pnlRight->setVisible(false);
        btnInfo->setText(QStringLiteral("项目信息>>"));
        resize(m_leftWidth, height());
    } else {
        m_leftWidth = width();
        pnlRight->setVisible(true);
        btnInfo->setText(QStringLiteral("项目信息<<"));
        resize(m_leftWidth + pnlRight->sizeHint().width() + layout()->spacing(), height());
    }
}

void TItemInfoForm::TreeDragDrop(TdxTreeListNode *node, TdxTreeListNode *target)
{
    // The right is asked once more at the drop, so the move itself depends on it and not just the
    // start of the drag.
    if (m_man && CanDragProjects())
        m_man->MoveProjectTo(node, target);
}

// ---- the browse list -------------------------------------------------------------------------------------------

void TItemInfoForm::btnRightsClick()
{
    if (!m_man || btnRights->isHidden())
        return;
    // The tab lies in the right panel, so a folded panel is unfolded first; calling btnInfoClick()
    // on an open one would fold it away.
    if (!InfoPanelVisible())
        btnInfoClick();
    pcRight->setTabVisible(pcRight->indexOf(tsRights), true);
    pcRight->setCurrentWidget(tsRights);
    LoadUsers();
}

void TItemInfoForm::LoadUsers()
{
    TIntfDbOp *db = m_man ? m_man->DbOp() : nullptr;
    // The rows are replaced between beginUpdate and endUpdate, so the grid is not redrawn for each
    // user. Old rows go first, so a repeated load shows no user twice.
    tlUsers->beginUpdate();
    tlUsers->clearNodes();
    if (db) {
        std::unique_ptr<TDataSet> ds = db->OpenQuery(
            QStringLiteral("SELECT A.SYSUSERNAME, B.NAME FROM tbSysUser A, tbUserType B WHERE A.SYSUSERTYPEID = B.ID"));
        if (ds) {
            for (ds->First(); !ds->Eof(); ds->Next()) {
                const QString userName = ds->Value(0).toString();
                TdxTreeListNode *row = tlUsers->add();
                // User "u1" of type "A" is shown as "A-u1", while ucName keeps "u1" alone for
                // matching against the browse list.
                row->setValue(ucCaption, QString(ds->Value(1).toString() + QLatin1Char('-') + userName));
                row->setValue(ucName, userName);
                row->setValue(ucTick, false);
            }
        }
    }
    tlUsers->endUpdate();
    PrepareTreeList(tlUsers, true);
    const TProjectInfo *project = m_man ? m_man->FocusedProject() : nullptr;
    // New rows start unticked, so the list of the focused project is applied once they are all
    // there.
    TickUsers(project ? project->Rights : QString());
}

void TItemInfoForm::TickUsers(const QString &browseList)
{
    for (int i = 0; i < tlUsers->count(); ++i) {
        TdxTreeListNode *row = tlUsers->item(i);
        row->setValue(ucTick, IsInBrowseList(browseList, row->text(ucName)));
    }
    // The ticks now equal the list passed in, so there is nothing to save.
    m_rightsChanged = false;
}

QString TItemInfoForm::TickedBrowseList() const
{
    QString list;
    for (int i = 0; i < tlUsers->count(); ++i) {
        const TdxTreeListNode *row = tlUsers->item(i);
        if (row->value(ucTick).toBool())
            list += row->text(ucName) + QLatin1Char(';');
    }
    return list;
}

bool TItemInfoForm::SaveRights(TProjectInfo *project)
{
    if (!m_man || !project)
        return false;
    // Takes over a tick still held by an open cell editor; the list is read from the row values
    // and would miss it.
    tlUsers->postEditor();
    if (!m_man->SaveProjectRights(project, TickedBrowseList()))
        return false;
    // Reset after a successful save only, so that a failed one keeps the ticks marked as unsaved
    // and the question comes up again.
    m_rightsChanged = false;
    return true;
}

void TItemInfoForm::btnSaveRightsClick()
{
    SaveRights(m_man ? m_man->FocusedProject() : nullptr);
}

void TItemInfoForm::done(int result)
{
    // Accepting, cancelling and closing the window all end here, so unsaved ticks are asked about
    // on each of these ways. After "yes" the form stays open, and the next close goes through if
    // the save succeeded; after another answer the ticks are dropped and the dialog ends with its
    // result.
    if (m_rightsChanged) {
        if (AskBox(QStringLiteral("是否保存？")) == mrYes) {
            GuardUi([this] { SaveRights(m_man ? m_man->FocusedProject() : nullptr); });
            return; // saved: the form stays open
        }
        m_rightsChanged = false;
    }
    QDialog::done(result);
}

// ---- the information grid --------------------------------------------------------------------------------------

void TItemInfoForm::InfoAddClick()
{
    TdxTreeListNode *row = tlInfo->add();
    row->setData(true); // a new row: its name may be typed
    tlInfo->setFocusedNode(row);
    // The new row has no name yet, so the cursor is put in the name column, which OnEditing opens
    // for this row because of the flag set above.
    tlInfo->setFocusedColumn(icName);
}

void TItemInfoForm::InfoDeleteClick()
{
    if (TdxTreeListNode *row = tlInfo->focusedNode())
        tlInfo->deleteNode(row);
}

void TItemInfoForm::InfoTemplateClick()
{
    if (m_man)
        m_man->SaveInfoTemplate();
}

} // namespace senvara::organisation
