/*
 * Turns a grid, the matching rows of a grid or a dataset into an .xlsx workbook in two passes over
 * one staging table. The entry functions hand RunEntry a lambda; it settles the file name,
 * attaches the progress window, runs the export and reports the outcome. The exporter fills
 * m_table and the parallel m_headers in the first pass, and WriteTable reads both back in the
 * second. Each export starts with Reset, so title, error and cancel flag belong to the latest one.
 * Both passes report through Tick against twice the row count, and a cancel in either makes the
 * export return false.
 */
#include "toolkit/ExportToExcel.h"

#include "platform/core/ClassName.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/NumberTypes.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "platform/sheet/XlsxWriter.h"
#include "toolkit/ExportColumns.h"
#include "toolkit/GridSetup.h"
#include "toolkit/GridStream.h"
#include "toolkit/LongRun.h"
#include "util/Variants.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QWidget>
#include <cmath>

using namespace senvara::platform;
using namespace senvara::util;

namespace senvara::toolkit {

namespace {

// WriteTable finds the row mark by this field name, so the staging code and the writer must keep
// using the same constant.
const QString kTagField = QStringLiteral("TAG");
constexpr double kRowHeight = 21;
constexpr double kColumnWidth = 14;
// Exports of more rows than this show a progress dialog that can cancel them.
constexpr qint64 kProgressThreshold = 2000;

// Built once on first use and then shared. Keys are stored in upper case, so a lookup has to
// convert the class name the same way, as ExportTitleOfClass does.
const QHash<QString, QString> &TitleTable()
{
    static const QHash<QString, QString> table = [] {
        const std::pair<const char *, const char *> rows[] = {
            {"TBudgetPlanForm", "预算单"},
            {"TPurchaseRequisitionForm", "申请单"},
            {"TPurchasePlanForm", "采购计划"},
            {"TPurchaseContractForm", "采购合同"},
            {"TMatStorageForm", "入库单"},
            {"TMatsReturnForm", "退货单"},
            {"TCollarMatForm", "领料单"},
            {"TReturnMatForm", "返料单"},
            {"TDirectInOutForm", "直进直出单"},
            {"TAllocationMatForm", "调出单"},
            {"TAllocationMatInForm", "调入单"},
            {"TLossMatForm", "损耗单"},
            {"TPartyACollarMatForm", "甲供领料单"},
            {"TPartyAMatForm", "甲供入库"},
            {"TPartyAMatsReturnForm", "甲供退货"},
            {"TPartyAReturnMatForm", "甲供返料"},
            {"TStockCountForm", "盘点单"},
            {"TSuppliersManForm", "供应商名册"},
            {"TCostAnalysisMatTypeForm", "材料成本大类分析"},
            {"TCostAnalysisProjectSumForm", "公司工程成本汇总"},
            {"TLibMonthlyForm", "仓库结算"},
            {"TCostAnalysisMatDetailForm", "材料成本分析明细表"},
            {"TPurRequisitionCompareForm", "申请采购对比"},
            {"TProcurementSummaryForm", "采购计划汇总"},
            {"TPurContractCompareForm", "采购合同与入库对比"},
            {"TPurContractSearchForm", "采购合同查询"},
            {"TPriceAnalysisForm", "单价分析查询"},
            {"TRecDetailQueryForm", "单据明细查询"},
            {"TStockMatInfoForm", "仓库库存信息"},
            {"TProStockMatInfoForm", "工程库存信息"},
            {"TMatRegisterForm", "材料期初登记"},
            {"TMaterialCostsForm", "材料成本查询"},
            {"TProSettlementForm", "工程结算"},
            {"TResInLibTotalForm", "入库汇总"},
            {"TResOutLibTotalForm", "领料汇总"},
            {"TPayRecForm", "收款单查询"},
            {"TSupplierPayRecForm", "往来对账查询"},
            {"TSupplierBooksForm", "供应商往来对账查询"},
            {"TSaleBooksForm", "销售往来对账查询"},
            {"TJXManForm", "机械设备管理"},
            {"TMatManForm", "材料管理"},
            {"TEmployeeManForm", "员工管理"},
            {"TRightsForm", "用户角色管理"},
        };
        QHash<QString, QString> t;
        for (const auto &[cls, title] : rows)
            t.insert(QString::fromLatin1(cls).toUpper(), QString::fromUtf8(title));
        return t;
    }();
    return table;
}

// The mark the program attached to a grid row: a number stored as the row's data, or 1 for a flagged row.
double RowMark(const QVariant &data, bool flagged)
{
    // A number in the row's data wins over the flag: a flagged row whose data is 0 gets mark 0.
    // WriteTable styles a row only when its mark is exactly 1, so other numbers leave it plain.
    if (IsNumber(data))
        return data.toDouble();
    return flagged ? 1 : 0;
}

// Every row of a grid, depth first (the rows of a store as it shows them, no node made for them): visit gets the
// row's value of a column and the row's mark; false from visit stops.
using TRowVisit = std::function<bool(const std::function<QVariant(int column)> &value, double mark)>;
// The value function handed to visit is a temporary made for that one row; a visitor must use it
// during the call and not keep a reference to it.
void ForEachRow(TdxTreeList *grid, const TRowVisit &visit)
{
    // A grid with a row store is read by row index; any other grid is walked node by node from the
    // top node through getNext.
    if (grid->hasRowStore()) {
        for (int r = 0; r < grid->count(); ++r)
            if (!visit([grid, r](int column) { return grid->rowValue(r, column); },
                       RowMark(grid->rowData(r), grid->isRowFlagged(r))))
                return;
        return;
    }
    for (TdxTreeListNode *node = grid->topNode(); node; node = node->getNext())
        if (!visit([node](int column) { return node->value(column); }, RowMark(node->data(), node->isFlagged())))
            return;
}

// A string of spaces counts as blank, while the number 0 does not and is exported as a value.
bool IsBlankCell(const QVariant &v)
{
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

// The exports' progress: the long run's window (LongRun.h), shown only after a moment, cancels the export on request.
class ExportProgress {
public:
    // The callback stored in the exporter captures this object, so the exporter must not report
    // progress once this object is gone. RunEntry keeps to that by running the export inside the
    // object's scope.
    explicit ExportProgress(TExportToExcel &exporter)
    {
        exporter.OnProgress = [this](qint64 done, qint64 total) {
            // The total passed in covers both passes, so it is twice the row count: a grid of 1000
            // rows arrives as 2000 and reaches the threshold.
            if (total < kProgressThreshold)
                return true;
            if (!m_run)
                m_run = std::make_unique<TLongRun>(QStringLiteral("导出Excel"), QStringLiteral("正在导出Excel文件…"),
                                                   1000, 500);
            // Scales progress to the window's 1000 steps in 64-bit arithmetic. In a grid of 3000
            // rows, row 256 of the first pass gives 256 * 1000 / 6000 = 42. A false result from
            // Step travels back through Tick as the cancel.
            return m_run->Step(int(std::min<qint64>(1000, done * 1000 / std::max<qint64>(1, total))));
        };
    }

private:
    std::unique_ptr<TLongRun> m_run;
};

enum class EntryKind { Grid, Rows, DataSet };

// Shared course of the three entries. An empty title proposes no file name, and SelectSaveFile
// puts the user's choice into fileName. Leaving the dialog or clearing the name ends quietly with
// false.
bool RunEntry(const QString &proposedTitle, const std::function<bool(TExportToExcel &, const QString &)> &run)
{
    QString fileName = proposedTitle.isEmpty() ? QString() : proposedTitle + QStringLiteral(".xlsx");
    if (!SelectSaveFile(fileName, QStringLiteral("Excel文件 (*.xlsx)|*.xlsx"), QStringLiteral("xlsx")))
        return false;
    if (fileName.trimmed().isEmpty())
        return false;
    bool renamed = false;
    // From here on target is the file that gets written, which can differ from the name picked:
    // "a.xls" is saved as "a.xlsx", and the success message then shows the full path.
    const QString target = ExcelExportFileName(fileName, &renamed);
    if (target.isEmpty()) {
        HintBox(QStringLiteral("请选择扩展名为.xlsx的Excel文件！"));
        return false;
    }
    TExportToExcel exporter;
    bool ok = false;
    {
        // The inner block destroys the progress object, and with it the long run, before a message
        // box opens.
        ExportProgress progress(exporter);
        ok = run(exporter, target);
    }
    // A cancelled export and one that ended without an error text, such as a grid with no rows,
    // show no message; the caller just gets false.
    if (ok) {
        HintBox(renamed ? QStringLiteral("导出成功\n文件已保存为：%1").arg(QDir::toNativeSeparators(target))
                        : QStringLiteral("导出成功"));
    } else if (!exporter.Cancelled() && !exporter.LastError().isEmpty()) {
        ErrorBox(exporter.LastError());
    }
    return ok;
}

} // namespace

// Works by scanning the grid's values, and a column that really holds dates is read to its last
// row. BuildGridTable therefore asks once per column, not once per cell.
bool IsDateExportColumn(TdxTreeList *Grid, TdxTreeListColumn *Column)
{
    if (!Column)
        return false;
    // a date column, a column sorted as date-times, or one filled with date values (a list's "日期"): its first
    // value that is not blank tells the last kind
    bool candidate = Column->kind() == TdxColumnKind::Date || Column->tag() == 2;
    // True means the kind or tag has already made the column a date candidate; otherwise the first
    // value that is not blank decides. A column with only blanks keeps its starting answer: dates
    // for a date column or tag 2, not dates for the rest.
    bool decided = candidate;
    if (!Grid)
        return candidate;
    ForEachRow(Grid, [&](const std::function<QVariant(int)> &value, double) {
        const QVariant v = value(Column->index());
        if (IsBlankCell(v))
            return true;
        if (!decided) {
            candidate = v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
            decided = true;
            if (!candidate)
                return false;
        }
        // a value that is no date ("待定") keeps the column as text, so nothing of it is lost
        if (!VarToDateTimeDef(v).isValid())
            candidate = false;
        return candidate;
    });
    return candidate;
}

// The order of the tests matters: tag 2 rules out a number before the caption is looked at, and
// tag 1 accepts one whatever the caption says. By caption, "单价" is a number and "评价" is not, but
// "数量评价" is, because "数" is tested first.
bool IsNumericExportColumn(int tag, const QString &caption)
{
    if (tag == 2) // date-times (sorted as such): written as dates, never summed
        return false;
    if (tag == 1)
        return true;
    if (caption.contains(u'数') || caption.contains(u'金') || caption.contains(u'款'))
        return true;
    return caption.contains(u'价') && !caption.contains(QStringLiteral("评价"));
}

// A numeric column of unit prices (a "价" caption that names no amount): the 合计 row leaves it blank.
static bool IsUnitPriceExportColumn(const QString &caption)
{
    // "单价" passes both tests and gets no total, while "价税合计" is caught by the amount list below
    // and is summed. A caption without "价", such as "数量", is no unit price.
    if (!caption.contains(u'价') || caption.contains(QStringLiteral("评价")))
        return false;
    // a price that is an amount (a line's total, the value of a stock) is summed like one
    for (const char *amount : {"金额", "总价", "价款", "价税合计", "价值", "合计"})
        if (caption.contains(QString::fromUtf8(amount)))
            return false;
    return true;
}

// A class that is not in the table gives an empty string, which GetExportTitle turns into false.
QString ExportTitleOfClass(const QString &className)
{
    return TitleTable().value(className.toUpper());
}

// The class looked up depends on the control: a grid asks OwningFormClass, another widget uses its
// top-level window, and an object that is no widget uses its own class.
bool GetExportTitle(QObject *Control, QString &Title)
{
    Title.clear();
    if (!Control)
        return false;
    QString cls;
    if (auto *grid = qobject_cast<TdxTreeList *>(Control)) {
        cls = OwningFormClass(grid);
    } else {
        QObject *o = Control;
        if (auto *w = qobject_cast<QWidget *>(Control))
            o = w->window();
        cls = ClassNameOf(o);
    }
    Title = ExportTitleOfClass(cls);
    return !Title.isEmpty();
}

// The suffix is compared in upper case, so "a.XLSX" is accepted and returned unchanged apart from
// trimming. A name without a suffix is refused too, as nothing is appended here.
QString ExcelExportFileName(const QString &chosen, bool *renamed)
{
    if (renamed)
        *renamed = false;
    const QString name = chosen.trimmed();
    const QString ext = QFileInfo(name).suffix().toUpper();
    if (ext == QLatin1String("XLSX"))
        return name;
    if (ext == QLatin1String("XLS")) {
        if (renamed)
            *renamed = true;
        // Cuts just the three letters of the old suffix and keeps the dot: "报表.xls" becomes
        // "报表.xlsx".
        return name.left(name.size() - 3) + QStringLiteral("xlsx");
    }
    return {};
}

bool ExportGridToExcel(TdxTreeList *Grid)
{
    if (!Grid)
        return false;
    QString title;
    // The result can be ignored: without a title the save dialog gets no proposed name, and
    // WriteTable writes no title.
    GetExportTitle(Grid, title);
    return RunEntry(title, [Grid](TExportToExcel &e, const QString &f) { return e.ExportGrid(f, Grid); });
}

bool ExportTreeListRowsToExcel(TdxTreeList *Grid, const QString &Value, int Column)
{
    if (!Grid)
        return false;
    QString title;
    GetExportTitle(Grid, title);
    return RunEntry(title,
                    [=](TExportToExcel &e, const QString &f) { return e.ExportTreeListRows(f, Grid, Value, Column); });
}

bool ExportDataSetToExcel(TDataSet *DataSet)
{
    if (!DataSet)
        return false;
    return RunEntry({}, [DataSet](TExportToExcel &e, const QString &f) { return e.ExportDataSet(f, DataSet); });
}

void RegisterExcelExport()
{
    TdxTreeListEx::Instance()->SetExportAction([](TdxTreeList *grid) { ExportGridToExcel(grid); });
}

// ---------------------------------------------------------------------------------------------------------

TExportToExcel::TExportToExcel() : m_table(std::make_unique<TDataSet>()) {}
// Defined here because the header only forward-declares TDataSet, and the unique_ptr needs the
// complete type to delete it.
TExportToExcel::~TExportToExcel() = default;

QString TExportToExcel::TitleFontName()
{
    return QStringLiteral("Times New Roman");
}

// Replaces the staging table instead of emptying it, so a reference obtained from Table() before a
// new export no longer refers to a living table. OnProgress is kept, since it is set before the
// export starts.
void TExportToExcel::Reset()
{
    m_table = std::make_unique<TDataSet>();
    m_headers.clear();
    m_numeric.clear();
    m_title.clear();
    m_error.clear();
    m_cancelled = false;
}

// Cancelling sticks: after the first refusal the callback is not asked again and the answer stays
// false until Reset. Without a callback the export runs through.
bool TExportToExcel::Tick(qint64 done, qint64 total)
{
    if (m_cancelled)
        return false;
    if (OnProgress && !OnProgress(done, total))
        m_cancelled = true;
    return !m_cancelled;
}

// Appends to the table, m_headers and m_numeric together, so one index serves all three. Two
// columns captioned "数量" become the fields "数量" and "数量_2", both headed "数量". The type is an int
// because the header does not declare TFieldType.
QString TExportToExcel::AddStagingField(const QString &caption, int type)
{
    QString name = caption.isEmpty() ? QStringLiteral("列%1").arg(m_table->FieldCount() + 1) : caption;
    // Two columns may share a caption; the header keeps it, the field name gets a suffix.
    for (int n = 2; m_table->FindField(name) >= 0; ++n)
        name = (caption.isEmpty() ? QStringLiteral("列") : caption) + QStringLiteral("_%1").arg(n);
    m_table->AddField(name, TFieldType(type));
    m_headers << caption;
    m_numeric.push_back(TFieldType(type) == TFieldType::Float || TFieldType(type) == TFieldType::Integer);
    return name;
}

QString ExportedCaption(const TdxTreeListColumn *Column)
{
    if (!Column)
        return {};
    if (const TdxTreeListBand *b = Column->band(); b && !b->caption().trimmed().isEmpty())
        return b->caption().trimmed() + u'-' + Column->caption();
    return Column->caption();
}

// Classifies the columns, copies each row with its mark, then appends the totals record. Position
// f means the same column in fields, sums, the record and the staging table, so these must be
// filled in step.
bool TExportToExcel::BuildGridTable(TdxTreeList *Grid)
{
    Reset();
    // a list still being read is exported whole (its "停止" ends it sooner; a list that misses rows only if the user
    // says so)
    if (!Grid || !WaitForWholeRows(Grid, QStringLiteral("导出")))
        return false;
    GetExportTitle(Grid, m_title);

    struct Src {
        TdxTreeListColumn *column;
        bool numeric;
        bool date;
        bool unitPrice = false; // unit prices added up mean nothing: no total
    };
    std::vector<Src> fields;
    // the columns the user chose to export, in his order (by default every column the grid can export)
    for (const int i : ExportedColumnIndexes(Grid)) {
        TdxTreeListColumn *c = Grid->column(i);
        const QString caption = ExportedCaption(c);
        // The date test comes first, since a date column may have a caption that reads as a
        // number. The numeric test sees the column's own caption without the band's, so a band
        // named "数量" does not turn its columns into numbers. Columns with a tag other than 0, 1 or
        // 2 that pass neither test are left out.
        if (IsDateExportColumn(Grid, c)) {
            // Dates stay dates in the workbook (and are never summed), whatever their caption.
            AddStagingField(caption, int(TFieldType::DateTime));
            fields.push_back({c, false, true});
        } else if (IsNumericExportColumn(c->tag(), c->caption())) {
            AddStagingField(caption, int(TFieldType::Float));
            fields.push_back({c, true, false, IsUnitPriceExportColumn(c->caption())});
        } else if (c->tag() == 0 || c->tag() == 2) {
            AddStagingField(caption, int(TFieldType::String));
            fields.push_back({c, false, false});
        }
    }
    const int tagIndex = m_table->FieldCount();
    // Added directly and after the columns: m_headers gets no entry for it, and the mark must be
    // the last value of each record.
    m_table->AddField(kTagField, TFieldType::Float);
    m_table->CreateDataSet();
    m_table->DisableControls();

    // The count has to match what ForEachRow visits: the rows of the store, or the nodes at all
    // levels.
    const qint64 total = Grid->hasRowStore() ? Grid->count() : Grid->totalCount();
    qint64 done = 0;
    std::vector<double> sums(fields.size(), 0);
    QVariantList record;
    bool going = true;
    ForEachRow(Grid, [&](const std::function<QVariant(int)> &value, double mark) {
        record.clear();
        record.reserve(int(fields.size()) + 1);
        for (size_t f = 0; f < fields.size(); ++f) {
            const Src &s = fields[f];
            const QVariant v = value(s.column->index());
            // Blank cells stay empty instead of becoming 0, and they add nothing to the sum.
            if (IsBlankCell(v)) {
                record << QVariant();
                continue;
            }
            if (s.numeric) {
                double n = 0;
                // Reading the shown text back means the total adds up the figures the user sees:
                // if 2.346 is displayed as 2.35, then 2.35 is both exported and summed. The raw
                // value is read only when the shown text is no number.
                if (s.column->isCurrency()) {
                    // As the column shows it (its display format and places).
                    if (!ReadNumber(s.column->displayText(v), n))
                        ReadNumber(v.toString(), n);
                } else {
                    ReadNumber(v.toString(), n);
                }
                sums[f] += n;
                record << n;
            } else if (s.date) {
                record << VarToDateTimeDef(v); // every value of a date column reads as one
            } else {
                record << v.toString();
            }
        }
        record << mark;
        m_table->AppendRecord(record);
        // Asks for progress on every 256th row. The doubled total makes this pass the first half;
        // WriteTable continues from the middle.
        going = (++done & 255) != 0 || Tick(done, total * 2);
        return going;
    });
    // The emptiness test must come before the totals record is appended, or a grid without rows
    // would count as having data.
    if (!going || m_table->IsEmpty())
        return false;

    // Totals: "合计" in a text first field; sums in every numeric field but the first and the unit prices.
    record.clear();
    for (size_t f = 0; f < fields.size(); ++f) {
        if (f == 0)
            record << (fields[0].numeric || fields[0].date ? QVariant() : QVariant(QStringLiteral("合计")));
        else
            record << (fields[f].numeric && !fields[f].unitPrice ? QVariant(sums[f]) : QVariant());
    }
    // The totals record has no mark, so WriteTable does not style it as a flagged row.
    record << QVariant();
    m_table->AppendRecord(record);
    m_table->EnableControls();
    Q_UNUSED(tagIndex);
    return true;
}

// Unlike BuildGridTable it adds no mark field and no totals, goes by the column's tag alone and
// uses the caption without the band. Tag 2 columns are therefore written as text.
bool TExportToExcel::BuildTreeListRowsTable(TdxTreeList *Grid, const QString &Value, int Column)
{
    Reset();
    if (!Grid || !WaitForWholeRows(Grid, QStringLiteral("导出")))
        return false;
    GetExportTitle(Grid, m_title);
    struct Src {
        int column;
        bool integer;
    };
    std::vector<Src> fields;
    // the columns the user chose to export, in his order (by default every column the grid can export)
    for (const int i : ExportedColumnIndexes(Grid)) {
        TdxTreeListColumn *c = Grid->column(i);
        if (c->tag() == 0 || c->tag() == 2) {
            AddStagingField(c->caption(), int(TFieldType::String));
            fields.push_back({i, false});
        } else if (c->tag() == 1) {
            AddStagingField(c->caption(), int(TFieldType::Integer));
            fields.push_back({i, true});
        }
    }
    m_table->CreateDataSet();
    QVariantList record;
    const qint64 total = Grid->count();
    for (int r = 0; r < Grid->count(); ++r) {
        // Only the cell is trimmed, so a Value with spaces around it matches no row.
        if (Grid->rowText(r, Column).trimmed() != Value)
            continue;
        record.clear();
        for (const Src &s : fields) {
            const QVariant v = Grid->rowValue(r, s.column);
            if (s.integer) {
                bool ok = false;
                // Only a whole number other than 0 is kept: "12" gives 12, while "0" and "3.5"
                // leave the cell empty.
                const int n = Grid->rowText(r, s.column).trimmed().toInt(&ok);
                record << (ok && n != 0 ? QVariant(n) : QVariant());
            } else {
                record << (IsBlankCell(v) ? QVariant() : QVariant(v.toString()));
            }
        }
        m_table->AppendRecord(record);
        if ((r & 255) == 0 && !Tick(r, total * 2))
            return false;
    }
    return !m_table->IsEmpty();
}

bool TExportToExcel::ExportGrid(const QString &FileName, TdxTreeList *Grid)
{
    if (!Grid || !BuildGridTable(Grid))
        return false;
    // Rows are counted from 0 here: starting at 1 puts the headers in the second row and leaves
    // the first for the title.
    return WriteTable(FileName, 1, true);
}

bool TExportToExcel::ExportTreeListRows(const QString &FileName, TdxTreeList *Grid, const QString &Value, int Column)
{
    if (!Grid || !BuildTreeListRowsTable(Grid, Value, Column))
        return false;
    return WriteTable(FileName, 1, false);
}

// Copies field definitions and cells as they are, with the field names as headers. An active
// dataset without records still yields a workbook with its header row.
bool TExportToExcel::ExportDataSet(const QString &FileName, TDataSet *DataSet)
{
    Reset();
    if (!DataSet || !DataSet->Active())
        return false;
    // The dataset as it stands (its filter and order), without touching the caller's cursor.
    for (const TFieldDef &d : DataSet->FieldDefs()) {
        m_table->AddField(d.Name, d.DataType, d.Size);
        m_headers << d.Name;
        m_numeric.push_back(d.DataType == TFieldType::Float || d.DataType == TFieldType::Currency ||
                            d.DataType == TFieldType::Integer || d.DataType == TFieldType::LargeInt);
    }
    m_table->CreateDataSet();
    // The loop below moves the dataset's own cursor, so the position is saved first and the
    // controls are disabled while it runs.
    const TBookmark mark = DataSet->GetBookmark();
    DataSet->DisableControls();
    QVariantList record;
    const qint64 total = DataSet->RecordCount();
    qint64 done = 0;
    bool go = true;
    for (DataSet->First(); !DataSet->Eof() && go; DataSet->Next()) {
        record.clear();
        for (int i = 0; i < DataSet->FieldCount(); ++i)
            record << DataSet->CurrentCell(i);
        m_table->AppendRecord(record);
        if ((++done & 255) == 0)
            go = Tick(done, total * 2);
    }
    // The position is restored before the controls are enabled, and both happen before the cancel
    // test, so a cancelled export leaves the dataset where it was as well.
    if (mark != kNoBookmark)
        DataSet->GotoBookmark(mark);
    DataSet->EnableControls();
    if (!go)
        return false;
    return WriteTable(FileName, 0, false);
}

// Writes the staging table to the file. With hideTag the mark field gets no column but still
// decides each row's style, so out maps sheet columns to field indexes and the two may differ.
bool TExportToExcel::WriteTable(const QString &fileName, int startRow, bool hideTag)
{
    using namespace sheet;
    TDataSet &t = *m_table;
    const int fieldCount = t.FieldCount();
    const int tagIndex = t.FindField(kTagField);
    std::vector<int> out; // exported fields, in order
    for (int i = 0; i < fieldCount; ++i)
        if (!(hideTag && i == tagIndex))
            out.push_back(i);

    XlsxWriter w(fileName);
    w.addSheet(QStringLiteral("Sheet1"));
    if (!out.empty())
        w.setColumnWidth(0, int(out.size()) - 1, kColumnWidth);

    // When a form has no title, the first row stays empty and the headers keep their place at
    // startRow.
    if (!m_title.isEmpty() && startRow > 0) {
        CellStyle ts;
        ts.fontName = TitleFontName();
        ts.fontSize = 26;
        ts.bold = true;
        ts.hAlign = HAlign::Center;
        ts.vAlign = VAlign::Bottom;
        // From column A to the column numbered field count + 1.
        w.merge({0, 0, 0, fieldCount}, m_title, ts);
    }
    int row = startRow;
    w.setRowHeight(row, kRowHeight);
    for (size_t c = 0; c < out.size(); ++c)
        w.writeText(row, int(c), out[c] < m_headers.size() ? m_headers[out[c]] : t.FieldDefs()[size_t(out[c])].Name);

    CellStyle number;
    number.numberFormat = QStringLiteral("#,##0.00");
    CellStyle flagged;
    flagged.bold = true;
    flagged.hasColor = true;
    flagged.color = 0xFF0000; // red
    CellStyle flaggedNumber = flagged;
    flaggedNumber.numberFormat = number.numberFormat;

    const qint64 total = t.RecordCount();
    qint64 done = 0;
    // Stops as soon as the writer reports a failure; the check after the loop then picks up the
    // error.
    for (t.First(); !t.Eof() && w.ok(); t.Next()) {
        ++row;
        w.setRowHeight(row, kRowHeight);
        const bool isFlagged =
            tagIndex >= 0 && t.CurrentCell(tagIndex).isValid() && t.CurrentCell(tagIndex).toDouble() == 1;
        for (size_t c = 0; c < out.size(); ++c) {
            const int f = out[c];
            const TFieldType type = t.FieldDefs()[size_t(f)].DataType;
            const bool isFloat = type == TFieldType::Float || type == TFieldType::Currency;
            // The chosen style may be a temporary; binding it to a const reference keeps it alive
            // for the rest of this column's turn.
            const CellStyle &style =
                isFloat ? (isFlagged ? flaggedNumber : number) : (isFlagged ? flagged : CellStyle{});
            const QVariant &v = t.CurrentCell(f);
            if (!v.isValid() || v.isNull()) {
                if (isFlagged)
                    w.writeBlank(row, int(c), style);
                continue;
            }
            // Integers are written as numbers but without the two-decimal format, which is
            // reserved for Float and Currency. Blob fields keep their header and get no cell
            // values.
            switch (type) {
            case TFieldType::Float:
            case TFieldType::Currency:
            case TFieldType::Integer:
            case TFieldType::LargeInt: w.writeNumber(row, int(c), v.toDouble(), style); break;
            case TFieldType::Boolean: w.writeCell(row, int(c), Cell::fromBool(v.toBool()), style); break;
            case TFieldType::DateTime: w.writeCell(row, int(c), Cell::fromDate(v.toDateTime()), style); break;
            case TFieldType::Blob: break;
            default: w.writeText(row, int(c), v.toString(), style); break;
            }
        }
        // Continues in the second half of the scale: with 1000 records, record 256 reports 1256 of
        // 2000. On a cancel the writer is abandoned, so no file results.
        if ((++done & 255) == 0 && !Tick(total + done, total * 2)) {
            w.abandon();
            return false;
        }
    }
    // Commit is tried only when no write has failed. The error text is fetched before abandoning
    // the writer, and RunEntry shows it to the user.
    if (!w.ok() || !w.commit()) {
        m_error = w.error();
        w.abandon();
        return false;
    }
    return true;
}

} // namespace senvara::toolkit
