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
# make install   builds the engine and installs it with its manual page under
#                PREFIX (default /usr/local): bin/vorn, share/man/man6/vorn.6;
#                DESTDIR is put in front of both for staged installs
# make uninstall removes what make install installed
# make format    formats every C++ file of src/, tests/, support/ and tools/ in
#                place with the repository's .clang-format
# make format-check
#                lists the files that "make format" would change and fails
#                when there is one
# make bench-check
#                builds the release engine and compares the node count of
#                "vorn bench" with the signature in tests/bench.signature
# JOBS=N         parallel build and test jobs (default 2)

SANITIZE ?= 0
JOBS ?= 2

FUZZ_SECONDS ?= 60
FUZZ_SEED ?= 1
SOAK_GAMES ?= 10
SOAK_SEED ?= 1

PREFIX ?= /usr/local
BINDIR := $(DESTDIR)$(PREFIX)/bin
MAN6DIR := $(DESTDIR)$(PREFIX)/share/man/man6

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

CLANG_FORMAT ?= clang-format
FORMAT_DIRS := src tests support tools
BENCH_SIGNATURE := tests/bench.signature

.PHONY: all configure run test native profile-build windows fuzz soak format format-check bench-check clean install uninstall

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

install: all
	install -d "$(BINDIR)" "$(MAN6DIR)"
	install -m 755 $(BUILD_DIR)/vorn "$(BINDIR)/vorn"
	install -m 644 doc/vorn.6 "$(MAN6DIR)/vorn.6"

uninstall:
	rm -f "$(BINDIR)/vorn" "$(MAN6DIR)/vorn.6"

format:
	find $(FORMAT_DIRS) -name '*.cpp' -o -name '*.h' | sort | xargs $(CLANG_FORMAT) -i

format-check:
	find $(FORMAT_DIRS) -name '*.cpp' -o -name '*.h' | sort | xargs $(CLANG_FORMAT) --dry-run -Werror

# Always the release engine in build/, whatever SANITIZE says: the signature is
# the release build's, and the check should take seconds.
bench-check:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
	cmake --build build --target vorn -j $(JOBS)
	@expected=$$(grep -v '^#' $(BENCH_SIGNATURE) | grep -o '[0-9][0-9]*' | head -n 1); \
	./build/vorn bench > build/bench.out 2>&1; status=$$?; \
	last=$$(tail -n 1 build/bench.out); \
	actual=$$(echo "$$last" | sed -n 's/^\([0-9][0-9]*\) nodes .*/\1/p'); \
	echo "bench-check: expected $${expected:-none} nodes ($(BENCH_SIGNATURE))"; \
	echo "bench-check: got      $${actual:-none} nodes (\"$$last\", exit status $$status)"; \
	if [ "$$status" -ne 0 ] || [ -z "$$expected" ] || [ "$$actual" != "$$expected" ]; then \
	  echo "bench-check: FAILED: the bench signature differs; a commit that changes play"; \
	  echo "bench-check: updates $(BENCH_SIGNATURE) and says \"Bench: <nodes>\" in its message"; \
	  exit 1; \
	fi; \
	echo "bench-check: ok"

clean:
	rm -rf build build-sanitize build-tsan build-windows build-native build-pgo
