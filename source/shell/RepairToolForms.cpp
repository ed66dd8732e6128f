/*
 * Builds two modal windows whose buttons list suspect records in grids and run repairs through the
 * window's manager. A click goes through a guarded wrapper to a handler, which asks the manager
 * for a result set and copies it into a grid; a repair first asks the user, runs under the
 * hourglass and then shows its report. The grids hold copied values, so a change in the database
 * shows only after the list is run again. For that the supplier window remembers its last document
 * lists as closures, the finance window a discrepancy kind and an orphan list. Deletes take their
 * key from the focused row.
 */
#include "shell/RepairToolForms.h"

#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/PanelColour.h"
#include "platform/core/UiGuard.h"
#include "platform/core/WindowPlacement.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/GridSetup.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>
#include <functional>
#include <iterator>

using namespace senvara::platform;
using namespace senvara::toolkit;

namespace senvara::shell {

namespace {

const QColor kPanelColour(213, 230, 250);

// A page: a row of commands above a grid.
struct TToolPage {
    // Plain pointers: Qt's parent links own the page, its layouts and the grid's view, so this
    // struct can be copied and dropped freely.
    QWidget *page = nullptr;
    QHBoxLayout *commands = nullptr;
    TdxTreeList *grid = nullptr;
};

// The command row goes in empty; the callers append buttons and close it with a stretch, which
// keeps them to the left.
TToolPage AddToolPage(QTabWidget *tabs, const QString &caption, const QString &gridName)
{
    TToolPage p;
    p.page = new QWidget(tabs);
    auto *layout = new QVBoxLayout(p.page);
    layout->setContentsMargins(4, 4, 4, 4);
    p.commands = new QHBoxLayout;
    layout->addLayout(p.commands);
    auto *view = new TdxTreeListView(p.page);
    view->setObjectName(gridName);
    p.grid = view->grid();
    p.grid->setObjectName(gridName);
    layout->addWidget(view, 1);
    tabs->addTab(p.page, caption);
    return p;
}

// The button starts without a parent and gets one from the row's layout: at once on a tool page,
// or later when the row itself is added to a page, as with the replace button.
QPushButton *AddCommand(QHBoxLayout *row, const QString &caption, const std::function<void()> &fn)
{
    auto *button = new QPushButton(caption);
    // Push buttons in a QDialog are auto-default; without this, Enter could press a command such
    // as a delete.
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, button, Guarded(fn));
    row->addWidget(button);
    return button;
}

// The focused row's value of a column (by name: the result set's field, in any case), empty without one.
QString FocusedValue(TdxTreeList *grid, const QString &name)
{
    // Columns are found by name but values are read by index, so the loop below turns the column
    // back into its index. Handlers treat an empty key as nothing to do.
    TdxTreeListNode *node = grid->focusedNode();
    TdxTreeListColumn *column = grid->columnByName(name);
    if (!node || !column)
        return QString();
    for (int c = 0; c < grid->columnCount(); ++c)
        if (grid->column(c) == column)
            return node->value(c).toString().trimmed();
    return QString();
}

// A repair runs under the hourglass; its questions and report come before and after.
TRepairReport Busy(const std::function<TRepairReport()> &repair)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor restores the cursor after the return value is built and also when the repair
    // throws. Override cursors stack in Qt, so each one set needs exactly one restore.
    struct TRestore {
        ~TRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    return repair();
}

// After a repair: the report, or nothing when the user was told of the failure already.
void TellReport(const TRepairReport &report)
{
    // A refusal wins over Ok, so a refused repair is never announced as finished.
    if (!report.Refusal.isEmpty())
        HintBox(report.Refusal);
    else if (report.Ok)
        HintBox(QStringLiteral("完成！\r\n") + report.Text());
}

} // namespace

// Each field name serves as both caption and column name, which is how FocusedValue later finds ID
// or 付款单号 in the grid. The rows are copied out during the call and the data set is not kept, so
// callers may pass the pointer of a temporary.
void ShowDataSetInGrid(TdxTreeList *grid, TDataSet *data)
{
    grid->beginUpdate();
    grid->clearColumns();
    if (data) {
        const QStringList names = data->FieldNames();
        for (const QString &name : names)
            grid->addColumn(name, TdxColumnKind::Text, name)->setReadOnly(true);
        for (data->First(); !data->Eof(); data->Next()) {
            TdxTreeListNode *node = grid->add();
            for (int c = 0; c < names.size(); ++c)
                node->setValue(c, data->Value(c));
        }
    }
    grid->endUpdate();
    // With a first row focused, commands that work on the focused row can be used without a click
    // in the grid.
    grid->setFocusedNode(grid->topNode());
    PrepareTreeList(grid, true);
}

// ---- suppliers ----------------------------------------------------------------------------------------------

TSuppDataToolForm::TSuppDataToolForm(db::TIntfDbOp &db, const QString &operatorName, QWidget *parent)
    : QDialog(parent), m_man(db, operatorName)
{
    setObjectName(QStringLiteral("SuppDataToolForm"));
    setWindowTitle(QStringLiteral("供应商数据处理"));
    auto *splitter = new QSplitter(Qt::Vertical, this);

    pgcDocuments = new QTabWidget(splitter);
    TToolPage inLib = AddToolPage(pgcDocuments, QStringLiteral("入库单"), QStringLiteral("InLibGrid"));
    InLibGrid = inLib.grid;
    AddCommand(inLib.commands, QStringLiteral("未关联供应商单据"), [this] { btnInLibUnlinkedClick(); });
    AddCommand(inLib.commands, QStringLiteral("同步供应商信息"), [this] { btnSynInLibClick(); });
    AddCommand(inLib.commands, QStringLiteral("未关联供应商名单"), [this] { btnInLibNamesClick(); });
    AddCommand(inLib.commands, QStringLiteral("导出Excel"), [this] { ExportGridToExcel(InLibGrid); });
    inLib.commands->addStretch(1);
    TToolPage pay = AddToolPage(pgcDocuments, QStringLiteral("付款单"), QStringLiteral("PayRecGrid"));
    PayRecGrid = pay.grid;
    AddCommand(pay.commands, QStringLiteral("未关联供应商单据"), [this] { btnPayUnlinkedClick(); });
    AddCommand(pay.commands, QStringLiteral("同步供应商信息"), [this] { btnSynPayRecClick(); });
    AddCommand(pay.commands, QStringLiteral("导出Excel"), [this] { ExportGridToExcel(PayRecGrid); });
    pay.commands->addStretch(1);

    pgcSuppliers = new QTabWidget(splitter);
    TToolPage dup = AddToolPage(pgcSuppliers, QStringLiteral("重复供应商处理"), QStringLiteral("SupplierGrid"));
    SupplierGrid = dup.grid;
    AddCommand(dup.commands, QStringLiteral("查询重复供应商"), [this] { btnSearchClick(); });
    AddCommand(dup.commands, QStringLiteral("导出Excel"), [this] { ExportGridToExcel(SupplierGrid); });
    AddCommand(dup.commands, QStringLiteral("删除"), [this] { btnDeleteClick(); });
    dup.commands->addStretch(1);
    // Built by hand instead of with AddToolPage, because this page holds a text box of old=new
    // lines and no grid.
    auto *rename = new QWidget(pgcSuppliers);
    auto *renameLayout = new QVBoxLayout(rename);
    renameLayout->addWidget(new QLabel(QStringLiteral("原名=更改名"), rename));
    meoSupplier = new QPlainTextEdit(rename);
    meoSupplier->setObjectName(QStringLiteral("meoSupplier"));
    renameLayout->addWidget(meoSupplier, 1);
    auto *replaceRow = new QHBoxLayout;
    replaceRow->addStretch(1);
    AddCommand(replaceRow, QStringLiteral("替换单据供应商"), [this] { btnReplaceClick(); });
    renameLayout->addLayout(replaceRow);
    pgcSuppliers->addTab(rename, QStringLiteral("供应商更名处理"));
    // The duplicates page was added first and would otherwise be the one shown on opening.
    pgcSuppliers->setCurrentWidget(rename);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    SetPanelColour(this, kPanelColour);
    PlaceOnMainWindow(this, 0.7, 0.75);
}

TSuppDataToolForm::~TSuppDataToolForm() = default;

void TSuppDataToolForm::btnInLibUnlinkedClick()
{
    // Stored before it is run, so a later relink repeats this same query; the closure asks the
    // manager afresh and holds no rows.
    m_inLibList = [this] { ShowDataSetInGrid(InLibGrid, m_man.ListUnlinkedInLibs().get()); };
    m_inLibList();
}

void TSuppDataToolForm::btnInLibNamesClick()
{
    // Shares its slot with the list of unlinked documents, since both fill the same grid: the one
    // asked for last is the one shown again.
    m_inLibList = [this] { ShowDataSetInGrid(InLibGrid, m_man.ListUnlinkedInLibNames().get()); };
    m_inLibList();
}

void TSuppDataToolForm::btnPayUnlinkedClick()
{
    m_payList = [this] { ShowDataSetInGrid(PayRecGrid, m_man.ListUnlinkedPayments().get()); };
    m_payList();
}

void TSuppDataToolForm::btnSynInLibClick()
{
    if (AskBox(QStringLiteral("是否按供应商档案同步入库单的供应商信息？")) == mrNo)
        return;
    TellReport(Busy([this] { return m_man.RelinkInLibs(); }));
    // The list is run again whatever the report says. The slot is empty until a list button has
    // been pressed, and calling an empty std::function throws.
    if (m_inLibList)
        m_inLibList();
}

void TSuppDataToolForm::btnSynPayRecClick()
{
    if (AskBox(QStringLiteral("是否按供应商档案同步付款单的供应商信息？")) == mrNo)
        return;
    TellReport(Busy([this] { return m_man.RelinkPayments(); }));
    // Only the payment grid is listed again; the stock-in grid has its own slot and its own
    // repair.
    if (m_payList)
        m_payList();
}

void TSuppDataToolForm::btnSearchClick()
{
    ShowDataSetInGrid(SupplierGrid, m_man.ListDuplicateSuppliers().get());
}

void TSuppDataToolForm::btnDeleteClick()
{
    const QString id = FocusedValue(SupplierGrid, QStringLiteral("ID"));
    if (id.isEmpty())
        return;
    const QString name = FocusedValue(SupplierGrid, QStringLiteral("供应商名称"));
    if (AskDestructive(QStringLiteral("是否删除供应商“%1”(%2)？").arg(name, id)) == mrNo)
        return;
    const TRepairReport report = Busy([&] { return m_man.DeleteDuplicateSupplier(id); });
    TellReport(report);
    // After a refusal or failure the grid keeps its rows and focus, so the user still sees the
    // supplier concerned.
    if (report.Ok)
        btnSearchClick();
}

void TSuppDataToolForm::btnReplaceClick()
{
    const QStringList lines = meoSupplier->toPlainText().split(QLatin1Char('\n'));
    bool any = false;
    // One line with text is enough to go on. The lines are then handed over unsplit, blank ones
    // included, so reading old=new is up to RenameSuppliers.
    for (const QString &line : lines)
        any = any || !line.trimmed().isEmpty();
    if (!any) {
        HintBox(QStringLiteral("请输入替换内容！"));
        return;
    }
    if (AskBox(QStringLiteral("是否把单据中的原供应商替换为更改后的供应商？")) == mrNo)
        return;
    TellReport(Busy([&] { return m_man.RenameSuppliers(lines); }));
}

void ShowSuppDataTool(db::TIntfDbOp &db, const QString &operatorName)
{
    // The form lives on the stack and its manager inside it, so both end when the modal run
    // returns; db must outlive that run.
    TSuppDataToolForm form(db, operatorName);
    RunModal(form);
}

// ---- finance ------------------------------------------------------------------------------------------------

TFinanceDataToolForm::TFinanceDataToolForm(db::TIntfDbOp &db, const QString &operatorName, QWidget *parent)
    : QDialog(parent), m_man(db, operatorName)
{
    setObjectName(QStringLiteral("FinanceDataToolForm"));
    setWindowTitle(QStringLiteral("财务数据处理"));
    auto *splitter = new QSplitter(Qt::Vertical, this);

    auto *upper = new QTabWidget(splitter);
    // In this window InLibGrid holds payment lines and SupplierGrid below holds the discrepancies,
    // so go by the page captions and not by the member names.
    TToolPage lines = AddToolPage(upper, QStringLiteral("付款明细"), QStringLiteral("InLibGrid"));
    InLibGrid = lines.grid;
    AddCommand(lines.commands, QStringLiteral("查询"), [this] { btnPayLinesClick(); });
    AddCommand(lines.commands, QStringLiteral("导出Excel"), [this] { ExportGridToExcel(InLibGrid); });
    lines.commands->addStretch(1);

    auto *lower = new QTabWidget(splitter);
    TToolPage amounts = AddToolPage(lower, QStringLiteral("入库单金额不等于明细金额"), QStringLiteral("SupplierGrid"));
    SupplierGrid = amounts.grid;
    // The three discrepancy buttons fill one grid through one handler; only the kind they pass
    // differs.
    AddCommand(amounts.commands, QStringLiteral("入库金额不等于明细"),
               [this] { btnInLibTotalClick(TFinanceRepairMan::dcLineTotal); });
    AddCommand(amounts.commands, QStringLiteral("入库金额不等于付款明细金额"),
               [this] { btnInLibTotalClick(TFinanceRepairMan::dcPayTotal); });
    AddCommand(amounts.commands, QStringLiteral("入库已付不等于付款已付"),
               [this] { btnInLibTotalClick(TFinanceRepairMan::dcPaidAmount); });
    AddCommand(amounts.commands, QStringLiteral("处理"), [this] { btnRecomputeClick(); });
    AddCommand(amounts.commands, QStringLiteral("导出Excel"), [this] { ExportGridToExcel(SupplierGrid); });
    amounts.commands->addStretch(1);
    TToolPage orphans = AddToolPage(lower, QStringLiteral("付款明细丢失"), QStringLiteral("PayGrid"));
    PayGrid = orphans.grid;
    AddCommand(orphans.commands, QStringLiteral("丢失明细"), [this] { btnLostLinesClick(); });
    AddCommand(orphans.commands, QStringLiteral("丢失表头"), [this] { btnLostHeaderClick(); });
    AddCommand(orphans.commands, QStringLiteral("导出Excel"), [this] { ExportGridToExcel(PayGrid); });
    btnDelHeader = AddCommand(orphans.commands, QStringLiteral("删除表头"), [this] { btnDelHeaderClick(); });
    btnDelLines = AddCommand(orphans.commands, QStringLiteral("删除明细"), [this] { btnDelLinesClick(); });
    orphans.commands->addStretch(1);
    // Each delete acts on its own list only.
    btnDelHeader->setEnabled(false);
    btnDelLines->setEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    SetPanelColour(this, kPanelColour);
    PlaceOnMainWindow(this, 0.75, 0.75);
}

TFinanceDataToolForm::~TFinanceDataToolForm() = default;

namespace {

// Field name first, caption second; the order here is the column order on screen. The field name
// stays the column's name, so INLIBNO can be looked up although the user sees 入库单号.
const char *const kDiscrepancyColumns[][2] = {
    {"ID", "ID"},
    {"NAME", "工程名称"},
    {"INLIBNO", "入库单号"},
    {"HANDLED", "经办人"},
    {"SUPPLIERSNAME", "供应商名称"},
    {"TOTALMONEY", "入库单据金额"},
    {"MXTOTAL", "入库明细金额"},
    {"PAYTOTAL", "付款明细金额"},
    {"PAIDRECV", "付款已付金额"},
    {"PAIDMONEY", "入库已付金额"},
};

} // namespace

void TFinanceDataToolForm::btnInLibTotalClick(TFinanceRepairMan::TDiscrepancy kind)
{
    // Remembered so that btnRecomputeClick can show the same kind of list again after its repair.
    m_discrepancy = kind;
    std::unique_ptr<TDataSet> data = m_man.ListDiscrepancies(kind);
    SupplierGrid->beginUpdate();
    SupplierGrid->clearColumns();
    for (const auto &column : kDiscrepancyColumns)
        SupplierGrid->addColumn(QString::fromUtf8(column[1]), TdxColumnKind::Text, QString::fromUtf8(column[0]))
            ->setReadOnly(true);
    if (data) {
        for (data->First(); !data->Eof(); data->Next()) {
            TdxTreeListNode *node = SupplierGrid->add();
            // Column c was added from entry c of the table, so one index serves both: c = 2 reads
            // INLIBNO into the 入库单号 column. Reading by name makes the field order of the query
            // irrelevant.
            for (int c = 0; c < int(std::size(kDiscrepancyColumns)); ++c)
                node->setValue(c, data->Value(QString::fromLatin1(kDiscrepancyColumns[c][0])));
        }
    }
    SupplierGrid->endUpdate();
    SupplierGrid->setFocusedNode(SupplierGrid->topNode());
    PrepareTreeList(SupplierGrid, true);
}

void TFinanceDataToolForm::btnPayLinesClick()
{
    // The number comes from the lower grid's focused row, so a discrepancy list has to be shown
    // first; without a row the upper grid stays as it is.
    const QString inLibNo = FocusedValue(SupplierGrid, QStringLiteral("INLIBNO"));
    if (inLibNo.isEmpty())
        return;
    ShowDataSetInGrid(InLibGrid, m_man.ListPaymentLines(inLibNo).get());
}

void TFinanceDataToolForm::btnRecomputeClick()
{
    if (AskBox(QStringLiteral("是否按付款明细重算所有入库单的已付金额？")) == mrNo)
        return;
    // The repair gets neither the focused row nor the kind shown; both matter only for the
    // display.
    TellReport(Busy([this] { return m_man.RecomputePaidAmounts(); }));
    // The cast gives back a kind stored by btnInLibTotalClick; -1 means no list was shown yet, and
    // then none is run.
    if (m_discrepancy >= 0)
        btnInLibTotalClick(TFinanceRepairMan::TDiscrepancy(m_discrepancy));
}

// The remembered list, the grid and the two delete buttons change together here. For olHeaders the
// header delete is enabled and the line delete disabled; for olLines it is the other way round.
void TFinanceDataToolForm::ShowOrphans(TOrphanList list)
{
    m_orphans = list;
    std::unique_ptr<TDataSet> data =
        list == olHeaders ? m_man.ListPaymentsWithoutLines() : m_man.ListLinesWithoutPayment();
    ShowDataSetInGrid(PayGrid, data.get());
    btnDelHeader->setEnabled(list == olHeaders);
    btnDelLines->setEnabled(list == olLines);
}

void TFinanceDataToolForm::btnLostLinesClick()
{
    // The caption names what is missing, the list what is left: where the lines are lost, the
    // headers are shown.
    ShowOrphans(olHeaders);
}

void TFinanceDataToolForm::btnLostHeaderClick()
{
    // The mirror case: the header is gone, so its remaining lines are shown.
    ShowOrphans(olLines);
}

void TFinanceDataToolForm::btnDelHeaderClick()
{
    const QString no = FocusedValue(PayGrid, QStringLiteral("付款单号"));
    // Both deletes read 付款单号 from the same grid, so the number alone does not tell a header from a
    // line; m_orphans does.
    if (m_orphans != olHeaders || no.isEmpty())
        return;
    if (AskDestructive(QStringLiteral("是否删除没有明细的付款单“%1”？").arg(no)) == mrNo)
        return;
    const TRepairReport report = Busy([&] { return m_man.DeletePaymentWithoutLines(no); });
    TellReport(report);
    // The deleted header drops out of the fresh list, and the focus returns to the first row.
    if (report.Ok)
        ShowOrphans(olHeaders);
}

void TFinanceDataToolForm::btnDelLinesClick()
{
    const QString no = FocusedValue(PayGrid, QStringLiteral("付款单号"));
    if (m_orphans != olLines || no.isEmpty())
        return;
    if (AskDestructive(QStringLiteral("是否删除付款单“%1”没有表头的付款明细？").arg(no)) == mrNo)
        return;
    // Only the payment number is passed, nothing that identifies the focused line, so the delete
    // works by payment and not by single line.
    const TRepairReport report = Busy([&] { return m_man.DeleteLinesWithoutPayment(no); });
    TellReport(report);
    if (report.Ok)
        ShowOrphans(olLines);
}

void ShowFinanceDataTool(db::TIntfDbOp &db, const QString &operatorName)
{
    TFinanceDataToolForm form(db, operatorName);
    RunModal(form);
}

} // namespace senvara::shell
