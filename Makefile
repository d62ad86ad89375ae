# The two commands: `make run` and `make test`. Both install what is missing first.
SHELL := /bin/bash
.DEFAULT_GOAL := build

BUILD_DIR := build
SUDO := $(if $(filter 0,$(shell id -u)),,sudo)
APT_PACKAGES := g++ cmake make pkg-config nodejs \
  libwebkit2gtk-4.1-dev libgtk-3-dev libbrotli-dev nlohmann-json3-dev libgtest-dev libsqlite3-dev
TEST_PACKAGES := xvfb xauth webkit2gtk-driver dbus-daemon imagemagick \
  desktop-file-utils appstream x11-utils dpkg-dev
PACKAGE_PACKAGES := dpkg-dev
PREFIX ?= /usr/local
WEB_DEPS := web/node_modules/.package-lock.json
E2E_DEPS := tests/e2e/node_modules/.package-lock.json
INSTALLED_FILES := $(BUILD_DIR)/installed_files.txt

.PHONY: build run test test-unit test-web test-e2e test-desktop bench deps test-deps web clean \
  install uninstall package

# Installs the Debian packages named in $(1) that are not installed yet.
define apt_install
	@missing=$$(for p in $(1); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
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
	cd web && npm ci --no-audit --no-fund

$(E2E_DEPS): tests/e2e/package-lock.json
	cd tests/e2e && npm ci --no-audit --no-fund

web: deps $(WEB_DEPS)
	cd web && npm run build

build: deps web
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j$$(nproc)

run: build
	./$(BUILD_DIR)/vellumar

test: test-deps build $(E2E_DEPS)
	$(MAKE) --no-print-directory test-unit test-web test-e2e test-desktop

test-unit:
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j$$(nproc)

test-web:
	cd web && npm test

test-e2e:
	NO_AT_BRIDGE=1 xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- \
	  node --test --test-concurrency=1 --test-timeout=120000 tests/e2e/

# Installation, packaging and the desktop files, checked in throwaway folders.
test-desktop:
	node --test --test-concurrency=1 --test-timeout=600000 tests/desktop/

bench: test-deps build $(E2E_DEPS)
	NO_AT_BRIDGE=1 xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- \
	  bash bench/run.sh

# Install and package what `make` built (building first only when nothing is built yet).
$(BUILD_DIR)/vellumar:
	$(MAKE) --no-print-directory build

# Records the installed files with DESTDIR in front: CMake's own manifest leaves DESTDIR out, and
# packaging overwrites it.
install: | $(BUILD_DIR)/vellumar
	export DESTDIR="$(DESTDIR)" && cmake --install $(BUILD_DIR) --prefix "$(PREFIX)" && \
	while IFS= read -r file || [ -n "$$file" ]; do printf '%s%s\n' "$$DESTDIR" "$$file"; done \
	  < $(BUILD_DIR)/install_manifest.txt > $(INSTALLED_FILES)

# Removes what the last `make install` wrote.
uninstall:
	cmake -DINSTALLED_FILES=$(INSTALLED_FILES) -P cmake/Uninstall.cmake

package: | $(BUILD_DIR)/vellumar
	$(call apt_install,$(PACKAGE_PACKAGES))
	cmake --build $(BUILD_DIR) --target package

clean:
	rm -rf $(BUILD_DIR) web/build web/.svelte-kit
