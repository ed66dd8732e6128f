/*
 * Lists, for one project and period, what each material had at the start, what was bought, what
 * went out and what is left, plus the totals over all dates. Search reads the boxes and calls
 * ReadSettleQuery, which fetches the stock terms split into before, in and after the period.
 * TFamilies nets those terms into purchases and outgoings, and Figures turns them into the twelve
 * numbers of a row. The order of those numbers, the columns and the bands must agree, because they
 * are matched by position.
 */
#include "settlement/MatSettleQueryForm.h"

#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "purchase/PurchaseQuery.h"
#include "shell/DocumentMan.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/GridSetup.h"

#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace senvara::platform;

namespace senvara::settlement {

namespace {

using T = TStockTerm;
using W = TTermWindow;

// A quantity and an amount.
struct TFigure {
    double Qty = 0, Amount = 0;
    TFigure &operator+=(const TFigure &o)
    {
        Qty += o.Qty;
        Amount += o.Amount;
        return *this;
    }
    // Adds into a temporary copy, so the left operand stays unchanged when sums are chained.
    TFigure operator+(const TFigure &o) const { return TFigure(*this) += o; }
    TFigure operator-(const TFigure &o) const { return {Qty - o.Qty, Amount - o.Amount}; }
};

// The terms the query reads: each family is the first term's sum less the second's.
const QList<TStockTerm> kTerms = {T::StockIn, T::ReturnToSupplier, T::Issue,     T::ReturnToStore,
                                  T::Loss,    T::TransferOut,      T::TransferIn};

class TFamilies {
public:
    TFamilies(const TTermSums &sums, const QString &key) : m_sums(sums), m_key(key) {}
    TFigure Bought(W w) const { return Net(T::StockIn, T::ReturnToSupplier, w); }
    // issues net of returns to the store, losses, transfers out net of transfers in
    TFigure WentOut(W w) const
    {
        // Transfers in lower the outgoings instead of raising the purchases. With issue 40, return
        // to store 5, loss 1, transfer out 6 and transfer in 2 the result is 40 - 5 + 1 + (6 - 2)
        // = 40. The result can be negative: a transfer in of 8 alone gives -8, which raises the
        // balance by 8.
        return Net(T::Issue, T::ReturnToStore, w) + Of(T::Loss, w) + Net(T::TransferOut, T::TransferIn, w);
    }
    // Takes Bought or WentOut as a member pointer and adds its three windows. Since these cover
    // every date once, the result doesn't depend on the chosen period.
    template <class F>
    TFigure Life(F family) const
    {
        return (this->*family)(W::Before) + (this->*family)(W::In) + (this->*family)(W::After);
    }

private:
    TFigure Of(T term, W w) const
    {
        const TTermSum s = m_sums.Get(m_key, term, w);
        return {s.Qty, s.Amount};
    }
    TFigure Net(T plus, T minus, W w) const { return Of(plus, w) - Of(minus, w); }

    // Held by reference, so the sums must outlive this object; Figures uses it only within one
    // call.
    const TTermSums &m_sums;
    QString m_key;
};

// Returns quantity and amount in turn for six figures, in the order of the grid's columns from
// sqOpeningQty on.
QList<double> Figures(const TTermSums &sums, const QString &key)
{
    const TFamilies f(sums, key);
    // The opening balance isn't read from anywhere but follows from all movements before the
    // period: 100 bought and 30 gone out leave 70. With 20 bought and 50 gone out in the period,
    // closing is 70 + 20 - 50 = 40.
    const TFigure opening = f.Bought(W::Before) - f.WentOut(W::Before);
    const TFigure bought = f.Bought(W::In);
    const TFigure out = f.WentOut(W::In);
    const TFigure closing = opening + bought - out;
    const TFigure lifeBought = f.Life(&TFamilies::Bought);
    const TFigure lifeOut = f.Life(&TFamilies::WentOut);
    QList<double> figures;
    for (const TFigure &x : {opening, bought, out, closing, lifeBought, lifeOut})
        figures << x.Qty << x.Amount;
    return figures;
}

} // namespace

QList<TFigureRow> ReadSettleQuery(db::TIntfDbOp *db, const QString &proNo, const QDate &begin, const QDate &end,
                                  const QString &resName, const QString &resType)
{
    // A missing project or an invalid date gives an empty list without touching the database.
    if (!db || proNo.trimmed().isEmpty() || !begin.isValid() || !end.isValid())
        return {};
    TTermQuery q;
    q.ProNo = proNo.trimmed();
    // a begin after the end is an empty period; before, in and after still cover every date once
    q.Begin = begin;
    q.End = end;
    q.Terms = kTerms;
    // One read serves all materials; the two lambdas below only look up their key in these sums.
    const TTermSums sums = ReadTermSums(db, q);
    purchase::TSumMaterialFilter filter;
    filter.Name = resName;
    filter.ResType = resType;
    filter.Match = purchase::TSumMaterialFilter::TMatch::Exact;
    return FigureRows(
        db, sums,
        [&sums](const QString &key) {
            // Movement in any one window is enough, so a material that moved only before or after
            // the period still counts.
            for (W w : {W::Before, W::In, W::After})
                if (sums.Moved(key, w))
                    return true;
            return false;
        },
        [&sums](const QString &key) { return Figures(sums, key); }, filter, TLostMaterials::ListUnfiltered);
}

TMatSettleQueryForm::TMatSettleQueryForm(QWidget *parent) : TModuleForm(parent)
{
    setObjectName(QStringLiteral("MatSettleQueryForm"));
    setWindowTitle(QStringLiteral("材料结算查询"));
    QGridLayout *g = AddCriteriaPanel(this, "Panel1", QStringLiteral("材料结算查询"));
    QWidget *panel = g->parentWidget();
    m_project = new TPickedBox(TPickedBox::TPicks::Project, this, g, 1, 0, "工程名称：", "edtProNo", "btnProNo");
    edtProNo = m_project->Edit();
    btnProNo = m_project->Button();
    const QDate today = QDate::currentDate();
    // addMonths keeps to the length of the month, so 31 March goes back to the last day of
    // February.
    dtpBeginDate = AddDateBox(g, 1, 3, "起始日期：", "dtpBeginDate", today.addMonths(-1));
    dtpEndDate = AddDateBox(g, 1, 5, "结束日期：", "dtpEndDate", today);
    edtResName = purchase::LabelledEdit(g, 2, 0, "材料名称：", panel);
    edtResName->setObjectName(QStringLiteral("edtResName"));
    edtResType = purchase::LabelledEdit(g, 2, 3, "材料类别：", panel);
    edtResType->setObjectName(QStringLiteral("edtResType"));
    btnSearch = new QPushButton(QStringLiteral("查询"), panel);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnExportExcel = new QPushButton(QStringLiteral("导出Excel"), panel);
    btnExportExcel->setObjectName(QStringLiteral("btnExportExcel"));
    g->addWidget(btnSearch, 1, 7);
    g->addWidget(btnExportExcel, 2, 7);

    m_view = AddResultView(this, "tlResDetail");
    tlResDetail = m_view->grid();
    // The titles of the figure pairs repeat, so only the bands above them tell the pairs apart on
    // screen. The sq constants index these columns, so inserting or moving one means changing the
    // constants too.
    purchase::AddQueryColumns(tlResDetail, {{"序号", "Seq", false},
                                            {"类别", "ResType", false},
                                            {"材料编号", "ResNo", false},
                                            {"名称", "Name", false},
                                            {"规格", "Spec", false},
                                            {"单位", "Unt", false},
                                            {"数量", "SQSL", true},
                                            {"金额", "SQJE", true},
                                            {"数量", "BQGRSL", true},
                                            {"金额", "BQGRJE", true},
                                            {"数量", "BQFCSL", true},
                                            {"金额", "BQFCJE", true},
                                            {"数量", "BQJYSL", true},
                                            {"金额", "BQJYJE", true},
                                            {"数量", "KLGRSL", true},
                                            {"金额", "KLGRJE", true},
                                            {"数量", "KLFCSL", true},
                                            {"金额", "KLFCJE", true}});
    // Each band names its first and last column, both included.
    purchase::SetBands(tlResDetail, {{"材料信息", sqSeq, sqUnt},
                                     {"上期结余", sqOpeningQty, sqOpeningAmount},
                                     {"本期购入", sqBoughtQty, sqBoughtAmount},
                                     {"本期发出", sqOutQty, sqOutAmount},
                                     {"本期结余", sqClosingQty, sqClosingAmount},
                                     {"开累购入", sqLifeBoughtQty, sqLifeBoughtAmount},
                                     {"开累发出", sqLifeOutQty, sqLifeOutAmount}});
    QList<int> figures;
    // Sums everything from sqOpeningQty to the end, which requires that text columns stay in front
    // of the figures.
    for (int c = sqOpeningQty; c < sqColumnCount; ++c)
        figures << c;
    purchase::SetSumFooters(tlResDetail, figures, QStringLiteral("0.000"));
    PaintOddRows(tlResDetail);

    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { Search(); }));
    connect(btnExportExcel, &QPushButton::clicked, this, Guarded([this] { ExportExcel(); }));
    // Enter in either text box starts the same search as the button.
    for (QLineEdit *e : {edtResName, edtResType})
        connect(e, &QLineEdit::returnPressed, this, Guarded([this] { Search(); }));
}

void TMatSettleQueryForm::Search()
{
    // Checked first, because ReadSettleQuery would return an empty list without a project and the
    // user wouldn't learn why.
    if (ProNo().isEmpty()) {
        HintBox(QStringLiteral("请选择工程！"));
        return;
    }
    if (!Workspace())
        return;
    RunSearch(btnSearch, [this] {
        const QList<TFigureRow> rows = ReadSettleQuery(Workspace()->DbOp(), ProNo(), dtpBeginDate->date(),
                                                       dtpEndDate->date(), edtResName->text(), edtResType->text());
        // These are column positions in the order FillFigureGrid takes them, not the order on
        // screen: the type comes last of the texts here but second in the grid. sqOpeningQty is
        // where the twelve figures start.
        FillFigureGrid(tlResDetail, rows, {sqSeq, sqResNo, sqName, sqSpec, sqUnt, sqResType, sqOpeningQty}, true);
        toolkit::PrepareTreeList(tlResDetail, false);
    });
}

void TMatSettleQueryForm::ExportExcel()
{
    // Hands over the grid itself without a new query, so criteria changed since the last search
    // have no effect on the export.
    toolkit::ExportGridToExcel(tlResDetail);
}

} // namespace senvara::settlement
