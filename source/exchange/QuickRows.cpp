/*
 * Defines the columns of the quick entry grid and turns its loosely typed cells into text, ticks,
 * dates and numbers. A cell may hold a typed value from a record or plain text from typing or an
 * import, so the readers test the stored type first and parse text last. Import, matching and
 * checks go through these readers and thus agree on what a cell means. The red mark of a row is
 * kept in a hidden state column of the row itself.
 */
#include "exchange/QuickRows.h"

#include "exchange/QuickDataTable.h"
#include "platform/core/NumberTypes.h"
#include "platform/grid/TreeList.h"
#include "toolkit/GridDecimal.h"
#include "util/Variants.h"

using namespace senvara::platform;

namespace senvara::exchange {

namespace {

struct ColumnDef {
    const char *caption;
    int band; // 0 单据头信息, 1 入库单, 2 出库单, 3 材料信息
    TdxColumnKind kind;
    bool shown;
    bool typed; // the user types or ticks it while editing
};

// The table is indexed by the column constant, so its entries must stand in exactly the order of
// those constants; an entry out of place gives a column another one's caption, kind and flags. The
// index is not checked here: callers pass a value from 0 to qcColumnCount - 1.
const ColumnDef &Def(int column)
{
    using K = TdxColumnKind;
    static const ColumnDef defs[qcColumnCount] = {
        {"序号", 0, K::Text, true, false},         {"已生成单据", 0, K::Check, true, false},
        {"生成直进直出", 0, K::Check, true, true}, {"单号", 0, K::Text, true, false},
        {"生成入库", 0, K::Check, true, true},     {"生成退货", 0, K::Check, false, true},
        {"入库单号", 0, K::Text, true, false},     {"生成出库", 0, K::Check, true, true},
        {"生成返料", 0, K::Check, false, true},    {"出库单号", 0, K::Text, true, false},
        {"日期", 0, K::Date, true, true},          {"原始单号", 0, K::Text, true, true},
        {"单据名称", 0, K::Text, true, true},      {"经办人", 0, K::Button, true, true},
        {"备注", 0, K::Text, true, true},          {"编制人", 0, K::Button, true, true},
        {"供应商", 1, K::Button, true, true},      {"领料人", 2, K::Button, true, true},
        {"所属部门", 2, K::Button, true, true},    {"仓库编号", 3, K::Button, true, true},
        {"使用部位", 2, K::Button, true, true},    {"材料编号", 3, K::Text, true, true},
        {"名称", 3, K::Text, true, true},          {"规格", 3, K::Text, true, true},
        {"单位", 3, K::Text, true, true},          {"品牌", 3, K::Text, true, true},
        {"数量", 3, K::Currency, true, true},      {"单价", 3, K::Currency, true, true},
        {"金额", 3, K::Currency, true, false},     {"批次编号", 0, K::Text, false, false},
        {"ID", 0, K::Text, false, false},          {"ResID", 0, K::Text, false, false},
        {"SupplierID", 0, K::Text, false, false},  {"明细备注", 3, K::Text, true, true},
        {"状态", 0, K::Text, false, false},
    };
    return defs[column];
}

QString FiveDecimals(double value)
{
    return QString::number(toolkit::RoundValue(5, value), 'f', 5);
}

} // namespace

QString QuickColumnCaption(int column)
{
    // The range check keeps a column such as -1, used for "no column", away from the table and
    // gives an empty caption.
    return column >= 0 && column < qcColumnCount ? QString::fromUtf8(Def(column).caption) : QString();
}

// Adds the columns in the order of their constants, because the rest of the code uses a constant
// directly as the grid's column index.
void DefineQuickRowColumns(TdxTreeList *grid)
{
    grid->clearColumns();
    grid->setShowBands(true);
    // The order of the bands gives the indexes 0 to 3 that the column table refers to.
    for (const char *band : {"单据头信息", "入库单", "出库单", "材料信息"})
        grid->addBand(QString::fromUtf8(band));
    for (int i = 0; i < qcColumnCount; ++i) {
        const ColumnDef &d = Def(i);
        TdxTreeListColumn *c = grid->addColumn(QString::fromUtf8(d.caption), d.kind);
        c->setBandIndex(d.band);
        c->setVisible(d.shown);
        c->setReadOnly(!d.typed);
        if (d.kind == TdxColumnKind::Currency) {
            c->setDecimalPlaces(6);
            // The display shows five decimals, the same number RecalcQuickAmount rounds to.
            c->setDisplayFormat(QStringLiteral("0.00000"));
            c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            c->setSummary(true);
        }
        if (d.kind == TdxColumnKind::Check)
            c->setWidth(60);
    }
    grid->setShowFooter(true);
}

QString RowText(TdxTreeListNode *node, int column)
{
    return node ? node->text(column).trimmed() : QString();
}

// A bool counts as it is, a number only when it is exactly 1, and a text only when it is one of
// four forms. "TRUE" and "是" are ticked; 2, -1 and "yes" are not.
bool RowCheck(TdxTreeListNode *node, int column)
{
    if (!node)
        return false;
    const QVariant v = node->value(column);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (IsNumber(v))
        return v.toDouble() == 1;
    const QString t = v.toString().trimmed();
    return t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1") ||
           t == QStringLiteral("是") || t == QStringLiteral("√");
}

// A missing row gives an invalid date, which callers test with isValid.
QDate RowDate(TdxTreeListNode *node, int column)
{
    if (!node)
        return {};
    const QVariant v = node->value(column);
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    // a plain date as typed or imported is read as one (a date-time text would look up the time zone first)
    QString text = v.toString().trimmed();
    // Slashes become hyphens so that one pattern reads both forms: "2024/3/5" turns into
    // "2024-3-5", and the pattern takes one or two digits for month and day. Other texts go on to
    // the general conversion.
    text.replace(QLatin1Char('/'), QLatin1Char('-'));
    const QDate plain = QDate::fromString(text, QStringLiteral("yyyy-M-d"));
    return plain.isValid() ? plain : util::StrToDateDef(text);
}

// Returns 0 for a blank cell and for an unreadable one; only ok tells them apart. A blank gives 0
// with ok true, "abc" gives 0 with ok false. A caller that must refuse bad text therefore has to
// pass ok.
double RowNumber(TdxTreeListNode *node, int column, bool *ok)
{
    if (ok)
        *ok = true;
    if (!node)
        return 0;
    const QVariant v = node->value(column);
    if (IsNumber(v))
        return v.toDouble();
    const QString t = v.toString().trimmed();
    if (t.isEmpty())
        return 0;
    double value = 0;
    const bool read = util::ReadNumber(t, value);
    if (ok)
        *ok = read;
    return read ? value : 0;
}

// Copies a stored record into its row and links the two. Both pointers must be valid. The
// material's number, name, specification and unit are not set here, only its ID, so those cells
// have to be filled separately.
void FillQuickRow(TdxTreeListNode *node, TQuickDataDetail *r)
{
    node->setValue(qcSeq, QString::number(node->index() + 1));
    node->setValue(qcSCDJ, r->IsSCDJ());
    node->setValue(qcZJZCD, r->IsZJZCD());
    node->setValue(qcInOutRecNo, r->InOutRecNo);
    node->setValue(qcRKD, r->IsRKD());
    node->setValue(qcInLibNo, r->InRecNo);
    node->setValue(qcCKD, r->IsCKD());
    node->setValue(qcOutLibNo, r->OutRecNo);
    // Stored as a plain date, which RowDate returns without parsing.
    node->setValue(qcDate, r->InDate.date());
    node->setValue(qcOrgRecNo, r->OrgRecNo);
    node->setValue(qcRecName, r->RecName);
    node->setValue(qcHandled, r->Handled);
    node->setValue(qcInLibRemark, r->InLibRemark);
    node->setValue(qcEditUser, r->EditUser);
    node->setValue(qcSupplier, r->Supplier);
    node->setValue(qcLLR, r->LLR);
    node->setValue(qcDepart, r->Depart);
    node->setValue(qcLibNo, r->LibNo);
    node->setValue(qcSite, r->Site);
    node->setValue(qcBrand, r->Brand);
    node->setValue(qcQty, r->Quantity);
    node->setValue(qcPrice, r->Price);
    node->setValue(qcTotal, r->Price * r->Quantity);
    node->setValue(qcBatchNo, r->BatchNo);
    node->setValue(qcID, r->ID);
    node->setValue(qcResID, r->ResID);
    node->setValue(qcSupplierID, r->SupplierID);
    node->setValue(qcResRemark, r->ResRemark);
    // Row and record point at each other from here on, so whoever removes one has to mind the link
    // held by the other.
    node->setRecord(r);
    r->LinkObject = node;
}

// Rounds quantity and price to five decimals before multiplying, then rounds the product, so the
// amount follows from the figures shown. A quantity of 1.234567 at price 2 counts as 1.23457 and
// gives 2.46914, where the unrounded product would give 2.46913. An unreadable cell counts as 0.
void RecalcQuickAmount(TdxTreeListNode *node)
{
    const double q = FiveDecimals(RowNumber(node, qcQty)).toDouble();
    const double p = FiveDecimals(RowNumber(node, qcPrice)).toDouble();
    node->setValue(qcTotal, FiveDecimals(q * p).toDouble());
}

bool RowMarked(TdxTreeListNode *node)
{
    // Only the text "-1" is a mark; "0" and a cell never set both mean unmarked.
    return RowText(node, qcState) == QLatin1String("-1");
}

void MarkRow(TdxTreeListNode *node, bool marked)
{
    node->setValue(qcState, marked ? QStringLiteral("-1") : QStringLiteral("0"));
}

// Tells whether a row holds nothing the user entered, so that the checks can pass over it. Ticks,
// sequence number, amount and state are not looked at: a row with only a tick set is still blank,
// and marking a row does not change the answer.
bool QuickRowBlank(TdxTreeListNode *node)
{
    for (int column : {qcDate, qcOrgRecNo, qcRecName, qcHandled,    qcInLibRemark, qcEditUser,  qcSupplier,
                       qcLLR,  qcDepart,   qcLibNo,   qcSite,       qcResNo,       qcResName,   qcSpec,
                       qcUnt,  qcBrand,    qcResID,   qcSupplierID, qcResRemark,   qcInOutRecNo})
        if (!RowText(node, column).isEmpty())
            return false;
    for (int column : {qcQty, qcPrice}) {
        bool ok = true;
        // A quantity or price of 0 counts as empty, but text that is not a number counts as
        // content, so the row stays visible to the checks that report it.
        if (RowNumber(node, column, &ok) != 0 || !ok)
            return false;
    }
    return true;
}

} // namespace senvara::exchange
