/*
 * Builds the form shared by the document modules: a document list on the left, and on the right
 * the header, its command buttons, the line grid and a panel for the docked material picker. What
 * a module offers is data: the TDocCommand tables give ids, captions, shortcuts, places and
 * states, and BuildForm turns each entry into a QAction whose trigger calls Run with the id.
 * Rights, popup menus and shortcuts then refer to the commands by that same id. BuildForm has to
 * run before SetManager, which binds the two grids made there to the manager and installs the
 * callbacks through which the manager drives the header, the picker and the audit state.
 */
#include "document/DocModuleForm.h"

#include "DB/Engine/IoObject.h"
#include "basedata/materials/MatManForm.h"
#include "basedata/materials/MaterialPicker.h"
#include "basedata/materials/MaterialTypes.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "platform/core/BusyCursor.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/DocumentMan.h"
#include "shell/ShellHub.h"
#include "shell/ShortCuts.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/GridDecimal.h"
#include "toolkit/GridRows.h"
#include "toolkit/GridSetup.h"
#include "toolkit/NodeUndo.h"
#include "toolkit/RowsShown.h"
#include "toolkit/SearchFilter.h"
#include "util/AsSplitter.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

using namespace senvara::platform;
using namespace senvara::toolkit;
using senvara::shell::TEditStatus;

namespace senvara::document {

namespace {

// The header of a document: as tall as its fields where there is room; on a screen too short for the header, three
// rows of lines and three of the browser it gives way, down to two lines of text, and scrolls. It never scrolls
// sideways: it is as wide as its fields (and its scroll bar).
class TFittingScrollArea : public QScrollArea {
public:
    explicit TFittingScrollArea(QWidget *parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    // Gives the height of the content itself, because QScrollArea limits its own hint to a size
    // derived from the font and a tall header would then scroll although the screen has room for
    // it.
    QSize sizeHint() const override
    {
        const QWidget *content = widget();
        return content ? content->sizeHint() : QScrollArea::sizeHint();
    }
    // The width includes the vertical scroll bar even while it is hidden, so the bar covers no
    // field when it appears. The height is the smaller of the content and two text lines: with a
    // font 16 pixels high, a header of 120 pixels may shrink to 32, while one of 20 stays at 20.
    QSize minimumSizeHint() const override
    {
        const QWidget *content = widget();
        if (!content)
            return QScrollArea::minimumSizeHint();
        const int rows = 2 * fontMetrics().height();
        return QSize(content->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width(),
                     std::min(content->sizeHint().height(), rows));
    }
};

// The lines and the browser below them: asks for no more than their least height, so what a small screen lacks
// is taken from the header first; what a large screen offers goes to them.
class TLinesSplitter : public QSplitter {
public:
    using QSplitter::QSplitter;
    // Hint and minimum are the same height here, so the layout has nothing to take from the
    // splitter when space runs short. The growth on a large screen comes from the stretch factor
    // that BuildForm gives it in the detail layout.
    QSize sizeHint() const override { return QSize(QSplitter::sizeHint().width(), minimumSizeHint().height()); }
};

// The rows every list of a document form shows at least, however small the screen.
constexpr int kLeastRowsShown = 3;
// The header's fields: the room around them and between their rows.
constexpr int kDocHeaderMargin = 4;
constexpr int kDocHeaderRowSpacing = 2;

// The lists under the lines (the docked browser and its panes, a count's stock) keep their rows shown: set as
// the panel is shown, when whatever docks in it is there.
class TRowsKept : public QObject {
public:
    using QObject::QObject;
    // findChildren searches recursively, so views deep inside a docked picker are found too, but
    // only those that exist at the time of the call. Views added later need another call, which is
    // why DockPicker makes one as well.
    static void Apply(QWidget *panel)
    {
        for (TdxTreeListView *view : panel->findChildren<TdxTreeListView *>())
            toolkit::KeepRowsShown(view, kLeastRowsShown);
    }

protected:
    // Returns false so that the panel still handles the event itself. The cast is unchecked:
    // install this filter on widgets only.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            Apply(static_cast<QWidget *>(watched));
        return false;
    }
};

} // namespace

// The id matters beyond the button: BuildForm looks for it among the module's commands and, when
// it is there, adds the tick column to the document list.
const TDocCommand &BatchPrintCommand()
{
    static const TDocCommand command{"batchprint", "批量打印", "", TDocCommandPlace::Header, TDocCommandState::Browse};
    return command;
}

// Being Hidden, these get an action and a place in m_actions but no button or menu entry from
// BuildForm; a form that wants them in sight has to place the actions itself.
const QList<TDocCommand> &AttachmentCommands()
{
    using P = TDocCommandPlace;
    using S = TDocCommandState;
    static const QList<TDocCommand> commands = {{"upload", "上传", "", P::Hidden, S::Always},
                                                {"download", "下载", "", P::Hidden, S::Always},
                                                {"delfile", "删除", "", P::Hidden, S::Always}};
    return commands;
}

// Having these in a module's list is not enough to see them: ShowMaintenanceCommands hides both
// unless the debug log is on.
const QList<TDocCommand> &MaintenanceCommands()
{
    using P = TDocCommandPlace;
    using S = TDocCommandState;
    static const QList<TDocCommand> commands = {{"clearaudit", "清除审核", "", P::ListPopup, S::BrowseOnDoc},
                                                {"batchaudit", "批量审核", "", P::ListPopup, S::BrowseOnDoc}};
    return commands;
}

// A form that adds these commands registers their rights with AddReconcileMarkRights, which finds
// the actions by these two ids.
const QList<TDocCommand> &ReconcileMarkCommands()
{
    using P = TDocCommandPlace;
    using S = TDocCommandState;
    static const QList<TDocCommand> commands = {{"dzflag", "标记对账", "", P::ListPopup, S::BrowseOnDoc},
                                                {"canceldzflag", "取消对账", "", P::ListPopup, S::BrowseOnDoc}};
    return commands;
}

// The order of entries sharing a place is the order of their buttons or menu items. The ids are
// keys used elsewhere (AddCommandRights, AddImportCommands, the undo and find buttons of
// BuildForm), so renaming one here means renaming it there. The third text is the shortcut's name,
// and an empty one registers no shortcut.
const QList<TDocCommand> &StandardDocCommands()
{
    using P = TDocCommandPlace;
    using S = TDocCommandState;
    static const QList<TDocCommand> commands = {
        {"new", "新增单据", "ADDREC", P::Header, S::Browse},
        {"copynew", "复制新增", "", P::Header, S::Browse},
        {"alter", "修改单据", "MODIFYREC", P::Header, S::BrowseOnDoc},
        {"save", "保存单据", "SAVEREC", P::Header, S::Edit},
        {"cancel", "取消单据", "CANCELREC", P::Header, S::Edit},
        {"audit", "审核", "", P::Header, S::BrowseOnDoc},
        {"unaudit", "反审核", "", P::Header, S::BrowseOnDoc},
        {"print4", "打印A4", "PRINT4", P::Header, S::BrowseOnDoc},
        {"print3", "打印三联", "PRINT3", P::Header, S::BrowseOnDoc},
        {"addline", "增加行", "ADDRES", P::LineToolbar, S::Edit},
        {"delline", "删除行", "DELRES", P::LineToolbar, S::Edit},
        {"guide", "材料指引", "RESDIRECT", P::LineToolbar, S::Edit},
        {"importexcel", "导入Excel", "LOADEXCEL", P::LineToolbar, S::Edit},
        {"exportexcel", "导出Excel", "EXPORTEXCEL", P::LineToolbar, S::Always},
        {"merge", "合并相同材料", "", P::LineToolbar, S::Browse},
        {"undo", "撤销", "", P::LineToolbar, S::Edit},
        {"search", "查询", "", P::ListPopup, S::Always},
        {"refresh", "刷新", "", P::ListPopup, S::Always},
        {"decimals", "小数点设置", "", P::ListPopup, S::Always},
        {"delete", "删除单据", "", P::ListPopup, S::BrowseOnDoc},
        {"find", "查找单据", "", P::Hidden, S::Always},
        {"filter", "筛选", "", P::Hidden, S::Always},
        {"searchrec", "查找", "SEARCHREC", P::Hidden, S::Always},
    };
    return commands;
}

// Puts the module's imports directly before "importexcel", or at the end when the list has no such
// command. Advancing the position with each insertion keeps their own order: guide, importexcel,
// exportexcel with import1 and import2 becomes guide, import1, import2, importexcel, exportexcel.
void AddImportCommands(QList<TDocCommand> &commands, const QList<TDocCommand> &imports)
{
    int at = int(commands.size());
    for (int i = 0; i < commands.size(); ++i)
        if (QLatin1String(commands.at(i).id) == QLatin1String("importexcel"))
            at = i;
    for (const TDocCommand &c : imports)
        commands.insert(at++, c);
}

// Reads the number behind the six letters of "import": "import3" gives 3. Zero means that the id
// is no numbered import, as for "save", for "importexcel" or for a tail that is not a number, so a
// module should number its imports from 1.
int ImportKindOfCommand(const QString &id)
{
    if (!id.startsWith(QLatin1String("import")) || id == QLatin1String("importexcel"))
        return 0;
    bool ok = false;
    const int kind = id.mid(6).toInt(&ok);
    return ok ? kind : 0;
}

// An empty result means that the module has no tracking. FormCommands then leaves out the "track"
// command, and SetManager's lines-loaded callback does not call TrackDocument.
QString TrackingKindOfModule(TDocModule module)
{
    switch (module) {
    case TDocModule::BudgetPlan: return QStringLiteral("预算单");
    case TDocModule::PurchaseRequisition: return QStringLiteral("申请采购单");
    case TDocModule::PurchasePlan: return QStringLiteral("采购计划单");
    case TDocModule::PurchaseContract: return QStringLiteral("采购合同");
    case TDocModule::StockIn: return QStringLiteral("入库单");
    case TDocModule::Sale: return QStringLiteral("销售单");
    default: return {};
    }
}

// Extends the module's own Commands by those that depend on the module's row of list rights: an
// empty right number means that the module lacks the command. The list is built anew on each call,
// and BuildForm calls it twice, so the result has to be the same both times.
QList<TDocCommand> TDocModuleForm::FormCommands() const
{
    QList<TDocCommand> commands = Commands();
    // the list commands of the modules that have them (DocListCommands)
    const TDocListCommands &list = DocListCommands(m_module);
    if (!list.SingleDeleteRight().isEmpty())
        commands.append({"delheader", "单一删除", "", TDocCommandPlace::ListPopup, TDocCommandState::BrowseOnDoc});
    // The argument is the state the command leads to: 2 selects the right for auditing all, 0 the
    // one for taking all audits back. BuildForm uses the same two values when it registers these
    // rights.
    if (!list.AllStateRight(2).isEmpty())
        commands.append({"allaudit", "全部审核", "", TDocCommandPlace::ListPopup, TDocCommandState::Browse});
    if (!list.AllStateRight(0).isEmpty())
        commands.append({"allunaudit", "全部返审", "", TDocCommandPlace::ListPopup, TDocCommandState::Browse});
    if (!TrackingKindOfModule(m_module).isEmpty())
        commands.append({"track", "跟踪对比", "", TDocCommandPlace::Header, TDocCommandState::Always});
    return commands;
}

// Creates the helpers only, no widgets. The grids, the panel and the actions stay unset until
// BuildForm has run.
TDocModuleForm::TDocModuleForm(TDocModule module, QWidget *parent) : shell::TModuleForm(parent), m_module(module)
{
    m_rights = std::make_unique<organisation::TRightsControlList>();
    m_picker = std::make_unique<materials::TDockedPicker>();
    m_undo = std::make_unique<TNodeUndo>();
}

// The picker is released here because the base class destroys the child widgets, m_pickerPanel
// among them, only after this body has run.
TDocModuleForm::~TDocModuleForm()
{
    m_picker->Release();
}

// Positions count: BuildForm draws the row count in the footer of column 1, so that column should
// stay visible, and the tick of the batch print is appended behind whatever is added here.
void TDocModuleForm::BuildListColumns(TdxTreeList *grid)
{
    grid->addColumn(QStringLiteral("状态"))->setVisible(false);
    grid->addColumn(QStringLiteral("单据编号"));
    grid->addColumn(QStringLiteral("单据名称"));
    grid->addColumn(QStringLiteral("日期"));
    grid->addColumn(QStringLiteral("备注"));
    grid->addColumn(QStringLiteral("原始单号"));
}

// The order of the steps is fixed by what they use: the header box before BuildHeader, the panels
// before the splitter that joins them, the actions before the rights that refer to them.
void TDocModuleForm::BuildForm()
{
    const TDocModuleRow &row = DocModuleRow(m_module);
    setWindowTitle(row.ModuleCaption());
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // the document list
    m_listPanel = new QWidget(this);
    m_listPanel->setFixedWidth(300);
    auto *listLayout = new QVBoxLayout(m_listPanel);
    listLayout->setContentsMargins(2, 2, 2, 2);
    auto *listTitle = new QLabel(row.ModuleCaption() + QStringLiteral("列表"), m_listPanel);
    listLayout->addWidget(listTitle);
    m_docGrid = new TdxTreeList(this);
    m_docGrid->setObjectName(QStringLiteral("tlRecList"));
    BuildListColumns(m_docGrid);
    m_docGrid->setOption(aoEditing, false); // the list shows the documents: a click focuses one, never edits it
    // Editing has to be switched on for the whole grid to make the tick clickable, so the other
    // columns are made read-only first. With the six standard columns the tick becomes column 6,
    // remembered in m_batchColumn.
    for (const TDocCommand &c : FormCommands())
        if (QLatin1String(c.id) == QLatin1String(BatchPrintCommand().id)) {
            // the tick of 批量打印 last, the one cell of the list a click changes
            for (int col = 0; col < m_docGrid->columnCount(); ++col)
                m_docGrid->column(col)->setReadOnly(true);
            m_docGrid->addColumn(QStringLiteral("打印"), TdxColumnKind::Check);
            m_batchColumn = m_docGrid->columnCount() - 1;
            m_docGrid->setOption(aoEditing, true);
        }
    m_docGrid->setShowFooter(true);
    m_docGrid->OnIsExistFooterCell = [](TdxTreeList *, int column, bool &exist) { exist = column == 1; };
    m_docGrid->OnGetFooterCellText = [](TdxTreeList *g, int column, QString &text) {
        if (column == 1)
            text = QStringLiteral("行数：") + QString::number(g->count());
    };
    // Indexes start at 0, so the second, fourth and further even-numbered rows are shaded. A
    // selected row is left alone, or its selection colour would be lost.
    m_docGrid->OnCustomDrawCell = [](TdxTreeList *, TdxTreeListNode *node, int, TdxCellStyle &style) {
        if (node && !style.selected && node->index() % 2 == 1)
            style.background = OddRowColor();
    };
    m_docView = new TdxTreeListView(m_docGrid, m_listPanel);
    m_docView->setToolTip(QStringLiteral("右键可删除单据"));
    listLayout->addWidget(m_docView, 1);
    auto *searchRow = new QHBoxLayout;
    m_searchEdit = new QLineEdit(m_listPanel);
    searchRow->addWidget(m_searchEdit, 1);
    listLayout->addLayout(searchRow);
    outer->addWidget(m_listPanel);

    m_splitter = new util::TAsSplitter(this);
    m_splitter->SetAlign(util::TAsSplitter::alLeft);
    outer->addWidget(m_splitter);

    // the detail
    auto *detail = new QWidget(this);
    auto *detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(2, 2, 2, 2);
    detailLayout->setSpacing(2);
    // The header shows all its fields where the screen leaves room for them above three rows of lines and of the
    // browser (its rows close together, the lines' page without a tab bar of its own); on a shorter screen it
    // scrolls. The lines and the browser below share the rest, their border dragged by the user.
    auto *headerScroll = new TFittingScrollArea(detail);
    auto *headerPart = new QWidget(headerScroll);
    auto *headerLayout = new QVBoxLayout(headerPart);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    auto *headerBox = new QGroupBox(row.ModuleCaption(), headerPart);
    // Set before BuildHeader is called, because NewPickButton, FieldWithButton and NewDateEdit
    // create their widgets as children of m_header.
    m_header = headerBox;
    auto *headerGrid = new QGridLayout(headerBox);
    headerGrid->setContentsMargins(kDocHeaderMargin, kDocHeaderMargin, kDocHeaderMargin, kDocHeaderMargin);
    headerGrid->setVerticalSpacing(kDocHeaderRowSpacing);
    BuildHeader(headerGrid);
    headerLayout->addWidget(headerBox);
    // The content gets its layout and fields before it is handed over: Qt requires the layout to
    // be in place when setWidget is called.
    headerScroll->setWidget(headerPart);
    detailLayout->addWidget(headerScroll);
    // the document's commands stay in sight below it
    auto *buttons = new QHBoxLayout;
    detailLayout->addLayout(buttons);

    auto *linesSplit = new TLinesSplitter(Qt::Vertical, detail);
    linesSplit->setObjectName(QStringLiteral("splLines"));
    // Dragging the border can shrink the lines or the picker only to their minimum, not make
    // either vanish.
    linesSplit->setChildrenCollapsible(false);
    m_pages = new QTabWidget(linesSplit);
    m_pages->setTabBarAutoHide(true); // a tab bar for the forms with pages besides the lines
    auto *linePage = new QWidget(m_pages);
    auto *lineLayout = new QVBoxLayout(linePage);
    lineLayout->setContentsMargins(0, 0, 0, 0);
    m_lineBar = new QToolBar(linePage);
    m_lineBar->setIconSize(QSize(16, 16)); // its commands are text: a row no taller than a button
    lineLayout->addWidget(m_lineBar);
    m_lineGrid = new TdxTreeList(this);
    m_lineGrid->setObjectName(QStringLiteral("tlMatInfo"));
    BuildLineColumns(m_lineGrid);
    m_lineGrid->setShowFooter(true);
    m_lineGrid->setOption(aoEditing, true);
    m_lineView = new TdxTreeListView(m_lineGrid, linePage);
    lineLayout->addWidget(m_lineView, 1);
    m_pages->addTab(linePage, QStringLiteral(" 材料明细"));
    linesSplit->addWidget(m_pages);

    // The line view exists already and is set directly. The picker panel is still empty at this
    // point, so its views are handled by the event filter when it is shown.
    toolkit::KeepRowsShown(m_lineView, kLeastRowsShown);
    m_pickerPanel = new QWidget(linesSplit);
    m_pickerPanel->setObjectName(QStringLiteral("pnlClientBottom"));
    m_pickerPanel->installEventFilter(new TRowsKept(m_pickerPanel));
    linesSplit->addWidget(m_pickerPanel);
    linesSplit->setStretchFactor(0, 3);
    linesSplit->setStretchFactor(1, 2);
    detailLayout->addWidget(linesSplit, 1);
    outer->addWidget(detail, 1);
    m_splitter->SetNeighbours(m_listPanel, detail);

    // the commands
    m_listPopup = new QMenu(this);
    m_undoMenu = new QMenu(this);
    // One action per command, whatever its place; the place only decides where it is shown.
    for (const TDocCommand &c : FormCommands()) {
        const QString id = QString::fromLatin1(c.id);
        auto *action = new QAction(QString::fromUtf8(c.caption), this);
        action->setObjectName(id);
        m_actions.insert(id, action);
        // The map leads from the shortcut's name to the command id. Two commands of one form must
        // not share a name, since the later insertion replaces the earlier one.
        if (c.shortcut[0])
            m_shortcuts.insert(QString::fromLatin1(c.shortcut), id);
        // The id is captured as a copy because the command list lives only as long as this loop.
        connect(action, &QAction::triggered, this, [this, id] { Run(id); });
        switch (c.place) {
        case TDocCommandPlace::Header: {
            // Adding the button to the layout moves it from the header box to the detail widget,
            // outside the scroll area, so it does not scroll away with the fields.
            auto *b = new QToolButton(headerBox);
            b->setDefaultAction(action);
            b->setToolButtonStyle(Qt::ToolButtonTextOnly);
            buttons->addWidget(b);
            break;
        }
        case TDocCommandPlace::LineToolbar: m_lineBar->addAction(action); break;
        case TDocCommandPlace::ListPopup: m_listPopup->addAction(action); break;
        case TDocCommandPlace::Hidden: break;
        }
    }
    buttons->addStretch(1);
    if (QAction *undo = Command(QStringLiteral("undo"))) {
        undo->setMenu(m_undoMenu);
        // The menu came after the button: a plain click still undoes, the arrow beside it lists the steps.
        if (auto *b = qobject_cast<QToolButton *>(m_lineBar->widgetForAction(undo)))
            b->setPopupMode(QToolButton::MenuButtonPopup);
    }
    // Both commands are Hidden in the standard table, so their buttons are made here, beside the
    // search field. A module without one of them simply gets no button.
    for (const char *id : {"filter", "find"}) {
        if (QAction *a = Command(QString::fromLatin1(id))) {
            auto *b = new QToolButton(m_listPanel);
            b->setDefaultAction(a);
            searchRow->addWidget(b);
        }
    }
    m_docGrid->setPopupMenu(m_listPopup);
    connect(m_searchEdit, &QLineEdit::returnPressed, this, [this] { Run(QStringLiteral("find")); });
    connect(m_undoMenu, &QMenu::triggered, this, [this](QAction *a) { GuardUi([&] { m_undo->UndoStep(a); }); });

    // Must follow the loop above: rights are tied to actions looked up by id, which do not exist
    // earlier.
    RegisterRights(*m_rights);
    // the rights of the core's list commands, in the module's group
    const TDocListCommands &list = DocListCommands(m_module);
    // FormCommands adds these three commands only where the right number is not empty, so finding
    // the action also proves that there is a number to register.
    if (QAction *a = Command(QStringLiteral("delheader")))
        m_rights->AddRight(list.SingleDeleteRight(), QStringLiteral("删除"), a, QString());
    if (QAction *a = Command(QStringLiteral("allaudit")))
        m_rights->AddRight(list.AllStateRight(2), QStringLiteral("全部审核"), a, QStringLiteral("0"));
    if (QAction *a = Command(QStringLiteral("allunaudit")))
        m_rights->AddRight(list.AllStateRight(0), QStringLiteral("全部反审核"), a, QStringLiteral("0"));
    ShowMaintenanceCommands();
    SetEditStatus(shell::esNone);
}

// With a manager that is not a TDocModuleMan, m_man is null and nothing is bound; methods using
// m_man have to allow for that. The callbacks hold a plain pointer to this form, so the manager
// must not call them once the form is gone.
void TDocModuleForm::SetManager(shell::TWorkspaceManager *manager)
{
    shell::TModuleForm::SetManager(manager);
    m_man = qobject_cast<TDocModuleMan *>(manager);
    if (!m_man)
        return;
    m_man->BindDocumentGrid(m_docGrid);
    m_man->BindDetailGrid(m_lineGrid);
    m_man->OnExchange = [this](int direction, db::TIoObject *header) { return ExchangeHeader(direction, header); };
    m_man->OnBeforeDocumentChange = [this](TdxTreeListNode *o, TdxTreeListNode *n) { BeforeDocumentChange(o, n); };
    m_man->OnPickerDocked = [this](QWidget *picker) { DockPicker(picker); };
    m_man->OnClear = [this] { ClearHeader(); };
    // the commands follow the state of the document shown, whichever row was clicked
    m_man->OnDocumentShown = [this] { ShowAuditState(); };
    // Tracking is refreshed only outside editing (esNone), so lines loaded while a document is
    // being edited leave the dialog as it is.
    m_man->OnLinesLoaded = [this] {
        ShowLinesUnmerged();
        // the tracking dialog, while it shows, follows the document shown
        if (m_status == shell::esNone && !TrackingKindOfModule(m_module).isEmpty())
            TrackDocument(true);
    };
    // Comes last so that OnPickerDocked is already set when the picker is created and docked.
    m_man->CreateResPicker();
}

// A widget that is no material picker is not docked here, yet the two steps after it still run.
// The rows are set again because the panel may be visible already, in which case no show event
// follows to do it.
void TDocModuleForm::DockPicker(QWidget *picker)
{
    materials::TMaterialPicker *p = materials::AsMaterialPicker(picker);
    if (p)
        m_picker->Dock(p, m_pickerPanel);
    TRowsKept::Apply(m_pickerPanel);
    ShowPickerPrices();
}

// Takes pairs of caption and command id. Each entry is an action of its own, since its caption may
// differ from the button's, and runs the same command through Run. Ids that the module does not
// have are skipped, so one list can serve several modules.
void TDocModuleForm::SetLinePopup(const QList<QPair<QString, QString>> &items)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pmMatInfo"));
    for (const auto &[caption, id] : items) {
        QAction *command = Command(id);
        if (!command)
            continue;
        QAction *item = menu->addAction(caption);
        const auto follow = [item, command] {
            item->setEnabled(command->isEnabled());
            item->setVisible(command->isVisible());
        };
        // Called once by hand for the present state, because the changed signal reports later
        // changes only. With the item as context, the connection ends when the item is destroyed.
        follow();
        connect(command, &QAction::changed, item, follow);
        connect(item, &QAction::triggered, this, [this, id] { Run(id); });
    }
    m_lineGrid->setPopupMenu(menu);
}

// Hands out a plain pointer while the form keeps ownership, so the caller's list must not be used
// after the form is destroyed.
void TDocModuleForm::CollectRights(QList<organisation::TRightsControlList *> &lists)
{
    lists << m_rights.get();
}

QToolButton *TDocModuleForm::NewPickButton() const
{
    auto *b = new QToolButton(m_header);
    b->setText(QStringLiteral("…"));
    return b;
}

// The layout takes over both widgets, so the caller places only the returned one in the header.
// The button may be null, which leaves the field alone in its row.
QWidget *TDocModuleForm::FieldWithButton(QWidget *edit, QToolButton *button) const
{
    auto *w = new QWidget(m_header);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(1);
    h->addWidget(edit, 1);
    if (button)
        h->addWidget(button);
    return w;
}

// The picker starts from the name already in the field. The field is written only when
// PickEmployee returns true, so giving up the choice keeps the old text; the id it delivers is not
// kept here.
void TDocModuleForm::ConnectHandlerPicker(QToolButton *button, QLineEdit *edit)
{
    connect(button, &QToolButton::clicked, this, Guarded([this, edit] {
                QString id, name = edit->text();
                if (Workspace() && Workspace()->PickEmployee(id, name))
                    edit->setText(name);
            }));
}

// The field takes the depot's number, not its name. A choice reaches further than the field: it
// becomes the manager's default depot and is filled into the depot column of the line grid.
// Nothing changes when PickDepot returns false.
void TDocModuleForm::ConnectDepotPicker(QToolButton *button, QLineEdit *edit)
{
    connect(button, &QToolButton::clicked, this, Guarded([this, edit] {
                QString libNo, name;
                if (m_man && Workspace() && Workspace()->PickDepot(libNo, name)) {
                    edit->setText(libNo);
                    m_man->SetDefaultDepot(libNo);
                    toolkit::FillColumn(m_lineGrid, m_man->LineColumns().LibNo, libNo);
                }
            }));
}

// The debug switch is read at the time of the call, so this has to be called again for a change of
// it to show. Commands that the module lacks are passed over.
void TDocModuleForm::ShowMaintenanceCommands()
{
    const bool debug = toolkit::IsDebugLogOn();
    for (const char *id : {"clearaudit", "batchaudit", "delheader"})
        if (QAction *a = Command(QString::fromLatin1(id)))
            a->setVisible(debug);
}

QDateEdit *TDocModuleForm::NewDateEdit() const
{
    auto *d = new QDateEdit(QDate::currentDate(), m_header);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}

// These two right numbers are fixed, unlike those of AddCommandRights, which are formed from the
// module's stem.
void TDocModuleForm::AddReconcileMarkRights(organisation::TRightsControlList &r) const
{
    r.AddRight(QStringLiteral("2592"), QStringLiteral("标记对账"), Command(QStringLiteral("dzflag")),
               QStringLiteral("0"));
    r.AddRight(QStringLiteral("2593"), QStringLiteral("取消对账"), Command(QStringLiteral("canceldzflag")),
               QStringLiteral("0"));
}

// Right numbers are the module's stem followed by a suffix: a stem of "12" gives "120" for the
// group entry, "121" for adding, "1261" for taking an audit back and "125-1" for the batch print.
// The suffixes must stay as they are, since a changed one would be a different right.
void TDocModuleForm::AddCommandRights(organisation::TRightsControlList &r, const QString &stem, const QString &caption,
                                      bool batchPrint, const QStringList &morePrints) const
{
    const QString always, holders = QStringLiteral("0");
    const auto command = [this](const char *id) { return Command(QString::fromLatin1(id)); };
    // The group entry carries the module's caption and no action; its last argument "-1" sets it
    // apart from the rights below it.
    r.AddRight(stem + QStringLiteral("0"), caption, nullptr, QStringLiteral("-1"));
    r.AddRight(stem + QStringLiteral("1"), QStringLiteral("新增"), command("new"), always);
    r.AddRight(stem + QStringLiteral("2"), QStringLiteral("修改"), command("alter"), always);
    r.AddRight(stem + QStringLiteral("3"), QStringLiteral("保存"), command("save"), always);
    r.AddRight(stem + QStringLiteral("4"), QStringLiteral("删除"), command("delete"), always);
    // The print commands share the one number ending in 5, so a single right governs A4, the
    // triplicate form and whatever a module passes in morePrints.
    for (const QString &print : QStringList{QStringLiteral("print4"), QStringLiteral("print3")} + morePrints)
        r.AddRight(stem + QStringLiteral("5"), QStringLiteral("打印"), Command(print), always);
    if (batchPrint)
        r.AddRight(stem + QStringLiteral("5-1"), QStringLiteral("批量打印"), command("batchprint"), holders);
    r.AddRight(stem + QStringLiteral("6"), QStringLiteral("审核"), command("audit"), holders);
    r.AddRight(stem + QStringLiteral("61"), QStringLiteral("反审核"), command("unaudit"), holders);
    r.AddRight(stem + QStringLiteral("7"), QStringLiteral("导出Excel"), command("exportexcel"), always);
}

} // namespace senvara::document
