/*
 * Lets the user type or import a worksheet of material rows, save it, and turn it into business
 * documents or remove those again. The form holds the widgets and the order of events, while the
 * header, the rows and the edit state live in m_man; the handlers call it and turn its results
 * into messages. SetEditState passes a state to m_man and enables the widgets to match. Handlers
 * that work on the rows first post the open cell editor, or the value being typed would be missed.
 * While m_changingSheet is set, focus moves in the sheet list are not taken for the user choosing
 * another sheet.
 */
#include "exchange/QuickDataEntryForm.h"

#include "basedata/materials/MatManForm.h"
#include "basedata/materials/MaterialPicker.h"
#include "basedata/organisation/OrganisationTables.h"
#include "exchange/QuickDataTable.h"
#include "exchange/QuickRows.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/DocumentMan.h"
#include "shell/ShellHub.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/GridSetup.h"
#include "toolkit/ImportExcelDlg.h"
#include "toolkit/LongRun.h"
#include "toolkit/ProcessDialog.h"
#include "toolkit/SmallDialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

using namespace senvara::platform;
using namespace senvara::document;

namespace senvara::exchange {

namespace {

QPushButton *Button(const QString &caption, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

QAction *Action(QToolBar *bar, const QString &caption, const QString &name)
{
    QAction *a = bar->addAction(caption);
    a->setObjectName(name);
    return a;
}

// The rows of at most this many failures are listed in a message; the rest are counted.
constexpr int kListedFailures = 20;

} // namespace

// The order matters: m_man must exist before the grids are bound to it, the pages must be built
// before BuildGridHooks and the connections reach into them, and SetEditState comes last because
// it touches widgets from the header and the rows page.
TQuickDataEntryForm::TQuickDataEntryForm(QWidget *parent) : TModuleForm(parent)
{
    setObjectName(QStringLiteral("QuickDataEntryForm"));
    setWindowTitle(QStringLiteral("快速录入数据"));
    m_man = new TQuickDataMan(nullptr, this);
    // Starts with no picker docked; DockPicker fills it on ReloadModule, and the hooks test for
    // the empty case.
    m_picker = std::make_unique<materials::TDockedPicker>();

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *split = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(split);

    // the sheet list
    tlRecListView = new TdxTreeListView(split);
    tlRecListView->setObjectName(QStringLiteral("tlRecList"));
    tlRecList = tlRecListView->grid();
    TQuickDataMan::DefineSheetColumns(tlRecList);
    ppmRecList = new QMenu(this);
    ppmRecList->setObjectName(QStringLiteral("ppmRecList"));
    mnuDelRec = ppmRecList->addAction(QStringLiteral("删除单据"));
    mnuDelRec->setObjectName(QStringLiteral("mnuDelRec"));
    tlRecList->setPopupMenu(ppmRecList);
    m_man->BindSheetList(tlRecList);

    auto *right = new QWidget(split);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QWidget(right);
    top->setObjectName(QStringLiteral("pnlTop"));
    BuildHeader(top);
    rightLayout->addWidget(top);

    NxPageControl1 = new QTabWidget(right);
    NxPageControl1->setObjectName(QStringLiteral("NxPageControl1"));
    auto *rowsPage = new QWidget(NxPageControl1);
    rowsPage->setObjectName(QStringLiteral("NxTabSheet1"));
    BuildRowsPage(rowsPage);
    NxPageControl1->addTab(rowsPage, QStringLiteral(" 单据明细 "));
    // the page of the instructions, with the shortcut keys and the rules the generation follows above them (the
    // header keeps to what is typed, so the form fits a small screen)
    auto *helpPage = new QWidget(NxPageControl1);
    helpPage->setObjectName(QStringLiteral("NxTabSheet2"));
    auto *helpLayout = new QVBoxLayout(helpPage);
    auto *boxes = new QHBoxLayout;
    BuildHelpBoxes(helpPage, boxes);
    helpLayout->addLayout(boxes);
    auto *help = new QPlainTextEdit(helpPage);
    help->setObjectName(QStringLiteral("mmHelp"));
    help->setReadOnly(true);
    help->setPlainText(QStringLiteral("一、准备材料库,录入或者导入\n"
                                      "1.从材料报表明细中把材料信息复制到另外一个Excel\n"
                                      "2.规范材料信息的名称、规格、单位、时间格式,存成Excel2003版的\n"
                                      "3.导入材料信息到材料库\n"
                                      "\n"
                                      "二、准备供应商、员工信息\n"
                                      "1.建立供应商信息、员工信息(领料人)\n"
                                      "\n"
                                      "三、导入数据\n"
                                      "1.快速导入数据\n"
                                      "\n"
                                      "四、生成数据"));
    helpLayout->addWidget(help, 1);
    NxPageControl1->addTab(helpPage, QStringLiteral("操作说明"));
    auto *errorsPage = new QWidget(NxPageControl1);
    errorsPage->setObjectName(QStringLiteral("NxTabSheet3"));
    BuildErrorsPage(errorsPage);
    NxPageControl1->addTab(errorsPage, QStringLiteral("查询错误"));
    rightLayout->addWidget(NxPageControl1, 1);
    // The sizes below set the starting widths; the factors weigh how a later change of the
    // window's width is shared, so the right side takes most of it.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 5);
    split->setSizes({220, 800});

    BuildGridHooks();

    connect(btnNew, &QPushButton::clicked, this, Guarded([this] { NewSheet(); }));
    connect(btnAlter, &QPushButton::clicked, this, Guarded([this] { AlterSheet(); }));
    connect(btnSave, &QPushButton::clicked, this, Guarded([this] { SaveSheet(); }));
    connect(btnCancel, &QPushButton::clicked, this, Guarded([this] { CancelSheet(); }));
    connect(btnSCDJ, &QPushButton::clicked, this, Guarded([this] { GenerateDocuments(); }));
    connect(btnLoadRes, &QPushButton::clicked, this, Guarded([this] { MatchMaterials(); }));
    connect(btnLoadSupplier, &QPushButton::clicked, this, Guarded([this] { MatchSuppliers(); }));
    connect(mnuDelRec, &QAction::triggered, this, Guarded([this] { DeleteSheet(); }));
    connect(btnAddRes1, &QAction::triggered, this, Guarded([this] { m_man->AddRow(); }));
    connect(btnAddCopyRes, &QAction::triggered, this, Guarded([this] { m_man->AddCopyRow(false); }));
    connect(btnInsertCopyRes, &QAction::triggered, this, Guarded([this] { m_man->AddCopyRow(true); }));
    connect(btnDelRes1, &QAction::triggered, this, Guarded([this] { m_man->DeleteSelectedRows(); }));
    connect(btnResDirect, &QAction::triggered, this, Guarded([this] { ShowMaterialGuide(); }));
    connect(btnLoadResExcel, &QAction::triggered, this, Guarded([this] { ImportRows(); }));
    connect(btnExportExcel, &QAction::triggered, this, Guarded([this] { toolkit::ExportGridToExcel(tlData); }));
    connect(TBXItem1, &QAction::triggered, this, Guarded([this] { RemoveGeneratedDocuments(); }));
    connect(TBXItem3, &QAction::triggered, this, Guarded([this] { ShiftDates(); }));
    connect(Button1, &QPushButton::clicked, this, Guarded([this] { QueryErrors(); }));
    connect(Button2, &QPushButton::clicked, this, Guarded([this] { DeleteErrors(); }));
    // a project typed by hand is no project chosen
    connect(edtProName, &QLineEdit::textEdited, this, [this] { m_man->Header.ProNo.clear(); });
    // the list answers to the project it was made for: another project (or a name typed) clears it
    connect(Edit1, &QLineEdit::textEdited, this, [this] {
        // The number goes as soon as the name is typed over, and QueryErrors and DeleteErrors then
        // refuse until a project is picked again.
        m_errorProNo.clear();
        DBGrid1->clearNodes();
    });
    connect(btnProName, &QPushButton::clicked, this, Guarded([this] {
                QString proNo, name;
                // Editing is tested before the dialog opens, so nothing is picked for a sheet that
                // is only being browsed.
                if (Workspace() && Editing() && Workspace()->PickProject(proNo, name)) {
                    edtProName->setText(name);
                    // The number has to be stored here: ReadHeader later takes the name from the
                    // edit but has no widget to read the number from.
                    m_man->Header.ProNo = proNo;
                    m_man->Header.ProName = name;
                }
            }));
    connect(btnHandled, &QPushButton::clicked, this, Guarded([this] {
                QString id, name;
                if (Workspace() && Editing() && Workspace()->PickEmployee(id, name))
                    edtHandled->setText(name);
            }));
    connect(SpeedButton1, &QPushButton::clicked, this, Guarded([this] {
                QString proNo, name;
                // Works without an open edit, since the query on this page concerns a project and
                // not the sheet being edited.
                if (Workspace() && Workspace()->PickProject(proNo, name)) {
                    Edit1->setText(name);
                    // Compared before the number is replaced: picking the same project again keeps
                    // the list, another project empties it, so that DeleteErrors cannot pair the
                    // rows of one project with the number of another.
                    if (proNo != m_errorProNo)
                        DBGrid1->clearNodes();
                    m_errorProNo = proNo;
                }
            }));
    // A toggle of one box copies the four of them into m_man, which matching and generation read
    // from there. SetEditState leaves these boxes alone, so they can be changed while browsing
    // too.
    for (QCheckBox *box : {ckbDateGroup, ckbPP, cbLike, ckbQty})
        connect(box, &QCheckBox::toggled, this, [this] {
            m_man->Options.DateGroup = ckbDateGroup->isChecked();
            m_man->Options.SkipNegative = ckbQty->isChecked();
            m_man->MatchByNameSpec = ckbPP->isChecked();
            m_man->FuzzyMatch = cbLike->isChecked();
        });
    SetEditState(qsBrowse);
}

// The views are child widgets, which Qt deletes after this body has run, so both grids can still
// be used here. Resetting m_picker first takes the picker out of pnlBottom before that panel is
// deleted with the other children.
TQuickDataEntryForm::~TQuickDataEntryForm()
{
    // the shared picker goes back, the grids forget the records before the manager's tables go
    m_picker.reset();
    tlData->clearNodes();
    tlRecList->clearNodes();
}

bool TQuickDataEntryForm::Editing() const
{
    return m_man->Editing();
}

// Lays the header out in four grid columns: two rows of label and field pairs, then the buttons
// and the options, which each span the full width.
void TQuickDataEntryForm::BuildHeader(QWidget *host)
{
    auto *g = new QGridLayout(host);
    g->setContentsMargins(4, 2, 4, 2);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(2);
    edtProName = new QLineEdit(host);
    edtProName->setObjectName(QStringLiteral("edtProName"));
    btnProName = Button(QStringLiteral("..."), QStringLiteral("btnProName"), host);
    btnProName->setFixedWidth(28);
    dtpRegDate = new QDateEdit(host);
    dtpRegDate->setObjectName(QStringLiteral("dtpRegDate"));
    dtpRegDate->setCalendarPopup(true);
    dtpRegDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtpRegDate->setDate(QDate::currentDate());
    edtHandled = new QLineEdit(host);
    edtHandled->setObjectName(QStringLiteral("edtHandled"));
    // The limit holds for setText as well as for typing: a picked name longer than 50 characters
    // is cut to its first 50.
    edtHandled->setMaxLength(50);
    btnHandled = Button(QStringLiteral("..."), QStringLiteral("btnHandled"), host);
    btnHandled->setFixedWidth(28);
    edtRecName = new QLineEdit(host);
    edtRecName->setObjectName(QStringLiteral("edtRecName"));
    edtRecName->setPlaceholderText(QStringLiteral("填描述,如导入的是什么数据"));
    edtRecName->setMaxLength(100);
    // The layout returned has no owner until addLayout below puts it into the grid.
    const auto withButton = [host](QLineEdit *edit, QPushButton *button) {
        auto *box = new QHBoxLayout;
        box->setSpacing(0);
        box->addWidget(edit, 1);
        box->addWidget(button);
        return box;
    };
    g->addWidget(new QLabel(QStringLiteral("项目名称："), host), 0, 0);
    g->addLayout(withButton(edtProName, btnProName), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("录入时间："), host), 0, 2);
    g->addWidget(dtpRegDate, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("录入人："), host), 1, 0);
    g->addLayout(withButton(edtHandled, btnHandled), 1, 1);
    g->addWidget(new QLabel(QStringLiteral("单据名称："), host), 1, 2);
    g->addWidget(edtRecName, 1, 3);

    btnNew = Button(QStringLiteral("新增单据"), QStringLiteral("btnNew"), host);
    btnAlter = Button(QStringLiteral("修改单据"), QStringLiteral("btnAlter"), host);
    btnSave = Button(QStringLiteral("保存单据"), QStringLiteral("btnSave"), host);
    btnCancel = Button(QStringLiteral("取消单据"), QStringLiteral("btnCancel"), host);
    btnSCDJ = Button(QStringLiteral("生成业务单据"), QStringLiteral("btnSCDJ"), host);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnNew, btnAlter, btnSave, btnCancel, btnSCDJ})
        buttons->addWidget(b);
    buttons->addStretch(1);
    g->addLayout(buttons, 2, 0, 1, 4);

    ckbDateGroup = new QCheckBox(QStringLiteral("按时间分组导入(不勾按时间,原始单号分组）"), host);
    ckbDateGroup->setObjectName(QStringLiteral("ckbDateGroup"));
    ckbPP = new QCheckBox(QStringLiteral("按名称、规格匹配"), host);
    ckbPP->setObjectName(QStringLiteral("ckbPP"));
    cbLike = new QCheckBox(QStringLiteral("模糊识别"), host);
    cbLike->setObjectName(QStringLiteral("cbLike"));
    ckbQty = new QCheckBox(QStringLiteral("数量负数不处理"), host);
    ckbQty->setObjectName(QStringLiteral("ckbQty"));
    btnLoadRes = Button(QStringLiteral("对应材料"), QStringLiteral("btnLoadRes"), host);
    btnLoadSupplier = Button(QStringLiteral("对应供应商"), QStringLiteral("btnLoadSupplier"), host);
    auto *options = new QHBoxLayout;
    options->addWidget(ckbDateGroup);
    options->addWidget(ckbPP);
    options->addWidget(cbLike);
    options->addWidget(ckbQty);
    options->addWidget(btnLoadRes);
    options->addWidget(btnLoadSupplier);
    options->addStretch(1);
    g->addLayout(options, 3, 0, 1, 4);

    // The two field columns share the spare width equally; the label columns keep the width they
    // need.
    g->setColumnStretch(1, 2);
    g->setColumnStretch(3, 2);
}

void TQuickDataEntryForm::BuildHelpBoxes(QWidget *host, QHBoxLayout *row)
{
    auto *keys = new QGroupBox(QStringLiteral("快捷操作"), host);
    auto *keysLayout = new QVBoxLayout(keys);
    keysLayout->setContentsMargins(4, 0, 4, 0);
    keysLayout->setSpacing(0);
    // These are narrow literals holding Chinese text, so they are decoded as UTF-8 explicitly.
    for (const char *line : {"Ctrl+↓新增复制上一行数据", "回车换列"})
        keysLayout->addWidget(new QLabel(QString::fromUtf8(line), keys));
    auto *rules = new QGroupBox(QStringLiteral("业务单据生成规则"), host);
    auto *rulesLayout = new QVBoxLayout(rules);
    rulesLayout->setContentsMargins(4, 0, 4, 0);
    rulesLayout->setSpacing(0);
    for (const char *line :
         {"日期、原始单号都相同的视为同一张单据", "单号：单号前缀+日期+流水码", "不允许单独录入出库数据",
          "修改日期及原始单号要删除业务单据，重新生成", "修改数量单价，要删除业务单据，重新生成"}) {
        rulesLayout->addWidget(new QLabel(QString::fromUtf8(line), rules));
    }
    row->addWidget(keys);
    row->addWidget(rules);
    row->addStretch(1);
}

void TQuickDataEntryForm::BuildRowsPage(QWidget *host)
{
    auto *v = new QVBoxLayout(host);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    tbRows = new QToolBar(host);
    tbRows->setObjectName(QStringLiteral("tbRows"));
    btnAddRes1 = Action(tbRows, QStringLiteral("增加行"), QStringLiteral("btnAddRes1"));
    btnAddCopyRes = Action(tbRows, QStringLiteral("新增复制行"), QStringLiteral("btnAddCopyRes"));
    btnInsertCopyRes = Action(tbRows, QStringLiteral("插入复制行"), QStringLiteral("btnInsertCopyRes"));
    btnDelRes1 = Action(tbRows, QStringLiteral("删除行"), QStringLiteral("btnDelRes1"));
    // the clipboard commands are not offered
    for (const char *hidden : {"复制选中行", "插入粘贴数据", "粘贴数据"})
        Action(tbRows, QString::fromUtf8(hidden), QString())->setVisible(false);
    tbRows->addSeparator();
    btnResDirect = Action(tbRows, QStringLiteral("材料指引"), QStringLiteral("btnResDirect"));
    btnLoadResExcel = Action(tbRows, QStringLiteral("导入Excel"), QStringLiteral("btnLoadResExcel"));
    btnExportExcel = Action(tbRows, QStringLiteral("导出Excel"), QStringLiteral("btnExportExcel"));
    tbRows->addSeparator();
    TBXItem1 = Action(tbRows, QStringLiteral("删除对应业务单据"), QStringLiteral("TBXItem1"));
    tbRows->addSeparator();
    edtDate = new QLineEdit(tbRows);
    edtDate->setObjectName(QStringLiteral("edtDate"));
    edtDate->setFixedWidth(60);
    edtDate->setPlaceholderText(QStringLiteral("+3/-2"));
    edtDate->setToolTip(QStringLiteral("调整天数"));
    tbRows->addWidget(edtDate);
    TBXItem3 = Action(tbRows, QStringLiteral("修改日期"), QStringLiteral("TBXItem3"));
    v->addWidget(tbRows);

    auto *split = new QSplitter(Qt::Vertical, host);
    tlDataView = new TdxTreeListView(split);
    tlDataView->setObjectName(QStringLiteral("tlData"));
    tlData = tlDataView->grid();
    // The columns come first: the figures below, the hooks and the handlers address them by their
    // qc index.
    DefineQuickRowColumns(tlData);
    {
        using document::TDocModule;
        // The price and total columns are registered for these five document kinds. Nothing is
        // hidden yet; ReloadModule applies the user's rights to them through m_figures once a user
        // can be known.
        const QList<TDocModule> made = {TDocModule::DirectInOut, TDocModule::StockIn, TDocModule::ReturnToSupplier,
                                        TDocModule::Issue, TDocModule::ReturnToStore};
        m_figures.AddColumn(tlData, qcPrice, document::TFigure::Price, made);
        m_figures.AddColumn(tlData, qcTotal, document::TFigure::Amount, made);
    }
    tlData->setOption(aoMultiSelect, true);
    tlData->setOption(aoAutoCopySelectedToClipboard, true);
    m_man->BindRows(tlData);
    // An empty host for the material picker, which DockPicker places here; the minimum height
    // keeps room for it when the splitter is dragged.
    pnlBottom = new QWidget(split);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->setMinimumHeight(100);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    v->addWidget(split, 1);
}

void TQuickDataEntryForm::BuildErrorsPage(QWidget *host)
{
    auto *v = new QVBoxLayout(host);
    auto *row = new QHBoxLayout;
    Edit1 = new QLineEdit(host);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    SpeedButton1 = Button(QStringLiteral("..."), QStringLiteral("SpeedButton1"), host);
    SpeedButton1->setFixedWidth(28);
    Button1 = Button(QStringLiteral("查询"), QStringLiteral("Button1"), host);
    Button2 = Button(QStringLiteral("删除"), QStringLiteral("Button2"), host);
    row->addWidget(new QLabel(QStringLiteral("项目名称："), host));
    row->addWidget(Edit1, 1);
    row->addWidget(SpeedButton1);
    row->addWidget(Button1);
    row->addWidget(Button2);
    v->addLayout(row);
    v->addWidget(new QLabel(QStringLiteral("表格中的数据在操作日志、快速录入登记中都找不到"), host));
    DBGrid1View = new TdxTreeListView(host);
    DBGrid1View->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1 = DBGrid1View->grid();
    // The order is relied on: QueryErrors writes the document number to column 0 and the type to
    // column 1, and DeleteErrors reads the numbers back from column 0.
    DBGrid1->addColumn(QStringLiteral("单据编号"))->setReadOnly(true);
    DBGrid1->addColumn(QStringLiteral("单据类型"))->setReadOnly(true);
    DBGrid1->setOption(aoEditing, false);
    v->addWidget(DBGrid1View, 1);
}

// Connects the grids to the form. The hooks that call on to m_man, the picker or a dialog do so
// inside GuardUi; those that change rows also check Editing, here or in the method they call,
// because the grid raises them while browsing as well.
void TQuickDataEntryForm::BuildGridHooks()
{
    // Reload, save, cancel and delete move the focus themselves and show the right sheet
    // afterwards, so their moves are passed over here.
    tlRecList->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *oldNode, TdxTreeListNode *newNode) {
        if (!m_changingSheet)
            GuardUi([&] { SheetChanged(oldNode, newNode); });
    };
    // The hook can only narrow what the grid allows: a refusal that comes in stays a refusal, and
    // an unknown or read-only column is refused as well.
    tlData->OnEditing = [this](TdxTreeList *g, TdxTreeListNode *, int column, bool &allow) {
        allow = allow && Editing() && g->column(column) && !g->column(column)->isReadOnly();
    };
    tlData->OnEdited = [this](TdxTreeList *g, TdxTreeListNode *node, int column) {
        if (!Editing() || !node)
            return;
        // The amount depends on quantity and price, so an edit in another column, a typed total
        // among them, leaves it as it is.
        if (column == qcQty || column == qcPrice)
            RecalcQuickAmount(node);
        g->refresh();
    };
    // typing a number or a name makes the docked picker list the materials that match
    tlData->OnEditChange = [this](TdxTreeList *, TdxTreeListNode *, int column, const QString &text) {
        // The second test asks whether the pointer is set, the third whether a picker is docked in
        // it; there may be none when the workspace offers no picker.
        if (!Editing() || !m_picker || !*m_picker || (column != qcResNo && column != qcResName))
            return;
        GuardUi([&] {
            (*m_picker)->ListMaterials(1, column == qcResNo ? QStringLiteral("RESNO") : QStringLiteral("NAME"), text);
        });
    };
    tlData->OnKeyPress = [this](TdxTreeList *, QChar &key) {
        if (!Editing()) {
            // A null character tells the grid that the key has been used up.
            key = QChar(); // nothing is typed while browsing
            return;
        }
        if (key == QLatin1Char('\r') || key == QLatin1Char('\n')) {
            // Enter is used up before EnterKey moves the focus, so the grid does not act on the
            // same key as well.
            key = QChar();
            GuardUi([this] { EnterKey(); });
        }
    };
    tlData->OnKeyDown = [this](TdxTreeList *, int &key, Qt::KeyboardModifiers modifiers) {
        // The modifiers must be exactly Ctrl: Ctrl+Shift+Down, or an arrow that also carries the
        // keypad modifier, is left to the grid.
        if (Editing() && key == Qt::Key_Down && modifiers == Qt::ControlModifier) {
            key = 0;
            GuardUi([this] { m_man->AddCopyRow(false); });
        }
    };
    tlData->OnCustomDrawCell = [](TdxTreeList *g, TdxTreeListNode *node, int, TdxCellStyle &style) {
        // Selected cells keep the selection's colours, which a stripe or a flag would otherwise
        // cover.
        if (!node || style.selected)
            return;
        // Rows count from 0, so the second, fourth and sixth are striped. The flag is set after
        // the stripe and wins: row 3 gives 3 % 2 = 1 and takes the stripe, then the flag colour if
        // it is marked.
        if (g->indexOf(node).row() % 2 == 1)
            style.background = OddRowColor();
        if (RowMarked(node))
            style.background = FlaggedRowColor();
    };
    // The five document kinds are toggled by a click. The question comes first, and an answer
    // other than yes passes false for the whole sheet, so the click itself still counts.
    for (int column : {qcZJZCD, qcRKD, qcCKD, qcTHD, qcFLD})
        tlData->column(column)->OnToggleClick = [this](TdxTreeList *g, TdxTreeListNode *node, int column) {
            if (!Editing() || !node)
                return;
            GuardUi([&] {
                const bool all = AskBox(QStringLiteral("是否填写到全部明细？")) == mrYes;
                m_man->ToggleKind(node, column, all);
            });
        };
    // A column listed here needs its case in PickIntoColumn, which returns without doing anything
    // for one it does not know.
    for (int column : {qcHandled, qcEditUser, qcLLR, qcDepart, qcLibNo, qcSite, qcSupplier})
        tlData->column(column)->OnButtonClick = [this](TdxTreeList *, TdxTreeListNode *, int column) {
            GuardUi([&] { PickIntoColumn(column); });
        };
}

// Translates the manager's state into the shell's; browsing and any value not listed report that
// nothing is being edited.
shell::TEditStatus TQuickDataEntryForm::EditStatus() const
{
    switch (m_man->EditState()) {
    case qsNew: return shell::esAdd;
    case qsAlter: return shell::esAlter;
    default: return shell::esNone;
    }
}

void TQuickDataEntryForm::SetWorkspace(shell::TDocumentMan *workspace)
{
    TModuleForm::SetWorkspace(workspace);
    m_man->SetWorkspace(workspace);
}

// The rights are applied to the columns before DockPicker runs, because it reads from the price
// column whether prices are withheld. SetEditState follows the reload since it counts the sheets
// to decide on 修改单据. The flag is dropped by the guard even if the reload throws.
void TQuickDataEntryForm::ReloadModule()
{
    m_changingSheet = true;
    const auto done = qScopeGuard([this] { m_changingSheet = false; });
    m_man->Reload();
    m_figures.Apply(UserRights());
    ShowHeader();
    DockPicker();
    SetEditState(qsBrowse);
}

// Yes closes only if the save really ended the edit: a refused or failed save leaves Editing true
// and keeps the tab open. Another answer drops the changes and closes.
bool TQuickDataEntryForm::CanCloseModule()
{
    if (!Editing())
        return true;
    if (AskBox(QStringLiteral("数据正在编辑中，是否保存？")) == mrYes) {
        GuardUi([this] { SaveSheet(); });
        return !Editing();
    }
    GuardUi([this] { CancelSheet(); });
    return true;
}

// Runs on each reload because the picker is shared: another user of it may have left its own
// callbacks, mode and project behind. It does nothing without a workspace or when the service is
// no material picker.
void TQuickDataEntryForm::DockPicker()
{
    if (!Workspace())
        return;
    auto *object = shell::ServiceObject<QObject>(Workspace()->GetBasicService(shell::TBasicService::ResPicker));
    materials::TMaterialPicker *picker = materials::AsMaterialPicker(object);
    if (!picker)
        return;
    // The picker can outlive this form, so the callback holds the form weakly and does nothing
    // once it is gone.
    const QPointer<TQuickDataEntryForm> self(this);
    picker->SetOnSelectMaterials([self](QObject *, const materials::TResRecArray &list) {
        if (self)
            GuardUi([&] { self->OnMaterialsChosen(QList<materials::TResRec>(list.begin(), list.end())); });
    });
    // This form takes materials only; clearing the other callbacks keeps a choice made here from
    // reaching whoever set them earlier.
    picker->SetOnSupplierPriceSelected(nullptr);
    picker->SetOnInLibPriceSelected(nullptr);
    picker->SetOnOutLibPriceSelected(nullptr);
    picker->SetOnBatchSelected(nullptr);
    picker->SetOnSalePriceSelected(nullptr);
    picker->SetPartyAMode(false);
    picker->SetReceiptKind(materials::TReceiptKind::Requisition);
    picker->SetProject(Workspace()->CurrentProject());
    // the picker shows prices as the rows do
    picker->SetPriceColumnsVisible(!tlData->column(qcPrice)->isWithheld());
    document::WithholdPanePrices(*picker, UserRights(), false);
    m_picker->Dock(picker, pnlBottom);
}

// An empty string when there is no workspace or nobody is logged in, so callers need no null test.
QString TQuickDataEntryForm::UserRights() const
{
    const organisation::TSysUser *user = Workspace() ? Workspace()->LoggedInUser() : nullptr;
    return user ? user->Permission : QString();
}

// ---- edit states and the header ----------------------------------------------------------------------------------

void TQuickDataEntryForm::SetEditState(int state)
{
    // The manager takes the state first, so that Editing agrees with the widgets enabled below.
    m_man->SetEditState(state);
    const bool editing = state != qsBrowse;
    btnNew->setEnabled(!editing);
    // The count is taken at the time of the call, so a method that fills or empties the list has
    // to call SetEditState afterwards. Generating, removing and deleting are not switched here;
    // they ask m_man through their own checks.
    btnAlter->setEnabled(!editing && tlRecList->count() > 0);
    btnSave->setEnabled(editing);
    btnCancel->setEnabled(editing);
    for (QWidget *w : std::initializer_list<QWidget *>{edtProName, btnProName, dtpRegDate, edtHandled, btnHandled,
                                                       edtRecName, btnLoadRes, btnLoadSupplier})
        w->setEnabled(editing);
    for (QAction *a : {btnAddRes1, btnAddCopyRes, btnInsertCopyRes, btnDelRes1, btnResDirect, btnLoadResExcel})
        a->setEnabled(editing);
    tlData->setOption(aoEditing, editing);
}

// Filling the edits with setText raises no textEdited, so the project number in the header
// survives.
void TQuickDataEntryForm::ShowHeader()
{
    const TQuickSheetHeader &h = m_man->Header;
    // A header without a date shows today; the header itself gets that date only when ReadHeader
    // runs at the next save.
    dtpRegDate->setDate(h.RegDate.isValid() ? h.RegDate : QDate::currentDate());
    edtHandled->setText(h.Handled);
    edtProName->setText(h.ProName);
    edtRecName->setText(h.RecName);
}

// The reverse of ShowHeader, run just before a save. The project number is not read, as the
// project button and the typing hook keep it up to date in the header. Surrounding blanks go: " A
// " is stored as "A".
void TQuickDataEntryForm::ReadHeader()
{
    TQuickSheetHeader &h = m_man->Header;
    h.RegDate = dtpRegDate->date();
    h.Handled = edtHandled->text().trimmed();
    h.ProName = edtProName->text().trimmed();
    h.RecName = edtRecName->text().trimmed();
}

// Handles the user moving to another sheet. With an edit open, yes returns to the old sheet and
// saves it there, and the user has to choose the new one again; another answer drops the edit and
// shows the new sheet. A null newNode shows no sheet.
void TQuickDataEntryForm::SheetChanged(TdxTreeListNode *oldNode, TdxTreeListNode *newNode)
{
    // Without an old node there is no sheet to go back to, so no question is asked.
    if (Editing() && oldNode && !m_saving) {
        if (AskBox(QStringLiteral("数据正在编辑中，是否保存？")) == mrYes) {
            {
                // Going back raises OnChangeNode again; without the flag this method would be
                // entered a second time and ask once more. The inner block lifts the flag before
                // SaveSheet, which sets its own.
                m_changingSheet = true;
                const auto back = qScopeGuard([this] { m_changingSheet = false; });
                tlRecList->setFocusedNode(oldNode);
            }
            SaveSheet();
            return;
        }
    }
    m_man->ShowSheet(newNode ? newNode->recordAs<TQuickData>() : nullptr);
    ShowHeader();
    SetEditState(qsBrowse);
}

// ---- the header's commands ---------------------------------------------------------------------------------------

void TQuickDataEntryForm::NewSheet()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Qt keeps override cursors on a stack, so the push above needs exactly one restore, also when
    // NewSheet throws.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    auto *user = Workspace() ? Workspace()->LoggedInUser() : nullptr;
    // With nobody logged in the sheet starts with an empty name.
    m_man->NewSheet(user ? user->SysUserName : QString());
    ShowHeader();
    SetEditState(qsNew);
}

void TQuickDataEntryForm::AlterSheet()
{
    if (!m_man->FocusedSheet()) {
        HintBox(QStringLiteral("请选中一张单据再操作！"));
        return;
    }
    // Only the state changes; the sheet's rows are already in the grid because focusing the sheet
    // showed them.
    SetEditState(qsAlter);
}

// Silent on success and on a result without text, so callers can pass on what they got.
void TQuickDataEntryForm::Report(const TDocResult &r)
{
    if (!r.IsDone() && !r.text.isEmpty())
        HintBox(r.text);
}

// Collects the open cell and the header, lets m_man save, then acts on the outcome. Only success
// returns to browsing; otherwise the edit stays open, which CanCloseModule relies on to tell
// whether it may close.
void TQuickDataEntryForm::SaveSheet()
{
    if (!Editing())
        return;
    tlData->postEditor();
    ReadHeader();
    // Keeps a second click from starting another save; SetEditState sets the button again on both
    // ways out.
    btnSave->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TDocResult r;
    {
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        m_saving = true;
        m_changingSheet = true;
        // Guards run in reverse order at the end of this block, so the flags and the cursor are
        // both back before a message box opens.
        const auto back = qScopeGuard([this] {
            m_saving = false;
            m_changingSheet = false;
        });
        r = m_man->SaveSheet();
    }
    // ShowHeader comes before the state change, so the fields show the header as the manager holds
    // it after the save.
    if (r.IsDone()) {
        ShowHeader();
        SetEditState(qsBrowse);
        HintBox(QStringLiteral("保存成功！"));
        return;
    }
    // the edit stays as it is: the user may save again, or keep the rows in a file
    SetEditState(m_man->EditState());
    // A failure offers the rows as an Excel file so that the typing is not lost; a refusal shows
    // its reason instead, as the user can put that right and save again.
    if (r.kind == TDocResult::Kind::Failed && AskBox(QStringLiteral("保存失败，是否导出成Excel?")) == mrYes)
        toolkit::ExportGridToExcel(tlData);
    else if (r.kind == TDocResult::Kind::Refused)
        Report(r);
}

// Drops the edit by showing the focused sheet again from m_man. With no sheet focused the first
// one is taken; with an empty list ShowSheet gets whatever FocusedSheet returns for no focus.
void TQuickDataEntryForm::CancelSheet()
{
    m_changingSheet = true;
    const auto back = qScopeGuard([this] { m_changingSheet = false; });
    // The flag is set, so this focus move does not run SheetChanged and the sheet is shown once,
    // by the call below.
    if (!tlRecList->focusedNode() && tlRecList->count() > 0)
        tlRecList->setFocusedNode(tlRecList->item(0));
    m_man->ShowSheet(m_man->FocusedSheet());
    ShowHeader();
    SetEditState(qsBrowse);
}

void TQuickDataEntryForm::DeleteSheet()
{
    // Checked before the question, so the user is not asked to confirm a deletion that would be
    // refused. This r lives only in the if; the one below is separate.
    if (const TDocResult r = m_man->CheckCanDeleteSheet(); !r.IsDone()) {
        Report(r);
        return;
    }
    if (AskBox(QStringLiteral("确定删除？")) == mrNo)
        return;
    TDocResult r;
    {
        // Removing the sheet's node can move the focus to a neighbour, which would otherwise enter
        // SheetChanged in the middle of the deletion.
        m_changingSheet = true;
        const auto back = qScopeGuard([this] { m_changingSheet = false; });
        r = m_man->DeleteSheet();
    }
    if (!r.IsDone()) {
        HintBox(r.text.isEmpty() ? QStringLiteral("删除失败！") : r.text);
        return;
    }
    // The header and the buttons are set again because the focused sheet and the number of sheets
    // have changed.
    ShowHeader();
    SetEditState(qsBrowse);
}

// ---- runs over the documents ------------------------------------------------------------------------------------

TQuickRunHooks TQuickDataEntryForm::RunHooks(toolkit::TLongRun &run, const QString &info)
{
    TQuickRunHooks hooks;
    // Holds run by reference and info by copy, so the hooks must not outlive the run's window.
    // Position 3 of 10 with the text X reads X（3/10）, and Step's answer goes back to the caller as
    // the sign to go on or stop.
    hooks.Progress = [&run, info](int position, int maximum) {
        run.SetMaximum(maximum);
        return run.Step(position, QStringLiteral("%1（%2/%3）").arg(info).arg(position).arg(maximum));
    };
    // The added line promises that one answer covers the same question for the whole run; nothing
    // is remembered here, so the run has to keep the answer.
    hooks.Ask = [](const QString &question) {
        return AskBox(question + QStringLiteral("\r\n（本次操作中同样的问题都按此回答）")) == mrYes;
    };
    return hooks;
}

// Null except while RunWithProgress is on the stack.
toolkit::TProcessDialog *TQuickDataEntryForm::Progress() const
{
    return m_run ? m_run->Window() : nullptr;
}

// An error hides everything else. Otherwise the lines add up: a cancelled run with failures shows
// both, and the plain success text appears only when there is neither. With 5 done and 25 failed,
// the heading gives 5 and 25, 20 messages follow, and the last line names the total of 25, not the
// 5 left out.
void TQuickDataEntryForm::ShowRunResult(const TQuickRunResult &result, const QString &done, const QString &partly,
                                        const QString &failed)
{
    if (!result.Error.isEmpty()) {
        HintBox(result.Error);
        return;
    }
    QStringList lines;
    if (result.Cancelled)
        lines << QStringLiteral("已取消：完成%1组，其余未处理。").arg(result.Done);
    if (!result.Failures.isEmpty()) {
        if (result.Done == 0)
            lines << failed + QStringLiteral("（失败%1组）").arg(result.Failures.size());
        else
            lines << partly + QStringLiteral("（成功%1组，失败%2组）").arg(result.Done).arg(result.Failures.size());
        for (int i = 0; i < result.Failures.size() && i < kListedFailures; ++i)
            lines << result.Failures.at(i).Message;
        if (result.Failures.size() > kListedFailures)
            lines << QStringLiteral("……等%1组").arg(result.Failures.size());
    }
    HintBox(lines.isEmpty() ? done : lines.join(QStringLiteral("\r\n")));
}

TQuickRunResult TQuickDataEntryForm::RunWithProgress(const QString &title, const QString &info, bool cancellable,
                                                     const std::function<TQuickRunResult(const TQuickRunHooks &)> &run)
{
    toolkit::TLongRun progress(title, info);
    progress.SetCancellable(cancellable);
    // Points at a local object. The guard is declared after it and so runs first, which clears the
    // pointer before the window is destroyed, on an exception too.
    m_run = &progress;
    const auto forget = qScopeGuard([this] { m_run = nullptr; });
    return run(RunHooks(progress, info));
}

void TQuickDataEntryForm::GenerateDocuments()
{
    // Comes before the check, so that CheckCanGenerate and the run both see the value still being
    // typed.
    tlData->postEditor();
    if (const TDocResult r = m_man->CheckCanGenerate(); !r.IsDone()) {
        Report(r);
        return;
    }
    const TQuickRunResult result =
        RunWithProgress(QStringLiteral("生成业务单据"), QStringLiteral("正在生成，请稍后......"), true,
                        [this](const TQuickRunHooks &hooks) { return m_man->Generate(hooks); });
    // Done before the result is shown, so the grid is in order behind the message.
    toolkit::PrepareTreeList(tlData);
    ShowRunResult(result, QStringLiteral("生成成功！"), QStringLiteral("有部分业务单据生成失败！"),
                  QStringLiteral("业务单据生成失败！"));
}

void TQuickDataEntryForm::RemoveGeneratedDocuments()
{
    // The same path as generation: a check that may refuse with a reason, a run the user can
    // cancel, then the counts of groups done and failed.
    if (const TDocResult r = m_man->CheckCanRemove(); !r.IsDone()) {
        Report(r);
        return;
    }
    const TQuickRunResult result =
        RunWithProgress(QStringLiteral("删除对应业务单据"), QStringLiteral("正在删除，请稍后......"), true,
                        [this](const TQuickRunHooks &hooks) { return m_man->RemoveGenerated(hooks); });
    ShowRunResult(result, QStringLiteral("删除完成！"), QStringLiteral("有部分业务单据删除失败！"),
                  QStringLiteral("业务单据删除失败！"));
}

// ---- import and matching -------------------------------------------------------------------------------------------

void TQuickDataEntryForm::ImportRows()
{
    if (!Editing())
        return;
    // An open editor is closed first, since appending rows below would work on the grid underneath
    // it.
    tlData->postEditor();
    // one text field per shown column, named by its caption
    TDataSet table;
    QList<int> columns;
    for (int c = 0; c < tlData->columnCount(); ++c)
        if (tlData->column(c)->isVisible()) {
            // The entry is the field's place in the table, not the grid's column index: with grid
            // columns 0, 2 and 3 shown, the list becomes 0, 1, 2. The size is read before the
            // entry is added.
            columns << int(columns.size());
            // Text for numbers and dates too, so a cell that does not parse still comes through;
            // the conversion is left to AppendImportedRows.
            table.AddField(tlData->column(c)->caption(), TFieldType::String, 500);
        }
    // The fields must be complete before the data set is created from them.
    table.CreateDataSet();
    int mode = 0;
    toolkit::ImportExcelData(mode, &table, 1, QString(), columns);
    // An import that brought nothing, such as one the user gave up, leaves the table empty and the
    // rows untouched.
    if (table.RecordCount() > 0)
        m_man->AppendImportedRows(table);
    toolkit::PrepareTreeList(tlData);
    tlData->refresh();
}

// Works on the rows in the grid and leaves saving to the user. The inner block ends before Report,
// so a message box does not open under the wait cursor.
void TQuickDataEntryForm::MatchMaterials()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TDocResult r;
    {
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        tlData->postEditor();
        r = m_man->MatchMaterials();
    }
    Report(r);
}

// Runs like MatchMaterials, with the supplier match in its place.
void TQuickDataEntryForm::MatchSuppliers()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TDocResult r;
    {
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        tlData->postEditor();
        r = m_man->MatchSuppliers();
    }
    Report(r);
}

// ---- rows ---------------------------------------------------------------------------------------------------------

void TQuickDataEntryForm::PickIntoColumn(int column)
{
    shell::TDocumentMan *ws = Workspace();
    // The button hook does not test Editing, so a click while browsing ends here, before a dialog
    // opens.
    if (!ws || !Editing())
        return;
    // id stays empty for the depot and the site, whose picks give a value alone; FillPicked
    // receives it either way.
    QString id, value;
    bool picked = false;
    switch (column) {
    case qcHandled:
    case qcEditUser:
    case qcLLR: picked = ws->PickEmployee(id, value); break;
    case qcDepart: picked = ws->PickDepartment(id, value); break;
    case qcLibNo: {
        QString name;
        // The first result is what goes into the cell; the second, the name, is needed for the
        // call and then dropped.
        picked = ws->PickDepot(value, name);
        break;
    }
    case qcSite:
        picked =
            toolkit::ChooseFromList(ws->DbOp(),
                                    QStringLiteral("SELECT DISTINCT SITE FROM tbQuickDataDetail WHERE SITE IS NOT NULL "
                                                   "AND SITE<>'' ORDER BY SITE"),
                                    value, this);
        break;
    case qcSupplier:
        // Tested before the dialog, so the user does not choose a supplier with no row to put it
        // in.
        if (!tlData->focusedNode())
            return;
        picked = ws->PickSupplier(id, value);
        break;
    default: return;
    }
    if (!picked)
        return;
    int mode = 0, count = 0;
    // Asked after a successful pick, so giving up the pick raises no second dialog.
    toolkit::AskFillMode(mode, count, this);
    tlData->postEditor();
    // Modes 1 and 2 go through as they are and another value becomes 0: a mode of 3 is passed as
    // 0. The editor is posted beforehand, or its old text could later overwrite the value filled
    // in.
    m_man->FillPicked(column, value, id, mode == 1 || mode == 2 ? mode : 0, count);
    toolkit::PrepareTreeList(tlData);
}

// Puts the chosen materials into the rows, from the docked picker and the library window alike.
// The first goes into the focused row and replaces its material, the others into rows from
// AddCopyRow: three materials with a row focused change that row and add two. The check on Editing
// is needed because both windows stay usable while browsing.
void TQuickDataEntryForm::OnMaterialsChosen(const QList<materials::TResRec> &materials)
{
    if (!Editing() || materials.isEmpty())
        return;
    tlData->postEditor();
    TdxTreeListNode *node = tlData->focusedNode();
    // With no row focused, an empty sheet for example, the first material gets a new row.
    if (!node)
        node = m_man->AddRow();
    for (int i = 0; i < materials.size(); ++i) {
        if (i > 0)
            node = m_man->AddCopyRow(false);
        // When no row can be had the loop ends, and the materials placed so far stay.
        if (!node)
            break;
        const materials::TResRec &m = materials.at(i);
        node->setValue(qcResID, m.ID);
        node->setValue(qcResNo, m.ResNo);
        node->setValue(qcResName, m.Name);
        node->setValue(qcSpec, m.Spec);
        node->setValue(qcUnt, m.Unt);
        node->setValue(qcBrand, m.Brand);
        node->setValue(qcPrice, m.Price);
        // The row now has a material from the library, so the flag that colours it is taken off.
        MarkRow(node, false);
        // Follows the price set above, so the amount is worked out from the new price.
        RecalcQuickAmount(node);
        tlData->makeNodeVisible(node);
    }
    toolkit::PrepareTreeList(tlData);
    tlData->refresh();
}

void TQuickDataEntryForm::ShowMaterialGuide()
{
    // qobject_cast gives null for a null object as well as for one of another class, so the single
    // test below covers a missing workspace, a missing service and a wrong type.
    auto *library = Workspace() ? qobject_cast<materials::TMatManForm *>(shell::ServiceObject<QObject>(
                                      Workspace()->GetBasicService(shell::TBasicService::MatManForm)))
                                : nullptr;
    if (!library)
        return;
    // the window outlives this tab's showing: the callback holds the form weakly
    const QPointer<TQuickDataEntryForm> self(this);
    library->ShowForPicking([self](QObject *, const materials::TResRecArray &list) {
        if (self)
            GuardUi([&] { self->OnMaterialsChosen(QList<materials::TResRec>(list.begin(), list.end())); });
    });
}

// Moves to the next cell that takes typing and opens it, so that a sheet can be entered with Enter
// alone; past the last row it adds another.
void TQuickDataEntryForm::EnterKey()
{
    TdxTreeListNode *node = tlData->focusedNode();
    if (!node)
        return;
    // the next shown column to the right that takes typing, in the columns' own order (one the rights hide is
    // passed); after the last, 日期 of the next row
    int column = tlData->focusedColumn() + 1;
    // The bound is tested first, so column() is not asked for an index past the end. From column
    // 4, with 5 hidden and 6 read-only, the loop stops at 7.
    while (column < tlData->columnCount() &&
           (!tlData->column(column)->isShown() || tlData->column(column)->isReadOnly()))
        ++column;
    if (column >= tlData->columnCount()) {
        column = qcDate;
        // On the last row a new one is added, otherwise the existing next row is used.
        if (!node->nextSibling())
            node = m_man->AddRow();
        else
            node = node->nextSibling();
    }
    tlData->setFocusedNode(node);
    tlData->setFocusedColumn(column);
    const QPointer<TdxTreeListView> view(tlDataView);
    // A delay of 0 opens the editor from the event loop, after the current key press has been
    // dealt with, so that the new editor does not receive the same Enter. The view is held weakly
    // in case it is gone by then.
    QTimer::singleShot(0, this, [view, node, column] {
        if (view)
            view->editCell(node, column);
    });
}

// ---- maintenance --------------------------------------------------------------------------------------------------

void TQuickDataEntryForm::ShiftDates()
{
    if (!m_man->FocusedSheet())
        return;
    // The text goes to m_man as typed; an entry it does not accept comes back as a result, and
    // Report shows its text.
    const TDocResult r = m_man->ShiftDates(edtDate->text());
    if (r.IsDone())
        HintBox(QStringLiteral("完成！"));
    else
        Report(r);
}

void TQuickDataEntryForm::QueryErrors()
{
    // The query goes by the number, not by the text in Edit1: a name typed by hand has cleared the
    // number, so a project must be picked with the button.
    if (m_errorProNo.isEmpty()) {
        HintBox(QStringLiteral("请选择一个工程进行查询！"));
        return;
    }
    // Emptied before the query, so that a query without a result leaves an empty list and not the
    // previous one, which DeleteErrors would take as its input.
    DBGrid1->clearNodes();
    std::unique_ptr<TDataSet> ds = m_man->QueryErrors(m_errorProNo);
    if (!ds)
        return;
    // The rows are added between beginUpdate and endUpdate so that the grid is brought up to date
    // once and not row by row.
    DBGrid1->beginUpdate();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TdxTreeListNode *node = DBGrid1->add();
        node->setValue(0, ds->Value(QStringLiteral("RECNO")).toString());
        node->setValue(1, ds->Value(QStringLiteral("DJLX")).toString());
    }
    DBGrid1->endUpdate();
    toolkit::PrepareTreeList(DBGrid1);
}

void TQuickDataEntryForm::DeleteErrors()
{
    if (m_errorProNo.isEmpty()) {
        HintBox(QStringLiteral("请选择一个工程进行查询！"));
        return;
    }
    // what the list shows, and nothing else
    QStringList listed;
    // The numbers are taken from the grid, so the deletion covers what the user has seen even if
    // the database has gained more since.
    for (int i = 0; i < DBGrid1->count(); ++i)
        listed << DBGrid1->item(i)->text(0);
    if (listed.isEmpty()) {
        HintBox(QStringLiteral("没有查询出的单据，请先查询！"));
        return;
    }
    if (AskBox(QStringLiteral("确定删除查询出的单据？")) != mrYes)
        return;
    // Filled by DeleteErrors through the pointer: the listed documents that no longer count as
    // leftovers and are therefore kept.
    int notFound = 0;
    // one transaction: it cannot stop part way
    const TQuickRunResult result = RunWithProgress(
        QStringLiteral("删除查询出的单据"), QStringLiteral("正在删除，请稍后......"), false,
        [&](const TQuickRunHooks &hooks) { return m_man->DeleteErrors(m_errorProNo, listed, hooks, &notFound); });
    // Queried again whatever the outcome, before the message, so the list behind it shows what is
    // left.
    QueryErrors();
    // The order decides which message is shown: error, cancellation, failure, then success.
    // Because it is one transaction, the first failure's message stands for the whole. With 10
    // listed, 8 deleted and 2 no longer leftovers, the text names 8 and 2; with none skipped it
    // names the deleted ones alone.
    if (!result.Error.isEmpty())
        HintBox(result.Error);
    else if (result.Cancelled)
        HintBox(QStringLiteral("已取消，没有删除任何单据。"));
    else if (!result.Failures.isEmpty())
        HintBox(QStringLiteral("删除失败，没有删除任何单据：\r\n") + result.Failures.first().Message);
    else if (notFound > 0)
        HintBox(
            QStringLiteral("完成！删除单据%1张，另有%2张已不是遗留单据，未删除。").arg(result.Documents).arg(notFound));
    else
        HintBox(QStringLiteral("完成！删除单据%1张。").arg(result.Documents));
}

} // namespace senvara::exchange
