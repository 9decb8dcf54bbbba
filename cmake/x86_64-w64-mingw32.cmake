# 64-bit flavour, for machines whose kernel runs no 32-bit programs (and so
# no 32-bit Wine). Same sources; the release is always the 32-bit build.
set(MINGW_TRIPLE x86_64-w64-mingw32)
set(MINGW_ARCH AMD64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
