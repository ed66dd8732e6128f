#pragma once
// "材料监控设置": the quantity monitor docked in its tab, a thin form over TResQtyMonitorMan. A project (the open
// one at first, another through the project picker; typing in its box forgets it), the material criteria, and the
// grid of watched materials in four bands: the material with its budgeted quantity, the four warning values, the
// four ratios to the budget (red above their warning) and the countermeasure and remark. Materials come from the
// library window (材料指引) or the project's budget plans (预算材料); 删除 removes at once, 保存 stores the rest.
// Any edit of a cell and any material added marks the form as editing: closing the tab then asks.
#include "basedata/materials/MaterialTypes.h"
#include "shell/WorkspaceModule.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::purchase {

class TResQtyMonitorMan;

class TResQtyMonitorForm : public shell::TModuleForm {
    Q_OBJECT
public:
    explicit TResQtyMonitorForm(QWidget *parent = nullptr);
    ~TResQtyMonitorForm() override;

    void SetWorkspace(shell::TDocumentMan *workspace) override;
    void ReloadModule() override;
    bool CanCloseModule() override;
    TResQtyMonitorMan *Man() const { return m_man; }
    bool Editing() const { return m_editing; }
    QString ProNo() const { return m_proNo; }

    QToolBar *tbTools = nullptr;
    QAction *btnResDirect = nullptr; // 材料指引
    QAction *btnBudgetRes = nullptr; // 预算材料
    QAction *btnDelete = nullptr;    // 删除
    QAction *btnSave = nullptr;      // 保存
    QLineEdit *edtProName = nullptr;
    QPushButton *btnProName = nullptr;
    QLineEdit *edtResName = nullptr;
    QLineEdit *edtResType = nullptr;
    QLineEdit *edtResNo = nullptr;
    QPushButton *btnSearch = nullptr; // 查询
    QPushButton *btnExport = nullptr; // 导出Excel
    platform::TdxTreeListView *tlResView = nullptr;
    platform::TdxTreeList *tlRes = nullptr;

    // The commands.
    void LoadRows();
    void AddMaterials(const materials::TResRecArray &materials);
    void DeleteRows();
    void SaveRows();
    void PickProject();
    void ShowMaterialLibrary();
    void ShowBudgetMaterials();

private:
    void BuildGrid();

    TResQtyMonitorMan *m_man = nullptr;
    QString m_proNo;
    bool m_editing = false;
};

} // namespace senvara::purchase
