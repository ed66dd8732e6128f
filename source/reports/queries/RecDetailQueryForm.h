#pragma once
// "单据明细查询": the document lines of every kind (RecDetailSearch.h) that meet the conditions of the panel, one
// grid row per line with the sums of quantity and amount in the footer; sorting, printing, export, and the
// document of a row opened in its module by a double click. Other windows open it with their conditions
// (TDocumentMan::OpenRecDetailQueryTab), which are matched exactly.
//
// A search needs a condition: with none (no project, no date range, no text) it asks for one instead of listing
// every line of every project. A long result streams into the grid in parts with its progress shown, and
// "取消" stops it, keeping the rows shown so far.
#include "reports/queries/RecDetailSearch.h"
#include "shell/WorkspaceModule.h"

#include <QStringList>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace senvara::platform {
class TDataSet;
class TdxTreeList;
class TdxTreeListNode;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::queries {

class TRowStream;

// The grid's columns.
enum TRecDetailColumn : int {
    rcSeq,
    rcRecType,
    rcRecNo,
    rcOrgRecNo,
    rcRecName,
    rcResNo,
    rcResName,
    rcSpec,
    rcUnit,
    rcResType,
    rcBatchNo,
    rcQty,
    rcPrice,
    rcDiscount,
    rcTotal,
    rcBrand,
    rcLibNo,
    rcSupplier,
    rcMatStaff,
    rcDepartment,
    rcHandled,
    rcOpUser,
    rcDate,
    rcProName,
    rcRemark,
    rcTRemark,
    rcSite,
    rcLocation,
    rcColumnCount
};

// The print of the grid (the grid print reports' code).
inline constexpr int kRecDetailPrintCode = 128;

class TRecDetailQueryForm : public shell::TModuleForm {
    Q_OBJECT
public:
    explicit TRecDetailQueryForm(QWidget *parent = nullptr);
    ~TRecDetailQueryForm() override;

    // Each time its tab becomes the active tab: the batch column only for a user who holds its right.
    void ReloadModule() override;
    void SearchByConditions(const TSearchInfo &conditions) override;

    QLineEdit *edtProName = nullptr;
    QPushButton *btnGetProject = nullptr;
    QLineEdit *edtLibNo = nullptr;
    QPushButton *btnLibNo = nullptr;
    QDateEdit *dtpBeginDate = nullptr;
    QDateEdit *dtpEndDate = nullptr;
    QCheckBox *ckbDate = nullptr; // "时间过滤"
    QLineEdit *edtRecNo = nullptr;
    QLineEdit *edtRecName = nullptr;
    QComboBox *cbbRecType = nullptr; // "" and the kinds; an entry of several kinds when a caller names several
    QLineEdit *edtOrgRecNo = nullptr;
    QLineEdit *edtResNo = nullptr;
    QLineEdit *edtResName = nullptr;
    QLineEdit *edtResType = nullptr;
    QLineEdit *edtRemark = nullptr;
    QLineEdit *edtSupplier = nullptr;
    QPushButton *btnSupplier = nullptr;
    QLineEdit *edtHandled = nullptr;
    QPushButton *btnHandled = nullptr;
    QLineEdit *edtOpUser = nullptr;
    QPushButton *btnOpUser = nullptr;
    QCheckBox *ckbLike = nullptr; // "模糊查询"
    QLineEdit *edtSite = nullptr;
    QLineEdit *edtMatStaff = nullptr;
    QPushButton *btnMatStaff = nullptr;
    QLineEdit *edtDepartment = nullptr;
    QPushButton *btnDepartment = nullptr;
    QPushButton *btnSearch = nullptr;      // "查询"
    QPushButton *btnPrint = nullptr;       // "打印"
    QPushButton *btnExportExcel = nullptr; // "导出Excel"
    QProgressBar *pbRows = nullptr;        // the rows read of a long result
    QPushButton *btnCancel = nullptr;      // "取消" while a long result streams in
    platform::TdxTreeList *tlMatInfo = nullptr;
    platform::TdxTreeListView *View() const { return m_view; }

    // The projects the next search covers (the picked one with those below it, or a caller's list).
    QStringList ProjectNumbers() const { return m_proNos; }
    // The conditions the panel gives now.
    TSearchInfo Conditions() const;
    // "查询": the panel's conditions, matched as 模糊查询 says. False when it asked for a condition instead.
    bool Search();
    // Runs the search over the conditions into the grid; false when it was cancelled (or another search still runs).
    bool RunSearch(const TSearchInfo &conditions, bool fuzzy);
    // A result longer than this streams into the grid with its progress (and can be cancelled); the rows go in in
    // parts of `part` rows.
    void SetStreaming(int threshold, int part);
    // The double click: the document of the focused row in its module.
    void OpenListDocument();
    void Print();
    void ExportExcel();

signals:
    // Rows shown so far while a long result streams in.
    void RowsStreamed(int rows);

private:
    void PickProject();
    void PickDepot();
    void PickSupplier();
    void PickEmployee(QLineEdit *box);
    void PickDepartment();
    void DateTicked();
    void ShowKinds(const QStringList &kinds);
    bool AppendQueryRows(const TDetailKind &kind, platform::TDataSet &rows);
    void FillRow(const TDetailKind &kind, const platform::TDataSet &rows, platform::TdxTreeListNode *node);

    platform::TdxTreeListView *m_view = nullptr;
    QStringList m_proNos;
    bool m_subProjects = false;
    QString m_supplierId;
    QString m_resId;
    std::unique_ptr<TRowStream> m_stream; // the rows of a long result in parts, with progress and "取消"
    bool m_running = false;
};

} // namespace senvara::queries
