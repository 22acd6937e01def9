#include "MonteCarloKernel.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <utility>

#include "Numbers.h"
#include "Random.h"

// The lanes are GCC vector types; a vector passed between the inlined helpers below never crosses
// a real call, so the ABI note about wide vectors does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define VOSTREL_KERNEL_X86 1
#else
#define VOSTREL_KERNEL_X86 0
#endif

#define VOSTREL_LANE_INLINE [[gnu::always_inline]] inline

namespace vostrel::kernel {

namespace {

// One game per lane: every value of a game a signed 32-bit lane, every condition a mask of all
// ones or zero, so each spin is the same straight sequence of operations in every lane; the
// generators run in 64-bit lanes beside them. The plain path runs the same code on a single
// std::int64_t. Money is summed in 32 bits over blocks of spins short enough that it cannot
// overflow, and carried into 64 bits between blocks.
using G4 = std::int32_t __attribute__((vector_size(16)));
using G8 = std::int32_t __attribute__((vector_size(32)));
using W4 = std::uint32_t __attribute__((vector_size(16)));
using W8 = std::uint32_t __attribute__((vector_size(32)));
using U2 = std::uint64_t __attribute__((vector_size(16)));
using U4 = std::uint64_t __attribute__((vector_size(32)));

// S: a game's lanes; Wd: S unsigned; Half: 64-bit generator lanes as wide as S, two of which
// serve the game lanes.
template <class S> struct LaneTraits;
template <> struct LaneTraits<std::int64_t> {
    using Half = std::uint64_t;
    static constexpr int kWidth = 1;
};
template <> struct LaneTraits<G4> {
    using Wd = W4;
    using Half = U2;
    static constexpr int kWidth = 4;
};
template <> struct LaneTraits<G8> {
    using Wd = W8;
    using Half = U4;
    static constexpr int kWidth = 8;
};

template <class S> constexpr bool kScalar = std::is_same_v<S, std::int64_t>;

template <class S> VOSTREL_LANE_INLINE S Splat(std::int64_t x) {
    if constexpr (kScalar<S>) {
        return x;
    } else {
        return S{} + static_cast<std::int32_t>(x);
    }
}
template <class V> VOSTREL_LANE_INLINE auto Get(const V& v, int i) {
    if constexpr (std::is_arithmetic_v<V>) {
        (void)i;
        return v;
    } else {
        return v[i];
    }
}
template <class V, class X> VOSTREL_LANE_INLINE void Set(V& v, int i, X x) {
    if constexpr (std::is_arithmetic_v<V>) {
        (void)i;
        v = x;
    } else {
        v[i] = x;
    }
}

// Two vectors of 64-bit lanes to one of 32-bit lanes: the even 32-bit lanes of a, the odd ones
// of b.
template <class S, std::size_t... I>
VOSTREL_LANE_INLINE S Interleave(typename LaneTraits<S>::Half a, typename LaneTraits<S>::Half b,
                                 std::index_sequence<I...>) {
    using Wd = typename LaneTraits<S>::Wd;
    constexpr int kWidth = LaneTraits<S>::kWidth;
    return reinterpret_cast<S>(
        __builtin_shufflevector(reinterpret_cast<Wd>(a), reinterpret_cast<Wd>(b),
                                (static_cast<int>(I) + ((I & 1) != 0 ? kWidth : 0))...));
}
template <class S>
VOSTREL_LANE_INLINE S Interleave(typename LaneTraits<S>::Half a, typename LaneTraits<S>::Half b) {
    return Interleave<S>(a, b, std::make_index_sequence<LaneTraits<S>::kWidth>{});
}

// Masks: all ones where the condition holds.
template <class S> VOSTREL_LANE_INLINE S Gt(S a, S b) {
    if constexpr (kScalar<S>) {
        return -static_cast<std::int64_t>(a > b);
    } else {
        return a > b;
    }
}
template <class S> VOSTREL_LANE_INLINE S Eq(S a, S b) {
    if constexpr (kScalar<S>) {
        return -static_cast<std::int64_t>(a == b);
    } else {
        return a == b;
    }
}
// Unsigned a < b, for the low halves of the draw's products.
template <class S> VOSTREL_LANE_INLINE S BelowUnsigned(S a, std::uint32_t b) {
    if constexpr (kScalar<S>) {
        return -static_cast<std::int64_t>(static_cast<std::uint64_t>(a) < b);
    } else {
        using Wd = typename LaneTraits<S>::Wd;
        return reinterpret_cast<Wd>(a) < b;
    }
}
template <class S> VOSTREL_LANE_INLINE S Ge(S a, S b) {
    return ~Gt(b, a);
}
template <class S> VOSTREL_LANE_INLINE S Select(S mask, S a, S b) {
    if constexpr (kScalar<S>) {
        return (mask & a) | (~mask & b);
    } else {
        return mask ? a : b;
    }
}
template <class S> VOSTREL_LANE_INLINE S Max(S a, S b) {
    return Select(Gt(a, b), a, b);
}
template <class S> VOSTREL_LANE_INLINE S Min(S a, S b) {
    return Select(Gt(a, b), b, a);
}
template <class S> VOSTREL_LANE_INLINE bool Any(S mask) {
    if constexpr (kScalar<S>) {
        return mask != 0;
    } else {
        std::int32_t any = 0;
        for (int i = 0; i < LaneTraits<S>::kWidth; ++i) {
            any |= mask[i];
        }
        return any != 0;
    }
}

// The generator's step (xoshiro256**), with the multiplications by 5 and 9 as shifts and adds
// so that every vector unit has them.
template <class U> struct Xoshiro {
    U s0, s1, s2, s3;

    VOSTREL_LANE_INLINE U Next() {
        const U x = s1 + (s1 << 2);
        const U r = (x << 7) | (x >> 57);
        const U result = r + (r << 3);
        const U t = s1 << 17;
        s2 ^= s0;
        s3 ^= s1;
        s1 ^= s2;
        s0 ^= s3;
        s2 ^= t;
        s3 = (s3 << 45) | (s3 >> 19);
        return result;
    }
};

// The draw of 0..36: the high half of the output times 37; a product whose low half falls below
// 2^32 mod 37 is drawn again, as Random::Below does.
constexpr std::uint32_t kBound = kNumberCount;
constexpr std::uint32_t kRejectBelow = (0u - kBound) % kBound;

template <class U> VOSTREL_LANE_INLINE U Times37(U hi) {
    return hi + (hi << 2) + (hi << 5);
}

std::uint32_t RedrawScalar(std::uint64_t (&s)[4]) {
    Xoshiro<std::uint64_t> x{s[0], s[1], s[2], s[3]};
    std::uint64_t m = 0;
    do {
        m = Times37(x.Next() >> 32);
    } while ((m & 0xFFFFFFFFu) < kRejectBelow);
    s[0] = x.s0;
    s[1] = x.s1;
    s[2] = x.s2;
    s[3] = x.s3;
    return static_cast<std::uint32_t>(m >> 32);
}

// The generators of a group of lanes: game lane i is lane i / 2 of a when i is even, of b when
// odd (the plain path has only a).
template <class S> struct LaneRng {
    Xoshiro<typename LaneTraits<S>::Half> a, b;

    VOSTREL_LANE_INLINE Xoshiro<typename LaneTraits<S>::Half>& Of(int lane) {
        return (lane & 1) == 0 || kScalar<S> ? a : b;
    }
};

// A draw that a lane would reject is rare (7 in 2^32): the spins are played in short runs that
// only note whether any lane met one (Checked false); such a run is then played again from its
// start with every draw redrawn where needed (Checked true).
template <bool Checked, class S> VOSTREL_LANE_INLINE S Draw(LaneRng<S>& g, S& rejectedSeen) {
    S n, low;
    if constexpr (kScalar<S>) {
        const std::uint64_t m = Times37(g.a.Next() >> 32);
        n = static_cast<std::int64_t>(m >> 32);
        low = static_cast<std::int64_t>(m & 0xFFFFFFFFu);
    } else {
        const auto ma = Times37(g.a.Next() >> 32);
        const auto mb = Times37(g.b.Next() >> 32);
        n = Interleave<S>(ma >> 32, mb);
        low = Interleave<S>(ma, mb << 32);
    }
    const S rejected = BelowUnsigned(low, kRejectBelow);
    if constexpr (!Checked) {
        rejectedSeen |= rejected;
    } else if (Any(rejected)) {
        for (int i = 0; i < LaneTraits<S>::kWidth; ++i) {
            if (Get(rejected, i) != 0) {
                auto& x = g.Of(i);
                const int k = i / 2;
                std::uint64_t s[4] = {Get(x.s0, k), Get(x.s1, k), Get(x.s2, k), Get(x.s3, k)};
                Set(n, i, RedrawScalar(s));
                Set(x.s0, k, s[0]);
                Set(x.s1, k, s[1]);
                Set(x.s2, k, s[2]);
                Set(x.s3, k, s[3]);
            }
        }
    }
    return n;
}

// Side bits of a number: odd 1, low 2 (zero counts as low), red 4, black 8. Two numbers are on
// the same side of a pair when their bits of that pair agree; zero is neither red nor black.
constexpr std::int64_t kOdd = 1, kLow = 2, kRed = 4, kBlack = 8, kColours = kRed | kBlack;

// Settings of each lane, as lanes.
template <class S> struct LaneSettings {
    S start, hedge, startAndHedge, maxBet, repeats, lowHigh, evenOdd, redBlack;
};

// Everything a game carries from one spin to the next that its figures need. The money figures
// count from the start of the current block.
template <class S> struct LaneGame {
    LaneRng<S> rng;
    S previousSides; // of the latest non-zero number before this spin, or of zero
    S lowHigh, evenOdd, redBlack, lastZero;
    S betPair, betWant; // side bits the open bet looks at (0: none) and the bits it needs
    S stake;
    S winD, winR, topD, bottomD, topR, bottomR;
    S breakdowns, firstBreakdown, opened;
    S maxLowHigh, maxEvenOdd, maxRedBlack;
    S rejectedSeen; // lanes that met a draw to reject in the current run
};

// Spins per run, and runs per block: a spin moves a result by at most 2 x 32760 + 150, so a block
// of 32000 spins stays within 32 bits.
constexpr std::uint64_t kRunSpins = 256;
constexpr std::uint64_t kBlockSpins = kRunSpins * 125;

template <bool First, bool Checked, class S>
VOSTREL_LANE_INLINE void Spin(LaneGame<S>& g, const LaneSettings<S>& c, S spin) {
    const S zero = Splat<S>(0);
    const S n = Draw<Checked, S>(g.rng, g.rejectedSeen);
    const S nonZero = ~Eq(n, zero);
    const S odd = zero - (n & Splat<S>(1));
    // Red: the odd numbers of 1..10 and 19..28, the even ones of 11..18 and 29..36.
    const S flip = Gt(n, Splat<S>(10)) ^ Gt(n, Splat<S>(18)) ^ Gt(n, Splat<S>(28));
    const S red = nonZero & (odd ^ flip);
    const S sides = (odd & Splat<S>(kOdd)) | (Gt(Splat<S>(19), n) & Splat<S>(kLow)) |
                    (red & Splat<S>(kRed)) | (nonZero & ~red & Splat<S>(kBlack));

    // Repetitions: the same side one more, the other side a new one; zero continues all three.
    if constexpr (!First) {
        const S differ = (sides ^ g.previousSides) & nonZero;
        g.lowHigh = (g.lowHigh & Eq(differ & Splat<S>(kLow), zero)) + 1;
        g.evenOdd = (g.evenOdd & Eq(differ & Splat<S>(kOdd), zero)) + 1;
        g.redBlack = (g.redBlack & Eq(differ & Splat<S>(kColours), zero)) + 1;
        g.lastZero = Select(nonZero, g.lastZero, spin);
    }
    g.previousSides = Select(nonZero, sides, g.previousSides);

    // Settlement: a win pays both stakes double; a loss doubles them, and a doubled stake above
    // the maximum breaks down (the hedge given back, nothing placed).
    const S open = ~Eq(g.betPair, zero);
    const S won = open & nonZero & Eq((sides ^ g.betWant) & g.betPair, zero);
    const S lost = open & ~won;
    const S twice = g.stake + g.stake;
    g.winD += won & twice;
    g.winR += won & twice;
    const S breaks = lost & Gt(twice, c.maxBet);
    g.stake = Select(lost, twice & ~breaks, g.stake);
    g.breakdowns -= breaks;
    g.firstBreakdown = Select(breaks & Eq(g.firstBreakdown, zero), spin, g.firstBreakdown);
    g.winD -= lost & g.stake;
    g.winR += (breaks & c.hedge) + (lost & (Select(nonZero, c.hedge, zero - c.hedge) - g.stake));
    g.betPair &= ~(won | breaks);

    // A new bet against the current repetition: Low/High before Even/Odd before Red/Black, a
    // pair only when no pair before it is longer, and not within the repeats after a zero.
    const S ready = Eq(g.betPair, zero) & Ge(spin - c.repeats, g.lastZero);
    const S qLowHigh =
        c.lowHigh & Ge(g.lowHigh, c.repeats) & Ge(g.lowHigh, g.evenOdd) & Ge(g.lowHigh, g.redBlack);
    const S qEvenOdd = c.evenOdd & Ge(g.evenOdd, c.repeats) & Ge(g.evenOdd, g.redBlack);
    const S qRedBlack = c.redBlack & Ge(g.redBlack, c.repeats);
    const S pickLowHigh = ready & qLowHigh;
    const S pickEvenOdd = ready & ~qLowHigh & qEvenOdd;
    const S pickRedBlack = ready & ~qLowHigh & ~qEvenOdd & qRedBlack;
    const S pick = pickLowHigh | pickEvenOdd | pickRedBlack;
    g.betPair |= (pickLowHigh & Splat<S>(kLow)) | (pickEvenOdd & Splat<S>(kOdd)) |
                 (pickRedBlack & Splat<S>(kColours));
    const S want = (pickLowHigh & ~sides & Splat<S>(kLow)) |
                   (pickEvenOdd & ~sides & Splat<S>(kOdd)) |
                   (pickRedBlack & ((red & Splat<S>(kRed)) + Splat<S>(kRed)));
    g.betWant = Select(pick, want, g.betWant);
    g.stake = Select(pick, c.start, g.stake);
    g.winD -= pick & c.start;
    g.winR -= pick & c.startAndHedge;
    g.opened -= pick;

    g.maxLowHigh = Max(g.maxLowHigh, g.lowHigh);
    g.maxEvenOdd = Max(g.maxEvenOdd, g.evenOdd);
    g.maxRedBlack = Max(g.maxRedBlack, g.redBlack);
    g.topD = Max(g.topD, g.winD);
    g.bottomD = Min(g.bottomD, g.winD);
    g.topR = Max(g.topR, g.winR);
    g.bottomR = Min(g.bottomR, g.winR);
}

// A progression's money in 64 bits: the result at the start of the block, top and bottom.
struct Money {
    std::int64_t win = 0, top = 0, bottom = 0;

    // A block's figures counted from its start; top and bottom already hold the block's start.
    void Carry(std::int64_t blockWin, std::int64_t blockTop, std::int64_t blockBottom) {
        top = std::max(top, win + blockTop);
        bottom = std::min(bottom, win + blockBottom);
        win += blockWin;
    }
};

template <class S> VOSTREL_LANE_INLINE void CarryBlock(LaneGame<S>& g, Money* d, Money* r) {
    for (int i = 0; i < LaneTraits<S>::kWidth; ++i) {
        d[i].Carry(Get(g.winD, i), Get(g.topD, i), Get(g.bottomD, i));
        r[i].Carry(Get(g.winR, i), Get(g.topR, i), Get(g.bottomR, i));
    }
    g.winD = g.topD = g.bottomD = g.winR = g.topR = g.bottomR = Splat<S>(0);
}

// Plays one group of lanes; lanes past count repeat game 0 and are dropped.
template <class S>
VOSTREL_LANE_INLINE void PlayGroup(const Settings* settings, const std::uint64_t* seeds,
                                   std::size_t count, std::uint64_t spins, GameOutcome* out) {
    constexpr int kWidth = LaneTraits<S>::kWidth;
    LaneSettings<S> c{};
    LaneGame<S> g{};
    for (int i = 0; i < kWidth; ++i) {
        const std::size_t k = static_cast<std::size_t>(i) < count ? static_cast<std::size_t>(i) : 0;
        const Settings& s = settings[k];
        const std::int32_t start = s.StartBet;
        Set(c.start, i, start);
        Set(c.hedge, i, start >> 1);
        Set(c.startAndHedge, i, start + (start >> 1));
        Set(c.maxBet, i, s.MaxBet);
        Set(c.repeats, i, s.Repeats);
        Set(c.lowHigh, i, s.LowHigh ? -1 : 0);
        Set(c.evenOdd, i, s.EvenOdd ? -1 : 0);
        Set(c.redBlack, i, s.RedBlack ? -1 : 0);
        const std::array<std::uint64_t, 4> w = Random(seeds[k]).StateWords();
        auto& x = g.rng.Of(i);
        Set(x.s0, i / 2, w[0]);
        Set(x.s1, i / 2, w[1]);
        Set(x.s2, i / 2, w[2]);
        Set(x.s3, i / 2, w[3]);
    }
    g.previousSides = Splat<S>(kLow);
    g.lowHigh = g.evenOdd = g.redBlack = Splat<S>(1);
    Money d[kWidth], r[kWidth];
    if (spins > 0) {
        S spin = Splat<S>(1);
        Spin<true, true>(g, c, spin);
        for (std::uint64_t done = 1; done < spins;) {
            const std::uint64_t blockEnd = std::min(spins, done + kBlockSpins);
            while (done < blockEnd) {
                const std::uint64_t runEnd = std::min(blockEnd, done + kRunSpins);
                g.rejectedSeen = Splat<S>(0);
                const LaneGame<S> start = g;
                const S startSpin = spin;
                for (std::uint64_t k = done; k < runEnd; ++k) {
                    spin += 1;
                    Spin<false, false>(g, c, spin);
                }
                if (Any(g.rejectedSeen)) [[unlikely]] {
                    g = start;
                    spin = startSpin;
                    for (std::uint64_t k = done; k < runEnd; ++k) {
                        spin += 1;
                        Spin<false, true>(g, c, spin);
                    }
                }
                done = runEnd;
            }
            CarryBlock(g, d, r);
        }
        CarryBlock(g, d, r);
    }
    for (int i = 0; i < kWidth && static_cast<std::size_t>(i) < count; ++i) {
        GameOutcome& o = out[i];
        o.martingale.finalWin = d[i].win;
        o.martingale.topWin = d[i].top;
        o.martingale.bottom = d[i].bottom;
        o.modified.finalWin = r[i].win;
        o.modified.topWin = r[i].top;
        o.modified.bottom = r[i].bottom;
        o.martingale.breakdowns = o.modified.breakdowns =
            static_cast<std::uint32_t>(Get(g.breakdowns, i));
        o.martingale.firstBreakdownSpin = o.modified.firstBreakdownSpin =
            static_cast<std::uint64_t>(Get(g.firstBreakdown, i));
        o.betsOpened = static_cast<std::uint64_t>(Get(g.opened, i));
        o.maxRepetitions[0] = Get(g.maxLowHigh, i);
        o.maxRepetitions[1] = Get(g.maxEvenOdd, i);
        o.maxRepetitions[2] = Get(g.maxRedBlack, i);
    }
}

template <class S>
VOSTREL_LANE_INLINE void PlayAll(const Settings* settings, const std::uint64_t* seeds,
                                 std::size_t count, std::uint64_t spins, GameOutcome* out) {
    constexpr auto kWidth = static_cast<std::size_t>(LaneTraits<S>::kWidth);
    for (std::size_t i = 0; i < count; i += kWidth) {
        PlayGroup<S>(settings + i, seeds + i, std::min(kWidth, count - i), spins, out + i);
    }
}

void PlayPlain(const Settings* settings, const std::uint64_t* seeds, std::size_t count,
               std::uint64_t spins, GameOutcome* out) {
    PlayAll<std::int64_t>(settings, seeds, count, spins, out);
}

#if VOSTREL_KERNEL_X86
__attribute__((target("sse4.2"))) void PlaySse42(const Settings* settings,
                                                 const std::uint64_t* seeds, std::size_t count,
                                                 std::uint64_t spins, GameOutcome* out) {
    PlayAll<G4>(settings, seeds, count, spins, out);
}
__attribute__((target("avx2"))) void PlayAvx2(const Settings* settings, const std::uint64_t* seeds,
                                              std::size_t count, std::uint64_t spins,
                                              GameOutcome* out) {
    PlayAll<G8>(settings, seeds, count, spins, out);
}
#endif

} // namespace

const char* PathName(Path p) {
    switch (p) {
    case Path::Plain:
        return "plain";
    case Path::Sse42:
        return "sse4.2";
    case Path::Avx2:
        return "avx2";
    }
    return "?";
}

bool PathSupported(Path p) {
    switch (p) {
    case Path::Plain:
        return true;
#if VOSTREL_KERNEL_X86
    case Path::Sse42:
        return __builtin_cpu_supports("sse4.2");
    case Path::Avx2:
        return __builtin_cpu_supports("avx2");
#else
    default:
        return false;
#endif
    }
    return false;
}

Path BestPath() {
    static const Path best = [] {
        for (Path p : {Path::Avx2, Path::Sse42}) {
            if (PathSupported(p)) {
                return p;
            }
        }
        return Path::Plain;
    }();
    return best;
}

void PlayLanes(Path p, const Settings* settings, const std::uint64_t* seeds, std::size_t count,
               std::uint64_t spins, GameOutcome* out) {
    switch (p) {
#if VOSTREL_KERNEL_X86
    case Path::Sse42:
        PlaySse42(settings, seeds, count, spins, out);
        return;
    case Path::Avx2:
        PlayAvx2(settings, seeds, count, spins, out);
        return;
#endif
    default:
        PlayPlain(settings, seeds, count, spins, out);
        return;
    }
}

} // namespace vostrel::kernel
