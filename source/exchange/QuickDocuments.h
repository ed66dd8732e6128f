#pragma once
// A document module driven as a clerk drives it, without its form: the module's own manager (made by the
// factory the module registered for its workspace slot) on grids of its own, for the sheet's project. Saving
// and deleting go through the manager's Save and Delete with answers (document/DocResult.h), so every check,
// batch split, upstream check, approval state and posting of the module applies, and nothing here writes a
// document or stock table itself.
//
// Each line carries a tag (the caller's row) in a column of its own, which the manager's splits copy with the
// line: a refusal names the rows whose lines the manager marked.
#include "document/DocModules.h"
#include "document/DocResult.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <memory>

namespace senvara::platform {
class TdxTreeList;
}
namespace senvara::organisation {
class TProjectInfo;
}
namespace senvara::shell {
class TDocumentMan;
}
namespace senvara::document {
class TDocModuleMan;
}

namespace senvara::exchange {

// One line of a document to save.
struct TQuickDocLine {
    int Tag = -1; // the caller's row
    QString ResID;
    QString LibNo;
    double Quantity = 0; // above 0 (a return's quantity is what it returns)
    double Price = 0;
    QString Brand;
    QString Remark;
    QString Location; // 使用部位, where the module's lines keep one
};

// A header field: the column name of the module's header table and its value.
using TQuickHeaderField = QPair<QString, QVariant>;

class TQuickDocDriver {
public:
    // Nothing works when the module is not part of the build (Available() false).
    TQuickDocDriver(shell::TDocumentMan &workspace, document::TDocModule module, organisation::TProjectInfo *project);
    ~TQuickDocDriver();
    TQuickDocDriver(const TQuickDocDriver &) = delete;
    TQuickDocDriver &operator=(const TQuickDocDriver &) = delete;

    bool Available() const { return m_man != nullptr; }
    const document::TDocModuleRow &Module() const { return *m_row; }
    document::TDocModuleMan *Man() const { return m_man.get(); }

    // The widths of the module's header and line text columns (0: no such text column).
    int HeaderFieldSize(const QString &field);
    int LineFieldSize(const QString &field);

    // A new document of that number (reserved by the caller) with the header fields and lines, saved through the
    // manager with the answers given. When a rule refuses, blamed receives the tags of the lines it marked (none
    // when it marked none).
    document::TDocResult Save(const QString &docNo, const QList<TQuickHeaderField> &header,
                              const QList<TQuickDocLine> &lines, const document::TDocAnswers &answers,
                              QList<int> *blamed = nullptr);
    // Deletes the stored document of that number of the project through the manager (its guards and
    // questions, stock taken back, number freed). missing is set when the module holds no such document.
    document::TDocResult Delete(const QString &docNo, const document::TDocAnswers &answers, bool *missing = nullptr);

private:
    void BuildLineGrid();

    shell::TDocumentMan &m_workspace;
    const document::TDocModuleRow *m_row;
    std::unique_ptr<document::TDocModuleMan> m_man;
    std::unique_ptr<platform::TdxTreeList> m_docs;
    std::unique_ptr<platform::TdxTreeList> m_lines;
    int m_tagColumn = -1;
    int m_locationColumn = -1;
    QString m_docNo;
    QList<TQuickHeaderField> m_header;
};

} // namespace senvara::exchange
