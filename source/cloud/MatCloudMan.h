#pragma once
// The cloud door: the one way to the cloud catalogue (the shared material library and supplier catalogue on the
// cloud's middleware node, CloudSettings.h). The program makes one when it starts and keeps it to the end.
//
// Every entry first passes the cloud gate (CheckCloudOnline): an installation without cloud settings ends the
// entry at once, without a word, a connection or a window. Otherwise the entry connects for its own length: the
// catalogue windows are shown modally over a connection made for that showing and closed after it; the managers
// and windows are made on first use and kept, each showing handing the managers the new connection.
//
// The automatic update of the program is not part of this system: CheckAutoUpdate, which the main window calls
// when it is shown, ends at once. Nothing is ever downloaded, written over the program or started from here.
#include "basedata/materials/MaterialTypes.h"
#include "middleware/MiddlewareDbOp.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QDialog;
class QWidget;

namespace senvara::materials {
class TLibraryMan;
class TMaterialsHub;
} // namespace senvara::materials
namespace senvara::organisation {
class TOrganisationHub;
class TSysUser;
} // namespace senvara::organisation

namespace senvara::cloud {

class TYunMatMan;
class TYunMatManForm;
class TYunSuppliersMan;
class TYunSuppliersManForm;

// What the door needs of the program: the logged-in user's rights, the operation log, the main window's styling
// of a form shown for the first time, the local material library (the import's target) and the picture viewer.
struct TCloudHost {
    std::function<organisation::TSysUser *()> User; // the logged-in user (none before the login)
    std::function<void(const QString &docNo, const QString &opType, const QString &content)> WriteLog;
    std::function<void(QWidget *form)> StyleForm;
    std::function<materials::TLibraryMan *()> LocalLibrary;
    // The program's material picture viewer: shown, and showing a material's pictures.
    std::function<void()> ShowPictureForm;
    std::function<void(const QString &resId)> ShowPictures;
};

class TMatCloudMan : public QObject {
    Q_OBJECT
public:
    explicit TMatCloudMan(TCloudHost host, QObject *parent = nullptr);
    ~TMatCloudMan() override;

    // ---- the gate and the connection ----
    // Without cloud settings: the silent abort. Otherwise whether the cloud can be reached: the network is up,
    // or the cloud's node runs on this machine.
    bool CheckCloudOnline();
    // The gate; a cloud that cannot be reached: "网络未连接，无法使用!" and the silent abort.
    void RequireCloudOnline();
    // A new cloud database operation with the cloud's settings, connected; false (and no operation) when it did not
    // connect.
    bool ConnectCloud();
    void DisconnectCloud();
    middleware::TInstMiddlewareOp *CloudDbOp() const { return m_cloudDbOp.get(); }
    // Adjusted by tests (shorter waits).
    middleware::TMiddlewareOpTimings Timings;

    // ---- the entries ----
    Q_INVOKABLE void CheckAutoUpdate();
    // "材料库" of the cloud popup: the cloud material library window, no pick event.
    Q_INVOKABLE void ShowCloudMaterials();
    void ShowCloudMaterialsPicking(std::function<void(QObject *sender, const materials::TResRecArray &)> onPick);
    // "供应商" of the cloud popup: the cloud supplier window.
    Q_INVOKABLE void ShowCloudSuppliers();

    TYunMatMan *MaterialMan() const { return m_materialMan.get(); }
    TYunMatManForm *MaterialForm() const;
    TYunSuppliersMan *SupplierMan() const { return m_supplierMan.get(); }
    TYunSuppliersManForm *SupplierForm() const;
    const TCloudHost &Host() const { return m_host; }

private:
    // Gate and connection of a window's showing; false when it does not go on.
    bool OpenEntry();
    // The window shown modally, the connection let go after it.
    void ShowConnected(QDialog &window);

    TCloudHost m_host;
    std::unique_ptr<middleware::TInstMiddlewareOp> m_cloudDbOp;
    std::unique_ptr<materials::TMaterialsHub> m_materialsHub;
    std::unique_ptr<organisation::TOrganisationHub> m_organisationHub;
    std::unique_ptr<TYunMatMan> m_materialMan;
    QPointer<TYunMatManForm> m_materialForm;
    std::unique_ptr<TYunSuppliersMan> m_supplierMan;
    QPointer<TYunSuppliersManForm> m_supplierForm;
};

} // namespace senvara::cloud
