#include "platform/report/ReportLayout.h"

#include "platform/report/ReportFunctions.h"

#include <gtest/gtest.h>

using namespace senvara::platform;

namespace {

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
    for (int i = 0; i < count; ++i)
        t.rows.push_back({i + 1, key, QStringLiteral("材料%1").arg(i + 1 + offset), 1.0, 2.5});
    return t;
}

TEST(ReportTemplateTest, ForeignOrBrokenTemplatesAreRefusedWithAReason)
{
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
    EXPECT_DOUBLE_EQ(t->page.width, 297);
    EXPECT_DOUBLE_EQ(t->page.height, 210);
    EXPECT_DOUBLE_EQ(t->page.marginTop, 1);
    EXPECT_DOUBLE_EQ(t->page.marginLeft, 4);
    const TReportBand *band = t->Band(TBandKind::Detail);
    ASSERT_TRUE(band);
    EXPECT_EQ(band->rowsPerPage, 5);
    EXPECT_TRUE(band->padRows);
    ASSERT_EQ(band->items.size(), 2u);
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
    ASSERT_GT(doc.PageCount(), 50);
    int rows = 0;
    for (int p = 0; p < doc.PageCount(); ++p) {
        const QStringList texts = doc.PageTexts(p);
        EXPECT_TRUE(texts.contains(QStringLiteral("名称"))) << "page " << p + 1;
        EXPECT_TRUE(texts.contains(QStringLiteral("数量"))) << "page " << p + 1;
        EXPECT_TRUE(texts.contains(QStringLiteral("第%1页 共%2页").arg(p + 1).arg(doc.PageCount())))
            << "page " << p + 1;
        for (const QString &t : texts)
            if (t.startsWith(QStringLiteral("材料")))
                ++rows;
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
    TReportTable detail = Lines(3, QStringLiteral("K1"));
    for (auto &row : Lines(2, QStringLiteral("K2"), 3).rows)
        detail.rows.push_back(row);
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
    ASSERT_EQ(doc.PageCount(), 2);
    EXPECT_EQ(doc.PageTexts(0),
              (QStringList{QStringLiteral("单号：RK-1"), QStringLiteral("名称"), QStringLiteral("材料1"),
                           QStringLiteral("材料2"), QStringLiteral("材料3"), QStringLiteral("3行 7.5")}));
    EXPECT_EQ(doc.PageTexts(1),
              (QStringList{QStringLiteral("单号：RK-2"), QStringLiteral("名称"), QStringLiteral("材料4"),
                           QStringLiteral("材料5"), QStringLiteral("2行 5"), QStringLiteral("总计12.5")}));
}

// Carbon forms: a fixed number of lines a part, the last part filled with empty ruled lines; an overprint
// leaves out the pre-printed labels and rules and keeps the data.
TEST(ReportLayoutTest, ThreePartFormsPadTheirLinesAndOverprintOnlyTheData)
{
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

    TOverprintScope overprint;
    const TReportDocument over = LayoutReport(t, tables);
    EXPECT_FALSE(over.PageTexts(0).contains(QStringLiteral("材料入库单")));
    EXPECT_FALSE(over.PageTexts(0).contains(QStringLiteral("名称")));
    EXPECT_TRUE(over.PageTexts(0).contains(QStringLiteral("材料1")));
    for (const auto &op : over.pages[0].ops) {
        if (op.item->textInOverprint) {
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
    std::vector<TReportTable> tables{master, Lines(0)};
    const TReportDocument doc = LayoutReport(GenericReportTemplate(tables, {}), tables);
    ASSERT_EQ(doc.PageCount(), 1);
    const QStringList texts = doc.PageTexts(0);
    EXPECT_TRUE(texts.contains(QStringLiteral("表头")));
    EXPECT_TRUE(texts.contains(QStringLiteral("单号：RK-7")));
    EXPECT_TRUE(texts.contains(QStringLiteral("名称")));
    EXPECT_TRUE(texts.contains(QStringLiteral("第1页 共1页")));

    std::vector<TReportTable> none;
    EXPECT_EQ(LayoutReport(GenericReportTemplate(none, QStringLiteral("空")), none).PageCount(), 1);
}

TEST(ReportLayoutTest, TallBandsStillProgress)
{
    auto t = Parse(QStringLiteral("<report><page width=\"100\" height=\"50\" margins=\"5 5 5 5\"/>"
                                  "<band kind=\"detail\" dataset=\"明细\" height=\"80\"><text x=\"0\" y=\"0\" w=\"50\" "
                                  "h=\"7\">[名称]</text></band></report>"));
    std::vector<TReportTable> tables{Lines(3)};
    EXPECT_EQ(LayoutReport(t, tables).PageCount(), 3);
}

} // namespace
