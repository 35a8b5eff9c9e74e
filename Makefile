# The build of the engine-testing frameworks (OpenBench and its clients):
#   make [EXE=quillon] [CXX=clang++]   the fast build (scripts/build-fast.sh)
#                                      in build-make/ (build-make-COMPILER/ for
#                                      a CXX given), copied to $(EXE) with
#                                      kpk.bit beside it
#   make install [PREFIX=/usr/local] [DESTDIR=]
#                                      cmake --install of that build
#   make clean                         removes the build-make folders, $(EXE) and the kpk.bit beside it
# CMake builds never go into this folder (it holds this Makefile); they go
# into build-make/, build/ and other build* folders.

EXE ?= quillon
PREFIX ?= /usr/local

# CXX is passed on only when it was set; otherwise the fast build picks the
# compiler (clang++ where it is installed). CMake cannot switch the compiler
# of a build folder, so a compiler given builds in a folder of its own
# (build-make-g++ for CXX=g++).
ifeq ($(origin CXX),default)
COMPILER :=
BUILD ?= build-make
else
COMPILER := CXX='$(CXX)'
BUILD ?= build-make-$(notdir $(CXX))
endif

.PHONY: all engine install clean

all: engine
	cp $(BUILD)/quillon $(EXE)
	cp $(BUILD)/kpk.bit $(dir $(EXE))kpk.bit

engine:
	$(COMPILER) sh scripts/build-fast.sh $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX)

install: engine
	DESTDIR='$(DESTDIR)' cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) build-make build-make-*
	rm -f $(EXE) $(dir $(EXE))kpk.bit
