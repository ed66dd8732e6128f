#pragma once
// "子材料列表": the user materials of one system material (docked into the material library window).
#include "basedata/materials/MaterialTypes.h"

#include <QWidget>
#include <functional>

class QAction;
class QLineEdit;
class QToolBar;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::materials {

class TUserResMan;
class TResource;

class TUserResManForm : public QWidget {
    Q_OBJECT
public:
    explicit TUserResManForm(QWidget *parent = nullptr);
    ~TUserResManForm() override;

    void SetUserResMan(TUserResMan *man);
    TUserResMan *UserResMan() const { return m_man; }
    bool ShowChildMaterials(const QString &sysResId, const QString &sysResNo, const QString &sysResName);
    void SetOnSelectMaterials(std::function<void(QObject *sender, const TResRecArray &materials)> callback)
    {
        m_onSelect = std::move(callback);
    }
    // A click on a user material (the library window focuses its parent's category).
    std::function<void(TResource *material)> OnResClick;
    // The hub's picture viewer (set by the program): "图片" shows it with the focused user material; while it is
    // shown it follows the focused row.
    std::function<void()> ShowPictureForm;
    std::function<void(const QString &resId)> ShowPictures;

    QToolBar *tbTools = nullptr;
    QAction *btnAddUserRes = nullptr;
    QAction *btnAlterUserRes = nullptr;
    QAction *btnDelUserRes = nullptr;
    QLineEdit *edtUserResFilter = nullptr;
    QAction *btnUserResSearch = nullptr;    // "查找当前"
    QAction *btnUserResSearchALL = nullptr; // "查找所有"
    QAction *btnImportUserRes = nullptr;
    QAction *btnExportUserRes = nullptr;
    QAction *btnPicture = nullptr; // "图片"
    platform::TdxTreeListView *tlUserResView = nullptr;
    platform::TdxTreeList *tlUserRes = nullptr;

private:
    void Run(QAction *action, const std::function<void()> &fn);
    void ShowFocusedPictures();

    TUserResMan *m_man = nullptr;
    std::function<void(QObject *, const TResRecArray &)> m_onSelect;
};

} // namespace senvara::materials
