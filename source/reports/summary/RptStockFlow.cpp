#include "reports/summary/RptStockFlow.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/core/MessageBoxes.h"
#include "platform/data/DataSet.h"
#include "platform/report/ReportTemplate.h"
#include "reports/summary/CancellableRead.h"

#include <QHash>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace senvara::rptsum {

using platform::TDataSet;
using namespace senvara::reports;
using settlement::TStockTerm;
using settlement::TTermSum;
using settlement::TTermSums;
using settlement::TTermWindow;

namespace {

// Which part of a term a kind of the report is: the whole term, its bought part or its owner-supplied part; and the
// terms whose whole a kind takes besides (kinds of movement the report's columns have no place for of their own).
enum class TPart { Whole, Bought, Owner };
struct TFlowKind {
    const char *name;
    TStockTerm term;
    TPart part;
    std::vector<TStockTerm> also = {};
};
const TFlowKind kKinds[] = {
    {"期初", TStockTerm::Registration, TPart::Whole},
    {"入库", TStockTerm::StockIn, TPart::Bought},
    // a sale leaves the store as an issue does, a sales return comes back as a return to the store does: without
    // them the closing figure would not be the ledger's and no column would say why
    {"出库", TStockTerm::Issue, TPart::Bought, {TStockTerm::Sale}},
    {"退货", TStockTerm::ReturnToSupplier, TPart::Bought},
    {"返料", TStockTerm::ReturnToStore, TPart::Bought, {TStockTerm::SalesReturn}},
    {"调入", TStockTerm::TransferIn, TPart::Whole},
    {"调出", TStockTerm::TransferOut, TPart::Whole},
    {"损耗", TStockTerm::Loss, TPart::Whole},
    {"盘盈", TStockTerm::Overage, TPart::Whole},
    {"盘亏", TStockTerm::Shortage, TPart::Whole},
    {"甲供入库", TStockTerm::StockIn, TPart::Owner},
    {"甲供出库", TStockTerm::Issue, TPart::Owner},
    {"甲供退货", TStockTerm::ReturnToSupplier, TPart::Owner},
    {"甲供返料", TStockTerm::ReturnToStore, TPart::Owner},
    // what the lease documents bring in and take out, with the tools brought back and lent out, and a depreciation's
    // two moves (the quantity into its new batch at the depreciated value, out of its source batch at the value it
    // had)
    {"其他收入", TStockTerm::OtherIn, TPart::Whole, {TStockTerm::ToolReturn, TStockTerm::DepreciationIn}},
    {"其他发出", TStockTerm::OtherOut, TPart::Whole, {TStockTerm::ToolBorrow, TStockTerm::DepreciationOut}},
};
constexpr int kKindCount = int(std::size(kKinds));

// The text fields of the main table, in order after "ID"; the figures follow.
const std::pair<const char *, int> kTextFields[] = {
    {"序号", 50},   {"编号", 50},      {"名称", 50},   {"规格", 200},   {"单位", 50}, {"直属类别名", 50},
    {"类别名", 50}, {"类别排序", 200}, {"类别ID", 16}, {"IndexID", 16}, {"类型", 50},
};
constexpr int kTextCount = int(std::size(kTextFields));
constexpr int kFirstFigure = 1 + kTextCount;
constexpr int kFigureCount = 2 * kKindCount * 2; // ZSQ and BQ, quantity and amount

enum TTextField {
    tfSeq,
    tfNo,
    tfName,
    tfSpec,
    tfUnit,
    tfNodeName,
    tfGroupName,
    tfSortKey,
    tfGroupId,
    tfIndexId,
    tfType
};

// One line of the report before it is written.
struct TFlowLine {
    QString texts[kTextCount];
    bool hasFigures = false;
    double figures[kFigureCount] = {};

    void Add(const TFlowLine &other)
    {
        hasFigures = true;
        for (int i = 0; i < kFigureCount; ++i)
            figures[i] += other.figures[i];
    }
};

struct TMaterial {
    QString id, no, name, spec, unit;
};

// Whether the material has a line to report up to the end of the period: a line of any kind before or within it. A
// count line that found what the book held is no line of either count kind (it gains and loses nothing), so a
// material whose only lines are such counts is not listed.
bool HasFlowLines(const TTermSums &sums, const QString &resId)
{
    for (const TTermWindow window : {TTermWindow::Before, TTermWindow::In}) {
        if (!sums.Moved(resId, window))
            continue;
        for (int t = 0; t < settlement::kStockTermCount; ++t) {
            const TStockTerm term = TStockTerm(t);
            const TTermSum sum = sums.Get(resId, term, window);
            if (sum.Any && (sum.Qty != 0 || (term != TStockTerm::Overage && term != TStockTerm::Shortage)))
                return true;
        }
    }
    return false;
}

} // namespace

std::function<std::unique_ptr<TDataSet>(const QString &, const QVariantList &)> SumReportOpener(TRptSumBase &report)
{
    return [&report](const QString &sql, const QVariantList &params) { return report.OpenRows(sql, params); };
}

const QStringList &StockFlowKinds()
{
    static const QStringList kinds = [] {
        QStringList list;
        for (const TFlowKind &k : kKinds)
            list << QString::fromUtf8(k.name);
        return list;
    }();
    return kinds;
}

TTermSum StockFlowSum(const TTermSums &sums, const QString &resId, int kind, TTermWindow window)
{
    if (kind < 0 || kind >= kKindCount)
        return {};
    const TFlowKind &k = kKinds[kind];
    TTermSum sum = sums.Get(resId, k.term, window);
    if (k.part == TPart::Owner) {
        sum = sums.Owner(resId, k.term, window);
    } else if (k.part == TPart::Bought) {
        const TTermSum owner = sums.Owner(resId, k.term, window);
        sum.Qty -= owner.Qty;
        sum.Amount -= owner.Amount;
    }
    for (const TStockTerm term : k.also) {
        const TTermSum also = sums.Get(resId, term, window);
        sum.Qty += also.Qty;
        sum.Amount += also.Amount;
        sum.Any = sum.Any || also.Any;
    }
    return sum;
}

// ---- TRptStockReport ----

TRptStockReport::TRptStockReport(const TDataSetArray &dataSets, bool needsProject)
    : TRptSumBase(dataSets), m_needsProject(needsProject)
{}

bool TRptStockReport::CheckConditions(const TRptSearchInfo &info)
{
    TRptSumBase::CheckConditions(info);
    return !m_needsProject || RequireProject(info);
}

bool TRptStockReport::FillData()
{
    if (!DbOp || !HasTables())
        return false;
    FillConditionData();
    DefineFields();
    LoadRows();
    return true;
}

// ---- TRptSFCReceipt ----

TRptSFCReceipt::TRptSFCReceipt(const TDataSetArray &dataSets) : TRptStockReport(dataSets, true)
{
    MainTable = dataSets.empty() ? nullptr : dataSets[0];
}

TRptSFCReceipt::~TRptSFCReceipt() = default;

bool TRptSFCReceipt::PrepareData()
{
    TemplatePath = TemplatePathOfFile(QStringLiteral("收发存表") + QLatin1String(platform::kReportTemplateExtension));
    if (!FillData())
        return false;
    RegisterDataSets();
    return true;
}

void TRptSFCReceipt::RegisterDataSets()
{
    if (!OwnedTables.empty())
        return;
    AddDataSet(CondTable.get(), QStringLiteral("条件"));
    AddDataSet(MainTable, QStringLiteral("收发存表"));
}

void TRptSFCReceipt::DefineFields()
{
    KindList = StockFlowKinds();
    FieldList.Clear();
    FieldList.Add(QStringLiteral("ID"), 0, rftAutoInc);
    for (const auto &[name, size] : kTextFields)
        FieldList.Add(QString::fromUtf8(name), size, rftString);
    for (const char *prefix : {"ZSQ", "BQ"})
        for (const QString &kind : KindList) {
            FieldList.Add(QLatin1String(prefix) + kind + QStringLiteral("数量"), 0, rftFloat);
            FieldList.Add(QLatin1String(prefix) + kind + QStringLiteral("金额"), 0, rftFloat);
        }
    BuildDataSet(QStringLiteral("ID"), MainTable);
}

void TRptSFCReceipt::LoadRows()
{
    const TRptSearchInfo none;
    const TRptSearchInfo &info = SearchInfo ? *SearchInfo : none;
    const QStringList projects = GetProjectList();
    if (projects.isEmpty())
        return;

    // the sums of every kind before and within the period: one read
    settlement::TTermQuery query;
    query.ProNos = projects;
    query.Begin = info.BeginDate.date();
    query.End = info.EndDate.date();
    for (int t = 0; t < settlement::kStockTermCount; ++t)
        query.Terms << TStockTerm(t);
    query.OwnerSupplied = true;
    query.UpToEnd = true;
    query.Open = SumReportOpener(*this);
    const TTermSums sums = settlement::ReadTermSums(DbOp, query);

    // the materials with a line up to the end of the period, by category, in name and specification order
    QHash<QString, QList<TMaterial>> byCategory;
    {
        std::unique_ptr<TDataSet> rows =
            query.Open(QStringLiteral("SELECT ID,RESNO,NAME,SPEC,UNT,RESINDEXID FROM tbResource"), {});
        for (rows->First(); !rows->Eof(); rows->Next()) {
            const QString id = rows->Value(0).toString().trimmed();
            if (!HasFlowLines(sums, id))
                continue;
            byCategory[rows->Value(5).toString().trimmed()]
                << TMaterial{id, rows->Value(1).toString().trimmed(), rows->Value(2).toString().trimmed(),
                             rows->Value(3).toString().trimmed(), rows->Value(4).toString().trimmed()};
        }
        for (QList<TMaterial> &list : byCategory)
            std::stable_sort(list.begin(), list.end(), [](const TMaterial &a, const TMaterial &b) {
                return a.name != b.name ? a.name < b.name : a.spec < b.spec;
            });
    }
    std::vector<TFlowLine> lines;
    std::optional<size_t> total;
    QHash<QString, size_t> subtotals;
    // the categories depth first, each category's materials under its group
    WalkCategories(info.TypeLevel, [&](const TCategoryVisit &category) {
        const QString &gid = category.GroupId, &gname = category.GroupName;
        if (gid.isEmpty() || gname.isEmpty())
            return;
        if (!total) {
            TFlowLine t;
            // the printed row says "合计" once (in the number column); the group fields keep it for the grouping
            for (int f : {tfNo, tfNodeName, tfGroupName, tfGroupId, tfIndexId, tfType})
                t.texts[f] = QStringLiteral("合计");
            total = lines.size();
            lines.push_back(t);
        }
        // a category asked for keeps only the groups of exactly its name
        if (!info.ResType.isEmpty() && info.ResType != gname)
            return;
        const QList<TMaterial> materials = byCategory.value(category.Id);
        if (materials.isEmpty())
            return;
        const QString &nodeName = category.Name;
        std::vector<TFlowLine> added;
        for (const TMaterial &m : materials) {
            TFlowLine line;
            line.texts[tfNo] = m.no;
            line.texts[tfName] = m.name;
            line.texts[tfSpec] = m.spec;
            line.texts[tfUnit] = m.unit;
            line.texts[tfNodeName] = nodeName;
            line.texts[tfSortKey] = gname + QLatin1Char('1') + nodeName + m.name;
            line.texts[tfGroupName] = gname;
            line.texts[tfGroupId] = gid;
            line.texts[tfType] = QStringLiteral("材料");
            line.hasFigures = true;
            for (int w = 0; w < 2; ++w)
                for (int k = 0; k < kKindCount; ++k) {
                    const TTermSum s = StockFlowSum(sums, m.id, k, w == 0 ? TTermWindow::Before : TTermWindow::In);
                    line.figures[w * 2 * kKindCount + 2 * k] = s.Qty;
                    line.figures[w * 2 * kKindCount + 2 * k + 1] = s.Amount;
                }
            added.push_back(line);
            lines.push_back(line);
        }
        if (!subtotals.contains(gid)) {
            TFlowLine sub;
            // "钢材小计" once on the printed row (the number column), and in the group fields it is sorted under
            for (int f : {tfNo, tfGroupName, tfNodeName})
                sub.texts[f] = gname + QStringLiteral("小计");
            sub.texts[tfSortKey] = gname + QLatin1Char('0');
            sub.texts[tfGroupId] = sub.texts[tfIndexId] = gid;
            sub.texts[tfType] = QStringLiteral("小计");
            subtotals.insert(gid, lines.size());
            lines.push_back(sub);
        }
        for (const TFlowLine &line : added) {
            lines[subtotals.value(gid)].Add(line);
            lines[*total].Add(line);
        }
    });

    // the group's material lines before its subtotal, groups descending, the total last
    std::stable_sort(lines.begin(), lines.end(), [](const TFlowLine &a, const TFlowLine &b) {
        return a.texts[tfSortKey].compare(b.texts[tfSortKey], Qt::CaseInsensitive) > 0;
    });
    size_t next = 0;
    qint64 id = 0;
    MainTable->AppendRows(
        [&](TDataSet::TRowWriter &row) {
            if (next >= lines.size())
                return false;
            const TFlowLine &line = lines[next++];
            row.SetInteger(0, ++id);
            for (int f = 0; f < kTextCount; ++f)
                row.SetText(1 + f, QStringView(line.texts[f]).left(kTextFields[f].second));
            if (line.hasFigures)
                for (int i = 0; i < kFigureCount; ++i)
                    row.SetFloat(kFirstFigure + i, line.figures[i]);
            return true;
        },
        qsizetype(lines.size()));
}

// ---- TRptSFCReceiptEx ----

bool TRptSFCReceiptEx::PrepareData()
{
    TemplatePath = TemplatePathOfFile(TemplateFile.isEmpty() ? QStringLiteral("收发存表(简表)") +
                                                                   QLatin1String(platform::kReportTemplateExtension)
                                                             : TemplateFile);
    if (!FillData())
        return false;
    RegisterDataSets();
    return true;
}

} // namespace senvara::rptsum
