#include "lease/LeaseSettlementMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "shell/DocumentMan.h"
#include "shell/ModuleInterfaces.h"

namespace senvara::lease {

TLeaseSettlementMan::TLeaseSettlementMan(shell::TDocumentMan &workspace, QObject *parent)
    : shell::TWorkspaceManager(workspace, parent)
{}

std::vector<TSettlementRow> TLeaseSettlementMan::Settle(const TSettlementPeriod &period)
{
    db::TIntfDbOp *db = Workspace().DbOp();
    return db ? TLeaseSettlement::Compute(*db, period) : std::vector<TSettlementRow>();
}

std::vector<TSettlementLine> TLeaseSettlementMan::SettledLines(const TSettlementPeriod &period, const QString &proNo,
                                                               const QString &lessorId, const QString &lessorName)
{
    db::TIntfDbOp *db = Workspace().DbOp();
    return db ? TLeaseSettlement::Lines(*db, period, proNo, lessorId, lessorName) : std::vector<TSettlementLine>();
}

std::vector<TLeaseSummaryRow> TLeaseSettlementMan::Summary(const QString &proNo, const QString &lessorName)
{
    db::TIntfDbOp *db = Workspace().DbOp();
    return db ? ReadLeaseSummary(*db, proNo, lessorName) : std::vector<TLeaseSummaryRow>();
}

std::vector<TLeaseDocumentRow> TLeaseSettlementMan::Documents(const QString &proNo, const QString &lessorName)
{
    db::TIntfDbOp *db = Workspace().DbOp();
    return db ? ReadLeaseDocuments(*db, proNo, lessorName) : std::vector<TLeaseDocumentRow>();
}

std::vector<TLeaseMaterialRow> TLeaseSettlementMan::Materials(const QString &proNo, const QString &lessorName)
{
    db::TIntfDbOp *db = Workspace().DbOp();
    return db ? ReadLeaseMaterials(*db, proNo, lessorName) : std::vector<TLeaseMaterialRow>();
}

bool TLeaseSettlementMan::RequestVoucher(const TSettlementPeriod &period, const QString &proNo, const QString &lessorId,
                                         const QString &lessorName)
{
    db::TIntfDbOp *db = Workspace().DbOp();
    if (!db || lessorName.trimmed().isEmpty() || !period.IsValid())
        return false;
    const TSettlementRow settled = TLeaseSettlement::ComputeOne(*db, period, proNo, lessorId, lessorName);
    return Workspace().AddProofRecord(TLeaseSettlement::VoucherRequest(settled, period));
}

QStringList TLeaseSettlementMan::Vouchered(const TSettlementPeriod &period, const QString &proNo,
                                           const QString &lessorName)
{
    QStringList numbers;
    db::TIntfDbOp *db = Workspace().DbOp();
    if (!db || !db->TableExists(QStringLiteral("tbProofRec")))
        return numbers;
    auto ds = db->OpenQuery(QStringLiteral("SELECT RECNO FROM tbProofRec WHERE RECNAME=? AND FEEKIND=? AND PRONO=? AND "
                                           "UNT=? ORDER BY RECNO"),
                            {period.Text(), TLeaseSettlement::VoucherFeeKind, proNo.trimmed(), lessorName.trimmed()});
    if (!ds)
        throw db::EDatabaseError(QStringLiteral("读取凭证失败！"));
    for (ds->First(); !ds->Eof(); ds->Next())
        numbers << ds->Value(0).toString().trimmed();
    return numbers;
}

} // namespace senvara::lease
