# The two commands: `make run` and `make test`. Both install what is missing first.
SHELL := /bin/bash
.DEFAULT_GOAL := build

BUILD_DIR := build
SUDO := $(if $(filter 0,$(shell id -u)),,sudo)
APT_PACKAGES := g++ cmake ninja-build make pkg-config nodejs \
  libwebkit2gtk-4.1-dev libgtk-3-dev libbrotli-dev nlohmann-json3-dev libgtest-dev libsqlite3-dev \
  fonts-noto-color-emoji
TEST_PACKAGES := xvfb xauth webkit2gtk-driver dbus-daemon imagemagick \
  desktop-file-utils appstream x11-utils dpkg-dev lintian
PACKAGE_PACKAGES := dpkg-dev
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
XVFB := NO_AT_BRIDGE=1 xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session --

.PHONY: build run test test-unit test-web test-e2e test-desktop test-toolchain test-fuzz fuzz \
  fuzz-build bench deps test-deps web clean install uninstall package screenshot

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
	$(MAKE) --no-print-directory test-unit test-fuzz test-toolchain test-e2e test-desktop

test-unit:
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j$$(nproc)

test-web:
	cd web && $(WITH_NODE) npm test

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

# The page bundle's build and the page tests with Debian 12's Node.js 18 first on PATH.
test-toolchain:
	bash tests/toolchain/old-node.sh

test-e2e:
	$(XVFB) $(WITH_NODE) node --test --test-concurrency=1 --test-timeout=120000 tests/e2e/

# Installation, packaging and the desktop files, checked in throwaway folders.
test-desktop:
	$(WITH_NODE) node --test --test-concurrency=1 --test-timeout=600000 tests/desktop/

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

package: | $(BUILD_DIR)/vellumar
	$(call apt_install,$(PACKAGE_PACKAGES))
	$(WITH_NODE) cmake --build $(BUILD_DIR) --target package

clean:
	rm -rf $(BUILD_DIR) web/build web/.svelte-kit
