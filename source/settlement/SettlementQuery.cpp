/*
 * Holds the building blocks of the settlement query windows. One group lays out the criteria panel
 * and the result grid, with boxes that remember a picked record apart from the text they show; the
 * other runs a search and turns term sums into sorted rows and grid cells. The panel comes first,
 * as the other layout helpers take its grid and make their widgets children of the widget that
 * owns it. A search then passes through RunSearch, FigureRows and FillFigureGrid.
 */
#include "settlement/SettlementQuery.h"

#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "purchase/PurchaseQuery.h"
#include "shell/DocumentMan.h"
#include "shell/ProjectPreset.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

using namespace senvara::platform;

namespace senvara::settlement {

QGridLayout *AddCriteriaPanel(QWidget *form, const char *panelName, const QString &title)
{
    auto *layout = qobject_cast<QVBoxLayout *>(form->layout());
    // A form that already has a vertical layout keeps it, and the panel goes below what is there.
    if (!layout)
        layout = new QVBoxLayout(form);
    QWidget *panel = purchase::QueryPanel(form);
    panel->setObjectName(QLatin1String(panelName));
    auto *grid = new QGridLayout(panel);
    grid->addWidget(purchase::QueryTitle(title, panel), 0, 0, 1, 9, Qt::AlignHCenter);
    // The title spans columns 0 to 8, and the last of them takes the spare width, which keeps the
    // criteria together on the left.
    grid->setColumnStretch(8, 1);
    layout->addWidget(panel);
    return grid;
}

// Call it after AddCriteriaPanel, which gives the form its vertical layout; without one the view
// is returned but not placed.
TdxTreeListView *AddResultView(QWidget *form, const char *name)
{
    TdxTreeListView *view = purchase::QueryView(form, name);
    if (auto *layout = qobject_cast<QVBoxLayout *>(form->layout()))
        layout->addWidget(view, 1);
    return view;
}

// Wraps the workspace's picker as a TPicker and hands it to the other constructor. The ID
// parameter is left unset, so a box of this kind has a number and a name but a blank ID after a
// pick.
TPickedBox::TPickedBox(TPicks picks, shell::TModuleForm *form, QGridLayout *layout, int row, int column,
                       const char *caption, const char *editName, const char *buttonName)
    : TPickedBox(
          [picks, form](QString &, QString &number, QString &name) {
              // Asked for at each click, so the box can be built while the form has no workspace;
              // a pick then simply fails.
              shell::TDocumentMan *workspace = form->Workspace();
              if (!workspace)
                  return false;
              const bool picked =
                  picks == TPicks::Project ? workspace->PickProject(number, name) : workspace->PickDepot(number, name);
              if (!picked || number.trimmed().isEmpty())
                  return false;
              number = number.trimmed();
              return true;
          },
          layout, row, column, caption, editName, buttonName)
{}

// The panel becomes the parent and so owns this object along with its edit and button.
TPickedBox::TPickedBox(TPicker picker, QGridLayout *layout, int row, int column, const char *caption,
                       const char *editName, const char *buttonName)
    : QObject(layout->parentWidget()), m_picker(std::move(picker))
{
    AddTo(layout, row, column, caption, editName, buttonName);
}

void TPickedBox::AddTo(QGridLayout *layout, int row, int column, const char *caption, const char *editName,
                       const char *buttonName)
{
    QWidget *parent = layout->parentWidget();
    m_edit = new QLineEdit(parent);
    m_edit->setObjectName(QLatin1String(editName));
    m_button = new QPushButton(QStringLiteral("..."), parent);
    m_button->setObjectName(QLatin1String(buttonName));
    m_button->setMaximumWidth(30);
    m_caption = new QLabel(QString::fromUtf8(caption), parent);
    layout->addWidget(m_caption, row, column);
    layout->addWidget(m_edit, row, column + 1);
    layout->addWidget(m_button, row, column + 2);
    // what the user types is no picked record
    connect(m_edit, &QLineEdit::textEdited, this, [this] {
        // textEdited fires for the user's edits only, not for setText, so Pick and Set can write
        // the name without wiping the record they store.
        m_id.clear();
        m_number.clear();
        m_name.clear();
    });
    connect(m_button, &QPushButton::clicked, this, Guarded([this] { Pick(); }));
}

// Goes by the number, so a record picked with an ID but no number gives a blank name here, while
// PickedName still has it.
QString TPickedBox::Name() const
{
    return m_number.isEmpty() ? QString() : m_edit->text();
}

// With a blank number the text is still shown, but ID, number and name are all stored blank, so
// the box counts as not picked.
void TPickedBox::Set(const QString &id, const QString &number, const QString &name)
{
    m_edit->setText(name);
    m_number = number.trimmed();
    m_id = m_number.isEmpty() ? QString() : id.trimmed();
    m_name = m_number.isEmpty() ? QString() : name;
}

bool TPickedBox::Pick()
{
    // The picker fills locals, so a cancelled pick leaves the earlier record and text untouched.
    QString id, number, name;
    if (!m_picker(id, number, name))
        return false;
    // kept as the picker gave it: a picker of the form's own may give an ID without a number (a supplier)
    m_id = id;
    m_number = number.trimmed();
    m_name = name;
    m_edit->setText(name);
    return true;
}

bool TPickedBox::PresetOpenProject(const shell::TDocumentMan *workspace)
{
    QString number;
    if (!shell::PresetOpenProject(workspace, m_edit, number))
        return false;
    // The preset yields only a number and a text, so an ID from an earlier pick must go or it
    // would belong to another record.
    m_id.clear();
    m_number = number;
    m_name = m_edit->text();
    return true;
}

QDateEdit *NewDateBox(QWidget *parent, const char *name, const QDate &date)
{
    auto *box = new QDateEdit(date, parent);
    box->setObjectName(QLatin1String(name));
    box->setCalendarPopup(true);
    box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return box;
}

QDateEdit *AddDateBox(QGridLayout *layout, int row, int column, const char *caption, const char *name,
                      const QDate &date)
{
    QWidget *parent = layout->parentWidget();
    QDateEdit *box = NewDateBox(parent, name, date);
    layout->addWidget(new QLabel(QString::fromUtf8(caption), parent), row, column);
    layout->addWidget(box, row, column + 1);
    return box;
}

TPeriodRow AddPeriodRow(QGridLayout *layout, int row, int column, int endColumn)
{
    QWidget *panel = layout->parentWidget();
    TPeriodRow period;
    period.Box = new QCheckBox(panel);
    period.Box->setObjectName(QStringLiteral("cbDate"));
    auto *beginCaption = new QLabel(QStringLiteral("起始时间："), panel);
    period.Begin = NewDateBox(panel, "dtpBegin", QDate::currentDate());
    auto *endCaption = new QLabel(QStringLiteral("终止时间："), panel);
    period.End = NewDateBox(panel, "dtpEnd", QDate::currentDate());
    auto *boxAndCaption = new QHBoxLayout;
    boxAndCaption->addWidget(period.Box);
    boxAndCaption->addWidget(beginCaption);
    layout->addLayout(boxAndCaption, row, column);
    layout->addWidget(period.Begin, row, column + 1);
    layout->addWidget(endCaption, row, endColumn);
    layout->addWidget(period.End, row, endColumn + 1);
    const QList<QWidget *> switched{beginCaption, endCaption, period.Begin, period.End};
    // The list is captured by value because the connection outlives this function.
    const auto enable = [switched](bool on) {
        for (QWidget *w : switched)
            w->setEnabled(on);
    };
    QObject::connect(period.Box, &QCheckBox::toggled, period.Box, enable);
    // toggled fires only on a change, so the unticked starting state has to be applied by hand.
    enable(false);
    return period;
}

QComboBox *AddTypedDropDown(QGridLayout *layout, int row, int column, const char *caption, const char *name,
                            const QStringList &items)
{
    QWidget *panel = layout->parentWidget();
    layout->addWidget(new QLabel(QString::fromUtf8(caption), panel), row, column);
    auto *box = new QComboBox(panel);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(items);
    // Adding items to an empty combo box selects the first one; clearing the text makes the box
    // start blank. The current index is not reset by this, so the text is what tells the choice.
    box->setEditText(QString());
    layout->addWidget(box, row, column + 1);
    return box;
}

void AddSearchButtons(QGridLayout *layout, int row, int column, int span, QPushButton *&search,
                      QPushButton *&exportExcel)
{
    QWidget *panel = layout->parentWidget();
    search = new QPushButton(QStringLiteral("查询"), panel);
    search->setObjectName(QStringLiteral("btnSearch"));
    exportExcel = new QPushButton(QStringLiteral("导出Excel"), panel);
    exportExcel->setObjectName(QStringLiteral("btnExportExcel"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(search);
    buttons->addWidget(exportExcel);
    buttons->addStretch(1);
    layout->addLayout(buttons, row, column, 1, span);
}

void RunSearch(QPushButton *search, const std::function<void()> &run)
{
    search->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Each override cursor needs exactly one restore. The guard does it on every way out, and an
    // exception from the run still reaches the caller.
    const auto done = qScopeGuard([search] {
        QApplication::restoreOverrideCursor();
        search->setEnabled(true);
    });
    run();
}

void PaintOddRows(TdxTreeList *grid)
{
    // This sets the grid's draw handler, so a later assignment to it would drop the striping.
    // Selected rows keep their own colour.
    grid->OnCustomDrawCell = [](TdxTreeList *, TdxTreeListNode *node, int, TdxCellStyle &style) {
        if (node && !style.selected && node->index() % 2 == 1)
            style.background = OddRowColor();
    };
}

// Narrows the materials in steps: first by what the sums say, then by the library texts and the
// filter. Figures are computed only for the rows that stay.
QList<TFigureRow> FigureRows(db::TIntfDbOp *db, const TTermSums &sums,
                             const std::function<bool(const QString &key)> &listed,
                             const std::function<QList<double>(const QString &key)> &figures,
                             const purchase::TSumMaterialFilter &filter, TLostMaterials lost)
{
    QStringList keys;
    for (const QString &key : sums.Materials())
        if (listed(key))
            keys << key;
    QList<TFigureRow> rows;
    // With nothing to list, the library is not read at all.
    if (keys.isEmpty())
        return rows;
    const QHash<QString, purchase::TSumMaterial> texts = purchase::ReadSumMaterials(db, keys, filter);
    // A QHash has no fixed order, so the rows come out unsorted until the sort at the end.
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        rows << TFigureRow{it->ID, it->ResNo, it->Name, it->Spec, it->Unt, it->ResType, figures(it.key())};
    // A key without texts may be lost from the library or merely turned away by the filter, and
    // the two look alike here. Only without a filter text does a missing key mean a lost material:
    // with keys A, B, C and texts for A and C, B is then listed, but with a name given it is
    // dropped.
    const bool anyText =
        !filter.ResNo.trimmed().isEmpty() || !filter.Name.trimmed().isEmpty() || !filter.ResType.trimmed().isEmpty();
    if (lost == TLostMaterials::ListUnfiltered && !anyText)
        for (const QString &key : keys)
            if (!texts.contains(key))
                rows << TFigureRow{key, {}, {}, {}, {}, {}, figures(key)};
    purchase::SortByMaterialNumber(rows);
    return rows;
}

void FillFigureGrid(TdxTreeList *grid, const QList<TFigureRow> &rows, const TFigureColumns &columns, bool blankZero)
{
    grid->beginUpdate();
    // Closes the update even if filling a row throws, so the grid doesn't stay locked.
    const auto end = qScopeGuard([grid] { grid->endUpdate(); });
    grid->clearNodes();
    for (const TFigureRow &r : rows) {
        TdxTreeListNode *node = grid->add();
        // The node is already counted, so the first row gets 1.
        node->setValue(columns.Seq, QString::number(grid->count()));
        node->setValue(columns.ResNo, r.ResNo);
        node->setValue(columns.Name, r.Name);
        node->setValue(columns.Spec, r.Spec);
        node->setValue(columns.Unt, r.Unt);
        node->setValue(columns.ResType, r.ResType);
        // With FirstFigure 6, the figure at index 2 goes to column 8. A blanked figure, such as
        // 0.0004, leaves its own cell empty and doesn't shift the ones after it; 0.0006 is
        // written.
        for (int i = 0; i < r.Figures.size(); ++i) {
            const double value = r.Figures[i];
            // a figure that shows as 0.000 (or -0.000) is an empty cell
            if (blankZero && std::abs(value) < 0.0005)
                continue;
            node->setValue(columns.FirstFigure + i, value);
        }
    }
}

} // namespace senvara::settlement
