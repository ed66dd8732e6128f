/*
 * Lays out a banded template over tables of rows and yields pages of positioned drawing
 * operations. LayoutReport runs a Layouter, which emits the body bands from top to bottom,
 * breaking pages as it goes, and at the end fills in the texts that need the page count and adds
 * page headers and footers. The Layouter is also the context its expressions read from, so the
 * current rows, the default table and the aggregate scope have to be set before a band is measured
 * or emitted. ReportTableOf copies a dataset into such a table, and GenericReportTemplate builds a
 * plain ruled template from the tables alone.
 */
#include "platform/report/ReportLayout.h"

#include "platform/grid/TreeList.h"
#include "platform/report/ReportExpression.h"
#include "platform/report/ReportFunctions.h"

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace senvara::platform {

int TReportTable::FieldIndex(const QString &field) const
{
    // The index is built at the first lookup and again when its size no longer matches the column
    // count. Filling it from the back lets the first of two columns with the same name win; case
    // is ignored.
    if (m_index.size() != fields.size()) {
        m_index.clear();
        for (int i = fields.size() - 1; i >= 0; --i)
            m_index.insert(fields[i].toUpper(), i);
    }
    return m_index.value(field.toUpper(), -1);
}

QVariant TReportTable::Value(int row, int field) const
{
    // A row out of range, a negative field or a row shorter than the column list gives an empty
    // value, so the -1 of FieldIndex may be passed straight in.
    if (row < 0 || row >= RowCount() || field < 0)
        return {};
    const auto &r = rows[size_t(row)];
    return field < int(r.size()) ? r[size_t(field)] : QVariant();
}

TReportTable ReportTableOf(const QString &name, TDataSet &dataSet)
{
    TReportTable t;
    t.name = name;
    for (const auto &def : dataSet.FieldDefs()) {
        t.fields << def.Name;
        t.types.push_back(def.DataType);
    }
    // An inactive dataset still yields its columns, with no rows.
    if (!dataSet.Active())
        return t;
    // Reading the rows moves the dataset's own cursor. The position is noted first and restored
    // before EnableControls, so the whole walk and the way back happen with the controls disabled.
    const TBookmark mark = dataSet.GetBookmark();
    dataSet.DisableControls();
    t.rows.reserve(size_t(dataSet.RecordCount()));
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        std::vector<QVariant> row;
        row.reserve(size_t(t.fields.size()));
        for (int i = 0; i < t.fields.size(); ++i)
            row.push_back(dataSet.Value(i));
        t.rows.push_back(std::move(row));
    }
    if (mark != kNoBookmark)
        dataSet.GotoBookmark(mark);
    dataSet.EnableControls();
    return t;
}

QStringList TReportDocument::PageTexts(int page) const
{
    QStringList texts;
    if (page < 0 || page >= PageCount())
        return texts;
    // Pictures, lines and emptied placeholders are left out; the texts come in the order of the
    // operations, which puts the body before the page header and footer.
    for (const auto &op : pages[size_t(page)].ops)
        if (op.kind == TReportItemKind::Text && !op.text.isEmpty())
            texts << op.text;
    return texts;
}

namespace {

constexpr int kFirstRow = -1;       // no row chosen: the table's first row
constexpr double kMeasureDpi = 600; // stretching texts are measured as the PDF writer sets them
constexpr int kBlankRow = -2;       // an empty (padding) row

// Holds the state of one run: the page being filled, the current row of each table and the open
// groups. Resolve and Aggregate are called back during evaluation and read this state, so the same
// expression gives different results depending on when it is evaluated.
class Layouter : public TExprContext {
public:
    Layouter(std::shared_ptr<const TReportTemplate> layout, const std::vector<TReportTable> &tables,
             const TReportPageSetup &page)
        : m_tpl(std::move(layout)), m_tables(tables), m_page(page), m_current(tables.size(), kFirstRow)
    {
        // Read once, so a TOverprintScope has to be open before the Layouter is constructed.
        m_overprint = IsTaoDa() != 0;
    }

    // Runs through title, then for each master row the master band, column header, detail rows
    // with their groups, padding and detail footer, and last the summary. Meant for one call per
    // object, since the pages are moved into the result.
    TReportDocument Run()
    {
        const TReportBand *title = m_tpl->Band(TBandKind::Title);
        const TReportBand *master = m_tpl->Band(TBandKind::Master);
        const TReportBand *detail = m_tpl->Band(TBandKind::Detail);
        const TReportBand *header = m_tpl->Band(TBandKind::PageHeader);
        const TReportBand *footer = m_tpl->Band(TBandKind::PageFooter);
        m_columnHeader = m_tpl->Band(TBandKind::ColumnHeader);
        const TReportBand *detailFooter = m_tpl->Band(TBandKind::DetailFooter);
        const TReportBand *summary = m_tpl->Band(TBandKind::Summary);
        // The order in the template sets the nesting: the first group header is the outermost, and
        // the n-th footer belongs to the n-th header.
        for (const auto &band : m_tpl->bands) {
            if (band.kind == TBandKind::GroupHeader)
                m_groupHeaders.push_back(&band);
            else if (band.kind == TBandKind::GroupFooter)
                m_groupFooters.push_back(&band);
        }

        // The space for page header and footer is reserved now although Finish draws them later.
        m_bodyTop = m_page.marginTop + (header ? header->height : 0);
        m_bodyBottom = m_page.height - m_page.marginBottom - (footer ? footer->height : 0);
        const int masterTable = master ? TableIndex(master->dataSet) : -1;
        m_detailTable = detail ? TableIndex(detail->dataSet) : -1;
        // The main table serves title, page header and page footer, and the summary when it names
        // no known dataset of its own.
        m_mainTable = masterTable >= 0 ? masterTable : m_detailTable;

        NewPage();
        if (title)
            Emit(*title, m_mainTable);

        std::vector<int> masterRows;
        if (masterTable >= 0 && m_tables[size_t(masterTable)].RowCount() > 0) {
            for (int r = 0; r < m_tables[size_t(masterTable)].RowCount(); ++r)
                masterRows.push_back(r);
        } else {
            // Without a master, or with an empty one, the loop still runs once, so the detail is
            // printed.
            masterRows.push_back(kFirstRow);
        }
        bool first = true;
        for (int mr : masterRows) {
            if (masterTable >= 0)
                m_current[size_t(masterTable)] = mr;
            if (!first && master && master->newPage)
                BreakPage();
            first = false;
            if (master) {
                Ensure(HeightOf(*master, masterTable));
                Emit(*master, masterTable);
            }
            if (!detail)
                continue;
            const std::vector<int> rows = DetailRows(*detail, masterTable, mr);
            // Counting restarts with each master row, even when its rows begin in the middle of a
            // page.
            m_rowsOnPage = 0;
            if (m_columnHeader) {
                // Room for one detail row is asked for as well, so that the column header is not
                // left alone at the foot of a page.
                Ensure(m_columnHeader->height + detail->height);
                Emit(*m_columnHeader, m_detailTable);
            }
            // Set only after the column header was emitted: BreakPage repeats that header while
            // this is true, so a break in the Ensure above would otherwise print it twice.
            m_inDetail = true;
            for (int r : rows) {
                // The row must be current before StartGroups, which evaluates the group conditions
                // on it.
                SetRow(m_detailTable, r);
                StartGroups(r, *detail);
                // With rowsPerPage 10 the eleventh row starts a new page even if there is room. A
                // row too tall for any page is not pushed on from an empty one.
                if ((detail->rowsPerPage > 0 && m_rowsOnPage >= detail->rowsPerPage) ||
                    (!Fits(HeightOf(*detail, m_detailTable)) && !PageEmpty()))
                    BreakPage();
                Emit(*detail, m_detailTable);
                ++m_rowsOnPage;
            }
            // The last groups get their footers before the blank padding rows, not after them.
            CloseGroups(0);
            // With rowsPerPage 8 and 3 rows on the page, 5 blank rows follow, or fewer if the page
            // runs out of room.
            if (detail->padRows && detail->rowsPerPage > 0) {
                SetRow(m_detailTable, kBlankRow);
                while (m_rowsOnPage < detail->rowsPerPage && Fits(detail->height)) {
                    Emit(*detail, m_detailTable);
                    ++m_rowsOnPage;
                }
            }
            // Ends the blank row, so that fields in the following bands read the table's first row
            // again.
            SetRow(m_detailTable, kFirstRow);
            m_inDetail = false;
            if (detailFooter) {
                // The scope is set before HeightOf, since measuring a stretching text evaluates
                // its sums too. It points to the local rows and must be cleared before they go
                // away.
                m_scopeTable = m_detailTable;
                m_scope = &rows;
                const int footerTable = TableOrDefault(detailFooter->dataSet, m_detailTable);
                Ensure(HeightOf(*detailFooter, footerTable));
                Emit(*detailFooter, footerTable);
                m_scope = nullptr;
                m_scopeTable = -1;
            }
        }
        if (summary) {
            // No scope is set here, so sums in the summary run over the whole table.
            const int summaryTable = TableOrDefault(summary->dataSet, m_mainTable);
            Ensure(HeightOf(*summary, summaryTable));
            Emit(*summary, summaryTable);
        }
        Finish(header, footer);
        TReportDocument doc;
        doc.layout = m_tpl;
        doc.page = m_page;
        doc.pages = std::move(m_pages);
        return doc;
    }

    QVariant Resolve(const QString &qualifier, const QString &name, bool &found) override
    {
        found = true;
        // An unqualified name is looked up as page or pages first, then in the band's table, then
        // in the other tables in order. A column called "page" is therefore reached only with its
        // dataset in front.
        if (qualifier.isEmpty()) {
            if (name.compare(QLatin1String("page"), Qt::CaseInsensitive) == 0)
                return m_pageNo;
            if (name.compare(QLatin1String("pages"), Qt::CaseInsensitive) == 0)
                return m_pageCount;
            if (m_defaultTable >= 0) {
                const int f = m_tables[size_t(m_defaultTable)].FieldIndex(name);
                if (f >= 0)
                    return CellOf(m_defaultTable, f);
            }
            for (size_t t = 0; t < m_tables.size(); ++t) {
                const int f = m_tables[t].FieldIndex(name);
                if (f >= 0)
                    return CellOf(int(t), f);
            }
        } else {
            // A qualified name is sought in that table alone, with no fallback to another one.
            const int t = TableIndex(qualifier);
            if (t >= 0) {
                const int f = m_tables[size_t(t)].FieldIndex(name);
                if (f >= 0)
                    return CellOf(t, f);
            }
        }
        found = false;
        return {};
    }

    QVariant Aggregate(const QString &function, const TExprNode *arg) override
    {
        // The rows come from the table the argument names, or else from the band's. Without a
        // table the result is 0.
        int table = m_defaultTable;
        if (arg) {
            const QString q = FirstQualifier(*arg);
            if (!q.isEmpty())
                table = TableIndex(q);
        }
        if (table < 0)
            return function == QLatin1String("count") ? QVariant(0) : QVariant(0.0);
        std::vector<int> all;
        // The scope counts only for its own table: in a group footer, a sum over another dataset
        // takes all of that dataset's rows.
        const std::vector<int> *rows = (m_scope && m_scopeTable == table) ? m_scope : nullptr;
        if (!rows) {
            for (int r = 0; r < m_tables[size_t(table)].RowCount(); ++r)
                all.push_back(r);
            rows = &all;
        }
        if (function == QLatin1String("count"))
            return int(rows->size());
        // Evaluating the argument moves the current row and makes this table the default for
        // unqualified names. Both are put back afterwards, because the rest of the expression, as
        // in sum(a) / b, goes on with the band's own row.
        const int saved = m_current[size_t(table)];
        const int savedDefault = m_defaultTable;
        m_defaultTable = table;
        double sum = 0;
        bool anyValue = false;
        for (int r : *rows) {
            m_current[size_t(table)] = r;
            if (!arg)
                continue;
            const QVariant v = EvaluateReportExpression(*arg, *this);
            anyValue = anyValue || (v.isValid() && !v.isNull());
            sum += ReportValueNumber(v);
        }
        m_current[size_t(table)] = saved;
        m_defaultTable = savedDefault;
        // rows none of which has a value (a field the print withholds) sum to a blank, not to a printed 0
        if (!rows->empty() && !anyValue)
            return {};
        return sum;
    }

private:
    // An item whose text waits for the page count. Page and operation are kept as indexes because
    // the vectors may reallocate while they grow; rows is a copy of all current rows at the time
    // of emission.
    struct Deferred {
        size_t page;
        size_t op;
        const TReportItem *item;
        int defaultTable;
        std::vector<int> rows;
    };

    int TableIndex(const QString &name) const
    {
        if (name.isEmpty())
            return -1;
        // Built once at the first lookup, so the tables must not change during the run. Going
        // backwards lets the first of two tables with the same name win, as in FieldIndex.
        if (m_tableIndex.isEmpty())
            for (int i = int(m_tables.size()) - 1; i >= 0; --i)
                m_tableIndex.insert(m_tables[size_t(i)].name.toUpper(), i);
        return m_tableIndex.value(name.toUpper(), -1);
    }
    int TableOrDefault(const QString &name, int def) const
    {
        const int t = TableIndex(name);
        return t >= 0 ? t : def;
    }
    void SetRow(int table, int row)
    {
        if (table >= 0)
            m_current[size_t(table)] = row;
    }
    QVariant CellOf(int table, int field) const
    {
        // Resolves the two marker rows: kBlankRow has no values at all, kFirstRow stands for row
        // 0, which Value answers with an empty value if the table has no rows.
        int row = m_current[size_t(table)];
        if (row == kBlankRow)
            return {};
        if (row == kFirstRow)
            row = 0;
        return m_tables[size_t(table)].Value(row, field);
    }

    // Picks the detail rows that belong to one master row, in table order. Every row belongs when
    // the template gives no pair of keys, a key column is not found or no master row is chosen.
    std::vector<int> DetailRows(const TReportBand &detail, int masterTable, int masterRow) const
    {
        std::vector<int> rows;
        if (m_detailTable < 0)
            return rows;
        const TReportTable &d = m_tables[size_t(m_detailTable)];
        int mf = -1, df = -1;
        if (masterTable >= 0 && masterRow >= 0 && !detail.masterKey.isEmpty() && !detail.detailKey.isEmpty()) {
            mf = m_tables[size_t(masterTable)].FieldIndex(detail.masterKey);
            df = d.FieldIndex(detail.detailKey);
        }
        if (mf >= 0 && df >= 0) {
            // Keys are compared as trimmed printed text, so the number 12 in one table matches the
            // text "12" in the other.
            const QString key = ReportValueText(m_tables[size_t(masterTable)].Value(masterRow, mf)).trimmed();
            for (int r = 0; r < d.RowCount(); ++r)
                if (ReportValueText(d.Value(r, df)).trimmed() == key)
                    rows.push_back(r);
        } else {
            for (int r = 0; r < d.RowCount(); ++r)
                rows.push_back(r);
        }
        return rows;
    }

    void NewPage()
    {
        m_pages.emplace_back();
        // Kept in step with m_pages: Finish prints the page's header and footer with the rows
        // current at this moment.
        m_pageRows.push_back(m_current);
        m_y = m_bodyTop;
        m_rowsOnPage = 0;
        m_pageNo = int(m_pages.size());
    }
    // The tolerance keeps a band that fills the page exactly from being pushed off by the rounding
    // of added heights.
    bool Fits(double h) const { return m_y + h <= m_bodyBottom + 1e-6; }
    bool PageEmpty() const { return std::fabs(m_y - m_bodyTop) < 1e-9; }
    void BreakPage()
    {
        // NewPage resets the row count and position first; the repeated column header then takes
        // up the top, so PageEmpty is already false for the next band.
        NewPage();
        if (m_inDetail && m_columnHeader)
            Emit(*m_columnHeader, m_detailTable);
    }
    // Starts a new page unless the band fits (a band taller than a page is put on a page of its own).
    void Ensure(double h)
    {
        if (!Fits(h) && !PageEmpty())
            BreakPage();
    }

    // Groups: the row r of the detail opens the groups whose condition differs from the open ones (closing those
    // first, innermost first), and joins every open group.
    void StartGroups(int r, const TReportBand &detail)
    {
        if (m_groupHeaders.empty())
            return;
        // Group conditions may use field names without a dataset; they have to be read from the
        // detail table.
        m_defaultTable = m_detailTable;
        std::vector<QString> keys;
        for (const TReportBand *header : m_groupHeaders)
            keys.push_back(PartsText(header->groupParts, QString()));
        // Comparison stops at the first difference from outside inward. With groups A/x open, a
        // row of A/y closes only the inner one, while B/x closes both, although the inner text is
        // the same.
        size_t same = 0;
        while (same < m_openGroups.size() && m_openGroups[same] == keys[same])
            ++same;
        if (same < keys.size()) {
            CloseGroups(same);
            // CloseGroups leaves the last row of a closed group current, so the new row has to be
            // set again before the new headers are measured.
            SetRow(m_detailTable, r);
            // the headers of the groups opened start on the page of their first row
            double need = HeightOf(detail, m_detailTable);
            for (size_t level = same; level < keys.size(); ++level)
                need += HeightOf(*m_groupHeaders[level], m_detailTable);
            // The request covers all new headers plus the detail row; two headers of 8 mm and a
            // row of 7 mm need 23 mm.
            Ensure(need);
            for (size_t level = same; level < keys.size(); ++level) {
                Emit(*m_groupHeaders[level], m_detailTable);
                m_openGroups.push_back(keys[level]);
            }
        }
        // The row joins its groups only after the old ones are closed, so it is not added to the
        // sums of the group before.
        m_groupRows.resize(keys.size());
        for (size_t level = 0; level < keys.size(); ++level)
            m_groupRows[level].push_back(r);
    }
    // Closes the open groups from the level given inward, each with its footer summing the group's rows.
    void CloseGroups(size_t from)
    {
        // Counts down, so the innermost group closes first and its footer stands above the outer
        // ones.
        for (size_t level = m_openGroups.size(); level-- > from;) {
            // The rows are moved into a local that m_scope can point to while the footer is
            // emitted, which leaves the member empty for the next group of this level.
            const std::vector<int> rows = std::move(m_groupRows[level]);
            m_groupRows[level].clear();
            if (level < m_groupFooters.size() && !rows.empty()) {
                const TReportBand &footer = *m_groupFooters[level];
                // Plain fields in the footer show the values of the group's last row, not of the
                // row that ended the group.
                SetRow(m_detailTable, rows.back());
                m_scopeTable = m_detailTable;
                m_scope = &rows;
                Ensure(HeightOf(footer, m_detailTable));
                Emit(footer, m_detailTable);
                m_scope = nullptr;
                m_scopeTable = -1;
            }
        }
        // Levels without a footer are closed here as well.
        if (m_openGroups.size() > from)
            m_openGroups.resize(from);
    }

    QString TextOf(const TReportItem &item) { return PartsText(item.parts, item.format); }
    // Joins the literal parts and the evaluated ones. Also gives the text by which StartGroups
    // recognizes a group.
    QString PartsText(const std::vector<TTextPart> &parts, const QString &format)
    {
        QString text;
        for (const auto &part : parts) {
            if (!part.expr) {
                text += part.literal;
                continue;
            }
            const QVariant v = EvaluateReportExpression(*part.expr, *this);
            bool numeric = false;
            const double d = ReportValueNumber(v, &numeric);
            // The format applies to values that read as numbers. Those that print as nothing are
            // left out of it, so that an empty field stays blank and does not become "0.00".
            if (!format.isEmpty() && numeric && !ReportValueText(v).isEmpty())
                text += TdxTreeList::formatFloat(format, d);
            else
                text += ReportValueText(v);
        }
        return text;
    }
    bool Visible(const TReportItem &item)
    {
        // The overprint setting wins over the item's own condition.
        if (item.hideInOverprint && m_overprint)
            return false;
        if (!item.visible)
            return true;
        const QVariant v = EvaluateReportExpression(*item.visible, *this);
        // A condition that is not true or false shows the item when its number is not 0; text that
        // is no number hides it.
        return v.typeId() == QMetaType::Bool ? v.toBool() : ReportValueNumber(v) != 0;
    }

    // How a band grows for its stretching texts in the current row. Stretching items that end on the same line
    // (beside each other) grow by the most any of them needs; lines of them one below the other add up.
    struct Growth {
        std::vector<std::pair<double, double>> rows; // bottom of a row of stretching items, how much it grows
        double extra = 0;                            // the band's growth
    };
    // Measures the stretching texts against the current row and scope. If two items ending at 10
    // mm need 4 and 6 mm more and one ending at 20 mm needs 3, the band grows by 6 + 3 = 9 mm.
    Growth GrowthOf(const TReportBand &band, int defaultTable)
    {
        Growth g;
        // Page headers and footers keep their height, since the body area was worked out from it.
        if (!band.stretches || band.kind == TBandKind::PageHeader || band.kind == TBandKind::PageFooter)
            return g;
        m_defaultTable = defaultTable;
        for (const auto &item : band.items) {
            // Items that use the page number do not stretch: their text is not known until all
            // pages exist.
            if (!item.stretch || item.kind != TReportItemKind::Text || item.usesPage || !Visible(item))
                continue;
            const double extra = TextHeight(item, TextOf(item)) - item.rect.height();
            if (extra <= 1e-6)
                continue;
            const double bottom = item.rect.bottom();
            // Bottoms are matched with a tolerance because they are computed coordinates.
            auto row = std::find_if(g.rows.begin(), g.rows.end(),
                                    [bottom](const auto &r) { return std::fabs(r.first - bottom) < 1e-6; });
            if (row == g.rows.end())
                g.rows.emplace_back(bottom, extra);
            else
                row->second = std::max(row->second, extra);
        }
        for (const auto &r : g.rows)
            g.extra += r.second;
        return g;
    }
    // The height to pass to Ensure before Emit. Row and scope must already be those Emit will use,
    // since Emit works out the growth anew; for a stretching band the default table may be changed
    // by the call.
    double HeightOf(const TReportBand &band, int defaultTable)
    {
        return band.stretches ? band.height + GrowthOf(band, defaultTable).extra : band.height;
    }
    // The height in mm that a text needs in the item's width, wrapped at the item's font.
    double TextHeight(const TReportItem &item, const QString &text) const
    {
        if (text.isEmpty())
            return 0;
        // A one-pixel image serves as the metrics device, as only its resolution matters: 600 dpi
        // is set as 23622 dots per meter. It is made once and shared by all calls.
        static const QImage device = [] {
            QImage img(1, 1, QImage::Format_Mono);
            img.setDotsPerMeterX(int(kMeasureDpi / 0.0254 + 0.5));
            img.setDotsPerMeterY(int(kMeasureDpi / 0.0254 + 0.5));
            return img;
        }();
        QFont font(item.fontFamily.isEmpty() ? m_page.fontFamily : item.fontFamily);
        font.setPointSizeF(item.fontSize > 0 ? item.fontSize : m_page.fontSize);
        font.setBold(item.bold);
        const double dotsPerMm = kMeasureDpi / 25.4;
        // A border takes 0.8 mm on each side: a bordered item 40 mm wide leaves 38.4 mm, about 907
        // dots, for the text.
        const double pad = item.border ? 0.8 : 0;
        const double width = std::max(1.0, (item.rect.width() - 2 * pad) * dotsPerMm);
        // The very tall rectangle leaves the width as the only limit, so wrapping alone decides
        // the height.
        const QRectF needed =
            QFontMetricsF(font, &device).boundingRect(QRectF(0, 0, width, 1e7), Qt::TextWordWrap, text);
        // Converted back to mm, with 1 mm added as slack.
        return needed.height() / dotsPerMm + 1.0;
    }

    // Places the band's items at the current position (or at y) on the last page.
    void Emit(const TReportBand &band, int defaultTable, double y = -1, bool final = false)
    {
        // A given y is used for bands at a fixed place, which do not advance m_y. A negative one
        // means the running position.
        const double top = y >= 0 ? y : m_y;
        const Growth growth = GrowthOf(band, defaultTable);
        m_defaultTable = defaultTable;
        auto &ops = m_pages.back().ops;
        for (const auto &item : band.items) {
            if (item.usesPage && !final) {
                // Waits for the page count; the row position is kept for then.
                if (item.hideInOverprint && m_overprint)
                    continue;
                // An empty operation holds the item's place, so the drawing order stays as in the
                // template once the text is filled in.
                TReportOp op = MakeOp(item, top, QString());
                Grow(op, item, growth);
                // The index is taken before push_back and so names the operation appended next.
                m_deferred.push_back({m_pages.size() - 1, ops.size(), &item, defaultTable, m_current});
                ops.push_back(op);
                continue;
            }
            if (!Visible(item))
                continue;
            ops.push_back(MakeOp(item, top, item.kind == TReportItemKind::Text ? TextOf(item) : QString()));
            Grow(ops.back(), item, growth);
        }
        if (y < 0)
            m_y += band.height + growth.extra;
    }
    // An item moves down by what the rows of stretching items above it grew, and grows with the row it ends on.
    static void Grow(TReportOp &op, const TReportItem &item, const Growth &growth)
    {
        if (growth.rows.empty())
            return;
        // A line may run upward and have a negative height, so top and end are sorted before they
        // are compared with the rows.
        const double top = std::min(item.rect.top(), item.rect.bottom());
        const double end = std::max(item.rect.top(), item.rect.bottom());
        double shift = 0, grow = 0;
        // If a row ending at 10 mm grew by 4, an item starting at 10 mm moves down 4 and a frame
        // ending at 10 mm becomes 4 mm taller.
        for (const auto &[bottom, extra] : growth.rows) {
            if (bottom <= top + 1e-6)
                shift += extra;
            else if (std::fabs(end - bottom) < 1e-6)
                grow = std::max(grow, extra);
        }
        op.rect.translate(0, shift);
        if (grow <= 0)
            return;
        // For a line drawn upward the rectangle's top is the lower end on the page, so that is the
        // end to move.
        if (item.kind == TReportItemKind::Line && op.rect.height() < 0)
            op.rect.setTop(op.rect.top() + grow);
        else
            op.rect.setBottom(op.rect.bottom() + grow);
    }

    TReportOp MakeOp(const TReportItem &item, double top, const QString &text) const
    {
        TReportOp op;
        op.kind = item.kind;
        // Points into the template; the document holds the template as its layout, which keeps the
        // pointer valid after the Layouter is gone.
        op.item = &item;
        op.rect = item.rect.translated(m_page.marginLeft, top);
        op.text = text;
        op.noBorder = m_overprint && item.textInOverprint;
        // For a picture the text carries the file's path, with a relative one taken from the
        // template's folder.
        if (item.kind == TReportItemKind::Picture && !item.file.isEmpty())
            op.text = QDir(m_tpl->folder).absoluteFilePath(item.file);
        return op;
    }

    // Runs once all body bands are placed. The waiting items must come first, because their
    // operation indexes hold only until the pages are rebuilt below.
    void Finish(const TReportBand *header, const TReportBand *footer)
    {
        m_pageCount = int(m_pages.size());
        for (const auto &d : m_deferred) {
            // Puts back rows, default table and page number as they were at emission, so fields
            // beside the page number show the right record.
            m_current = d.rows;
            m_defaultTable = d.defaultTable;
            m_pageNo = int(d.page) + 1;
            TReportOp &op = m_pages[d.page].ops[d.op];
            if (Visible(*d.item))
                op.text = d.item->kind == TReportItemKind::Text ? TextOf(*d.item) : op.text;
            else {
                // A hidden item is blanked, not erased, since erasing would shift the indexes of
                // the items still waiting.
                op.kind = TReportItemKind::Text;
                op.text.clear();
            }
        }
        // Page headers and footers, each with the rows that were current when its page began.
        std::vector<TReportPageContent> pages = std::move(m_pages);
        // Emit writes to the last page only, so the pages are appended again one at a time and
        // each gets its header and footer while it is the last.
        m_pages.clear();
        for (size_t p = 0; p < pages.size(); ++p) {
            m_pages.emplace_back();
            m_current = m_pageRows[p];
            m_pageNo = int(p) + 1;
            if (header)
                Emit(*header, m_mainTable, m_page.marginTop, true);
            if (footer)
                Emit(*footer, m_mainTable, m_page.height - m_page.marginBottom - footer->height, true);
            auto &ops = m_pages.back().ops;
            // The body goes in front, so the header and footer operations follow it in the list.
            ops.insert(ops.begin(), std::make_move_iterator(pages[p].ops.begin()),
                       std::make_move_iterator(pages[p].ops.end()));
        }
    }

    std::shared_ptr<const TReportTemplate> m_tpl;
    // Only a reference: the tables have to outlive the run. The finished document does not need
    // them.
    const std::vector<TReportTable> &m_tables;
    TReportPageSetup m_page;
    // One entry per table: a row index, kFirstRow or kBlankRow.
    std::vector<int> m_current;
    std::vector<TReportPageContent> m_pages;
    std::vector<std::vector<int>> m_pageRows;
    std::vector<Deferred> m_deferred;
    mutable QHash<QString, int> m_tableIndex;
    const TReportBand *m_columnHeader = nullptr;
    std::vector<const TReportBand *> m_groupHeaders, m_groupFooters;
    std::vector<QString> m_openGroups;         // the condition's text of every open group, outermost first
    std::vector<std::vector<int>> m_groupRows; // the detail rows of every open group
    // The rows that aggregates run over, borrowed from a local of the caller; null means the whole
    // table.
    const std::vector<int> *m_scope = nullptr;
    int m_scopeTable = -1;
    // The table for names without a dataset, -1 for none. Emit and GrowthOf set it, and Aggregate
    // changes it for a while.
    int m_defaultTable = -1;
    int m_detailTable = -1;
    int m_mainTable = -1;
    // In mm from the top edge of the page; m_y is where the next band goes.
    double m_y = 0, m_bodyTop = 0, m_bodyBottom = 0;
    int m_rowsOnPage = 0;
    // The count stays 0 until Finish, which is why items using it are deferred.
    int m_pageNo = 0, m_pageCount = 0;
    bool m_inDetail = false;
    bool m_overprint = false;
};

// Width weight of a text: CJK characters count twice.
int TextWeight(const QString &text)
{
    int w = 0;
    for (QChar c : text)
        w += c.unicode() >= 0x2E80 ? 2 : 1;
    return w;
}

bool IsNumberType(TFieldType t)
{
    return t == TFieldType::Float || t == TFieldType::Currency || t == TFieldType::Integer || t == TFieldType::LargeInt;
}
// Columns with one of these characters in their name are printed with two decimals.
bool IsMoneyField(const QString &name)
{
    return name.contains(QStringLiteral("额")) || name.contains(QStringLiteral("价"));
}
bool HasCjk(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x2E80)
            return true;
    return false;
}

QString Ref(const QString &table, const QString &field)
{
    // Braces let names with brackets, blanks or dots parse as one name: "[{明细}.{单价(元)}]".
    return QStringLiteral("[{%1}.{%2}]").arg(table, field);
}

TReportItem TextItem(const QRectF &rect, const QString &text)
{
    TReportItem item;
    item.kind = TReportItemKind::Text;
    item.rect = rect;
    item.text = text;
    ParseTextParts(text, item.parts);
    // Marks the item for deferral in Emit; without it "[pages]" would print the count before it is
    // known.
    for (const auto &p : item.parts)
        if (p.expr && ExpressionUsesPage(*p.expr))
            item.usesPage = true;
    return item;
}

} // namespace

TReportDocument LayoutReport(std::shared_ptr<const TReportTemplate> layout, const std::vector<TReportTable> &tables,
                             const TReportPageSetup *pageOverride)
{
    // The setup has to be copied before layout is moved into the Layouter on the next line.
    const TReportPageSetup page = pageOverride ? *pageOverride : layout->page;
    Layouter l(std::move(layout), tables, page);
    return l.Run();
}

// Decides which columns the generic template prints. The checks run in order and the first that
// applies hides the column.
bool GenericLayoutShowsField(const TReportTable &table, int field)
{
    if (field < 0 || field >= table.fields.size())
        return false;
    const QString &name = table.fields[field];
    if (name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
        return false;
    if (name.size() == 1 && name.at(0) >= QLatin1Char('1') && name.at(0) <= QLatin1Char('9'))
        return false; // an amount box
    for (const QString &hidden : table.hiddenFields)
        if (hidden.compare(name, Qt::CaseInsensitive) == 0)
            return false;
    // A name without Chinese characters is hidden only when another column has some: "PRICE" goes
    // when "单价" is present, but a table with Latin names throughout shows them all.
    if (!HasCjk(name)) {
        for (const QString &other : table.fields)
            if (HasCjk(other))
                return false; // an internal identifier beside the captions
    }
    return true;
}

// Of two or more tables the first becomes the master and the second the detail; a single one is
// the detail. Without any table, title and page footer remain.
std::shared_ptr<TReportTemplate> GenericReportTemplate(const std::vector<TReportTable> &tables, const QString &title)
{
    auto t = std::make_shared<TReportTemplate>();
    const TReportTable *master = tables.size() >= 2 ? &tables[0] : nullptr;
    const TReportTable *detail = tables.size() >= 2 ? &tables[1] : (tables.empty() ? nullptr : &tables[0]);
    t->title = title.isEmpty() ? (master ? master->name : (detail ? detail->name : QString())) : title;

    // Columns of the ruled table and their weights.
    std::vector<int> cols;
    std::vector<int> weights;
    if (detail) {
        for (int f = 0; f < detail->fields.size(); ++f) {
            if (!GenericLayoutShowsField(*detail, f))
                continue;
            int w = TextWeight(detail->fields[f]);
            const bool money = IsNumberType(detail->types[size_t(f)]) && IsMoneyField(detail->fields[f]);
            // At most 300 rows are measured, which bounds the work on long tables; longer values
            // further down are shrunk to fit their cell.
            for (int r = 0; r < std::min(detail->RowCount(), 300); ++r) {
                const QVariant v = detail->Value(r, f);
                w = std::max(
                    w, TextWeight(money ? TdxTreeList::formatFloat(QStringLiteral("#,##0.00"), ReportValueNumber(v))
                                        : ReportValueText(v)));
            }
            cols.push_back(f);
            // Limits keep narrow columns legible and stop one long text from taking the width: a
            // weight of 2 counts as 4 + 2 = 6, one of 90 as 28 + 2 = 30.
            weights.push_back(std::clamp(w, 4, 28) + 2);
        }
    }
    // At least 1, as it is a divisor even when no column is shown.
    const int totalWeight = std::max(1, std::accumulate(weights.begin(), weights.end(), 0));
    // Below 1.7 mm per weight unit the page is turned: 190 mm for a weight of 120 gives about
    // 1.58. The width must be computed after this.
    if ((t->page.width - t->page.marginLeft - t->page.marginRight) / totalWeight < 1.7)
        std::swap(t->page.width, t->page.height); // landscape
    const double width = t->page.width - t->page.marginLeft - t->page.marginRight;

    TReportBand titleBand;
    titleBand.kind = TBandKind::Title;
    titleBand.height = 14;
    // Square brackets would be parsed as an expression, so they become round ones.
    TReportItem heading = TextItem(
        QRectF(0, 2, width, 10),
        QString(t->title).replace(QLatin1Char('['), QLatin1Char('(')).replace(QLatin1Char(']'), QLatin1Char(')')));
    heading.align = TReportHAlign::Center;
    heading.fontSize = 16;
    heading.bold = true;
    titleBand.items.push_back(std::move(heading));
    t->bands.push_back(std::move(titleBand));

    QString commonKey;
    if (master) {
        TReportBand band;
        band.kind = TBandKind::Master;
        band.dataSet = master->name;
        const double colWidth = width / 3;
        int slot = 0;
        double y = 0;
        for (int f = 0; f < master->fields.size(); ++f) {
            const QString &name = master->fields[f];
            if (!GenericLayoutShowsField(*master, f))
                continue;
            int longest = 0;
            for (int r = 0; r < master->RowCount(); ++r)
                longest = std::max(longest, TextWeight(ReportValueText(master->Value(r, f))));
            // Judged by the longest value of all master rows together with the caption, so the
            // placement suits every record. A wide field takes a line of its own.
            const bool wide = longest + TextWeight(name) > 30;
            if (wide && slot > 0) {
                slot = 0;
                y += 6;
            }
            TReportItem item = TextItem(QRectF(slot * colWidth, y, wide ? width : colWidth - 2, 6),
                                        name + QStringLiteral("：") + Ref(master->name, name));
            item.shrink = !wide;
            item.wrap = false;
            band.items.push_back(std::move(item));
            // Slot 3 counts as a full line, so the next field starts below a wide one.
            slot = wide ? 3 : slot + 1;
            if (slot >= 3) {
                slot = 0;
                y += 6;
            }
            // The first printed master column that the detail has too becomes the link between
            // them.
            if (commonKey.isEmpty() && detail && detail->FieldIndex(name) >= 0)
                commonKey = name;
        }
        // Counts a last line that is only partly filled and adds 2 mm of space before the table.
        band.height = y + (slot > 0 ? 6 : 0) + 2;
        band.newPage = master->RowCount() > 1;
        t->bands.push_back(std::move(band));
    }

    if (detail && !cols.empty()) {
        TReportBand header, row, footer;
        header.kind = TBandKind::ColumnHeader;
        row.kind = TBandKind::Detail;
        footer.kind = TBandKind::DetailFooter;
        header.height = row.height = footer.height = 7;
        row.dataSet = footer.dataSet = detail->name;
        // With a single master row no keys are set, and DetailRows then takes every detail row.
        if (master && master->RowCount() > 1 && !commonKey.isEmpty())
            row.masterKey = row.detailKey = commonKey;
        double x = 0;
        bool anySum = false;
        for (size_t i = 0; i < cols.size(); ++i) {
            const int f = cols[i];
            const QString &name = detail->fields[f];
            // Columns share the full width by weight: 10 of 50 in 190 mm is 38 mm.
            const double w = width * weights[i] / totalWeight;
            const bool number = IsNumberType(detail->types[size_t(f)]);
            TReportItem caption = TextItem(
                QRectF(x, 0, w, 7),
                QString(name).replace(QLatin1Char('['), QLatin1Char('(')).replace(QLatin1Char(']'), QLatin1Char(')')));
            caption.border = rbAll;
            caption.bold = true;
            caption.shrink = true;
            caption.align = TReportHAlign::Center;
            header.items.push_back(std::move(caption));
            TReportItem cell = TextItem(QRectF(x, 0, w, 7), Ref(detail->name, name));
            cell.border = rbAll;
            cell.shrink = true;
            if (number) {
                cell.align = TReportHAlign::Right;
                if (IsMoneyField(name))
                    cell.format = QStringLiteral("#,##0.00");
            }
            row.items.push_back(std::move(cell));
            // Prices are left out because their total means nothing, and integer columns are not
            // summed either.
            const bool summed =
                number &&
                (detail->types[size_t(f)] == TFieldType::Float || detail->types[size_t(f)] == TFieldType::Currency) &&
                !name.contains(QStringLiteral("价"));
            // The first column carries the caption "合计". In the others mid and chopped strip the
            // outer brackets of Ref, giving "[sum({明细}.{金额})]".
            TReportItem total =
                TextItem(QRectF(x, 0, w, 7),
                         i == 0 ? QStringLiteral("合计")
                                : (summed ? QStringLiteral("[sum(%1)]").arg(Ref(detail->name, name).mid(1).chopped(1))
                                          : QString()));
            total.border = rbAll;
            total.shrink = true;
            if (summed) {
                total.align = TReportHAlign::Right;
                total.format = IsMoneyField(name) ? QStringLiteral("#,##0.00") : QString();
                anySum = true;
            }
            footer.items.push_back(std::move(total));
            x += w;
        }
        t->bands.push_back(std::move(header));
        t->bands.push_back(std::move(row));
        // Without a summed column the totals row is dropped altogether.
        if (anySum)
            t->bands.push_back(std::move(footer));
    }

    TReportBand pageFooter;
    pageFooter.kind = TBandKind::PageFooter;
    pageFooter.height = 8;
    // Both variables are known when Finish emits this band.
    TReportItem number = TextItem(QRectF(0, 2, width, 6), QStringLiteral("第[page]页 共[pages]页"));
    number.align = TReportHAlign::Center;
    number.fontSize = 9;
    pageFooter.items.push_back(std::move(number));
    t->bands.push_back(std::move(pageFooter));
    return t;
}

} // namespace senvara::platform
