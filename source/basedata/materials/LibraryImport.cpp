// The material library's Excel import and export (part of TLibraryMan).
#include "DB/Engine/IntfDbOp.h"
#include "basedata/materials/LibraryMan.h"
#include "platform/core/AppDir.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "platform/sheet/Workbook.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/ImportExcelDlg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTextStream>

using namespace senvara::db;
using namespace senvara::platform;

namespace senvara::materials {

namespace {} // namespace

// A missing column reads as an empty text, the same as a blank cell, so a sheet without an
// optional column still imports. The trim matters to RunImport, which takes a name of spaces alone
// as blank.
QString SheetText(const TDataSet &rows, const QString &field)
{
    const int i = rows.FindField(field);
    return i < 0 ? QString() : rows.Fields(i).AsString().trimmed();
}

double SheetNumber(const TDataSet &rows, const QString &field)
{
    const int i = rows.FindField(field);
    if (i < 0 || rows.Fields(i).IsNull())
        return 0;
    if (rows.Fields(i).DataType() == TFieldType::Float)
        return rows.Fields(i).AsFloat();
    bool ok = false;
    const double v = rows.Fields(i).AsString().trimmed().toDouble(&ok);
    return ok ? v : 0;
}

// The field names must match those of ImportColumns. The sheet's category column is not read here:
// a material is filed under the category that ImportMaterialRows is given.
TSheetMaterial TSheetMaterial::Read(const TDataSet &rows)
{
    TSheetMaterial m;
    m.ResNo = SheetText(rows, QStringLiteral("材料编号"));
    m.Name = SheetText(rows, QStringLiteral("材料名称"));
    m.Spec = SheetText(rows, QStringLiteral("材料规格"));
    m.Unit = SheetText(rows, QStringLiteral("材料单位"));
    m.Remark = SheetText(rows, QStringLiteral("材料备注"));
    m.Price = SheetNumber(rows, QStringLiteral("材料参考价"));
    return m;
}

// Copies what the sheet alone decides. The number is left out because it may have to be generated;
// ImportMaterialRows sets it together with the category, the position and the type.
void TSheetMaterial::CopyTo(TResource &material) const
{
    material.Name = Name;
    material.Spec = Spec;
    material.Unt = Unit;
    material.Price = Price;
    material.Remark = Remark;
}

QString TSheetMaterial::DuplicateLine() const
{
    // The qualifier is needed: inside this member the bare name would find the member itself,
    // which takes no arguments, and not the free function.
    return materials::DuplicateLine(ResNo, Name, Spec, Unit);
}

// Runs importRow for each row that has a name, all in one change: a single Failed row undoes the
// rows before it and an empty result comes back. Duplicates and blank names are only counted and
// do not stop the run. After a failure RunChange may have replaced the tables, so batchTable must
// not be used past that point.
TImportResult TLibraryMan::RunImport(TDataSet &rows, const QString &nameField, TIoTable *batchTable,
                                     const std::function<TRowOutcome(const TDataSet &, QString &)> &importRow)
{
    TImportResult result;
    QStringList duplicates;
    const bool ok = RunChange([&] {
        if (batchTable)
            batchTable->SetBatchFlag(true);
        for (rows.First(); !rows.Eof(); rows.Next()) {
            // Blank rows are dropped before importRow sees them, so the callbacks can count on a
            // name and their own row counters skip such rows.
            if (SheetText(rows, nameField).isEmpty()) {
                ++result.Blank;
                continue;
            }
            QString duplicate;
            switch (importRow(rows, duplicate)) {
            case TRowOutcome::Imported: ++result.Imported; break;
            case TRowOutcome::Duplicate: duplicates << duplicate; break;
            case TRowOutcome::Failed: return false;
            }
        }
        if (batchTable)
            batchTable->SetBatchFlag(false);
        return true;
    });
    if (!ok) // the tables were read again: nothing of the run stays
        return {};
    // Set even when no row was imported: ImportResultText uses it to tell a run of nothing but
    // duplicates from a failed one.
    result.Written = true;
    result.Duplicates = int(duplicates.size());
    // Written after the change has ended, so a file that cannot be created costs the user the list
    // but not the imported rows.
    if (!duplicates.isEmpty())
        result.DuplicatesFile = WriteDuplicatesFile(duplicates);
    return result;
}

// Empty parts keep their separators, so the parts stay in place: number A1, name Cable, no
// specification and unit m give "A1  /  Cable  /    /  m".
QString DuplicateLine(const QString &resNo, const QString &name, const QString &spec, const QString &unit)
{
    const QString sep = QStringLiteral("  /  ");
    return resNo + sep + name + sep + spec + sep + unit;
}

// Keeps the list of the latest run with duplicates only, as the file is truncated each time.
// Returns an empty path when the file cannot be opened; the result message then shows the count
// without a path.
QString WriteDuplicatesFile(const QStringList &lines)
{
    const QString path = QDir(AppDir()).filePath(QStringLiteral("重复材料.txt"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return {};
    // Declared after the file and so destroyed before it: the stream flushes its buffer while the
    // file is still open.
    QTextStream out(&f);
    for (const QString &line : lines)
        out << line << '\n';
    return path;
}

// Builds an empty data set from pairs of name and width, lets the dialog fill it and hands it over
// to the caller. A width of 0 marks a number field. Cancelling gives a set without rows, not null,
// so callers test RecordCount.
std::unique_ptr<TDataSet> AskSheetRows(const QList<QPair<QString, int>> &fields, const QString &caption)
{
    auto ds = std::make_unique<TDataSet>();
    QList<int> columns;
    for (const auto &f : fields) {
        // The size before the append is the next index, so the list becomes 0, 1, 2 and so on:
        // field n is paired with sheet column n.
        columns << int(columns.size());
        if (f.second == 0) // a number: a cell that holds none refuses its row, named by row and column
            ds->AddField(f.first, TFieldType::Float);
        else
            ds->AddField(f.first, TFieldType::String, f.second);
    }
    ds->CreateDataSet();
    toolkit::TImportExcelForm form(ds.get(), QApplication::activeWindow());
    form.setWindowTitle(caption);
    form.Prepare(1, columns, {});
    // A first row whose titles name the fields is left out by the dialog. Other titles cannot be told from a
    // material: the user says whether the sheet's first row holds titles or is the first material, before the
    // rows are read (titles are no numbers).
    form.SetAskTitleRow(true);
    RunModal(form);
    // Rows the dialog may already have put into the set are dropped unless the user confirmed.
    if (form.Result() != 1)
        ds->EmptyDataSet();
    return ds;
}

// Gives names 500 characters, remarks 200 and the other texts 50. The price gets 0, which
// AskSheetRows turns into a Float field.
QList<QPair<QString, int>> MaterialSheetFields(const QStringList &columns)
{
    QList<QPair<QString, int>> fields;
    for (const QString &name : columns)
        fields << qMakePair(name, name == QStringLiteral("材料名称")     ? 500
                                  : name == QStringLiteral("材料备注")   ? 200
                                  : name == QStringLiteral("材料参考价") ? 0
                                                                         : 50);
    return fields;
}

// The order is the column order expected in the sheet, because AskSheetRows pairs fields with
// columns by position. Moving or removing an entry shifts what the later columns are read as.
QStringList TLibraryMan::ImportColumns() const
{
    return {QStringLiteral("材料编号"), QStringLiteral("材料类别"), QStringLiteral("材料名称"),
            QStringLiteral("材料规格"), QStringLiteral("材料单位"), QStringLiteral("材料参考价"),
            QStringLiteral("材料备注")};
}

TImportResult TLibraryMan::ImportMaterials()
{
    if (!MayRun(QStringLiteral("410")))
        return {};
    TdxTreeListNode *node = m_tree ? m_tree->focusedNode() : nullptr;
    TResIndex *c = IndexOf(node);
    // The test for c also covers a missing node, since IndexOf gives null for one, so node can be
    // used after it. Materials go into leaf categories only.
    if (!GetResourceTable() || !c || node->hasChildren()) {
        HintBox(QStringLiteral("请选中材料索引末级节点再导入材料!"));
        return {};
    }
    // The focused category need not be the current one, as LocateIndex moves the focus without
    // changing these fields. They are set here because ReloadResourceTable picks the list to show
    // by m_curIndexId.
    m_curIndexId = c->ID;
    m_curIndexName = c->NodeName;
    auto rows = AskSheetRows(MaterialSheetFields(ImportColumns()), QStringLiteral("导入材料到当前节点下"));
    if (!rows || rows->RecordCount() == 0)
        return {};
    const TImportResult result = ImportMaterialRows(*rows, c->ID);
    LoadIndexMaterials(c->ID);
    HintBox(ImportResultText(result, QStringLiteral("材料")));
    if (result.Imported > 0)
        WriteLog(QString(), QStringLiteral("导入Excel"));
    return result;
}

// Files each new material under indexId and refuses one whose name, specification and unit are
// already in the library, in whichever category. The number plays no part in that test.
TImportResult TLibraryMan::ImportMaterialRows(TDataSet &rows, const QString &indexId)
{
    TResourceTable *table = GetResourceTable();
    TResIndexTable *categories = GetResIndexTable();
    auto *c = categories ? qobject_cast<TResIndex *>(categories->FindByID(indexId)) : nullptr;
    if (!table || !c)
        return {};
    // Name, specification and unit of every material, and the numbers taken: read from the database inside the
    // import's transaction (at its first row, after the library's names are held), so that what another
    // workstation stored since this window read its table counts as there.
    TStoredMaterials stored;
    bool read = false;
    int seq = 0;
    QString lastAuto;
    return RunImport(rows, QStringLiteral("材料名称"), table, [&](const TDataSet &row, QString &duplicate) {
        if (!read) {
            stored = ReadStoredMaterials();
            // A category without stored top-level materials is absent from Seq and yields 0, so
            // its first imported material gets position 1.
            seq = stored.Seq.value(indexId);
            read = true;
        }
        // References, not copies: what one row adds below has to be seen by the rows after it.
        QSet<QString> &keys = stored.Keys, &numbers = stored.Numbers;
        const TSheetMaterial sheet = TSheetMaterial::Read(row);
        if (keys.contains(MaterialKey(sheet.Name, sheet.Spec, sheet.Unit))) {
            duplicate = sheet.DuplicateLine();
            return TRowOutcome::Duplicate;
        }
        QString number = sheet.ResNo;
        if (number.isEmpty()) {
            // NewResNo queries the database, so it is asked for the first unnumbered row only;
            // later ones count on from the last generated number. With "A-9" given last and "A-10"
            // taken, the next is "A-11".
            number = lastAuto.isEmpty() ? NewResNo(indexId) : IncrementResNo(lastAuto);
            for (int tries = 0; tries < 100000 && numbers.contains(number); ++tries)
                number = IncrementResNo(number);
            lastAuto = number;
        }
        TResource *m = NewMaterial();
        if (!m)
            return TRowOutcome::Failed;
        sheet.CopyTo(*m);
        m->ResIndexID = indexId;
        m->ResNo = number;
        m->Seq = ++seq;
        m->ResType = c->NodeName;
        if (!m->Save())
            return TRowOutcome::Failed;
        // Entered once the save has succeeded, so the same material further down the sheet counts
        // as a duplicate.
        keys.insert(MaterialKey(sheet.Name, sheet.Spec, sheet.Unit));
        numbers.insert(number);
        return TRowOutcome::Imported;
    });
}

TImportResult TLibraryMan::ImportIndexes()
{
    if (!m_tree || !GetResIndexTable())
        return {};
    auto rows = AskSheetRows({{QStringLiteral("类别编号"), 50}, {QStringLiteral("类别名称"), 500}},
                             QStringLiteral("导入材料类别"));
    if (!rows || rows->RecordCount() == 0)
        return {};
    const TImportResult result = ImportIndexRows(*rows);
    LoadIndexTree();
    HintBox(ImportResultText(result, QStringLiteral("材料类别")));
    if (result.Imported > 0)
        WriteLog(QString(), QStringLiteral("导入材料类别Excel"));
    return result;
}

// Puts each imported category at the top level, after the existing ones. A category is a duplicate
// by its number; equal names are allowed.
TImportResult TLibraryMan::ImportIndexRows(TDataSet &rows)
{
    TResIndexTable *table = GetResIndexTable();
    if (!table)
        return {};
    QSet<QString> numbers;
    int topSeq = 0;
    // Numbers are collected from all levels because they must differ across the whole tree,
    // whereas the position is the highest among the top categories only.
    for (TIoObject *o = table->FirstRecord(true); o; o = table->NextRecord(true))
        if (auto *c = qobject_cast<TResIndex *>(o)) {
            numbers.insert(c->NodeID.trimmed());
            if (c->ParentID == QStringLiteral("-1"))
                topSeq = std::max(topSeq, c->Seq);
        }
    int counter = 0;
    return RunImport(rows, QStringLiteral("类别名称"), table, [&](const TDataSet &row, QString &duplicate) {
        const QString name = SheetText(row, QStringLiteral("类别名称"));
        QString number = SheetText(row, QStringLiteral("类别编号"));
        ++counter;
        // A missing number is proposed from the row's place among the named rows, duplicates
        // included. For the third such row that is "0003"; if "0003" and "0004" are taken, the
        // loop arrives at "0005".
        if (number.isEmpty()) {
            number = PadPosition(counter, 4);
            for (int n = counter + 1; numbers.contains(number) && n < counter + 100000; ++n)
                number = PadPosition(n, 4);
        } else if (numbers.contains(number)) {
            duplicate = number + QStringLiteral("  /  ") + name;
            return TRowOutcome::Duplicate;
        }
        auto *c = qobject_cast<TResIndex *>(table->NewRecord(NewObjectID()));
        if (!c)
            return TRowOutcome::Failed;
        c->SetObjState(osNew);
        c->ParentID = QStringLiteral("-1");
        c->NodeID = number;
        c->NodeName = name;
        c->Seq = ++topSeq;
        if (!c->Save())
            return TRowOutcome::Failed;
        numbers.insert(number);
        return TRowOutcome::Imported;
    });
}

// Builds one line per fact: the rows imported, then the duplicates and the nameless rows if there
// were any. The file path is appended after arg() has run, so a percent sign in it is not taken
// for a placeholder.
QString TLibraryMan::ImportResultText(const TImportResult &result, const QString &what)
{
    if (!result.Written)
        return QStringLiteral("导入失败，没有导入任何%1！").arg(what);
    QStringList lines;
    if (result.Imported > 0)
        lines << QStringLiteral("导入成功，共导入%1条%2。").arg(result.Imported).arg(what);
    else
        lines << QStringLiteral("没有导入任何%1！").arg(what);
    if (result.Duplicates > 0)
        lines << QStringLiteral("导入中出现重复材料，%1条未导入：").arg(result.Duplicates) + result.DuplicatesFile;
    if (result.Blank > 0)
        lines << QStringLiteral("%1行没有名称，未导入。").arg(result.Blank);
    return lines.join(u'\n');
}

// Exports the grid and not the table, so the output follows the list on screen, such as a search
// result. Only a successful export is logged.
bool TLibraryMan::ExportMaterials()
{
    if (!MayRun(QStringLiteral("411")))
        return false;
    if (!m_grid)
        return false;
    const bool ok = toolkit::ExportGridToExcel(m_grid);
    if (ok)
        WriteLog(QString(), QStringLiteral("导出Excel"));
    return ok;
}

} // namespace senvara::materials
