#pragma once
// "入库汇总": the stock-in and return-to-supplier documents of a project and the enabled projects below it. The
// page " 材料信息 " sums them per material, bought and owner-supplied apart (a return valued after its line's
// discount, the difference shown as 折扣差); a click on a material lists its document lines and sums them per
// supplier. The page " 其他费用 " sums the fees of the same documents per name, type and unit; a click on a fee
// lists the documents that carry it. A double click on a listed document opens it in its module. Only reads.
//
// A search needs a picked project (a typed name picks none). Every value is bound; the material name and category
// match by substring ("%" and "_" literal); the date range covers whole days.
#include "document/FigureRights.h"
#include "reports/queries/SumQueryHelpers.h"
#include "shell/WorkspaceModule.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform
namespace senvara::settlement {
class TPickedBox;
}

namespace senvara::queries {

// The conditions of a search.
struct TInLibSumInfo {
    QString SupplierName, Handled, ResName, ResType;
    QString RecKind; // "", "入库" or "退货"
    bool DateTicked = false;
    QDate BeginDate, EndDate;
};

// The statements, over the projects of the scope.
TSqlFilter InLibMaterialSql(const purchase::TProjectScope &scope, const TInLibSumInfo &info,
                            const platform::TSqlDialect &dialect);
TSqlFilter InLibLinesSql(const purchase::TProjectScope &scope, const QString &resId);
TSqlFilter InLibSupplierSql(const purchase::TProjectScope &scope, const QString &resId);
TSqlFilter InLibFeeSql(const purchase::TProjectScope &scope, const TInLibSumInfo &info);
TSqlFilter InLibFeeLinesSql(const purchase::TProjectScope &scope, const QString &feeName, const QString &kind,
                            const QString &unit);

// The columns of the material grid.
enum TInLibMaterialColumn : int {
    imResID,
    imSeq,
    imResNo,
    imName,
    imSpec,
    imUnt,
    imResType,
    imBrand,
    imQty,
    imJGQty,
    imQtyTotal,
    imPrice,
    imTotal,
    imTHQty,
    imTHJGQty,
    imTHQtyTotal,
    imTHPrice,
    imTHTotal,
    imZKTotal,
    imColumnCount
};
// The columns of the document list.
enum TInLibListColumn : int {
    ilSeq,
    ilProName,
    ilKind,
    ilDate,
    ilRecNo,
    ilOrgRecNo,
    ilName,
    ilQty,
    ilPrice,
    ilTotal,
    ilHandled,
    ilSupplier,
    ilRemark,
    ilRecID,
    ilProNo,
    ilColumnCount
};
// The columns of the supplier grid and of the fee grid.
enum TInLibSupplierColumn : int { isSeq, isName, isQty1, isPrice1, isTotal1, isQty2, isPrice2, isTotal2 };
enum TInLibFeeColumn : int { ifID, ifSeq, ifName, ifKind, ifUnt, ifQty, ifPrice, ifTotal, ifRemark, ifResID };

// The print of the material grid (the grid print reports' code).
inline constexpr int kInLibTotalPrintCode = 1271;

class TResInLibTotalForm : public shell::TModuleForm {
    Q_OBJECT
public:
    explicit TResInLibTotalForm(QWidget *parent = nullptr);
    ~TResInLibTotalForm() override;

    settlement::TPickedBox *Project() const { return m_project.get(); }
    QLineEdit *edtProNo = nullptr;
    QPushButton *btnProNo = nullptr;
    QLineEdit *edtSupplier = nullptr;
    QPushButton *btnSupplier = nullptr;
    QLineEdit *edtHandled = nullptr;
    QPushButton *btnHandled = nullptr;
    QDateEdit *dtpBeginDate = nullptr;
    QDateEdit *dtpEndDate = nullptr;
    QCheckBox *chkTime = nullptr;
    QLineEdit *edtResName = nullptr;
    QLineEdit *edtResType = nullptr;
    QComboBox *cbbRecKind = nullptr;
    QPushButton *btnSearch = nullptr;      // "查询"
    QPushButton *btnPrint = nullptr;       // "打印"
    QPushButton *btnExportExcel = nullptr; // "导出Excel"
    QTabWidget *InLibPgc = nullptr;        // " 材料信息 ", " 其他费用 "
    QTabWidget *pgcBottom = nullptr;       // " 供货单据列表 ", "供应商分组汇总"
    platform::TdxTreeList *tlRecDetail = nullptr;
    platform::TdxTreeList *tlOtherFee = nullptr;
    platform::TdxTreeList *tlRecList = nullptr;
    platform::TdxTreeList *tlSupplySum = nullptr;
    platform::TdxTreeListView *RecListView() const { return m_recListView; }

    TInLibSumInfo Conditions() const;
    // "查询": the summary of the page shown; false when it asked for a project instead.
    bool Search();
    // The click on a material: its document lines and its suppliers.
    void MaterialClicked();
    // The click on a fee: the documents that carry it.
    void FeeClicked();
    void OpenListDocument();
    void Print();
    void ExportExcel();

protected:
    // An empty project box takes the open project.
    void showEvent(QShowEvent *event) override;

private:
    bool Scope(purchase::TProjectScope &scope);
    void RunMaterials(const purchase::TProjectScope &scope, const TInLibSumInfo &info);
    void RunFees(const purchase::TProjectScope &scope, const TInLibSumInfo &info);
    void FillList(const TSqlFilter &sql, bool fees);

    std::unique_ptr<settlement::TPickedBox> m_project;
    platform::TdxTreeListView *m_recListView = nullptr;
    purchase::TProjectScope m_scope; // the projects of the last search: the clicks list within them
    TStreamedRows *m_stream = nullptr;
    document::TWithheldFigures m_figures;
};

} // namespace senvara::queries
