/*
 * Takes reports from XML text and in-memory tables to placed page contents. Parse or
 * GenericReportTemplate supplies the template, LayoutReport fills it from a vector of tables, and
 * the checks read page counts, texts and rectangles from the resulting document. Table and Lines
 * build the data, so row counts and sums are known beforehand. A band finds its rows by dataset
 * name, which is why the names given to Table must match the XML. The overprint case also depends
 * on a scope object that changes how the same template and tables are laid out while it lives.
 */
#include "platform/report/ReportLayout.h"

#include "platform/report/ReportFunctions.h"

#include <QHash>
#include <gtest/gtest.h>

using namespace senvara::platform;

namespace {

// Fields, types and the values of a row run in parallel: position i of a row belongs to fields[i]
// and types[i], so callers must keep them equally long. Empty rows give a table that has columns
// but no data.
TReportTable Table(const QString &name, const QStringList &fields, const std::vector<TFieldType> &types,
                   const std::vector<std::vector<QVariant>> &rows)
{
    TReportTable t;
    t.name = name;
    t.fields = fields;
    t.types = types;
    t.rows = rows;
    return t;
}

// A refused template is recorded as a failure with its reason, but the caller still gets the
// object and carries on. EXPECT is needed here because the ASSERT macros only work in functions
// that return void.
std::shared_ptr<TReportTemplate> Parse(const QString &xml)
{
    auto t = std::make_shared<TReportTemplate>();
    QString error;
    EXPECT_TRUE(ParseReportTemplate(xml.toUtf8(), *t, &error)) << error.toStdString();
    return t;
}

// Lines of a detail table: ID, 名称, 数量 (float), 金额 (float).
TReportTable Lines(int count, const QString &key = {}, int offset = 0)
{
    TReportTable t =
        Table(QStringLiteral("明细"),
              {QStringLiteral("ID"), QStringLiteral("KEY"), QStringLiteral("名称"), QStringLiteral("数量"),
               QStringLiteral("金额")},
              {TFieldType::Integer, TFieldType::String, TFieldType::String, TFieldType::Float, TFieldType::Float}, {});
    // IDs start at 1 in every call and offset moves only the number in the name: Lines(2, "K2", 3)
    // gives IDs 1 and 2 with the names 材料4 and 材料5. Each row has quantity 1 and amount 2.5, so n
    // rows add up to n and 2.5n.
    for (int i = 0; i < count; ++i)
        t.rows.push_back({i + 1, key, QStringLiteral("材料%1").arg(i + 1 + offset), 1.0, 2.5});
    return t;
}

TEST(ReportTemplateTest, ForeignOrBrokenTemplatesAreRefusedWithAReason)
{
    // The cases cover a wrong root element, text that is not XML, unknown kinds, sizes and
    // elements, and a height that is not a number. Expressions in brackets are checked while the
    // template is read, so [1 +] and an unclosed bracket are refused here and not first at layout.
    const char *bad[] = {
        "<frx/>",
        "not xml at all",
        "<report><band kind=\"nonsense\" height=\"5\"/></report>",
        "<report><band kind=\"detail\" height=\"abc\"/></report>",
        "<report><band kind=\"detail\" height=\"5\"><text x=\"0\" y=\"0\" w=\"5\" h=\"5\">[1 +]</text></band></report>",
        "<report><band kind=\"detail\" height=\"5\"><text>[open</text></band></report>",
        "<report><page size=\"Z9\"/></report>",
        "<report><band kind=\"detail\" height=\"5\"><circle/></band></report>",
    };
    for (const char *xml : bad) {
        // A new template and error string for each case, so that a reason left by the previous one
        // cannot satisfy the check.
        TReportTemplate t;
        QString error;
        EXPECT_FALSE(ParseReportTemplate(QByteArray(xml), t, &error)) << xml;
        EXPECT_FALSE(error.isEmpty()) << xml;
    }
}

TEST(ReportTemplateTest, PageAndItemsAreRead)
{
    auto t = Parse(QStringLiteral(
        "<report title=\"T\"><page size=\"A4\" orientation=\"landscape\" margins=\"1 2 3 4\" fontSize=\"9\"/>"
        "<band kind=\"detail\" dataset=\"明细\" height=\"7\" rowsPerPage=\"5\" padRows=\"1\">"
        "<text x=\"1\" y=\"2\" w=\"3\" h=\"4\" border=\"lb\" align=\"right\" format=\"0.00\" "
        "overprint=\"text\">[数量]</text>"
        "<line x1=\"0\" y1=\"1\" x2=\"10\" y2=\"1\"/></band></report>"));
    EXPECT_EQ(t->title, QStringLiteral("T"));
    // Portrait A4 is 210 by 297 mm; landscape swaps the two sides.
    EXPECT_DOUBLE_EQ(t->page.width, 297);
    EXPECT_DOUBLE_EQ(t->page.height, 210);
    // The margins list begins with the top and ends with the left, so "1 2 3 4" puts 1 above and 4
    // on the left.
    EXPECT_DOUBLE_EQ(t->page.marginTop, 1);
    EXPECT_DOUBLE_EQ(t->page.marginLeft, 4);
    const TReportBand *band = t->Band(TBandKind::Detail);
    ASSERT_TRUE(band);
    EXPECT_EQ(band->rowsPerPage, 5);
    EXPECT_TRUE(band->padRows);
    // Stops the test on a wrong count, because the checks below index both items.
    ASSERT_EQ(band->items.size(), 2u);
    // Each letter of the border attribute adds one side, and the sides combine as bit flags.
    EXPECT_EQ(band->items[0].border, rbLeft | rbBottom);
    EXPECT_TRUE(band->items[0].textInOverprint);
    EXPECT_EQ(band->items[1].kind, TReportItemKind::Line);
}

// A grid print of 5,000 rows in the generic layout: every page repeats the column header, rows are never lost
// or doubled, the sums close the last page and every page carries its number.
TEST(ReportLayoutTest, LongGridPaginatesWithRepeatedColumnHeaders)
{
    std::vector<TReportTable> tables{Lines(5000)};
    const TReportDocument doc = LayoutReport(GenericReportTemplate(tables, QStringLiteral("长表")), tables);
    // Only a lower bound, so small changes in row height do not break the test. It also makes sure
    // that page index 1 exists for the title check below.
    ASSERT_GT(doc.PageCount(), 50);
    int rows = 0;
    for (int p = 0; p < doc.PageCount(); ++p) {
        const QStringList texts = doc.PageTexts(p);
        EXPECT_TRUE(texts.contains(QStringLiteral("名称"))) << "page " << p + 1;
        EXPECT_TRUE(texts.contains(QStringLiteral("数量"))) << "page " << p + 1;
        // Page 1 must already show the final total, which is known only once the last row has been
        // placed.
        EXPECT_TRUE(texts.contains(QStringLiteral("第%1页 共%2页").arg(p + 1).arg(doc.PageCount())))
            << "page " << p + 1;
        // Only the name cells of detail rows begin with 材料, so each match stands for one row; a
        // lost or repeated row at a page break changes the sum of 5000.
        for (const QString &t : texts)
            if (t.startsWith(QStringLiteral("材料")))
                ++rows;
        // Rectangles are in page coordinates, margins included, so the limit is the page height
        // less the bottom margin. The small allowance absorbs rounding from adding up heights.
        for (const auto &op : doc.pages[size_t(p)].ops)
            EXPECT_LE(op.rect.bottom(), doc.page.height - doc.page.marginBottom + 1e-6);
    }
    EXPECT_EQ(rows, 5000);
    EXPECT_TRUE(doc.PageTexts(0).contains(QStringLiteral("长表")));
    EXPECT_FALSE(doc.PageTexts(1).contains(QStringLiteral("长表"))); // the title is printed once
    const QStringList last = doc.PageTexts(doc.PageCount() - 1);
    EXPECT_TRUE(last.contains(QStringLiteral("合计")));
    EXPECT_TRUE(last.contains(QStringLiteral("12,500.00"))); // 5,000 x 2.5
    EXPECT_TRUE(last.contains(QStringLiteral("5000")));
}

TEST(ReportLayoutTest, MastersOwnTheirLinkedDetailRowsAndStartNewPages)
{
    TReportTable master =
        Table(QStringLiteral("主"), {QStringLiteral("ID"), QStringLiteral("KEY"), QStringLiteral("单号")},
              {TFieldType::Integer, TFieldType::String, TFieldType::String},
              {{1, QStringLiteral("K1"), QStringLiteral("RK-1")}, {2, QStringLiteral("K2"), QStringLiteral("RK-2")}});
    // Rows of both masters share one detail table, and KEY alone tells them apart. The second
    // batch starts at offset 3 so that its names differ from the first.
    TReportTable detail = Lines(3, QStringLiteral("K1"));
    // The loop's reference to the rows member keeps the whole temporary table alive until the loop
    // ends.
    for (auto &row : Lines(2, QStringLiteral("K2"), 3).rows)
        detail.rows.push_back(row);
    // masterKey and detailKey name the linking column on either side. In the detail footer count()
    // and sum(金额) cover the rows of the current master, while the summary's qualified 明细.金额 covers
    // the whole table.
    auto t = Parse(QStringLiteral(
        "<report><band kind=\"master\" dataset=\"主\" height=\"10\" newPage=\"1\"><text x=\"0\" y=\"0\" w=\"50\" "
        "h=\"8\">单号：[单号]</text></band>"
        "<band kind=\"columnHeader\" height=\"7\"><text x=\"0\" y=\"0\" w=\"50\" h=\"7\">名称</text></band>"
        "<band kind=\"detail\" dataset=\"明细\" masterKey=\"KEY\" detailKey=\"KEY\" height=\"7\"><text x=\"0\" y=\"0\" "
        "w=\"50\" h=\"7\">[名称]</text></band>"
        "<band kind=\"detailFooter\" height=\"7\"><text x=\"0\" y=\"0\" w=\"50\" h=\"7\">[count()]行 "
        "[sum(金额)]</text></band>"
        "<band kind=\"summary\" height=\"7\"><text x=\"0\" y=\"0\" w=\"50\" "
        "h=\"7\">总计[sum(明细.金额)]</text></band></report>"));
    std::vector<TReportTable> tables{master, detail};
    const TReportDocument doc = LayoutReport(t, tables);
    // Two masters give two pages, not three: newPage on the first master must not leave an empty
    // page before it.
    ASSERT_EQ(doc.PageCount(), 2);
    // The list fixes the order of the bands as well as their texts. Three rows of 2.5 make 7.5.
    EXPECT_EQ(doc.PageTexts(0),
              (QStringList{QStringLiteral("单号：RK-1"), QStringLiteral("名称"), QStringLiteral("材料1"),
                           QStringLiteral("材料2"), QStringLiteral("材料3"), QStringLiteral("3行 7.5")}));
    // The column header comes back under the second master. Its footer starts from zero again with
    // 2 x 2.5 = 5, and the summary follows once, after the last master, with 7.5 + 5 = 12.5.
    EXPECT_EQ(doc.PageTexts(1),
              (QStringList{QStringLiteral("单号：RK-2"), QStringLiteral("名称"), QStringLiteral("材料4"),
                           QStringLiteral("材料5"), QStringLiteral("2行 5"), QStringLiteral("总计12.5")}));
}

// Group bands: a header before each run of rows whose condition gives the same text (showing its first row), a
// footer after it summing only its rows; two levels nest, the inner one closing whenever the outer one does (the
// same inner text under another outer group is a new group); a run that starts near a page's end takes its
// header to the next page; the detail footer and the summary still sum every row.
TEST(ReportLayoutTest, GroupBandsFrameEachRunOfRowsWithItsOwnSums)
{
    TReportTable lines =
        Table(QStringLiteral("明细"),
              {QStringLiteral("类别"), QStringLiteral("材料"), QStringLiteral("数量"), QStringLiteral("金额")},
              {TFieldType::String, TFieldType::String, TFieldType::Float, TFieldType::Float}, {});
    // The quantities are powers of two, so each sum can come from only one set of rows: 7 is 1 + 2
    // + 4 and 24 is 8 + 16. 圆钢 ends the first category and begins the second, which makes the
    // inner text stay the same while the outer one changes.
    const struct {
        const char *category, *material;
        double qty, amount;
    } rows[] = {{"钢材", "螺纹钢", 1, 10},
                {"钢材", "螺纹钢", 2, 20},
                {"钢材", "圆钢", 4, 40},
                {"水泥", "圆钢", 8, 80},
                {"水泥", "水泥", 16, 160}};
    for (const auto &r : rows)
        lines.rows.push_back({QString::fromUtf8(r.category), QString::fromUtf8(r.material), r.qty, r.amount});
    // Headers and footers pair up by their order in the template, outermost first: the first
    // footer belongs to 类别 and the second to 材料, although on paper the inner footer prints before
    // the outer one.
    const QString bands = QStringLiteral(
        "<band kind=\"groupHeader\" condition=\"[类别]\" height=\"7\"><text x=\"0\" y=\"0\" w=\"50\" "
        "h=\"7\">类别：[类别]</text></band>"
        "<band kind=\"groupHeader\" condition=\"[材料]\" height=\"7\"><text x=\"0\" y=\"0\" w=\"50\" "
        "h=\"7\">材料：[材料]</text></band>"
        "<band kind=\"detail\" dataset=\"明细\" height=\"7\"><text x=\"0\" y=\"0\" w=\"50\" "
        "h=\"7\">[材料] [数量]</text></band>"
        "<band kind=\"groupFooter\" height=\"7\"><text x=\"0\" y=\"0\" w=\"50\" h=\"7\">[类别]小计 [count()] "
        "[sum(数量)] [sum(金额)]</text></band>"
        "<band kind=\"groupFooter\" height=\"7\"><text x=\"0\" y=\"0\" w=\"50\" h=\"7\">[材料]共[sum(数量)]"
        "</text></band>"
        "<band kind=\"detailFooter\" height=\"7\"><text x=\"0\" y=\"0\" w=\"50\" h=\"7\">合计 [sum(金额)]"
        "</text></band>");
    std::vector<TReportTable> tables{lines};
    const TReportDocument doc =
        LayoutReport(Parse(QStringLiteral("<report>") + bands + QStringLiteral("</report>")), tables);
    ASSERT_EQ(doc.PageCount(), 1);
    // When 类别 changes after 圆钢 4, the inner footer closes first, then the outer one, and both
    // headers open again. A footer's fields still come from the run it closes: 钢材小计 is printed
    // although the next row is 水泥. Its figures are 3 rows, quantity 7 and amount 70.
    EXPECT_EQ(
        doc.PageTexts(0),
        (QStringList{QStringLiteral("类别：钢材"), QStringLiteral("材料：螺纹钢"), QStringLiteral("螺纹钢 1"),
                     QStringLiteral("螺纹钢 2"), QStringLiteral("螺纹钢共3"), QStringLiteral("材料：圆钢"),
                     QStringLiteral("圆钢 4"), QStringLiteral("圆钢共4"), QStringLiteral("钢材小计 3 7 70"),
                     QStringLiteral("类别：水泥"), QStringLiteral("材料：圆钢"), QStringLiteral("圆钢 8"),
                     QStringLiteral("圆钢共8"), QStringLiteral("材料：水泥"), QStringLiteral("水泥 16"),
                     QStringLiteral("水泥共16"), QStringLiteral("水泥小计 2 24 240"), QStringLiteral("合计 310")}));

    // on a page with room for only part of the rows a group's header never stays behind alone
    auto small = Parse(QStringLiteral("<report><page width=\"100\" height=\"40\" margins=\"5 5 5 5\"/>") + bands +
                       QStringLiteral("</report>"));
    // The page is 40 mm high with 5 mm margins, leaving 30 mm, which is room for four bands of 7
    // mm. Breaks therefore fall in the middle of groups.
    const TReportDocument paged = LayoutReport(small, tables);
    ASSERT_GT(paged.PageCount(), 1);
    for (int p = 0; p < paged.PageCount(); ++p) {
        const QStringList texts = paged.PageTexts(p);
        // last() below needs at least one text, so an empty page ends the test here.
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_FALSE(texts.last().startsWith(QStringLiteral("类别：")) ||
                     texts.last().startsWith(QStringLiteral("材料：")))
            << "page " << p + 1 << ": " << texts.join(QLatin1Char('|')).toStdString();
    }

    // a group header without its condition is refused with the reason
    TReportTemplate broken;
    QString error;
    EXPECT_FALSE(ParseReportTemplate("<report><band kind=\"groupHeader\" height=\"7\"/></report>", broken, &error));
    // The reason must name the missing attribute, so that whoever edits the template can find it.
    EXPECT_TRUE(error.contains(QStringLiteral("condition"))) << error.toStdString();
}

// Carbon forms: a fixed number of lines a part, the last part filled with empty ruled lines; an overprint
// leaves out the pre-printed labels and rules and keeps the data.
TEST(ReportLayoutTest, ThreePartFormsPadTheirLinesAndOverprintOnlyTheData)
{
    // The row limit ends a page here, not the height: 140 mm less margins, page header and column
    // header leaves 113 mm, enough for 16 rows of 7 mm, yet rowsPerPage allows five.
    auto t = Parse(QStringLiteral(
        "<report><page width=\"241\" height=\"140\" margins=\"5 5 5 5\"/>"
        "<band kind=\"pageHeader\" height=\"10\"><text x=\"0\" y=\"0\" w=\"50\" h=\"8\" "
        "overprint=\"hide\">材料入库单</text>"
        "<text x=\"60\" y=\"0\" w=\"50\" h=\"8\">第[page]页 共[pages]页</text></band>"
        "<band kind=\"columnHeader\" height=\"7\"><text x=\"0\" y=\"0\" w=\"50\" h=\"7\" "
        "overprint=\"hide\">名称</text></band>"
        "<band kind=\"detail\" dataset=\"明细\" height=\"7\" rowsPerPage=\"5\" padRows=\"1\">"
        "<text x=\"0\" y=\"0\" w=\"50\" h=\"7\" border=\"all\" overprint=\"text\">[名称]</text></band></report>"));
    std::vector<TReportTable> tables{Lines(7)};
    const TReportDocument doc = LayoutReport(t, tables);
    ASSERT_EQ(doc.PageCount(), 2);
    // Counts the cells of detail rows, filled or empty, because the detail text is the only item
    // marked overprint="text". Padding rows are thus counted although they have no text to search
    // for.
    auto cells = [](const TReportPageContent &page) {
        int n = 0;
        for (const auto &op : page.ops)
            if (op.item && op.item->textInOverprint)
                ++n;
        return n;
    };
    EXPECT_EQ(cells(doc.pages[0]), 5);
    EXPECT_EQ(cells(doc.pages[1]), 5); // two lines and three empty ones
    EXPECT_TRUE(doc.PageTexts(1).contains(QStringLiteral("名称")));
    EXPECT_TRUE(doc.PageTexts(1).contains(QStringLiteral("第2页 共2页")));
    EXPECT_FALSE(doc.pages[0].ops.front().noBorder);

    // The scope lasts until the end of the test, so the ordinary layout and its checks have to
    // come before it. The template was parsed earlier and is used again unchanged, which shows
    // that the flag takes effect during layout and not during parsing.
    TOverprintScope overprint;
    const TReportDocument over = LayoutReport(t, tables);
    EXPECT_FALSE(over.PageTexts(0).contains(QStringLiteral("材料入库单")));
    // 名称 is the column header's label here, marked overprint="hide"; the data cell with the same
    // field name in brackets still prints 材料1.
    EXPECT_FALSE(over.PageTexts(0).contains(QStringLiteral("名称")));
    EXPECT_TRUE(over.PageTexts(0).contains(QStringLiteral("材料1")));
    for (const auto &op : over.pages[0].ops) {
        if (op.item->textInOverprint) {
            // The cell keeps its text but loses its ruled border, which the paper already carries.
            EXPECT_TRUE(op.noBorder);
        }
    }
}

TEST(ReportLayoutTest, GenericLayoutPrintsMasterFieldsAndAnEmptyDetailWithoutCrashing)
{
    TReportTable master =
        Table(QStringLiteral("表头"), {QStringLiteral("ID"), QStringLiteral("单号"), QStringLiteral("备注")},
              {TFieldType::Integer, TFieldType::String, TFieldType::String},
              {{1, QStringLiteral("RK-7"), QString(60, QChar(0x5B57))}});
    // Lines(0) has columns but no rows; the column heading 名称 must still be printed.
    std::vector<TReportTable> tables{master, Lines(0)};
    const TReportDocument doc = LayoutReport(GenericReportTemplate(tables, {}), tables);
    ASSERT_EQ(doc.PageCount(), 1);
    const QStringList texts = doc.PageTexts(0);
    EXPECT_TRUE(texts.contains(QStringLiteral("表头")));
    // Master fields print as caption and value in a single text, unlike detail fields, whose
    // captions stand in the column header.
    EXPECT_TRUE(texts.contains(QStringLiteral("单号：RK-7")));
    EXPECT_TRUE(texts.contains(QStringLiteral("名称")));
    EXPECT_TRUE(texts.contains(QStringLiteral("第1页 共1页")));

    // Without a single table the layout still gives one page, not an empty document.
    std::vector<TReportTable> none;
    EXPECT_EQ(LayoutReport(GenericReportTemplate(none, QStringLiteral("空")), none).PageCount(), 1);
}

// A remark of several lines prints whole: its band grows by what the text needs, the items beside it grow with
// it, the items below it move down, and a second stretching row below adds its own growth.
TEST(ReportLayoutTest, StretchingTextsGrowTheirBandAndPushWhatFollows)
{
    // The band holds three rows, at 0, 7 and 14 mm. 备注 and 审批 may stretch, 旁边 stands beside the
    // first, and 签字 lies below both, so it has to move by the growth of each.
    auto t = Parse(QStringLiteral(
        "<report><page width=\"210\" height=\"297\" margins=\"10 10 10 10\"/>"
        "<band kind=\"master\" dataset=\"表头\" height=\"21\">"
        "<text x=\"0\" y=\"0\" w=\"90\" h=\"7\" border=\"all\" stretch=\"1\">备注：[备注]</text>"
        "<text x=\"90\" y=\"0\" w=\"60\" h=\"7\" border=\"all\">旁边</text>"
        "<text x=\"0\" y=\"7\" w=\"150\" h=\"7\" border=\"all\" stretch=\"1\">审批：[审批]</text>"
        "<text x=\"0\" y=\"14\" w=\"150\" h=\"7\">签字</text></band>"
        "<band kind=\"summary\" height=\"7\"><text x=\"0\" y=\"0\" w=\"50\" h=\"7\">完</text></band></report>"));
    // Lays out the shared template with one master row and returns the rectangles from the first
    // page, so that short and long texts can be compared under equal conditions.
    auto run = [&](const QString &remark, const QString &approval) {
        std::vector<TReportTable> tables{
            Table(QStringLiteral("表头"), {QStringLiteral("ID"), QStringLiteral("备注"), QStringLiteral("审批")},
                  {TFieldType::Integer, TFieldType::String, TFieldType::String}, {{1, remark, approval}})};
        const TReportDocument doc = LayoutReport(t, tables);
        QHash<QString, QRectF> rects;
        // The key is the text before the full-width colon: 备注：一行 is found under 备注 whatever its
        // value, and a text without a colon is its own key.
        for (const auto &op : doc.pages[0].ops)
            rects.insert(op.text.section(QStringLiteral("："), 0, 0), op.rect);
        return rects;
    };
    const auto flat = run(QStringLiteral("一行"), QString());
    EXPECT_DOUBLE_EQ(flat.value(QStringLiteral("备注")).height(), 7);
    // The top margin of 10 plus the item's y of 14. With nothing to stretch, the design positions
    // hold exactly.
    EXPECT_DOUBLE_EQ(flat.value(QStringLiteral("签字")).top(), 10 + 14);
    EXPECT_DOUBLE_EQ(flat.value(QStringLiteral("完")).top(), 10 + 21);

    const auto tall = run(QStringLiteral("第一行\n第二行\n第三行\n第四行"), QStringLiteral("甲\n乙"));
    // Grown heights depend on what the text needs, so the checks below use the measured values and
    // not fixed numbers.
    const double remark = tall.value(QStringLiteral("备注")).height(),
                 approval = tall.value(QStringLiteral("审批")).height();
    EXPECT_GT(remark, 14); // four lines
    EXPECT_GT(approval, 7);
    EXPECT_LT(approval, remark);
    EXPECT_DOUBLE_EQ(tall.value(QStringLiteral("旁边")).height(), remark); // the row keeps its ruled cells even
    // 审批 was designed directly below a row of 7 mm; with that row now as tall as the remark, it
    // begins where the remark ends.
    EXPECT_DOUBLE_EQ(tall.value(QStringLiteral("审批")).top(), 10 + remark);
    // The design position 10 + 14 plus the two growths, remark - 7 and approval - 7, comes to 10 +
    // remark + approval. Counting only one growth would print the signature line over the approval
    // text.
    EXPECT_DOUBLE_EQ(tall.value(QStringLiteral("签字")).top(), 10 + remark + approval);
    // The band itself must grow as well, or the summary would start inside it; the last 7 is the
    // height of 签字, which does not stretch.
    EXPECT_DOUBLE_EQ(tall.value(QStringLiteral("完")).top(), 10 + remark + approval + 7);
}

// The layout without a template shows what a clerk reads: no "ID", no hidden grid column, no amount box, no
// internal identifier beside the captions. A table of Latin names only (a statement's result) keeps them all.
TEST(ReportLayoutTest, GenericLayoutLeavesOutWhatAClerkNeverReads)
{
    TReportTable master =
        Table(QStringLiteral("退货表"), {QStringLiteral("ID"), QStringLiteral("退货单号"), QStringLiteral("RECNO")},
              {TFieldType::Integer, TFieldType::String, TFieldType::String},
              {{1, QStringLiteral("TH-1"), QStringLiteral("TH-1")}});
    // ResID and State are Latin names among Chinese captions and are expected to disappear,
    // headings and values alike. 序号, 折扣 and 金额 are ordinary columns that must stay.
    QStringList fields{QStringLiteral("ID"),       QStringLiteral("序号"),  QStringLiteral("ResID"),
                       QStringLiteral("材料名称"), QStringLiteral("State"), QStringLiteral("明细号"),
                       QStringLiteral("折扣"),     QStringLiteral("金额")};
    std::vector<TFieldType> types{TFieldType::Integer, TFieldType::String, TFieldType::String, TFieldType::String,
                                  TFieldType::String,  TFieldType::String, TFieldType::Float,  TFieldType::Float};
    std::vector<QVariant> row{1,
                              QStringLiteral("1"),
                              QStringLiteral("R00077"),
                              QStringLiteral("螺纹钢"),
                              QStringLiteral("stale"),
                              QStringLiteral("D-99"),
                              0.9,
                              99.99};
    // Adds the amount box columns, named 1 to 9. Each holds its own digit except the fifth, which
    // holds ￥, so a box that slips through shows up as a heading or as a value.
    for (int k = 1; k <= 9; ++k) {
        fields << QString::number(k);
        types.push_back(TFieldType::String);
        row.push_back(k == 5 ? QStringLiteral("￥") : QString::number(k));
    }
    TReportTable detail = Table(QStringLiteral("退货明细表"), fields, types, {row});
    // 明细号 has a Chinese caption like the columns that stay, so only this list can keep it off the
    // page.
    detail.hiddenFields = {QStringLiteral("明细号")};
    std::vector<TReportTable> tables{master, detail};
    const QStringList texts =
        LayoutReport(GenericReportTemplate(tables, QStringLiteral("退货表")), tables).PageTexts(0);
    // contains() compares whole texts, so each entry must match a complete cell: 退货单号 is listed
    // with its value, and "ID" in the list below would not match "ResID".
    for (const char *shown : {"退货单号：TH-1", "序号", "材料名称", "螺纹钢", "折扣", "金额", "99.99"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(shown))) << shown;
    for (const char *left : {"ResID", "R00077", "State", "stale", "明细号", "D-99", "RECNO：TH-1", "￥", "ID"})
        EXPECT_FALSE(texts.contains(QString::fromUtf8(left))) << left;
    for (int k = 2; k <= 9; ++k) // the boxes' digits ("1" is the line's 序号)
        EXPECT_FALSE(texts.contains(QString::number(k))) << k;

    // Here no caption is Chinese, so the rule that removed State and ResID above must not apply,
    // or the print would have no columns left.
    TReportTable query = Table(
        QStringLiteral("外挂"), {QStringLiteral("ID"), QStringLiteral("NAME"), QStringLiteral("QTY")},
        {TFieldType::Integer, TFieldType::String, TFieldType::String}, {{1, QStringLiteral("x"), QStringLiteral("3")}});
    std::vector<TReportTable> one{query};
    const QStringList queryTexts = LayoutReport(GenericReportTemplate(one, {}), one).PageTexts(0);
    EXPECT_TRUE(queryTexts.contains(QStringLiteral("NAME")));
    EXPECT_TRUE(queryTexts.contains(QStringLiteral("QTY")));
}

TEST(ReportLayoutTest, TallBandsStillProgress)
{
    // The page has 40 mm between its margins and the band needs 80, so it fits on no page. Each of
    // the three rows must still be placed on a page of its own, giving three pages; moving such a
    // band on to a new page until it fits would never end.
    auto t = Parse(QStringLiteral("<report><page width=\"100\" height=\"50\" margins=\"5 5 5 5\"/>"
                                  "<band kind=\"detail\" dataset=\"明细\" height=\"80\"><text x=\"0\" y=\"0\" w=\"50\" "
                                  "h=\"7\">[名称]</text></band></report>"));
    std::vector<TReportTable> tables{Lines(3)};
    EXPECT_EQ(LayoutReport(t, tables).PageCount(), 3);
}

} // namespace
