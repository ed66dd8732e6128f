/*
 * Builds the machinery register's window and carries out its commands. Each list is a
 * TJXRecordPage kept in m_pages under its kind, so one set of handlers serves the machine list and
 * the record lists alike. The focused machine drives the lower half: a change of focus or of the
 * lower tab ends in LoadRecords, which reads the shown page by the machine's number. Reading,
 * editing and deleting go through the TJXMan that JXManager returns, and a row changes on screen
 * after the manager has reported success. ReloadModule sets m_reloading while it refills the
 * lists, so that the focus and tab handlers stay quiet until it reads the lower page once itself.
 * The two summary pages stand apart from this and fill their grids through ShowSummary.
 */
#include "lease/machinery/JXManForm.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/RightsControl.h"
#include "document/DocModuleMan.h"
#include "lease/machinery/JXGrid.h"
#include "lease/machinery/JXMan.h"
#include "lease/machinery/JXRecordPage.h"
#include "lease/machinery/JXTables.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "purchase/PurchaseQuery.h"
#include "settlement/SettlementQuery.h"
#include "shell/DocumentMan.h"
#include "toolkit/ExportToExcel.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::machinery {

namespace {

// The caption is decoded as UTF-8 because it is Chinese; the object name is decoded as Latin-1 and
// so has to stay plain ASCII.
QPushButton *Button(QWidget *parent, const char *caption, const char *name)
{
    auto *button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// 查询, 导出Excel and 打印 of a summary, side by side in the panel's row.
void AddSummaryButtons(QGridLayout *g, int row, int column, const QList<QPushButton *> &buttons)
{
    // Created without a parent because addLayout hands it to the grid. The stretch after the last
    // button keeps the buttons together at the left of the four columns they span.
    auto *line = new QHBoxLayout;
    for (QPushButton *b : buttons)
        line->addWidget(b);
    line->addStretch(1);
    g->addLayout(line, row, column, 1, 4);
}

// An invalid date gives an empty text, so a machine without a purchase date prints a blank. The
// time of day is dropped: 2024-03-05 14:30 gives 2024-03-05.
QString DateText(const QDateTime &at)
{
    return at.isValid() ? at.date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

} // namespace

// The order matters here. The pages and both summaries are built first, the handlers are connected
// next, and SetUpRights comes last because it hands out the actions and buttons made before it.
TJXManForm::TJXManForm(QWidget *parent) : TModuleForm(parent)
{
    setObjectName(QStringLiteral("JXManForm"));
    setWindowTitle(QStringLiteral("机械设备管理"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    pgcClient = new QTabWidget(this);
    pgcClient->setObjectName(QStringLiteral("pgcClient"));
    layout->addWidget(pgcClient);

    // the machines above, the records of the focused machine below
    auto *split = new QSplitter(Qt::Vertical, pgcClient);
    // The machine list is a page like the others and is stored under its own kind, so the loops
    // over m_pages reach it too. JXRecordKinds is used where the machine list has to stay out.
    auto *machines = new TJXRecordPage(TJXKind::Machine, split);
    m_pages[TJXKind::Machine] = machines;
    tlJXList = machines->Grid();
    pgcBottom = new QTabWidget(split);
    pgcBottom->setObjectName(QStringLiteral("pgcBottom"));
    // The tabs follow the order of JXRecordKinds, and ReloadModule returns to the first of them.
    // They are added before currentChanged is connected below, because adding the first tab
    // already emits that signal and there is no machine to read for yet.
    for (TJXKind kind : JXRecordKinds()) {
        auto *page = new TJXRecordPage(kind, pgcBottom);
        m_pages[kind] = page;
        pgcBottom->addTab(page, QString::fromUtf8(JXKindRow(kind).pageCaption));
    }
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    pgcClient->addTab(split, QString::fromUtf8(JXKindRow(TJXKind::Machine).pageCaption));
    pgcClient->addTab(NewUsagePage(), QStringLiteral(" 机械设备使用汇总"));
    pgcClient->addTab(NewQuantityPage(), QStringLiteral(" 机械设备数量汇总 "));

    for (const auto &[kind, page] : m_pages) {
        // The handlers run long after this loop has ended, so they keep the kind by value. It is
        // copied into a plain variable first because C++17 does not let a lambda capture a
        // structured binding.
        const TJXKind k = kind;
        const bool machine = k == TJXKind::Machine;
        connect(page->AddCommand, &QAction::triggered, this,
                Guarded([this, k, machine] { machine ? EditMachine(true) : EditRecord(k, true); }));
        connect(page->AlterCommand, &QAction::triggered, this,
                Guarded([this, k, machine] { machine ? EditMachine(false) : EditRecord(k, false); }));
        connect(page->DeleteCommand, &QAction::triggered, this,
                Guarded([this, k, machine] { machine ? DeleteMachine() : DeleteRecord(k); }));
        connect(page->ExportCommand, &QAction::triggered, this, Guarded([this, k] { ExportList(k); }));
        connect(page->PrintCommand, &QAction::triggered, this, Guarded([this, k] { PrintList(k); }));
    }
    // A change to no node is ignored, so the lower pages keep what they show when the list loses
    // its last row; DeleteMachine empties them itself in that case. While m_reloading is set the
    // change is ignored as well, since ReloadModule reads the page at its end.
    tlJXList->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *now) {
        if (now && !m_reloading)
            GuardUi([this] { ShowFocusedMachine(); });
    };
    // A lower page that is not shown may still hold the records of a machine focused earlier.
    // Reading it again whenever its tab comes up is what keeps it in step with the focused
    // machine.
    connect(pgcBottom, &QTabWidget::currentChanged, this, [this] {
        if (!m_reloading)
            GuardUi([this] { ShowFocusedMachine(); });
    });
    SetUpRights();
}

TJXManForm::~TJXManForm()
{
    // The list is a child widget and is destroyed after this class's own members are gone. The
    // handler captures this form, so it is taken off first; otherwise a node change reported
    // during the teardown would reach m_pages after its end.
    tlJXList->OnChangeNode = nullptr;
}

QWidget *TJXManForm::NewUsagePage()
{
    auto *page = new QWidget(pgcClient);
    page->setObjectName(QStringLiteral("tsUsage"));
    // The layout installs itself on the page through its constructor, which is why no pointer to
    // it is kept.
    new QVBoxLayout(page);
    QGridLayout *g = settlement::AddCriteriaPanel(page, "pnlUsage", QStringLiteral("机械设备使用汇总"));
    QWidget *panel = g->parentWidget();
    edtJXNum = purchase::LabelledEdit(g, 1, 0, "设备编号：", panel);
    edtJXNum->setObjectName(QStringLiteral("edtJXNum"));
    edtJXName = purchase::LabelledEdit(g, 1, 2, "设备名称：", panel);
    edtJXName->setObjectName(QStringLiteral("edtJXName"));
    // The picker keeps the project's number apart from the text in the box. The edit and the
    // button are fetched from it just below, so those two members point into m_project's controls
    // and are not separate ones.
    m_project = new settlement::TPickedBox(settlement::TPickedBox::TPicks::Project, this, g, 1, 4, "所属项目：",
                                           "edtProNo", "btnProNo");
    edtProNo = m_project->Edit();
    btnProNo = m_project->Button();
    cbbSource = settlement::AddTypedDropDown(g, 2, 0, "设备来源：", "cbbSource", JXSources());
    // The empty first entry lets the state be left open. btnSearchClick passes the chosen text on
    // as it stands, so these entries have to match the wording of the states in the records.
    cbbState = settlement::AddTypedDropDown(
        g, 2, 2, "设备状态：", "cbbState",
        {QString(), QStringLiteral("使用中"), QStringLiteral("维修"), QStringLiteral("租出"), QStringLiteral("闲置")});
    btnSearch = Button(panel, "查询", "btnSearch");
    Button1 = Button(panel, "导出Excel", "Button1");
    btnPrintSum = Button(panel, "打印", "btnPrintSum");
    AddSummaryButtons(g, 2, 4, {btnSearch, Button1, btnPrintSum});
    // The spare width goes to columns 1, 3 and 5, next to the columns where the labels start, so
    // the boxes grow with the window and the labels do not.
    for (int column : {1, 3, 5})
        g->setColumnStretch(column, 1);
    SumView = settlement::AddResultView(page, "tlSumList");
    tlSumList = SumView->grid();
    // The grid's columns come from the same JXUsageColumns list with which ShowSummary later fills
    // the rows. Both have to use one list, or values would land under the wrong headings.
    DefineJXColumns(*tlSumList, JXUsageColumns(), nullptr);

    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { btnSearchClick(); }));
    connect(Button1, &QPushButton::clicked, this, Guarded([this] { toolkit::ExportGridToExcel(tlSumList); }));
    connect(btnPrintSum, &QPushButton::clicked, this, Guarded([this] { PrintUsageSummary(); }));
    // Return in either text box starts the same search as the button.
    for (QLineEdit *e : {edtJXNum, edtJXName})
        connect(e, &QLineEdit::returnPressed, this, Guarded([this] { btnSearchClick(); }));
    return page;
}

QWidget *TJXManForm::NewQuantityPage()
{
    auto *page = new QWidget(pgcClient);
    page->setObjectName(QStringLiteral("tsQuantity"));
    new QVBoxLayout(page);
    QGridLayout *g = settlement::AddCriteriaPanel(page, "pnlQuantity", QStringLiteral("机械设备数量汇总"));
    QWidget *panel = g->parentWidget();
    edtJXName1 = purchase::LabelledEdit(g, 1, 0, "设备名称：", panel);
    edtJXName1->setObjectName(QStringLiteral("edtJXName1"));
    btnSearch1 = Button(panel, "查询", "btnSearch1");
    Button2 = Button(panel, "导出Excel", "Button2");
    btnPrintTotal = Button(panel, "打印", "btnPrintTotal");
    AddSummaryButtons(g, 1, 2, {btnSearch1, Button2, btnPrintTotal});
    g->setColumnStretch(1, 1);
    TotalView = settlement::AddResultView(page, "tlJXTotal");
    tlJXTotal = TotalView->grid();
    // As on the usage page, the column list given here has to be the one LoadQuantitySummary
    // passes to ShowSummary.
    DefineJXColumns(*tlJXTotal, JXQuantityColumns(), nullptr);

    connect(btnSearch1, &QPushButton::clicked, this, Guarded([this] { LoadQuantitySummary(); }));
    connect(Button2, &QPushButton::clicked, this, Guarded([this] { toolkit::ExportGridToExcel(tlJXTotal); }));
    connect(btnPrintTotal, &QPushButton::clicked, this, Guarded([this] { PrintQuantitySummary(); }));
    connect(edtJXName1, &QLineEdit::returnPressed, this, Guarded([this] { LoadQuantitySummary(); }));
    return page;
}

// Ties each right to the controls it governs. One code may be added several times with different
// controls: the export right, for instance, covers the export action of each page in m_pages and
// the export buttons of both summaries. A new command has to be added here to come under a right.
void TJXManForm::SetUpRights()
{
    m_rights = std::make_unique<organisation::TRightsControlList>();
    const auto add = [this](const char *code, const char *name, QObject *control) {
        m_rights->AddRight(QString::fromLatin1(code), QString::fromUtf8(name), control, QString());
    };
    // The group is entered first and has no control of its own; the entries added after it each
    // name one.
    m_rights->AddRight(QString::fromLatin1(kJXRightGroup), QStringLiteral("机械设备管理"), nullptr,
                       QStringLiteral("-1"));
    TJXRecordPage *machines = Page(TJXKind::Machine);
    add(kJXRightAddMachine, "增加机械", machines->AddCommand);
    add(kJXRightAlterMachine, "修改机械", machines->AlterCommand);
    add(kJXRightDeleteMachine, "删除机械（连同其全部记录）", machines->DeleteCommand);
    // The record kinds share one code each for adding, changing and deleting, so a user who may
    // add fuel records may add repair records too. The machine list has its own three codes above.
    for (TJXKind kind : JXRecordKinds()) {
        add(kJXRightAddRecord, "增加记录", Page(kind)->AddCommand);
        add(kJXRightAlterRecord, "修改记录", Page(kind)->AlterCommand);
        add(kJXRightDeleteRecord, "删除记录", Page(kind)->DeleteCommand);
    }
    for (const auto &[kind, page] : m_pages) {
        add(kJXRightExport, "导出Excel", page->ExportCommand);
        add(kJXRightPrint, "打印", page->PrintCommand);
    }
    for (QPushButton *b : {Button1, Button2})
        add(kJXRightExport, "导出Excel", b);
    for (QPushButton *b : {btnPrintSum, btnPrintTotal})
        add(kJXRightPrint, "打印", b);
}

void TJXManForm::CollectRights(QList<organisation::TRightsControlList *> &lists)
{
    // The list receives a plain pointer while this form keeps ownership, so the pointer is good
    // for as long as the form lives.
    lists << m_rights.get();
}

TJXMan *TJXManForm::JXManager() const
{
    // The cast gives null both when there is no manager and when it is of another class. The
    // methods that use the manager test for this and then do nothing.
    return qobject_cast<TJXMan *>(Manager());
}

TJXRecordPage *TJXManForm::Page(TJXKind kind) const
{
    // Looks the kind up with find, since the index operator would insert a null page for a missing
    // kind and cannot be used in a const method. A kind without a page gives null.
    const auto it = m_pages.find(kind);
    return it == m_pages.end() ? nullptr : it->second;
}

// Null when no row is focused, as with an empty list. The machine belongs to the focused row, so
// callers fetch it anew for each command and do not keep it.
TJXInfo *TJXManForm::FocusedMachine() const
{
    TdxTreeListNode *node = tlJXList->focusedNode();
    return node ? node->recordAs<TJXInfo>() : nullptr;
}

void TJXManForm::ReloadModule()
{
    // The rights are applied before the manager is looked for, so the commands follow the
    // logged-in user's permissions even when nothing can be read.
    if (Workspace() && Workspace()->LoggedInUser())
        m_rights->ApplyRightsAfresh(Workspace()->LoggedInUser()->Permission);
    if (!JXManager())
        return;
    {
        // the lists are emptied before the records they show are read again
        m_reloading = true;
        // The guard resets the flag at the end of this block even if a read throws. Left set, it
        // would make the list ignore every later change of machine or tab.
        const auto done = qScopeGuard([this] { m_reloading = false; });
        // Going back to the first tab and focusing the first row would each set off a read of the
        // lower page. With the flag set both stay silent, and the single call after the block does
        // the reading.
        pgcBottom->setCurrentIndex(0);
        for (TJXKind kind : JXRecordKinds())
            Page(kind)->Clear();
        LoadMachines();
        if (tlJXList->count() > 0)
            tlJXList->setFocusedNode(tlJXList->topNode());
    }
    ShowFocusedMachine();
}

void TJXManForm::LoadMachines()
{
    TJXMan *man = JXManager();
    TJXRecordPage *page = Page(TJXKind::Machine);
    // Cleared before the manager is tested, so without a manager the list ends up empty and does
    // not keep old rows.
    page->Clear();
    if (!man)
        return;
    QList<db::TIoObject *> records;
    try {
        // The machines are copied one by one because a list of TJXInfo pointers does not convert
        // to the list of base pointers that Show takes. If the read throws, the list is still
        // empty and an empty page is shown after the message.
        for (TJXInfo *machine : man->LoadMachines())
            records << machine;
    } catch (const db::EDatabaseError &e) {
        ErrorBox(e.message());
    }
    page->Show(records, {});
}

void TJXManForm::ShowFocusedMachine()
{
    TJXInfo *machine = FocusedMachine();
    // The kind is taken from the page on show, so a new record page needs no change here. The
    // machine list is not among the lower tabs and cannot turn up as the current one.
    auto *page = qobject_cast<TJXRecordPage *>(pgcBottom->currentWidget());
    if (machine && page)
        LoadRecords(page->Kind(), machine->Num);
}

void TJXManForm::LoadRecords(TJXKind kind, const QString &machineNumber)
{
    TJXMan *man = JXManager();
    TJXRecordPage *page = Page(kind);
    // The machine kind is turned away because LoadMachines fills that list; its rows do not hang
    // on a machine number.
    if (!man || !page || kind == TJXKind::Machine)
        return;
    // Emptied before the read, so that the previous machine's rows are not left standing under the
    // newly focused one, whatever the read brings.
    page->Clear();
    QList<db::TIoObject *> records;
    QHash<QString, QString> names;
    try {
        records = man->LoadRecords(kind, machineNumber);
        // The project names are fetched in one call for all the records just read. If this call
        // fails, the records already read are dropped too and the page stays empty.
        names = man->GetProjectNames(TJXRecordPage::ProjectsOf(records));
    } catch (const db::EDatabaseError &e) {
        // the page stays empty: nothing it showed before belongs to this machine
        ErrorBox(e.message());
        records.clear();
    }
    page->Show(records, names);
}

// Adding and changing share this method. A new machine gets its row after the edit has returned
// true, so a cancelled dialog leaves the list untouched; a changed machine has its row refilled in
// place.
void TJXManForm::EditMachine(bool isNew)
{
    TJXMan *man = JXManager();
    TJXRecordPage *page = Page(TJXKind::Machine);
    if (!man)
        return;
    if (isNew) {
        // The second argument is the row the machine would take: with 12 machines listed it is 13.
        db::TIoObject *machine = man->NewRecord(TJXKind::Machine, tlJXList->count() + 1);
        if (!man->EditRecord(TJXKind::Machine, *machine, true))
            return;
        // the new machine is focused: its (empty) pages are at hand
        tlJXList->setFocusedNode(page->Append(machine, {}));
        return;
    }
    TJXInfo *machine = FocusedMachine();
    if (!machine) {
        HintBox(QStringLiteral("请选中一行进行修改！"));
        return;
    }
    if (man->EditRecord(TJXKind::Machine, *machine, false))
        page->Refill(tlJXList->focusedNode(), {});
}

bool TJXManForm::DeleteMachine()
{
    TJXMan *man = JXManager();
    TJXInfo *machine = FocusedMachine();
    if (!man)
        return false;
    if (!machine) {
        HintBox(QStringLiteral("请选中一行进行删除！"));
        return false;
    }
    // a user who may not delete is told before being asked
    if (!man->CheckRight(kJXRightDeleteMachine) || AskDestructive(QStringLiteral("确定删除？")) != mrYes)
        return false;
    // Taken before the deletion, while the row still counts: 1 row gives true, 2 rows give false.
    // With no row left there is no machine to move the focus to, the focus handler does not read
    // anything, and the record pages have to be emptied by hand below.
    const bool last = tlJXList->count() < 2;
    // On a false return the row stays in the list, because the machine was not deleted.
    if (!man->DeleteMachine(machine->ID, machine))
        return false;
    // the next machine (the previous one for the last) is focused and its page read
    Page(TJXKind::Machine)->RemoveFocused();
    if (last)
        for (TJXKind kind : JXRecordKinds())
            Page(kind)->Clear();
    HintBox(QStringLiteral("删除成功！"));
    return true;
}

void TJXManForm::EditRecord(TJXKind kind, bool isNew)
{
    TJXMan *man = JXManager();
    TJXRecordPage *page = Page(kind);
    TJXInfo *machine = FocusedMachine();
    if (!man || !page)
        return;
    // This test comes before both branches, so changing a record also needs a focused machine.
    if (!machine) {
        HintBox(QStringLiteral("请选择对应的机械增加使用记录！"));
        return;
    }
    if (isNew) {
        // The machine's number passed here is what ties the new record to the focused machine;
        // LoadRecords finds it by that number later.
        db::TIoObject *record = man->NewRecord(kind, page->Grid()->count() + 1, machine->Num);
        if (!man->EditRecord(kind, *record, true))
            return;
        // The project is read after the dialog has closed, since it is chosen there. The record
        // holds only the number, so the name for the row is looked up for this one project.
        const QString proNo = record->Value(QStringLiteral("ProNo")).toString();
        page->Grid()->setFocusedNode(page->Append(record, man->GetProjectNames({proNo})));
        return;
    }
    db::TIoObject *record = page->FocusedRecord();
    if (!record) {
        HintBox(QStringLiteral("请选中一行进行修改！"));
        return;
    }
    // The project may have been changed in the dialog, so its name is looked up afresh along with
    // refilling the row.
    if (man->EditRecord(kind, *record, false))
        page->Refill(page->Grid()->focusedNode(),
                     man->GetProjectNames({record->Value(QStringLiteral("ProNo")).toString()}));
}

bool TJXManForm::DeleteRecord(TJXKind kind)
{
    TJXMan *man = JXManager();
    TJXRecordPage *page = Page(kind);
    if (!man || !page)
        return false;
    db::TIoObject *record = page->FocusedRecord();
    if (!record) {
        HintBox(QStringLiteral("请选中一行进行删除！"));
        return false;
    }
    // The right asked for comes from the kind's own table row. It is checked before the question,
    // as for a machine, so that a user without it is not asked to confirm something that will be
    // refused.
    if (!man->CheckRight(JXKindRow(kind).rightDelete) || AskDestructive(QStringLiteral("确定删除？")) != mrYes)
        return false;
    if (!man->DeleteRecord(kind, record->ID, record))
        return false;
    // The row goes last, once the manager has deleted the record, so the page and the stored data
    // stay in step.
    page->RemoveFocused();
    HintBox(QStringLiteral("删除成功！"));
    return true;
}

void TJXManForm::ExportList(TJXKind kind)
{
    if (TJXRecordPage *page = Page(kind))
        toolkit::ExportGridToExcel(page->Grid());
}

// Prints one list with the report named in the kind's table row. The name and value pairs put
// together here go to the report beside the grid; for the machine list that is the number of rows,
// for a record page the data of the focused machine.
void TJXManForm::PrintList(TJXKind kind)
{
    TJXRecordPage *page = Page(kind);
    if (!page || !Workspace())
        return;
    QString variables;
    if (kind == TJXKind::Machine) {
        variables =
            document::TDocModuleMan::PrintVariables({{QStringLiteral("设备数量"), QString::number(tlJXList->count())}});
    } else {
        // a page prints the records of one machine, named on top
        TJXInfo *machine = FocusedMachine();
        if (!machine) {
            HintBox(QStringLiteral("请选择对应的机械！"));
            return;
        }
        variables = document::TDocModuleMan::PrintVariables({{QStringLiteral("机械编号"), machine->Num},
                                                             {QStringLiteral("设备名称"), machine->Name},
                                                             {QStringLiteral("规格型号"), machine->Spec},
                                                             {QStringLiteral("单位"), machine->Unt},
                                                             {QStringLiteral("购买时间"), DateText(machine->BuyDate)},
                                                             {QStringLiteral("设备来源"), machine->Source}});
    }
    Workspace()->PrintReport(JXKindRow(kind).printCode, variables, false, page->Grid());
}

// Fills a summary grid from a query result, which it owns and frees on return. The update bracket
// spares a repaint for each row.
void TJXManForm::ShowSummary(TdxTreeList *grid, const QList<TJXColumn> &columns, std::unique_ptr<TDataSet> rows)
{
    // a query that gave no result leaves the grid as it was
    if (!rows)
        return;
    grid->beginUpdate();
    grid->clearNodes();
    TDataSet *ds = rows.get();
    TJXNameCache fields;
    // One reader serves all rows: it takes its values from the row the data set stands on, so
    // moving the cursor is what changes them. The data set and the name cache have to stay alive
    // until the loop is done.
    const TJXValueOf value = DataSetValues(ds, fields);
    for (ds->First(); !ds->Eof(); ds->Next())
        FillJXRow(grid->add(), columns, value);
    // Numbering waits until all rows are in the grid.
    NumberJXRows(*grid, columns);
    grid->endUpdate();
    PrepareJXGrid(*grid, columns);
}

void TJXManForm::btnSearchClick()
{
    TJXMan *man = JXManager();
    if (!man)
        return;
    // The project's number counts only while the box shows some text. Emptying the box therefore
    // lifts the filter even if a project was picked before.
    TJXUsageSearch search;
    // a project typed without the picker filters nothing
    search.ProNo = edtProNo->text().trimmed().isEmpty() ? QString() : m_project->Number();
    search.Number = edtJXNum->text();
    search.Name = edtJXName->text();
    search.Source = cbbSource->currentText();
    search.State = cbbState->currentText();
    // The lambda refers to the local search criteria, so it has to run before this method returns
    // and may not be stored for later.
    settlement::RunSearch(btnSearch, [&] { ShowSummary(tlSumList, JXUsageColumns(), man->UsageSummary(search)); });
}

void TJXManForm::LoadQuantitySummary()
{
    TJXMan *man = JXManager();
    if (!man)
        return;
    settlement::RunSearch(
        btnSearch1, [&] { ShowSummary(tlJXTotal, JXQuantityColumns(), man->QuantitySummary(edtJXName1->text())); });
}

void TJXManForm::PrintUsageSummary()
{
    if (!Workspace())
        return;
    // The criteria are read from the boxes at the time of printing. The project is named only if a
    // number stands behind it, since a typed project filters nothing and would otherwise be
    // printed as a condition that was not applied.
    const QString variables = document::TDocModuleMan::PrintVariables({
        {QStringLiteral("设备编号"), edtJXNum->text().trimmed()},
        {QStringLiteral("设备名称"), edtJXName->text().trimmed()},
        {QStringLiteral("所属项目"), m_project->Number().isEmpty() ? QString() : edtProNo->text().trimmed()},
        {QStringLiteral("设备来源"), cbbSource->currentText().trimmed()},
        {QStringLiteral("设备状态"), cbbState->currentText().trimmed()},
    });
    Workspace()->PrintReport(kJXUsagePrintCode, variables, false, tlSumList);
}

void TJXManForm::PrintQuantitySummary()
{
    if (!Workspace())
        return;
    // The name is the one criterion this summary has.
    const QString variables =
        document::TDocModuleMan::PrintVariables({{QStringLiteral("设备名称"), edtJXName1->text().trimmed()}});
    Workspace()->PrintReport(kJXQuantityPrintCode, variables, false, tlJXTotal);
}

} // namespace senvara::machinery
