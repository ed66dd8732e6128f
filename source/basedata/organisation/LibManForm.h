#pragma once
// "仓库管理": the depot list. The maintenance window of depots and the modal depot picker of the whole system
// (mode 1 picks by double click; the hub's numbered services show the "确定"/"取消" panel).
#include "basedata/organisation/RightsControl.h"

#include <QDialog>

class QAction;
class QMenu;
class QPushButton;
class QToolBar;
class QWidget;
namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::organisation {

class TLibMan;
class TLibInfo;

class TLibManForm : public QDialog {
    Q_OBJECT
public:
    // Modes: maintenance, pick by double click, every depot (no browse condition).
    enum { mdMaintain = 0, mdPick = 1, mdAllDepots = 3 };

    explicit TLibManForm(QWidget *parent = nullptr);
    ~TLibManForm() override;

    // Binds the manager and the grid and opens the depots the logged-in user may browse.
    void SetLibMan(TLibMan *man);
    TLibMan *LibMan() const { return m_man; }
    // Set before each show; kept afterwards.
    void SetMode(int mode) { m_mode = mode; }
    int Mode() const { return m_mode; }
    // The depot picked by double click in mode 1 (none before).
    TLibInfo *PickedDepot() const { return m_picked; }
    // The focused row's depot, or none.
    TLibInfo *GetSelectedLibInfo() const;
    // The "确定"/"取消" panel at the bottom: shown for the pickers of the numbered services and for the picker of
    // mode 1 (whose "确定" picks the focused depot like a double click), hidden in maintenance.
    void SetPickerPanelVisible(bool visible);
    bool PickerPanelVisible() const;
    TRightsControlList &Rights() { return m_rights; }

    QToolBar *tbLib = nullptr;         // "工具条"
    QAction *tbxtmLibAdd = nullptr;    // "增加" (also in the popup menu)
    QAction *tbxtmLibUpdate = nullptr; // "修改" (also in the popup menu)
    QAction *tbxtmLibDelete = nullptr; // "删除" (also in the popup menu)
    QAction *tbxtmLibSearch = nullptr; // "查询" (not shown)
    QMenu *pmLib = nullptr;            // popup: "增加", "修改", "删除", "查询", "刷新"
    QAction *mnuSearch = nullptr;
    QAction *mnuRefrsh = nullptr;
    platform::TdxTreeListView *tlLibManView = nullptr;
    platform::TdxTreeList *tlLibMan = nullptr;
    QWidget *pnlBottom = nullptr;
    QPushButton *btnOk = nullptr;     // "确定"
    QPushButton *btnCancel = nullptr; // "取消"

    void FormShow();
    void AddClick();
    void UpdateClick();
    void DeleteClick();
    void SearchClick();
    void RefreshClick();
    void tlLibManDblClick();
    void btnOkClick();
    void tlLibManColRightsButtonClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_placed = false;
    TLibMan *m_man = nullptr;
    int m_mode = mdMaintain;
    TLibInfo *m_picked = nullptr;
    bool m_panelRequested = false;
    TRightsControlList m_rights;
};

} // namespace senvara::organisation
