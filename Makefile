# The two commands of the README, and a few more for developers.
# SPDX-License-Identifier: MIT
JOBS ?= $(shell nproc)
BUILD := build

.PHONY: play test bench build deps configure asan fuzz pack pack-play deb deb-source clean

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

# Freed memory is held back for reuse checks up to 8 MB (so that the soak's resident size shows a
# leak of the game's), and the system libraries' own small leaks are left out (tests/lsan.supp,
# which needs whole stacks); a test that sets these itself keeps its own.
asan: deps
	cmake --preset asan && cmake --build build-asan -j$(JOBS) && \
	cd build-asan && ASAN_OPTIONS=quarantine_size_mb=8:fast_unwind_on_malloc=0 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	ctest --output-on-failure -j$(JOBS)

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

# The Debian packages miltvan (the programs) and miltvan-data, built from debian/ as a
# distribution builds them (unsigned, binaries only, the quick tests run unless
# DEB_BUILD_OPTIONS=nocheck) in build-deb/, then put in build/deb/ and checked with lintian.
# The Debian changelog is made from NEWS.md first.
# (The version is read when the changelog has been made, so each step reads it itself.)
DEB_OUT := $(BUILD)/deb
deb:
	@scripts/install-deps deb
	debian/make-changelog
	dpkg-buildpackage -us -uc -b -j$(JOBS)
	rm -rf $(DEB_OUT) && mkdir -p $(DEB_OUT)
	v=$$(dpkg-parsechangelog -S Version) && \
	for f in ../miltvan_$${v}_* ../miltvan-data_$${v}_* ../miltvan-dbgsym_$${v}_*; do \
		if [ -e "$$f" ]; then mv "$$f" $(DEB_OUT)/; fi; \
	done
	lintian -EvIL +pedantic --fail-on error,warning $(DEB_OUT)/*.deb
	@ls -l $(DEB_OUT)

# The Debian source package (.dsc and tarballs in build/deb-source/) of the last commit: the
# upstream tarball is HEAD without debian/, which the Debian tarball carries. Checked with lintian.
DEB_UPSTREAM = $(shell dpkg-parsechangelog -S Version | sed 's/-[^-]*$$//')
DEB_SOURCE_OUT := $(BUILD)/deb-source
deb-source:
	@scripts/install-deps deb
	debian/make-changelog --check
	rm -rf $(DEB_SOURCE_OUT) && mkdir -p $(DEB_SOURCE_OUT)/miltvan-$(DEB_UPSTREAM)
	git archive --prefix=miltvan-$(DEB_UPSTREAM)/ HEAD -- . ':(exclude)debian' | xz -T$(JOBS) \
		>$(DEB_SOURCE_OUT)/miltvan_$(DEB_UPSTREAM).orig.tar.xz
	git archive HEAD | tar -x -C $(DEB_SOURCE_OUT)/miltvan-$(DEB_UPSTREAM)
	cd $(DEB_SOURCE_OUT) && dpkg-source -b miltvan-$(DEB_UPSTREAM)
	lintian -EvIL +pedantic --fail-on error,warning $(DEB_SOURCE_OUT)/*.dsc

clean:
	rm -rf $(BUILD) build-asan build-release build-fuzz build-deb
