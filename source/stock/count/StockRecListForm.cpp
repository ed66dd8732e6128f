/*
 * Lets the user search stored counts and act on the one focused. A search turns the filter fields
 * into a TCountListFilter and fills the upper grid, and the focused row decides which lines the
 * lower grid shows and which count is printed, altered or deleted. The form changes no count
 * itself: new, alter and delete go through the count form, which the workspace hands out. That
 * form works on the count it is showing, so the chosen number must be shown there before a command
 * is run.
 */
#include "stock/count/StockRecListForm.h"

#include "basedata/materials/ResourceTable.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/RightsControl.h"
#include "document/DocModuleMan.h"
#include "platform/core/EditEntry.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/DocumentMan.h"
#include "stock/count/CountMan.h"
#include "stock/count/ProResWarningMan.h"
#include "stock/count/StockCountForm.h"
#include "stock/count/StockRecList.h"
#include "toolkit/DocRoutines.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::count {

// The controls are made first, then the grid callbacks and signals, and the rights last, because
// the rights entries take the pointers of the buttons they govern. The widgets belong to their Qt
// parents; m_rights belongs to the form.
TStockRecListForm::TStockRecListForm(QWidget *parent)
    : TModuleForm(parent), m_rights(std::make_unique<organisation::TRightsControlList>())
{
    setObjectName(QStringLiteral("StockRecListForm"));
    setWindowTitle(QStringLiteral("材料盘点单列表"));
    auto *layout = new QVBoxLayout(this);
    auto *search = new QWidget(this);
    // A plain child widget does not paint its own background, so without this the palette colour
    // set below would not show.
    search->setAutoFillBackground(true);
    QPalette sp = search->palette();
    sp.setColor(QPalette::Window, OddRowColor());
    search->setPalette(sp);
    auto *g = new QGridLayout(search);
    edtCheckNo = new QLineEdit(search);
    edtPro = new QLineEdit(search);
    btnItem = new QPushButton(QStringLiteral("..."), search);
    btnItem->setMaximumWidth(30);
    // The field shows the project's name while m_proNo keeps the number the search needs, so the
    // text is meant to come from the picker.
    platform::MakePickerField(edtPro, btnItem);
    CheckBox1 = new QCheckBox(QStringLiteral("起始时间："), search);
    // Both date fields start at today but do not narrow the search until the box beside them is
    // ticked.
    DateTimeSta = new QDateEdit(QDate::currentDate(), search);
    DateTimeSta->setCalendarPopup(true);
    CheckBox2 = new QCheckBox(QStringLiteral("终止时间："), search);
    DateTimeEnd = new QDateEdit(QDate::currentDate(), search);
    DateTimeEnd->setCalendarPopup(true);
    edtWorkers = new QLineEdit(search);
    btnCheckUser = new QPushButton(QStringLiteral("..."), search);
    btnCheckUser->setMaximumWidth(30);
    btnSearch = new QPushButton(QStringLiteral("查询"), search);
    mnuPrint = new QToolButton(search);
    mnuPrint->setText(QStringLiteral("打印"));
    // A press opens the menu at once; the button has no print of its own to run.
    mnuPrint->setPopupMode(QToolButton::InstantPopup);
    auto *printMenu = new QMenu(mnuPrint);
    btnStockCountRpt = printMenu->addAction(QStringLiteral("盘点单"));
    btnStockCountListRpt = printMenu->addAction(QStringLiteral("盘点单列表"));
    mnuPrint->setMenu(printMenu);
    g->addWidget(new QLabel(QStringLiteral("对应单据："), search), 0, 0);
    g->addWidget(edtCheckNo, 0, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("项目名称："), search), 0, 3);
    g->addWidget(edtPro, 0, 4);
    g->addWidget(btnItem, 0, 5);
    g->addWidget(new QLabel(QStringLiteral("盘点人：  "), search), 0, 6);
    g->addWidget(edtWorkers, 0, 7);
    g->addWidget(btnCheckUser, 0, 8);
    g->addWidget(CheckBox1, 1, 0);
    g->addWidget(DateTimeSta, 1, 1, 1, 2);
    g->addWidget(CheckBox2, 1, 3);
    g->addWidget(DateTimeEnd, 1, 4, 1, 2);
    g->addWidget(btnSearch, 1, 7);
    g->addWidget(mnuPrint, 1, 8);
    layout->addWidget(search);

    auto *split = new QSplitter(Qt::Vertical, this);
    m_listView = new TdxTreeListView(split);
    m_listView->setObjectName(QStringLiteral("tlStockRec"));
    tlStockRec = m_listView->grid();
    SetupCountListGrid(*tlStockRec);
    m_lineView = new TdxTreeListView(split);
    m_lineView->setObjectName(QStringLiteral("tlStockRecDetail"));
    tlStockRecDetail = m_lineView->grid();
    SetupCountListLineGrid(*tlStockRecDetail);
    split->addWidget(m_listView);
    split->addWidget(m_lineView);
    // The stretch of 1 gives the spare height to the two grids; the search panel and the bottom
    // bar keep theirs.
    layout->addWidget(split, 1);

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("pnlBottomBar"));
    auto *bl = new QHBoxLayout(bottom);
    bl->setContentsMargins(0, 0, 0, 0);
    btnNewRec = new QPushButton(QStringLiteral("新增盘点单"), bottom);
    btnNewRec->setObjectName(QStringLiteral("btnNewRec"));
    btnNewAlter = new QPushButton(QStringLiteral("修改盘点单"), bottom);
    btnNewAlter->setObjectName(QStringLiteral("btnNewAlter"));
    btnDelStockRec = new QPushButton(QStringLiteral("删除盘点单"), bottom);
    btnDelStockRec->setObjectName(QStringLiteral("btnDelStockRec"));
    for (QPushButton *b : {btnNewRec, btnNewAlter, btnDelStockRec})
        bl->addWidget(b);
    bl->addStretch(1);
    layout->addWidget(bottom);

    // Just the number column has a footer cell, which is why the text callback below can ignore
    // the column it is given.
    tlStockRec->OnIsExistFooterCell = [](TdxTreeList *, int column, bool &exist) { exist = column == clCheckNo; };
    tlStockRec->OnGetFooterCellText = [](TdxTreeList *grid, int, QString &text) {
        text = QStringLiteral("行数：") + QString::number(grid->count());
    };
    // The lines follow the focus however it moves, by mouse, keyboard or the code below.
    tlStockRec->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *) {
        GuardUi([this] { ShowFocusedLines(); });
    };
    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { btnSearchClick(); }));
    connect(edtCheckNo, &QLineEdit::returnPressed, this, Guarded([this] { btnSearchClick(); }));
    // Number and name are set together. When the picker gives nothing, both stay as they were, so
    // the field never names a project other than the one in m_proNo.
    connect(btnItem, &QPushButton::clicked, this, Guarded([this] {
                QString proNo, name;
                if (Workspace() && Workspace()->PickProject(proNo, name)) {
                    m_proNo = proNo;
                    edtPro->setText(name);
                }
            }));
    // The name alone is taken, since the search matches a part of the counter's name; the id is
    // dropped.
    connect(btnCheckUser, &QPushButton::clicked, this, Guarded([this] {
                QString id, name;
                if (Workspace() && Workspace()->PickEmployee(id, name))
                    edtWorkers->setText(name);
            }));
    connect(btnStockCountRpt, &QAction::triggered, this, Guarded([this] { PrintCount(); }));
    connect(btnNewRec, &QPushButton::clicked, this, Guarded([this] { NewCount(); }));
    connect(btnNewAlter, &QPushButton::clicked, this, Guarded([this] { AlterCount(); }));
    connect(btnDelStockRec, &QPushButton::clicked, this, Guarded([this] { DeleteCount(); }));
    // a double-click on a count is "修改盘点单" (for whoever may use it)
    tlStockRec->OnDblClick = [this](TdxTreeList *) {
        // click() emits the button's own signal, so the double-click runs AlterCount through the
        // same guarded slot as a press.
        if (btnNewAlter->isEnabled())
            btnNewAlter->click();
    };
    connect(btnStockCountListRpt, &QAction::triggered, this, Guarded([this] { PrintList(); }));

    // The first entry has no control and stands for the list as a whole. Code 374 is tied to the
    // menu button, so one right covers both prints.
    m_rights->AddRight(QStringLiteral("370"), QStringLiteral("材料盘点单列表"), nullptr, QStringLiteral("-1"));
    m_rights->AddRight(QStringLiteral("371"), QStringLiteral("新增"), btnNewRec, QString());
    m_rights->AddRight(QStringLiteral("372"), QStringLiteral("修改"), btnNewAlter, QString());
    m_rights->AddRight(QStringLiteral("373"), QStringLiteral("删除"), btnDelStockRec, QString());
    m_rights->AddRight(QStringLiteral("374"), QStringLiteral("打印"), mnuPrint, QString());
}

// The grid views are child widgets, deleted by the base class after this class's own members are
// gone. Callbacks that capture this are taken off first, or a focus change during the teardown
// would call ShowFocusedLines on a half-destroyed form.
TStockRecListForm::~TStockRecListForm()
{
    tlStockRec->OnDblClick = nullptr;
    tlStockRec->OnChangeNode = nullptr;
}

// Lends the pointer; the form stays the owner, so the list must not be used after the form is
// gone.
void TStockRecListForm::CollectRights(QList<organisation::TRightsControlList *> &lists)
{
    lists << m_rights.get();
}

// Searches again with the filter fields as they stand, then applies the user's rights to the
// buttons. With no user logged in, the buttons keep the state they had.
void TStockRecListForm::ReloadModule()
{
    btnSearchClick();
    if (Workspace() && Workspace()->LoggedInUser())
        m_rights->ApplyRightsAfresh(Workspace()->LoggedInUser()->Permission);
}

// Builds the filter from the fields, fills the list, focuses the newest count and shows its lines.
// Without a workspace or database it returns before anything on screen is touched.
void TStockRecListForm::btnSearchClick()
{
    if (!Workspace() || !Workspace()->DbOp())
        return;
    btnSearch->setEnabled(false);
    TCountListFilter filter;
    filter.CheckNo = edtCheckNo->text();
    // m_proNo keeps its value when the field is emptied, so the text decides. After picking
    // project P01 and clearing the field, m_proNo is still P01 but the filter gets an empty
    // number, which means every project.
    filter.ProNo = edtPro->text().trimmed().isEmpty() ? QString() : m_proNo;
    filter.Workers = edtWorkers->text();
    // An unticked box leaves the date null, which the filter reads as no bound. With the start box
    // alone ticked, counts from that day on are listed without an upper end.
    if (CheckBox1->isChecked())
        filter.From = DateTimeSta->date();
    if (CheckBox2->isChecked())
        filter.To = DateTimeEnd->date();
    LoadCountList(*Workspace()->DbOp(), filter, *tlStockRec);
    if (tlStockRec->count() > 0)
        tlStockRec->setFocusedNode(tlStockRec->item(0));
    // Called outright and not left to OnChangeNode: an empty result focuses no row here, and the
    // lower grid must still let go of the former count's lines.
    ShowFocusedLines();
    btnSearch->setEnabled(true);
}

// Takes the number from the row's data, where LoadCountList puts it, and passes an empty number
// when no row is focused.
void TStockRecListForm::ShowFocusedLines()
{
    if (!Workspace() || !Workspace()->DbOp())
        return;
    TdxTreeListNode *node = tlStockRec->focusedNode();
    shell::TDocumentMan *ws = Workspace();
    LoadCountListLines(*ws->DbOp(), node ? node->data().toString() : QString(), *tlStockRecDetail,
                       [ws](const QString &resId) {
                           // A material the workspace does not find leaves the texts at their
                           // defaults.
                           TMaterialTexts t;
                           if (const materials::TResource *r = ws->FindMaterial(resId))
                               t = TMaterialTexts{r->ResNo, r->Name, r->Spec, r->Unt};
                           return t;
                       });
}

// Prints the focused count, or the first one when none is focused. An empty list returns without a
// message, which also makes sure there is a row to focus.
void TStockRecListForm::PrintCount()
{
    if (!Workspace() || tlStockRec->count() == 0)
        return;
    if (!tlStockRec->focusedNode())
        tlStockRec->setFocusedNode(tlStockRec->item(0));
    TdxTreeListNode *node = tlStockRec->focusedNode();
    // the count under the names the count form prints it with, so that both print on one template
    const QString number = node->text(clCheckNo).trimmed();
    QString proNo, libNo;
    // The row holds the project's name but neither its number nor the depot, so these two are read
    // from the stored count.
    ReadCountPlace(*Workspace()->DbOp(), number, proNo, libNo);
    const QList<QPair<QString, QString>> vars = {
        {QStringLiteral("项目名称"), node->text(clProName).trimmed()},
        {QStringLiteral("项目编号"), proNo},
        {QStringLiteral("盘点人"), node->text(clWorkers).trimmed()},
        {QStringLiteral("目标仓库"), libNo},
        {QStringLiteral("备注"), node->text(clRemark).trimmed()},
        {QStringLiteral("盘点日期"), node->text(clDate).trimmed()},
        {QStringLiteral("单号"), number},
        {QStringLiteral("盘点单号"), number},
        {QStringLiteral("审批信息"),
         toolkit::GetAuditInfoText(QStringLiteral("11700"), number, Workspace()->DbOp()).trimmed()}};
    // The lower grid goes along as the report's data, so it has to hold the lines of the focused
    // count. The log entry is written only when PrintReport returns true.
    if (Workspace()->PrintReport(91, document::TDocModuleMan::PrintVariables(vars), false, tlStockRecDetail))
        Workspace()->WriteLog(node->text(clCheckNo), QStringLiteral("盘点单"), QStringLiteral("打印盘点单"));
}

void TStockRecListForm::PrintList()
{
    if (!Workspace())
        return;
    // The variables travel as one text of name=value pairs parted by a backslash, for example
    // 项目名称=A\盘点人=B.
    const QString vars = QStringLiteral("项目名称=") + edtPro->text().trimmed() + QStringLiteral("\\盘点人=") +
                         edtWorkers->text().trimmed() + QStringLiteral("\\起始日期=") +
                         DateTimeSta->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("\\终止日期=") +
                         DateTimeEnd->date().toString(QStringLiteral("yyyy-MM-dd"));
    if (Workspace()->PrintReport(92, vars, false, tlStockRec))
        Workspace()->WriteLog(QStringLiteral("项目名称:") + edtPro->text().trimmed(), QStringLiteral("盘点单"),
                              QStringLiteral("打印盘点单列表"));
}

// The user has already been told when the result is empty, so callers just stop.
QString TStockRecListForm::ChosenCount() const
{
    TdxTreeListNode *node = tlStockRec->focusedNode();
    const QString number = node ? node->text(clCheckNo).trimmed() : QString();
    if (number.isEmpty())
        HintBox(QStringLiteral("请先选中一张单据！"));
    return number;
}

TStockCountForm *TStockRecListForm::OpenCountForm()
{
    shell::TDocumentMan *ws = Workspace();
    if (!ws || !ws->OpenFormTab(shell::TFormId::StockCountForm))
        return nullptr;
    // The cast gives nullptr when the workspace holds no form of this class under that id, so
    // callers have one test for every failure.
    return qobject_cast<TStockCountForm *>(ws->Form(shell::TFormId::StockCountForm));
}

void TStockRecListForm::NewCount()
{
    if (TStockCountForm *form = OpenCountForm())
        form->Run(QStringLiteral("new"));
}

// Shows the count in the count form while the list is still in front, asks the guards, and only
// then opens the tab and starts the alteration.
void TStockRecListForm::AlterCount()
{
    const QString number = ChosenCount();
    if (number.isEmpty())
        return;
    // The manager's guards of an alteration (a count in approval or approved, reconciled) are asked before the
    // list is left: a refusal is said here and the list stays.
    shell::TDocumentMan *ws = Workspace();
    // Form() is used here without OpenFormTab, so the user stays on the list until the guards have
    // agreed.
    auto *shown = ws ? qobject_cast<TStockCountForm *>(ws->Form(shell::TFormId::StockCountForm)) : nullptr;
    if (!shown || !shown->CountManager() || !ShowInCountForm(shown, number))
        return;
    // CheckAlterGuards gets no number and judges the count the form shows, which is why
    // ShowInCountForm has to succeed first. A false from GuardUi means the guard refused.
    if (!GuardUi([shown] { shown->CountManager()->CheckAlterGuards(); }))
        return;
    TStockCountForm *form = OpenCountForm();
    if (!form)
        return;
    // Opening the tab settles pending edits and may leave another count in the form, so the chosen
    // one is shown again before "alter" runs on it.
    if (!ShowInCountForm(form, number))
        return;
    // the count form's own 修改单据: its right and the same guards again
    form->Run(QStringLiteral("alter"));
}

// Deletes without opening the count form's tab. The form is looked up first, so when there is none
// the user is not asked to choose a count; the empty number then ends the call in both cases.
void TStockRecListForm::DeleteCount()
{
    shell::TDocumentMan *ws = Workspace();
    auto *form = ws ? qobject_cast<TStockCountForm *>(ws->Form(shell::TFormId::StockCountForm)) : nullptr;
    const QString number = form ? ChosenCount() : QString();
    if (number.isEmpty())
        return;
    // DeleteShownCount takes no number and deletes what the form shows. Going on after a failed
    // show could delete a different count.
    if (!ShowInCountForm(form, number))
        return;
    btnDelStockRec->setEnabled(false);
    const bool deleted = form->DeleteShownCount();
    btnDelStockRec->setEnabled(true);
    if (deleted)
        btnSearchClick();
}

// The form must not be null. A failure can refill the list, which replaces its rows, so callers
// hold the number as text and must not keep a node across this call.
bool TStockRecListForm::ShowInCountForm(TStockCountForm *form, const QString &number)
{
    if (form->ShowStoredCount(number))
        return true;
    // kept in editing there (the user's answer), or gone since the list was read
    if (form->EditStatus() == shell::esNone) {
        HintBox(QStringLiteral("单据已被他人修改，请刷新后查看！"));
        btnSearchClick();
    }
    return false;
}

} // namespace senvara::count
