// The "info" and "bestmove" lines of a search: principal-variation lines kept
// in order of score for MultiPV, the current move, the periodic speed line,
// the table fill and the best move.

#include "shell/report.h"

#include <cinttypes>
#include <cstring>

#include "base/io.h"
#include "board/attack.h"
#include "search/search.h"
#include "search/strength.h"
#include "search/tablebase.h"
#include "search/tt.h"
#include "shell/position.h"
#include "shell/wdl.h"

ReportLine report_lines[10];
static_assert(sizeof(report_lines) / sizeof(report_lines[0]) == MULTIPV_MAX, "one report row per line");

namespace {

// The last report of each line index, by index.
ReportLine line_rows[MULTIPV_MAX];

// The index of the line in the first row of the table as it stands, the line
// printed as "multipv 1": the best move comes from it.
int first_row_line = 0;

// The format of one row, by the bound of the line just recorded and by the
// form of the score; nullptr for a bound that is none of the three.
const char* pv_format(int flags, bool mate) {
    switch (flags) {
        case BOUND_EXACT:
            return mate ? "info multipv %d depth %d seldepth %d score mate %d%s time %.0f nodes %" PRId64
                          "%s pv %s"
                        : "info multipv %d depth %d seldepth %d score cp %d%s time %.0f nodes %" PRId64
                          "%s pv %s";
        case BOUND_LOWER:
            return mate ? "info multipv %d depth %d seldepth %d score mate %d lowerbound%s time %.0f nodes "
                          "%" PRId64 "%s pv %s"
                        : "info multipv %d depth %d seldepth %d score cp %d lowerbound%s time %.0f nodes "
                          "%" PRId64 "%s pv %s";
        case BOUND_UPPER:
            return mate ? "info multipv %d depth %d seldepth %d score mate %d upperbound%s time %.0f nodes "
                          "%" PRId64 "%s pv %s"
                        : "info multipv %d depth %d seldepth %d score cp %d upperbound%s time %.0f nodes "
                          "%" PRId64 "%s pv %s";
        default:
            return nullptr;
    }
}

void send_time_line() {
    send("info time %.0f nodes %" PRId64 " nps %.0f cpuload %.0f%s", search_info.time * 1000.0,
         static_cast<int64_t>(search_nodes()), search_info.speed, search_info.cpu * 1000.0,
         tb_hits_text());  // Syzygy: " tbhits N" with tables loaded
}

}  // namespace

int value_to_mate(int value) {
    if (value < -SCORE_MATE_BOUND) return -((value + SCORE_MATE) / 2);
    if (value > SCORE_MATE_BOUND) return (SCORE_MATE + 1 - value) / 2;
    return 0;
}

void send_pv() {
    search_update_current();

    const int index = search_info.multipv;
    if (index < 0 || index >= MULTIPV_MAX) return;
    const BestLine* best = &search_best[index];

    ReportLine* row = &line_rows[index];
    row->line = index;
    row->mate = value_to_mate(best->value);
    row->depth = best->depth;
    row->seldepth = search_info.seldepth;
    row->value = tb_root_report_value(&position_board, best->value);  // Syzygy: the tables' result
    row->time = search_info.time * 1000.0;
    row->nodes = search_nodes();
    line_to_string(best->pv, row->text, LINE_TEXT_SIZE);

    // The printed table: the lines searched so far at this depth in order of
    // decreasing score (equal scores keep the line order), then the lines not
    // yet searched again as the previous iteration left them. Each line has
    // one row, however often it is reported within a root search.
    const int last = search_limits.multipv_last < MULTIPV_MAX ? search_limits.multipv_last : MULTIPV_MAX - 1;
    for (int j = 0; j <= index; j++) {
        int k = j;
        while (k > 0 && report_lines[k - 1].value < line_rows[j].value) {
            report_lines[k] = report_lines[k - 1];
            k--;
        }
        report_lines[k] = line_rows[j];
    }
    for (int j = index + 1; j <= last; j++) report_lines[j] = line_rows[j];
    first_row_line = report_lines[0].line;

    if (best->depth > 1 || (best->depth == 1 && index == last)) {
        const int material = wdl_material(&position_board);
        for (int r = 0; r <= last; r++) {
            const ReportLine* line = &report_lines[r];
            const char* format = pv_format(best->flags, line->mate != 0);
            if (format == nullptr) continue;
            char wdl[32];
            send(format, r + 1, line->depth, line->seldepth, line->mate != 0 ? line->mate : line->value,
                 wdl_text(line->value, material, wdl, sizeof wdl), line->time,
                 static_cast<int64_t>(line->nodes), tb_hits_text(), line->text);
        }
    }
}

void send_no_move() {
    // Mated, or stalemate: the result is known, no model is asked.
    const bool mated = board_in_check(&position_board);
    const char* wdl = !report_show_wdl ? "" : mated ? " wdl 0 0 1000" : " wdl 0 1000 0";
    send(mated ? "info depth 0 score mate 0%s" : "info depth 0 score cp 0%s", wdl);
}

void send_currmove() {
    search_update_current();
    if (search_info.time < 1.0) return;
    char text[8];
    move_to_string(search_root.move, text, sizeof text);
    send("info currmove %s currmovenumber %d", text, search_root.move_pos + 1);
}

void send_info() {
    search_update_current();
    if (search_info.time < search_info.last_info_time + 1.0) return;
    search_info.last_info_time = search_info.time;
    send_time_line();
    send_hashfull();
}

void send_hashfull() {
    // A table without memory (never the case once a search can run) reads as empty.
    double fill = 0.0;
    if (trans_table.entry_count > 0)
        fill = static_cast<double>(tt_filled()) / static_cast<double>(trans_table.entry_count) * 1000.0;
    send("info hashfull %.0f", fill);
}

void report_clear() { first_row_line = 0; }

void send_best_move() {
    send_time_line();
    send_hashfull();

    // The best move and the ponder move are those of the line reported first;
    // with one line, or before any report of this search, that is line 0.
    const BestLine* line = &search_best[0];
    if (first_row_line > 0 && first_row_line < MULTIPV_MAX && search_best[first_row_line].move != NO_MOVE)
        line = &search_best[first_row_line];
    // At a limited strength the move chosen among the lines is played.
    if (strength_choice.move != NO_MOVE) line = &strength_choice;
    const Move best = line->move;
    if (best == NO_MOVE) {
        // No legal move at the root: the protocol's null move.
        send("bestmove 0000");
        return;
    }
    char best_text[8];
    move_to_string(best, best_text, sizeof best_text);
    if (line->pv[0] == best && move_is_ok(line->pv[1])) {
        char ponder_text[8];
        move_to_string(line->pv[1], ponder_text, sizeof ponder_text);
        send("bestmove %s ponder %s", best_text, ponder_text);
    } else {
        send("bestmove %s", best_text);
    }
}
