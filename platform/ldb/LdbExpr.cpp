// The engine's filter expressions: a recursive-descent parser into a small
// tree and its evaluation over one row's values.

#include "platform/ldb/LdbExpr.h"

#include "platform/ldb/Ldb.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace ldbi {

namespace {

// A value during evaluation.
struct Val {
    // A value while a row is evaluated: only the member that matches kind carries meaning, and a
    // Null value is unknown rather than empty.
    enum Kind { Null, Num, Text, Bool };
    Kind kind = Null;
    double n = 0;
    std::string s;
    bool b = false;
    static Val MakeNum(double v) { Val r; r.kind = Num; r.n = v; return r; }
    static Val MakeText(std::string v) { Val r; r.kind = Text; r.s = std::move(v); return r; }
    static Val MakeBool(bool v) { Val r; r.kind = Bool; r.b = v; return r; }
};

// A failure while a row is evaluated, kept apart from the parser's std::runtime_error so that
// Matches can turn only evaluation failures into "no match".
struct EvalError : std::runtime_error {
    using std::runtime_error::runtime_error;
};


// Only spaces are removed; tabs and other white space stay.
std::string TrimLeft(std::string s) {
    std::size_t i = s.find_first_not_of(' ');
    return i == std::string::npos ? std::string() : s.substr(i);
}

// Text counts as a number only when all of it, without outer spaces, is read by strtod; for
// example " 12 " gives 12, while "12a" and blank text give no number. A Bool gives 1 or 0.
bool NumberOf(const Val& v, double& out) {
    if (v.kind == Val::Num) {
        out = v.n;
        return true;
    }
    if (v.kind == Val::Bool) {
        out = v.b ? 1 : 0;
        return true;
    }
    if (v.kind == Val::Text) {
        std::string t = TrimLeft(TrimRight(v.s));
        if (t.empty()) return false;
        char* end = nullptr;
        out = std::strtod(t.c_str(), &end);
        return end && *end == 0;
    }
    return false;
}

// Text and Null are never true, so a filter that yields text or an unknown value matches no row.
bool Truth(const Val& v) {
    if (v.kind == Val::Bool) return v.b;
    if (v.kind == Val::Num) return v.n != 0;
    return false;
}

// Numbers take up to 15 significant digits, so 3.0 becomes "3" and 0.1 becomes "0.1". A Bool
// becomes "T" or "F", and Null becomes empty text.
std::string TextOf(const Val& v) {
    if (v.kind == Val::Text) return v.s;
    if (v.kind == Val::Num) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", v.n);
        return buf;
    }
    if (v.kind == Val::Bool) return v.b ? "T" : "F";
    return {};
}

}  // namespace

// A parsed node. Literal uses value, Field uses field (an index into the field list given to
// Parse), and Unary, Binary and Call use op with their operands in args.
struct ExprNode {
    enum Kind { Literal, Field, Unary, Binary, Call } kind = Literal;
    Val value;
    std::size_t field = 0;
    std::string op;
    std::vector<std::shared_ptr<ExprNode>> args;
};

namespace {

using NodePtr = std::shared_ptr<ExprNode>;

// The parser keeps references to the text and the fields, so it must not outlive them;
// Expression::Parse builds it as a local. Precedence rises from Or through And, Not, Compare and
// Add to Mul, Unary and Primary.
class Parser {
public:
    Parser(const std::string& text, const std::vector<FieldInfo>& fields) : s_(text), fields_(fields) {}

    NodePtr Parse() {
        NodePtr n = Or();
        Skip();
        if (i_ < s_.size()) throw std::runtime_error("Unexpected text at position " + std::to_string(i_ + 1) + ".");
        return n;
    }

private:
    // Every token reader skips leading white space first, so blanks between tokens never matter.
    void Skip() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
    }
    // Takes a keyword (word operators need a word boundary).
    bool Word(const char* w) {
        // The input is upper-cased before it is compared, so w must be written in capitals. A
        // boundary is needed so that a field such as ORDER is not read as OR followed by DER;
        // dotted words end in a dot and need no boundary.
        Skip();
        std::size_t n = std::char_traits<char>::length(w);
        if (i_ + n > s_.size()) return false;
        for (std::size_t k = 0; k < n; ++k)
            if (std::toupper(static_cast<unsigned char>(s_[i_ + k])) != w[k]) return false;
        bool dotted = w[0] == '.';
        if (!dotted && i_ + n < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_ + n])) || s_[i_ + n] == '_'))
            return false;
        i_ += n;
        return true;
    }
    bool Sym(const char* sym) {
        Skip();
        std::size_t n = std::char_traits<char>::length(sym);
        if (s_.compare(i_, n, sym) != 0) return false;
        i_ += n;
        return true;
    }
    static NodePtr Bin(const std::string& op, NodePtr a, NodePtr b) {
        auto n = std::make_shared<ExprNode>();
        n->kind = ExprNode::Binary;
        n->op = op;
        n->args = {std::move(a), std::move(b)};
        return n;
    }
    // Both operators build left-nested trees, so "a OR b OR c" is evaluated as "(a OR b) OR c".
    NodePtr Or() {
        NodePtr n = And();
        while (Word("OR") || Word(".OR.")) n = Bin("OR", n, And());
        return n;
    }
    NodePtr And() {
        NodePtr n = Not();
        while (Word("AND") || Word(".AND.")) n = Bin("AND", n, Not());
        return n;
    }
    NodePtr Not() {
        // A "!" counts as NOT only when no "=" follows, so "!=" is left for Compare. NOT recurses
        // into itself, so "NOT NOT x" is allowed.
        if (Word("NOT") || Word(".NOT.") || (Skip(), i_ < s_.size() && s_[i_] == '!' && (i_ + 1 >= s_.size() || s_[i_ + 1] != '=') && Sym("!"))) {
            auto n = std::make_shared<ExprNode>();
            n->kind = ExprNode::Unary;
            n->op = "NOT";
            n->args = {Not()};
            return n;
        }
        return Compare();
    }
    // Two-character operators are tried before their one-character prefixes, so "<=" is not read
    // as "<" followed by "=". Only one comparison is taken, so "a < b < c" leaves "< c" behind and
    // Parse rejects it.
    NodePtr Compare() {
        NodePtr n = Add();
        for (const char* op : {"==", "<>", "!=", "<=", ">=", "=", "<", ">", "#", "$"})
            if (Sym(op)) return Bin(op, n, Add());
        return n;
    }
    NodePtr Add() {
        NodePtr n = Mul();
        for (;;) {
            if (Sym("+"))
                n = Bin("+", n, Mul());
            else if (Sym("-"))
                n = Bin("-", n, Mul());
            else
                return n;
        }
    }
    NodePtr Mul() {
        NodePtr n = Unary();
        for (;;) {
            if (Sym("*"))
                n = Bin("*", n, Unary());
            else if (Sym("/"))
                n = Bin("/", n, Unary());
            else
                return n;
        }
    }
    // Unary minus binds tighter than * and /, so "-a*b" is "(-a)*b".
    NodePtr Unary() {
        if (Sym("-")) {
            auto n = std::make_shared<ExprNode>();
            n->kind = ExprNode::Unary;
            n->op = "-";
            n->args = {Unary()};
            return n;
        }
        return Primary();
    }
    NodePtr Literal(Val v) {
        auto n = std::make_shared<ExprNode>();
        n->value = std::move(v);
        return n;
    }
    NodePtr FieldNode(const std::string& name) {
        for (std::size_t k = 0; k < fields_.size(); ++k)
            if (SameName(fields_[k].name, name)) {
                auto n = std::make_shared<ExprNode>();
                n->kind = ExprNode::Field;
                n->field = k;
                return n;
            }
        throw std::runtime_error("Column not found: " + name + ".");
    }
    // Quoted text has no escapes and ends at the next quote of the same kind; bracketed names may
    // hold spaces.
    NodePtr Primary() {
        Skip();
        if (i_ >= s_.size()) throw std::runtime_error("The expression ends too early.");
        char c = s_[i_];
        if (c == '(') {
            ++i_;
            NodePtr n = Or();
            if (!Sym(")")) throw std::runtime_error("A closing parenthesis is missing.");
            return n;
        }
        if (c == '\'' || c == '"') {
            std::size_t end = s_.find(c, i_ + 1);
            if (end == std::string::npos) throw std::runtime_error("A quote is not closed.");
            std::string text = s_.substr(i_ + 1, end - i_ - 1);
            i_ = end + 1;
            return Literal(Val::MakeText(text));
        }
        if (c == '[') {
            std::size_t end = s_.find(']', i_ + 1);
            if (end == std::string::npos) throw std::runtime_error("A bracket is not closed.");
            std::string name = s_.substr(i_ + 1, end - i_ - 1);
            i_ = end + 1;
            return FieldNode(name);
        }
        // The dotted logical literals must be tried before the number branch, since a leading '.'
        // would otherwise start a number.
        if (Word(".TRUE.") || Word(".T.")) return Literal(Val::MakeBool(true));
        if (Word(".FALSE.") || Word(".F.")) return Literal(Val::MakeBool(false));
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
            std::size_t start = i_;
            while (i_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '.')) ++i_;
            // The number ends at the first character that is neither a digit nor a dot.
            return Literal(Val::MakeNum(std::strtod(s_.substr(start, i_ - start).c_str(), nullptr)));
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t start = i_;
            while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_')) ++i_;
            std::string name = s_.substr(start, i_ - start);
            // Function arguments are full expressions. The name is checked only after its
            // arguments are parsed, so an unknown function fails the whole Parse.
            if (Sym("(")) {
                auto n = std::make_shared<ExprNode>();
                n->kind = ExprNode::Call;
                n->op = Upper(name);
                if (!Sym(")")) {
                    do n->args.push_back(Or());
                    while (Sym(","));
                    if (!Sym(")")) throw std::runtime_error("A closing parenthesis is missing after " + name + ".");
                }
                static const char* known[] = {"UPPER", "LOWER", "EMPTY", "TRIM", "RTRIM", "LTRIM", "ALLTRIM", "LEFT",
                                              "SUBSTR", "LEN", "VAL", "STR", "CHR", "CTOD", "CTOT", "CTOTS", "CONTAINS"};
                bool ok = false;
                for (const char* k : known) ok = ok || n->op == k;
                if (!ok) throw std::runtime_error("Unknown function " + name + ".");
                return n;
            }
            // TRUE and FALSE written as bare words are literals and are checked before the field
            // lookup, so a field with either name can only be reached in square brackets.
            std::string up = Upper(name);
            if (up == "TRUE") return Literal(Val::MakeBool(true));
            if (up == "FALSE") return Literal(Val::MakeBool(false));
            return FieldNode(name);
        }
        throw std::runtime_error(std::string("Unexpected character '") + c + "'.");
    }

    const std::string& s_;
    const std::vector<FieldInfo>& fields_;
    std::size_t i_ = 0;
};

// An integer stored in a logical field becomes a Bool, so a logical field can stand alone as a
// condition. Text and blob values both become Text.
Val FromSql(const SqlValue& v, std::uint16_t type) {
    switch (v.kind) {
    case SqlValue::Null: return {};
    case SqlValue::Int: return type == LdbTypeLogical ? Val::MakeBool(v.i != 0) : Val::MakeNum(static_cast<double>(v.i));
    case SqlValue::Real: return Val::MakeNum(v.d);
    default: return Val::MakeText(v.s);
    }
}

// Zero, false, Null and text of only spaces all count as empty.
bool IsEmptyVal(const Val& v) {
    switch (v.kind) {
    case Val::Null: return true;
    case Val::Num: return v.n == 0;
    case Val::Bool: return !v.b;
    default: return TrimRight(v.s).empty();
    }
}

// -1, 0, 1; throws when the two cannot be compared.
int Order(const Val& a, const Val& b, bool prefix) {
    // With prefix, text compares equal when a starts with b after trailing blanks are removed; for
    // example "Smith  " against "Sm" gives 0. Any other pair is compared as numbers through
    // NumberOf, so the text "12" equals the number 12.
    if (a.kind == Val::Text && b.kind == Val::Text) {
        std::string x = TrimRight(a.s), y = TrimRight(b.s);
        if (prefix && x.compare(0, y.size(), y) == 0) return 0;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    double x, y;
    if (!NumberOf(a, x) || !NumberOf(b, y)) throw EvalError("The values cannot be compared.");
    return x < y ? -1 : (x > y ? 1 : 0);
}

class Evaluator {
public:
    Evaluator(const std::vector<SqlValue>& values, const std::vector<std::uint16_t>& types, bool exact)
        : values_(values), types_(types), exact_(exact) {}

    Val Eval(const ExprNode& n) const {
        switch (n.kind) {
        case ExprNode::Literal: return n.value;
        // values_ must hold at least as many entries as the fields given to Parse, in the same
        // order.
        case ExprNode::Field: return FromSql(values_[n.field], types_[n.field]);
        case ExprNode::Unary: {
            Val v = Eval(*n.args[0]);
            // An unknown value stays unknown.
            if (n.op == "NOT") return v.kind == Val::Null ? v : Val::MakeBool(!Truth(v));
            double x;
            if (!NumberOf(v, x)) throw EvalError("Not a number.");
            return Val::MakeNum(-x);
        }
        case ExprNode::Binary: return Binary(n);
        case ExprNode::Call: return Call(n);
        }
        return {};
    }

private:
    Val Binary(const ExprNode& n) const {
        const std::string& op = n.op;
        if (op == "AND" || op == "OR") {
            // Three-valued: a comparison with a null value is unknown.
            Val a = Eval(*n.args[0]), b = Eval(*n.args[1]);
            bool decided = op == "OR";
            if ((a.kind != Val::Null && Truth(a) == decided) || (b.kind != Val::Null && Truth(b) == decided))
                return Val::MakeBool(decided);
            if (a.kind == Val::Null || b.kind == Val::Null) return {};
            return Val::MakeBool(!decided);
        }
        Val a = Eval(*n.args[0]), b = Eval(*n.args[1]);
        if (op == "+" && a.kind == Val::Text && b.kind == Val::Text) return Val::MakeText(a.s + b.s);
        // Arithmetic with a null side or with non-numeric text throws instead of giving an unknown
        // value, so that row fails the filter.
        if (op == "+" || op == "-" || op == "*" || op == "/") {
            double x, y;
            if (!NumberOf(a, x) || !NumberOf(b, y)) throw EvalError("Not a number.");
            if (op == "+") return Val::MakeNum(x + y);
            if (op == "-") return Val::MakeNum(x - y);
            if (op == "*") return Val::MakeNum(x * y);
            if (y == 0) throw EvalError("Division by zero.");
            return Val::MakeNum(x / y);
        }
        // A comparison with a null side is unknown, and Matches turns it into no match, which is
        // why a null value equals nothing.
        if (a.kind == Val::Null || b.kind == Val::Null) return {};
        // The left side, without its trailing blanks, is searched for in the right side; for
        // example 'ab ' $ 'xabc' is true.
        if (op == "$") return Val::MakeBool(TextOf(b).find(TrimRight(TextOf(a))) != std::string::npos);
        if (op == "=") return Val::MakeBool(Order(a, b, !exact_) == 0);
        if (op == "==") return Val::MakeBool(Order(a, b, false) == 0);
        int c = Order(a, b, false);
        // Inequality negates the same prefix-aware equality that "=" uses, while the ordering
        // comparisons below always use the exact order c.
        if (op == "<>" || op == "!=" || op == "#") return Val::MakeBool(Order(a, b, !exact_) != 0);
        if (op == "<") return Val::MakeBool(c < 0);
        if (op == "<=") return Val::MakeBool(c <= 0);
        if (op == ">") return Val::MakeBool(c > 0);
        return Val::MakeBool(c >= 0);
    }

    // Every argument is evaluated before the function runs, and extra arguments are ignored except
    // SUBSTR's third.
    Val Call(const ExprNode& n) const {
        std::vector<Val> a;
        for (const auto& arg : n.args) a.push_back(Eval(*arg));
        auto need = [&](std::size_t count) {
            if (a.size() < count) throw EvalError(n.op + " needs more arguments.");
        };
        auto num = [&](std::size_t i) {
            double x;
            if (!NumberOf(a[i], x)) throw EvalError("Not a number.");
            return x;
        };
        const std::string& f = n.op;
        // SUBSTR, LEFT and CONTAINS need two arguments and the rest need one.
        need(f == "SUBSTR" || f == "LEFT" || f == "CONTAINS" ? 2 : 1);
        if (f == "EMPTY") return Val::MakeBool(IsEmptyVal(a[0]));
        // EMPTY is handled above, so a null value is empty. CONTAINS with a null text gives false,
        // not an unknown value; every other function gives an unknown value for a null first
        // argument.
        if (a[0].kind == Val::Null && f != "CONTAINS") return {};
        if (f == "UPPER") return Val::MakeText(Upper(TextOf(a[0])));
        if (f == "LOWER") {
            std::string t = TextOf(a[0]);
            for (char& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            return Val::MakeText(t);
        }
        if (f == "TRIM" || f == "RTRIM") return Val::MakeText(TrimRight(TextOf(a[0])));
        if (f == "LTRIM") return Val::MakeText(TrimLeft(TextOf(a[0])));
        if (f == "ALLTRIM") return Val::MakeText(TrimLeft(TrimRight(TextOf(a[0]))));
        if (f == "LEN") return Val::MakeNum(static_cast<double>(TextOf(a[0]).size()));
        if (f == "VAL") {
            double x;
            return Val::MakeNum(NumberOf(a[0], x) ? x : 0);
        }
        if (f == "STR") return Val::MakeText(TextOf(Val::MakeNum(num(0))));
        // The number is truncated to an int, so CHR(65.9) gives the character with code 65.
        if (f == "CHR") return Val::MakeText(std::string(1, static_cast<char>(static_cast<int>(num(0)))));
        if (f == "LEFT") return Val::MakeText(TextOf(a[0]).substr(0, static_cast<std::size_t>(std::max(0.0, num(1)))));
        if (f == "SUBSTR") {
            std::string t = TextOf(a[0]);
            // Positions start at 1 and anything below 1 is taken as 1; for example
            // SUBSTR('abcdef', 3, 2) sets start to 2 and returns "cd". A start past the end gives
            // empty text, and without a third argument the rest of the text is returned.
            auto start = static_cast<std::size_t>(std::max(1.0, num(1))) - 1;
            if (start >= t.size()) return Val::MakeText("");
            std::size_t len = a.size() > 2 ? static_cast<std::size_t>(std::max(0.0, num(2))) : std::string::npos;
            return Val::MakeText(t.substr(start, len));
        }
        if (f == "CTOD") {
            std::int32_t j;
            if (!ParseDate(TextOf(a[0]), j)) throw EvalError("Not a date.");
            // The date text is parsed and then formatted again, so it can be compared with a
            // field's date value in the engine's own text form. CTOT and CTOTS do the same for
            // times and timestamps.
            return Val::MakeText(FormatDate(j));
        }
        if (f == "CTOT") {
            std::int32_t ms;
            if (!ParseTime(TextOf(a[0]), ms)) throw EvalError("Not a time.");
            return Val::MakeText(FormatTime(ms));
        }
        if (f == "CTOTS") {
            std::int32_t j, ms;
            if (!ParseTimeStamp(TextOf(a[0]), j, ms)) throw EvalError("Not a timestamp.");
            return Val::MakeText(FormatTimeStamp(j, ms));
        }
        // CONTAINS(field, words): every word occurs, ignoring case; a
        // trailing "*" makes a word a prefix (which any occurrence is).
        if (a[0].kind == Val::Null) return Val::MakeBool(false);
        // Both texts are upper-cased, so the match ignores case. Words are split on single spaces
        // and empty words are skipped. For example CONTAINS(name, 'jo sm*') on "John Smith" finds
        // both "JO" and "SM" and gives true.
        std::string hay = Upper(TextOf(a[0]));
        std::string words = Upper(TextOf(a[1]));
        std::size_t p = 0;
        bool all = true;
        while (p < words.size()) {
            std::size_t q = words.find(' ', p);
            std::string w = words.substr(p, q == std::string::npos ? std::string::npos : q - p);
            while (!w.empty() && w.back() == '*') w.pop_back();
            if (!w.empty() && hay.find(w) == std::string::npos) all = false;
            if (q == std::string::npos) break;
            p = q + 1;
        }
        return Val::MakeBool(all);
    }

    const std::vector<SqlValue>& values_;
    const std::vector<std::uint16_t>& types_;
    bool exact_;
};

}  // namespace

// The tree, text and field types are stored only after parsing succeeds, so a failed Parse leaves
// the earlier expression in force. The field types are copied, so later changes to the field list
// do not reach evaluation.
bool Expression::Parse(const std::string& text, const std::vector<FieldInfo>& fields, std::string& error) {
    try {
        Parser p(text, fields);
        root_ = p.Parse();
        text_ = text;
        types_.clear();
        for (const FieldInfo& f : fields) types_.push_back(f.t.type);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

bool Expression::Matches(const std::vector<SqlValue>& values, bool exact) const {
    // An expression that was never parsed matches every row.
    if (!root_) return true;
    try {
        return Truth(Evaluator(values, types_, exact).Eval(*root_));
    } catch (const EvalError&) {
        return false;
    }
}

}  // namespace ldbi
