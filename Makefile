# Thin front door for people; CMake presets do the real work.
.PHONY: deps build dev test unit asan e2e run demo package bench fuzz tidy format format-check clean

CERT_DIR := build/standin-cert
CERT := $(CERT_DIR)/cert.pem

deps:
	@scripts/install-deps

$(CERT):
	@mkdir -p $(CERT_DIR)
	@tools/standin/make-cert $(CERT_DIR)

build: deps
	cmake --preset release
	cmake --build --preset release

dev: deps $(CERT)
	cmake --preset dev
	cmake --build --preset dev

asan: deps $(CERT)
	cmake --preset asan
	cmake --build --preset asan

# Both trees' builds and tests, side by side (see scripts/run-tests).
test: deps $(CERT) format-check
	@scripts/run-tests

run: build
	build/release/korvalun

demo: dev
	tools/demo

package: deps
	cmake --preset release
	cmake --build --preset release
	cd build/release && umask 022 && cpack -G DEB

bench: deps $(CERT)
	tools/bench-all

fuzz: deps
	tools/fuzz-all

# clang-tidy over every C++ file of the project; not part of `make test`.
tidy: deps
	scripts/tidy

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check: deps
	@git ls-files '*.cpp' '*.h' | xargs -r clang-format --dry-run -Werror

clean:
	rm -rf build
