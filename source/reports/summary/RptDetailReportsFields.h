#pragma once
// The field lists that the line reports and the stock summary share, and the per-material totals behind their
// "总数量" / "总金额" columns and the dataset "材料汇总".
//
//   InLib     stock-in lines: 序号 供应商ID 供应商 日期 材料编号 名称 规格 单位 品牌 数量 单价 金额 备注 单据编号
//   经办人
//             仓库名称 ResIndexID 工程名称 RESTYPE 原始单号 单据类型 单据名称 未付款 总数量 总金额 总平均价
//   OutLib    issue lines: 序号 领料部门 领料人 使用部位 日期 材料编号 名称 规格 单位 数量 单价 金额 备注 单据编号
//   经办人
//             仓库名称 ResIndexID 工程名称 RESTYPE 原始单号 单据类型 单据名称 未付款 总数量 总金额
//   StockSum  batch stock: the InLib layout without 品牌 and 总平均价
// Every list begins with "ID" (autoincrement).
#include "reports/RptData.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace senvara::rptsum {

enum class TLineLayout { InLib, OutLib, StockSum };

void AddLineFields(reports::TRptFieldList &fields, TLineLayout layout);
// The empty category table handed to the templates ("供应商", "领料班组"): ResIndexID, NodeName, ParentID.
void AddCategoryFields(reports::TRptFieldList &fields);
// "材料汇总": 序号 材料编号 名称 规格 单位 RESTYPE 总数量 总金额 总平均价 (empty when 总数量 is 0).
void AddMaterialSummaryFields(reports::TRptFieldList &fields);
// A column of the current row of a report's statement: its text trimmed, its number.
QString RowText(const platform::TDataSet &rows, const char *column);
double RowNumber(const platform::TDataSet &rows, const char *column);

// Totals per material (its identifier trimmed and upper-cased), with the material's texts, in the order the
// materials first appear.
class TMaterialTotals {
public:
    struct TTotal {
        double qty = 0, amount = 0;
        QString resNo, name, spec, unt, resType;
    };
    // Adds a row's quantity and amount to its material (columns RESID, RESNO, RESNAME, SPEC, UNT, RESTYPE); the key.
    QString Add(const platform::TDataSet &row, double qty, double amount);
    // Replaces the material's totals.
    void Set(const QString &key, double qty, double amount);
    const TTotal &Of(const QString &key) const;
    const QStringList &Keys() const { return m_order; }
    // One row per material into a table built with AddMaterialSummaryFields.
    void Fill(platform::TDataSet &table) const;

private:
    QHash<QString, TTotal> m_totals;
    QStringList m_order;
};

} // namespace senvara::rptsum
