// SPDX-License-Identifier: MIT
// The modes run as functions in the test's own process, byte for byte as the executable runs
// them, and what only a function call reaches: a stop asked before a game starts.

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "CliProcess.h"
#include "Input.h"
#include "Modes.h"
#include "Options.h"
#include "Plot.h"

namespace {

using namespace clitest;
using namespace vostrel::sim;

// Runs the same command lines twice, once as the separate program through Run and once inside the
// test process through RunHere, and demands equal exit codes and equal bytes of output. RunHere
// parses the arguments into Options, plays them with RunMode into a file and returns a Result
// shaped like that of Run. Where a mode writes files of its own, the two runs get different names
// so that neither overwrites what the other is compared with. The stop test passes its own
// ModeContext, and the test of picture options runs only here, against messages written out in
// full.
class Modes : public CliFolder {
  protected:
    // The mode args ask for, run in this process with its output in a file.
    Result RunHere(const std::vector<std::string>& args, const ModeContext& given = {}) {
        // argv holds pointers into the strings of args, so args must stay alive and unchanged
        // until ParseOptions returns. The program's name takes slot 0 as it does in main: two
        // arguments give a count of 3.
        std::vector<const char*> argv = {"vostrel-sim"};
        for (const std::string& a : args) {
            argv.push_back(a.c_str());
        }
        const std::string out = Path(".here.out");
        // The context is copied because out is replaced below; pointers in it still reach the
        // caller's own flags.
        ModeContext ctx = given;
        ctx.out = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        Result r;
        if (ctx.out < 0) {
            // ASSERT macros need a function returning void, so the failure is recorded here and
            // the result returned by hand.
            ADD_FAILURE() << "cannot open " << out;
            return r;
        }
        // A UsageError from the parsing or from the mode itself becomes code 2. Its message is
        // kept bare, without the program's name in front or a newline behind.
        try {
            const Options o = ParseOptions(static_cast<int>(argv.size()), argv.data());
            r.code = RunMode(o, o.seed, ctx);
        } catch (const UsageError& e) {
            r.code = 2;
            r.err = e.what();
        }
        ::close(ctx.out);
        // The output is read and then removed, so the next call can use the same name.
        r.out = ReadFile(out);
        fs::remove(out);
        return r;
    }
};

TEST_F(Modes, EveryModeWritesWhatTheProgramWrites) {
    // Two numbers share a line here, so the list is split at blanks as well as at line ends.
    WriteFile(Path("numbers.txt"), "32\n15\n0\n19\n4 21\n2\n");
    // A bare "spin" draws its number, so the rows that play this script fix --seed as well.
    WriteFile(Path("script.txt"), "set repeats 1\nspin 7\nspin\nset max-bet 310\nback\n"
                                  "spin 12\nspin 0\nforward\nspin 30\nspin 3\n");
    const std::string rdat = std::string(VOSTREL_EXAMPLES) + "/statistics.rdat";
    // Rows that draw numbers give --seed, since both runs must draw the same ones. Rows without it
    // bring their numbers or counts with them.
    const std::vector<std::vector<std::string>> table = {
        {"--numbers", "32,15,0,19,4,21,2,25,17,34,6,27"},
        {"--numbers", "32,15,0,19,4,21,2,25", "--json", "--seed", "3"},
        {"--numbers", "@" + Path("numbers.txt"), "--trace", "csv"},
        {"--numbers", "@" + Path("numbers.txt"), "--fairness"},
        {"--script", Path("script.txt"), "--seed", "5"},
        {"--script", Path("script.txt"), "--json", "--seed", "5"},
        {"--script", Path("script.txt"), "--trace", "jsonl", "--seed", "6"},
        {"--spins", "3000", "--seed", "11"},
        {"--spins", "500", "--seed", "12", "--json", "--bankroll", "200", "--target", "100"},
        {"--spins", "200", "--seed", "13", "--trace", "jsonl", "--repeats", "1"},
        {"--spins", "400", "--seed", "14", "--game", "3", "--json", "--fairness"},
        {"--spins", "400", "--seed", "14", "--game", "3"},
        {"--games", "300", "--spins", "400", "--seed", "21", "--threads", "2"},
        {"--games", "37", "--spins", "900", "--seed", "22", "--threads", "3", "--json", "--pairs",
         "red-black", "--bankroll", "500"},
        {"--games", "40", "--spins", "300", "--seed", "23", "--threads", "2", "--sweep",
         "repeats=1..3", "--sweep", "max-bet=160,320"},
        {"--games", "40", "--spins", "300", "--seed", "23", "--threads", "2", "--sweep",
         "repeats=2..4", "--json"},
        {"--counts", rdat},
        {"--counts", rdat, "--json"},
    };
    for (const std::vector<std::string>& args : table) {
        std::string line;
        for (const std::string& a : args) {
            line += ' ' + a;
        }
        const Result program = Run(args);
        const Result here = RunHere(args);
        // The code must be 0, not just the same on both sides: two runs refused alike would
        // otherwise pass as equal. The check for empty output below guards against the same thing.
        EXPECT_EQ(program.code, 0) << line << ": " << program.err;
        EXPECT_EQ(here.code, program.code) << line << ": " << here.err;
        EXPECT_FALSE(here.out.empty()) << line;
        EXPECT_EQ(here.out, program.out) << line;
    }
}

TEST_F(Modes, ShardsWrittenAndMergedHereAreThoseOfTheProgram) {
    // Slot 0 is the option and slots 1 to 3 are the shard files, which the last comparison of this
    // test picks out by index.
    std::vector<std::string> merge = {"--merge"}, mergeHere = {"--merge"};
    for (int k = 0; k < 3; ++k) {
        const std::string shard = std::to_string(k) + "/3";
        // --partial stands last because the file name pushed onto each copy becomes its value.
        const std::vector<std::string> run = {"--games",   "50", "--spins",  "200",
                                              "--seed",    "31", "--shard",  shard,
                                              "--threads", "2",  "--partial"};
        std::vector<std::string> a = run, b = run;
        a.push_back(Path("p" + std::to_string(k) + ".json"));
        b.push_back(Path("h" + std::to_string(k) + ".json"));
        // The merges below need all three files of each side, so a shard that fails ends the test.
        ASSERT_EQ(Run(a).code, 0);
        ASSERT_EQ(RunHere(b).code, 0);
        EXPECT_EQ(ReadFile(b.back()), ReadFile(a.back())) << shard;
        merge.push_back(a.back());
        mergeHere.push_back(b.back());
    }
    for (const std::vector<std::string>& tail :
         {std::vector<std::string>{"--threads", "2"}, {"--threads", "2", "--json"}}) {
        std::vector<std::string> a = merge, b = mergeHere;
        a.insert(a.end(), tail.begin(), tail.end());
        b.insert(b.end(), tail.begin(), tail.end());
        const Result program = Run(a), here = RunHere(b);
        ASSERT_EQ(program.code, 0) << program.err;
        EXPECT_EQ(here.code, 0) << here.err;
        EXPECT_EQ(here.out, program.out);
    }
    // The whole run played at once gives what the shards merged give.
    EXPECT_EQ(RunHere({"--games", "50", "--spins", "200", "--seed", "31", "--threads", "2"}).out,
              RunHere({"--merge", mergeHere[1], mergeHere[2], mergeHere[3], "--threads", "2"}).out);
}

TEST_F(Modes, PicturesDrawnHereAreThoseOfTheProgram) {
    // A build without pictures would refuse each row below, so there is nothing to compare.
    if (!PlotsAvailable()) {
        GTEST_SKIP() << "this build draws no pictures";
    }
    const std::vector<std::vector<std::string>> table = {
        {"--spins", "300", "--seed", "3", "--plot"},
        {"--games", "60", "--spins", "300", "--seed", "3", "--threads", "2", "--bankroll", "300",
         "--plot"},
        {"--games", "20", "--spins", "200", "--seed", "3", "--threads", "2", "--sweep",
         "repeats=1..3", "--plot"},
        {"--spins", "300", "--seed", "3", "--fairness", "--plot"},
        {"--games", "60", "--spins", "300", "--seed", "3", "--threads", "2", "--bankroll", "300",
         "--plot-size", "1920x1080", "--plot-panels", "results,unlimited,survival", "--plot"},
        {"--games", "20", "--spins", "200", "--seed", "3", "--threads", "2", "--sweep",
         "repeats=1..3", "--sweep", "max-bet=160,10240", "--sweep-figure", "edge", "--plot"},
    };
    // Each row must end in --plot, because the path added here is its value. The paths differ
    // between the two runs while their printed output must match, so the output cannot name the
    // picture's file.
    for (const std::vector<std::string>& args : table) {
        std::vector<std::string> a = args, b = args;
        a.push_back(Path("program.svg"));
        b.push_back(Path("here.svg"));
        const Result program = Run(a), here = RunHere(b);
        ASSERT_EQ(program.code, 0) << program.err;
        EXPECT_EQ(here.code, 0) << here.err;
        EXPECT_EQ(here.out, program.out);
        const std::string svg = ReadFile(b.back());
        // Two empty files would be equal too, so the text is first shown to be an SVG.
        EXPECT_NE(svg.find("<svg"), std::string::npos) << args[0];
        EXPECT_EQ(svg, ReadFile(a.back())) << args[0] << ' ' << args[1];
    }
}

TEST_F(Modes, ErrorsOfAGameAndRefusalsComeOutAsFromTheProgram) {
    // The load of a file that does not exist fails in the middle of the script. That is an error
    // of the game, code 1 with an entry in the JSON, and not a refusal of the command line, which
    // is code 2.
    WriteFile(Path("bad.txt"), "spin 7\nload " + Path("missing.rdat") + "\nspin 8\n");
    const Result program = Run({"--script", Path("bad.txt"), "--json", "--seed", "1"});
    const Result here = RunHere({"--script", Path("bad.txt"), "--json", "--seed", "1"});
    EXPECT_EQ(program.code, 1);
    EXPECT_EQ(here.code, 1);
    EXPECT_NE(here.out.find("\"errors\": [{\"where\": "), std::string::npos) << here.out;
    EXPECT_EQ(here.out, program.out);

    // 100,000,000 games of 2,147,483,647 spins are about 2.1e17 spins, asked for without --yes.
    const std::vector<std::string> tooMuch = {"--games", "100000000", "--spins", "2147483647"};
    const Result refused = RunHere(tooMuch);
    EXPECT_EQ(refused.code, 2);
    EXPECT_TRUE(refused.out.empty());
    // The program puts its name before the message and a newline after it; RunHere returns the
    // message alone.
    EXPECT_EQ("vostrel-sim: " + refused.err + "\n", Run(tooMuch).err);
}

TEST_F(Modes, AStopAskedBeforeTheGameEndsItAfterTheFirstEvent) {
    // The signal is already stored when the run starts, so where it stops does not depend on
    // timing.
    std::atomic<int> stop{SIGTERM};
    std::atomic<bool> gently{false};
    ModeContext ctx;
    ctx.stopSignal = &stop;
    ctx.stopGently = &gently;
    const Result r = RunHere({"--spins", "1000", "--seed", "4", "--trace", "csv"}, ctx);
    // A run ended by a signal reports 128 plus its number, as shells do: 143 for SIGTERM, which is
    // 15.
    EXPECT_EQ(r.code, 128 + SIGTERM);
    EXPECT_FALSE(gently.load()) << "the flag is down again once the game is over";
    const std::vector<std::string> lines = Lines(r.out);
    // The header and one record: a trace that ends whole.
    ASSERT_EQ(lines.size(), 2u) << r.out;
    EXPECT_EQ(r.out.back(), '\n');
    // The one record must be the one a run of a single spin writes from the same seed. at() throws
    // if that run gave no record, where [] would read past the end.
    EXPECT_EQ(lines[1], Lines(Run({"--spins", "1", "--seed", "4", "--trace", "csv"}).out).at(1));
}

} // namespace

TEST_F(Modes, PictureOptionsAreCheckedBeforeTheRun) {
    const std::string png = Path("picture.png");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The bounds are met closely: 1920x999 is one pixel below the 1000 that picture needs, and
    // 33,177,600 pixels are 7680 by 4320.
    const std::vector<Case> cases = {
        {{"--spins", "10", "--plot-size", "1920x1080"},
         "--plot-size shapes the picture; it needs --plot FILE"},
        {{"--spins", "10", "--plot", png, "--plot-size", "1920by1080"},
         "--plot-size: '1920by1080' is not a size WxH in pixels (such as 1920x1080), from 640x400 "
         "to 7680 on a side and 33,177,600 pixels"},
        {{"--spins", "10", "--plot", png, "--plot-panels", "results"},
         "--plot-panels chooses the panels of the picture of a Monte Carlo run (--games without "
         "--sweep, or --merge)"},
        {{"--games", "10", "--spins", "10", "--plot", png, "--plot-size", "1920x999"},
         "--plot-size: 1920x999 is too low for this picture; it needs 1000 pixels of height "
         "(fewer panels with --plot-panels need less)"},
        {{"--games", "10", "--spins", "10", "--plot", png, "--plot-panels", "results,nothing"},
         "--plot-panels: 'nothing' is not a panel (results, unlimited, bankroll, survival)"},
        {{"--games", "10", "--spins", "10", "--sweep", "repeats=1..3", "--sweep-figure", "ruined",
          "--plot", png},
         "--sweep-figure ruined needs a bankroll to be ruined of: give --bankroll B or --sweep "
         "bankroll=LIST"},
    };
    for (const Case& c : cases) {
        const Result r = RunHere(c.args);
        EXPECT_EQ(r.code, 2) << c.message;
        EXPECT_EQ(r.err, c.message);
        EXPECT_TRUE(r.out.empty()) << c.message;
        // All cases share this path, so a picture written in spite of a refusal shows up here and
        // in the cases after it.
        EXPECT_FALSE(std::filesystem::exists(png)) << c.message;
    }
}
