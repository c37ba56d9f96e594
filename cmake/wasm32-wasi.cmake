# Builds the program's core and the layers below it for wasm32-wasi with
# Debian's clang 14 and lld 14 (packages wasi-libc, libc++-14-dev-wasm32,
# libc++abi-14-dev-wasm32, libclang-rt-14-dev-wasm32):
#   cmake -S . -B build-wasi -DCMAKE_TOOLCHAIN_FILE=cmake/wasm32-wasi.cmake
# CMake knows no WASI platform: a generic one, the target given to clang.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(QUORVEX_WASI ON)
find_program(QUORVEX_WASI_CLANG NAMES clang++-14 clang++ REQUIRED)
set(CMAKE_CXX_COMPILER ${QUORVEX_WASI_CLANG})
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
execute_process(COMMAND ${QUORVEX_WASI_CLANG} -print-resource-dir OUTPUT_VARIABLE quorvex_clang_resources
                OUTPUT_STRIP_TRAILING_WHITESPACE)
# Only the WASI sysroot's headers: clang would also search /usr/include,
# and silently take the build machine's C library headers from there.
set(quorvex_wasi_includes "-nostdinc -isystem /usr/include/wasm32-wasi/c++/v1 \
-isystem ${quorvex_clang_resources}/include -isystem /usr/include/wasm32-wasi")
set(CMAKE_CXX_FLAGS_INIT "${quorvex_wasi_includes}")
# The libraries from the sysroot (/usr/lib/wasm32-wasi). No -O on the link
# line: with binaryen installed, clang would run wasm-opt there itself,
# without the target's features; the build runs it after the link instead.
set(CMAKE_EXE_LINKER_FLAGS_INIT "--sysroot=/usr")
set(CMAKE_CXX_FLAGS_RELEASE_INIT "")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO_INIT "")
set(CMAKE_CXX_FLAGS_DEBUG_INIT "")
set(CMAKE_CXX_FLAGS_MINSIZEREL_INIT "")
