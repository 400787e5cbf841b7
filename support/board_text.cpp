/*
 * Converts squares, moves and boards to coordinate or FEN text, and finds moves by that text. The
 * writers build on each other, from a square to a move to a whole position. Looking a move up does
 * not parse its text: each candidate is written out with move_text and compared, so find_legal and
 * play_text accept just the spelling move_text produces.
 */
#include "support/board_text.h"

#include "board/makemove.h"
#include "board/tables.h"

Square square_of(const char* name) {
    // The tests run left to right, so an empty string fails on name[0] and name[1] is not read
    // past its end.
    if (name == nullptr || name[0] < 'a' || name[0] > 'h' || name[1] < '1' || name[1] > '8') return NO_SQUARE;
    // Playing rows and files start at 4 on the board: "e4" gives row 3 + 4 = 7 and file 4 + 4 = 8.
    return square_make(name[1] - '1' + 4, name[0] - 'a' + 4);
}

std::string square_text(Square square) {
    std::string text;
    text += static_cast<char>('a' + square_file(square) - 4);
    text += static_cast<char>('1' + square_row(square) - 4);
    return text;
}

std::string move_text(Move move) {
    if (move == NO_MOVE) return "0000";
    if (move == NULL_MOVE) return "null";
    std::string text = square_text(move_from(move)) + square_text(move_to(move));
    if (move_is_promotion(move)) text += "nbrq"[move_promotion_kind(move)];
    return text;
}

std::vector<std::string> move_texts(const MoveList& list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.size; i++) texts.push_back(move_text(list.move[i]));
    return texts;
}

std::string placement_of(const char squares[64]) {
    std::string placement;
    // FEN begins with the eighth rank, while the array begins at a1, so the rows run downwards.
    for (int row = 7; row >= 0; row--) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            char c = squares[row * 8 + file];
            if (c == '.') {
                empty++;
                continue;
            }
            // A run of empty squares is written when a piece or the row's end stops it: "..P....."
            // becomes "2P5".
            if (empty > 0) placement += static_cast<char>('0' + empty);
            empty = 0;
            placement += c;
        }
        if (empty > 0) placement += static_cast<char>('0' + empty);
        if (row > 0) placement += '/';
    }
    return placement;
}

std::string fen_of(const Board& board) {
    char squares[64];
    for (int row = 0; row < 8; row++) {
        for (int file = 0; file < 8; file++) {
            Piece piece = board.squares[square_make(row + 4, file + 4)];
            squares[row * 8 + file] = piece == EMPTY ? '.' : piece_letters[piece_index[piece]];
        }
    }
    std::string fen = placement_of(squares);
    fen += board.side_to_move == WHITE ? " w " : " b ";
    std::string castling;
    if (board.castling & CASTLE_WHITE_SHORT) castling += 'K';
    if (board.castling & CASTLE_WHITE_LONG) castling += 'Q';
    if (board.castling & CASTLE_BLACK_SHORT) castling += 'k';
    if (board.castling & CASTLE_BLACK_LONG) castling += 'q';
    fen += castling.empty() ? "-" : castling;
    fen += ' ';
    fen += board.en_passant == NO_SQUARE ? "-" : square_text(board.en_passant);
    fen += " " + std::to_string(board.halfmove_clock) + " 1";
    return fen;
}

Move find_in_list(const MoveList& list, const std::string& text) {
    for (int i = 0; i < list.size; i++)
        if (move_text(list.move[i]) == text) return list.move[i];
    return NO_MOVE;
}

Move find_legal(const Board& board, const std::string& text) {
    MoveList list;
    movegen_legal(&board, &list);
    return find_in_list(list, text);
}

bool play_text(Board* board, const std::string& text) {
    Move move = find_legal(*board, text);
    if (move == NO_MOVE) return false;
    // The undo record is dropped on return, so a caller who needs the old position must copy the
    // board first.
    UndoRecord undo;
    board_make_move(board, &undo, move);
    return true;
}
