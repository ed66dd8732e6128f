#pragma once
// The purchase and payment statistics of the catalogue heading "供应对账": per supplier what was bought on the
// chosen project and the projects below it and what was paid for it, before the period ("ZSQ") and in it ("BQ"),
// and what is still owed. Only bought stock-ins and returns count (owner-supplied ones do not); a return counts
// negative in purchase and payment alike; documents dated after the period do not count. Before the period is
// before the first moment of the start day, so a document dated at midnight of the start day is in the period and
// never in both.
//
// - TRptPayTotal ("材料付款统计月报表", "付款统计表"): the suppliers grouped under the material categories of the
//   level "类别级别" (every category groups itself without one), each supplier row with the names of its materials
//   and documents; a first row "合计"; "材料类别" names the one grouping category to show. A document counts once,
//   under the first category of the walk (depth first, by the categories' order) in which one of its materials
//   lies; a document whose materials all lie in categories above the level does not count.
// - TRptPayTotal1 ("工程付款统计表"): one row per supplier and project; TRptPayTotal1Ex ("材料资金计划付款申报表")
//   one row per supplier over every project of the scope, "工程名称" naming them all joined by "/". Their document
//   names stop with "..." past 99 characters.
//
// The template is the entry's own ("<entry name>.xml"); the datasets are "条件" and "数据".
#include "reports/summary/RptSupplierReports.h"

namespace senvara::rptsum {

class TRptPayTotalBase : public TRptSupplierBase {
public:
    explicit TRptPayTotalBase(const reports::TDataSetArray &dataSets);
    bool PrepareData() override;

    std::unique_ptr<platform::TDataSet> DataTable; // "数据"

protected:
    // Purchases and payments of a row before and in the period.
    struct TAmounts {
        double zsqBought = 0, zsqPaid = 0, bqBought = 0, bqPaid = 0;
    };
    struct TRow {
        QString supplierId, supplierName, materials, documents, directCategory, category, sortKey, categoryId, indexId,
            type, project;
        TAmounts amounts;
    };
    // One bought document of the scope up to the end of the period.
    struct TDocument {
        QString no, name, supplierId, supplierName, proNo, proName;
        bool before = false; // dated before the period
        double bought = 0, paid = 0;
    };
    // The documents in the order of the report (by project name when byProject, then supplier, date and number).
    QList<TDocument> ReadDocuments(const TScope &scope, bool byProject);
    static void Add(TAmounts &amounts, const TDocument &document);
    // The rows into "数据".
    virtual QList<TRow> BuildRows(const TScope &scope) = 0;
    bool WithProject = false; // "数据" has "工程名称"
};

class TRptPayTotal : public TRptPayTotalBase {
public:
    using TRptPayTotalBase::TRptPayTotalBase;

protected:
    QList<TRow> BuildRows(const TScope &scope) override;
};

class TRptPayTotal1 : public TRptPayTotalBase {
public:
    explicit TRptPayTotal1(const reports::TDataSetArray &dataSets);
    bool MergeProjects = false;

protected:
    QList<TRow> BuildRows(const TScope &scope) override;
};

class TRptPayTotal1Ex : public TRptPayTotal1 {
public:
    explicit TRptPayTotal1Ex(const reports::TDataSetArray &dataSets);
};

} // namespace senvara::rptsum
