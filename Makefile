# make play: install what is missing, build, and ride on the shipped level.
# make test: the same set-up plus the test tools, then every test.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= $(shell nproc)

.PHONY: play test build deps-play deps-test bench bench-trimbo clean

deps-play:
	@scripts/install-deps.sh play

deps-test:
	@scripts/install-deps.sh test

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps-play $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# The game reads 0.lev and nums.bmp from its working directory and writes its
# recordings there. play/ gets the shipped files only when it has none, so a
# level being edited in play/ is never overwritten.
play: build
	@mkdir -p play
	@for f in 0.lev nums.bmp; do [ -e play/$$f ] || cp $(BUILD)/assets/$$f play/; done
	cd play && ../$(BUILD)/bin/skorva

test: deps-test $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Speed and memory figures: every Google Benchmark binary, then (separately,
# since it writes a 1 GiB file) trimbo against cp.
bench: build
	@for b in $(BUILD)/bin/bench_* $(BUILD)/bin/physics_bench; do echo "== $$b"; SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy $$b; done

bench-trimbo: build
	cmake --build $(BUILD) --target bench_trimbo

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
