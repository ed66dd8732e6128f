/*
 * Builds the search header of the supplier books pages and reads the material lines listed on
 * them. BuildBooksHeader lays out the boxes, TBooksHeader::Read turns them into a query, and
 * ListRequest joins that query with a row's key, a mode and a jump number. LoadMaterialLines makes
 * one SQL statement of the request through TBooksSql, and ShowMaterials puts the rows into a grid
 * set up by AddMaterialColumns. Mode 1 lists one document by its number, mode 2 sums a party's
 * materials, and other modes list a party's document lines. Values are bound by position, so
 * clauses and values must be added in step.
 */
#include "finance/BooksKit.h"

#include "finance/FinanceGrids.h"
#include "finance/FinanceMan.h"
#include "finance/PayRecMan.h"
#include "finance/SupplierBooksMan.h"
#include "platform/core/PanelColour.h"
#include "platform/core/UiGuard.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeListView.h"
#include "settlement/SettlementQuery.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace senvara::db;
using namespace senvara::platform;

namespace senvara::finance::books {

namespace {

// Column positions of the material grid, used to fill it, to sum its footers and to bind the
// withheld figures. They must match the caption list in AddMaterialColumns entry for entry; a
// column inserted in one of the two alone puts the later values under wrong captions.
enum {
    mcSeq,
    mcResNo,
    mcName,
    mcSpec,
    mcUnit,
    mcType,
    mcBrand,
    mcPrice,
    mcQuantity,
    mcTotal,
    mcDocNo,
    mcDocKind,
    mcRemark
};

// The returned layout has no parent yet, so the caller must add it to a layout of the panel, as
// BuildBooksHeader does. The edit and the button belong to the panel and come back through the
// reference arguments.
QHBoxLayout *PickerBox(QWidget *panel, QLineEdit *&edit, QPushButton *&button, const char *editName,
                       const char *buttonName)
{
    edit = new QLineEdit(panel);
    edit->setObjectName(QString::fromLatin1(editName));
    button = new QPushButton(QStringLiteral("..."), panel);
    button->setObjectName(QString::fromLatin1(buttonName));
    button->setFixedWidth(28);
    auto *box = new QHBoxLayout;
    box->setSpacing(0);
    box->addWidget(edit, 1);
    box->addWidget(button);
    return box;
}

} // namespace

// Copies pointers and creates nothing, so the header must have been built before. The party box
// and its button are not copied; they stay reachable through the header.
void TBooksHeaderFields::TakeHeaderFields(const TBooksHeader &header)
{
    edtProNO = header.projectBox;
    btnProNo = header.projectButton;
    ckbPro = header.perProject;
    chkTime = header.dated;
    dtpBeginDate = header.begin;
    dtpEndDate = header.end;
    btnSearch = header.search;
    btnExportExcel = header.exportExcel;
}

// The parent owns the panel and the panel owns the widgets, so the returned pointers are valid no
// longer than the panel lives. The party box and button take their object names from the caller;
// the other named widgets have fixed ones.
TBooksHeader BuildBooksHeader(QWidget *parent, const QString &partyCaption, const char *partyBoxName,
                              const char *partyButtonName)
{
    TBooksHeader h;
    h.panel = new QWidget(parent);
    h.panel->setObjectName(QStringLiteral("pnlSearch"));
    SetPanelColour(h.panel, OddRowColor());
    auto *g = new QGridLayout(h.panel);
    g->addWidget(new QLabel(partyCaption + QStringLiteral("："), h.panel), 0, 0);
    g->addLayout(PickerBox(h.panel, h.partyBox, h.partyButton, partyBoxName, partyButtonName), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("所属工程："), h.panel), 0, 2);
    g->addLayout(PickerBox(h.panel, h.projectBox, h.projectButton, "edtProNO", "btnProNo"), 0, 3);
    h.perProject = new QCheckBox(QStringLiteral("区分工程汇总"), h.panel);
    h.perProject->setObjectName(QStringLiteral("ckbPro"));
    g->addWidget(h.perProject, 0, 4);
    h.dated = new QCheckBox(QStringLiteral("按时间"), h.panel);
    h.dated->setObjectName(QStringLiteral("chkTime"));
    g->addWidget(h.dated, 1, 0);
    auto *period = new QHBoxLayout;
    // Both ends start at today, so ticking 按时间 without touching the dates asks for the current day
    // alone.
    h.begin = settlement::NewDateBox(h.panel, "dtpBeginDate", QDate::currentDate());
    h.end = settlement::NewDateBox(h.panel, "dtpEndDate", QDate::currentDate());
    period->addWidget(h.begin, 1);
    period->addWidget(new QLabel(QStringLiteral("至"), h.panel));
    period->addWidget(h.end, 1);
    g->addLayout(period, 1, 1);
    h.search = new QPushButton(QStringLiteral("查询"), h.panel);
    h.search->setObjectName(QStringLiteral("btnSearch"));
    h.exportExcel = new QPushButton(QStringLiteral("导出Excel"), h.panel);
    h.exportExcel->setObjectName(QStringLiteral("btnExportExcel"));
    auto *commands = new QHBoxLayout;
    commands->addWidget(h.search);
    commands->addWidget(h.exportExcel);
    commands->addStretch(1);
    g->addLayout(commands, 1, 3, 1, 2);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    return h;
}

// Equal dates pass and mean a single day; with 按时间 unticked the dates are not compared. Read does
// not repeat this check, so a caller that wants a reversed period refused must call this first.
void TBooksHeader::CheckPeriod() const
{
    if (dated->isChecked() && end->date() < begin->date())
        RaiseError(QStringLiteral("开始日期不能大于结束日期！"));
}

// Without a TPayRecMan the result is a default query, not an error.
TSupplierBooksQuery TBooksHeader::Read(TFinanceMan &hub, const QString &partyId, const QString &proNo) const
{
    TPayRecMan *man = hub.PayRecMan();
    if (!man)
        return {};
    // The dates go along even when 按时间 is unticked; AddPeriod looks at the Dated flag before it
    // uses them.
    return SupplierBooksQuery(*man, partyId, proNo, dated->isChecked(), begin->date(), end->date(),
                              perProject->isChecked());
}

// The command row comes back empty, above the grid; Command and DateBox fill it from left to right
// in the order of their calls.
QWidget *AddListPage(QTabWidget *pages, const QString &caption, const char *gridName, TdxTreeListView *&view,
                     QHBoxLayout *&commands)
{
    auto *tab = new QWidget(pages);
    auto *v = new QVBoxLayout(tab);
    v->setContentsMargins(2, 2, 2, 2);
    commands = new QHBoxLayout;
    v->addLayout(commands);
    view = new TdxTreeListView(tab);
    view->setObjectName(QLatin1String(gridName));
    // The view and its inner grid share one object name, so a lookup by name must also give the
    // type.
    view->grid()->setObjectName(QLatin1String(gridName));
    v->addWidget(view, 1);
    pages->addTab(tab, caption);
    return tab;
}

// Bundles the values unchecked; CanName decides at load time whether they are enough for the mode.
TBooksListRequest ListRequest(const TSupplierBooksQuery &query, const std::optional<TSupplierBooksKey> &key, int mode,
                              const QString &jumpNo, bool dateBox)
{
    TBooksListRequest r;
    r.Query = query;
    r.Key = key;
    r.Mode = mode;
    r.JumpNo = jumpNo;
    r.DateBox = dateBox;
    return r;
}

// The values must stand in the order of the clause's question marks. The clause itself goes into
// the SQL as it is, so user input belongs in the values.
void TBooksSql::Add(const QString &clause, const QVariantList &values)
{
    text += clause;
    params += values;
}

// Asks for as many marks as there are values: three project numbers give three marks and three
// parameters. The list should not be empty; AddRowProject tests for that before it calls.
void TBooksSql::AddIn(const QString &column, const QStringList &values)
{
    text +=
        QStringLiteral(" AND ") + column + QStringLiteral(" IN (") + BindMarks(int(values.size())) + QLatin1Char(')');
    for (const QString &v : values)
        params << v;
}

// The field is chosen by a member pointer, so one helper serves both SupplierID and ProNo. A
// missing key and a blank field both give empty text, which the callers treat as not named.
QString KeyText(const std::optional<TSupplierBooksKey> &key, QString TSupplierBooksKey::*field)
{
    return key ? ((*key).*field).trimmed() : QString();
}

// ScopeCondition is handed sql.params along with the column, so this must be called where its text
// belongs in the statement, after the values of the earlier clauses are in.
void AddUserScope(TPayRecMan &man, TBooksSql &sql, const QString &column)
{
    sql.text += QStringLiteral(" AND ") + man.ScopeCondition(column, sql.params);
}

// The row's own project wins: with ProNo P1 and a scope of P1 and P2, just P1 is read. Without one
// the query's scope applies, and if that is empty too, 1=0 makes the list empty instead of opening
// it to all projects.
void AddRowProject(TPayRecMan &man, TBooksSql &sql, const TBooksListRequest &request, const QString &column)
{
    const QString proNo = KeyText(request.Key, &TSupplierBooksKey::ProNo);
    if (!proNo.isEmpty())
        sql.Add(QStringLiteral(" AND ") + column + QStringLiteral("=?"), {proNo});
    else if (!request.Query.Scope.isEmpty())
        sql.AddIn(column, request.Query.Scope);
    else
        sql.Add(QStringLiteral(" AND 1=0"));
    // Added in all three cases, so a project named by the row or the query cannot widen the user's
    // own scope.
    AddUserScope(man, sql, column);
}

// Adds nothing unless the list's date box and the query's period are both on and both ends are
// valid.
void AddPeriod(TBooksSql &sql, const TBooksListRequest &request, const QString &column)
{
    const TSupplierBooksQuery &q = request.Query;
    if (!request.DateBox || !q.Dated || !q.Begin.isValid() || !q.End.isValid())
        return;
    // The upper bound is the start of the day after the end, excluded, so the last day counts in
    // full whatever its time part: March 1 to March 31 becomes >= March 1 00:00 and < April 1
    // 00:00.
    sql.Add(QStringLiteral(" AND ") + column + QStringLiteral(">=? AND ") + column + QStringLiteral("<?"),
            {TIntfDbOp::DateTimeParam(q.Begin.date().startOfDay()),
             TIntfDbOp::DateTimeParam(q.End.date().addDays(1).startOfDay())});
}

// Tells whether the request names something to list. Mode 0 needs a supplier; the other modes need
// the jump number if jumpNeedsNumber is set, otherwise a supplier as well.
bool CanName(const TBooksListRequest &request, bool jumpNeedsNumber)
{
    if (request.Mode == 0)
        return !KeyText(request.Key, &TSupplierBooksKey::SupplierID).isEmpty();
    if (jumpNeedsNumber)
        return !request.JumpNo.trimmed().isEmpty();
    return !KeyText(request.Key, &TSupplierBooksKey::SupplierID).isEmpty();
}

// A database that cannot describe its schema is taken to have the table, so the query is tried
// rather than skipped.
bool HasTable(TIntfDbOp &db, const QString &table)
{
    return !db.CanDescribeSchema() || db.TableExists(table);
}

QString Text(TDataSet &ds, const char *column)
{
    return ds.Value(QLatin1String(column)).toString().trimmed();
}

// A null or non-numeric value reads as 0.
double Number(TDataSet &ds, const char *column)
{
    return ds.Value(QLatin1String(column)).toDouble();
}

QDateTime Moment(TDataSet &ds, const char *column)
{
    return TSqlDialect::DateTimeFromValue(ds.Value(QLatin1String(column)));
}

QString Day(const QDateTime &t)
{
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// Returns an empty list, without running a query, when the request names nothing or one of the two
// tables is absent. The source supplies table and column names, spliced into the SQL as text; the
// supplier, number, projects and dates are bound.
QList<TBooksMaterialRow> LoadMaterialLines(TPayRecMan &man, const TBooksListRequest &request,
                                           const TBooksLineSource &source)
{
    TIntfDbOp &db = man.DbOp();
    if (!CanName(request, request.Mode == 1) || !HasTable(db, source.header) || !HasTable(db, source.lines))
        return {};
    const QString material = QStringLiteral("C.RESNO,C.NAME,C.SPEC,C.UNT,C.RESTYPE");
    // Header and lines are joined on the document number, whose column has the same name in both
    // tables.
    const QString join =
        QStringLiteral(" FROM %1 A JOIN %2 B ON A.%3=B.%3").arg(source.header, source.lines, source.docNo);
    const QString amount =
        source.lineFactor.isEmpty()
            ? QStringLiteral("B.PRICE*B.QUANTITY")
            : QStringLiteral("CASE A.KIND WHEN 2 THEN B.PRICE*B.QUANTITY*%1 ELSE B.PRICE*B.QUANTITY END")
                  .arg(source.lineFactor);
    const QString party = QStringLiteral(" AND A.%1=?").arg(source.party);
    TBooksSql sql;
    // Suppose a material's own price is 10, with 5 received and 2 returned at 12: quantity is 3,
    // total 60-24=36 and price (50-20)/3=10. Total therefore need not equal price times quantity.
    // A net quantity of 0 gives price 0 and avoids dividing by it.
    if (request.Mode == 2) {
        // one row a material: returns count negative, the price the material's own weighted by the net quantity
        sql.Add(QStringLiteral("SELECT X.RESID,SUM(X.QUANTITY) AS QUANTITY,SUM(X.TOTAL) AS TOTAL,CASE WHEN "
                               "SUM(X.QUANTITY)<>0 THEN SUM(C.PRICE*X.QUANTITY)/SUM(X.QUANTITY) ELSE 0 END AS "
                               "PRICE,") +
                    material +
                    QStringLiteral(" FROM (SELECT B.RESID,CASE A.KIND WHEN 1 THEN B.QUANTITY ELSE -B.QUANTITY END AS "
                                   "QUANTITY,CASE A.KIND WHEN 1 THEN %1 ELSE -(%1) END AS TOTAL")
                        .arg(amount) +
                    join + QStringLiteral(" WHERE A.KIND IN (1,2)") + party,
                {KeyText(request.Key, &TSupplierBooksKey::SupplierID)});
        // Must come before the subselect is closed, since alias A is unknown outside it. No period
        // is added in this mode.
        AddRowProject(man, sql, request, QStringLiteral("A.PRONO"));
        sql.Add(QStringLiteral(") X JOIN tbResource C ON X.RESID=C.ID GROUP BY X.RESID,") + material +
                QStringLiteral(" ORDER BY C.RESNO"));
    } else {
        // Quantities stay as stored here, KIND 2 lines included; the sign is turned in the grouped
        // form alone. The inner join drops lines whose material is not in tbResource.
        sql.Add(QStringLiteral("SELECT B.%1 AS DOCNO,B.BRAND,B.PRICE,B.QUANTITY,%2 AS TOTAL,B.REMARK,A.KIND,")
                    .arg(source.docNo, amount) +
                material + join + QStringLiteral(" JOIN tbResource C ON B.RESID=C.ID WHERE A.KIND IN (1,2)"));
        if (request.Mode == 1) {
            // A jump is found by its number without regard to supplier, row project or period, but
            // still within the user's scope.
            sql.Add(QStringLiteral(" AND A.%1=?").arg(source.docNo), {request.JumpNo.trimmed()});
            AddUserScope(man, sql, QStringLiteral("A.PRONO"));
        } else {
            sql.Add(party, {KeyText(request.Key, &TSupplierBooksKey::SupplierID)});
            AddRowProject(man, sql, request, QStringLiteral("A.PRONO"));
            AddPeriod(sql, request, QStringLiteral("A.") + source.date);
        }
        // Date, number and SEQ together keep a document's lines in one run even when several
        // documents share a date.
        sql.Add(QStringLiteral(" ORDER BY A.%1,B.%2,B.SEQ").arg(source.date, source.docNo));
    }
    const bool grouped = request.Mode == 2;
    return Read<TBooksMaterialRow>(db, sql, [&](TDataSet &ds, TBooksMaterialRow &r) {
        r.ResNo = Text(ds, "RESNO");
        r.Name = Text(ds, "NAME");
        r.Spec = Text(ds, "SPEC");
        r.Unit = Text(ds, "UNT");
        r.ResType = Text(ds, "RESTYPE");
        r.Price = Number(ds, "PRICE");
        r.Quantity = Number(ds, "QUANTITY");
        r.Total = Number(ds, "TOTAL");
        // The grouped statement does not select these columns, so they are read for the line lists
        // alone.
        if (!grouped) {
            r.Brand = Text(ds, "BRAND");
            r.DocNo = Text(ds, "DOCNO");
            r.DocKind = source.kindText ? source.kindText(ds.Value(QStringLiteral("KIND")).toInt()) : QString();
            r.Remark = Text(ds, "REMARK");
        }
    });
}

void ShowPageQuietly(QTabWidget *pages, int page)
{
    if (pages->currentIndex() == page)
        return;
    // The blocker silences the tab widget's currentChanged, so slots connected to it do not run;
    // the page itself still turns. A caller that needs the new page loaded must do it itself.
    const QSignalBlocker quiet(pages);
    pages->setCurrentIndex(page);
}

QPushButton *Command(const QString &caption, const char *name, QWidget *parent, QHBoxLayout *row)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    row->addWidget(b);
    return b;
}

QCheckBox *DateBox(const char *name, QWidget *parent, QHBoxLayout *row)
{
    auto *c = new QCheckBox(QStringLiteral("按时间过滤"), parent);
    c->setObjectName(QLatin1String(name));
    row->addWidget(c);
    return c;
}

// The captions stand in the order of the mc positions above. The footers are named by position, so
// the columns have to be added first.
void AddMaterialColumns(TdxTreeList *grid)
{
    AddGridColumns(grid, {{"序号", "colSeq"},
                          {"材料编号", "colResNo"},
                          {"名称", "colName"},
                          {"规格", "colSpec"},
                          {"单位", "colUnit"},
                          {"类别", "colType"},
                          {"品牌", "colBrand"},
                          {"单价", "colPrice", 2},
                          {"数量", "colQuantity", 3},
                          {"金额", "colTotal", 2},
                          {"所属单据", "colDocNo"},
                          {"单据类型", "colDocKind"},
                          {"明细备注", "colRemark"}});
    SumColumnFooters(grid, {mcPrice, mcQuantity, mcTotal});
    toolkit::PrepareTreeList(grid, false);
}

// Binds price and amount for the given document kinds; the quantity column is not bound and stays
// outside the withholding.
void BindMaterialFigures(document::TWithheldFigures &figures, TdxTreeList *grid,
                         const QList<document::TDocModule> &kinds)
{
    figures.AddColumn(grid, mcPrice, document::TFigure::Price, kinds);
    figures.AddColumn(grid, mcTotal, document::TFigure::Amount, kinds);
}

// The sequence column is passed to FillGrid and not written per row. Price, quantity and total are
// set as numbers, not as text. For grouped rows the brand, document and remark cells stay empty.
void ShowMaterials(TdxTreeList *grid, const QList<TBooksMaterialRow> &rows)
{
    FillGrid(grid, rows, mcSeq, [](TdxTreeListNode *node, const TBooksMaterialRow &r) {
        node->setText(mcResNo, r.ResNo);
        node->setText(mcName, r.Name);
        node->setText(mcSpec, r.Spec);
        node->setText(mcUnit, r.Unit);
        node->setText(mcType, r.ResType);
        node->setText(mcBrand, r.Brand);
        node->setValue(mcPrice, r.Price);
        node->setValue(mcQuantity, r.Quantity);
        node->setValue(mcTotal, r.Total);
        node->setText(mcDocNo, r.DocNo);
        node->setText(mcDocKind, r.DocKind);
        node->setText(mcRemark, r.Remark);
    });
}

} // namespace senvara::finance::books
