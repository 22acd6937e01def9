// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "CountRows.h"
#include "Engine.h"
#include "ErrorOf.h"
#include "Errors.h"
#include "MemoryFileSystem.h"
#include "StatisticsFile.h"

using namespace vostrel;

namespace {
using Bytes = std::vector<std::uint8_t>;

// Builds one block of the file by hand: the text length as four bytes, low byte first, then the
// length once more in a single byte, then the text. Bytes 1 to 3 stay zero because the vector
// starts zeroed, so the text must be shorter than 256 bytes. An empty text gives five zero bytes.
Bytes Block(const std::string& text) {
    Bytes b(5 + text.size());
    b[0] = b[4] = static_cast<std::uint8_t>(text.size());
    std::copy(text.begin(), text.end(), b.begin() + 5);
    return b;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// Each count of zero takes three bytes, the digit and CR LF, so Zeros(6) is 18 bytes long.
std::string Zeros(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += "0\r\n";
    }
    return s;
}

// Rows with a recognisable count in every cell.
CountRows Marked() {
    CountRows rows;
    for (int c = 0; c < CountRows::kCells; ++c) {
        // Cell c is counted c + 1 times, so even cell 0 differs from a fresh row and an untouched
        // row can be told from one loaded with zeros.
        for (int i = 0; i < c + 1; ++i) {
            rows.AddOne(c);
        }
    }
    return rows;
}

// Fails the k-th call of one kind: a short read or write at a byte position, or an error code.
class FaultyFs : public MemoryFileSystem {
  public:
    // The budget runs across calls, and -1 means no limit. With 7, a read of 5 bytes is served in
    // full and leaves 2, so a following read of 18 delivers only 2.
    long readLimit = -1;  // bytes that reads may still deliver before coming up short
    long writeLimit = -1; // bytes that writes may still store
    // Zero lets the call through to the base class; another value is the error code that the call
    // returns.
    int failOpen = 0, failCreate = 0, failClose = 0, failReplace = 0, failSync = 0;
    // Handles opened minus handles closed. A test expects 0 at the end: a positive value is a
    // leaked handle, a negative one a surplus Close.
    int opened = 0;

    int OpenRead(const std::string& p, int& h) override {
        if (failOpen) {
            return failOpen;
        }
        int e = MemoryFileSystem::OpenRead(p, h);
        opened += e == 0;
        return e;
    }
    int Read(int h, void* b, std::size_t n, std::size_t& got) override {
        if (readLimit >= 0 && static_cast<long>(n) > readLimit) {
            n = static_cast<std::size_t>(readLimit);
        }
        int e = MemoryFileSystem::Read(h, b, n, got);
        if (readLimit >= 0) {
            // Only the bytes really delivered are charged. As n was capped first, the budget stops
            // at 0 and doesn't slip to -1, which would lift the limit.
            readLimit -= static_cast<long>(got);
        }
        return e;
    }
    int CreateTemp(const std::string& t, int& h, std::string& tmp) override {
        // Returns before the base class is reached, so a failed create leaves neither a temporary
        // file nor an open handle.
        if (failCreate) {
            return failCreate;
        }
        int e = MemoryFileSystem::CreateTemp(t, h, tmp);
        opened += e == 0;
        return e;
    }
    int Write(int h, const void* b, std::size_t n, std::size_t& w) override {
        if (writeLimit >= 0 && static_cast<long>(n) > writeLimit) {
            n = static_cast<std::size_t>(writeLimit);
        }
        int e = MemoryFileSystem::Write(h, b, n, w);
        if (writeLimit >= 0) {
            writeLimit -= static_cast<long>(w);
        }
        return e;
    }
    int Sync(int h) override { return failSync ? failSync : MemoryFileSystem::Sync(h); }
    int Close(int h) override {
        // Counted, and closed in the base class, even when an error is reported: a failing close
        // still gives up its handle, so callers must not close it again.
        --opened;
        MemoryFileSystem::Close(h);
        return failClose;
    }
    int Replace(const std::string& a, const std::string& b) override {
        return failReplace ? failReplace : MemoryFileSystem::Replace(a, b);
    }
    // Files other than the given ones (temporary files left behind).
    int Strays(const std::string& keep) const {
        int n = 0;
        // Only these three names are looked for. Passing "f" as the name to keep excludes none of
        // them.
        for (const char* p : {"f.tmp1", "f.tmp2", "f.tmp3"}) {
            n += Exists(p) && keep != p;
        }
        return n;
    }
};

using test::ErrorOf;
} // namespace

TEST(StatisticsFile, FreshCountsGiveTheWorked144Bytes) {
    const Bytes bytes = EncodeStatistics(CountRows{});
    // Three blocks with 5 bytes of lengths each, and texts of 18, 57 and 54 bytes: 15 + 129 = 144.
    ASSERT_EQ(bytes.size(), 144u);
    EXPECT_EQ(bytes, Concat({Block(Zeros(6)), Block(Zeros(19)), Block(Zeros(18))}));
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 5), (Bytes{0x12, 0, 0, 0, 0x12}));
}

TEST(StatisticsFile, ChanceBlockOfTheWorkedExample) {
    CountRows rows;
    // "9" takes 3 bytes with its line end and the five two-digit counts take 4 each, so the length
    // is 23, or 0x17, and the whole block is 28 bytes.
    rows.SetRowText(CountGrid::Chances, "12\r\n9\r\n10\r\n11\r\n10\r\n11\r\n");
    const Bytes bytes = EncodeStatistics(rows);
    const Bytes expected = {0x17, 0x00, 0x00, 0x00, 0x17, 0x31, 0x32, 0x0D, 0x0A, 0x39,
                            0x0D, 0x0A, 0x31, 0x30, 0x0D, 0x0A, 0x31, 0x31, 0x0D, 0x0A,
                            0x31, 0x30, 0x0D, 0x0A, 0x31, 0x31, 0x0D, 0x0A};
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 28), expected);
}

TEST(StatisticsFile, SaveThenLoadRoundTrips) {
    MemoryFileSystem fs;
    const CountRows marked = Marked();
    SaveStatistics(fs, "f", marked);
    CountRows loaded;
    LoadStatistics(fs, "f", loaded);
    EXPECT_EQ(loaded, marked);
    // Loading the fresh file sets every count to "0".
    SaveStatistics(fs, "f", CountRows{});
    // The marked counts are still in the rows here, so equality also shows that loading replaces
    // counts instead of adding to them.
    LoadStatistics(fs, "f", loaded);
    EXPECT_EQ(loaded, CountRows{});
}

TEST(StatisticsFile, LoadCasesOfOddFiles) {
    const Bytes fresh = EncodeStatistics(CountRows{});
    const struct {
        const char* name;
        // In the last case L is 4 but the length byte is 2: all four bytes are passed over, only
        // "7" and LF are used, and the next block starts after the two x bytes. The missing lines
        // become empty counts.
        Bytes file;
        std::string error;
        // "MARK" stands for a row that keeps its text from before the load. Loading isn't all or
        // nothing: blocks ahead of the bad one stay in the rows, so cutting the last byte still
        // replaces the first two.
        std::string chances, low, high; // row texts afterwards
    } cases[] = {
        {"cut one byte short", Bytes(fresh.begin(), fresh.end() - 1), "Read beyond end of file",
         Zeros(6), Zeros(19), "MARK"},
        {"empty file", {}, "Read beyond end of file", "MARK", "MARK", "MARK"},
        {"L of 0 empties the row", Concat({Block(""), Block(Zeros(19)), Block(Zeros(18))}), "",
         std::string(6 * 2, ' ').replace(0, 12, "\r\n\r\n\r\n\r\n\r\n\r\n"), Zeros(19), Zeros(18)},
        {"LF alone", Concat({Block("1\n2\n3\n4\n5\n6\n"), Block(Zeros(19)), Block(Zeros(18))}), "",
         "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n", Zeros(19), Zeros(18)},
        {"trailing bytes ignored", Concat({fresh, Bytes{1, 2, 3, 4, 5}}), "", Zeros(6), Zeros(19),
         Zeros(18)},
        {"L above 255", Concat({Block(Zeros(6)), Bytes{0x00, 0x01, 0, 0, 0}}),
         "Damaged statistics file", Zeros(6), "MARK", "MARK"},
        {"huge L", Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x10}, "Damaged statistics file", "MARK", "MARK",
         "MARK"},
        {"length byte above L", Bytes{2, 0, 0, 0, 3, '1', '\r'}, "Damaged statistics file", "MARK",
         "MARK", "MARK"},
        {"length byte below L takes fewer bytes",
         Concat({Bytes{4, 0, 0, 0, 2, '7', '\n', 'x', 'x'}, Block(Zeros(19)), Block(Zeros(18))}),
         "", "7\r\n\r\n\r\n\r\n\r\n\r\n", Zeros(19), Zeros(18)},
    };
    const CountRows marked = Marked();
    for (const auto& c : cases) {
        MemoryFileSystem fs;
        fs.File("f") = c.file;
        // Each case starts from marked rows, so nothing carries over from the case before.
        CountRows rows = marked;
        EXPECT_EQ(ErrorOf([&] { LoadStatistics(fs, "f", rows); }), c.error) << c.name;
        auto expect = [&](CountGrid g, const std::string& text) {
            EXPECT_EQ(rows.RowText(g), text == "MARK" ? marked.RowText(g) : text) << c.name;
        };
        expect(CountGrid::Chances, c.chances);
        expect(CountGrid::LowNumbers, c.low);
        expect(CountGrid::HighNumbers, c.high);
    }
}

TEST(StatisticsFile, ShortReadAtEveryByteLoadsOnlyWholeBlocks) {
    MemoryFileSystem src;
    const CountRows marked = Marked();
    SaveStatistics(src, "f", marked);
    const Bytes file = src.File("f");
    // Offsets just past each block, found by adding 5 to each text length. The low length byte is
    // enough, as a valid block has fewer than 256 bytes of text. For fresh counts they would be
    // 23, 85 and 144.
    const std::size_t ends[3] = {file[0] + 5u, file[0] + 5u + file[file[0] + 5u] + 5u, file.size()};
    for (std::size_t limit = 0; limit < file.size(); ++limit) {
        FaultyFs fs;
        fs.File("f") = file;
        fs.readLimit = static_cast<long>(limit);
        CountRows rows;
        EXPECT_EQ(ErrorOf([&] { LoadStatistics(fs, "f", rows); }), "Read beyond end of file")
            << limit;
        const CountGrid grids[3] = {CountGrid::Chances, CountGrid::LowNumbers,
                                    CountGrid::HighNumbers};
        for (int g = 0; g < 3; ++g) {
            // A block counts from the moment its last byte arrives, even though the load then
            // fails on the next one. The limit stays below the file size, so the third grid must
            // keep its fresh text throughout.
            const bool loaded = limit >= ends[g];
            EXPECT_EQ(rows.RowText(grids[g]),
                      loaded ? marked.RowText(grids[g]) : CountRows{}.RowText(grids[g]))
                << limit << " grid " << g;
        }
        // The error path has to close the file too, wherever the read stopped.
        EXPECT_EQ(fs.opened, 0) << "file left open at " << limit;
    }
}

TEST(StatisticsFile, FailedSavesLeaveTheOldFileAndNoTemporary) {
    // Three bytes that no encoding could equal, so even a partly overwritten target would be
    // noticed.
    const Bytes old = {9, 9, 9};
    const auto bytes = EncodeStatistics(Marked()).size();
    struct Case {
        std::string name;
        std::function<void(FaultyFs&)> arm;
        std::string error;
    };
    std::vector<Case> cases;
    // Stops one short of the full size, so each of these saves lacks at least one byte, whichever
    // block the cut falls in.
    for (std::size_t at = 0; at < bytes; ++at) {
        cases.push_back({"short write at " + std::to_string(at),
                         [at](FaultyFs& fs) { fs.writeLimit = static_cast<long>(at); },
                         "Disk full"});
    }
    cases.push_back(
        {"create fails", [](FaultyFs& fs) { fs.failCreate = 5; }, "File access denied"});
    // Code 101 gives the same message as a short write, while 28 below has no text of its own and
    // is shown as a number.
    cases.push_back({"sync fails", [](FaultyFs& fs) { fs.failSync = 101; }, "Disk full"});
    cases.push_back({"close fails", [](FaultyFs& fs) { fs.failClose = 28; }, "I/O error 28"});
    cases.push_back(
        {"replace fails", [](FaultyFs& fs) { fs.failReplace = 5; }, "File access denied"});
    for (const auto& c : cases) {
        FaultyFs fs;
        fs.File("f") = old;
        c.arm(fs);
        EXPECT_EQ(ErrorOf([&] { SaveStatistics(fs, "f", Marked()); }), c.error) << c.name;
        EXPECT_EQ(fs.File("f"), old) << c.name;
        // The temporary file must be removed after a failure at any stage, including a failed
        // close or replace, when it is already complete.
        EXPECT_EQ(fs.Strays("f"), 0) << c.name;
        EXPECT_EQ(fs.opened, 0) << c.name;
    }
}

TEST(StatisticsFile, LoadErrorsFromOpeningAndClosing) {
    FaultyFs fs;
    CountRows rows;
    EXPECT_EQ(ErrorOf([&] { LoadStatistics(fs, "missing", rows); }), "File not found");
    // The file itself is valid, so the errors in the loop can come only from the injected open
    // code.
    fs.File("f") = EncodeStatistics(Marked());
    for (const auto& [code, text] :
         std::vector<std::pair<int, std::string>>{{2, "File not found"},
                                                  {4, "Too many open files"},
                                                  {5, "File access denied"},
                                                  {13, "I/O error 13"}}) {
        fs.failOpen = code;
        EXPECT_EQ(ErrorOf([&] { LoadStatistics(fs, "f", rows); }), text);
        EXPECT_EQ(rows, CountRows{}) << "nothing loads when the open fails";
    }
    fs.failOpen = 0;
    fs.File("f") = EncodeStatistics(Marked());
    // An error on close is reported although the data is complete, and the rows aren't rolled
    // back. A caller can't take an error to mean that its counts are unchanged.
    fs.failClose = 5;
    EXPECT_EQ(ErrorOf([&] { LoadStatistics(fs, "f", rows); }), "File access denied");
    EXPECT_EQ(rows, Marked()); // every block was read before the close
}
