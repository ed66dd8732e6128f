// The shipped templates against the prints that use them: a template may read only the datasets and fields
// that every print of its key sends (reports/PrintFields.h), and every print of the stock modules has a
// template to print on.
#include "platform/core/IniFile.h"
#include "platform/report/ReportTemplate.h"
#include "reports/PrintFields.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::reports;

namespace {

// The shipped folder itself, fixed when the tests are built, not a copy in a temporary directory.
QString TemplateDir()
{
    return QStringLiteral(SENVARA_REPORT_TEMPLATE_DIR);
}

// key -> file of the template map.
QHash<QString, QString> TemplateMap()
{
    QHash<QString, QString> map;
    const TIniFile ini(QDir(TemplateDir()).filePath(QStringLiteral("RptTemplate.ini")));
    // Each key of the Rpt section maps to a file name relative to the template folder. The hash
    // has no fixed order, so failures may be listed differently from run to run.
    for (const QString &key : ini.ReadSection(QStringLiteral("Rpt")))
        map.insert(key, ini.ReadString(QStringLiteral("Rpt"), key));
    return map;
}

// The dataset a band's unqualified names are read from, as the layout resolves them.
QString DefaultDataSet(const TReportTemplate &t, const TReportFieldRef &ref)
{
    const TReportBand *master = t.Band(TBandKind::Master);
    const TReportBand *detail = t.Band(TBandKind::Detail);
    const QString detailSet = detail ? detail->dataSet : QString();
    // The main dataset is the master band's, or the detail band's when there is no master or it
    // names none.
    const QString mainSet = master && !master->dataSet.isEmpty() ? master->dataSet : detailSet;
    // With master 入库表 and detail 入库明细表, an unqualified name in a page footer reads 入库表, while one
    // in a column header reads 入库明细表. Master and detail bands have no fallback, whereas footers,
    // group bands and the summary use their own dataset first. This must stay in step with the
    // layout, or the check judges names against the wrong table.
    switch (ref.band) {
    case TBandKind::Master:
    case TBandKind::Detail: return ref.bandDataSet;
    case TBandKind::ColumnHeader: return detailSet;
    case TBandKind::DetailFooter:
    case TBandKind::GroupHeader:
    case TBandKind::GroupFooter: return ref.bandDataSet.isEmpty() ? detailSet : ref.bandDataSet;
    case TBandKind::Summary: return ref.bandDataSet.isEmpty() ? mainSet : ref.bandDataSet;
    default: return mainSet;
    }
}

// What is wrong with the template for this print ("" when nothing).
QStringList Problems(const TReportTemplate &t, const TPrintSource &s)
{
    // Collects every mismatch instead of stopping at the first, so one run shows all that a
    // template needs. Dataset names must match exactly; field names may differ in case.
    QStringList problems;
    const QHash<QString, QStringList> fields = {{s.masterName, s.master}, {s.detailName, s.detail}};
    // Bands are checked apart from the fields, because a band with plain text only has no field
    // reference that would reveal a wrong dataset.
    for (const TReportBand &band : t.bands)
        if (!band.dataSet.isEmpty() && !fields.contains(band.dataSet))
            problems << QStringLiteral("dataset %1").arg(band.dataSet);
    for (const TReportFieldRef &ref : ReportFieldRefs(t)) {
        // Page numbers come from the layout, not from a dataset. Only the unqualified form is
        // passed over; a qualified name such as [入库表.page] is checked like other fields.
        if (ref.qualifier.isEmpty() && (ref.name.compare(QLatin1String("page"), Qt::CaseInsensitive) == 0 ||
                                        ref.name.compare(QLatin1String("pages"), Qt::CaseInsensitive) == 0))
            continue;
        const QString set = ref.qualifier.isEmpty() ? DefaultDataSet(t, ref) : ref.qualifier;
        if (!fields.contains(set)) {
            // Without a known dataset there is no field list to search, so the reference is
            // reported once and left.
            problems << QStringLiteral("[%1] in no dataset of the print").arg(ref.name);
            continue;
        }
        bool found = false;
        for (const QString &f : fields.value(set))
            found = found || f.compare(ref.name, Qt::CaseInsensitive) == 0;
        if (!found)
            problems << QStringLiteral("[%1.%2]").arg(set, ref.name);
    }
    // A name used in several places is reported once. The first occurrence keeps its place, so the
    // joined text can be compared as a whole.
    problems.removeDuplicates();
    return problems;
}

TEST(ShippedTemplatesTest, ReadOnlyWhatEveryPrintOfTheirKeySends)
{
    const QHash<QString, QString> map = TemplateMap();
    // An empty map would let the loop below pass without checking a single template.
    ASSERT_FALSE(map.isEmpty());
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        TReportTemplate t;
        QString error;
        // A template that can't be loaded ends the whole test, so keys after it go unchecked until
        // it loads.
        ASSERT_TRUE(LoadReportTemplate(QDir(TemplateDir()).filePath(it.value()), t, &error))
            << it.key().toStdString() << ": " << error.toStdString();
        const QList<TPrintSource> sources = PrintSourcesOfKey(it.key());
        EXPECT_FALSE(sources.isEmpty()) << "no print uses the template " << it.key().toStdString();
        // Each print of the key is checked by itself: a field sent by one of two prints still
        // fails for the other.
        for (const TPrintSource &s : sources) {
            const QStringList problems = Problems(t, s);
            EXPECT_TRUE(problems.isEmpty())
                << it.value().toStdString() << " printed by " << s.caller.toStdString() << " (" << s.code
                << "): " << problems.join(QStringLiteral(", ")).toStdString();
        }
    }
}

TEST(ShippedTemplatesTest, EveryPrintOfTheStockModulesHasItsTemplate)
{
    const QHash<QString, QString> map = TemplateMap();
    for (const TPrintSource &s : PrintSources()) {
        const QString file = map.value(s.templateKey);
        EXPECT_FALSE(file.isEmpty()) << s.caller.toStdString() << " (" << s.code << "): no template for the key "
                                     << s.templateKey.toStdString();
        // A key without a file has already failed above. Looking further would test the folder
        // path itself and add a second, misleading failure.
        if (!file.isEmpty()) {
            EXPECT_TRUE(QFileInfo(QDir(TemplateDir()).filePath(file)).isFile()) << file.toStdString();
        }
    }
    // and no file lies in the folder that the map does not name
    const QStringList files = QDir(TemplateDir()).entryList({QStringLiteral("*.xml")}, QDir::Files);
    // Only .xml files are listed, so the map's own ini file is not taken for an unused template.
    for (const QString &f : files)
        EXPECT_TRUE(map.values().contains(f)) << f.toStdString() << " is named by no key";
}

// The check itself catches what it is there for: a field a print does not send, a field read from the wrong
// dataset, a dataset no print has.
TEST(ShippedTemplatesTest, TheCheckFindsWrongNames)
{
    // 制单员 is sent by the master only, so reading it unqualified in a detail footer is wrong, while
    // [入库表.制单员] in the same band is right.
    TPrintSource s;
    s.masterName = QStringLiteral("入库表");
    s.detailName = QStringLiteral("入库明细表");
    s.master = {QStringLiteral("ID"), QStringLiteral("入库单号"), QStringLiteral("制单员")};
    s.detail = {QStringLiteral("ID"), QStringLiteral("材料编号"), QStringLiteral("金额")};
    const struct {
        const char *xml;
        const char *problem; // "" when the template is right
    } cases[] = {
        {R"(<band kind="master" dataset="入库表" height="5"><text>[入库单号] [制单员]</text></band>)", ""},
        {R"(<band kind="master" dataset="入库表" height="5"><text>[制单人]</text></band>)", "[入库表.制单人]"},
        {R"(<band kind="detail" dataset="入库明细表" height="5"><text>[编号]</text></band>)", "[入库明细表.编号]"},
        {R"(<band kind="detailFooter" dataset="入库明细表" height="5"><text>[sum(金额)] [入库表.制单员]</text></band>)",
         ""},
        {R"(<band kind="detailFooter" dataset="入库明细表" height="5"><text>[制单员]</text></band>)",
         "[入库明细表.制单员]"},
        {R"(<band kind="pageFooter" height="5"><text>第[page]页 [入库表.入库单号]</text></band>)", ""},
        {R"(<band kind="detail" dataset="明细表" height="5"><text>x</text></band>)", "dataset 明细表"},
        {R"(<band kind="master" dataset="入库表" height="5"><text visible="仓库.x=1">x</text></band>)",
         "[x] in no dataset of the print"},
    };
    // Each band is wrapped into a report of its own, so no other band supplies a default dataset;
    // that is why the page footer case qualifies its field.
    for (const auto &c : cases) {
        TReportTemplate t;
        QString error;
        const QByteArray xml = QByteArray("<report version=\"1\">") + c.xml + "</report>";
        ASSERT_TRUE(ParseReportTemplate(xml, t, &error)) << c.xml << error.toStdString();
        // Compares the whole joined text, so an extra problem fails as well as a missing one. For
        // the second case, 制单人 is read from 入库表, is not among its three fields, and gives
        // [入库表.制单人].
        EXPECT_EQ(Problems(t, s).join(QStringLiteral(", ")), QString::fromUtf8(c.problem)) << c.xml;
    }
}

} // namespace
