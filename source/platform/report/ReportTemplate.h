#pragma once
// Report templates: our own XML format. A template is a page set-up and a list of bands; each band holds
// items placed in millimetres from the band's top-left corner. Texts carry expressions in square brackets:
//
//   <report version="1" title="材料入库单">
//     <page size="A4" orientation="portrait" margins="10 10 10 10" font="WenQuanYi Micro Hei" fontSize="10"/>
//     <band kind="title" height="14">
//       <text x="0" y="2" w="190" h="10" align="center" fontSize="16" bold="1">材料入库单</text>
//     </band>
//     <band kind="master" dataset="入库表" height="14">
//       <text x="0" y="0" w="90" h="6">入库单号：[入库单号]</text>
//     </band>
//     <band kind="columnHeader" height="7"> ... </band>
//     <band kind="detail" dataset="入库明细表" height="7" rowsPerPage="0" padRows="0"> ... </band>
//     <band kind="detailFooter" dataset="入库明细表" height="7">
//       <text x="0" y="0" w="190" h="7" border="all">合计：[sum(金额)]  大写：[MoneyConverStr(sum(金额))]</text>
//     </band>
//     <band kind="pageFooter" height="8"><text x="0" y="1" w="190" h="6" align="center">第[page]页
//     共[pages]页</text></band>
//   </report>
//
// Bands: title (once, on the first page), pageHeader and pageFooter (every page), master (once per row of its
// dataset; newPage="1" starts each row after the first on a new page), columnHeader (before the detail rows
// and again on every page they continue on), detail (once per row of its dataset; with masterKey/detailKey
// only the rows whose detailKey equals the master row's masterKey; rowsPerPage="n" breaks after n rows and
// padRows="1" fills the last page of a group with empty rows, for pre-printed carbon forms), detailFooter
// (after the detail rows of each master row), groupHeader and groupFooter (around each run of detail rows whose
// condition="[expression]" gives the same text: the header before the run's first row, showing that row, the
// footer after its last, its sums over the run's rows; several groupHeader bands nest in the order written, the
// n-th groupFooter closing the n-th groupHeader's runs), summary (once, at the end).
// Items: text (x y w h; align left|center|right, valign top|middle|bottom, border all|none or letters l t r b,
// bold, font, fontSize, wrap, shrink (a long single line is set smaller), stretch (the text is wrapped and its
// line breaks kept, and the band grows to hold all of it: the items beside it grow with it and the items below it
// move down), format (number format such as "#,##0.00"), visible (an expression; the item is left out when it is
// false), overprint="hide" (left out of an overprint, for the labels and rules that the pre-printed form already
// carries; overprint="text" keeps the text of a ruled cell and leaves out its border)), line (x1 y1 x2 y2, width), box
// (x y w h, width), picture (x y w h, file relative to the template's folder).
#include <QByteArray>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

namespace senvara::platform {

struct TExprNode;

// The file name extension of our templates.
inline constexpr const char *kReportTemplateExtension = ".xml";

enum class TBandKind {
    Title,
    PageHeader,
    Master,
    ColumnHeader,
    Detail,
    DetailFooter,
    Summary,
    PageFooter,
    GroupHeader,
    GroupFooter
};
enum class TReportItemKind { Text, Line, Box, Picture };

enum TReportBorder : int { rbNone = 0, rbLeft = 1, rbTop = 2, rbRight = 4, rbBottom = 8, rbAll = 15 };
enum class TReportHAlign { Left, Center, Right };
enum class TReportVAlign { Top, Middle, Bottom };

// A text split into literal parts and expressions.
struct TTextPart {
    QString literal;
    std::shared_ptr<const TExprNode> expr; // null for a literal part
};

struct TReportItem {
    TReportItemKind kind = TReportItemKind::Text;
    QRectF rect; // mm from the band's top-left corner; a line runs from rect.topLeft() to rect.bottomRight()
    QString text;
    std::vector<TTextPart> parts; // text, parsed
    QString fontFamily;           // empty: the page's font
    double fontSize = 0;          // points; 0: the page's size
    bool bold = false;
    TReportHAlign align = TReportHAlign::Left;
    TReportVAlign valign = TReportVAlign::Middle;
    int border = rbNone;
    double lineWidth = 0.2; // mm
    bool wrap = false;
    bool shrink = false;
    bool stretch = false; // the band grows to hold the whole (wrapped) text
    QString format;
    std::shared_ptr<const TExprNode> visible; // null: always shown
    bool hideInOverprint = false;             // overprint="hide": left out of an overprint
    bool textInOverprint = false;             // overprint="text": an overprint keeps the text without the border
    QString file;                             // picture, as written in the template
    bool usesPage = false;                    // refers to page or pages (evaluated once the page count is known)
};

struct TReportBand {
    TBandKind kind = TBandKind::Detail;
    double height = 0; // mm
    QString dataSet;
    QString masterKey;
    QString detailKey;
    bool newPage = false;
    int rowsPerPage = 0;
    bool padRows = false;
    bool stretches = false; // some item has stretch
    QString condition;      // groupHeader: the text that tells one group from the next
    std::vector<TTextPart> groupParts; // the condition, parsed
    std::vector<TReportItem> items;
};

struct TReportPageSetup {
    double width = 210; // mm, as printed (orientation applied)
    double height = 297;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    QString fontFamily = QStringLiteral("WenQuanYi Micro Hei");
    double fontSize = 10;
    bool operator==(const TReportPageSetup &) const = default;
};

struct TReportTemplate {
    QString title;
    TReportPageSetup page;
    std::vector<TReportBand> bands;
    QString folder; // where the template lies (pictures are found from there)

    const TReportBand *Band(TBandKind kind) const;
};

// Reads a template. False with the reason in error (file missing, not our format, bad XML, a bad expression).
bool LoadReportTemplate(const QString &fileName, TReportTemplate &out, QString *error = nullptr);
bool ParseReportTemplate(const QByteArray &xml, TReportTemplate &out, QString *error = nullptr);

// Parses a text with [expressions] into parts; false with the reason when an expression is malformed.
bool ParseTextParts(const QString &text, std::vector<TTextPart> &parts, QString *error = nullptr);

// A field or variable a template refers to: in which band (and that band's dataset), under which qualifier
// (the dataset written before the dot, "" for none) and name. Aggregates say so: their arguments are read over the
// rows of a dataset rather than in the band's row.
struct TReportFieldRef {
    TBandKind band = TBandKind::Detail;
    QString bandDataSet;
    QString qualifier;
    QString name;
    bool inAggregate = false;
};
// Every field reference of the template's texts and visibility conditions, in band and item order.
std::vector<TReportFieldRef> ReportFieldRefs(const TReportTemplate &t);

// Page sizes by name (A3, A4, A5, B5, Letter), portrait, in mm; false for an unknown name.
bool PageSizeByName(const QString &name, double &width, double &height);

} // namespace senvara::platform
