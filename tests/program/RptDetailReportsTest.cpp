// The line reports of "报表汇总" (材料入库 / 退货 / 出库 / 返库 明细表 and 汇总表, 对账材料明细表), the transfer flow,
// the stock summary and the issue per department, over a project whose stock moved in every way the ledger books
// (SettlementSeed.h, entered through the program). What each report lists and sums is worked out here from the
// stored documents and the ledger's own tables, never through the reports' statements or classes: every line once, each
// material's totals, a document dated at midnight of the first day of the period in it and not in the period that
// ends the day before, a return at quantity times price whatever its discount, what a document still owes. Then every
// entry runs from the main window (成本分析汇总 → 汇总报表 → the entry → 查询) and its print is read back from the PDF.
#include "reports/summary/RptDetailReports.h"

#include "DB/Engine/IntfDbOp.h"
#include "SettlementSeed.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "reports/PrintFields.h"
#include "reports/summary/ReportSummaryForm.h"
#include "reports/summary/RptTransferFlow.h"
#include "shell/DocumentMan.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMap>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <tuple>

namespace {

using namespace senvara;
using namespace senvara::rptsum;
using platform::TDataSet;
using platform::TSqlDialect;
using testenv::SettlementSeed;
using Seed = testenv::TestProgram::Seed;

// A figure as the comparisons read it.
QString Fig(double v)
{
    return QString::number(std::abs(v) < 5e-7 ? 0.0 : v, 'f', 6);
}

// The rows of a report table: each as the values of the fields named, "|"-joined.
QStringList TableRows(TDataSet &table, const QStringList &fields)
{
    QStringList rows;
    for (table.First(); !table.Eof(); table.Next()) {
        QStringList values;
        for (const QString &f : fields) {
            const QVariant v = table.Value(f);
            if (v.typeId() == QMetaType::Double)
                values << Fig(v.toDouble());
            else if (v.typeId() == QMetaType::QDateTime)
                values << v.toDateTime().date().toString(Qt::ISODate);
            else
                values << v.toString();
        }
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// The declared names of a print of the catalogue (reports/PrintFields.h).
const reports::TPrintSource *DeclaredPrint(const QString &key)
{
    static const QList<reports::TPrintSource> sources = reports::PrintSources();
    for (const reports::TPrintSource &s : sources)
        if (s.templateKey == key)
            return &s;
    return nullptr;
}

// One stored document line, as the test reads it from the tables.
struct StoredLine {
    QString no, resNo, resType, party; // party: the supplier (stock-in side) or the department (issue side)
    int kind = 0;
    QDate day;
    double qty = 0, amount = 0; // signed: a return negative, at quantity times price
};

class RptDetailReports : public testenv::Settled<testenv::ProgramFixture> {
protected:
    void SetUp() override
    {
        testenv::Settled<testenv::ProgramFixture>::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // every document at midnight of its day, so that a period's first day starts exactly on documents
        for (const auto &[table, no, date] :
             {std::tuple{"tbInLib", "INLIBNO", "INLIBDATE"}, std::tuple{"tbOutLib", "OUTLIBNO", "OUTLIBDATE"},
              std::tuple{"tbAllocation", "ALLOCATIONNO", "ALLOCATIONDATE"}}) {
            const QString sel = QStringLiteral("SELECT %1,%2 FROM %3")
                                    .arg(QLatin1String(no), QLatin1String(date), QLatin1String(table));
            for (const QVariantList &r : app().Rows(sel)) {
                const QDate day = TSqlDialect::DateTimeFromValue(r[1]).date();
                ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE %1 SET %2=? WHERE %3=?")
                                                   .arg(QLatin1String(table), QLatin1String(date), QLatin1String(no)),
                                               {TSqlDialect::DateTimeParam(day.startOfDay()), r[0]}));
            }
        }
        // the returns to the supplier were given a discount (which values nothing), a stock-in was partly paid, an
        // issue has a department
        ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE tbInLibDetail SET DISCOUNT=? WHERE INLIBNO IN "
                                                      "(SELECT INLIBNO FROM tbInLib WHERE KIND=2)"),
                                       QVariantList{0.9}));
        m_paidNo = app()
                       .Value(QStringLiteral("SELECT INLIBNO FROM tbInLib WHERE KIND=1 AND PRONO=? ORDER BY INLIBDATE"),
                              {Seed::ProNo})
                       .toString();
        ASSERT_FALSE(m_paidNo.isEmpty());
        ASSERT_TRUE(
            app().Db().ExecSQL(QStringLiteral("UPDATE tbInLib SET PAIDMONEY=? WHERE INLIBNO=?"), {60000.0, m_paidNo}));
        m_issueNo = app()
                        .Value(QStringLiteral("SELECT A.OUTLIBNO FROM tbOutLib A WHERE A.KIND=1 AND A.PRONO=? AND "
                                              "EXISTS (SELECT 1 FROM tbOutLibDetail B WHERE B.OUTLIBNO=A.OUTLIBNO "
                                              "AND B.RESID=?)"),
                               {Seed::ProNo, app().MaterialId(Seed::Rebar)})
                        .toString();
        ASSERT_FALSE(m_issueNo.isEmpty());
        ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE tbOutLib SET DEPARTMENT=? WHERE OUTLIBNO=?"),
                                       {kCrew, m_issueNo}));
    }

    QStringList Tree() const { return {Seed::ProNo, SettlementSeed::SubProNo}; }

    TRptSearchInfo Conditions(int beginAgo, int endAgo, bool dated)
    {
        TRptSearchInfo info;
        info.ProNo = Seed::ProNo;
        info.ProName = Seed::ProName;
        info.ProID = app()
                         .Value(QStringLiteral("SELECT ID FROM tbProjectInfo WHERE PRONO=?"), {Seed::ProNo})
                         .toString()
                         .trimmed();
        info.SetDates(SettlementSeed::Day(beginAgo), SettlementSeed::Day(endAgo));
        info.DateChecked = dated;
        return info;
    }

    // A report run as the window runs it, on the program's database.
    template <class R>
    std::unique_ptr<R> Run(const TRptSearchInfo &info, const QString &entry = {})
    {
        auto report = std::make_unique<R>(reports::TDataSetArray{});
        report->DbOp = &app().Db();
        report->TemplateFile = entry.isEmpty() ? QString() : TemplateFileName(entry);
        EXPECT_TRUE(report->CheckConditions(info));
        EXPECT_TRUE(report->PrepareData());
        return report;
    }

    // The lines of the tree's stock-in (inLib) or issue documents.
    QList<StoredLine> Stored(bool inLib)
    {
        const QString sql =
            inLib ? QStringLiteral("SELECT A.INLIBNO,A.KIND,A.INLIBDATE,A.SUPPLIERSID,B.QUANTITY,B.PRICE,B.DISCOUNT,"
                                   "C.RESNO,C.RESTYPE FROM tbInLib A, tbInLibDetail B, tbResource C WHERE "
                                   "A.INLIBNO=B.INLIBNO AND B.RESID=C.ID AND A.PRONO IN (?,?)")
                  : QStringLiteral("SELECT A.OUTLIBNO,A.KIND,A.OUTLIBDATE,A.DEPARTMENT,B.QUANTITY,B.PRICE,1,"
                                   "C.RESNO,C.RESTYPE FROM tbOutLib A, tbOutLibDetail B, tbResource C WHERE "
                                   "A.OUTLIBNO=B.OUTLIBNO AND B.RESID=C.ID AND A.PRONO IN (?,?)");
        QList<StoredLine> lines;
        for (const QVariantList &r : app().Rows(sql, {Tree()[0], Tree()[1]})) {
            StoredLine l;
            l.no = r[0].toString().trimmed();
            l.kind = r[1].toInt();
            l.day = TSqlDialect::DateTimeFromValue(r[2]).date();
            l.party = r[3].toString().trimmed();
            const double q = r[4].toDouble(), p = r[5].toDouble();
            l.qty = l.kind == 1 ? q : -q;
            l.amount = l.kind == 1 ? q * p : -q * p; // the discount does not count
            l.resNo = r[7].toString().trimmed();
            l.resType = r[8].toString().trimmed();
            lines << l;
        }
        return lines;
    }

    static inline const QString kCrew = QStringLiteral("钢筋班");
    QString m_paidNo, m_issueNo;
};

// Every line of the selection once, signed and valued; each material's totals over exactly those lines on every
// row of it and in "材料汇总"; the return reports only the returns; over periods whose first or last day holds
// documents at midnight, with a supplier or department, a category, and with no period.
TEST_P(RptDetailReports, EveryLineOnceWithItsMaterialsTotals)
{
    const QString rebarType =
        app().Value(QStringLiteral("SELECT RESTYPE FROM tbResource WHERE RESNO=?"), {Seed::Rebar}).toString().trimmed();
    ASSERT_FALSE(rebarType.isEmpty());
    const QString supplier =
        app().Value(QStringLiteral("SELECT SUPPLIERSID FROM tbInLib WHERE INLIBNO=?"), {m_paidNo}).toString().trimmed();
    ASSERT_FALSE(supplier.isEmpty());
    const struct {
        const char *what;
        int beginAgo, endAgo;
        bool dated, narrowed, category;
    } cases[] = {
        {"every date", 0, 0, false, false, false},
        {"from midnight of D-50", 50, 0, true, false, false},
        {"from D-49", 49, 0, true, false, false},
        {"up to D-50", 60, 50, true, false, false},
        {"from midnight of D-30", 30, 0, true, false, false},
        {"up to D-31", 45, 31, true, false, false},
        {"one supplier / department", 0, 0, false, true, false},
        {"the rebar's category", 100, 0, true, false, true},
    };
    const struct {
        const char *className;
        bool inLib, returnsOnly;
    } classes[] = {{"TRptInLibDetailReceipt", true, false},
                   {"TRptTHDetailReceipt", true, true},
                   {"TRptOutLibDetailReceipt", false, false},
                   {"TRptFLDetailReceipt", false, true}};
    for (const auto &k : classes) {
        const QList<StoredLine> stored = Stored(k.inLib);
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(k.className) + " " + c.what);
            TRptSearchInfo info = Conditions(c.beginAgo, c.endAgo, c.dated);
            if (c.narrowed)
                (k.inLib ? info.SupplierID : info.Department) = k.inLib ? supplier : kCrew;
            if (c.category)
                info.ResType = rebarType;
            // what the report must list, worked out from the stored lines
            QStringList expected;
            QList<QDate> days;
            QMap<QString, std::pair<double, double>> totals; // per material number
            for (const StoredLine &l : stored) {
                if (k.returnsOnly && l.kind != 2)
                    continue;
                if (c.dated && (l.day < SettlementSeed::Day(c.beginAgo) || l.day > SettlementSeed::Day(c.endAgo)))
                    continue;
                if (c.narrowed && l.party != (k.inLib ? supplier : kCrew))
                    continue;
                if (c.category && l.resType != rebarType)
                    continue;
                expected << l.no + QLatin1Char('|') + l.resNo + QLatin1Char('|') + Fig(l.qty) + QLatin1Char('|') +
                                Fig(l.amount) + QLatin1Char('|') +
                                QString::fromUtf8(l.kind == 1 ? (k.inLib ? "入库单" : "出库单")
                                                              : (k.inLib ? "退货单" : "返料单"));
                days << l.day;
                totals[l.resNo].first += l.qty;
                totals[l.resNo].second += l.amount;
            }
            std::unique_ptr<TRptLineDetailReceipt> report;
            if (k.inLib && k.returnsOnly)
                report = Run<TRptTHDetailReceipt>(info);
            else if (k.inLib)
                report = Run<TRptInLibDetailReceipt>(info);
            else if (k.returnsOnly)
                report = Run<TRptFLDetailReceipt>(info);
            else
                report = Run<TRptOutLibDetailReceipt>(info);
            TDataSet &lines = *report->MainTable;
            QStringList listed =
                TableRows(lines, {QStringLiteral("单据编号"), QStringLiteral("材料编号"), QStringLiteral("数量"),
                                  QStringLiteral("金额"), QStringLiteral("单据类型")});
            std::sort(listed.begin(), listed.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(listed, expected);
            // documents at midnight of a period's first (or last) day are in it: D-50 holds stock-ins and a
            // return, D-30 issues
            if (!k.returnsOnly &&
                ((k.inLib && (c.beginAgo == 50 || c.endAgo == 50)) || (!k.inLib && c.beginAgo == 30))) {
                EXPECT_TRUE(days.contains(SettlementSeed::Day(k.inLib ? 50 : 30)));
            }
            // every row carries its material's totals; "材料汇总" has one row per listed material
            for (lines.First(); !lines.Eof(); lines.Next()) {
                const auto t = totals.value(lines.Value(QStringLiteral("材料编号")).toString());
                EXPECT_EQ(Fig(lines.Value(QStringLiteral("总数量")).toDouble()), Fig(t.first));
                EXPECT_EQ(Fig(lines.Value(QStringLiteral("总金额")).toDouble()), Fig(t.second));
                if (k.inLib) {
                    const QVariant average = lines.Value(QStringLiteral("总平均价"));
                    EXPECT_EQ(average.isNull(), t.first == 0);
                    if (t.first != 0) {
                        EXPECT_EQ(Fig(average.toDouble()), Fig(t.second / t.first));
                    }
                }
            }
            QStringList summed, expectedSums;
            for (auto it = totals.cbegin(); it != totals.cend(); ++it)
                expectedSums << it.key() + QLatin1Char('|') + Fig(it->first) + QLatin1Char('|') + Fig(it->second);
            summed = TableRows(*report->SummaryTable,
                               {QStringLiteral("材料编号"), QStringLiteral("总数量"), QStringLiteral("总金额")});
            std::sort(summed.begin(), summed.end());
            EXPECT_EQ(summed, expectedSums);
        }
    }
}

// The names each report hands its templates are those declared for their prints; "未付款" is what the document
// still owes; "对账材料明细表" goes by date and number; no project, no run.
TEST_P(RptDetailReports, TheNamesTheDebtTheOrderAndTheProjectCheck)
{
    const TRptSearchInfo info = Conditions(0, 0, false);
    auto in = Run<TRptInLibDetailReceipt>(info, QStringLiteral("对账材料明细表"));
    auto out = Run<TRptOutLibDetailReceipt>(info);
    auto flow = Run<TRptAllocationDetailReceipt>(Conditions(100, 0, false));
    auto stock = Run<TRptStockSumReceipt>(info);
    auto depart = Run<TRptOutLibDepartReceipt>(info);
    const struct {
        const char *key;
        reports::TRptData *report;
        const char *list;
    } prints[] = {
        {"对账材料明细表", in.get(), "入库单据"},  {"材料入库汇总表", in.get(), "材料汇总"},
        {"材料出库明细表", out.get(), "出库单据"}, {"材料出库汇总表", out.get(), "材料汇总"},
        {"材料调拨流水统计", flow.get(), "数据"},  {"材料库存汇总明细", stock.get(), "入库单据"},
        {"库存情况表", stock.get(), "材料汇总"},   {"使用单位汇总", depart.get(), "数据"},
    };
    for (const auto &p : prints) {
        SCOPED_TRACE(p.key);
        const reports::TPrintSource *declared = DeclaredPrint(QString::fromUtf8(p.key));
        ASSERT_TRUE(declared);
        QHash<QString, TDataSet *> sets;
        for (const reports::TRptDataRec &rec : p.report->ReportDataSets)
            sets.insert(rec.Name, rec.DataSet);
        ASSERT_TRUE(sets.contains(QStringLiteral("条件")) && sets.contains(QString::fromUtf8(p.list)));
        EXPECT_EQ(sets[QStringLiteral("条件")]->FieldNames(), declared->master);
        EXPECT_EQ(sets[QString::fromUtf8(p.list)]->FieldNames(), declared->detail);
        EXPECT_EQ(declared->detailName, QString::fromUtf8(p.list));
    }
    EXPECT_EQ(in->CategoryTable->FieldNames(), (QStringList{QStringLiteral("ID"), QStringLiteral("ResIndexID"),
                                                            QStringLiteral("NodeName"), QStringLiteral("ParentID")}));
    EXPECT_EQ(in->CategoryTable->RecordCount(), 0);

    // what the partly paid stock-in still owes; by date, then number
    const double total =
        app().Value(QStringLiteral("SELECT TOTALMONEY FROM tbInLib WHERE INLIBNO=?"), {m_paidNo}).toDouble();
    ASSERT_GT(total, 60000.0);
    QStringList keys;
    int owed = 0;
    TDataSet &lines = *in->MainTable;
    for (lines.First(); !lines.Eof(); lines.Next()) {
        keys << lines.Value(QStringLiteral("日期")).toString() + QLatin1Char('|') +
                    lines.Value(QStringLiteral("单据编号")).toString();
        if (lines.Value(QStringLiteral("单据编号")).toString() == m_paidNo) {
            EXPECT_DOUBLE_EQ(lines.Value(QStringLiteral("未付款")).toString().toDouble(), total - 60000.0);
            ++owed;
        }
    }
    EXPECT_GT(owed, 0);
    QStringList sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(keys, sorted);
    EXPECT_GT(keys.size(), 5);

    // the issue side: 领料人 and 经办人 both the handler, 未付款 left empty
    TDataSet &issued = *out->MainTable;
    ASSERT_GT(issued.RecordCount(), 0);
    for (issued.First(); !issued.Eof(); issued.Next()) {
        EXPECT_EQ(issued.Value(QStringLiteral("领料人")), issued.Value(QStringLiteral("经办人")));
        EXPECT_TRUE(issued.Value(QStringLiteral("未付款")).toString().isEmpty());
    }

    // without a project nothing runs: the user is told
    TRptSearchInfo none = info;
    none.ProName.clear();
    for (TRptSumBase *report : {static_cast<TRptSumBase *>(in.get()), static_cast<TRptSumBase *>(flow.get()),
                                static_cast<TRptSumBase *>(stock.get()), static_cast<TRptSumBase *>(depart.get())}) {
        const int before = int(app().MessageTexts().size());
        EXPECT_FALSE(report->CheckConditions(none));
        ASSERT_EQ(app().MessageTexts().size(), before + 1);
        EXPECT_EQ(app().MessageTexts().last(), QStringLiteral("请选择项目！"));
    }
}

// The stock summary is the batch stock as it stands, each material's total the project stock the ledger holds;
// the transfer flow lists the transfers of the pickers' period whether or not "时间过滤" is ticked, with the other
// end's project; the issue per department nets the returns to store.
TEST_P(RptDetailReports, StockTransfersAndDepartmentsAgreeWithTheStoredRows)
{
    // stock: one row per batch of the tree (quantity 0 too), the material's total the ledger's project stock
    auto stock = Run<TRptStockSumReceipt>(Conditions(0, 0, false));
    const int batches =
        app()
            .Value(QStringLiteral("SELECT COUNT(*) FROM tbBatchStock WHERE PRONO IN (?,?)"), {Tree()[0], Tree()[1]})
            .toInt();
    ASSERT_GT(batches, 3);
    EXPECT_EQ(stock->MainTable->RecordCount(), batches);
    QMap<QString, double> ledger;
    for (const QVariantList &r : app().Rows(QStringLiteral("SELECT C.RESNO,A.QUANTITY FROM tbProStock A, tbResource C "
                                                           "WHERE A.RESID=C.ID AND A.PRONO IN (?,?)"),
                                            {Tree()[0], Tree()[1]}))
        ledger[r[0].toString().trimmed()] += r[1].toDouble();
    QMap<QString, std::pair<double, double>> rowSums;
    TDataSet &rows = *stock->MainTable;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const QString resNo = rows.Value(QStringLiteral("材料编号")).toString();
        rowSums[resNo].first += rows.Value(QStringLiteral("数量")).toDouble();
        rowSums[resNo].second += rows.Value(QStringLiteral("金额")).toDouble();
        EXPECT_EQ(Fig(rows.Value(QStringLiteral("总数量")).toDouble()), Fig(ledger.value(resNo)))
            << resNo.toStdString();
    }
    for (auto it = ledger.cbegin(); it != ledger.cend(); ++it) {
        EXPECT_EQ(Fig(rowSums.value(it.key()).first), Fig(it.value())) << it.key().toStdString();
    }
    // each material's quantity and value over the stored batches, and the rows adding up to them
    QMap<QString, std::pair<double, double>> batchSums;
    for (const QVariantList &r : app().Rows(QStringLiteral("SELECT C.RESNO,A.QUANTITY,A.PRICE FROM tbBatchStock A, "
                                                           "tbResource C WHERE A.RESID=C.ID AND A.PRONO IN (?,?)"),
                                            {Tree()[0], Tree()[1]})) {
        batchSums[r[0].toString().trimmed()].first += r[1].toDouble();
        batchSums[r[0].toString().trimmed()].second += r[1].toDouble() * r[2].toDouble();
    }
    ASSERT_FALSE(batchSums.isEmpty());
    QStringList expectedTotals;
    for (auto it = batchSums.cbegin(); it != batchSums.cend(); ++it) {
        expectedTotals << it.key() + QLatin1Char('|') + Fig(it->first) + QLatin1Char('|') + Fig(it->second);
        EXPECT_EQ(Fig(rowSums.value(it.key()).second), Fig(it->second)) << it.key().toStdString();
    }
    QStringList totals = TableRows(*stock->SummaryTable,
                                   {QStringLiteral("材料编号"), QStringLiteral("总数量"), QStringLiteral("总金额")});
    std::sort(totals.begin(), totals.end());
    EXPECT_EQ(totals, expectedTotals);

    // transfers of D-30 .. D-10, the box ticked or not: worked out from the stored lines
    QHash<QString, QString> names;
    for (const QVariantList &r : app().Rows(QStringLiteral("SELECT PRONO,NAME FROM tbProjectInfo")))
        names.insert(r[0].toString().trimmed(), r[1].toString().trimmed());
    QStringList expected;
    for (const QVariantList &r :
         app().Rows(QStringLiteral("SELECT A.RECKIND,A.ALLOCATIONDATE,A.INPROJECTNO,A.OUTPROJECTNO,C.NAME,B.QUANTITY,"
                                   "B.PRICE FROM tbAllocation A, tbAllocationDetail B, tbResource C WHERE "
                                   "A.ALLOCATIONNO=B.ALLOCATIONNO AND B.RESID=C.ID AND A.PRONO IN (?,?)"),
                    {Tree()[0], Tree()[1]})) {
        const QDate day = TSqlDialect::DateTimeFromValue(r[1]).date();
        if (day < SettlementSeed::Day(30) || day > SettlementSeed::Day(10))
            continue;
        const bool out = r[0].toInt() == 1;
        expected << day.toString(Qt::ISODate) + QLatin1Char('|') + QString::fromUtf8(out ? "调出" : "调入") +
                        QLatin1Char('|') + r[4].toString().trimmed() + QLatin1Char('|') + Fig(r[5].toDouble()) +
                        QLatin1Char('|') + Fig(r[5].toDouble() * r[6].toDouble()) + QLatin1Char('|') +
                        names.value((out ? r[2] : r[3]).toString().trimmed());
    }
    std::sort(expected.begin(), expected.end());
    ASSERT_GT(expected.size(), 3);
    EXPECT_TRUE(expected.join(QLatin1Char(' ')).contains(Seed::OtherProName));
    EXPECT_TRUE(expected.join(QLatin1Char(' ')).contains(QStringLiteral("调入")));
    for (const bool ticked : {false, true}) {
        auto flow = Run<TRptAllocationDetailReceipt>(Conditions(30, 10, ticked));
        QStringList listed =
            TableRows(*flow->MainTable, {QStringLiteral("调拨日期"), QStringLiteral("类型"), QStringLiteral("材料名称"),
                                         QStringLiteral("数量"), QStringLiteral("金额"), QStringLiteral("关联项目")});
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, expected) << "ticked " << ticked;
    }

    // departments over D-30 .. today: issues less returns to store, a document without a department in one row
    QMap<QString, double> byDepartment;
    for (const QVariantList &r : app().Rows(QStringLiteral("SELECT A.KIND,A.DEPARTMENT,A.OUTLIBDATE,B.QUANTITY,B.PRICE "
                                                           "FROM tbOutLib A, tbOutLibDetail B WHERE "
                                                           "A.OUTLIBNO=B.OUTLIBNO AND A.PRONO IN (?,?)"),
                                            {Tree()[0], Tree()[1]})) {
        if (TSqlDialect::DateTimeFromValue(r[2]).date() < SettlementSeed::Day(30))
            continue;
        const double v = r[3].toDouble() * r[4].toDouble();
        byDepartment[r[1].toString().trimmed()] += r[0].toInt() == 1 ? v : -v;
    }
    ASSERT_TRUE(byDepartment.contains(kCrew));
    QStringList expectedDepartments;
    for (auto it = byDepartment.cbegin(); it != byDepartment.cend(); ++it)
        expectedDepartments << it.key() + QLatin1Char('|') + Fig(it.value());
    auto depart = Run<TRptOutLibDepartReceipt>(Conditions(30, 0, true));
    QStringList departments = TableRows(*depart->MainTable, {QStringLiteral("部门"), QStringLiteral("金额")});
    std::sort(departments.begin(), departments.end());
    EXPECT_EQ(departments, expectedDepartments);
}

// Every entry of these reports runs from the main window into the tab " 报表" on its own template, and its print
// shows the figures the report computed.
TEST_P(RptDetailReports, EveryEntryRunsFromTheCatalogueAndPrints)
{
    auto *form = app().OpenTab<TReportSummaryForm>(QStringLiteral("汇总报表"));
    ASSERT_TRUE(form);
    const auto run = [&](const QString &entry) {
        QTreeWidgetItem *item = form->FindEntry(entry);
        if (!item)
            return false;
        {
            const QSignalBlocker quiet(form->tlRptList);
            testenv::TestProgram::Choose(form->tlRptList, item);
        }
        return app().Click(form, QStringLiteral("查询"));
    };
    // the open project comes preset; with none chosen the user is told, nothing runs
    ASSERT_NE(app().Workspace().CurrentProject(), nullptr);
    EXPECT_EQ(form->edtProName->text(), app().Workspace().CurrentProject()->Name);
    testenv::TestProgram::TypeInto(form->edtProName, QString());
    ASSERT_TRUE(run(QStringLiteral("材料入库明细表")));
    EXPECT_EQ(app().MessageTexts().last(), QStringLiteral("请选择项目！"));

    app().AnswerProjectPicker(Seed::ProName);
    testenv::TestProgram::Press(form->btnGetProject);
    ASSERT_EQ(form->edtProName->text(), Seed::ProName);
    testenv::TestProgram::PickDate(form->dtpBeginDate, SettlementSeed::Day(100));
    testenv::TestProgram::PickDate(form->dtpEndDate, SettlementSeed::Day(0));
    testenv::TestProgram::Tick(form->ckbDate, true);

    // what the prints must show, from the stored documents of D-100 .. today
    const auto inPeriod = [](const StoredLine &l) {
        return l.day >= SettlementSeed::Day(100) && l.day <= SettlementSeed::Day(0);
    };
    // as the templates print money: "#,##0.00"
    const auto money = [](double v) { return QLocale(QLocale::English, QLocale::UnitedStates).toString(v, 'f', 2); };
    QStringList inNos, outNos;
    double rebarSum = 0;
    QMap<QString, double> categorySums; // the stock-in side per material category
    for (const StoredLine &l : Stored(true)) {
        if (!inPeriod(l))
            continue;
        if (!inNos.contains(l.no))
            inNos << l.no;
        if (l.resNo == Seed::Rebar)
            rebarSum += l.amount;
        categorySums[l.resType] += l.amount;
    }
    for (const StoredLine &l : Stored(false))
        if (inPeriod(l) && !outNos.contains(l.no))
            outNos << l.no;
    ASSERT_GT(inNos.size(), 1);
    ASSERT_GT(outNos.size(), 1);
    ASSERT_GE(categorySums.size(), 2);
    const QString inNo = inNos.first(), outNo = outNos.first();
    const QString rebarTotal = money(rebarSum);
    ASSERT_NE(rebarSum, 0.0);

    const struct {
        const char *entry, *file;
        QString shows;
    } entries[] = {
        {"材料入库明细表", "材料入库明细表.xml", inNo},
        {"材料入库汇总明细", "材料入库汇总明细.xml", inNo},
        {"材料入库汇总表", "材料入库汇总表.xml", Seed::Rebar},
        {"对账材料明细表", "对账材料明细表.xml", m_paidNo},
        {"材料退货明细表", "材料退货明细表.xml", QStringLiteral("退货单")},
        {"材料退货汇总表", "材料退货汇总表.xml", Seed::Rebar},
        {"材料出库明细表", "材料出库明细表.xml", outNo},
        {"材料出库汇总表", "材料出库汇总表.xml", Seed::Cement},
        {"材料返库明细表", "材料返库明细表.xml", QStringLiteral("返料单")},
        {"材料返库汇总表", "材料返库汇总表.xml", Seed::Rebar},
        {"班组领料金额汇总", "使用单位汇总.xml", kCrew},
        {"材料调拨流水统计", "材料调拨流水统计.xml", Seed::OtherProName},
        {"库存情况表", "库存情况表.xml", Seed::RoundBar},
        {"材料库存汇总明细", "材料库存汇总明细.xml", Seed::DepotName},
    };
    for (const auto &e : entries) {
        const QString entry = QString::fromUtf8(e.entry);
        SCOPED_TRACE(e.entry);
        ASSERT_TRUE(run(entry));
        EXPECT_EQ(form->pcMain->currentWidget(), form->tsReport);
        const testenv::PrintedPages printed = app().PrintDocked(form->tsReport);
        ASSERT_TRUE(printed.printed);
        EXPECT_EQ(QFileInfo(printed.templateFile).fileName(), QString::fromUtf8(e.file));
        if (const QString folder = qEnvironmentVariable("SENVARA_PRINT_SHOTS"); !folder.isEmpty())
            QFile::copy(printed.pdf, QDir(folder).filePath(entry + QStringLiteral(".pdf")));
        const QString &text = printed.text;
        EXPECT_TRUE(text.contains(Seed::ProName)) << text.toStdString();
        EXPECT_TRUE(text.contains(e.shows)) << e.shows.toStdString() << "\n" << text.toStdString();
        if (entry == QStringLiteral("材料入库汇总表")) {
            EXPECT_TRUE(text.contains(rebarTotal)) << rebarTotal.toStdString() << "\n" << text.toStdString();
        }
        // every document of the period is on the detail lists
        if (entry == QStringLiteral("材料入库明细表") || entry == QStringLiteral("材料出库明细表"))
            for (const QString &no : entry == QStringLiteral("材料入库明细表") ? inNos : outNos) {
                EXPECT_TRUE(text.contains(no)) << no.toStdString() << "\n" << text.toStdString();
            }
        // the lines by category: each category's heading and its subtotal
        if (entry == QStringLiteral("材料入库汇总明细"))
            for (auto it = categorySums.cbegin(); it != categorySums.cend(); ++it) {
                EXPECT_TRUE(text.contains(QStringLiteral("类别：") + it.key())) << it.key().toStdString();
                const QString subtotal = it.key() + QStringLiteral("小计");
                ASSERT_TRUE(text.contains(subtotal)) << subtotal.toStdString() << "\n" << text.toStdString();
                // the subtotal's amount stands on the subtotal's line
                const QString line = text.mid(text.indexOf(subtotal)).section(QLatin1Char('\n'), 0, 0);
                EXPECT_TRUE(line.contains(money(it.value())))
                    << money(it.value()).toStdString() << " in " << line.toStdString();
            }
        if (entry == QStringLiteral("材料库存汇总明细")) {
            const double rebarStock = app()
                                          .Value(QStringLiteral("SELECT SUM(QUANTITY) FROM tbProStock WHERE RESID=? "
                                                                "AND PRONO IN (?,?)"),
                                                 {app().MaterialId(Seed::Rebar), Tree()[0], Tree()[1]})
                                          .toDouble();
            EXPECT_TRUE(text.contains(QLocale::c().toString(rebarStock, 'f', 0))) << text.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, RptDetailReports, testenv::AllBackends(), testenv::BackendName);

} // namespace
