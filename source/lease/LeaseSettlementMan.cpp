/*
 * Answers the settlement tab's reads and its voucher request, putting the project visibility rule
 * between the form's arguments and the lease queries. Lists that span projects are read first and
 * then stripped of hidden projects, while calls about one project check it before reading
 * anything. Without a database the lists come back empty and the voucher request is refused. No
 * results are kept between calls: the workspace supplies the database and user each time, so a
 * changed login or permission takes effect on the next call.
 */
#include "lease/LeaseSettlementMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "projectcost/ProjectVisibility.h"
#include "shell/DocumentMan.h"
#include "shell/ModuleInterfaces.h"

namespace senvara::lease {

TLeaseSettlementMan::TLeaseSettlementMan(shell::TDocumentMan &workspace, QObject *parent)
    : shell::TWorkspaceManager(workspace, parent)
{}

std::optional<QSet<QString>> TLeaseSettlementMan::Visible()
{
    // An unset optional means the user is not restricted, which differs from a set that names no
    // project.
    return projectcost::VisibleProjectNumbers(Workspace().DbOp(), Workspace().LoggedInUser());
}

bool TLeaseSettlementMan::Shown(const QString &proNo)
{
    return projectcost::ProjectShown(Visible(), proNo);
}

namespace {

// The rows of the projects the user may see.
template <typename Row>
std::vector<Row> OfVisible(std::vector<Row> rows, const std::optional<QSet<QString>> &visible)
{
    // Without a set there is nothing to filter by, so the rows pass through untouched.
    if (visible)
        std::erase_if(rows, [&](const Row &r) { return !projectcost::ProjectShown(visible, r.proNo); });
    return rows;
}

} // namespace

std::vector<TSettlementRow> TLeaseSettlementMan::Settle(const TSettlementPeriod &period)
{
    db::TIntfDbOp *db = Workspace().DbOp();
    return db ? OfVisible(TLeaseSettlement::Compute(*db, period), Visible()) : std::vector<TSettlementRow>();
}

std::vector<TSettlementLine> TLeaseSettlementMan::SettledLines(const TSettlementPeriod &period, const QString &proNo,
                                                               const QString &lessorId, const QString &lessorName)
{
    db::TIntfDbOp *db = Workspace().DbOp();
    // The database test comes first because the visibility check itself reads through the same
    // database.
    return db && Shown(proNo) ? TLeaseSettlement::Lines(*db, period, proNo, lessorId, lessorName)
                              : std::vector<TSettlementLine>();
}

std::vector<TLeaseSummaryRow> TLeaseSettlementMan::Summary(const QString &proNo, const QString &lessorName)
{
    db::TIntfDbOp *db = Workspace().DbOp();
    return db ? OfVisible(ReadLeaseSummary(*db, proNo, lessorName), Visible()) : std::vector<TLeaseSummaryRow>();
}

std::vector<TLeaseDocumentRow> TLeaseSettlementMan::Documents(const QString &proNo, const QString &lessorName)
{
    db::TIntfDbOp *db = Workspace().DbOp();
    return db && Shown(proNo) ? ReadLeaseDocuments(*db, proNo, lessorName) : std::vector<TLeaseDocumentRow>();
}

std::vector<TLeaseMaterialRow> TLeaseSettlementMan::Materials(const QString &proNo, const QString &lessorName)
{
    db::TIntfDbOp *db = Workspace().DbOp();
    return db && Shown(proNo) ? ReadLeaseMaterials(*db, proNo, lessorName) : std::vector<TLeaseMaterialRow>();
}

bool TLeaseSettlementMan::RequestVoucher(const TSettlementPeriod &period, const QString &proNo, const QString &lessorId,
                                         const QString &lessorName)
{
    db::TIntfDbOp *db = Workspace().DbOp();
    // A blank lessorId is accepted, since a row may be known by name only, but a blank name ends
    // the request before any amount is computed.
    if (!db || lessorName.trimmed().isEmpty() || !period.IsValid() || !Shown(proNo))
        return false;
    const TSettlementRow settled = TLeaseSettlement::ComputeOne(*db, period, proNo, lessorId, lessorName);
    return Workspace().AddProofRecord(TLeaseSettlement::VoucherRequest(settled, period));
}

QStringList TLeaseSettlementMan::Vouchered(const TSettlementPeriod &period, const QString &proNo,
                                           const QString &lessorId, const QString &lessorName)
{
    QStringList numbers;
    db::TIntfDbOp *db = Workspace().DbOp();
    // A missing table gives the same empty list as a period without vouchers, so the caller can go
    // on without a special case.
    if (!db || !db->TableExists(QStringLiteral("tbProofRec")))
        return numbers;
    // the row's lessor as the settlement knows it: its identifier (a voucher stored without one, by an older program,
    // by its name); a row without an identifier, the vouchers of its name that carry none
    QVariantList params{period.Text(), TLeaseSettlement::VoucherFeeKind, proNo.trimmed()};
    const QString blankId = QStringLiteral("COALESCE(TRIM(UNTID),'')=''");
    QString lessor;
    if (lessorId.trimmed().isEmpty()) {
        lessor = blankId + QStringLiteral(" AND UNT=?");
        params << lessorName.trimmed();
    } else {
        // The outer parentheses keep the OR inside the period, fee kind and project conditions.
        // For identifier 7 and name X, a voucher with UNTID 7 matches under any name, one with a
        // blank UNTID matches only as X, and one with UNTID 8 named X does not match.
        lessor = QStringLiteral("(UNTID=? OR (") + blankId + QStringLiteral(" AND UNT=?))");
        params << lessorId.trimmed() << lessorName.trimmed();
    }
    auto ds =
        db->OpenQuery(QStringLiteral("SELECT RECNO FROM tbProofRec WHERE RECNAME=? AND FEEKIND=? AND PRONO=? AND ") +
                          lessor + QStringLiteral(" ORDER BY RECNO"),
                      params);
    // Raised rather than returned as an empty list, which would read as no voucher made yet.
    if (!ds)
        throw db::EDatabaseError(QStringLiteral("读取凭证失败！"));
    for (ds->First(); !ds->Eof(); ds->Next())
        numbers << ds->Value(0).toString().trimmed();
    return numbers;
}

} // namespace senvara::lease
