// The supplier reconciliation and payment statistics reports on both backends, against what the test works out
// itself from the documents it stores and the payments it makes through the payment manager: a project with a
// sub-project and a project outside the scope, stock-ins, a return, an owner-supplied stock-in, a document dated at
// midnight of the start day, documents dated or entered after the period, payments before, in and after the period,
// advances used up in part and an advance on a project where the supplier has no stock-in.
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoTable.h"
#include "DB/Engine/RecNo.h"
#include "basedata/materials/ResourceTable.h"
#include "basedata/organisation/CompanyTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "finance/PayRecMan.h"
#include "finance/PayRecTables.h"
#include "platform/core/MessagePresenter.h"
#include "platform/data/DataSet.h"
#include "reports/PrintFields.h"
#include "reports/summary/RptPayTotal.h"
#include "reports/summary/RptSupplierReports.h"
#include "stock/in/InLibTable.h"
#include "support/MasterData.h"
#include "support/TestEnv.h"

#include <QMap>
#include <gtest/gtest.h>

namespace supplierreportstest {

using namespace senvara;
using namespace senvara::rptsum;
using testenv::Backend;

const QDate kBegin(2026, 3, 1);
const QDate kEnd(2026, 3, 31);

struct Project {
    const char *id, *no, *name, *parent;
};
const Project kProjects[] = {
    {"PJ1", "P1", "一号楼", "-1"},
    {"PJ11", "P11", "一号楼地下室", "PJ1"},
    {"PJ2", "P2", "二号楼", "-1"}, // outside the scope of 一号楼
};
const QStringList kScope = {QStringLiteral("P1"), QStringLiteral("P11")};

struct Supplier {
    const char *id, *name;
};
const Supplier kSuppliers[] = {{"S1", "华东钢材"}, {"S2", "江南水泥"}};

// Categories: 钢材 (top) with 螺纹钢 below it, 水泥 (top). 圆钢 lies directly under the top category.
struct Material {
    const char *id, *name, *category;
};
const Material kMaterials[] = {{"M1", "HRB400螺纹钢", "C11"}, {"M2", "P.O42.5水泥", "C2"}, {"M3", "圆钢", "C1"}};

struct Document {
    QString no, proNo, name;
    int kind; // 1 stock-in, 2 return
    QString supplier;
    double total;
    QDateTime date, entered;
    int partyA;
    const char *material;
};

QDateTime At(int y, int m, int d, int h = 8)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0));
}

const QString kLongName1 = QStringLiteral("第一批") + QStringLiteral("钢筋进场").repeated(12);
const QString kLongName2 = QStringLiteral("第二批") + QStringLiteral("钢筋进场").repeated(12);

QList<Document> Documents()
{
    return {
        {"IN1", "P1", kLongName1, 1, "S1", 1000, At(2026, 2, 10), At(2026, 2, 10), 0, "M1"},
        // dated at midnight of the start day: in the period, not before it
        {"IN2", "P1", kLongName2, 1, "S1", 500, At(2026, 3, 1, 0), At(2026, 3, 1, 0), 0, "M3"},
        {"RT1", "P1", "螺纹钢退货", 2, "S1", 200, At(2026, 3, 15), At(2026, 3, 15), 0, "M1"},
        {"X2", "P11", "地下室圆钢", 1, "S1", 120, At(2026, 1, 15), At(2026, 1, 15), 0, "M3"},
        // dated in the period, entered after it
        {"IN3", "P11", "地下室水泥", 1, "S2", 800, At(2026, 3, 20), At(2026, 4, 2), 0, "M2"},
        // dated after the period
        {"IN4", "P11", "四月水泥", 1, "S2", 300, At(2026, 4, 5), At(2026, 4, 5), 0, "M2"},
        // owner-supplied
        {"PA1", "P1", "甲供钢筋", 1, "S1", 700, At(2026, 3, 10), At(2026, 3, 10), 1, "M1"},
        // outside the scope
        {"X1", "P2", "二号楼钢筋", 1, "S1", 999, At(2026, 3, 5), At(2026, 3, 5), 0, "M1"},
    };
}

struct Line {
    QString doc; // a stock-in or return number, or the key of an advance ("ADV1" ...)
    double amount;
};
struct Payment {
    QString key, proNo, supplier;
    int kind; // 1 payment, 3 advance
    QDateTime date;
    double advanceTotal;
    QList<Line> lines;
};

QList<Payment> Payments()
{
    return {
        {"PAY1", "P1", "S1", 1, At(2026, 2, 20), 0, {{"IN1", 400}}},
        {"PAY2", "P1", "S1", 1, At(2026, 3, 20), 0, {{"RT1", -50}, {"IN2", 100}}},
        // an advance of 江南水泥 on 一号楼, where it has no stock-in
        {"ADV1", "P1", "S2", 3, At(2026, 3, 5), 600, {}},
        {"ADV2", "P11", "S2", 3, At(2026, 3, 2), 200, {}},
        {"PAY3", "P11", "S2", 1, At(2026, 3, 25), 0, {{"ADV2", -150}, {"IN3", 450}}},
        // after the period
        {"PAY4", "P1", "S1", 1, At(2026, 4, 10), 0, {{"IN2", 50}}},
    };
}

using Rows = QList<QVariantMap>;

class SupplierReportsTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(database);
        QString error;
        ASSERT_TRUE(op.ConnectTo(database.connectionString(), &error)) << error.toStdString();
        finance::EnsurePayRecTables(op);
        db::EnsureRecNoTable(op);
        db::TIoTable::Create<stockin::TInLibTable>(&op)->EnsureSchema();
        db::TIoTable::Create<stockin::TInLibDetailTable>(&op)->EnsureSchema();
        db::TIoTable::Create<organisation::TProjectInfoTable>(&op)->EnsureSchema();
        db::TIoTable::Create<organisation::TSuppliersTable>(&op)->EnsureSchema();
        db::TIoTable::Create<materials::TResourceTable>(&op)->EnsureSchema();
        db::TIoTable::Create<materials::TResIndexTable>(&op)->EnsureSchema();
        for (const Project &p : kProjects)
            ASSERT_TRUE(testenv::InsertRow(
                op, QStringLiteral("tbProjectInfo"),
                {{"ID", p.id}, {"PRONO", p.no}, {"NAME", QString::fromUtf8(p.name)}, {"PARENTID", p.parent}}));
        for (const Supplier &s : kSuppliers)
            ASSERT_TRUE(testenv::InsertRow(op, QStringLiteral("tbSuppliers"),
                                           {{"ID", s.id}, {"COMPANYNAME", QString::fromUtf8(s.name)}}));
        const struct {
            const char *id, *parent, *name;
            int seq;
        } categories[] = {{"C1", "-1", "钢材", 1}, {"C11", "C1", "螺纹钢", 1}, {"C2", "-1", "水泥", 2}};
        for (const auto &c : categories)
            ASSERT_TRUE(testenv::InsertRow(
                op, QStringLiteral("tbResIndex"),
                {{"ID", c.id}, {"PARENTID", c.parent}, {"NODENAME", QString::fromUtf8(c.name)}, {"SEQ", c.seq}}));
        for (const Material &m : kMaterials)
            ASSERT_TRUE(testenv::InsertRow(op, QStringLiteral("tbResource"),
                                           {{"ID", m.id},
                                            {"RESNO", QString(QString::fromLatin1(m.id) + QStringLiteral("-NO"))},
                                            {"NAME", QString::fromUtf8(m.name)},
                                            {"RESINDEXID", m.category}}));
        int line = 0;
        for (const Document &d : Documents()) {
            ASSERT_TRUE(testenv::InsertRow(op, QStringLiteral("tbInLib"),
                                           {{"ID", d.no},
                                            {"PRONO", d.proNo},
                                            {"INLIBNO", d.no},
                                            {"INLIBNAME", d.name},
                                            {"KIND", d.kind},
                                            {"SUPPLIERSID", d.supplier},
                                            {"TOTALMONEY", d.total},
                                            {"PAIDMONEY", 0.0},
                                            {"INLIBDATE", db::TIntfDbOp::DateTimeParam(d.date)},
                                            {"OPERATDATE", db::TIntfDbOp::DateTimeParam(d.entered)},
                                            {"PARTYAMAT", d.partyA},
                                            {"HANDLED", QStringLiteral("王五")},
                                            {"REMARK", QString(QStringLiteral("备注") + d.no)}}));
            ASSERT_TRUE(testenv::InsertRow(op, QStringLiteral("tbInLibDetail"),
                                           {{"ID", QStringLiteral("L%1").arg(++line)},
                                            {"INLIBNO", d.no},
                                            {"RESID", d.material},
                                            {"QUANTITY", 10.0},
                                            {"PRICE", d.total / 10},
                                            {"DISCOUNT", 1.0}}));
        }
        // the payments through the payment manager: what the documents have been paid is its write-back's
        finance::TPayRecMan man(nullptr, op);
        man.SetUser(QStringLiteral("财务"), QStringLiteral("1695;"));
        for (const Payment &p : Payments()) {
            finance::TPayRec *header = man.NewDocument(p.kind);
            ASSERT_TRUE(header) << man.LastError().toStdString();
            header->ProNo = p.proNo;
            header->SupplierID = p.supplier;
            header->SupplierName = SupplierName(p.supplier);
            header->PayDate = p.date;
            if (p.kind == finance::prkAdvance)
                header->TotalAmount = header->PayAmount = p.advanceTotal;
            QList<finance::TPayLine> lines;
            for (const Line &l : p.lines) {
                finance::TPayLine line;
                if (m_payNo.contains(l.doc)) {
                    line.RelationNo = m_payNo.value(l.doc);
                    line.RelationRecKind = finance::kind_text::Advance;
                    line.PayTotal = -AdvanceTotal(l.doc);
                } else {
                    const Document d = Doc(l.doc);
                    line.RelationNo = d.no;
                    line.RelationRecKind = d.kind == 1 ? finance::kind_text::StockIn : finance::kind_text::Return;
                    line.PayTotal = d.kind == 1 ? d.total : -d.total;
                }
                line.PaidRecv = l.amount;
                lines << line;
            }
            m_payNo.insert(p.key, header->PayRecNo);
            ASSERT_TRUE(man.SaveDocument(*header, lines)) << p.key.toStdString() << man.LastError().toStdString();
        }
    }

    static QString SupplierName(const QString &id)
    {
        for (const Supplier &s : kSuppliers)
            if (id == QLatin1String(s.id))
                return QString::fromUtf8(s.name);
        return {};
    }
    static QString ProjectName(const QString &no)
    {
        for (const Project &p : kProjects)
            if (no == QLatin1String(p.no))
                return QString::fromUtf8(p.name);
        return {};
    }
    static Document Doc(const QString &no)
    {
        for (const Document &d : Documents())
            if (d.no == no)
                return d;
        return {};
    }
    static double AdvanceTotal(const QString &key)
    {
        for (const Payment &p : Payments())
            if (p.key == key)
                return p.advanceTotal;
        return 0;
    }
    // What the test's own payments paid on a document (a return: the refund, positive).
    static double PaidOn(const QString &no)
    {
        double paid = 0;
        for (const Payment &p : Payments())
            for (const Line &l : p.lines)
                if (l.doc == no)
                    paid += l.amount;
        return Doc(no).kind == 2 ? -paid : paid;
    }
    // What was used of an advance.
    static double UsedOf(const QString &key)
    {
        double used = 0;
        for (const Payment &p : Payments())
            for (const Line &l : p.lines)
                if (l.doc == key)
                    used -= l.amount;
        return used;
    }
    static bool InPeriod(const QDateTime &t)
    {
        return t >= QDateTime(kBegin, QTime(0, 0)) && t < QDateTime(kEnd.addDays(1), QTime(0, 0));
    }
    static bool AfterPeriod(const QDateTime &t) { return t >= QDateTime(kEnd.addDays(1), QTime(0, 0)); }
    static double Sign(const Document &d) { return d.kind == 1 ? 1 : -1; }

    TRptSearchInfo Conditions(bool dateChecked = true)
    {
        TRptSearchInfo info;
        info.ProID = QStringLiteral("PJ1");
        info.ProNo = QStringLiteral("P1");
        info.ProName = QStringLiteral("一号楼");
        info.SetDates(kBegin, kEnd);
        info.DateChecked = dateChecked;
        return info;
    }

    // Runs the report; the rows of each of its datasets by name.
    QMap<QString, Rows> Run(TRptSumBase &report, const TRptSearchInfo &info)
    {
        QMap<QString, Rows> out;
        report.DbOp = &op;
        EXPECT_TRUE(report.CheckConditions(info));
        EXPECT_TRUE(report.PrepareData());
        for (const reports::TRptDataRec &rec : report.ReportDataSets) {
            Rows rows;
            for (rec.DataSet->First(); !rec.DataSet->Eof(); rec.DataSet->Next()) {
                QVariantMap row;
                for (const QString &f : rec.DataSet->FieldNames())
                    row.insert(f, rec.DataSet->Value(f));
                rows << row;
            }
            out.insert(rec.Name, rows);
            m_sent.insert(rec.Name, rec.DataSet->FieldNames());
        }
        return out;
    }

    // What the report sent is what its print declares for the template key.
    void ExpectSentAsDeclared(const QString &key)
    {
        const QList<reports::TPrintSource> sources = reports::PrintSourcesOfKey(key);
        ASSERT_EQ(sources.size(), 1) << key.toStdString();
        EXPECT_EQ(m_sent.value(sources[0].masterName), sources[0].master) << key.toStdString();
        EXPECT_EQ(m_sent.value(sources[0].detailName), sources[0].detail) << key.toStdString();
    }

    platform::TScriptedPresenterScope messages;
    testenv::TestDatabase database{GetParam()};
    db::TInstAdoOp op;
    QHash<QString, QString> m_payNo; // the test's payment key -> its number
    QHash<QString, QStringList> m_sent;
};

void ExpectNear(const QVariant &value, double expected, const std::string &what)
{
    EXPECT_NEAR(value.toDouble(), expected, 1e-6) << what;
}

// 供应商往来帐(一): per supplier its bought documents of the scope; per document payable − paid = unpaid, the paid
// amount what the payments paid; the supplier's totals over all dates and the period's from the same documents.
TEST_P(SupplierReportsTest, ReconciliationOneListsEveryBoughtDocumentOnceWithWhatIsUnpaid)
{
    for (const bool dateChecked : {true, false}) {
        SCOPED_TRACE(dateChecked ? "period" : "all dates");
        TRptGYSWLDZ1Receipt report(reports::TDataSetArray{});
        const QMap<QString, Rows> sets = Run(report, Conditions(dateChecked));
        ASSERT_TRUE(sets.contains(QStringLiteral("条件")));
        EXPECT_EQ(sets.value(QStringLiteral("条件")).value(0).value(QStringLiteral("工程名称")).toString(),
                  QStringLiteral("一号楼"));
        ExpectSentAsDeclared(QStringLiteral("供应商往来对账一"));

        // the test's own reckoning
        QStringList expectedDocs;
        QMap<QString, std::array<double, 4>> bySupplier; // payable, paid, period payable, period paid
        QSet<QString> inPeriodSuppliers;
        for (const Document &d : Documents()) {
            if (!kScope.contains(d.proNo) || d.partyA != 0)
                continue;
            auto &s = bySupplier[d.supplier];
            s[0] += Sign(d) * d.total;
            s[1] += Sign(d) * PaidOn(d.no);
            if (dateChecked && !InPeriod(d.date))
                continue;
            s[2] += Sign(d) * d.total;
            s[3] += Sign(d) * PaidOn(d.no);
            inPeriodSuppliers.insert(d.supplier);
            expectedDocs << d.no;
        }

        const Rows docs = sets.value(QStringLiteral("入库单据"));
        QStringList seen;
        for (const QVariantMap &row : docs) {
            const QString no = row.value(QStringLiteral("单据编号")).toString();
            const Document d = Doc(no);
            seen << no;
            const std::string what = no.toStdString();
            EXPECT_EQ(row.value(QStringLiteral("供应商ID")).toString(), d.supplier) << what;
            EXPECT_EQ(row.value(QStringLiteral("供应商")).toString(), SupplierName(d.supplier)) << what;
            EXPECT_EQ(row.value(QStringLiteral("日期")).toString(), d.date.toString(QStringLiteral("yyyy-MM-dd")))
                << what;
            EXPECT_EQ(row.value(QStringLiteral("单据名称")).toString(), d.name) << what;
            EXPECT_EQ(row.value(QStringLiteral("类型")).toString(),
                      d.kind == 1 ? QStringLiteral("入库单") : QStringLiteral("退货单"))
                << what;
            ExpectNear(row.value(QStringLiteral("应付金额")), Sign(d) * d.total, what);
            ExpectNear(row.value(QStringLiteral("已付金额")), Sign(d) * PaidOn(no), what);
            ExpectNear(row.value(QStringLiteral("未付金额")),
                       row.value(QStringLiteral("应付金额")).toDouble() -
                           row.value(QStringLiteral("已付金额")).toDouble(),
                       what);
        }
        // every document once, by supplier and then the newest first
        std::sort(expectedDocs.begin(), expectedDocs.end(), [](const QString &a, const QString &b) {
            const Document x = Doc(a), y = Doc(b);
            if (x.supplier != y.supplier)
                return x.supplier < y.supplier;
            return x.date != y.date ? x.date > y.date : x.no > y.no;
        });
        EXPECT_EQ(seen, expectedDocs);
        EXPECT_EQ(seen.size(), dateChecked ? 3 : 6);

        const Rows suppliers = sets.value(QStringLiteral("供应商"));
        ASSERT_EQ(suppliers.size(), bySupplier.size());
        for (const QVariantMap &row : suppliers) {
            const QString id = row.value(QStringLiteral("供应商ID")).toString();
            const auto &s = bySupplier.value(id);
            const std::string what = id.toStdString();
            ExpectNear(row.value(QStringLiteral("应付金额")), s[0], what);
            ExpectNear(row.value(QStringLiteral("已付金额")), s[1], what);
            ExpectNear(row.value(QStringLiteral("未付金额")), s[0] - s[1], what);
            ExpectNear(row.value(QStringLiteral("BQ应付金额")), s[2], what);
            ExpectNear(row.value(QStringLiteral("BQ已付金额")), s[3], what);
            ExpectNear(row.value(QStringLiteral("BQ未付金额")), s[2] - s[3], what);
        }
    }
}

// A supplier without documents in the period shows no period amounts (and nothing unpaid of them).
TEST_P(SupplierReportsTest, ReconciliationOneLeavesThePeriodBlankForASupplierWithoutDocumentsInIt)
{
    TRptGYSWLDZ1Receipt report(reports::TDataSetArray{});
    TRptSearchInfo info = Conditions();
    info.SetDates(QDate(2026, 1, 1), QDate(2026, 1, 31)); // only X2 of 华东钢材
    const Rows suppliers = Run(report, info).value(QStringLiteral("供应商"));
    ASSERT_EQ(suppliers.size(), 2);
    for (const QVariantMap &row : suppliers) {
        const bool s2 = row.value(QStringLiteral("供应商ID")).toString() == QLatin1String("S2");
        EXPECT_EQ(row.value(QStringLiteral("BQ应付金额")).isNull(), s2);
        EXPECT_EQ(row.value(QStringLiteral("BQ已付金额")).isNull(), s2);
        ExpectNear(row.value(QStringLiteral("BQ未付金额")), s2 ? 0 : 120 - PaidOn(QStringLiteral("X2")), "BQ未付");
    }
}

// 供应商往来帐(二) by document date and (二)编制时间 by the time of entry: per project and supplier the period's and
// the cumulative stock-in, the payments, the advances and what is unpaid; the advance on a project without the
// supplier's stock-in keeps its line.
TEST_P(SupplierReportsTest, ReconciliationTwoByDocumentDateAndByEntryTime)
{
    for (const bool byEntry : {false, true}) {
        SCOPED_TRACE(byEntry ? "by entry time" : "by document date");
        std::unique_ptr<TRptGYSWLDZ2Receipt> report =
            byEntry ? std::make_unique<TRptGYSWLDZ21Receipt>(reports::TDataSetArray{})
                    : std::make_unique<TRptGYSWLDZ2Receipt>(reports::TDataSetArray{});
        const Rows rows = Run(*report, Conditions(false)).value(QStringLiteral("供应商"));
        ExpectSentAsDeclared(QStringLiteral("供应商往来对账二"));

        struct Sums {
            double bqIn = 0, allIn = 0, paid = 0, bqPay = 0, used = 0, advances = 0;
        };
        QMap<std::pair<QString, QString>, Sums> expected; // (project name, supplier id)
        for (const Document &d : Documents()) {
            if (!kScope.contains(d.proNo))
                continue;
            const QDateTime dated = byEntry ? d.entered : d.date;
            if (byEntry && AfterPeriod(d.entered))
                continue;
            Sums &s = expected[{ProjectName(d.proNo), d.supplier}];
            s.allIn += Sign(d) * d.total;
            s.paid += Sign(d) * PaidOn(d.no);
            if (InPeriod(dated))
                s.bqIn += Sign(d) * d.total;
        }
        for (const Payment &p : Payments()) {
            if (!kScope.contains(p.proNo) || (byEntry && AfterPeriod(p.date)))
                continue;
            Sums &s = expected[{ProjectName(p.proNo), p.supplier}];
            if (p.kind == 1 && InPeriod(p.date))
                for (const Line &l : p.lines)
                    s.bqPay += l.amount;
            if (p.kind == 3) {
                s.advances += p.advanceTotal;
                s.used += UsedOf(p.key);
            }
        }
        // the advance of 江南水泥 on 一号楼 has its line
        EXPECT_TRUE(expected.contains({QStringLiteral("一号楼"), QStringLiteral("S2")}));

        ASSERT_EQ(rows.size(), expected.size());
        int seq = 0;
        QString lastSupplier;
        for (const QVariantMap &row : rows) {
            const QString project = row.value(QStringLiteral("工程名称")).toString();
            const QString supplier = row.value(QStringLiteral("供应商ID")).toString();
            const std::string what = QString(project + QLatin1Char('/') + supplier).toStdString();
            ASSERT_TRUE(expected.contains({project, supplier})) << what;
            const Sums s = expected.value({project, supplier});
            EXPECT_EQ(row.value(QStringLiteral("序号")).toString(), QString::number(++seq));
            EXPECT_EQ(row.value(QStringLiteral("供应商")).toString(), SupplierName(supplier)) << what;
            EXPECT_GE(row.value(QStringLiteral("供应商")).toString(), lastSupplier) << what;
            lastSupplier = row.value(QStringLiteral("供应商")).toString();
            ExpectNear(row.value(QStringLiteral("本次入库金额")), s.bqIn, what + " 本次入库");
            ExpectNear(row.value(QStringLiteral("累计入库金额")), s.allIn, what + " 累计入库");
            ExpectNear(row.value(QStringLiteral("本次付款金额")), s.bqPay, what + " 本次付款");
            ExpectNear(row.value(QStringLiteral("累计已付金额")), s.paid, what + " 累计已付");
            ExpectNear(row.value(QStringLiteral("冲抵金额")), s.used, what + " 冲抵");
            ExpectNear(row.value(QStringLiteral("累计预付款")), s.advances, what + " 预付");
            ExpectNear(row.value(QStringLiteral("未付金额")), (s.allIn - s.paid) - (s.advances - s.used),
                       what + " 未付");
        }
    }
    // the cases named: owner-supplied counts, a document after the period only in the cumulative amount by date,
    // in neither by entry; a document entered after the period counts in neither
    TRptGYSWLDZ2Receipt byDate(reports::TDataSetArray{});
    const Rows dated = Run(byDate, Conditions()).value(QStringLiteral("供应商"));
    TRptGYSWLDZ21Receipt byEntry(reports::TDataSetArray{});
    const Rows entered = Run(byEntry, Conditions()).value(QStringLiteral("供应商"));
    const auto find = [](const Rows &rows, const char *project, const char *supplier) {
        for (const QVariantMap &r : rows)
            if (r.value(QStringLiteral("工程名称")).toString() == QString::fromUtf8(project) &&
                r.value(QStringLiteral("供应商ID")).toString() == QLatin1String(supplier))
                return r;
        return QVariantMap();
    };
    // 一号楼/华东钢材: IN1 1000 + IN2 500 − RT1 200 + PA1 700 (owner-supplied) = 2000
    ExpectNear(find(dated, "一号楼", "S1").value(QStringLiteral("累计入库金额")), 2000, "owner-supplied counted");
    // 地下室/江南水泥: IN3 800 (entered in April) and IN4 300 (dated in April)
    ExpectNear(find(dated, "一号楼地下室", "S2").value(QStringLiteral("累计入库金额")), 1100, "by date");
    ExpectNear(find(dated, "一号楼地下室", "S2").value(QStringLiteral("本次入库金额")), 800, "by date");
    ExpectNear(find(entered, "一号楼地下室", "S2").value(QStringLiteral("累计入库金额")), 0, "by entry");
    ExpectNear(find(entered, "一号楼地下室", "S2").value(QStringLiteral("本次入库金额")), 0, "by entry");
    ExpectNear(find(dated, "一号楼", "S2").value(QStringLiteral("累计预付款")), 600, "advance kept");
}

// 工程付款统计表 and 材料资金计划付款申报表: before the period and in it per supplier (and project), a document at
// midnight of the start day in the period only, a return negative, nothing after the period, owner-supplied left
// out; the document names stop with "..." past 99 characters.
TEST_P(SupplierReportsTest, PaymentStatisticsPerSupplierAndProject)
{
    for (const bool merge : {false, true}) {
        SCOPED_TRACE(merge ? "merged projects" : "per project");
        std::unique_ptr<TRptPayTotal1> report = merge ? std::make_unique<TRptPayTotal1Ex>(reports::TDataSetArray{})
                                                      : std::make_unique<TRptPayTotal1>(reports::TDataSetArray{});
        report->TemplateFile =
            merge ? QStringLiteral("材料资金计划付款申报表.xml") : QStringLiteral("工程付款统计表.xml");
        const Rows rows = Run(*report, Conditions(false)).value(QStringLiteral("数据"));
        ExpectSentAsDeclared(merge ? QStringLiteral("材料资金计划付款申报表") : QStringLiteral("工程付款统计表"));

        QMap<std::pair<QString, QString>, std::array<double, 4>> expected; // (supplier, project) -> ZSQ/BQ
        for (const Document &d : Documents()) {
            if (!kScope.contains(d.proNo) || d.partyA != 0 || AfterPeriod(d.date))
                continue;
            auto &e = expected[{d.supplier, merge ? QStringLiteral("一号楼/一号楼地下室") : ProjectName(d.proNo)}];
            const int at = d.date < QDateTime(kBegin, QTime(0, 0)) ? 0 : 2;
            e[at] += Sign(d) * d.total;
            e[at + 1] += Sign(d) * PaidOn(d.no);
        }
        ASSERT_EQ(rows.size(), expected.size());
        for (const QVariantMap &row : rows) {
            const std::pair<QString, QString> key{row.value(QStringLiteral("供货单位ID")).toString(),
                                                  row.value(QStringLiteral("工程名称")).toString()};
            const std::string what = QString(key.first + QLatin1Char('/') + key.second).toStdString();
            ASSERT_TRUE(expected.contains(key)) << what;
            const auto e = expected.value(key);
            ExpectNear(row.value(QStringLiteral("ZSQ购入")), e[0], what);
            ExpectNear(row.value(QStringLiteral("ZSQ付款")), e[1], what);
            ExpectNear(row.value(QStringLiteral("ZSQ欠款")), e[0] - e[1], what);
            ExpectNear(row.value(QStringLiteral("BQ购入")), e[2], what);
            ExpectNear(row.value(QStringLiteral("BQ付款")), e[3], what);
            ExpectNear(row.value(QStringLiteral("BQ欠款")), e[2] - e[3], what);
        }
        if (!merge) {
            // 一号楼/华东钢材: IN1 before (1000, paid 400), IN2 at midnight of the start day in (500, paid 150)
            // and RT1 in (−200, refund −50)
            for (const QVariantMap &row : rows) {
                if (row.value(QStringLiteral("工程名称")).toString() != QLatin1String("一号楼"))
                    continue;
                ExpectNear(row.value(QStringLiteral("ZSQ购入")), 1000, "ZSQ购入");
                ExpectNear(row.value(QStringLiteral("ZSQ付款")), 400, "ZSQ付款");
                ExpectNear(row.value(QStringLiteral("BQ购入")), 300, "BQ购入");
                ExpectNear(row.value(QStringLiteral("BQ付款")), 100, "BQ付款");
                EXPECT_EQ(row.value(QStringLiteral("单据名称串")).toString(),
                          kLongName1 + QLatin1Char(',') + kLongName2 + QStringLiteral("..."));
            }
        }
    }
}

// 付款统计表: the suppliers under the grouping categories of the chosen level, a first row "合计", a document once
// under the first category of the walk, and the names of the materials and documents of each supplier.
TEST_P(SupplierReportsTest, PaymentStatisticsByMaterialCategory)
{
    const struct {
        int level;
        const char *group;
        QStringList suppliers; // in the report's order, "合计" for the total row
        QMap<QString, QStringList> documents;
    } cases[] = {
        // every category groups itself: 圆钢 under 钢材, 螺纹钢 below it, 水泥
        {-1, "", {"S1", "S2", ""}, {{"S1", {"IN2", "X2", "IN1", "RT1"}}, {"S2", {"IN3"}}}},
        // level 2: materials filed directly under a top category (圆钢: IN2, X2) are not counted
        {2, "", {"S1", ""}, {{"S1", {"IN1", "RT1"}}}},
        // one grouping category named
        {-1, "螺纹钢", {"S1", ""}, {{"S1", {"IN1", "RT1"}}}},
        // a category text that names no grouping category: the total row alone
        {-1, "不存在的类别", {""}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " " + c.group);
        TRptPayTotal report(reports::TDataSetArray{});
        report.TemplateFile = QStringLiteral("付款统计表.xml");
        TRptSearchInfo info = Conditions();
        info.TypeLevel = c.level;
        info.ResType = QString::fromUtf8(c.group);
        const Rows rows = Run(report, info).value(QStringLiteral("数据"));
        ExpectSentAsDeclared(QStringLiteral("付款统计表"));
        QStringList suppliers;
        for (const QVariantMap &row : rows)
            suppliers << row.value(QStringLiteral("供货单位ID")).toString();
        EXPECT_EQ(suppliers, c.suppliers);
        for (const QVariantMap &row : rows) {
            const QString id = row.value(QStringLiteral("供货单位ID")).toString();
            if (id.isEmpty()) {
                for (const char *f : {"供货单位", "材料名称串", "单据名称串", "类别名", "类别ID", "IndexID", "类型"})
                    EXPECT_EQ(row.value(QString::fromUtf8(f)).toString(), QStringLiteral("合计")) << f;
                EXPECT_TRUE(row.value(QStringLiteral("ZSQ购入")).isNull());
                continue;
            }
            std::array<double, 4> e{};
            QStringList names;
            for (const QString &no : c.documents.value(id)) {
                const Document d = Doc(no);
                const int at = d.date < QDateTime(kBegin, QTime(0, 0)) ? 0 : 2;
                e[at] += Sign(d) * d.total;
                e[at + 1] += Sign(d) * PaidOn(no);
                names << d.name;
            }
            const std::string what = id.toStdString();
            EXPECT_EQ(row.value(QStringLiteral("供货单位")).toString(), SupplierName(id));
            EXPECT_EQ(row.value(QStringLiteral("单据名称串")).toString(), names.join(QLatin1Char(','))) << what;
            EXPECT_EQ(row.value(QStringLiteral("类型")).toString(), QStringLiteral("材料"));
            ExpectNear(row.value(QStringLiteral("ZSQ购入")), e[0], what);
            ExpectNear(row.value(QStringLiteral("ZSQ付款")), e[1], what);
            ExpectNear(row.value(QStringLiteral("ZSQ欠款")), e[0] - e[1], what);
            ExpectNear(row.value(QStringLiteral("BQ购入")), e[2], what);
            ExpectNear(row.value(QStringLiteral("BQ付款")), e[3], what);
            ExpectNear(row.value(QStringLiteral("BQ欠款")), e[2] - e[3], what);
        }
        if (c.level == -1 && c.suppliers.size() == 3) {
            // the category fields of a supplier row are those of its last material
            EXPECT_EQ(rows[0].value(QStringLiteral("材料名称串")).toString(), QStringLiteral("圆钢,HRB400螺纹钢"));
            EXPECT_EQ(rows[0].value(QStringLiteral("类别名")).toString(), QStringLiteral("螺纹钢"));
            EXPECT_EQ(rows[0].value(QStringLiteral("类别ID")).toString(), QStringLiteral("C11"));
            EXPECT_EQ(rows[1].value(QStringLiteral("类别名")).toString(), QStringLiteral("水泥"));
        }
    }
}

// Without a picked project the reports refuse to run, with the system's words.
TEST_P(SupplierReportsTest, AReportWithoutAProjectSaysSo)
{
    TRptSearchInfo info = Conditions();
    info.ProName.clear();
    info.ProNo.clear();
    TRptGYSWLDZ1Receipt one(reports::TDataSetArray{});
    TRptGYSWLDZ2Receipt two(reports::TDataSetArray{});
    TRptPayTotal pay(reports::TDataSetArray{});
    TRptPayTotal1Ex pay1(reports::TDataSetArray{});
    for (TRptSumBase *report : std::initializer_list<TRptSumBase *>{&one, &two, &pay, &pay1}) {
        messages.presenter().Clear();
        EXPECT_FALSE(report->CheckConditions(info));
        ASSERT_EQ(messages.presenter().Texts().size(), 1);
        EXPECT_EQ(messages.presenter().Texts().first(), QStringLiteral("请选择项目！"));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SupplierReportsTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
