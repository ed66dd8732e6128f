/*
 * Turns a filter into bound SQL conditions, reads the matching payment documents and lays them out
 * as grid rows, and moves the lines of a single document into a grid and back. For the list,
 * PayRecCondition feeds ReadPayRecList, whose rows go one by one to FillPayRecListRow. For the
 * lines, FillPayLines writes rows through FillPayLineRow, and PayLineOfRow rebuilds a line from
 * the cells. Nothing is kept between calls. Cells are addressed by column index, so the matching
 * column set has to be added to a still empty grid before any row is filled.
 */
#include "finance/PayRecList.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"

namespace senvara::finance {

using platform::TdxColumnKind;
using platform::TdxTreeList;
using platform::TdxTreeListNode;

// Blank or unknown text gives -1, which PayRecCondition takes as no condition on the approval
// state. Zero could not serve for that, since its test lets 0 through as a real state.
int AuditOfText(const QString &text)
{
    const QString t = text.trimmed();
    if (t == QStringLiteral("未审核"))
        return praNone;
    if (t == QStringLiteral("审核中"))
        return praInApproval;
    if (t == QStringLiteral("审核回退"))
        return praReturned;
    if (t == QStringLiteral("审核完成"))
        return praApproved;
    return -1;
}

// Text that names no kind gives 0. PayRecCondition adds a kind term only above 0, so such a result
// leaves the list open to documents of every kind.
int KindOfText(const QString &text)
{
    const QString t = text.trimmed();
    if (t == QStringLiteral("预付款"))
        return prkAdvance;
    if (t == QStringLiteral("付款单"))
        return prkPayment;
    if (t == QStringLiteral("收款单"))
        return prkReceipt;
    return 0;
}

// Builds the terms joined by AND, with their values in a parallel list. Placeholders are
// positional: each term with a ? must append its value in the same step, or later values bind to
// the wrong column. A filter with nothing set gives empty SQL, which the caller has to test before
// writing an AND.
toolkit::TSqlFilter PayRecCondition(const TPayRecFilter &filter)
{
    QStringList terms;
    QVariantList params;
    // The column name goes into the SQL text itself, so it is passed as a literal from this
    // function; the value is bound. A blank value means the field was not filled in, not a search
    // for empty columns.
    auto equals = [&](const char *column, const QString &value) {
        if (value.trimmed().isEmpty())
            return;
        terms << QStringLiteral("A.%1=?").arg(QLatin1String(column));
        params << value.trimmed();
    };
    equals("PAYRECNO", filter.RecNo);
    equals("ORGPAYRECNO", filter.OrgRecNo);
    equals("PRONO", filter.ProNo);
    // Both the name and the identifier are needed for this term. The OR also finds documents that
    // carry only one of the two, and the brackets keep it from swallowing the neighbouring AND
    // terms.
    if (!filter.SupplierName.trimmed().isEmpty() && !filter.SupplierID.trimmed().isEmpty()) {
        terms << QStringLiteral("(A.SUPPLIERID=? OR A.SUPPLIERNAME=?)");
        params << filter.SupplierID.trimmed() << filter.SupplierName.trimmed();
    }
    equals("PAYRECTYPE", filter.PayRecType);
    if (filter.Audit >= 0) {
        // a document never sent (AUDIT not written) counts as not sent
        terms << QStringLiteral("COALESCE(A.AUDIT,0)=?");
        params << filter.Audit;
    }
    equals("HANDLED", filter.Handled);
    if (!filter.PayType.trimmed().isEmpty()) {
        // The doubled backslash is C++ escaping: the SQL receives a single one as the escape
        // character for the pattern.
        terms << QStringLiteral("A.PAYTYPE LIKE ? ESCAPE '\\'");
        params << platform::TSqlDialect::LikePattern(filter.PayType.trimmed());
    }
    if (filter.Kind > 0) {
        terms << QStringLiteral("A.KIND=?");
        params << filter.Kind;
    }
    // days as half-open bounds: from the first day's start to the start of the day after the last
    if (filter.FromOn && filter.From.isValid()) {
        terms << QStringLiteral("A.PAYDATE>=?");
        params << db::TIntfDbOp::DateTimeParam(filter.From.startOfDay());
    }
    if (filter.ToOn && filter.To.isValid()) {
        terms << QStringLiteral("A.PAYDATE<?");
        // The day is added before taking its start, so a document at 17:30 on the last day is
        // still below the bound.
        params << db::TIntfDbOp::DateTimeParam(filter.To.addDays(1).startOfDay());
    }
    toolkit::TSqlFilter out;
    out.Sql = terms.join(QStringLiteral(" AND "));
    out.Params = params;
    return out;
}

// Sums and approver come from subqueries per document, so several lines or approval steps never
// multiply a document's row. The left join keeps documents whose project is not found. Throws when
// the query cannot be opened, so an empty list means that nothing matched.
QList<TPayRecListRow> ReadPayRecList(TPayRecMan &man, const TPayRecFilter &filter)
{
    db::TIntfDbOp &db = man.DbOp();
    EnsurePayRecTables(db);
    const toolkit::TSqlFilter condition = PayRecCondition(filter);
    QVariantList params;
    // the sender of the latest approval step of the document itself (joined by number, whatever its prefix or
    // year): of several approval rows under the number the one of the latest date, an undated one last
    const bool audits = !db.CanDescribeSchema() || db.TableExists(QStringLiteral("TBRECEIPTAUDITINFO"));
    // A database that can describe its schema and lacks the approval table gets a plain NULL here,
    // so the SENDAPPROVER column exists either way. One that cannot describe it is assumed to have
    // the table.
    const QString approver =
        audits ? QStringLiteral("(SELECT D.SENDAPPROVER FROM TBRECEIPTAUDITINFO D WHERE D.RECNO=A.PAYRECNO ORDER BY "
                                "CASE WHEN D.LASTDATE IS NULL THEN 1 ELSE 0 END,D.LASTDATE DESC,D.ID DESC LIMIT 1)")
               : QStringLiteral("NULL");
    QString sql =
        QStringLiteral("SELECT A.ID,A.PAYRECNO,A.PAYDATE,A.SUPPLIERNAME,A.KIND,A.AUDIT,A.TOTALAMOUNT,A.PAYAMOUNT,"
                       "A.DISCOUNTTOTAL,A.HANDLED,A.REMARK,B.NAME,"
                       "(SELECT SUM(C.PAYUNPAID) FROM TBPAYRECDETAIL C WHERE C.PAYRECNO=A.PAYRECNO) AS PAYUNPAID,"
                       "(SELECT SUM(E.PAIDRECV) FROM TBPAYRECDETAIL E WHERE E.PAYRECNO=A.PAYRECNO AND "
                       "E.RELATIONRECKIND=?) AS YFKCD,") +
        approver +
        QStringLiteral(" AS SENDAPPROVER FROM TBPAYREC A LEFT JOIN TBPROJECTINFO B ON B.PRONO=A.PRONO WHERE ");
    // Values are added in the order their placeholders stand in the text: the advance kind in the
    // select list, then the scope, then the filter.
    params << kind_text::Advance;
    // The scope follows WHERE directly and is added whatever the filter says, so a filter can only
    // narrow what the scope allows.
    sql += man.ScopeCondition(QStringLiteral("A.PRONO"), params);
    if (!condition.IsEmpty()) {
        sql += QStringLiteral(" AND ") + condition.Sql;
        params += condition.Params;
    }
    sql += QStringLiteral(" ORDER BY A.OPERATDATE DESC,A.PAYRECNO DESC");
    std::unique_ptr<platform::TDataSet> ds = db.OpenQuery(sql, params);
    QList<TPayRecListRow> rows;
    if (!ds)
        throw db::EDatabaseError(QStringLiteral("读取收付款单列表失败"), sql);
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TPayRecListRow r;
        r.ID = ds->FieldByName(QStringLiteral("ID")).AsString().trimmed();
        r.PayRecNo = ds->FieldByName(QStringLiteral("PAYRECNO")).AsString().trimmed();
        r.PayDate = platform::TSqlDialect::DateTimeFromValue(ds->FieldByName(QStringLiteral("PAYDATE")).Value()).date();
        r.SupplierName = ds->FieldByName(QStringLiteral("SUPPLIERNAME")).AsString();
        r.Kind = ds->FieldByName(QStringLiteral("KIND")).AsInteger();
        r.Audit = ds->FieldByName(QStringLiteral("AUDIT")).AsInteger();
        r.TotalAmount = ds->FieldByName(QStringLiteral("TOTALAMOUNT")).AsFloat();
        r.PayAmount = ds->FieldByName(QStringLiteral("PAYAMOUNT")).AsFloat();
        r.DiscountTotal = ds->FieldByName(QStringLiteral("DISCOUNTTOTAL")).AsFloat();
        r.LinesUnpaid = ds->FieldByName(QStringLiteral("PAYUNPAID")).AsFloat();
        r.AdvanceOffset = ds->FieldByName(QStringLiteral("YFKCD")).AsFloat();
        r.Handled = ds->FieldByName(QStringLiteral("HANDLED")).AsString();
        r.Remark = ds->FieldByName(QStringLiteral("REMARK")).AsString();
        r.ProjectName = ds->FieldByName(QStringLiteral("NAME")).AsString();
        r.Approver = ds->FieldByName(QStringLiteral("SENDAPPROVER")).AsString();
        rows << r;
    }
    return rows;
}

// Serves new rows and rows read again. The node must already be in the grid, because its sequence
// number is taken from its position.
void FillPayRecListRow(TdxTreeListNode *node, const TPayRecListRow &row)
{
    if (!node)
        return;
    // Each kind fills a different set of amount columns. Clearing first keeps an amount of the
    // previous content from staying in a column the new one leaves blank.
    for (int c = 0; c < plcPayListColumns; ++c)
        node->setValue(c, QVariant());
    node->setValue(plcSeq, node->index() + 1);
    node->setText(plcNo, row.PayRecNo);
    node->setText(plcDate, row.PayDate.isValid() ? row.PayDate.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    node->setText(plcProject, row.ProjectName);
    node->setText(plcSupplier, row.SupplierName);
    switch (row.Kind) {
    case prkPayment:
        node->setText(plcKind, PayRecKindName(prkPayment));
        node->setValue(plcTotal, row.TotalAmount);
        // Total 1000, this payment 200, still unpaid 300 and discount 50 leave 450 paid earlier.
        node->setValue(plcPaidBefore, row.TotalAmount - row.PayAmount - row.LinesUnpaid - row.DiscountTotal);
        node->setValue(plcThis, row.PayAmount);
        node->setValue(plcUnpaid, row.LinesUnpaid);
        node->setValue(plcOffset, row.AdvanceOffset);
        node->setValue(plcDiscount, row.DiscountTotal);
        break;
    case prkReceipt:
        node->setText(plcKind, PayRecKindName(prkReceipt));
        node->setValue(plcTotal, row.TotalAmount);
        node->setValue(plcUnpaid, row.LinesUnpaid);
        node->setValue(plcOffset, row.AdvanceOffset);
        // Unlike a payment, the amount of this receipt is not taken off: total 1000, unpaid 300
        // and discount 50 show 650, this receipt included.
        node->setValue(plcPaidBefore, row.TotalAmount - row.LinesUnpaid - row.DiscountTotal);
        break;
    // Any kind other than payment or receipt is shown as an advance. Here PayAmount is what
    // remains: total 1000 with 400 left shows 600 offset.
    default:
        node->setText(plcKind, PayRecKindName(prkAdvance));
        node->setValue(plcAdvanceTotal, row.TotalAmount);
        node->setValue(plcOffset, row.TotalAmount - row.PayAmount);
        node->setValue(plcLeft, row.PayAmount);
        break;
    }
    node->setText(plcHandled, row.Handled);
    node->setText(plcApprover, row.Approver);
    node->setText(plcRemark, row.Remark);
}

namespace {

struct TColumnDef {
    const char *caption;
    const char *name;
    bool money;
    bool visible = true;
};

// Appends the columns in the order given, so that order decides the index by which cells are
// reached later. Every column starts read-only.
void AddColumns(TdxTreeList *grid, std::initializer_list<TColumnDef> defs)
{
    for (const TColumnDef &d : defs) {
        platform::TdxTreeListColumn *c =
            grid->addColumn(QString::fromUtf8(d.caption), d.money ? TdxColumnKind::Currency : TdxColumnKind::Text);
        c->setName(QString::fromUtf8(d.name));
        c->setVisible(d.visible);
        c->setReadOnly(true);
        if (d.money) {
            c->setDecimalPlaces(2);
            c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
    }
}

} // namespace

// The order must match the plc constants used by FillPayRecListRow; a column inserted in the
// middle shifts all amounts after it.
void AddPayListColumns(TdxTreeList *grid)
{
    AddColumns(grid, {
                         {"序号", "tlPayRecColSeq", false},
                         {"单据类型", "tlPayRecColKind", false},
                         {"单据编号", "tlPayRecColRecNo", false},
                         {"发生日期", "tlPayRecColDate", false},
                         {"工程名称", "tlPayRecColProName", false},
                         {"往来单位", "tlPayRecColUnt", false},
                         {"总金额", "tlPayRecColTotal", true},
                         {"累计已付/收金额", "tlPayRecColPaid", true},
                         {"本次付/收款金额", "tlPayRecColThe", true},
                         {"未付/收金额", "tlPayRecColUnpaid", true},
                         {"预付总金额", "tlPayRecColAdvances", true},
                         {"冲抵金额", "tlPayRecColOffset", true},
                         {"优惠金额", "tlPayRecColDiscount", true},
                         {"剩余金额", "tlPayRecColLeft", true},
                         {"经办人", "tlPayRecColHandled", false},
                         {"最后审批人", "tlPayRecColApprover", false},
                         {"备注", "tlPayRecColRemark", false},
                     });
}

// The order must match the llc constants. Hidden columns still carry data: PayLineOfRow reads both
// identifiers back from them.
void AddPayLineColumns(TdxTreeList *grid)
{
    // the identifier column carries no caption: it is no field of a print either
    AddColumns(grid, {
                         {"", "tlPayListColID", false, false},
                         {"序号", "tlPayListColSEQ", false},
                         {"对应单据", "tlPayListColRelationNo", false},
                         {"单据总金额", "tlPayListColPayTotal", true},
                         {"已付金额", "tlPayListColPayable", true},
                         {"余额", "tlPayListColUnpaid", true},
                         {"本次付款金额", "tlPayListColThe", true},
                         {"优惠金额", "tlPayListColDiscount", true},
                         {"单据类型", "tlPayListColRecKind", false},
                         {"备注", "tlPayListColRemark", false},
                         {"LaborCostsID", "tlPayListColLaborCostsID", false, false},
                         {"原始余额", "tlPayListColOrgUnpaid", true, false},
                     });
}

// Rewords existing columns, leaving their names and order alone. Any kind but payment gets the
// receipt wording, and a grid without the full line columns is left untouched.
void SetPayLineCaptions(TdxTreeList *grid, int kind)
{
    if (!grid || grid->columnCount() < llcLineColumns)
        return;
    const bool payment = kind == prkPayment;
    grid->column(llcPayTotal)->setCaption(QStringLiteral("单据总金额"));
    grid->column(llcPaidBefore)->setCaption(payment ? QStringLiteral("已付金额") : QStringLiteral("已收金额"));
    grid->column(llcThis)->setCaption(payment ? QStringLiteral("本次付款金额") : QStringLiteral("本次收款金额"));
    grid->column(llcUnpaid)->setCaption(QStringLiteral("余额"));
}

// With total 1000, balance 300, this amount 200 and discount 50, the row shows 450 paid before and
// keeps 550 as the original balance. Those two always add up to the total.
void FillPayLineRow(TdxTreeListNode *node, const TPayLine &line)
{
    if (!node)
        return;
    node->setText(llcID, line.ID);
    node->setValue(llcSeq, node->index() + 1);
    node->setText(llcRelationNo, line.RelationNo);
    node->setValue(llcPayTotal, line.PayTotal);
    node->setValue(llcPaidBefore, line.PayTotal - line.PayUnpaid - line.PaidRecv - line.Discount);
    node->setValue(llcUnpaid, line.PayUnpaid);
    node->setValue(llcThis, line.PaidRecv);
    node->setValue(llcDiscount, line.Discount);
    node->setText(llcKind, line.RelationRecKind);
    node->setText(llcRemark, line.Remark);
    node->setText(llcLaborCostsID, line.LaborCostsID);
    // what was left before this document: the base of its amount
    node->setValue(llcOrgUnpaid, line.PayUnpaid + line.PaidRecv + line.Discount);
}

// Replaces all rows; an empty list leaves the grid empty. Each node is added before it is filled,
// since its number comes from its index.
void FillPayLines(TdxTreeList *grid, const QList<TPayLine> &lines)
{
    if (!grid)
        return;
    grid->beginUpdate();
    grid->clearNodes();
    for (const TPayLine &line : lines)
        FillPayLineRow(grid->add(), line);
    grid->endUpdate();
}

// The inverse of FillPayLineRow for the stored fields. The paid-before and original balance cells
// are not read, as both follow from the other amounts. Without a node a default line is returned,
// so the caller must check for a row if that matters.
TPayLine PayLineOfRow(const TdxTreeListNode *node)
{
    TPayLine line;
    if (!node)
        return line;
    line.ID = node->text(llcID).trimmed();
    line.RelationNo = node->text(llcRelationNo).trimmed();
    line.RelationRecKind = node->text(llcKind).trimmed();
    line.PayTotal = node->number(llcPayTotal);
    line.PaidRecv = node->number(llcThis);
    line.Discount = node->number(llcDiscount);
    line.PayUnpaid = node->number(llcUnpaid);
    line.Remark = node->text(llcRemark);
    line.LaborCostsID = node->text(llcLaborCostsID).trimmed();
    return line;
}

} // namespace senvara::finance
