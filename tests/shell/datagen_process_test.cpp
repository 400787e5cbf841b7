// "vorn datagen" run as a program: the records it appends decode to legal
// positions that the filters let through, with one result per game, and the
// file and argument errors end it with status 1.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "board/attack.h"
#include "board/board.h"
#include "common/fixtures.h"
#include "shell/datagen.h"
#include "support/board_text.h"
#include "support/engine_process.h"

namespace {

struct Decoded {
    std::string fen;
    int score;
    int result;
    int side;
    uint32_t game;
};

// The record read back as the trainer reads it: a FEN without castling or
// en-passant fields.
Decoded decode(const uint8_t* r) {
    uint64_t occupied = 0;
    for (int i = 0; i < 8; i++) occupied |= uint64_t(r[i]) << (8 * i);
    char squares[64];
    int n = 0;
    for (int s = 0; s < 64; s++) {
        squares[s] = '.';
        if (!((occupied >> s) & 1)) continue;
        int code = n % 2 == 0 ? r[8 + n / 2] & 15 : r[8 + n / 2] >> 4;
        squares[s] = (code >= 8 ? "pnbrqk" : "PNBRQK")[code & 7];
        n++;
    }
    std::string fen = placement_of(squares);
    Decoded d;
    d.side = r[27];
    fen += d.side == 0 ? " w - - 0 1" : " b - - 0 1";
    d.fen = fen;
    d.score = static_cast<int16_t>(r[24] | r[25] << 8);
    d.result = r[26];
    d.game = uint32_t(r[28]) | uint32_t(r[29]) << 8 | uint32_t(r[30]) << 16 | uint32_t(r[31]) << 24;
    return d;
}

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string temp_path(const char* name) { return std::string(testing::TempDir()) + "vorn_datagen_" + name; }

int run_datagen(const std::vector<std::string>& extra, std::string* err) {
    std::vector<std::string> args = {"datagen"};
    args.insert(args.end(), extra.begin(), extra.end());
    int status = -1;
    engine_run("", args, &status, err, 600000);
    return status;
}

}  // namespace

// Two workers from random starts, then a second run appending to the same
// file: every record is a legal position with its recorded side to move,
// not in check, with a score in range, and every game has one result and
// numbers that the second run does not reuse.
TEST(DatagenProcess, RecordsDecodeToQuietLegalPositionsWithOneResultPerGame) {
    test_engine_init();
    const std::string path = temp_path("records.bin");
    std::remove(path.c_str());
    std::string err;
    ASSERT_EQ(
        run_datagen({"--threads", "2", "--positions", "300", "--nodes", "800", "--seed", "7", "--out", path},
                    &err),
        0)
        << err;
    EXPECT_NE(err.find("300 positions"), std::string::npos) << err;
    ASSERT_EQ(read_file(path).size(), 300u * DATAGEN_RECORD_BYTES);
    uint32_t first_run_last = 0;
    for (size_t at = 0; at < 300u * DATAGEN_RECORD_BYTES; at += DATAGEN_RECORD_BYTES)
        first_run_last = std::max(first_run_last, decode(read_file(path).data() + at).game);

    ASSERT_EQ(
        run_datagen({"--threads", "1", "--positions", "200", "--nodes", "800", "--seed", "8", "--out", path},
                    &err),
        0)
        << err;
    const std::vector<uint8_t> data = read_file(path);
    ASSERT_EQ(data.size(), 500u * DATAGEN_RECORD_BYTES);

    std::map<uint32_t, int> result_of_game;
    for (size_t i = 0; i < 500; i++) {
        const Decoded d = decode(data.data() + i * DATAGEN_RECORD_BYTES);
        Board board;
        char message[128];
        ASSERT_TRUE(board_read_fen(&board, d.fen.c_str(), message, sizeof message))
            << d.fen << ": " << message;
        EXPECT_EQ(board.side_to_move, d.side) << d.fen;
        EXPECT_FALSE(board_in_check(&board)) << d.fen;
        EXPECT_LE(d.score, DATAGEN_SCORE_LIMIT);
        EXPECT_GE(d.score, -DATAGEN_SCORE_LIMIT);
        ASSERT_LE(d.result, 2) << d.fen;
        auto known = result_of_game.find(d.game);
        if (known == result_of_game.end())
            result_of_game[d.game] = d.result;
        else
            EXPECT_EQ(known->second, d.result) << "game " << d.game;
        if (i >= 300) {
            EXPECT_GT(d.game, first_run_last) << "the second run numbers its games on";
        }
    }
    EXPECT_GE(result_of_game.size(), 3u);
    std::remove(path.c_str());
}

// The packing of a known position: the men in square order, two per byte,
// the score clamped, mate scores at the limit.
TEST(DatagenProcess, PackWritesTheSharedLayout) {
    test_engine_init();
    const Board board = board_of("4k3/8/8/8/8/8/4P3/4K2R b K - 0 1");
    const struct {
        int score;
        int stored;
    } cases[] = {{57, 57},
                 {-32100, -DATAGEN_SCORE_LIMIT},
                 {SCORE_MATE - 3, DATAGEN_SCORE_LIMIT},
                 {-SCORE_MATE + 8, -DATAGEN_SCORE_LIMIT}};
    for (const auto& c : cases) {
        uint8_t r[DATAGEN_RECORD_BYTES];
        datagen_pack(&board, c.score, RESULT_WHITE_WINS, 0x01020304u, r);
        // e1 = 4, h1 = 7, e2 = 12, e8 = 60.
        const uint64_t occupied =
            (uint64_t(1) << 4) | (uint64_t(1) << 7) | (uint64_t(1) << 12) | (uint64_t(1) << 60);
        for (int i = 0; i < 8; i++) EXPECT_EQ(r[i], static_cast<uint8_t>(occupied >> (8 * i)));
        EXPECT_EQ(r[8], 5 | 3 << 4);   // white king, white rook
        EXPECT_EQ(r[9], 0 | 13 << 4);  // white pawn, black king
        for (int i = 10; i < 24; i++) EXPECT_EQ(r[i], 0);
        EXPECT_EQ(static_cast<int16_t>(r[24] | r[25] << 8), c.stored);
        EXPECT_EQ(r[26], RESULT_WHITE_WINS);
        EXPECT_EQ(r[27], 1);
        EXPECT_EQ(r[28], 4);
        EXPECT_EQ(r[31], 1);
    }
}

// A run cut off in the middle of a record left a partial tail: it is
// dropped, so that the new records are aligned.
TEST(DatagenProcess, PartialTailIsDropped) {
    const std::string path = temp_path("tail.bin");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << std::string(2 * DATAGEN_RECORD_BYTES + 5, '\0');
    }
    std::string err;
    ASSERT_EQ(run_datagen({"--threads", "1", "--positions", "20", "--nodes", "500", "--out", path}, &err), 0)
        << err;
    EXPECT_EQ(read_file(path).size(), 22u * DATAGEN_RECORD_BYTES);
    EXPECT_NE(err.find("partial record"), std::string::npos) << err;
    std::remove(path.c_str());
}

TEST(DatagenProcess, BadArgumentsAndFilesEndWithStatusOne) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--out", "/nonexistent-directory/data.bin", "--positions", "10"}, "cannot write"},
        {{"--openings", "/nonexistent-directory/openings.epd"}, "cannot read the openings"},
        {{"--threads", "0"}, "bad value for --threads"},
        {{"--positions", "-5"}, "bad value for --positions"},
        {{"--nodes", "12x"}, "bad value for --nodes"},
        {{"--positions"}, "needs a value"},
        {{"--colour", "white"}, "unknown argument"},
        {{"--nnue", "/nonexistent-directory/net.nnue"}, "refused (cannot open"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_EQ(run_datagen(c.args, &err), 1) << c.message;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

// One worker with a seed plays the same games again; with another
// evaluation (a network of the test data, or the built-in one, which without
// --nnue is not used whatever "Use NNUE" says by default) it plays other games.
TEST(DatagenProcess, SameSeedSameRecordsAndTheNetworkPlaysOtherwise) {
    std::vector<std::vector<uint8_t>> runs;
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{}, std::vector<std::string>{},
          std::vector<std::string>{"--nnue", VORN_TEST_NNUE_DIR "/fixture1.nnue"},
          std::vector<std::string>{"--nnue", "built-in"}}) {
        const std::string path = temp_path("seeded.bin");
        std::remove(path.c_str());
        std::vector<std::string> args = {"--threads", "1",      "--positions", "60",    "--nodes",
                                         "600",       "--seed", "3",           "--out", path};
        args.insert(args.end(), extra.begin(), extra.end());
        std::string err;
        ASSERT_EQ(run_datagen(args, &err), 0) << err;
        runs.push_back(read_file(path));
        std::remove(path.c_str());
    }
    EXPECT_EQ(runs[0].size(), 60u * DATAGEN_RECORD_BYTES);
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_NE(runs[0], runs[2]);
    EXPECT_NE(runs[0], runs[3]);
    EXPECT_NE(runs[2], runs[3]);
}
