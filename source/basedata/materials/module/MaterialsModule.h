#pragma once
// The materials library plugged into the shell: the only files of the materials that see the shell (the
// library below it never includes a shell header). RegisterModule() registers with the master-data hub:
// - manager MatMan: the material library manager with the shared material browser (basic service 1, its
//   panes created from the pane registry and the supply pane), the material source of the hub (FindMaterial,
//   SupplementMat, the cache load after the login), the material table (service 3) and the category rows
//   (service 15);
// - manager MatSupplyRelationMan: the supply records manager (service 13), its supplier names, picker, rights
//   and log taken from the hub;
// - windows: the supply pane of the library window (LibSupplyRelationForm) and the picture viewer
//   "材料图片浏览" (ResPictureForm, with the hub's ShowResPictures);
// - service 12: the browser's supply pane.
#include "basedata/materials/MatMan.h"
#include "basedata/materials/MaterialsHub.h"
#include "basedata/materials/ResPicture.h"
#include "basedata/materials/THMatMan.h"
#include "shell/ModuleInterfaces.h"

#include <QPointer>
#include <memory>

namespace senvara::shell {
class TBasicDataMan;
}

namespace senvara::materials {

class TMatSupplyRelationMan;
class TResInfoForm;

void RegisterModule();
void UnregisterModule();

// The material library manager as the hub holds it: also the owner of the shared material browser.
class TMatManModule : public TMatMan, public shell::TIntfMaterialSource {
    Q_OBJECT
public:
    explicit TMatManModule(shell::TBasicDataMan &hub);
    ~TMatManModule() override;

    // The shared browser, made on the first request; on every request it gets the database operation, the
    // table provider, the panes registered since and the hub's supply pane.
    TResInfoForm *GetResInfoForm();

    TResource *FindMaterial(const QString &resId) override { return TMatMan::FindMaterial(resId); }
    bool SupplementMat(QObject *requester, TResRec &line) override { return TMatMan::SupplementMat(requester, line); }
    void EnsureCacheLoaded() override;

private:
    shell::TBasicDataMan &m_hub;
    std::unique_ptr<TMaterialsHub> m_hubAdapter; // log and rights of the hub
    // Owned; watched, because a window it is docked in could take it along when that window goes first.
    QPointer<TResInfoForm> m_browser;
};

// The substitution library manager as the hub holds it (its log goes to the hub's).
class TTHMatManModule : public TTHMatMan {
    Q_OBJECT
public:
    explicit TTHMatManModule(shell::TBasicDataMan &hub);
    ~TTHMatManModule() override;

private:
    std::unique_ptr<TMaterialsHub> m_hubAdapter;
};

// The picture viewer as the hub's window: it loads the pictures of a material the hub names.
class TResPictureWindow : public TResPictureForm, public shell::TIntfResPictureViewer {
    Q_OBJECT
public:
    explicit TResPictureWindow(shell::TBasicDataMan &hub);
    void ShowResPictures(const QString &resId) override;

private:
    shell::TBasicDataMan &m_hub;
};

} // namespace senvara::materials
