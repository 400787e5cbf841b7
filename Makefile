# make           builds the release engine (build/vorn)
# make run       builds it and starts it
# make test      builds everything and runs every test
# SANITIZE=1     builds with AddressSanitizer and UndefinedBehaviorSanitizer into
#                build-sanitize/ (every target above; the first error ends the run)
# SANITIZE=thread
#                builds with ThreadSanitizer into build-tsan/ (a data race
#                between the search threads ends the run)
# make native    builds build-native/vorn tuned for this machine's processor
# make profile-build
#                builds build-pgo/vorn with profile-guided optimisation trained
#                on "vorn bench" (NATIVE=1 also tunes it for this processor)
# make windows   cross-compiles build-windows/vorn.exe with mingw-w64
# make fuzz      feeds generated sessions to the sanitizer-built engine
#                (FUZZ_SECONDS, FUZZ_SEED)
# make soak      plays the release engine against itself (SOAK_GAMES, SOAK_SEED)
# JOBS=N         parallel build and test jobs (default 2)

SANITIZE ?= 0
JOBS ?= 2

FUZZ_SECONDS ?= 60
FUZZ_SEED ?= 1
SOAK_GAMES ?= 10
SOAK_SEED ?= 1

ifeq ($(SANITIZE),1)
BUILD_DIR := build-sanitize
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_SANITIZE=ON
else ifeq ($(SANITIZE),thread)
BUILD_DIR := build-tsan
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_TSAN=ON
else
BUILD_DIR := build
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=Release
endif

# Sanitizer run-time settings for every program started from here (tests and
# the engines they start): stop at the first report, with a stack trace, and
# let an allocation that cannot be served return nothing, as the C library
# does, so that the engine's own out-of-memory message is what the tests see.
export ASAN_OPTIONS ?= halt_on_error=1:abort_on_error=0:detect_leaks=1:allocator_may_return_null=1:exitcode=86
export UBSAN_OPTIONS ?= halt_on_error=1:print_stacktrace=1:exitcode=87
export TSAN_OPTIONS ?= halt_on_error=1:exitcode=88

NATIVE ?= 0
PGO_FLAGS := -DCMAKE_BUILD_TYPE=Release -DVORN_NATIVE=$(if $(filter 1,$(NATIVE)),ON,OFF)

.PHONY: all configure run test native profile-build windows fuzz soak clean

all: configure
	cmake --build $(BUILD_DIR) --target vorn -j $(JOBS)

configure:
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) > /dev/null

run: all
	./$(BUILD_DIR)/vorn

test: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)
	cd $(BUILD_DIR) && ctest --output-on-failure --no-tests=error -j $(JOBS)

native:
	cmake -S . -B build-native -DCMAKE_BUILD_TYPE=Release -DVORN_NATIVE=ON > /dev/null
	cmake --build build-native --target vorn -j $(JOBS)

# Two passes in one directory, so that the profile files of the first pass sit
# where the second pass looks for them.
profile-build:
	cmake -S . -B build-pgo $(PGO_FLAGS) -DVORN_PGO=generate > /dev/null
	cmake --build build-pgo --target vorn -j $(JOBS)
	find build-pgo -name '*.gcda' -delete
	./build-pgo/vorn bench > /dev/null
	cmake -S . -B build-pgo $(PGO_FLAGS) -DVORN_PGO=use > /dev/null
	cmake --build build-pgo --target vorn -j $(JOBS)
	./build-pgo/vorn bench 2>&1 | tail -1

windows:
	cmake -S . -B build-windows --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release > /dev/null
	cmake --build build-windows --target vorn -j $(JOBS)

# The fuzzer always drives the sanitizer build of the engine.
fuzz:
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_SANITIZE=ON > /dev/null
	cmake --build build-sanitize --target vorn fuzz -j $(JOBS)
	mkdir -p build-sanitize/fuzz-failures
	./build-sanitize/tools/fuzz build-sanitize/vorn --seed $(FUZZ_SEED) --seconds $(FUZZ_SECONDS) --out build-sanitize/fuzz-failures

soak: configure
	cmake --build $(BUILD_DIR) --target vorn soak -j $(JOBS)
	./$(BUILD_DIR)/tools/soak $(BUILD_DIR)/vorn --games $(SOAK_GAMES) --seed $(SOAK_SEED) --pgn $(BUILD_DIR)/soak.pgn

clean:
	rm -rf build build-sanitize build-tsan build-windows build-native build-pgo
