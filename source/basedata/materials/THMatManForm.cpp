/*
 * Connects the substitution library's window to its manager: toolbar actions go through Run to the
 * attached TTHMatMan, while grid events mark it modified, list candidates in the browser or hand
 * selected rows to a callback. The browser borrowed in FormShow supplies both the materials picked
 * by hand and the lookup for automatic matching; closing, hiding or destroying the window gives it
 * back. Unsaved edits are known only by the manager's modified flag, which typing sets, FormShow
 * clears and IndexChanging asks about before another category is listed.
 */
#include "basedata/materials/THMatManForm.h"

#include "basedata/materials/MaterialPicker.h"
#include "basedata/materials/THMatMan.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QToolBar>

using namespace senvara::platform;

namespace senvara::materials {

TTHMatManForm::TTHMatManForm(QWidget *parent)
    : TLibraryForm(QStringLiteral("材料替换关系建立"), QStringLiteral("THMatManFrm"), parent)
{
    btnSyncAll = tbResource->addAction(QStringLiteral("初步自动对应"));
    btnAddRes = tbResource->addAction(QStringLiteral("新增"));
    btnCopyAddRes = tbResource->addAction(QStringLiteral("复制新增"));
    btnDelRes = tbResource->addAction(QStringLiteral("删除"));
    btnSaveRes = tbResource->addAction(QStringLiteral("保存"));
    AddFindAndExcel(btnImportRes, btnExportRes);
    tlResourceView->setToolTip(QStringLiteral("双击查找"));

    connect(btnSyncAll, &QAction::triggered, this, [this] { Run(btnSyncAll, [this] { SyncAllClick(); }); });
    connect(btnAddRes, &QAction::triggered, this, [this] { Run(btnAddRes, [this] { m_thMan->AddRow(); }); });
    connect(btnCopyAddRes, &QAction::triggered, this,
            [this] { Run(btnCopyAddRes, [this] { m_thMan->CopyAddRow(); }); });
    connect(btnDelRes, &QAction::triggered, this, [this] { Run(btnDelRes, [this] { m_thMan->DeleteRows(); }); });
    connect(btnSaveRes, &QAction::triggered, this, [this] { Run(btnSaveRes, [this] { m_thMan->SaveMaterials(); }); });
    connect(btnSearch, &QAction::triggered, this,
            [this] { Run(btnSearch, [this] { m_thMan->SearchMaterials(edtFilter->text().trimmed()); }); });
    connect(edtFilter, &QLineEdit::returnPressed, btnSearch, &QAction::trigger);
    connect(btnImportRes, &QAction::triggered, this,
            [this] { Run(btnImportRes, [this] { m_thMan->ImportMaterials(); }); });
    connect(btnExportRes, &QAction::triggered, this,
            [this] { Run(btnExportRes, [this] { m_thMan->ExportMaterials(); }); });

    // Any typed change is a change to save; typing in the standard columns lists matching standard materials.
    tlResource->OnEdited = [this](TdxTreeList *, TdxTreeListNode *, int) {
        // The manager pointer starts as null, so the grid may report an edit before one is
        // attached.
        if (m_thMan)
            m_thMan->SetModified(true);
    };
    tlResource->OnEditChange = [this](TdxTreeList *, TdxTreeListNode *, int column, const QString &text) {
        if (!m_picker)
            return;
        // Translates the edited column into the field to search: typing in thStdName looks in
        // NAME. A column other than these three leaves the field empty, and then the browser's
        // list stays as it is.
        const QString field = column == thStdResNo  ? QStringLiteral("RESNO")
                              : column == thStdName ? QStringLiteral("NAME")
                              : column == thStdSpec ? QStringLiteral("SPEC")
                                                    : QString();
        if (!field.isEmpty())
            GuardUi([&] { m_picker->ListMaterials(1, field, text); });
    };
    tlResource->OnClick = [this](TdxTreeList *grid) {
        // Decided anew on each click, so dragging follows what Holds answers at that moment.
        grid->setDragMode(Holds(QStringLiteral("411-2")) ? TdxDragMode::Automatic : TdxDragMode::Manual);
    };
    AddLibraryRights(btnAddRes, btnCopyAddRes, nullptr, btnDelRes, nullptr, nullptr, btnImportRes, btnExportRes);
}

TTHMatManForm::~TTHMatManForm()
{
    // Covers a window destroyed while it still has the browser. The browser was placed in
    // pnlBottom, and Qt destroys child widgets with their parent, so it has to leave before the
    // panel goes.
    ReturnPicker();
}

void TTHMatManForm::SetTHMatMan(TTHMatMan *man)
{
    m_thMan = man;
    Bind(man);
    if (man)
        man->OnIndexChanging = [this](TdxTreeListNode *, TdxTreeListNode *) { return IndexChanging(); };
}

void TTHMatManForm::SetOnSelectMaterials(std::function<void(QObject *, const TResRecArray &)> callback)
{
    m_onSelect = std::move(callback);
    // Replaces the grid's double-click handler. Without a manager the array stays empty, and an
    // empty array is not passed on, so the callback can count on at least one record.
    tlResource->OnDblClick = [this](TdxTreeList *) {
        GuardUi([this] {
            TResRecArray recs;
            if (m_thMan)
                m_thMan->GetSelectedResRecs(recs);
            if (m_onSelect && !recs.isEmpty())
                m_onSelect(this, recs);
        });
    };
}

void TTHMatManForm::FormShow()
{
    // Done before the base class shows the window, so that a flag left from an earlier showing
    // cannot raise the save question during this one.
    if (m_thMan)
        m_thMan->SetModified(false);
    TLibraryForm::FormShow();
    // The shared browser is borrowed while the window is shown: its callback, kind and place are given back when
    // the window closes, so the document form it came from goes on with it.
    if (!m_picker && BorrowPicker)
        m_picker.Borrow(BorrowPicker(), pnlBottom, TReceiptKind::Requisition,
                        [this](QObject *, const TResRecArray &materials) {
                            GuardUi([&] {
                                for (const TResRec &rec : materials)
                                    m_thMan->PickStandard(rec);
                            });
                        });
}

void TTHMatManForm::ReturnPicker()
{
    // Closing, hiding and destruction all come through here, and one showing can meet several of
    // them, so Return has to accept a call when nothing is borrowed any more.
    m_picker.Return();
}

void TTHMatManForm::closeEvent(QCloseEvent *event)
{
    ReturnPicker();
    TLibraryForm::closeEvent(event);
}

void TTHMatManForm::hideEvent(QHideEvent *event)
{
    ReturnPicker();
    TLibraryForm::hideEvent(event);
}

// The first match decides: a row with the shared mark is yellow even if its material is disabled.
// Next come rows without a standard material and disabled ones, then the banding, where index 0
// stays plain and index 1 is tinted. The invalid QColor() stands for no colour of its own.
QColor TTHMatManForm::RowColour(TdxTreeListNode *node) const
{
    if (node->text(thState) == SharedStandardMark())
        return QColor(Qt::yellow);
    TResource *m = TLibraryMan::MaterialOf(node);
    if (node->text(thState) == NoStandardMark() || (m && m->Disable == 1))
        return FlaggedRowColor();
    return node->index() % 2 == 1 ? OddRowColor() : QColor();
}

// Needs the borrowed browser as well as listed rows. AutoMatch calls the lambda with a name,
// specification and unit; the lambda's result tells whether a material was found, and rec carries
// it back.
void TTHMatManForm::SyncAllClick()
{
    if (!m_picker || tlResource->count() == 0)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TMaterialPicker *picker = m_picker.Picker();
    m_thMan->AutoMatch([picker](const QString &name, const QString &spec, const QString &unit, TResRec &rec) {
        return picker->FindResRec(QString(), name, spec, unit, rec);
    });
    QApplication::restoreOverrideCursor();
    HintBox(QStringLiteral("完成！"));
}

// Tells whether the move to another category may go on. With unsaved edits, Yes saves and still
// refuses this move, so the category has to be chosen again; any other answer lets the move go on
// without saving.
bool TTHMatManForm::IndexChanging()
{
    if (!m_thMan || !m_thMan->Modified())
        return true;
    if (AskBox(QStringLiteral("数据正在编辑中，是否保存？")) == mrYes) {
        m_thMan->SaveMaterials();
        return false; // the previous category stays with its rows
    }
    // Without this the next change of category would ask again about edits that were already given
    // up.
    m_thMan->SetModified(false);
    return true;
}

} // namespace senvara::materials
