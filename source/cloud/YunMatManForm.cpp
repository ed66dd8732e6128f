/*
 * Shows the cloud material catalogue in the shared material window, adds paging, and copies cloud
 * materials into the local library. The constructor hides what does not apply here and wires the
 * added commands, whose handlers work on the manager m_man. SetManager must attach that manager;
 * its OnPageLoaded callback then leads to PageLoaded, which refreshes the paging bar. Both import
 * commands collect a material list from the manager and end in ImportToLocal, which asks
 * LocalLibrary for the target.
 */
#include "cloud/YunMatManForm.h"

#include "cloud/CloudImport.h"
#include "cloud/YunMatMan.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/PanelColour.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "toolkit/LongRun.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace senvara::materials;
using namespace senvara::platform;

namespace senvara::cloud {

TYunMatManForm::TYunMatManForm(QWidget *parent)
    : TMatManForm(QStringLiteral("云材料库"), QStringLiteral("YunMatManForm"), false, parent)
{
    resize(1010, 500);
    // What the cloud's window has not: the sub-category switch, the category export, and the library's
    // maintenance tools (kept hidden, as the cloud's window keeps them).
    for (QAction *hidden : {btnExportExcel, btnUseState, btnBSK, btnAutoSeq})
        hidden->setVisible(false);
    // A widget placed in a toolbar is shown or hidden through the action that wraps it, so the
    // loop looks for the actions of these two widgets and hides those instead of the widgets.
    for (QToolBar *bar : {tbIndex, tbResource})
        for (QAction *a : bar->actions())
            if (bar->widgetForAction(a) == btnAjustPrice || bar->widgetForAction(a) == ckbLoadChild)
                a->setVisible(false);

    // The category side as wide as its toolbar, so that none of its commands hides behind the toolbar's arrow.
    if (auto *split = findChild<QSplitter *>(QString(), Qt::FindDirectChildrenOnly))
        split->setSizes({std::max(285, tbIndex->sizeHint().width() + 12), 900});

    // Bringing materials into this installation's own library.
    auto *toLocal = new QMenu(this);
    mnuToLocalSelected = toLocal->addAction(QStringLiteral("导入选中的材料"));
    mnuToLocalSelected->setObjectName(QStringLiteral("mnuToLocalSelected"));
    mnuToLocalCategory = toLocal->addAction(QStringLiteral("导入当前分类的全部材料"));
    mnuToLocalCategory->setObjectName(QStringLiteral("mnuToLocalCategory"));
    btnToLocal = new QToolButton(tbResource);
    btnToLocal->setObjectName(QStringLiteral("btnToLocal"));
    btnToLocal->setText(QStringLiteral("导入本地材料库"));
    btnToLocal->setMenu(toLocal);
    btnToLocal->setPopupMode(QToolButton::InstantPopup);
    // beside the material commands, ahead of the search
    QAction *searchBox = nullptr;
    // insertWidget wants the action to insert in front of, not a widget, so the action wrapping
    // edtFilter is looked up. If none is found, searchBox stays null and Qt appends the button at
    // the end.
    for (QAction *a : tbResource->actions())
        if (tbResource->widgetForAction(a) == edtFilter)
            searchBox = a;
    tbResource->insertWidget(searchBox, btnToLocal);
    connect(mnuToLocalSelected, &QAction::triggered, this,
            [this] { Run(nullptr, [this] { ImportSelectedToLocal(); }); });
    connect(mnuToLocalCategory, &QAction::triggered, this,
            [this] { Run(nullptr, [this] { ImportCategoryToLocal(); }); });
    // It adds materials to the local library: the right of a new material.
    Rights().AddRight(QStringLiteral("406"), QStringLiteral("导入本地材料库"), btnToLocal, QString());

    // The paging bar.
    auto *paging = new QToolBar(this);
    paging->setObjectName(QStringLiteral("tbPaging"));
    paging->setToolButtonStyle(Qt::ToolButtonTextOnly);
    lblPageCount = new QLabel(QStringLiteral("总页数：0"), paging);
    lblPageCount->setObjectName(QStringLiteral("lblPageCount"));
    paging->addWidget(lblPageCount);
    paging->addSeparator();
    btnFirst = paging->addAction(QStringLiteral("首页"));
    btnFirst->setObjectName(QStringLiteral("btnFirst"));
    btnPori = paging->addAction(QStringLiteral("上一页"));
    btnPori->setObjectName(QStringLiteral("btnPori"));
    edtCurNo = new QLineEdit(QStringLiteral("0"), paging);
    edtCurNo->setObjectName(QStringLiteral("edtCurNo"));
    edtCurNo->setMaximumWidth(60);
    paging->addWidget(edtCurNo);
    btnNext = paging->addAction(QStringLiteral("下一页"));
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnLast = paging->addAction(QStringLiteral("尾页"));
    btnLast->setObjectName(QStringLiteral("btnLast"));
    edtLineCount = new QLineEdit(QString::number(TYunMatMan::kDefaultPageSize), paging);
    edtLineCount->setObjectName(QStringLiteral("edtLineCount"));
    ckbAddLine = new QCheckBox(QStringLiteral("追加显示"), paging);
    ckbAddLine->setObjectName(QStringLiteral("ckbAddLine"));
    // rows per page and appending pages stay as they are set
    paging->addWidget(edtLineCount)->setVisible(false);
    paging->addWidget(ckbAddLine)->setVisible(false);
    SetPanelColour(paging, OddRowColor());
    // The cast is unchecked: it relies on the base window having a QVBoxLayout, in which the bar
    // becomes the bottom item.
    static_cast<QVBoxLayout *>(layout())->addWidget(paging);

    connect(btnFirst, &QAction::triggered, this, [this] { Run(btnFirst, [this] { m_man->FirstPage(); }); });
    connect(btnPori, &QAction::triggered, this, [this] { Run(btnPori, [this] { m_man->PriorPage(); }); });
    connect(btnNext, &QAction::triggered, this, [this] { Run(btnNext, [this] { m_man->NextPage(); }); });
    connect(btnLast, &QAction::triggered, this, [this] { Run(btnLast, [this] { m_man->LastPage(); }); });
    connect(edtCurNo, &QLineEdit::returnPressed, this, [this] {
        Run(nullptr, [this] {
            bool ok = false;
            // " 3 " goes to page 3; an empty field or "abc" fails toInt and goes to page 1. A
            // number such as 0 is handed to GotoPage as typed.
            const int page = edtCurNo->text().trimmed().toInt(&ok);
            m_man->GotoPage(ok ? page : 1);
        });
    });
    // The cloud's own search rule.
    disconnect(btnSearch, &QAction::triggered, this, nullptr);
    // Must follow the disconnect, which drops every connection from this signal to the form and
    // would take this one too. Without the disconnect, a search handler connected by the base
    // would run as well.
    connect(btnSearch, &QAction::triggered, this,
            [this] { Run(btnSearch, [this] { m_man->SearchCatalogue(edtFilter->text().trimmed()); }); });
    SetPickEvent(nullptr);
}

TYunMatManForm::~TYunMatManForm()
{
    // The callback captures this form, so a manager that outlives the form would otherwise call
    // into a destroyed object. m_man is a plain pointer: the manager must still exist here, or
    // have been detached with SetManager(nullptr).
    if (m_man)
        m_man->OnPageLoaded = nullptr;
}

void TYunMatManForm::SetManager(TYunMatMan *man)
{
    if (m_man)
        m_man->OnPageLoaded = nullptr;
    m_man = man;
    // Hooked up before SetMatMan, so that a page loaded during that call would reach the paging
    // bar too. Null leaves the form without a manager.
    if (man)
        man->OnPageLoaded = [this](int page, int pageCount) { PageLoaded(page, pageCount); };
    SetMatMan(man);
}

void TYunMatManForm::SetPickEvent(std::function<void(QObject *, const TResRecArray &)> onPick)
{
    SetOnSelectMaterials(std::move(onPick));
}

void TYunMatManForm::PageLoaded(int page, int pageCount)
{
    lblPageCount->setText(QStringLiteral("总页数：") + QString::number(pageCount));
    // setText does not emit returnPressed, so showing the page number cannot start another
    // GotoPage.
    edtCurNo->setText(QString::number(page));
}

void TYunMatManForm::ImportSelectedToLocal()
{
    if (!m_man)
        return;
    const QList<TResource *> picked = m_man->ActedMaterials();
    if (picked.isEmpty()) {
        HintBox(QStringLiteral("请选中要导入的材料！"));
        return;
    }
    ImportToLocal(picked);
}

void TYunMatManForm::ImportCategoryToLocal()
{
    const TResIndex *c = m_man ? m_man->FocusedIndex() : nullptr;
    if (!c) {
        HintBox(QStringLiteral("请选中一个材料分类！"));
        return;
    }
    // Gathered before the question, so the number the user confirms is the size of the list handed
    // on: 12 materials give "12条材料".
    const QList<TResource *> all = m_man->IndexTreeMaterials(c->ID);
    if (all.isEmpty()) {
        HintBox(QStringLiteral("该分类下没有材料！"));
        return;
    }
    if (AskBox(QStringLiteral("确定将“%1”及其子分类的%2条材料导入本地材料库？").arg(c->NodeName).arg(all.size())) !=
        mrYes)
        return;
    ImportToLocal(all);
}

void TYunMatManForm::ImportToLocal(const QList<TResource *> &materials)
{
    // LocalLibrary may be unset or may return null; both end in the same message with nothing
    // imported.
    TLibraryMan *local = LocalLibrary ? LocalLibrary() : nullptr;
    if (!local) {
        HintBox(QStringLiteral("本地材料库无法打开！"));
        return;
    }
    TCloudLibraryImport importer(*m_man, *local);
    TCloudImportResult result;
    {
        // a long run (toolkit/LongRun.h): 取消 is read between the batches, each written whole in its transaction
        toolkit::TLongRun progress(QStringLiteral("导入本地材料库"), QStringLiteral("正在导入本地材料库…"),
                                   int(materials.size()));
        // Step's answer goes back to the importer, which is how a cancel reaches it. The total is
        // ignored because progress already has it. The lambda refers to progress, so Run has to
        // stay inside this block.
        importer.Progress = [&progress](int done, int) { return progress.Step(done); };
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Restores the cursor even if Run throws. The block closes before the result is shown, so
        // the message box comes up with the normal cursor and after progress is gone.
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        result = importer.Run(materials);
    }
    HintBox(TCloudLibraryImport::ResultText(result));
} // namespace senvara::cloud

} // namespace senvara::cloud
