/*
 * Declares the loss form, which adapts the shared document form through its protected overrides
 * and exposes its header boxes as public pointers.
 */
#pragma once
// The loss form "材料损耗": a configuration of the document form over the loss manager.
#include "document/DocModuleForm.h"

class QDateEdit;
class QLineEdit;
class QPushButton;

namespace senvara::transfer {

class TLossMatForm : public document::TDocModuleForm {
    Q_OBJECT
public:
    explicit TLossMatForm(QWidget *parent = nullptr);
    QString DocNo() const override;
    QList<document::TDocCommand> Commands() const override;

    // These pointers are null until BuildHeader sets them. The widgets belong to their Qt parents,
    // so this class must not delete them.
    QLineEdit *edtRecNo = nullptr;
    QLineEdit *edtOrgNo = nullptr;
    QLineEdit *edtName = nullptr;
    QLineEdit *edtHandled = nullptr;
    QPushButton *btnHandled = nullptr;
    QDateEdit *dtDate = nullptr;
    QLineEdit *edtLibNo = nullptr;
    QPushButton *btnLibNo = nullptr;
    QLineEdit *edtRemark = nullptr;

protected:
    void BuildHeader(QGridLayout *layout) override;
    void BuildLineColumns(platform::TdxTreeList *grid) override;
    void BuildListColumns(platform::TdxTreeList *grid) override;
    void RegisterRights(organisation::TRightsControlList &rights) override;
    // Direction 0 goes from the edits to the record, any other value from the record to the edits.
    bool ExchangeHeader(int direction, db::TIoObject *header) override;
    void ClearHeader() override;
    void SetDocNo(const QString &number) override;
    void EnableHeader(bool enabled) override;
    // The loss form ignores the number passed here; SetDocNo is what writes it into the boxes.
    void StartNewDocument(const QString &number) override;
    bool CheckDocument() override;
    QList<QPair<QString, QString>> PrintVariables() override;
};

} // namespace senvara::transfer
