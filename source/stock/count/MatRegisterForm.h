#pragma once
// "材料期初登记": the opening stock registration form on the document-form base.
#include "document/DocModuleForm.h"

#include <memory>

class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace senvara::count {

class TMatRegisterMan;

class TMatRegisterForm : public document::TDocModuleForm {
    Q_OBJECT
public:
    // The registration, or the opening stock entry "期初库存" (document::TDocModule::OpeningEntry), which runs
    // its own manager beside the stock manager the workspace binds to it.
    explicit TMatRegisterForm(document::TDocModule module = document::TDocModule::OpeningRegistration,
                              QWidget *parent = nullptr);
    ~TMatRegisterForm() override;

    void SetManager(shell::TWorkspaceManager *manager) override;
    void ReloadModule() override;
    QString DocNo() const override;
    QList<document::TDocCommand> Commands() const override;
    TMatRegisterMan *RegisterManager() const { return m_reg; }

    QLineEdit *edtRecNo = nullptr;
    QLineEdit *edtHandled = nullptr;
    QPushButton *btnHandled = nullptr;
    QDateEdit *dtpInDate = nullptr;
    QPlainTextEdit *mmoRemark = nullptr;
    QLineEdit *edtLibNo = nullptr;
    QPushButton *btnLibNo = nullptr;
    QLineEdit *edtProNo = nullptr;
    QPushButton *btnProNo = nullptr;

    // "调价": the unit price of the focused line's batch everywhere it is stored.
    void AdjustBatchPrice();

protected:
    void BuildHeader(QGridLayout *layout) override;
    void BuildLineColumns(platform::TdxTreeList *grid) override;
    void BuildListColumns(platform::TdxTreeList *grid) override;
    void RegisterRights(organisation::TRightsControlList &rights) override;
    bool ExchangeHeader(int direction, db::TIoObject *header) override;
    void ClearHeader() override;
    void SetDocNo(const QString &number) override;
    void EnableHeader(bool enabled) override;
    void StartNewDocument(const QString &number) override;
    bool CheckDocument() override;
    QList<QPair<QString, QString>> PrintVariables() override;
    bool RunCommand(const QString &id) override;

private:

    bool IsEntry() const { return m_module == document::TDocModule::OpeningEntry; }

    TMatRegisterMan *m_reg = nullptr;
    std::unique_ptr<TMatRegisterMan> m_own;
};

} // namespace senvara::count
