/*
 * Lists advances, stock-ins and returns with their totals, paid and open amounts, and opens the
 * document behind a row. The form's controls are gathered into a filter, one SQL statement turns
 * that into rows, and the rows stay in m_rows while the grid shows them. Each grid node stores its
 * index in m_rows, so a double-click can find its document; rows and nodes must therefore be
 * replaced together. Showing the form resets some of the search fields, but only a search loads a
 * list.
 */
#include "finance/SupplierPayRec.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/RightsControl.h"
#include "finance/FinanceGrids.h"
#include "finance/FinanceMan.h"
#include "finance/PayRecMan.h"
#include "finance/PayRecTables.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "settlement/SettlementQuery.h"
#include "shell/PaidAmounts.h"
#include "shell/ShellNumbers.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/GridRows.h"
#include "toolkit/GridSetup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace senvara::db;
using namespace senvara::platform;
using senvara::shell::PaidValueExpr;
using senvara::shell::TPaidGroup;

namespace senvara::finance {

namespace {

// Grid column indexes, counted from 0 in the order the constructor adds the columns: spTotal is 5,
// the sixth column. Moving or inserting a column means changing both places, since the footers and
// Search address cells by these numbers.
enum { spSeq, spRecNo, spKind, spCompany, spName, spTotal, spPaid, spUnpaid };

// Differences up to 1 count as settled, above 1 as open.
constexpr double kSettledWithin = 1;

} // namespace

// Builds one SELECT over a derived table that gives all document kinds the same columns, then adds
// a condition for each filter field in use. An empty list can mean an impossible period, a failed
// query or no match; the caller cannot tell these apart.
QList<TSupplierPayRecRow> QuerySupplierPayRec(TPayRecMan &man, const TSupplierPayRecFilter &filter)
{
    QList<TSupplierPayRecRow> out;
    TIntfDbOp &db = man.DbOp();
    if (filter.TimeOn && (!filter.From.isValid() || !filter.To.isValid() || filter.To < filter.From))
        return out;
    EnsurePayRecTables(db);
    // advances with what is left of them; stock-ins and returns (where the stock-in module's table is there) with
    // what their payment lines paid, a return's kept positive: the same expressions as the write-back
    QString source =
        QStringLiteral("SELECT Y.ID AS RECID,Y.PRONO,Y.PAYRECNO AS RECNO,'%1' AS RECKIND,'' AS RECNAME,"
                       "0 AS TOTALMONEY,%2 AS PAIDMONEY,Y.SUPPLIERID AS SUPPLIERSID,Y.PAYDATE AS EDITDATE "
                       "FROM tbPayRec Y WHERE Y.KIND=3")
            .arg(payrec_doc::Advance, PaidValueExpr(db, TPaidGroup::Advance, QStringLiteral("Y.PAYRECNO")));
    // Naming a missing table or column would make the whole statement fail, advances included, so
    // the stock-in half is added only after this check. UNION ALL pairs columns by position, so
    // both halves must keep the same column order. The advance half carries its own aliases
    // because it may stand alone.
    if (TableHasColumns(db, QStringLiteral("TBINLIB"),
                        {QStringLiteral("INLIBNO"), QStringLiteral("KIND"), QStringLiteral("INLIBNAME"),
                         QStringLiteral("TOTALMONEY"), QStringLiteral("SUPPLIERSID"), QStringLiteral("INLIBDATE")}))
        source = QStringLiteral("SELECT I.ID AS RECID,I.PRONO,I.INLIBNO AS RECNO,CASE WHEN I.KIND=1 THEN '%1' "
                                "ELSE '%2' END AS RECKIND,I.INLIBNAME AS RECNAME,COALESCE(I.TOTALMONEY,0) AS "
                                "TOTALMONEY,CASE WHEN I.KIND=1 THEN %3 ELSE %4 END AS PAIDMONEY,I.SUPPLIERSID,"
                                "I.INLIBDATE AS EDITDATE FROM tbInLib I WHERE I.KIND IN (1,2) UNION ALL ")
                     .arg(payrec_doc::StockIn, payrec_doc::Return,
                          PaidValueExpr(db, TPaidGroup::StockIn, QStringLiteral("I.INLIBNO")),
                          PaidValueExpr(db, TPaidGroup::Return, QStringLiteral("I.INLIBNO"))) +
                 source;
    // Wrapping the union as A lets the conditions below name computed columns such as RECKIND and
    // PAIDMONEY. The left join keeps documents whose supplier has no row in tbSuppliers, with an
    // empty company name.
    QString sql = QStringLiteral("SELECT A.*,B.COMPANYNAME FROM (") + source +
                  QStringLiteral(") A LEFT JOIN tbSuppliers B ON A.SUPPLIERSID=B.ID WHERE 1=1");
    // Values bind to the ? marks by position, so each condition must add its text and its value in
    // the same order. ScopeCondition is handed this list too and therefore comes after the other
    // conditions.
    QVariantList params;
    if (!filter.SupplierID.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND A.SUPPLIERSID=?");
        params << filter.SupplierID.trimmed();
    }
    if (!filter.RecKind.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND A.RECKIND=?");
        params << filter.RecKind.trimmed();
    }
    if (!filter.RecNo.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND ") + db.Dialect().ILikeExpr(QStringLiteral("A.RECNO"));
        params << TSqlDialect::LikePattern(filter.RecNo.trimmed());
    }
    if (filter.TimeOn) {
        // The end is the midnight after the last day, itself excluded, so any time on that day
        // still matches: 1 to 31 March runs from 1 March 00:00 up to, but not including, 1 April
        // 00:00.
        sql += QStringLiteral(" AND A.EDITDATE>=? AND A.EDITDATE<?");
        params << TIntfDbOp::DateTimeParam(QDateTime(filter.From, QTime(0, 0)))
               << TIntfDbOp::DateTimeParam(QDateTime(filter.To.addDays(1), QTime(0, 0)));
    }
    // The paying and receiving words lead to the same test. With a total of 1000, 400 paid leaves
    // 600 and is open; 999.5 paid leaves 0.5 and is settled. ABS makes an overpayment of 5 count
    // as open as well. A null paid amount counts as 0, and any other state text adds no condition.
    const QString state = filter.MoneyState.trimmed();
    if (state == payrec_state::Unpaid || state == payrec_state::Unreceived)
        sql += QStringLiteral(" AND ABS(A.TOTALMONEY-COALESCE(A.PAIDMONEY,0))>%1").arg(kSettledWithin);
    else if (state == payrec_state::Paid || state == payrec_state::Received)
        sql += QStringLiteral(" AND ABS(A.TOTALMONEY-COALESCE(A.PAIDMONEY,0))<%1").arg(kSettledWithin);
    sql += QStringLiteral(" AND ") + man.ScopeCondition(QStringLiteral("A.PRONO"), params);
    sql += QStringLiteral(" ORDER BY A.EDITDATE,A.RECNO");
    auto rows = db.OpenQuery(sql, params);
    if (!rows)
        return out;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        TSupplierPayRecRow r;
        r.RecordID = rows->Value(QStringLiteral("RECID")).toString().trimmed();
        r.ProNo = rows->Value(QStringLiteral("PRONO")).toString().trimmed();
        r.RecNo = rows->Value(QStringLiteral("RECNO")).toString().trimmed();
        // IsAdvance compares this text exactly, so trailing blanks from the database would turn an
        // advance into a document with an unpaid amount.
        r.RecKind = rows->Value(QStringLiteral("RECKIND")).toString().trimmed();
        r.RecName = rows->Value(QStringLiteral("RECNAME")).toString().trimmed();
        r.SupplierID = rows->Value(QStringLiteral("SUPPLIERSID")).toString().trimmed();
        r.CompanyName = rows->Value(QStringLiteral("COMPANYNAME")).toString().trimmed();
        r.EditDate = TSqlDialect::DateTimeFromValue(rows->Value(QStringLiteral("EDITDATE")));
        r.Total = rows->Value(QStringLiteral("TOTALMONEY")).toDouble();
        r.Paid = rows->Value(QStringLiteral("PAIDMONEY")).toDouble();
        out << r;
    }
    return out;
}

// ---- the form ----------------------------------------------------------------------------------------------------

TSupplierPayRecForm::TSupplierPayRecForm(TFinanceMan &hub, QWidget *parent) : QWidget(parent), m_hub(hub)
{
    setObjectName(QStringLiteral("SupplierPayRecForm"));
    setWindowTitle(QStringLiteral("往来对账查询"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlSearch"));
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, OddRowColor());
    panel->setPalette(pal);
    auto *g = new QGridLayout(panel);
    auto label = [&](const QString &text, int row, int column) {
        auto *l = new QLabel(text, panel);
        g->addWidget(l, row, column);
        return l;
    };
    label(QStringLiteral("往来单位："), 0, 0);
    edtSuppierName = new QLineEdit(panel);
    edtSuppierName->setObjectName(QStringLiteral("edtSuppierName"));
    btnSupplier = new QPushButton(QStringLiteral("..."), panel);
    btnSupplier->setObjectName(QStringLiteral("btnSupplier"));
    btnSupplier->setFixedWidth(28);
    auto *box = new QHBoxLayout;
    box->setSpacing(0);
    box->addWidget(edtSuppierName, 1);
    box->addWidget(btnSupplier);
    g->addLayout(box, 0, 1);
    label(QStringLiteral("单据类型："), 0, 2);
    cbbRecKind = new QComboBox(panel);
    cbbRecKind->setObjectName(QStringLiteral("cbbRecKind"));
    // The order matters: the item's index plus 1 is the kind passed to FillMoneyStates. The blank
    // item switches the kind condition off.
    cbbRecKind->addItems({payrec_doc::StockIn, payrec_doc::Return, payrec_doc::Advance, QString()});
    g->addWidget(cbbRecKind, 0, 3);
    label(QStringLiteral("付款状态："), 0, 4);
    cbbMoneyState = new QComboBox(panel);
    cbbMoneyState->setObjectName(QStringLiteral("cbbMoneyState"));
    g->addWidget(cbbMoneyState, 0, 5);
    label(QStringLiteral("单据编号："), 1, 0);
    edtRecNo = new QLineEdit(panel);
    edtRecNo->setObjectName(QStringLiteral("edtRecNo"));
    g->addWidget(edtRecNo, 1, 1);
    chkTime = new QCheckBox(QStringLiteral("按日期"), panel);
    chkTime->setObjectName(QStringLiteral("chkTime"));
    g->addWidget(chkTime, 1, 2);
    auto *period = new QHBoxLayout;
    lblBegin = new QLabel(QStringLiteral("起始日期："), panel);
    dtpBeginDate = settlement::NewDateBox(panel, "dtpBeginDate", QDate::currentDate().addMonths(-1));
    lblEnd = new QLabel(QStringLiteral("结束日期："), panel);
    dtpEndDate = settlement::NewDateBox(panel, "dtpEndDate", QDate::currentDate());
    period->addWidget(lblBegin);
    period->addWidget(dtpBeginDate, 1);
    period->addSpacing(12);
    period->addWidget(lblEnd);
    period->addWidget(dtpEndDate, 1);
    g->addLayout(period, 1, 3, 1, 3);
    btnSearch = new QPushButton(QStringLiteral("查询"), panel);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnExportExcel = new QPushButton(QStringLiteral("导出Excel"), panel);
    btnExportExcel->setObjectName(QStringLiteral("btnExportExcel"));
    g->addWidget(btnSearch, 0, 6);
    g->addWidget(btnExportExcel, 0, 7);
    for (int column : {1, 3, 5})
        g->setColumnStretch(column, 1);
    layout->addWidget(panel);

    m_view = new TdxTreeListView(this);
    m_view->setObjectName(QStringLiteral("tlPayRecList"));
    tlPayRecList = m_view->grid();
    tlPayRecList->setObjectName(QStringLiteral("tlPayRecList"));
    AddGridColumns(tlPayRecList, {{"序号", "colSeq"},
                                  {"单据编号", "colRecNo"},
                                  {"单据类型", "colRecKind"},
                                  {"往来单位", "colCompany"},
                                  {"单据名称", "colRecName"},
                                  {"应收款/应付款", "colTotal", 3},
                                  {"已收款/已付款", "colPaid", 3},
                                  {"未收款/未付款", "colUnpaid", 3}});
    SumColumnFooters(tlPayRecList, {spTotal, spPaid, spUnpaid});
    toolkit::PrepareTreeList(tlPayRecList, false);
    m_view->setToolTip(QStringLiteral("双击查看原单据"));
    layout->addWidget(m_view, 1);

    // textChanged fires for typing and for setText alike, so code that fills both must set the
    // text before the id. Filter takes the supplier from the id alone, not from the text.
    connect(edtSuppierName, &QLineEdit::textChanged, this, [this] { m_supplierId.clear(); });
    // Index 0 becomes kind 1 and index 1 becomes kind 2; the advance and blank items give 3 and 4,
    // which leave the previous states in the box.
    connect(cbbRecKind, &QComboBox::currentIndexChanged, this, [this](int index) { FillMoneyStates(index + 1); });
    connect(chkTime, &QCheckBox::toggled, this, [this] { ApplyTime(); });
    connect(btnSupplier, &QPushButton::clicked, this, Guarded([this] { btnSupplierClick(); }));
    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { btnSearchClick(); }));
    connect(btnExportExcel, &QPushButton::clicked, this, Guarded([this] { btnExportExcelClick(); }));
    tlPayRecList->OnDblClick = [this](TdxTreeList *) { GuardUi([this] { OpenFocused(); }); };
    FillMoneyStates(1);
    ApplyTime();
}

// Defaulted here because destroying m_rights needs the complete TRightsControlList, which the
// header only forward-declares.
TSupplierPayRecForm::~TSupplierPayRecForm() = default;

// Creates the list on first request and returns the same one afterwards. The form owns it, so the
// pointer must not outlive the form.
organisation::TRightsControlList *TSupplierPayRecForm::RightsList()
{
    if (!m_rights)
        m_rights = std::make_unique<organisation::TRightsControlList>();
    return m_rights.get();
}

// Spontaneous show events come from the window system, for instance when a minimised window is
// restored, and must not undo the user's choices. When the program shows the form, kind, state and
// period switch return to their defaults, while supplier, number, dates and listed rows stay.
void TSupplierPayRecForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    cbbRecKind->setCurrentIndex(0);
    chkTime->setChecked(false);
    // Setting a control to the value it already has emits no signal, so both steps are run
    // directly. FillMoneyStates also puts the state back to its first item when the kind had not
    // changed.
    ApplyTime();
    FillMoneyStates(1);
}

// Refilling selects the first item, the open state, because an emptied combo box takes index 0
// when items arrive. A state picked earlier is lost.
void TSupplierPayRecForm::FillMoneyStates(int kind)
{
    QStringList states;
    if (kind == 1)
        states = {payrec_state::Unpaid, payrec_state::Paid, QString()};
    else if (kind == 2)
        states = {payrec_state::Unreceived, payrec_state::Received, QString()};
    else
        return;
    cbbMoneyState->clear();
    cbbMoneyState->addItems(states);
}

void TSupplierPayRecForm::ApplyTime()
{
    const bool on = chkTime->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{lblBegin, lblEnd, dtpBeginDate, dtpEndDate})
        w->setEnabled(on);
}

// Reads the controls as they stand now, which may differ from the filter behind the rows in the
// grid. The dates are copied even with the period off; the query then ignores them.
TSupplierPayRecFilter TSupplierPayRecForm::Filter() const
{
    TSupplierPayRecFilter f;
    f.SupplierID = m_supplierId;
    f.RecKind = cbbRecKind->currentText().trimmed();
    f.RecNo = edtRecNo->text().trimmed();
    f.TimeOn = chkTime->isChecked();
    f.From = dtpBeginDate->date();
    f.To = dtpEndDate->date();
    f.MoneyState = cbbMoneyState->currentText().trimmed();
    return f;
}

void TSupplierPayRecForm::btnSupplierClick()
{
    PickSupplierInto(m_hub, edtSuppierName, m_supplierId);
}

void TSupplierPayRecForm::btnSearchClick()
{
    const TBusyCommand busy(btnSearch);
    Search();
}

void TSupplierPayRecForm::Search()
{
    TPayRecMan *man = m_hub.PayRecMan();
    // Without a payment manager the list is emptied, so no rows of an earlier search remain.
    m_rows = man ? QuerySupplierPayRec(*man, Filter()) : QList<TSupplierPayRecRow>();
    tlPayRecList->beginUpdate();
    tlPayRecList->clearNodes();
    for (int i = 0; i < m_rows.size(); ++i) {
        const TSupplierPayRecRow &r = m_rows.at(i);
        TdxTreeListNode *node = tlPayRecList->add();
        node->setData(i); // the row of the result, whatever the grid's order
        node->setText(spRecNo, r.RecNo);
        node->setText(spKind, r.RecKind);
        node->setText(spCompany, r.CompanyName);
        node->setText(spName, r.RecName);
        node->setValue(spTotal, r.Total);
        node->setValue(spPaid, r.Paid);
        node->setValue(spUnpaid, r.Unpaid());
    }
    toolkit::NumberRows(spSeq, tlPayRecList);
    tlPayRecList->endUpdate();
}

// Takes the document from m_rows, not from the cell texts. Stock-ins and returns go to the payment
// manager by document number alone. For an advance the editor is tried first; if there is none,
// the record is not found or the editor does not open, the hub is asked to locate the document.
void TSupplierPayRecForm::OpenFocused()
{
    TdxTreeListNode *node = tlPayRecList->focusedNode();
    TPayRecMan *man = m_hub.PayRecMan();
    if (!node || !man)
        return;
    bool ok = false;
    // Without the ok check, node data that is no number would read as 0 and open the first row.
    const int index = node->data().toInt(&ok);
    if (!ok || index < 0 || index >= m_rows.size())
        return;
    const TSupplierPayRecRow &row = m_rows.at(index);
    if (!row.IsAdvance()) {
        TPayLine line;
        line.RelationNo = row.RecNo;
        man->OpenSourceDocument(line);
        return;
    }
    // an advance opens in its editor, or is shown in the payment list where that editor is not part of the build
    if (PayEditor(prkAdvance)) {
        if (TPayRec *record = man->FindDocument(row.RecNo); record && man->OpenEditor(prkAdvance, 0, record))
            return;
    }
    m_hub.LocateDocument(int(shell::TDocumentKind::FinanceFirst), row.RecordID, row.RecNo);
}

void TSupplierPayRecForm::btnExportExcelClick()
{
    toolkit::ExportGridToExcel(tlPayRecList);
}

// The factory builds the form without a parent, so whoever receives it has to place it or delete
// it.
void RegisterSupplierPayRecForm()
{
    RegisterFinanceForm(finance_tab::SupplierPayRec,
                        [](TFinanceMan &hub) -> QWidget * { return new TSupplierPayRecForm(hub); });
}

} // namespace senvara::finance
