#include "Engine.h"

#include <algorithm>
#include <stdexcept>

#include "Convert.h"
#include "Numbers.h"
#include "StatisticsFile.h"

namespace vostrel {

namespace {
// Signed 32-bit view of an unsigned counter, as the displays compare them.
std::int64_t S32(std::uint32_t v) {
    return static_cast<std::int32_t>(v);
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

bool IsBetLetter(char k) {
    return k == 'l' || k == 'h' || k == 'e' || k == 'o' || k == 'r' || k == 'b';
}

const char* LabelName(Label l) {
    static constexpr const char* names[kLabelCount] = {
        "status", "porsz", "am",    "pp",     "pf",     "am2",    "pp2",  "pf2",
        "maxam",  "maxpp", "maxpf", "maxam2", "maxpp2", "maxpf2", "ap_d", "csp_d",
        "mp_d",   "buk_d", "ap_r",  "csp_r",  "mp_r",   "buk_r"};
    return names[static_cast<int>(l)];
}

Engine::Engine(const Settings& settings, std::uint64_t seed) : settings_(settings), rng_(seed) {
    state_.Martingale.Bankroll = BankrollBase();
    state_.ModifiedMartingale.Bankroll = BankrollBase();
}

void Engine::SpinNumber(std::uint32_t n) {
    // The step indexes tables by the number; nothing outside 0..36 may reach it.
    if (n >= kNumberCount) {
        throw std::invalid_argument("a roulette number is 0 to 36");
    }
    SpinStep(n);
}

void Engine::SpinStep(std::uint32_t n) {
    ++generation_;
    GameState& s = state_;
    if (undoEnabled_) {
        SaveSnapshot();
    }
    board_.ShiftBoard();
    if (s.CurrentNumber != 0) {
        s.PreviousNumber = s.CurrentNumber;
    }
    s.CurrentNumber = n;
    highlighted_ = static_cast<int>(n);

    const NumberInfo& ni = kNumberInfo[n];
    // Statistics; a cell that does not convert stops the step here.
    counts_.AddCells(ni.cells, ni.cellMask);

    // Repetitions; spin 1 leaves them as they are.
    if (s.SpinCount > 1) {
        if (n == 0) {
            s.LastZeroSpin = s.SpinCount;
            ++s.EvenOddRepeats;
            ++s.LowHighRepeats;
            ++s.RedBlackRepeats;
        } else {
            const NumberInfo& pi = kNumberInfo[s.PreviousNumber];
            // Same side: one more; other side: a new repetition of 1.
            s.EvenOddRepeats = static_cast<std::uint32_t>(ni.odd == pi.odd) * s.EvenOddRepeats + 1;
            s.LowHighRepeats = static_cast<std::uint32_t>(ni.low == pi.low) * s.LowHighRepeats + 1;
            s.RedBlackRepeats =
                static_cast<std::uint32_t>((ni.black & pi.black) | (ni.red & pi.red)) *
                    s.RedBlackRepeats +
                1;
        }
    }

    // Settlement.
    if (s.BetOpen) {
        Settle(((WinMask(s.BetKind) >> n) & 1u) != 0, n);
    }

    // A new bet against the current repetition.
    if (!s.BetOpen) {
        const std::int64_t r = settings_.Repeats;
        const bool gap =
            static_cast<std::int64_t>(s.SpinCount) >= static_cast<std::int64_t>(s.LastZeroSpin) + r;
        const std::int64_t lh = s.LowHighRepeats, eo = s.EvenOddRepeats, rb = s.RedBlackRepeats;
        char kind = 0;
        if (settings_.LowHigh && lh >= r && gap && eo <= lh && rb <= lh) {
            kind = ni.low ? 'h' : 'l';
        } else if (settings_.EvenOdd && eo >= r && gap && rb <= eo) {
            kind = ni.odd ? 'e' : 'o';
        } else if (settings_.RedBlack && rb >= r && gap) {
            kind = ni.red ? 'b' : 'r';
        }
        if (kind != 0) {
            s.BetKind = kind;
            s.BetOpen = true;
            OpenBet();
        }
    }

    board_.WriteTop(ni.boardColumn, n);
    statusKind_ = s.BetKind;

    // Largest repetitions, with and without zero.
    const std::int64_t z = static_cast<std::int32_t>(s.SpinCount - s.LastZeroSpin);
    L(Label::maxam) = std::max(L(Label::maxam), S32(s.LowHighRepeats));
    L(Label::maxpp) = std::max(L(Label::maxpp), S32(s.EvenOddRepeats));
    L(Label::maxpf) = std::max(L(Label::maxpf), S32(s.RedBlackRepeats));
    L(Label::maxam2) = std::max(L(Label::maxam2), std::min(S32(s.LowHighRepeats), z));
    L(Label::maxpp2) = std::max(L(Label::maxpp2), std::min(S32(s.EvenOddRepeats), z));
    L(Label::maxpf2) = std::max(L(Label::maxpf2), std::min(S32(s.RedBlackRepeats), z));
    L(Label::am) = s.LowHighRepeats;
    L(Label::pp) = s.EvenOddRepeats;
    L(Label::pf) = s.RedBlackRepeats;
    L(Label::am2) = std::min(S32(s.LowHighRepeats), z);
    L(Label::pp2) = std::min(S32(s.EvenOddRepeats), z);
    L(Label::pf2) = std::min(S32(s.RedBlackRepeats), z);

    // Progressions.
    const std::int64_t b = BankrollBase();
    const std::int64_t winD = s.Martingale.Bankroll - b;
    const std::int64_t winR = s.ModifiedMartingale.Bankroll - b;
    L(Label::csp_d) = std::max(L(Label::csp_d), winD);
    L(Label::mp_d) = std::min(L(Label::mp_d), winD);
    L(Label::csp_r) = std::max(L(Label::csp_r), winR);
    L(Label::mp_r) = std::min(L(Label::mp_r), winR);
    L(Label::buk_d) = s.Martingale.Breakdowns;
    L(Label::buk_r) = s.ModifiedMartingale.Breakdowns;
    L(Label::ap_d) = winD;
    L(Label::ap_r) = winR;

    L(Label::porsz) = s.SpinCount;
    ++s.SpinCount;
}

void Engine::OpenBet() {
    const auto start = static_cast<std::uint32_t>(static_cast<std::int32_t>(settings_.StartBet));
    ProgressionState& m = state_.Martingale;
    ProgressionState& mm = state_.ModifiedMartingale;
    m.Stake = start;
    m.Hedge = 0;
    mm.Stake = start;
    mm.Hedge = mm.Stake >> 1;
    m.Bankroll -= m.Stake;
    mm.Bankroll -= static_cast<std::int64_t>(mm.Stake) + mm.Hedge;
    ++betsOpened_;
}

void Engine::WinBet() {
    Settle(true, 0);
}

void Engine::LoseBet(std::uint32_t n) {
    Settle(false, n);
}

// Win: both stakes paid back double, the hedge lost, the bet closed.
// Loss: both stakes doubled; a doubled stake above the maximum breaks down (stakes 0, the hedge
// given back, one more breakdown each, the bet closed); then the doubled stake is placed, the
// hedge paid back double unless the number is 0, and the hedge placed again.
// Written without branches on the outcome: a spin's outcome is a coin toss for the predictor.
void Engine::Settle(bool wins, std::uint32_t n) {
    ProgressionState& m = state_.Martingale;
    ProgressionState& mm = state_.ModifiedMartingale;
    const std::int64_t w = wins;
    const std::uint32_t doubledM = 2 * m.Stake;
    const std::uint32_t doubledMM = 2 * mm.Stake;
    const std::int64_t brk =
        (1 - w) * static_cast<std::int64_t>(static_cast<std::int64_t>(doubledMM) >
                                            static_cast<std::int64_t>(settings_.MaxBet));
    const std::int64_t placedM = (1 - w) * (1 - brk) * static_cast<std::int64_t>(doubledM);
    const std::int64_t placedMM = (1 - w) * (1 - brk) * static_cast<std::int64_t>(doubledMM);
    const std::int64_t hedge = mm.Hedge;
    const std::int64_t nonZero = n != 0;
    m.Bankroll += w * 2 * static_cast<std::int64_t>(m.Stake) - placedM;
    mm.Bankroll += w * 2 * static_cast<std::int64_t>(mm.Stake) +
                   (1 - w) * (brk * hedge + nonZero * 2 * hedge - placedMM - hedge);
    // After a win the stakes keep their values; after a loss they are the doubled ones or 0.
    m.Stake = static_cast<std::uint32_t>(w * m.Stake + placedM);
    mm.Stake = static_cast<std::uint32_t>(w * mm.Stake + placedMM);
    m.Breakdowns += static_cast<std::uint32_t>(brk);
    mm.Breakdowns += static_cast<std::uint32_t>(brk);
    const bool closes = (w | brk) != 0;
    state_.BetOpen = state_.BetOpen && !closes;
    state_.BetKind = closes ? '_' : state_.BetKind;
}

void Engine::ResetGameState() {
    ++generation_;
    GameState& s = state_;
    s.SpinCount = 1;
    s.LowHighRepeats = s.EvenOddRepeats = s.RedBlackRepeats = 1;
    s.CurrentNumber = s.PreviousNumber = s.LastZeroSpin = 0;
    s.BetKind = '_';
    s.BetOpen = false;
    for (Label l :
         {Label::maxam, Label::maxpf, Label::maxpp, Label::maxam2, Label::maxpf2, Label::maxpp2,
          Label::am, Label::pf, Label::pp, Label::am2, Label::pf2, Label::pp2, Label::porsz}) {
        L(l) = 0;
    }
    statusKind_ = '_';
}

void Engine::ResetProgressions() {
    ++generation_;
    state_.Martingale = ProgressionState{};
    state_.ModifiedMartingale = ProgressionState{};
    state_.Martingale.Bankroll = BankrollBase();
    state_.ModifiedMartingale.Bankroll = BankrollBase();
    for (Label l : {Label::buk_d, Label::ap_d, Label::mp_d, Label::csp_d, Label::buk_r, Label::ap_r,
                    Label::mp_r, Label::csp_r}) {
        L(l) = 0;
    }
}

void Engine::Reset(Reseed reseed) {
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

void Engine::SaveSnapshot() {
    undorec& slot = ring_[state_.SpinCount];
    slot.State = state_;
    slot.Counts = counts_;
    slot.BoardCells = board_;
    for (std::size_t i = 0; i < kSavedLabels.size(); ++i) {
        slot.Texts[i] = labels_[static_cast<int>(kSavedLabels[i])];
    }
    slot.Filled = true;
}

void Engine::RestoreSnapshot(std::uint32_t i) {
    ++generation_;
    const undorec& slot = ring_[i];
    state_ = slot.State;
    // Writing the saved texts back turns empty cells into single spaces.
    counts_ = slot.Counts;
    counts_.EmptyCellsToSpace();
    board_ = slot.BoardCells;
    board_.EmptyCellsToSpace();
    highlighted_ = state_.SpinCount <= 1 ? -1 : static_cast<int>(state_.CurrentNumber);
    statusKind_ = state_.BetKind;
    L(Label::buk_d) = state_.Martingale.Breakdowns;
    L(Label::buk_r) = state_.ModifiedMartingale.Breakdowns;
    L(Label::ap_d) = state_.Martingale.Bankroll - BankrollBase();
    L(Label::ap_r) = state_.ModifiedMartingale.Bankroll - BankrollBase();
    for (std::size_t k = 0; k < kSavedLabels.size(); ++k) {
        labels_[static_cast<int>(kSavedLabels[k])] = slot.Texts[k];
    }
    const std::int64_t g = static_cast<std::int32_t>(state_.SpinCount - 1 - state_.LastZeroSpin);
    L(Label::am2) = std::min(g, L(Label::am));
    L(Label::pp2) = std::min(g, L(Label::pp));
    L(Label::pf2) = std::min(g, L(Label::pf));
    L(Label::porsz) = static_cast<std::uint32_t>(state_.SpinCount - 1);
}

void Engine::Navigate(bool back) {
    SaveSnapshot();
    RestoreSnapshot(ring_.Target(state_.SpinCount, back));
}

std::string Engine::LabelText(Label l) const {
    if (l == Label::status) {
        return StatusText(statusKind_);
    }
    return IntToStr(LabelValue(l));
}

void Engine::SetCountRowText(CountGrid g, std::string_view text) {
    ++generation_;
    counts_.SetRowText(g, text);
}

void Engine::LoadStatistics(FileSystem& fs, const std::string& path) {
    ++generation_;
    vostrel::LoadStatistics(fs, path, counts_);
}

void Engine::SaveStatistics(FileSystem& fs, const std::string& path) const {
    vostrel::SaveStatistics(fs, path, counts_);
}

bool Engine::SameDisplay(const Engine& o) const {
    return state_ == o.state_ && counts_ == o.counts_ && board_ == o.board_ &&
           std::equal(std::begin(labels_), std::end(labels_), std::begin(o.labels_)) &&
           statusKind_ == o.statusKind_ && highlighted_ == o.highlighted_;
}

} // namespace vostrel
