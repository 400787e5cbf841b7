// Piece activity: mobility, outposts, rook files, seventh rank, queen proximity.
#pragma once

// Builds mobility_value.
void mobility_init();
