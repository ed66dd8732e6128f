/*
 * Adapts the inherited supplier window to the cloud catalogue: the constructor shows inherited
 * commands and adds category moves and an Excel import, which runs on the manager that SetManager
 * binds later.
 */
#include "cloud/YunSuppliersManForm.h"

#include "cloud/YunSuppliersMan.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

namespace senvara::cloud {

TYunSuppliersManForm::TYunSuppliersManForm(QWidget *parent) : organisation::TCompanyManForm(parent)
{
    setObjectName(QStringLiteral("YunSuppliersManForm"));
    resize(1128, 503);
    acDisable->setVisible(true);
    acRestore->setVisible(true);
    acSearch->setVisible(true);
    pmCategory->addSeparator();
    pmCategory->addAction(acMoveUp);
    pmCategory->addAction(acMoveDown);
    btnLoadExcel = new QAction(QStringLiteral("导入Excel"), this);
    btnLoadExcel->setObjectName(QStringLiteral("btnLoadExcel"));
    // Both inserts go before acExport, so the separator lands between import and export.
    tbCompany->insertAction(acExport, btnLoadExcel);
    tbCompany->insertSeparator(acExport);
    // m_man is read at the click, so a manager set after construction is the one that imports.
    connect(btnLoadExcel, &QAction::triggered, this,
            [this] { Run(btnLoadExcel, [this] { m_man->ImportFromExcel(); }); });
    // The import adds suppliers: the right of a new supplier.
    Rights().AddRight(QStringLiteral("446"), QStringLiteral("导入Excel"), btnLoadExcel, QString());
}

TYunSuppliersManForm::~TYunSuppliersManForm() = default;

void TYunSuppliersManForm::SetManager(TYunSuppliersMan *man)
{
    m_man = man;
    SetCompanyMan(man);
    setWindowTitle(QStringLiteral("云供应商"));
}

} // namespace senvara::cloud
