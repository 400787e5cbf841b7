// King safety: pawn shelter, pawn storms and attackers near the king.
#pragma once

// Builds king_attack_weight.
void king_attack_init();
