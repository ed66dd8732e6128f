/*
 * Runs two stock queries and shows each in its own modal grid. ProjectStockList feeds the stock
 * list, which is queried again on each search and passes double-clicked materials to a callback
 * while staying open. DepotStockOfMaterial feeds the depot list, which is loaded once and returns
 * one depot through reference parameters. Both queries give an empty list when their key is blank,
 * the database is not connected or the query yields no data set, so the windows then open with an
 * empty grid.
 */
#include "ledger/StockPickers.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/core/DialogButtons.h"
#include "platform/core/ModalRunner.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "toolkit/GridSetup.h"
#include "toolkit/SearchFilter.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace senvara::ledger {

using namespace senvara::db;
using namespace senvara::platform;

namespace {

// Shades nodes 1, 3, 5 and so on. A selected row is skipped, as the shade would otherwise cover
// its highlight. The handler captures nothing, so it can outlive this call.
void PaintOddRows(TdxTreeList &grid)
{
    grid.OnCustomDrawCell = [](TdxTreeList *, TdxTreeListNode *node, int, TdxCellStyle &style) {
        if (node->index() % 2 == 1 && !style.selected)
            style.background = OddRowColor();
    };
}

void TintHeader(QWidget *widget)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::Button, OddRowColor());
    p.setColor(QPalette::Window, OddRowColor());
    widget->setPalette(p);
    // Qt leaves the background of a plain child widget unpainted unless this is set, so the Window
    // colour above would not show.
    widget->setAutoFillBackground(true);
}

} // namespace

// Builds one statement whose placeholders are positional: the project for the price subquery, the
// project for the outer WHERE, then one pattern for each filter that is not blank. Moving a piece
// of the SQL means moving its parameter too.
QList<TStockListRow> ProjectStockList(TIntfDbOp &db, const QString &proNo, const TStockListFilter &filter)
{
    QList<TStockListRow> rows;
    if (proNo.trimmed().isEmpty() || !db.IsConnected() || !db.TableExists(QStringLiteral("tbResource")))
        return rows;
    const TSqlDialect &d = db.Dialect();
    QString where;
    QVariantList params{proNo, proNo};
    // Adds a condition and its value together, so placeholders and parameters stay equal in
    // number. The column goes into the SQL as text and must be a literal; what the user typed is
    // bound.
    const auto like = [&](const QString &column, const QString &text) {
        if (text.trimmed().isEmpty())
            return;
        where += QStringLiteral(" AND ") + d.ILikeExpr(column);
        params << TSqlDialect::LikePattern(text.trimmed());
    };
    like(QStringLiteral("B.RESNO"), filter.ResNo);
    like(QStringLiteral("B.NAME"), filter.Name);
    like(QStringLiteral("B.RESTYPE"), filter.ResType);
    // AVGPRICE is weighted by quantity over the project's batches in all depots: 10 at 2.00 and 30
    // at 4.00 give (20+120)/40 = 3.50. HAVING keeps a sum of 0 from being divided by, and the LEFT
    // JOIN keeps a material without such a price in the list.
    auto ds = db.OpenQuery(
        QStringLiteral("SELECT A.RESID,B.RESNO,B.NAME,B.SPEC,B.UNT,B.RESTYPE,A.QUANTITY,C.AVGPRICE "
                       "FROM tbProStock A JOIN tbResource B ON A.RESID=B.ID "
                       "LEFT JOIN (SELECT RESID,SUM(PRICE*QUANTITY)/SUM(QUANTITY) AS AVGPRICE FROM tbBatchStock "
                       "WHERE PRONO=? GROUP BY RESID HAVING SUM(QUANTITY)>0) C ON C.RESID=A.RESID "
                       "WHERE A.QUANTITY>0 AND A.PRONO=?") +
            where + QStringLiteral(" ORDER BY B.RESNO,A.LIBNO"),
        params, {{QStringLiteral("QUANTITY"), TFieldType::Float}, {QStringLiteral("AVGPRICE"), TFieldType::Float}});
    if (!ds)
        return rows;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TStockListRow r;
        r.ResID = ds->Value(0).toString();
        r.ResNo = ds->Value(1).toString();
        r.Name = ds->Value(2).toString();
        r.Spec = ds->Value(3).toString();
        r.Unt = ds->Value(4).toString();
        r.ResType = ds->Value(5).toString();
        r.Quantity = ds->Value(6).toDouble();
        const QVariant avg = ds->Value(7);
        r.HasPrice = !avg.isNull();
        r.AvgPrice = avg.toDouble();
        rows << r;
    }
    return rows;
}

// The handlers below capture local variables by reference. This works because RunModal returns
// only when the window is done, while those locals still exist.
void ShowStockListDialog(const QString &proNo, TIntfDbOp &db, const TStockPicked &onPick)
{
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("库存列表"));
    dialog.setObjectName(QStringLiteral("StockListForm"));
    dialog.resize(900, 520);
    auto *layout = new QVBoxLayout(&dialog);
    auto *filters = new QWidget(&dialog);
    TintHeader(filters);
    auto *row = new QHBoxLayout(filters);
    const auto addBox = [&](const QString &caption, const QString &name) {
        row->addWidget(new QLabel(caption, filters));
        auto *edit = new QLineEdit(filters);
        edit->setObjectName(name);
        row->addWidget(edit);
        return edit;
    };
    QLineEdit *edtResNo = addBox(QStringLiteral("材料编号："), QStringLiteral("edtResNo"));
    QLineEdit *edtName = addBox(QStringLiteral("材料名称："), QStringLiteral("edtName"));
    QLineEdit *edtType = addBox(QStringLiteral("材料类别："), QStringLiteral("edtResType"));
    auto *btnSearch = new QPushButton(QStringLiteral("查询"), filters);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    row->addWidget(btnSearch);
    layout->addWidget(filters);

    auto *view = new TdxTreeListView(&dialog);
    view->setObjectName(QStringLiteral("tlStock"));
    TintHeader(view);
    view->setToolTip(QStringLiteral("双击添加到材料明细表"));
    TdxTreeList &grid = *view->grid();
    for (const char *caption :
         {"序号", "编号", "材料名称", "规格", "单位", "材料类别", "数量", "单价", "金额", "RESID"})
        grid.addColumn(QString::fromUtf8(caption))->setReadOnly(true);
    // The column numbers here and in load follow the order of the captions above, so a new caption
    // in the middle shifts them all. Column 9 carries the material id out of sight.
    grid.column(9)->setVisible(false);
    grid.column(7)->setDisplayFormat(QStringLiteral("0.000"));
    grid.column(8)->setDisplayFormat(QStringLiteral("0.00"));
    PaintOddRows(grid);
    layout->addWidget(view);

    // Shared by load and the double-click handler: each node stores its index into this list.
    QList<TStockListRow> rows;
    // Replaces the nodes and the list in the same call, so the stored indexes keep matching.
    // Filling one without the other would make a double-click pick the wrong material.
    const auto load = [&] {
        grid.beginUpdate();
        grid.clearNodes();
        rows = ProjectStockList(db, proNo, {edtResNo->text(), edtName->text(), edtType->text()});
        for (int i = 0; i < rows.size(); ++i) {
            const TStockListRow &r = rows[i];
            TdxTreeListNode *node = grid.add();
            node->setValue(0, i + 1);
            node->setText(1, r.ResNo);
            node->setText(2, r.Name);
            node->setText(3, r.Spec);
            node->setText(4, r.Unt);
            node->setText(5, r.ResType);
            node->setValue(6, r.Quantity);
            // A material without a price shows an empty price cell but an amount of 0. With a
            // price, 12 pieces at 3.50 show an amount of 42.00.
            node->setValue(7, r.HasPrice ? QVariant(r.AvgPrice) : QVariant());
            node->setValue(8, r.Quantity * (r.HasPrice ? r.AvgPrice : 0));
            node->setText(9, r.ResID);
            node->setData(i);
        }
        grid.endUpdate();
        toolkit::PrepareTreeList(&grid);
    };
    QObject::connect(btnSearch, &QPushButton::clicked, &dialog, load);
    for (QLineEdit *edit : {edtResNo, edtName, edtType})
        QObject::connect(edit, &QLineEdit::returnPressed, &dialog, load);
    grid.OnDblClick = [&](TdxTreeList *g) {
        TdxTreeListNode *node = g->focusedNode();
        if (!node || !onPick)
            return;
        const int i = node->data().toInt();
        // Guards the list access below against an index that does not fit the current rows.
        if (i < 0 || i >= rows.size())
            return;
        // Only the descriptive fields are copied. The stock quantity and average price shown in
        // the grid are not handed on.
        materials::TResRec rec;
        rec.ID = rows[i].ResID;
        rec.ResNo = rows[i].ResNo;
        rec.Name = rows[i].Name;
        rec.Spec = rows[i].Spec;
        rec.Unt = rows[i].Unt;
        rec.ResType = rows[i].ResType;
        onPick(&dialog, {rec});
    };
    // With a blank project the window still opens. A later search finds nothing either, because
    // ProjectStockList returns early.
    if (!proNo.trimmed().isEmpty())
        load();
    RunModal(dialog);
}

// Starts from the depot table, not the stock table, so a depot without the material is listed too.
// The rights filter decides which depots appear.
QList<TDepotStockRow> DepotStockOfMaterial(TIntfDbOp &db, const QString &resId, const QString &userName)
{
    QList<TDepotStockRow> rows;
    if (resId.trimmed().isEmpty() || !db.IsConnected())
        return rows;
    // Without the stock table the statement leaves out the join and its parameter, and each depot
    // is listed with 0.
    const bool hasStock = db.TableExists(QStringLiteral("tbStock"));
    const toolkit::TSqlFilter browse = toolkit::BrowseListFilter(QStringLiteral("A.RIGHTS"), userName);
    QVariantList params;
    QString sql = QStringLiteral("SELECT A.LIBNO,A.NAME,A.WORKERS,A.TEL,A.ADDRESS,A.REMARK,");
    if (hasStock) {
        // The material is tested in ON, not in WHERE: there it would drop the depots whose joined
        // stock row is missing. COALESCE turns their NULL into 0, which also sorts them among the
        // small stocks.
        sql += QStringLiteral("COALESCE(B.QUANTITY,0) AS QTY FROM tbLibInfo A LEFT JOIN tbStock B "
                              "ON B.RESID=? AND A.LIBNO=B.LIBNO ");
        params << resId;
    } else {
        sql += QStringLiteral("0 AS QTY FROM tbLibInfo A ");
    }
    sql += QStringLiteral("WHERE ") + browse.Sql + QStringLiteral(" ORDER BY QTY,A.LIBNO");
    // Appended after resId because the filter's placeholders stand in the WHERE clause, behind the
    // one in the join.
    params += browse.Params;
    // an expression column takes its type from the hint, not from the first row
    auto ds = db.OpenQuery(sql, params, {{QStringLiteral("QTY"), TFieldType::Float}});
    if (!ds)
        return rows;
    for (ds->First(); !ds->Eof(); ds->Next())
        rows << TDepotStockRow{ds->Value(0).toString(), ds->Value(1).toString(), ds->Value(2).toString(),
                               ds->Value(3).toString(), ds->Value(4).toString(), ds->Value(5).toString(),
                               ds->Value(6).toDouble()};
    return rows;
}

// On cancel, libNo and quantity keep the caller's values. On confirmation both are overwritten,
// with an empty text and 0 when no row has the focus, so a caller has to check libNo as well as
// the result.
bool ShowResLibStockDialog(TIntfDbOp &db, const QString &resId, const QString &userName, QString &libNo,
                           double &quantity)
{
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("材料库存信息"));
    dialog.setObjectName(QStringLiteral("ResLibStockForm"));
    dialog.resize(720, 400);
    auto *layout = new QVBoxLayout(&dialog);
    auto *view = new TdxTreeListView(&dialog);
    view->setObjectName(QStringLiteral("tlLibStock"));
    TintHeader(view);
    TdxTreeList &grid = *view->grid();
    // The quantity comes second here but last in TDepotStockRow. Columns 0 and 1 are read back as
    // the result below, so their places must not change.
    for (const char *caption : {"仓库编号", "库存数量", "仓库名称", "负责人", "电话", "地点", "备注"})
        grid.addColumn(QString::fromUtf8(caption))->setReadOnly(true);
    grid.OnCustomDrawCell = [](TdxTreeList *, TdxTreeListNode *, int column, TdxCellStyle &style) {
        if (column == 1 && !style.selected)
            style.background = QColor(Qt::yellow);
    };
    layout->addWidget(view);
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
    layout->addLayout(OkCancelButtons(&dialog, ok, cancel));
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // A double-click confirms just as the OK button does; the focused row is read after the window
    // closes.
    grid.OnDblClick = [&dialog](TdxTreeList *) { dialog.accept(); };

    const QList<TDepotStockRow> rows = DepotStockOfMaterial(db, resId, userName);
    grid.beginUpdate();
    for (const TDepotStockRow &r : rows) {
        TdxTreeListNode *node = grid.add();
        node->setText(0, r.LibNo);
        node->setValue(1, r.Quantity);
        node->setText(2, r.Name);
        node->setText(3, r.Workers);
        node->setText(4, r.Tel);
        node->setText(5, r.Address);
        node->setText(6, r.Remark);
    }
    grid.endUpdate();
    toolkit::PrepareTreeList(&grid);
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    // The grid can still be read at this point because the dialog lives on this function's stack
    // and is destroyed only on return.
    const TdxTreeListNode *focused = grid.focusedNode();
    libNo = focused ? focused->text(0) : QString();
    quantity = focused ? focused->number(1) : 0;
    return true;
}

} // namespace senvara::ledger
