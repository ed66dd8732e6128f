#pragma once
// "云材料库": the window over the cloud material library, built as the material library's window is (categories,
// materials and their commands, the same rights "400" ... "412-3"), with a paging bar under the list and the
// command that brings cloud materials into this installation's own library ("导入本地材料库"). The bottom pane
// has no supply records to show; the library's maintenance tools of the local window stay hidden.
#include "basedata/materials/MatManForm.h"

#include <functional>

class QLabel;
class QLineEdit;
class QCheckBox;

namespace senvara::cloud {

class TYunMatMan;
struct TCloudImportResult;

class TYunMatManForm : public materials::TMatManForm {
    Q_OBJECT
public:
    explicit TYunMatManForm(QWidget *parent = nullptr);
    ~TYunMatManForm() override;

    void SetManager(TYunMatMan *man);
    TYunMatMan *Manager() const { return m_man; }
    // The pick event of a caller: a double-click on a material hands it over (none: the double-click only
    // says so for a disabled material).
    void SetPickEvent(std::function<void(QObject *sender, const materials::TResRecArray &materials)> onPick);
    // The library the cloud's materials are brought into (none: the command is not offered).
    std::function<materials::TLibraryMan *()> LocalLibrary;

    // "导入本地材料库": the selected materials, or every material of the focused category and those below it.
    void ImportSelectedToLocal();
    void ImportCategoryToLocal();

    // The paging bar.
    QLabel *lblPageCount = nullptr;        // "总页数：n"
    QAction *btnFirst = nullptr;           // "首页"
    QAction *btnPori = nullptr;            // "上一页"
    QLineEdit *edtCurNo = nullptr;         // the page shown; Enter goes to the typed page
    QAction *btnNext = nullptr;            // "下一页"
    QAction *btnLast = nullptr;            // "尾页"
    QLineEdit *edtLineCount = nullptr;     // "单页行数" (hidden)
    QCheckBox *ckbAddLine = nullptr;       // "追加显示" (hidden)
    QToolButton *btnToLocal = nullptr;     // "导入本地材料库"
    QAction *mnuToLocalSelected = nullptr; // "导入选中的材料"
    QAction *mnuToLocalCategory = nullptr; // "导入当前分类的全部材料"

private:
    void PageLoaded(int page, int pageCount);
    void ImportToLocal(const QList<materials::TResource *> &materials);

    TYunMatMan *m_man = nullptr;
};

} // namespace senvara::cloud
