#include "reports/RptResDetailReceipt.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/data/SqlDialect.h"
#include "reports/RptDocumentReceipt.h"

#include <QHash>

using namespace senvara::platform;
using namespace senvara::db;
using namespace senvara::toolkit;

namespace senvara::reports {

namespace {

// One kind of movement of the ledger: where its lines are, and which column of the ledger takes the quantity.
struct TMovementKind {
    const char *header;
    const char *lines;
    const char *number;
    const char *date;
    const char *name;
    const char *filter;
    const char *column; // INQTY, DBINQTY, JGINQTY, OUTQTY, JGTHQTY or DBOUTQTY
    int direction;      // 1 adds to the balance, 2 takes from it
};

const TMovementKind kMovements[] = {
    {"TBINLIB", "TBINLIBDETAIL", "INLIBNO", "INLIBDATE", "INLIBNAME", "A.KIND=1 AND COALESCE(A.PARTYAMAT,0)=0", "INQTY",
     1},
    {"TBINLIB", "TBINLIBDETAIL", "INLIBNO", "INLIBDATE", "INLIBNAME", "A.KIND=1 AND A.PARTYAMAT=1", "JGINQTY", 1},
    {"TBINLIB", "TBINLIBDETAIL", "INLIBNO", "INLIBDATE", "INLIBNAME", "A.KIND=2 AND A.PARTYAMAT=1", "JGTHQTY", 2},
    {"TBOUTLIB", "TBOUTLIBDETAIL", "OUTLIBNO", "OUTLIBDATE", "RECNAME", "A.KIND=1", "OUTQTY", 2},
    {"TBALLOCATION", "TBALLOCATIONDETAIL", "ALLOCATIONNO", "ALLOCATIONDATE", "RECNAME", "A.RECKIND=2", "DBINQTY", 1},
    {"TBALLOCATION", "TBALLOCATIONDETAIL", "ALLOCATIONNO", "ALLOCATIONDATE", "RECNAME", "A.RECKIND=1", "DBOUTQTY", 2},
};
const char *const kQuantityColumns[] = {"INQTY", "DBINQTY", "JGINQTY", "OUTQTY", "JGTHQTY", "DBOUTQTY"};

QString MovementSql(const QString &filter)
{
    QStringList parts;
    for (const auto &m : kMovements) {
        QString select = QStringLiteral("SELECT A.%1 AS RECNO, A.%2 AS EDITDATE, A.%3 AS NAME, B.RESID, B.PRICE, "
                                        "B.QUANTITY, B.QUANTITY*B.PRICE AS TOTAL")
                             .arg(QLatin1String(m.number), QLatin1String(m.date), QLatin1String(m.name));
        for (const char *q : kQuantityColumns)
            select += qstrcmp(q, m.column) == 0 ? QStringLiteral(", B.QUANTITY AS %1").arg(QLatin1String(q))
                                                : QStringLiteral(", 0 AS %1").arg(QLatin1String(q));
        select += QStringLiteral(", %1 AS DJLX FROM %2 A, %3 B WHERE A.%4=B.%4 AND %5 AND (%6)")
                      .arg(m.direction)
                      .arg(QLatin1String(m.header), QLatin1String(m.lines), QLatin1String(m.number),
                           QLatin1String(m.filter), filter);
        parts << select;
    }
    return QStringLiteral("SELECT * FROM (") + parts.join(QStringLiteral(" UNION ALL ")) +
           QStringLiteral(") U ORDER BY EDITDATE, DJLX, RECNO");
}

double Number(TDataSet &ds, const char *field)
{
    const TField f = ds.FieldByName(QLatin1String(field));
    return f.IsNull() ? 0 : f.AsFloat();
}

} // namespace

TRptResDetailReceipt::TRptResDetailReceipt(const TDataSetArray &targets) : TRptData(targets)
{
    MasterTable = targets.size() > 0 ? targets[0] : nullptr;
    DetailTable = targets.size() > 1 ? targets[1] : nullptr;
    Title = QStringLiteral("材料明细账");
}

TRptResDetailReceipt::~TRptResDetailReceipt() = default;

void TRptResDetailReceipt::DefineMasterFields()
{
    FieldList.Clear();
    FieldList.Add(QStringLiteral("ID"), 0, rftAutoInc);
    for (const char *f : {"RESID", "序号", "名称", "规格", "单位"})
        FieldList.Add(QString::fromUtf8(f), 50, rftString);
    BuildDataSet(QStringLiteral("RESID"), MasterTable);
}

void TRptResDetailReceipt::DefineDetailFields()
{
    FieldList.Clear();
    FieldList.Add(QStringLiteral("ID"), 0, rftAutoInc);
    for (const char *f : {"RESID", "日期", "单号", "摘要"})
        FieldList.Add(QString::fromUtf8(f), 50, rftString);
    for (const char *f :
         {"实际单价", "入库", "调入", "甲供入库", "出库", "甲供退货", "调出", "结存数量", "结存金额", "数量", "金额"})
        FieldList.Add(QString::fromUtf8(f), 0, rftFloat);
    BuildDataSet(QStringLiteral("RESID"), DetailTable);
}

bool TRptResDetailReceipt::PrepareData()
{
    TemplatePath = TemplatePathOfKey(QStringLiteral("材料明细账"));
    const bool result = FillData();
    AddDataSet(MasterTable, QStringLiteral("材料表"));
    AddDataSet(DetailTable, QStringLiteral("明细表"));
    return result;
}

bool TRptResDetailReceipt::FillData()
{
    TSqlFilter filter;
    if (!DbOp || !MasterTable || !DetailTable || !ReportFilter(*this, filter))
        return false;
    DefineMasterFields();
    DefineDetailFields();
    MasterQuery = DbOp->OpenQuery(
        QStringLiteral("SELECT DISTINCT A.RESID, B.RESNO, B.NAME, B.SPEC, B.UNT FROM TBBATCHSTOCK A, TBRESOURCE B "
                       "WHERE A.RESID=B.ID AND COALESCE(A.RECTYPE,'')<>'材料期初登记' AND (%1) "
                       "ORDER BY B.RESNO, A.RESID")
            .arg(filter.Sql),
        filter.Params);
    if (!MasterQuery)
        return false;
    QVariantList params;
    for (size_t i = 0; i < std::size(kMovements); ++i)
        params << filter.Params;
    DetailQuery = DbOp->OpenQuery(MovementSql(filter.Sql), params);
    if (!DetailQuery)
        return false;

    // Movements of each material, in the statement's order.
    QHash<QString, QList<int>> byMaterial;
    int row = 0;
    for (DetailQuery->First(); !DetailQuery->Eof(); DetailQuery->Next(), ++row)
        byMaterial[DetailQuery->FieldByName(QStringLiteral("RESID")).AsString()].append(row + 1);

    int written = 0;
    for (MasterQuery->First(); !MasterQuery->Eof(); MasterQuery->Next()) {
        const QString resId = MasterQuery->FieldByName(QStringLiteral("RESID")).AsString();
        const QList<int> movements = byMaterial.value(resId);
        if (movements.isEmpty())
            continue;
        AppendReportRow(*MasterTable);
        SetReportText(*MasterTable, QStringLiteral("序号"), QString::number(++written));
        SetReportText(*MasterTable, QStringLiteral("RESID"), resId);
        SetReportText(*MasterTable, QStringLiteral("名称"),
                      MasterQuery->FieldByName(QStringLiteral("NAME")).AsString());
        SetReportText(*MasterTable, QStringLiteral("规格"),
                      MasterQuery->FieldByName(QStringLiteral("SPEC")).AsString());
        SetReportText(*MasterTable, QStringLiteral("单位"), MasterQuery->FieldByName(QStringLiteral("UNT")).AsString());
        MasterTable->Post();
        double quantity = 0, amount = 0;
        for (int recNo : movements) {
            DetailQuery->SetRecNo(recNo);
            TDataSet &m = *DetailQuery;
            AppendReportRow(*DetailTable);
            SetReportText(*DetailTable, QStringLiteral("RESID"), resId);
            const QDateTime date = TSqlDialect::DateTimeFromValue(m.Value(QStringLiteral("EDITDATE")));
            SetReportText(*DetailTable, QStringLiteral("日期"),
                          date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString());
            SetReportText(*DetailTable, QStringLiteral("单号"), m.FieldByName(QStringLiteral("RECNO")).AsString());
            SetReportText(*DetailTable, QStringLiteral("摘要"), m.FieldByName(QStringLiteral("NAME")).AsString());
            const double q = Number(m, "QUANTITY"), total = Number(m, "TOTAL");
            DetailTable->SetValue(QStringLiteral("实际单价"), Number(m, "PRICE"));
            DetailTable->SetValue(QStringLiteral("入库"), Number(m, "INQTY"));
            DetailTable->SetValue(QStringLiteral("调入"), Number(m, "DBINQTY"));
            DetailTable->SetValue(QStringLiteral("甲供入库"), Number(m, "JGINQTY"));
            DetailTable->SetValue(QStringLiteral("出库"), Number(m, "OUTQTY"));
            DetailTable->SetValue(QStringLiteral("甲供退货"), Number(m, "JGTHQTY"));
            DetailTable->SetValue(QStringLiteral("调出"), Number(m, "DBOUTQTY"));
            DetailTable->SetValue(QStringLiteral("数量"), q);
            DetailTable->SetValue(QStringLiteral("金额"), total);
            const bool adds = m.FieldByName(QStringLiteral("DJLX")).AsInteger() == 1;
            quantity += adds ? q : -q;
            amount += adds ? total : -total;
            DetailTable->SetValue(QStringLiteral("结存数量"), quantity);
            DetailTable->SetValue(QStringLiteral("结存金额"), amount);
            DetailTable->Post();
        }
    }
    MasterTable->First();
    DetailTable->First();
    return true;
}

} // namespace senvara::reports
