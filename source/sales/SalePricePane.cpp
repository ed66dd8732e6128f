/*
 * Fills a grid with a project's stored sale lines of one material and hands one of them back as a
 * price, batch and depot. ShowMaterial runs the query, keeps the full rows in m_rows and gives
 * each grid node the index of its row. A double click and Reference both follow that index from
 * the focused node back to the row, so m_rows and the grid have to be refilled together.
 */
#include "sales/SalePricePane.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "toolkit/GridSetup.h"

namespace senvara::sales {

using namespace senvara::platform;

namespace {

// Column positions, in the order of the captions passed to AddColumns and of the values set on
// each node; a column moved in one place has to move in all three.
enum { No, Date, Buyer, Qty, Price, Batch, Lib };

double Round3(double v)
{
    // Rounds by way of text: 12.34567 becomes "12.346", then the number 12.346.
    return QString::number(v, 'f', 3).toDouble();
}

} // namespace

TSalePricePane::TSalePricePane(db::TIntfDbOp *db, QWidget *parent) : TPricePane(db, parent)
{
    setWindowTitle(QStringLiteral("销售价格信息"));
    setObjectName(QStringLiteral("SalePriceInfoForm"));
    AddColumns({QStringLiteral("销售单号"), QStringLiteral("销售日期"), QStringLiteral("买家"), QStringLiteral("数量"),
                QStringLiteral("单价"), QStringLiteral("批次号"), QStringLiteral("仓库编号")},
               Price);
    m_grid->OnDblClick = [this](TdxTreeList *g) {
        TdxTreeListNode *n = g->focusedNode();
        if (!n || !m_onPicked)
            return;
        const TRow &r = m_rows.value(n->data().toInt());
        materials::TInLibPriceRec rec;
        rec.RecNo = r.RecNo;
        rec.InLibDetailID = r.DetailID;
        rec.Date = r.Date;
        rec.Quantity = r.Quantity;
        // The stored price goes to the callback unrounded, while the grid and Reference give it at
        // three decimals.
        rec.Price = r.Price;
        rec.BatchNo = r.BatchNo;
        rec.LibNo = r.LibNo;
        rec.ResID = m_resId;
        m_onPicked(this, rec);
    };
}

bool TSalePricePane::ShowMaterial(const QString &resId, const QString &proNo)
{
    // The old rows go before the checks, so a false return leaves the pane empty and Reference
    // then gives an empty result.
    ClearGrid();
    m_rows.clear();
    m_resId = resId.trimmed();
    db::TIntfDbOp *db = m_man.DbOp();
    if (!db || m_resId.isEmpty() || proNo.trimmed().isEmpty())
        return false;
    // the sales (KIND 1) of the project, newest first
    auto ds = db->OpenQuery(
        QStringLiteral("SELECT A.RECNO, B.ID, A.SALEDATE, A.BUYERNAME, B.QUANTITY, B.PRICE, B.BATCHNO, B.LIBNO "
                       "FROM tbSale A JOIN tbSaleDetail B ON B.RECNO=A.RECNO "
                       "WHERE A.PRONO=? AND A.KIND=1 AND B.RESID=? ORDER BY A.SALEDATE DESC, B.SEQ"),
        {proNo.trimmed(), m_resId});
    if (!ds)
        return false;
    for (ds->First(); !ds->Eof(); ds->Next())
        m_rows << TRow{ds->Value(QStringLiteral("RECNO")).toString(),
                       ds->Value(QStringLiteral("ID")).toString(),
                       ds->Value(QStringLiteral("SALEDATE")).toDateTime(),
                       ds->Value(QStringLiteral("BUYERNAME")).toString(),
                       ds->Value(QStringLiteral("QUANTITY")).toDouble(),
                       ds->Value(QStringLiteral("PRICE")).toDouble(),
                       ds->Value(QStringLiteral("BATCHNO")).toString().trimmed(),
                       ds->Value(QStringLiteral("LIBNO")).toString().trimmed()};
    m_grid->beginUpdate();
    for (int i = 0; i < m_rows.size(); ++i) {
        const TRow &r = m_rows[i];
        TdxTreeListNode *n = m_grid->add();
        n->setValues({r.RecNo, r.Date.date().toString(QStringLiteral("yyyy-MM-dd")), r.Buyer, r.Quantity,
                      Round3(r.Price), r.BatchNo, r.LibNo});
        n->setData(i);
    }
    m_grid->endUpdate();
    toolkit::PrepareTreeList(m_grid);
    // Setting the focus here lets Reference answer before the user has clicked a row.
    if (m_grid->count() > 0)
        m_grid->setFocusedNode(m_grid->item(0));
    return true;
}

materials::TResHistoryPane::TReference TSalePricePane::Reference()
{
    const TdxTreeListNode *n = m_grid->focusedNode();
    if (!n || m_rows.isEmpty())
        return {};
    const TRow &r = m_rows.value(n->data().toInt());
    return {m_resId, Round3(r.Price), r.BatchNo, r.LibNo};
}

} // namespace senvara::sales
