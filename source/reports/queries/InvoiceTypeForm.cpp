/*
 * Lets the user pick a kind of document, set conditions and dates, and see the matching documents
 * in one grid with the lines of one of them in a second grid below. The constructor builds the
 * condition page, both grids and the print submenu for the kinds of both windows; m_partyA then
 * decides which of them the kind box offers. SelectKind turns the two page stacks to a kind and
 * ends in Search, which reads the boxes, streams the list and loads the lines of its first row.
 * After that a focus change reloads the lines. m_running keeps a search from being entered twice
 * and m_fresh makes the next showing start with Reset.
 */
#include "reports/queries/InvoiceTypeForm.h"

#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "document/DocModuleMan.h"
#include "document/FigureRights.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "reports/queries/StreamedRows.h"
#include "settlement/SettlementQuery.h"
#include "shell/DocumentMan.h"
#include "toolkit/GridRows.h"
#include "toolkit/GridSetup.h"
#include "toolkit/GridStream.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace senvara::queries {

using namespace senvara::platform;

namespace {

const QString kOwnTitle = QStringLiteral("单据分类查询  ");
const QString kPartyATitle = QStringLiteral("甲供材单据查询");

// A null pointer gives an empty string, so a kind may leave a caption or marker unset.
QString Utf8(const char *text)
{
    return QString::fromUtf8(text ? text : "");
}

// A Number cell is set up as a figure column like prices and amounts, but BuildKind registers only
// Price and Amount columns of the lines to be withheld.
bool IsFigure(TInvoiceCell cell)
{
    return cell == TInvoiceCell::Number || cell == TInvoiceCell::Price || cell == TInvoiceCell::Amount;
}

// Compares the text and not the pointers, and the alias counts: a condition on "PRONO" without
// "A." would not be taken for the project condition.
bool IsProjectCondition(const TInvoiceCondition &c)
{
    return QLatin1String(c.column) == QLatin1String("A.PRONO");
}

// The grid's columns: the caption, a figure or not, shown or not.
void AddColumns(TdxTreeList *grid, const QList<std::tuple<QString, bool, bool>> &columns)
{
    // The entries of the list below hold bare pointers into these byte arrays, so both are filled
    // first and stay alive until AddQueryColumns has returned.
    QList<QByteArray> captions, names;
    for (int i = 0; i < columns.size(); ++i) {
        captions << std::get<0>(columns[i]).toUtf8();
        // Names follow the position, "Col0", "Col1" and so on, so a column put in the middle
        // renames those after it.
        names << QByteArray("Col") + QByteArray::number(i);
    }
    QList<purchase::TQueryColumn> list;
    for (int i = 0; i < columns.size(); ++i)
        list.append({captions[i].constData(), names[i].constData(), std::get<1>(columns[i]), std::get<2>(columns[i])});
    purchase::AddQueryColumns(grid, list);
}

} // namespace

// A condition page (the two transfer directions share one).
struct TInvoiceTypeForm::TPage {
    // Owned by pgcFilterStr through its Qt parent; deleting the page struct does not delete it.
    QWidget *widget = nullptr;
    QList<QLineEdit *> edits; // one per condition of its kinds
    // Null on a page without a project condition. It is not in edits, so its text never reaches
    // the filter.
    QLineEdit *proName = nullptr;
    QString supplierId; // picked in its supplier box
};

// What the form built for one kind. The page is borrowed from m_pages and may serve several kinds,
// and the widgets and actions belong to Qt parents, so deleting this struct frees nothing else.
struct TInvoiceTypeForm::TKindUi {
    // Points into the table of InvoiceKinds(); Ui and SelectKind compare this address, not the
    // contents.
    const TInvoiceKind *kind = nullptr;
    TPage *page = nullptr;
    QWidget *result = nullptr;
    TdxTreeListView *listView = nullptr, *lineView = nullptr;
    TdxTreeList *list = nullptr, *lines = nullptr;
    // All three stay null for a kind without a menu.
    QAction *menu = nullptr, *docPrint = nullptr, *listPrint = nullptr;
    TStreamedRows *stream = nullptr;
};

TInvoiceTypeForm::TInvoiceTypeForm(QWidget *parent) : TModuleForm(parent)
{
    setObjectName(QStringLiteral("InvoiceTypeForm"));
    setWindowTitle(QStringLiteral("单据分类"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);

    auto *top = new QHBoxLayout;
    lbltitle = new QLabel(kOwnTitle, this);
    lbltitle->setObjectName(QStringLiteral("lbltitle"));
    QFont bold = lbltitle->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 3);
    lbltitle->setFont(bold);
    TBXToolbar1 = new QToolBar(this);
    TBXToolbar1->setObjectName(QStringLiteral("TBXToolbar1"));
    TBXToolbar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    top->addWidget(lbltitle);
    top->addSpacing(20);
    top->addWidget(TBXToolbar1, 1);
    root->addLayout(top);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("AsSplitter1"));
    root->addWidget(splitter, 1);

    // the conditions scroll on a small screen
    auto *leftScroll = new QScrollArea(splitter);
    // The panel follows the width of the scroll area, so with the horizontal bar off it only
    // scrolls up and down.
    leftScroll->setWidgetResizable(true);
    leftScroll->setFrameShape(QFrame::NoFrame);
    leftScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *left = new QWidget(leftScroll);
    left->setObjectName(QStringLiteral("pnlLeft"));
    leftScroll->setWidget(left);
    auto *leftBox = new QVBoxLayout(left);
    leftBox->setContentsMargins(0, 0, 4, 0);
    auto *conditions = new QGroupBox(QStringLiteral("选择条件"), left);
    auto *conditionsBox = new QVBoxLayout(conditions);
    pgcFilterStr = new QStackedWidget(conditions);
    pgcFilterStr->setObjectName(QStringLiteral("pgcFilterStr"));
    conditionsBox->addWidget(pgcFilterStr);
    leftBox->addWidget(conditions);

    auto *kindGroup = new QGroupBox(QStringLiteral("单据类型"), left);
    auto *kindBox = new QVBoxLayout(kindGroup);
    cbbRecType = new QComboBox(kindGroup);
    cbbRecType->setObjectName(QStringLiteral("cbbRecType"));
    kindBox->addWidget(cbbRecType);
    leftBox->addWidget(kindGroup);

    auto *dateGroup = new QGroupBox(QStringLiteral("选择日期"), left);
    auto *dateBox = new QGridLayout(dateGroup);
    const QDate today = QDate::currentDate();
    dtpStartDate = settlement::NewDateBox(dateGroup, "dtpStartDate", today.addMonths(-1));
    dtpEndDate = settlement::NewDateBox(dateGroup, "dtpEndDate", today);
    chbDate = new QCheckBox(QStringLiteral("使用"), dateGroup);
    chbDate->setObjectName(QStringLiteral("chbDate"));
    dateBox->addWidget(new QLabel(QStringLiteral("开始 "), dateGroup), 0, 0);
    dateBox->addWidget(dtpStartDate, 0, 1);
    dateBox->addWidget(new QLabel(QStringLiteral("结束"), dateGroup), 1, 0);
    dateBox->addWidget(dtpEndDate, 1, 1);
    dateBox->addWidget(chbDate, 2, 1);
    leftBox->addWidget(dateGroup);

    btnSearch = AddPanelButton(left, "查询", "btnSearch");
    leftBox->addWidget(btnSearch);
    leftBox->addStretch(1);

    pgcView = new QStackedWidget(splitter);
    pgcView->setObjectName(QStringLiteral("pgcView"));
    // Extra width goes to the results; the condition panel keeps its width when the window grows.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 900});

    m_rights = std::make_unique<organisation::TRightsControlList>();
    // The handlers made in BuildKind keep references to these entries, so the table has to outlive
    // the form.
    for (const TInvoiceKind &kind : InvoiceKinds())
        BuildKind(kind);
    // the rights of the print submenus, in the order of their codes, after their group
    m_rights->AddRight(QLatin1String(kInvoiceTypeRightsGroup), QStringLiteral("单据分类查询"), nullptr,
                       QStringLiteral("-1"));
    // A list of its own for sorting: m_kinds keeps its build order, and kinds without a right are
    // left out.
    QList<const TKindUi *> guarded;
    for (const TKindUi *ui : m_kinds)
        if (ui->kind->right)
            guarded << ui;
    // The codes compare as text, so "10" would come before "9".
    std::sort(guarded.begin(), guarded.end(), [](const TKindUi *a, const TKindUi *b) {
        return QLatin1String(a->kind->right) < QLatin1String(b->kind->right);
    });
    for (const TKindUi *ui : guarded)
        m_rights->AddRight(QLatin1String(ui->kind->right), Utf8(ui->kind->menuCaption), ui->menu, QString());

    connect(chbDate, &QCheckBox::toggled, this, [this] { DateClicked(); });
    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { Search(); }));
    // The activated signal comes from the user's choice only. The setCurrentIndex calls in Reset
    // and SelectKind therefore do not lead back into SelectKind.
    connect(cbbRecType, &QComboBox::activated, this, [this](int index) { GuardUi([&] { SelectKind(index); }); });
    // No toggled signal has come for the initial state of the check box, so the date boxes are
    // brought in line with it here.
    DateClicked();
    // Index -1 finds no kind, so SelectKind hides the submenus and returns before its search.
    SelectKind(-1); // no submenu until the kinds are filled
}

// Frees the plain structs; the widgets go with their Qt parents. A page shared by several kinds
// stands once in m_pages and so is deleted once.
TInvoiceTypeForm::~TInvoiceTypeForm()
{
    qDeleteAll(m_kinds);
    qDeleteAll(m_pages);
}

// Returns the page with the kind's page name, building it at the first request. Its boxes come
// from the conditions of the kind that asked first, so kinds naming the same page must have the
// same conditions in the same order: edits[i] is read elsewhere as the box of conditions[i].
TInvoiceTypeForm::TPage &TInvoiceTypeForm::PageOf(const TInvoiceKind &kind)
{
    const QString name = QLatin1String(kind.filterPage);
    if (TPage *page = m_pages.value(name))
        return *page;
    auto *page = new TPage;
    m_pages.insert(name, page);
    page->widget = new QWidget(pgcFilterStr);
    page->widget->setObjectName(name);
    auto *g = new QGridLayout(page->widget);
    g->setContentsMargins(2, 2, 2, 2);
    int row = 0;
    for (const TInvoiceCondition &c : kind.conditions) {
        g->addWidget(new QLabel(Utf8(c.caption), page->widget), row, 0);
        auto *edit = new QLineEdit(page->widget);
        edit->setObjectName(QLatin1String(c.edit));
        // The limit also cuts text set by the program, such as the name of a picked supplier; the
        // identifier is kept apart in supplierId.
        edit->setMaxLength(20);
        page->edits << edit;
        if (c.match == TInvoiceMatch::Supplier) {
            // the supplier picked by its identifier; a name typed over it is matched as typed
            g->addWidget(edit, row, 1);
            auto *pick = new QPushButton(QStringLiteral("..."), page->widget);
            pick->setObjectName(QLatin1String(c.edit) + QStringLiteral("Pick"));
            pick->setFixedWidth(28);
            g->addWidget(pick, row, 2);
            connect(pick, &QPushButton::clicked, this, Guarded([this, page, edit] {
                        QString id, name;
                        // A cancelled pick leaves both the text and the earlier identifier as they
                        // were.
                        if (!Workspace() || !Workspace()->PickSupplier(id, name))
                            return;
                        edit->setText(name.trimmed());
                        page->supplierId = id.trimmed();
                    }));
            // The textEdited signal comes from typing and not from setText, so a pick keeps its
            // identifier while the first typed change drops it.
            connect(edit, &QLineEdit::textEdited, this, [page] { page->supplierId.clear(); });
        } else {
            // Without a pick button the box also spans the button's column.
            g->addWidget(edit, row, 1, 1, 2);
        }
        ++row;
        // The project condition takes a second row for the name. From here on the row runs ahead
        // of the condition's index, which is why the two are counted separately.
        if (IsProjectCondition(c)) {
            g->addWidget(new QLabel(QStringLiteral("所属工程名称"), page->widget), row, 0);
            page->proName = new QLineEdit(page->widget);
            // The last five characters are replaced: an edit named "edtAProNo" would give
            // "edtAProName". The name must have at least five characters.
            page->proName->setObjectName(QLatin1String(c.edit).chopped(5) + QStringLiteral("ProName"));
            page->proName->setMaxLength(20);
            g->addWidget(page->proName, row, 1, 1, 2);
            ++row;
        }
    }
    // The empty last row takes the spare height, so the boxes stay together at the top.
    g->setRowStretch(row, 1);
    g->setColumnStretch(1, 1);
    pgcFilterStr->addWidget(page->widget);
    return *page;
}

// Builds one kind's widgets and handlers and adds them to m_kinds. The grid columns must exist
// before the figure rights are attached, since those go by column position.
void TInvoiceTypeForm::BuildKind(const TInvoiceKind &kind)
{
    auto *ui = new TKindUi;
    ui->kind = &kind;
    ui->page = &PageOf(kind);

    ui->result = new QGroupBox(QStringLiteral("显示结果"), pgcView);
    ui->result->setObjectName(QLatin1String(kind.resultPage));
    auto *box = new QVBoxLayout(ui->result);
    auto *split = new QSplitter(Qt::Vertical, ui->result);
    box->addWidget(split);
    ui->listView = purchase::QueryView(split, kind.listGrid);
    ui->lineView = purchase::QueryView(split, kind.lineGrid);
    ui->listView->setToolTip(QStringLiteral("双击打开单据"));
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    ui->list = ui->listView->grid();
    ui->lines = ui->lineView->grid();
    pgcView->addWidget(ui->result);

    // Column 0 holds the hidden document ID and column 1 the row number, so the kind's own columns
    // start at 2. RunSearch fills by these positions and OpenFocusedDocument reads the ID from
    // column 0.
    QList<std::tuple<QString, bool, bool>> listColumns{{QStringLiteral("ID"), false, false},
                                                       {QStringLiteral("序号"), false, true}};
    for (const TInvoiceColumn &c : kind.listColumns)
        listColumns.append({Utf8(c.caption), IsFigure(c.cell), c.cell != TInvoiceCell::Hidden});
    AddColumns(ui->list, listColumns);
    // Here the row number is column 0, the five material columns are 1 to 5 and the kind's own
    // start at 6, as LoadLines fills them.
    QList<std::tuple<QString, bool, bool>> lineColumns{{QStringLiteral("序号"), false, true}};
    for (const char *caption : {"材料编号", "材料名称", "规格", "单位", "材料类别"})
        lineColumns.append({Utf8(caption), false, true});
    for (const TInvoiceColumn &c : kind.lineColumns)
        lineColumns.append({Utf8(c.caption), IsFigure(c.cell), c.cell != TInvoiceCell::Hidden});
    AddColumns(ui->lines, lineColumns);
    // the kind's prices and amounts are withheld as its form withholds them
    if (const std::optional<document::TDocModule> module = document::ModuleOfOpenKind(kind.openKind))
        for (int c = 0; c < kind.lineColumns.size(); ++c) {
            // Skips the fixed columns in front. With four columns of the kind there are ten in
            // all, so c = 0 gives 10 - 4 + 0 = 6.
            const int column = int(lineColumns.size() - kind.lineColumns.size()) + c;
            if (kind.lineColumns[c].cell == TInvoiceCell::Price)
                m_figures.AddColumn(ui->lines, column, document::TFigure::Price, {*module});
            else if (kind.lineColumns[c].cell == TInvoiceCell::Amount)
                m_figures.AddColumn(ui->lines, column, document::TFigure::Amount, {*module});
        }
    settlement::PaintOddRows(ui->list);
    settlement::PaintOddRows(ui->lines);
    toolkit::PrepareTreeList(ui->list, false);
    toolkit::PrepareTreeList(ui->lines, false);

    ui->stream = new TStreamedRows(ui->list, this);
    // Focus moves made while a search fills the list are ignored, as RunSearch loads the lines
    // itself at its end. Without the check the lines could be queried again and again during the
    // fill.
    ui->list->OnChangeNode = [this, &kind](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *node) {
        if (node && !m_running)
            GuardUi([&] { LoadLines(kind, node->text(kind.numberColumn)); });
    };
    ui->list->OnDblClick = [this, &kind](TdxTreeList *) { GuardUi([&] { OpenFocusedDocument(kind); }); };

    if (kind.menu) {
        auto *menu = new QMenu(Utf8(kind.menuCaption), this);
        ui->menu = menu->menuAction();
        ui->menu->setObjectName(QLatin1String(kind.menu));
        ui->docPrint = menu->addAction(Utf8(kind.docCaption));
        ui->docPrint->setObjectName(QLatin1String(kind.docItem));
        ui->listPrint = menu->addAction(Utf8(kind.listCaption));
        ui->listPrint->setObjectName(QLatin1String(kind.listItem));
        TBXToolbar1->addAction(ui->menu);
        // The submenu action has no handler of its own, so a plain click on its button must open
        // the menu.
        if (auto *button = qobject_cast<QToolButton *>(TBXToolbar1->widgetForAction(ui->menu))) {
            button->setPopupMode(QToolButton::InstantPopup);
            button->setObjectName(QLatin1String(kind.menu) + QStringLiteral("Button"));
        }
        // A code of 0 stands for no such print: the entry stays in the menu but is greyed, and the
        // print method returns early as well.
        ui->docPrint->setEnabled(kind.docCode != 0);
        ui->listPrint->setEnabled(kind.listCode != 0);
        connect(ui->docPrint, &QAction::triggered, this, Guarded([this, &kind] { PrintFocusedDocument(kind); }));
        connect(ui->listPrint, &QAction::triggered, this, Guarded([this, &kind] { PrintDocumentList(kind); }));
    }
    m_kinds << ui;
}

// Null when the manager is missing or of another class, so callers test it. RunSearch does not,
// because Search has done so before calling it.
TInvoiceTypeMan *TInvoiceTypeForm::Service() const
{
    return qobject_cast<TInvoiceTypeMan *>(Manager());
}

// Kinds() changes at once, but the kind box is refilled only by the Reset of the next showing.
// Call it before the window is shown, or the box's index would be looked up in the other window's
// kinds.
void TInvoiceTypeForm::SetPartyAMat(bool partyA)
{
    if (partyA != m_partyA)
        m_fresh = true; // its kinds change at the next showing
    m_partyA = partyA;
    lbltitle->setText(partyA ? kPartyATitle : kOwnTitle);
}

void TInvoiceTypeForm::CollectRights(QList<organisation::TRightsControlList *> &lists)
{
    // both windows carry the same rights: the roles editor lists them once
    if (!m_partyA)
        lists.append(m_rights.get());
}

// Without a service, a workspace or a logged-in user it returns at once and the submenus stay as
// they are.
void TInvoiceTypeForm::ApplyUserRights()
{
    TInvoiceTypeMan *service = Service();
    if (!service || !Workspace() || !Workspace()->LoggedInUser())
        return;
    m_rights->ApplyRights(service->CurrentUserRights(), true);
    m_figures.Apply(service->CurrentUserRights());
    // a submenu withheld takes both of its prints with it
    for (TKindUi *ui : m_kinds) {
        if (!ui->menu)
            continue;
        const bool allowed = organisation::RightsAllowEnabling(ui->menu);
        ui->menu->setEnabled(allowed);
        // Both tests are needed: the right alone would enable a print whose code is 0.
        ui->docPrint->setEnabled(allowed && ui->kind->docCode != 0);
        ui->listPrint->setEnabled(allowed && ui->kind->listCode != 0);
    }
}

// The position in this list is the index in cbbRecType, because Reset fills the box from it in the
// same order.
QList<const TInvoiceKind *> TInvoiceTypeForm::Kinds() const
{
    return InvoiceKindsOf(m_partyA);
}

// Null while the box is empty, since its index is then -1; Search does nothing in that case.
const TInvoiceKind *TInvoiceTypeForm::CurrentKind() const
{
    return Kinds().value(cbbRecType->currentIndex(), nullptr);
}

// Finds the widgets by the address of the kind, so pass an entry of the InvoiceKinds() table and
// not a copy. An unknown kind gives null, which the accessors below do not test.
const TInvoiceTypeForm::TKindUi *TInvoiceTypeForm::Ui(const TInvoiceKind &kind) const
{
    for (const TKindUi *ui : m_kinds)
        if (ui->kind == &kind)
            return ui;
    return nullptr;
}

TdxTreeList *TInvoiceTypeForm::ListGrid(const TInvoiceKind &kind) const
{
    return Ui(kind)->list;
}

TdxTreeList *TInvoiceTypeForm::LineGrid(const TInvoiceKind &kind) const
{
    return Ui(kind)->lines;
}

TdxTreeListView *TInvoiceTypeForm::ListView(const TInvoiceKind &kind) const
{
    return Ui(kind)->listView;
}

// Null when the kind has no condition at that index.
QLineEdit *TInvoiceTypeForm::ConditionBox(const TInvoiceKind &kind, int condition) const
{
    return Ui(kind)->page->edits.value(condition);
}

// Null for a kind without a menu, as are the two print actions below.
QAction *TInvoiceTypeForm::SubMenu(const TInvoiceKind &kind) const
{
    return Ui(kind)->menu;
}

QAction *TInvoiceTypeForm::DocumentPrint(const TInvoiceKind &kind) const
{
    return Ui(kind)->docPrint;
}

QAction *TInvoiceTypeForm::ListPrint(const TInvoiceKind &kind) const
{
    return Ui(kind)->listPrint;
}

// Empty when nothing was picked or the name has been typed over since.
QString TInvoiceTypeForm::PickedSupplier(const TInvoiceKind &kind) const
{
    return Ui(kind)->page->supplierId;
}

// Only the boxes are switched here. RunSearch passes both dates in any case and tells by Dated
// whether they are to be used.
void TInvoiceTypeForm::DateClicked()
{
    dtpStartDate->setEnabled(chbDate->isChecked());
    dtpEndDate->setEnabled(dtpStartDate->isEnabled());
}

void TInvoiceTypeForm::showEvent(QShowEvent *event)
{
    TModuleForm::showEvent(event);
    if (m_fresh) {
        // Cleared before Reset, so a further show event during its search does not start a second
        // one. Later showings, such as a return to the tab, keep the results.
        m_fresh = false;
        GuardUi([this] { Reset(); });
    }
}

void TInvoiceTypeForm::closeEvent(QCloseEvent *event)
{
    m_fresh = true; // the tab closed: the next opening starts anew
    TModuleForm::closeEvent(event);
}

void TInvoiceTypeForm::Reset()
{
    const QDate today = QDate::currentDate();
    // A month that is too short gives its last day: from 31 March the start is 28 or 29 February.
    dtpStartDate->setDate(today.addMonths(-1));
    dtpEndDate->setDate(today);
    cbbRecType->clear();
    for (const TInvoiceKind *kind : Kinds())
        cbbRecType->addItem(Utf8(kind->name));
    // the owner-supplied pages' project boxes are the user's; the bought ones show the open project
    for (const TInvoiceKind *kind : Kinds())
        for (int i = 0; i < kind->conditions.size(); ++i)
            if (IsProjectCondition(kind->conditions[i])) {
                // The index works for both lists because PageOf made one box per condition, in
                // order. A shared page is set more than once, with the same value.
                Ui(*kind)->page->edits[i]->setEnabled(m_partyA);
                if (Ui(*kind)->page->proName)
                    Ui(*kind)->page->proName->setEnabled(m_partyA);
            }
    cbbRecType->setCurrentIndex(0);
    // Called directly, since setting the index by program does not emit activated. It also runs
    // the first search.
    SelectKind(0);
}

// Shows the kind at that index of Kinds() and searches it. An index out of range hides all
// submenus and leaves the pages as they are.
void TInvoiceTypeForm::SelectKind(int index)
{
    const TInvoiceKind *shown = Kinds().value(index, nullptr);
    // Goes through the kinds of both windows, so the submenus of the other window are hidden too.
    for (TKindUi *ui : m_kinds)
        if (ui->menu)
            for (QAction *a : {ui->menu, ui->docPrint, ui->listPrint})
                a->setVisible(ui->kind == shown);
    if (!shown)
        return;
    // Must come before Search, which takes the kind from this box and not from the index passed
    // in.
    if (cbbRecType->currentIndex() != index)
        cbbRecType->setCurrentIndex(index);
    const TKindUi *ui = Ui(*shown);
    pgcFilterStr->setCurrentWidget(ui->page->widget);
    pgcView->setCurrentWidget(ui->result);
    Search();
}

// Writes the open project into the boxes of the bought kinds. It runs before each search because
// the project may have changed since the last one, and the filter is read from the boxes.
void TInvoiceTypeForm::FillProjectConditions()
{
    TInvoiceTypeMan *service = Service();
    if (!service)
        return;
    const organisation::TProjectInfo *project = service->Project();
    const QString proNo = service->ProNo();
    // Without project data the name is blank, while the number still comes from the service.
    const QString name = project ? project->Name.trimmed() : QString();
    for (const TInvoiceKind *kind : InvoiceKindsOf(false))
        for (int i = 0; i < kind->conditions.size(); ++i)
            if (IsProjectCondition(kind->conditions[i])) {
                TPage *page = Ui(*kind)->page;
                page->edits[i]->setText(proNo);
                if (page->proName)
                    page->proName->setText(name);
            }
}

void TInvoiceTypeForm::Search()
{
    const TInvoiceKind *kind = CurrentKind();
    // A search asked for while another is running is dropped, not queued.
    if (!kind || !Service() || m_running)
        return;
    FillProjectConditions();
    RunSearch(*kind);
}

// Runs the query for one kind; the caller has checked the service and m_running.
void TInvoiceTypeForm::RunSearch(const TInvoiceKind &kind)
{
    const TKindUi *ui = Ui(kind);
    TInvoiceFilter filter;
    // Blank boxes are added too, because a text belongs to its condition by position: with only
    // the third box filled the list is "", "", "X".
    for (const QLineEdit *edit : ui->page->edits)
        filter.Texts << edit->text().trimmed();
    filter.SupplierID = ui->page->supplierId;
    filter.Dated = chbDate->isChecked();
    filter.From = dtpStartDate->date();
    filter.To = dtpEndDate->date();

    m_running = true;
    // Resets the flag on every way out, the early return and exceptions included; left set, it
    // would block all later searches.
    const auto done = qScopeGuard([this] { m_running = false; });
    // Cleared first, so the lines of the previous result do not stand under the new list while it
    // streams in.
    ui->lines->clearNodes();
    const toolkit::TSqlFilter sql = Service()->ListStatement(kind, filter);
    // No statement means no query: the list is emptied, not left with the previous result.
    if (sql.IsEmpty()) {
        ui->list->clearNodes();
        toolkit::PrepareTreeList(ui->list, false);
        return;
    }
    // the list streams in as the other query windows' results do: its first screen at once, the rest counted under
    // it with its "停止"
    ui->stream->Stream(btnSearch, false, Workspace() ? Workspace()->DbOp() : nullptr,
                       {{sql.Sql, sql.Params, [&kind](toolkit::TBatchFill &rows) {
                             // Field 0 of the result is the ID. The row number in column 1 is
                             // counted, not read, so the fields from 1 on go to the columns from 2
                             // on, and the statement must select them in the order of listColumns.
                             rows.Texts(0, 0);
                             rows.RowNumbers(1);
                             FillInvoiceCells(kind.listColumns, 1, 2, rows);
                         }}});
    // the lines of the top document, whatever row had the focus before
    LoadLines(kind, NumberOf(kind, 0));
}

// Empty when the list has no such row; LoadLines then just clears the lines.
QString TInvoiceTypeForm::NumberOf(const TInvoiceKind &kind, int row) const
{
    const TdxTreeListNode *node = Ui(kind)->list->item(row);
    return node ? node->text(kind.numberColumn).trimmed() : QString();
}

void TInvoiceTypeForm::LoadLines(const TInvoiceKind &kind, const QString &docNo)
{
    TdxTreeList *lines = Ui(kind)->lines;
    lines->beginUpdate();
    // Runs on the early returns as well, so beginUpdate is always matched, and the grid is
    // prepared after the update has ended.
    const auto done = qScopeGuard([lines] {
        lines->endUpdate();
        toolkit::PrepareTreeList(lines, false);
    });
    // Comes before the checks, so a blank number or a failed load leaves an empty grid and not
    // another document's lines.
    lines->clearNodes();
    if (!Service() || docNo.trimmed().isEmpty())
        return;
    std::unique_ptr<TDataSet> rows = Service()->LoadLines(kind, docNo);
    if (!rows)
        return;
    // the lines of one document: nodes of their own, written as the list's rows are
    for (rows->First(); !rows->Eof(); rows->Next()) {
        TdxTreeListNode *node = lines->add();
        // The count is taken after the node is added, so the first line gets number 1.
        toolkit::FillNodeFromRow(*rows, node, lines->count(), [&kind](toolkit::TBatchFill &row) {
            row.RowNumbers(0);
            // Fields 0 to 4 go to columns 1 to 5, one further on because of the row number; the
            // kind's own then run from field 5 into column 6.
            for (int c = 0; c < 5; ++c)
                row.Texts(c, c + 1);
            FillInvoiceCells(kind.lineColumns, 5, 6, row);
        });
    }
}

// Opens the document of the focused row by its hidden ID and its number, together with the number
// of the open project.
void TInvoiceTypeForm::OpenFocusedDocument(const TInvoiceKind &kind)
{
    TInvoiceTypeMan *service = Service();
    const TdxTreeListNode *node = Ui(kind)->list->focusedNode();
    if (!service || !node)
        return;
    service->OpenDocumentByKind(kind.openKind, service->ProNo(), node->text(0).trimmed(),
                                node->text(kind.numberColumn).trimmed(), Utf8(kind.directMarker));
}

void TInvoiceTypeForm::PrintFocusedDocument(const TInvoiceKind &kind)
{
    TInvoiceTypeMan *service = Service();
    const TKindUi *ui = Ui(kind);
    // An empty list is printed only for kinds with printEmpty, and then with an empty header.
    if (!service || !kind.menu || !kind.docCode || (ui->list->count() == 0 && !kind.printEmpty))
        return;
    // The header is read from the focused row. With no focus the top row is taken, whose lines
    // RunSearch loaded after the search.
    if (ui->list->count() > 0 && !ui->list->focusedNode())
        ui->list->setFocusedNode(ui->list->topNode());
    const QString header = ui->list->count() > 0 ? toolkit::GetFocusedRowText(ui->list) : QString();
    service->PrintByCode(kind.docCode, header, ui->lines);
}

QString TInvoiceTypeForm::ListHeader(const TInvoiceKind &kind) const
{
    const auto day = [](const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); };
    QList<QPair<QString, QString>> pairs{{QStringLiteral("起始日期"), day(dtpStartDate->date())},
                                         {QStringLiteral("终止日期"), day(dtpEndDate->date())}};
    // Read by fixed position: a kind with transferHeader needs at least three conditions,
    // beginning with the transfer number, the receiving warehouse and the issuing warehouse.
    if (kind.transferHeader) {
        const TPage *page = Ui(kind)->page;
        pairs.append({QStringLiteral("调拨单号"), page->edits.value(0)->text().trimmed()});
        pairs.append({QStringLiteral("调入仓库号"), page->edits.value(1)->text().trimmed()});
        pairs.append({QStringLiteral("调出仓库号"), page->edits.value(2)->text().trimmed()});
    } else {
        // the open project, which every search shows in the bought kinds' project boxes
        const TInvoiceTypeMan *service = Service();
        // With no service or no project the values are blank, but the variables are still passed
        // to the print.
        const organisation::TProjectInfo *project = service ? service->Project() : nullptr;
        pairs.append({QStringLiteral("工程编号"), service ? service->ProNo() : QString()});
        pairs.append({QStringLiteral("工程名称"), project ? project->Name.trimmed() : QString()});
    }
    return document::TDocModuleMan::PrintVariables(pairs);
}

// Prints the list grid itself, where the document print passes the lines grid. The row count is
// not checked, so an empty list is printed with its header.
void TInvoiceTypeForm::PrintDocumentList(const TInvoiceKind &kind)
{
    TInvoiceTypeMan *service = Service();
    if (!service || !kind.menu || !kind.listCode)
        return;
    service->PrintByCode(kind.listCode, ListHeader(kind), Ui(kind)->list);
}

} // namespace senvara::queries
