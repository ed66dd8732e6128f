#pragma once
// What the windows of finance's header-only documents (fee vouchers, project receipts) share:
//  - THeaderDocDialog, the modal editor of one document with its states (0 browse, 1 new, 2 alter), the six
//    buttons (new, alter, save, cancel, approve, take back) and the question when it is closed while editing;
//  - the small parts of their list forms (a toolbar action, a picker button, a choice among texts, the grid's
//    columns).
#include "finance/FinanceForms.h"
#include "finance/HeaderDocMan.h"
#include "platform/core/MessageBoxes.h"
#include "platform/grid/TreeList.h"
#include "toolkit/GridSetup.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QGridLayout;
class QHBoxLayout;
class QLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;

namespace senvara::organisation {
class TRightsControlList;
}

namespace senvara::finance {

class TFinanceMan;

// The panel colour of these windows.
QColor HeaderDocPanelColour();
QPushButton *NewPickButton(QWidget *parent, const char *name);
QAction *NewToolAction(QToolBar *bar, const char *name, const char *caption);
QLabel *NewCaption(QWidget *parent, const char *text, bool required = false);
QLineEdit *NewBox(QWidget *parent, const char *name, int maxLength = 0);
// A box with its picker button beside it, for a grid cell.
QHBoxLayout *WithPickButton(QLineEdit *box, QPushButton *button);
// A caption in grid cell (row, column) and the field in the cell after it.
void PlaceField(QGridLayout *grid, int row, int column, const char *caption, QWidget *field, bool required = false);
// The same for a box with its picker button, both made here.
void PlacePickField(QGridLayout *grid, int row, int column, const char *caption, QLineEdit *&box, const char *boxName,
                    QPushButton *&button, const char *buttonName, bool required = false);
// The toolbar of a list form (captions only) and its filter panel in the panel colour, added to layout.
QToolBar *NewListToolBar(QWidget *parent);
QGridLayout *NewSearchPanel(QWidget *parent, QLayout *layout);
// The project picker of the hub behind button: the chosen project's name into box, its number into proNo; typing
// into the box forgets the number (a typed name picks nothing).
void ConnectProjectPicker(QPushButton *button, QLineEdit *box, QString &proNo, TFinanceMan *hub);
// One text chosen from texts (the list dialog); false when cancelled. value keeps what it held then.
bool ChooseText(const QStringList &texts, QString &value, QWidget *parent);
// Columns of a list grid: caption and whether it holds money (two decimals, right-aligned). A caption starting
// with "#" is a hidden column named by the rest.
void AddListColumns(platform::TdxTreeList *grid, const QStringList &captions, const QList<int> &money);

// The records the rows of a list grid carry (row i: record i), refilled keeping the focused record, and the
// focused record as the row commands want it (told when there is none).
template <class TRecord>
class THeaderDocRows {
public:
    using TFill = std::function<void(platform::TdxTreeListNode *node, int row, const TRecord &record)>;
    THeaderDocRows(platform::TdxTreeList *grid, TFill fill) : m_grid(grid), m_fill(std::move(fill)) {}

    TRecord *Focused() const
    {
        platform::TdxTreeListNode *node = m_grid->focusedNode();
        const int i = node ? node->data().toInt() : -1;
        return i >= 0 && i < int(m_rows.size()) ? m_rows[size_t(i)].get() : nullptr;
    }
    void Refill(std::vector<std::unique_ptr<TRecord>> rows)
    {
        const QString focused = Focused() ? Focused()->ID : QString();
        m_grid->clearNodes();
        m_rows = std::move(rows);
        platform::TdxTreeListNode *focus = nullptr;
        for (int i = 0; i < int(m_rows.size()); ++i) {
            platform::TdxTreeListNode *node = m_grid->add();
            node->setData(i);
            m_fill(node, i, *m_rows[size_t(i)]);
            if (m_rows[size_t(i)]->ID == focused)
                focus = node;
        }
        toolkit::PrepareTreeList(m_grid, false);
        if (m_grid->count() > 0)
            m_grid->setFocusedNode(focus ? focus : m_grid->item(0));
    }
    // "修改" and "打印": the focused record, else the message and nullptr.
    TRecord *ForAlter() const { return Told(header_text::NoRowToAlter); }
    TRecord *ForPrint() const { return Told(QStringLiteral("没有选中单据，不能打印！")); }
    // "删除": the focused record once the user said yes, else nullptr.
    TRecord *ForDelete() const
    {
        TRecord *rec = Told(header_text::NoRowToDelete);
        return rec && platform::AskBox(header_text::AskDelete) == platform::mrYes ? rec : nullptr;
    }

private:
    TRecord *Told(const QString &text) const
    {
        TRecord *rec = Focused();
        if (!rec)
            platform::HintBox(text);
        return rec;
    }

    platform::TdxTreeList *m_grid;
    TFill m_fill;
    std::vector<std::unique_ptr<TRecord>> m_rows;
};

// The rights of a list's new, changed and deleted documents: "<code>-1", "-2", "-3" on the three actions,
// captioned "<kind>-<the action's caption>".
std::unique_ptr<organisation::TRightsControlList> NewDocumentRights(const QString &code, const QString &kind,
                                                                    QAction *add, QAction *alter, QAction *remove);
// The user's rights as they are now (rights given since the login count) on the list's actions.
void ApplyUserRights(TFinanceMan &hub, organisation::TRightsControlList &rights);
// Runs load; a database error is told and gives false.
bool LoadTold(const std::function<void()> &load);
// A document's print on its template (print code) with the fields of its manager.
void PrintHeaderDoc(TFinanceMan &hub, int code, const QList<QPair<QString, QString>> &fields);

// The rows and row commands of a list of header-only documents over its manager (List, Edit, Delete,
// PrintTexts): new, changed and deleted documents go through the manager's dialog and refill the list with the
// filter the form shows.
template <class TMan, class TRecord, class TFilter>
class THeaderDocList {
public:
    THeaderDocList(TFinanceMan &hub, TMan &man, platform::TdxTreeList *grid,
                   typename THeaderDocRows<TRecord>::TFill fill, std::function<TFilter()> filter, int printCode)
        : m_hub(hub), m_man(man), m_rows(grid, std::move(fill)), m_filter(std::move(filter)), m_printCode(printCode)
    {}

    THeaderDocRows<TRecord> &Rows() { return m_rows; }
    TRecord *Focused() const { return m_rows.Focused(); }
    // Lists what the filter admits; false (told) when the list cannot be read.
    bool Load(const TFilter &filter)
    {
        return LoadTold([&] { m_rows.Refill(m_man.List(filter)); });
    }
    bool Reload() { return Load(m_filter()); }
    void Add()
    {
        if (m_man.Edit(nullptr))
            Reload();
    }
    void Alter()
    {
        if (TRecord *rec = m_rows.ForAlter()) {
            m_man.Edit(rec);
            // what the dialog stored or took back shows, also when it closed without a document
            Reload();
        }
    }
    void Delete()
    {
        if (TRecord *rec = m_rows.ForDelete(); rec && m_man.Delete(*rec))
            Reload();
    }
    void Print()
    {
        if (TRecord *rec = m_rows.ForPrint())
            PrintHeaderDoc(m_hub, m_printCode, m_man.PrintTexts(*rec));
    }

private:
    TFinanceMan &m_hub;
    TMan &m_man;
    THeaderDocRows<TRecord> m_rows;
    std::function<TFilter()> m_filter;
    int m_printCode;
};

// The list form TForm registered by title with the hub, its manager's dialog installed; and taken away.
template <class TMan, class TForm>
void RegisterHeaderDocList(const QString &title, typename TMan::TEditor editor)
{
    TMan::SetEditor(std::move(editor));
    RegisterFinanceForm(title, [](TFinanceMan &hub) -> QWidget * { return new TForm(hub); });
}
template <class TMan>
void UnregisterHeaderDocList(const QString &title)
{
    UnregisterFinanceForm(title);
    TMan::SetEditor({});
}

class THeaderDocDialog : public QDialog {
    Q_OBJECT
public:
    enum TState { stBrowse = 0, stNew = 1, stAlter = 2 };

    // The captions of new, alter, save and cancel ("新增单据" ... or "新增" ...).
    THeaderDocDialog(const QString &title, const QStringList &captions, QWidget *parent = nullptr);
    ~THeaderDocDialog() override;

    int State() const { return m_state; }
    void SetState(int state);

    QPushButton *btnNew = nullptr;
    QPushButton *btnAlter = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnAudit = nullptr;   // "审核"
    QPushButton *btnUnAudit = nullptr; // "反审核"

    void btnNewClick();
    void btnAlterClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnAuditClick();
    void btnUnAuditClick();
    // Closing (Esc, the window's close button) while editing asks first.
    void reject() override;

protected:
    // The body's fields, enabled while editing.
    void AddField(QWidget *field) { m_fields << field; }
    QWidget *Body() const { return m_body; }

    // What a document kind does.
    virtual bool HasDocument() const = 0;
    virtual int Audit() const = 0;
    virtual void ShowDocument() = 0;
    virtual void ClearFields() = 0;
    // "新增": false when no new document can be begun (no number).
    virtual bool BeginNew() { return true; }
    // The fields stored through the manager (new while in state 1); true when stored.
    virtual bool SaveDocument(bool isNew) = 0;
    // "取消" or closing without saving: what a new document reserved goes back.
    virtual void DropNew() {}
    virtual bool SubmitDocument() = 0;
    virtual bool TakeBackDocument() = 0;
    // After a refusal: when the manager refused the copy shown because another client changed or deleted it since,
    // the document takes what is stored (true); otherwise nothing (false).
    virtual bool ReloadIfStale() = 0;

private:
    // Closing while editing: true when the window may close.
    bool SettleEdit();
    // After a refused command: a copy another client changed is shown as stored, browsing.
    void ShowStoredIfStale();
    void UpdateButtons();

    QWidget *m_body = nullptr;
    QList<QWidget *> m_fields;
    int m_state = stBrowse;
};

} // namespace senvara::finance
