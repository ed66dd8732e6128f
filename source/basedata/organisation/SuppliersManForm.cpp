/*
 * Adds the supplier-only commands and the materials pane to the common company window. Each
 * command hands its work to TSuppliersMan through Run. The pane comes from another module with a
 * callback, which FocusedCompanyChanged calls when a different supplier gets the focus.
 */
#include "basedata/organisation/SuppliersManForm.h"

#include "basedata/organisation/SuppliersMan.h"
#include "platform/core/UiGuard.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::organisation {

TSuppliersManForm::TSuppliersManForm(QWidget *parent) : TCompanyManForm(parent)
{
    setWindowTitle(QStringLiteral("供应商管理"));
    setObjectName(QStringLiteral("SuppliersManForm"));
    acImport = new QAction(QStringLiteral("导入Excel"), this);
    tbCompany->insertAction(acExport, acImport);
    pmCompany->addSeparator();
    mnuCopy = pmCompany->addAction(QStringLiteral("引用数据"));
    mnuLink = pmCompany->addAction(QStringLiteral("建立引用关系"));
    mnuClear = pmCompany->addAction(QStringLiteral("清空引用关系"));
    mnuUnlink = pmCompany->addAction(QStringLiteral("解除引用"));
    pnlRelation = new QWidget(m_right);
    pnlRelation->setObjectName(QStringLiteral("pnlRelation"));
    m_relationLayout = new QVBoxLayout(pnlRelation);
    m_relationLayout->setContentsMargins(0, 0, 0, 0);
    pnlRelation->setVisible(false);

    // These handlers read m_suppliers when triggered, not now, so SetSuppliersMan can follow
    // construction but must come before the first command.
    connect(acImport, &QAction::triggered, this, [this] { Run(acImport, [this] { m_suppliers->ImportFromExcel(); }); });
    connect(mnuCopy, &QAction::triggered, this,
            [this] { Run(nullptr, [this] { m_suppliers->CopySelectedSuppliers(); }); });
    connect(mnuLink, &QAction::triggered, this,
            [this] { Run(nullptr, [this] { m_suppliers->LinkCopiedSuppliers(); }); });
    connect(mnuClear, &QAction::triggered, this, [this] { Run(nullptr, [this] { m_suppliers->ClearCopied(); }); });
    connect(mnuUnlink, &QAction::triggered, this, [this] { Run(nullptr, [this] { m_suppliers->UnlinkSupplier(); }); });
}

TSuppliersManForm::~TSuppliersManForm()
{
    // Docking made the pane a child of pnlRelation, which would delete it along with this window;
    // clearing the parent prevents that. The pane must therefore still exist at this point.
    if (m_relationPane) {
        m_relationLayout->removeWidget(m_relationPane);
        m_relationPane->setParent(nullptr); // the pane belongs to its module
    }
}

void TSuppliersManForm::SetSuppliersMan(TSuppliersMan *man)
{
    m_suppliers = man;
    SetCompanyMan(man);
}

void TSuppliersManForm::DockMatRelationForm(QWidget *pane, std::function<void(const QString &)> show)
{
    if (!pane)
        return;
    m_relationPane = pane;
    m_showRelations = std::move(show);
    m_relationLayout->addWidget(pane);
    pane->show();
    pnlRelation->setVisible(true);
}

void TSuppliersManForm::FocusedCompanyChanged(const QString &id)
{
    // Skips the reload when the same supplier is reported again. m_shownSupplier starts empty, so
    // an empty ID at the start calls nothing.
    if (m_showRelations && id != m_shownSupplier) {
        m_shownSupplier = id;
        // Qt stacks override cursors, so this one needs its matching restore below.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        GuardUi([&] { m_showRelations(id); });
        QApplication::restoreOverrideCursor();
    }
}

} // namespace senvara::organisation
