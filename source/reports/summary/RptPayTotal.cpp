/*
 * Builds the payment statistics table from stock-in documents, splitting purchases and payments by
 * whether a document is dated before the period or in it. PrepareData creates the table, asks the
 * subclass's BuildRows for finished rows in memory and writes them out, working out the debts as
 * it goes. Both versions of BuildRows take their documents from ReadDocuments and sum them with
 * Add: one walks the material categories and reaches each document through its materials, the
 * other groups by supplier and project. The flags WithProject and MergeProjects are set in
 * constructors, so they stand before PrepareData runs.
 */
#include "reports/summary/RptPayTotal.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/data/DataSet.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <functional>

namespace senvara::rptsum {

using platform::TDataSet;
using namespace senvara::reports;

namespace {

// Besides being the caption, this value in a row's indexId marks the total row for PrepareData,
// which then writes no amounts.
const QString kTotal = QStringLiteral("合计");
const QString kMore = QStringLiteral("...");

QString Text(const TDataSet &rows, const char *field)
{
    return rows.FieldByName(QString::fromLatin1(field)).AsString().trimmed();
}

// Appends a name to a list of names ("," between them) unless the list holds it already.
void AppendName(QString &list, const QString &name)
{
    // An empty name also counts as contained, so it adds neither text nor a comma.
    if (list.contains(name))
        return;
    if (!list.isEmpty())
        list += QLatin1Char(',');
    list += name;
}

// The same for a list that stops with "..." once it is longer than 99 characters.
void AppendLimited(QString &list, const QString &name)
{
    // The length is tested before a name is added, so names are not cut: a list of 95 characters
    // still takes one of 20 whole, and the next call adds the dots, once.
    if (list.size() > 99) {
        if (!list.contains(kMore))
            list += kMore;
        return;
    }
    AppendName(list, name);
}

// The bought documents' condition: scope, owner-supplied left out, nothing after the end of the period.
const QString kBoughtDocuments =
    QStringLiteral("WHERE COALESCE(A.PARTYAMAT,0)=0 AND A.PRONO IN (SELECT PRONO FROM SCOPE) AND A.INLIBDATE<?");

} // namespace

TRptPayTotalBase::TRptPayTotalBase(const TDataSetArray &dataSets)
    : TRptSupplierBase(dataSets), DataTable(std::make_unique<TDataSet>())
{}

QList<TRptPayTotalBase::TDocument> TRptPayTotalBase::ReadDocuments(const TScope &scope, bool byProject)
{
    // The left joins keep a document whose supplier or project has no record, with empty names.
    // DJLX is 1 for a date before the start of the period and 2 otherwise.
    const QString sql =
        scope.With +
        QStringLiteral("SELECT A.INLIBNO, A.INLIBNAME, A.SUPPLIERSID, B.COMPANYNAME, A.PRONO, C.NAME AS PRONAME, "
                       "CASE WHEN A.INLIBDATE<? THEN 1 ELSE 2 END AS DJLX, ") +
        SignedPaid() + QStringLiteral(" AS PAIDMONEY, ") + SignedTotal() +
        QStringLiteral(" AS TOTALMONEY FROM tbInLib A LEFT JOIN tbSuppliers B ON B.ID=A.SUPPLIERSID "
                       "LEFT JOIN tbProjectInfo C ON C.PRONO=A.PRONO ") +
        kBoughtDocuments + QStringLiteral(" ORDER BY ") +
        (byProject ? QStringLiteral("COALESCE(C.NAME,''), ") : QString()) +
        QStringLiteral("COALESCE(A.SUPPLIERSID,''), A.INLIBDATE, A.INLIBNO");
    // The parameters must follow the question marks in the text: the scope's own come first, then
    // the period start in the CASE, then the period end in kBoughtDocuments.
    std::unique_ptr<TDataSet> rows = OpenRows(sql, scope.Params + QVariantList{PeriodStart(), PeriodEnd()});
    QList<TDocument> documents;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        TDocument d;
        d.no = Text(*rows, "INLIBNO");
        d.name = Text(*rows, "INLIBNAME");
        d.supplierId = Text(*rows, "SUPPLIERSID");
        d.supplierName = Text(*rows, "COMPANYNAME");
        d.proNo = Text(*rows, "PRONO");
        d.proName = Text(*rows, "PRONAME");
        d.before = rows->FieldByName(QStringLiteral("DJLX")).AsInteger() == 1;
        d.bought = rows->FieldByName(QStringLiteral("TOTALMONEY")).AsFloat();
        d.paid = rows->FieldByName(QStringLiteral("PAIDMONEY")).AsFloat();
        documents << d;
    }
    return documents;
}

void TRptPayTotalBase::Add(TAmounts &amounts, const TDocument &document)
{
    (document.before ? amounts.zsqBought : amounts.bqBought) += document.bought;
    (document.before ? amounts.zsqPaid : amounts.bqPaid) += document.paid;
}

bool TRptPayTotalBase::PrepareData()
{
    TemplatePath = TemplatePathOfFile(TemplateFile);
    // "条件" and "数据" go to the template also when nothing could be read
    const auto registerDataSets = [this] {
        AddDataSet(CondTable.get(), QStringLiteral("条件"));
        AddDataSet(DataTable.get(), QStringLiteral("数据"));
    };
    // TRptPayTotal::BuildRows uses SearchInfo without a test of its own, so a null one must not
    // get past this point.
    if (!DbOp || !SearchInfo) {
        registerDataSets();
        return false;
    }
    FillConditionData();
    FieldList.Clear();
    FieldList.Add(QStringLiteral("ID"), 0, rftAutoInc);
    const std::pair<const char *, int> texts[] = {{"序号", 50},        {"供货单位ID", 100}, {"供货单位", 50},
                                                  {"材料名称串", 500}, {"单据名称串", 500}, {"直属类别名", 50},
                                                  {"类别名", 50},      {"类别排序", 200},   {"类别ID", 16},
                                                  {"IndexID", 16},     {"类型", 50}};
    for (const auto &[name, size] : texts)
        FieldList.Add(QString::fromUtf8(name), size, rftString);
    if (WithProject)
        FieldList.Add(QStringLiteral("工程名称"), 100, rftString);
    for (const char *amount : {"ZSQ购入", "ZSQ付款", "ZSQ欠款", "BQ购入", "BQ付款", "BQ欠款"})
        FieldList.Add(QString::fromUtf8(amount), 0, rftFloat);
    FieldList.Add(QStringLiteral("备注"), 200, rftString);
    BuildDataSet(QStringLiteral("ID"), DataTable.get());
    DataTable->CreateDataSet();

    const TScope scope = ProjectScopeOf();
    // An empty scope is no failure: the table goes out with its columns and no rows, and the
    // result is still true.
    if (!scope.Empty) {
        const auto set = [&](const char *field, const QString &value) {
            SetReportText(*DataTable, QString::fromUtf8(field), value);
        };
        for (const TRow &row : BuildRows(scope)) {
            AppendReportRow(*DataTable);
            set("供货单位ID", row.supplierId);
            set("供货单位", row.supplierName);
            set("材料名称串", row.materials);
            set("单据名称串", row.documents);
            set("直属类别名", row.directCategory);
            set("类别名", row.category);
            set("类别排序", row.sortKey);
            set("类别ID", row.categoryId);
            set("IndexID", row.indexId);
            set("类型", row.type);
            if (WithProject)
                set("工程名称", row.project);
            // the total row carries no amounts
            if (row.indexId != kTotal) {
                // Debts are worked out here and not stored in TAmounts: 1000 bought and 600 paid
                // before the period give ZSQ欠款 400. BQ欠款 covers the period alone and carries
                // nothing over.
                const TAmounts &a = row.amounts;
                const std::pair<const char *, double> amounts[] = {
                    {"ZSQ购入", a.zsqBought}, {"ZSQ付款", a.zsqPaid}, {"ZSQ欠款", a.zsqBought - a.zsqPaid},
                    {"BQ购入", a.bqBought},   {"BQ付款", a.bqPaid},   {"BQ欠款", a.bqBought - a.bqPaid}};
                for (const auto &[name, value] : amounts)
                    DataTable->SetValue(QString::fromUtf8(name), value);
            }
            DataTable->Post();
        }
    }
    registerDataSets();
    return true;
}

// ---- TRptPayTotal: grouped by material category ----

QList<TRptPayTotalBase::TRow> TRptPayTotal::BuildRows(const TScope &scope)
{
    // one row per document and material, with the material's category
    struct TMaterial {
        QString inLibNo, supplierId, name, nodeName;
    };
    QHash<QString, QList<TMaterial>> byCategory;
    {
        // The GROUP BY without any sum folds repeated lines of a material in a document into one
        // row. The inner joins drop documents without lines or whose materials have no category,
        // so these do not reach the amounts.
        const QString sql =
            scope.With +
            QStringLiteral("SELECT A.INLIBNO, A.SUPPLIERSID, B.RESID, R.NAME, R.RESINDEXID, I.NODENAME "
                           "FROM tbInLib A JOIN tbInLibDetail B ON B.INLIBNO=A.INLIBNO "
                           "JOIN tbResource R ON R.ID=B.RESID JOIN tbResIndex I ON I.ID=R.RESINDEXID ") +
            kBoughtDocuments +
            QStringLiteral(" GROUP BY A.INLIBNO, A.SUPPLIERSID, B.RESID, R.NAME, R.SPEC, R.RESINDEXID, "
                           "I.NODENAME ORDER BY COALESCE(I.NODENAME,''), COALESCE(R.NAME,''), "
                           "COALESCE(R.SPEC,''), A.INLIBNO, B.RESID");
        std::unique_ptr<TDataSet> rows = OpenRows(sql, scope.Params + QVariantList{PeriodEnd()});
        for (rows->First(); !rows->Eof(); rows->Next())
            byCategory[Text(*rows, "RESINDEXID")] << TMaterial{Text(*rows, "INLIBNO"), Text(*rows, "SUPPLIERSID"),
                                                               Text(*rows, "NAME"), Text(*rows, "NODENAME")};
    }
    // Looked up by number for the money, which belongs to the whole document; if a number comes
    // twice, the first stands.
    QHash<QString, TDocument> documents;
    for (const TDocument &d : ReadDocuments(scope, false))
        if (!documents.contains(d.no))
            documents.insert(d.no, d);

    QList<TRow> rows;
    // Holds positions in rows, not pointers, because rows grows and may move its elements.
    QHash<QString, int> rowOfSupplier;
    // Numbers of documents whose money is already in a row; a document with five materials turns
    // up five times below but must be added once.
    QSet<QString> counted;
    bool totalRow = false;
    const QString onlyGroup = SearchInfo->ResType.trimmed();

    // The returned reference holds only until the next row is appended, so it is used within one
    // pass of the material loop.
    const auto supplierRow = [&](const QString &supplierId, const QString &supplierName) -> TRow & {
        auto it = rowOfSupplier.find(supplierId);
        if (it == rowOfSupplier.end()) {
            TRow row;
            row.supplierId = supplierId;
            row.supplierName = supplierName;
            rows << row;
            it = rowOfSupplier.insert(supplierId, int(rows.size()) - 1);
        }
        return rows[*it];
    };

    // the categories depth first, each category's materials under its group (none above the chosen level)
    WalkCategories(SearchInfo->TypeLevel, [&](const TCategoryVisit &c) {
        if (c.Grouped) {
            // The total row is added at the first grouped category, ahead of the suppliers, even
            // if the filter then shows nothing; without a grouped category there are no rows at
            // all.
            if (!totalRow) {
                TRow total;
                total.supplierName = total.materials = total.documents = total.directCategory = total.category =
                    total.categoryId = total.indexId = total.type = kTotal;
                rows << total;
                totalRow = true;
            }
            // With a chosen group the others are skipped before counting, so a document is counted
            // in full as soon as one of its materials lies in that group.
            if (onlyGroup.isEmpty() || onlyGroup == c.GroupName) {
                for (const TMaterial &m : byCategory.value(c.Id)) {
                    TRow *row = nullptr;
                    const auto doc = documents.constFind(m.inLibNo);
                    // The first material met brings in the document's full amounts and creates the
                    // supplier's row if needed; the document's further materials take the branch
                    // below, which only finds an existing row.
                    if (!counted.contains(m.inLibNo) && doc != documents.cend()) {
                        counted.insert(m.inLibNo);
                        row = &supplierRow(doc->supplierId, doc->supplierName);
                        Add(row->amounts, *doc);
                        AppendName(row->documents, doc->name);
                    } else if (rowOfSupplier.contains(m.supplierId)) {
                        row = &rows[rowOfSupplier.value(m.supplierId)];
                    }
                    if (!row)
                        continue;
                    if (row->materials.size() > 99) {
                        if (!row->materials.contains(kMore))
                            row->materials += kMore;
                    } else if (m.supplierId == row->supplierId) {
                        AppendName(row->materials, m.name);
                    }
                    // There is one row per supplier and each material overwrites these fields, so
                    // the row ends with the category and sort key of the last material visited.
                    row->directCategory = m.nodeName;
                    row->sortKey = c.GroupName + QLatin1Char('1') + m.nodeName + m.name;
                    row->category = c.GroupName;
                    row->categoryId = c.GroupId;
                    row->type = QStringLiteral("材料");
                }
            }
        }
    });

    // by the sort key, descending (the total row, whose key is empty, last)
    std::stable_sort(rows.begin(), rows.end(), [](const TRow &a, const TRow &b) {
        // Ties, such as keys differing only in case, keep the order in which the rows were made.
        // The positions in rowOfSupplier no longer hold after the sort.
        return a.sortKey.compare(b.sortKey, Qt::CaseInsensitive) > 0;
    });
    return rows;
}

// ---- TRptPayTotal1 / TRptPayTotal1Ex: per supplier and project, or per supplier ----

TRptPayTotal1::TRptPayTotal1(const TDataSetArray &dataSets) : TRptPayTotalBase(dataSets)
{
    WithProject = true;
}

TRptPayTotal1Ex::TRptPayTotal1Ex(const TDataSetArray &dataSets) : TRptPayTotal1(dataSets)
{
    MergeProjects = true;
}

QList<TRptPayTotalBase::TRow> TRptPayTotal1::BuildRows(const TScope &scope)
{
    QString projects;
    if (MergeProjects) {
        std::unique_ptr<TDataSet> names = OpenRows(
            scope.With + QStringLiteral("SELECT NAME FROM tbProjectInfo WHERE PRONO IN (SELECT PRONO FROM SCOPE) "
                                        "ORDER BY PRONO"),
            scope.Params);
        QStringList list;
        for (names->First(); !names->Eof(); names->Next())
            list << Text(*names, "NAME");
        // The names stand in the order of the project numbers; projects named A and B give "A/B"
        // on every row.
        projects = list.join(QLatin1Char('/'));
    }
    QList<TRow> rows;
    QHash<std::pair<QString, QString>, int> rowOf;
    for (const TDocument &d : ReadDocuments(scope, true)) {
        // Merging leaves the second half of the key empty, so a supplier's projects meet in one
        // row. Otherwise the project's name, not its number, separates the rows, and projects of
        // the same name share one.
        const std::pair<QString, QString> key{d.supplierId, MergeProjects ? QString() : d.proName};
        auto it = rowOf.find(key);
        if (it == rowOf.end()) {
            TRow row;
            row.supplierId = d.supplierId;
            row.supplierName = d.supplierName;
            row.project = MergeProjects ? projects : d.proName;
            rows << row;
            // Rows keep the order of first appearance, which follows the sorting done in
            // ReadDocuments.
            it = rowOf.insert(key, int(rows.size()) - 1);
        }
        TRow &row = rows[*it];
        Add(row.amounts, d);
        AppendLimited(row.documents, d.name);
    }
    return rows;
}

} // namespace senvara::rptsum
