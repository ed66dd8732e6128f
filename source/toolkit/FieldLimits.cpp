#include "toolkit/FieldLimits.h"

#include "DB/Engine/IoColumns.h"
#include "DB/Engine/IoTable.h"
#include "platform/core/MessageBoxes.h"
#include "platform/grid/TreeList.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMetaClassInfo>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QToolTip>

namespace senvara::toolkit {

int ColumnWidth(const QMetaObject &record, const QString &column)
{
    const QString key = QString::fromLatin1(db::kColumnInfoPrefix) + column;
    for (int i = 0; i < record.classInfoCount(); ++i) {
        const QMetaClassInfo info = record.classInfo(i);
        if (key.compare(QString::fromLatin1(info.name()), Qt::CaseInsensitive) != 0)
            continue;
        int kind = 0, size = 0;
        if (db::ParseColumnSpec(QByteArray(info.value()), kind, size) && kind == platform::ckString && size > 0)
            return size;
        return -1;
    }
    return -1;
}

namespace {

// A plain-text field keeps at most width characters: what is typed or pasted beyond them is cut off, and the user
// is told at once (not only when the stored text comes back shorter).
void LimitPlainText(QPlainTextEdit *edit, int width)
{
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, width] {
        const QString text = edit->toPlainText();
        if (text.size() <= width)
            return;
        {
            const QSignalBlocker block(edit);
            edit->setPlainText(text.left(width));
            edit->moveCursor(QTextCursor::End);
        }
        // a key typed past the end is only refused; a pasted text that did not fit is told in a box
        const qsizetype over = text.size() - width;
        if (over > 1)
            platform::HintBox(QStringLiteral("此处最多可输入%1个字，超出的%2个字未保留！").arg(width).arg(over));
        else
            QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())),
                               QStringLiteral("此处最多可输入%1个字").arg(width), edit);
    });
}

// A line field refuses a key or a paste beyond width characters: the field says so beside itself.
void LimitLine(QLineEdit *line, int width)
{
    line->setMaxLength(width);
    QObject::connect(line, &QLineEdit::inputRejected, line, [line, width] {
        if (line->text().size() >= width)
            QToolTip::showText(line->mapToGlobal(QPoint(0, line->height())),
                               QStringLiteral("此处最多可输入%1个字").arg(width), line);
    });
}

} // namespace

void LimitToColumn(QWidget *field, const QMetaObject &record, const QString &column)
{
    const int width = ColumnWidth(record, column);
    if (!field || width <= 0)
        return;
    if (auto *line = qobject_cast<QLineEdit *>(field))
        LimitLine(line, width);
    else if (auto *combo = qobject_cast<QComboBox *>(field); combo && combo->lineEdit())
        LimitLine(combo->lineEdit(), width);
    else if (auto *text = qobject_cast<QPlainTextEdit *>(field))
        LimitPlainText(text, width);
}

void LimitToColumns(const QMetaObject &record, const QList<QPair<QWidget *, QString>> &fields)
{
    for (const auto &[field, column] : fields)
        LimitToColumn(field, record, column);
}

void LimitGridColumn(platform::TdxTreeList *grid, int column, const db::TIoTable *table, const QString &field)
{
    if (!grid || !table || column < 0 || column >= grid->columnCount())
        return;
    const int width = table->FieldSize(field); // the catalogue: string columns have their width
    if (width > 0)
        grid->column(column)->maxLength = width;
}

} // namespace senvara::toolkit
