/*
 * Checks how functions and factorials in an expression are worked out by replacing them with their
 * result as text. One table pins the exact string left after sign folding and a single rewrite;
 * the other runs whole expressions to a final number or an error text. Several inputs appear in
 * both, so a wrong final value can be traced to the step that made it. Since results are spliced
 * in as text, they can merge with neighbouring digits, and many rows fix exactly that behaviour.
 */
#include "eval/evaluator.h"
#include "eval/rules.h"
#include "recordingsink.h"

#include <gtest/gtest.h>

#include <iterator>

using namespace eval;
using evaltest::ExprRow;
using evaltest::RecordingSink;
using evaltest::u16;
using evaltest::u8;

namespace {

// Handed to expectRows as the evaluation to run, so the rows below go through EvaluatePlain with
// the sink supplied by the caller.
double plain(const std::u16string& text, NoticeSink& sink) { return EvaluatePlain(text, sink); }

// Shows which part of the text one rewrite takes and which it leaves. In "2.5!" the factorial
// reads back only to the point, so 5! gives "2.120". A leading minus belongs to the operand and
// "-3!" becomes 0, while in "2*-3!" the sign stays outside and 3! turns into 6. With several names
// present, sine goes before cosine, and arcsin before a separate sin.
TEST(FunctionRules, OneStepBeforeAfter) {
    const struct {
        const char* name;
        const char* before;
        const char* after;
    } rows[] = {
        {"factorial digits only", "2.5!", "2.120"},
        {"factorial joins following number", "3!2", "62"},
        {"factorial leading minus", "-3!", "0"},
        {"factorial after operator keeps sign", "2*-3!", "2*-6"},
        {"log stops at operator", "log2,8*3", "3*3"},
        {"sine joins number before", "2sin1", "20.841470984807897"},
        {"cosine joins number before", "2cos0", "21"},
        {"sine first among names", "cos0+sin0", "cos0+0"},
        {"inverse taken before free short name", "arcsin1+sin1", "1.5707963267949+sin1"},
        {"argument with exponent sign", "sin1E-5+1", "9.99999999983333E-6+1"},
        {"sign right after name", "sin-30", "0.988031624092862"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        RecordingSink sink;
        // RewriteOnce gets sign-folded text here, so the expected strings describe the two steps
        // together.
        const std::u16string folded = rules::FoldSigns(u16(r.before));
        const auto next = rules::RewriteOnce(folded, sink);
        // Must come before the dereference below; a failure here ends the whole test, leaving
        // later rows unrun.
        ASSERT_TRUE(next.has_value());
        // Compares characters, not values: "2.120" would not match "2.12".
        EXPECT_EQ(u8(*next), r.after);
    }
}

TEST(EvaluatePlain, Functions) {
    // The third column holds either the result or the error text. A trailing 1 appears only where
    // a factorial ends as 0: 5!! fails at its second step, 120!, whereas 3!! passes through 6! to
    // 720. Signs depend on position: "sin30^2" squares the negative sine to 0.976206490207579, but
    // in "1+sin30^2" plus and minus fold first, giving 1-0.976206490207579. "sin1cos1" fails
    // because the joined results contain two decimal points.
    const ExprRow rows[] = {
        {"sine radians", "sin30", "-0.988031624092862"},
        {"sine of negative", "sin-30", "0.988031624092862"},
        {"sine of plus", "sin+30", "-0.988031624092862"},
        {"sine of spaced", "sin 30", "-0.988031624092862"},
        {"cos at start", "cos0", "1"},
        {"cot", "cot1", "0.642092615934331"},
        {"csc", "csc1", "1.18839510577812"},
        {"sec", "sec0", "1"},
        {"arcsin", "arcsin1", "1.5707963267949"},
        {"arccos of negative", "arccos-1", "3.14159265358979"},
        {"arctan", "arctan1", "0.785398163397448"},
        {"arccot zero", "arccot0", "1.5707963267949"},
        {"arcsec", "arcsec2", "1.0471975511966"},
        {"arccsc", "arccsc2", "0.523598775598299"},
        {"log", "log2,8", "3"},
        {"log fractional base", "log0.5,4", "-2"},
        {"log exponent value", "log2.5,1E3", "7.53882478419618"},
        {"log in a sum", "1+log2,8", "4"},
        {"log spaced base", "log 2,8", "3"},
        {"log spaced comma", "log2 ,8", "3"},
        {"log without comma", "log8", "conversion"},
        {"log empty base", "log,8", "conversion"},
        {"log signed value", "log2,-8", "conversion"},
        {"log second comma", "log2,8,5", "conversion"},
        {"log template", "log1,1", "Invalid floating point operation"},
        {"ln one", "ln1", "0"},
        {"ln exponent", "ln2E3", "7.60090245954208"},
        {"ln zero", "ln0", "Floating point division by zero"},
        {"ln negative", "ln-1", "Invalid floating point operation"},
        {"ln of E", "lnE", "conversion"},
        {"factorial", "3!", "6"},
        {"double factorial", "3!!", "720"},
        {"twenty factorial", "20!", "2.43290200817664E18"},
        {"too large factorial", "21!", "0", 1},
        {"too large after first", "5!!", "0", 1},
        {"negative factorial", "-3!", "0", 1},
        {"factorial after times minus", "2*-3!", "-12"},
        {"factorial of fraction digit", "2.5!", "2.12"},
        {"factorial at start", "!5", "conversion"},
        {"factorial after plus", "2+!", "conversion"},
        {"name alone", "sin", "conversion"},
        {"name then operator", "sin*2", "conversion"},
        {"name as argument", "sinsin30", "conversion"},
        {"unknown ctg", "ctg1", "conversion"},
        {"unknown arctg", "arctg1", "conversion"},
        {"unknown arcctg", "arcctg1", "conversion"},
        {"capitals", "SIN30", "conversion"},
        {"argument is one number", "sin2*3", "2.72789228047705"},
        {"joins before", "2sin1", "20.8414709848079"},
        {"cos joins before", "2cos0", "21"},
        {"minus before name", "-cos0", "-1"},
        {"minus before name in sum", "1-cos0", "0"},
        {"result begins the text", "sin30^2", "0.976206490207579"},
        {"result folded after plus", "1+sin30^2", "0.023793509792421"},
        {"product with sine", "2*sin30", "-1.97606324818572"},
        {"factorial before ln", "ln5!", "4.78749174278205"},
        {"factorial before sine", "sin3!", "-0.279415498198926"},
        {"factorial before power", "3!^2", "36"},
        {"factorial in exponent", "2^3!", "64"},
        {"results join", "sin1cos1", "conversion"},
        {"inverse then free name", "arcsin1+sin1", "2.4122673116028"},
        {"cot zero", "cot0", "Floating point division by zero"},
        {"csc zero", "csc0", "Floating point division by zero"},
        {"arcsin out of range", "arcsin2", "Invalid floating point operation"},
        {"arcsec in gap", "arcsec0.5", "Invalid floating point operation"},
        {"arcsec zero writes INF", "arcsec0", "conversion"},
        {"sine of small exponent number", "sin1E-5", "9.99999999983333E-6"},
    };
    evaltest::expectRows(std::begin(rows), std::end(rows), plain);
}

} // namespace
