#pragma once
// The manager of the lease settlement's tab (the workspace's shared lease slot): the settlement of a period on the
// program's database, and the fee voucher of one project and lessor asked of finance with the charged rent
// recomputed from the documents at that moment (never read off the grid). Every list holds only the projects the
// user may see (the lists' one rule, projectcost/ProjectVisibility.h): a hidden project's rows, lines, documents and
// materials are not read, nor is a voucher asked for it.
#include "lease/LeaseSettlement.h"
#include "lease/LeaseSettlementPages.h"
#include "shell/WorkspaceModule.h"

#include <QSet>
#include <QStringList>
#include <optional>

namespace senvara::lease {

class TLeaseSettlementMan : public shell::TWorkspaceManager {
    Q_OBJECT
public:
    explicit TLeaseSettlementMan(shell::TDocumentMan &workspace, QObject *parent = nullptr);

    std::vector<TSettlementRow> Settle(const TSettlementPeriod &period);
    std::vector<TSettlementLine> SettledLines(const TSettlementPeriod &period, const QString &proNo,
                                              const QString &lessorId, const QString &lessorName);
    // The summary pages (LeaseSettlementPages.h); nothing without a database.
    std::vector<TLeaseSummaryRow> Summary(const QString &proNo, const QString &lessorName);
    std::vector<TLeaseDocumentRow> Documents(const QString &proNo, const QString &lessorName);
    std::vector<TLeaseMaterialRow> Materials(const QString &proNo, const QString &lessorName);
    // The voucher request handed through the workspace to finance (which opens the voucher filled from it); false
    // when no lessor is named, or finance holds no voucher when its form closes.
    bool RequestVoucher(const TSettlementPeriod &period, const QString &proNo, const QString &lessorId,
                        const QString &lessorName);
    // The numbers of the lease fee vouchers already made for the period, the project and the lessor (none while
    // finance keeps no vouchers); a read that cannot run raises.
    QStringList Vouchered(const TSettlementPeriod &period, const QString &proNo, const QString &lessorId,
                          const QString &lessorName);

private:
    // Whether the user may see the project (a blank number, every project: only a user who sees them all).
    bool Shown(const QString &proNo);
    std::optional<QSet<QString>> Visible();
};

namespace lease_text {
inline const QString Vouchered = QStringLiteral("本结算周期该项目此往来单位已生成租赁费用凭证%1，是否再次生成？");
} // namespace lease_text

} // namespace senvara::lease
