/*
 * Gathers a report's data into named memory tables and passes them with a template path to the
 * runner that previews or prints. Show and Print first let the derived class fill its tables
 * through PrepareData, which registers them with AddDataSet; that call blanks withheld figures
 * before it copies the table. ReportDataSets holds plain pointers to the copies and OwnedTables
 * keeps them alive, so both lists must change together. The free functions decide which fields are
 * withheld, build rows and texts, and find template files.
 */
#include "reports/RptData.h"

#include "platform/core/IniFile.h"
#include "platform/grid/TreeList.h"
#include "platform/report/ReportExpression.h"
#include "reports/InstReport.h"
#include "reports/StatementFigures.h"
#include "util/PathUtils.h"

#include <QDir>

namespace senvara::reports {

using namespace senvara::platform;

QStringList TRptFieldList::Texts() const
{
    QStringList out;
    for (const auto &l : m_lines)
        out << l.Name + QLatin1Char('=') + l.Size;
    return out;
}

TRptData::TRptData(const TDataSetArray &)
    : Report(std::make_unique<TInstReport>()), MemTable(std::make_unique<TDataSet>())
{}

TRptData::~TRptData() = default;

bool TRptData::BuildDataSet(const QString &keyField, TDataSet *dataSet)
{
    Q_UNUSED(keyField);
    if (FieldList.IsEmpty())
        return false;
    TDataSet *ds = dataSet ? dataSet : MemTable.get();
    if (!ds)
        return false;
    // The old filter goes first and the table is closed before its fields are cleared;
    // CreateDataSet comes after the last field, when the new structure is complete.
    ds->SetOnFilterRecord(nullptr);
    ds->SetFiltered(false);
    ds->Close();
    ds->ClearFields();
    for (const auto &line : FieldList.Lines()) {
        bool ok = false;
        // The size is kept as text and may not be a number: " 20 " gives 20, while "abc" or an
        // empty text leaves ok false and the string field gets size 0.
        const int size = line.Size.trimmed().toInt(&ok);
        switch (line.Type) {
        case rftString: ds->AddField(line.Name, TFieldType::String, ok ? size : 0); break;
        case rftInteger:
        case rftAutoInc: ds->AddField(line.Name, TFieldType::Integer); break;
        case rftFloat: ds->AddField(line.Name, TFieldType::Float); break;
        case rftDateTime: ds->AddField(line.Name, TFieldType::DateTime); break;
        default: ds->AddField(line.Name, TFieldType::String, ok ? size : 0); break;
        }
    }
    ds->CreateDataSet();
    return true;
}

bool TRptData::AddDataSet(TDataSet *source, const QString &name, const QStringList &gridFields)
{
    if (!source || name.trimmed().isEmpty())
        return false;
    WithholdPrintValues(*source, WithheldCaptions, gridFields);
    auto copy = std::make_unique<TDataSet>();
    CopyMemTable(*copy, *source);
    // The list takes the plain pointer before the move; moving the unique_ptr leaves the table
    // where it is, so the pointer stays good while OwnedTables holds it.
    ReportDataSets.push_back({name, copy.get()});
    OwnedTables.push_back(std::move(copy));
    return true;
}

bool TRptData::AddStatementDataSet(TDataSet *source, const QString &name, const QString &statement)
{
    if (!source || name.trimmed().isEmpty())
        return false;
    WithholdStatementFigures(*source, Rights, statement);
    return AddDataSet(source, name);
}

void TRptData::ClearDataSets()
{
    ReportDataSets.clear();
    OwnedTables.clear();
}

QStringList WithheldColumnCaptions(const TdxTreeList *grid)
{
    QStringList captions;
    if (!grid)
        return captions;
    // A blank caption is left out because every field name ends with an empty text, and
    // IsWithheldPrintField would then withhold the whole print.
    for (int c = 0; c < grid->columnCount(); ++c)
        if (const TdxTreeListColumn *col = grid->column(c); col->isWithheld() && !col->caption().trimmed().isEmpty())
            captions << col->caption().trimmed();
    return captions;
}

bool IsWithheldPrintField(const QString &field, const QStringList &withheldCaptions)
{
    static const QString kPrice = QStringLiteral("单价"), kAverage = QStringLiteral("均价"),
                         kAmount = QStringLiteral("金额"), kFees = QStringLiteral("运杂费"),
                         kUnpaid = QStringLiteral("未付款");
    const QString name = field.trimmed();
    if (name.isEmpty())
        return false;
    for (const QString &caption : withheldCaptions) {
        // The match runs one way: caption "单价" hides "入库单价", but caption "入库单价" does not hide a
        // field named "单价".
        if (name.endsWith(caption))
            return true;
        // a print of one kind: an average price ("总平均价") is a price, and so is a price column read as it is
        // stored ("PRICE", "ORGPRICE": a catalogue report of the user's own SQL)
        if (caption == kPrice && (name.contains(kPrice) || name.contains(kAverage) ||
                                  name.endsWith(QLatin1String("PRICE"), Qt::CaseInsensitive)))
            return true;
        if (caption == kAmount) {
            // the freight and sundry fees are an amount of the document, and so is what is left unpaid of it
            if (name.contains(kAmount) || name.contains(kFees) || name.contains(kUnpaid))
                return true;
            bool digit = false;
            const int box = name.toInt(&digit);
            // The length test keeps out other spellings of a digit: "5" is a box, while "05" also
            // parses as 5 but is not.
            if (digit && box >= 1 && box <= 9 && name.size() == 1)
                return true; // the amount boxes of a carbon form
        }
    }
    return false;
}

void WithholdPrintValues(TDataSet &dataSet, const QStringList &withheldCaptions, const QStringList &gridFields)
{
    if (withheldCaptions.isEmpty() || !dataSet.Active())
        return;
    QList<int> fields;
    for (int f = 0; f < int(dataSet.FieldDefs().size()); ++f)
        if (const QString &name = dataSet.FieldDefs()[size_t(f)].Name;
            !gridFields.contains(name) && IsWithheldPrintField(name, withheldCaptions))
            fields << f;
    BlankFields(dataSet, fields);
}

bool TRptData::Show()
{
    if (!PrepareData())
        return false;
    // Copied after PrepareData, so a title or log field set there still reaches the runner.
    Report->OwnerForm = OwnerForm;
    Report->LogKeyField = LogKeyField;
    Report->Title = Title;
    return Report->ShowReport(TemplatePath, ReportDataSets);
}

bool TRptData::Print()
{
    if (!PrepareData())
        return false;
    Report->OwnerForm = OwnerForm;
    Report->LogKeyField = LogKeyField;
    Report->Title = Title;
    return Report->PrintReport(TemplatePath, ReportDataSets);
}

bool TRptData::ShowInTab(QWidget *sheet)
{
    PrepareData();
    Report->OwnerForm = nullptr;
    Report->LogKeyField = LogKeyField;
    Report->Title = Title;
    return Report->ShowInTab(TemplatePath, ReportDataSets, sheet);
}

QVariant TRptData::GetBasicService(int number)
{
    return OwnerForm ? OwnerForm->GetBasicService(number) : QVariant();
}

void CopyMemTable(TDataSet &target, TDataSet &source)
{
    target.Close();
    target.ClearFields();
    target.CopyStructure(source);
    target.CreateDataSet();
    // A closed source gives a target with the same fields and no rows.
    if (source.Active())
        target.CopyRecordsFrom(source);
    target.First();
}

void AppendReportRow(TDataSet &table)
{
    // Counted before the append, so a table with two rows gives the new one ID 3; a table without
    // the field just gets the row.
    const int id = table.RecordCount() + 1;
    table.Append();
    if (table.FindField(QStringLiteral("ID")) >= 0)
        table.SetValue(QStringLiteral("ID"), id);
}

// A field the table lacks is ignored. With size 4, "ABCDEF" is stored as "ABCD"; an empty text
// becomes null in a field that is not a string, since it holds no number or date.
void SetReportText(TDataSet &table, const QString &field, const QString &value)
{
    const int index = table.FindField(field);
    if (index < 0)
        return;
    const auto &def = table.FieldDefs()[size_t(index)];
    if (def.DataType == TFieldType::String && def.Size > 0 && value.size() > def.Size)
        table.SetValue(index, value.left(def.Size));
    else
        table.SetValue(index, value.isEmpty() && def.DataType != TFieldType::String ? QVariant() : QVariant(value));
}

QString ReportText(const QVariant &value)
{
    return ReportValueText(value);
}

QString ReportFolder()
{
    return util::ExpandPath(QStringLiteral("$APPDIR\\Report\\"));
}

QString TemplatePathOfKey(const QString &key)
{
    TIniFile ini(util::ExpandPath(QStringLiteral("$APPDIR\\Report\\RptTemplate.ini")));
    // QDir::filePath joins the names without checking that the file exists, and returns an
    // absolute name unchanged.
    return QDir(ReportFolder()).filePath(ini.ReadString(QStringLiteral("Rpt"), key));
}

QString TemplatePathOfFile(const QString &fileName)
{
    return QDir(ReportFolder()).filePath(fileName);
}

} // namespace senvara::reports
