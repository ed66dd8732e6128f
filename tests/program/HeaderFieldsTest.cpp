// The header fields of every document form a clerk types into: a field the user cannot type into either opens
// its picker when typed into (the typed key is not dropped without a word) or looks like the read-only fields of
// the platform (greyed, no caret), so nobody types into it expecting the text to stay.
#include "StockWalk.h"
#include "document/DocModuleForm.h"
#include "purchase/PurchaseContractForm.h"
#include "stock/count/StockCountForm.h"
#include "stock/direct/DirectInOutForm.h"
#include "stock/transfer/AllocationMatForm.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace senvara;
using namespace programtest;

namespace {

// Whether the field looks like a field nobody types into: disabled, or read-only and greyed as the window behind it.
bool LooksReadOnly(const QLineEdit *field)
{
    return !field->isEnabled() ||
           (field->isReadOnly() && field->palette().color(QPalette::Base) == field->palette().color(QPalette::Window));
}

// What typing a letter into the field reached: a picker dialog, a popup list, or the field's text.
struct Typed {
    bool picker = false; // a dialog or a popup came
    bool kept = false;   // the letter stands in the field
};

Typed TypeLetter(TestProgram &p, QLineEdit *field)
{
    const int dialogs = int(p.DialogsSeen().size());
    const QString before = field->text();
    // a number field takes a digit (a letter there is refused with a word: "请输入数字")
    const QString key = field->validator() ? QStringLiteral("7") : QStringLiteral("w");
    field->setFocus();
    field->selectAll(); // the user's select-all: a full field takes the key too
    QTest::keyClicks(field, key);
    TestProgram::ProcessEvents();
    Typed typed;
    typed.picker = p.DialogsSeen().size() > dialogs || QApplication::activePopupWidget() != nullptr;
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    typed.kept = field->text() != before && field->text().contains(key);
    return typed;
}

// The line edits of the form's header: shown, outside the line grid and the docked browser.
QList<QLineEdit *> HeaderLineEdits(TestProgram &p, QWidget *form)
{
    QWidget *browser = reinterpret_cast<QWidget *>(p.Browser(form));
    QList<QLineEdit *> fields;
    for (QLineEdit *e : form->findChildren<QLineEdit *>()) {
        if (!e->isVisibleTo(form) || (browser && browser->isAncestorOf(e)))
            continue;
        bool inGrid = false;
        for (QWidget *w = e->parentWidget(); w && w != form && !inGrid; w = w->parentWidget())
            inGrid = w->inherits("QAbstractItemView") || w->inherits("QAbstractSpinBox") || w->inherits("QComboBox");
        if (!inGrid)
            fields << e;
    }
    return fields;
}

// The document being typed given up (取消单据), so the next tab of the same form opens.
void CancelDocument(TestProgram &p, QWidget *form)
{
    if (p.FormCommand(form, QStringLiteral("取消单据")) == testenv::CommandState::Enabled) {
        EXPECT_TRUE(p.Click(form, QStringLiteral("取消单据")));
    }
}

class HeaderFields : public testenv::ProgramFixture {};

// In every document form, a new document being typed: a letter typed into any header field stays in it, opens
// its picker, or meets a field that looks read-only.
TEST_P(HeaderFields, NothingTypedIsDroppedWithoutAWord)
{
    TestProgram &p = app();
    // every picker a typed key opens is closed by the user without a choice
    p.CancelAlways(QStringLiteral("QDialog"));
    for (const WalkModule &m : WalkModules()) {
        SCOPED_TRACE(m.tab);
        auto *form = p.OpenTab<document::TDocModuleForm>(QString::fromUtf8(m.tab));
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
        const QList<QLineEdit *> fields = HeaderLineEdits(p, form);
        ASSERT_FALSE(fields.isEmpty());
        for (QLineEdit *field : fields) {
            const QString name = field->objectName() + QLatin1Char('/') + field->placeholderText() + QLatin1Char('/') +
                                 QString::fromLatin1(field->parentWidget()->metaObject()->className());
            const Typed typed = TypeLetter(p, field);
            EXPECT_TRUE(typed.kept || typed.picker || LooksReadOnly(field))
                << "a key typed into " << name.toStdString() << " (\"" << field->text().toStdString()
                << "\") vanished from a field that looks editable";
            EXPECT_FALSE(field->isReadOnly() && !LooksReadOnly(field))
                << name.toStdString() << " is read-only but looks editable";
        }
        CancelDocument(p, form);
    }
}

// The fields chosen from a list open their picker when typed into, and when clicked.
TEST_P(HeaderFields, ChosenFieldsOpenTheirPicker)
{
    TestProgram &p = app();
    const struct {
        TDocModule module;
        const char *field;
        std::function<QLineEdit *(QWidget *)> edit;
        const char *picker; // its class
    } cases[] = {
        {TDocModule::DirectInOut, "供应商",
         [](QWidget *f) { return qobject_cast<direct::TDirectInOutForm *>(f)->edtSupplier; }, "TSearchCompanyForm"},
        {TDocModule::DirectInOut, "部门",
         [](QWidget *f) { return qobject_cast<direct::TDirectInOutForm *>(f)->edtDepartment; }, "TSearchDepartForm"},
        {TDocModule::TransferOut, "调入项目",
         [](QWidget *f) { return qobject_cast<transfer::TAllocationMatForm *>(f)->edtInProject; }, "TItemInfoForm"},
        {TDocModule::StockCount, "盘点仓库",
         [](QWidget *f) { return qobject_cast<count::TStockCountForm *>(f)->edtLibNo; }, "TLibManForm"},
        {TDocModule::StockCount, "盘点项目",
         [](QWidget *f) { return qobject_cast<count::TStockCountForm *>(f)->edtItemNo; }, "TItemInfoForm"},
        {TDocModule::PurchaseContract, "合同供应商",
         [](QWidget *f) { return qobject_cast<purchase::TPurchaseContractForm *>(f)->edtSupplier; },
         "TSearchCompanyForm"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        const WalkModule &m = Walk(c.module);
        auto *form = p.OpenTab<document::TDocModuleForm>(QString::fromUtf8(m.tab));
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
        QLineEdit *field = c.edit(form);
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(LooksReadOnly(field));
        // the picker comes twice, and the user closes it each time without a choice
        p.CancelNext(QString::fromLatin1(c.picker));
        p.CancelNext(QString::fromLatin1(c.picker));
        EXPECT_TRUE(TypeLetter(p, field).picker) << "typing did not open the picker";
        const int dialogs = int(p.DialogsSeen().size());
        QTest::mouseClick(field, Qt::LeftButton);
        TestProgram::ProcessEvents();
        EXPECT_GT(p.DialogsSeen().size(), dialogs) << "a click did not open the picker";
        CancelDocument(p, form);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, HeaderFields, testenv::AllBackends(), testenv::BackendName);

} // namespace
