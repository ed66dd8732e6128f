// Reports rendered to PDF and read back: the text through pdftotext, the look through pdftoppm (PNG).
// SENVARA_REPORT_SHOTS=<folder> keeps the PNG pages there for a look.
#include "platform/report/ReportLayout.h"
#include "platform/report/ReportRender.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace senvara::platform;

namespace {

// Starts the program without a shell, waits for it to end and returns its standard output decoded
// as UTF-8. A failure is recorded with ADD_FAILURE, which does not stop the test, so the caller
// still gets whatever output there was and its own checks run on that.
QString Run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // waitForFinished also returns false when the program could not be started, so a missing tool
    // is reported here just like a run longer than 60 seconds.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        ADD_FAILURE() << program.toStdString()
                      << " failed (package poppler-utils): " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString PdfText(const QString &pdf)
{
    // "-" as the output name sends the text to standard output, where Run picks it up, and -layout
    // keeps words of one printed line together on one text line.
    return Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

// The first page as an image; kept under SENVARA_REPORT_SHOTS when set.
QImage PdfPage(const QString &pdf, const QString &shotName)
{
    // pdftoppm adds ".png" itself, and -singlefile keeps it from adding a page number, so the name
    // read back below is known beforehand. At 80 dpi a 210 x 297 mm page comes out at about 661 x
    // 935 pixels.
    const QString base = pdf + QStringLiteral("-page");
    Run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-f"), QStringLiteral("1"),
         QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, base});
    const QString png = base + QStringLiteral(".png");
    const QString shots = qEnvironmentVariable("SENVARA_REPORT_SHOTS");
    // The PNG lies beside the PDF in the test's temporary folder and goes away with it; this copy
    // is what remains to look at.
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        // QFile::copy does not overwrite, so without this removal the picture of an earlier run
        // would stay.
        QFile::remove(QDir(shots).filePath(shotName));
        QFile::copy(png, QDir(shots).filePath(shotName));
    }
    // A file that cannot be read gives a null image, which InkShare turns into 0.
    return QImage(png);
}

// Share of dark pixels: a page with text and rules is not blank.
double InkShare(const QImage &img)
{
    // A missing page counts as blank, so the callers' lower bound fails instead of the division
    // below running on zero pixels.
    if (img.isNull())
        return 0;
    qint64 dark = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128)
                ++dark;
    // The first factor is made a double before multiplying, which keeps the pixel count out of int
    // arithmetic.
    return double(dark) / (double(img.width()) * img.height());
}

// A stock-in document as the document print fills it.
std::vector<TReportTable> StockIn()
{
    // The master comes first and the detail second in the result. Within each table fields, types
    // and the cells of every row go by position, so a new column has to be added at the same place
    // in all three.
    TReportTable master;
    master.name = QStringLiteral("入库表");
    master.fields = {QStringLiteral("ID"),     QStringLiteral("入库单号"), QStringLiteral("原始单号"),
                     QStringLiteral("供应商"), QStringLiteral("入库日期"), QStringLiteral("制单员"),
                     QStringLiteral("经办人"), QStringLiteral("备注"),     QStringLiteral("工程名称"),
                     QStringLiteral("仓库名")};
    master.types = {TFieldType::Integer, TFieldType::String, TFieldType::String, TFieldType::String,
                    TFieldType::String,  TFieldType::String, TFieldType::String, TFieldType::String,
                    TFieldType::String,  TFieldType::String};
    master.rows = {{1, QStringLiteral("XM01RK20240105001"), QStringLiteral("GYS-889"),
                    QStringLiteral("华东建材有限公司"), QStringLiteral("2024-01-05"), QStringLiteral("张三"),
                    QStringLiteral("李四"), QStringLiteral("首批钢材"), QStringLiteral("滨江花园一期"),
                    QStringLiteral("一号仓库")}};
    TReportTable detail;
    detail.name = QStringLiteral("入库明细表");
    detail.fields = {QStringLiteral("ID"),       QStringLiteral("序号"), QStringLiteral("材料编号"),
                     QStringLiteral("材料名称"), QStringLiteral("规格"), QStringLiteral("单位"),
                     QStringLiteral("材料类别"), QStringLiteral("品牌"), QStringLiteral("仓库号"),
                     QStringLiteral("单价"),     QStringLiteral("数量"), QStringLiteral("金额")};
    detail.types = {TFieldType::Integer, TFieldType::String, TFieldType::String, TFieldType::String,
                    TFieldType::String,  TFieldType::String, TFieldType::String, TFieldType::String,
                    TFieldType::String,  TFieldType::Float,  TFieldType::Float,  TFieldType::Float};
    // Each amount is price times quantity: 4200 x 2.5 = 10500, 480 x 10 = 4800, 95.5 x 20 = 1910.
    // They add up to 17210, the total the tests look for in digits and in Chinese capitals, so a
    // changed row means changed expectations. The empty cells exercise blank columns.
    detail.rows = {
        {1, QStringLiteral("1"), QStringLiteral("GJ-012"), QStringLiteral("螺纹钢"), QStringLiteral("HRB400 Φ12"),
         QStringLiteral("吨"), QStringLiteral("钢材"), QStringLiteral("沙钢"), QString(), 4200.0, 2.5, 10500.0},
        {2, QStringLiteral("2"), QStringLiteral("SN-425"), QStringLiteral("普通硅酸盐水泥"), QStringLiteral("P.O 42.5"),
         QStringLiteral("吨"), QStringLiteral("水泥"), QStringLiteral("海螺"), QString(), 480.0, 10.0, 4800.0},
        {3, QStringLiteral("3"), QStringLiteral("SZ-001"), QStringLiteral("中砂"), QString(), QStringLiteral("方"),
         QStringLiteral("地材"), QString(), QString(), 95.5, 20.0, 1910.0},
    };
    return {master, detail};
}

QString TemplateFile(const QString &name)
{
    // The macro has to be a string literal, since it is joined to "/" at compile time.
    return QStringLiteral(SENVARA_REPORT_TEMPLATE_DIR "/") + name;
}

TEST(ReportPdfTest, StockInTemplateRendersItsTextInChinese)
{
    // Goes the whole way from the template file through layout and PDF to text and image. The
    // loaded template is copied into a shared pointer for LayoutReport.
    TReportTemplate t;
    QString error;
    ASSERT_TRUE(LoadReportTemplate(TemplateFile(QStringLiteral("入库表.xml")), t, &error)) << error.toStdString();
    const auto tables = StockIn();
    const TReportDocument doc = LayoutReport(std::make_shared<TReportTemplate>(t), tables);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("stockin.pdf"));
    ASSERT_TRUE(WriteReportPdf(doc, pdf, QStringLiteral("材料入库单"), &error)) << error.toStdString();
    const QString text = PdfText(pdf);
    // Labels are searched together with their values, so a field bound to the wrong column fails
    // as well as a missing one. The sum 17,210.00 and its capital form stand in no input row and
    // have to be worked out by the report.
    for (const char *expected :
         {"材料入库单", "入库单号：XM01RK20240105001", "供应商：华东建材有限公司", "工程名称：滨江花园一期",
          "仓库：一号仓库", "螺纹钢", "普通硅酸盐水泥", "HRB400 Φ12", "10,500.00", "17,210.00", "壹万柒仟贰佰壹拾元整",
          "备注：首批钢材", "制单：张三", "第1页 共1页"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    const QImage page = PdfPage(pdf, QStringLiteral("stockin-a4.png"));
    ASSERT_FALSE(page.isNull());
    EXPECT_LT(page.width(), page.height()); // portrait A4
    // On about 618,000 pixels of an A4 page this asks for some 1,850 dark ones: enough to tell
    // print from an empty page, without fixing the look.
    EXPECT_GT(InkShare(page), 0.003);
}

TEST(ReportPdfTest, GenericLayoutOfTheSameDocument)
{
    const auto tables = StockIn();
    // Here the template is built from the tables themselves, with no file read, so headings such
    // as 材料类别 come from the field names.
    const TReportDocument doc = LayoutReport(GenericReportTemplate(tables, QStringLiteral("入库表")), tables);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("generic.pdf"));
    QString error;
    ASSERT_TRUE(WriteReportPdf(doc, pdf, QStringLiteral("入库表"), &error)) << error.toStdString();
    const QString text = PdfText(pdf);
    for (const char *expected :
         {"入库表", "入库单号：XM01RK20240105001", "材料类别", "中砂", "合计", "17,210.00", "第1页 共1页"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_GT(InkShare(PdfPage(pdf, QStringLiteral("stockin-generic.png"))), 0.003);
}

TEST(ReportPdfTest, ThreePartFormIsLaidOnItsPaper)
{
    TReportTemplate t;
    QString error;
    ASSERT_TRUE(LoadReportTemplate(TemplateFile(QStringLiteral("入库表-三联.xml")), t, &error)) << error.toStdString();
    const auto tables = StockIn();
    const TReportDocument doc = LayoutReport(std::make_shared<TReportTemplate>(t), tables);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("three.pdf"));
    ASSERT_TRUE(WriteReportPdf(doc, pdf, QStringLiteral("材料入库单"), &error)) << error.toStdString();
    const QString text = PdfText(pdf);
    // The total in capitals depends on all detail rows, so this one text shows that the rows were
    // read and summed.
    EXPECT_TRUE(text.contains(QStringLiteral("壹万柒仟贰佰壹拾元整"))) << text.toStdString();
    const QImage page = PdfPage(pdf, QStringLiteral("stockin-three-part.png"));
    // At 80 dpi that is about 759 x 441 pixels; a form that fell back to portrait A4 would fail
    // here.
    EXPECT_GT(page.width(), page.height()); // 241 x 140 mm
}

TEST(ReportPdfTest, ShippedTemplatesAllLoad)
{
    QDir folder(QStringLiteral(SENVARA_REPORT_TEMPLATE_DIR));
    const QStringList files = folder.entryList({QStringLiteral("*.xml")}, QDir::Files);
    // Without a lower bound an empty or wrong folder would pass, as the loop below would have
    // nothing to check.
    EXPECT_GE(files.size(), 5);
    for (const QString &f : files) {
        TReportTemplate t;
        QString error;
        // EXPECT rather than ASSERT, so that one broken template does not hide the others.
        EXPECT_TRUE(LoadReportTemplate(folder.filePath(f), t, &error))
            << f.toStdString() << ": " << error.toStdString();
    }
}

} // namespace
