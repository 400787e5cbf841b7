#!/usr/bin/env bash
# Makes the evaluation network from nothing: builds the engine, generates
# self-play data with "vorn datagen", trains the network, writes the
# quantised network file (checked against the float model on validation
# positions) and lets the engine load it and search with it.
#
#   tools/nnue/make_net.sh            (from the top of the source tree)
#
# Settings (environment):
#   WORK       directory of the data, checkpoints and network (build/nnue)
#   POSITIONS  records to train on (8000000); datagen tops the file up to it
#   THREADS    datagen workers (all cores); TRAIN_THREADS torch threads (2)
#   NODES      nodes per datagen move (5000); SEED (1)
#   OPENINGS   EPD of start positions (tools/strength/balanced-8ply.epd
#              when it exists, else random plies from the start position)
#   SYZYGY     tablebase directory for datagen adjudication (none)
#   HIDDEN (256), ACTIVATION (1), EPOCHS (10), LAMBDA (0.8), BATCH (4096)
#   JOBS       build jobs (2)
#
# Every step resumes: datagen appends to WORK/data.bin until it holds
# POSITIONS records (a new seed for each top-up, so no game is played twice),
# training continues from WORK/train/last.pt up to EPOCHS, and the first
# POSITIONS records are what is trained on however far the file grows.
set -euo pipefail
cd "$(dirname "$0")/../.."

WORK=${WORK:-build/nnue}
POSITIONS=${POSITIONS:-8000000}
THREADS=${THREADS:-$(nproc)}
TRAIN_THREADS=${TRAIN_THREADS:-2}
NODES=${NODES:-5000}
SEED=${SEED:-1}
if [ -z "${OPENINGS+set}" ]; then
  OPENINGS=tools/strength/balanced-8ply.epd
  [ -f "$OPENINGS" ] || OPENINGS=
fi
SYZYGY=${SYZYGY:-}
HIDDEN=${HIDDEN:-256}
ACTIVATION=${ACTIVATION:-1}
EPOCHS=${EPOCHS:-10}
LAMBDA=${LAMBDA:-0.8}
BATCH=${BATCH:-4096}
JOBS=${JOBS:-2}
PYTHON=/usr/bin/python3
DATA=$WORK/data.bin
NET=$WORK/vorn.nnue
mkdir -p "$WORK"

step() { echo "=== $* ($(date -u +%H:%M:%S))"; }

step "build"
make JOBS="$JOBS" > /dev/null

step "datagen"
have=$(( $( [ -f "$DATA" ] && stat -c %s "$DATA" || echo 0) / 32 ))
if [ "$have" -lt "$POSITIONS" ]; then
  args=(--threads "$THREADS" --positions $((POSITIONS - have)) --nodes "$NODES"
        --out "$DATA" --seed $((SEED + have)))
  [ -n "$OPENINGS" ] && args+=(--openings "$OPENINGS")
  [ -n "$SYZYGY" ] && args+=(--syzygy "$SYZYGY")
  ./build/vorn datagen "${args[@]}" ||
    { echo "make_net.sh: vorn datagen failed" >&2; exit 1; }
else
  echo "$DATA already holds $have records"
fi

step "training and quantisation"
resume=()
[ -f "$WORK/train/last.pt" ] && resume=(--resume)
"$PYTHON" tools/nnue/train.py --data "$DATA:$POSITIONS" --out-dir "$WORK/train" \
  --hidden "$HIDDEN" --activation "$ACTIVATION" --epochs "$EPOCHS" --lambda "$LAMBDA" \
  --batch "$BATCH" --threads "$TRAIN_THREADS" "${resume[@]}" --net "$NET"

step "smoke test"
tools/nnue/smoke_test.sh ./build/vorn "$NET"
step "done: $NET"
