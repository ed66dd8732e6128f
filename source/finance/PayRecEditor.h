#pragma once
// The core every editor of a payment document (tbPayRec) stands on: the title, the header every kind has
// (project, supplier, handler, number, date, method, remark), the command row (新增 修改 保存 取消 审核 返审核) with
// the kind's rights, the edit states, the number reserved by 新增 and given back on 取消 or close, the save through
// the payment manager, approval and taking it back, and the attachments. The payment editor (with its line grid),
// the receipt editor (a reduced payment editor) and the advance editor (a header with attachments) add their own
// fields and say what differs through the hooks below; the manager holds every rule that protects data.
#include "basedata/organisation/RightsControl.h"
#include "platform/core/ModalRunner.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace senvara::platform {
class TdxTreeList;
}

namespace senvara::finance {

class TPayRec;
class TPayRecMan;

// Edit states of the editors.
enum TPayEditState : int { pesBrowse = 0, pesAdd = 1, pesAlter = 2 };

// One right of an editor: its code, its name in the rights editor.
struct TPayEditorRight {
    const char *code;
    const char *name;
};

class TPayRecEditor : public QDialog {
    Q_OBJECT
public:
    // rights: the five rights of 新增, 修改, 保存, 审核 and 返审核, in that order.
    TPayRecEditor(TPayRecMan &man, int kind, const QString &caption, const QString &title,
                  const TPayEditorRight (&rights)[5], QWidget *parent = nullptr);
    ~TPayRecEditor() override;

    void SetEditState(int state);
    int EditState() const { return m_state; }
    int Kind() const { return m_kind; }
    TPayRec *Record() const { return m_record; }
    void ShowDocument(TPayRec *record);
    bool SaveDocument();
    // Opens the editor on a document as the manager asks: mode 0 browse, 1 add, 2 alter; record nullptr for a new
    // document (新增 runs at once when its right is held).
    void OpenAs(int mode, TPayRec *record);

    void btnAddClick();
    void btnAlterClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnAuditClick();
    void btnReturnAuditClick();
    void btnUpLoadClick();
    void btnDownLoadClick();
    void btnDelClick();

    QLabel *pnlTitle = nullptr;
    QLineEdit *edtProName = nullptr;
    QToolButton *btnProName = nullptr;
    QLineEdit *edtUnt = nullptr;
    QToolButton *btnUnt = nullptr;
    QLineEdit *edtManager = nullptr;
    QToolButton *btnManager = nullptr;
    QLineEdit *edtRecNo = nullptr;
    QDateEdit *dtpDate = nullptr;
    QPlainTextEdit *mmoRemark = nullptr;
    QComboBox *CmbKind = nullptr;
    QLineEdit *edtTotal = nullptr;
    QComboBox *cbbPayType = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnAlter = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnAudit = nullptr;
    QPushButton *btnReturnAudit = nullptr;
    // Attachments (BuildAttachments): one stored path a row.
    platform::TdxTreeList *tlAttachmentList = nullptr;
    QPushButton *btnUpLoad = nullptr;
    QPushButton *btnDownLoad = nullptr;
    QPushButton *btnDel = nullptr;
    QProgressBar *ResBar = nullptr;

    QString ProjectNo;  // the picked project
    QString SupplierID; // the picked supplier
    TPayRecMan &Manager() const { return m_man; }
    organisation::TRightsControlList &Rights() { return m_rights; }

    // Closing the window (also by its close button) while adding gives the reserved number back.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

    // ---- building (from the constructors of the editors) ----
    QVBoxLayout *MainLayout() const { return m_layout; }
    QWidget *HeaderPanel() const { return m_headerPanel; }
    // A caption (red when mandatory) and its field in the header grid; the pair is enabled with the header.
    void Put(int row, int col, const QString &caption, QWidget *field, int span = 1, bool mandatory = false);
    // A line edit with a picker button beside it; the box to put into the header.
    QWidget *PickerBox(QLineEdit *&edit, QToolButton *&button, const char *buttonName);
    // The remark row under the kind's rows; the last step of the header.
    void FinishHeader(int row);
    // The attachments' commands and list, on page.
    void BuildAttachments(QWidget *page);
    // Letters are refused in these fields.
    void RefuseLetters(std::initializer_list<QLineEdit *> fields);

    // ---- what the kinds add ----
    // The kind's own fields and commands enabled with the header.
    virtual void EnableEditCommands(bool on) { Q_UNUSED(on) }
    // After a state change (the kind's commands that depend on it).
    virtual void StateApplied(int state) { Q_UNUSED(state) }
    virtual void ClearExtra() {}
    virtual void ShowExtra(const TPayRec &record) { Q_UNUSED(record) }
    // The lines or amounts shown for the current document (none for a new one), and what is summed from them.
    virtual void ReloadBody() {}
    virtual void ClearBody() {}
    virtual void RefreshSummary() {}
    // A project or supplier picked while editing.
    virtual void Picked() {}
    // The checks before a save: the header (each refusal shown), then the rest of what was typed.
    virtual bool CheckHeader() = 0;
    virtual bool CheckBody() { return true; }
    // The kind's fields into the header record, then the manager's save of it; false when refused (said).
    virtual void CopyExtra(TPayRec &header) { Q_UNUSED(header) }
    virtual bool StoreDocument(TPayRec &header) = 0;
    // Before a document is sent for approval; false stops it (said).
    virtual bool CheckBeforeAudit() { return true; }
    // The header as the approval takes it.
    virtual void PrepareAudit(TPayRec &header);
    // After approval was taken back.
    virtual void AfterUnaudit() {}

    // A header check: the message when the text or the kept key is empty.
    bool Require(const QString &text, const QString &key, const QString &message);
    QString Caption() const;
    QString ProjectName(const QString &proNo) const;
    // The logged-in user's rights as they are now.
    QString RightsText() const;
    // The texts every print of a document carries: number, project, supplier, then the kind's texts, then
    // handler, approval and the supplier's bank details.
    QList<QPair<QString, QString>> PrintTexts(const QList<QPair<QString, QString>> &kindTexts) const;
    void SetHeaderEnabled(bool on);
    void ShowAuditState();
    // After a refusal for a copy another client changed (the manager read it again): the document as stored.
    void ShowStoredAfterRefusal();

    TPayRecMan &m_man;
    int m_kind;
    int m_state = pesBrowse;
    TPayRec *m_record = nullptr;
    TPayRec *m_draft = nullptr; // the new header of "新增", not stored yet
    QString m_reservedNo;       // its number, reserved by "新增"
    organisation::TRightsControlList m_rights;

private:
    void ClearHeader();
    void ReleaseReservedNumber();
    bool StoreFileList();

    // The window's caption: "新建付款单" while a new document is entered, the kind and number of a stored one.
    void UpdateCaption();

    QString m_newCaption;
    QString m_title;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_headerPanel = nullptr;
    QGridLayout *m_grid = nullptr;
    QList<QWidget *> m_headerFields;
};

// The rights of an editor kind as the rights editor lists them (the editor itself lives only while it is open),
// and the registration of its opener with the finance hub.
void RegisterPayRecEditor(int kind, const TPayEditorRight (&rights)[5],
                          std::function<void(TPayRecMan &, int, TPayRec *)> open);
void UnregisterPayRecEditor(int kind);
organisation::TRightsControlList *PayRecEditorRights(int kind);

// The same for an editor class whose constructor takes the manager: each opening shows a new one modally.
template <class Form>
void RegisterPayRecEditorForm(int kind, const TPayEditorRight (&rights)[5])
{
    RegisterPayRecEditor(kind, rights, [](TPayRecMan &man, int mode, TPayRec *record) {
        Form form(man);
        form.OpenAs(mode, record);
        platform::RunModal(form);
    });
}

} // namespace senvara::finance
