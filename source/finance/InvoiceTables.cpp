/*
 * Gives a new invoice today's date at midnight, declares an index on the invoice number, and
 * brings up the schema through a short-lived table object.
 */
#include "finance/InvoiceTables.h"

using namespace senvara::db;

namespace senvara::finance {

TPayInvoice::TPayInvoice(TIoTable *owner) : TIoObject(owner), InvoiceDate(QDateTime(QDate::currentDate(), QTime(0, 0)))
{}

void TPayInvoiceTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    indexes << TIoIndexInfo{QStringLiteral("IX_TBPAYINVOICE_NUM"), {QStringLiteral("NUM")}, false};
}

void EnsureInvoiceTable(TIntfDbOp &db)
{
    TPayInvoiceTable table(&db);
    table.EnsureSchema();
}

} // namespace senvara::finance
