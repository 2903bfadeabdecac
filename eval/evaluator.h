#pragma once
// The expression engine. Text flows in one direction:
//   RunCalculation: one trailing "=" dropped -> NormalizeOperators -> CheckBracketPairs
//   -> CalculateExpression (braces, square, round brackets, each inner text through
//      EvaluatePlain) -> FormatDisplay with the precision in force.
// EvaluatePlain rewrites a bracket-free text one operation at a time; every step computes
// through ApplyOperation and writes its result back as general number text, so each
// intermediate value carries 15 significant digits. Failures are exceptions carrying the
// user-facing text; messages the evaluation shows and survives go to a NoticeSink.
// Nothing here touches Qt, globals or I/O.

#include <cstdint>
#include <string>
#include <string_view>

#include "eval/errors.h"
#include "eval/numbertext.h"

namespace eval {

// Receives the messages the evaluation shows and goes on after (division by zero, factorial
// range) and the bracket check's refusals. The window shows them as modal boxes.
struct NoticeSink {
    virtual ~NoticeSink() = default;
    virtual void notice(std::u16string_view text, std::u16string_view caption) = 0;
};

enum class OperationCode : unsigned {
    opAdd = 1,
    opSubtract = 2,
    opMultiply = 3,
    opDivide = 4,
    opPower = 5,
    opFactorial = 6,
    opLog = 7,
    opLn = 8,
    opSin = 9,
    opCos = 10,
    opTan = 11,
    opCot = 12,
    opSec = 13,
    opCsc = 14,
    opArcSin = 15,
    opArcCos = 16,
    opArcTan = 17,
    opArcCot = 18,
    opArcSec = 19,
    opArcCsc = 20,
};

inline constexpr std::u16string_view kCaptionNotice = u"注意";
inline constexpr std::u16string_view kCaptionError = u"错误";
inline constexpr std::u16string_view kDivisionByZeroNotice = u"注意：出现除数为0的情况！请检查算式！";
inline constexpr std::u16string_view kFactorialNegativeNotice = u"阶乘不能是负数！";
inline constexpr std::u16string_view kFactorialTooLargeNotice = u"阶乘不能超过20！";
inline constexpr std::u16string_view kBracesMessage = u"算式中的大括号不匹配，请检查！";
inline constexpr std::u16string_view kSquareBracketsMessage = u"算式中的中括号不匹配，请检查！";
inline constexpr std::u16string_view kRoundBracketsMessage = u"算式中的小括号不匹配，请检查！";
inline constexpr std::u16string_view kCalculationFailedMessage = u"算式不符合要求，请检查算式！";

// One operation on a fragment such as "12+3", "-5-2", "2,8" or "30"; returns general number text.
std::u16string ApplyOperation(std::u16string_view fragment, OperationCode code, NoticeSink& notices);
// The same, written into a buffer without allocating (the evaluator's own steps).
void ApplyOperation(std::u16string_view fragment, OperationCode code, NoticeSink& notices, GeneralText& out);
// Codes outside 1..20 compute nothing and give "0".
std::u16string ApplyOperation(std::u16string_view fragment, unsigned code, NoticeSink& notices);
std::int64_t Factorial(std::int64_t n, NoticeSink& notices);
double LogBase(double value, double base);
// ln or one of the twelve named functions (opLn ... opArcCsc) of a value read from its argument,
// as the double its step writes back: the value of ApplyOperation for those codes before it is
// turned into text. Failures throw as they do there; the functions show no notices. Any other
// code gives 0.
double FunctionValue(OperationCode code, long double x);
// The value and the base of a log's fragment ("base,value"), each read and stored as a double as
// its step reads them; throws as that step does.
struct LogOperands {
    double value;
    double base;
};
LogOperands ReadLogOperands(std::u16string_view fragment);
// The values of a batch of functions into values[0 .. count): for opLog LogBase of logs[i], for
// the others FunctionValue of arguments[i] (the other array's entry is not read). The values do
// not depend on each other, so a batch lets the processor work on several at once.
void FunctionValues(const OperationCode* codes, const long double* arguments, const LogOperands* logs,
                    double* values, std::size_t count);

// The value of a bracket-free text.
double EvaluatePlain(std::u16string_view text, NoticeSink& notices);
// The value of a typed text that holds no bracket: NormalizeOperators and EvaluatePlain in one,
// the normalised text written straight into the evaluator's working text rather than into a
// string of its own and copied from there (a long line needs one copy of itself, not two).
double EvaluateTyped(std::u16string_view typed, NoticeSink& notices);

// The bracket stages: braces, then square, then round brackets, then the plain rest.
double CalculateExpression(std::u16string_view normalised, NoticeSink& notices);
// The same, working on the text it is given rather than on a copy.
double CalculateExpression(std::u16string&& normalised, NoticeSink& notices);
std::u16string ReduceBrackets(std::u16string_view text, NoticeSink& notices);
std::u16string ReduceParentheses(std::u16string_view text, NoticeSink& notices);

// Full-width signs to ASCII; grouping commas dropped unless the text holds "log".
std::u16string NormalizeOperators(std::u16string_view text);
// False (after one notice naming the first unbalanced kind) when bracket counts differ.
bool CheckBracketPairs(std::u16string_view text, NoticeSink& notices);
// The message naming the first unbalanced kind (braces, square, round), or empty.
std::u16string_view UnbalancedBracketsMessage(std::u16string_view text);

enum class CalculationStatus {
    Ok,       // value and result are set
    Brackets, // the bracket check refused; message holds its text (already sent as a notice)
    Error,    // evaluation or formatting failed; message is the calculation failure text
};

struct Calculation {
    CalculationStatus status = CalculationStatus::Error;
    std::u16string expression; // the text with one trailing "=" removed, as typed
    bool hasValue = false;     // the evaluation gave a value (it may still fail to format)
    double value = 0.0;
    std::u16string result;     // the display text with the precision in force
    std::u16string message;    // the bracket message or kCalculationFailedMessage
    std::u16string detail;     // the text of the failure that ended the evaluation
};

// The sum of result texts as they are shown (already rounded): each text is read as a number and
// added, the addition rounded to double. A text that does not read is a conversion error; a sum
// beyond the double range is an overflow error rather than an infinite value.
class ResultSum {
public:
    void add(std::u16string_view resultText);
    double value() const { return m_sum; }

private:
    double m_sum = 0;
};

// The calculation command without its window: an empty text gives status Error with an empty
// message and no notice (nothing to report). A negative precision fails as a format error.
Calculation RunCalculation(std::u16string_view typed, int precision, NoticeSink& notices);

} // namespace eval
