/*
 * Builds the two tables a report template reads, a master and a detail, from a header text, a grid
 * or query results. Each build follows the same path: FieldList is cleared and refilled starting
 * with "ID", BuildDataSet shapes the target from it, and rows are then appended, filled and
 * posted. PrepareFromGrid makes a single print, or hands over to PrepareBatch when a BatchHandler
 * is set; the handler then calls back into AddData once per document. PrepareFromSql fills the
 * same targets from statements. FieldList is shared scratch space, so one table's build must be
 * finished before the next one starts.
 */
#include "reports/RptTreeListReceipt.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/ReadOnlyQuery.h"
#include "platform/grid/TreeList.h"
#include "platform/report/ReportExpression.h"
#include "platform/report/ReportFunctions.h"
#include "toolkit/GridStream.h"

#include <QSet>

using namespace senvara::platform;
using namespace senvara::db;

namespace senvara::reports {

namespace {

constexpr int kTextSize = 500;

bool IsNumberColumn(const TdxTreeListColumn *c)
{
    return c->kind() == TdxColumnKind::Currency || c->kind() == TdxColumnKind::Spin;
}

// A field name not used yet (without regard to case): the name itself or the name with "_2", "_3", ...
QString UniqueName(const QString &name, QSet<QString> &used)
{
    // The set holds upper-cased names, so "Price" and "PRICE" collide. Three columns captioned 数量
    // become 数量, 数量_2 and 数量_3. Callers put "ID" into the set first, which keeps the key field
    // from being taken.
    QString candidate = name;
    for (int n = 2; used.contains(candidate.toUpper()); ++n)
        candidate = name + QLatin1Char('_') + QString::number(n);
    used.insert(candidate.toUpper());
    return candidate;
}

// The field of a grid column: band caption followed by the column's caption; empty for a column that is not
// printed (no caption, "ID"). A column the user's rights withhold keeps its field (the template still reads it),
// hidden and without values.
QString ColumnFieldName(const TdxTreeListColumn *c)
{
    const QString caption = c->caption().trimmed();
    if (caption.isEmpty() || caption.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
        return {};
    // A column 金额 under a band 本期 gets the field 本期金额, so equal captions under different bands
    // stay distinct.
    const TdxTreeListBand *band = c->band();
    return (band ? band->caption().trimmed() : QString()) + caption;
}

void SetCell(TDataSet &table, const QString &field, bool number, const QVariant &value)
{
    if (!number) {
        SetReportText(table, field, ReportText(value));
        return;
    }
    bool ok = false;
    // Blank or unreadable input leaves a number field unset, so an empty grid cell does not turn
    // into a 0.
    const double d = ReportValueNumber(value, &ok);
    if (ok && !ReportText(value).trimmed().isEmpty())
        table.SetValue(field, d);
}

} // namespace

std::vector<THeaderItem> SplitHeaderText(const QString &text)
{
    std::vector<THeaderItem> items;
    for (const QString &part : text.split(QLatin1Char('\\'))) {
        const int eq = part.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // "备注=a=b" gives the name 备注 and the value "a=b", because just the first "=" separates.
        THeaderItem item{part.left(eq).trimmed(), part.mid(eq + 1)};
        if (!item.Name.isEmpty())
            items.push_back(std::move(item));
    }
    return items;
}

QString HeaderValue(const std::vector<THeaderItem> &items, const QString &name, bool *found)
{
    for (const auto &item : items) {
        if (item.Name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) {
            if (found)
                *found = true;
            return item.Value;
        }
    }
    if (found)
        *found = false;
    return {};
}

QStringList AmountBoxes(double amount)
{
    QStringList boxes(9);
    // The work is done in whole fen, so digits are taken from an integer and not from a binary
    // fraction. The upper bound of 1000000000 fen keeps the number within nine digits, one per
    // box.
    const auto fenOpt = AmountToFen(amount, true);
    if (!fenOpt || *fenOpt <= 0 || *fenOpt >= 1000000000LL)
        return boxes;
    const qint64 fen = *fenOpt;
    qint64 p = 100000000; // 10^(9-k) for k = 1
    // Box k shows the digit at weight p. For 1234.56, fen is 123456: boxes 1 and 2 stay blank, box
    // 3 (p = 1000000) gets the sign because fen reaches p / 10, and boxes 4 to 8 get 1, 2, 3, 4,
    // 5. A nine-digit amount fills box 1 with a digit and so has no sign.
    for (int k = 1; k <= 8; ++k, p /= 10) {
        if (fen >= p)
            boxes[k - 1] = QString::number(fen / p % 10);
        else if (fen >= p / 10)
            boxes[k - 1] = QStringLiteral("￥");
    }
    // The last digit stands outside the loop because it is printed even when it is 0. An amount of
    // 0.05 gives the sign in box 8 and 5 in box 9.
    boxes[8] = QString::number(fen % 10);
    return boxes;
}

TRptTreeListReceipt::TRptTreeListReceipt(const TDataSetArray &targets) : TRptData(targets)
{
    // The order of the targets matters: master first, detail second. A missing one stays null, and
    // the Prepare methods then return false before touching either table.
    MasterTable = targets.size() > 0 ? targets[0] : nullptr;
    DetailTable = targets.size() > 1 ? targets[1] : nullptr;
}

TRptTreeListReceipt::~TRptTreeListReceipt() = default;

void TRptTreeListReceipt::ClearTargets()
{
    // Both tables are cut down to a lone "ID" field, which removes the fields and rows of an
    // earlier report even if a later step fills nothing. Neither pointer is checked here, so
    // callers do that first.
    for (TDataSet *t : {MasterTable, DetailTable}) {
        FieldList.Clear();
        FieldList.Add(QStringLiteral("ID"), 0, rftAutoInc);
        BuildDataSet(QStringLiteral("ID"), t);
    }
    GridDetailFields.clear();
}

void TRptTreeListReceipt::FillMasterFromHeader(const QString &header)
{
    FillReportTableFromHeader(*this, *MasterTable, header);
}

void FillReportTableFromHeader(TRptData &report, TDataSet &target, const QString &header)
{
    const auto items = SplitHeaderText(header);
    report.FieldList.Clear();
    report.FieldList.Add(QStringLiteral("ID"), 0, rftAutoInc);
    // Seeding the set with "ID" makes a header item of that name drop out, since the table numbers
    // its own rows.
    QSet<QString> used{QStringLiteral("ID")};
    QStringList fields;
    for (const auto &item : items) {
        if (used.contains(item.Name.toUpper()))
            continue; // the first item of a name wins
        used.insert(item.Name.toUpper());
        report.FieldList.Add(item.Name, kTextSize, rftString);
        fields << item.Name;
    }
    report.BuildDataSet(QStringLiteral("ID"), &target);
    AppendReportRow(target);
    for (const QString &f : fields)
        SetReportText(target, f, HeaderValue(items, f));
    target.Post();
}

void TRptTreeListReceipt::FillDetailFromGrid(TdxTreeList *grid)
{
    FieldList.Clear();
    FieldList.Add(QStringLiteral("ID"), 0, rftAutoInc);
    QSet<QString> used{QStringLiteral("ID")};
    // The names "1" to "9" belong to the amount boxes added below, so a grid column captioned "1"
    // becomes "1_2".
    for (int k = 1; k <= 9; ++k)
        used.insert(QString::number(k));
    std::vector<std::tuple<int, QString, bool>> columns; // grid column, field, number (a withheld column's kept
                                                         // without values)
    HiddenDetailFields.clear();
    GridDetailFields.clear();
    for (int c = 0; c < grid->columnCount(); ++c) {
        const TdxTreeListColumn *col = grid->column(c);
        const QString name = ColumnFieldName(col);
        if (name.isEmpty())
            continue;
        const QString field = UniqueName(name, used);
        GridDetailFields << field;
        // A hidden column still gets its field and its values; its name is just noted here, so a
        // template can go on reading it.
        if (!col->isVisible())
            HiddenDetailFields << field;
        const bool number = IsNumberColumn(col);
        FieldList.Add(field, number ? 0 : kTextSize, number ? rftFloat : rftString);
        if (!col->isWithheld())
            columns.emplace_back(c, field, number);
    }
    // the amount boxes are the amount's figures: withheld with its column
    for (int k = 1; k <= 9; ++k) {
        FieldList.Add(QString::number(k), 10, rftString);
        GridDetailFields << QString::number(k);
    }
    BuildDataSet(QStringLiteral("ID"), DetailTable);
    // a withheld column's field stays empty: its values never reach the print's tables
    int amountColumn = -1;
    // The boxes follow the column whose field is exactly 金额. A banded 本期金额 or a repeated 金额_2 does
    // not feed them, and without a match the nine fields stay empty.
    for (const auto &[c, field, number] : columns)
        if (field == QStringLiteral("金额") && !grid->column(c)->isWithheld())
            amountColumn = c;
    for (int r = 0; r < grid->count(); ++r) {
        AppendReportRow(*DetailTable);
        for (const auto &[c, field, number] : columns)
            if (!grid->column(c)->isWithheld())
                SetCell(*DetailTable, field, number, grid->rowValue(r, c));
        if (amountColumn >= 0) {
            const QStringList boxes = AmountBoxes(ReportValueNumber(grid->rowValue(r, amountColumn)));
            for (int k = 0; k < 9; ++k)
                SetReportText(*DetailTable, QString::number(k + 1), boxes[k]);
        }
        DetailTable->Post();
    }
    DetailTable->First();
}

bool TRptTreeListReceipt::PrepareFromGrid(const QString &header, TdxTreeList *grid)
{
    if (!MasterTable || !DetailTable)
        return false;
    // Clearing comes before the wait, so a print given up while the rows are still loading leaves
    // two empty tables and not the previous report.
    ClearTargets();
    HiddenDetailFields.clear();
    if (BatchHandler)
        return PrepareBatch(header, grid);
    // a list still being read is printed whole (its "停止" ends it sooner; a list that misses rows only if the user
    // says so)
    if (grid && !toolkit::WaitForWholeRows(grid, QStringLiteral("打印")))
        return false;
    // With a blank header the master keeps its "ID" field and has no row.
    if (!header.trimmed().isEmpty())
        FillMasterFromHeader(header);
    if (grid)
        FillDetailFromGrid(grid);
    return true;
}

bool TRptTreeListReceipt::PrepareBatch(const QString &header, TdxTreeList *grid)
{
    if (!MasterTable || !DetailTable)
        return false;
    const auto items = SplitHeaderText(header);
    // The header passed here just sets the layout: its item names become the master's fields and
    // its first name the key. Its values are not stored; rows come from AddData alone.
    m_batchKey = items.empty() ? QString() : items.front().Name;
    FieldList.Clear();
    FieldList.Add(QStringLiteral("ID"), 0, rftAutoInc);
    QSet<QString> used{QStringLiteral("ID")};
    for (const auto &item : items) {
        if (used.contains(item.Name.toUpper()))
            continue;
        used.insert(item.Name.toUpper());
        FieldList.Add(item.Name, kTextSize, rftString);
    }
    BuildDataSet(QStringLiteral("ID"), MasterTable);

    FieldList.Clear();
    FieldList.Add(QStringLiteral("ID"), 0, rftAutoInc);
    used = {QStringLiteral("ID")};
    if (!m_batchKey.isEmpty()) {
        // The key takes its name before the grid columns do. With the key 单号, a grid column 单号
        // becomes 单号_2 and the link field keeps its plain name.
        used.insert(m_batchKey.toUpper());
        FieldList.Add(m_batchKey, kTextSize, rftString);
    }
    m_batchColumns.clear();
    GridDetailFields.clear();
    std::vector<bool> numbers;
    if (grid) {
        for (int c = 0; c < grid->columnCount(); ++c) {
            const TdxTreeListColumn *col = grid->column(c);
            const QString name = ColumnFieldName(col);
            if (!col->isVisible() || name.isEmpty())
                continue;
            const QString field = UniqueName(name, used);
            const bool number = IsNumberColumn(col);
            FieldList.Add(field, number ? 0 : kTextSize, number ? rftFloat : rftString);
            m_batchColumns.emplace_back(c, field);
            GridDetailFields << field;
        }
    }
    BuildDataSet(QStringLiteral("ID"), DetailTable);
    // The handler runs to its end inside this call, after both tables have their fields, since
    // AddData writes into them. The callback holds a bare pointer to this report and must not be
    // kept beyond its life.
    if (BatchHandler)
        BatchHandler([this](const QString &h, TdxTreeList *g) { AddData(h, g); });
    MasterTable->First();
    DetailTable->First();
    return true;
}

void TRptTreeListReceipt::AddData(const QString &header, TdxTreeList *grid)
{
    const auto items = SplitHeaderText(header);
    AppendReportRow(*MasterTable);
    // The fields were fixed by PrepareBatch, so the loop goes by them: an item this document lacks
    // prints empty, and an item unknown to the layout is ignored.
    for (const auto &def : MasterTable->FieldDefs())
        if (def.Name != QLatin1String("ID"))
            SetReportText(*MasterTable, def.Name, HeaderValue(items, def.Name));
    MasterTable->Post();
    const QString key = m_batchKey.isEmpty() ? QString() : HeaderValue(items, m_batchKey);
    // A document without a grid still has its master row, with no details.
    if (!grid)
        return;
    for (int r = 0; r < grid->count(); ++r) {
        AppendReportRow(*DetailTable);
        if (!m_batchKey.isEmpty())
            SetReportText(*DetailTable, m_batchKey, key);
        // The stored column positions come from the grid given to PrepareBatch, so each document's
        // grid must have the same columns in the same order. The number test reads the detail
        // table's own field type, which was set from that first grid.
        for (const auto &[c, field] : m_batchColumns) {
            const int index = DetailTable->FindField(field);
            const bool number = DetailTable->FieldDefs()[size_t(index)].DataType == TFieldType::Float;
            SetCell(*DetailTable, field, number, grid->rowValue(r, c));
        }
        DetailTable->Post();
    }
}

void TRptTreeListReceipt::FillFromQuery(TDataSet &target, const QString &sql, const QVariantList &params)
{
    // A blank statement leaves the target as ClearTargets made it: "ID" alone and no rows.
    if (sql.trimmed().isEmpty())
        return;
    // the statements of an external report are the site's own text: they only read
    std::unique_ptr<TDataSet> result = OpenReadOnly(*DbOp, sql, params);
    if (!result)
        throw EDatabaseError(QStringLiteral("数据库未连接"), sql);
    FillReportTableFromRows(*this, target, *result);
}

void FillReportTableFromRows(TRptData &report, TDataSet &target, TDataSet &result)
{
    report.FieldList.Clear();
    report.FieldList.Add(QStringLiteral("ID"), 0, rftAutoInc);
    QSet<QString> used{QStringLiteral("ID")};
    // Pairs a result column's position with its field, because skipped "ID" columns and renamed
    // duplicates make the two lists differ.
    std::vector<std::pair<int, QString>> columns;
    for (int i = 0; i < result.FieldCount(); ++i) {
        QString name = result.FieldDefs()[size_t(i)].Name;
        if (name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            continue;
        // PostgreSQL gives unquoted names in lower case; both engines give them the same way here.
        bool ascii = true;
        // Names with any character beyond ASCII, such as Chinese aliases, keep their spelling.
        for (QChar ch : name)
            ascii = ascii && ch.unicode() < 128;
        if (ascii)
            name = name.toUpper();
        const QString field = UniqueName(name, used);
        report.FieldList.Add(field, kTextSize, rftString);
        columns.emplace_back(i, field);
    }
    report.BuildDataSet(QStringLiteral("ID"), &target);
    for (result.First(); !result.Eof(); result.Next()) {
        AppendReportRow(target);
        for (const auto &[i, field] : columns)
            SetReportText(target, field, ReportText(result.Value(i)));
        target.Post();
    }
    target.First();
}

bool TRptTreeListReceipt::PrepareFromSql(const QString &masterText, const QString &detailSql,
                                         const QVariantList &masterParams, const QVariantList &detailParams)
{
    if (!MasterTable || !DetailTable || !DbOp)
        return false;
    ClearTargets();
    if (!masterText.trimmed().isEmpty()) {
        // The word is looked for anywhere and in either case, so a statement that opens with a
        // comment or a WITH clause is still run as a query.
        if (masterText.toUpper().contains(QLatin1String("SELECT")))
            FillFromQuery(*MasterTable, masterText, masterParams);
        else
            FillMasterFromHeader(masterText);
    }
    FillFromQuery(*DetailTable, detailSql, detailParams);
    return true;
}

} // namespace senvara::reports
