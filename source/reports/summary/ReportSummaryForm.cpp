/*
 * Shows the stored reports as a tree beside a page of search conditions, runs the focused one and
 * puts its preview into the report tab. Showing the window, or a change of user once it is loaded,
 * reads the catalogue and the rights again and rebuilds the tree. The rest timer, a double click,
 * Enter and the button lead to RunFocused, which rereads the entry, collects the conditions and
 * lets the report object read its data while the window goes on answering. Because events are
 * handled during a run, m_running bars a second one and the shared cancel flag carries the stop
 * request to the reads. The maintenance commands check the right, change a record of m_table, then
 * reopen the table and rebuild the tree, after which earlier record and item pointers must not be
 * used.
 */
#include "reports/summary/ReportSummaryForm.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/OrganisationDialogs.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/RightsControl.h"
#include "document/FigureRights.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "platform/report/ReportTemplate.h"
#include "reports/ReportPreviewForm.h"
#include "reports/summary/CancellableRead.h"
#include "reports/summary/SumRptEditForm.h"
#include "reports/summary/SumRptTables.h"
#include "settlement/CostCriteria.h"
#include "shell/DocumentMan.h"
#include "shell/ProjectPreset.h"
#include "toolkit/LongRun.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace senvara::rptsum {

using platform::AskBox;
using platform::HintBox;
using platform::mrYes;

namespace {

enum TTreeColumn { tcName = 0, tcRights = 1 };
// Both values are stored on the name column and start at Qt::UserRole, so they do not collide with
// the roles Qt uses itself.
enum TTreeRole { trId = Qt::UserRole, trKind };

// The time the focus rests on an entry before it runs.
constexpr int kRunDelayMs = 600;

// Puts the label at column, the box at column + 1 and the optional button at column + 2, so a
// second group in the same row starts at column 3. The grid must already belong to a widget, which
// becomes the parent of the new ones. When buttonName is given, button must not be null, as the
// new button is stored through it.
QLineEdit *AddBox(QGridLayout *g, int row, int column, const char *caption, const char *name,
                  const char *buttonName = nullptr, QPushButton **button = nullptr)
{
    QWidget *panel = g->parentWidget();
    g->addWidget(new QLabel(QString::fromUtf8(caption), panel), row, column);
    auto *edit = new QLineEdit(panel);
    edit->setObjectName(QLatin1String(name));
    g->addWidget(edit, row, column + 1);
    if (buttonName) {
        auto *b = new QPushButton(QStringLiteral("..."), panel);
        b->setObjectName(QLatin1String(buttonName));
        b->setFixedWidth(28);
        g->addWidget(b, row, column + 2);
        *button = b;
    }
    return edit;
}

} // namespace

// Builds both halves of the window and its connections but reads nothing from the database; that
// waits for the first showing. The cancel flag is shared so that a run can hold it longer than the
// window lives.
TReportSummaryForm::TReportSummaryForm(QWidget *parent)
    : TModuleForm(parent), m_spare1(std::make_unique<platform::TDataSet>()),
      m_spare2(std::make_unique<platform::TDataSet>()), m_cancel(std::make_shared<TRunCancel>())
{
    setObjectName(QStringLiteral("ReportSummaryForm"));
    setWindowTitle(QStringLiteral("报表汇总"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(splitter);

    auto *left = new QWidget(splitter);
    auto *ll = new QVBoxLayout(left);
    ll->setContentsMargins(4, 4, 4, 4);
    ll->addWidget(new QLabel(QStringLiteral("报表列表"), left));
    auto *search = new QHBoxLayout;
    edtSearch = new QLineEdit(left);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    btnSearchRec = new QPushButton(QStringLiteral("查找"), left);
    btnSearchRec->setObjectName(QStringLiteral("btnSearchRec"));
    search->addWidget(edtSearch, 1);
    search->addWidget(btnSearchRec);
    ll->addLayout(search);
    tlRptList = new QTreeWidget(left);
    tlRptList->setObjectName(QStringLiteral("tlRptList"));
    tlRptList->setHeaderLabels({QStringLiteral("报表名称(双击浏览报表)"), QStringLiteral("浏览权限")});
    // The name column takes the width that the rights column leaves. The last section must not
    // stretch as well, or the two settings would compete for the space.
    tlRptList->header()->setSectionResizeMode(tcName, QHeaderView::Stretch);
    tlRptList->header()->setSectionResizeMode(tcRights, QHeaderView::ResizeToContents);
    tlRptList->header()->setStretchLastSection(false);
    tlRptList->setToolTip(QStringLiteral("双击或回车运行报表"));
    ll->addWidget(tlRptList, 1);
    btnRun = new QPushButton(QStringLiteral("查询"), left);
    btnRun->setObjectName(QStringLiteral("btnRun"));
    lblBusy = new QLabel(left);
    lblBusy->setTextFormat(Qt::PlainText); // the report's name as a clerk entered it
    lblBusy->setObjectName(QStringLiteral("lblBusy"));
    lblBusy->setWordWrap(true);
    pbRun = new QProgressBar(left);
    pbRun->setObjectName(QStringLiteral("pbRun"));
    pbRun->setRange(0, 0); // how long a statement runs is not known: the bar only shows that it does
    pbRun->setTextVisible(false);
    pbRun->setVisible(false);
    ll->addWidget(lblBusy);
    auto *runBar = new QHBoxLayout;
    runBar->addWidget(pbRun, 1);
    runBar->addWidget(btnRun);
    ll->addLayout(runBar);

    pcMain = new QTabWidget(splitter);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    auto *conditions = new QWidget(pcMain);
    conditions->setObjectName(QStringLiteral("tsCondition"));
    auto *g = new QGridLayout(conditions);
    // two columns of conditions, so that the panel fits a small screen
    edtProName = AddBox(g, 0, 0, "项目名称：", "edtProName", "btnGetProject", &btnGetProject);
    edtRecNo = AddBox(g, 0, 3, "单据编号：", "edtRecNo");
    const auto addDate = [&](int row, int column, const char *caption, const char *name) {
        g->addWidget(new QLabel(QString::fromUtf8(caption), conditions), row, column);
        auto *date = new QDateEdit(conditions);
        date->setObjectName(QLatin1String(name));
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        g->addWidget(date, row, column + 1);
        return date;
    };
    dtpBeginDate = addDate(1, 0, "起始时间：", "dtpBeginDate");
    ckbDate = new QCheckBox(QStringLiteral("时间过滤"), conditions);
    ckbDate->setObjectName(QStringLiteral("ckbDate"));
    g->addWidget(ckbDate, 1, 2);
    dtpEndDate = addDate(1, 3, "终止时间：", "dtpEndDate");
    edtResNo = AddBox(g, 2, 0, "材料编号：", "edtResNo");
    edtResName = AddBox(g, 2, 3, "材料名称：", "edtResName");
    edtLibNo = AddBox(g, 3, 0, "仓库编号：", "edtLibNo");
    edtResType = AddBox(g, 3, 3, "材料类别：", "edtResType", "btnResType", &btnResType);
    btnResType->setText(QStringLiteral("▼"));
    edtSupplier = AddBox(g, 4, 0, "供 应 商：", "edtSupplier", "btnSupplier", &btnSupplier);
    g->addWidget(new QLabel(QStringLiteral("类别等级："), conditions), 4, 3);
    cbbTypeLevel = new QComboBox(conditions);
    cbbTypeLevel->setObjectName(QStringLiteral("cbbTypeLevel"));
    // The position in this list is the level itself, with the blank first item for no level;
    // ReadConditions passes the index on, so the order must stay.
    cbbTypeLevel->addItems({QString(), QStringLiteral("一级"), QStringLiteral("二级"), QStringLiteral("三级"),
                            QStringLiteral("四级"), QStringLiteral("五级")});
    g->addWidget(cbbTypeLevel, 4, 4);
    edtHandled = AddBox(g, 5, 0, "经 办 人：", "edtHandled", "btnHandled", &btnHandled);
    edtMatStaff = AddBox(g, 5, 3, "领 料 人：", "edtMatStaff", "btnMatStaff", &btnMatStaff);
    edtSite = AddBox(g, 6, 0, "施工部位：", "edtSite");
    edtDepartment = AddBox(g, 6, 3, "领料部门：", "edtDepartment", "btnDepartment", &btnDepartment);
    // Columns 1 and 4 hold the boxes of the two groups, which share the spare width; the empty row
    // 7 takes the spare height and keeps the conditions at the top.
    g->setColumnStretch(1, 1);
    g->setColumnStretch(4, 1);
    g->setRowStretch(7, 1);
    pcMain->addTab(conditions, QStringLiteral(" 查询条件 "));
    tsReport = new QWidget(pcMain);
    tsReport->setObjectName(QStringLiteral("tsReport"));
    // A plain child widget does not paint its own background unless told to, so without this the
    // colour set below would not show.
    tsReport->setAutoFillBackground(true);
    QPalette pal = tsReport->palette();
    pal.setColor(QPalette::Window, QColor(213, 230, 250));
    tsReport->setPalette(pal);
    new QVBoxLayout(tsReport);
    tsReport->layout()->setContentsMargins(0, 0, 0, 0);
    pcMain->addTab(tsReport, QStringLiteral(" 报表"));
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 3);
    splitter->setSizes({320, 720}); // the report names whole at 1024 px as well

    pmRptList = new QMenu(tlRptList);
    pmRptList->setObjectName(QStringLiteral("pmRptList"));
    const auto item = [this](const char *caption, const char *name, std::function<void()> fn) {
        QAction *a = pmRptList->addAction(QString::fromUtf8(caption));
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, platform::Guarded(std::move(fn)));
    };
    item("增加", "mnuAdd", [this] { AddEntry(false); });
    item("增加子项", "mnuAddChild", [this] { AddEntry(true); });
    item("修改", "mnuAlter", [this] { AlterEntry(); });
    item("删除", "mnuDel", [this] { DeleteEntry(); });
    item("浏览权限", "mnuRights", [this] { SetEntryRights(); });
    item("重取系统报表", "c1", [this] { RestoreBuiltIns(); });
    tlRptList->setContextMenuPolicy(Qt::CustomContextMenu);
    // The right is looked up at the moment of the click, and the commands test it once more
    // themselves.
    connect(tlRptList, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (HoldsCatalogueRight())
            pmRptList->exec(tlRptList->viewport()->mapToGlobal(pos));
    });

    tmRun = new QTimer(this);
    tmRun->setObjectName(QStringLiteral("tmRun"));
    // With the 600 ms wait, stepping over three entries 200 ms apart restarts the timer twice and
    // runs just the third.
    tmRun->setSingleShot(true);
    tmRun->setInterval(kRunDelayMs);
    connect(tmRun, &QTimer::timeout, this, platform::Guarded([this] { RunFocused(); }));
    // moving the focus only restarts the wait: a run follows once it rests
    connect(tlRptList, &QTreeWidget::currentItemChanged, this, [this] { tmRun->start(); });
    connect(tlRptList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *, int column) {
        // The first click of the pair may have moved the focus and started the timer; left
        // running, it would ask for the same report a second time.
        tmRun->stop();
        if (column == tcRights && HoldsCatalogueRight())
            platform::GuardUi([this] { SetEntryRights(); });
        else
            platform::GuardUi([this] { RunFocused(); });
    });
    connect(btnRun, &QPushButton::clicked, this, platform::Guarded([this] {
                // A wait still pending from a focus change would otherwise follow this run with
                // another.
                tmRun->stop();
                RunFocused();
            }));
    connect(btnSearchRec, &QPushButton::clicked, this, [this] { Search(); });
    connect(btnGetProject, &QPushButton::clicked, this, platform::Guarded([this] { PickProject(); }));
    connect(btnSupplier, &QPushButton::clicked, this, platform::Guarded([this] {
                QString id, name;
                if (Workspace() && Workspace()->PickSupplier(id, name)) {
                    // The name goes into the box for the user and the id is kept beside it for the
                    // search; a dismissed picker changes neither.
                    edtSupplier->setText(name.trimmed());
                    m_supplierId = id.trimmed();
                }
            }));
    // The init capture copies the pointer to the box into each lambda: the loop variables are gone
    // by the time a button is clicked, and a structured binding cannot be captured by its plain
    // name before C++20.
    for (auto [button, box] : {std::pair{btnHandled, edtHandled}, std::pair{btnMatStaff, edtMatStaff}})
        connect(button, &QPushButton::clicked, this, platform::Guarded([this, box = box] {
                    QString id, name;
                    if (Workspace() && Workspace()->PickEmployee(id, name))
                        box->setText(name.trimmed());
                }));
    connect(btnDepartment, &QPushButton::clicked, this, platform::Guarded([this] {
                QString id, name;
                if (Workspace() && Workspace()->PickDepartment(id, name))
                    edtDepartment->setText(name.trimmed());
            }));
    // a project name typed over names no picked project any more
    connect(edtProName, &QLineEdit::textEdited, this, [this] {
        // textEdited comes from the user's typing and not from setText, so PickProject can fill
        // the box without losing the number and id that it stores.
        m_proNo.clear();
        m_proId.clear();
    });
    // the category tree drops down below its box; a click on a category puts its name into the box
    m_types = new settlement::TCategoryPopup(this, "pnlResIndex", edtResType, [this](platform::TdxTreeList &tree) {
        if (Workspace())
            Workspace()->FillMaterialTypeTree(tree);
    });
    connect(btnResType, &QPushButton::clicked, this, platform::Guarded([this] { m_types->DropDown(); }));
    // The tree sees its key presses first, so eventFilter can take Enter before the tree handles
    // it.
    tlRptList->installEventFilter(this);
    ClearConditions();
}

// A run that is still on the stack owns a share of the flag, so the request can be read after this
// object is gone.
TReportSummaryForm::~TReportSummaryForm()
{
    // a report still reading stops at once rather than run on for a window that is gone
    m_cancel->Request();
}

void TReportSummaryForm::SetWorkspace(shell::TDocumentMan *workspace)
{
    TModuleForm::SetWorkspace(workspace);
    if (!workspace)
        return;
    // another user: other entries to see, maintenance or none; a window never shown reads it when it is shown
    connect(workspace, &shell::TDocumentMan::UserChanged, this, platform::Guarded([this] {
                // m_loaded turns true at the end of LoadCatalogue, so a window that was not yet
                // filled ignores the change of user.
                if (m_loaded)
                    ReloadModule();
            }));
}

bool TReportSummaryForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == tlRptList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter runs at once, so the pending wait is dropped to avoid a second run of the same
            // entry.
            tmRun->stop();
            platform::GuardUi([this] { RunFocused(); });
            // The key is used up here; passed on, the tree would react to it as well.
            return true;
        }
    }
    return TModuleForm::eventFilter(watched, event);
}

void TReportSummaryForm::showEvent(QShowEvent *event)
{
    TModuleForm::showEvent(event);
    // every showing reads the catalogue and the user's rights again
    platform::GuardUi([this] { ReloadModule(); });
}

void TReportSummaryForm::ReloadModule()
{
    // the conditions stay between showings (an empty project box takes the open project); the catalogue and the
    // user's rights are read again
    if (shell::PresetOpenProject(Workspace(), edtProName, m_proNo))
        m_proId = Workspace()
                      ->DbOp()
                      ->QueryValue(QStringLiteral("SELECT ID FROM tbProjectInfo WHERE PRONO=?"), {m_proNo})
                      .toString()
                      .trimmed();
    const bool maintains = HoldsCatalogueRight();
    // The column names who may see an entry, which concerns just those who maintain the list.
    tlRptList->setColumnHidden(tcRights, !maintains);
    for (QAction *action : pmRptList->actions())
        action->setVisible(maintains);
    LoadCatalogue();
}

void TReportSummaryForm::ClearConditions()
{
    for (QLineEdit *box : {edtProName, edtResNo, edtLibNo, edtResName, edtSupplier, edtHandled, edtMatStaff, edtSite,
                           edtDepartment, edtResType, edtRecNo})
        box->clear();
    m_proNo.clear();
    m_proId.clear();
    // The range proposed is one month up to today, though it stays without effect until the box is
    // ticked. addMonths keeps to real days: on 31 March it gives the last day of February.
    const QDate today = QDate::currentDate();
    dtpBeginDate->setDate(today.addMonths(-1));
    dtpEndDate->setDate(today);
    ckbDate->setChecked(false);
}

bool TReportSummaryForm::HoldsCatalogueRight() const
{
    return Catalogue().MayMaintain();
}

// Made anew for each call, so it works with the connection and the permission of whoever is logged
// in now. Without a workspace it gets a null connection and an empty permission.
TSumRptCatalogue TReportSummaryForm::Catalogue() const
{
    return TSumRptCatalogue(Workspace() ? Workspace()->DbOp() : nullptr, UserPermission());
}

// Empty when nobody is logged in, so callers need no test for a missing user.
QString TReportSummaryForm::UserPermission() const
{
    const auto *user = Workspace() ? Workspace()->LoggedInUser() : nullptr;
    return user ? user->Permission : QString();
}

QString TReportSummaryForm::UserName() const
{
    const auto *user = Workspace() ? Workspace()->LoggedInUser() : nullptr;
    return user ? user->SysUserName.trimmed() : QString();
}

void TReportSummaryForm::LoadCatalogue()
{
    // Without a connection m_table stays as it was, possibly null; the commands that use it test
    // for that.
    if (!Workspace() || !Workspace()->DbOp())
        return;
    db::TIntfDbOp *db = Workspace()->DbOp();
    QString error;
    // A failed load shows its message and goes on: the table is still opened and the tree is built
    // from the entries that are stored.
    if (!TSumRptCatalogue(db).Load(&error))
        HintBox(error);
    m_table = db::TIoTable::Create<TSumRptInfoTable>(db);
    // The ordering rides on the condition text, hence the "1=1" in front of it.
    m_table->Open(QStringLiteral("1=1 ORDER BY SEQ"));
    BuildTree();
    m_loaded = true;
}

void TReportSummaryForm::BuildTree()
{
    // Must be read before the tree is cleared, which deletes the items; the id finds the same
    // entry again among the new ones.
    const QString current = FocusedId();
    // Clearing the tree and setting the focus would otherwise emit currentItemChanged, start the
    // timer and run a report nobody asked for.
    const QSignalBlocker quiet(tlRptList);
    tlRptList->clear();
    std::unique_ptr<platform::TDataSet> rows = Workspace()->DbOp()->OpenQuery(
        QStringLiteral("SELECT ID,PARENTID,NAME,KIND,RIGHTS FROM %1 ORDER BY SEQ").arg(kSumRptTable));
    if (!rows)
        return;
    struct Row {
        QString id, parent, name, rights;
        int kind;
    };
    // The rows are grouped by parent before the tree is built, because SEQ order does not promise
    // that a heading comes before its children.
    QMultiHash<QString, Row> children;
    QList<QString> order;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        Row r{rows->Fields(0).AsString().trimmed(), rows->Fields(1).AsString().trimmed(),
              rows->Fields(2).AsString().trimmed(), rows->Fields(4).AsString(), rows->Fields(3).AsInteger()};
        children.insert(r.parent, r);
        order << r.id;
    }
    const QString user = Workspace()->LoggedInUser() ? UserName() : QString();
    // With no user logged in the rights are not tested and the whole tree is shown.
    const bool everybody = !Workspace()->LoggedInUser();
    QSet<QString> seen;
    QTreeWidgetItem *focus = nullptr;
    std::function<void(const QString &, QTreeWidgetItem *)> walk = [&](const QString &parent, QTreeWidgetItem *node) {
        QList<Row> rowsOf = children.values(parent);
        std::reverse(rowsOf.begin(), rowsOf.end()); // QMultiHash gives the last inserted first
        for (const Row &r : rowsOf) {
            // An id is placed once. A repeated row is passed over, and parent links that lead back
            // to an entry already met cannot make the walk recurse without end.
            if (seen.contains(r.id))
                continue;
            seen.insert(r.id);
            // an entry the user may not see hides everything below it as well
            if (!everybody && !RightsAllow(r.rights, user))
                continue;
            auto *item = node ? new QTreeWidgetItem(node) : new QTreeWidgetItem(tlRptList);
            item->setText(tcName, r.name);
            // Blank rights are spelled out as open to everybody, for the maintainer reading the
            // column.
            item->setText(tcRights, r.rights.trimmed().isEmpty() ? QStringLiteral("所有人") : r.rights.trimmed());
            item->setData(tcName, trId, r.id);
            item->setData(tcName, trKind, r.kind);
            if (r.id == current)
                focus = item;
            walk(r.id, item);
        }
    };
    // Top entries carry the parent "-1". An entry whose parent chain does not lead there is not
    // reached and so not shown.
    walk(QStringLiteral("-1"), nullptr);
    tlRptList->expandAll();
    // the maintenance commands act on the focused entry: the first heading until the user picks another (a heading
    // runs nothing, and the signals are quiet here, so no run follows)
    if (!focus && tlRptList->topLevelItemCount() > 0)
        focus = tlRptList->topLevelItem(0);
    if (focus)
        tlRptList->setCurrentItem(focus);
}

// Empty when no entry is focused, which DeleteEntry tests before it asks its question.
QString TReportSummaryForm::FocusedId() const
{
    const QTreeWidgetItem *item = tlRptList->currentItem();
    return item ? item->data(tcName, trId).toString() : QString();
}

// Searches all levels for the whole name; where several entries share it, the first one found is
// returned.
QTreeWidgetItem *TReportSummaryForm::FindEntry(const QString &name) const
{
    const QList<QTreeWidgetItem *> found = tlRptList->findItems(name, Qt::MatchExactly | Qt::MatchRecursive, tcName);
    return found.isEmpty() ? nullptr : found.first();
}

void TReportSummaryForm::Search()
{
    const QString text = edtSearch->text().trimmed();
    if (text.isEmpty())
        return;
    const QList<QTreeWidgetItem *> found = tlRptList->findItems(text, Qt::MatchContains | Qt::MatchRecursive, tcName);
    if (found.isEmpty()) {
        HintBox(QStringLiteral("已查找到最后一条记录！"));
        return;
    }
    // the next match after the focused one, from the top again when the text changed
    int next = 0;
    if (text == m_lastSearch) {
        // With three matches and the focus on the second, at is 1 and the third comes next; from
        // the third, next is 3, so the hint appears and the search wraps to the first. A focus
        // outside the matches gives -1 and therefore starts at the first.
        const int at = found.indexOf(tlRptList->currentItem());
        next = at + 1;
        if (next >= found.size()) {
            HintBox(QStringLiteral("已查找到最后一条记录！"));
            next = 0;
        }
    }
    m_lastSearch = text;
    const QSignalBlocker quiet(tlRptList); // finding an entry does not run it
    tlRptList->setCurrentItem(found[next]);
}

void TReportSummaryForm::PickProject()
{
    QString proNo, name;
    // A dismissed picker or a blank number leaves the earlier project in place: the box and both
    // keys change together or not at all.
    if (!Workspace() || !Workspace()->PickProject(proNo, name) || proNo.trimmed().isEmpty())
        return;
    edtProName->setText(name.trimmed());
    m_proNo = proNo.trimmed();
    m_proId = Workspace()
                  ->DbOp()
                  ->QueryValue(QStringLiteral("SELECT ID FROM tbProjectInfo WHERE PRONO=?"), {m_proNo})
                  .toString()
                  .trimmed();
}

TRptSearchInfo TReportSummaryForm::ReadConditions() const
{
    TRptSearchInfo info;
    const auto text = [](const QLineEdit *box) { return box->text().trimmed(); };
    info.ProName = text(edtProName);
    // The stored number and id count only while the box holds a name. After a name is typed by
    // hand they are already empty, and the report gets the name alone.
    info.ProNo = info.ProName.isEmpty() ? QString() : m_proNo;
    info.ProID = info.ProName.isEmpty() ? QString() : m_proId;
    info.LibNo = text(edtLibNo);
    // The days are handed over whether or not the filter is ticked; DateChecked tells the report
    // if they apply.
    info.SetDates(dtpBeginDate->date(), dtpEndDate->date());
    info.DateChecked = ckbDate->isChecked();
    info.RecNo = text(edtRecNo);
    info.ResNo = text(edtResNo);
    info.ResName = text(edtResName);
    info.ResType = text(edtResType);
    info.SupplierName = text(edtSupplier);
    info.SupplierID = m_supplierId;
    info.Handled = text(edtHandled);
    info.MatStaff = text(edtMatStaff);
    info.Site = text(edtSite);
    info.Department = text(edtDepartment);
    // Index 0 is the blank item and becomes -1 for no level; "二级" has index 2 and passes 2.
    info.TypeLevel = cbbTypeLevel->currentIndex() > 0 ? cbbTypeLevel->currentIndex() : -1;
    return info;
}

std::unique_ptr<TRptSumBase> TReportSummaryForm::CreateReportObject(const QString &id)
{
    // Null before the catalogue has been loaded; RunFocused takes a null report as nothing to run.
    if (!m_table)
        return nullptr;
    // the entry as stored now (another client may have altered or deleted it since the list was read)
    m_table->Reopen();
    auto *record = qobject_cast<TSumRptInfo *>(m_table->FindByID(id));
    if (!record || !m_table->ReloadRecord(record)) {
        HintBox(QStringLiteral("该报表已被删除！"));
        // Rebuilt from the stored rows, so that the entry the user just tried disappears from the
        // tree.
        BuildTree();
        return nullptr;
    }
    // The form owns both data sets and lends them to each report it creates, so the reports share
    // them and must not free them.
    const reports::TDataSetArray spare{m_spare1.get(), m_spare2.get()};
    std::unique_ptr<TRptSumBase> report;
    // A fixed entry names a class that has to be registered in the program; other entries carry
    // their own statements. An unregistered name ends with a message instead of a run.
    if (record->Kind == srkFixed) {
        const TRptSumFactory factory = SumReportClass(record->RptClass.trimmed());
        if (!factory) {
            HintBox(QStringLiteral("报表“%1”尚未提供（%2），暂时不能运行！")
                        .arg(record->Name.trimmed(), record->RptClass.trimmed()));
            return nullptr;
        }
        report = factory(spare);
    } else {
        auto sql = std::make_unique<TRptSumSQL>(spare);
        sql->MasterSQL = record->MasterSQL;
        sql->DetailSQL = record->DetailSQL;
        report = std::move(sql);
    }
    // These links must be set before the run. The report refers back to this form and its
    // connection and owns neither.
    report->SumForm = this;
    report->DbOp = Workspace()->DbOp();
    report->TemplateFile = TemplateFileName(record->Name);
    report->Title = record->Name.trimmed();
    return report;
}

// Returns true only when the report was shown. It refuses without a message when nothing is
// focused, a run is under way, no workspace is set or the entry is a heading.
bool TReportSummaryForm::RunFocused()
{
    const QTreeWidgetItem *item = tlRptList->currentItem();
    if (!item || m_running || !Workspace() || item->data(tcName, trKind).toInt() == srkHeading)
        return false;
    const QString id = item->data(tcName, trId).toString();
    const QString name = item->text(tcName);
    // Set before anything that handles events: a timer or click arriving during the reads comes
    // back here and must be turned away.
    m_running = true;
    // A share of its own keeps the flag alive if the window is destroyed while the report is still
    // reading.
    const std::shared_ptr<TRunCancel> cancel = m_cancel;
    // The flag keeps an earlier stop request; without the reset the next run would be cancelled at
    // its first check.
    cancel->Reset();
    // Turns null when the window is destroyed, which can happen while the reads let events
    // through.
    const QPointer<TReportSummaryForm> alive(this);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    lblBusy->setText(QStringLiteral("正在生成报表“%1”……").arg(name));
    ShowRunning(true);
    // the run as every long run goes (toolkit/LongRun.h): its window's 取消 stops the reads
    toolkit::TLongRun run(name, QStringLiteral("正在生成报表“%1”……").arg(name));
    run.OnCancel = [this, cancel] {
        cancel->Request();
        lblBusy->setText(QStringLiteral("正在取消……"));
    };
    // Declared before the guard, which reads it by reference when the function is left.
    bool cancelled = false;
    // Runs on each way out, exceptions included, so neither the locked controls nor m_running can
    // outlast the run.
    const auto done = qScopeGuard([&] {
        // The override cursor belongs to the application and must be taken back even if the window
        // is gone; what follows touches members and needs it alive.
        QApplication::restoreOverrideCursor();
        if (!alive)
            return;
        ShowRunning(false);
        lblBusy->setText(cancelled ? QStringLiteral("已取消报表“%1”，未显示任何结果。").arg(name) : QString());
        m_running = false;
    });
    // every run reads the entry as it is stored now
    m_reports.erase(id);
    std::unique_ptr<TRptSumBase> report = CreateReportObject(id);
    if (!report)
        return false;
    m_info = ReadConditions();
    // The report judges the conditions before any of its reads. A refusal ends the run, and the
    // guard unlocks the window.
    if (!report->CheckConditions(m_info))
        return false;
    // The report borrows a plain pointer and does not own the flag; the local share and m_cancel
    // keep it alive.
    report->Cancel = cancel.get();
    // what the user's rights withhold of the kinds the report lists is blank in it
    const auto *user = Workspace()->LoggedInUser();
    // With nobody logged in, the figure checks below work on an empty permission.
    const QString rights = user ? user->Permission : QString();
    report->WithheldCaptions = document::WithheldFigureCaptions(rights, report->FigureKinds()) +
                               document::WithheldFigureFields(rights, report->FigureFields());
    if (user)
        report->Rights = user->Permission;
    report->ClearDataSets();
    // the previews of other entries' earlier runs stay with their reports, but only the newest one shows
    const QList<reports::TReportPreviewForm *> earlier = tsReport->findChildren<reports::TReportPreviewForm *>();
    bool shown = false;
    try {
        // The reads happen in here and events are handled meanwhile, so members may not be touched
        // afterwards until alive has been tested.
        shown = report->ShowInTab(tsReport);
    } catch (const ERunCancelled &) {
        // nothing of the stopped run is shown: the report tab keeps what it showed before
        cancelled = true;
        // Only a stop by the user is handled here. Other exceptions leave the function after the
        // guard has run and reach the caller.
        return false;
    }
    if (!alive)
        return false;
    // Kept under the entry's id because the preview goes on using its report; the next run of the
    // same entry drops it first.
    m_reports[id] = std::move(report);
    // The earlier list was taken before ShowInTab, so a preview found in it is an old one and is
    // hidden, while the new one stays. If nothing was shown, the old previews are left as they
    // are.
    if (shown)
        for (reports::TReportPreviewForm *preview : tsReport->findChildren<reports::TReportPreviewForm *>())
            if (earlier.contains(preview))
                preview->hide();
    pcMain->setCurrentWidget(tsReport);
    return shown;
}

void TReportSummaryForm::ShowRunning(bool running)
{
    // Page 0 must stay the conditions page: it is locked with the list and the search while the
    // report tab remains usable. The casts give the list one element type, without which it would
    // not compile.
    for (QWidget *w : {static_cast<QWidget *>(tlRptList), static_cast<QWidget *>(edtSearch),
                       static_cast<QWidget *>(btnSearchRec), static_cast<QWidget *>(btnRun), pcMain->widget(0)})
        w->setEnabled(!running);
    pbRun->setVisible(running);
}

// ---- maintenance ----

void TReportSummaryForm::AddEntry(bool child)
{
    if (!HoldsCatalogueRight() || !m_table)
        return;
    // "-1" is the parent from which BuildTree starts, so an entry added without a heading appears
    // at the top level.
    QString parent = QStringLiteral("-1");
    if (child) {
        const QTreeWidgetItem *item = tlRptList->currentItem();
        if (!item) {
            HintBox(QStringLiteral("请选中一行再操作!"));
            return;
        }
        // Only a heading may hold entries below it; the stored kind of the focused item decides.
        if (item->data(tcName, trKind).toInt() != srkHeading) {
            HintBox(QStringLiteral("非标题，不允许增加子项!"));
            return;
        }
        parent = item->data(tcName, trId).toString();
    }
    // The record belongs to m_table and is not stored until SaveEntry succeeds. A dismissed editor
    // or a failed save therefore reopens the table, so that the list again matches what is stored.
    auto *record = m_table->NewRecordAs<TSumRptInfo>();
    record->ParentID = parent;
    if (!ShowSumRptEditor(Workspace()->DbOp(), record, UserPermission())) {
        m_table->Reopen();
        BuildTree();
        return;
    }
    QString error;
    if (!Catalogue().SaveEntry(*m_table, record, &error)) {
        HintBox(error);
        m_table->Reopen();
        BuildTree();
        return;
    }
    // Copied before Reopen, after which the record pointer must no longer be used.
    const QString name = record->Name.trimmed();
    m_table->Reopen();
    BuildTree();
    if (QTreeWidgetItem *item = FindEntry(name)) {
        // Focusing the new entry must not start the timer and run it.
        const QSignalBlocker quiet(tlRptList);
        tlRptList->setCurrentItem(item);
    }
}

// The record returned belongs to m_table and is good until the next Reopen. The callers test
// m_table first; null means that the user has already been told to pick a row.
TSumRptInfo *TReportSummaryForm::FocusedRecord()
{
    auto *record = qobject_cast<TSumRptInfo *>(m_table->FindByID(FocusedId()));
    if (!record)
        HintBox(QStringLiteral("请选中一行再操作!"));
    return record;
}

void TReportSummaryForm::AlterEntry()
{
    if (!HoldsCatalogueRight() || !m_table)
        return;
    TSumRptInfo *record = FocusedRecord();
    if (!record)
        return;
    QString error;
    // The save is tried only after the editor was confirmed, and the message appears only if it
    // fails.
    if (ShowSumRptEditor(Workspace()->DbOp(), record, UserPermission()) &&
        !Catalogue().SaveEntry(*m_table, record, &error))
        HintBox(error);
    // Done in each case: after a dismissed editor or a failed save it drops the changes made to
    // the record in memory.
    m_table->Reopen();
    BuildTree();
}

void TReportSummaryForm::DeleteEntry()
{
    if (!HoldsCatalogueRight() || !m_table)
        return;
    const QString id = FocusedId();
    if (id.isEmpty()) {
        HintBox(QStringLiteral("请选中一行，再操作！"));
        return;
    }
    TSumRptCatalogue catalogue = Catalogue();
    // Counted before the question, so the user knows how much goes with a heading: one with 3
    // entries below it asks about 3, a single report gets the short question.
    const QStringList below = catalogue.Descendants(id);
    const QString question =
        below.isEmpty()
            ? QStringLiteral("确定是否删除？")
            : QStringLiteral("该标题下还有 %1 个报表或标题，删除将一并删除。确定是否删除？").arg(below.size());
    if (AskBox(question) != mrYes)
        return;
    QString error;
    if (catalogue.DeleteWithDescendants(id, &error)) {
        // The kept report of this id goes too, as its entry no longer exists.
        m_reports.erase(id);
        HintBox(QStringLiteral("删除成功！"));
    } else {
        HintBox(QStringLiteral("删除失败！") + error);
    }
    m_table->Reopen();
    BuildTree();
}

void TReportSummaryForm::RestoreBuiltIns()
{
    if (!HoldsCatalogueRight())
        return;
    QString error;
    if (!Catalogue().RestoreBuiltIns(&error))
        HintBox(error);
    // Loaded again even after a failure, so the tree shows what is stored now. This also makes a
    // new m_table, which ends the life of records taken from the old one.
    LoadCatalogue();
}

void TReportSummaryForm::SetEntryRights()
{
    if (!HoldsCatalogueRight() || !m_table)
        return;
    TSumRptInfo *record = FocusedRecord();
    if (!record)
        return;
    // The picker works on a copy: a dismissed one leaves the record untouched, and there is
    // nothing to reload.
    QString rights = record->Rights;
    if (!organisation::SelectSysUsers(Workspace()->DbOp(), rights, this))
        return;
    record->Rights = rights;
    QString error;
    if (Catalogue().SaveEntry(*m_table, record, &error))
        HintBox(QStringLiteral("设置成功！"));
    else
        HintBox(error);
    // After a failed save this takes back the rights set in memory; after a good one the tree is
    // rebuilt with the new rights.
    m_table->Reopen();
    BuildTree();
}

} // namespace senvara::rptsum
