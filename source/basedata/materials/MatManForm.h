#pragma once
// "材料管理": the material library's window (categories, materials, and below the list the pages of the supply
// pane, the user materials of the focused material and its further units) over TMatMan.
#include "basedata/materials/LibraryForm.h"
#include "basedata/materials/MaterialTypes.h"
#include "basedata/materials/UserResManForm.h"

#include <QPointer>

class QTabWidget;

namespace senvara::materials {

class TMatMan;
class TResource;

class TMatManForm : public TLibraryForm {
    Q_OBJECT
public:
    explicit TMatManForm(QWidget *parent = nullptr);
    ~TMatManForm() override;

    void SetMatMan(TMatMan *man);
    TMatMan *MatMan() const { return m_matMan; }
    // The pick callback of a document that shows the window (none from the menu): a double-click on a material,
    // or on a user material of the page "子材料列表", hands it over.
    void SetOnSelectMaterials(std::function<void(QObject *sender, const TResRecArray &materials)> callback);
    // The window shown for a window that picks from it ("材料指引"): kept on top of the others, brought forward and
    // activated (restored when it was minimised), handing its picks to callback.
    void ShowForPicking(std::function<void(QObject *sender, const TResRecArray &materials)> callback);
    // The supply pane below the list.
    void DockSupplyRelationForm(QWidget *pane, std::function<void(const QString &resId)> show);
    // The user material list of the page "子材料列表": it lists the user materials of the focused material and
    // follows the focus; a click on a user material shows its parent's category; it gets the pick callback.
    void DockUserResManForm(TUserResManForm *list);
    TUserResManForm *UserResList() const { return m_userResList; }
    void FormShow() override;
    void RefreshPanes();
    // "调整监控状态": the four boxes of "监控状态选择", then the manager.
    void SetMonitorState();
    // "查看材料使用状态".
    void UseStateClick();

    QAction *btnAddRes = nullptr;
    QAction *btnCopyAddRes = nullptr;
    QAction *btnAlterRes = nullptr;
    QAction *btnDelRes = nullptr;
    QAction *btnDisable = nullptr;
    QAction *btnEnable = nullptr;
    QAction *btnImportRes = nullptr;
    QAction *btnExportRes = nullptr;
    QAction *btnExportExcel = nullptr; // categories "导出Excel"
    QAction *btnUseState = nullptr;
    QAction *btnPicture = nullptr;
    QToolButton *btnAjustPrice = nullptr;
    QAction *mnuAdjustAll = nullptr;
    QAction *mnuAdjustRow = nullptr;
    QAction *btnBSK = nullptr;
    QAction *btnAutoSeq = nullptr;
    QTabWidget *pgcBottom = nullptr;
    QWidget *tsMatDetail = nullptr;  // "子材料列表"
    QWidget *tsSupply = nullptr;     // "供应记录" (active at the start)
    QWidget *tsConvertUnt = nullptr; // "单位换算"
    platform::TdxTreeListView *tlResUntView = nullptr;
    platform::TdxTreeList *tlResUnt = nullptr; // "单位名称", "系数", "备注", hidden ID
    QAction *btnUntAdd = nullptr;
    QAction *btnUntAlter = nullptr;
    QAction *btnUntDel = nullptr;

    // The further units of a material; "增加"/"修改" through the dialog "单位换算", "删除" after a question.
    void ShowConvertUnits(const QString &resId);
    void EditConvertUnit(bool alter);
    void DeleteConvertUnit();

    // The hub's picture viewer (set by the program): "图片" shows it and hands it the focused material; while
    // it is shown it follows the focused material.
    std::function<void()> ShowPictureForm;
    std::function<void(const QString &resId)> ShowPictures;

protected:
    // A window built like this one over another library: without localPages it has neither the pages of the user
    // materials and further units nor the tabs of the bottom pages (the page "供应记录" alone, empty until a pane is
    // docked).
    TMatManForm(const QString &caption, const QString &objectName, bool localPages, QWidget *parent);

private:
    void MaterialChanged();
    void ShowUserMaterials(TResource *parent);
    bool m_localPages = true;

    TMatMan *m_matMan = nullptr;
    std::function<void(QObject *, const TResRecArray &)> m_onSelect;
    QPointer<QWidget> m_supplyPane;
    QPointer<TUserResManForm> m_userResList;
    std::function<void(const QString &)> m_showSupply;
};

// "监控状态选择": four boxes; false when cancelled.
bool SelectMonitorState(bool &budget, bool &requisition, bool &plan, bool &contract);

} // namespace senvara::materials
