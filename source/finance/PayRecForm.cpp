/*
 * Shows the payment documents as a filtered list with the focused document's lines below, and
 * starts adding, opening, deleting, printing and recalculating them. LoadList reads the rows
 * through the payment manager with a filter taken from the boxes. Focusing a row leads to
 * DocumentFocused, which fills the line list and keeps the number in m_focusedNo, so that the next
 * load can return to it. A change announced by the manager reaches RefreshDocument, which corrects
 * the affected rows without reloading the list. Commands look the record up again by the number in
 * the focused row, and the manager may be absent, so its presence is tested before Man() is used.
 */
#include "finance/PayRecForm.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "document/DocModuleMan.h"
#include "finance/FinanceGrids.h"
#include "finance/FinanceMan.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "settlement/SettlementQuery.h"
#include "shell/AppBuilder.h"
#include "shell/DocumentMan.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/GridRows.h"
#include "toolkit/GridSetup.h"
#include "util/PathUtils.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::finance {

namespace {

// With editable set, the user can also type a text that is not among the items; Filter() reads
// currentText(), so typed and chosen values reach the query the same way.
QComboBox *NewCombo(QWidget *parent, const char *name, const QStringList &items, bool editable = false)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->addItems(items);
    box->setEditable(editable);
    return box;
}

QPushButton *NewPickerButton(QWidget *parent, const char *name)
{
    auto *b = new QPushButton(QStringLiteral("..."), parent);
    b->setObjectName(QLatin1String(name));
    b->setFixedWidth(28);
    return b;
}

// A document row is written in the colour of its approval state (the view shades every second row itself).
void PaintByAudit(TdxTreeList *grid)
{
    // The row's user data holds the approval state plus one, so a stored 3 is drawn in the colour
    // of state 2. A row whose data was not set yet holds null and takes the colour of state 0.
    grid->OnCustomDrawCell = [](TdxTreeList *, TdxTreeListNode *node, int, TdxCellStyle &style) {
        if (node)
            style.textColor = toolkit::AuditStatusColor(node->userData(0) ? int(quintptr(node->userData(0))) - 1 : 0);
    };
}

} // namespace

// Builds the controls, the rights and the connections but reads no documents: the rows arrive with
// Reload, LocateDocument or a search. The actions have to exist before the rights are registered,
// because AddRight is handed pointers to them.
TPayRecForm::TPayRecForm(TFinanceMan &hub, QWidget *parent) : QWidget(parent), m_hub(hub)
{
    setObjectName(QStringLiteral("PayRecForm"));
    setWindowTitle(QStringLiteral("收付款列表"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // the toolbar
    dxBarDockControl = new QToolBar(this);
    dxBarDockControl->setObjectName(QStringLiteral("dxBarDockControl1"));
    dxBarDockControl->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto action = [this](const char *name, const char *caption) {
        auto *a = new QAction(QString::fromUtf8(caption), this);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    btnPayNewRec = action("btnPayNewRec", "新增付款单");
    btnAddAdvances = action("btnAddAdvances", "新增预付款");
    btnRecvNewRec = action("btnRecvNewRec", "新增收款单");
    btnLook = action("btnLook", "查看单据");
    btnAlter = action("btnAlter", "修改单据");
    btnDelPayRec = action("btnDelPayRec", "删除单据");
    mnuPrint = action("mnuPrint", "打印");
    btnReCalc = action("btnReCalc", "重算");
    btnAdjust = action("btnAdjust", "调整");
    auto *printMenu = new QMenu(this);
    printMenu->setObjectName(QStringLiteral("pmnuPrint"));
    btnPrintCurRec = printMenu->addAction(QStringLiteral("打印当前单据"));
    btnPrintCurRec->setObjectName(QStringLiteral("btnPrintCurRec"));
    mnuPrint->setMenu(printMenu);
    for (QAction *a :
         {btnPayNewRec, btnAddAdvances, btnRecvNewRec, btnLook, btnAlter, btnDelPayRec, mnuPrint, btnReCalc, btnAdjust})
        dxBarDockControl->addAction(a);
    // The toolbar creates the button when the action is added, so it can be fetched only after the
    // loop above. InstantPopup makes a click open the menu at once; mnuPrint itself has no
    // triggered handler, the printing hangs on btnPrintCurRec.
    if (auto *b = qobject_cast<QToolButton *>(dxBarDockControl->widgetForAction(mnuPrint)))
        b->setPopupMode(QToolButton::InstantPopup);
    // the print's item goes with its menu (the right "387" guards the menu)
    connect(mnuPrint, &QAction::changed, this, [this] { btnPrintCurRec->setEnabled(mnuPrint->isEnabled()); });
    layout->addWidget(dxBarDockControl);

    // the filter panel
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlSearch"));
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, OddRowColor());
    panel->setPalette(pal);
    auto *g = new QGridLayout(panel);
    auto label = [&](const char *text, int row, int column) {
        g->addWidget(new QLabel(QString::fromUtf8(text), panel), row, column);
    };
    auto edit = [&](const char *name) {
        auto *e = new QLineEdit(panel);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    // The box layout has no parent until addLayout takes it over, so a result of this helper must
    // be put into the grid.
    auto withButton = [&](QLineEdit *e, QPushButton *b) {
        auto *box = new QHBoxLayout;
        box->setSpacing(0);
        box->addWidget(e, 1);
        box->addWidget(b);
        return box;
    };
    label("单据编号：", 0, 0);
    edtRecNo = edit("edtRecNo");
    g->addWidget(edtRecNo, 0, 1);
    label("项目名称：", 0, 2);
    edtProName = edit("edtProName");
    btnSearchProject = NewPickerButton(panel, "btnSearchProject");
    g->addLayout(withButton(edtProName, btnSearchProject), 0, 3);
    label("往来单位：", 0, 4);
    edtUnt = edit("edtUnt");
    btnSearchSupplier = NewPickerButton(panel, "btnSearchSupplier");
    g->addLayout(withButton(edtUnt, btnSearchSupplier), 0, 5);
    label("支付方式：", 0, 6);
    CmbKind =
        NewCombo(panel, "CmbKind", {QString(), QStringLiteral("现金"), QStringLiteral("支票"), QStringLiteral("汇款")});
    g->addWidget(CmbKind, 0, 7);

    CheckBox1 = new QCheckBox(QStringLiteral("起始时间："), panel);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    g->addWidget(CheckBox1, 1, 0);
    // The two dates start as the last month up to today, but they limit nothing until their check
    // boxes are ticked: Filter() passes the ticks along as FromOn and ToOn.
    DateStart = settlement::NewDateBox(panel, "DateStart", QDate::currentDate().addMonths(-1));
    g->addWidget(DateStart, 1, 1);
    CheckBox2 = new QCheckBox(QStringLiteral("终止时间："), panel);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    g->addWidget(CheckBox2, 1, 2);
    DateEnd = settlement::NewDateBox(panel, "DateEnd", QDate::currentDate());
    g->addWidget(DateEnd, 1, 3);
    label("经 办 人：", 1, 4);
    edtManager = edit("edtManager");
    btnSearchWorker = NewPickerButton(panel, "btnSearchWorker");
    g->addLayout(withButton(edtManager, btnSearchWorker), 1, 5);
    label("审核状态：", 1, 6);
    // Filter() turns the chosen text into a state through AuditOfText, and the kind below through
    // KindOfText. A caption changed here must therefore be changed there too, or the choice is no
    // longer recognised.
    cbbAudit = NewCombo(panel, "cbbAudit",
                        {QString(), QStringLiteral("未审核"), QStringLiteral("审核中"), QStringLiteral("审核回退"),
                         QStringLiteral("审核完成")});
    g->addWidget(cbbAudit, 1, 7);

    label("单据类型：", 2, 0);
    // a blank kind lists every kind, as the list shows when it is first read
    cmbRecKind = NewCombo(panel, "cmbRecKind",
                          {QString(), QStringLiteral("预付款"), QStringLiteral("付款单"), QStringLiteral("收款单")});
    g->addWidget(cmbRecKind, 2, 1);
    label("原始单号：", 2, 2);
    edtOrgRecNo = edit("edtOrgRecNo");
    g->addWidget(edtOrgRecNo, 2, 3);
    label("结算方式：", 2, 4);
    // This box is editable, so a settlement method outside the two listed ones can be searched for
    // as well.
    edtPayType = NewCombo(panel, "edtPayType", {QString(), QStringLiteral("拨付"), QStringLiteral("现付")}, true);
    g->addWidget(edtPayType, 2, 5);
    btnSearch = new QPushButton(QStringLiteral("查询"), panel);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnExportExcel = new QPushButton(QStringLiteral("导出Excel"), panel);
    btnExportExcel->setObjectName(QStringLiteral("btnExportExcel"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnSearch);
    buttons->addWidget(btnExportExcel);
    g->addLayout(buttons, 2, 6, 1, 2);
    for (int column : {1, 3, 5, 7})
        g->setColumnStretch(column, 1);
    layout->addWidget(panel);

    // the documents above, the focused document's lines below
    auto *split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("pgcPayRec"));
    m_listView = new TdxTreeListView(split);
    m_listView->setObjectName(QStringLiteral("tlPayRec"));
    tlPayRec = m_listView->grid();
    tlPayRec->setObjectName(QStringLiteral("tlPayRec"));
    AddPayListColumns(tlPayRec);
    PaintByAudit(tlPayRec);
    // Only what adds up over documents is summed: each document's own money (本次, 优惠, an advance's total and
    // what is left of it). 总金额, 累计已付 and 未付 describe the documents a payment pays, as they stood when it
    // was saved: two payments of one stock-in would count it twice (and its balance before the second payment),
    // and 冲抵金额 is an advance's used part beside a payment's offset, of opposite signs: those stay blank.
    SumColumnFooters(tlPayRec, {plcThis, plcAdvanceTotal, plcDiscount, plcLeft});
    m_detailView = new TdxTreeListView(split);
    m_detailView->setObjectName(QStringLiteral("tlDetailList"));
    m_detailView->setToolTip(QStringLiteral("双击查看原单据"));
    tlDetailList = m_detailView->grid();
    tlDetailList->setObjectName(QStringLiteral("tlDetailList"));
    AddPayLineColumns(tlDetailList);
    // Totals and amounts paid before are summed here, unlike in the upper list, because these
    // lines belong to a single document.
    SumColumnFooters(tlDetailList, {llcPayTotal, llcPaidBefore, llcUnpaid, llcThis, llcDiscount});
    split->addWidget(m_listView);
    split->addWidget(m_detailView);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);
    toolkit::PrepareTreeList(tlPayRec, false);
    toolkit::PrepareTreeList(tlDetailList, false);

    // rights: the list's commands; the editors' codes are listed here for the role editor
    m_rights = std::make_unique<organisation::TRightsControlList>();
    // The third argument is the action that a right governs. Entries with nullptr govern no
    // control of this form; they put the code and its name into the list that RightsList() hands
    // out.
    m_rights->AddRight(QStringLiteral("380"), QStringLiteral("收付款列表"), nullptr, QStringLiteral("-1"));
    m_rights->AddRight(QStringLiteral("381"), QStringLiteral("收付款列表-新增付款单"), btnPayNewRec, QString());
    m_rights->AddRight(QStringLiteral("382"), QStringLiteral("收付款列表-新增预付款"), btnAddAdvances, QString());
    m_rights->AddRight(QStringLiteral("383"), QStringLiteral("收付款列表-新增收款单"), btnRecvNewRec, QString());
    m_rights->AddRight(QStringLiteral("384"), QStringLiteral("收付款列表-查看单据"), btnLook, QString());
    m_rights->AddRight(QStringLiteral("385"), QStringLiteral("收付款列表-修改单据"), btnAlter, QString());
    m_rights->AddRight(QStringLiteral("386"), QStringLiteral("收付款列表-删除单据"), btnDelPayRec, QString());
    m_rights->AddRight(QStringLiteral("387"), QStringLiteral("收付款列表-打印"), mnuPrint, QString());
    // No control belongs to this code. btnPrintCurRecClick asks for it by its text, so the code
    // must stay the same in both places.
    m_rights->AddRight(QStringLiteral("387-1"), QStringLiteral("审核控制"), nullptr, QString());
    m_rights->AddRight(QStringLiteral("CW-01"), QStringLiteral("收付款列表-重算"), btnReCalc, QStringLiteral("0"));
    m_rights->AddRight(QStringLiteral("CW-02"), QStringLiteral("收付款列表-调整"), btnAdjust, QStringLiteral("0"));
    const std::pair<const char *, const char *> checks[] = {
        {"FK-1", "付款单窗口-新增"},    {"FK-2", "付款单窗口-修改"},    {"FK-3", "付款单窗口-保存"},
        {"388", "付款单窗口-审核"},     {"389", "付款单窗口-反审核"},   {"SK-1", "收款单窗口-新增"},
        {"SK-2", "收款单窗口-修改"},    {"SK-3", "收款单窗口-保存"},    {"SK-4", "收款单窗口-审核"},
        {"SK-5", "收款单窗口-反审核"},  {"YFK-1", "预付款单窗口-新增"}, {"YFK-2", "预付款单窗口-修改"},
        {"YFK-3", "预付款单窗口-保存"}, {"YFK-4", "预付款单窗口-审核"}, {"YFK-5", "预付款单窗口-反审核"},
    };
    for (const auto &[code, name] : checks)
        m_rights->AddRight(QString::fromUtf8(code), QString::fromUtf8(name), nullptr, QString());
    // the repairs show only beside the maintenance marker until the rights decide
    const bool debugMarker = QFile::exists(util::ExpandPath(QStringLiteral("$APPDIR\\_DeBug.Log")));
    btnReCalc->setVisible(debugMarker);
    btnAdjust->setVisible(debugMarker);

    // typing into a picked box forgets what was picked
    connect(edtProName, &QLineEdit::textEdited, this, [this] { m_proNo.clear(); });
    // textEdited is raised by the user's typing and not by setText, so the pickers and Reload can
    // write a name into the box without losing the key that goes with it.
    connect(edtUnt, &QLineEdit::textEdited, this, [this] { m_supplierId.clear(); });
    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { btnSearchClick(); }));
    connect(btnExportExcel, &QPushButton::clicked, this, Guarded([this] { btnExportExcelClick(); }));
    connect(btnSearchProject, &QPushButton::clicked, this, Guarded([this] { btnSearchProjectClick(); }));
    connect(btnSearchSupplier, &QPushButton::clicked, this, Guarded([this] { btnSearchSupplierClick(); }));
    connect(btnSearchWorker, &QPushButton::clicked, this, Guarded([this] { btnSearchWorkerClick(); }));
    connect(btnPayNewRec, &QAction::triggered, this, Guarded([this] { btnNewClick(prkPayment); }));
    connect(btnAddAdvances, &QAction::triggered, this, Guarded([this] { btnNewClick(prkAdvance); }));
    connect(btnRecvNewRec, &QAction::triggered, this, Guarded([this] { btnNewClick(prkReceipt); }));
    connect(btnLook, &QAction::triggered, this, Guarded([this] { btnLookClick(); }));
    connect(btnAlter, &QAction::triggered, this, Guarded([this] { btnLookClick(); }));
    connect(btnDelPayRec, &QAction::triggered, this, Guarded([this] { btnDelPayRecClick(); }));
    connect(btnPrintCurRec, &QAction::triggered, this, Guarded([this] { btnPrintCurRecClick(); }));
    connect(btnReCalc, &QAction::triggered, this, Guarded([this] { btnReCalcClick(); }));
    connect(btnAdjust, &QAction::triggered, this, Guarded([this] { btnAdjustClick(); }));
    tlPayRec->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *node) {
        GuardUi([&] { DocumentFocused(node); });
    };
    // a list of one row raises no change when that row is clicked
    tlPayRec->OnClick = [this](TdxTreeList *grid) {
        if (grid->count() == 1 && grid->focusedNode())
            GuardUi([&] { DocumentFocused(grid->focusedNode()); });
    };
    tlPayRec->OnDblClick = [this](TdxTreeList *) { GuardUi([this] { OpenFocused(); }); };
    // Remembers the source number of the focused line, which LoadList looks for among the lines it
    // has filled again; without a focused line the memory is emptied.
    tlDetailList->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *node) {
        m_focusedLine = node ? node->text(llcRelationNo).trimmed() : QString();
    };
    tlDetailList->OnDblClick = [this](TdxTreeList *) { GuardUi([this] { OpenDetailSource(); }); };
    // The form is the context object of the connection, so Qt drops it when the form is destroyed
    // and the lambda cannot run on a dead form.
    if (TPayRecMan *man = m_hub.PayRecMan())
        connect(man, &TPayRecMan::DocumentChanged, this,
                [this](const QString &no) { GuardUi([&] { RefreshDocument(no); }); });
}

TPayRecForm::~TPayRecForm() = default;

// Dereferences the hub's manager without a test. A caller must have checked PayRecMan() first,
// either itself or through FocusedDocument(), which returns null when there is no manager.
TPayRecMan &TPayRecForm::Man() const
{
    return *m_hub.PayRecMan();
}

// The list stays owned by the form, so the pointer is valid only as long as the form lives.
organisation::TRightsControlList *TPayRecForm::RightsList()
{
    return m_rights.get();
}

TPayRecFilter TPayRecForm::Filter() const
{
    TPayRecFilter f;
    f.RecNo = edtRecNo->text().trimmed();
    f.OrgRecNo = edtOrgRecNo->text().trimmed();
    // The project key counts only while its box shows something, so a key left behind by an
    // emptied box cannot narrow the list unseen.
    if (!edtProName->text().trimmed().isEmpty())
        f.ProNo = m_proNo;
    // The supplier goes into the filter twice. After a pick both the key and the name are set;
    // after typing the key is empty, because textEdited cleared it, and the name alone remains.
    f.SupplierID = m_supplierId;
    f.SupplierName = edtUnt->text().trimmed();
    f.PayRecType = CmbKind->currentText().trimmed();
    f.Audit = AuditOfText(cbbAudit->currentText());
    f.Handled = edtManager->text().trimmed();
    f.PayType = edtPayType->currentText().trimmed();
    f.Kind = KindOfText(cmbRecKind->currentText());
    f.FromOn = CheckBox1->isChecked();
    f.From = DateStart->date();
    f.ToOn = CheckBox2->isChecked();
    f.To = DateEnd->date();
    return f;
}

// Looks the record up by the number in the focused row instead of keeping a pointer on the row, so
// a reload of the manager's records leaves no stale pointer here. Returns null without a focus or
// a manager, and callers test for that.
TPayRec *TPayRecForm::FocusedDocument() const
{
    TdxTreeListNode *node = tlPayRec->focusedNode();
    if (!node || !m_hub.PayRecMan())
        return nullptr;
    return Man().FindDocument(node->text(plcNo).trimmed());
}

void TPayRecForm::ReloadModule()
{
    // called from the tab host's activation: a list that cannot be read says so here
    GuardUi([this] { Reload(); });
}

// With a current project in the hub the project box is set to it and the list is read with the
// filter boxes as they stand. Without one the list is read with an empty filter, whatever the
// boxes show. The tables are ensured first because the reading that follows depends on them.
void TPayRecForm::Reload()
{
    if (!m_hub.PayRecMan())
        return;
    EnsurePayRecTables(Man().DbOp());
    if (organisation::TProjectInfo *project = m_hub.CurrentProject(); project && !project->ProNo.trimmed().isEmpty()) {
        // Both the name and the key must be in place before Filter() runs, since it leaves the key
        // out when the name box is blank.
        edtProName->setText(project->Name);
        m_proNo = project->ProNo.trimmed();
        LoadList(Filter());
    } else {
        LoadList(TPayRecFilter());
    }
    ApplyRights();
}

bool TPayRecForm::LocateDocument(const QString &docNo)
{
    if (!m_hub.PayRecMan() || docNo.trimmed().isEmpty())
        return false;
    // Set before the load, because LoadList takes the row to focus from m_focusedNo. The load uses
    // an empty filter so that the filter boxes cannot hide the wanted document.
    m_focusedNo = docNo.trimmed();
    if (!GuardUi([this] { LoadList(TPayRecFilter()); }))
        return false;
    TdxTreeListNode *node = tlPayRec->focusedNode();
    return node && node->text(plcNo).trimmed() == m_focusedNo;
}

// Applies the user's current permission text to the registered actions; without a user the rights
// are left as they are. The visibility of the two commands is set last, so a missing editor hides
// its command whatever the rights did to it.
void TPayRecForm::ApplyRights()
{
    organisation::TSysUser *user = m_hub.User();
    if (user)
        m_rights->ApplyRightsAfresh(user->Permission);
    // a kind whose editor is not part of this build offers no command to start one
    btnAddAdvances->setVisible(bool(PayEditor(prkAdvance)));
    btnRecvNewRec->setVisible(bool(PayEditor(prkReceipt)));
}

// Replaces the whole list by the rows that match the filter and puts the focus back on the
// remembered document, or on the first row when that document is not among them.
void TPayRecForm::LoadList(const TPayRecFilter &filter)
{
    // The rows are read before the old ones are cleared, so a read that throws leaves the list on
    // screen as it was.
    const QList<TPayRecListRow> rows = ReadPayRecList(Man(), filter);
    // A copy is needed: DocumentFocused, called below and from the grid's change event, overwrites
    // m_focusedNo while the list is being rebuilt.
    const QString remembered = m_focusedNo;
    tlPayRec->beginUpdate();
    tlPayRec->clearNodes();
    for (const TPayRecListRow &row : rows) {
        ShowRow(tlPayRec->add(), row);
    }
    tlPayRec->endUpdate();
    toolkit::PrepareTreeList(tlPayRec, false);
    TdxTreeListNode *focus = RowOf(remembered);
    if (!focus)
        focus = tlPayRec->item(0);
    // Cleared before the focus is tested, so a filter that finds nothing does not leave the lines
    // of an earlier document on screen.
    tlDetailList->clearNodes();
    if (focus) {
        tlPayRec->setFocusedNode(focus);
        // Called directly and not left to OnChangeNode, since focusing a row that already has the
        // focus need not raise a change.
        DocumentFocused(focus);
        if (!m_focusedLine.isEmpty())
            for (int i = 0; i < tlDetailList->count(); ++i)
                if (tlDetailList->item(i)->text(llcRelationNo).trimmed() == m_focusedLine) {
                    tlDetailList->setFocusedNode(tlDetailList->item(i));
                    break;
                }
    }
}

// Searches the rows from the top and compares with the trimmed number, so the argument must come
// trimmed. An empty number gives null at once and cannot match a row whose number is blank.
TdxTreeListNode *TPayRecForm::RowOf(const QString &payRecNo) const
{
    if (payRecNo.isEmpty())
        return nullptr;
    for (int i = 0; i < tlPayRec->count(); ++i)
        if (tlPayRec->item(i)->text(plcNo).trimmed() == payRecNo)
            return tlPayRec->item(i);
    return nullptr;
}

// Fills the line list for a row and makes its document the remembered one. It may run twice for
// one row, from the event and from a direct call; the second run just fills the same lines again.
void TPayRecForm::DocumentFocused(TdxTreeListNode *node)
{
    if (!node || !m_hub.PayRecMan())
        return;
    const QString no = node->text(plcNo).trimmed();
    // The kind is recognised by the text in the row, so that text must come from PayRecKindName.
    // Whatever is not a payment, an advance included, gets the receipt's captions.
    const int kind = node->text(plcKind) == PayRecKindName(prkPayment) ? int(prkPayment) : int(prkReceipt);
    SetPayLineCaptions(tlDetailList, kind);
    m_focusedNo = no;
    FillPayLines(tlDetailList, Man().LinesOf(no));
    toolkit::PrepareTreeList(tlDetailList, false);
}

// Brings one document's row up to date after a change: the row is removed when the document can no
// longer be read, inserted when it is new to the list, and rewritten otherwise. The filter holds
// just the number, so a new document appears even if the filter boxes would leave it out.
void TPayRecForm::RefreshDocument(const QString &payRecNo)
{
    if (payRecNo.trimmed().isEmpty() || !m_hub.PayRecMan())
        return;
    TPayRecFilter one;
    one.RecNo = payRecNo.trimmed();
    const QList<TPayRecListRow> rows = ReadPayRecList(Man(), one);
    TdxTreeListNode *node = RowOf(payRecNo.trimmed());
    // Done before the branch for a vanished document, because deleting a payment can change what
    // is left of an advance too.
    RefreshAdvances();
    if (rows.isEmpty()) {
        if (node)
            node->remove();
        Renumber();
        // Removing the row may have moved the focus, so the lines are loaded for the row that has
        // it now, or cleared when no row has it.
        if (tlPayRec->focusedNode())
            DocumentFocused(tlPayRec->focusedNode());
        else
            tlDetailList->clearNodes();
        return;
    }
    // a new document comes first, as the list is ordered by creation, and is focused
    const bool added = !node;
    if (added)
        node = tlPayRec->insertBefore(tlPayRec->item(0));
    ShowRow(node, rows.first());
    Renumber();
    if (added)
        tlPayRec->setFocusedNode(node);
    // The lines are reloaded only if this row has the focus; a change to another document must not
    // replace the lines the user is looking at.
    if (tlPayRec->focusedNode() == node)
        DocumentFocused(node);
}

void TPayRecForm::ShowRow(TdxTreeListNode *node, const TPayRecListRow &row)
{
    FillPayRecListRow(node, row);
    // One is added so that state 0 does not become a null pointer, which would look like a row
    // without data: state 0 is kept as 1 and state 3 as 4. PaintByAudit takes the one off again,
    // so the two must be changed together.
    node->setUserData(0, reinterpret_cast<void *>(quintptr(row.Audit + 1)));
}

void TPayRecForm::RefreshAdvances()
{
    // what is left of an advance changes with every payment that uses it
    TPayRecFilter advances;
    advances.Kind = prkAdvance;
    // Advances that the list does not show are skipped, so this adds no rows and keeps the current
    // filter's result.
    for (const TPayRecListRow &row : ReadPayRecList(Man(), advances))
        if (TdxTreeListNode *node = RowOf(row.PayRecNo))
            ShowRow(node, row);
}

void TPayRecForm::Renumber()
{
    toolkit::NumberRows(plcSeq, tlPayRec);
}

void TPayRecForm::btnSearchClick()
{
    if (!m_hub.PayRecMan())
        return;
    btnSearch->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard puts the cursor and the button back on each way out, also when the reading below
    // throws.
    const auto done = qScopeGuard([this] {
        QApplication::restoreOverrideCursor();
        btnSearch->setEnabled(true);
    });
    Man().ReopenDocumentTable();
    LoadList(Filter());
}

// Mode 1 opens the editor for a new document, hence the null record. The list is not reloaded
// here; a stored document comes in through DocumentChanged and RefreshDocument.
void TPayRecForm::btnNewClick(int kind)
{
    if (!m_hub.PayRecMan())
        return;
    m_hub.NewPayRec(kind, 1, nullptr);
}

void TPayRecForm::OpenFocused()
{
    TPayRec *record = FocusedDocument();
    if (!record)
        return;
    // Payments and advances keep their kind, and a record of another kind opens in the receipt
    // editor. The 0 passed below is the browse mode; altering is started from the editor's own
    // command.
    const int kind = record->Kind == prkPayment || record->Kind == prkAdvance ? record->Kind : int(prkReceipt);
    Man().OpenEditor(kind, 0, record);
}

void TPayRecForm::btnLookClick()
{
    OpenFocused();
}

void TPayRecForm::OpenDetailSource()
{
    TdxTreeListNode *node = tlDetailList->focusedNode();
    if (node && m_hub.PayRecMan())
        Man().OpenSourceDocument(PayLineOfRow(node));
}

// The order is refusal, question, deletion: the user is not asked about a document that cannot go,
// and the button is disabled only once the answer is yes.
void TPayRecForm::btnDelPayRecClick()
{
    TPayRec *record = FocusedDocument();
    if (!record)
        return;
    // what cannot be deleted is refused before the user is asked
    if (const QString refusal = Man().DeleteRefusal(*record); !refusal.isEmpty()) {
        HintBox(refusal);
        return;
    }
    if (AskBox(QStringLiteral("是否删除此单据？")) != mrYes)
        return;
    btnDelPayRec->setEnabled(false);
    // The button comes back only if the user's rights allow it, so that the end of a deletion does
    // not switch on a command the rights keep off.
    const auto done = qScopeGuard([this] {
        if (organisation::RightsAllowEnabling(btnDelPayRec))
            btnDelPayRec->setEnabled(true);
    });
    // Copied beforehand, because the record may no longer exist once DeleteDocument has succeeded.
    const QString no = record->PayRecNo.trimmed();
    if (Man().DeleteDocument(*record))
        RefreshDocument(no); // the row goes, the rows are numbered again
}

void TPayRecForm::btnPrintCurRecClick()
{
    TPayRec *record = FocusedDocument();
    if (!record) {
        HintBox(QStringLiteral("没有选中单据，不能打印！"));
        return;
    }
    // "审核控制": only approved documents are printed
    const organisation::TSysUser *user = m_hub.User();
    // Holding this right restricts the user: a holder can print approved documents only, while a
    // user without it prints in whatever state the document is. Without a logged-in user the check
    // is skipped.
    if (user && organisation::IsRightHeld(user->Permission, QStringLiteral("387-1")) && record->Audit != praApproved) {
        HintBox(QStringLiteral("单据没有审核，不允许打印！"));
        return;
    }
    // Report code, approval module and log text must belong to the same kind. They start as the
    // receipt's and are replaced together for a payment or an advance, so an unknown kind text
    // prints as a receipt.
    const QString kindText = tlPayRec->focusedNode()->text(plcKind);
    int code = 102;
    QString modId = PayRecApproval(prkReceipt).ModId;
    QString logText = QStringLiteral("打印收款单");
    if (kindText == PayRecKindName(prkPayment)) {
        code = 101;
        modId = PayRecApproval(prkPayment).ModId;
        logText = QStringLiteral("打印付款单");
    } else if (kindText == PayRecKindName(prkAdvance)) {
        code = 103;
        modId = PayRecApproval(prkAdvance).ModId;
        logText = QStringLiteral("打印预付款单");
    }
    // the focused row as the user sees it, the names the editor's print sends too, then the document's own texts
    QList<QPair<QString, QString>> pairs;
    TdxTreeListNode *row = tlPayRec->focusedNode();
    // Only visible columns with a caption are sent, so these fields follow the list's layout. The
    // names appended after the loop are there even when their column is hidden.
    for (int c = 0; c < tlPayRec->columnCount(); ++c) {
        platform::TdxTreeListColumn *column = tlPayRec->column(c);
        if (column->isVisible() && !column->caption().trimmed().isEmpty())
            pairs.append({column->caption().trimmed(), column->displayText(row->value(c))});
    }
    pairs.append({QStringLiteral("项目名称"), row->text(plcProject).trimmed()});
    pairs.append({QStringLiteral("付款日期"), record->PayDate.date().toString(QStringLiteral("yyyy-MM-dd"))});
    pairs.append({QStringLiteral("本次付款总金额"), tlPayRec->column(plcThis)->displayText(row->value(plcThis))});
    pairs.append(PayRecPrintTexts(Man(), *record));
    // The share of the total that this document pays: 250 of 1000 gives "25.00". A total of zero
    // gives "100" and avoids the division.
    const QString percent = qFuzzyIsNull(record->TotalAmount)
                                ? QStringLiteral("100")
                                : QString::number(record->PayAmount / record->TotalAmount * 100, 'f', 2);
    pairs.append({QStringLiteral("用途"), record->RecType});
    pairs.append({QStringLiteral("付款方式"), record->PayRecType});
    pairs.append({QStringLiteral("付款类型"), record->RecType});
    pairs.append({QStringLiteral("发票号"), record->InvoiceNo});
    pairs.append({QStringLiteral("结算方式"), record->PayType});
    pairs.append({QStringLiteral("付款百分比"), percent});
    pairs.append(
        {QStringLiteral("审批信息"), toolkit::GetAuditInfoText(modId, record->PayRecNo.trimmed(), &Man().DbOp())});
    // The line list goes to the report as it stands, which is right because DocumentFocused keeps
    // it on the focused row. The log entry is written only when the print reports success.
    if (PrintPayRecReport(m_hub, code, pairs, tlDetailList))
        Man().WriteLog(record->PayRecNo.trimmed(), logText);
}

void TPayRecForm::btnReCalcClick()
{
    if (!m_hub.PayRecMan())
        return;
    btnReCalc->setEnabled(false);
    const auto done = qScopeGuard([this] { btnReCalc->setEnabled(true); });
    // The list is read again before the message appears, so the recalculated amounts are already
    // on screen when the user confirms.
    if (Man().Recalculate(true)) {
        LoadList(Filter());
        HintBox(QStringLiteral("完成"));
    }
    // a failed repair has been told by the manager (nothing of it was stored); a declined question says nothing
}

void TPayRecForm::btnAdjustClick()
{
    HintBox(QStringLiteral("完成"));
}

void TPayRecForm::btnExportExcelClick()
{
    toolkit::ExportGridToExcel(tlPayRec);
}

void TPayRecForm::btnSearchProjectClick()
{
    QString proNo, name;
    if (!m_hub.PickProject(proNo, name))
        return;
    edtProName->setText(name);
    m_proNo = proNo.trimmed();
}

// A cancelled pick returns early and leaves both the name and the key as they were, so the two
// keep belonging together.
void TPayRecForm::btnSearchSupplierClick()
{
    QString id, name;
    if (!m_hub.PickSupplier(id, name))
        return;
    edtUnt->setText(name);
    m_supplierId = id.trimmed();
}

// The handler is filtered by name alone, so the picked id is dropped and typing a name works just
// as well as picking it.
void TPayRecForm::btnSearchWorkerClick()
{
    QString id, name;
    if (m_hub.PickEmployee(id, name))
        edtManager->setText(name);
}

// Gives the supplier's bank details and the remark as pairs of print name and text. The order of
// the pairs is the order in which the caller appends them.
QList<QPair<QString, QString>> PayRecPrintTexts(TPayRecMan &man, const TPayRec &record)
{
    QString bankNo, bankName, taxNo, fax;
    man.GetSupplierBankInfo(record.SupplierID, record.SupplierName, bankNo, bankName, taxNo, fax);
    QString remark = record.Remark;
    // Line breaks are taken out without a space in their place, so "a\r\nb" prints as "ab". Single
    // feeds and returns are removed when the remark has no \r\n pair.
    if (remark.contains(QStringLiteral("\r\n")))
        remark.remove(QStringLiteral("\r\n"));
    else
        remark.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    return {{QStringLiteral("传真号"), fax.trimmed()},
            {QStringLiteral("税号"), taxNo.trimmed()},
            {QStringLiteral("开户行"), bankName.trimmed()},
            {QStringLiteral("银行帐号"), bankNo.trimmed()},
            {QStringLiteral("说明"), remark.trimmed()}};
}

// Prints through the workspace when there is one and through the builder otherwise, with the same
// code, variables and lines; the result tells the caller whether to log the print.
bool PrintPayRecReport(TFinanceMan &hub, int code, const QList<QPair<QString, QString>> &fields,
                       platform::TdxTreeList *lines)
{
    const QString variables = document::TDocModuleMan::PrintVariables(fields);
    shell::TDocumentMan *ws = hub.Builder().Workspace();
    return ws ? ws->PrintReport(code, variables, false, lines) : hub.Builder().RunReport(code, variables, false, lines);
}

void RegisterPayRecForm()
{
    // The form is created without a parent, so the one who calls this factory has to give it an
    // owner. The hub is taken by reference and must outlive the form.
    RegisterFinanceForm(finance_tab::PayRecList, [](TFinanceMan &hub) -> QWidget * { return new TPayRecForm(hub); });
}

} // namespace senvara::finance
