#pragma once
// Lays a template out over named tables: pages of positioned texts, lines, boxes and pictures, ready to be
// painted on a screen, a printer or a PDF file (ReportRender.h).
#include "platform/data/DataSet.h"
#include "platform/report/ReportTemplate.h"

#include <QHash>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace senvara::platform {

// A snapshot of one dataset under the name a template knows it by.
struct TReportTable {
    QString name;
    QStringList fields;
    std::vector<TFieldType> types;
    std::vector<std::vector<QVariant>> rows;
    // Fields the generic layout leaves out (the hidden columns of the grid a print was taken from).
    QStringList hiddenFields;

private:
    mutable QHash<QString, int> m_index; // upper-cased field name -> position, built on first use
public:
    int FieldIndex(const QString &field)
        const; // without regard to case; -1 when missing (fields must not change after the first call)
    int RowCount() const { return int(rows.size()); }
    QVariant Value(int row, int field) const;
};

// The records of a dataset in its view order (the dataset's cursor is put back where it was).
TReportTable ReportTableOf(const QString &name, TDataSet &dataSet);

// One thing to draw; coordinates in mm from the page's top-left corner.
struct TReportOp {
    TReportItemKind kind = TReportItemKind::Text;
    QRectF rect;
    QString text;
    const TReportItem *item = nullptr; // style (font, alignment, border, picture file); owned by the template
    bool noBorder = false;             // an overprint leaves the cell's border to the pre-printed form
};

struct TReportPageContent {
    std::vector<TReportOp> ops;
};

// A laid-out report: keeps its template alive (the operations point into it).
struct TReportDocument {
    std::shared_ptr<const TReportTemplate> layout;
    TReportPageSetup page;
    std::vector<TReportPageContent> pages;
    int PageCount() const { return int(pages.size()); }
    // Every text of a page, in drawing order (tests and the search of the preview).
    QStringList PageTexts(int page) const;
};

// Lays the template out. The page set-up comes from the template unless pageOverride is given (page set-up
// dialog). The overprint flag (IsTaoDa) leaves out the items marked overprint="hide".
TReportDocument LayoutReport(std::shared_ptr<const TReportTemplate> layout, const std::vector<TReportTable> &tables,
                             const TReportPageSetup *pageOverride = nullptr);

// The layout used when a report has no template of its own: the title, the fields of the first table (when
// there are two or more) as caption and value, a ruled table of the next table's fields with sums of its
// amount and quantity columns, and page numbers. A single table is printed as the ruled table. What a clerk
// never reads is left out: "ID", a table's hidden fields, the amount boxes "1" to "9" of carbon forms, and
// internal identifiers (names in Latin letters only, such as "ResID" or "State", in a table whose other fields
// have Chinese names).
bool GenericLayoutShowsField(const TReportTable &table, int field);
std::shared_ptr<TReportTemplate> GenericReportTemplate(const std::vector<TReportTable> &tables, const QString &title);

} // namespace senvara::platform
