#pragma once
// The arctangent and the natural logarithm of a rewriting step, quicker than the library's.
//
// glibc computes atanl, atan2l and logl with the x87 unit's own FPATAN and FYL2X instructions,
// which took about 130 and 90 to 120 cycles here, one after the other: the microcode lets
// nothing else of the unit overlap with them. A table and a short series are ordinary
// operations, and where several values are computed side by side (FunctionValues), or the two
// logarithms of a log, the processor works on them at once. (One at a time, waiting on each
// other, they take about as long as the instructions.)
//
// A step keeps only the double its result rounds to, so a value within a few units of the 64th
// bit of the exact one serves wherever every value that close rounds to the same double
// (ClearOfDoubleTie); elsewhere the caller asks the library.

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace eval {

// True when every extended value within 32 units of the 64th bit of v rounds to the same double
// as v: the low eleven bits, which rounding to a double drops, lie more than 32 units away from
// the halfway point 1024. (Across a power of two the units below are halves, and the double
// there is the power itself on both sides.) For values of at least 2^-1022 in size, whose double
// is normal.
inline bool ClearOfDoubleTie(long double v) {
    std::uint64_t significand = 0;
    std::memcpy(&significand, &v, sizeof significand);
    const std::uint64_t below = significand & 0x7ffu;
    return below + 32 < 1024 || below > 1024 + 32;
}

namespace detail {
// atan(k/64) for k = 0 ... 64, to 30 digits; the compiler rounds each to the nearest extended
// value.
inline constexpr long double kArcTangents[65] = {
    0.0L, 0.0156237286204768308028015212566L, 0.0312398334302682762537117448925L,
    0.0468407129159696537522237600019L, 0.0624188099959573484739791129855L, 0.0779666338315423065633286487810L,
    0.0934767811585894635045271933121L, 0.108941956989865799841860861163L, 0.124354994546761435031354849164L,
    0.139708874289163645183367776739L, 0.154996741923940982303714374933L, 0.170211925285474404490496607100L,
    0.185347949995694764886025961229L, 0.200398553825878514653945785034L, 0.215357699697738048024459627166L,
    0.230219587276843730240170959680L, 0.244978663126864154172082481211L, 0.259629629408257531029946443184L,
    0.274167451119658797599371898342L, 0.288587361894077395623611419958L, 0.302884868374971405560556094506L,
    0.317055753209147009809015576674L, 0.331096076704132094944338787757L, 0.345002177207105108867681286900L,
    0.358770670270572220395920063926L, 0.372398446676754221923655038284L, 0.385882669398073775897695484607L,
    0.399220769575252565614716696159L, 0.412410441597387306899791289667L, 0.425449637370042289542263605181L,
    0.438336559857957805445616049215L, 0.451069655988523476375639257282L, 0.463647609000806116214256231461L,
    0.476069330322761234075100420261L, 0.488333951056405523867164960747L, 0.500440813147294114030000514979L,
    0.512389460310737706666601020584L, 0.524179628782913248321649617505L, 0.535811237960463700269085068708L,
    0.547284380987436973985220770313L, 0.558599315343562435971508216402L, 0.569756453482978443323834891666L,
    0.580756353567670399203274475002L, 0.591599710335111433145852658959L, 0.602287346134964181682122694204L,
    0.612820202165241325143384635496L, 0.623199329934065930992475349060L, 0.633425882969144566268695483059L,
    0.643501108793284386802809228717L, 0.653426341180761962863893411312L, 0.663202992706093255363254310238L,
    0.672832547593763189311401329262L, 0.682316554874748078256429981711L, 0.691656621853199862980066318110L,
    0.700854407884450172457951281787L, 0.709911618463524861191611150936L, 0.718829999621624505417014151526L,
    0.727611332626510678782952690950L, 0.736257428981428131742835271089L, 0.744770125716075185763931090974L,
    0.753151280962194389524739370269L, 0.761402769805578426423185542088L, 0.769526480405658260406820035986L,
    0.777524310373347766724930816122L, 0.785398163397448309615660845820L,
};
// pi/2 and pi as the nearest extended value and what it leaves out.
inline constexpr long double kHalfPi = 1.570796326794896619231321691639751442L;
inline constexpr long double kHalfPiRest = -2.50827880633416601177866354017e-20L;
inline constexpr long double kPi = 3.141592653589793238462643383279502884L;
inline constexpr long double kPiRest = -5.01655761266833202355732708033e-20L;

// ln(k/128) for k = 96 ... 192, to 30 digits.
inline constexpr long double kLogarithms[97] = {
    -0.287682072451780927439219005994L, -0.277319285416234343803903228503L, -0.267062785249045246292687241863L,
    -0.256910413785027239068190798397L, -0.246860077931525797884641940839L, -0.236909747078357715036426583294L,
    -0.227057450635346084858612873953L, -0.217301275689981395152022535154L, -0.207639364778244501615441044267L,
    -0.198069913762093794819267536615L, -0.188591169807550022358923589720L, -0.179201429457710992616226033184L,
    -0.169899036795397472900424896523L, -0.160682381690473465543308397998L, -0.151549898127200937840689817558L,
    -0.142500062607283030157283942253L, -0.133531392624522623146343620931L, -0.124642445207276597338493356591L,
    -0.115831815525121705099120059939L, -0.107098135556367100513112685171L, -0.0984400728132525199028885749290L,
    -0.0898563291218610470766469347969L, -0.0813456394539524058873423550294L, -0.0729067708080877805657374888909L,
    -0.0645385211375711716729239156840L, -0.0562397183228760777967376942770L, -0.0480092191863606077520036253234L,
    -0.0398459085471996706586162402473L, -0.0317486983145803011569962827485L, -0.0237165266173160421183468505287L,
    -0.0157483569681391686075495114608L, -0.00784317746102589287318404249094L, 0.0L,
    0.00778214044205494894746290006114L, 0.0155041865359652541508540460424L, 0.0231670592815343782287991609623L,
    0.0307716586667536883710282075968L, 0.0383188643021365991937553251238L, 0.0458095360312942031666792676147L,
    0.0532445145188122828658701937865L, 0.0606246218164348425806061320404L, 0.0679506619085077493945652777726L,
    0.0752234212375875256986053399837L, 0.0824436692110745912681600686683L, 0.0896121586896871326199514693785L,
    0.0967296264585511122955710564875L, 0.103796793681643564826061803764L, 0.110814366340290114194806169323L,
    0.117783035656383454538794109471L, 0.124703478500957235863406515381L, 0.131576357788719272588716128689L,
    0.138402322859119135685325873602L, 0.145182009844497897281935063741L, 0.151916042025841975071803424897L,
    0.158605030176638584093371174626L, 0.165249572895307162875611449277L, 0.171850256926659222340098946055L,
    0.178407657472818297119400241511L, 0.184922338494011992663903592659L, 0.191394852999629454609298807561L,
    0.197825743329919880362572071197L, 0.204215541428690891503820386196L, 0.210564769107349637669552812732L,
    0.216873938300614359619089525744L, 0.223143551314209755766295090310L, 0.229374101064845829991480725046L,
    0.235566071312766909077588218941L, 0.241719936887145168144307515914L, 0.247836163904581256780602765747L,
    0.253915209980963444137323297907L, 0.259957524436926066972079494542L, 0.265963548497137941339125926538L,
    0.271933715483641758831669494533L, 0.277868451003456306186350032923L, 0.283768173130644598346901222350L,
    0.289633292583042676878893055526L, 0.295464212893835876386681906055L, 0.301261330578161781012875538234L,
    0.307025035294911862075124540535L, 0.312755710003896888386246559688L, 0.318453731118534615810247213591L,
    0.324119468654211976090670760435L, 0.329753286372467981814422811921L, 0.335355541921137830257179579814L,
    0.340926586970593210305089199780L, 0.346466767346208580918462188426L, 0.351976423157178184655447456259L,
    0.357455888921803774226009490141L, 0.362905493689368453137824345977L, 0.368325561158707653048230154050L,
    0.373716409793584080821016832716L, 0.379078352934969458390853345631L, 0.384411698910332039734790062481L,
    0.389716751140025213370463604004L, 0.394993808240868978106394036365L, 0.400243164127012706929325101995L,
    0.405465108108164381978013115464L,
};
inline constexpr int kFirstLogarithm = 96;

// 128/k for the same k, each rounded once by the compiler.
template <int... I>
constexpr std::array<long double, sizeof...(I)> logarithmReciprocals(std::integer_sequence<int, I...>) {
    return {128.0L / (I + kFirstLogarithm)...};
}
inline constexpr std::array<long double, 97> kLogReciprocals =
    logarithmReciprocals(std::make_integer_sequence<int, 97>());

// ln 2 as a high part of 32 significant bits, so that any binary exponent times it is exact, and
// what it leaves out, which a double holds closely enough: it is below 2^-31 of ln 2.
inline constexpr long double kLn2High = 0xb17217f7p-32L;
inline constexpr double kLn2Rest = 1.90821492927058781614426568076e-10;

// A coefficient of a series as a double, which the x87 unit loads more cheaply than an extended
// value; used where a double's rounding of it stays far below the last bit of the sum.
constexpr long double fromDouble(double v) { return v; }
} // namespace detail

// The angle of the point (x, y), as atan2l(y, x) gives it, within three units of the 64th bit of
// the exact angle; false where the smaller of |x| and |y| is below 2^-30 of the larger (a zero
// among them), or the larger lies outside 2^-990 ... 2^1000 (a double's range, about), or either
// is not a number. atanl(x) is this with x for y and 1 for x.
//
// Inline, so that the extended values stay in the x87 registers: a call passes and returns them
// through memory, and loading and storing the 80-bit format costs several times a double's.
// For the same reason the series' coefficients are doubles: each term is small enough beside u
// that a double's rounding of its coefficient stays far below the last bit of the sum.
inline bool CloseArcTangent(long double y, long double x, long double& angle) {
    using namespace detail;
    const long double ay = std::fabs(y);
    const long double ax = std::fabs(x);
    // The angle of t = s/l, the smaller over the larger, is at most pi/4; the octant and the
    // quadrant are restored at the end.
    const bool steep = ay > ax;
    const long double smaller = steep ? ax : ay;
    const long double larger = steep ? ay : ax;
    // Both within the range of normal doubles, so that their quotient below is a number.
    if (!(smaller >= larger * 0x1p-30L && larger >= 0x1p-990L && larger <= 0x1p1000L))
        return false;
    // c = k/64 near t, and atan t = atan c + atan u with u = (t - c)/(1 + tc) = (s - cl)/(l + cs).
    // A quotient of doubles is close enough to pick k: |t - c| stays within a hair of 1/128. The
    // subtraction s - cl is exact (s lies within a factor of two of cl when k > 0, and cl is 0
    // when k = 0), so u is off by no more than the rounding of cl and three roundings of its own.
    const int k = static_cast<int>(static_cast<double>(smaller) / static_cast<double>(larger) * 64.0 + 0.5);
    const long double c = static_cast<long double>(k) * 0.015625L;
    const long double u = (smaller - c * larger) / (larger + c * smaller);
    // The series to u^9: the first term left out is below 2^-68 of u.
    const long double z = u * u;
    constexpr auto d = fromDouble;
    const long double series = (d(-1.0 / 3) + z * d(1.0 / 5)) + z * z * (d(-1.0 / 7) + z * d(1.0 / 9));
    long double a = kArcTangents[k] + (u + u * z * series);
    if (steep)
        a = (kHalfPi - a) + kHalfPiRest;
    if (x < 0)
        a = (kPi - a) + kPiRest;
    angle = y < 0 ? -a : a;
    return true;
}

// ln x, as logl(x) gives it, within three units of the 64th bit of the exact value, for a
// positive x from 2^-1022 to below 2^1022 (the positive normal doubles but the largest); false
// for anything else.
inline bool CloseNaturalLog(long double x, long double& result) {
    using namespace detail;
    // The extended type's 64-bit significand (with its explicit leading bit) and its sign and
    // biased exponent. A negative sign, a zero, a subnormal, an infinity or a NaN all give a
    // biased exponent outside the range taken, and an encoding without the leading bit is no
    // value arithmetic makes.
    std::uint64_t significand = 0;
    std::uint16_t signAndExponent = 0;
    std::memcpy(&significand, &x, sizeof significand);
    std::memcpy(&signAndExponent, reinterpret_cast<const unsigned char*>(&x) + sizeof significand,
                sizeof signAndExponent);
    const int binary = static_cast<int>(signAndExponent) - 16383;
    if (binary < -1022 || binary > 1021 || significand >> 63 == 0)
        return false;

    // x = 2^e m with m in [0.75, 1.5), so that |ln m| stays small and no e ln 2 cancels against
    // it; then m = c (1 + r) with c = k/128 nearest to m. Multiplying by the double 2^-e is exact.
    const bool upper = significand >> 62 == 3; // the significand is 1.5 or more
    const int e = binary + (upper ? 1 : 0);
    const long double m = x * std::bit_cast<double>(static_cast<std::uint64_t>(1023 - e) << 52);
    const auto k = static_cast<int>(upper ? ((significand >> 56) + 1) >> 1 : ((significand >> 55) + 1) >> 1);
    const long double c = static_cast<long double>(k) * 0.0078125L;
    // m - c is exact (m lies within a factor of two of c), so near 1, where c = 1 and e = 0, r is
    // x - 1 itself and the logarithm keeps its relative accuracy however small it is.
    const long double r = (m - c) * kLogReciprocals[static_cast<std::size_t>(k - kFirstLogarithm)];

    // ln(1 + r) for |r| <= 1/192 by its series to r^9: the first term left out is below 2^-71 of
    // r. Past r^2 the coefficients may be doubles, each term being below 2^-15 of r.
    const long double r2 = r * r;
    const long double r4 = r2 * r2;
    constexpr auto d = fromDouble;
    const long double series = ((d(1.0 / 3) - r * 0.25L) + r2 * (d(1.0 / 5) - r * d(1.0 / 6))) +
                               r4 * ((d(1.0 / 7) - r * 0.125L) + r2 * d(1.0 / 9));
    const long double lnOnePlusR = (r - 0.5L * r2) + r * r2 * series;
    const auto fe = static_cast<long double>(e);
    result = (fe * kLn2High + kLogarithms[static_cast<std::size_t>(k - kFirstLogarithm)]) +
             (lnOnePlusR + fe * d(kLn2Rest));
    return true;
}

} // namespace eval
