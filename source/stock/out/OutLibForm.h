#pragma once
// The forms of the issue family share one header (number, paper number, name, receiver or returner with the
// department, date, handler, site, remark, depot) and one way of storing it: every field the form shows is
// stored. TOutLibForm is that part of the document form; the issue form (TCollarMatForm) and the return-to-store
// form (TReturnMatForm) add their checks, commands and prints, each for the bought and the owner-supplied module.
#include "document/DocModuleForm.h"

#include <QString>

class QDateEdit;
class QLineEdit;
class QToolButton;
class QLabel;

namespace senvara::out {

class TCollarMatMan;

// The texts of one module's form.
struct TOutFormTexts {
    const char *formCaption; // "领料出库"
    const char *listTitle;   // "领料出库列表"
    const char *numberLabel; // "领料单号*："
    const char *staffLabel;  // "领 料 人*："
    const char *dateLabel;   // "领料日期*："
    const char *staffHint;   // "请选择领料人！"
    const char *dateHint;    // "请选择领料日期! "
    const char *listNumber;  // list column "出库单号"
    const char *listName;    // list column "单据名称"
};

// One rights item: the command id it guards; "price" / "amount": the module's figure right on the line grid's column,
// its code and name those of the figure rights (document/FigureRights.h), none here; "": a right tested in code.
struct TOutRight {
    const char *code;
    const char *name;
    const char *mark;
    const char *target;
};

class TOutLibForm : public document::TDocModuleForm {
    Q_OBJECT
public:
    TOutLibForm(document::TDocModule module, const TOutFormTexts &texts, QList<TOutRight> rights,
                QWidget *parent = nullptr);

    TCollarMatMan *OutManager() const;
    QString DocNo() const override;
    void ReloadModule() override;

    // The header controls (tests fill them).
    QLineEdit *edtRecNo = nullptr;
    QLineEdit *edtOrgRecNo = nullptr;
    QLineEdit *edtRecName = nullptr;
    QLineEdit *edtMatStaff = nullptr;
    QLineEdit *edtDepartment = nullptr;
    QDateEdit *dtpDate = nullptr;
    QLineEdit *edtHandled = nullptr;
    QLineEdit *edtSite = nullptr;
    QLineEdit *mmoRemark = nullptr;
    QLineEdit *edtLibNo = nullptr;
    QToolButton *btnMatStaff = nullptr;
    QToolButton *btnDepartment = nullptr;
    QToolButton *btnHandled = nullptr;
    QToolButton *btnSite = nullptr;
    QToolButton *btnLibNo = nullptr;

    // The pickers of the header (also reached by tests).
    void PickReceiver();
    void PickDepartment();
    void PickHandler();
    void PickSite(bool intoFocusedLine);
    void PickDepot();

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
    bool RunCommand(const QString &id) override;

    // The header checks shared by both forms, in their order (the lines' rules are the manager's save); false
    // (or an abort) stops the save.
    bool CheckHeader(bool needsHandler);
    // Print variables common to both forms.
    QList<QPair<QString, QString>> HeaderPrintVariables(const QString &numberName, const QString &dateName,
                                                        const QString &dateFormat, const QString &staffName);
    // The state commands of the list: 批量审核 and 清除审核 on the selected documents, shown only with the
    // maintenance marker file. No command sets the state of every document at once.
    static QList<document::TDocCommand> StateCommands();
    // Applies the module's captions after the form was built.
    void ApplyTexts();

    TOutFormTexts m_texts;
    QList<TOutRight> m_rightRows;
    QString m_staffId;
    QString m_departmentId;
};

} // namespace senvara::out
