#pragma once
// Base of every report class. A report class gathers the data of one printed layout into named memory
// tables and hands them, with the path of its template, to its runner (TInstReport), which opens the preview
// and print window. The dataset names and field names a report class defines are the contract with the
// templates in the folder "Report".
//
// Calling order of every creator: construct with the target tables; set DbOp, Condition, OwnerForm (and
// SourceGrid for grid reports); Show, Print or ShowInTab; free the object.
#include "platform/data/DataSet.h"
#include "toolkit/SearchFilter.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace senvara::platform {
class TdxTreeList;
}
namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::reports {

class TInstReport;

// The target tables handed to a report class: element 0 the master, element 1 the detail.
using TDataSetArray = std::vector<platform::TDataSet *>;

// One dataset as the template sees it.
struct TRptDataRec {
    QString Name;
    platform::TDataSet *DataSet = nullptr;
    QStringList HiddenFields; // fields the layout without a template leaves out (hidden grid columns)
};
using TRptDataRecArray = std::vector<TRptDataRec>;

// Field type numbers of field lists.
enum TRptFieldType : int { rftString = 1, rftInteger = 3, rftFloat = 6, rftDateTime = 11, rftAutoInc = 14 };

// One line of a field list: "name=size" with its type number.
struct TRptFieldLine {
    QString Name;
    QString Size;
    int Type = rftString;
};

class TRptFieldList {
public:
    void Clear() { m_lines.clear(); }
    void Add(const QString &name, int size, int type) { m_lines.push_back({name, QString::number(size), type}); }
    void AddLine(const QString &name, const QString &size, int type) { m_lines.push_back({name, size, type}); }
    bool IsEmpty() const { return m_lines.empty(); }
    int Count() const { return int(m_lines.size()); }
    const std::vector<TRptFieldLine> &Lines() const { return m_lines; }
    QStringList Texts() const; // "name=size"

private:
    std::vector<TRptFieldLine> m_lines;
};

// What the creator of a report (the report data form) offers it and its preview.
class TRptOwner {
public:
    virtual ~TRptOwner() = default;
    // A master-data service of the shell (3: the material table); invalid when there is none.
    virtual QVariant GetBasicService(int number) = 0;
    // The database operation of the print log and the login name of the user who prints.
    virtual db::TIntfDbOp *ReportDbOp() = 0;
    virtual QString LoginName() = 0;
    // The name of the user who prints, as documents show it (操作员).
    virtual QString UserName() = 0;
    // The preview's "数据": shows the tables the preview was given (those of its own report, as printed).
    virtual void ShowReportData(const TRptDataRecArray &tables) = 0;
};

class TRptData {
public:
    explicit TRptData(const TDataSetArray &dataSets);
    virtual ~TRptData();
    TRptData(const TRptData &) = delete;
    TRptData &operator=(const TRptData &) = delete;

    // The report class's work: set TemplatePath, build and fill its tables, register them with AddDataSet;
    // true when the report can be shown.
    virtual bool PrepareData() { return false; }

    // Gives dataSet (MemTable when none) the structure in FieldList: unfiltered, closed and rebuilt, with no
    // rows. False when the field list is empty.
    bool BuildDataSet(const QString &keyField, platform::TDataSet *dataSet = nullptr);
    // Registers a copy of source under name (not trimmed); false for no source or a blank name. What
    // WithheldCaptions withhold is blanked in source itself first, so neither the table the report filled nor its
    // copy holds it; gridFields (the fields made of a grid's columns, whose withheld ones the grid left without
    // values) are left to the grid.
    bool AddDataSet(platform::TDataSet *source, const QString &name, const QStringList &gridFields = {});
    // The same for a table filled by a statement the program did not write (a site's report): the fields that are
    // figures of the document kinds the statement reads, as Rights withhold them, are blanked in source first
    // (WithholdStatementFigures).
    bool AddStatementDataSet(platform::TDataSet *source, const QString &name, const QString &statement);
    void ClearDataSets();

    bool Show();
    bool Print();
    bool ShowInTab(QWidget *sheet);

    QVariant GetBasicService(int number);

    db::TIntfDbOp *DbOp = nullptr;
    TRptFieldList FieldList;
    TRptDataRecArray ReportDataSets;
    std::unique_ptr<TInstReport> Report;
    std::unique_ptr<platform::TDataSet> MemTable;
    QString TemplatePath;
    std::vector<std::unique_ptr<platform::TDataSet>> OwnedTables;
    QString Condition;
    // The selection of the document and ledger prints as SQL of our own code with its values bound
    // ("INLIBNO=?", {number}); set by the creator, or read from Condition ("INLIBNO='...'") when empty.
    toolkit::TSqlFilter Filter;
    TRptOwner *OwnerForm = nullptr;
    platform::TdxTreeList *SourceGrid = nullptr;
    // The field of the first dataset that holds the number of each printed document: every print writes one
    // print-log row per row of that dataset. Empty: the report's prints are not logged.
    QString LogKeyField;
    // The report's name: the preview's caption and the heading of the layout used without a template.
    QString Title;
    // The captions of the columns the user's rights withhold from him ("单价", "金额"): the values of the fields
    // they name are left blank in every print (IsWithheldPrintField), whatever the template reads.
    QStringList WithheldCaptions;
    // The rights of the user the report runs for, by which the tables of statements the program did not write are
    // withheld (AddStatementDataSet); unset, they are withheld as from a user who holds every right that hides a
    // figure.
    std::optional<QString> Rights;
};

// The captions of the grid's columns that the user's rights withhold (TdxTreeListColumn::isWithheld).
QStringList WithheldColumnCaptions(const platform::TdxTreeList *grid);
// Whether a print field carries what the withheld captions hide: a field named by one of them (a band caption may
// stand before it). A print of one kind's figures withholds them by the bare captions "单价" and "金额": a withheld
// "单价" every price field of the print ("原单价", "总平均价", "PRICE"), a withheld "金额" every amount field
// ("材料金额", "盈亏金额"), the fees ("运杂费"), what is left unpaid ("未付款") and the amount boxes "1" to "9". A
// caption that names one of several kinds' figures ("入库单价" beside "计划单价") withholds only the fields it names.
bool IsWithheldPrintField(const QString &field, const QStringList &withheldCaptions);
// Blanks the withheld fields of every row of a print's dataset, but for the fields a grid decided (gridFields).
void WithholdPrintValues(platform::TDataSet &dataSet, const QStringList &withheldCaptions,
                         const QStringList &gridFields = {});

// Copies the structure and every row of source into target.
void CopyMemTable(platform::TDataSet &target, platform::TDataSet &source);

// Helpers of the report classes: a new row whose "ID" numbers itself (autoincrement); a text set into a
// string field cut to the field's size; a value as the text a string field of a report receives.
void AppendReportRow(platform::TDataSet &table);
void SetReportText(platform::TDataSet &table, const QString &field, const QString &value);
QString ReportText(const QVariant &value);

// The path of a template named in "$APPDIR\Report\RptTemplate.ini" (section "Rpt") under key, in the report
// folder; the report folder itself when the key is missing.
QString TemplatePathOfKey(const QString &key);
// A template file in the report folder.
QString TemplatePathOfFile(const QString &fileName);
QString ReportFolder();

} // namespace senvara::reports
