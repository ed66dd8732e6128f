/*
 * Turns payment records into dataset rows and supplies the indexes and text widths of the two
 * payment tables. Both ToClientDataSet methods go through OneRowDataSet to AppendRow, which first
 * lets DefineColumns set up an empty dataset and then adds the values in that same column order.
 * TPayRecDetail::AppendToDataSet enters at AppendRow, so many lines can be collected in one
 * dataset. EnsurePayRecTables runs the schema step on the header table and then on the line table.
 */
#include "finance/PayRecTables.h"

#include "DB/Engine/SchemaWiden.h"
#include "platform/data/DataSet.h"

using namespace senvara::db;
using namespace senvara::platform;

namespace senvara::finance {

namespace {

// A kind not listed, ckString included, becomes String; ckDate has no dataset type of its own and
// shares DateTime.
TFieldType DataSetType(int columnKind)
{
    switch (columnKind) {
    case ckInteger: return TFieldType::Integer;
    case ckFloat: return TFieldType::Float;
    case ckMemo: return TFieldType::Memo;
    case ckDateTime:
    case ckDate: return TFieldType::DateTime;
    case ckBlob: return TFieldType::Blob;
    default: return TFieldType::String;
    }
}

// The record's catalogue as the columns of a dataset (defined once, when it has none yet).
TIoFieldInfoArray DefineColumns(const TIoObject &record, TDataSet &ds)
{
    TIoFieldInfoArray fields;
    TIoTable::AddField(fields, QStringLiteral("ID"), ckString, 16, true);
    TIoTable::AddRecordColumns(fields, record.metaObject());
    // Existing columns are taken as they stand, without comparing them to the record, so one
    // dataset may only collect records of one class.
    if (ds.FieldCount() == 0) {
        // Only text columns carry a length: PayRecNo passes 50, PaidRecv passes 0.
        for (const TIoFieldInfo &f : fields)
            ds.AddField(f.Name, DataSetType(f.FieldType), f.FieldType == ckString ? f.Size : 0);
        ds.CreateDataSet();
    }
    return fields;
}

void AppendRow(const TIoObject &record, TDataSet &ds)
{
    const TIoFieldInfoArray fields = DefineColumns(record, ds);
    QVariantList values;
    // Values go in by position, so this loop has to keep the order in which DefineColumns listed
    // the fields, ID first.
    for (const TIoFieldInfo &f : fields)
        values << (f.Name == QLatin1String("ID") ? QVariant(record.ID) : record.Value(f.Name));
    ds.AppendRecord(values);
}

std::unique_ptr<TDataSet> OneRowDataSet(const TIoObject &record)
{
    auto ds = std::make_unique<TDataSet>();
    AppendRow(record, *ds);
    return ds;
}

} // namespace

bool IsNegativeKind(const QString &kindText)
{
    const auto g = PaidGroupOfKind(kindText);
    return g == TPaidGroup::Return || g == TPaidGroup::Advance;
}

QString PayRecKindName(int kind)
{
    switch (kind) {
    case prkPayment: return QStringLiteral("付款单");
    case prkReceipt: return QStringLiteral("收款单");
    case prkAdvance: return QStringLiteral("预付款单");
    default: return {};
    }
}

// The clock is read once and the other two dates copy PayDate, so all three are equal in a new
// record. This relies on PayDate being declared before them, as members are initialised in
// declaration order.
TPayRec::TPayRec(TIoTable *owner)
    : TIoObject(owner), PayDate(QDateTime::currentDateTime()), OperatDate(PayDate), LastDate(PayDate)
{}

std::unique_ptr<TDataSet> TPayRec::ToClientDataSet() const
{
    return OneRowDataSet(*this);
}

std::unique_ptr<TDataSet> TPayRecDetail::ToClientDataSet() const
{
    return OneRowDataSet(*this);
}

bool TPayRecDetail::AppendToDataSet(TDataSet &dataSet) const
{
    AppendRow(*this, dataSet);
    return true;
}

void TPayRecTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    // In the second index the supplier leads, so it serves a search by supplier alone or by
    // supplier and kind, but hardly one by kind alone.
    indexes << TIoIndexInfo{QStringLiteral("IX_TBPAYREC_PAYRECNO"), {QStringLiteral("PAYRECNO")}, false}
            << TIoIndexInfo{QStringLiteral("IX_TBPAYREC_SUPPLIER"),
                            {QStringLiteral("SUPPLIERID"), QStringLiteral("KIND")},
                            false};
}

void TPayRecTable::UpgradeSchema()
{
    // These widths repeat the column sizes declared in TPayRec; change both together.
    WidenTextColumns(*m_dbOp, GetTableName(),
                     {{QStringLiteral("FILELIST"), 5000},
                      {QStringLiteral("RECTYPE"), 50},
                      {QStringLiteral("SUPPLIERNAME"), 100},
                      {QStringLiteral("CHEQUENO"), 50},
                      {QStringLiteral("INVOICEKIND"), 50},
                      {QStringLiteral("REMARK"), 200}});
}

void TPayRecDetailTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    indexes << TIoIndexInfo{QStringLiteral("IX_TBPAYRECDETAIL_PAYRECNO"), {QStringLiteral("PAYRECNO")}, false}
            << TIoIndexInfo{QStringLiteral("IX_TBPAYRECDETAIL_RELATIONNO"), {QStringLiteral("RELATIONNO")}, false}
            << TIoIndexInfo{QStringLiteral("IX_TBPAYRECDETAIL_LABOR"), {QStringLiteral("LABORCOSTSID")}, false};
}

void TPayRecDetailTable::UpgradeSchema()
{
    WidenTextColumns(*m_dbOp, GetTableName(),
                     {{QStringLiteral("RELATIONNO"), 50},
                      {QStringLiteral("RELATIONRECKIND"), 50},
                      {QStringLiteral("LABORCOSTSID"), 50},
                      {QStringLiteral("REMARK"), 200}});
}

void EnsurePayRecTables(TIntfDbOp &db)
{
    TPayRecTable headers(&db);
    headers.EnsureSchema();
    TPayRecDetailTable lines(&db);
    lines.EnsureSchema();
}

} // namespace senvara::finance
