#include "settlement/SettlementQuery.h"

#include "document/DocModuleForm.h"
#include "document/DocModuleMan.h"
#include "document/DocModules.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "shell/DocumentMan.h"

#include <QApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <cmath>

using namespace senvara::platform;

namespace senvara::settlement {

TPickedBox::TPickedBox(QGridLayout *layout, int row, int column, const char *caption, const char *editName,
                       const char *buttonName, QWidget *parent)
    : QObject(parent)
{
    m_edit = new QLineEdit(parent);
    m_edit->setObjectName(QLatin1String(editName));
    m_button = new QPushButton(QStringLiteral("..."), parent);
    m_button->setObjectName(QLatin1String(buttonName));
    m_button->setMaximumWidth(30);
    layout->addWidget(new QLabel(QString::fromUtf8(caption), parent), row, column);
    layout->addWidget(m_edit, row, column + 1);
    layout->addWidget(m_button, row, column + 2);
    // what the user types is no picked record
    connect(m_edit, &QLineEdit::textEdited, this, [this] {
        m_number.clear();
        m_name.clear();
    });
    connect(m_button, &QPushButton::clicked, this, Guarded([this] { Pick(); }));
}

bool TPickedBox::Pick()
{
    QString number, name;
    if (!m_pick || !m_pick(number, name) || number.trimmed().isEmpty())
        return false;
    m_number = number.trimmed();
    m_name = name;
    m_edit->setText(name);
    return true;
}

QDateEdit *AddDateBox(QGridLayout *layout, int row, int column, const char *caption, const char *name,
                      const QDate &date, QWidget *parent)
{
    auto *box = new QDateEdit(date, parent);
    box->setObjectName(QLatin1String(name));
    box->setCalendarPopup(true);
    box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    layout->addWidget(new QLabel(QString::fromUtf8(caption), parent), row, column);
    layout->addWidget(box, row, column + 1);
    return box;
}

void EnsureTermTables(shell::TDocumentMan *workspace)
{
    if (!workspace)
        return;
    using document::TDocModule;
    for (TDocModule module : {TDocModule::StockIn, TDocModule::Issue, TDocModule::TransferOut, TDocModule::Loss,
                              TDocModule::OpeningRegistration, TDocModule::OpeningEntry, TDocModule::StockCount}) {
        // the module's manager, or the one its form keeps (the counts' and the opening entries')
        const document::TDocModuleRow &row = document::DocModuleRow(module);
        auto *man = qobject_cast<document::TDocModuleMan *>(workspace->Manager(row.managerSlot));
        if (auto *form = qobject_cast<document::TDocModuleForm *>(workspace->Form(row.formSlot)); !man && form)
            man = form->DocManager();
        if (man) {
            man->HeaderTable();
            man->LineTable();
        }
    }
}

void RunSearch(QPushButton *search, const std::function<void()> &run)
{
    search->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto done = qScopeGuard([search] {
        QApplication::restoreOverrideCursor();
        search->setEnabled(true);
    });
    run();
}

void PaintOddRows(TdxTreeList *grid)
{
    grid->OnCustomDrawCell = [](TdxTreeList *, TdxTreeListNode *node, int, TdxCellStyle &style) {
        if (node && !style.selected && node->index() % 2 == 1)
            style.background = OddRowColor();
    };
}

QList<TFigureRow> FigureRows(db::TIntfDbOp *db, const TTermSums &sums,
                             const std::function<bool(const QString &key)> &listed,
                             const std::function<QList<double>(const QString &key)> &figures,
                             const purchase::TSumMaterialFilter &filter)
{
    QStringList keys;
    for (const QString &key : sums.Materials())
        if (listed(key))
            keys << key;
    QList<TFigureRow> rows;
    if (keys.isEmpty())
        return rows;
    const QHash<QString, purchase::TSumMaterial> texts = purchase::ReadSumMaterials(db, keys, filter);
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        rows << TFigureRow{it->ID, it->ResNo, it->Name, it->Spec, it->Unt, it->ResType, figures(it.key())};
    purchase::SortByMaterialNumber(rows);
    return rows;
}

void FillFigureGrid(TdxTreeList *grid, const QList<TFigureRow> &rows, const TFigureColumns &columns, bool blankZero)
{
    grid->beginUpdate();
    const auto end = qScopeGuard([grid] { grid->endUpdate(); });
    grid->clearNodes();
    for (const TFigureRow &r : rows) {
        TdxTreeListNode *node = grid->add();
        node->setValue(columns.Seq, QString::number(grid->count()));
        node->setValue(columns.ResNo, r.ResNo);
        node->setValue(columns.Name, r.Name);
        node->setValue(columns.Spec, r.Spec);
        node->setValue(columns.Unt, r.Unt);
        node->setValue(columns.ResType, r.ResType);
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
