#pragma once
// "材料替换关系建立": the substitution library's window over TTHMatMan. The shared material browser is borrowed
// into the bottom panel while the window is shown: a double-click there maps the focused row, typing in the
// standard columns lists matching standard materials, and "初步自动对应" maps every listed row by name,
// specification and unit.
#include "basedata/materials/LibraryForm.h"
#include "basedata/materials/MaterialPicker.h"
#include "basedata/materials/MaterialTypes.h"

namespace senvara::materials {

class TTHMatMan;

class TTHMatManForm : public TLibraryForm {
    Q_OBJECT
public:
    explicit TTHMatManForm(QWidget *parent = nullptr);
    ~TTHMatManForm() override;

    void SetTHMatMan(TTHMatMan *man);
    TTHMatMan *THMatMan() const { return m_thMan; }
    // The shared browser's source (asked at every showing; nullptr: none).
    std::function<TMaterialPicker *()> BorrowPicker;
    void SetOnSelectMaterials(std::function<void(QObject *sender, const TResRecArray &materials)> callback);

    void FormShow() override;
    void SyncAllClick();
    // The guard of unsaved rows: "数据正在编辑中，是否保存？" before another category is listed.
    bool IndexChanging();

    QAction *btnSyncAll = nullptr; // "初步自动对应"
    QAction *btnAddRes = nullptr;
    QAction *btnCopyAddRes = nullptr;
    QAction *btnDelRes = nullptr;
    QAction *btnSaveRes = nullptr;
    QAction *btnImportRes = nullptr;
    QAction *btnExportRes = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    QColor RowColour(platform::TdxTreeListNode *node) const override;

private:
    void ReturnPicker();

    TTHMatMan *m_thMan = nullptr;
    TBorrowedPicker m_picker;
    std::function<void(QObject *, const TResRecArray &)> m_onSelect;
};

} // namespace senvara::materials
