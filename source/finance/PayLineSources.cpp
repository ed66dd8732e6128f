/*
 * Turns stored documents, and items handed over by pickers, into rows of a payment editor.
 * LoadBusinessDocuments collects open documents and advances with SQL in one pass, while the From
 * methods make one row from one object or voucher number. Rows that reduce a payment carry
 * negative amounts, so total, paid and unpaid have to keep the same sign. No state is kept between
 * calls: database, rights text and row list come in as arguments. FindDuplicate and Place work on
 * the caller's list and choose the key field in the same way, the labour ID for labour rows and
 * the document number otherwise.
 */
#include "finance/PayLineSources.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoObject.h"
#include "basedata/organisation/RightsControl.h"
#include "platform/data/DataSet.h"

#include <QObject>
#include <algorithm>
#include <cmath>

namespace senvara::finance {

using db::TIntfDbOp;

namespace {

const QString kLineTable = QStringLiteral("tbPayRecDetail");
const QString kReconciliationRight = QStringLiteral("CW-03");

// What every stored line pays of its document: amounts plus discounts, per document number.
QString PaidByLinesJoin(bool haveLines, const QString &keyColumn)
{
    // Grouping inside the subquery gives at most one B row per number, so the join cannot multiply
    // a document. The LEFT JOIN keeps documents that no line has paid on yet. keyColumn is pasted
    // into the SQL text, so pass fixed column names.
    return haveLines ? QStringLiteral(" LEFT JOIN (SELECT RELATIONNO, SUM(COALESCE(PAIDRECV,0)+COALESCE(DISCOUNT,0)) "
                                      "AS PAID FROM tbPayRecDetail GROUP BY RELATIONNO) B ON A.") +
                           keyColumn + QStringLiteral("=B.RELATIONNO ")
                     : QString();
}

QString PaidColumn(bool haveLines)
{
    // Needs the same haveLines as PaidByLinesJoin, because alias B exists only with the join. NULL
    // keeps a PAID column in the result, so the reading code stays the same without a line table.
    return haveLines ? QStringLiteral("B.PAID") : QStringLiteral("NULL");
}

// A null object, a missing property and a text that is not a number all give 0 instead of an
// error.
double Number(const QObject *o, const char *name)
{
    return o ? o->property(name).toDouble() : 0;
}

QString Text(const QObject *o, const char *name)
{
    return o ? o->property(name).toString() : QString();
}

// One query row before signs are applied. The kind decides both the place in the sort order and
// the sign of the resulting line.
struct TOpenDoc {
    QString no;
    double total = 0;
    double paid = 0;
    int kind = 1; // 1 stock-in, 2 return, 3 opening balance
    QString remark;
};

} // namespace

QString TPayLineSources::DuplicateText(const TPayLineValues &existing, bool labour)
{
    // For a labour row RelationNo holds the item name, which is shown here although the duplicate
    // was found by LaborCostsID.
    return labour ? QStringLiteral("人工劳务费:") + existing.RelationNo + QStringLiteral(",已存在!")
                  : QStringLiteral("单据编号:") + existing.RelationNo + QStringLiteral(",已存在!");
}

double TPayLineSources::PaidOnDocument(TIntfDbOp &db, const QString &relationNo)
{
    if (relationNo.trimmed().isEmpty() || !db.TableExists(kLineTable))
        return 0;
    return db
        .QueryValue(QStringLiteral("SELECT SUM(COALESCE(PAIDRECV,0)+COALESCE(DISCOUNT,0)) FROM tbPayRecDetail "
                                   "WHERE RELATIONNO=?"),
                    {relationNo})
        .toDouble();
}

TPayLines TPayLineSources::LoadBusinessDocuments(TIntfDbOp &db, const QString &proNo, const QString &supplierId,
                                                 TEditorKind editor, const QString &rightsText)
{
    TPayLines out;
    if (proNo.trimmed().isEmpty() || supplierId.trimmed().isEmpty())
        return out;
    const bool haveLines = db.TableExists(kLineTable);
    // Holding this right narrows the offer instead of widening it: the stock query then takes only
    // rows with DZFLAG=1. Opening balances and advances are not filtered by it.
    const bool reconciledOnly = organisation::IsRightHeld(rightsText, kReconciliationRight);
    QList<TOpenDoc> docs;

    // Every open document query gives DOCNO, TOTAL, PAID, KIND and REMARK.
    const auto read = [&](const QString &sql, const QVariantList &params) {
        auto ds = db.OpenQuery(sql, params);
        for (; ds && !ds->Eof(); ds->Next())
            docs << TOpenDoc{
                ds->FieldByName(QStringLiteral("DOCNO")).AsString(), ds->FieldByName(QStringLiteral("TOTAL")).AsFloat(),
                ds->FieldByName(QStringLiteral("PAID")).AsFloat(), ds->FieldByName(QStringLiteral("KIND")).AsInteger(),
                ds->FieldByName(QStringLiteral("REMARK")).AsString()};
    };
    // Stock-ins and returns whose paid amount does not settle them (their remark: source number "," remark).
    if (db.TableExists(QStringLiteral("tbInLib"))) {
        // Two paid figures count. The query drops documents whose own PAIDMONEY settles them to
        // within 0.01, and the loop further down tests the rest against the sum of the stored
        // lines. A document must be open by both to be offered.
        QString sql = QStringLiteral("SELECT A.INLIBNO AS DOCNO, A.TOTALMONEY AS TOTAL, A.KIND, ") +
                      PaidColumn(haveLines) +
                      QStringLiteral(" AS PAID, COALESCE(A.ORIGINALNO,'') || ',' || COALESCE(A.REMARK,'') AS REMARK "
                                     "FROM tbInLib A") +
                      PaidByLinesJoin(haveLines, QStringLiteral("INLIBNO")) +
                      QStringLiteral(" WHERE A.PRONO=? AND A.SUPPLIERSID=? AND A.KIND IN (1,2) "
                                     "AND ABS(COALESCE(A.TOTALMONEY,0)-COALESCE(A.PAIDMONEY,0))>0.01");
        if (editor == TEditorKind::Receipt)
            sql += QStringLiteral(" AND A.KIND=2");
        if (reconciledOnly)
            sql += QStringLiteral(" AND A.DZFLAG=1");
        // Parameters bind by position: project before supplier here, supplier before project in
        // the opening balance query.
        read(sql, {proNo, supplierId});
    }
    // The supplier's opening balances in the project.
    if (db.TableExists(QStringLiteral("tbSupplierBooksReg")))
        read(QStringLiteral("SELECT A.RECNO AS DOCNO, A.TOTAL, ") + PaidColumn(haveLines) +
                 QStringLiteral(" AS PAID, 3 AS KIND, A.REMARK FROM tbSupplierBooksReg A") +
                 PaidByLinesJoin(haveLines, QStringLiteral("RECNO")) +
                 QStringLiteral(" WHERE A.SUPPLIERID=? AND A.PRONO=?"),
             {supplierId, proNo});
    // Kinds come out as 3, 2, 1. Numbers compare as text, so "10" stands before "9".
    std::stable_sort(docs.begin(), docs.end(), [](const TOpenDoc &a, const TOpenDoc &b) {
        return a.kind != b.kind ? a.kind > b.kind : a.no < b.no;
    });
    for (const auto &d : docs) {
        const double t = d.total;
        // Stored lines may carry a return's amounts negative, so the size is taken for everything
        // but stock-ins. A return of 500 with lines summing to -200 has p = 200 and 300 left.
        const double p = d.kind == 1 ? d.paid : std::abs(d.paid);
        // An overpaid document has a negative difference and is left out as well.
        if (t - p < 0.01)
            continue;
        TPayLineValues line;
        line.RelationNo = d.no;
        // A lone comma is what the query builds when source number and remark are both empty, so
        // it is not carried over as a remark.
        if (d.remark.trimmed() != QStringLiteral(","))
            line.Remark = d.remark;
        // The return of 500 with 200 settled becomes PayTotal -500, Payable -200 and Unpaid -300,
        // so PayTotal less Payable is still Unpaid.
        if (d.kind == 2) {
            line.RecKind = kind_text::Return;
            line.PayTotal = -t;
            line.Payable = -p;
            line.Unpaid = p - t;
        } else {
            line.RecKind = d.kind == 3 ? kind_text::Opening : kind_text::StockIn;
            line.PayTotal = t;
            line.Payable = p;
            line.Unpaid = t - p;
        }
        line.OrgUnpaid = line.Unpaid;
        // Counted from the lines already taken, so skipped documents leave no gap in the
        // numbering.
        line.Seq = int(out.size()) + 1;
        out << line;
    }
    // Advances of the supplier in the project with at least 1 left. What is left is the advance's total less what
    // the stored lines used of it (their amounts are negative).
    if (db.TableExists(QStringLiteral("tbPayRec"))) {
        const QString sql = QStringLiteral("SELECT A.PAYRECNO, A.TOTALAMOUNT, ") + PaidColumn(haveLines) +
                            QStringLiteral(" AS PAID FROM tbPayRec A") +
                            PaidByLinesJoin(haveLines, QStringLiteral("PAYRECNO")) +
                            QStringLiteral(" WHERE A.KIND=3 AND A.PRONO=? AND A.SUPPLIERID=? ORDER BY A.PAYRECNO");
        auto ds = db.OpenQuery(sql, {proNo, supplierId});
        for (; ds && !ds->Eof(); ds->Next()) {
            const double total = ds->FieldByName(QStringLiteral("TOTALAMOUNT")).AsFloat();
            // The used amounts are negative, hence the plus. An advance of 1000 with lines summing
            // to -300 has 700 left and gives PayTotal -1000, Payable -300 and Unpaid -700.
            const double left = total + ds->FieldByName(QStringLiteral("PAID")).AsFloat();
            if (left < 1)
                continue;
            TPayLineValues line;
            line.RelationNo = ds->FieldByName(QStringLiteral("PAYRECNO")).AsString();
            line.RecKind = kind_text::Advance;
            line.PayTotal = -total;
            line.Payable = -(total - left); // used so far, signed like the total
            line.Unpaid = -left;
            line.OrgUnpaid = line.Unpaid;
            line.Seq = int(out.size()) + 1;
            out << line;
        }
    }
    return out;
}

TAmountResult TPayLineSources::FromStockIn(TIntfDbOp &db, const QObject *document, TEditorKind editor,
                                           const QString &rightsText, TPayLineValues &line)
{
    // Cleared first, so a refused call leaves an empty line and not the values of an earlier pick.
    line = {};
    if (!document)
        return TAmountResult::Refused({});
    // An object that is no TIoObject counts as not reconciled: it is refused when the right is
    // held, and otherwise read by its properties alone.
    const auto *record = qobject_cast<const db::TIoObject *>(document);
    if (organisation::IsRightHeld(rightsText, kReconciliationRight) && !(record && record->IsReconciled()))
        return TAmountResult::Refused(NotReconciled());
    line.RelationNo = Text(document, "InLibNo");
    line.Remark = Text(document, "Remark");
    double total = Number(document, "TotalMoney");
    // Any Kind other than 1 is treated as a return, including 0 from a missing property.
    if (document->property("Kind").toInt() == 1) {
        line.RecKind = kind_text::StockIn;
    } else {
        line.RecKind = kind_text::Return;
        if (editor == TEditorKind::Payment)
            total = -total;
    }
    line.PayTotal = total;
    // Paid so far, signed like the total (the stored lines of a payment carry a return's amounts negative).
    const double paid = PaidOnDocument(db, line.RelationNo);
    // With a return of 500 and stored lines of -200, a receipt gets 500, 200 and 300 left, while a
    // payment gets -500, -200 and -300.
    line.Payable = line.RecKind == kind_text::Return && editor == TEditorKind::Receipt ? std::abs(paid) : paid;
    line.Unpaid = line.PayTotal - line.Payable;
    line.OrgUnpaid = line.Unpaid;
    return {};
}

namespace {

// A line of a picked item: its number, kind, total and what has been paid of it.
TPayLineValues PickedLine(const QString &no, const QString &kind, double total, double paid)
{
    TPayLineValues line;
    line.RelationNo = no;
    line.RecKind = kind;
    line.PayTotal = total;
    line.Payable = paid;
    line.Unpaid = line.OrgUnpaid = total - paid;
    return line;
}

} // namespace

TPayLineValues TPayLineSources::FromLabourItem(const QObject *item)
{
    // The item name is just the text shown in the row. Two items may share a name, so the ID is
    // kept beside it as the key.
    TPayLineValues line =
        PickedLine(Text(item, "ItemName"), kind_text::Labour, Number(item, "ActualTotal"), Number(item, "PayTotal"));
    line.LaborCostsID = Text(item, "ID");
    return line;
}

TPayLineValues TPayLineSources::FromOtherFee(const QObject *fee)
{
    return PickedLine(Text(fee, "RecNo"), kind_text::OtherFee, Number(fee, "Total"), Number(fee, "Payable"));
}

TPayLineValues TPayLineSources::FromVoucher(const QObject *voucher)
{
    return PickedLine(Text(voucher, "RecNo"), kind_text::Voucher, Number(voucher, "Amount"),
                      Number(voucher, "PaidAmount"));
}

TPayLineValues TPayLineSources::FromVoucher(TIntfDbOp &db, const QString &recNo)
{
    const QString no = recNo.trimmed();
    if (no.isEmpty() || !db.TableExists(QStringLiteral("tbProofRec")))
        return {};
    const QVariant amount = db.QueryValue(QStringLiteral("SELECT AMOUNT FROM tbProofRec WHERE RECNO=?"), {no});
    // An invalid value means there is no such voucher. The caller can tell this from the blank
    // RelationNo of the empty line.
    if (!amount.isValid())
        return {};
    // The paid amount is summed from the stored lines here, whereas the overload above takes the
    // object's PaidAmount.
    const double paid = db.TableExists(kLineTable) ? shell::PaidByLines(db, TPaidGroup::Voucher, no) : 0.0;
    return PickedLine(no, kind_text::Voucher, amount.toDouble(), paid);
}

TPayLineValues TPayLineSources::FromAdvance(const QObject *advance)
{
    TPayLineValues line;
    line.RelationNo = Text(advance, "PayRecNo");
    line.The = Number(advance, "TotalAmount");
    line.RecKind = PayKind::AdvanceFromList;
    return line;
}

int TPayLineSources::FindDuplicate(const TPayLines &lines, const TPayLineValues &candidate)
{
    // The candidate's kind picks the field that is compared on every row, whatever kind those rows
    // have.
    const bool labour = candidate.RecKind == kind_text::Labour;
    const QString key = (labour ? candidate.LaborCostsID : candidate.RelationNo).trimmed().toUpper();
    // Without this a blank key would match the first empty row and be reported as a duplicate.
    if (key.isEmpty())
        return -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QString other = (labour ? lines[i].LaborCostsID : lines[i].RelationNo).trimmed().toUpper();
        if (other == key)
            return i;
    }
    return -1;
}

int TPayLineSources::Place(TPayLines &lines, int focused, TPayLineValues line)
{
    const bool labour = line.RecKind == kind_text::Labour;
    int row = -1;
    // An index outside the list, such as -1 for no focus, falls through to appending. A focused
    // row that already has a key is not overwritten.
    if (focused >= 0 && focused < lines.size()) {
        const auto &f = lines[focused];
        if ((labour ? f.LaborCostsID : f.RelationNo).trimmed().isEmpty())
            row = focused;
    }
    if (row < 0) {
        lines << TPayLineValues{};
        row = int(lines.size()) - 1;
    }
    // A picked line replaces the empty row's values but keeps its stored record.
    line.ID = lines[row].ID;
    // These are copied from the row and not from the picked line, so an appended row starts with
    // the defaults whatever the caller's line carried.
    line.Stored = lines[row].Stored;
    line.StoredPaid = lines[row].StoredPaid;
    line.StoredDiscount = lines[row].StoredDiscount;
    line.Seq = row + 1;
    lines[row] = line;
    return row;
}

} // namespace senvara::finance
