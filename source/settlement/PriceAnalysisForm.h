#pragma once
// "材料单价查询分析" (tab "单价分析查询"): the criteria panel, "查询" into the page "入库价格信息", "打印" (report
// 127, "单价分析表") and "导出Excel". The reading and grouping are PriceAnalysis.h's; the form collects the criteria.
// Its prices are the stock-ins' (and their returns'): the rights that withhold a stock-in's price withhold them, each
// time the window is shown.
#include "document/FigureRights.h"
#include "settlement/PriceAnalysis.h"
#include "settlement/SettlementQuery.h"
#include "shell/WorkspaceModule.h"

class QCheckBox;
class QLabel;
class QTabWidget;
class QToolButton;

namespace senvara::settlement {

class TCategoryPopup;

class TPriceAnalysisForm : public shell::TModuleForm {
    Q_OBJECT
public:
    explicit TPriceAnalysisForm(QWidget *parent = nullptr);

    // The criteria of the panel as they stand (the chosen project, supplier and category; the user's name).
    TPriceSearchRec SearchRec() const;

    void btnGetProjectClick();
    void btnSupplierClick();
    void btnSearchClick();
    void btnPrintClick();
    void btnExportExcelClick();

    QLineEdit *edtProName = nullptr;
    QPushButton *btnGetProject = nullptr;
    QLineEdit *edtResName = nullptr;
    QLineEdit *edtResType = nullptr;
    QToolButton *btnResType = nullptr; // opens the category tree
    QLineEdit *edtResNo = nullptr;
    QCheckBox *ckbDate = nullptr;
    QDateEdit *dtpBegin = nullptr;
    QDateEdit *dtpEnd = nullptr;
    QLineEdit *edtSupplierName = nullptr;
    QPushButton *btnSupplier = nullptr;
    QCheckBox *ckbBySupplier = nullptr;    // "区分供应商"
    QCheckBox *ckbByProject = nullptr;     // "区分项目"
    QPushButton *btnSearch = nullptr;      // "查询"
    QPushButton *btnPrint = nullptr;       // "打印"
    QPushButton *btnExportExcel = nullptr; // "导出Excel"
    QTabWidget *pgcResult = nullptr;       // the page "入库价格信息"
    platform::TdxTreeList *tlPrice1 = nullptr;
    platform::TdxTreeListView *PriceView() const { return m_view; }
    QWidget *pnlResIndex = nullptr; // the drop-down of the category tree
    platform::TdxTreeList *tlResIndex = nullptr;
    platform::TdxTreeListView *ResIndexView() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void DateBoxToggled(bool on);
    void ApplyFigureRights();

    platform::TdxTreeListView *m_view = nullptr;
    TCategoryPopup *m_types = nullptr;
    QLabel *m_lblBegin = nullptr;
    QLabel *m_lblEnd = nullptr;
    // what the pickers chose; an edit of the field forgets it
    TPickedBox *m_project = nullptr;
    TPickedBox *m_supplier = nullptr;
    QString m_categoryId;
    document::TWithheldFigures m_figures;
};

} // namespace senvara::settlement
