#include "reports/summary/RptCustody.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/RowStream.h"
#include "document/FigureRights.h"
#include "platform/data/DataSet.h"
#include "platform/report/ReportTemplate.h"
#include "reports/summary/CancellableRead.h"
#include "reports/summary/RptStockFlow.h"
#include "settlement/StockTerms.h"

#include <QDate>
#include <QHash>
#include <QScopeGuard>
#include <array>
#include <exception>
#include <vector>

namespace senvara::rptsum {

using platform::TDataSet;
using namespace senvara::reports;
using settlement::TStockTerm;
using settlement::TTermLine;
using settlement::TTermWindow;

namespace {

// The card's fields after "ID", in order.
enum TCardField {
    cfResId = 1,
    cfDate,
    cfRecNo,
    cfRecName,
    cfKind,
    cfSupplier,
    cfInQty,
    cfInPrice,
    cfInAmount,
    cfOutQty,
    cfOutPrice,
    cfOutAmount,
    cfQty,
    cfPrice,
    cfAmount,
    cfCount
};
const std::pair<const char *, int> kCardTexts[] = {{"RESID", 50}, {"日期", 50}, {"单号", 50},
                                                   {"名称", 50},  {"类型", 50}, {"供应商", 100}};
const char *const kCardFigures[] = {"入库数量", "入库单价", "入库金额", "出库数量", "出库单价",
                                    "出库金额", "结存数量", "结存单价", "结存金额"};

// The text of a line's movement (made once per term and owner mark: a card writes it on every line).
const QString &KindText(const TTermLine &line)
{
    static const auto texts = [] {
        std::array<std::array<QString, 2>, settlement::kStockTermCount> t;
        const std::pair<TStockTerm, const char *> plain[] = {{TStockTerm::StockIn, "入库"},
                                                             {TStockTerm::ReturnToSupplier, "退货"},
                                                             {TStockTerm::Issue, "出库"},
                                                             {TStockTerm::ReturnToStore, "返料"},
                                                             {TStockTerm::TransferIn, "调入"},
                                                             {TStockTerm::TransferOut, "调出"},
                                                             {TStockTerm::Loss, "损耗"},
                                                             {TStockTerm::Registration, "期初登记"},
                                                             {TStockTerm::Shortage, "盘亏"},
                                                             {TStockTerm::Overage, "盘盈"},
                                                             {TStockTerm::OtherIn, "其他收入"},
                                                             {TStockTerm::OtherOut, "其他发出"},
                                                             {TStockTerm::Sale, "销售"},
                                                             {TStockTerm::SalesReturn, "销售退货"},
                                                             {TStockTerm::ToolBorrow, "工具借用"},
                                                             {TStockTerm::ToolReturn, "工具归还"},
                                                             {TStockTerm::DepreciationOut, "折旧"},
                                                             {TStockTerm::DepreciationIn, "折旧"}};
        for (const auto &[term, text] : plain) {
            t[size_t(term)][0] = QString::fromUtf8(text);
            t[size_t(term)][1] = t[size_t(term)][0];
        }
        // the owner-supplied documents are the stock-in, the returns, the issues and the returns to the store
        for (const TStockTerm term :
             {TStockTerm::StockIn, TStockTerm::ReturnToSupplier, TStockTerm::Issue, TStockTerm::ReturnToStore})
            t[size_t(term)][1] = QStringLiteral("甲供") + t[size_t(term)][0];
        return t;
    }();
    return texts[size_t(line.Term)][line.OwnerSupplied ? 1 : 0];
}

// One card line before it is written; an empty figure stays empty. Its texts are views of texts that outlive the
// writing: the material's, the line's (kept by the reader until the next line is pulled), the made-once ones.
struct TCardLine {
    QStringView texts[cfSupplier + 1]; // by TCardField (index 0 unused)
    double figures[cfCount - cfInQty];
    unsigned set = 0; // the figures given, a bit each

    void Set(TCardField f, double v)
    {
        figures[f - cfInQty] = v;
        set |= 1u << (f - cfInQty);
    }
    bool Has(int f) const { return set & (1u << (f - cfInQty)); }
    // quantity, amount and their price (none when the quantity is 0 and priceAlways is false, else 0)
    void Side(TCardField qty, double q, double amount, bool priceAlways)
    {
        Set(qty, q);
        Set(TCardField(qty + 2), amount);
        if (q != 0)
            Set(TCardField(qty + 1), amount / q);
        else if (priceAlways)
            Set(TCardField(qty + 1), 0);
    }
};

struct TSideSums {
    double inQty = 0, inAmount = 0, outQty = 0, outAmount = 0;
    void Add(const TSideSums &o)
    {
        inQty += o.inQty;
        inAmount += o.inAmount;
        outQty += o.outQty;
        outAmount += o.outAmount;
    }
};

// A summary line ("上期汇总", "月计", "累计") of a material.
TCardLine SummaryLine(QStringView resId, QStringView date, const TSideSums &s, double qty, double amount,
                      bool pricesAlways, bool balancePrice)
{
    TCardLine line;
    line.texts[cfResId] = resId;
    line.texts[cfDate] = date;
    line.Side(cfInQty, s.inQty, s.inAmount, pricesAlways);
    line.Side(cfOutQty, s.outQty, s.outAmount, pricesAlways);
    line.Set(cfQty, qty);
    line.Set(cfAmount, amount);
    if (balancePrice)
        line.Set(cfPrice, qty != 0 ? amount / qty : 0);
    return line;
}

struct TCardMaterial {
    QString id, no, name, spec, unit;
};

} // namespace

TRptBGZReceipt::TRptBGZReceipt(const TDataSetArray &dataSets) : TRptStockReport(dataSets, true)
{
    MaterialTable = dataSets.size() > 0 ? dataSets[0] : nullptr;
    CardTable = dataSets.size() > 1 ? dataSets[1] : nullptr;
}

TRptBGZReceipt::~TRptBGZReceipt() = default;

bool TRptBGZReceipt::PrepareData()
{
    TemplatePath = TemplatePathOfFile(QStringLiteral("保管帐") + QLatin1String(platform::kReportTemplateExtension));
    if (!FillData())
        return false;
    if (OwnedTables.empty()) {
        AddDataSet(CondTable.get(), QStringLiteral("条件"));
        AddDataSet(MaterialTable, QStringLiteral("材料信息"));
        AddDataSet(CardTable, QStringLiteral("明细"));
    }
    return true;
}

void TRptBGZReceipt::DefineFields()
{
    FieldList.Clear();
    FieldList.Add(QStringLiteral("ID"), 0, rftAutoInc);
    // the material's number, the project and the period besides its name: the card's heading
    const std::pair<const char *, int> materialFields[] = {{"RESID", 50},     {"序号", 50}, {"编号", 50},
                                                           {"名称", 50},      {"规格", 50}, {"单位", 50},
                                                           {"工程名称", 100}, {"期间", 50}};
    for (const auto &[name, size] : materialFields)
        FieldList.Add(QString::fromUtf8(name), size, rftString);
    BuildDataSet(QStringLiteral("ID"), MaterialTable);
    FieldList.Clear();
    FieldList.Add(QStringLiteral("ID"), 0, rftAutoInc);
    for (const auto &[name, size] : kCardTexts)
        FieldList.Add(QString::fromUtf8(name), size, rftString);
    for (const char *name : kCardFigures)
        FieldList.Add(QString::fromUtf8(name), 0, rftFloat);
    BuildDataSet(QStringLiteral("ID"), CardTable);
}

void TRptBGZReceipt::LoadRows()
{
    // a run that stops part-way (cancelled, a failed read) leaves no half-written cards behind
    const auto partial = qScopeGuard([this, unwinding = std::uncaught_exceptions()] {
        if (std::uncaught_exceptions() > unwinding) {
            MaterialTable->EmptyDataSet();
            CardTable->EmptyDataSet();
        }
    });
    const TRptSearchInfo none;
    const TRptSearchInfo &info = SearchInfo ? *SearchInfo : none;
    const QStringList projects = GetProjectList();
    if (projects.isEmpty())
        return;
    const bool period = info.DateChecked;

    // the batch stock (which materials get a card) and, with a period, what moved before it: one read
    settlement::TTermQuery query;
    query.ProNos = projects;
    query.ResNo = info.ResNo;
    query.ResName = info.ResName;
    query.Open = SumReportOpener(*this);
    query.BatchStock = true;
    query.Begin = info.BeginDate.date();
    query.AllDates = !period;
    if (period) {
        // only what came before the period: the lines from its first day on are not summed
        query.End = query.Begin.addDays(-1);
        query.UpToEnd = true;
        for (int t = 0; t < settlement::kStockTermCount; ++t)
            query.Terms << TStockTerm(t);
    }
    // The cards, built as the lines of the period (of every date) are pulled, a material's lines together: each line
    // goes into the card row by row, without being kept; the materials that did not move come after them.
    settlement::TTermQuery lineQuery = query;
    lineQuery.End = info.EndDate.date();
    lineQuery.UpToEnd = false;
    lineQuery.BatchStock = false;
    lineQuery.ByMaterial = true;
    // the lines come as the database reads them, never held whole
    lineQuery.Stream = [this](const QString &sql, const QVariantList &params) {
        return OpenReadOnlyStream(*DbOp, sql, params, Cancel, true);
    };
    lineQuery.Terms.clear();
    for (int t = 0; t < settlement::kStockTermCount; ++t)
        lineQuery.Terms << TStockTerm(t);
    const settlement::TTermSums sums = settlement::ReadTermSums(DbOp, query);

    // the materials with a batch-stock row in the projects, by number
    std::vector<TCardMaterial> materials;
    {
        QString sql = QStringLiteral("SELECT ID,RESNO,NAME,SPEC,UNT FROM tbResource WHERE 1=1");
        QVariantList params;
        if (!info.ResNo.trimmed().isEmpty()) {
            sql += QStringLiteral(" AND RESNO=?");
            params << info.ResNo.trimmed();
        }
        if (!info.ResName.trimmed().isEmpty()) {
            sql += QStringLiteral(" AND NAME=?");
            params << info.ResName.trimmed();
        }
        std::unique_ptr<TDataSet> rows = query.Open(sql + QStringLiteral(" ORDER BY RESNO,NAME,ID"), params);
        for (rows->First(); !rows->Eof(); rows->Next()) {
            const QString id = rows->Value(0).toString().trimmed();
            if (sums.Stock(id).Any)
                materials.push_back({id, rows->Value(1).toString().trimmed(), rows->Value(2).toString().trimmed(),
                                     rows->Value(3).toString().trimmed(), rows->Value(4).toString().trimmed()});
        }
    }
    if (materials.empty())
        return;

    // the lines' read starts after the reads on the program's connection: on the file those were held up for
    // many seconds while the worker sorted the lines
    settlement::TTermLineReader reader(DbOp, lineQuery);

    // the materials by key, to find a line's card
    QHash<QString, int> byKey;
    for (int i = 0; i < int(materials.size()); ++i)
        byKey.insert(settlement::TermKey(materials[size_t(i)].id), i);

    // without a period the cards hold every line up to the day printed: the heading says so
    const QString periodText =
        period ? info.BeginDate.date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 至 ") +
                     info.EndDate.date().toString(QStringLiteral("yyyy-MM-dd"))
               : QStringLiteral("全部（截至 %1）").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    qint64 materialId = 0;
    MaterialTable->AppendRows(
        [&](TDataSet::TRowWriter &row) {
            if (materialId >= qint64(materials.size()))
                return false;
            const TCardMaterial &m = materials[size_t(materialId)];
            row.SetInteger(0, ++materialId);
            const QString texts[] = {m.id,   QString::number(materialId), m.no,      m.name, m.spec,
                                     m.unit, info.ProName.trimmed(),      periodText};
            for (int f = 0; f < int(std::size(texts)); ++f)
                row.SetText(1 + f, QStringView(texts[f]).left(f == 6 ? 100 : 50));
            return true;
        },
        qsizetype(materials.size()));

    bool linesDone = false;
    std::vector<bool> carded(materials.size(), false);
    size_t unmoved = 0;
    // each identifier as read is keyed once (-1: no card)
    QHash<QString, int> byReadId;
    QString lastReadId;
    int current = -1, lastIndex = -1;
    // the card being written
    const TCardMaterial *m = nullptr;
    double q = 0, amount = 0;
    TSideSums cumulative, monthSums;
    int month = 0;
    // the lines waiting to be written: a few at a time
    std::vector<TCardLine> pending;
    size_t at = 0;
    qint64 id = 0;
    QHash<qint64, QString> dayTexts; // a day's text, made once
    static const QString openingText = QStringLiteral("上期汇总"), monthText = QStringLiteral("月计"),
                         cumulativeText = QStringLiteral("累计");
    const auto open = [&](int index) {
        carded[size_t(index)] = true;
        m = &materials[size_t(index)];
        q = amount = 0;
        cumulative = monthSums = {};
        month = 0;
        if (!period)
            return;
        TSideSums opening;
        bool any = false;
        for (int t = 0; t < settlement::kStockTermCount; ++t) {
            const settlement::TTermSum s = sums.Get(m->id, TStockTerm(t), TTermWindow::Before);
            any = any || s.Any;
            if (settlement::TermSign(TStockTerm(t)) > 0) {
                opening.inQty += s.Qty;
                opening.inAmount += s.Amount;
            } else {
                opening.outQty += s.Qty;
                opening.outAmount += s.Amount;
            }
        }
        if (any) {
            q = opening.inQty - opening.outQty;
            amount = opening.inAmount - opening.outAmount;
            pending.push_back(SummaryLine(m->id, openingText, opening, q, amount, true, true));
            cumulative = opening;
        }
    };
    // the month and cumulative lines of a card that moved
    const auto close = [&] {
        if (!m)
            return;
        if (month != 0) {
            pending.push_back(SummaryLine(m->id, monthText, monthSums, q, amount, false, false));
            TCardLine last = SummaryLine(m->id, cumulativeText, cumulative, q, amount, false, false);
            if (q != 0)
                last.Set(cfPrice, amount / q);
            pending.push_back(last);
        }
        m = nullptr;
    };
    // the day of the line before, its month and its text (a material's lines come by date, many on one day)
    qint64 lastDay = 0;
    bool dayRead = false;
    int lastMonth = 0;
    QStringView lastDayText;
    const auto add = [&](const TTermLine &l) {
        const QDate day = l.Date.date();
        if (!dayRead || day.toJulianDay() != lastDay) {
            dayRead = true;
            lastDay = day.toJulianDay();
            lastMonth = day.year() * 100 + day.month();
            auto text = dayTexts.find(lastDay);
            if (text == dayTexts.end())
                text = dayTexts.insert(lastDay, day.toString(QStringLiteral("yyyy-MM-dd")));
            lastDayText = *text; // the text's characters stay where they are while the table grows
        }
        const int lineMonth = lastMonth;
        if (month == 0)
            month = lineMonth;
        if (lineMonth != month) {
            pending.push_back(SummaryLine(m->id, monthText, monthSums, q, amount, false, false));
            month = lineMonth;
            monthSums = {};
        }
        TCardLine line;
        line.texts[cfResId] = m->id;
        line.texts[cfDate] = lastDayText;
        line.texts[cfRecNo] = l.RecNo;
        line.texts[cfRecName] = l.RecName;
        line.texts[cfKind] = KindText(l);
        line.texts[cfSupplier] = l.Supplier;
        TSideSums s;
        if (settlement::TermSign(l.Term) > 0) {
            line.Set(cfInPrice, l.Price);
            line.Set(cfInQty, l.Qty);
            line.Set(cfInAmount, l.Amount);
            q += l.Qty;
            amount += l.Amount;
            s.inQty = l.Qty;
            s.inAmount = l.Amount;
        } else {
            line.Set(cfOutPrice, l.Price);
            line.Set(cfOutQty, l.Qty);
            line.Set(cfOutAmount, l.Amount);
            q -= l.Qty;
            amount -= l.Amount;
            s.outQty = l.Qty;
            s.outAmount = l.Amount;
        }
        line.Set(cfQty, q);
        line.Set(cfAmount, amount);
        pending.push_back(line);
        monthSums.Add(s);
        cumulative.Add(s);
    };
    // the next lines to write; false after the last card
    const auto refill = [&] {
        pending.clear();
        at = 0;
        while (pending.empty()) {
            if (!linesDone) {
                const TTermLine *l = reader.Next();
                if (!l) {
                    linesDone = true;
                    close();
                    continue;
                }
                int index = lastIndex;
                if (l->ResID != lastReadId) {
                    auto known = byReadId.find(l->ResID);
                    if (known == byReadId.end())
                        known = byReadId.insert(l->ResID, byKey.value(settlement::TermKey(l->ResID), -1));
                    index = *known;
                    lastReadId = l->ResID;
                    lastIndex = index;
                }
                if (index != current) {
                    close();
                    current = index;
                    if (index >= 0)
                        open(index);
                }
                if (index >= 0)
                    add(*l);
                continue;
            }
            // a material that did not move: its opening line, when it has one
            while (unmoved < materials.size() && carded[unmoved])
                ++unmoved;
            if (unmoved >= materials.size())
                return false;
            open(int(unmoved));
            close();
        }
        return true;
    };
    CardTable->AppendRows([&](TDataSet::TRowWriter &row) {
        if (at >= pending.size() && !refill())
            return false;
        const TCardLine &line = pending[at++];
        row.SetInteger(0, ++id);
        for (int f = cfResId; f <= cfSupplier; ++f)
            row.SetText(f, line.texts[f].left(kCardTexts[f - 1].second));
        for (int f = cfInQty; f < cfCount; ++f)
            if (line.Has(f))
                row.SetFloat(f, line.figures[f - cfInQty]);
        return true;
    });
}

QList<document::TDocModule> TRptBGZReceipt::FigureKinds() const
{
    return document::StockMovingKinds();
}

} // namespace senvara::rptsum
