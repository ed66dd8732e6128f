/*
 * Reads a report template from XML into bands, items and parsed expressions. LoadReportTemplate
 * reads the file and passes its bytes to ParseReportTemplate, which handles the page element
 * itself and gives each band to ParseBand, which in turn calls ParseItem per child. These share
 * one forward-only XML reader, so each must leave it at the end of its own element. Texts and
 * group conditions are split by ParseTextParts into literals and expressions, and ReportFieldRefs
 * later walks those expressions to list the fields used. The first error ends the parse with its
 * reason and leaves the caller's template untouched.
 */
#include "platform/report/ReportTemplate.h"

#include "platform/report/ReportExpression.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace senvara::platform {

namespace {

struct BandName {
    const char *name;
    TBandKind kind;
};
// The names are matched without regard to case; a kind that is not listed here makes the template
// fail to load.
const BandName kBandNames[] = {
    {"title", TBandKind::Title},
    {"pageHeader", TBandKind::PageHeader},
    {"master", TBandKind::Master},
    {"columnHeader", TBandKind::ColumnHeader},
    {"detail", TBandKind::Detail},
    {"detailFooter", TBandKind::DetailFooter},
    {"summary", TBandKind::Summary},
    {"pageFooter", TBandKind::PageFooter},
    {"groupHeader", TBandKind::GroupHeader},
    {"groupFooter", TBandKind::GroupFooter},
};

// A missing or empty attribute gives def without an error. ok is only ever set to false, so a
// caller can read a series of numbers with one flag and test it once at the end.
double Number(const QXmlStreamAttributes &a, const char *name, double def, bool *ok)
{
    const QStringView v = a.value(QLatin1String(name));
    if (v.isEmpty())
        return def;
    bool good = false;
    const double d = v.toDouble(&good);
    if (!good)
        *ok = false;
    return good ? d : def;
}

bool Flag(const QXmlStreamAttributes &a, const char *name)
{
    const QString v = a.value(QLatin1String(name)).toString().trimmed().toLower();
    return v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("yes");
}

// Each side has its letter, in any order: "lt" gives left and top. Other characters are ignored.
// The word "all" must be tested before the letters are read, or its "l" would give just a left
// border.
int ParseBorder(const QString &text)
{
    const QString t = text.trimmed().toLower();
    if (t.isEmpty() || t == QLatin1String("none"))
        return rbNone;
    if (t == QLatin1String("all"))
        return rbAll;
    int b = rbNone;
    for (QChar c : t) {
        if (c == QLatin1Char('l'))
            b |= rbLeft;
        if (c == QLatin1Char('t'))
            b |= rbTop;
        if (c == QLatin1Char('r'))
            b |= rbRight;
        if (c == QLatin1Char('b'))
            b |= rbBottom;
    }
    return b;
}

// Reads the attributes first and the content last, because reading the content moves the reader on
// to the item's end.
bool ParseItem(QXmlStreamReader &xml, TReportItem &item, QString &error)
{
    const QXmlStreamAttributes a = xml.attributes();
    const QStringView tag = xml.name();
    bool ok = true;
    if (tag == QLatin1String("text"))
        item.kind = TReportItemKind::Text;
    else if (tag == QLatin1String("line"))
        item.kind = TReportItemKind::Line;
    else if (tag == QLatin1String("box"))
        item.kind = TReportItemKind::Box;
    else if (tag == QLatin1String("picture"))
        item.kind = TReportItemKind::Picture;
    else {
        error = QStringLiteral("未知的报表项：%1").arg(tag.toString());
        return false;
    }
    if (item.kind == TReportItemKind::Line) {
        const double x1 = Number(a, "x1", 0, &ok), y1 = Number(a, "y1", 0, &ok);
        // The end point defaults to the start point, so a vertical line needs no x2: x1=10, y1=5,
        // y2=20 runs from (10, 5) to (10, 20).
        const double x2 = Number(a, "x2", x1, &ok), y2 = Number(a, "y2", y1, &ok);
        item.rect = QRectF(QPointF(x1, y1), QPointF(x2, y2));
    } else {
        item.rect =
            QRectF(Number(a, "x", 0, &ok), Number(a, "y", 0, &ok), Number(a, "w", 0, &ok), Number(a, "h", 0, &ok));
    }
    item.lineWidth = Number(a, "width", item.lineWidth, &ok);
    item.fontFamily = a.value(QLatin1String("font")).toString();
    // Zero means no size of its own; the painter then takes the page's font size.
    item.fontSize = Number(a, "fontSize", 0, &ok);
    item.bold = Flag(a, "bold");
    item.wrap = Flag(a, "wrap");
    item.shrink = Flag(a, "shrink");
    item.stretch = Flag(a, "stretch");
    item.border = ParseBorder(a.value(QLatin1String("border")).toString());
    item.format = a.value(QLatin1String("format")).toString();
    item.file = a.value(QLatin1String("file")).toString();
    const QString overprint = a.value(QLatin1String("overprint")).toString().trimmed().toLower();
    item.hideInOverprint = overprint == QLatin1String("hide");
    item.textInOverprint = overprint == QLatin1String("text");
    const QString align = a.value(QLatin1String("align")).toString().toLower();
    // A missing or unknown word falls back to left, and below to the middle, without an error.
    item.align = align == QLatin1String("center")  ? TReportHAlign::Center
                 : align == QLatin1String("right") ? TReportHAlign::Right
                                                   : TReportHAlign::Left;
    const QString valign = a.value(QLatin1String("valign")).toString().toLower();
    item.valign = valign == QLatin1String("top")      ? TReportVAlign::Top
                  : valign == QLatin1String("bottom") ? TReportVAlign::Bottom
                                                      : TReportVAlign::Middle;
    const QString visible = a.value(QLatin1String("visible")).toString().trimmed();
    if (!visible.isEmpty()) {
        QString why;
        item.visible = ParseReportExpression(visible, &why);
        // Parsed at load time, so a mistake in the condition is reported with the template and not
        // in the middle of a print.
        if (!item.visible) {
            error = QStringLiteral("表达式 %1 有误：%2").arg(visible, why);
            return false;
        }
        item.usesPage = ExpressionUsesPage(*item.visible);
    }
    if (!ok) {
        error = QStringLiteral("报表项 %1 的数值有误").arg(tag.toString());
        return false;
    }
    // Both ways leave the reader at the item's end tag, which lets the loop in ParseBand go on to
    // the next item. Text read this way may not contain child elements; the reader raises an error
    // for them.
    item.text = item.kind == TReportItemKind::Text ? xml.readElementText() : QString();
    if (item.kind != TReportItemKind::Text)
        xml.skipCurrentElement();
    if (!ParseTextParts(item.text, item.parts, &error))
        return false;
    // One expression that uses the page is enough to mark the item; the visibility condition may
    // already have done so.
    for (const auto &p : item.parts)
        if (p.expr && ExpressionUsesPage(*p.expr))
            item.usesPage = true;
    return true;
}

// Fills the band from its attributes, then reads its children until the band's end tag. On failure
// the band is left half filled and the caller drops it.
bool ParseBand(QXmlStreamReader &xml, TReportBand &band, QString &error)
{
    const QXmlStreamAttributes a = xml.attributes();
    const QString kind = a.value(QLatin1String("kind")).toString();
    bool known = false;
    for (const auto &b : kBandNames) {
        if (kind.compare(QLatin1String(b.name), Qt::CaseInsensitive) == 0) {
            band.kind = b.kind;
            known = true;
        }
    }
    if (!known) {
        error = QStringLiteral("未知的报表带：%1").arg(kind);
        return false;
    }
    bool ok = true;
    band.height = Number(a, "height", 0, &ok);
    band.dataSet = a.value(QLatin1String("dataset")).toString();
    band.masterKey = a.value(QLatin1String("masterKey")).toString();
    band.detailKey = a.value(QLatin1String("detailKey")).toString();
    band.newPage = Flag(a, "newPage");
    band.rowsPerPage = int(Number(a, "rowsPerPage", 0, &ok));
    band.padRows = Flag(a, "padRows");
    if (!ok || band.height < 0 || band.rowsPerPage < 0) {
        error = QStringLiteral("报表带 %1 的数值有误").arg(kind);
        return false;
    }
    if (band.kind == TBandKind::GroupHeader) {
        band.condition = a.value(QLatin1String("condition")).toString();
        // A group header cannot do without its condition. It is split like an item's text, so
        // literals and several bracketed expressions may be mixed in it.
        if (band.condition.trimmed().isEmpty()) {
            error = QStringLiteral("分组带缺少分组条件（condition）");
            return false;
        }
        if (!ParseTextParts(band.condition, band.groupParts, &error))
            return false;
    }
    while (xml.readNextStartElement()) {
        TReportItem item;
        if (!ParseItem(xml, item, error))
            return false;
        // One stretching text makes the whole band stretch; the flag on a line, box or picture
        // does not count.
        band.stretches = band.stretches || (item.stretch && item.kind == TReportItemKind::Text);
        band.items.push_back(std::move(item));
    }
    return true;
}

// Walks the expression tree down to its field references. Once inside sum or count, everything
// below is marked as aggregated: for sum(a * b), both a and b are reported with the flag set,
// while in a + sum(b) only b is.
void CollectRefs(const TExprNode &node, const TReportBand &band, bool inAggregate, std::vector<TReportFieldRef> &out)
{
    if (node.op == TExprNode::Ref) {
        out.push_back({band.kind, band.dataSet, node.qualifier, node.name, inAggregate});
        return;
    }
    const bool aggregate =
        node.op == TExprNode::Call && (node.name.compare(QLatin1String("sum"), Qt::CaseInsensitive) == 0 ||
                                       node.name.compare(QLatin1String("count"), Qt::CaseInsensitive) == 0);
    for (const auto &arg : node.args)
        if (arg)
            CollectRefs(*arg, band, inAggregate || aggregate, out);
}

} // namespace

// Returns the first band of the kind in template order, or null. The pointer goes into the bands
// vector and does not survive a change to it.
const TReportBand *TReportTemplate::Band(TBandKind kind) const
{
    for (const auto &b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

// References come in template order, per band the group condition first and then each item's
// visibility and text. A field used twice is listed twice.
std::vector<TReportFieldRef> ReportFieldRefs(const TReportTemplate &t)
{
    std::vector<TReportFieldRef> refs;
    for (const auto &band : t.bands) {
        for (const auto &part : band.groupParts)
            if (part.expr)
                CollectRefs(*part.expr, band, false, refs);
        for (const auto &item : band.items) {
            if (item.visible)
                CollectRefs(*item.visible, band, false, refs);
            for (const auto &part : item.parts)
                if (part.expr)
                    CollectRefs(*part.expr, band, false, refs);
        }
    }
    return refs;
}

// Sizes are upright, in millimetres. An unknown name leaves width and height unchanged.
bool PageSizeByName(const QString &name, double &width, double &height)
{
    struct Size {
        const char *name;
        double w, h;
    };
    static const Size sizes[] = {
        {"A3", 297, 420}, {"A4", 210, 297}, {"A5", 148, 210}, {"B5", 176, 250}, {"Letter", 215.9, 279.4}};
    for (const auto &s : sizes) {
        if (name.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0) {
            width = s.w;
            height = s.h;
            return true;
        }
    }
    return false;
}

// Splits a text at its brackets: "Sum: [sum(x)] pcs" gives the literal "Sum: ", the expression
// sum(x) and the literal " pcs". An empty text gives no parts and succeeds. A "]" outside an
// expression is plain text. On failure parts may hold what was read up to the error.
bool ParseTextParts(const QString &text, std::vector<TTextPart> &parts, QString *error)
{
    parts.clear();
    QString literal;
    int i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('[')) {
            literal += c;
            ++i;
            continue;
        }
        // The expression runs to the first "]" outside quotes.
        int j = i + 1;
        // Holds the character that ends the quoted stretch, or null outside one. An opening brace
        // waits for "}" just as a quote waits for its twin, so in ['a]b'] the first "]" does not
        // end the expression.
        QChar quote;
        while (j < text.size()) {
            const QChar d = text.at(j);
            if (!quote.isNull()) {
                if (d == quote)
                    quote = QChar();
            } else if (d == QLatin1Char('\'') || d == QLatin1Char('"')) {
                quote = d;
            } else if (d == QLatin1Char('{')) {
                quote = QLatin1Char('}');
            } else if (d == QLatin1Char(']')) {
                break;
            }
            ++j;
        }
        if (j >= text.size()) {
            if (error)
                *error = QStringLiteral("“[”没有对应的“]”：%1").arg(text);
            return false;
        }
        const QString body = text.mid(i + 1, j - i - 1);
        QString why;
        auto expr = ParseReportExpression(body, &why);
        if (!expr) {
            if (error)
                *error = QStringLiteral("表达式 [%1] 有误：%2").arg(body, why);
            return false;
        }
        // The literal goes in before the expression to keep the order of the text. With two
        // expressions side by side, as in [a][b], there is no empty part between them.
        if (!literal.isEmpty())
            parts.push_back({literal, nullptr});
        literal.clear();
        parts.push_back({QString(), std::move(expr)});
        i = j + 1;
    }
    if (!literal.isEmpty())
        parts.push_back({literal, nullptr});
    return true;
}

// Everything is built in a local template and moved to out at the very end, so a failed parse does
// not disturb what the caller had.
bool ParseReportTemplate(const QByteArray &data, TReportTemplate &out, QString *error)
{
    QString why;
    TReportTemplate t;
    QXmlStreamReader xml(data);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("report")) {
        if (error)
            *error = QStringLiteral("不是本系统的报表模板");
        return false;
    }
    t.title = xml.attributes().value(QLatin1String("title")).toString();
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("page")) {
            const QXmlStreamAttributes a = xml.attributes();
            bool ok = true;
            const QString size = a.value(QLatin1String("size")).toString();
            // The order of the next steps matters: a named size comes first, then explicit width
            // and height override it, and the orientation is applied to the result. Size A4 with
            // landscape gives 297 x 210.
            if (!size.isEmpty() && !PageSizeByName(size, t.page.width, t.page.height)) {
                why = QStringLiteral("未知的纸张：%1").arg(size);
                break;
            }
            t.page.width = Number(a, "width", t.page.width, &ok);
            t.page.height = Number(a, "height", t.page.height, &ok);
            // Swapped only when the page is still upright, so a width and height already given as
            // landscape are kept.
            if (a.value(QLatin1String("orientation")).toString().toLower() == QLatin1String("landscape") &&
                t.page.width < t.page.height)
                std::swap(t.page.width, t.page.height);
            const QStringList margins =
                a.value(QLatin1String("margins")).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // The margins are four numbers in the order top, right, bottom, left. Without any, the
            // defaults stay; any other count or a negative value is an error.
            if (margins.size() == 4) {
                double m[4];
                for (int k = 0; k < 4; ++k) {
                    bool good = false;
                    m[k] = margins[k].toDouble(&good);
                    if (!good || m[k] < 0)
                        ok = false;
                }
                t.page.marginTop = m[0];
                t.page.marginRight = m[1];
                t.page.marginBottom = m[2];
                t.page.marginLeft = m[3];
            } else if (!margins.isEmpty()) {
                ok = false;
            }
            // Tested for presence and not for content, so an empty attribute also replaces the
            // default font.
            if (a.hasAttribute(QLatin1String("font")))
                t.page.fontFamily = a.value(QLatin1String("font")).toString();
            t.page.fontSize = Number(a, "fontSize", t.page.fontSize, &ok);
            if (!ok || t.page.width <= 0 || t.page.height <= 0 || t.page.fontSize <= 0) {
                why = QStringLiteral("纸张设置有误");
                break;
            }
            // The page element carries its settings in attributes; whatever it contains is
            // skipped, so the loop goes on with the next element.
            xml.skipCurrentElement();
        } else if (xml.name() == QLatin1String("band")) {
            TReportBand band;
            if (!ParseBand(xml, band, why))
                break;
            t.bands.push_back(std::move(band));
        } else {
            why = QStringLiteral("未知的元素：%1").arg(xml.name().toString());
            break;
        }
    }
    // Malformed XML ends the loops just as the end of the document does, so it has to be asked for
    // here. A reason found earlier is more exact and is kept.
    if (why.isEmpty() && xml.hasError())
        why = xml.errorString();
    if (!why.isEmpty()) {
        if (error)
            *error = why;
        return false;
    }
    out = std::move(t);
    return true;
}

bool LoadReportTemplate(const QString &fileName, TReportTemplate &out, QString *error)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法打开报表模板 %1").arg(fileName);
        return false;
    }
    QString why;
    if (!ParseReportTemplate(f.readAll(), out, &why)) {
        // The file name goes in front of the reason, as the parser knows only the bytes.
        if (error)
            *error = QStringLiteral("报表模板 %1：%2").arg(QFileInfo(fileName).fileName(), why);
        return false;
    }
    // Set after the parse, because a successful parse replaces out as a whole.
    out.folder = QFileInfo(fileName).absolutePath();
    return true;
}

} // namespace senvara::platform
