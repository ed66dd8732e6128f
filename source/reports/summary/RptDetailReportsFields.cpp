/*
 * Adds the columns that fit a layout from constant lists to a field list, reads trimmed texts and
 * numbers from the current row of a statement, and keeps running totals per material. A caller
 * feeds rows to TMaterialTotals::Add, which returns the material's key, can overwrite a total with
 * Set or look it up with Of, and writes the summary table with Fill. A hash holds the figures and
 * a key list beside it the order; both gain a key only in Add.
 */
#include "reports/summary/RptDetailReportsFields.h"

#include "platform/data/DataSet.h"

namespace senvara::rptsum {

using namespace senvara::reports;

namespace {

// The order of the entries is the order of the columns, and each flag puts the entry into one
// layout.
struct TFieldDef {
    const char *name;
    int size; // 0: a number
    bool inLib, outLib, stock;
};

// clang-format off
const TFieldDef kLineFields[] = {
    {"序号", 50, true, true, true},
    {"供应商ID", 16, true, false, true},
    {"供应商", 100, true, false, true},
    {"领料部门", 100, false, true, false},
    {"领料人", 100, false, true, false},
    {"使用部位", 100, false, true, false},
    {"日期", 50, true, true, true},
    {"材料编号", 50, true, true, true},
    {"名称", 50, true, true, true},
    {"规格", 1000, true, true, true},
    {"单位", 50, true, true, true},
    {"品牌", 50, true, false, false},
    {"数量", 0, true, true, true},
    {"单价", 0, true, true, true},
    {"金额", 0, true, true, true},
    {"备注", 50, true, true, true},
    {"单据编号", 50, true, true, true},
    {"经办人", 50, true, true, true},
    {"仓库名称", 50, true, true, true},
    {"ResIndexID", 16, true, true, true},
    {"工程名称", 50, true, true, true},
    {"RESTYPE", 50, true, true, true},
    {"原始单号", 50, true, true, true},
    {"单据类型", 50, true, true, true},
    {"单据名称", 50, true, true, true},
    {"未付款", 50, true, true, true},
    {"总数量", 0, true, true, true},
    {"总金额", 0, true, true, true},
    {"总平均价", 0, true, false, false},
};

// Only the inLib flag counts here, because AddMaterialSummaryFields asks for the InLib layout.
const TFieldDef kSummaryFields[] = {
    {"序号", 50, true, true, true},
    {"材料编号", 50, true, true, true},
    {"名称", 50, true, true, true},
    {"规格", 1000, true, true, true},
    {"单位", 50, true, true, true},
    {"RESTYPE", 50, true, true, true},
    {"总数量", 0, true, true, true},
    {"总金额", 0, true, true, true},
    {"总平均价", 0, true, true, true},
};
// clang-format on

bool InLayout(const TFieldDef &f, TLineLayout layout)
{
    switch (layout) {
    case TLineLayout::InLib: return f.inLib;
    case TLineLayout::OutLib: return f.outLib;
    case TLineLayout::StockSum: return f.stock;
    }
    return false;
}

// The array is taken by reference, so its length N comes from the type and a new entry needs no
// count to be changed.
template <size_t N>
void AddFields(TRptFieldList &fields, const TFieldDef (&defs)[N], TLineLayout layout)
{
    fields.Add(QStringLiteral("ID"), 0, rftAutoInc);
    // The size chooses the type too: 规格 with 1000 becomes a string of that width, 数量 with 0 a
    // float.
    for (const TFieldDef &f : defs)
        if (InLayout(f, layout))
            fields.Add(QString::fromUtf8(f.name), f.size, f.size > 0 ? rftString : rftFloat);
}

} // namespace

QString RowText(const platform::TDataSet &rows, const char *column)
{
    return rows.Value(QString::fromLatin1(column)).toString().trimmed();
}

double RowNumber(const platform::TDataSet &rows, const char *column)
{
    return rows.Value(QString::fromLatin1(column)).toDouble();
}

void AddLineFields(TRptFieldList &fields, TLineLayout layout)
{
    AddFields(fields, kLineFields, layout);
}

void AddCategoryFields(TRptFieldList &fields)
{
    fields.Add(QStringLiteral("ID"), 0, rftAutoInc);
    fields.Add(QStringLiteral("ResIndexID"), 16, rftString);
    fields.Add(QStringLiteral("NodeName"), 100, rftString);
    fields.Add(QStringLiteral("ParentID"), 16, rftString);
}

void AddMaterialSummaryFields(TRptFieldList &fields)
{
    AddFields(fields, kSummaryFields, TLineLayout::InLib);
}

// ---- TMaterialTotals ----

QString TMaterialTotals::Add(const platform::TDataSet &row, double qty, double amount)
{
    // Identifiers that differ only in case or outer blanks fall together, so " ab1" and "AB1"
    // share one total; rows with an empty RESID share the empty key.
    const QString key = row.Value(QStringLiteral("RESID")).toString().trimmed().toUpper();
    auto it = m_totals.find(key);
    // The texts come from the material's first row; later rows add only their figures.
    if (it == m_totals.end()) {
        TTotal t;
        const auto text = [&](const char *column) { return RowText(row, column); };
        t.resNo = text("RESNO");
        t.name = text("RESNAME");
        t.spec = text("SPEC");
        t.unt = text("UNT");
        t.resType = text("RESTYPE");
        it = m_totals.insert(key, t);
        // QHash has no dependable iteration order, so the order of first appearance is kept
        // separately.
        m_order << key;
    }
    it->qty += qty;
    it->amount += amount;
    return key;
}

void TMaterialTotals::Set(const QString &key, double qty, double amount)
{
    auto it = m_totals.find(key);
    // An unknown key is ignored rather than inserted, since it would have no texts and no place in
    // m_order.
    if (it == m_totals.end())
        return;
    it->qty = qty;
    it->amount = amount;
}

const TMaterialTotals::TTotal &TMaterialTotals::Of(const QString &key) const
{
    // An unknown key yields zeros and empty texts; the static object keeps the returned reference
    // valid after the call.
    static const TTotal none;
    const auto it = m_totals.constFind(key);
    return it == m_totals.cend() ? none : *it;
}

void TMaterialTotals::Fill(platform::TDataSet &table) const
{
    table.Open();
    int n = 0;
    for (const QString &key : m_order) {
        const TTotal &t = m_totals[key];
        AppendReportRow(table);
        SetReportText(table, QStringLiteral("序号"), QString::number(++n));
        SetReportText(table, QStringLiteral("材料编号"), t.resNo);
        SetReportText(table, QStringLiteral("名称"), t.name);
        SetReportText(table, QStringLiteral("规格"), t.spec);
        SetReportText(table, QStringLiteral("单位"), t.unt);
        SetReportText(table, QStringLiteral("RESTYPE"), t.resType);
        table.SetValue(QStringLiteral("总数量"), t.qty);
        table.SetValue(QStringLiteral("总金额"), t.amount);
        // Dividing needs a quantity, so without one the cell is left unset; an amount of 10 for 4
        // units gives 2.5.
        if (t.qty != 0)
            table.SetValue(QStringLiteral("总平均价"), t.amount / t.qty);
        table.Post();
    }
}

} // namespace senvara::rptsum
