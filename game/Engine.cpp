// SPDX-License-Identifier: MIT
#include "Engine.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "Convert.h"
#include "Numbers.h"
#include "Rules.h"
#include "StatisticsFile.h"

namespace vostrel {

namespace {
// Signed 32-bit view of an unsigned counter, as the displays compare them.
std::int64_t S32(std::uint32_t v) {
    // Counts up to 2147483647 come out unchanged and larger ones turn negative, so 4294967295
    // reads as -1.
    return static_cast<std::int32_t>(v);
}

void RaiseTo(std::int64_t& label, std::int64_t v) {
    if (v > label) {
        label = v;
    }
}
void LowerTo(std::int64_t& label, std::int64_t v) {
    if (v < label) {
        label = v;
    }
}
} // namespace

const char* StatusText(char betKind) {
    switch (betKind) {
    case 'l':
        return "Low number Bet";
    case 'h':
        return "High number Bet";
    case 'e':
        return "Even number Bet";
    case 'o':
        return "Odd number Bet";
    case 'r':
        return "Red number Bet";
    case 'b':
        return "Black number Bet";
    default:
        return "Out of Play";
    }
}

namespace {

// The window's label controls by the names its layout gives them.
constexpr std::pair<Label, const char*> kLabelControls[] = {
    {Label::status, "status"},
    {Label::rounds, "porsz"},
    {Label::lowHighRepeats, "am"},
    {Label::evenOddRepeats, "pp"},
    {Label::redBlackRepeats, "pf"},
    {Label::lowHighRepeatsNoZero, "am2"},
    {Label::evenOddRepeatsNoZero, "pp2"},
    {Label::redBlackRepeatsNoZero, "pf2"},
    {Label::maxLowHighRepeats, "maxam"},
    {Label::maxEvenOddRepeats, "maxpp"},
    {Label::maxRedBlackRepeats, "maxpf"},
    {Label::maxLowHighRepeatsNoZero, "maxam2"},
    {Label::maxEvenOddRepeatsNoZero, "maxpp2"},
    {Label::maxRedBlackRepeatsNoZero, "maxpf2"},
    {Label::martingaleActualWin, "ap_d"},
    {Label::martingaleTopWin, "csp_d"},
    {Label::martingaleBottom, "mp_d"},
    {Label::martingaleBreakdowns, "buk_d"},
    {Label::modifiedActualWin, "ap_r"},
    {Label::modifiedTopWin, "csp_r"},
    {Label::modifiedBottom, "mp_r"},
    {Label::modifiedBreakdowns, "buk_r"},
};
// LabelName indexes the table without a bounds check, so a label added to the enum without a row
// here has to stop the build.
static_assert(std::size(kLabelControls) == kLabelCount);

// The table is read by index, so it must list the labels in their order.
constexpr bool InLabelOrder() {
    for (int i = 0; i < kLabelCount; ++i) {
        if (static_cast<int>(kLabelControls[i].first) != i) {
            return false;
        }
    }
    return true;
}
static_assert(InLabelOrder());

} // namespace

const char* LabelName(Label l) {
    return kLabelControls[static_cast<int>(l)].second;
}

// Only the bankrolls need work here, because the other members start from their own initializers.
// BankrollBase reads settings_, which is already set: with the default maximum of 320 both
// bankrolls start at 2 * 320 - 10 = 630. The bet kind stays 0 until a Reset, which StatusText
// shows as "Out of Play".
Engine::Engine(const vostrel::Settings& settings, std::uint64_t seed)
    : settings_(settings), rng_(seed) {
    state_.Martingale.Bankroll = BankrollBase();
    state_.ModifiedMartingale.Bankroll = BankrollBase();
}

void Engine::SpinNumber(std::uint32_t n) {
    // The step indexes tables by the number; nothing outside 0..36 may reach it.
    if (n >= kNumberCount) {
        // Thrown before SpinStep touches anything, so a refused number leaves the state, the undo
        // ring and the generation as they were.
        throw std::invalid_argument("a roulette number is 0 to 36");
    }
    SpinStep(n);
}

namespace {

// The first stakes of a bet (docs/rules.md, "The Martingale", "The modified Martingale"): the
// starting bet on both, sign-extended into the unsigned stake, and half of it as the hedge.
inline void OpenBoth(BetRecord& bet, MartingaleState& m, ModifiedMartingaleState& mm,
                     std::int16_t startBet) {
    // Going through int32 first keeps the sign: a start bet of -1 becomes the stake 4294967295,
    // not 65535.
    const auto start = static_cast<std::uint32_t>(static_cast<std::int32_t>(startBet));
    bet.Stake = start;
    mm.Hedge = rules::HedgeOf(start);
    m.Bankroll -= start;
    // Widened before the addition, so that stake plus hedge cannot wrap in 32 bits.
    mm.Bankroll -= static_cast<std::int64_t>(start) + mm.Hedge;
}

} // namespace

void Engine::SpinStep(std::uint32_t n) {
    ++generation_;
    GameState& s = state_;
    if (undoEnabled_) {
        // Saved before the board shifts or a counter moves, so the slot for SpinCount holds the
        // game as it stood before that spin.
        SaveSnapshot();
    }
    board_.ShiftBoard();
    const std::uint32_t outgoing = s.CurrentNumber;
    // A zero is passed over as the number to compare with. After 17, 0, 5 the outgoing number at
    // the 5 is 0, so PreviousNumber stays 17 and the 5 is compared with the 17.
    s.PreviousNumber = outgoing != 0 ? outgoing : s.PreviousNumber;
    // This and the board shift come before the counting. If AddCells throws, the new number is
    // current and highlighted and row 0 is empty, but SpinCount has not moved on.
    s.CurrentNumber = n;
    highlighted_ = static_cast<int>(n);

    const NumberInfo& ni = kNumberInfo[n];
    // Statistics; a cell that does not convert stops the step here.
    counts_.AddCells(ni.cells, ni.cellMask);

    // From here on nothing can fail, so the step works on local copies and stores once.
    const std::uint32_t spin = s.SpinCount;
    std::uint32_t lastZero = s.LastZeroSpin;
    std::uint32_t lh = s.LowHighRepeats, eo = s.EvenOddRepeats, rb = s.RedBlackRepeats;

    // Repetitions; spin 1 leaves them as they are.
    if (spin > 1) {
        const std::uint32_t previous = kNumberInfo[s.PreviousNumber].sides;
        // The three pairs differ only in the side bits tested, so one rule serves them all. The
        // count passed in is the run so far and the result is the run including this number.
        const auto repeated = [&](std::uint32_t pairBits, std::uint32_t count) {
            return rules::Repeated(rules::Continues(pairBits, std::uint32_t{ni.sides}, previous,
                                                    std::uint32_t{ni.compared}),
                                   count);
        };
        lastZero = n == 0 ? spin : lastZero;
        lh = repeated(kSideLow, lh);
        eo = repeated(kSideOdd, eo);
        rb = repeated(kSideColours, rb);
    }

    // Settlement of an open bet, in 64 bits: a stake from a starting bet outside the window's
    // range doubles past 32 bits, and breaks down all the same.
    BetRecord bet = s.Bet;
    MartingaleState m = s.Martingale;
    ModifiedMartingaleState mm = s.ModifiedMartingale;
    bool betOpen = s.BetOpen;
    char kind = s.BetKind;
    if (betOpen) {
        // Bit n of the mask for the bet's letter says whether n wins. The cast keeps a negative
        // char from becoming a negative index.
        const bool won = ((kWinMaskByKind.mask[static_cast<unsigned char>(kind)] >> n) & 1u) != 0;
        // The hedge is set only when a bet opens, so it stays the same while the stake changes
        // from spin to spin.
        const std::int64_t hedge = mm.Hedge;
        const rules::Settled<bool, std::int64_t> settled = rules::Settle<bool, std::int64_t>(
            true, won, n != 0, bet.Stake, hedge, settings_.MaxBet, 0);
        // The stake left the bankroll when it was placed, so the payout is added whole. Both
        // progressions receive the stake's payout, and only the modified one the hedge's.
        m.Bankroll += settled.paid;
        mm.Bankroll += settled.paid + settled.paidHedge;
        bet.Stake = static_cast<std::uint32_t>(settled.stake);
        bet.Breakdowns += settled.breaks ? 1 : 0;
        if (settled.goesOn) {
            // The next stake is taken at once, so while a bet is open the bankroll is already
            // without the money lying on the table.
            m.Bankroll -= settled.stake;
            mm.Bankroll -= settled.stake + hedge;
        } else {
            // Closing the bet here lets the code below open a new one on the same spin.
            betOpen = false;
            kind = '_';
        }
    }

    // A new bet against the current repetition, when none is open now.
    const std::int64_t sinceZero =
        static_cast<std::int64_t>(spin) - static_cast<std::int64_t>(lastZero);
    // The pair can open only with no bet on the table and the wait after a zero over. With the
    // last zero at spin 5, spin 8 gives sinceZero = 3.
    const rules::PairToOpen<bool> pair = rules::OpenPair<bool, std::int64_t>(
        !betOpen && rules::WaitIsOver(sinceZero, WaitAfterZero(settings_.Repeats)),
        settings_.LowHigh, settings_.EvenOdd, settings_.RedBlack, lh, eo, rb, settings_.Repeats);
    if (pair.open) {
        OpenBoth(bet, m, mm, settings_.StartBet);
        ++betsOpened_;
        // The letter comes from the number just drawn, whose entry holds one bet letter for each
        // pair.
        kind = rules::OfPair(pair, ni.betLowHigh, ni.betEvenOdd, ni.betRedBlack);
        betOpen = true;
    }

    board_.SetTopRow(ni.boardRow);
    statusKind_ = kind;

    // Largest repetitions, with and without zero, and the progressions' top and bottom: new
    // records are rare, so these branches predict well (docs/rules.md, "Repetitions without
    // zero", "Money").
    const std::int64_t z = static_cast<std::int32_t>(spin - lastZero);
    const std::int64_t lh32 = S32(lh), eo32 = S32(eo), rb32 = S32(rb);
    // The current runs are shown unsigned while the records below use the signed view; the two
    // agree up to 2147483647.
    L(Label::lowHighRepeats) = lh;
    L(Label::evenOddRepeats) = eo;
    L(Label::redBlackRepeats) = rb;
    L(Label::lowHighRepeatsNoZero) = std::min(lh32, z);
    L(Label::evenOddRepeatsNoZero) = std::min(eo32, z);
    L(Label::redBlackRepeatsNoZero) = std::min(rb32, z);
    RaiseTo(L(Label::maxLowHighRepeats), lh32);
    RaiseTo(L(Label::maxEvenOddRepeats), eo32);
    RaiseTo(L(Label::maxRedBlackRepeats), rb32);
    RaiseTo(L(Label::maxLowHighRepeatsNoZero), std::min(lh32, z));
    RaiseTo(L(Label::maxEvenOddRepeatsNoZero), std::min(eo32, z));
    RaiseTo(L(Label::maxRedBlackRepeatsNoZero), std::min(rb32, z));
    const std::int64_t b = BankrollBase();
    // The win counts money on the table as spent. Opening the first bet with a stake of 10 and a
    // hedge of 5 takes the bankrolls from 630 to 620 and 615, so the wins read -10 and -15 and the
    // bottoms follow them down.
    const std::int64_t winD = m.Bankroll - b;
    const std::int64_t winR = mm.Bankroll - b;
    RaiseTo(L(Label::martingaleTopWin), winD);
    LowerTo(L(Label::martingaleBottom), winD);
    RaiseTo(L(Label::modifiedTopWin), winR);
    LowerTo(L(Label::modifiedBottom), winR);
    L(Label::martingaleActualWin) = winD;
    L(Label::modifiedActualWin) = winR;
    L(Label::martingaleBreakdowns) = bet.Breakdowns;
    L(Label::modifiedBreakdowns) = bet.Breakdowns;
    L(Label::rounds) = spin;

    s.LastZeroSpin = lastZero;
    s.LowHighRepeats = lh;
    s.EvenOddRepeats = eo;
    s.RedBlackRepeats = rb;
    s.Bet = bet;
    s.Martingale = m;
    s.ModifiedMartingale = mm;
    s.BetOpen = betOpen;
    s.BetKind = kind;
    // SpinCount names the coming spin, one more than the rounds label shows. RestoreSnapshot
    // relies on this when it subtracts 1.
    s.SpinCount = spin + 1;
}

// Covers the counters, the bet's state and their labels. Stake, hedge, money and breakdowns belong
// to ResetProgressions; the counts, board and ring are cleared only by Reset.
void Engine::ResetGameState() {
    ++generation_;
    GameState& s = state_;
    s.SpinCount = 1;
    s.LowHighRepeats = s.EvenOddRepeats = s.RedBlackRepeats = 1;
    s.CurrentNumber = s.PreviousNumber = s.LastZeroSpin = 0;
    s.BetKind = '_';
    s.BetOpen = false;
    // These labels, the eight in ResetProgressions and status, which is drawn from statusKind_,
    // make up the whole set. A new label must join one of the two lists or its value outlives a
    // Reset.
    for (Label l : {Label::maxLowHighRepeats, Label::maxRedBlackRepeats, Label::maxEvenOddRepeats,
                    Label::maxLowHighRepeatsNoZero, Label::maxRedBlackRepeatsNoZero,
                    Label::maxEvenOddRepeatsNoZero, Label::lowHighRepeats, Label::redBlackRepeats,
                    Label::evenOddRepeats, Label::lowHighRepeatsNoZero,
                    Label::redBlackRepeatsNoZero, Label::evenOddRepeatsNoZero, Label::rounds}) {
        L(l) = 0;
    }
    statusKind_ = '_';
}

bool Engine::SetMaxBet(std::int16_t max) {
    if (settings_.MaxBet == max) {
        return false;
    }
    // Must come before the reset, which takes its starting bankroll from the new maximum: 500
    // gives 990. Wins are measured from BankrollBase, so a changed maximum without the reset would
    // shift them with no money played.
    settings_.MaxBet = max;
    ResetProgressions();
    return true;
}

// BetOpen, BetKind and the repetitions stay as they are; only the shared bet record, the money and
// the money labels start again.
void Engine::ResetProgressions() {
    ++generation_;
    state_.Bet = BetRecord{};
    state_.Martingale = MartingaleState{BankrollBase()};
    state_.ModifiedMartingale = ModifiedMartingaleState{BankrollBase(), 0};
    for (Label l : {Label::martingaleBreakdowns, Label::martingaleActualWin,
                    Label::martingaleBottom, Label::martingaleTopWin, Label::modifiedBreakdowns,
                    Label::modifiedActualWin, Label::modifiedBottom, Label::modifiedTopWin}) {
        L(l) = 0;
    }
}

void Engine::Reset(Reseed reseed) {
    // The two resets called below raise it as well, so readers should compare generations for
    // difference and not count changes by them.
    ++generation_;
    if (reseed == Reseed::FromClock) {
        rng_.SeedFromClock();
    }
    highlighted_ = -1;
    counts_.SetAllZero();
    ring_.Clear();
    board_.ClearBoard();
    ResetGameState();
    ResetProgressions();
    betsOpened_ = 0;
}

// Leaves the generation alone, since nothing shown changes.
void Engine::SaveSnapshot() {
    undorec& slot = ring_[state_.SpinCount];
    slot.State = state_;
    slot.Counts = counts_;
    slot.BoardCells = board_;
    for (std::size_t k = 0; k < kSavedLabels.size(); ++k) {
        slot.Texts[k] = labels_[static_cast<int>(kSavedLabels[k])];
    }
    slot.Filled = true;
}

// The index i is a spin count, as in SaveSnapshot. Filled is not tested here, so the caller must
// name a slot that was saved. The generator and betsOpened_ are not turned back: drawing after a
// step back continues the random sequence.
void Engine::RestoreSnapshot(std::uint32_t i) {
    ++generation_;
    const undorec& slot = ring_[i];
    state_ = slot.State;
    // Writing the saved texts back turns empty cells into single spaces.
    counts_ = slot.Counts;
    counts_.EmptyCellsToSpace();
    board_ = slot.BoardCells;
    board_.EmptyCellsToSpace();
    // CurrentNumber is 0 both before the first spin and after a drawn zero, so SpinCount decides
    // whether there is a number to highlight.
    highlighted_ = state_.SpinCount <= 1 ? -1 : static_cast<int>(state_.CurrentNumber);
    statusKind_ = state_.BetKind;
    L(Label::martingaleBreakdowns) = state_.Bet.Breakdowns;
    L(Label::modifiedBreakdowns) = state_.Bet.Breakdowns;
    L(Label::martingaleActualWin) = state_.Martingale.Bankroll - BankrollBase();
    L(Label::modifiedActualWin) = state_.ModifiedMartingale.Bankroll - BankrollBase();
    // Must run before the minimums below, which read the repetition labels back from labels_.
    for (std::size_t k = 0; k < kSavedLabels.size(); ++k) {
        labels_[static_cast<int>(kSavedLabels[k])] = slot.Texts[k];
    }
    // The same distance as z in SpinStep, taken from the coming spin's number: SpinCount 9 with
    // the last zero at 5 gives 9 - 1 - 5 = 3.
    const std::int64_t g = static_cast<std::int32_t>(state_.SpinCount - 1 - state_.LastZeroSpin);
    L(Label::lowHighRepeatsNoZero) = std::min(g, L(Label::lowHighRepeats));
    L(Label::evenOddRepeatsNoZero) = std::min(g, L(Label::evenOddRepeats));
    L(Label::redBlackRepeatsNoZero) = std::min(g, L(Label::redBlackRepeats));
    L(Label::rounds) = static_cast<std::uint32_t>(state_.SpinCount - 1);
}

void Engine::Navigate(bool back) {
    // Saves the present position first, so that the opposite step can return to it. This happens
    // even when saving on each spin is turned off.
    SaveSnapshot();
    RestoreSnapshot(ring_.Target(state_.SpinCount, back));
}

std::string Engine::LabelText(Label l) const {
    if (l == Label::status) {
        return StatusText(statusKind_);
    }
    return IntToStr(LabelValue(l));
}

// Text that is no integer is accepted here and shows its effect later, when a spin adds to that
// cell and throws ConversionError.
void Engine::SetCountRowText(CountGrid g, std::string_view text) {
    ++generation_;
    counts_.SetRowText(g, text);
}

void Engine::LoadStatistics(FileSystem& fs, const std::string& path) {
    ++generation_;
    // The qualified name is needed, as the member of the same name hides the free function. The
    // generation has already gone up, so a load that throws partway still causes a refresh.
    vostrel::LoadStatistics(fs, path, counts_);
}

void Engine::SaveStatistics(FileSystem& fs, const std::string& path) const {
    vostrel::SaveStatistics(fs, path, counts_);
}

} // namespace vostrel
