#include "cloud/MatCloudMan.h"

#include "basedata/materials/MaterialsHub.h"
#include "basedata/organisation/OrganisationHub.h"
#include "basedata/organisation/OrganisationTables.h"
#include "cloud/CloudSettings.h"
#include "cloud/YunMatMan.h"
#include "cloud/YunMatManForm.h"
#include "cloud/YunSuppliersMan.h"
#include "cloud/YunSuppliersManForm.h"
#include "middleware/SystemHelpers.h"
#include "middleware/UserConnection.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/UiGuard.h"

namespace senvara::cloud {

namespace {

QString RightsOf(const TCloudHost &host)
{
    const organisation::TSysUser *user = host.User ? host.User() : nullptr;
    return user ? user->Permission : QString();
}

void Log(const TCloudHost &host, const QString &docNo, const QString &opType, const QString &content)
{
    if (host.WriteLog && !content.trimmed().isEmpty())
        host.WriteLog(docNo, opType, content);
}

// What the cloud material library needs of the program: the user's rights and the operation log (the cloud's
// materials name no local supplier).
class TMaterialsHost : public materials::TMaterialsHub {
public:
    explicit TMaterialsHost(const TCloudHost &host) : m_host(host) {}
    QString SupplierName(const QString &) override { return {}; }
    bool PickSupplier(QString &, QString &) override { return false; }
    QString UserRights() const override { return RightsOf(m_host); }
    void WriteLog(const QString &docNo, const QString &opType, const QString &content) override
    {
        Log(m_host, docNo, opType, content);
    }

private:
    const TCloudHost &m_host;
};

// What the cloud supplier catalogue needs: the logged-in user and the operation log.
class TOrganisationHost : public organisation::TOrganisationHub {
public:
    explicit TOrganisationHost(const TCloudHost &host) : m_host(host) {}
    organisation::TSysUser *LoggedInUser() const override { return m_host.User ? m_host.User() : nullptr; }
    void WriteLog(const QString &docNo, const QString &opType, const QString &content) override
    {
        Log(m_host, docNo, opType, content);
    }

private:
    const TCloudHost &m_host;
};

} // namespace

TMatCloudMan::TMatCloudMan(TCloudHost host, QObject *parent)
    : QObject(parent), m_host(std::move(host)), m_materialsHub(std::make_unique<TMaterialsHost>(m_host)),
      m_organisationHub(std::make_unique<TOrganisationHost>(m_host))
{}

TMatCloudMan::~TMatCloudMan()
{
    // The windows first (they hold the managers' grids), then the managers, then the connection.
    delete m_materialForm.data();
    delete m_supplierForm.data();
    m_materialMan.reset();
    m_supplierMan.reset();
    m_cloudDbOp.reset();
}

TYunMatManForm *TMatCloudMan::MaterialForm() const
{
    return m_materialForm.data();
}

TYunSuppliersManForm *TMatCloudMan::SupplierForm() const
{
    return m_supplierForm.data();
}

bool TMatCloudMan::CheckCloudOnline()
{
    const TCloudSettings settings = TCloudSettings::Read();
    if (!settings.Configured())
        throw platform::EAbort{};
    return settings.OnThisMachine() || middleware::IsInternetConnected();
}

void TMatCloudMan::RequireCloudOnline()
{
    if (CheckCloudOnline())
        return;
    platform::HintBox(QStringLiteral("网络未连接，无法使用!"));
    throw platform::EAbort{};
}

bool TMatCloudMan::ConnectCloud()
{
    DisconnectCloud();
    const TCloudSettings settings = TCloudSettings::Read();
    // the password left in plain text in a file others may read is said before it is used
    if (!settings.FileProblem.isEmpty())
        platform::HintBox(settings.FileProblem + QStringLiteral("\n云服务器账号的密码仍以明文保存在其中。"));
    auto op = std::make_unique<middleware::TInstMiddlewareOp>(nullptr, Timings);
    // The cloud's node, account and database in place of the site's (read from the node settings first).
    op->OnConfigure = [settings](QObject *connection, db::TNodeInfo &info) {
        auto *c = qobject_cast<middleware::TUserConnection *>(connection);
        if (!c)
            return;
        // The cloud's own key or none, never the site's: a cloud key the connection refuses (in its words,
        // "Invalid transfer key! ") leaves no key behind, as does none at all, and the connection then refuses to
        // connect.
        if (settings.TransferKey.isEmpty() || !c->SetTransferKey(settings.TransferKey))
            c->ClearTransferKey();
        c->SetRootNodeAddress(settings.RootNodeAddress);
        c->SetRootNodeAddressingPort(settings.RootNodeAddressingPort);
        c->SetUserNodeMsgPort(settings.UserNodeMsgPort);
        c->SetUserNodeTaskPort(settings.UserNodeTaskPort);
        c->SetRootNodeId(settings.RootNodeId);
        c->SetUserNodeId(settings.UserNodeId);
        c->SetUserId(settings.UserId);
        c->SetUserPassword(settings.UserPassword);
        // The site's connection messages are not the cloud's.
        c->OnDisconnect = nullptr;
        c->OnConnectSuccess = nullptr;
        c->OnUserSupplant = nullptr;
        info.RootNodeAddress = settings.RootNodeAddress;
        info.RootNodeID = settings.RootNodeId;
        info.UserNodeId = settings.UserNodeId;
        info.UserId = settings.UserId;
        info.UserPassword = settings.UserPassword;
        info.DataSource = settings.DataSource;
    };
    bool connected = false;
    try {
        connected = op->Connect();
    } catch (const std::exception &) {
        connected = false;
    }
    if (!connected)
        return false;
    m_cloudDbOp = std::move(op);
    return true;
}

void TMatCloudMan::DisconnectCloud()
{
    if (!m_cloudDbOp)
        return;
    // Nothing may keep the connection that goes: the managers' tables are freed first.
    if (m_materialMan)
        m_materialMan->SetDbOp(nullptr);
    if (m_supplierMan) {
        m_supplierMan->CloseTables();
        m_supplierMan->SetDbOp(nullptr);
    }
    m_cloudDbOp->Destroying = true;
    try {
        m_cloudDbOp->Disconnect();
    } catch (const std::exception &) {}
    m_cloudDbOp.reset();
}

void TMatCloudMan::CheckAutoUpdate()
{
    // The automatic update is not part of this system: nothing is looked up, downloaded or started.
}

bool TMatCloudMan::OpenEntry()
{
    RequireCloudOnline();
    if (ConnectCloud())
        return true;
    platform::HintBox(QStringLiteral("连接服务器失败!"));
    return false;
}

void TMatCloudMan::ShowCloudMaterials()
{
    ShowCloudMaterialsPicking(nullptr);
}

void TMatCloudMan::ShowCloudMaterialsPicking(std::function<void(QObject *, const materials::TResRecArray &)> onPick)
{
    if (!OpenEntry())
        return;
    if (!m_materialMan) {
        m_materialMan = std::make_unique<TYunMatMan>();
        m_materialMan->SetHub(m_materialsHub.get());
    }
    m_materialMan->SetDbOp(m_cloudDbOp.get());
    if (!m_materialForm) {
        m_materialForm = new TYunMatManForm();
        m_materialForm->UserRights = [this] { return RightsOf(m_host); };
        m_materialForm->LocalLibrary = [this] { return m_host.LocalLibrary ? m_host.LocalLibrary() : nullptr; };
        m_materialForm->ShowPictureForm = m_host.ShowPictureForm;
        m_materialForm->ShowPictures = m_host.ShowPictures;
    }
    m_materialForm->SetManager(m_materialMan.get());
    if (m_host.StyleForm)
        m_host.StyleForm(m_materialForm);
    m_materialForm->SetPickEvent(std::move(onPick));
    ShowConnected(*m_materialForm);
}

void TMatCloudMan::ShowCloudSuppliers()
{
    if (!OpenEntry())
        return;
    if (!m_supplierMan)
        m_supplierMan = std::make_unique<TYunSuppliersMan>(m_organisationHub.get());
    m_supplierMan->SetDbOp(m_cloudDbOp.get());
    if (!m_supplierForm)
        m_supplierForm = new TYunSuppliersManForm();
    m_supplierForm->SetManager(m_supplierMan.get());
    if (m_host.StyleForm)
        m_host.StyleForm(m_supplierForm);
    ShowConnected(*m_supplierForm);
}

void TMatCloudMan::ShowConnected(QDialog &window)
{
    try {
        platform::RunModal(window);
    } catch (...) {
        DisconnectCloud();
        throw;
    }
    DisconnectCloud();
}

} // namespace senvara::cloud
