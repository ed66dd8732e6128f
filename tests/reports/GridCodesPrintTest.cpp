// Every report code of the grid prints, printed to PDF and read back: the header's values and the lines reach the
// paper on the code's template (or, for a code without one, on the generic layout), and no internal column (a
// record identifier, a Latin-named helper column) does. The names a code sends are those its window declares
// (reports/PrintFields.h); a code whose window is not built yet (finance, leasing, sales) gets a document header
// and a line grid of the usual kind.
#include "ReportsTestSupport.h"
#include "platform/core/IniFile.h"
#include "platform/grid/TreeList.h"
#include "platform/report/ReportTemplate.h"
#include "reports/PrintFields.h"
#include "reports/RptGridReports.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>

using namespace reportstest;

namespace {

bool HasCjk(const QString &s)
{
    for (const QChar c : s)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    return false;
}

// A column the windows keep hidden: a record identifier or a helper named in Latin letters only.
bool Internal(const QString &field)
{
    return !HasCjk(field) || field.endsWith(QLatin1String("ID"), Qt::CaseInsensitive);
}

bool Figure(const QString &field)
{
    for (const char *part : {"数量", "单价", "额", "合价", "价"})
        if (field.contains(QString::fromUtf8(part)))
            return true;
    return false;
}

bool AmountBox(const QString &field)
{
    return field.size() == 1 && field.at(0) >= QLatin1Char('1') && field.at(0) <= QLatin1Char('9');
}

// The names the code's print sends: the first print that declares the code, or a document's usual ones.
TPrintSource SourceOf(const TGridReportCode &code)
{
    for (const TPrintSource &s : PrintSources())
        if (s.code == code.code)
            return s;
    TPrintSource s;
    s.code = code.code;
    s.masterName = QString::fromUtf8(code.masterName);
    s.detailName = QString::fromUtf8(code.detailName);
    s.master = QStringList{QStringLiteral("ID"), QStringLiteral("单号"), QStringLiteral("工程名称"),
                           QStringLiteral("日期"), QStringLiteral("经办人")} +
               WorkspacePrintVariables();
    s.detail = {QStringLiteral("ID"),   QStringLiteral("明细ID"), QStringLiteral("ResID"),   QStringLiteral("序号"),
                QStringLiteral("材料编号"), QStringLiteral("材料名称"), QStringLiteral("规格"), QStringLiteral("单位"),
                QStringLiteral("数量"), QStringLiteral("单价"),   QStringLiteral("金额"),    QStringLiteral("备注")};
    return s;
}

QString PdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).remove(QRegularExpression(QStringLiteral("\\s")));
}

// The fields of the dataset that the template shows as they are (not only inside a sum).
QSet<QString> ShownFields(const TReportTemplate &t, const QString &dataSet, const QStringList &fields)
{
    QSet<QString> shown;
    for (const TReportFieldRef &ref : ReportFieldRefs(t)) {
        const QString set = ref.qualifier.isEmpty() ? ref.bandDataSet : ref.qualifier;
        if (ref.inAggregate || set != dataSet)
            continue;
        for (const QString &f : fields)
            if (f.compare(ref.name, Qt::CaseInsensitive) == 0)
                shown.insert(f);
    }
    return shown;
}

class GridCodesPrintTest : public ReportsDbTest {};

TEST_P(GridCodesPrintTest, EveryCodePrintsItsHeaderAndLinesAndNoInternalColumn)
{
    PrintToFiles printer;
    PreviewCatcher catcher([](TReportPreviewForm &preview) { EXPECT_TRUE(preview.Print(false)); });
    const TIniFile map(app.Report(QStringLiteral("RptTemplate.ini")));
    QSet<QString> printedFiles;
    int printedCodes = 0;
    for (const TGridReportCode &code : GridReportCodes()) {
        if (code.kind == TGridReportKind::PurchaseOrder)
            continue; // its lines come from the database: below
        SCOPED_TRACE(code.code);
        const TPrintSource source = SourceOf(code);
        // the header: every master name with a value of its own
        QStringList header;
        QHash<QString, QString> masterValues;
        for (int k = 1; k < source.master.size(); ++k) {
            const QString value = QStringLiteral("H%1x%2").arg(code.code).arg(k);
            masterValues.insert(source.master[k], value);
            header << source.master[k] + QLatin1Char('=') + value;
        }
        // two lines; internal columns hidden as the windows keep them, with values that must stay off the paper
        TdxTreeList grid;
        QHash<QString, QStringList> lineValues; // shown text columns -> their two values
        QList<QVariantList> rows(2);
        for (const QString &field : source.detail) {
            if (field == QLatin1String("ID") || AmountBox(field))
                continue;
            const bool figure = Figure(field) && !Internal(field);
            auto *column = grid.addColumn(field, figure ? TdxColumnKind::Currency : TdxColumnKind::Text);
            const int k = grid.columnCount();
            for (int r = 0; r < 2; ++r) {
                if (Internal(field))
                    rows[r] << QStringLiteral("INTERNAL%1").arg(r);
                else if (figure)
                    rows[r] << QVariant(10.0 * (r + 1) + k);
                else
                    rows[r] << QStringLiteral("L%1r%2c%3").arg(code.code).arg(r).arg(k);
            }
            if (Internal(field))
                column->setVisible(false);
            else if (!figure)
                lineValues.insert(field, {rows[0].last().toString(), rows[1].last().toString()});
        }
        for (const QVariantList &values : rows)
            grid.add()->setValues(values);

        const int before = catcher.Shown().size();
        ASSERT_TRUE(form.RunReportByCode(code.code, header.join(QLatin1Char('\\')), &grid, false));
        ASSERT_EQ(catcher.Shown().size(), before + 1);
        const ShownReport &shown = catcher.Last();
        QStringList files = printer.Files();
        files.erase(std::remove_if(files.begin(), files.end(), [&](const QString &f) { return printedFiles.contains(f); }),
                    files.end());
        ASSERT_EQ(files.size(), 1);
        printedFiles.insert(files.first());
        const QString text = PdfText(files.first());
        ASSERT_FALSE(text.isEmpty());
        ++printedCodes;
        // with SENVARA_PRINT_SHOTS=<folder> each code's paper is kept there to be looked at
        if (const QString folder = qEnvironmentVariable("SENVARA_PRINT_SHOTS"); !folder.isEmpty())
            QFile::copy(files.first(), QDir(folder).filePath(QStringLiteral("code-%1.pdf").arg(code.code)));

        // the code's template when the map (or the code's own file name) names one that is shipped
        const QString fileName = code.kind == TGridReportKind::FixedFile
                                     ? QString::fromUtf8(code.templateName) + QStringLiteral(".xml")
                                     : map.ReadString(QStringLiteral("Rpt"), QString::fromUtf8(code.templateName));
        const bool shipped = !fileName.isEmpty() && QFileInfo::exists(app.Report(fileName));
        EXPECT_EQ(shown.generic, !shipped);
        EXPECT_EQ(shown.tables[0].name, source.masterName);
        EXPECT_EQ(shown.tables[1].name, source.detailName);
        QSet<QString> masterShown, detailShown;
        bool lines = true; // the paper lists the lines (an advance payment's has none)
        if (shipped) {
            TReportTemplate t;
            ASSERT_TRUE(LoadReportTemplate(app.Report(fileName), t));
            masterShown = ShownFields(t, source.masterName, masterValues.keys());
            detailShown = ShownFields(t, source.detailName, lineValues.keys());
            const TReportBand *detail = t.Band(TBandKind::Detail);
            lines = detail && detail->dataSet == source.detailName;
        } else {
            // the generic layout shows every header item and every shown column
            for (auto it = masterValues.cbegin(); it != masterValues.cend(); ++it)
                masterShown.insert(it.key());
            for (auto it = lineValues.cbegin(); it != lineValues.cend(); ++it)
                detailShown.insert(it.key());
        }
        EXPECT_FALSE(masterShown.isEmpty()) << "no header value on the paper";
        EXPECT_EQ(detailShown.isEmpty(), !lines) << "line texts on the paper";
        for (const QString &f : masterShown)
            EXPECT_TRUE(text.contains(masterValues.value(f))) << f.toStdString() << "\n" << text.toStdString();
        for (const QString &f : detailShown)
            for (const QString &v : lineValues.value(f))
                EXPECT_TRUE(text.contains(v)) << f.toStdString() << " " << v.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("INTERNAL"))) << text.toStdString();
    }
    EXPECT_EQ(printedCodes, int(GridReportCodes().size()) - 1);
    EXPECT_TRUE(msgs->OfKind(TMessageKind::Error).isEmpty());
}

// The purchase order layout prints on its template: the plan's header and its lines with the project's budget,
// tender and other plans' quantities, under the names the table of print names declares.
TEST_P(GridCodesPrintTest, ThePurchaseOrderPrintsOnItsTemplate)
{
    CreatePurchaseOrderTables();
    PrintToFiles printer;
    PreviewCatcher catcher([](TReportPreviewForm &preview) { EXPECT_TRUE(preview.Print(false)); });
    ASSERT_TRUE(form.RunReportByCode(
        2121, QStringLiteral("采购单号=CG'1\\原始单号=\\采购单名称=三月钢材\\工程编号=X\\工程名称=一号楼"), nullptr,
        false));
    ASSERT_EQ(catcher.Shown().size(), 1);
    EXPECT_EQ(catcher.Last().templateFile, app.Report(QStringLiteral("采购定单.xml")));
    QStringList detail = catcher.Last().tables[1].fields;
    for (QString &f : detail)
        f = f.toUpper();
    EXPECT_EQ(detail, PurchaseOrderDetailFields());
    ASSERT_EQ(printer.Files().size(), 1);
    const QString text = PdfText(printer.Files().first());
    // 钢筋Φ12: 10 @ 2, tender 5, budget 8, other plans 3; 水泥: 4 @ 5; the total 40 in capitals
    for (const char *s : {"一号楼", "CG'1", "三月钢材", "钢筋Φ12", "水泥", "20.00", "肆拾元整", "40.00"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("M1"))); // the material's record
}

INSTANTIATE_TEST_SUITE_P(Backends, GridCodesPrintTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
