# make play: install what is missing, build the game alone (in build-play/,
#            without tests and benchmarks), and ride on the shipped level.
# make test: the same set-up plus the test tools, then every test, once in a
#            normal build and once built with AddressSanitizer and UBSan; the
#            whole tree built with clang and its unit tests; every fuzz target
#            over its seeds for FUZZ_TEST_SECONDS (default 5). It ends with the
#            time of each phase and one line: "skorva: N passed, N failed".
#            Last, the browser game is built and its page tested in headless
#            chromium.
# make web:  builds the browser game (emscripten) into build-web/, a static
#            site in build-web/site/; make web-serve serves it on
#            http://127.0.0.1:8000/ (PORT=... to change).
# make bench-replay: seeks in a 1 GiB recording against a bare pread, and
#            a replay's peak memory at 1 MiB and 1 GiB.
# make fuzz: builds the libFuzzer targets with clang and runs each one for
#            FUZZ_SECONDS (default 60), FUZZ_PARALLEL (default 2) at a time.
# make install: builds the programs and installs them with the shipped files,
#            menu entry, icons and man pages under PREFIX (default
#            /usr/local); DESTDIR is honoured.
# make package: builds the Debian package skorva_VERSION_ARCH.deb in
#            build-package/ and runs lintian on it; a lintian error fails it.
BUILD ?= build
PLAY_BUILD ?= build-play
SANITIZE_BUILD ?= build-sanitize
CLANG_BUILD ?= build-clang
FUZZ_BUILD ?= build-fuzz
WEB_BUILD ?= build-web
PORT ?= 8000
INSTALL_BUILD ?= build-install
PACKAGE_BUILD ?= build-package
PREFIX ?= /usr/local
FUZZ_SECONDS ?= 60
FUZZ_TEST_SECONDS ?= 5
FUZZ_PARALLEL ?= 2
JOBS ?= $(shell nproc)

# Quiet builds: no Entering/Leaving lines from the makes CMake runs (they
# inherit this), and CMake's configure step says only what went wrong.
MAKEFLAGS += --no-print-directory
CONFIGURE = cmake --log-level=NOTICE

.PHONY: play play-build test build deps-play deps-test deps-web web web-serve bench-web bench bench-trimbo bench-ride bench-video bench-replay bench-window fuzz install package clean

deps-play:
	@scripts/install-deps.sh play

deps-test:
	@scripts/install-deps.sh test

deps-web:
	@scripts/install-deps.sh web

$(BUILD)/CMakeCache.txt:
	$(CONFIGURE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

# Everything, tests and benchmarks included.
build: deps-test $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# A player needs neither GoogleTest nor Google Benchmark: the play build leaves
# the tests and benchmarks out and builds only the programs a player runs and
# the shipped files (the level tool and digit-strip generator make those).
$(PLAY_BUILD)/CMakeCache.txt:
	$(CONFIGURE) -S . -B $(PLAY_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKORVA_TESTS=OFF -DSKORVA_BENCH=OFF

play-build: deps-play $(PLAY_BUILD)/CMakeCache.txt
	cmake --build $(PLAY_BUILD) -j $(JOBS) --target skorva trimbo skorva-level skorva-ride assets

# The game reads 0.lev and nums.bmp from its working directory and writes its
# recordings there. play/ gets the shipped files only when it has none, so a
# level being edited in play/ is never overwritten; a shipped course newer
# than the copy there is announced instead.
play: play-build
	@mkdir -p play
	@for f in 0.lev nums.bmp; do [ -e play/$$f ] || cp $(PLAY_BUILD)/assets/$$f play/; done
	@if [ $(PLAY_BUILD)/assets/0.lev -nt play/0.lev ] && ! cmp -s $(PLAY_BUILD)/assets/0.lev play/0.lev; then \
	  echo "The shipped course has changed since play/0.lev was copied; play/0.lev is kept. To ride the new one: rm play/0.lev && make play"; \
	fi
	cd play && ../$(PLAY_BUILD)/bin/skorva

# The browser game. The shipped course and digit strip are made by the
# native tools, so a native build (the play build) makes them first; the web
# tree is configured again each time, since make test hands it build/'s.
web: deps-web $(PLAY_BUILD)/CMakeCache.txt
	cmake --build $(PLAY_BUILD) -j $(JOBS) --target assets
	@scripts/build-web.sh $(WEB_BUILD) $(PLAY_BUILD)/assets $(JOBS)

web-serve: web
	@/usr/bin/python3 web/serve.py $(WEB_BUILD)/site $(PORT)

# The page in headless chromium beside a page that only puts a picture on a
# canvas every frame: processor time per frame, frames per second, time to
# the first frame, and the site's compressed size.
bench-web: web
	/usr/bin/python3 bench/web/bench_web.py $(WEB_BUILD)/site

$(SANITIZE_BUILD)/CMakeCache.txt:
	$(CONFIGURE) -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKORVA_SANITIZE=ON -DSKORVA_BENCH=OFF

$(CLANG_BUILD)/CMakeCache.txt:
	CC=clang CXX=clang++ $(CONFIGURE) -S . -B $(CLANG_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

# The phases, their timing and the closing line are in scripts/run-tests.sh.
test: deps-test $(BUILD)/CMakeCache.txt $(SANITIZE_BUILD)/CMakeCache.txt $(CLANG_BUILD)/CMakeCache.txt $(FUZZ_BUILD)/CMakeCache.txt
	@BUILD=$(BUILD) SANITIZE_BUILD=$(SANITIZE_BUILD) CLANG_BUILD=$(CLANG_BUILD) FUZZ_BUILD=$(FUZZ_BUILD) \
	  WEB_BUILD=$(WEB_BUILD) JOBS=$(JOBS) FUZZ_TEST_SECONDS=$(FUZZ_TEST_SECONDS) scripts/run-tests.sh

# The whole project is compiled with coverage feedback and the sanitizers, so
# the fuzz targets see inside the code they drive; only they are built there.
FUZZ_FLAGS = -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer

$(FUZZ_BUILD)/CMakeCache.txt:
	CC=clang CXX=clang++ $(CONFIGURE) -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DSKORVA_FUZZ=ON -DSKORVA_BENCH=OFF -DCMAKE_CXX_FLAGS="$(FUZZ_FLAGS)"

fuzz: deps-test $(FUZZ_BUILD)/CMakeCache.txt
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz-targets
	tests/fuzz/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_PARALLEL)

# Speed and memory figures: every Google Benchmark binary, then (separately,
# since they write a 1 GiB file) trimbo against cp and seeks in a replay, and
# (separately, since it needs an X server) the game's frames in a window
# against a bare SDL loop.
bench: build
	@for b in $(BUILD)/bin/bench_* $(BUILD)/bin/physics_bench; do echo "== $$b"; SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy $$b; done

bench-trimbo: build
	cmake --build $(BUILD) --target bench_trimbo

# skorva-ride check of a one-hour ride on a 5000-triangle level, against cp.
bench-ride: build
	cmake --build $(BUILD) --target bench_ride

# skorva-ride video of a one-minute ride to every format, beside drawing the
# same frames alone.
bench-video: build
	cmake --build $(BUILD) --target bench_video

# Seeks in a 1 GiB recording and a replay's peak memory at 1 MiB and 1 GiB.
bench-replay: build
	cmake --build $(BUILD) --target bench_replay

# The game's frames in a window under Xvfb against a bare SDL loop.
bench-window: build
	cmake --build $(BUILD) --target bench_window

# Neither needs the test libraries. The prefix is given when configuring, so
# the man pages name the installed paths.
install: deps-play
	cmake -S . -B $(INSTALL_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKORVA_TESTS=OFF -DSKORVA_BENCH=OFF \
	  -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(INSTALL_BUILD) -j $(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install $(INSTALL_BUILD)

# The package is built with Debian's hardening flags, as dpkg-buildflags gives them.
DEB_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
package: deps-test
	cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKORVA_TESTS=OFF -DSKORVA_BENCH=OFF \
	  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_CXX_FLAGS="$$($(DEB_FLAGS) CPPFLAGS) $$($(DEB_FLAGS) CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)"
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	cd $(PACKAGE_BUILD) && cpack -G DEB
	lintian --fail-on error $(PACKAGE_BUILD)/skorva_*.deb

clean:
	rm -rf $(BUILD) $(PLAY_BUILD) $(WEB_BUILD) $(SANITIZE_BUILD) $(CLANG_BUILD) $(FUZZ_BUILD) $(INSTALL_BUILD) $(PACKAGE_BUILD)
