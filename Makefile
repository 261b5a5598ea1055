# The two commands of a fresh Debian 12 machine:
#   make run    installs what is missing, builds, and starts the full-screen show
#   make test   installs what is missing, builds, and runs the whole suite headless
BUILD      ?= build
ASAN_BUILD ?= build-asan
CLANG_BUILD ?= build-clang
PREFIX     ?= /usr/local
ARGS       ?= /s
JOBS       ?= $(shell nproc)
WERROR     := $(if $(CI),ON,OFF)

# Debian packages the build, the tests and the end-to-end runs need.
DEPS = cmake make g++ pkg-config \
  qt6-base-dev qt6-base-dev-tools libgl-dev \
  libjpeg62-turbo-dev libsqlite3-dev sqlite3 qt6-image-formats-plugins libheif-dev libheif-examples \
  libx11-dev libxfixes-dev libxss-dev libxrandr-dev libxinerama-dev \
  googletest libgtest-dev libgmock-dev libbenchmark-dev \
  clang libclang-rt-14-dev clang-format clang-tidy shellcheck \
  xvfb xauth xdotool x11-utils x11-xserver-utils x11-apps imagemagick openbox icewm \
  libxml2-utils desktop-file-utils man-db \
  fonts-urw-base35
# The show on Wayland: the client library, the protocols, Qt's platform for its boxes and the
# dialog; headless sway with its tools, and weston (a compositor without layer-shell), for the
# end-to-end runs.
DEPS += libwayland-dev wayland-protocols qt6-wayland sway swayidle grim wtype weston
# The Debian package: dpkg-shlibdeps works out its Depends, lintian checks it (make package, e2e_package).
DEPS += dpkg-dev lintian
# Only the benchmark scripts need these (make bench-deps).
BENCH_DEPS = ffmpeg bc

SUDO := $(if $(filter 0,$(shell id -u)),,sudo)

.PHONY: deps bench-deps build run test test-asan test-clang lint format install clean
.PHONY: windows-build-deps windows-deps windows-configure windows windows-installer test-windows

deps bench-deps: PACKAGES = $(if $(filter bench-deps,$@),$(BENCH_DEPS),$(DEPS))
deps bench-deps:
	@missing=$$(for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; \
	done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi

BUILD_CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DBRELINDE_WERROR=$(WERROR)

build: deps
	$(BUILD_CONFIGURE)
	cmake --build $(BUILD) -j$(JOBS)

run: build
	$(BUILD)/brelinde $(ARGS)

# The lint gates first; the toolkit-free suites under AddressSanitizer and UBSan, the core and its
# tests built with clang; then the whole suite, then the Windows builds' suites under Wine.
test: lint build test-asan test-clang
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)
	$(MAKE) --no-print-directory test-windows

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRELINDE_WERROR=$(WERROR) \
	  -DBRELINDE_SANITIZE=ON -DBRELINDE_QT=OFF -DBRELINDE_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j$(JOBS)

# The toolkit-free core and its tests built with clang, warnings as errors. Its compile database is
# the one clang-tidy reads for them.
CLANG_CONFIGURE = CC=clang CXX=clang++ cmake -S . -B $(CLANG_BUILD) -DCMAKE_BUILD_TYPE=Release \
  -DBRELINDE_WERROR=ON -DBRELINDE_QT=OFF -DBRELINDE_BENCH=OFF

test-clang: deps
	$(CLANG_CONFIGURE)
	cmake --build $(CLANG_BUILD) -j$(JOBS)

# Directions, format and shellcheck first (tools/lint.sh, seconds), then clang-tidy (tools/tidy.sh)
# from three compile databases: the core and its tests from the clang build's, the Qt and Wayland
# shells from the normal build's (its generated headers made, nothing built), the Win32 files from
# the 64-bit MinGW build's (configured, with its libjpeg-turbo). Each finding names file and line.
lint: deps windows-build-deps
	tools/lint.sh
	@$(CLANG_CONFIGURE) >/dev/null
	@$(BUILD_CONFIGURE) >/dev/null
	@cmake --build $(BUILD) --target brelinde_qt_autogen brelinde_wayland_headers >/dev/null
	@$(MAKE) --no-print-directory windows-configure WIN_ARCHES=x86_64 >/dev/null
	tools/tidy.sh $(JOBS) $(CLANG_BUILD) $(BUILD):shells/qt,shells/wayland \
	  $(WIN_BUILD)/x86_64:shells/win32,platform/win32,pictures/Win32Resources.cpp

# Applies .clang-format to every tracked C++ file.
format: deps
	git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format -i

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# brelinde_<version>_<arch>.deb in $(BUILD), installing under /usr (desktop/DebianPackage.cmake).
.PHONY: package
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(CLANG_BUILD) $(WIN_BUILD)

# --- Windows: MinGW-w64 cross builds (64- and 32-bit), tested under Wine -------------------------
# libjpeg-turbo comes from Debian's own source package (cmake/windows/libjpeg-turbo.sh), GoogleTest
# from Debian's sources; both are built once and kept in $(WIN_BUILD), as is the apt state of the
# source fetch. wine32 (for the 32-bit build) needs dpkg's i386 architecture; fonts-wine gives
# Wine the settings dialog's own face, MS Sans Serif.
WIN_BUILD  ?= build-windows
WIN_ARCHES := x86_64 i686
# The builds need the first line (make lint configures the 64-bit one), the runs the rest.
WIN_BUILD_DEPS = g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix nasm dpkg-dev debian-keyring googletest
WIN_DEPS = $(WIN_BUILD_DEPS) wine wine64 wine32:i386 xvfb nsis fonts-wine

windows-build-deps:
	@$(MAKE) --no-print-directory deps DEPS="$(WIN_BUILD_DEPS)"

windows-deps:
	@if ! dpkg --print-foreign-architectures | grep -qx i386; then \
	  echo "Enabling dpkg's i386 architecture (dpkg --add-architecture i386) for wine32"; \
	  $(SUDO) dpkg --add-architecture i386 && $(SUDO) apt-get update -qq; \
	fi
	@$(MAKE) --no-print-directory deps DEPS="$(WIN_DEPS)"

# The build folder of each processor in WIN_ARCHES configured, its libjpeg-turbo built first.
windows-configure: windows-build-deps
	JOBS=$(JOBS) cmake/windows/libjpeg-turbo.sh fetch $(WIN_BUILD)/jpeg
	@for arch in $(WIN_ARCHES); do \
	  jpeg=$(CURDIR)/$(WIN_BUILD)/jpeg/$$arch; \
	  JOBS=$(JOBS) cmake/windows/libjpeg-turbo.sh build $(WIN_BUILD)/jpeg cmake/mingw-w64-$$arch.cmake && \
	  cmake -S . -B $(WIN_BUILD)/$$arch -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-$$arch.cmake \
	    -DCMAKE_BUILD_TYPE=Release -DBRELINDE_WERROR=$(WERROR) \
	    -DJPEG_INCLUDE_DIR=$$jpeg/include -DJPEG_LIBRARY=$$jpeg/lib/libjpeg.a \
	    -DCMAKE_CROSSCOMPILING_EMULATOR=$(CURDIR)/cmake/windows/wine-run.sh || exit 1; \
	done

windows: windows-deps windows-configure
	@for arch in $(WIN_ARCHES); do cmake --build $(WIN_BUILD)/$$arch -j$(JOBS) || exit 1; done

# Brelinde-Setup.exe, the installer for 32- and 64-bit Windows (desktop/windows/Brelinde.nsi): part
# of the 32-bit build, which this builds alone.
windows-installer:
	@$(MAKE) --no-print-directory windows WIN_ARCHES=i686
	@echo "Installer: $(WIN_BUILD)/i686/Brelinde-Setup.exe"

# A fresh Wine prefix under $(WIN_BUILD) for every run, on an Xvfb of its own. Where the kernel
# runs no 32-bit programs, the 32-bit suites are skipped and the last line says so
# (cmake/windows/wine-loader.sh).
test-windows: windows
	JOBS=$(JOBS) cmake/windows/test-under-wine.sh $(WIN_BUILD) $(addprefix $(WIN_BUILD)/,$(WIN_ARCHES))
# --- end Windows ---
