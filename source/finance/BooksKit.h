#pragma once
// What the party ledgers (the supplier ledger "供应商往来对账" and the sales ledger "销售往来对账") share: the header
// panel (a party and a project picked, a period, 区分工程汇总, 查询 and 导出Excel), the statements of the lists behind
// a summary row (assembled clause by clause with bound values, within the projects the user sees and the scope of
// the last summary query), the fill of a list grid and the material-line grid with its figures.
#include "DB/Engine/IntfDbOp.h"
#include "document/FigureRights.h"
#include "finance/SupplierBooksLists.h"
#include "finance/SupplierBooksTypes.h"
#include "platform/core/BusyCursor.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "toolkit/GridRows.h"
#include "toolkit/GridSetup.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

class QCheckBox;
class QDateEdit;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace senvara::platform {
class TdxTreeListView;
}

namespace senvara::finance {

class TFinanceMan;
class TPayRecMan;

namespace books {

// ---- the header ----------------------------------------------------------------------------------------------

// The header panel of a ledger: "<party>：" with its box and picker, "所属工程：" with its box and picker,
// 区分工程汇总, 按时间 with the two days (today), 查询 and 导出Excel.
struct TBooksHeader {
    QWidget *panel = nullptr;
    QLineEdit *partyBox = nullptr;
    QPushButton *partyButton = nullptr;
    QLineEdit *projectBox = nullptr;
    QPushButton *projectButton = nullptr;
    QCheckBox *perProject = nullptr; // ckbPro
    QCheckBox *dated = nullptr;      // chkTime
    QDateEdit *begin = nullptr;
    QDateEdit *end = nullptr;
    QPushButton *search = nullptr;
    QPushButton *exportExcel = nullptr;

    // Refuses (raises "开始日期不能大于结束日期！") a period that ends before it begins while 按时间 is ticked.
    void CheckPeriod() const;
    // The query state the controls give now, with the picked party and project (the scope worked out for the
    // hub's user); empty without the payment manager.
    TSupplierBooksQuery Read(TFinanceMan &hub, const QString &partyId, const QString &proNo) const;
};
TBooksHeader BuildBooksHeader(QWidget *parent, const QString &partyCaption, const char *partyBoxName,
                              const char *partyButtonName);

// The header's project, period and command controls under the names the ledger forms (and their tests) use; a
// form takes them from its built header.
struct TBooksHeaderFields {
    QLineEdit *edtProNO = nullptr;
    QPushButton *btnProNo = nullptr;
    QCheckBox *chkTime = nullptr;
    QDateEdit *dtpBeginDate = nullptr;
    QDateEdit *dtpEndDate = nullptr;
    QCheckBox *ckbPro = nullptr;
    QPushButton *btnSearch = nullptr;
    QPushButton *btnExportExcel = nullptr;

    void TakeHeaderFields(const TBooksHeader &header);
};

// ---- the statements ------------------------------------------------------------------------------------------

// A statement assembled clause by clause, each clause with the values it binds.
struct TBooksSql {
    QString text;
    QVariantList params;

    void Add(const QString &clause, const QVariantList &values = {});
    // " AND column IN (?,...)" over the values.
    void AddIn(const QString &column, const QStringList &values);
};

QString KeyText(const std::optional<TSupplierBooksKey> &key, QString TSupplierBooksKey::*field);
// The projects the user sees, always.
void AddUserScope(TPayRecMan &man, TBooksSql &sql, const QString &column);
// The focused row's project, or the scope of the last summary query (none visible: nothing); then the user's.
void AddRowProject(TPayRecMan &man, TBooksSql &sql, const TBooksListRequest &request, const QString &column);
// The period of the last summary query, both days whole, when the list's box is ticked and that query was dated.
void AddPeriod(TBooksSql &sql, const TBooksListRequest &request, const QString &column);
// Mode 0 needs the focused row's party; a jump its number (jumpNeedsNumber) or else the party too.
bool CanName(const TBooksListRequest &request, bool jumpNeedsNumber);
// A table a fresh database may lack yet lists nothing.
bool HasTable(db::TIntfDbOp &db, const QString &table);

QString Text(platform::TDataSet &ds, const char *column);
double Number(platform::TDataSet &ds, const char *column);
QDateTime Moment(platform::TDataSet &ds, const char *column);
// "yyyy-MM-dd", blank for none.
QString Day(const QDateTime &t);

// The rows of a statement, each filled by fill(dataset, row); empty when it fails.
template <class Row, class Fill>
QList<Row> Read(db::TIntfDbOp &db, const TBooksSql &sql, Fill fill);

// The document tables of a ledger: headers (KIND 1 in, 2 back) and their lines, joined by the document number.
struct TBooksLineSource {
    QString header;     // tbInLib, tbSale
    QString lines;      // tbInLibDetail, tbSaleDetail
    QString docNo;      // the number column of both
    QString party;      // the header's party column
    QString date;       // the header's date column
    QString lineFactor; // what a kind-2 line's amount is multiplied by besides price and quantity (blank: none)
    QString (*kindText)(int) = nullptr;
};
// The material lines behind a summary row: mode 0 the row's party (its project or the query's scope, the period
// when the list's box is ticked), mode 1 the jumped-to document, mode 2 one row a material with kind-2 lines
// counted negative (document number, kind, brand and remark then empty). Empty when nothing can be named or the
// statement fails.
QList<TBooksMaterialRow> LoadMaterialLines(TPayRecMan &man, const TBooksListRequest &request,
                                           const TBooksLineSource &source);

// ---- the grids -----------------------------------------------------------------------------------------------

// The busy cursor while a list loads.
using platform::TBusyCursor;

// A page of a ledger's lower tab control: its command row (filled by the caller) over its grid, named gridName.
QWidget *AddListPage(QTabWidget *pages, const QString &caption, const char *gridName, platform::TdxTreeListView *&view,
                     QHBoxLayout *&commands);
// What a lower list is asked for: the last query's state, the focused row, the mode, the jump number and the
// list's own date box.
TBooksListRequest ListRequest(const TSupplierBooksQuery &query, const std::optional<TSupplierBooksKey> &key, int mode,
                              const QString &jumpNo, bool dateBox);

// Shows the page of the lower tab control without the page change's reload (the caller loads it its own way).
void ShowPageQuietly(QTabWidget *pages, int page);
// A command button added to a page's command row.
QPushButton *Command(const QString &caption, const char *name, QWidget *parent, QHBoxLayout *row);
// A page's own "按时间过滤" box.
QCheckBox *DateBox(const char *name, QWidget *parent, QHBoxLayout *row);

// Refills a grid with a node for each row (its cells set by show), numbered in the column seq, set up again.
template <class Row, class Show>
void FillGrid(platform::TdxTreeList *grid, const QList<Row> &rows, int seq, Show show);

// The material-line grid (" 材料明细 "): its columns and footers, and its fill.
void AddMaterialColumns(platform::TdxTreeList *grid);
// The material lines' price and amount are the lines' own (the documents' kinds): withheld by the rights that
// withhold those kinds' figures, as their forms withhold them.
void BindMaterialFigures(document::TWithheldFigures &figures, platform::TdxTreeList *grid,
                         const QList<document::TDocModule> &kinds);
void ShowMaterials(platform::TdxTreeList *grid, const QList<TBooksMaterialRow> &rows);

// ---- templates -----------------------------------------------------------------------------------------------

template <class Row, class Fill>
QList<Row> Read(db::TIntfDbOp &db, const TBooksSql &sql, Fill fill)
{
    QList<Row> out;
    auto rows = db.OpenQuery(sql.text, sql.params);
    if (!rows)
        return out;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        Row r;
        fill(*rows, r);
        out << r;
    }
    return out;
}

template <class Row, class Show>
void FillGrid(platform::TdxTreeList *grid, const QList<Row> &rows, int seq, Show show)
{
    grid->beginUpdate();
    grid->clearNodes();
    for (int i = 0; i < rows.size(); ++i) {
        platform::TdxTreeListNode *node = grid->add();
        node->setData(i);
        show(node, rows.at(i));
    }
    toolkit::NumberRows(seq, grid);
    grid->endUpdate();
    toolkit::PrepareTreeList(grid, false);
}

} // namespace books
} // namespace senvara::finance
