# make         builds the release engine (build/vorn)
# make run     builds it and starts it
# make test    builds everything and runs every test
# SANITIZE=1   builds with AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitize/

SANITIZE ?= 0
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

ifeq ($(SANITIZE),1)
BUILD_DIR := build-sanitize
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_SANITIZE=ON
else
BUILD_DIR := build
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=Release
endif

.PHONY: all configure run test clean

all: configure
	cmake --build $(BUILD_DIR) --target vorn -j $(JOBS)

configure:
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) > /dev/null

run: all
	./$(BUILD_DIR)/vorn

test: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)
	cd $(BUILD_DIR) && ctest --output-on-failure --no-tests=error -j $(JOBS)

clean:
	rm -rf build build-sanitize
