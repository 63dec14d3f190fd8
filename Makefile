# The two commands of the README, and a few more for developers.
JOBS ?= $(shell nproc)
BUILD := build

.PHONY: play test bench build deps configure asan fuzz pack pack-play deb clean

play: build
	./$(BUILD)/game/miltvan

# The end-to-end journeys mostly wait for the screen, so the tests run more at once than there
# are cores.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) * 4 )))
test: build
	cd $(BUILD) && ctest --output-on-failure -j$(TEST_JOBS)

bench: build
	@if [ -x $(BUILD)/bench/miltvan_bench ]; then ./$(BUILD)/bench/miltvan_bench; \
	else echo "no benchmarks built"; fi

deps:
	@scripts/install-deps

# WERROR=1 (CI sets it) turns warnings into errors; a player's newer compiler may warn where
# ours does not, so a plain build never fails on a warning.
configure: deps
	@[ -f $(BUILD)/CMakeCache.txt ] || \
		cmake --preset dev $(if $(filter 1,$(WERROR)),-DMILTVAN_WERROR=ON) >/dev/null

build: configure
	cmake --build $(BUILD) -j$(JOBS)

asan: deps
	cmake --preset asan && cmake --build build-asan -j$(JOBS) && \
	cd build-asan && ctest --output-on-failure -j$(JOBS)

# The fuzz targets with libFuzzer and the sanitizers, each run FUZZ_SECONDS from its corpus, one
# after another (FUZZ_TARGETS names some of them; see fuzz/README.md).
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
fuzz:
	@scripts/install-deps fuzz
	JOBS=$(JOBS) fuzz/build.sh build-fuzz
	fuzz/run.sh build-fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# The game from build/game/image.pack alone (the image folder moved aside while it runs).
pack-play: build
	scripts/pack-play $(BUILD)

# The Debian package (miltvan_VERSION_ARCH.deb in the build folder), installing under /usr.
deb: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) build-asan build-release build-fuzz
