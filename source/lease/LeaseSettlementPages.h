#pragma once
// The pages of "租赁结算信息" besides the settlement: the lease summary per project and lessor over every date, and
// below a summary row the lease documents of that project and lessor and their materials. Read-only.
//
// The summary row of a project and lessor, over the lease documents of the pair (any date):
//   - "租赁预计费用" the lease-ins' TOTALMONEY; "押金" the deposits (PAIDMONEY) of every document of the pair;
//   - "其他费用" the fees of every document of the pair;
//   - "维修", "赔偿", "实际租赁费用" from the lines of the lease-in returns: repair × repaired quantity,
//     compensation × compensated quantity, days × quantity × the line's rent (daily or monthly, as the return
//     charged it).
// A pair is listed when the project is a known project and it has a lease-in. The documents page lists every
// document of the pair (also one without lines, so that its fees and deposit are seen), with the same figures per
// document; so the documents of a summary row add up to it: the returns' rent, repairs and compensations, and every
// document's fees and deposit.
#include <QDate>
#include <QString>
#include <vector>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::lease {

struct TLeaseSummaryRow {
    QString proNo, proName, lessorName;
    double expected = 0; // 租赁预计费用
    double otherFee = 0;
    double repair = 0;
    double compensation = 0;
    double rent = 0; // 实际租赁费用
    double deposit = 0;
    // "总费用": the fees, repairs, compensations and the rent
    double Total() const { return otherFee + repair + compensation + rent; }
};

struct TLeaseDocumentRow {
    QString recNo;
    int recKind = 0;
    QString proName;
    QDate leaseDate, backDate;
    QString handled;
    int calcKind = 0;
    double deposit = 0, otherFee = 0, rent = 0, repair = 0, compensation = 0;
};

struct TLeaseMaterialRow {
    QString resId, resNo, name, spec, unt;
    double leaseQty = 0;        // leased in
    double backQty = 0;         // given back by the lease-in returns
    double repairQty = 0;       // repaired (lines of every kind)
    double compensationQty = 0; // compensated
};

// The summary narrowed by a project number and a lessor name when they are not blank, by project and lessor.
// Raises db::EDatabaseError when the read fails.
std::vector<TLeaseSummaryRow> ReadLeaseSummary(db::TIntfDbOp &db, const QString &proNo, const QString &lessorName);
// The documents of a project and lessor (either blank: not narrowed by it), by date and number.
std::vector<TLeaseDocumentRow> ReadLeaseDocuments(db::TIntfDbOp &db, const QString &proNo, const QString &lessorName);
// Their materials, by material number.
std::vector<TLeaseMaterialRow> ReadLeaseMaterials(db::TIntfDbOp &db, const QString &proNo, const QString &lessorName);
// "材料租入单", "材料出租单", "材料租入归还单", "材料租出归还单"; another code as its digits.
QString LeaseKindName(int recKind);

} // namespace senvara::lease
