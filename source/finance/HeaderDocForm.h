#pragma once
// What the windows of finance's header-only documents (fee vouchers, project receipts) share:
//  - THeaderDocDialog, the modal editor of one document with its states (0 browse, 1 new, 2 alter), the six
//    buttons (new, alter, save, cancel, approve, take back) and the question when it is closed while editing;
//  - the small parts of their list forms (a toolbar action, a picker button, a choice among texts, the grid's
//    columns).
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QAction;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;

namespace senvara::platform {
class TdxTreeList;
}

namespace senvara::finance {

// The panel colour of these windows.
QColor HeaderDocPanelColour();
QPushButton *NewPickButton(QWidget *parent, const char *name);
QAction *NewToolAction(QToolBar *bar, const char *name, const char *caption);
QLabel *NewCaption(QWidget *parent, const char *text, bool required = false);
QLineEdit *NewBox(QWidget *parent, const char *name, int maxLength = 0);
// One text chosen from texts (the list dialog); false when cancelled. value keeps what it held then.
bool ChooseText(const QStringList &texts, QString &value, QWidget *parent);
// Columns of a list grid: caption and whether it holds money (two decimals, right-aligned). A caption starting
// with "#" is a hidden column named by the rest.
void AddListColumns(platform::TdxTreeList *grid, const QStringList &captions, const QList<int> &money);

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

private:
    // Closing while editing: true when the window may close.
    bool SettleEdit();
    void UpdateButtons();

    QWidget *m_body = nullptr;
    QList<QWidget *> m_fields;
    int m_state = stBrowse;
};

} // namespace senvara::finance
