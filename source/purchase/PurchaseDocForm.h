#pragma once
// What the forms of the purchase chain share on the document form: the header's number (read-only, copied into
// 原始单号 of a new document), its handler (the clerk for a new document, a picker button) and remark, the checks of
// header fields before a save, the project in the print variables, the commands (no 复制新增, no merged view; the
// attachment page's for a module with attachments), and 修改单据 of a document in approval for the holders of
// the manager's right for it ("1696", 单据审核中修改) who hold the module's 修改 as well.
#include "document/DocModuleForm.h"

class QGridLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace senvara::purchase {

class TPurchaseAttachments;
struct TAttachmentDocument;

// A field of the header grid: the widget (or layout) in its row and column over span columns, its caption (none:
// the widget alone) right-aligned in the column before it.
struct TPurchaseHeaderField {
    const char *caption;
    QObject *item; // a QWidget or a QLayout
    int row = 0;
    int column = 0;
    int span = 1;
};

class TPurchaseDocForm : public document::TDocModuleForm {
    Q_OBJECT
public:
    using document::TDocModuleForm::TDocModuleForm;
    QString DocNo() const override;
    QList<document::TDocCommand> Commands() const override;
    // The " 附件 " page of a module whose documents keep attachments; none otherwise.
    TPurchaseAttachments *Attachments() const { return m_attachments; }

protected:
    // The header's controls the shared behaviour uses; set by the module's BuildHeader.
    void SetHeaderControls(QLineEdit *number, QLineEdit *originalNo, QLineEdit *handled, QPushButton *handledButton,
                           QPlainTextEdit *remark);
    // The header's record class, its number's column, and the header's text fields with the columns behind them
    // (set by the module's BuildHeader): the texts are held to their columns' widths; the number, the texts and the
    // remark ("Remark") are what ExchangeHeader writes and shows and ClearHeader empties.
    void SetHeaderColumns(const QMetaObject &record, const char *numberColumn,
                          const QList<QPair<QLineEdit *, const char *>> &texts);
    // The shared fields and the module's own (ExchangeOwnHeader); a document shown shows its attachments (a module
    // with attachments) and then its lines. False for a record of another class.
    bool ExchangeHeader(int direction, db::TIoObject *header) override;
    void ClearHeader() override;
    // The module's own header fields: into the document (direction 0) or shown from it (1); and emptied.
    virtual void ExchangeOwnHeader(int direction, db::TIoObject *header) {}
    virtual void ClearOwnHeader() {}
    // A text field of the header (the number's named, so tests and scripts find it) and the remark box.
    QLineEdit *NewHeaderEdit(const char *objectName = nullptr) const;
    QPlainTextEdit *NewRemarkEdit() const;
    // Places the header's fields in its grid; the field columns 1, 3 and 5 share the width.
    void PlaceHeaderFields(QGridLayout *layout, const QList<TPurchaseHeaderField> &fields);
    void SetDocNo(const QString &number) override;
    void EnableHeader(bool enabled) override;
    void StartNewDocument(const QString &number) override;
    // The module's documents keep attachments (PurchaseAttachmentDocument): called before BuildForm; the page is
    // built after it (Attachments()->BuildPage()).
    void UseAttachments();
    // The attachment page's commands; false for another id.
    bool RunCommand(const QString &id) override;
    // Each header text present, else its refusal shown ("提示") and false; in the order given.
    bool CheckFilled(const QList<QPair<QString, QString>> &textsAndRefusals);
    // The number and the handler present; handlerMessage is the module's refusal of a blank handler.
    bool CheckNumberAndHandler(const QString &handlerMessage);
    // 工程编号 and 工程名称 of the open project (none without one).
    QList<QPair<QString, QString>> ProjectPrintVariables() const;
    void ShowAuditState() override;

private:
    QLineEdit *m_number = nullptr;
    QLineEdit *m_originalNo = nullptr;
    QLineEdit *m_handled = nullptr;
    QPushButton *m_handledButton = nullptr;
    QPlainTextEdit *m_remark = nullptr;
    const QMetaObject *m_record = nullptr;
    const char *m_numberColumn = nullptr;
    QList<QPair<QLineEdit *, const char *>> m_texts;
    TPurchaseAttachments *m_attachments = nullptr;
};

} // namespace senvara::purchase
