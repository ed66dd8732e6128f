/*
 * Shows stored documents in an upper grid and their lines in a lower one, and turns chosen lines
 * into material records for a callback. The Pick functions build the window, fill its pages
 * through LoadDocuments and then run it modally. Focusing a document row leads to LoadLines, which
 * queries the lines and works out what is still outstanding on them; a double-click leads to
 * HandLines. HandLines reads the records back from the grid cells without querying again, so the
 * column enums, the captions and the value lists of the rows must keep the same order. The grids
 * of a page share its TPage value as index.
 */
#include "lease/LeasePicker.h"

#include "DB/Engine/IntfDbOp.h"
#include "lease/LeaseGroupMan.h"
#include "lease/LeaseMan.h"
#include "lease/LeaseRent.h"
#include "lease/LeaseTables.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/ShellColours.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/GridSetup.h"

#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

using namespace senvara::platform;

namespace senvara::lease {

namespace {

// The line grids' columns.
enum TLeaseLineColumn {
    // These values are column positions: the captions in the constructor and the row built in
    // LoadLines follow the same order, and HandLines reads cells by them. A column added in one
    // place has to be added at the same position in the others.
    llDetailID,
    llResID,
    llSeq,
    llResNo,
    llName,
    llSpec,
    llUnit,
    llLibNo,
    llDays,
    llQuantity,
    llOutstanding,
    llDailyRent,
    llMonthlyRent,
    llAmount,
    llRepair,
    llCompensation,
    llBatchNo
};
// the first eight columns are those of the lease line grids
enum TBorrowLineColumn {
    // HandLines reads the material and depot cells of borrow rows through the ll names, so this
    // part must stay aligned with the enum above. From the quantity on the positions differ: it is
    // column 8 here and column 9 on a lease line.
    blDetailID,
    blResID,
    blSeq,
    blResNo,
    blName,
    blSpec,
    blUnit,
    blLibNo,
    blQuantity,
    blOutstanding,
    blHandled,
    blDate,
    blRemark,
    blBatchNo
};
// The document lists' columns of the lease pages.
enum TLeaseDocColumn {
    // The borrow list has its own, shorter set of columns, but it too keeps the document number in
    // second place, which lets LoadLines read ldRecNo on every page.
    ldState,
    ldRecNo,
    ldOrgRecNo,
    ldLeaseDate,
    ldBackDate,
    ldParty,
    ldHandled,
    ldCalcKind,
    ldPaid,
    ldUnpaid
};

// A null or unreadable date becomes empty text. HandLines parses the lease date back with the same
// yyyy-MM-dd pattern, so the two formats must change together.
QString Day(const QVariant &value)
{
    const QDateTime d = value.toDateTime();
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// Builds a read-only grid whose column indexes are the positions in captions; hidden and figures
// refer to those positions. Hidden columns still hold their values, which is how the material
// identifier and the batch travel with a row unseen.
TdxTreeList *MakeGrid(QObject *owner, const QStringList &captions, const QList<int> &hidden, const QList<int> &figures)
{
    auto *grid = new TdxTreeList(owner);
    for (int i = 0; i < captions.size(); ++i) {
        TdxTreeListColumn *c =
            grid->addColumn(captions[i], figures.contains(i) ? TdxColumnKind::Currency : TdxColumnKind::Text);
        c->setVisible(!hidden.contains(i));
        if (figures.contains(i)) {
            c->setDecimalPlaces(3);
            c->setDisplayFormat(QStringLiteral("0.000"));
        }
        c->setReadOnly(true);
    }
    // Shades every second row, starting with the second since the index counts from 0. A selected
    // cell keeps its own background so that the selection stays visible.
    grid->OnCustomDrawCell = [](TdxTreeList *, TdxTreeListNode *node, int, TdxCellStyle &style) {
        if (node && !style.selected && node->index() % 2 == 1)
            style.background = OddRowColor();
    };
    return grid;
}

} // namespace

// The database is held by reference and has to outlive the window. All three pages are built here
// but stay empty until LoadDocuments is called for them.
TLeaseListForm::TLeaseListForm(db::TIntfDbOp &db, const QString &proNo, TLeaseLinesPicked picked, QWidget *parent)
    : QDialog(parent), m_db(db), m_proNo(proNo), m_picked(std::move(picked))
{
    setObjectName(QStringLiteral("LeaseListForm"));
    auto *layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    layout->addWidget(m_pages);
    const QStringList leaseLines{QStringLiteral("DetailID"), QStringLiteral("ResID"),      QStringLiteral("序号"),
                                 QStringLiteral("材料编号"), QStringLiteral("材料名称"),   QStringLiteral("规格"),
                                 QStringLiteral("单位"),     QStringLiteral("仓库号"),     QStringLiteral("天数"),
                                 QStringLiteral("数量"),     QStringLiteral("未归还数量"), QStringLiteral("日租金"),
                                 QStringLiteral("月租金"),   QStringLiteral("金额"),       QStringLiteral("维修单价"),
                                 QStringLiteral("赔偿单价"), QStringLiteral("BatchNo")};
    // These columns are hidden from the user only: HandLines takes the material identifier and the
    // batch from them, so they cannot be dropped from the grid.
    const QList<int> leaseHidden{llDetailID, llResID, llBatchNo};
    const QList<int> leaseFigures{llQuantity, llOutstanding, llDailyRent, llMonthlyRent, llAmount};
    // Builds the captions shared by both lease lists, in the order of TLeaseDocColumn. The unpaid
    // column comes last because only the lease-in list has it; LoadDocuments appends its value
    // under the same condition.
    const auto docs = [](const char *date, const char *party, const char *paid, bool unpaid) {
        QStringList c{QStringLiteral("状态"),   QStringLiteral("单据编号"), QStringLiteral("原始单号"),
                      QString::fromUtf8(date),  QStringLiteral("归还日期"), QString::fromUtf8(party),
                      QStringLiteral("经办人"), QStringLiteral("计算方式"), QString::fromUtf8(paid)};
        if (unpaid)
            c << QStringLiteral("未付金额");
        return c;
    };
    m_docs[pgLeaseIn] = MakeGrid(this, docs("租入日期", "租赁单位", "已付金额", true), {}, {});
    m_docs[pgLeaseOut] = MakeGrid(this, docs("租赁日期", "往来单位", "押金", false), {}, {});
    m_docs[pgBorrow] = MakeGrid(this,
                                {QStringLiteral("状态"), QStringLiteral("单据编号"), QStringLiteral("原始单号"),
                                 QStringLiteral("编辑日期"), QStringLiteral("名称"), QStringLiteral("经办人")},
                                {}, {});
    m_lines[pgLeaseIn] = MakeGrid(this, leaseLines, leaseHidden, leaseFigures);
    m_lines[pgLeaseOut] = MakeGrid(this, leaseLines, leaseHidden, leaseFigures);
    m_lines[pgBorrow] = MakeGrid(this,
                                 {QStringLiteral("DetailID"), QStringLiteral("ResID"), QStringLiteral("序号"),
                                  QStringLiteral("材料编号"), QStringLiteral("材料名称"), QStringLiteral("规格"),
                                  QStringLiteral("单位"), QStringLiteral("仓库号"), QStringLiteral("数量"),
                                  QStringLiteral("未归还数量"), QStringLiteral("经手人"), QStringLiteral("日期"),
                                  QStringLiteral("备注"), QStringLiteral("BatchNo")},
                                 {blDetailID, blResID, blBatchNo}, {blQuantity, blOutstanding});
    const char *const names[3][2] = {
        {"tlRecList", "tlMatInfo"}, {"tlRecListOut", "tlMatInfoOut"}, {"tlMatBorrow", "tlMatBorrowDetail"}};
    const char *const captions[3] = {" 导入租赁单", " 导入租出单", " 导入材料借用单"};
    for (int p = pgLeaseIn; p <= pgBorrow; ++p) {
        // A constant per pass, captured by value in the handlers below, so each handler keeps its
        // own page after the loop has moved on.
        const TPage page = TPage(p);
        m_docs[p]->setObjectName(QString::fromLatin1(names[p][0]));
        m_lines[p]->setObjectName(QString::fromLatin1(names[p][1]));
        auto *split = new QSplitter(Qt::Vertical, m_pages);
        auto *docView = new TdxTreeListView(m_docs[p], split);
        docView->setToolTip(QStringLiteral("双击导入此单据的全部材料"));
        auto *lineView = new TdxTreeListView(m_lines[p], split);
        lineView->setToolTip(QStringLiteral("双击导入此材料"));
        split->addWidget(docView);
        split->addWidget(lineView);
        m_pages->addTab(split, QString::fromUtf8(captions[p]));
        // Moving the focus in the document list reloads the lines below it. LoadDocuments relies
        // on this handler when it focuses the first row.
        m_docs[p]->OnChangeNode = [this, page](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *node) {
            GuardUi([&] { LoadLines(page, node); });
        };
        m_docs[p]->OnDblClick = [this, page](TdxTreeList *) { GuardUi([&] { HandLines(page, false); }); };
        m_lines[p]->OnDblClick = [this, page](TdxTreeList *) { GuardUi([&] { HandLines(page, true); }); };
    }
    // the grids' headers and the splitters in the colour of the odd rows
    shell::RecolourControls(this);
    resize(900, 560);
}

// The page is switched by index, so the tabs must have been added in the order of TPage. Hiding
// the tab bar leaves the user no tab to change the page with.
void TLeaseListForm::ShowPage(TPage page, bool tabs)
{
    m_pages->setCurrentIndex(page);
    m_pages->tabBar()->setVisible(tabs);
}

// Replaces the page's document list with the project's documents, latest LASTDATE first and by
// number within the same date. The supplier arguments matter on the lease-in page alone, and only
// when the name is not blank: an identifier without a name does not narrow the list.
void TLeaseListForm::LoadDocuments(TPage page, const QString &supplierId, const QString &supplierName)
{
    TdxTreeList *list = m_docs[page];
    std::unique_ptr<TDataSet> ds;
    if (page == pgBorrow) {
        ds = m_db.OpenQuery(QStringLiteral("SELECT * FROM tbMatBorrow WHERE KIND=1 AND PRONO=? ORDER BY LASTDATE DESC, "
                                           "RECNO"),
                            {m_proNo});
    } else {
        QString sql = QStringLiteral("SELECT * FROM tbLease WHERE RECKIND=? AND PRONO=?");
        // The values bind to the placeholders by position, so the kind and the project must stand
        // first, ahead of anything the lessor condition adds.
        QVariantList params{page == pgLeaseIn ? int(lkLeaseIn) : int(lkLeaseOut), m_proNo};
        // the lessor's documents: its identifier where it has one, else its name (as a return's save holds them)
        if (page == pgLeaseIn && !supplierName.trimmed().isEmpty())
            sql += QStringLiteral(" AND ") + LessorCondition(QStringLiteral("SUPPLIERSID"),
                                                             QStringLiteral("SUPPLIERSNAME"), supplierId, supplierName,
                                                             params, TUnidentifiedLessor::WithoutIdentifier);
        ds = m_db.OpenQuery(sql + QStringLiteral(" ORDER BY LASTDATE DESC, RECNO"), params);
    }
    list->beginUpdate();
    list->clearNodes();
    // The loop start moves to the first row and tests for the end in one expression. Without a
    // data set the condition is false at once and the list simply stays empty.
    for (bool rows = ds && (ds->First(), !ds->Eof()); rows; ds->Next(), rows = !ds->Eof()) {
        const auto v = [&](const char *field) { return ds->Value(QLatin1String(field)); };
        const QString state = toolkit::AuditStatusName(v("AUDITSTATUS").toInt());
        if (page == pgBorrow) {
            list->add()->setValues({state, v("RECNO"), v("ORGRECNO"), Day(v("LASTDATE")), v("RECNAME"), v("HANDLED")});
            continue;
        }
        QVariantList row{state,
                         v("RECNO"),
                         v("ORGRECNO"),
                         Day(v("LEASEDATE")),
                         Day(v("BACKDATE")),
                         v("SUPPLIERSNAME"),
                         v("HANDLED"),
                         CalcKindName(v("CALCKIND").toInt()),
                         QString::number(v("PAIDMONEY").toDouble())};
        // What is still to be paid on a lease-in: a total of 1000 with 250 paid shows 750.000.
        if (page == pgLeaseIn)
            row << QString::number(v("TOTALMONEY").toDouble() - v("PAIDMONEY").toDouble(), 'f', 3);
        list->add()->setValues(row);
    }
    list->endUpdate();
    toolkit::PrepareTreeList(list, true);
    // With no document there is no row to focus and so nothing that would load lines; those of an
    // earlier load have to be cleared here.
    if (list->count() == 0) {
        m_lines[page]->clearNodes();
        return;
    }
    // the first document's lines, also when it was focused already
    if (list->focusedNode() == list->item(0))
        LoadLines(page, list->item(0));
    else
        list->setFocusedNode(list->item(0));
}

// Fills the lower grid with the lines of one document and spreads the returned or still borrowed
// quantities over them. Without a node or a document number it returns early and leaves the grid
// as it was.
void TLeaseListForm::LoadLines(TPage page, TdxTreeListNode *document)
{
    const QString number = document ? document->text(ldRecNo).trimmed() : QString();
    if (number.isEmpty())
        return;
    TdxTreeList *grid = m_lines[page];
    const bool borrow = page == pgBorrow;
    // a line whose material is no longer in the library is not offered
    auto ds = m_db.OpenQuery(QStringLiteral("SELECT A.*, B.RESNO, B.NAME, B.SPEC, B.UNT FROM ") +
                                 (borrow ? QStringLiteral("tbMatBorrowDetail") : QStringLiteral("tbLeaseDetail")) +
                                 QStringLiteral(" A JOIN tbResource B ON A.RESID=B.ID WHERE A.RECNO=? ORDER BY A.SEQ"),
                             {number});
    // what the document's returns gave back of each line (material, batch, depot), taken from its lines in their order
    QHash<QString, double> returned;
    if (!borrow)
        returned = TLeaseMan::ReturnedQuantities(m_db, page == pgLeaseIn ? lkLeaseInReturn : lkLeaseOutReturn, number);
    // a borrow's line is still out as far as the project's returns have not given its batch back (what is out of a
    // batch goes to the lines in their order)
    QHash<QString, double> out;
    if (borrow) {
        // The totals cover the whole project, not this document: kind 1 gives what was borrowed,
        // kind 2 what came back. The difference per key may fall below zero, which the clamp
        // further down turns into nothing outstanding.
        out = TLeaseGroupMan::ToolQuantities(m_db, m_proNo, 1);
        const QHash<QString, double> back = TLeaseGroupMan::ToolQuantities(m_db, m_proNo, 2);
        for (auto it = back.cbegin(); it != back.cend(); ++it)
            out[it.key()] -= it.value();
    }
    grid->beginUpdate();
    grid->clearNodes();
    int seq = 0;
    for (bool rows = ds && (ds->First(), !ds->Eof()); rows; ds->Next(), rows = !ds->Eof()) {
        const auto v = [&](const char *field) { return ds->Value(QLatin1String(field)); };
        // The sequence shown counts the rows actually listed from 1; the stored SEQ only decides
        // their order.
        ++seq;
        if (borrow) {
            const double quantity = v("QUANTITY").toDouble();
            // A reference into the hash, so that what this line takes is gone for later lines with
            // the same material, batch and depot. A key without an entry starts at 0.
            double &left =
                out[TLeaseMan::SourceLineKey(v("RESID").toString(), v("BATCHNO").toString(), v("LIBNO").toString())];
            // With 7 still out and two lines of 5 and 4 for the same key, the first shows 5 and
            // leaves 2, the second shows 2.
            const double outstanding = std::clamp(left, 0.0, quantity);
            left -= outstanding;
            grid->add()->setValues({v("ID"), v("RESID"), seq, v("RESNO"), v("NAME"), v("SPEC"), v("UNT"), v("LIBNO"),
                                    quantity, outstanding, v("HANDLED"), Day(v("EDITDATE")), v("REMARK"),
                                    v("BATCHNO")});
            continue;
        }
        const double quantity = v("QUANTITY").toDouble();
        double &back =
            returned[TLeaseMan::SourceLineKey(v("RESID").toString(), v("BATCHNO").toString(), v("LIBNO").toString())];
        // A line cannot take back more than it leased. With 12 returned against lines of 10 and 5,
        // the first takes 10 and has 0 outstanding, the second takes the remaining 2 and has 3
        // outstanding.
        const double given = std::min(quantity, back);
        back -= given;
        const double daily = v("DAILYRENT").toDouble(), monthly = v("MONTHLYRENT").toDouble();
        // A line with neither a daily nor a monthly rent gets an empty amount cell instead of a
        // computed figure.
        const bool rented = daily != 0 || monthly != 0;
        grid->add()->setValues(
            {v("ID"), v("RESID"), seq, v("RESNO"), v("NAME"), v("SPEC"), v("UNT"), v("LIBNO"), v("DAYS").toDouble(),
             quantity, quantity - given, daily, monthly,
             rented ? QVariant(LeaseAmount(v("DAYS").toDouble(), quantity, daily, monthly)) : QVariant(),
             v("REPAIR").toDouble(), v("COMPENSATION").toDouble(), v("BATCHNO")});
    }
    grid->endUpdate();
    toolkit::PrepareTreeList(grid, true);
}

// Builds one record per chosen row and passes them on in a single call. Nothing happens without a
// callback, with an empty grid, or when the focused line is asked for and none is focused. Rows
// with nothing outstanding are handed over too, with quantity 0.
void TLeaseListForm::HandLines(TPage page, bool focusedOnly)
{
    TdxTreeList *grid = m_lines[page];
    if (!m_picked || grid->count() == 0 || (focusedOnly && !grid->focusedNode()))
        return;
    TdxTreeListNode *document = m_docs[page]->focusedNode();
    QList<TdxTreeListNode *> rows;
    if (focusedOnly)
        rows << grid->focusedNode();
    else
        for (int i = 0; i < grid->count(); ++i)
            rows << grid->item(i);
    // Cell text that is empty or not a number counts as 0.
    const auto number = [](TdxTreeListNode *row, int column) {
        bool ok = false;
        const double v = row->text(column).trimmed().toDouble(&ok);
        return ok ? v : 0.0;
    };
    materials::TResRecArray records;
    for (TdxTreeListNode *row : rows) {
        materials::TResRec r;
        r.ID = row->text(llResID).trimmed();
        r.ResNo = row->text(llResNo).trimmed();
        r.Name = row->text(llName).trimmed();
        r.Spec = row->text(llSpec).trimmed();
        r.Unt = row->text(llUnit).trimmed();
        r.LibNo = row->text(llLibNo).trimmed();
        // The batch is the last column of both grids but at different positions, 13 for a borrow
        // and 16 for a lease; column 13 of a lease line is the amount.
        r.BatchNo = row->text(page == pgBorrow ? int(blBatchNo) : int(llBatchNo)).trimmed();
        if (page == pgBorrow) {
            // A borrow record gets no rents, prices, source number or date; those fields keep the
            // defaults of TResRec.
            r.Quantity = number(row, blOutstanding);
        } else {
            r.Quantity = number(row, llOutstanding);
            r.DayPrice = number(row, llDailyRent);
            r.MonthPrice = number(row, llMonthlyRent);
            r.RepairFee = number(row, llRepair);
            r.Compensation = number(row, llCompensation);
            if (document) {
                // The line grid does not carry the document's number, so it comes from the focused
                // document, the one whose lines the focus handler loaded.
                r.SourceNo = document->text(ldRecNo).trimmed();
                // An empty lease date parses to an invalid date and leaves InDate invalid.
                r.InDate =
                    QDate::fromString(document->text(ldLeaseDate).trimmed(), QStringLiteral("yyyy-MM-dd")).startOfDay();
            }
        }
        records << r;
    }
    m_picked(this, records);
}

namespace {

// The frame shared by the four entry points: fill loads and selects the pages before the window
// opens, and RunModal holds the call until it closes. True means that the window was shown, not
// that a line was picked; the callback may have run several times or never.
bool Pick(db::TIntfDbOp &db, const QString &proNo, const TLeaseLinesPicked &picked, const QString &caption,
          const std::function<void(TLeaseListForm &)> &fill)
{
    if (!picked || proNo.isEmpty())
        return false;
    TLeaseListForm form(db, proNo, picked);
    form.setWindowTitle(caption);
    fill(form);
    RunModal(form);
    return true;
}

} // namespace

// The lambda captures the supplier arguments by reference, which holds because Pick calls it
// before returning.
bool PickLeaseInLines(db::TIntfDbOp &db, const QString &proNo, const QString &supplierId, const QString &supplierName,
                      const TLeaseLinesPicked &picked)
{
    return Pick(db, proNo, picked, QStringLiteral("导入租入单"), [&](TLeaseListForm &f) {
        f.LoadDocuments(TLeaseListForm::pgLeaseIn, supplierId, supplierName);
        f.ShowPage(TLeaseListForm::pgLeaseIn, false);
    });
}

bool PickLeaseOutLines(db::TIntfDbOp &db, const QString &proNo, const TLeaseLinesPicked &picked)
{
    return Pick(db, proNo, picked, QStringLiteral("导入租出单"), [](TLeaseListForm &f) {
        f.LoadDocuments(TLeaseListForm::pgLeaseOut);
        f.ShowPage(TLeaseListForm::pgLeaseOut, false);
    });
}

// No supplier is passed, so the lease-in page lists the documents of every lessor. Both pages are
// loaded up front, since switching tabs loads nothing.
bool PickLeaseLines(db::TIntfDbOp &db, const QString &proNo, const TLeaseLinesPicked &picked)
{
    return Pick(db, proNo, picked, QStringLiteral("租赁单据"), [](TLeaseListForm &f) {
        f.LoadDocuments(TLeaseListForm::pgLeaseOut);
        f.LoadDocuments(TLeaseListForm::pgLeaseIn);
        f.ShowPage(TLeaseListForm::pgLeaseIn, true);
        // the tool-borrow page has nothing to offer here
        f.Pages()->setTabVisible(TLeaseListForm::pgBorrow, false);
    });
}

// The borrow query takes only documents of KIND 1, the same kind whose quantities LoadLines counts
// as borrowed.
bool PickBorrowLines(db::TIntfDbOp &db, const QString &proNo, const TLeaseLinesPicked &picked)
{
    return Pick(db, proNo, picked, QStringLiteral("工具借用单"), [](TLeaseListForm &f) {
        f.LoadDocuments(TLeaseListForm::pgBorrow);
        f.ShowPage(TLeaseListForm::pgBorrow, false);
    });
}

} // namespace senvara::lease
