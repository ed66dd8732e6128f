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
#include "toolkit/LongRun.h"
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

// The progress of a run over many documents (全部审核, 全部返审): the long run's window (toolkit/LongRun.h) that can
// stop it, shown once the run is long enough to wait for; the run asks the callback before each document.
class TRunProgress {
public:
    explicit TRunProgress(const QString &title) : m_title(title) {}

    std::function<bool(int, int)> Callback()
    {
        return [this](int done, int total) {
            if (total <= kShownFrom)
                return true;
            if (!m_run)
                m_run = std::make_unique<TLongRun>(m_title, QStringLiteral("正在设置单据状态…"), total, 500);
            return m_run->Step(done);
        };
    }

private:
    static constexpr int kShownFrom = 20;
    QString m_title;
    std::unique_ptr<TLongRun> m_run;
};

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
    QSize sizeHint() const override
    {
        const QWidget *content = widget();
        return content ? content->sizeHint() : QScrollArea::sizeHint();
    }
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
    static void Apply(QWidget *panel)
    {
        for (TdxTreeListView *view : panel->findChildren<TdxTreeListView *>())
            toolkit::KeepRowsShown(view, kLeastRowsShown);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            Apply(static_cast<QWidget *>(watched));
        return false;
    }
};

} // namespace

const TDocCommand &BatchPrintCommand()
{
    static const TDocCommand command{"batchprint", "批量打印", "", TDocCommandPlace::Header, TDocCommandState::Browse};
    return command;
}

const QList<TDocCommand> &AttachmentCommands()
{
    using P = TDocCommandPlace;
    using S = TDocCommandState;
    static const QList<TDocCommand> commands = {{"upload", "上传", "", P::Hidden, S::Always},
                                                {"download", "下载", "", P::Hidden, S::Always},
                                                {"delfile", "删除", "", P::Hidden, S::Always}};
    return commands;
}

const QList<TDocCommand> &MaintenanceCommands()
{
    using P = TDocCommandPlace;
    using S = TDocCommandState;
    static const QList<TDocCommand> commands = {{"clearaudit", "清除审核", "", P::ListPopup, S::BrowseOnDoc},
                                                {"batchaudit", "批量审核", "", P::ListPopup, S::BrowseOnDoc}};
    return commands;
}

const QList<TDocCommand> &ReconcileMarkCommands()
{
    using P = TDocCommandPlace;
    using S = TDocCommandState;
    static const QList<TDocCommand> commands = {{"dzflag", "标记对账", "", P::ListPopup, S::BrowseOnDoc},
                                                {"canceldzflag", "取消对账", "", P::ListPopup, S::BrowseOnDoc}};
    return commands;
}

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

void AddImportCommands(QList<TDocCommand> &commands, const QList<TDocCommand> &imports)
{
    int at = int(commands.size());
    for (int i = 0; i < commands.size(); ++i)
        if (QLatin1String(commands.at(i).id) == QLatin1String("importexcel"))
            at = i;
    for (const TDocCommand &c : imports)
        commands.insert(at++, c);
}

int ImportKindOfCommand(const QString &id)
{
    if (!id.startsWith(QLatin1String("import")) || id == QLatin1String("importexcel"))
        return 0;
    bool ok = false;
    const int kind = id.mid(6).toInt(&ok);
    return ok ? kind : 0;
}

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

QList<TDocCommand> TDocModuleForm::FormCommands() const
{
    QList<TDocCommand> commands = Commands();
    // the list commands of the modules that have them (DocListCommands)
    const TDocListCommands &list = DocListCommands(m_module);
    if (!list.SingleDeleteRight().isEmpty())
        commands.append({"delheader", "单一删除", "", TDocCommandPlace::ListPopup, TDocCommandState::BrowseOnDoc});
    if (!list.AllStateRight(2).isEmpty())
        commands.append({"allaudit", "全部审核", "", TDocCommandPlace::ListPopup, TDocCommandState::Browse});
    if (!list.AllStateRight(0).isEmpty())
        commands.append({"allunaudit", "全部返审", "", TDocCommandPlace::ListPopup, TDocCommandState::Browse});
    if (!TrackingKindOfModule(m_module).isEmpty())
        commands.append({"track", "跟踪对比", "", TDocCommandPlace::Header, TDocCommandState::Always});
    return commands;
}

void TDocModuleForm::TrackDocument(bool onlyWhenShown)
{
    // only a document with lines is tracked
    if (!Workspace() || !m_man || m_lineGrid->count() == 0)
        return;
    shell::TTrackRequest request;
    request.Kind = TrackingKindOfModule(m_module);
    // a document being typed is tracked by the materials of its lines
    request.RecNo = m_status == shell::esNone ? DocNo().trimmed() : QString();
    request.Grid = m_lineGrid;
    request.ResIDColumn = m_man->LineColumns().ResID;
    Workspace()->ShowRecTracking(request, onlyWhenShown);
}

TDocModuleForm::TDocModuleForm(TDocModule module, QWidget *parent) : shell::TModuleForm(parent), m_module(module)
{
    m_rights = std::make_unique<organisation::TRightsControlList>();
    m_picker = std::make_unique<materials::TDockedPicker>();
    m_undo = std::make_unique<TNodeUndo>();
}

TDocModuleForm::~TDocModuleForm()
{
    m_picker->Release();
}

void TDocModuleForm::BuildListColumns(TdxTreeList *grid)
{
    grid->addColumn(QStringLiteral("状态"))->setVisible(false);
    grid->addColumn(QStringLiteral("单据编号"));
    grid->addColumn(QStringLiteral("单据名称"));
    grid->addColumn(QStringLiteral("日期"));
    grid->addColumn(QStringLiteral("备注"));
    grid->addColumn(QStringLiteral("原始单号"));
}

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
    m_header = headerBox;
    auto *headerGrid = new QGridLayout(headerBox);
    headerGrid->setContentsMargins(kDocHeaderMargin, kDocHeaderMargin, kDocHeaderMargin, kDocHeaderMargin);
    headerGrid->setVerticalSpacing(kDocHeaderRowSpacing);
    BuildHeader(headerGrid);
    headerLayout->addWidget(headerBox);
    headerScroll->setWidget(headerPart);
    detailLayout->addWidget(headerScroll);
    // the document's commands stay in sight below it
    auto *buttons = new QHBoxLayout;
    detailLayout->addLayout(buttons);

    auto *linesSplit = new TLinesSplitter(Qt::Vertical, detail);
    linesSplit->setObjectName(QStringLiteral("splLines"));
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
    for (const TDocCommand &c : FormCommands()) {
        const QString id = QString::fromLatin1(c.id);
        auto *action = new QAction(QString::fromUtf8(c.caption), this);
        action->setObjectName(id);
        m_actions.insert(id, action);
        if (c.shortcut[0])
            m_shortcuts.insert(QString::fromLatin1(c.shortcut), id);
        connect(action, &QAction::triggered, this, [this, id] { Run(id); });
        switch (c.place) {
        case TDocCommandPlace::Header: {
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

    RegisterRights(*m_rights);
    // the rights of the core's list commands, in the module's group
    const TDocListCommands &list = DocListCommands(m_module);
    if (QAction *a = Command(QStringLiteral("delheader")))
        m_rights->AddRight(list.SingleDeleteRight(), QStringLiteral("删除"), a, QString());
    if (QAction *a = Command(QStringLiteral("allaudit")))
        m_rights->AddRight(list.AllStateRight(2), QStringLiteral("全部审核"), a, QStringLiteral("0"));
    if (QAction *a = Command(QStringLiteral("allunaudit")))
        m_rights->AddRight(list.AllStateRight(0), QStringLiteral("全部反审核"), a, QStringLiteral("0"));
    ShowMaintenanceCommands();
    SetEditStatus(shell::esNone);
}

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
    m_man->OnLinesLoaded = [this] {
        ShowLinesUnmerged();
        // the tracking dialog, while it shows, follows the document shown
        if (m_status == shell::esNone && !TrackingKindOfModule(m_module).isEmpty())
            TrackDocument(true);
    };
    m_man->CreateResPicker();
}

void TDocModuleForm::DockPicker(QWidget *picker)
{
    materials::TMaterialPicker *p = materials::AsMaterialPicker(picker);
    if (p)
        m_picker->Dock(p, m_pickerPanel);
    TRowsKept::Apply(m_pickerPanel);
    ShowPickerPrices();
}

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
        follow();
        connect(command, &QAction::changed, item, follow);
        connect(item, &QAction::triggered, this, [this, id] { Run(id); });
    }
    m_lineGrid->setPopupMenu(menu);
}

void TDocModuleForm::CollectRights(QList<organisation::TRightsControlList *> &lists)
{
    lists << m_rights.get();
}

void TDocModuleForm::ReloadModule()
{
    if (!m_man)
        return;
    TDecimalRec rec;
    GuardUi([&] {
        Workspace()->GetDecimalPlaces(false, DocModuleRow(m_module).DecimalKind(), rec);
        ApplyDecimalPlaces(m_lineGrid, &rec);
    });
    m_man->OpenDocumentTable();
    m_man->OpenDetailTable();
    ClearHeader();
    m_lineGrid->clearNodes();
    m_man->LoadDocuments();
    if (!m_man->LocatePendingDocument() && m_docGrid->count() > 0)
        ShowListRow(m_docGrid->item(0));
    ShowMaintenanceCommands();
    // a project without documents: the panes keep nothing of the project shown before
    if (m_lineGrid->count() == 0)
        m_man->LoadLines(QString());
    SetEditStatus(shell::esNone);
    ShowAuditState();
}

void TDocModuleForm::ShowListRow(TdxTreeListNode *node)
{
    m_docGrid->clearSelection();
    node->setSelected(true);
    if (m_docGrid->focusedNode() == node)
        m_man->DocumentNodeChanged(nullptr, node);
    else
        m_docGrid->setFocusedNode(node);
}

bool TDocModuleForm::CanCloseModule()
{
    if (m_status == shell::esNone)
        return true;
    // 是 saves, 否 drops the edit, 取消 keeps the page and the edit as they are
    const int answer = AskBox(QStringLiteral("数据正在编辑中，是否保存？"), true);
    if (answer == mrCancel)
        return false;
    if (answer == mrYes) {
        Run(QStringLiteral("save"));
        return m_status == shell::esNone;
    }
    Run(QStringLiteral("cancel"));
    return true;
}

void TDocModuleForm::SetEditStatus(TEditStatus status)
{
    m_status = status;
    const bool editing = status != shell::esNone;
    // the lines being typed are the document's own, never a merged view
    if (editing)
        ShowLinesUnmerged();
    const bool hasDoc = m_docGrid && m_docGrid->count() > 0;
    for (const TDocCommand &c : FormCommands()) {
        QAction *a = Command(QString::fromLatin1(c.id));
        if (!a)
            continue;
        // A command whose right the user does not hold stays disabled whatever the state (the rights tag).
        const bool allowed = organisation::RightsAllowEnabling(a);
        switch (c.state) {
        case TDocCommandState::Browse: a->setEnabled(allowed && !editing); break;
        case TDocCommandState::BrowseOnDoc: a->setEnabled(allowed && !editing && hasDoc); break;
        case TDocCommandState::Edit: a->setEnabled(allowed && editing); break;
        case TDocCommandState::Always: a->setEnabled(allowed); break;
        }
    }
    // a new document is not approved, whatever the document shown before was
    if (status == shell::esAdd)
        if (QAction *audit = Command(QStringLiteral("audit")))
            audit->setText(QStringLiteral("审核"));
    if (m_man)
        m_man->SetEditStatus(status);
    if (!editing && m_man && m_man->CurrentUser())
        m_rights->ApplyRights(m_man->UserRights(), true);
    if (m_batchColumn >= 0)
        if (QAction *batch = Command(QString::fromLatin1(BatchPrintCommand().id)))
            m_docGrid->column(m_batchColumn)->setVisible(batch->isVisible());
    ShowPickerPrices();
    EnableHeader(editing);
}

void TDocModuleForm::ShowPickerPrices()
{
    // the browser shows prices only to those who see the lines' price column
    materials::TMaterialPicker *picker = m_man ? m_man->Picker() : nullptr;
    const int price = m_man ? m_man->LineColumns().Price : -1;
    if (picker && price >= 0 && price < m_lineGrid->columnCount())
        picker->SetPriceColumnsVisible(m_lineGrid->column(price)->isVisible());
}

void TDocModuleForm::EnableHeader(bool enabled)
{
    if (m_header)
        for (QWidget *w : m_header->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!qobject_cast<QToolButton *>(w) && !qobject_cast<QLabel *>(w))
                w->setEnabled(enabled);
}

void TDocModuleForm::ShowAuditState()
{
    db::TIoObject *header = m_man ? m_man->FocusedHeader() : nullptr;
    if (!header)
        return;
    const int status = header->Value(QStringLiteral("AUDITSTATUS")).toInt();
    if (QAction *audit = Command(QStringLiteral("audit")))
        audit->setText(status == 1   ? QStringLiteral("审核中")
                       : status == 2 ? QStringLiteral("已审核")
                                     : QStringLiteral("审核"));
    if (m_status == shell::esNone) {
        SetEditStatus(shell::esNone); // the state's commands and the rights again, then the audit state
        for (const char *id : {"alter", "delete", "delheader"})
            if (QAction *a = Command(QString::fromLatin1(id)); a && (status == 1 || status == 2))
                a->setEnabled(false);
    }
    if (m_docGrid->focusedNode())
        m_docGrid->focusedNode()->setText(0, AuditStatusName(status));
}

bool TDocModuleForm::Run(const QString &id)
{
    QAction *a = Command(id);
    if (a && !a->isEnabled())
        return false;
    return GuardUi([&] {
        // A command works on the lines as typed: the cell being edited is stored first (and its hooks run with no
        // editor open), except by the commands that drop what was typed.
        if (m_lineView && id != QLatin1String("cancel") && id != QLatin1String("delline") &&
            id != QLatin1String("undo"))
            m_lineView->postEditor();
        // lines shown merged are not the stored lines: neither altered nor approved until they are restored
        if (id == QLatin1String("alter") || id == QLatin1String("audit") || id == QLatin1String("unaudit") ||
            id == QLatin1String("copynew"))
            CheckUndoPending(Command(QStringLiteral("merge")));
        if (id == QLatin1String("new"))
            NewDocument();
        else if (id == QLatin1String("copynew"))
            CopyNewDocument();
        else if (id == QLatin1String("alter"))
            AlterDocument();
        else if (id == QLatin1String("save"))
            SaveDocument();
        else if (id == QLatin1String("cancel"))
            CancelDocument();
        else if (RunCommand(id))
            return;
        else if (!m_man)
            return;
        else if (id == QLatin1String("addline")) {
            m_man->AddLine();
        } else if (id == QLatin1String("delline")) {
            if (m_lineGrid->focusedNode())
                m_undo->SaveNode(m_lineGrid->focusedNode());
            m_man->DeleteLines();
            if (m_status == shell::esAlter)
                m_man->WriteLog(QStringLiteral("修改单据删除材料"));
        } else if (id == QLatin1String("guide")) {
            ShowMaterialGuide();
        } else if (id == QLatin1String("importexcel")) {
            m_man->ImportExcelLines();
        } else if (const int kind = ImportKindOfCommand(id)) {
            ShowImportPicker(kind);
        } else if (id == QLatin1String("track")) {
            TrackDocument(false);
        } else if (id == QLatin1String("exportexcel")) {
            if (ExportGridToExcel(m_lineGrid))
                m_man->WriteLog(QStringLiteral("导出Excel"));
        } else if (id == QLatin1String("merge")) {
            MergeView();
        } else if (id == QLatin1String("audit")) {
            if (m_man->AuditDocument())
                ShowAuditState();
        } else if (id == QLatin1String("unaudit")) {
            if (AskBox(QStringLiteral("确定反审核？")) != mrYes)
                return;
            if (m_man->UnauditDocument())
                ShowAuditState();
        } else if (id == QLatin1String("print4")) {
            PrintDocument(DocModuleRow(m_module).printA4, PrintNeedsApproval());
        } else if (id == QLatin1String("print3")) {
            PrintDocument(DocModuleRow(m_module).print3, false);
        } else if (id == QLatin1String(BatchPrintCommand().id)) {
            PrintTickedDocuments();
        } else if (id == QLatin1String("search")) {
            m_man->SearchDocuments();
        } else if (id == QLatin1String("refresh")) {
            ReloadModule();
        } else if (id == QLatin1String("decimals")) {
            TDecimalRec rec;
            Workspace()->GetDecimalPlaces(true, DocModuleRow(m_module).DecimalKind(), rec);
            ApplyDecimalPlaces(m_lineGrid, &rec);
        } else if (id == QLatin1String("delete") || id == QLatin1String("delheader")) {
            if (id == QLatin1String("delete"))
                m_man->DeleteDocument();
            else
                m_man->DeleteHeaderOnly();
            SetEditStatus(shell::esNone);
            ShowAuditState();
        } else if (id == QLatin1String("allaudit") || id == QLatin1String("allunaudit")) {
            TRunProgress progress(DocModuleRow(m_module).ModuleCaption());
            if (m_man->SetAuditStatusOfAll(id == QLatin1String("allaudit") ? 2 : 0, progress.Callback()))
                ShowAuditState();
        } else if (id == QLatin1String("find")) {
            FindDocument();
        } else if (id == QLatin1String("filter")) {
            FilterDocuments();
        } else if (id == QLatin1String("searchrec")) {
            m_searchEdit->setFocus();
        }
    });
}

QString TDocModuleForm::ShortcutCommand(const QString &keyText) const
{
    if (!Workspace() || keyText.isEmpty())
        return QString();
    const QString action =
        Workspace()->FindShortCutAction(DocModuleRow(m_module).ShortcutModule(), keyText).trimmed().toUpper();
    if (action.isEmpty())
        return QString();
    const QString id = m_shortcuts.value(action);
    QAction *a = Command(id);
    return a && a->isEnabled() && a->isVisible() ? id : QString();
}

void TDocModuleForm::HandleShortcut(const QString &keyText)
{
    const QString id = ShortcutCommand(keyText);
    if (!id.isEmpty())
        Run(id);
}

bool TDocModuleForm::ShortCutKey(const QString &keyText)
{
    const QString id = ShortcutCommand(keyText);
    if (id.isEmpty())
        return false;
    Run(id); // used even when the command stopped on the way: it must not run again from keyPressEvent
    return true;
}

void TDocModuleForm::keyPressEvent(QKeyEvent *e)
{
    // The key text as the settings store it and as the shell's key filter hands it over.
    const QString text = shell::ShortCutKeyText(e->key(), e->modifiers());
    if (!text.isEmpty())
        HandleShortcut(text);
    shell::TModuleForm::keyPressEvent(e);
}

void TDocModuleForm::ShowMaterialGuide()
{
    auto *library = Workspace() ? qobject_cast<materials::TMatManForm *>(shell::ServiceObject<QObject>(
                                      Workspace()->GetBasicService(shell::TBasicService::MatManForm)))
                                : nullptr;
    if (!library || !m_man) {
        m_pickerPanel->show();
        m_pickerPanel->setFocus();
        return;
    }
    // The window outlives a form that goes first: the callback holds the form weakly.
    const QPointer<TDocModuleForm> self(this);
    library->SetOnSelectMaterials([self](QObject *, const materials::TResRecArray &list) {
        if (self && self->m_man)
            self->m_man->AddPickedMaterials(QList<materials::TResRec>(list.begin(), list.end()));
    });
    if (library->isVisible()) {
        library->showNormal();
    } else {
        library->setWindowFlags(library->windowFlags() | Qt::Window | Qt::WindowStaysOnTopHint);
        library->show();
    }
    library->raise();
    library->activateWindow();
}

void TDocModuleForm::ShowImportPicker(int kind)
{
    if (!Workspace() || !m_man)
        return;
    const int price = m_man->LineColumns().Price;
    const bool priceShown = price >= 0 && m_lineGrid->column(price) && m_lineGrid->column(price)->isVisible();
    // The window outlives a form that goes first: the callback holds the form weakly.
    const QPointer<TDocModuleForm> self(this);
    Workspace()->ShowImportPicker(kind, priceShown, this, [self](const materials::TResRecArray &lines) {
        if (!self || !self->m_man)
            return;
        QList<materials::TResRec> known;
        for (const materials::TResRec &line : lines)
            if (!line.ID.trimmed().isEmpty())
                known << line;
        self->m_man->AddPickedMaterials(known);
    });
}

// ---- the common commands ---------------------------------------------------------------------------------------

void TDocModuleForm::NewDocument()
{
    if (!m_man)
        return;
    m_undo->Bind(m_lineGrid, DocModuleRow(m_module).kind >= 0 ? m_man->LineColumns().LineID : -1, m_undoMenu);
    SetEditStatus(shell::esAdd);
    ClearHeader();
    QString number;
    if (!m_man->NewDocumentNumber(number)) {
        SetEditStatus(shell::esNone);
        return;
    }
    SetDocNo(number);
    const QString depot = m_man->Project() ? m_man->Project()->LibNo : QString();
    m_man->SetDefaultDepot(depot);
    m_lineGrid->clearNodes();
    StartNewDocument(number);
    m_man->AddLine();
}

void TDocModuleForm::CopyNewDocument()
{
    if (!m_man)
        return;
    if (!m_man->FocusedHeader()) {
        NewDocument();
        return;
    }
    m_undo->Bind(m_lineGrid, m_man->LineColumns().LineID, m_undoMenu);
    SetEditStatus(shell::esAdd);
    QString number;
    if (!m_man->NewDocumentNumber(number)) {
        SetEditStatus(shell::esNone);
        return;
    }
    SetDocNo(number);
    const int lineId = m_man->LineColumns().LineID;
    for (int i = 0; i < m_lineGrid->count(); ++i) {
        TdxTreeListNode *node = m_lineGrid->item(i);
        node->setValue(lineId, QString());
        node->setRecord(nullptr);
    }
    m_copying = true;
    StartNewDocument(number);
    m_copying = false;
}

QToolButton *TDocModuleForm::NewPickButton() const
{
    auto *b = new QToolButton(m_header);
    b->setText(QStringLiteral("…"));
    return b;
}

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

void TDocModuleForm::ConnectHandlerPicker(QToolButton *button, QLineEdit *edit)
{
    connect(button, &QToolButton::clicked, this, Guarded([this, edit] {
                QString id, name = edit->text();
                if (Workspace() && Workspace()->PickEmployee(id, name))
                    edit->setText(name);
            }));
}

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

void TDocModuleForm::AddReconcileMarkRights(organisation::TRightsControlList &r) const
{
    r.AddRight(QStringLiteral("2592"), QStringLiteral("标记对账"), Command(QStringLiteral("dzflag")),
               QStringLiteral("0"));
    r.AddRight(QStringLiteral("2593"), QStringLiteral("取消对账"), Command(QStringLiteral("canceldzflag")),
               QStringLiteral("0"));
}

void TDocModuleForm::AddCommandRights(organisation::TRightsControlList &r, const QString &stem, const QString &caption,
                                      bool batchPrint, const QStringList &morePrints) const
{
    const QString always, holders = QStringLiteral("0");
    const auto command = [this](const char *id) { return Command(QString::fromLatin1(id)); };
    r.AddRight(stem + QStringLiteral("0"), caption, nullptr, QStringLiteral("-1"));
    r.AddRight(stem + QStringLiteral("1"), QStringLiteral("新增"), command("new"), always);
    r.AddRight(stem + QStringLiteral("2"), QStringLiteral("修改"), command("alter"), always);
    r.AddRight(stem + QStringLiteral("3"), QStringLiteral("保存"), command("save"), always);
    r.AddRight(stem + QStringLiteral("4"), QStringLiteral("删除"), command("delete"), always);
    for (const QString &print : QStringList{QStringLiteral("print4"), QStringLiteral("print3")} + morePrints)
        r.AddRight(stem + QStringLiteral("5"), QStringLiteral("打印"), Command(print), always);
    if (batchPrint)
        r.AddRight(stem + QStringLiteral("5-1"), QStringLiteral("批量打印"), command("batchprint"), holders);
    r.AddRight(stem + QStringLiteral("6"), QStringLiteral("审核"), command("audit"), holders);
    r.AddRight(stem + QStringLiteral("61"), QStringLiteral("反审核"), command("unaudit"), holders);
    r.AddRight(stem + QStringLiteral("7"), QStringLiteral("导出Excel"), command("exportexcel"), always);
}

void TDocModuleForm::PickDepotIntoLine(int depotColumn, TdxTreeListNode *node)
{
    if (!node)
        node = m_lineGrid ? m_lineGrid->focusedNode() : nullptr;
    QString libNo, name;
    if (m_status == shell::esNone || !node || !Workspace() || !Workspace()->PickDepot(libNo, name))
        return;
    libNo = libNo.trimmed();
    node->setValue(depotColumn, libNo);
    if (AskBox(QStringLiteral("是否填写到全部明细？")) == mrYes)
        FillColumn(m_lineGrid, depotColumn, libNo);
}

void TDocModuleForm::CheckBeforeAlter()
{
    m_man->CheckAlterGuards();
}

void TDocModuleForm::AlterDocument()
{
    if (!m_man)
        return;
    if (!m_man->FocusedHeader()) {
        HintBox(QStringLiteral("请选择左边列表的单据再进行修改！"));
        return;
    }
    CheckBeforeAlter();
    m_undo->Bind(m_lineGrid, m_man->LineColumns().LineID, m_undoMenu);
    SetEditStatus(shell::esAlter);
}

bool TDocModuleForm::SaveDocument()
{
    if (!m_man || m_status == shell::esNone)
        return false;
    if (m_lineView)
        m_lineView->postEditor();
    // the form's own fields; every rule of the lines is the manager's save (its questions are asked there)
    if (!CheckDocument())
        return false;
    const TEditStatus mode = m_status;
    if (QAction *save = Command(QStringLiteral("save")))
        save->setEnabled(false);
    bool ok = false;
    try {
        if (mode == shell::esAdd) {
            QString number = DocNo().trimmed();
            if (m_man->RenumberIfTaken(number)) {
                SetDocNo(number);
                HintBox(QStringLiteral("单据编号重复，修改为：") + number);
            }
        }
        const platform::TBusyCursor busy;
        ok = m_man->SaveDocument(mode);
    } catch (...) {
        // the database could not be reached (or the save was abandoned): the edit stays open to be saved again,
        // and the guard of the command says what failed
        SetEditStatus(mode);
        throw;
    }
    if (!ok) {
        // another client changed or deleted the document since it was shown: this copy cannot be saved, the
        // document is shown as stored
        if (m_man->StaleCopyRefused()) {
            SetEditStatus(shell::esNone);
            ReloadModule();
            return false;
        }
        // the edit stays open with the lines and the removed lines as they were
        SetEditStatus(mode);
        return false;
    }
    m_man->WriteLog(mode == shell::esAdd ? QStringLiteral("新增单据保存成功") : QStringLiteral("修改单据保存成功"));
    SetEditStatus(shell::esNone);
    // the header's derived figures (amounts paid and owed, totals) are shown as the save stored them
    if (TdxTreeListNode *node = m_docGrid->focusedNode())
        m_man->DocumentNodeChanged(nullptr, node);
    ShowAuditState();
    HintBox(QStringLiteral("保存成功！"));
    DocumentSaved();
    return true;
}

void TDocModuleForm::CancelDocument()
{
    if (!m_man)
        return;
    const TEditStatus was = m_status;
    SetEditStatus(shell::esNone);
    const QString number = DocNo().trimmed();
    if (was == shell::esAdd && !number.isEmpty() && m_man->FocusedDocNo().trimmed() != number)
        m_man->ReleaseNumber(number);
    ClearHeader();
    m_lineGrid->clearNodes();
    TdxTreeListNode *node = m_docGrid->focusedNode() ? m_docGrid->focusedNode() : m_docGrid->item(0);
    if (node)
        m_man->DocumentNodeChanged(nullptr, node);
    ShowAuditState();
}

void TDocModuleForm::BeforeDocumentChange(TdxTreeListNode *oldNode, TdxTreeListNode *)
{
    if (m_reverting)
        return;
    if (m_status != shell::esNone && oldNode) {
        if (AskBox(QStringLiteral("数据正在编辑中，是否保存？")) == mrYes) {
            // back to the document being edited, without reloading it over the edit
            m_reverting = true;
            m_man->FocusDocumentRow(oldNode);
            m_reverting = false;
            SaveDocument();
            Abort();
        }
    }
    if (m_status == shell::esAdd)
        m_man->ReleaseNumber(DocNo().trimmed());
    if (m_status != shell::esNone)
        SetEditStatus(shell::esNone);
}

void TDocModuleForm::MergeView()
{
    QAction *merge = Command(QStringLiteral("merge"));
    if (!merge || !m_man)
        return;
    if (m_status != shell::esNone) {
        HintBox(QStringLiteral("数据处于编辑状态，此功能无效！"));
        return;
    }
    const TDocLineColumns &c = m_man->LineColumns();
    if (merge->text() == MergeSameMaterialsCaption()) {
        if (MergeDuplicateRows(m_lineGrid, c.ResID, c.Qty, c.Amount, c.Price))
            merge->setText(RestoreMergedCaption());
        else
            HintBox(QStringLiteral("没有相同的材料！"));
    } else {
        merge->setText(MergeSameMaterialsCaption());
        m_man->LoadLines(m_man->FocusedDocNo());
    }
}

void TDocModuleForm::ShowLinesUnmerged()
{
    if (QAction *merge = Command(QStringLiteral("merge")))
        merge->setText(MergeSameMaterialsCaption());
}

void TDocModuleForm::FindDocument()
{
    const QString text = m_searchEdit->text().trimmed();
    if (text != m_foundText)
        m_foundRow = nullptr;
    m_foundText = text;
    FindNextRow(m_docGrid, m_foundRow, m_foundText);
}

void TDocModuleForm::FilterDocuments()
{
    if (!m_man)
        return;
    m_man->FilterDocuments(m_searchEdit->text());
    if (m_docGrid->count() > 0) {
        ShowListRow(m_docGrid->item(0));
    } else {
        ClearHeader();
        m_lineGrid->clearNodes();
    }
}

void TDocModuleForm::PrintDocument(int code, bool needsApproval)
{
    if (!m_man)
        return;
    const TPrintTexts texts = PrintTexts(code);
    if (m_status != shell::esNone) {
        HintBox(texts.editing);
        return;
    }
    // a module that words "no lines" says so also when no document is there at all
    if (!texts.noLines.isEmpty() && m_lineGrid->count() == 0) {
        HintBox(texts.noLines);
        return;
    }
    db::TIoObject *header = m_man->FocusedHeader();
    if (!header) {
        HintBox(QStringLiteral("请选择对应的单据打印！"));
        return;
    }
    if (needsApproval && header->Value(QStringLiteral("AUDITSTATUS")).toInt() != 2) {
        HintBox(QStringLiteral("单据没有审核，不允许打印！"));
        return;
    }
    m_man->PrintReport(code, TDocModuleMan::PrintVariables(PrintVariables()));
    m_man->WriteLog(texts.log);
}

void TDocModuleForm::PrintTickedDocuments()
{
    const int code = DocModuleRow(m_module).print3;
    if (!m_man || m_batchColumn < 0 || !Workspace())
        return;
    if (m_status != shell::esNone) {
        HintBox(PrintTexts(code).editing);
        return;
    }
    QList<TdxTreeListNode *> ticked;
    for (int i = 0; i < m_docGrid->count(); ++i)
        if (m_docGrid->item(i)->value(m_batchColumn).toBool())
            ticked << m_docGrid->item(i);
    if (ticked.isEmpty()) {
        HintBox(QStringLiteral("请在单据列表中勾选要打印的单据！"));
        return;
    }
    // the report's header fields by name, the document's number first
    QList<QPair<QString, QString>> names = PrintVariables();
    for (auto &name : names)
        name.second.clear();
    Workspace()->PrintBatchReport(code, TDocModuleMan::PrintVariables(names), false, m_lineGrid,
                                  [&](const shell::TBatchAddData &add) {
                                      for (TdxTreeListNode *node : ticked) {
                                          if (m_docGrid->focusedNode() != node)
                                              ShowListRow(node);
                                          add(TDocModuleMan::PrintVariables(PrintVariables()), m_lineGrid);
                                      }
                                  });
    m_man->WriteLog(PrintTexts(code).log);
}

QString TDocModuleForm::DocumentMaker() const
{
    db::TIoObject *header = m_man ? m_man->FocusedHeader() : nullptr;
    return header ? header->Value(QStringLiteral("OPUSER")).toString().trimmed() : QString();
}

void TDocModuleForm::PrintStoredDocument(shell::TDataReport kind)
{
    const QString number = DocNo().trimmed();
    // what the user's rights withhold from the lines on screen is withheld from the stored document's print
    QStringList withheld;
    if (m_lineGrid)
        for (int c = 0; c < m_lineGrid->columnCount(); ++c)
            if (m_lineGrid->column(c)->isWithheld())
                withheld << m_lineGrid->column(c)->caption().trimmed();
    if (!number.isEmpty() && Workspace())
        Workspace()->PrintDataReport(
            kind, toolkit::TSqlFilter{DocModuleRow(m_module).DocNoColumn() + QStringLiteral("=?"), {number}}, withheld);
    if (m_man)
        m_man->WriteLog(QStringLiteral("打印报表"));
}

} // namespace senvara::document
