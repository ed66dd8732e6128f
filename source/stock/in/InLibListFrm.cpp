/*
 * Shows stock-in and return documents that still have money outstanding and passes the chosen one
 * to the caller. The constructor builds two lists with the same column layout, one per tab, and
 * Search fills the list of the current tab only. Search turns the filled-in fields into one
 * parameterised condition, reads the headers through the table it was given, asks the PaidAmount
 * callback about them and drops the settled ones. A double-click hands the record held by the row
 * to the Selected callback.
 */
#include "stock/in/InLibListFrm.h"

#include "DB/Engine/IoTable.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/DocumentMan.h"
#include "stock/in/InLibTable.h"
#include "stock/in/MatStorageMan.h"
#include "toolkit/GridSetup.h"
#include "toolkit/SearchFilter.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

using namespace senvara::platform;

namespace senvara::stockin {

namespace {
TdxTreeList *MakeList(QWidget *owner, bool returns)
{
    // Both lists keep the same column positions, since Search fills them by order and
    // ListDoubleClicked reads the unpaid amount at 7. Columns 5 to 7 hold money and 9 the
    // reconciled tick.
    auto *list = new TdxTreeList(owner);
    const QStringList captions =
        returns ? QStringList{QStringLiteral("退货单号"), QStringLiteral("单据名称"), QStringLiteral("项目名称"),
                              QStringLiteral("供应商"),   QStringLiteral("退货日期"), QStringLiteral("总金额"),
                              QStringLiteral("已收金额"), QStringLiteral("未收金额"), QStringLiteral("备注"),
                              QStringLiteral("对账")}
                : QStringList{QStringLiteral("入库单号"), QStringLiteral("单据名称"), QStringLiteral("项目名称"),
                              QStringLiteral("供应商"),   QStringLiteral("入库日期"), QStringLiteral("总金额"),
                              QStringLiteral("已付款"),   QStringLiteral("未付款"),   QStringLiteral("备注"),
                              QStringLiteral("对账")};
    for (int i = 0; i < captions.size(); ++i)
        list->addColumn(captions[i], i == 9 ? TdxColumnKind::Check
                                            : (i >= 5 && i <= 7 ? TdxColumnKind::Currency : TdxColumnKind::Text));
    list->OnCustomDrawCell = [](TdxTreeList *, TdxTreeListNode *node, int, TdxCellStyle &style) {
        // Rows 1, 3, 5 and so on are shaded, counted from 0; the selected row keeps its own
        // colour.
        if (node && !style.selected && node->index() % 2 == 1)
            style.background = OddRowColor();
    };
    return list;
}
} // namespace

TInLibListForm::TInLibListForm(int mode, db::TIoDataTable *table, TInLibListCallbacks callbacks,
                               TMatStorageMan *manager, QWidget *parent)
    : QDialog(parent), m_mode(mode), m_table(table), m_callbacks(std::move(callbacks)), m_manager(manager)
{
    setWindowTitle(QStringLiteral("单据列表"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QWidget(this);
    top->setAutoFillBackground(true);
    QPalette pal = top->palette();
    pal.setColor(QPalette::Window, OddRowColor());
    top->setPalette(pal);
    auto *g = new QGridLayout(top);
    edtNo = new QLineEdit(top);
    edtName = new QLineEdit(top);
    edtSupplier = new QLineEdit(top);
    edtProject = new QLineEdit(top);
    auto *btnSupplier = new QToolButton(top);
    btnSupplier->setText(QStringLiteral("…"));
    auto *btnProject = new QToolButton(top);
    btnProject->setText(QStringLiteral("…"));
    dtpBegin = new QDateEdit(QDate::currentDate(), top);
    dtpEnd = new QDateEdit(QDate::currentDate(), top);
    for (QDateEdit *d : {dtpBegin, dtpEnd}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    chkDate = new QCheckBox(QStringLiteral("日期查询"), top);
    chkDate->setChecked(true);
    auto *btnSearch = new QPushButton(QStringLiteral("查询"), top);
    g->addWidget(new QLabel(QStringLiteral("单据编号："), top), 0, 0);
    g->addWidget(edtNo, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("单据名称："), top), 0, 2);
    g->addWidget(edtName, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("供应商："), top), 0, 4);
    g->addWidget(edtSupplier, 0, 5);
    g->addWidget(btnSupplier, 0, 6);
    g->addWidget(new QLabel(QStringLiteral("项目名称："), top), 1, 0);
    g->addWidget(edtProject, 1, 1);
    g->addWidget(btnProject, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("起始日期："), top), 1, 3);
    g->addWidget(dtpBegin, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("结束日期："), top), 1, 5);
    g->addWidget(dtpEnd, 1, 6);
    g->addWidget(chkDate, 1, 7);
    g->addWidget(btnSearch, 1, 8);
    layout->addWidget(top);
    pages = new QTabWidget(this);
    tlInLib = MakeList(this, false);
    tlReturn = MakeList(this, true);
    for (TdxTreeList *list : {tlInLib, tlReturn}) {
        auto *view = new TdxTreeListView(list, pages);
        view->setToolTip(QStringLiteral("双击获取单据信息"));
        pages->addTab(view, list == tlInLib ? QStringLiteral("入库单") : QStringLiteral("退货单"));
        list->OnDblClick = [this](TdxTreeList *l) { GuardUi([&] { ListDoubleClicked(l); }); };
    }
    layout->addWidget(pages, 1);
    resize(980, 560);

    // Connected after the box was ticked above, while the date fields are enabled by default; the
    // later untick for an initial supplier does run it and greys them out.
    connect(chkDate, &QCheckBox::toggled, this, [this](bool on) {
        dtpBegin->setEnabled(on);
        dtpEnd->setEnabled(on);
    });
    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { Search(); }));
    connect(btnSupplier, &QToolButton::clicked, this, Guarded([this] {
                // Only the name is kept, because Search compares SUPPLIERSNAME; the id is dropped.
                QString id, name;
                if (m_manager && m_manager->Workspace().PickSupplier(id, name))
                    edtSupplier->setText(name);
            }));
    connect(btnProject, &QToolButton::clicked, this, Guarded([this] {
                QString proNo, name;
                if (m_manager && m_manager->Workspace().PickProject(proNo, name)) {
                    // The number is kept beside the shown name because the query goes by PRONO.
                    // Emptying the name field lifts the filter, and a name typed without a pick
                    // filters nothing while ProjectNo is empty.
                    ProjectNo = proNo;
                    edtProject->setText(name);
                }
            }));
    // showing: the mode's tabs; with an initial supplier the list opens filtered by it over all dates
    if (m_mode == 2) {
        // The tab is chosen before the search below, which takes the document kind from it.
        pages->setCurrentIndex(1);
        pages->tabBar()->hide();
    }
    if (m_callbacks.InitialSupplier)
        edtSupplier->setText(m_callbacks.InitialSupplier());
    // Without a supplier the list opens empty and waits for the search button.
    if (!edtSupplier->text().trimmed().isEmpty()) {
        chkDate->setChecked(false);
        Search();
    }
}

bool TInLibListForm::ShowList(int mode, db::TIoDataTable *table, TInLibListCallbacks callbacks, TMatStorageMan *manager)
{
    if (!table || !callbacks.Selected)
        return false;
    TInLibListForm form(mode, table, std::move(callbacks), manager);
    return RunModal(form) == QDialog::Accepted;
}

void TInLibListForm::Search()
{
    // The tab decides both the kind in the query and the list that is filled: index 1 reads KIND
    // 2.
    const bool returns = pages->currentIndex() == 1;
    toolkit::TSqlFilter where;
    where.Sql = QStringLiteral("KIND=?");
    where.Params << (returns ? 2 : 1);
    // Number and name match anywhere in the text; EscapeLike with the ESCAPE clause makes a typed
    // % or _ count as itself.
    if (!edtNo->text().trimmed().isEmpty()) {
        where.Sql += QStringLiteral(" AND INLIBNO LIKE ? ESCAPE '\\'");
        where.Params << QString(QStringLiteral("%") + toolkit::EscapeLike(edtNo->text().trimmed()) +
                                QStringLiteral("%"));
    }
    if (!edtName->text().trimmed().isEmpty()) {
        where.Sql += QStringLiteral(" AND INLIBNAME LIKE ? ESCAPE '\\'");
        where.Params << QString(QStringLiteral("%") + toolkit::EscapeLike(edtName->text().trimmed()) +
                                QStringLiteral("%"));
    }
    if (!edtSupplier->text().trimmed().isEmpty()) {
        where.Sql += QStringLiteral(" AND SUPPLIERSNAME=?");
        where.Params << edtSupplier->text().trimmed();
    }
    if (!edtProject->text().trimmed().isEmpty() && !ProjectNo.isEmpty()) {
        where.Sql += QStringLiteral(" AND PRONO=?");
        where.Params << ProjectNo;
    }
    // The upper bound is the start of the day after the end date and is excluded. From the 1st to
    // the 31st, a document at 23:59 on the 31st is still found.
    if (chkDate->isChecked()) {
        where.Sql += QStringLiteral(" AND INLIBDATE>=? AND INLIBDATE<?");
        where.Params << db::TIntfDbOp::DateTimeParam(dtpBegin->date().startOfDay())
                     << db::TIntfDbOp::DateTimeParam(dtpEnd->date().addDays(1).startOfDay());
    }
    TdxTreeList *list = returns ? tlReturn : tlInLib;
    list->beginUpdate();
    // Old nodes are dropped before the table is read again, so none is left with a record of the
    // former result.
    list->clearNodes();
    db::TIoObjectArray records;
    m_table->GetRecords(where.Sql + QStringLiteral(" ORDER BY LASTDATE DESC"), records, where.Params);
    QHash<QString, QString> projectNames; // one look-up per project, not per document
    for (db::TIoObject *r : records) {
        auto *h = qobject_cast<TInLib *>(r);
        if (!h || h->ID.isEmpty())
            continue;
        // Without the callback nothing counts as paid. Returns compare by size alone, so -300
        // counts as 300.
        double paid = m_callbacks.PaidAmount ? m_callbacks.PaidAmount(h->InLibNo) : 0;
        if (returns)
            paid = std::fabs(paid);
        // Of a total of 100, 98.5 paid leaves 1.5 and is listed; 99 paid leaves exactly 1 and is
        // not.
        if (!(h->TotalMoney - paid > 1))
            continue;
        // An unknown project is remembered too, as an empty name, so it is not asked for again.
        if (!projectNames.contains(h->ProNo))
            projectNames.insert(
                h->ProNo, m_table->GetDbOp()
                              ->QueryValue(QStringLiteral("SELECT NAME FROM tbProjectInfo WHERE PRONO=?"), {h->ProNo})
                              .toString());
        const QString project = projectNames.value(h->ProNo);
        TdxTreeListNode *n = list->add();
        n->setValues({h->InLibNo, h->InLibName, project, h->SuppliersName,
                      h->InLibDate.isValid() ? h->InLibDate.toString(QStringLiteral("yyyy-MM-dd")) : QString(),
                      h->TotalMoney, paid, h->TotalMoney - paid, h->Remark, h->IsReconciled()});
        // The node carries the record itself, which ListDoubleClicked hands on without reading it
        // again.
        n->setRecord(h);
    }
    list->endUpdate();
    toolkit::PrepareTreeList(list, true);
}

void TInLibListForm::ListDoubleClicked(TdxTreeList *list)
{
    TdxTreeListNode *n = list ? list->focusedNode() : nullptr;
    auto *h = n ? n->recordAs<TInLib>() : nullptr;
    // Nothing happens without a focused document row or when the unpaid column reads 0. The dialog
    // is not closed here, so more documents can be picked in turn.
    if (!h || n->number(7) == 0 || !m_callbacks.Selected)
        return;
    m_callbacks.Selected(h);
}

} // namespace senvara::stockin
