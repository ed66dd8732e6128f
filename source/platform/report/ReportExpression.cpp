/*
 * Parses the text of a report expression into a tree of TExprNode and computes the tree's value
 * against a TExprContext. Parser reads one token ahead and has one method per level of precedence;
 * evaluation then walks the finished tree, asking the context for field values and for sum and
 * count. ReportValueNumber and ReportValueText hold the conversion rules that arithmetic,
 * comparison and joining of texts all rest on, so a change there alters results throughout.
 * Parsing reports errors, whereas evaluation has no error result and falls back to 0 or an empty
 * value.
 */
#include "platform/report/ReportExpression.h"

#include "platform/grid/TreeList.h"
#include "platform/report/ReportFunctions.h"

#include <QDate>
#include <QDateTime>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace senvara::platform {

namespace {

// The one token of lookahead. A default-built token is End, which is how Next signals that the
// text is used up.
struct Token {
    enum Kind { End, Number, Text, Ident, Punct } kind = End;
    QString text;
    double number = 0;
};

bool IsDelimiter(QChar c)
{
    // The characters that end a bare name. The dot is among them, so Orders.Qty comes out as three
    // tokens; a name that itself holds a space, a dot or an operator has to be written in braces.
    static const QString delimiters = QStringLiteral("+-*/()<>=,'\".[]{}");
    return c.isSpace() || delimiters.contains(c);
}

class Parser {
public:
    explicit Parser(const QString &text) : m_text(text) { Next(); }

    std::shared_ptr<const TExprNode> Parse(QString *error)
    {
        auto node = Comparison();
        // A complete expression may be followed by nothing: "1 2" parses the 1 and is then refused
        // because of the 2.
        if (m_error.isEmpty() && m_token.kind != Token::End)
            Fail(QStringLiteral("多余的内容：") + m_token.text);
        // Nodes built after an error are only placeholders, so the tree is dropped whole and the
        // caller gets null.
        if (!m_error.isEmpty()) {
            if (error)
                *error = m_error;
            return nullptr;
        }
        return node;
    }

private:
    // Keeps the first message, since later ones are mostly consequences of it. Setting the token
    // to End makes the operator loops stop, as no operator matches it; callers may still call Next
    // and go on, which does no harm because Parse checks m_error at the end.
    void Fail(const QString &message)
    {
        if (m_error.isEmpty())
            m_error = message;
        m_token.kind = Token::End;
    }

    void Next()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
        m_token = Token{};
        if (m_pos >= m_text.size())
            return;
        const QChar c = m_text.at(m_pos);
        // A number starts with a digit and has no sign (Unary handles that) and no exponent. All
        // digits and dots are taken together, so 1.2.3 is one invalid number rather than several
        // tokens. A bare name cannot start with a digit, but may contain some.
        if (c.isDigit()) {
            int end = m_pos;
            while (end < m_text.size() && (m_text.at(end).isDigit() || m_text.at(end) == QLatin1Char('.')))
                ++end;
            m_token.text = m_text.mid(m_pos, end - m_pos);
            bool ok = false;
            m_token.number = m_token.text.toDouble(&ok);
            m_token.kind = Token::Number;
            if (!ok)
                Fail(QStringLiteral("无效的数字：") + m_token.text);
            m_pos = end;
            return;
        }
        // Everything up to the next closing brace is the name, spaces and operators included, so
        // {Unit price} is a single Ident.
        if (c == QLatin1Char('{')) {
            const int end = m_text.indexOf(QLatin1Char('}'), m_pos + 1);
            if (end < 0) {
                Fail(QStringLiteral("“{”没有对应的“}”"));
                return;
            }
            m_token.kind = Token::Ident;
            m_token.text = m_text.mid(m_pos + 1, end - m_pos - 1);
            m_pos = end + 1;
            return;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString value;
            int i = m_pos + 1;
            for (;;) {
                if (i >= m_text.size()) {
                    Fail(QStringLiteral("文字没有结束引号"));
                    return;
                }
                if (m_text.at(i) == c) {
                    // A doubled quote stands for one quote inside the text: 'it''s' gives it's.
                    // The other kind of quote needs no doubling.
                    if (i + 1 < m_text.size() && m_text.at(i + 1) == c) {
                        value += c;
                        i += 2;
                        continue;
                    }
                    break;
                }
                value += m_text.at(i++);
            }
            m_pos = i + 1;
            m_token.kind = Token::Text;
            m_token.text = value;
            return;
        }
        // Tried before the single characters; otherwise "<=" would come out as "<" and a stray
        // "=", and the right operand would fail to parse.
        static const QStringList twoChar = {QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">=")};
        for (const QString &op : twoChar) {
            if (m_text.mid(m_pos, 2) == op) {
                m_token.kind = Token::Punct;
                m_token.text = op;
                m_pos += 2;
                return;
            }
        }
        if (IsDelimiter(c)) {
            m_token.kind = Token::Punct;
            m_token.text = c;
            ++m_pos;
            return;
        }
        int end = m_pos;
        while (end < m_text.size() && !IsDelimiter(m_text.at(end)))
            ++end;
        m_token.kind = Token::Ident;
        m_token.text = m_text.mid(m_pos, end - m_pos);
        m_pos = end;
    }

    bool IsPunct(const char *p) const { return m_token.kind == Token::Punct && m_token.text == QLatin1String(p); }

    static std::shared_ptr<TExprNode> Binary(TExprNode::Op op, std::shared_ptr<const TExprNode> a,
                                             std::shared_ptr<const TExprNode> b)
    {
        auto n = std::make_shared<TExprNode>();
        n->op = op;
        n->args = {std::move(a), std::move(b)};
        return n;
    }

    // The loosest level, and the entry point for brackets and arguments. It takes one comparison
    // at most: in a = b = c the second "=" is left over and refused, while (a = b) = c is
    // accepted.
    std::shared_ptr<const TExprNode> Comparison()
    {
        auto left = Sum();
        static const std::pair<const char *, TExprNode::Op> ops[] = {{"=", TExprNode::Eq},  {"<>", TExprNode::Ne},
                                                                     {"<", TExprNode::Lt},  {">", TExprNode::Gt},
                                                                     {"<=", TExprNode::Le}, {">=", TExprNode::Ge}};
        for (const auto &[text, op] : ops) {
            if (IsPunct(text)) {
                Next();
                // Next has to run before Sum, because Sum starts at the current token.
                return Binary(op, left, Sum());
            }
        }
        return left;
    }

    // The loop hangs each result on the left of the next operator, so 10 - 4 - 3 is (10 - 4) - 3 =
    // 3. Operands come from Product, which makes 2 + 3 * 4 equal 14.
    std::shared_ptr<const TExprNode> Sum()
    {
        auto left = Product();
        while (IsPunct("+") || IsPunct("-")) {
            // The operator is read before Next replaces the token.
            const auto op = IsPunct("+") ? TExprNode::Add : TExprNode::Sub;
            Next();
            left = Binary(op, left, Product());
        }
        return left;
    }

    std::shared_ptr<const TExprNode> Product()
    {
        auto left = Unary();
        while (IsPunct("*") || IsPunct("/")) {
            const auto op = IsPunct("*") ? TExprNode::Mul : TExprNode::Div;
            Next();
            left = Binary(op, left, Unary());
        }
        return left;
    }

    // Calls itself, so --5 and 2 * -3 both parse. The minus binds tighter than "*": -2 * 3 is (-2)
    // * 3.
    std::shared_ptr<const TExprNode> Unary()
    {
        if (IsPunct("-")) {
            Next();
            auto n = std::make_shared<TExprNode>();
            n->op = TExprNode::Neg;
            n->args = {Unary()};
            return n;
        }
        return Primary();
    }

    // Reads a literal, a reference, a call or a bracketed expression, and leaves the token just
    // after it. On an error it still returns a node, never null, so the levels above need no check
    // of their own.
    std::shared_ptr<const TExprNode> Primary()
    {
        auto n = std::make_shared<TExprNode>();
        switch (m_token.kind) {
        case Token::Number:
            n->op = TExprNode::Number;
            n->value = m_token.number;
            Next();
            return n;
        case Token::Text:
            n->op = TExprNode::Text;
            n->value = m_token.text;
            Next();
            return n;
        case Token::Ident: {
            const QString name = m_token.text;
            Next();
            // Only the bracket makes a name a function: today() is a call, while today alone is a
            // reference for the context to resolve.
            if (IsPunct("(")) {
                Next();
                n->op = TExprNode::Call;
                n->name = name;
                // An empty argument list is allowed. After a comma an argument must follow, so
                // f(1,) is an error.
                if (!IsPunct(")")) {
                    for (;;) {
                        n->args.push_back(Comparison());
                        if (IsPunct(",")) {
                            Next();
                            continue;
                        }
                        break;
                    }
                }
                if (!IsPunct(")"))
                    Fail(QStringLiteral("函数 %1 缺少右括号").arg(name));
                Next();
                return n;
            }
            n->op = TExprNode::Ref;
            if (IsPunct(".")) {
                Next();
                // A Number is accepted after the dot so that a field named by digits can be
                // reached: T.1 refers to field "1". Its text is used, not its value.
                if (m_token.kind != Token::Ident && m_token.kind != Token::Number) {
                    Fail(QStringLiteral("%1. 之后缺少字段名").arg(name));
                    return n;
                }
                n->qualifier = name;
                n->name = m_token.text;
                Next();
                return n;
            }
            n->name = name;
            return n;
        }
        case Token::Punct:
            if (IsPunct("(")) {
                Next();
                auto inner = Comparison();
                if (!IsPunct(")"))
                    Fail(QStringLiteral("缺少右括号"));
                Next();
                return inner;
            }
            Fail(QStringLiteral("意外的符号：") + m_token.text);
            return n;
        case Token::End: Fail(QStringLiteral("表达式不完整")); return n;
        }
        return n;
    }

    QString m_text;
    int m_pos = 0;
    Token m_token;
    QString m_error;
};

bool IsNumeric(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool: return true;
    default: return false;
    }
}

// Both operands as numbers when neither is a text that is not a number.
bool BothNumbers(const QVariant &a, const QVariant &b, double &x, double &y)
{
    // An empty value counts as the number 0, and a text that reads as a number counts as that
    // number: "12" and 3 are both numbers, "No." and 3 are not. x and y are set in either case,
    // but mean something only when the result is true.
    bool okA = true, okB = true;
    x = ReportValueNumber(a, &okA);
    y = ReportValueNumber(b, &okB);
    const bool textA = !IsNumeric(a) && !a.isNull() && !okA;
    const bool textB = !IsNumeric(b) && !b.isNull() && !okB;
    return !textA && !textB;
}

} // namespace

// Empty text is an error too, not an empty expression, so null is returned for it.
std::shared_ptr<const TExprNode> ParseReportExpression(const QString &text, QString *error)
{
    Parser parser(text);
    return parser.Parse(error);
}

// Looks for page or pages without a qualifier, in any case, anywhere in the tree; a field such as
// Orders.page does not count.
bool ExpressionUsesPage(const TExprNode &node)
{
    if (node.op == TExprNode::Ref && node.qualifier.isEmpty() &&
        (node.name.compare(QLatin1String("page"), Qt::CaseInsensitive) == 0 ||
         node.name.compare(QLatin1String("pages"), Qt::CaseInsensitive) == 0))
        return true;
    for (const auto &a : node.args)
        if (a && ExpressionUsesPage(*a))
            return true;
    return false;
}

// Searches depth first and left to right, so A.x + B.y gives "A". The result is empty when no
// reference names a table.
QString FirstQualifier(const TExprNode &node)
{
    if (node.op == TExprNode::Ref && !node.qualifier.isEmpty())
        return node.qualifier;
    for (const auto &a : node.args) {
        if (!a)
            continue;
        const QString q = FirstQualifier(*a);
        if (!q.isEmpty())
            return q;
    }
    return {};
}

QString ReportValueText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double v = value.toDouble();
        if (!std::isfinite(v))
            return {};
        char buf[64];
        // Whole numbers are shown without decimals, 1200.0 as "1200". From 1e15 on, a double's
        // digits no longer all fit the 15 used below, so those go the other way.
        if (std::fabs(v) < 1e15 && v == std::trunc(v)) {
            std::snprintf(buf, sizeof buf, "%.0f", v);
        } else {
            // Fifteen digits hide binary rounding: 0.1 + 0.2 shows as "0.3". Where that format
            // would switch to an exponent, two decimals are used instead, so 0.00001 shows as
            // "0.00".
            std::snprintf(buf, sizeof buf, "%.15g", v);
            if (std::strchr(buf, 'e'))
                std::snprintf(buf, sizeof buf, "%.2f", v);
        }
        QString text = QString::fromLatin1(buf);
        // Negating zero gives a negative zero, which would print with its sign.
        if (text == QLatin1String("-0"))
            text = QStringLiteral("0");
        return text;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return {};
        // A time of exactly midnight is taken as no time, so only the date is shown. The hour has
        // no leading zero: 9:05:00.
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd H:mm:ss"));
    }
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return value.toString();
    }
}

// Never fails outright: what is no number gives 0, and ok tells the difference. An empty value is
// 0 with ok true, "abc" is 0 with ok false. Texts are trimmed and read with a decimal point,
// without group separators, so "1,234" is not a number.
double ReportValueNumber(const QVariant &value, bool *ok)
{
    if (ok)
        *ok = true;
    if (!value.isValid() || value.isNull())
        return 0;
    if (IsNumeric(value))
        return value.toDouble();
    bool good = false;
    const double d = value.toString().trimmed().toDouble(&good);
    if (ok)
        *ok = good;
    return good ? d : 0;
}

QVariant EvaluateReportExpression(const TExprNode &node, TExprContext &context)
{
    // Arguments are computed only when asked for. One that was not written gives an invalid value,
    // which then acts as 0 or as empty text.
    auto arg = [&](size_t i) -> QVariant {
        return i < node.args.size() && node.args[i] ? EvaluateReportExpression(*node.args[i], context) : QVariant();
    };
    switch (node.op) {
    case TExprNode::Number:
    case TExprNode::Text: return node.value;
    case TExprNode::Ref: {
        bool found = false;
        return context.Resolve(node.qualifier, node.name, found);
    }
    case TExprNode::Neg: return -ReportValueNumber(arg(0));
    // Adds when both sides can be numbers, otherwise joins their texts: "12" + 3 is 15, "No." + 7
    // is "No.7".
    case TExprNode::Add: {
        const QVariant a = arg(0), b = arg(1);
        double x = 0, y = 0;
        if (BothNumbers(a, b, x, y))
            return x + y;
        return QString(ReportValueText(a) + ReportValueText(b));
    }
    case TExprNode::Sub: return ReportValueNumber(arg(0)) - ReportValueNumber(arg(1));
    case TExprNode::Mul: return ReportValueNumber(arg(0)) * ReportValueNumber(arg(1));
    case TExprNode::Div: {
        // The divisor comes first: when it is 0 or empty the result is 0, not infinity, and the
        // dividend is not evaluated.
        const double d = ReportValueNumber(arg(1));
        return d == 0 ? 0.0 : ReportValueNumber(arg(0)) / d;
    }
    case TExprNode::Eq:
    case TExprNode::Ne:
    case TExprNode::Lt:
    case TExprNode::Gt:
    case TExprNode::Le:
    case TExprNode::Ge: {
        const QVariant a = arg(0), b = arg(1);
        double x = 0, y = 0;
        int cmp = 0;
        // Numbers compare by value, so "10" is greater than "9", and an empty value equals 0. If
        // either side is a plain text both are compared as text, with case; plain dates still sort
        // correctly that way, as the year comes first.
        if (BothNumbers(a, b, x, y))
            cmp = x < y ? -1 : (x > y ? 1 : 0);
        else
            cmp = ReportValueText(a).compare(ReportValueText(b));
        switch (node.op) {
        case TExprNode::Eq: return cmp == 0;
        case TExprNode::Ne: return cmp != 0;
        case TExprNode::Lt: return cmp < 0;
        case TExprNode::Gt: return cmp > 0;
        case TExprNode::Le: return cmp <= 0;
        default: return cmp >= 0;
        }
    }
    case TExprNode::Call: {
        // Function names are matched without regard to case.
        const QString f = node.name.toLower();
        if (f == QLatin1String("sum") || f == QLatin1String("count"))
            return context.Aggregate(f, node.args.empty() ? nullptr : node.args.front().get());
        if (f == QLatin1String("moneyconverstr")) {
            const QVariant v = arg(0);
            if (!v.isValid() || v.isNull())
                return QString(); // a withheld amount is not written out in words either
            return MoneyConverStr(ReportValueNumber(v));
        }
        if (f == QLatin1String("dateconverstr"))
            return DateConverStr(ReportValueText(arg(0)), int(ReportValueNumber(arg(1))));
        if (f == QLatin1String("istaoda"))
            return IsTaoDa();
        if (f == QLatin1String("istaodastr"))
            return IsTaoDaStr();
        if (f == QLatin1String("format")) {
            const QVariant v = arg(0);
            // Checked before the conversion, which would turn an empty value into a formatted
            // zero. The value is the first argument and the pattern the second.
            if (v.isNull() || !v.isValid())
                return QString();
            return TdxTreeList::formatFloat(ReportValueText(arg(1)), ReportValueNumber(v));
        }
        if (f == QLatin1String("if")) {
            // Only the chosen branch is evaluated. A condition that is not a Bool holds when its
            // number is not 0, so a text that is no number counts as false; a missing third
            // argument gives an empty value.
            const QVariant c = arg(0);
            return c.typeId() == QMetaType::Bool ? (c.toBool() ? arg(1) : arg(2))
                                                 : (ReportValueNumber(c) != 0 ? arg(1) : arg(2));
        }
        if (f == QLatin1String("today"))
            return QDate::currentDate();
        // The parser accepts any function name, so an unknown one shows up only here, as an empty
        // value.
        return {};
    }
    }
    return {};
}

} // namespace senvara::platform
