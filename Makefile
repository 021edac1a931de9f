# Entry points of the project. `make demo` and `make test` first install what is missing
# (Debian 12, as root; nothing is done when all is present), then configure and build.
#
#   make demo         native build, then the stand-alone host's demo (scripts/demo.sh);
#                     installs only what the native build needs
#   make test         all four builds and their tests:
#                       native, native ASan+UBSan, Windows (mingw-w64, under wine),
#                       ThreadSanitizer (tests labelled "tsan")
#   make test-native | test-asan | test-win | test-tsan     one of them
#   make deps         only the installation step (everything `make test` needs)
#
# CONFIG (default RelWithDebInfo) is the build type of the native and Windows builds,
# SANITIZER_CONFIG (default Debug) that of the sanitizer builds; a build folder configured
# with other settings is configured again.
#   make clean        removes the four build folders

ROOT   := $(abspath $(dir $(lastword $(MAKEFILE_LIST))))
JOBS   ?= $(shell nproc)
CMAKE  ?= cmake
CTEST  ?= ctest
CONFIG ?= RelWithDebInfo
# The sanitizer builds are compiled without optimisation: a third of the compile time, and
# the checks see every access as written.
SANITIZER_CONFIG ?= Debug

NATIVE_DIR := $(ROOT)/build-native
ASAN_DIR   := $(ROOT)/build-asan
WIN_DIR    := $(ROOT)/build-win
TSAN_DIR   := $(ROOT)/build-tsan

# $(call configure,<folder>,<build type>,<more cmake arguments>): configures the folder
# unless it was configured with exactly these settings (kept in <folder>/hix-configure.txt,
# also written by scripts/demo.sh), so that a changed CONFIG takes effect.
define configure
	@settings='$(strip -DCMAKE_BUILD_TYPE=$(2) $(3))'; \
	if [ ! -f $(1)/build.ninja ] || [ "$$(cat $(1)/hix-configure.txt 2>/dev/null)" != "$$settings" ]; then \
	  $(CMAKE) -G Ninja -S $(ROOT) -B $(1) $$settings && printf '%s\n' "$$settings" > $(1)/hix-configure.txt; \
	fi
endef

# ThreadSanitizer's shadow memory needs a fixed address layout on kernels with many bits
# of mmap randomisation: run its tests without randomisation where setarch is available.
NORANDOM := $(shell setarch $$(uname -m) -R true >/dev/null 2>&1 && echo "setarch $$(uname -m) -R")

.PHONY: all demo test deps test-native test-asan test-win test-tsan \
        build-native build-asan build-win build-tsan clean

all: build-native

deps:
	@$(ROOT)/scripts/install-deps.sh

demo:
	@JOBS=$(JOBS) CONFIG=$(CONFIG) $(ROOT)/scripts/demo.sh $(NATIVE_DIR)

test: deps
	@$(MAKE) --no-print-directory -k test-native test-asan test-win test-tsan

build-native: deps
	$(call configure,$(NATIVE_DIR),$(CONFIG),)
	$(CMAKE) --build $(NATIVE_DIR) -j $(JOBS)

build-asan: deps
	$(call configure,$(ASAN_DIR),$(SANITIZER_CONFIG),-DHIX_SANITIZE=ON -DHIX_BUILD_BENCH=OFF)
	$(CMAKE) --build $(ASAN_DIR) -j $(JOBS)

build-win: deps
	$(call configure,$(WIN_DIR),$(CONFIG),-DCMAKE_TOOLCHAIN_FILE=$(ROOT)/cmake/toolchain-mingw32-i686.cmake)
	$(CMAKE) --build $(WIN_DIR) -j $(JOBS)

build-tsan: deps
	$(call configure,$(TSAN_DIR),$(SANITIZER_CONFIG),-DHIX_TSAN=ON -DHIX_BUILD_BENCH=OFF)
	$(CMAKE) --build $(TSAN_DIR) -j $(JOBS)

test-native: build-native
	cd $(NATIVE_DIR) && $(CTEST) --output-on-failure -j $(JOBS)

test-asan: build-asan
	cd $(ASAN_DIR) && $(CTEST) --output-on-failure -j $(JOBS)

test-win: build-win
	cd $(WIN_DIR) && $(CTEST) --output-on-failure -j $(JOBS)

test-tsan: build-tsan
	cd $(TSAN_DIR) && $(NORANDOM) $(CTEST) --output-on-failure -j $(JOBS) -L tsan

clean:
	rm -rf $(NATIVE_DIR) $(ASAN_DIR) $(WIN_DIR) $(TSAN_DIR)
