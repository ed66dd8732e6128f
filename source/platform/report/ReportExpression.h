#pragma once
// Expressions inside the square brackets of template texts:
//   field, dataset.field        a field of the current row (a field name may be any text without blanks,
//                               operators, brackets, quotes, commas or dots: "入库单号", "1"; any other
//                               name is written in braces: {单价(元)}, {外挂 报表}.{金额})
//   12.5, 'text', "text"        literals
//   + - * /  = <> < > <= >=     arithmetic (+ joins texts), comparisons (true/false)
//   page, pages                 the page number and the page count
//   sum(expr), count()          over the rows of the band's scope (a group's detail rows, or every row)
//   MoneyConverStr(x), DateConverStr(text, flag), IsTaoDa(), IsTaoDaStr(), format(x, '0.00'),
//   if(cond, a, b), today()
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace senvara::platform {

struct TExprNode {
    enum Op { Number, Text, Ref, Call, Neg, Add, Sub, Mul, Div, Eq, Ne, Lt, Gt, Le, Ge };
    Op op = Number;
    QVariant value;    // Number, Text
    QString qualifier; // Ref: the dataset ("" for the band's)
    QString name;      // Ref: field or variable; Call: function
    std::vector<std::shared_ptr<const TExprNode>> args;
};

// Parses one expression (the text between the brackets). Null with the reason in error when malformed.
std::shared_ptr<const TExprNode> ParseReportExpression(const QString &text, QString *error = nullptr);
// True when the expression refers to the variable page or pages.
bool ExpressionUsesPage(const TExprNode &node);

// What an expression reads while it is evaluated.
class TExprContext {
public:
    virtual ~TExprContext() = default;
    // A field or variable; found false when there is none of that name.
    virtual QVariant Resolve(const QString &qualifier, const QString &name, bool &found) = 0;
    // sum(arg) and count(): arg evaluated for every row of the scope (the rows of the dataset arg refers to).
    virtual QVariant Aggregate(const QString &function, const TExprNode *arg) = 0;
};

// Evaluates; throws nothing: an unknown name gives an empty value, a division by zero gives 0.
QVariant EvaluateReportExpression(const TExprNode &node, TExprContext &context);

// The text of a value as reports print it: numbers without exponent and with up to 15 significant digits
// ("12", "0.29"), dates "yyyy-MM-dd" (with " H:mm:ss" when not at midnight), empty for null values.
QString ReportValueText(const QVariant &value);
// A value as a number (texts are read; 0 when not a number).
double ReportValueNumber(const QVariant &value, bool *ok = nullptr);

// The first dataset qualifier found in the expression ("" when it names fields without one).
QString FirstQualifier(const TExprNode &node);

} // namespace senvara::platform
