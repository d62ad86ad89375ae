# The two commands: `make run` and `make test`. Both install what is missing first.
SHELL := /bin/bash
.DEFAULT_GOAL := build

BUILD_DIR := build
SUDO := $(if $(filter 0,$(shell id -u)),,sudo)
APT_PACKAGES := g++ cmake ninja-build make pkg-config nodejs \
  libwebkit2gtk-4.1-dev libgtk-3-dev libbrotli-dev nlohmann-json3-dev libgtest-dev libsqlite3-dev \
  libzstd-dev fonts-noto-color-emoji
TEST_PACKAGES := xvfb xauth webkit2gtk-driver dbus-daemon imagemagick libbenchmark-dev \
  desktop-file-utils appstream x11-utils dpkg-dev lintian
PACKAGE_PACKAGES := dpkg-dev
STOCK_PACKAGES := debootstrap git
# The fuzz targets need a clang whose C++23 library support covers std::expected: 16 on Debian 12,
# the release's own 19 on Debian 13.
DEBIAN_MAJOR := $(shell cut -d. -f1 /etc/debian_version 2>/dev/null)
FUZZ_LLVM := $(if $(filter 12,$(DEBIAN_MAJOR)),16,19)
FUZZ_PACKAGES := clang-$(FUZZ_LLVM) libclang-rt-$(FUZZ_LLVM)-dev
FUZZ_DIR := $(BUILD_DIR)/fuzz
# Seconds each fuzz target runs: briefly in `make test`, longer with `make fuzz`.
FUZZ_SECONDS ?= 20
PREFIX ?= /usr/local
# Every step that runs Node.js goes through this: it puts a new enough node first on PATH.
WITH_NODE := $(CURDIR)/tools/with-node.sh
WEB_DEPS := web/node_modules/.package-lock.json
E2E_DEPS := tests/e2e/node_modules/.package-lock.json
WEB_BUNDLE := web/build/index.html
# What the page bundle is built from: the sources, the lock file and the configuration.
WEB_INPUTS := $(shell find web \( -path web/node_modules -o -path web/build \
  -o -path web/.svelte-kit \) -prune -o -type f ! -name '*.test.js' -print)
INSTALLED_FILES := $(BUILD_DIR)/installed_files.txt
# Test files are listed here rather than found by `node --test`: given a folder, Node.js 20 searches
# it while Node.js 22 takes it for a file, and only 22 understands patterns.
E2E_TESTS := $(sort $(wildcard tests/e2e/*.test.js))
DESKTOP_TESTS := $(sort $(wildcard tests/desktop/*.test.mjs))
TOOLCHAIN_TESTS := $(sort $(wildcard tests/toolchain/*.test.mjs))
# The Debian package `make package` writes, and what goes into it besides the executable.
VERSION := $(shell awk '/^project/ { print $$3; exit }' CMakeLists.txt)
DEB := $(BUILD_DIR)/vellumar_$(VERSION)_$(shell dpkg --print-architecture 2>/dev/null).deb
PACKAGE_INPUTS := $(BUILD_DIR)/vellumar $(wildcard $(BUILD_DIR)/CPackConfig.cmake $(BUILD_DIR)/doc/*) \
  $(shell find data -type f) docs/screenshot.png CMakeLists.txt $(wildcard cmake/*.cmake)
# The Debian releases `make check-stock` builds `make test` in.
STOCK_SUITES ?= bookworm trixie
XVFB := NO_AT_BRIDGE=1 xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session --

.PHONY: build run test test-unit test-web test-types test-e2e test-desktop test-toolchain \
  test-fuzz fuzz fuzz-build bench deps test-deps web clean install uninstall package screenshot \
  check-stock

# Installs the Debian packages named in $(1) that are not installed yet.
define apt_install
	@missing=$$(dpkg-query -W -f='$${Package} $${db:Status-Abbrev}\n' $(1) 2>/dev/null \
	  | awk '$$2 == "ii" { print $$1 }' | sort | comm -13 - <(tr ' ' '\n' <<<"$(1)" | sort)); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi
endef

deps:
	$(call apt_install,$(APT_PACKAGES))
	@command -v npm >/dev/null || { $(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq npm; }

test-deps: deps
	$(call apt_install,$(TEST_PACKAGES))

$(WEB_DEPS): web/package-lock.json
	cd web && $(WITH_NODE) npm ci --no-audit --no-fund

$(E2E_DEPS): tests/e2e/package-lock.json
	cd tests/e2e && $(WITH_NODE) npm ci --no-audit --no-fund

$(WEB_BUNDLE): $(WEB_DEPS) $(WEB_INPUTS)
	cd web && $(WITH_NODE) npm run build
	touch $@

web: deps $(WEB_BUNDLE)

$(BUILD_DIR)/CMakeCache.txt: | $(WEB_BUNDLE)
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

# CMake runs Node.js for the list of bundled licences, so it gets the same node.
build: deps web $(BUILD_DIR)/CMakeCache.txt
	$(WITH_NODE) cmake --build $(BUILD_DIR)

run: build
	./$(BUILD_DIR)/vellumar

test: test-deps build $(E2E_DEPS)
	$(MAKE) --no-print-directory test-unit test-web test-types test-fuzz test-toolchain test-e2e test-desktop

test-unit:
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j$$(nproc)

test-web:
	cd web && $(WITH_NODE) npm test

# The pages' JSDoc types: the check runs `svelte-kit sync` first, which writes the generated types.
test-types: $(WEB_DEPS)
	cd web && $(WITH_NODE) npm run check

# The fuzz targets, built apart from the program with clang and the sanitizers.
fuzz-build: deps
	$(call apt_install,$(FUZZ_PACKAGES))
	@[ -f $(FUZZ_DIR)/CMakeCache.txt ] || cmake -S . -B $(FUZZ_DIR) -G Ninja \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLUMAR_FUZZ=ON \
	  -DCMAKE_CXX_COMPILER=clang++-$(FUZZ_LLVM)
	cmake --build $(FUZZ_DIR)

test-fuzz: fuzz-build
	bash tests/fuzz/run.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

fuzz: FUZZ_SECONDS := 600
fuzz: test-fuzz

# tools/with-node.sh: how it fetches the pinned Node.js, where npm keeps its cache, which
# certificates the pinned node trusts.
test-toolchain:
	$(WITH_NODE) node --test --test-concurrency=1 --test-timeout=600000 $(TOOLCHAIN_TESTS)

test-e2e:
	$(XVFB) $(WITH_NODE) node --test --test-concurrency=1 --test-timeout=120000 $(E2E_TESTS)

# Installation, packaging and the desktop files, checked in throwaway folders.
test-desktop:
	$(WITH_NODE) node --test --test-concurrency=1 --test-timeout=600000 $(DESKTOP_TESTS)

# `make test` as a new user meets it: in fresh Debian 12 and 13 roots, with only Debian's packages
# and a clean environment (45 to 50 minutes each on two cores, so not part of `make test`).
check-stock:
	$(call apt_install,$(STOCK_PACKAGES))
	$(SUDO) bash tools/check-stock-debian.sh $(STOCK_SUITES)

bench: test-deps build $(E2E_DEPS)
	$(XVFB) $(WITH_NODE) bash bench/run.sh

# The picture of the window for the README and the metainfo.
screenshot: test-deps build $(E2E_DEPS)
	$(XVFB) $(WITH_NODE) node tests/e2e/screenshot.mjs docs/screenshot.png

# Install and package what `make` built (building first only when nothing is built yet).
$(BUILD_DIR)/vellumar:
	$(MAKE) --no-print-directory build

install: | $(BUILD_DIR)/vellumar
	cmake -DBUILD_DIR=$(BUILD_DIR) -DPREFIX="$(PREFIX)" -DRECORD=$(INSTALLED_FILES) \
	  -P cmake/Install.cmake

# Removes what the last `make install` wrote.
uninstall:
	cmake -DRECORD=$(INSTALLED_FILES) -P cmake/Uninstall.cmake

# CPack's own target packs again on every call, so the package is a file made only when what goes
# into it changed.
package: $(DEB)

$(DEB): $(PACKAGE_INPUTS)
	$(call apt_install,$(PACKAGE_PACKAGES))
	$(WITH_NODE) cmake --build $(BUILD_DIR) --target package
	touch $@

clean:
	rm -rf $(BUILD_DIR) web/build web/.svelte-kit
