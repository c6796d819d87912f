# The two set-up commands: `make test` configures, builds and runs every test; `make demo`
# builds the tool alone (with the libraries it loads), records the bundled sample and prints what
# it recorded.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test demo clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: configure
	cmake --build $(BUILD) -j $(JOBS) --target rtav_runnable
	rm -rf demo-out && mkdir -p demo-out
	$(BUILD)/bin/rtav record demo-out samples/sample.mpg --title "Sample" --quiet
	$(BUILD)/bin/rtav info demo-out

clean:
	rm -rf $(BUILD)
