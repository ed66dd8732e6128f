/*
 * Builds, removes and looks up the stock-in and issue documents that stand for one direct in-out
 * document. WritePair loads the stored source document, clears the former pair through RemovePair,
 * writes two headers and their lines, and only then posts. PostPair reads the rows back from the
 * database, so it runs before a deletion and after an insertion. The same reader text feeds both
 * this posting and the movement kinds registered with the ledger, which keeps a posting and a
 * recalculation on the same rows. Failed writes raise and leave the rollback to the caller's
 * transaction.
 */
#include "stock/direct/DirectPair.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "shell/PaidAmounts.h"
#include "stock/direct/DirectInOutTable.h"
#include "stock/in/InLibTable.h"
#include "stock/ledger/MovementKinds.h"
#include "stock/ledger/StockPosting.h"
#include "stock/out/OutLibTable.h"

using namespace senvara::db;
using namespace senvara::ledger;
using namespace senvara::platform;

namespace senvara::direct {

namespace {

const QString kInKind = QStringLiteral("直进直出入库");
const QString kOutKind = QStringLiteral("直进直出领料");

// The pair's lines with their documents, as the journal stands for them.
QString PairReader(bool in)
{
    // The text ends inside its WHERE clause, because PostPair appends one more AND condition to
    // it; nothing such as an ORDER BY may follow. The aliases are the names PostPair reads by,
    // equal on both sides although the number and date columns differ. COALESCE makes a NULL link
    // count as empty.
    const QString h = in ? QStringLiteral("tbInLib") : QStringLiteral("tbOutLib");
    const QString d = in ? QStringLiteral("tbInLibDetail") : QStringLiteral("tbOutLibDetail");
    const QString no = in ? QStringLiteral("INLIBNO") : QStringLiteral("OUTLIBNO");
    const QString date = in ? QStringLiteral("INLIBDATE") : QStringLiteral("OUTLIBDATE");
    return QStringLiteral("SELECT H.PRONO AS PRONO, D.LIBNO AS LIBNO, D.RESID AS RESID, D.BATCHNO AS BATCHNO, "
                          "D.QUANTITY AS QUANTITY, D.PRICE AS PRICE, H.") +
           date + QStringLiteral(" AS OPDATE, H.") + no + QStringLiteral(" AS RECNO, '") +
           (in ? QStringLiteral("入库") : QStringLiteral("领料")) +
           QStringLiteral("' AS RECKIND, H.OPUSER AS OPUSER, '' AS REMARK FROM ") + d + QStringLiteral(" D JOIN ") + h +
           QStringLiteral(" H ON D.") + no + QStringLiteral("=H.") + no +
           QStringLiteral(" WHERE H.KIND=1 AND COALESCE(H.DIRECTINOUTNO,'')<>''");
}

TMovementKind PairKind(bool in)
{
    // The reader captures the side by value, so the kind stays usable after this call returns.
    // Direction is what sets the two sides apart in the balance: a line of 10 is added under one
    // kind and subtracted under the other, which nets to 0.
    TMovementKind k;
    k.Name = in ? kInKind : kOutKind;
    k.Order = in ? kind_order::StockIn : kind_order::Issue;
    k.Tables = in ? QStringList{QStringLiteral("tbInLib"), QStringLiteral("tbInLibDetail")}
                  : QStringList{QStringLiteral("tbOutLib"), QStringLiteral("tbOutLibDetail")};
    k.Direction = in ? TStockDirection::Add : TStockDirection::Subtract;
    k.Sides = TPostingSides::DepotAndProject;
    k.Reader = [in](const TSqlDialect &) { return PairReader(in); };
    return k;
}

// Posts (or, with sign -1, takes back) the journal rows of the pair as it is stored now.
void PostPair(TIntfDbOp &db, const QString &inOutNo, double sign, const QString &opUser, const QString &remark)
{
    // The stock-in side goes first, so a new line's quantity has entered its depot before the
    // issue draws on it.
    for (bool in : {true, false}) {
        const TMovementKind kind = PairKind(in);
        auto ds = db.OpenQuery(QStringLiteral("SELECT * FROM (") + PairReader(in) +
                                   QStringLiteral(" AND H.DIRECTINOUTNO=?) P"),
                               {inOutNo});
        if (!ds)
            RaiseError(QStringLiteral("读取直进直出配对单据失败！"));
        for (ds->First(); !ds->Eof(); ds->Next()) {
            TMovement m;
            m.ProNo = ds->FieldByName(QStringLiteral("PRONO")).AsString();
            m.LibNo = ds->FieldByName(QStringLiteral("LIBNO")).AsString();
            m.ResID = ds->FieldByName(QStringLiteral("RESID")).AsString();
            m.BatchNo = ds->FieldByName(QStringLiteral("BATCHNO")).AsString();
            // Only the quantity takes the sign: a stored line of 12.5 is posted as -12.5 when
            // taken back, at its unchanged price.
            m.Quantity = sign * ds->FieldByName(QStringLiteral("QUANTITY")).AsFloat();
            m.Price = ds->FieldByName(QStringLiteral("PRICE")).AsFloat();
            m.OpDate = ds->FieldByName(QStringLiteral("OPDATE")).AsDateTime();
            m.RecNo = ds->FieldByName(QStringLiteral("RECNO")).AsString();
            m.RecKind = in ? QStringLiteral("入库") : QStringLiteral("领料");
            // The user is the one acting now, not the OPUSER the reader returns from the document
            // header.
            m.OpUser = opUser;
            m.Remark = remark;
            if (m.Quantity != 0 && !PostMovement(db, kind, m))
                RaiseError(QStringLiteral("库存过账失败！"));
        }
    }
}

void DeletePairRows(TIntfDbOp &db, const QString &inOutNo)
{
    // Lines go before headers: their numbers are found through the header rows, so deleting a
    // header first would leave its lines behind. KIND=1 keeps the other document kinds that share
    // the tables out of reach.
    const QStringList statements = {
        QStringLiteral("DELETE FROM tbInLibDetail WHERE INLIBNO IN (SELECT INLIBNO FROM tbInLib WHERE KIND=1 AND "
                       "DIRECTINOUTNO=?)"),
        QStringLiteral("DELETE FROM tbInLib WHERE KIND=1 AND DIRECTINOUTNO=?"),
        QStringLiteral("DELETE FROM tbOutLibDetail WHERE OUTLIBNO IN (SELECT OUTLIBNO FROM tbOutLib WHERE KIND=1 AND "
                       "DIRECTINOUTNO=?)"),
        QStringLiteral("DELETE FROM tbOutLib WHERE KIND=1 AND DIRECTINOUTNO=?")};
    for (const QString &sql : statements)
        if (!db.ExecSQL(sql, {inOutNo}))
            RaiseError(QStringLiteral("删除直进直出配对单据失败！"));
}

// The pair's tables exist before the pair is read or written (made on first use, as their modules make them).
void EnsurePairTables(TIntfDbOp &db)
{
    TIoTable::Create<stockin::TInLibTable>(&db)->EnsureSchema();
    TIoTable::Create<stockin::TInLibDetailTable>(&db)->EnsureSchema();
    TIoTable::Create<out::TOutLibTable>(&db)->EnsureSchema();
    TIoTable::Create<out::TOutLibDetailTable>(&db)->EnsureSchema();
}

QString Fit(const QString &text, int width)
{
    // The width is counted in QString characters, and 0 or less means no limit. With width 20 a
    // text of 25 characters keeps its first 20.
    return width > 0 ? text.left(width) : text;
}

} // namespace

void RegisterPairKinds()
{
    RegisterMovementKind(PairKind(true));
    RegisterMovementKind(PairKind(false));
}

void UnregisterPairKinds()
{
    UnregisterMovementKind(PairKind(true).Name);
    UnregisterMovementKind(PairKind(false).Name);
}

void RemovePair(TIntfDbOp &db, const QString &inOutNo, const QString &opUser)
{
    EnsurePairTables(db);
    // Taking back comes before deleting, since PostPair works from the stored rows and would find
    // none afterwards. For a document without a pair both steps touch nothing.
    PostPair(db, inOutNo, -1, opUser, QStringLiteral("删除"));
    DeletePairRows(db, inOutNo);
}

void WritePair(TIntfDbOp &db, const QString &inOutNo, const QString &batchNo, const QString &opUser)
{
    auto headers = TIoTable::Create<TDirectInOutTable>(&db, QStringLiteral("INOUTNO=?"), QVariantList{inOutNo});
    headers->Open();
    auto *h = qobject_cast<TDirectInOut *>(headers->FirstRecord());
    // Checked before anything is removed, so a wrong number leaves an existing pair in place.
    if (!h)
        RaiseError(QStringLiteral("直进直出单不存在！"));
    auto lines =
        TIoTable::Create<TDirectInOutDetailTable>(&db, QStringLiteral("INOUTNO=? ORDER BY SEQ"), QVariantList{inOutNo});
    lines->Open();
    // The list holds pointers into the records of lines, which therefore has to live until the
    // detail loop is done.
    QList<TDirectInOutDetail *> rows;
    for (TIoObject *r = lines->FirstRecord(true); r; r = lines->NextRecord(true))
        rows << qobject_cast<TDirectInOutDetail *>(r);

    // The old rows are taken back with the depots, quantities and prices they were stored with,
    // whatever the source document says now.
    RemovePair(db, inOutNo, opUser);

    // Both headers carry the depot of the last line by SEQ: lines in A, A and B give B, and no
    // lines give an empty depot.
    const QString lastDepot = rows.isEmpty() ? QString() : rows.last()->LibNo;
    // Summed unrounded: 2 at 10 and 3 at 5 make 35. Only the stock-in header stores it.
    double total = 0;
    for (const TDirectInOutDetail *l : rows)
        total += l->Quantity * l->Price;

    // The condition 1=0 matches no row, so the table opens empty and serves only for the insert.
    auto inHeaders = TIoTable::Create<stockin::TInLibTable>(&db, QStringLiteral("1=0"));
    inHeaders->Open();
    auto *in = inHeaders->NewRecordAs<stockin::TInLib>();
    in->Kind = 1;
    in->ProNo = h->ProNo;
    in->InLibNo = h->InLibNo;
    // The suffix is added before cutting, so a long name loses the end of it: 253 characters plus
    // 4 make 257, and a width of 255 keeps all but the last two.
    in->InLibName = Fit(h->RecName + QStringLiteral("_直进单"), inHeaders->FieldSize(QStringLiteral("INLIBNAME")));
    in->InLibDate = h->InLibDate;
    in->OperatDate = h->InLibDate;
    in->LastDate = h->InLibDate;
    in->SuppliersID = h->SupplierID;
    in->SuppliersName = h->SupplierName;
    in->DirectInOutNo = h->InOutNo;
    in->Handled = h->Handled;
    in->OpUser = Fit(h->OpUser, inHeaders->FieldSize(QStringLiteral("OPUSER")));
    in->Remark = h->Remark;
    in->OriginalNo = h->OrgRecNo;
    in->AuditStatus = h->AuditStatus;
    in->InvoiceKind = h->InvoiceKind;
    in->LibNo = lastDepot;
    in->TotalMoney = total;
    in->BatchNo = batchNo;
    if (!in->Save() || db.TransactionFailed())
        RaiseError(QStringLiteral("保存直进单失败！"));

    auto outHeaders = TIoTable::Create<out::TOutLibTable>(&db, QStringLiteral("1=0"));
    outHeaders->Open();
    auto *out = outHeaders->NewRecordAs<out::TOutLib>();
    out->Kind = 1;
    out->ProNo = h->ProNo;
    out->OutLibNo = h->OutLibNo;
    out->RecName = Fit(h->RecName + QStringLiteral("_直出单"), outHeaders->FieldSize(QStringLiteral("RECNAME")));
    out->OutLibDate = h->OutLibDate;
    out->OperatDate = h->OutLibDate;
    out->LastDate = h->OutLibDate;
    out->MatStaff = Fit(h->MatStaff, outHeaders->FieldSize(QStringLiteral("MATSTAFF")));
    out->Department = Fit(h->Department, outHeaders->FieldSize(QStringLiteral("DEPARTMENT")));
    out->Site = h->Site;
    out->Handled = h->Handled;
    out->OpUser = Fit(h->OpUser, outHeaders->FieldSize(QStringLiteral("OPUSER")));
    out->Remark = h->Remark;
    out->OrgOutLibNo = h->OrgRecNo;
    out->AuditStatus = h->AuditStatus;
    out->DirectInOutNo = h->InOutNo;
    out->LibNo = lastDepot;
    out->BatchNo = batchNo;
    if (!out->Save() || db.TransactionFailed())
        RaiseError(QStringLiteral("保存直出单失败！"));

    // Each source line becomes one line on both sides with the same depot, batch, quantity and
    // price; this equality is what lets the two postings cancel.
    auto inLines = TIoTable::Create<stockin::TInLibDetailTable>(&db, QStringLiteral("1=0"));
    inLines->Open();
    auto outLines = TIoTable::Create<out::TOutLibDetailTable>(&db, QStringLiteral("1=0"));
    outLines->Open();
    const int outRemark = outLines->FieldSize(QStringLiteral("REMARK"));
    const int outLocation = outLines->FieldSize(QStringLiteral("LOCATION"));
    for (const TDirectInOutDetail *l : rows) {
        auto *a = inLines->NewRecordAs<stockin::TInLibDetail>();
        a->InLibNo = h->InLibNo;
        a->ResID = l->ResID;
        a->Quantity = l->Quantity;
        a->Price = l->Price;
        a->LIBNO = l->LibNo;
        a->Brand = l->Brand;
        a->Remark = l->Remark;
        a->SEQ = l->SEQ;
        a->BatchNo = batchNo;
        auto *b = outLines->NewRecordAs<out::TOutLibDetail>();
        b->OutLibNo = h->OutLibNo;
        b->ResID = l->ResID;
        b->Quantity = l->Quantity;
        b->Price = l->Price;
        b->LibNo = l->LibNo;
        b->Brand = l->Brand;
        b->Remark = Fit(l->Remark, outRemark);
        b->Location = Fit(l->Location, outLocation);
        b->SEQ = l->SEQ;
        b->BatchNo = batchNo;
        if (!a->Save() || !b->Save() || db.TransactionFailed())
            RaiseError(QStringLiteral("保存直进直出配对明细失败！"));
    }

    // All rows are saved by now, which PostPair needs since it queries them again. The run-account
    // dates are set by document number, after the posting.
    PostPair(db, inOutNo, 1, opUser, QString());
    if (!ledger::SetRunAccountDate(db, h->InLibNo, h->InLibDate.date()) ||
        !ledger::SetRunAccountDate(db, h->OutLibNo, h->OutLibDate.date()))
        RaiseError(QStringLiteral("库存过账失败！"));
    // the stock-in written again keeps what the payment lines naming it paid
    shell::TPaidTargets paid;
    paid.Add(shell::TPaidGroup::StockIn, h->InLibNo);
    shell::WriteBackPaidAmounts(db, paid);
}

bool SetPairAuditStatus(TIntfDbOp &db, const QString &inOutNo, int status)
{
    EnsurePairTables(db);
    // Two statements joined by a short circuit: if the stock-in update fails, the issue is not
    // tried and the caller sees false.
    return db.ExecSQL(QStringLiteral("UPDATE tbInLib SET AUDITSTATUS=? WHERE KIND=1 AND DIRECTINOUTNO=?"),
                      {status, inOutNo}) &&
           db.ExecSQL(QStringLiteral("UPDATE tbOutLib SET AUDITSTATUS=? WHERE KIND=1 AND DIRECTINOUTNO=?"),
                      {status, inOutNo});
}

TPairPresence FindPair(TIntfDbOp &db, const QString &inOutNo)
{
    EnsurePairTables(db);
    TPairPresence p;
    // Each side is asked separately, so a half pair shows up as one true and one false.
    for (bool in : {true, false}) {
        auto ds = db.OpenQuery(in ? QStringLiteral("SELECT 1 FROM tbInLib WHERE KIND=1 AND DIRECTINOUTNO=?")
                                  : QStringLiteral("SELECT 1 FROM tbOutLib WHERE KIND=1 AND DIRECTINOUTNO=?"),
                               {inOutNo});
        if (!ds)
            RaiseError(QStringLiteral("读取直进直出配对单据失败！"));
        (in ? p.stockIn : p.issue) = !ds->IsEmpty();
    }
    return p;
}

} // namespace senvara::direct
