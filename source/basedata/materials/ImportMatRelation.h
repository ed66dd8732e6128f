#pragma once
// "导入供应记录": supply records read from a 12-column sheet, matched to library materials, suppliers and
// projects, and written as supply records entered by hand. TImportMatRelationMan holds the rules over the
// dialog's grid (it runs without the dialog); TImportMatRelationForm is the dialog.
#include "basedata/materials/MaterialPicker.h"
#include "platform/grid/TreeList.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>

class QAction;
class QToolBar;
class QVBoxLayout;

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::platform {
class TDataSet;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::materials {

struct TResRec;

enum TSupplyImportColumn {
    siID, // material
    siSeq,
    siResNo,
    siName,
    siSpec,
    siUnit,
    siBrand,
    siQuantity,
    siPrice,
    siAmount,
    siSupplier,
    siSupplierID,
    siDate,
    siProName,
    siProNo,
    siFlag, // "-1": a row to correct (painted red)
    siRemark,
    siPlace
};

inline QString RowToCorrect()
{
    return QStringLiteral("-1");
}

// What a save wrote.
struct TSupplyImportResult {
    int Written = 0;
    bool Saved = false;
};

class TImportMatRelationMan {
public:
    using TMaterialFinder = std::function<bool(const QString &resNo, const QString &name, const QString &spec,
                                               const QString &unit, TResRec &rec)>;

    explicit TImportMatRelationMan(db::TIntfDbOp *dbOp = nullptr) : m_dbOp(dbOp) {}
    void SetDbOp(db::TIntfDbOp *dbOp) { m_dbOp = dbOp; }
    void SetGrid(platform::TdxTreeList *grid);
    platform::TdxTreeList *Grid() const { return m_grid; }
    static void SetupGrid(platform::TdxTreeList &grid);

    // The sheet's fields "材料编号" ... "产地" (the 12 columns in sheet order, data from the second row); the
    // quantity and the price are numbers (width 0), so a cell there that holds none refuses its row.
    static QList<QPair<QString, int>> SheetFields();
    // Appends the sheet rows with a name (below the rows already there); a material the finder does not know
    // marks its row. The number of rows marked.
    int AddSheetRows(platform::TDataSet &rows, const TMaterialFinder &find);
    // The picked material for the focused row.
    void MaterialPicked(const TResRec &rec);
    // "匹配材料信息": by name and specification; "匹配供应商信息": by company name; "匹配工程信息": by
    // project name (projects in use). The number of rows still marked; -1 when the lookup could not run.
    int MatchMaterials();
    int MatchSuppliers();
    int MatchProjects();
    // Fills supplier (or project) identifier and name: mode 1 every row, 2 count rows from the focused one
    // down, otherwise the focused row.
    void FillSupplier(const QString &id, const QString &name, int mode, int count);
    void FillProject(const QString &proNo, const QString &name, int mode, int count);
    // The save checks; the message of the first that fails (rows marked), empty when the rows can be written.
    // A row without project only asks (askProject receives the question; false ends the save).
    QString CheckRows(const std::function<bool(const QString &question)> &askProject);
    // Every row as a supply record, in one transaction (all or nothing).
    TSupplyImportResult SaveRows();
    // Every quantity and price is a number (the editor's, or a text that reads as one): the rows that hold
    // another text are marked and named ("第2行“数量”的“abc”不是数字"); empty when every row reads.
    QString CheckNumbers();

private:
    void MaterialTextEdited(platform::TdxTreeListNode *row, int column);
    void Fill(int idColumn, int nameColumn, const QString &id, const QString &name, int mode, int count);
    int MarkBlank(int column);

    db::TIntfDbOp *m_dbOp = nullptr;
    QPointer<platform::TdxTreeList> m_grid;
};

class TImportMatRelationForm : public QDialog {
    Q_OBJECT
public:
    explicit TImportMatRelationForm(QWidget *parent = nullptr);
    ~TImportMatRelationForm() override;

    void SetDbOp(db::TIntfDbOp *dbOp) { m_man.SetDbOp(dbOp); }
    // The shared material browser, docked below the grid while the dialog is open (nullptr: none).
    void SetPicker(TMaterialPicker *picker);
    // Supplier and project pickers of the hub: true with the chosen identifier and name.
    std::function<bool(QString &id, QString &name)> PickSupplier;
    std::function<bool(QString &proNo, QString &name)> PickProject;
    TImportMatRelationMan &Man() { return m_man; }

    void LoadExcelClick();
    void SaveClick();

    QToolBar *tbTools = nullptr;
    QAction *btnDelRes = nullptr;
    QAction *btnLoadExcel = nullptr;
    QAction *btnLoadRes = nullptr;
    QAction *btnLoadSupplier = nullptr;
    QAction *btnLoadPro = nullptr;
    QAction *btnSaveData = nullptr;
    platform::TdxTreeListView *tlMatView = nullptr;
    platform::TdxTreeList *tlMat = nullptr;
    QWidget *pnlBottom = nullptr;

private:
    void PickInto(bool supplier);

    TImportMatRelationMan m_man;
    TBorrowedPicker m_picker;
};

} // namespace senvara::materials
