/*
 * Builds the rent bill screen, a list of bills beside the header and lines of the shown one, and
 * drives browsing, adding, altering, deleting and printing. m_state decides what is allowed:
 * SetEditStatus enables the controls by it and the command handlers test it again. Bills are read
 * and written through Man(); a save reads the bill back from the widgets with HeaderBill and
 * GridLines. Stored rows taken out of the grid are reported to Man() and forgotten when editing
 * ends. While m_changing is set, the list's focus handler does nothing, so the form can move the
 * focus itself.
 */
#include "lease/RentalSingleForm.h"

#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "document/DocModuleMan.h"
#include "lease/LeaseSettlement.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/DocumentMan.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/GridSetup.h"

#include <QAction>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::lease {

namespace {

QPushButton *Button(QWidget *parent, const char *caption, const char *name)
{
    auto *b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QLabel *Title(const char *text, QWidget *parent)
{
    auto *l = new QLabel(QString::fromUtf8(text), parent);
    l->setStyleSheet(QStringLiteral("font-weight: bold; background: rgb(213,230,250); padding: 3px"));
    return l;
}

// The place of a caption in the list is its column index, so hidden columns count too and the
// order must agree with the indexes used to read and write cells. The grid is for display: values
// are set by code, not typed.
TdxTreeList *NewGrid(QWidget *parent, const char *name, const QList<QPair<const char *, bool>> &columns)
{
    auto *grid = new TdxTreeList(parent);
    grid->setObjectName(QString::fromLatin1(name));
    for (const auto &[caption, visible] : columns) {
        TdxTreeListColumn *c = grid->addColumn(QString::fromUtf8(caption));
        c->setReadOnly(true);
        c->setVisible(visible);
    }
    grid->setOption(aoEditing, false);
    grid->setOption(aoRowSelect, true);
    return grid;
}

// Fixed notation with three decimals: 2.5 becomes "2.500".
QString Number3(double v)
{
    return QString::number(v, 'f', 3);
}

} // namespace

// Builds the widgets, then the rights, then the handlers, and ends browsing with an empty header.
// No bill is read here; the list is filled by ReloadModule.
TRentalSingleForm::TRentalSingleForm(QWidget *parent) : TModuleForm(parent)
{
    setObjectName(QStringLiteral("TRentalSingleForm"));
    setWindowTitle(QStringLiteral("材料租费单"));
    auto *split = new QSplitter(Qt::Horizontal, this);
    (new QVBoxLayout(this))->addWidget(split);

    auto *left = new QWidget(split);
    auto *lv = new QVBoxLayout(left);
    lv->addWidget(Title("租费单列表", left));
    auto *find = new QHBoxLayout;
    edtRecInfo = new QLineEdit(left);
    edtRecInfo->setObjectName(QStringLiteral("edtRecInfo"));
    edtRecInfo->setPlaceholderText(QStringLiteral("单号、供应商、结算周期"));
    btnFindRec = Button(left, "查找单据", "btnFindRec");
    find->addWidget(edtRecInfo, 1);
    find->addWidget(btnFindRec);
    lv->addLayout(find);
    // The hidden first column holds the bill's id, by which ShowBill and SaveBill find a bill
    // again.
    tlRecList = NewGrid(left, "tlRecList", {{"ID", false}, {"租费单号", true}, {"结算周期", true}, {"供应商", true}});
    auto *listView = new TdxTreeListView(tlRecList, left);
    listView->setToolTip(QStringLiteral("右键可删除单据"));
    auto *listMenu = new QMenu(this);
    actDelete = listMenu->addAction(QStringLiteral("删除单据"));
    actDelete->setObjectName(QStringLiteral("actDelete"));
    tlRecList->setPopupMenu(listMenu);
    lv->addWidget(listView);

    auto *right = new QWidget(split);
    auto *rv = new QVBoxLayout(right);
    rv->addWidget(Title("租费单", right));
    auto *header = new QWidget(right);
    auto *g = new QGridLayout(header);
    const auto label = [&](const char *text, int row, int col) {
        g->addWidget(new QLabel(QString::fromUtf8(text), header), row, col);
    };
    const auto edit = [&](const char *name, int row, int col) {
        auto *e = new QLineEdit(header);
        e->setObjectName(QString::fromLatin1(name));
        g->addWidget(e, row, col);
        return e;
    };
    label("结算周期：", 0, 0);
    auto *period = new QHBoxLayout;
    dtpBeginDate = new QDateEdit(header);
    dtpBeginDate->setObjectName(QStringLiteral("dtpBeginDate"));
    dtpEndDate = new QDateEdit(header);
    dtpEndDate->setObjectName(QStringLiteral("dtpEndDate"));
    for (QDateEdit *d : {dtpBeginDate, dtpEndDate}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    period->addWidget(dtpBeginDate);
    period->addWidget(new QLabel(QStringLiteral("至"), header));
    period->addWidget(dtpEndDate);
    g->addLayout(period, 0, 1);
    label("租费单号*：", 0, 2);
    edtRecNo = edit("edtRecNo", 0, 3);
    // The number comes from NewRecNo, not from the clerk, and SetEditStatus leaves this field out,
    // so it stays disabled while editing too.
    edtRecNo->setEnabled(false);
    label("原始单号：", 1, 0);
    edtOrgRecNo = edit("edtOrgRecNo", 1, 1);
    label("单据名称*：", 1, 2);
    edtName = edit("edtName", 1, 3);
    label("供 应 商*：", 2, 0);
    auto *supplier = new QHBoxLayout;
    edtSupplier = new QLineEdit(header);
    edtSupplier->setObjectName(QStringLiteral("edtSupplier"));
    // The name can be changed only through the picker, which keeps it in step with the identifier
    // in m_supplierId.
    edtSupplier->setReadOnly(true);
    btnSupplier = Button(header, "…", "btnSupplier");
    supplier->addWidget(edtSupplier);
    supplier->addWidget(btnSupplier);
    g->addLayout(supplier, 2, 1);
    label("经 办 人*：", 2, 2);
    auto *handler = new QHBoxLayout;
    edtHandled = new QLineEdit(header);
    edtHandled->setObjectName(QStringLiteral("edtHandled"));
    btnHandled = Button(header, "…", "btnHandled");
    handler->addWidget(edtHandled);
    handler->addWidget(btnHandled);
    g->addLayout(handler, 2, 3);
    label("未付金额 ：", 3, 0);
    edtAmountOwed = edit("edtAmountOwed", 3, 1);
    label("已付金额：", 3, 2);
    edtAmountPaid = edit("edtAmountPaid", 3, 3);
    edtAmountOwed->setEnabled(false);
    edtAmountPaid->setEnabled(false);
    label("备     注：", 4, 0);
    mmoRemark = new QPlainTextEdit(header);
    mmoRemark->setObjectName(QStringLiteral("mmoRemark"));
    mmoRemark->setMaximumHeight(48);
    g->addWidget(mmoRemark, 4, 1, 1, 3);
    rv->addWidget(header);

    auto *buttons = new QHBoxLayout;
    btnSearch = Button(right, "查询", "btnSearch");
    btnExcel = Button(right, "导出Excel", "btnExcel");
    btnNew = Button(right, "新增单据", "btnNew");
    btnAlter = Button(right, "修改单据", "btnAlter");
    btnSave = Button(right, "保存单据", "btnSave");
    btnCancel = Button(right, "取消单据", "btnCancel");
    btnPrint = Button(right, "打印", "btnPrint");
    for (QPushButton *b : {btnSearch, btnExcel, btnNew, btnAlter, btnSave, btnCancel, btnPrint})
        buttons->addWidget(b);
    // the line tool stands on the same row, apart from the document's commands, so the form fits a small screen
    buttons->addSpacing(16);
    btnDelRes1 = Button(right, "删除行", "btnDelRes1");
    buttons->addWidget(btnDelRes1);
    btnImport = Button(right, "导入租赁数据", "btnImport");
    buttons->addWidget(btnImport);
    buttons->addStretch(1);
    rv->addLayout(buttons);
    // The captions must stand in the order of the lc column constants. DetailID is filled for a
    // line already stored and empty for a new one; RemoveRow depends on that difference.
    tlLeaseRes = NewGrid(right, "tlLeaseRes",
                         {{"DetailID", false},
                          {"ResID", false},
                          {"序号", true},
                          {"租赁单号", true},
                          {"租入日期", true},
                          {"材料编号", true},
                          {"名称", true},
                          {"规格", true},
                          {"单位", true},
                          {"计租方式", true},
                          {"数量", true},
                          {"天", true},
                          {"日租金", true},
                          {"金额", true}});
    tlLeaseRes->setOption(aoMultiSelect, true);
    tlLeaseRes->setShowFooter(true);
    tlLeaseRes->OnIsExistFooterCell = [](TdxTreeList *, int column, bool &exist) {
        exist = column == lcQty || column == lcTotal;
    };
    // The sum is taken over the rows each time the text is asked for, so no total has to be kept
    // up to date: rows of 1.5 and 2.25 give "3.750".
    tlLeaseRes->OnGetFooterCellText = [](TdxTreeList *grid, int column, QString &text) {
        double sum = 0;
        for (int i = 0; i < grid->count(); ++i)
            sum += grid->item(i)->number(column);
        text = Number3(sum);
    };
    // A sort carries the old sequence numbers along with their rows, so they are written again to
    // run from 1 downwards.
    tlLeaseRes->OnColumnSorted = [this](TdxTreeList *) { NumberRows(); };
    rv->addWidget(new TdxTreeListView(tlLeaseRes, right), 1);
    split->setStretchFactor(1, 3);

    using Right = TRentalSingleMan::TRight;
    // a command without its right is hidden, as the lease documents' are
    m_rights = std::make_unique<organisation::TRightsControlList>();
    // Searching, cancelling, deleting rows and importing have no entry here; the edit state alone
    // governs those buttons.
    m_rights->AddRight(Right::Group, QStringLiteral("材料租费单"), nullptr, QStringLiteral("-1"));
    m_rights->AddRight(Right::Add, QStringLiteral("新增"), btnNew, QStringLiteral("0"));
    m_rights->AddRight(Right::Alter, QStringLiteral("修改"), btnAlter, QStringLiteral("0"));
    m_rights->AddRight(Right::Save, QStringLiteral("保存"), btnSave, QStringLiteral("0"));
    m_rights->AddRight(Right::Delete, QStringLiteral("删除"), actDelete, QStringLiteral("0"));
    m_rights->AddRight(Right::Print, QStringLiteral("打印"), btnPrint, QStringLiteral("0"));
    m_rights->AddRight(Right::Export, QStringLiteral("导出Excel"), btnExcel, QStringLiteral("0"));

    connect(btnNew, &QPushButton::clicked, this, Guarded([this] { NewBill(); }));
    connect(btnAlter, &QPushButton::clicked, this, Guarded([this] { AlterBill(); }));
    connect(btnSave, &QPushButton::clicked, this, Guarded([this] { SaveBill(); }));
    connect(btnCancel, &QPushButton::clicked, this, Guarded([this] { CancelBill(); }));
    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { SearchLeaseLines(); }));
    connect(btnDelRes1, &QPushButton::clicked, this, Guarded([this] { DeleteLines(); }));
    connect(btnSupplier, &QPushButton::clicked, this, Guarded([this] { PickSupplier(); }));
    connect(btnHandled, &QPushButton::clicked, this, Guarded([this] { PickHandler(); }));
    connect(btnExcel, &QPushButton::clicked, this, Guarded([this] { ExportLines(); }));
    connect(btnPrint, &QPushButton::clicked, this, Guarded([this] { PrintBill(); }));
    connect(btnImport, &QPushButton::clicked, this, Guarded([this] { ImportSettledLines(); }));
    connect(actDelete, &QAction::triggered, this, Guarded([this] { DeleteBill(); }));
    connect(btnFindRec, &QPushButton::clicked, this, Guarded([this] { FindBills(); }));
    connect(edtRecInfo, &QLineEdit::returnPressed, this, Guarded([this] { FindBills(); }));
    // Moving to another bill during an edit asks first. Yes returns to the old row and saves; any
    // other answer gives up the edit and shows the new row.
    tlRecList->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *oldRow, TdxTreeListNode *newRow) {
        if (m_changing)
            return;
        GuardUi([&] {
            if (m_state != shell::esNone && oldRow && AskBox(rental_text::Editing) == mrYes) {
                // Without the flag, putting the focus back would call this handler again and
                // repeat the question. The focus returns before the save, so a refused save leaves
                // the list on the row where the edit began.
                m_changing = true;
                tlRecList->setFocusedNode(oldRow);
                m_changing = false;
                SaveBill();
                return;
            }
            // The state is reset before the bill is shown, because ShowBill sets the alter and
            // delete commands by m_state.
            SetEditStatus(shell::esNone);
            ShowBill(newRow);
        });
    };
    ClearHeader();
    SetEditStatus(shell::esNone);
}

// Both callbacks use this form, while the grids are child widgets that Qt destroys after this body
// and the form's own members are gone. Clearing them keeps a late change in a grid from calling
// into a half-destroyed form. The footer callbacks capture nothing and can stay.
TRentalSingleForm::~TRentalSingleForm()
{
    tlRecList->OnChangeNode = nullptr;
    tlLeaseRes->OnColumnSorted = nullptr;
}

// Null when there is no manager or it is of another class, hence the tests of Man() before its
// use.
TRentalSingleMan *TRentalSingleForm::Man() const
{
    return qobject_cast<TRentalSingleMan *>(Manager());
}

// The one place that turns an edit state into enabled and disabled controls. It leaves the shown
// bill and the grid alone, so callers clear or load those themselves.
void TRentalSingleForm::SetEditStatus(shell::TEditStatus state)
{
    m_state = state;
    const bool editing = state != shell::esNone;
    btnNew->setEnabled(!editing);
    btnAlter->setEnabled(!editing && tlRecList->count() > 0);
    btnSave->setEnabled(editing);
    btnCancel->setEnabled(editing);
    // Searching is for a new bill only, whereas the import button below works on an altered bill
    // as well.
    btnSearch->setEnabled(state == shell::esAdd);
    btnPrint->setEnabled(!editing);
    btnFindRec->setEnabled(!editing);
    for (QWidget *w : std::initializer_list<QWidget *>{edtOrgRecNo, edtName, edtHandled, mmoRemark, dtpBeginDate,
                                                       dtpEndDate, btnSupplier, btnHandled, btnDelRes1, btnImport})
        w->setEnabled(editing);
    // Whichever way an edit ends, its noted removals go with it; otherwise lines removed in an
    // abandoned edit would be carried into the next one. SaveBill gets here only after Save has
    // run.
    if (!editing && Man())
        Man()->DropPendingRemovals();
    EnableBillCommands();
}

// Also called from ShowBill, because the delete command depends on which bill is shown and that
// changes without a change of state. Alter goes by the list having rows; AlterBill itself checks
// that a bill is shown.
void TRentalSingleForm::EnableBillCommands()
{
    // a bill shown while browsing (also the first one saved, listed after the state was set)
    btnAlter->setEnabled(m_state == shell::esNone && tlRecList->count() > 0);
    actDelete->setEnabled(m_state == shell::esNone && !m_shownBillId.isEmpty());
}

// Resets the supplier's identifier along with its name, so that a new bill can't inherit the
// previous bill's supplier. The line grid and m_shownBillId are not touched.
void TRentalSingleForm::ClearHeader()
{
    for (QLineEdit *e : {edtRecNo, edtOrgRecNo, edtName, edtSupplier, edtHandled, edtAmountOwed, edtAmountPaid})
        e->clear();
    mmoRemark->clear();
    m_supplierId.clear();
    dtpBeginDate->setDate(QDate::currentDate());
    dtpEndDate->setDate(QDate::currentDate());
}

// Fills the list with the bills that match the search text, or with all of them when it is blank.
// No bill is shown from here: callers set the focus and call ShowBill afterwards.
void TRentalSingleForm::LoadBillList()
{
    tlRecList->beginUpdate();
    // Emptying and refilling the list can move its focus, which must not be taken for the clerk
    // choosing another bill.
    m_changing = true;
    tlRecList->clearNodes();
    const QString wanted = edtRecInfo->text().trimmed();
    if (Man())
        for (const TRentalBill &b : Man()->Bills()) {
            // The period is searched in the same form as it is listed, so typing a year and month
            // as six digits finds the periods that begin or end in that month.
            const QString period = b.beginDate.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-') +
                                   b.endDate.toString(QStringLiteral("yyyyMMdd"));
            // A bill stays when at least one of the five texts contains the search text. The
            // document name is searched although the list has no column for it.
            if (!wanted.isEmpty() && !b.recNo.contains(wanted, Qt::CaseInsensitive) &&
                !b.orgRecNo.contains(wanted, Qt::CaseInsensitive) && !b.recName.contains(wanted, Qt::CaseInsensitive) &&
                !b.supplier.contains(wanted, Qt::CaseInsensitive) && !period.contains(wanted))
                continue;
            TdxTreeListNode *row = tlRecList->add();
            row->setText(0, b.id);
            row->setText(1, b.recNo);
            row->setText(2, period);
            row->setText(3, b.supplier);
            row->setData(QVariant::fromValue(b.id));
        }
    m_changing = false;
    tlRecList->endUpdate();
}

// Starts the screen over: rights, empty form, list, first bill. An edit in progress is dropped
// without a question, and a search text still in its field goes on filtering the list.
void TRentalSingleForm::ReloadModule()
{
    if (Workspace() && Workspace()->LoggedInUser())
        m_rights->ApplyRightsAfresh(Workspace()->LoggedInUser()->Permission);
    ClearHeader();
    tlLeaseRes->clearNodes();
    m_shownBillId.clear();
    // Set directly because ShowBill below already reads it; the full SetEditStatus waits until the
    // list is filled, since the alter button depends on the row count.
    m_state = shell::esNone;
    if (Man())
        Man()->DropPendingRemovals();
    LoadBillList();
    if (tlRecList->count() > 0) {
        m_changing = true;
        tlRecList->setFocusedNode(tlRecList->item(0));
        m_changing = false;
        ShowBill(tlRecList->item(0));
    }
    SetEditStatus(shell::esNone);
}

// Empties the form first, so a null row, a missing manager or an id no longer among the bills
// leaves it blank with deletion disabled.
void TRentalSingleForm::ShowBill(TdxTreeListNode *row)
{
    ClearHeader();
    tlLeaseRes->clearNodes();
    m_shownBillId.clear();
    if (!row || !Man()) {
        EnableBillCommands();
        return;
    }
    const QString id = row->text(0);
    for (const TRentalBill &b : Man()->Bills())
        if (b.id == id) {
            m_shownBillId = b.id;
            // The stamp is kept as it was when the bill was shown and goes back to Man() with an
            // alteration or a deletion.
            m_shownStamp = b.stamp;
            edtRecNo->setText(b.recNo);
            edtOrgRecNo->setText(b.orgRecNo);
            edtName->setText(b.recName);
            edtSupplier->setText(b.supplier);
            m_supplierId = b.supplierId;
            edtHandled->setText(b.handled);
            dtpBeginDate->setDate(b.beginDate);
            dtpEndDate->setDate(b.endDate);
            mmoRemark->setPlainText(b.remark);
            // Lines are fetched by the bill's number, not by its id.
            ShowLines(Man()->Lines(b.recNo));
            EnableBillCommands();
            return;
        }
    EnableBillCommands();
}

void TRentalSingleForm::ShowLines(const std::vector<TRentalLine> &lines)
{
    tlLeaseRes->beginUpdate();
    tlLeaseRes->clearNodes();
    for (const TRentalLine &l : lines) {
        TdxTreeListNode *row = tlLeaseRes->add();
        row->setText(lcID, l.id);
        row->setText(lcResID, l.resId);
        row->setValue(lcSeq, row->index() + 1);
        row->setText(lcLeaseNo, l.leaseNo);
        // GridLines parses this text with the same format; changing it in one place only would
        // turn the dates into invalid ones at the save.
        row->setText(lcDate, l.inDate.toString(QStringLiteral("yyyy-MM-dd")));
        row->setText(lcResNo, l.resNo);
        row->setText(lcName, l.name);
        row->setText(lcSpec, l.spec);
        row->setText(lcUnt, l.unt);
        row->setText(lcKind, l.rentKind);
        row->setValue(lcQty, l.qty);
        row->setValue(lcDays, l.days);
        row->setValue(lcPrice, l.price);
        // A display value only: GridLines does not read it back, and the amount is worked out
        // again from the line wherever it is needed.
        row->setValue(lcTotal, l.Amount());
    }
    tlLeaseRes->endUpdate();
    toolkit::PrepareTreeList(tlLeaseRes, true);
}

// Numbers follow the present row order. They are not read back either: a save receives the lines
// in the order of the rows.
void TRentalSingleForm::NumberRows()
{
    for (int i = 0; i < tlLeaseRes->count(); ++i)
        tlLeaseRes->item(i)->setValue(lcSeq, i + 1);
}

// Starts an empty bill in the add state. Clearing m_shownBillId matters, since printing and
// deleting act on the bill it names.
void TRentalSingleForm::NewBill()
{
    if (!Man())
        return;
    SetEditStatus(shell::esAdd);
    ClearHeader();
    tlLeaseRes->clearNodes();
    m_shownBillId.clear();
    // The number is taken now, before anything is saved, so CancelBill has to give it back. It
    // also serves as the first proposal for the original number.
    const QString no = Man()->NewRecNo();
    edtRecNo->setText(no);
    edtOrgRecNo->setText(no);
    if (Workspace() && Workspace()->LoggedInUser())
        edtHandled->setText(Workspace()->LoggedInUser()->SysUserName);
}

// Needs a shown bill, because HeaderBill takes the id and stamp of an alteration from it.
void TRentalSingleForm::AlterBill()
{
    if (!m_shownBillId.isEmpty())
        SetEditStatus(shell::esAlter);
}

void TRentalSingleForm::CancelBill()
{
    // Must come first: the next lines reset the state that tells a new bill from an altered one
    // and empty the field holding the number.
    if (m_state == shell::esAdd && Man())
        Man()->ReleaseRecNo(edtRecNo->text().trimmed());
    SetEditStatus(shell::esNone);
    ClearHeader();
    tlLeaseRes->clearNodes();
    // NewBill leaves the list's focus where it was, so cancelling normally returns to the bill
    // seen before. With no focused row the first one is taken.
    TdxTreeListNode *row = tlRecList->focusedNode();
    if (!row && tlRecList->count() > 0) {
        row = tlRecList->item(0);
        m_changing = true;
        tlRecList->setFocusedNode(row);
        m_changing = false;
    }
    ShowBill(row);
}

// Reads the header from the widgets. An empty id and stamp mean a new bill; an alteration carries
// those of the shown bill. The texts are trimmed except for the remark, which keeps its spaces and
// line breaks.
TRentalBill TRentalSingleForm::HeaderBill() const
{
    TRentalBill b;
    b.id = m_state == shell::esAlter ? m_shownBillId : QString();
    b.stamp = m_state == shell::esAlter ? m_shownStamp : QVariant();
    b.recNo = edtRecNo->text().trimmed();
    b.orgRecNo = edtOrgRecNo->text().trimmed();
    b.recName = edtName->text().trimmed();
    b.supplier = edtSupplier->text().trimmed();
    b.supplierId = m_supplierId;
    b.handled = edtHandled->text().trimmed();
    b.beginDate = dtpBeginDate->date();
    b.endDate = dtpEndDate->date();
    b.remark = mmoRemark->toPlainText();
    return b;
}

// Turns the rows back into lines, one for each row and in row order, so that a line's index is
// also its row's index; SaveBill relies on this to mark flagged lines.
std::vector<TRentalLine> TRentalSingleForm::GridLines() const
{
    std::vector<TRentalLine> lines;
    for (int i = 0; i < tlLeaseRes->count(); ++i) {
        TdxTreeListNode *n = tlLeaseRes->item(i);
        TRentalLine l;
        l.id = n->text(lcID).trimmed();
        l.resId = n->text(lcResID).trimmed();
        l.leaseNo = n->text(lcLeaseNo).trimmed();
        l.inDate = QDate::fromString(n->text(lcDate), QStringLiteral("yyyy-MM-dd"));
        l.resNo = n->text(lcResNo).trimmed();
        l.name = n->text(lcName).trimmed();
        l.spec = n->text(lcSpec).trimmed();
        l.unt = n->text(lcUnt).trimmed();
        l.rentKind = n->text(lcKind).trimmed();
        l.qty = n->number(lcQty);
        l.days = n->number(lcDays);
        l.price = n->number(lcPrice);
        lines.push_back(std::move(l));
    }
    return lines;
}

// Returns true only when the bill was stored. On a refusal, a failure or a declined question the
// state and the grid stay as they are, so the clerk can go on editing.
bool TRentalSingleForm::SaveBill()
{
    if (!Man() || m_state == shell::esNone)
        return false;
    // For a new bill the id is still empty here, yet the list is searched for bill.id after the
    // save, so this code counts on Save to fill it in.
    TRentalBill bill = HeaderBill();
    std::vector<TRentalLine> lines = GridLines();
    using R = TRentalSingleMan::TSaveResult;
    // The first attempt passes false, so that Save can answer AskZeroLines instead of storing;
    // only after a yes is it repeated with true.
    R result = Man()->Save(bill, lines, false);
    const auto markFlagged = [&] {
        tlLeaseRes->clearSelection();
        for (int i : Man()->FlaggedLines())
            if (TdxTreeListNode *n = tlLeaseRes->item(i))
                n->setSelected(true);
    };
    if (result == R::AskZeroLines) {
        markFlagged();
        if (AskBox(rental_text::ZeroLines) != mrYes)
            return false;
        // The second attempt can be refused or fail as well, which is why those results are tested
        // after this block.
        result = Man()->Save(bill, lines, true);
    }
    if (result == R::Refused) {
        markFlagged();
        HintBox(Man()->LastError());
        return false;
    }
    if (result == R::Failed) {
        // the edit is kept: the clerk can try again or cancel
        if (AskBox(rental_text::SaveFailed) == mrYes)
            ExportLines();
        return false;
    }
    // The state changes before the list is reloaded and the bill shown, so both run as browsing
    // and leave altering and deleting enabled.
    SetEditStatus(shell::esNone);
    HintBox(rental_text::Saved);
    LoadBillList();
    const auto listed = [&] {
        for (int i = 0; i < tlRecList->count(); ++i)
            if (tlRecList->item(i)->text(0) == bill.id)
                return true;
        return false;
    };
    if (!listed()) {
        // a 查找单据 filter the saved bill does not match is dropped: the saved bill is shown
        edtRecInfo->clear();
        LoadBillList();
    }
    for (int i = 0; i < tlRecList->count(); ++i)
        if (tlRecList->item(i)->text(0) == bill.id) {
            // the saved bill at the top, focused
            TdxTreeListNode *row = tlRecList->item(i);
            // Moving the row and focusing it are the form's own doing and must not run the focus
            // handler, which would load a bill by itself.
            m_changing = true;
            if (i > 0)
                row->moveTo(tlRecList->item(0), TdxNodeAttachMode::Insert);
            tlRecList->setFocusedNode(row);
            m_changing = false;
            ShowBill(row);
        }
    return true;
}

// Fills a new bill from the settlement of the period. The supplier may be left blank here, unlike
// in ImportSettledLines.
void TRentalSingleForm::SearchLeaseLines()
{
    if (!Man() || m_state != shell::esAdd)
        return;
    btnSearch->setEnabled(false);
    FillFromSettlement(false);
    // Set from the state, not simply to true, so the button stays tied to adding a bill.
    btnSearch->setEnabled(m_state == shell::esAdd);
}

// Replaces all lines of the grid by the settled lines of the period. Callers make sure that Man()
// is not null and that a bill is being edited.
void TRentalSingleForm::FillFromSettlement(bool lessorRequired)
{
    const QString supplier = edtSupplier->text().trimmed();
    if (lessorRequired && supplier.isEmpty()) {
        HintBox(rental_text::NoSupplier);
        return;
    }
    // Only a reversed period is refused; equal dates pass as a period of one day.
    if (dtpEndDate->date() < dtpBeginDate->date()) {
        HintBox(rental_text::PeriodReversed);
        return;
    }
    // The settled lines are fetched before any row is removed, so an exception in the call leaves
    // the present lines in place. With a blank supplier name the identifier is passed as empty
    // too.
    const std::vector<TRentalLine> lines = Man()->SettledLines(dtpBeginDate->date(), dtpEndDate->date(),
                                                               supplier.isEmpty() ? QString() : m_supplierId, supplier);
    // the lines they replace: stored ones are deleted at the save
    while (tlLeaseRes->count() > 0)
        RemoveRow(tlLeaseRes->item(0));
    ShowLines(lines);
}

void TRentalSingleForm::DeleteLines()
{
    if (m_state == shell::esNone || !Man())
        return;
    // Works on a list of the selected rows, since the selection changes as rows go. With nothing
    // selected the focused row is deleted.
    QList<TdxTreeListNode *> rows = tlLeaseRes->selectedNodes();
    if (rows.isEmpty() && tlLeaseRes->focusedNode())
        rows << tlLeaseRes->focusedNode();
    // one row removed: the next row takes the focus, else the previous one
    TdxTreeListNode *next = nullptr;
    // The neighbour is chosen before the deletion, as the removed row can't be asked for its
    // siblings afterwards. When several rows go, no new focus is set.
    if (rows.size() == 1)
        next = rows.first()->nextSibling() ? rows.first()->nextSibling() : rows.first()->prevSibling();
    for (TdxTreeListNode *n : rows)
        RemoveRow(n);
    if (next) {
        tlLeaseRes->setFocusedNode(next);
        next->setSelected(true);
    }
    // Closes the gap in the numbers: removing row 2 of 4 leaves 1, 2, 3.
    NumberRows();
}

// A stored line is reported to Man() before the node is deleted, because its id is read from the
// node. A line without an id was never stored and simply leaves the grid. Man() must not be null
// here.
void TRentalSingleForm::RemoveRow(TdxTreeListNode *row)
{
    if (!row->text(lcID).trimmed().isEmpty())
        Man()->RemoveStoredLine(edtRecNo->text(), row->text(lcID));
    tlLeaseRes->deleteNode(row);
}

// Works on new and altered bills, and insists on a supplier, so it brings in the lines of one
// lessor.
void TRentalSingleForm::ImportSettledLines()
{
    if (m_state == shell::esNone || !Man())
        return;
    FillFromSettlement(true);
}

void TRentalSingleForm::DeleteBill()
{
    if (m_state != shell::esNone || m_shownBillId.isEmpty() || !Man())
        return;
    if (AskBox(rental_text::AskDelete) != mrYes)
        return;
    // Deletion gets only the id, number and stamp of the shown bill; the other fields keep their
    // defaults.
    TRentalBill bill;
    bill.id = m_shownBillId;
    bill.recNo = edtRecNo->text().trimmed();
    bill.stamp = m_shownStamp;
    if (!Man()->Delete(bill)) {
        HintBox(Man()->LastError());
        return;
    }
    HintBox(rental_text::Deleted);
    // The whole module is read again, so the first bill of the list is shown next, not the
    // neighbour of the deleted one.
    ReloadModule();
}

// Runs only while browsing, since showing a found bill would overwrite an edit. A blank search
// text brings back the full list.
void TRentalSingleForm::FindBills()
{
    if (m_state != shell::esNone)
        return;
    LoadBillList();
    TdxTreeListNode *first = tlRecList->count() > 0 ? tlRecList->item(0) : nullptr;
    if (first) {
        m_changing = true;
        tlRecList->setFocusedNode(first);
        m_changing = false;
    }
    // With no match the row is null and the form goes blank, so the header never shows a bill that
    // the list doesn't contain.
    ShowBill(first);
    SetEditStatus(shell::esNone);
}

void TRentalSingleForm::PickSupplier()
{
    QString id, name;
    if (Workspace() && Workspace()->PickSupplier(id, name)) {
        // Name and identifier are replaced together, and only after a successful pick; otherwise
        // both keep their old values.
        edtSupplier->setText(name);
        m_supplierId = id;
    }
}

// Keeps the name alone. The field can also be typed in, so there is no identifier that would have
// to match it.
void TRentalSingleForm::PickHandler()
{
    QString id, name;
    if (Workspace() && Workspace()->PickEmployee(id, name))
        edtHandled->setText(name);
}

// Prints what the form shows, and only while browsing, so unsaved changes don't reach the paper.
void TRentalSingleForm::PrintBill()
{
    if (m_shownBillId.isEmpty() || m_state != shell::esNone || !Workspace())
        return;
    // The line amounts are added up first and the sum goes through SettlementCents once, then
    // prints with two decimals, whereas the grid's footer shows three.
    double total = 0;
    for (const TRentalLine &l : GridLines())
        total += l.Amount();
    // The project may be null; its number and name are then printed as empty texts.
    const organisation::TProjectInfo *project = Man() ? Man()->Project() : nullptr;
    const QString variables = document::TDocModuleMan::PrintVariables(
        {{QStringLiteral("租费单号"), edtRecNo->text()},
         {QStringLiteral("原始单号"), edtOrgRecNo->text()},
         {QStringLiteral("单据名称"), edtName->text()},
         {QStringLiteral("供应商"), edtSupplier->text()},
         {QStringLiteral("经办人"), edtHandled->text()},
         {QStringLiteral("结算周期"), dtpBeginDate->date().toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-') +
                                          dtpEndDate->date().toString(QStringLiteral("yyyyMMdd"))},
         {QStringLiteral("备注"), mmoRemark->toPlainText()},
         {QStringLiteral("总金额"), QString::number(SettlementCents(total), 'f', 2)},
         {QStringLiteral("工程编号"), project ? project->ProNo : QString()},
         {QStringLiteral("工程名称"), project ? project->Name : QString()}});
    Workspace()->PrintReport(1321, variables, false, tlLeaseRes);
}

void TRentalSingleForm::ExportLines()
{
    toolkit::ExportGridToExcel(tlLeaseRes);
}

// Hands out a plain pointer; the form keeps ownership, so the list must not be used after the form
// is gone.
void TRentalSingleForm::CollectRights(QList<organisation::TRightsControlList *> &lists)
{
    lists << m_rights.get();
}

// Yes saves, and closing goes ahead only if that ended the edit: a refused or failed save keeps
// the form open. Any other answer cancels the edit, which also releases the number of a new bill.
bool TRentalSingleForm::CanCloseModule()
{
    if (m_state == shell::esNone)
        return true;
    if (AskBox(rental_text::Editing) == mrYes) {
        SaveBill();
        return m_state == shell::esNone;
    }
    CancelBill();
    return true;
}

} // namespace senvara::lease
